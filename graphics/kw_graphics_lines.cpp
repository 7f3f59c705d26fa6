// Lines, curves and strokes of the graphics object: one-pixel Bresenham
// lines, thick lines drawn with a square pen, soft lines with a Gaussian
// cross-section (12.20 fixed point and two lookup tables), curves flattened
// into lines, and variable-width strokes filled as shapes.
#include "graphics/kw_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/kw_interp.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_homogeneous.h"

// Rasterises lines, flattened Bézier curves and variable-width strokes into fBitmap, clipped to
// fClipRect. World-space calls go through TransformHomo and near-plane clipping to DrawLineScreen.
// When fSmoothing is set, DrawLineScreen sends the line to DrawSmoothLine. Otherwise it rounds the
// ends into the pixel pen fPixelPen for LineToPixel's Bresenham walk, which hands pens wider than
// one pixel to DrawThickLine. Soft lines become a KW_SmoothLine record in 12.20 fixed point that
// RunSmoothLine walks one major pixel per step, blending a three-pixel Gaussian cross-section
// weighted from sSlopeWeight and sGaussWeight; 32-bit bitmaps take SoftWalk32 with its palette of
// sections kept in the fSoftPalette fields. Wide soft lines and strokes are outlines built with
// AddEdge between BeginShape and EndShape.
int32_t KW_Graphics::sSlopeWeight[32];
// Falloff of a soft line's coverage by a pixel's distance from the line, indexed in 32nds of a
// pixel; the cross-section code only reads indices 0 to 47.
int32_t KW_Graphics::sGaussWeight[64];

namespace {

const int32_t kOne = 1 << 20;      // 1.0 in 12.20 fixed point
const int32_t kHalf = 1 << 19;     // 0.5
const int32_t kFraction = 0xFFFFF; // fraction bits
// Integer bits, the complement of kFraction; masking gives floor times kOne for negative values
// too, e.g. -0.25 masks to -1.0.
const int32_t kInteger = (int32_t)0xFFF00000u;

// Longest major extent of one soft line: its end points are kept relative to
// an integer origin in 12.20 fixed point, which holds about +-2047 pixels.
const float kMaxSmoothExtent = 1024.0f;

// Beyond this a pixel coordinate no longer converts safely to an integer.
const float kMaxPixelCoord = 1.0e7f;

// Lets BuildSmoothingTables fill the shared tables exactly once, even when several threads call
// it.
std::once_flag gSmoothingTablesOnce;

// False if any of the four is NaN or infinite; every line entry point rejects such ends before
// comparing or converting them.
inline bool Finite(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Truncates toward zero; the value must stay within about ±2047 for the product to fit in 32 bits,
// which the soft line's origin and length limit keep.
inline int32_t ToFixed(float v)
{
    return (int32_t)(v * (float)kOne);
}

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Unit normal of a direction; a zero direction gives (0, 1).
inline KW_Vector2 UnitNormal(const KW_Vector2& d)
{
    return d.GetOrthogonal().Norm();
}

// Both components below 1e-6 in magnitude; used to find control points that give a curve end no
// direction.
inline bool IsZero(const KW_Vector2& v)
{
    return std::fabs(v.x) < 1e-6f && std::fabs(v.y) < 1e-6f;
}

} // namespace

// --- Tables and fixed point ------------------------------------------------------

void KW_Graphics::BuildSmoothingTables()
{
    std::call_once(gSmoothingTablesOnce, [] {
        for (int i = 0; i < 32; i++) {
            // s is the middle of slope bucket i in 32nds, and the weight is
            // 256·sqrt(1+s²)/sqrt(2): bucket 0 (s = 1/64) gives 181, bucket 31 gives 254.
            const double s = (i + 0.5) * 0.03125;
            sSlopeWeight[i] = (int32_t)(std::sqrt(s * s + 1.0) * 0.70710677 * 256.0);
        }
        for (int i = 0; i < 64; i++) {
            // d is the distance (i + 0.5)/32 pixels scaled by 1/0.75, and the weight is
            // 256/e^(d²): index 0 gives 255, index 47 gives 5.
            const double d = ((i + 0.5) * 0.03125) / 0.75;
            sGaussWeight[i] = (int32_t)(256.0 / std::exp(d * d));
        }
    });
}

// Multiplies two 12.20 values in 32-bit unsigned arithmetic on their magnitudes, then restores the
// sign. a drops its low 10 bits and b is split into 16-bit halves: the high product shifts left 6
// (26 − 20) and the low one right 10. For example, 0.5 × 3.0: ah = 512, ub >> 16 = 48, and
// (512·48) << 6 = 1572864, which is 1.5.
int32_t KW_Graphics::FixedMul20(int32_t a, int32_t b)
{
    const uint32_t ua = a < 0 ? 0u - (uint32_t)a : (uint32_t)a;
    const uint32_t ub = b < 0 ? 0u - (uint32_t)b : (uint32_t)b;
    const uint32_t ah = ua >> 10;
    const uint32_t r = ((ah * (ub >> 16)) << 6) + ((ah * (ub & 0xffffu)) >> 10);
    return ((a < 0) != (b < 0)) ? (int32_t)(0u - r) : (int32_t)r;
}

// --- World-space lines --------------------------------------------------------------

void KW_Graphics::LineTo(float x, float y)
{
    // DrawLine reads fPen, so the pen may only move after the line is drawn.
    DrawLine(fPen.x, fPen.y, x, y);
    fPen.Set(x, y);
}

void KW_Graphics::LineTo(int x, int y)
{
    LineTo((float)x, (float)y);
}

// Both ends go to homogeneous space, and KW_ClipAtNearPlane writes the crossing point into c.
// kNearWhole draws a to b, kNearToEnd draws from b back to the crossing, and any other visible
// part draws a to the crossing.
void KW_Graphics::DrawLine(float x1, float y1, float x2, float y2)
{
    float a[4], b[4], c[4];
    TransformHomo(x1, y1, a);
    TransformHomo(x2, y2, b);
    const KW_NearPart part = KW_ClipAtNearPlane(a, b, c);
    if (part == kNearHidden)
        return;
    const KW_Vector2 p = KW_HomoProject(part == kNearToEnd ? b : a);
    const KW_Vector2 q = KW_HomoProject(part == kNearWhole ? b : c);
    DrawLineScreen(p.x, p.y, q.x, q.y);
}

// Goes through the world transform like DrawLine; the arguments are not pixel coordinates.
void KW_Graphics::DrawHLine(int left, int right, int y)
{
    DrawLine((float)left, (float)y, (float)right, (float)y);
}

void KW_Graphics::DrawVLine(int top, int bottom, int x)
{
    DrawLine((float)x, (float)top, (float)x, (float)bottom);
}

// --- Pixel lines --------------------------------------------------------------------

void KW_Graphics::DrawLineScreen(float x0, float y0, float x1, float y1)
{
    // Non-finite ends would make the comparisons and the rounding below meaningless.
    if (!Finite(x0, y0, x1, y1))
        return;
    const KW_Rect& c = fClipRect;
    // A segment whose two ends both lie more than 16 pixels beyond the same edge of the clip
    // rectangle is dropped. Segments that pass outside a corner are still passed on.
    if ((x0 < c.left - 16 && x1 < c.left - 16) || (x0 > c.right + 16 && x1 > c.right + 16) ||
        (y0 < c.top - 16 && y1 < c.top - 16) || (y0 > c.bottom + 16 && y1 > c.bottom + 16))
        return;
    // Soft lines keep the unrounded float ends.
    if (fSmoothing) {
        DrawSmoothLine(x0, y0, x1, y1);
        return;
    }
    if (std::fabs(x0) > kMaxPixelCoord || std::fabs(y0) > kMaxPixelCoord || std::fabs(x1) > kMaxPixelCoord ||
        std::fabs(y1) > kMaxPixelCoord) {
        // Too far out to round to integers: cut the segment down to a
        // generous frame around the clip rectangle first.
        const KW_Rect frame(c.left - 4096, c.top - 4096, c.right + 4096, c.bottom + 4096);
        // A false return means the segment misses the frame and nothing is drawn.
        if (!frame.ClipLine(x0, y0, x1, y1))
            return;
    }
    // Setting the pixel pen to the rounded start lets LineToPixel walk from it and leave the pen
    // at the end.
    fPixelPen[0] = RoundF(x0);
    fPixelPen[1] = RoundF(y0);
    LineToPixel(RoundF(x1), RoundF(y1));
}

// Sets where the next LineToPixel starts, without drawing.
void KW_Graphics::MovePixelPen(int x, int y)
{
    fPixelPen[0] = x;
    fPixelPen[1] = y;
}

void KW_Graphics::LineToPixel(int x, int y)
{
    // The pen moves to (x, y) before any early return, so a chain of calls continues from here
    // even when this piece is clipped away.
    KW_Point a(fPixelPen[0], fPixelPen[1]);
    KW_Point b(x, y);
    fPixelPen[0] = x;
    fPixelPen[1] = y;
    // The thick path clips against its own inset rectangle, so it gets the unclipped ends.
    if (fPenWidth > 1) {
        DrawThickLine(a.x, a.y, b.x, b.y);
        return;
    }
    // A clip rectangle with right < left or bottom < top is empty.
    if (fBitmap.bits == nullptr || fClipRect.right < fClipRect.left || fClipRect.bottom < fClipRect.top)
        return;
    // After clipping, both ends must be inside. Every pixel the walk visits lies in their bounding
    // box, so no pixel below needs its own check.
    if (!fClipRect.ClipLine(a, b) || !fClipRect.Contains(a) || !fClipRect.Contains(b))
        return;
    if (a == b) {
        StorePixel(PixelAddress(a.x, a.y));
        return;
    }
    // Horizontal and vertical runs use the span fills, which write the colour directly.
    if (a.y == b.y) {
        FillSpanH(a.x, b.x, a.y);
        return;
    }
    if (a.x == b.x) {
        FillSpanV(a.y, b.y, a.x);
        return;
    }
    const int bpp = fBitmap.bytesPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4)
        return;
    // Bresenham with error term d. For (0,0) to (5,2): adx = 5, ady = 2, d starts at -1, and the
    // stored pixels are (0,0), (1,0), (2,1), (3,1), (4,2), (5,2).
    const int adx = std::abs(b.x - a.x), ady = std::abs(b.y - a.y);
    const int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    int px = a.x, py = a.y;
    StorePixel(PixelAddress(px, py));
    // The major axis takes exactly one pixel per step; the minor one moves by sy or sx whenever d
    // reaches zero.
    if (adx >= ady) {
        int d = 2 * ady - adx;
        while (px != b.x) {
            if (d >= 0) {
                py += sy;
                d -= 2 * adx;
            }
            px += sx;
            StorePixel(PixelAddress(px, py));
            d += 2 * ady;
        }
    } else {
        // Same walk with the roles of x and y swapped: one pixel per row.
        int d = 2 * adx - ady;
        while (py != b.y) {
            if (d >= 0) {
                px += sx;
                d -= 2 * ady;
            }
            py += sy;
            StorePixel(PixelAddress(px, py));
            d += 2 * adx;
        }
    }
}

void KW_Graphics::DrawThickLine(int x0, int y0, int x1, int y1)
{
    // The pen is an a × a square whose left and top edges lie b = a/2 before the centre. For a = 4
    // the square covers cx−2 to cx+1.
    const int a = fPenWidth;
    if (a < 2 || fBitmap.bits == nullptr)
        return;
    const int bpp = fBitmap.bytesPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4)
        return;
    const int b = a >> 1;
    // Centre positions whose A x A square stays inside the clip rectangle.
    const KW_Rect inner(fClipRect.left + b, fClipRect.top + b, fClipRect.right + b - a + 1,
                        fClipRect.bottom + b - a + 1);
    if (inner.right < inner.left || inner.bottom < inner.top)
        return;
    KW_Point p(x0, y0), q(x1, y1);
    if (!inner.ClipLine(p, q) || !inner.Contains(p) || !inner.Contains(q))
        return;
    if (p == q) {
        StorePixel(PixelAddress(p.x, p.y));
        return;
    }

    // Stores only the square's border, each border pixel once: 4a − 4 stores, or the whole square
    // when a = 2. As the centre moves one pixel per step, the borders of successive squares lay
    // down the band between them.
    auto square = [&](int cx, int cy) {
        const int l = cx - b, t = cy - b, r = l + a - 1, bt = t + a - 1;
        for (int x = l; x <= r; x++)
            StorePixel(PixelAddress(x, t));
        for (int y = t + 1; y <= bt; y++)
            StorePixel(PixelAddress(r, y));
        for (int x = r - 1; x >= l; x--)
            StorePixel(PixelAddress(x, bt));
        for (int y = bt - 1; y > t; y--)
            StorePixel(PixelAddress(l, y));
    };

    // The same Bresenham walk as LineToPixel, stamping the pen square at each centre.
    const int adx = std::abs(q.x - p.x), ady = std::abs(q.y - p.y);
    const int sx = q.x > p.x ? 1 : -1, sy = q.y > p.y ? 1 : -1;
    int px = p.x, py = p.y;
    square(px, py);
    if (adx >= ady) {
        int d = 2 * ady - adx;
        while (px != q.x) {
            if (d >= 0) {
                py += sy;
                d -= 2 * adx;
            }
            px += sx;
            square(px, py);
            d += 2 * ady;
        }
    } else {
        int d = 2 * adx - ady;
        while (py != q.y) {
            if (d >= 0) {
                px += sx;
                d -= 2 * ady;
            }
            py += sy;
            square(px, py);
            d += 2 * adx;
        }
    }
}

void KW_Graphics::FillSpanH(int x1, int x2, int y)
{
    // Writes the colour straight into the row, with no blending; only bytes per pixel of 1, 2 and
    // 4 write anything.
    if (fBitmap.bits == nullptr || y < fClipRect.top || y > fClipRect.bottom)
        return;
    // Ends may come in either order; they are swapped to ascending before clipping.
    if (x2 < x1) {
        const int t = x1;
        x1 = x2;
        x2 = t;
    }
    if (x2 < fClipRect.left || x1 > fClipRect.right)
        return;
    x1 = Clamp(x1, fClipRect.left, fClipRect.right);
    x2 = Clamp(x2, fClipRect.left, fClipRect.right);
    const int bpp = fBitmap.bytesPerPixel;
    uint8_t* d = PixelAddress(x1, y);
    switch (bpp) {
    case 1:
        for (int x = x1; x <= x2; x++)
            *d++ = fColorIndex;
        break;
    case 2: {
        // Depth 15 takes the 555 colour, and any other 16-bit depth takes 565.
        const uint16_t v = fBitmap.depth == 15 ? fColor555 : fColor565;
        uint16_t* p = (uint16_t*)d;
        for (int x = x1; x <= x2; x++)
            *p++ = v;
        break;
    }
    case 4: {
        uint32_t* p = (uint32_t*)d;
        for (int x = x1; x <= x2; x++)
            *p++ = fColor32;
        break;
    }
    default:
        break;
    }
}

void KW_Graphics::FillSpanV(int y1, int y2, int x)
{
    if (fBitmap.bits == nullptr || x < fClipRect.left || x > fClipRect.right)
        return;
    if (y2 < y1) {
        const int t = y1;
        y1 = y2;
        y2 = t;
    }
    if (y2 < fClipRect.top || y1 > fClipRect.bottom)
        return;
    y1 = Clamp(y1, fClipRect.top, fClipRect.bottom);
    y2 = Clamp(y2, fClipRect.top, fClipRect.bottom);
    // Rows lie bytesPerRow apart, so each pixel goes through StorePixel instead of a pointer run.
    for (int y = y1; y <= y2; y++)
        StorePixel(PixelAddress(x, y));
}

// --- Soft lines ---------------------------------------------------------------------

void KW_Graphics::DrawSmoothLine(float x0, float y0, float x1, float y1)
{
    if (!Finite(x0, y0, x1, y1))
        return;
    const KW_Rect& c = fClipRect;
    if ((x0 < c.left - 16 && x1 < c.left - 16) || (x0 > c.right + 16 && x1 > c.right + 16) ||
        (y0 < c.top - 16 && y1 < c.top - 16) || (y0 > c.bottom + 16 && y1 > c.bottom + 16))
        return;
    if (fPenWidth > 1) {
        DrawThickSmoothLine(x0, y0, x1, y1);
        return;
    }
    if (fBitmap.bits == nullptr || c.right < c.left || c.bottom < c.top)
        return;
    // The clipped ends are checked again before they are converted to fixed point.
    if (!c.ClipLine(x0, y0, x1, y1) || !Finite(x0, y0, x1, y1))
        return;

    // The fixed-point record holds about 2047 pixels; longer lines are drawn
    // as pieces that meet end to start, as flattened curves do.
    const float extent = std::fabs(x1 - x0) > std::fabs(y1 - y0) ? std::fabs(x1 - x0) : std::fabs(y1 - y0);
    if (extent > kMaxSmoothExtent) {
        // Halving repeats until each piece is at most 1024 long; an extent of 3000 becomes four
        // pieces of 750.
        const float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
        DrawSmoothLine(x0, y0, mx, my);
        DrawSmoothLine(mx, my, x1, y1);
        return;
    }

    KW_SmoothLine line;
    // Truncation toward zero keeps the ends within ±1 of the origin, and the line within ±1025,
    // well inside the 12.20 range.
    line.originX = (int32_t)x0;
    line.originY = (int32_t)y0;
    const float ax = x0 - (float)line.originX, ay = y0 - (float)line.originY;
    const float bx = x1 - (float)line.originX, by = y1 - (float)line.originY;
    // The direction points from end B to end A, because the walk starts at B. For a = (0,0) and b
    // = (4,1): dx = −4, so the line is x-major with toward set, and slope = −0.25 per step.
    const float dx = ax - bx, dy = ay - by;
    if (std::fabs(dy) < std::fabs(dx)) {
        line.xMajor = true;
        line.toward = dx < 0.0f;
        line.majorB = ToFixed(bx);
        line.minorB = ToFixed(by);
        line.majorA = ToFixed(ax);
        // |dy| < |dx| here, so |slope| < 1.
        line.slope = ToFixed(dy / std::fabs(dx));
    } else {
        line.xMajor = false;
        line.toward = dy < 0.0f;
        line.majorB = ToFixed(by);
        line.minorB = ToFixed(bx);
        line.majorA = ToFixed(ay);
        // A line of no length has no slope: it draws a dot.
        line.slope = dy == 0.0f ? 0 : ToFixed(dx / std::fabs(dy));
    }
    RunSmoothLine(line);
}

namespace {

// The weight of a soft line's cross-section at the first two and last two
// steps of its walk (r and q: steps from the start and from the end, each
// at most 2); inner steps weigh 256. tA and tB are the sixteenths of the
// first and second end's major coordinate, times 8.
inline int SoftCapWeight(bool toward, int r, int q, int tA, int tB)
{
    if (toward) {
        // r·3 + q gives each (r, q) pair its own case; cases 1 and 3 share a value.
        switch (r * 3 + q) {
        case 0:
            return 0; // 0, 0
        case 1:
        case 3:
            return ((tB - tA) & 120) + 4; // 0, 1 and 1, 0
        case 2:
            return tB + 4; // 0, 2
        case 4:
            return tB - tA + 132; // 1, 1
        case 5:
            return tB + 132; // 1, 2
        case 6:
            return 124 - tA; // 2, 0
        case 7:
            return 252 - tA; // 2, 1
        default:
            return 256; // 2, 2
        }
    }
    switch (r * 3 + q) {
    case 0:
        return 0;
    case 1:
    case 3:
        return ((tA - tB) & 120) + 4;
    case 2:
        return 124 - tB;
    case 4:
        return tA - tB + 132;
    case 5:
        return 252 - tB;
    case 6:
        return tA + 4;
    case 7:
        return tA + 132;
    default:
        return 256;
    }
}

// The weight of step i of a walk of n steps.
inline int SoftStepWeight(bool toward, int i, int n, int tA, int tB)
{
    // left counts the steps after i. For n = 6, steps 0 and 1 use (0,2) and (1,2), steps 2 and 3
    // weigh 256, and steps 4 and 5 use (2,1) and (2,0).
    const int left = n - 1 - i;
    if (i >= 2 && left >= 2)
        return 256;
    return SoftCapWeight(toward, i < 2 ? i : 2, left < 2 ? left : 2, tA, tB);
}

// Blends ink n of a cross-section into the pixel at p, as BlendPixel32.
inline void BlendSoftInk(uint8_t* at, const KW_SoftSection& s, int n)
{
    const uint32_t a = s.alpha[n];
    // Zero ink leaves the pixel untouched.
    if (a == 0)
        return;
    uint32_t* pixel = (uint32_t*)at;
    const uint32_t p = *pixel;
    // The AlphaMul row for 255 − a scales the pixel's three colour bytes, and the ink already
    // multiplied by a in MakeSoftSection is added. The alphas add, capped at 255.
    const uint8_t* mp = AlphaMul[255 - a];
    const uint32_t rgb =
        ((uint32_t)mp[(p >> 16) & 0xFF] << 16 | (uint32_t)mp[(p >> 8) & 0xFF] << 8 | mp[p & 0xFF]) +
        s.color[n];
    uint32_t al = a + (p >> 24);
    if (al > 255)
        al = 255;
    *pixel = al << 24 | rgb;
}

#if defined(__SSE2__)

// How many steps ahead a soft line's walk asks for the pixels it will blend.
const int kPrefetchSteps = 8;

// floor(x / 255) for every lane x <= 255 * 255.
inline __m128i DivideBy255(__m128i x)
{
    const __m128i one = _mm_set1_epi16(1);
    // (x + 1 + (x >> 8)) >> 8: 65025 gives 255, 255 gives 1, and 254 gives 0.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

// Blends the section into the four pixels from p on (the fourth unchanged).
// The alpha lanes keep the pixel's alpha whole and add the ink's, saturated
// by the final pack: BlendPixel32 for each pixel.
inline void BlendSoftLanes(uint8_t* p, const KW_SoftSection& s)
{
    const __m128i zero = _mm_setzero_si128();
    // Reads 16 bytes, so all four pixels must be addressable. keep and add must be 16-byte aligned
    // for the aligned loads.
    const __m128i pixels = _mm_loadu_si128((const __m128i*)p);
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), _mm_load_si128((const __m128i*)s.keep));
    __m128i hi =
        _mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), _mm_load_si128((const __m128i*)(s.keep + 8)));
    lo = _mm_add_epi16(DivideBy255(lo), _mm_load_si128((const __m128i*)s.add));
    hi = _mm_add_epi16(DivideBy255(hi), _mm_load_si128((const __m128i*)(s.add + 8)));
    // The fourth pixel's lanes have keep 255 and add 0, and DivideBy255(x·255) is x, so it is
    // written back unchanged.
    _mm_storeu_si128((__m128i*)p, _mm_packus_epi16(lo, hi));
}

#endif

} // namespace

void KW_Graphics::RunSmoothLine(const KW_SmoothLine& line)
{
    const int32_t step = line.toward ? -kOne : kOne;
    int32_t u, f, count;
    if (line.toward) {
        // f is the signed number of walk steps from B to the first pixel's integer major
        // coordinate, at most 0. Moving toward lower coordinates, that pixel is floor(B) + 1, so f
        // = frac(B) − 1.
        u = line.majorB + kOne;
        f = (line.majorB & kFraction) - kOne;
        count = ((line.majorB + kOne) & kInteger) - (line.majorA & kInteger);
    } else {
        u = line.majorB;
        f = -(line.majorB & kFraction);
        // Walking upward, the first pixel is floor(B), f = −frac(B), and the count runs to floor(A
        // + 1). For B = 2.25 and A = 5.5 this gives 4, so 5 steps cover pixels 2 to 6.
        count = ((line.majorA + kOne) & kInteger) - (line.majorB & kInteger);
    }
    if (count < 0)
        return;
    const int steps = (count >> 20) + 1;
    // The minor position at the first pixel, plus one half, so that (v − kOne) >> 20 names the
    // first of the three pixels centred on the rounded position.
    int32_t v = line.minorB + FixedMul20(line.slope, f) + kHalf;

    // Bits 15–20 give the slope in 32nds; negative slopes are complemented. Slope 0.25 gives k = 8
    // and m = 187. k ≥ 32 means |slope| of 1 or more and weight 256.
    int k = (line.slope >> 15) & 63;
    if (line.slope < 0)
        k ^= 63;
    const int m = k >= 32 ? 256 : sSlopeWeight[k];

    // A major coordinate of 2.25 has 4 sixteenths in its fraction, so it gives 32.
    const int tB = ((line.majorB >> 16) & 15) * 8;
    const int tA = ((line.majorA >> 16) & 15) * 8;

    // 32-bit targets walk the whole line in one call; other depths blend step by step.
    if (fBitmap.bytesPerPixel == 4) {
        if (line.xMajor)
            SoftWalk32<true>(line, u, v, steps, m, tA, tB);
        else
            SoftWalk32<false>(line, u, v, steps, m, tA, tB);
        return;
    }
    for (int i = 0; i < steps; i++) {
        const int w = SoftStepWeight(line.toward, i, steps, tA, tB);
        if (line.xMajor)
            SoftColumn(line, u, v, w, m);
        else
            SoftRow(line, v, u, w, m);
        u += step;
        v += line.slope;
    }
}

void KW_Graphics::MakeSoftSection(int w, int m, int j, KW_SoftSection* out) const
{
    const uint32_t alpha = fColor.a;
    // Keeps w·m in whole 256ths, at most 0x1FF00. At the inner weight w = 256 with m = 181 this is
    // 0xB500.
    const int wm = (w * m) & 0x1FF00;
    // Distances in 32nds from the minor fraction j to the three pixels, nearest in the middle; all
    // lie in 0..47. For j = 22: 38, 6 and 25.
    const int d[3] = {j + 16, j >= 16 ? j - 16 : 15 - j, 47 - j};
    for (int n = 0; n < 4; n++) {
        uint32_t a = 0;
        uint16_t* keep = out->keep + n * 4;
        uint16_t* add = out->add + n * 4;
        if (n < 3) {
            // The product's third byte is coverage: 0xB500 × 255 gives 180, and 0x10000 × 255
            // gives 255.
            const uint32_t cov = (uint32_t)(((wm * sGaussWeight[d[n]]) & 0xFF0000) >> 16);
            a = alpha == 255 ? cov : AlphaMul[cov][alpha];
            const uint8_t* mc = AlphaMul[a];
            out->alpha[n] = a;
            out->color[n] = (uint32_t)mc[fColor.b] << 16 | (uint32_t)mc[fColor.g] << 8 | mc[fColor.r];
            add[0] = mc[fColor.r];
            add[1] = mc[fColor.g];
            add[2] = mc[fColor.b];
        } else {
            add[0] = add[1] = add[2] = 0;
        }
        // The colour lanes keep 255 − a of the pixel, while the alpha lane keeps all of it and
        // adds a. The fourth pixel (n = 3) has a = 0, so it is kept whole.
        keep[0] = keep[1] = keep[2] = (uint16_t)(255 - a);
        keep[3] = 255;
        add[3] = (uint16_t)a;
    }
}

// SoftCrossSection's walk for 32-bit targets, the whole line at once. The
// inks of a cross-section depend only on the step's weight, the slope
// weight, the colour and the five fraction bits of the minor position, so
// for the inner steps (weight 256) they come from a palette kept from line
// to line. The pixels are addressed directly where the cross-section lies
// inside the clip rectangle (a row's three side by side blended together
// where SSE2 is there) and clamped to it, as SoftCrossSection does,
// elsewhere.
template <bool kColumn>
void KW_Graphics::SoftWalk32(const KW_SmoothLine& line, int32_t u, int32_t v, int steps, int m, int tA,
                             int tB)
{
    const KW_Rect& c = fClipRect;
    if (fBitmap.bits == nullptr || c.right < c.left || c.bottom < c.top)
        return;
    // For columns (x-major) along is x and across is y; rows swap them. Only the byte strides
    // differ between the two.
    const int alongLow = kColumn ? c.left : c.top;
    const int alongHigh = kColumn ? c.right : c.bottom;
    const int acrossLow = kColumn ? c.top : c.left;
    const int acrossHigh = kColumn ? c.bottom : c.right;
    const int alongOrigin = kColumn ? line.originX : line.originY;
    const int acrossOrigin = kColumn ? line.originY : line.originX;
    const intptr_t alongBytes = kColumn ? 4 : (intptr_t)fBitmap.bytesPerRow;
    const intptr_t acrossBytes = kColumn ? (intptr_t)fBitmap.bytesPerRow : 4;
    const int32_t step = line.toward ? -kOne : kOne;
#if defined(__SSE2__)
    // A row's four pixels from the walk's start must lie inside the clip.
    const int lanesHigh = kColumn ? acrossLow - 1 : acrossHigh - 3;
    // The prefetch distance in bytes, signed by the walk's direction.
    const intptr_t prefetchAhead = (line.toward ? -kPrefetchSteps : kPrefetchSteps) * alongBytes;
#endif

    const uint32_t color =
        (uint32_t)fColor.a << 24 | (uint32_t)fColor.b << 16 | (uint32_t)fColor.g << 8 | fColor.r;
    // The palette holds sections for weight 256 only. A change of slope weight or colour empties
    // it, and fSoftPaletteFilled has one bit for each of the 32 minor fractions.
    if (fSoftPaletteWeight != m || fSoftPaletteColor != color) {
        fSoftPaletteWeight = m;
        fSoftPaletteColor = color;
        fSoftPaletteFilled = 0;
    }

    auto fullSection = [&](int j) -> const KW_SoftSection& {
        // Entry j is built the first time it is asked for.
        if ((fSoftPaletteFilled & (1u << j)) == 0) {
            MakeSoftSection(256, m, j, &fSoftPalette[j]);
            fSoftPaletteFilled |= 1u << j;
        }
        return fSoftPalette[j];
    };
    uint8_t* const bits = fBitmap.bits;
    // One step anywhere: the cross-section clamped to the clip rectangle.
    auto anyStep = [&](int i) {
        const int w = SoftStepWeight(line.toward, i, steps, tA, tB);
        // Each j covers 1/32 of a pixel of the minor fraction. v = 3.7 (minor 3.2 plus the half)
        // gives j = 22 and first pixel 2, so pixels 2, 3 and 4 get distances 38, 6 and 25.
        const int j = (v >> 15) & 31;
        KW_SoftSection own;
        const KW_SoftSection* s = &own;
        // Only full-weight steps come from the palette; cap steps build their own section on the
        // stack.
        if (w == 256)
            s = &fullSection(j);
        else
            MakeSoftSection(w, m, j, &own);
        const int along = Clamp(alongOrigin + (u >> 20), alongLow, alongHigh);
        const int walk = acrossOrigin + ((v - kOne) >> 20);
        uint8_t* const base = bits + (intptr_t)along * alongBytes;
#if defined(__SSE2__)
        if (walk >= acrossLow && walk <= lanesHigh) {
            BlendSoftLanes(base + (intptr_t)walk * 4, *s);
            return;
        }
#endif
        // All three pixels inside are addressed directly; otherwise each is clamped on its own.
        if (walk >= acrossLow && walk + 2 <= acrossHigh) {
            uint8_t* p = base + (intptr_t)walk * acrossBytes;
            BlendSoftInk(p, *s, 0);
            BlendSoftInk(p + acrossBytes, *s, 1);
            BlendSoftInk(p + 2 * acrossBytes, *s, 2);
        } else {
            for (int n = 0; n < 3; n++)
                BlendSoftInk(base + (intptr_t)Clamp(walk + n, acrossLow, acrossHigh) * acrossBytes, *s, n);
        }
    };

    // The two steps at each end carry the caps' weights; those between weigh
    // 256. Where all of those lie inside the clip (the walk's ends tell, as
    // it moves one way along and across) they run without the checks.
    const int innerEnd = steps - 2;
    int i = 0;
    // At most two cap steps at the start; fewer when the walk is shorter.
    for (; i < steps && i < 2; i++, u += step, v += line.slope)
        anyStep(i);
    if (i < innerEnd) {
        // u and v change linearly, so checking the first and last inner steps bounds every step
        // between them.
        const int32_t uLast = u + (innerEnd - 1 - i) * step;
        const int32_t vLast = v + (innerEnd - 1 - i) * line.slope;
        const int alongFirst = alongOrigin + (u >> 20), alongLast = alongOrigin + (uLast >> 20);
        const int walkFirst = acrossOrigin + ((v - kOne) >> 20),
                  walkLast = acrossOrigin + ((vLast - kOne) >> 20);
#if defined(__SSE2__)
        // Columns need walk + 2 inside; rows with SSE2 need all four lanes inside.
        const int walkHigh = kColumn ? acrossHigh - 2 : lanesHigh;
#else
        const int walkHigh = acrossHigh - 2;
#endif
        const bool inside =
            std::min(alongFirst, alongLast) >= alongLow && std::max(alongFirst, alongLast) <= alongHigh &&
            std::min(walkFirst, walkLast) >= acrossLow && std::max(walkFirst, walkLast) <= walkHigh;
        if (inside) {
            // u moves exactly kOne per step, so the row pointer steps by one pixel along instead
            // of being recomputed.
            uint8_t* row = bits + (intptr_t)alongFirst * alongBytes;
            const intptr_t rowStep = line.toward ? -alongBytes : alongBytes;
            for (; i < innerEnd; i++, u += step, v += line.slope, row += rowStep) {
                const KW_SoftSection& s = fullSection((v >> 15) & 31);
                uint8_t* p = row + (intptr_t)(acrossOrigin + ((v - kOne) >> 20)) * acrossBytes;
#if defined(__SSE2__)
                // The hint ignores the minor drift over the next eight steps; prefetching an
                // address outside the bitmap does not fault.
                _mm_prefetch((const char*)(p + prefetchAhead), _MM_HINT_T0);
                if (!kColumn) {
                    BlendSoftLanes(p, s);
                    continue;
                }
#endif
                BlendSoftInk(p, s, 0);
                BlendSoftInk(p + acrossBytes, s, 1);
                BlendSoftInk(p + 2 * acrossBytes, s, 2);
            }
        }
    }
    // Runs the end caps, or every remaining step when the inner run was not inside the clip.
    for (; i < steps; i++, u += step, v += line.slope)
        anyStep(i);
}

template <bool kColumn>
void KW_Graphics::SoftCrossSection(const KW_SmoothLine& line, int32_t x, int32_t y, int w, int m)
{
    const KW_Rect& c = fClipRect;
    if (fBitmap.bits == nullptr || c.right < c.left || c.bottom < c.top)
        return;
    // The line's pixel along its major axis stays; three pixels across it
    // are walked, from the one before the line's minor position.
    const int32_t across = kColumn ? y : x;
    const int along = kColumn ? Clamp(line.originX + (x >> 20), c.left, c.right)
                              : Clamp(line.originY + (y >> 20), c.top, c.bottom);
    int walk = (kColumn ? line.originY : line.originX) + ((across - kOne) >> 20);
    // k starts at j + 16 and drops by 32 three times. d maps the three values to j + 16, 15 − j
    // (or j − 16) and 47 − j, the same distances as MakeSoftSection.
    int k = ((across >> 15) & 31) + 16;
    const uint32_t alpha = fColor.a;
    const uint32_t rgb = (uint32_t)fColor.b << 16 | (uint32_t)fColor.g << 8 | fColor.r;
    const int wm = (w * m) & 0x1FF00;
    // Runs exactly three times: k ends at j − 48, which is at least −48, and the next value would
    // be below it.
    for (; k >= -48; k -= 32, walk++) {
        const int d = k >= 0 ? k : -k - 1;
        if (d > 47)
            continue;
        const uint32_t cov = (uint32_t)(((wm * sGaussWeight[d]) & 0xFF0000) >> 16);
        const uint32_t a = alpha == 255 ? cov : AlphaMul[cov][alpha];
        if (a == 0)
            continue;
        uint8_t* pixel = kColumn ? PixelAddress(along, Clamp(walk, c.top, c.bottom))
                                 : PixelAddress(Clamp(walk, c.left, c.right), along);
        // Unlike the 32-bit path, this blends the unmultiplied colour with the coverage as its
        // alpha.
        BlendPixelAt(pixel, a << 24 | rgb);
    }
}

void KW_Graphics::SoftColumn(const KW_SmoothLine& line, int32_t x, int32_t y, int w, int m)
{
    SoftCrossSection<true>(line, x, y, w, m);
}

void KW_Graphics::SoftRow(const KW_SmoothLine& line, int32_t x, int32_t y, int w, int m)
{
    SoftCrossSection<false>(line, x, y, w, m);
}

void KW_Graphics::DrawThickSmoothLine(float x0, float y0, float x1, float y1)
{
    if (!Finite(x0, y0, x1, y1))
        return;
    const KW_Rect& c = fClipRect;
    if ((x0 < c.left - 16 && x1 < c.left - 16) || (x0 > c.right + 16 && x1 > c.right + 16) ||
        (y0 < c.top - 16 && y1 < c.top - 16) || (y0 > c.bottom + 16 && y1 > c.bottom + 16))
        return;
    KW_Vector2 a(x0, y0), b(x1, y1);
    // After the swap a is the left end, so only rising and falling directions remain.
    if (b.x < a.x) {
        const KW_Vector2 t = a;
        a = b;
        b = t;
    }
    // The pen square spans c − s to c + s − 1 on each axis; width 4 around x = 10 covers 8 to 11.
    const float s = fPenWidth * 0.5f;
    KW_Vector2 h[6];
    // The hexagon is the convex hull of the pen squares at both ends. For b above or level with a
    // it runs from a's top-left over b's top corners and b's bottom-right to a's bottom corners.
    if (b.y <= a.y) {
        h[0].Set(a.x - s, a.y - s);
        h[1].Set(b.x - s, b.y - s);
        h[2].Set(b.x + s - 1, b.y - s);
        h[3].Set(b.x + s - 1, b.y + s - 1);
        h[4].Set(a.x + s - 1, a.y + s - 1);
        h[5].Set(a.x - s, a.y + s - 1);
    } else {
        // For b below a the hull runs from a's top corners over b's right corners and b's
        // bottom-left to a's bottom-left.
        h[0].Set(a.x - s, a.y - s);
        h[1].Set(a.x + s - 1, a.y - s);
        h[2].Set(b.x + s - 1, b.y - s);
        h[3].Set(b.x + s - 1, b.y + s - 1);
        h[4].Set(b.x - s, b.y + s - 1);
        h[5].Set(a.x - s, a.y + s - 1);
    }
    const bool smoothing = fSmoothing;
    // The fill always goes through smoothing, and the caller's setting is restored afterwards.
    fSmoothing = true;
    BeginShape();
    for (int i = 0; i < 6; i++)
        AddEdge(h[i], h[(i + 1) % 6]);
    EndShape();
    fSmoothing = smoothing;
}

// --- Curves -------------------------------------------------------------------------

int KW_Graphics::ProjectCurve(const KW_Vector2 pts[4], float halfWidth, bool finiteOnly, float h[4][4],
                              KW_Vector2 s[4])
{
    // Returns how many control points have negative w. Screen points and bounds are only produced
    // when that count is 0.
    int behind = 0;
    for (int i = 0; i < 4; i++) {
        TransformHomo(pts[i].x, pts[i].y, h[i]);
        if (h[i][3] < 0.0f)
            behind++;
    }
    if (behind > 0)
        return behind;
    for (int i = 0; i < 4; i++)
        s[i] = KW_HomoProject(h[i]);
    if (fTrackBounds) {
        // Bounds grow by half the stroke width plus the jitter amplitude, so the drawn pixels stay
        // inside them.
        const float margin = halfWidth + (fJitter ? (float)fJitterAmplitude : 0.0f);
        for (int i = 0; i < 4; i++) {
            // With finiteOnly set, points that project to infinity or NaN are left out of the
            // bounds.
            if (!finiteOnly || (std::isfinite(s[i].x) && std::isfinite(s[i].y)))
                WidenBounds(s[i].x, s[i].y, margin);
        }
    }
    return 0;
}

void KW_Graphics::DrawBezier(const KW_Vector2 pts[4])
{
    // Pens 2 or more wide become strokes of constant width.
    if (fPenWidth >= 2) {
        StrokeBezier(pts, (float)fPenWidth, (float)fPenWidth);
        return;
    }
    float h[4][4];
    KW_Vector2 s[4];
    if (ProjectCurve(pts, fPenWidth * 0.5f, false, h, s) == 0) {
        DrawBezierScreen(s);
        return;
    }

    // Part of the curve lies behind the eye: walk it in homogeneous space
    // and draw the pieces in front of the near plane.
    const bool antialias = fAntialias;
    // The pieces are drawn without fAntialias, which is restored once the walk ends.
    fAntialias = false;
    const int n = fCurveSegments;
    // Evaluates the curve at n equal steps of t in homogeneous space, clipping each chord against
    // the near plane.
    float prev[4] = {h[0][0], h[0][1], h[0][2], h[0][3]};
    for (int i = 1; i <= n; i++) {
        float cur[4], c[4];
        KW_HomoBezier(h, (float)i / (float)n, cur);
        const KW_NearPart part = KW_ClipAtNearPlane(prev, cur, c);
        if (part != kNearHidden) {
            // The piece from its end in front: to the next point or to the crossing.
            const KW_Vector2 p = JitterPoint(KW_HomoProject(part == kNearToEnd ? cur : prev));
            const KW_Vector2 q = JitterPoint(KW_HomoProject(part == kNearWhole ? cur : c));
            if (fTrackBounds) {
                WidenBounds(p.x, p.y, 0.0f);
                WidenBounds(q.x, q.y, 0.0f);
            }
            DrawLineScreen(p.x, p.y, q.x, q.y);
        }
        // prev moves on even past hidden pieces, so the next piece starts at the right place.
        for (int k = 0; k < 4; k++)
            prev[k] = cur[k];
    }
    fAntialias = antialias;
}

void KW_Graphics::DrawBezierScreen(const KW_Vector2 pts[4])
{
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < 4; i++) {
        minX = std::fmin(minX, pts[i].x);
        maxX = std::fmax(maxX, pts[i].x);
        minY = std::fmin(minY, pts[i].y);
        maxY = std::fmax(maxY, pts[i].y);
    }
    // A Bézier curve lies inside its control points' bounding box, so a box that misses the clip
    // rectangle means nothing is drawn.
    if (std::floor(minX) > fClipRect.right || std::ceil(maxX) < fClipRect.left ||
        std::floor(minY) > fClipRect.bottom || std::ceil(maxY) < fClipRect.top)
        return;
    const int n = CurveSegmentCount(pts);
    // Each flattened point is jittered once and reused as the next piece's start, so the pieces
    // meet.
    KW_Vector2 prev = JitterPoint(pts[0]);
    for (int i = 1; i <= n; i++) {
        const KW_Vector2 p = JitterPoint(BezierPoint(pts, (float)i / (float)n));
        DrawLineScreen(prev.x, prev.y, p.x, p.y);
        prev = p;
    }
}

// --- Strokes ------------------------------------------------------------------------

void KW_Graphics::StrokeBezier(const KW_Vector2 pts[4], float startWidth, float endWidth)
{
    // Without fAntialias or fSmoothing, widths under 2 are raised to 2.
    if (!fAntialias && !fSmoothing && startWidth < 2.0f && endWidth < 2.0f) {
        startWidth = 2.0f;
        endWidth = 2.0f;
    }
    float h[4][4];
    KW_Vector2 s[4];
    // The bounds margin uses the larger end width; 4 points behind the eye draw nothing.
    const int behind = ProjectCurve(pts, (startWidth > endWidth ? startWidth : endWidth) * 0.5f, false, h, s);
    if (behind == 4)
        return;
    if (behind == 0) {
        StrokeBezierScreen(s, startWidth, endWidth);
        return;
    }

    // Part of the curve lies behind the eye: build the stroke outline from
    // the pieces in front of the near plane, filled by the scanline engine.
    const bool smoothing = fSmoothing;
    const bool antialias = fAntialias;
    // fAntialias is turned into fSmoothing for the shape fill; both flags are restored at the end.
    if (antialias)
        fSmoothing = true;
    fAntialias = false;
    BeginShape();
    // Half-widths are taken after removing 2 pixels, at least 0: a width of 6 gives 2, an outline
    // 4 wide.
    const float hs = (startWidth > 2.0f ? startWidth - 2.0f : 0.0f) * 0.5f;
    const float he = (endWidth > 2.0f ? endWidth - 2.0f : 0.0f) * 0.5f;
    const int n = fCurveSegments;
    float prev[4] = {h[0][0], h[0][1], h[0][2], h[0][3]};
    bool started = false;
    KW_Vector2 lastLeft, lastRight;
    for (int i = 0; i < n; i++) {
        float cur[4], c[4];
        KW_HomoBezier(h, (float)(i + 1) / (float)n, cur);
        const KW_NearPart part = KW_ClipAtNearPlane(prev, cur, c);
        if (part != kNearHidden) {
            // Keep the walk's direction: from the piece's start to its end.
            const KW_Vector2 p = KW_HomoProject(part == kNearToEnd ? c : prev);
            const KW_Vector2 q = KW_HomoProject(part == kNearFromStart ? c : cur);
            // The half-width eases from hs to he as i goes from 0 to n − 1; with n = 4, t is 0,
            // 1/3, 2/3 and 1.
            const float half = SmoothStepLerp((float)i / (float)(n - 1), hs, he);
            const KW_Vector2 normal = UnitNormal(q - p);
            // The same jitter offset moves both sides of a point, so the width is kept.
            const KW_Vector2 jq = JitterPoint(q) - q;
            const KW_Vector2 left = q + normal * half + jq;
            const KW_Vector2 right = q - normal * half + jq;
            // The first visible piece adds its start cap: an edge across the stroke at its first
            // point.
            if (!started) {
                const KW_Vector2 jp = JitterPoint(p) - p;
                lastLeft = p + normal * half + jp;
                lastRight = p - normal * half + jp;
                AddEdge(lastLeft, lastRight);
                started = true;
            }
            AddEdge(lastLeft, left);
            AddEdge(lastRight, right);
            lastLeft = left;
            lastRight = right;
            if (fTrackBounds) {
                WidenBounds(p.x, p.y, 0.0f);
                WidenBounds(q.x, q.y, 0.0f);
            }
        }
        for (int k = 0; k < 4; k++)
            prev[k] = cur[k];
    }
    // The end cap closes the outline; no cap is added when every piece was hidden.
    if (started)
        AddEdge(lastLeft, lastRight);
    EndShape();
    fSmoothing = smoothing;
    fAntialias = antialias;
}

void KW_Graphics::StrokeBezierScreen(const KW_Vector2 pts[4], float startWidth, float endWidth)
{
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < 4; i++) {
        minX = std::fmin(minX, pts[i].x);
        maxX = std::fmax(maxX, pts[i].x);
        minY = std::fmin(minY, pts[i].y);
        maxY = std::fmax(maxY, pts[i].y);
    }
    // Culled against the bitmap's size, not the clip rectangle.
    if (minX > (float)fBitmap.width || minY > (float)fBitmap.height || maxX < 0.0f || maxY < 0.0f)
        return;

    BeginShape();
    const int n = CurveSegmentCount(pts);
    // Without fAntialias one pixel comes off the width: a width of 3 gives a half-width of 1.
    const float cut = fAntialias ? 0.0f : 1.0f;
    const float hs = (startWidth - cut > 0.0f ? startWidth - cut : 0.0f) * 0.5f;
    const float he = (endWidth - cut > 0.0f ? endWidth - cut : 0.0f) * 0.5f;

    // The curve's directions at its ends. A control point that sits on its
    // end point gives no direction; the next distinct control point does.
    KW_Vector2 startDir = pts[1] - pts[0];
    if (IsZero(startDir))
        startDir = pts[2] - pts[0];
    if (IsZero(startDir))
        startDir = pts[3] - pts[0];
    KW_Vector2 endDir = pts[3] - pts[2];
    if (IsZero(endDir))
        endDir = pts[3] - pts[1];
    if (IsZero(endDir))
        endDir = pts[3] - pts[0];

    const KW_Vector2 n0 = UnitNormal(startDir);
    const KW_Vector2 j0 = JitterPoint(pts[0]) - pts[0];
    KW_Vector2 l0 = pts[0] + n0 * hs + j0;
    KW_Vector2 r0 = pts[0] - n0 * hs + j0;
    if (fAntialias) {
        // With fAntialias the start cap moves 0.7 pixel back along the start direction.
        const KW_Vector2 back = startDir.Norm() * 0.7f;
        l0 -= back;
        r0 -= back;
    }
    // The outline runs r0 to l0, then along the left side, across the end, and back along the
    // right side, making one closed loop.
    AddEdge(r0, l0);

    // Right side points, kept to close the outline backwards.
    KW_Vector2 rightStack[257];
    // Up to 256 segments keep the right side on the stack; longer curves use the heap, which is
    // freed below.
    KW_Vector2* rights = n + 1 <= 257 ? rightStack : new KW_Vector2[n + 1];
    rights[0] = r0;
    KW_Vector2 prevLeft = l0;
    KW_Vector2 pi = pts[0];
    // Looking one point ahead gives each point the direction of its outgoing chord; the last point
    // uses endDir.
    KW_Vector2 next = BezierPoint(pts, 1.0f / (float)n);
    for (int i = 1; i <= n; i++) {
        pi = next;
        if (i < n)
            next = BezierPoint(pts, (float)(i + 1) / (float)n);
        // Here the half-width eases over i/n, from hs at the start to he at the last point.
        const float half = SmoothStepLerp((float)i / (float)n, hs, he);
        const KW_Vector2 dir = i == n ? endDir : next - pi;
        const KW_Vector2 normal = UnitNormal(dir);
        const KW_Vector2 ji = JitterPoint(pi) - pi;
        const KW_Vector2 li = pi + normal * half + ji;
        rights[i] = pi - normal * half + ji;
        AddEdge(prevLeft, li);
        prevLeft = li;
    }
    // End cap from the last left point to the last right point, then the right side runs back to
    // r0.
    AddEdge(prevLeft, rights[n]);
    for (int i = n; i >= 1; i--)
        AddEdge(rights[i], rights[i - 1]);
    if (rights != rightStack)
        delete[] rights;
    EndShape();
}
