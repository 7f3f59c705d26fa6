// Mask planes, picking by drawing, text, bitmaps through the current matrix,
// and clearing the whole target.
#include "graphics/kw_graphics.h"

#include <cstring>

#include "graphics/kw_blend.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_font.h"

// --- Mask planes --------------------------------------------------------------

void KW_Graphics::PushMask(bool filled)
{
    // Each plane takes one bit of a per-pixel byte, so no more than 8 can be pushed; without a
    // target bitmap the call does nothing and the plane count stays as it was.
    if (fMaskPlanes >= 8 || fBitmap.bits == nullptr)
        return;
    // The mask holds one byte per pixel, so its size is width times height and does not depend on
    // bytesPerRow or the pixel depth.
    const size_t size = (size_t)fBitmap.width * (size_t)fBitmap.height;
    bool fresh = false;
    if (fMask == nullptr) {
        // At least one byte is allocated so that a zero-sized target still gets a buffer; fresh
        // records that the buffer did not exist before this push.
        fMask = new uint8_t[size > 0 ? size : 1];
        fresh = true;
    }
    fMaskPlanes++;
    // Worked case: the third push gives fMaskPlanes 3, fMaskBit 0x04, fMaskBitInverse 0xFB and
    // fMaskAllBits 0x07, one bit for each active plane.
    fMaskBit = (uint8_t)(1u << (fMaskPlanes - 1));
    fMaskBitInverse = (uint8_t)~fMaskBit;
    fMaskAllBits = (uint8_t)((1u << fMaskPlanes) - 1u);
    // The first plane overwrites the whole byte, which also wipes any bits left behind by planes
    // that were popped earlier.
    if (fMaskPlanes == 1) {
        std::memset(fMask, filled ? 255 : 0, size);
        return;
    }
    if (fresh) {
        // Planes counted before the buffer existed (it was freed with the old
        // target): treat them as all set so that nothing is hidden by them.
        std::memset(fMask, 255, size);
    }
    // A later plane sets or clears only its own bit in every pixel, so the bits of lower planes
    // are kept.
    if (filled) {
        for (size_t i = 0; i < size; i++)
            fMask[i] |= fMaskBit;
    } else {
        for (size_t i = 0; i < size; i++)
            fMask[i] &= fMaskBitInverse;
    }
}

void KW_Graphics::PopMask()
{
    // Popping with no active plane does nothing.
    if (fMaskPlanes <= 0)
        return;
    fMaskPlanes--;
    if (fMaskPlanes == 0) {
        // When the last plane goes, only the colour and stipple bits of the fill mode are kept,
        // and colour is used if neither remains.
        fFillMode &= FILL_COLOR | FILL_STIPPLE;
        if (fFillMode == 0)
            fFillMode = FILL_COLOR;
        fMaskBit = 0;
        // With no planes the inverse is 0xff, so ANDing a mask byte with it changes nothing.
        fMaskBitInverse = 0xff;
        fMaskAllBits = 0;
        return;
    }
    // The buffer is kept and the popped plane's bit stays in the bytes; a later push of that plane
    // sets or clears the bit in every pixel again. Example: going from 3 planes to 2 gives bit
    // 0x02, inverse 0xFD and all bits 0x03.
    fMaskBit = (uint8_t)(1u << (fMaskPlanes - 1));
    fMaskBitInverse = (uint8_t)~fMaskBit;
    fMaskAllBits = (uint8_t)((1u << fMaskPlanes) - 1u);
}

void KW_Graphics::ClearMask()
{
    // Only the current plane is cleared; with no plane or no buffer nothing happens.
    if (fMaskPlanes <= 0 || fMask == nullptr)
        return;
    const size_t size = (size_t)fBitmap.width * (size_t)fBitmap.height;
    // With a single plane, zeroing the whole byte is the same as clearing its bit.
    if (fMaskPlanes == 1) {
        std::memset(fMask, 0, size);
        return;
    }
    // With more than one plane, only the current plane's bit is cleared, so the lower planes stay
    // intact.
    for (size_t i = 0; i < size; i++)
        fMask[i] &= fMaskBitInverse;
}

// --- Picking --------------------------------------------------------------------

void KW_Graphics::BeginPicking(const KW_Point& p)
{
    // A point outside the target is stored as (-1, -1), which makes every later Pick return false.
    fPickPoint = p;
    if (fBitmap.bits == nullptr || p.x < 0 || p.y < 0 || p.x >= fBitmap.width || p.y >= fBitmap.height) {
        fPickPoint.Set(-1, -1);
        return;
    }
    // The pick area is a 7 by 7 square centred on the point and cut to the target; fPickRect holds
    // left, right, top and bottom, all inclusive. Example: p.x 1 on a 100-pixel-wide target gives
    // left 0 and right 4.
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    fPickRect[0] = clamp(p.x - 3, fBitmap.width - 1);
    fPickRect[1] = clamp(p.x + 3, fBitmap.width - 1);
    fPickRect[2] = clamp(p.y - 3, fBitmap.height - 1);
    fPickRect[3] = clamp(p.y + 3, fBitmap.height - 1);
    // The pixel at the top-left of the square is stored as the reference value that Pick compares
    // every other pixel in the square against.
    const uint8_t* px = PixelAddress(fPickRect[0], fPickRect[2]);
    // For other pixel sizes no reference is stored, and Pick returns false for them.
    switch (fBitmap.bytesPerPixel) {
    case 1:
        fPickPixel8 = *px;
        break;
    case 2:
        fPickPixel16 = *(const uint16_t*)px;
        break;
    case 4:
        fPickPixel32 = *(const uint32_t*)px;
        break;
    default:
        break;
    }
}

// Any pixel in the square that differs from the reference counts as a hit and is overwritten with
// the reference. After a call the square holds a single value, so a later call reports only pixels
// drawn since then. The calls go BeginPicking, then drawing, then Pick.
bool KW_Graphics::Pick()
{
    if (fPickPoint.x < 0 || fPickPoint.y < 0 || fBitmap.bits == nullptr)
        return false;
    const int bpp = fBitmap.bytesPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4)
        return false;
    bool hit = false;
    // Both loops run up to and including the right and bottom bounds of the square.
    for (int y = fPickRect[2]; y <= fPickRect[3]; y++) {
        uint8_t* px = PixelAddress(fPickRect[0], y);
        for (int x = fPickRect[0]; x <= fPickRect[1]; x++, px += bpp) {
            if (bpp == 1) {
                if (*px != fPickPixel8) {
                    *px = fPickPixel8;
                    hit = true;
                }
            } else if (bpp == 2) {
                uint16_t* p16 = (uint16_t*)px;
                if (*p16 != fPickPixel16) {
                    *p16 = fPickPixel16;
                    hit = true;
                }
            } else {
                uint32_t* p32 = (uint32_t*)px;
                if (*p32 != fPickPixel32) {
                    *p32 = fPickPixel32;
                    hit = true;
                }
            }
        }
    }
    return hit;
}

// --- Text -------------------------------------------------------------------------

void KW_Graphics::DrawText(const char* text, int h, int v)
{
    if (fFont == nullptr || text == nullptr)
        return;
    float p[4];
    // The pen is projected through the current matrix; a w of zero or below lies behind the eye,
    // and the text is skipped.
    TransformHomo(fPen.x, fPen.y, p);
    if (p[3] <= 0.0f)
        return;
    int px = RoundF(p[0] / p[3]);
    int py = RoundF(p[1] / p[3]);
    // The horizontal shift uses the font's string width; TEXT_CENTER moves the text left by half
    // of it, so a 60-pixel string moves 30 pixels.
    if (h == TEXT_LEFT)
        px -= fFont->StringWidth(text);
    else if (h == TEXT_CENTER)
        px -= fFont->StringWidth(text) / 2;
    // Worked case with ascent 16: TEXT_BOTTOM adds 16 - 2 = 14 and TEXT_CENTER adds 8 - 2 = 6; any
    // other code adds nothing.
    const int a = fFont->Ascent();
    if (v == TEXT_BOTTOM)
        py += a - a / 8;
    else if (v == TEXT_CENTER)
        py += a / 2 - a / 8;
    // Text is drawn into the clip bitmap, so the device position is made relative to the clip
    // rectangle's top-left corner.
    fFont->DrawString(&fClipBitmap, text, px - fClipRect.left, py - fClipRect.top, &fColor);
}

void KW_Graphics::DrawText(const char* text, const KW_Rect& r, int h, int v)
{
    if (fFont == nullptr || text == nullptr)
        return;
    // Codes that do not apply to an axis are taken as left or top.
    int x = r.left;
    // The anchor is taken from the rectangle before projection: the right edge, the middle, or
    // otherwise the left edge.
    if (h == TEXT_RIGHT)
        x = r.right;
    else if (h == TEXT_CENTER)
        x = r.left + r.Width() / 2;
    int y = r.top;
    if (v == TEXT_BOTTOM)
        y = r.bottom;
    else if (v == TEXT_CENTER)
        y = r.top + r.Height() / 2;
    float p[4];
    TransformHomo((float)x, (float)y, p);
    if (p[3] <= 0.0f)
        return;
    int px = RoundF(p[0] / p[3]);
    int py = RoundF(p[1] / p[3]);
    // After projection, TEXT_RIGHT moves the text left by its full width so that it ends at the
    // anchor, and TEXT_CENTER moves it by half the width.
    if (h == TEXT_RIGHT)
        px -= fFont->StringWidth(text);
    else if (h == TEXT_CENTER)
        px -= fFont->StringWidth(text) / 2;
    const int a = fFont->Ascent();
    // Unlike the pen form, TEXT_BOTTOM adds nothing here, and top or any other code adds a - a/8;
    // with ascent 12 that is 12 - 1 = 11.
    if (v == TEXT_CENTER)
        py += a / 2 - a / 8;
    else if (v != TEXT_BOTTOM)
        py += a - a / 8;
    fFont->DrawString(&fClipBitmap, text, px - fClipRect.left, py - fClipRect.top, &fColor);
}

// --- Bitmaps ------------------------------------------------------------------------

namespace {

// The rounded projection of (x, y, 0, 1); false behind the eye.
bool ProjectPoint(const float* h, int& px, int& py)
{
    if (h[3] <= 0.0f)
        return false;
    px = KW_Graphics::RoundF(h[0] / h[3]);
    py = KW_Graphics::RoundF(h[1] / h[3]);
    return true;
}

} // namespace

void KW_Graphics::DrawBitmap(const KW_BitmapInfo* src, float x, float y)
{
    float h[4];
    int px, py;
    // The point is transformed before the null check; a missing bitmap or a point behind the eye
    // draws nothing, and the position is made relative to the clip bitmap as for text.
    TransformHomo(x, y, h);
    if (src == nullptr || !ProjectPoint(h, px, py))
        return;
    BitmapBlit(src, &fClipBitmap, px - fClipRect.left, py - fClipRect.top);
}

void KW_Graphics::DrawBitmapScaled(const KW_BitmapInfo* src, float x, float y, float w, float h, bool smooth)
{
    if (src == nullptr)
        return;
    int left, top, width, height;
    // With an axis-aligned matrix both corners are transformed; x + w - 1 is the last pixel
    // inside, so x 10 and w 20 give a far corner at 29 before the transform.
    if (fAxisAligned) {
        KW_Vector2 a(x, y), b(x + w - 1.0f, y + h - 1.0f);
        fMatrices[fStackIndex].Transform(a);
        fMatrices[fStackIndex].Transform(b);
        const KW_Rect r(RoundF(a.x), RoundF(a.y), RoundF(b.x), RoundF(b.y));
        left = r.left;
        top = r.top;
        width = r.Width();
        height = r.Height();
    } else {
        // Otherwise only the top-left corner is projected and the size is taken from w and h in
        // pixels, unchanged by the matrix.
        float hp[4];
        TransformHomo(x, y, hp);
        if (!ProjectPoint(hp, left, top))
            return;
        width = RoundF(w);
        height = RoundF(h);
    }
    // A mirrored axis gives a size of zero or below: nothing to draw.
    if (width <= 0 || height <= 0)
        return;
    BitmapBlitScaled(src, &fClipBitmap, left - fClipRect.left, top - fClipRect.top, width, height, smooth);
}

// Same placement as DrawBitmap, but the pixels are blended into the target instead of copied.
void KW_Graphics::BlendBitmap(const KW_BitmapInfo* src, float x, float y, bool updateAlpha)
{
    float h[4];
    int px, py;
    TransformHomo(x, y, h);
    if (src == nullptr || !ProjectPoint(h, px, py))
        return;
    BitmapBlendNormal(src, &fClipBitmap, px - fClipRect.left, py - fClipRect.top, updateAlpha);
}

// Same placement, with alphaDelta passed on to the faded blend.
void KW_Graphics::BlendBitmapFaded(const KW_BitmapInfo* src, float x, float y, int alphaDelta,
                                   bool updateAlpha)
{
    float h[4];
    int px, py;
    TransformHomo(x, y, h);
    if (src == nullptr || !ProjectPoint(h, px, py))
        return;
    BitmapBlendFaded(src, &fClipBitmap, px - fClipRect.left, py - fClipRect.top, alphaDelta, updateAlpha);
}

// Same placement, with the copy done by the minimum-alpha routine.
void KW_Graphics::DrawBitmapMinAlpha(const KW_BitmapInfo* src, float x, float y)
{
    float h[4];
    int px, py;
    TransformHomo(x, y, h);
    if (src == nullptr || !ProjectPoint(h, px, py))
        return;
    BitmapCopyMinAlpha(src, &fClipBitmap, px - fClipRect.left, py - fClipRect.top);
}

// --- Whole target ---------------------------------------------------------------------

void KW_Graphics::Clear(const rgb_color& c)
{
    // Fills the whole target bitmap rather than the clip bitmap, ignoring the matrix; without a
    // target it does nothing.
    if (fBitmap.bits != nullptr)
        BitmapFill(&fBitmap, c);
}

void KW_Graphics::Clear(int r, int g, int b, int a)
{
    // The integer channels are first packed into a colour by MakeColor.
    Clear(MakeColor(r, g, b, a));
}
