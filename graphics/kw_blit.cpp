// Plain, scaled and alpha-combining copies, tiling and sub-rectangles.
#include "graphics/kw_blit.h"

#include <cstring>

#include "foundation/kw_geometry.h"
#include "foundation/kw_result.h"
#include "graphics/kw_blit_clip.h"

using kw_blit::BlitArea;
using kw_blit::ClipBlit;
using kw_blit::HasPixels;
using kw_blit::PixelAt;
using kw_blit::PrepareIfStatic;

// Clips the placement with ClipBlit and copies each visible row as one run of w * bytesPerPixel
// bytes. It does not prepare built-in sources itself; BitmapBlit does that before calling it, and
// the compositing code calls it directly for pairs that are not 32-bit.
void kw_blit::CopyRows(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y)
{
    if (!src || !dst)
        return;
    const int bpp = src->bytesPerPixel;
    // A 3-byte source, or a destination whose pixel size differs, returns without touching dst.
    if ((bpp != 1 && bpp != 2 && bpp != 4) || dst->bytesPerPixel != bpp)
        return;
    BlitArea a;
    if (!ClipBlit(src, dst, x, y, a))
        return;
    // The source pointer starts at the clipped offset (sx, sy), so a negative x or y skips the
    // source columns or rows that fall outside the destination.
    const uint8_t* s = PixelAt(src, a.sx, a.sy);
    uint8_t* d = PixelAt(dst, a.dx, a.dy);
    const size_t bytes = (size_t)a.w * bpp;
    // Each pointer advances by its own bytesPerRow, so padded rows or a sub-rectangle view from
    // BitmapSubRect work on either side.
    for (int r = 0; r < a.h; ++r, s += src->bytesPerRow, d += dst->bytesPerRow)
        memmove(d, s, bytes);
}

void BitmapBlit(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y)
{
    // A built-in picture has bytesPerRow 0 until it is prepared, so it must be prepared before
    // CopyRows steps through its rows.
    PrepareIfStatic(src);
    kw_blit::CopyRows(src, dst, x, y);
}

namespace {

// Nearest-pixel scaling with 16.16 fixed-point steps: sx and sy are source pixels per destination
// pixel times 65536. Positions are measured from the placement (x, y), not from the clipped start
// r0 or c0, so clipping never shifts the picture. Example: a 100-wide source drawn 200 wide gives
// sx 32768, so destination columns 0 and 1 both read source column 0.
template <class Pixel>
void ScaleNearest(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, int r0, int r1, int c0, int c1,
                  int64_t sx, int64_t sy)
{
    for (int r = r0; r < r1; ++r) {
        // The source row of destination row r is its offset from y times sy, keeping only the
        // integer part.
        const int64_t srow = ((int64_t)(r - y) * sy) >> 16;
        const Pixel* s = reinterpret_cast<const Pixel*>(src->bits + srow * src->bytesPerRow);
        Pixel* d = reinterpret_cast<Pixel*>(dst->bits + (intptr_t)r * dst->bytesPerRow);
        // u is the 16.16 source column of c0; it advances by sx for each destination pixel.
        int64_t u = (int64_t)(c0 - x) * sx;
        for (int c = c0; c < c1; ++c, u += sx)
            d[c] = s[u >> 16];
    }
}

// Two passes over the destination rows, which serve as the working space:
// first every row that starts a new source row is filled with that source
// row interpolated horizontally; then each row repeating a source row is
// blended between the row that started its run and the start of the next.
void ScaleSmooth32(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, int w, int r0, int r1, int c0,
                   int c1, int64_t sy)
{
    // The horizontal step spans width - 1 columns, so the last destination column lands at or
    // before the last source column. A 1-wide source gives sx 0.
    const int64_t sx = ((int64_t)65536 * (src->width - 1)) / w;
    const int lastColumn = src->width - 1;
    auto sourceRow = [&](int r) { return ((int64_t)(r - y) * sy) >> 16; };

    // Pass one fills only the first destination row of each source row. Later rows that map to the
    // same source row are skipped here and filled in pass two.
    int64_t previous = -1;
    for (int r = r0; r < r1; ++r) {
        const int64_t D = sourceRow(r);
        if (D == previous)
            continue;
        previous = D;
        const uint8_t* s = src->bits + D * src->bytesPerRow;
        uint8_t* d = dst->bits + (intptr_t)r * dst->bytesPerRow + (intptr_t)c0 * 4;
        int64_t u = (int64_t)(c0 - x) * sx;
        for (int c = c0; c < c1; ++c, u += sx, d += 4) {
            const int left = (int)(u >> 16);
            const int right = left < lastColumn ? left + 1 : lastColumn;
            // f is bits 8 to 15 of u, the weight of the right pixel. Example: u 0x18000 gives left
            // 1 and f 128, an even mix of columns 1 and 2.
            const int f = (int)(u >> 8) & 255;
            const uint8_t* pl = s + left * 4;
            const uint8_t* pr = s + right * 4;
            const uint8_t* ml = AlphaMul[255 - f];
            const uint8_t* mr = AlphaMul[f];
            d[0] = ml[pl[0]] + mr[pr[0]];
            d[1] = ml[pl[1]] + mr[pr[1]];
            d[2] = ml[pl[2]] + mr[pr[2]];
            d[3] = ml[pl[3]] + mr[pr[3]];
        }
    }

    // Pass two reads the run-start rows that pass one wrote, as upper and lower, and never
    // rewrites them, so the two passes must run in this order.
    previous = -1;
    const uint8_t* upper = nullptr;
    const uint8_t* lower = nullptr;
    for (int r = r0; r < r1; ++r) {
        const int64_t D = sourceRow(r);
        uint8_t* row = dst->bits + (intptr_t)r * dst->bytesPerRow + (intptr_t)c0 * 4;
        if (D != previous) {
            previous = D;
            upper = row;
            lower = row;
            // lower becomes the start of the next run inside r1. When no run follows, it stays the
            // current row, so the last visible run only repeats its row.
            for (int n = r + 1; n < r1; ++n) {
                if (sourceRow(n) != D) {
                    lower = dst->bits + (intptr_t)n * dst->bytesPerRow + (intptr_t)c0 * 4;
                    break;
                }
            }
            continue;
        }
        // g is the fractional source row, the weight of the lower row. Example: a source height of
        // 2 drawn 8 high gives sy 16384. Offset 1 gives D 0 and g 64, offset 3 gives g 192, and
        // offset 4 starts the run of source row 1.
        const int g = (int)(((int64_t)(r - y) * sy) >> 8) & 255;
        const uint8_t* mu = AlphaMul[255 - g];
        const uint8_t* ml = AlphaMul[g];
        const int bytes = (c1 - c0) * 4;
        for (int i = 0; i < bytes; ++i)
            row[i] = mu[upper[i]] + ml[lower[i]];
    }
}

} // namespace

void BitmapBlitScaled(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y, int w, int h, bool smooth)
{
    if (!HasPixels(src) || !HasPixels(dst) || w < 1 || h < 1)
        return;
    // The 64-bit sums keep x + w and y + h from overflowing int for large sizes.
    if (x >= dst->width || y >= dst->height || (int64_t)x + w <= 0 || (int64_t)y + h <= 0)
        return;
    const int bpp = src->bytesPerPixel;
    if ((bpp != 1 && bpp != 2 && bpp != 4) || dst->bytesPerPixel != bpp)
        return;

    // The steps are source pixels per destination pixel in 16.16; shrinking gives steps above
    // 65536.
    const int64_t sy = ((int64_t)65536 * src->height) / h;
    const int64_t sx = ((int64_t)65536 * src->width) / w;
    // r0 to r1 and c0 to c1 are the half-open destination rows and columns that lie inside dst.
    const int r0 = y > 0 ? y : 0;
    const int r1 = (int)((int64_t)y + h < dst->height ? (int64_t)y + h : dst->height);
    const int c0 = x > 0 ? x : 0;
    const int c1 = (int)((int64_t)x + w < dst->width ? (int64_t)x + w : dst->width);

    // Only 4-byte pixels are interpolated; smooth has no effect for 1 or 2 bytes.
    if (bpp == 4 && smooth)
        ScaleSmooth32(src, dst, x, y, w, r0, r1, c0, c1, sy);
    else if (bpp == 4)
        ScaleNearest<uint32_t>(src, dst, x, y, r0, r1, c0, c1, sx, sy);
    else if (bpp == 2)
        ScaleNearest<uint16_t>(src, dst, x, y, r0, r1, c0, c1, sx, sy);
    else
        ScaleNearest<uint8_t>(src, dst, x, y, r0, r1, c0, c1, sx, sy);
}

void BitmapCopyMinAlpha(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y)
{
    BlitArea a;
    // ClipBlit comes first because it rejects null or empty bitmaps before bytesPerPixel is read.
    if (!ClipBlit(src, dst, x, y, a) || src->bytesPerPixel != 4 || dst->bytesPerPixel != 4)
        return;
    for (int r = 0; r < a.h; ++r) {
        const uint8_t* s = PixelAt(src, a.sx, a.sy + r);
        uint8_t* d = PixelAt(dst, a.dx, a.dy + r);
        for (int c = 0; c < a.w; ++c, s += 4, d += 4) {
            const uint8_t alpha = s[3] < d[3] ? s[3] : d[3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = alpha;
        }
    }
}

void BitmapApplyMask(const KW_BitmapInfo* mask, KW_BitmapInfo* dst, int x, int y)
{
    BlitArea a;
    if (!ClipBlit(mask, dst, x, y, a) || mask->bytesPerPixel != 1 || dst->bytesPerPixel != 4)
        return;
    for (int r = 0; r < a.h; ++r) {
        const uint8_t* m = PixelAt(mask, a.sx, a.sy + r);
        // d points at the alpha byte, offset 3, of each destination pixel. The mask has one byte
        // per pixel, so it is indexed by c.
        uint8_t* d = PixelAt(dst, a.dx, a.dy + r) + 3;
        for (int c = 0; c < a.w; ++c, d += 4)
            *d = AlphaMul[m[c]][*d];
    }
}

int BitmapSubRect(const KW_BitmapInfo* src, KW_Rect& rect, KW_BitmapInfo* out)
{
    if (!src || !out)
        return KW_BAD_ARGUMENT;
    PrepareIfStatic(src);
    *out = *src;
    if (!HasPixels(src)) {
        rect.Normalize();
        return KW_BAD_ARGUMENT;
    }
    // whole uses inclusive corners, width - 1 and height - 1.
    const KW_Rect whole(0, 0, src->width - 1, src->height - 1);
    if (!whole.Clip(rect))
        return KW_BAD_ARGUMENT;
    // The view shares src's pixels and row stride; only the start pointer and the size change.
    out->bits = src->bits + (intptr_t)rect.top * src->bytesPerRow + (intptr_t)rect.left * src->bytesPerPixel;
    out->width = rect.Width();
    out->height = rect.Height();
    return 0;
}

namespace {

// Places the tile at x + i * width, y + j * height over the whole
// destination; a positive offset is first brought into (-size, 0].
template <class Place>
void Tile(const KW_BitmapInfo* src, const KW_BitmapInfo* dst, int x, int y, Place place)
{
    if (!src || !HasPixels(dst) || src->width < 1 || src->height < 1)
        return;
    // The offset arithmetic is done in 64 bits so it cannot overflow int.
    const int64_t w = src->width, h = src->height;
    int64_t tx = x, ty = y;
    // Example: x 5 with width 4 gives (5 + 3) / 4 = 2, so tx becomes -3 and the first tile covers
    // columns -3 to 0.
    if (tx > 0)
        tx -= w * ((tx + w - 1) / w);
    if (ty > 0)
        ty -= h * ((ty + h - 1) / h);
    // Tiles that end left of or above the destination draw nothing.
    if (tx <= -w)
        tx += w * (-tx / w);
    // Example: y -10 with height 4 gives ty = -10 + 4 * 2 = -2, the last tile start above the
    // destination whose tile still reaches rows 0 and 1.
    if (ty <= -h)
        ty += h * (-ty / h);
    // Tiles go row by row from the first start, and each call clips itself. Because the starts lie
    // in (-size, 0], every tile drawn touches the destination.
    for (int64_t row = ty; row < dst->height; row += h)
        for (int64_t col = tx; col < dst->width; col += w)
            place((int)col, (int)row);
}

} // namespace

void BitmapTile(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y)
{
    // Each placement goes through BitmapBlit, which prepares a built-in source on the first tile.
    Tile(src, dst, x, y, [&](int tx, int ty) { BitmapBlit(src, dst, tx, ty); });
}

void BitmapTileNormal(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int x, int y)
{
    // Each tile composites in normal mode and leaves the destination alpha unchanged.
    Tile(src, dst, x, y, [&](int tx, int ty) { BitmapBlendNormal(src, dst, tx, ty, false); });
}

void BitmapTileFaded(const KW_BitmapInfo* src, KW_BitmapInfo* dst, int alphaDelta, int x, int y)
{
    Tile(src, dst, x, y, [&](int tx, int ty) { BitmapBlendFaded(src, dst, tx, ty, alphaDelta, false); });
}

void BitmapTileMask(const KW_BitmapInfo* mask, KW_BitmapInfo* dst, int x, int y)
{
    // Each mask tile scales the destination alpha through BitmapApplyMask.
    Tile(mask, dst, x, y, [&](int tx, int ty) { BitmapApplyMask(mask, dst, tx, ty); });
}
