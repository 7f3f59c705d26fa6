/*
 * Draws an inner shadow. Apply copies the shape into the work image shifted towards the light,
 * blurs that copy's alpha within the bounds, and colours the pixels the shifted copy leaves
 * uncovered with fShadeColor. It then composites the result onto the shape, or keeps only the
 * shadow when fShadowOnly is set. Read and Write handle the five fields in the same order.
 */
#include "lib_tavu/ss_shaded.h"

#include <algorithm>
#include <cmath>

#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"
#include "graphics/kw_blit.h"

SS_Shaded::SS_Shaded()
    : fLightAngle(2.3561945f),
      fShadeOffset(1.0f / 30.0f),
      fShadeBlur(1.0f / 30.0f),
      fShadeColor(MakeColor(0, 0, 0, 128)),
      fShadowOnly(false)
{}

SS_Shaded::SS_Shaded(float lightAngle, float offset, float blur, rgb_color shadowColor)
    : fLightAngle(lightAngle),
      fShadeOffset(offset),
      fShadeBlur(blur),
      fShadeColor(shadowColor),
      fShadowOnly(false)
{}

int SS_Shaded::StyleType() const
{
    return kShapeStyleShaded;
}

bool SS_Shaded::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fLightAngle) && stream->ScanFloat(&fShadeOffset) &&
           stream->ScanFloat(&fShadeBlur) && stream->ReadColor(fShadeColor) && stream->ScanBool(&fShadowOnly);
}

void SS_Shaded::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fLightAngle);
    WriteFloatValue(stream, fShadeOffset);
    WriteFloatValue(stream, fShadeBlur);
    WriteColorValue(stream, fShadeColor);
    WriteBoolValue(stream, fShadowOnly);
}

namespace {
// The displacement is held within the margin the renderer gives shaded
// shapes.
const float kMinShadeOffset = 1.0f;
const float kMaxShadeOffset = 256.0f;
} // namespace

void SS_Shaded::Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* scratch, TavuDoc* doc,
                      float scale)
{
    KW_BitmapInfo work;
    if (!bounds || !UsableScratch(shape, scratch, &work))
        return;
    const float k = PixelFactor(doc, scale);
    float d = fShadeOffset * k;
    // Offsets below one pixel, negative ones included, become 1, and offsets above 256 become 256.
    // For example, 0.3 gives 1 and 300 gives 256.
    d = d >= kMinShadeOffset ? std::min(d, kMaxShadeOffset) : kMinShadeOffset; // NaN too
    // Towards the light; y grows downwards in the image.
    const int dx = Nearest(std::cos(fLightAngle) * d);
    // With the default angle 3 pi / 4 and d = 4, cos gives about -0.707, so dx = Nearest(-2.83) =
    // -3 and dy = -3.
    const int dy = Nearest(-std::sin(fLightAngle) * d);

    // Cleared first so the strip the shift uncovers stays transparent; the inversion below turns
    // that strip into shadow.
    BitmapFill(&work, MakeColor(0, 0, 0, 0));
    BitmapBlit(shape, &work, dx, dy);
    const int b = Nearest(fShadeBlur * k);
    // A blur that rounds to 0 or below is skipped.
    if (b > 0)
        BlurAlphaAround(&work, *bounds, b);
    // Opaque wherever the displaced shape is absent.
    ColourInvertedAlpha(&work, fShadeColor);
    ScaleAlpha(&work, fShadeColor.a);
    CompositeOntoShape(&work, shape, fShadowOnly);
}
