// Shared helpers of the blit and blend code: clipping a source placed at
// (x, y) against a destination, and the preparation of built-in sources.
#ifndef TAVU_GRAPHICS_KW_BLIT_CLIP_H
#define TAVU_GRAPHICS_KW_BLIT_CLIP_H

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_blend.h"

namespace kw_blit {

inline bool HasPixels(const KW_BitmapInfo* b)
{
    return b && b->bits && b->width > 0 && b->height > 0;
}

// A built-in picture is converted in place the first time it is used; its
// descriptor is shared program data that the caller passes as const.
inline void PrepareIfStatic(const KW_BitmapInfo* src)
{
    if (src && src->bytesPerRow == 0)
        BitmapPrepareStatic(const_cast<KW_BitmapInfo*>(src));
}

// The visible part of a source placed at (x, y): w x h pixels starting at
// (sx, sy) in the source and (dx, dy) in the destination.
struct BlitArea {
    int sx, sy, dx, dy, w, h;
};

inline bool ClipBlit(const KW_BitmapInfo* src, const KW_BitmapInfo* dst, int x, int y, BlitArea& a)
{
    if (!HasPixels(src) || !HasPixels(dst))
        return false;
    if (x >= dst->width || y >= dst->height || (int64_t)x + src->width <= 0 || (int64_t)y + src->height <= 0)
        return false;
    a.sx = x < 0 ? -x : 0;
    a.sy = y < 0 ? -y : 0;
    a.dx = x + a.sx;
    a.dy = y + a.sy;
    const int64_t right = (int64_t)dst->width - x; // source columns that fit
    const int64_t bottom = (int64_t)dst->height - y;
    a.w = (int)((src->width < right ? src->width : right) - a.sx);
    a.h = (int)((src->height < bottom ? src->height : bottom) - a.sy);
    return a.w > 0 && a.h > 0;
}

inline const uint8_t* PixelAt(const KW_BitmapInfo* b, int x, int y)
{
    return b->bits + (intptr_t)y * b->bytesPerRow + (intptr_t)x * b->bytesPerPixel;
}

inline uint8_t* PixelAt(KW_BitmapInfo* b, int x, int y)
{
    return b->bits + (intptr_t)y * b->bytesPerRow + (intptr_t)x * b->bytesPerPixel;
}

// Row copy of same-size pixels of 1, 2 or 4 bytes; nothing for other sizes.
void CopyRows(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y);

} // namespace kw_blit

#endif // TAVU_GRAPHICS_KW_BLIT_CLIP_H
