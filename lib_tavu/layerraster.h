// What the image and 3D layers share when they draw through the polygon
// rasterisers instead of the shape filler: the skeleton that deforms them,
// the fill mode of the editing view's layer masking, pixels loaded at the
// depth of the drawing target, and supersampled drawing into the render
// settings' work image.
#ifndef TAVU_LIB_TAVU_LAYERRASTER_H
#define TAVU_LIB_TAVU_LAYERRASTER_H

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"

class KW_Matrix;
class RenderSettings;
class T_Skeleton;
class TavuDoc;
class TavuLayer;

// The parent bone or switch layer's skeleton, or null. At frame 0 (the
// rest pose) none, unless the document's current tool is one of the two
// bone tools.
T_Skeleton* DeformingSkeleton(TavuLayer* layer, TavuDoc* doc);

// Moves a layer point by the skeleton in the parent's space: out through
// the layer matrix L, warped in x and y, back through its inverse.
void WarpInParentSpace(KW_Vector3& point, T_Skeleton* skeleton, const KW_Matrix& L, const KW_Matrix& inverse);

// The editing view's fill mode for the layer's masking mode (1 without
// layer masking in both the display-quality flags and the layer's own);
// MM_CLEAR_ADD_MASK clears the mask through the caller's graphics object,
// which is why it is told apart: clearsMask is set for it.
// parentMode: the mode taken when the layer's parent group does not mask.
int MaskingFillMode(TavuLayer* layer, int parentMode, bool* clearsMask);
// The editing view's fill mode of a vector or image layer: 1 without layer
// masking in both flag sets, else that of the masking mode that counts: the
// parent group's when the group does not mask, else the layer's own.
// clearsMask as above.
int ViewMaskingFillMode(TavuLayer* layer, bool* clearsMask);
// The fill mode of a masking mode (MM_*); clearsMask is set for MM_CLEAR_ADD_MASK.
int MaskingModeFillMode(int maskingMode, bool* clearsMask);

// Loads the file for a target of that depth: 32-bit loads as they are,
// 15 and 16 bits converted with dithering, 8 bits through the default
// colour map with dithering. 0 on success; the image is left empty
// otherwise.
int LoadImageAtDepth(const char* path, KW_BaseImage* image, int depth);
// Converts a 32-bit image the same way into out.
int ConvertImageToDepth(const KW_BitmapInfo* source, KW_BaseImage* out, int depth);

// Supersampled drawing of one render item. The constructor picks the
// factor (2, or 4 with the extra-smooth switch) when the settings
// anti-alias, the target is 32-bit and the work image can be had at that
// multiple of the target's size; else 1. drawTarget is what to draw into.
// Before drawing, Clear empties the work image, or only the part that the
// drawing will touch (bounds in drawTarget pixels, inclusive); Finish
// reduces that part of the work image, each target pixel the average of an
// f x f block, unpremultiplies it and blends it onto the target. Limiting
// the part gives the same pixels: the rest of the work image would only add
// transparent pixels.
class Supersampler {
public:
    Supersampler(RenderSettings* settings, KW_BitmapInfo* target);
    Supersampler(const Supersampler&) = delete;
    Supersampler& operator=(const Supersampler&) = delete;

    int Factor() const { return fFactor; }
    KW_BitmapInfo* DrawTarget() const { return fDrawTarget; }
    void Clear();
    void Clear(float left, float top, float right, float bottom);
    void Finish();

private:
    KW_BitmapInfo* fTarget;
    KW_BitmapInfo* fDrawTarget;
    int fFactor = 1;
    // The part in use, in target pixels: columns and rows first .. end - 1.
    int fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
};

#endif
