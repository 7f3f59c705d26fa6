/*
 * Paints a staggered grid of elliptic spots over the shape. Apply maps each work pixel into a
 * frame rotated by fSpotAngle and warped by noise, then finds its nearest cell. The pixel is
 * opaque when it lies in the ellipse with half axes a and b around that cell's jittered centre.
 * The hard mask is blurred, re-sharpened through the spots ramp, scaled by the colour's alpha and
 * composited. The constructor builds the ramp by calling Ramp.
 */
#include "lib_tavu/ss_spots.h"

#include <algorithm>
#include <cmath>

#include "foundation/kw_geometry.h"
#include "foundation/kw_interp.h"
#include "foundation/kw_iostream.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_filter.h"

SS_Spots::SS_Spots()
    : fSpotLength(1.0f / 15.0f),
      fSpotWidth(1.0f / 60.0f),
      fLengthSpacing(2.0f / 15.0f),
      fWidthSpacing(1.0f / 30.0f),
      fSpotAngle(0.78539819f),
      fSpotColor(MakeColor(255, 0, 0, 255))
{
    Ramp();
}

int SS_Spots::StyleType() const
{
    return kShapeStyleSpots;
}

bool SS_Spots::Read(KW_IoStream* stream)
{
    return stream->ScanFloat(&fSpotLength) && stream->ScanFloat(&fSpotWidth) &&
           stream->ScanFloat(&fLengthSpacing) && stream->ScanFloat(&fWidthSpacing) &&
           stream->ScanFloat(&fSpotAngle) && stream->ReadColor(fSpotColor);
}

void SS_Spots::Write(KW_IoStream* stream)
{
    WriteFloatValue(stream, fSpotLength);
    WriteFloatValue(stream, fSpotWidth);
    WriteFloatValue(stream, fLengthSpacing);
    WriteFloatValue(stream, fWidthSpacing);
    WriteFloatValue(stream, fSpotAngle);
    WriteColorValue(stream, fSpotColor);
}

namespace {
// The blur that softens the spots before the ramp sharpens them again (a
// window of 3 pixels), and the frequency of the jitter of the spot centres.
const int kSpotsBlur = 2;
const float kCentreJitterFrequency = 1.6234f;
const int kSpotsRampOffset = 64;
const int kSpotsRampWidth = 64;
} // namespace

const T_ShapeStyle::AlphaRamp& SS_Spots::Ramp()
{
    static const AlphaRamp ramp = MakeAlphaRamp(kSpotsRampOffset, kSpotsRampWidth);
    return ramp;
}

void SS_Spots::Apply(KW_BitmapInfo* shape, KW_Rect* /*bounds*/, KW_BitmapInfo* scratch, TavuDoc* doc,
                     float scale)
{
    KW_BitmapInfo work;
    if (!UsableScratch(shape, scratch, &work) || fSpotColor.a == 0)
        return;
    const float k = PixelFactor(doc, scale);
    const float a = fSpotLength * k / 2.0f; // the half axes
    const float b = fSpotWidth * k / 2.0f;
    const float sl = fLengthSpacing * k; // the spacings
    const float sw = fWidthSpacing * k;
    // The negated tests reject NaN sizes as well as zero or negative ones, and the 1e30 bound
    // rejects infinities.
    if (!(a > 0.0f && b > 0.0f && sl > 0.0f && sw > 0.0f) || !(std::max({a, b, sl, sw}) < 1e30f))
        return; // no spot has an area, or the pattern has no cells
    // For example, the defaults at a factor of 60 give a = 2 and b = 0.5, so amp = 0.5 and f = 1 /
    // 2 = 0.5.
    const float amp = std::min(a, b);
    const float f = 1.0f / std::max(a, b);
    const float cosA = std::cos(fSpotAngle), sinA = std::sin(fSpotAngle);
    // With the same defaults sl = 8, so odd rows shift by 4, and sw = 2.
    const int stagger = Nearest(sl / 2.0f);

    for (int y = 0; y < work.height; y++) {
        uint8_t* p = work.bits + (intptr_t)y * work.bytesPerRow;
        for (int x = 0; x < work.width; x++, p += 4) {
            // Into the pattern frame, warped.
            float u = (float)x * cosA - (float)y * sinA;
            float w = (float)x * sinA + (float)y * cosA;
            const KW_Vector2 warp = NoiseVector2D(KW_Vector2(u, w), amp, f, 0);
            u += warp.x;
            w += warp.y;
            // The cell; odd rows are staggered by half a spacing.
            const int j = Nearest(w / sw);
            // j % 2 is -1 for negative odd rows, so those rows are staggered as well.
            if (j % 2 != 0)
                u += (float)stagger;
            // For example, with sl = 8 and sw = 2, w = 3.2 gives j = 2 (even, no shift) and u = 13
            // gives i = 2, so the cell is (16, 4).
            const int i = Nearest(u / sl);
            const KW_Vector2 cell(sl * (float)i, sw * (float)j);
            // The jitter is sampled at the cell point, so every pixel of a cell agrees on the same
            // centre.
            const KW_Vector2 centre = cell + NoiseVector2D(cell, amp, kCentreJitterFrequency, 0);
            const float du = (u - centre.x) / a, dw = (w - centre.y) / b;
            p[0] = fSpotColor.r;
            p[1] = fSpotColor.g;
            p[2] = fSpotColor.b;
            // Scaling by the half axes turns the ellipse into the unit circle, and the result is a
            // hard 0 or 255 mask.
            p[3] = du * du + dw * dw < 1.0f ? 255 : 0;
        }
    }
    BitmapBlurAlpha(&work, kSpotsBlur);
    // The table is indexed by the blurred alpha: values under 64 become clear and values from 128
    // on become opaque.
    AlphaRamp const& ramp = Ramp();
    for (int y = 0; y < work.height; y++) {
        uint8_t* p = work.bits + (intptr_t)y * work.bytesPerRow;
        for (int x = 0; x < work.width; x++, p += 4)
            p[3] = ramp.entry[p[3]];
    }
    ScaleAlpha(&work, fSpotColor.a);
    // False paints the spots over the shape rather than keeping only the spots.
    CompositeOntoShape(&work, shape, false);
}
