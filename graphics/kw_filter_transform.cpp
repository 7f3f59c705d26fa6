// Mirror, flip and rotations in place or into a second bitmap, and the soft
// inner and drop shadows pieced together from small softened images.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_filter.h"

namespace {

bool Is32(const KW_BitmapInfo* b)
{
    return b && b->bits && b->bytesPerPixel == 4 && b->width > 0 && b->height > 0;
}

inline uint32_t* Pixel32(const KW_BitmapInfo* b, int x, int y)
{
    return reinterpret_cast<uint32_t*>(b->bits + (intptr_t)y * b->bytesPerRow) + x;
}

// A 2r x 2r piece of a shadow: cleared to `outside`, the pixels of `part`
// (inclusive, piece coordinates) set to `inside`, then the alpha softened
// with size r.
class ShadowPiece {
public:
    explicit ShadowPiece(int r) : fR(r) { fOk = fImage.Allocate(2 * r, 2 * r, 32) == 0; }

    bool IsValid() const { return fOk; }

    void Make(const rgb_color& outside, const rgb_color& inside, KW_Rect part)
    {
        fImage.Fill(outside);
        KW_BitmapInfo sub;
        if (fImage.GetSubBitmap(sub, part) == 0)
            BitmapFill(&sub, inside);
        BitmapSoftenAlpha(fImage.BitmapInfo(), fR);
    }

    void Mirror() { BitmapMirror(fImage.BitmapInfo()); }
    void Flip() { BitmapFlip(fImage.BitmapInfo()); }

    void BlendAt(KW_BitmapInfo* target, int x, int y)
    {
        BitmapBlendNormal(fImage.BitmapInfo(), target, x, y, false);
    }

    // The left `width` columns (or top `height` rows) of the piece.
    void BlendPartAt(KW_BitmapInfo* target, int x, int y, int width, int height)
    {
        if (width < 1 || height < 1)
            return;
        KW_Rect r(0, 0, width - 1, height - 1);
        KW_BitmapInfo sub;
        if (fImage.GetSubBitmap(sub, r) == 0)
            BitmapBlendNormal(&sub, target, x, y, false);
    }

    // Whole pieces at x = from, from + 2r, ... while x <= lastWhole, then the
    // part of one piece up to and including column `end`.
    void RunAcross(KW_BitmapInfo* target, int from, int lastWhole, int end, int y)
    {
        int x = from;
        for (; x <= lastWhole; x += 2 * fR)
            BlendAt(target, x, y);
        BlendPartAt(target, x, y, std::min(2 * fR, end - x + 1), 2 * fR);
    }

    void RunDown(KW_BitmapInfo* target, int x, int from, int lastWhole, int end)
    {
        int y = from;
        for (; y <= lastWhole; y += 2 * fR)
            BlendAt(target, x, y);
        BlendPartAt(target, x, y, 2 * fR, std::min(2 * fR, end - y + 1));
    }

private:
    int fR;
    bool fOk;
    KW_BaseImage fImage;
};

} // namespace

void BitmapMirror(KW_BitmapInfo* bitmap)
{
    if (!Is32(bitmap))
        return;
    for (int y = 0; y < bitmap->height; ++y) {
        uint32_t* row = Pixel32(bitmap, 0, y);
        std::reverse(row, row + bitmap->width);
    }
}

void BitmapFlip(KW_BitmapInfo* bitmap)
{
    if (!bitmap || !bitmap->bits || bitmap->width <= 0 || bitmap->height <= 0 || bitmap->bytesPerPixel <= 0)
        return;
    const size_t rowBytes = (size_t)bitmap->width * bitmap->bytesPerPixel;
    std::vector<uint8_t> temp(rowBytes);
    for (int y = 0, z = bitmap->height - 1; y < z; ++y, --z) {
        uint8_t* a = bitmap->bits + (intptr_t)y * bitmap->bytesPerRow;
        uint8_t* b = bitmap->bits + (intptr_t)z * bitmap->bytesPerRow;
        std::memcpy(temp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, temp.data(), rowBytes);
    }
}

void BitmapRotate180(KW_BitmapInfo* bitmap)
{
    BitmapMirror(bitmap);
    BitmapFlip(bitmap);
}

void BitmapRotateClockwise(const KW_BitmapInfo* src, KW_BitmapInfo* dst)
{
    if (!Is32(src) || !Is32(dst) || dst->width != src->height || dst->height != src->width)
        return;
    for (int y = 0; y < dst->height; ++y) {
        uint32_t* d = Pixel32(dst, 0, y);
        for (int x = 0; x < dst->width; ++x)
            d[x] = *Pixel32(src, y, src->height - 1 - x);
    }
}

void BitmapRotateCounterClockwise(const KW_BitmapInfo* src, KW_BitmapInfo* dst)
{
    if (!Is32(src) || !Is32(dst) || dst->width != src->height || dst->height != src->width)
        return;
    for (int y = 0; y < dst->height; ++y) {
        uint32_t* d = Pixel32(dst, 0, y);
        for (int x = 0; x < dst->width; ++x)
            d[x] = *Pixel32(src, src->width - 1 - y, x);
    }
}

void BitmapDrawSoftShadow(KW_BitmapInfo* bitmap, const KW_Rect& rect, int r, int alpha)
{
    if (!Is32(bitmap) || r < 1)
        return;
    ShadowPiece piece(r);
    if (!piece.IsValid())
        return;
    const rgb_color shadow = MakeColor(0, 0, 0, std::clamp(alpha, 0, 255));
    const rgb_color clear = MakeColor(0, 0, 0, 0);
    const int s = 2 * r;
    const int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;

    // Corners: the inner quarter clear, turned to each corner in turn.
    piece.Make(shadow, clear, KW_Rect(r, r, s - 1, s - 1));
    piece.BlendAt(bitmap, left, top);
    piece.Flip();
    piece.BlendAt(bitmap, left, bottom - s + 1);
    piece.Mirror();
    piece.BlendAt(bitmap, right - s + 1, bottom - s + 1);
    piece.Flip();
    piece.BlendAt(bitmap, right - s + 1, top);

    // Top and bottom bands between the corners.
    piece.Make(shadow, clear, KW_Rect(0, r, s - 1, s - 1));
    piece.RunAcross(bitmap, left + s, right - 2 * s, right - s, top);
    piece.Flip();
    piece.RunAcross(bitmap, left + s, right - 2 * s, right - s, bottom - s + 1);

    // Left and right bands.
    piece.Make(shadow, clear, KW_Rect(r, 0, s - 1, s - 1));
    piece.RunDown(bitmap, left, top + s, bottom - 2 * s, bottom - s);
    piece.Mirror();
    piece.RunDown(bitmap, right - s + 1, top + s, bottom - 2 * s, bottom - s);
}

void BitmapDrawDropShadow(KW_BitmapInfo* bitmap, const KW_Rect& rect, int r, int alpha)
{
    if (!Is32(bitmap) || r < 1)
        return;
    ShadowPiece piece(r);
    if (!piece.IsValid())
        return;
    const rgb_color shadow = MakeColor(0, 0, 0, std::clamp(alpha, 0, 255));
    const rgb_color clear = MakeColor(0, 0, 0, 0);
    const int s = 2 * r;
    const int left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;

    piece.Make(clear, shadow, KW_Rect(r, 0, s - 1, r - 1)); // upper-right quarter
    piece.BlendAt(bitmap, left, bottom + 1);
    piece.Make(clear, shadow, KW_Rect(0, r, r - 1, s - 1)); // lower-left quarter
    piece.BlendAt(bitmap, right + 1, top);
    piece.Make(clear, shadow, KW_Rect(0, 0, r - 1, r - 1)); // upper-left quarter
    piece.BlendAt(bitmap, right + 1, bottom + 1);

    // Along the bottom: whole pieces while x < right - 2r + 1, the rest to right.
    piece.Make(clear, shadow, KW_Rect(0, 0, s - 1, r - 1));
    piece.RunAcross(bitmap, left + s, right - s, right, bottom + 1);
    // Down the right side the same way to bottom.
    piece.Make(clear, shadow, KW_Rect(0, 0, r - 1, s - 1));
    piece.RunDown(bitmap, right + 1, top + s, bottom - s, bottom);
}
