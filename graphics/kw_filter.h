// Whole-bitmap filters: box and smooth-step blurs, convolution with round and
// directional kernels, alpha erosion and dilation, in-place mirror, flip and
// rotations, and the soft inner and drop shadows built from them.
//
// Source files: kw_filter.cpp (blurs, kernels, convolution, erosion and
// dilation), kw_filter_transform.cpp (mirror, flip, rotations, shadows).
//
// Everything works on 32-bit bitmaps (red, green, blue, alpha bytes) unless
// said otherwise; other pixel forms, null descriptors and null pixels are
// left alone. Where src and dst are both given they must be different
// bitmaps of the same size (the rotations excepted); only dst is written.
// The filters touch only their operands, so different bitmaps may be
// filtered on different threads at once.
#ifndef TAVU_GRAPHICS_KW_FILTER_H
#define TAVU_GRAPHICS_KW_FILTER_H

#include <cstdint>

#include "foundation/kw_bitmap.h"

class KW_Rect;

// A square kernel of radius r centred on weights[r][r]: the source pixel at
// offset (dx, dy) from the output pixel weighs weights[r + dy][r + dx].
// Rows and columns 0..2r are used (at most 61 x 61). Callers keep kernels in
// their own storage.
struct KW_BlurKernel {
    int32_t radius; // 1..30
    int32_t sum;    // sum of the weights, at least 1
    int32_t weights[64][64];
};

// Box blur in place, two passes over every row and then two over every
// column. The window is derived from size (1..256): sizes 1..6 give 3 pixels,
// 10 gives 5, 255 and 256 give 128. Edge pixels repeat beyond the ends.
void BitmapBlur(KW_BitmapInfo* bitmap, int size);
// The same on alpha only; colours are kept.
void BitmapBlurAlpha(KW_BitmapInfo* bitmap, int size);

// Smooth-step weighted blur in place, once along rows and once along
// columns, with radius 1 (size below 2), size / 2 or at most 30. Size 0 or
// less does nothing.
void BitmapSoften(KW_BitmapInfo* bitmap, int size);
void BitmapSoftenAlpha(KW_BitmapInfo* bitmap, int size);

// Round kernel falling from r + 1 at the centre to 1 at distance r; the
// radius used is written back through size.
void MakeRoundBlurKernel(KW_BlurKernel* kernel, int* size);
// Motion-blur kernel along a line at angle degrees (y up): it reaches out to
// the radius along the line and one pixel across it. The radius is clamped
// to 1..30 and written back.
void MakeDirectionalBlurKernel(KW_BlurKernel* kernel, int* radius, int angle);

// dst := src convolved with the kernel. color and alpha: all four channels;
// color only: red, green, blue (alpha copied from src); alpha only: alpha
// (colours copied from src); neither: nothing. At the border the pixels
// outside are left out of the sum and of the divisor.
void BitmapConvolve(const KW_BitmapInfo* src, KW_BitmapInfo* dst, const KW_BlurKernel* kernel, bool color,
                    bool alpha);

// dst alpha := the smallest (erode) or largest (dilate) src alpha in the
// (2r + 1) square window clamped to the bitmap; dst colours are untouched.
// A radius of 0 or less copies the alpha.
void BitmapErodeAlpha(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int radius);
void BitmapDilateAlpha(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int radius);

// Left-right in place.
void BitmapMirror(KW_BitmapInfo* bitmap);
// Top-bottom in place; any pixel size.
void BitmapFlip(KW_BitmapInfo* bitmap);
// Mirror, then flip.
void BitmapRotate180(KW_BitmapInfo* bitmap);
// dst (src height wide, src width high) := src turned a quarter turn
// clockwise (y down), or counter-clockwise. Nothing when dst has another
// size.
void BitmapRotateClockwise(const KW_BitmapInfo* src, KW_BitmapInfo* dst);
void BitmapRotateCounterClockwise(const KW_BitmapInfo* src, KW_BitmapInfo* dst);

// Darkens a band r pixels wide inside the rect's border (inclusive edges),
// strongest at the border, with black of the given alpha (0..255).
void BitmapDrawSoftShadow(KW_BitmapInfo* bitmap, const KW_Rect& rect, int r, int alpha);
// A soft black shadow of the given alpha just outside the rect's right and
// bottom sides.
void BitmapDrawDropShadow(KW_BitmapInfo* bitmap, const KW_Rect& rect, int r, int alpha);

#endif // TAVU_GRAPHICS_KW_FILTER_H
