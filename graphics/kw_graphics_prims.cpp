// Ready-made figures of the graphics object (rectangles, rounded rectangles,
// circles, ellipses, the gradient background), the point markers and the
// dotted selection rectangle placed in pixels, and the pixel queries:
// reading a pixel, testing for opaque white and the flood fill.
#include "graphics/kw_graphics.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/kw_blend.h"

namespace {

// Rounds a transformed coordinate; values far outside any target are held
// at a large bound first so that the conversion stays defined.
inline int32_t RoundCoord(float v)
{
    // The negated test also catches NaN, which becomes -1.0e9 instead of being passed to the
    // rounding.
    if (!(v > -1.0e9f))
        v = -1.0e9f;
    else if (v > 1.0e9f)
        v = 1.0e9f;
    return KW_Graphics::RoundF(v);
}

// Restores the jitter switch when a figure is done.
class JitterOff {
public:
    // Jitter is switched off for the lifetime of the object and the saved value is restored in the
    // destructor, including on early returns.
    explicit JitterOff(bool& flag) : fFlag(flag), fSaved(flag) { fFlag = false; }
    ~JitterOff() { fFlag = fSaved; }

private:
    // This holds a reference, so the object must not outlive the flag it guards.
    bool& fFlag;
    bool fSaved;
};

inline KW_Vector2 V(float x, float y)
{
    return KW_Vector2(x, y);
}

// The four quarter curves of an ellipse with centre (cx, cy), radii rx, ry
// and handle lengths hx, hy, in the order the figures add them.
void QuarterCurves(float cx, float cy, float rx, float ry, float hx, float hy, KW_Vector2 c[4][4])
{
    // The curves run from left to top, top to right, left to bottom and bottom to right, each
    // given as start, two handles and end.
    const float l = cx - rx, r = cx + rx, t = cy - ry, b = cy + ry;
    c[0][0] = V(l, cy);
    c[0][1] = V(l, cy - hy);
    c[0][2] = V(cx - hx, t);
    c[0][3] = V(cx, t);
    c[1][0] = V(cx, t);
    c[1][1] = V(cx + hx, t);
    c[1][2] = V(r, cy - hy);
    c[1][3] = V(r, cy);
    c[2][0] = V(l, cy);
    c[2][1] = V(l, cy + hy);
    c[2][2] = V(cx - hx, b);
    c[2][3] = V(cx, b);
    c[3][0] = V(cx, b);
    c[3][1] = V(cx + hx, b);
    c[3][2] = V(r, cy + hy);
    c[3][3] = V(r, cy);
}

// The four corner curves and the four straight edges of a rounded rectangle.
void RoundRectOutline(const KW_Rect& rect, int radius, KW_Vector2 c[4][4], KW_Vector2 e[4][2])
{
    const float l = (float)rect.left, t = (float)rect.top, r = (float)rect.right, b = (float)rect.bottom;
    const float a = (float)radius;
    // Handles are 9/16 of the radius; radius 8 gives 4.5, so the top-left corner's handles sit at
    // (l, t + 3.5) and (l + 3.5, t).
    const float h = a * 9.0f / 16.0f;
    c[0][0] = V(l, t + a);
    c[0][1] = V(l, t + a - h);
    c[0][2] = V(l + a - h, t);
    c[0][3] = V(l + a, t);
    c[1][0] = V(r, t + a);
    c[1][1] = V(r, t + a - h);
    c[1][2] = V(r - a + h, t);
    c[1][3] = V(r - a, t);
    c[2][0] = V(l, b - a);
    c[2][1] = V(l, b - a + h);
    c[2][2] = V(l + a - h, b);
    c[2][3] = V(l + a, b);
    c[3][0] = V(r, b - a);
    c[3][1] = V(r, b - a + h);
    c[3][2] = V(r - a + h, b);
    c[3][3] = V(r - a, b);
    // The straight edges are top, bottom, left and right, and each joins the end points of two
    // corner curves.
    e[0][0] = V(l + a, t);
    e[0][1] = V(r - a, t);
    e[1][0] = V(l + a, b);
    e[1][1] = V(r - a, b);
    e[2][0] = V(l, t + a);
    e[2][1] = V(l, b - a);
    e[3][0] = V(r, t + a);
    e[3][1] = V(r, b - a);
}

// The flood fill over pixels of one size. With a visit list the region is
// only walked (the seed already holds the fill value); otherwise the fill
// value itself marks what is done.
template <typename Pixel, bool kTrack>
bool FloodFillPixels(const KW_BitmapInfo& bm, int x, int y, Pixel seed, Pixel fill)
{
    // This is a scanline fill: each popped seed is widened into a horizontal span, then one seed
    // is pushed for each run of matching pixels in the rows above and below.
    const int width = bm.width, height = bm.height;
    // The visit list is allocated only in tracking mode, at one flag per pixel.
    std::vector<bool> visited;
    if (kTrack)
        visited.assign((size_t)width * (size_t)height, false);
    auto at = [&](int px, int py) -> Pixel* {
        // Rows are found through bytesPerRow, so padding at the end of a row is handled.
        return (Pixel*)(bm.bits + (intptr_t)py * bm.bytesPerRow) + px;
    };
    auto holds = [&](int px, int py) {
        if (*at(px, py) != seed)
            return false;
        // In tracking mode a pixel matches only if it has not been visited, because its value
        // alone cannot show that it is done.
        return !kTrack || !visited[(size_t)py * width + px];
    };
    auto write = [&](int px, int py) {
        if (kTrack)
            visited[(size_t)py * width + px] = true;
        else
            *at(px, py) = fill;
    };

    // The result turns false when any span reaches column 0 or the last column; spans that touch
    // the top or bottom row do not change it.
    bool result = true;
    std::vector<std::pair<int, int>> pending;
    pending.emplace_back(x, y);
    bool first = true;
    while (!pending.empty()) {
        const int sx = pending.back().first, sy = pending.back().second;
        pending.pop_back();
        // The seed pixel itself is always filled; later spans start only
        // where the seed value still is.
        if (!first && !holds(sx, sy))
            continue;
        first = false;
        write(sx, sy);
        // The span grows left and right from the seed while neighbours still match, and each one
        // is written as it is reached.
        int b = sx, e = sx;
        while (b > 0 && holds(b - 1, sy))
            write(--b, sy);
        while (e < width - 1 && holds(e + 1, sy))
            write(++e, sy);
        if (b == 0 || e == width - 1)
            result = false;
        // ny takes sy - 1 and then sy + 1, skipping rows outside the bitmap.
        for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
            if (ny < 0 || ny >= height)
                continue;
            int i = b;
            // Worked case: for span 2..9, if the row above matches at 3..4 and 7..8, the seeds (3,
            // ny) and (7, ny) are pushed.
            while (i <= e) {
                if (holds(i, ny)) {
                    pending.emplace_back(i, ny);
                    while (i <= e && holds(i, ny))
                        i++;
                } else {
                    i++;
                }
            }
        }
    }
    return result;
}

template <typename Pixel>
bool FloodFillDispatch(const KW_BitmapInfo& bm, int x, int y, Pixel seed, Pixel fill)
{
    // When the fill equals the seed, writing the fill would leave every pixel still matching, so
    // the walk would never end; the visit list marks the pixels instead, and none is rewritten.
    if (seed == fill)
        return FloodFillPixels<Pixel, true>(bm, x, y, seed, fill);
    return FloodFillPixels<Pixel, false>(bm, x, y, seed, fill);
}

} // namespace

// --- Rectangles -----------------------------------------------------------------------

bool KW_Graphics::FillRect(KW_Rect& r)
{
    // The fast path needs an axis-aligned matrix, an alpha of exactly 0 or 255, and no mask plane.
    // It rewrites r in place to the device rectangle, and the caller sees that result.
    if (fAxisAligned && (fColor.a == 0 || fColor.a == 255) && fMaskPlanes == 0) {
        KW_Vector2 a((float)r.left, (float)r.top);
        KW_Vector2 b((float)r.right, (float)r.bottom);
        fMatrices[fStackIndex].Transform(a);
        fMatrices[fStackIndex].Transform(b);
        r.Set(RoundCoord(a.x), RoundCoord(a.y), RoundCoord(b.x), RoundCoord(b.y));
        // A missing target or a rectangle that is clipped away still counts as success.
        if (fBitmap.bits == nullptr || !fClipRect.Clip(r))
            return true;
        KW_BitmapInfo part;
        KW_Rect area = r;
        // The fill goes into a sub-bitmap taken from a copy of the clipped rectangle, and a return
        // value of 0 from GetSubBitmap is treated as success.
        if (GetSubBitmap(&part, area) == 0)
            BitmapFill(&part, fColor);
        return true;
    }
    // The general path builds the outline with the left edge at l - 1 and the bottom at b + 1; a
    // rectangle 0..9 by 0..9 gives edges at x -1 and 9 and at y 0 and 10. r is left unchanged
    // here.
    const float l = (float)r.left, t = (float)r.top, rt = (float)r.right, b = (float)r.bottom;
    BeginShape();
    AddLine(V(l - 1.0f, t), V(rt, t));
    AddLine(V(rt, b + 1.0f), V(rt, t));
    AddLine(V(rt, b + 1.0f), V(l - 1.0f, b + 1.0f));
    AddLine(V(l - 1.0f, t), V(l - 1.0f, b + 1.0f));
    return EndShape();
}

void KW_Graphics::FrameRect(const KW_Rect& r)
{
    const float l = (float)r.left, t = (float)r.top, rt = (float)r.right, b = (float)r.bottom;
    // Each corner is drawn by two of the four lines.
    DrawLine(l, t, rt, t);
    DrawLine(l, b, rt, b);
    DrawLine(l, t, l, b);
    DrawLine(rt, t, rt, b);
}

void KW_Graphics::FillRoundRect(const KW_Rect& r, int radius)
{
    JitterOff off(fJitter);
    KW_Vector2 c[4][4], e[4][2];
    RoundRectOutline(r, radius, c, e);
    BeginShape();
    for (int i = 0; i < 4; i++)
        AddBezier(c[i]);
    for (int i = 0; i < 4; i++)
        AddLine(e[i][0], e[i][1]);
    EndShape();
}

void KW_Graphics::FrameRoundRect(const KW_Rect& r, int radius)
{
    JitterOff off(fJitter);
    KW_Vector2 c[4][4], e[4][2];
    RoundRectOutline(r, radius, c, e);
    for (int i = 0; i < 4; i++)
        DrawBezier(c[i]);
    // Smoothing stays on for the curves but is off for the straight edges, and the caller's
    // setting is restored afterwards.
    const bool smoothing = fSmoothing;
    fSmoothing = false;
    for (int i = 0; i < 4; i++)
        DrawLine(e[i][0].x, e[i][0].y, e[i][1].x, e[i][1].y);
    fSmoothing = smoothing;
}

// --- Circles and ellipses --------------------------------------------------------------

void KW_Graphics::FillCircle(const KW_Vector2& centre, float radius)
{
    JitterOff off(fJitter);
    KW_Vector2 c[4][4];
    // 0.5625 is the same 9/16 handle ratio used for rounded rectangles.
    const float h = 0.5625f * radius;
    QuarterCurves(centre.x, centre.y, radius, radius, h, h, c);
    BeginShape();
    for (int i = 0; i < 4; i++)
        AddBezier(c[i]);
    EndShape();
}

void KW_Graphics::FrameCircle(const KW_Vector2& centre, float radius)
{
    JitterOff off(fJitter);
    KW_Vector2 c[4][4];
    const float h = 0.5625f * radius;
    QuarterCurves(centre.x, centre.y, radius, radius, h, h, c);
    for (int i = 0; i < 4; i++)
        DrawBezier(c[i]);
}

void KW_Graphics::FillEllipse(const KW_Rect& r)
{
    JitterOff off(fJitter);
    // w * 9/32 equals 9/16 of the half-width; a rectangle 0..40 across gives centre 20, radius 20
    // and handle 11.25.
    const float w = (float)(r.right - r.left), h = (float)(r.bottom - r.top);
    KW_Vector2 c[4][4];
    QuarterCurves(r.left + w / 2.0f, r.top + h / 2.0f, w / 2.0f, h / 2.0f, w * 9.0f / 32.0f, h * 9.0f / 32.0f,
                  c);
    BeginShape();
    for (int i = 0; i < 4; i++)
        AddBezier(c[i]);
    EndShape();
}

void KW_Graphics::FrameEllipse(const KW_Rect& r)
{
    JitterOff off(fJitter);
    const float w = (float)(r.right - r.left), h = (float)(r.bottom - r.top);
    KW_Vector2 c[4][4];
    QuarterCurves(r.left + w / 2.0f, r.top + h / 2.0f, w / 2.0f, h / 2.0f, w * 9.0f / 32.0f, h * 9.0f / 32.0f,
                  c);
    for (int i = 0; i < 4; i++)
        DrawBezier(c[i]);
}

// --- Gradient background ----------------------------------------------------------------

void KW_Graphics::FillGradientRect(KW_Rect& r, int radius, bool vertical, rgb_color from, rgb_color to)
{
    // Smoothing and colour are saved, the shape is painted in opaque black, and the black pixels
    // inside its device box are then recoloured; both settings are restored at the end.
    const bool smoothing = fSmoothing;
    const rgb_color colour = fColor;
    fSmoothing = false;
    SetColor(0, 0, 0, 255);
    if (radius > 0) {
        // FillRect receives a copy because it rewrites its argument.
        FillRoundRect(r, radius);
    } else {
        KW_Rect copy = r;
        FillRect(copy);
    }

    KW_Vector2 a((float)r.left, (float)r.top);
    KW_Vector2 b((float)r.right, (float)r.bottom);
    fMatrices[fStackIndex].Transform(a);
    fMatrices[fStackIndex].Transform(b);
    // r itself is rewritten to the device rectangle, so the caller gets back transformed
    // coordinates.
    r.Set(RoundCoord(a.x), RoundCoord(a.y), RoundCoord(b.x), RoundCoord(b.y));
    KW_BitmapInfo part;
    // The recolouring is defined for 32-bit targets; others keep the black fill.
    if (GetSubBitmap(&part, r) == 0 && part.bytesPerPixel == 4) {
        const KW_ColorVector c0(from), c1(to);
        // Worked case: a count of 5 gives t values of 0, 0.25, 0.5, 0.75 and 1.
        const int count = vertical ? part.height : part.width;
        std::vector<uint32_t> shades((size_t)count);
        for (int i = 0; i < count; i++) {
            // A single row (or column) takes the start colour.
            const float t = count > 1 ? (float)i / (float)(count - 1) : 0.0f;
            KW_ColorVector c = c0 * (1.0f - t) + c1 * t;
            // Alpha is forced to full, whatever alpha the two given colours have.
            c.a = 1.0f;
            shades[(size_t)i] = c.AsPixel32();
        }
        // This is the 32-bit value compared against as the black of the fill painted earlier.
        const uint32_t black = 0xFF000000u;
        for (int y = 0; y < part.height; y++) {
            uint32_t* row = (uint32_t*)(part.bits + (intptr_t)y * part.bytesPerRow);
            for (int x = 0; x < part.width; x++) {
                if (row[x] == black)
                    row[x] = shades[(size_t)(vertical ? y : x)];
            }
        }
    }
    SetColor(colour);
    fSmoothing = smoothing;
}

// --- 3D square and markers -----------------------------------------------------------------

void KW_Graphics::FillSquare3D(float x, float y, float z, float s)
{
    // The point is projected with its z; s is a half-size in device pixels and is not scaled by
    // the matrix.
    float p[4] = {x, y, z, 1.0f};
    fMatrices[fStackIndex].TransformHomo(p);
    if (p[3] <= 0.0f)
        return;
    const float px = p[0] / p[3], py = p[1] / p[3];
    BeginShape();
    AddEdge(V(px - s, py + s), V(px + s, py + s));
    AddEdge(V(px - s, py - s), V(px + s, py - s));
    AddEdge(V(px - s, py + s), V(px - s, py - s));
    AddEdge(V(px + s, py + s), V(px + s, py - s));
    EndShape();
}

void KW_Graphics::DrawMarker(float x, float y)
{
    DrawMarker3D(x, y, 0.0f);
}

void KW_Graphics::DrawMarker3D(float x, float y, float z)
{
    float p[4] = {x, y, z, 1.0f};
    fMatrices[fStackIndex].TransformHomo(p);
    if (p[3] <= 0.0f || fBitmap.bits == nullptr)
        return;
    // The marker is a hollow 5 by 5 square, from px - 2 to px + 2 on both axes.
    const int px = RoundCoord(p[0] / p[3]), py = RoundCoord(p[1] / p[3]);
    const KW_Rect& c = fClipRect;
    // The centre must lie within the clip rectangle widened by one pixel; with a clip left of 0,
    // px may be as low as -1.
    if (!(c.left - 2 < px && px < c.right + 2 && c.top - 2 < py && py < c.bottom + 2))
        return;
    FillSpanH(px - 2, px + 2, py - 2);
    FillSpanH(px - 2, px + 2, py + 2);
    FillSpanV(py - 2, py + 2, px - 2);
    FillSpanV(py - 2, py + 2, px + 2);
}

void KW_Graphics::DrawFatMarker(float x, float y, float radius)
{
    float p[4] = {x, y, 0.0f, 1.0f};
    fMatrices[fStackIndex].TransformHomo(p);
    if (p[3] <= 0.0f || fBitmap.bits == nullptr)
        return;
    // The rounded radius r gives a square 2r pixels wide: r 3 covers px - 3 to px + 2. A radius
    // below 0.5 draws nothing.
    const int r = RoundCoord(radius);
    const int px = RoundCoord(p[0] / p[3]), py = RoundCoord(p[1] / p[3]);
    if (r <= 0)
        return;
    KW_Rect square(px - r, py - r, px + r - 1, py + r - 1);
    if (!fClipRect.Clip(square))
        return;
    for (int row = square.top; row <= square.bottom; row++)
        FillSpanH(square.left, square.right, row);
}

// --- Selection rectangle ---------------------------------------------------------------------

void KW_Graphics::SelectionRect(const KW_Rect& r)
{
    // Every second pixel along each edge is inverted, so calling this again with the same
    // rectangle restores the pixels.
    InvertDotsH(r.left, r.right, r.top);
    InvertDotsH(r.left, r.right, r.bottom);
    InvertDotsV(r.top, r.bottom, r.left);
    InvertDotsV(r.top, r.bottom, r.right);
}

namespace {

inline void InvertPixel(uint8_t* p, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 1:
        *p = (uint8_t) ~*p;
        break;
    case 2:
        *(uint16_t*)p = (uint16_t) ~*(uint16_t*)p;
        break;
    case 4:
        *(uint32_t*)p ^= 0x00FFFFFFu;
        break;
    default:
        break;
    }
}

} // namespace

void KW_Graphics::InvertDotsH(int x1, int x2, int y)
{
    const KW_Rect& c = fClipRect;
    if (fBitmap.bits == nullptr || y < c.top || y > c.bottom)
        return;
    // A span whose two ends are both beyond the same side of the clip is skipped.
    if ((x1 < c.left && x2 < c.left) || (x1 > c.right && x2 > c.right))
        return;
    if (x2 < x1)
        std::swap(x1, x2);
    // Both ends are clamped into the clip, and the dots step by 2 from the clamped start.
    x1 = x1 < c.left ? c.left : (x1 > c.right ? c.right : x1);
    x2 = x2 < c.left ? c.left : (x2 > c.right ? c.right : x2);
    for (int x = x1; x <= x2; x += 2)
        InvertPixel(PixelAddress(x, y), fBitmap.bytesPerPixel);
}

void KW_Graphics::InvertDotsV(int y1, int y2, int x)
{
    const KW_Rect& c = fClipRect;
    if (fBitmap.bits == nullptr || x < c.left || x > c.right)
        return;
    if ((y1 < c.top && y2 < c.top) || (y1 > c.bottom && y2 > c.bottom))
        return;
    if (y2 < y1)
        std::swap(y1, y2);
    y1 = y1 < c.top ? c.top : (y1 > c.bottom ? c.bottom : y1);
    y2 = y2 < c.top ? c.top : (y2 > c.bottom ? c.bottom : y2);
    for (int y = y1; y <= y2; y += 2)
        InvertPixel(PixelAddress(x, y), fBitmap.bytesPerPixel);
}

// --- Pixel queries ---------------------------------------------------------------------------

rgb_color KW_Graphics::GetPixel(int x, int y) const
{
    // There is no bounds check, so the caller must pass a pixel inside the target.
    const uint8_t* p = PixelAddress(x, y);
    switch (fBitmap.depth) {
    case 8: {
        const KW_ColorMap& map = KW_ColorMap::Default();
        // An 8-bit pixel is an index into the default colour map, whose entries are read as
        // 0x00RRGGBB; an index past the end reads as opaque black.
        if (map.Colors() == nullptr || *p >= map.Count())
            return MakeColor(0, 0, 0, 255);
        const uint32_t c = map.Colors()[*p];
        return MakeColor((int)(c >> 16) & 0xFF, (int)(c >> 8) & 0xFF, (int)c & 0xFF, 255);
    }
    case 15: {
        const uint32_t v = *(const uint16_t*)p;
        // For 5-5-5 pixels each channel's five bits move to the top of a byte, so white 0x7FFF
        // reads as 248, 248, 248.
        return MakeColor((int)(v >> 7) & 0xF8, (int)(v >> 2) & 0xF8, (int)(v << 3) & 0xFF, 255);
    }
    case 16: {
        const uint32_t v = *(const uint16_t*)p;
        // For 5-6-5 pixels white 0xFFFF reads as 248, 252, 248.
        return MakeColor((int)(v >> 8) & 0xF8, (int)(v >> 3) & 0xFC, (int)(v << 3) & 0xFF, 255);
    }
    case 32:
        // 32-bit pixels are read byte by byte in memory order as r, g, b, a.
        return MakeColor(p[0], p[1], p[2], p[3]);
    default:
        return MakeColor(0, 0, 0, 0);
    }
}

bool KW_Graphics::IsFullWhite(const KW_Point& p) const
{
    if (fBitmap.bits == nullptr || p.x < 0 || p.y < 0 || p.x >= fBitmap.width || p.y >= fBitmap.height)
        return false;
    rgb_color c = GetPixel(p.x, p.y);
    // The low three bits are set so that 16-bit white (248 or 252) compares as 255.
    if (fBitmap.depth == 15 || fBitmap.depth == 16) {
        c.r |= 7;
        c.g |= 7;
        c.b |= 7;
    }
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

bool KW_Graphics::FloodFill(int x, int y)
{
    if (fBitmap.bits == nullptr || x < 0 || y < 0 || x >= fBitmap.width || y >= fBitmap.height)
        return false;
    // The seed is read through GetPixel and converted back to the pixel format, and the fill comes
    // from the colour field that matches the format.
    const rgb_color c = GetPixel(x, y);
    switch (fBitmap.bytesPerPixel) {
    case 1:
        return FloodFillDispatch<uint8_t>(fBitmap, x, y, ColorToPixel8(c), fColorIndex);
    case 2:
        if (fBitmap.depth == 15)
            return FloodFillDispatch<uint16_t>(fBitmap, x, y, ColorToPixel15(c), fColor555);
        return FloodFillDispatch<uint16_t>(fBitmap, x, y, ColorToPixel16(c), fColor565);
    case 4:
        return FloodFillDispatch<uint32_t>(fBitmap, x, y, ColorToPixel32(c), fColor32);
    default:
        // For other pixel sizes nothing is filled, and the result is whether x lies away from the
        // left and right columns.
        return x > 0 && x < fBitmap.width - 1;
    }
}
