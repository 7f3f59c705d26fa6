// The render path that every layer kind shares: RenderBegin (the motion-blur
// trail of earlier frames, and whether the layer goes off-screen into its
// own layer image) and RenderEnd (HSV modifier, inner shading, drop shadow,
// layer blur with depth of field, opacity on that layer image). Compositing
// the finished layer image is left to the caller.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/kw_blit.h"
#include "foundation/kw_color.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_filter.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "lib_tavu/xgraphics.h"

namespace {

const float kPi = 3.14159265358979f;

// Maps 0 to 1 onto a clamped byte, rounding halves away from zero: 0.5 gives 127.5, rounded to
// 128, and 1.2 gives 306, clamped to 255.
int AlphaByte(float alpha)
{
    return std::max(0, std::min(255, KW_RoundHalfAway(alpha * 255.0f)));
}

// Copies src into a cleared dst at (dx, dy).
void ShiftedCopy(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int dx, int dy)
{
    ClearBitmap(dst);
    BitmapBlit(src, dst, dx, dy);
}

// Erodes (erode) or dilates the alpha of a 32-bit bitmap by the radius,
// through a temporary image; the colours stay.
void MorphAlpha(KW_BitmapInfo* bitmap, int radius, bool erode)
{
    // When the temporary image cannot be allocated the bitmap is left untouched. The result is
    // built in tmp, which starts as a copy of the bitmap, and is copied back.
    KW_BaseImage tmp;
    if (tmp.Allocate(bitmap->width, bitmap->height, 32) != 0)
        return;
    BitmapBlit(bitmap, tmp.BitmapInfo(), 0, 0);
    if (erode)
        BitmapErodeAlpha(bitmap, tmp.BitmapInfo(), radius);
    else
        BitmapDilateAlpha(bitmap, tmp.BitmapInfo(), radius);
    BitmapBlit(tmp.BitmapInfo(), bitmap, 0, 0);
}

// Every pixel's hue, saturation and lightness move by the tiled HSV image's
// red, green and blue minus 128; alpha stays.
void ApplyHsvImage(KW_BitmapInfo* image, const KW_BitmapInfo* hsv)
{
    // Only a non-empty 32-bit HSV image applies; it repeats over the layer by modulo. A value of
    // 128 changes nothing, and values do not wrap: hue 200 with red 150 gives 222, but hue 250
    // with red 200 clamps to 255.
    if (!hsv->bits || hsv->width <= 0 || hsv->height <= 0 || hsv->depth != 32)
        return;
    for (int y = 0; y < image->height; y++) {
        uint8_t* p = image->bits + (intptr_t)y * image->bytesPerRow;
        const uint8_t* row = hsv->bits + (intptr_t)(y % hsv->height) * hsv->bytesPerRow;
        for (int x = 0; x < image->width; x++, p += 4) {
            const uint8_t* m = row + (x % hsv->width) * 4;
            uint8_t h, s, l;
            RGBToHSL(p[0], p[1], p[2], &h, &s, &l);
            const int nh = std::max(0, std::min(255, h + m[0] - 128));
            const int ns = std::max(0, std::min(255, s + m[1] - 128));
            const int nl = std::max(0, std::min(255, l + m[2] - 128));
            HSLToRGB(nh, ns, nl, &p[0], &p[1], &p[2]);
        }
    }
}

// Every pixel takes the colour premultiplied by its own alpha.
void ColorizePremultiplied(KW_BitmapInfo* bitmap, const rgb_color& c)
{
    for (int y = 0; y < bitmap->height; y++) {
        uint8_t* p = bitmap->bits + (intptr_t)y * bitmap->bytesPerRow;
        for (int x = 0; x < bitmap->width; x++, p += 4) {
            // Row of the multiply table for this pixel's alpha, indexed by each colour component;
            // alpha itself is left as it is.
            const uint8_t* mul = AlphaMul[p[3]];
            p[0] = mul[c.r];
            p[1] = mul[c.g];
            p[2] = mul[c.b];
        }
    }
}

} // namespace

// Only vector, image and 3D layers get depth-of-field blur. The distance from the camera to the
// transformed origin is zero inside focus ± range/2. Nearer, it rises to limit at distance 0;
// farther, it rises to limit at five times the far edge and stays there. With focus 10, range 4
// and limit 0.02 the edges are 8 and 12: distance 4 gives 0.01, 36 gives 0.02·24/48 = 0.01 and 100
// caps at 0.02.
float TavuLayer::DepthOfFieldAmount(TavuDoc* doc)
{
    const int type = LayerType();
    if (type != LT_VECTOR && type != LT_IMAGE && type != LT_3D)
        return 0.0f;
    if (fCameraImmune || fDofImmune || !doc)
        return 0.0f;
    float focus, range, limit;
    if (!doc->GetDepthOfField(&focus, &range, &limit))
        return 0.0f;
    KW_Matrix full;
    GetFullTransform(fCurFrame, full, nullptr);
    KW_Vector3 p(fOrigin.x, fOrigin.y, 0.0f);
    full.Transform(p);
    const float d = (p - doc->fCameraTrack.value).Mag();
    const float nearEdge = focus - range / 2.0f;
    const float farEdge = focus + range / 2.0f;
    if (d < nearEdge)
        return limit * (1.0f - d / nearEdge);
    if (d > farEdge)
        return limit * (std::min(d, 5.0f * farEdge) - farEdge) / (4.0f * farEdge);
    return 0.0f;
}

// Push and Pop leave the graphics state unchanged. The scale is taken with this layer's own
// transform applied when compensation is on, and from plain zoom otherwise. It is then scaled by
// output height over document height: zoom 1 at 540 rows for a 1080-row document gives 0.5.
float TavuLayer::RenderEffectScale(TavuDoc* doc, XGraphics* graphics)
{
    graphics->Push();
    KW_Matrix own;
    GetLayerTransform(fCurFrame, own, doc);
    graphics->ApplyMatrix(own);
    const float s = fScaleCompensation ? graphics->CurrentScale(false) : graphics->Zoom();
    graphics->Pop();
    const int docHeight = doc && doc->Height() > 0 ? doc->Height() : graphics->Height();
    return s * ((float)graphics->Height() / (float)docHeight);
}

// Returns true when the layer must draw into layerImage for RenderEnd, and false when it draws
// directly. fInMotionBlur keeps the RenderBegin calls made for each trail copy from starting
// another trail.
bool TavuLayer::RenderBegin(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* frame, KW_BitmapInfo* work,
                            KW_BaseImage* layerImage, RenderSettings* settings)
{
    if (settings->layerEffects && fMotionBlur.value && !fInMotionBlur && doc)
        RenderMotionTrail(doc, graphics, frame, work, layerImage, settings);

    const float blur = fBlur.value + DepthOfFieldAmount(doc);
    const float alpha = std::max(0.0f, std::min(255.0f, fAlpha.value * 255.0f));

    // The HSV image is loaded before the effects check, so the fHsvCache test below sees it.
    LoadHsvImage();

    if (!settings->layerEffects)
        return false;
    // Off-screen drawing is skipped when no effect, non-normal blending, 3D layer or PSD export
    // needs it.
    if (blur <= 0.000001f && alpha >= 255.0f && !fLayerShadow.value && !fLayerShading.value &&
        !fHsvCache.IsValid() && fBlendingMode == BM_NORMAL && LayerType() != LT_3D && !settings->psdWriter)
        return false;

    // A layer image of matching size and 32-bit depth is kept as it is. A new one is cleared, and
    // a failed allocation makes the layer draw directly.
    if (layerImage->IsValid() && layerImage->Width() == graphics->Width() &&
        layerImage->Height() == graphics->Height() && layerImage->Depth() == 32)
        return true;
    if (layerImage->Allocate(graphics->Width(), graphics->Height(), 32) != 0)
        return false;
    ClearBitmap(layerImage->BitmapInfo());
    return true;
}

void TavuLayer::RenderMotionTrail(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* frame,
                                  KW_BitmapInfo* work, KW_BaseImage* layerImage, RenderSettings* settings)
{
    // The depth raster is held back during the trail. Any raster created meanwhile is deleted at
    // the end, and the saved one is restored.
    KW_Raster3D* savedDepth = settings->depthRaster;
    settings->depthRaster = nullptr;
    fInMotionBlur = true;

    const int c = fCurFrame;
    const int e = doc->CurrentFrame();
    // Frame arithmetic in 64 bits: n k reaches far beyond the int range.
    const int64_t n = std::min(KW_RoundHalfAway(fMotionBlurFrames.value), kMaxMotionBlurFrames);
    const int64_t k = KW_RoundHalfAway(fMotionBlurSkip.value);
    // The radius is a fraction of document height: 0.01 at 1080 rows is 10.8, which rounds to 11
    // pixels.
    const int r = KW_RoundHalfAway((float)doc->Height() * fMotionBlurRadius.value);
    const float alphaStart = fMotionBlurAlphaStart.value;
    const float alphaEnd = fMotionBlurAlphaEnd.value;

    // Draws into the same buffer as the caller's graphics, centred at the same zoom.
    XGraphics trail;
    trail.SetBuffer(graphics->BitmapInfo());
    trail.SetViewMode(VIEW_CENTERED);
    trail.SetZoom(graphics->Zoom());
    trail.SetSmoothing(settings->antialias);
    trail.SetCurveStep(settings->draftMode ? 5.0f : 2.0f);

    // Copy i shows frame c - (n - i) k, oldest first; the copies before
    // frame 1 count but are not drawn, so the first drawn one is found
    // without walking through them.
    const int64_t oldest = c - n * k;
    // This is the ceiling of (1 - oldest) / k. With c 5, n 4 and k 2, oldest is -3 and first is
    // 5/2 = 2, so only frames 1 and 3 are drawn; frame 5 itself is never part of the trail.
    int64_t first = 0;
    if (n >= 1 && k >= 1 && oldest < 1)
        first = (1 - oldest + k - 1) / k;
    // A skip below 1 draws no copies.
    for (int64_t i = first; k >= 1 && i < n; i++) {
        const int f = static_cast<int>(oldest + i * k);
        doc->SetCurrentFrame(f);
        const bool off = RenderBegin(doc, &trail, frame, work, layerImage, settings);
        // A copy that would draw directly still needs the layer image as its target; if that
        // cannot be allocated the copy is dropped.
        if (!off && layerImage->Allocate(graphics->Width(), graphics->Height(), 32) != 0)
            continue;
        // A struct copy of the bitmap description, so it shares the layer image's pixels.
        KW_BitmapInfo target = *layerImage->BitmapInfo();
        ClearBitmap(&target);

        trail.BeginDraw();
        trail.Push();
        KW_Matrix parent;
        GetParentTransform(f, parent, doc);
        trail.ApplyMatrix(parent);
        trail.ApplyMatrix(fPlacementMatrix);
        // The anti-aliasing graphics is withheld while items draw into the trail target and handed
        // back afterwards.
        XGraphics* aa = settings->aaGraphics;
        settings->aaGraphics = nullptr;
        const int items = CountRenderItems();
        for (int item = 0; item < items; item++)
            RenderItem(doc, &trail, &target, work, item, settings);
        settings->aaGraphics = aa;
        trail.Pop();
        trail.EndDraw();

        if (off) {
            // RenderEnd runs without the PSD writer, so a root layer's trail copy still gets its
            // opacity.
            PsdWriter* writer = settings->psdWriter;
            settings->psdWriter = nullptr;
            RenderEnd(doc, &trail, frame, layerImage, work, settings);
            settings->psdWriter = writer;
        } else {
            BitmapUnpremultiply(&target);
        }
        if (r >= 1)
            BitmapBlur(&target, r);

        // The fade runs linearly from alphaEnd on the oldest copy to alphaStart on the newest.
        // With n 4, start 0.8 and end 0.2, the copies get 0.2, 0.4, 0.6 and 0.8.
        float copyAlpha = alphaStart;
        if (n >= 2) {
            const float t = (float)i / (float)(n - 1);
            copyAlpha = (alphaStart - alphaEnd) * t + alphaEnd;
        }
        BitmapRemapAlpha(&target, 0, 255, AlphaByte(copyAlpha));

        int offset = 0;
        // A target larger than the frame is shifted back by the margin so that the two line up.
        if (target.width > frame->width || target.height > frame->height)
            offset = -settings->margin;
        BlendBitmapByMode(fBlendingMode, &target, frame, offset, offset);
    }

    // The document frame and the layer's frame are restored before the layer image is freed, so
    // that the real frame's RenderBegin starts over.
    doc->SetCurrentFrame(e);
    SetCurFrame(c);
    layerImage->Free();
    fInMotionBlur = false;
    if (settings->depthRaster)
        delete settings->depthRaster;
    settings->depthRaster = savedDepth;
}

void TavuLayer::RenderEnd(TavuDoc* doc, XGraphics* graphics, KW_BitmapInfo* frame, KW_BaseImage* layerImage,
                          KW_BitmapInfo* work, RenderSettings* settings)
{
    (void)frame;
    // Only a valid 32-bit layer image gets effects. The steps run in a fixed order: HSV, inner
    // shading, drop shadow, blur, then opacity.
    if (!layerImage || !layerImage->IsValid() || layerImage->Depth() != 32)
        return;
    KW_BitmapInfo* image = layerImage->BitmapInfo();
    const float height = (float)(doc && doc->Height() > 0 ? doc->Height() : graphics->Height());
    const float u = RenderEffectScale(doc, graphics);
    // Layer blur follows the effect scale, but the depth-of-field amount is added unscaled; both
    // are fractions of height.
    const float blur = u * fBlur.value + DepthOfFieldAmount(doc);
    const int alpha = AlphaByte(fAlpha.value);

    if (fHsvCache.IsValid())
        ApplyHsvImage(image, fHsvCache.BitmapInfo());

    const bool haveWork = work && work->bits && work->depth == 32;

    if (fLayerShading.value && haveWork) {
        // Shading is cast opposite the angle. Offsets are fractions of height, so 0.01 at scale 1
        // and 1080 rows moves 10.8, rounded to 11 pixels. The sine is negated because bitmap rows
        // count downward.
        const float angle = fShadingAngle.value + kPi;
        const float offset = fShadingOffset.value * u;
        const int dx = KW_RoundHalfAway(std::cos(angle) * offset * height);
        const int dy = KW_RoundHalfAway(-std::sin(angle) * offset * height);
        ShiftedCopy(image, work, dx, dy);
        const float contraction = fShadingContraction.value * u * height;
        // Positive contraction erodes the shifted alpha and negative contraction dilates it; less
        // than half a pixel is skipped.
        if (std::fabs(contraction) >= 0.5f) {
            if (contraction > 0.0f)
                MorphAlpha(work, KW_RoundHalfAway(contraction), true);
            else
                MorphAlpha(work, KW_RoundHalfAway(-contraction), false);
        }
        rgb_color colour = fShadingColor.value;
        colour.a = 255;
        BitmapTint(work, ColorToPixel32(colour));
        const float shadingBlur = fShadingBlur.value * u * height;
        if (shadingBlur >= 0.5f)
            BitmapBlurAlpha(work, KW_RoundHalfAway(shadingBlur));
        BitmapRemapAlpha(work, 255, 0, fShadingColor.value.a);
        BitmapBlendNormal(work, image, 0, 0, false);
    }

    // Expansion works the opposite way to shading contraction: positive dilates and negative
    // erodes.
    if (fLayerShadow.value && haveWork) {
        const float angle = fShadowAngle.value;
        const float offset = fShadowOffset.value * u;
        const int dx = KW_RoundHalfAway(std::cos(angle) * offset * height);
        const int dy = KW_RoundHalfAway(-std::sin(angle) * offset * height);
        ShiftedCopy(image, work, dx, dy);
        const float expansion = fShadowExpansion.value * u * height;
        if (std::fabs(expansion) >= 0.5f) {
            if (expansion > 0.0f)
                MorphAlpha(work, KW_RoundHalfAway(expansion), false);
            else
                MorphAlpha(work, KW_RoundHalfAway(-expansion), true);
        }
        const float shadowBlur = fShadowBlur.value * u * height;
        if (shadowBlur >= 0.5f)
            BitmapBlurAlpha(work, KW_RoundHalfAway(shadowBlur));
        ColorizePremultiplied(work, fShadowColor.value);
        BitmapRemapAlpha(work, 0, 255, fShadowColor.value.a);
        // The layer is blended over the shadow in work, and the result is copied back, so the
        // shadow ends up behind the layer.
        BitmapUnpremultiply(image);
        BitmapBlendNormal(image, work, 0, 0, true);
        BitmapBlit(work, image, 0, 0);
    }

    if (blur > 0.000001f)
        BitmapBlur(image, KW_RoundHalfAway(blur * height));

    BitmapUnpremultiply(image);

    // Opacity is left out of a root layer's image while a PSD is being written.
    if (alpha < 255 && !(fParent == nullptr && settings->psdWriter))
        BitmapRemapAlpha(image, 0, 255, alpha);
}
