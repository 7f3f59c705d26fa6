// Moving pixels from one bitmap into another: clipped and scaled copies,
// alpha-combining copies, depth conversions, the compositing blends with
// their blend modes, the faded blend, tiling and sub-rectangle views.
//
// Every copy and blend places the source's top-left pixel at (x, y) in the
// destination and touches only the part of the source that lies inside it.
//
// Built-in pictures (descriptors with bytesPerRow 0, see BitmapPrepareStatic)
// are converted in place, descriptor included, by the operations that say
// so, although the descriptor is passed as const.
#ifndef TAVU_GRAPHICS_KW_BLIT_H
#define TAVU_GRAPHICS_KW_BLIT_H

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_blend.h"

class KW_ColorMap;
class KW_Rect;

// Layer blend modes. Any other value composites as BM_NORMAL.
enum {
    BM_NORMAL = 0,
    BM_MULTIPLY = 1,
    BM_SCREEN = 2,
    BM_OVERLAY = 3,
    BM_ADD = 4,
    BM_DIFFERENCE = 5,
    BM_HUE = 6,
    BM_SATURATION = 7,
    BM_COLOR = 8,
    BM_LUMINOSITY = 9
};

// The dither offsets shared by the converters: 370 values 0..7 drawn from
// rand() the first time a converter runs; DitherOffsetsLength is 0 until
// then.
enum {
    kDitherOffsetsSize = 370
};
extern int DitherOffsets[kDitherOffsetsSize];
extern int DitherOffsetsLength;

// --- Copies -----------------------------------------------------------------

// Copies the visible rows byte for byte; pixels of 1, 2 or 4 bytes, the
// destination of the same size (3-byte sources copy nothing). A built-in
// source is prepared first.
void BitmapBlit(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y);

// Scales the source into the w x h rectangle at (x, y). Nearest pixel for
// 1, 2 and 4 bytes; with smooth, 4-byte sources are interpolated (rows
// horizontally, then the rows between two source rows vertically). A size
// below 1 draws nothing.
void BitmapBlitScaled(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, int w, int h, bool smooth);

// 32-bit: each visible destination pixel := the source pixel with alpha
// min(source alpha, destination alpha).
void BitmapCopyMinAlpha(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y);

// 8-bit mask onto a 32-bit destination: alpha := AlphaMul[mask][alpha].
void BitmapApplyMask(const KW_BitmapInfo* mask, KW_BitmapInfo* dst, int x, int y);

// Describes the part of src inside rect (rect normalised and clipped in
// place); 0, or -3 when rect misses the bitmap (out then describes the whole
// bitmap). A built-in source is prepared first.
int BitmapSubRect(const KW_BitmapInfo* src, KW_Rect& rect, KW_BitmapInfo* out);

// --- Conversions from 32-bit pixels (the destination has the source's size) --

// RGB555 with bit 15 set where the source alpha is at least 128.
void BitmapConvertTo555(const KW_BitmapInfo* src, KW_BitmapInfo* dst, bool dither);
// RGB565, alpha dropped.
void BitmapConvertTo565(const KW_BitmapInfo* src, KW_BitmapInfo* dst, bool dither);
// Indices of the map (null: the default map). Alpha below 128 gives index 0,
// and index 0 is never used for other pixels (1 instead). Dithering diffuses
// the error inside the bitmap and adds random offsets on its border.
void BitmapConvertTo8(const KW_BitmapInfo* src, KW_BitmapInfo* dst, bool dither, KW_ColorMap* map);
// Palette indices to opaque 32-bit pixels (null map: the default map).
void BitmapExpand8To32(const KW_BitmapInfo* src8, KW_BitmapInfo* dst32, KW_ColorMap* map);

// --- Compositing ------------------------------------------------------------
// 32-bit source onto a 32-bit destination. A source pixel of alpha 0 is
// skipped; otherwise each of red, green, blue becomes
// M[a][f(s, d)] + M[255 - a][d] (f(s, d) itself at alpha 255). With
// updateAlpha the destination alpha becomes 255 at a = 255, else
// min(255, da + M[a][255 - da]). A source that is not 32-bit but has the
// destination's pixel size is copied with BitmapBlit instead.

void BitmapBlendNormal(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
// One colour composited through a 32-bit coverage bitmap (white drawn on
// opaque black: the first byte of each pixel is its coverage c), with the
// bytes BitmapBlendNormal with updateAlpha gives for the coverage bitmap
// coloured: red, green and blue set to the colour's, alpha to alpha[c]. The
// coverage bitmap is only read. Runs of uncovered pixels (and, where
// alpha[255] is 255, of fully covered ones) go eight at a time.
void BitmapBlendCoverage(const KW_BitmapInfo* coverage, KW_BitmapInfo* dst, int x, int y, uint8_t red,
                         uint8_t green, uint8_t blue, const uint8_t alpha[256]);
void BitmapBlendMultiply(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendScreen(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendOverlay(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendAdd(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendDifference(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendHue(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendSaturation(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendColor(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);
void BitmapBlendLuminosity(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, bool updateAlpha);

// The source alpha raised by alphaDelta (h): h <= 0 skips the pixel, h >= 255
// copies its colour (alpha 255 with updateAlpha, else kept), otherwise
// M[h][s] + M[255 - h][d] and, with updateAlpha, da := min(255, da + h).
void BitmapBlendFaded(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, int alphaDelta,
                      bool updateAlpha);

// --- Tiling: the source repeated over the whole destination ------------------
// A positive offset is first brought into (-size, 0].

void BitmapTile(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y);
void BitmapTileNormal(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y);
void BitmapTileFaded(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int alphaDelta, int x, int y);
void BitmapTileMask(const KW_BitmapInfo* mask, KW_BitmapInfo* dst, int x, int y);

#endif // TAVU_GRAPHICS_KW_BLIT_H
