/*
 * Paints an inner glow. Apply fills the work image with the halo colour and gives each pixel an
 * alpha that marks how near it is to the shape's outside. It then scales that alpha by the
 * colour's alpha, blurs it, and composites it onto the shape, or keeps only the glow when
 * fHaloOnly is set.
 */
#include "lib_tavu/ss_halo.h"

#include <algorithm>

#include "foundation/kw_geometry.h"
#include "foundation/kw_iostream.h"
#include "graphics/kw_filter.h"

SS_Halo::SS_Halo()
    : fInsetRadius(1.0f / 60.0f),
      fBlurRadius(1.0f / 30.0f),
      fHaloColor(MakeColor(255, 255, 0, 255)),
      fHaloOnly(false)
{}

int SS_Halo::StyleType() const
{
    return kShapeStyleHalo;
}

bool SS_Halo::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fInsetRadius) && stream->ScanFloat(&fBlurRadius) &&
           stream->ReadColor(fHaloColor) && stream->ScanBool(&fHaloOnly);
}

void SS_Halo::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fInsetRadius);
    WriteFloatValue(stream, fBlurRadius);
    WriteColorValue(stream, fHaloColor);
    WriteBoolValue(stream, fHaloOnly);
}

void SS_Halo::Apply(KW_BitmapInfo* shape, KW_Rect* /*bounds*/, KW_BitmapInfo* scratch, TavuDoc* doc,
                    float scale)
{
    KW_BitmapInfo work;
    if (!UsableScratch(shape, scratch, &work))
        return;
    const float k = PixelFactor(doc, scale);
    // The inset in pixels. It is never negative: with a factor of 120, 1/60 gives r = 2.
    const int r = std::max(0, Nearest(fInsetRadius * k));
    // The glow covers every pixel within r of the shape's outside: 255 minus
    // the smallest shape alpha of the window around it. Pixels whose window
    // does not lie inside the image stay opaque.
    const bool windowsFit = r < work.width && r < work.height && 2 * r < work.width && 2 * r < work.height;
    // When the window does not fit, nothing is eroded and the loop below sets every alpha to 255,
    // because no pixel counts as inside.
    if (windowsFit)
        BitmapErodeAlpha(shape, &work, r);
    for (int y = 0; y < work.height; y++) {
        uint8_t* p = work.bits + (intptr_t)y * work.bytesPerRow;
        const bool rowInside = windowsFit && y >= r && y < work.height - r;
        for (int x = 0; x < work.width; x++, p += 4) {
            const bool inside = rowInside && x >= r && x < work.width - r;
            p[0] = fHaloColor.r;
            p[1] = fHaloColor.g;
            p[2] = fHaloColor.b;
            // A pixel deep inside the shape has a window minimum of 255 and gets alpha 0. A pixel
            // whose window touches clear shape pixels gets a high glow alpha.
            p[3] = inside ? (uint8_t)(255 - p[3]) : 255;
        }
    }
    ScaleAlpha(&work, fHaloColor.a);
    const float blur = fBlurRadius * k;
    // Blurs under half a pixel would round to radius 0, so they are skipped.
    if (blur >= 0.5f)
        BitmapBlurAlpha(&work, Nearest(blur));
    CompositeOntoShape(&work, shape, fHaloOnly);
}
