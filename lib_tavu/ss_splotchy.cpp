/*
 * Varies the shape's colours with noise. Apply visits each pixel of the part inside the bounds,
 * displaces its sample point by turbulence, and takes a noise vector of amplitude fMagnitude. In
 * monochrome mode only the x component changes the HSL lightness; otherwise x, y and z change red,
 * green and blue.
 */
#include "lib_tavu/ss_splotchy.h"

#include <algorithm>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_interp.h"
#include "foundation/kw_iostream.h"

SS_Splotchy::SS_Splotchy() : fMagnitude(24), fSplotchScale(2.0f / 15.0f), fMonochrome(true) {}

int SS_Splotchy::StyleType() const
{
    return kShapeStyleSplotchy;
}

bool SS_Splotchy::Read(KW_IoStream* stream)
{
    return stream->ScanInt(&fMagnitude) && stream->ScanFloat(&fSplotchScale) &&
           stream->ScanBool(&fMonochrome);
}

void SS_Splotchy::Write(KW_IoStream* stream)
{
    WriteIntValue(stream, fMagnitude);
    WriteFloatValue(stream, fSplotchScale);
    WriteBoolValue(stream, fMonochrome);
}

namespace {
// trunc(v) in colour steps; beyond a full colour range every change clamps
// alike, so larger values are held there before the conversion.
int ColourSteps(float v)
{
    return (int)std::clamp(v, -1024.0f, 1024.0f);
}
} // namespace

void SS_Splotchy::Apply(KW_BitmapInfo* shape, KW_Rect* bounds, KW_BitmapInfo* /*scratch*/, TavuDoc* doc,
                        float scale)
{
    if (!bounds || !UsableShape(shape) || fMagnitude == 0)
        return;
    const float s = fSplotchScale * PixelFactor(doc, scale);
    // The negated test also rejects NaN.
    if (!(s > 0.0f) || s > 1e30f)
        return; // no splotch size: no frequency to sample the noise at
    // For example, a scale of 2/15 with a factor of 60 gives s = 8 pixels and a frequency of
    // 0.125; the turbulence is given 2 s = 16.
    const float frequency = 1.0f / s;
    const float magnitude = (float)fMagnitude;
    // x and y are coordinates within this part, so the noise pattern is anchored at the part's
    // corner, not the image's.
    KW_BitmapInfo part = PartInside(shape, *bounds);
    for (int y = 0; y < part.height; y++) {
        uint8_t* p = part.bits + (intptr_t)y * part.bytesPerRow;
        for (int x = 0; x < part.width; x++, p += 4) {
            KW_Vector3 at((float)x, (float)y, 0.0f);
            at += TurbulenceVector3D(at, 2.0f * s, frequency);
            const KW_Vector3 n = NoiseVector3D(at, magnitude, frequency);
            if (fMonochrome) {
                // The conversion truncates towards zero, so noise of 0.9 or -0.9 leaves the pixel
                // alone.
                const int change = ColourSteps(n.x);
                if (change == 0)
                    continue; // the lightness stays: so does the colour
                uint8_t h, sat, l;
                RGBToHSLFast(p[0], p[1], p[2], &h, &sat, &l);
                // Lightness is held in 0..255: l = 250 with change 10 gives 255.
                HSLToRGBFast(h, sat, (uint8_t)std::clamp(l + change, 0, 255), &p[0], &p[1], &p[2]);
            } else {
                // Each channel takes its own component, so the hue can shift too.
                p[0] = (uint8_t)std::clamp(p[0] + ColourSteps(n.x), 0, 255);
                p[1] = (uint8_t)std::clamp(p[1] + ColourSteps(n.y), 0, 255);
                p[2] = (uint8_t)std::clamp(p[2] + ColourSteps(n.z), 0, 255);
            }
        }
    }
}
