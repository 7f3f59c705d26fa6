/*
 * Helpers for layers that draw through polygon rasterisers: finding the parent skeleton that
 * deforms a layer and warping points by it, turning masking modes into fill modes, loading or
 * converting images to a target depth, and Supersampler, which moves drawing into an enlarged work
 * image and reduces it back. A Supersampler is made per render item: Clear is called before
 * drawing into DrawTarget and Finish after it. Finish reads the bounds that Clear stored. Without
 * a Clear it uses the whole target, as set by the constructor.
 */
#include "lib_tavu/layerraster.h"

#include <cstring>

#include "foundation/kw_matrix.h"

#include "graphics/kw_blend.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_settings_prefs.h"

T_Skeleton* DeformingSkeleton(TavuLayer* layer, TavuDoc* doc)
{
    // The static_cast on the return line is guarded only by IsBoneType, so every group for which
    // that holds must be a BoneLayer.
    GroupLayer* parent = layer->Parent();
    if (!parent || !parent->IsBoneType())
        return nullptr;
    // Any frame other than 0 takes the skeleton. At frame 0 a null doc gives none, because the
    // tool cannot be checked.
    if (layer->CurrentFrame() == 0) {
        if (!doc)
            return nullptr;
        const KW_String tool(doc->CurrentToolName());
        if (!(tool == "KW_ManipulateBones" || tool == "KW_OffsetBone"))
            return nullptr;
    }
    return static_cast<BoneLayer*>(parent)->Skeleton();
}

// The skeleton works only in 2D parent space: z passes through unchanged, and p ends back in layer
// space. Callers invert L once per draw and pass it here for every point.
void WarpInParentSpace(KW_Vector3& p, T_Skeleton* skeleton, const KW_Matrix& L, const KW_Matrix& inverse)
{
    L.Transform(p);
    KW_Vector2 xy(p.x, p.y);
    skeleton->WarpPoint(xy);
    p.Set(xy.x, xy.y, p.z);
    inverse.Transform(p);
}

int MaskingModeFillMode(int maskingMode, bool* clearsMask)
{
    *clearsMask = false;
    switch (maskingMode) {
    case MM_NOTMASKED:
        return FILL_COLOR;
    case MM_ADD_MASK:
        return FILL_IN_MASK | FILL_ADD_MASK;
    case MM_SUB_MASK:
        return FILL_IN_MASK | FILL_REMOVE_MASK;
    case MM_ADD_MASK_INVIS:
        return FILL_ADD_MASK;
    case MM_SUB_MASK_INVIS:
        return FILL_REMOVE_MASK;
    case MM_CLEAR_ADD_MASK:
        *clearsMask = true;
        return FILL_IN_MASK | FILL_ADD_MASK;
    default:
        return FILL_IN_MASK; // MM_MASKED
    }
}

int MaskingFillMode(TavuLayer* layer, int parentMode, bool* clearsMask)
{
    *clearsMask = false;
    // Masking counts only when both the global preference and the layer's own flags carry
    // kQualityMasking; if either lacks it, the result is plain FILL_COLOR and clearsMask stays
    // false.
    if (!((gPrefs.QualityFlags & kQualityMasking) && (layer->QualityFlags() & kQualityMasking)))
        return FILL_COLOR;
    GroupLayer* parent = layer->Parent();
    // A parent group that does not mask hands the choice to the caller's parentMode. A layer with
    // no parent uses its own mode.
    if (parent && parent->GetGroupMask() == GROUP_MASK_NONE)
        return parentMode;
    return MaskingModeFillMode(layer->MaskingMode(), clearsMask);
}

int ViewMaskingFillMode(TavuLayer* layer, bool* clearsMask)
{
    *clearsMask = false;
    if (!((gPrefs.QualityFlags & kQualityMasking) && (layer->QualityFlags() & kQualityMasking)))
        return FILL_COLOR;
    GroupLayer* parent = layer->Parent();
    // Unlike MaskingFillMode, a non-masking parent's own masking mode is mapped here, instead of a
    // value the caller gives.
    const int masking =
        parent && parent->GetGroupMask() == GROUP_MASK_NONE ? parent->MaskingMode() : layer->MaskingMode();
    return MaskingModeFillMode(masking, clearsMask);
}

int ConvertImageToDepth(const KW_BitmapInfo* source, KW_BaseImage* out, int depth)
{
    // Depth values other than 8, 15 or 16 become 32. If Allocate fails, its non-zero result is
    // returned and nothing is converted.
    if (depth != 8 && depth != 15 && depth != 16)
        depth = 32;
    const int result = out->Allocate(source->width, source->height, depth);
    if (result != 0)
        return result;
    switch (depth) {
    case 15:
        BitmapConvertTo555(source, out->BitmapInfo(), true);
        break;
    case 16:
        BitmapConvertTo565(source, out->BitmapInfo(), true);
        break;
    case 8:
        BitmapConvertTo8(source, out->BitmapInfo(), true, nullptr);
        break;
    default:
        // The rows are copied one at a time because source and out may differ in bytesPerRow;
        // width * 4 bytes per row means the source is 32-bit.
        for (int y = 0; y < source->height; y++)
            std::memcpy(out->RowAddress(y), source->bits + (intptr_t)y * source->bytesPerRow,
                        (size_t)source->width * 4);
        break;
    }
    return 0;
}

int LoadImageAtDepth(const char* path, KW_BaseImage* image, int depth)
{
    if (depth != 8 && depth != 15 && depth != 16) {
        const int result = LoadImage(path, image, 0);
        if (result != 0)
            image->Free();
        return result;
    }
    KW_BaseImage loaded;
    int result = LoadImage(path, &loaded, 0);
    if (result == 0)
        result = ConvertImageToDepth(loaded.BitmapInfo(), image, depth);
    // Either a load or a conversion failure frees image, so callers get an empty image rather than
    // a partly made one.
    if (result != 0)
        image->Free();
    return result;
}

// fRight and fBottom start at the target size, so Finish without Clear covers the whole target.
// Any failed check, a failed work Allocate included, leaves factor 1 with drawing going straight
// to the target. Example: a 100x50 target with extraSmooth gets a 400x200 work image.
Supersampler::Supersampler(RenderSettings* settings, KW_BitmapInfo* target)
    : fTarget(target),
      fDrawTarget(target)
{
    fRight = target->width;
    fBottom = target->height;
    if (!settings || !settings->antialias || !settings->supersampleImage || target->depth != 32)
        return;
    const int f = settings->extraSmooth ? 4 : 2;
    KW_BaseImage* work = settings->supersampleImage;
    if (work->Allocate(target->width * f, target->height * f, 32) != 0)
        return;
    fFactor = f;
    fDrawTarget = work->BitmapInfo();
}

void Supersampler::Clear()
{
    // With factor 1 this only sets bounds: width - 1 + 3 clamps to width, so the whole target is
    // covered.
    Clear(0.0f, 0.0f, (float)fDrawTarget->width - 1.0f, (float)fDrawTarget->height - 1.0f);
}

void Supersampler::Clear(float left, float top, float right, float bottom)
{
    // Two pixels of the target more on every side, whole target pixels.
    const float f = (float)fFactor;
    // NaN or values at or below 0 give 0, values at or past limit give limit, and values in
    // between are truncated.
    auto toTarget = [](float v, int limit) {
        if (!(v > 0.0f))
            return 0;
        return v >= (float)limit ? limit : (int)v;
    };
    // Example: factor 2, left 10 and right 40 give fLeft 3 and fRight 23. Target columns 3..22 are
    // in use, and work columns 6..45 are zeroed. The +3 is two columns of margin plus one to make
    // the inclusive right edge exclusive.
    fLeft = toTarget(left / f - 2.0f, fTarget->width);
    fTop = toTarget(top / f - 2.0f, fTarget->height);
    fRight = toTarget(right / f + 3.0f, fTarget->width);
    fBottom = toTarget(bottom / f + 3.0f, fTarget->height);
    if (fFactor == 1)
        return;
    KW_BitmapInfo* work = fDrawTarget;
    const size_t bytes = (size_t)(fRight - fLeft) * fFactor * 4;
    for (int y = fTop * fFactor; y < fBottom * fFactor && bytes > 0; y++)
        std::memset(work->bits + (intptr_t)y * work->bytesPerRow + (intptr_t)fLeft * fFactor * 4, 0, bytes);
}

void Supersampler::Finish()
{
    if (fFactor == 1 || fRight <= fLeft || fBottom <= fTop)
        return;
    KW_BitmapInfo* work = fDrawTarget;
    const int f = fFactor;
    // shift divides a block sum by f*f (4 samples >> 2, 16 samples >> 4). The largest sum, 16 *
    // 255, fits in unsigned.
    const int shift = f == 2 ? 2 : 4;
    // Each target pixel into the work pixel at its own position: a row is
    // written only after every work row it reads, and never over rows still
    // to be read.
    for (int y = fTop; y < fBottom; y++) {
        uint8_t* out = work->bits + (intptr_t)y * work->bytesPerRow;
        for (int x = fLeft; x < fRight; x++) {
            unsigned sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < f; j++) {
                const uint8_t* in =
                    work->bits + (intptr_t)(y * f + j) * work->bytesPerRow + (intptr_t)x * f * 4;
                for (int i = 0; i < f; i++)
                    for (int c = 0; c < 4; c++)
                        sum[c] += in[i * 4 + c];
            }
            for (int c = 0; c < 4; c++)
                out[x * 4 + c] = (uint8_t)(sum[c] >> shift);
        }
    }
    // reduced is a view, with work's stride, onto the averaged pixels that start at (fLeft, fTop)
    // in the work image. It allocates nothing.
    KW_BitmapInfo reduced = *work;
    reduced.bits = work->bits + (intptr_t)fTop * work->bytesPerRow + (intptr_t)fLeft * 4;
    reduced.width = fRight - fLeft;
    reduced.height = fBottom - fTop;
    BitmapUnpremultiply(&reduced);
    BitmapBlendNormal(&reduced, fTarget, fLeft, fTop, true);
}
