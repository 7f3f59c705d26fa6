// Shapes: outlines collected between BeginShape and EndShape, kept as sorted
// per-row crossing lists (the scanline engine, even-odd) and, with
// anti-aliasing on, also handed to AGG's scanline rasteriser, whose coverage
// spans are blended into a 32-bit target with our own span blend.
#include "graphics/kw_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "foundation/kw_interp.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_homogeneous.h"

// Collects shape outlines between BeginShape and EndShape and fills them. Every line and curve
// reaches AddEdge. AddEdge turns each edge into one crossing per pixel row and inserts it, in
// sorted order, into per-row lists sized to the bitmap height. With anti-aliasing on, AddEdge also
// feeds the same edge, in 1/256-pixel units, to an AGG even-odd rasteriser, and AddBezier only
// stores curves until EndShape chains and replays them. EndShape checks the rows for odd crossing
// counts and then, by fFillMode, runs the fills and mask updates, each clamping the row range
// first. BeginShape must run before the additions, since it resets the row counts, the row range,
// the curve list and the rasteriser.
std::atomic<bool> gOpenOutline{false};

// Points AGG at the bitmap's pixels; bytesPerPixel records the target depth, and FillShape takes
// the AGG path only when it is 4.
struct KW_AggRenderBuffer {
    agg::rendering_buffer rbuf;
    int bytesPerPixel = 0;
};

// Built on the rendering buffer's rbuf, so it must be created after that buffer; the fill uses it
// only for width, height and row pointers, and blends by hand.
struct KW_AggPixelFormat {
    explicit KW_AggPixelFormat(agg::rendering_buffer& r) : pixf(r) {}
    agg::pixfmt_rgba32 pixf;
};

// Kept across shapes and reset by BeginShape; the unpacked scanline is what FillShapeAntialiased
// sweeps.
struct KW_AggRasterizer {
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
};

namespace {

// Initial slots per row; InsertCrossing doubles the three parallel arrays together.
const int kFirstRowCapacity = 8;
// Initial number of stored curves, each taking four points in fCurves.
const int kFirstCurveCapacity = 32;

// Replaces an owned array by one of n entries that starts with its first
// count entries.
template <class T> void GrowArray(std::unique_ptr<T[]>& array, int count, int n)
{
    // make_unique<T[]> value-initialises, so entries past count start at zero; count must not
    // exceed n.
    auto grown = std::make_unique<T[]>(n);
    std::copy(array.get(), array.get() + count, grown.get());
    array = std::move(grown);
}

// Clamps v into lo..hi; NaN becomes lo.
template <class T> inline T ClampValue(T v, T lo, T hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// Walks the spans of the rows minRow..maxRow (already clamped to the clip)
// and calls write(row, p, e) for the pixels p..e-1 of each. With limits the
// spans use the rows' spanStart/spanEnd values, otherwise their x values.
// On a row with an odd count the last crossing closes a span.
template <class Write>
void WalkSpans(const KW_ShapeRow* rows, int minRow, int maxRow, const KW_Rect& clip, bool limits,
               Write&& write)
{
    for (int row = minRow; row <= maxRow; row++) {
        const KW_ShapeRow& r = rows[row];
        const int count = r.count;
        if (count < 2)
            continue;
        const int32_t* starts = limits ? r.spanStart.get() : r.x.get();
        const int32_t* ends = limits ? r.spanEnd.get() : r.x.get();
        // Even-odd: crossings 0 and 1 bound the first span, 2 and 3 the next, and so on. With x =
        // {10, 20, 30, 40} and a clip of 0..99, write gets (10, 20) and (30, 40).
        bool inside = false;
        int32_t p = clip.left;
        for (int j = 0; j < count; j++) {
            // With an odd count such as {5, 15, 25}, the span 5..15 is written, then the lone last
            // crossing writes 15..25 from the previous end.
            if (inside || j == count - 1) {
                int32_t e = ends[j];
                // The end bound is exclusive, so a span may reach clip.right but not beyond it.
                if (e > clip.right + 1)
                    e = clip.right + 1;
                if (e > p)
                    write(row, p, e);
                if (e > p)
                    p = e;
                if (p > clip.right)
                    break;
            } else {
                const int32_t s = starts[j];
                // A start left of the clip leaves p at clip.left or at the previous span's end.
                if (s >= clip.left)
                    p = s;
                if (p > clip.right)
                    break;
            }
            inside = !inside;
        }
    }
}

} // namespace

// --- Helpers shared with the line and curve code ----------------------------------

KW_Vector2 KW_Graphics::JitterPoint(const KW_Vector2& p) const
{
    // With jitter off, the point is returned unchanged; otherwise it is offset by a turbulence
    // vector built from the point, the amplitude, the inverse of the scale and the seed.
    if (!fJitter)
        return p;
    return p + TurbulenceVector2D(p, (float)fJitterAmplitude, 1.0f / (float)fJitterScale, fJitterSeed);
}

int KW_Graphics::CurveSegmentCount(const KW_Vector2 pts[4]) const
{
    // Length is estimated by the path from the first point through the control points' midpoint to
    // the last point. Example: (0,0), (10,0), (20,0), (30,0) give m = (15,0) and a length of 30;
    // with fCurveStep 4, q = 7.5, n = 7, which rounds up to the even 8.
    const KW_Vector2 m = (pts[1] + pts[2]) * 0.5f;
    const float q = ((pts[0] - m).Mag() + (pts[3] - m).Mag()) / fCurveStep;
    if (!(q < (float)fCurveSegments)) // also catches NaN and infinity
        return fCurveSegments;
    int n = (int)q;
    if (n & 1)
        n++;
    if (n < 2)
        n = 2;
    if (n > fCurveSegments)
        n = fCurveSegments;
    return n;
}

// Cubic Bernstein weights: t = 0 gives pts[0] and t = 1 gives pts[3].
KW_Vector2 KW_Graphics::BezierPoint(const KW_Vector2 pts[4], float t)
{
    const float u = 1.0f - t;
    const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    return KW_Vector2(a * pts[0].x + b * pts[1].x + c * pts[2].x + d * pts[3].x,
                      a * pts[0].y + b * pts[1].y + c * pts[2].y + d * pts[3].y);
}

// --- Row records ------------------------------------------------------------------

void KW_Graphics::FreeRows()
{
    fRows.reset();
    fRowCapacity = 0;
}

void KW_Graphics::InsertCrossing(int row, int32_t x, int32_t spanStart, int32_t spanEnd)
{
    KW_ShapeRow& r = fRows[row];
    // Scans back past every entry with x at least the new one, so the crossing goes before equal
    // values. Example: {3, 7, 7, 9} plus 7 stops at index 0, and the new 7 lands at slot 1.
    int index = r.count - 1;
    while (index >= 0 && r.x[index] >= x)
        index--;
    // Doubling needs a capacity above zero, which BeginShape gives every row; the row must lie
    // below fRowCapacity.
    if (r.count >= r.capacity || index >= r.capacity - 2) {
        const int cap = r.capacity * 2;
        GrowArray(r.x, r.count, cap);
        GrowArray(r.spanStart, r.count, cap);
        GrowArray(r.spanEnd, r.count, cap);
        r.capacity = cap;
    }
    const int at = index + 1;
    const int tail = r.count - at;
    // Shifts the tail right by one in all three arrays, so x, spanStart and spanEnd stay parallel.
    if (tail > 0) {
        std::memmove(&r.x[at + 1], &r.x[at], sizeof(int32_t) * tail);
        std::memmove(&r.spanStart[at + 1], &r.spanStart[at], sizeof(int32_t) * tail);
        std::memmove(&r.spanEnd[at + 1], &r.spanEnd[at], sizeof(int32_t) * tail);
    }
    r.x[at] = x;
    r.spanStart[at] = spanStart;
    r.spanEnd[at] = spanEnd;
    r.count++;
}

// --- Rasteriser objects -------------------------------------------------------------

void KW_Graphics::FreeRasterizer()
{
    // Leaves all three pointers null, which makes AddEdge and FillShape skip the AGG path.
    delete fRasterizer;
    fRasterizer = nullptr;
    delete fRenderer;
    fRenderer = nullptr;
    delete fRenderBuffer;
    fRenderBuffer = nullptr;
}

void KW_Graphics::ReattachRenderBuffer()
{
    // Re-points the AGG buffer at the current bitmap. Without pixels, it attaches an empty buffer
    // and sets the depth to 0, so FillShape falls back to the scanline engine.
    if (fRenderBuffer == nullptr)
        return;
    if (fBitmap.bits != nullptr) {
        fRenderBuffer->rbuf.attach(fBitmap.bits, (unsigned)fBitmap.width, (unsigned)fBitmap.height,
                                   fBitmap.bytesPerRow);
        fRenderBuffer->bytesPerPixel = fBitmap.bytesPerPixel;
    } else {
        fRenderBuffer->rbuf.attach(nullptr, 0, 0, 0);
        fRenderBuffer->bytesPerPixel = 0;
    }
}

void KW_Graphics::SetAntialiasing(bool on)
{
    // Always frees first, so every call rebuilds the AGG objects from scratch.
    FreeRasterizer();
    fAntialias = on;
    if (!on)
        return;
    fRenderBuffer = new KW_AggRenderBuffer;
    ReattachRenderBuffer();
    // The pixel format holds the buffer's rbuf, so it must be created after the buffer.
    fRenderer = new KW_AggPixelFormat(fRenderBuffer->rbuf);
    fRasterizer = new KW_AggRasterizer;
    // Even-odd, to match how WalkSpans pairs crossings.
    fRasterizer->ras.filling_rule(agg::fill_even_odd);
}

// --- Building a shape ------------------------------------------------------------------

void KW_Graphics::BeginShape()
{
    // Row lists are reallocated only when the bitmap grows taller than before; a shorter bitmap
    // keeps the larger set.
    const int height = fBitmap.bits != nullptr ? fBitmap.height : 0;
    if (fRowCapacity < height) {
        FreeRows();
        fRows = std::make_unique<KW_ShapeRow[]>(height);
        for (int i = 0; i < height; i++) {
            fRows[i].capacity = kFirstRowCapacity;
            fRows[i].x = std::make_unique<int32_t[]>(kFirstRowCapacity);
            fRows[i].spanStart = std::make_unique<int32_t[]>(kFirstRowCapacity);
            fRows[i].spanEnd = std::make_unique<int32_t[]>(kFirstRowCapacity);
        }
        fRowCapacity = height;
    }
    fClipPointCount = 0;
    // An empty range (min above max) that AddEdge narrows edge by edge.
    fMinRow = height;
    fMaxRow = -1;
    // Clears counts up to the full capacity, not just the current height.
    for (int i = 0; i < fRowCapacity; i++)
        fRows[i].count = 0;
    fNearClipped = false;
    if (fAntialias) {
        // While set, AddBezier only records curves; EndShape clears it before replaying them.
        fStoreCurves = true;
        fCurveCount = 0;
        if (fCurves == nullptr) {
            fCurveCapacity = kFirstCurveCapacity;
            fCurves = std::make_unique<KW_Vector2[]>(fCurveCapacity * 4);
        }
        // A point where the next edge is not expected to start, so the first edge opens with
        // move_to.
        fLastEdgePoint[0] = fLastEdgePoint[1] = -1234.0f;
        if (fRasterizer != nullptr)
            fRasterizer->ras.reset();
    }
}

void KW_Graphics::AddLine(const KW_Vector2& a, const KW_Vector2& b)
{
    float ha[4], hb[4];
    // The sign of w - z tells which side of the near plane each end lies on.
    TransformHomo(a.x, a.y, ha);
    TransformHomo(b.x, b.y, hb);
    const float d0 = ha[3] - ha[2];
    const float d1 = hb[3] - hb[2];
    KW_Vector2 p, q;
    if (d0 >= 0.0f && d1 >= 0.0f) {
        p = KW_HomoProject(ha);
        q = KW_HomoProject(hb);
    } else if (d0 < 0.0f && d1 < 0.0f) {
        fNearClipped = true;
        return;
    } else {
        fNearClipped = true;
        // Fraction where w - z reaches zero. Example: d0 = 2 and d1 = -2 give t = 0.5, the
        // midpoint.
        const float t = d0 / (d0 - d1);
        float c[4];
        for (int k = 0; k < 4; k++)
            c[k] = ha[k] + (hb[k] - ha[k]) * t;
        // Keeps the visible end and the cut point; when b is the visible end, the edge runs from
        // b, which even-odd filling ignores.
        p = KW_HomoProject(d0 >= 0.0f ? ha : hb);
        q = KW_HomoProject(c);
    }
    if (fTrackBounds) {
        WidenBounds(p.x, p.y, 0.0f);
        WidenBounds(q.x, q.y, 0.0f);
    }
    AddEdge(p, q);
}

void KW_Graphics::AddBezier(const KW_Vector2 pts[4])
{
    // The anti-aliased first pass only stores the four points, doubling the array when full;
    // EndShape replays them.
    if (fAntialias && fStoreCurves) {
        if (fCurveCount >= fCurveCapacity) {
            const int cap = fCurveCapacity * 2;
            GrowArray(fCurves, fCurveCount * 4, cap * 4);
            fCurveCapacity = cap;
        }
        for (int i = 0; i < 4; i++)
            fCurves[fCurveCount * 4 + i] = pts[i];
        fCurveCount++;
        return;
    }

    float h[4][4];
    KW_Vector2 s[4];
    // A zero result takes the screen-space path with the projected points in s; any other result
    // walks h below.
    if (ProjectCurve(pts, fPenWidth * 0.5f, false, h, s) == 0) {
        AddBezierScreen(s);
        return;
    }

    // Slow path: walk the curve in homogeneous space and clip at the near plane.
    fNearClipped = true;
    // Uses the fixed fCurveSegments count rather than CurveSegmentCount, since the length is
    // unknown before projection.
    const int n = fCurveSegments;
    float prev[4] = {h[0][0], h[0][1], h[0][2], h[0][3]};
    int lastVisible = -1, lastCrossing = -1, crossings = 0;
    for (int i = 1; i <= n; i++) {
        float cur[4], c[4];
        KW_HomoBezier(h, (float)i / (float)n, cur);
        // Whole steps become plain edges and hidden steps are dropped. Partial steps yield an edge
        // from the visible end to the cut point c.
        const KW_NearPart part = KW_ClipAtNearPlane(prev, cur, c);
        if (part == kNearWhole) {
            const KW_Vector2 p = JitterPoint(KW_HomoProject(prev));
            const KW_Vector2 q = JitterPoint(KW_HomoProject(cur));
            if (fTrackBounds) {
                WidenBounds(p.x, p.y, 0.0f);
                WidenBounds(q.x, q.y, 0.0f);
            }
            AddEdge(p, q);
            lastVisible = i;
        } else if (part != kNearHidden) {
            c[2] = c[3];
            const KW_Vector2 v = JitterPoint(KW_HomoProject(part == kNearFromStart ? prev : cur));
            KW_Vector2 cp = KW_HomoProject(c);
            // At most 32 cut points are kept, before jitter; EndShape joins them in pairs to close
            // the outline along the cut.
            if (fClipPointCount < 32)
                fClipPoints[fClipPointCount++] = cp;
            cp = JitterPoint(cp);
            if (fTrackBounds) {
                WidenBounds(v.x, v.y, 0.0f);
                WidenBounds(cp.x, cp.y, 0.0f);
            }
            AddEdge(v, cp);
            crossings++;
            lastCrossing = i;
        }
        for (int k = 0; k < 4; k++)
            prev[k] = cur[k];
    }

    // With no whole step visible, an endpoint with positive w is recorded so the closing edges
    // still reach the curve.
    if (lastVisible < 0 && fClipPointCount < 32) {
        if (h[0][3] > 0.0f)
            fClipPoints[fClipPointCount++] = KW_HomoProject(h[0]);
        else if (h[3][3] > 0.0f)
            fClipPoints[fClipPointCount++] = KW_HomoProject(h[3]);
    }
    // With exactly one crossing, an endpoint with positive w is also recorded, chosen by whether
    // the last visible step came before or after the crossing.
    if (crossings == 1) {
        if ((lastVisible < 0 || lastVisible > lastCrossing) && h[0][3] > 0.0f && fClipPointCount < 32)
            fClipPoints[fClipPointCount++] = KW_HomoProject(h[0]);
        if (lastVisible >= 0 && lastVisible < lastCrossing && h[3][3] > 0.0f && fClipPointCount < 32)
            fClipPoints[fClipPointCount++] = KW_HomoProject(h[3]);
    }
}

void KW_Graphics::AddBezierScreen(const KW_Vector2 pts[4])
{
    // Without anti-aliasing, a curve is skipped when all four points lie above or all lie below
    // the clip; a cubic stays inside its control points' hull.
    if (!fAntialias) {
        const float top = (float)fClipRect.top, bottom = (float)fClipRect.bottom;
        if (pts[0].y < top && pts[1].y < top && pts[2].y < top && pts[3].y < top)
            return;
        if (pts[0].y > bottom && pts[1].y > bottom && pts[2].y > bottom && pts[3].y > bottom)
            return;
    }
    const int n = CurveSegmentCount(pts);
    // Each edge starts at the previous jittered sample, so the segments stay joined.
    KW_Vector2 prev = JitterPoint(pts[0]);
    for (int i = 1; i <= n; i++) {
        const KW_Vector2 p = JitterPoint(BezierPoint(pts, (float)i / (float)n));
        AddEdge(prev, p);
        prev = p;
    }
}

void KW_Graphics::AddEdge(const KW_Vector2& a, const KW_Vector2& b)
{
    float ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if (fAntialias) {
        // Clamped so that 256 times the value still fits in an int for AGG's 1/256-pixel
        // coordinates.
        ax = ClampValue(ax, -23000.0f, 23000.0f);
        ay = ClampValue(ay, -23000.0f, 23000.0f);
        bx = ClampValue(bx, -23000.0f, 23000.0f);
        by = ClampValue(by, -23000.0f, 23000.0f);
        if (fRasterizer != nullptr) {
            // Opens a new contour only when this edge does not start where the last one ended, so
            // chained edges stay one contour.
            if (std::fabs(ax - fLastEdgePoint[0]) > 1e-6f || std::fabs(ay - fLastEdgePoint[1]) > 1e-6f)
                fRasterizer->ras.move_to((int)(256.0f * ax), (int)(256.0f * ay));
            fRasterizer->ras.line_to((int)(256.0f * bx), (int)(256.0f * by));
        }
        fLastEdgePoint[0] = bx;
        fLastEdgePoint[1] = by;
    } else {
        // Edges wholly above or below the clip rows (with a one-row margin) are dropped.
        const float top = (float)(fClipRect.top - 1), bottom = (float)(fClipRect.bottom + 1);
        if (ay < top && by < top)
            return;
        if (ay > bottom && by > bottom)
            return;
        // With smoothing and a colour fill, the edge is also drawn as a smooth line at pen width
        // 1; the caller's width is restored afterwards.
        if (fSmoothing && (fFillMode & FILL_COLOR)) {
            const int32_t pen = fPenWidth;
            fPenWidth = 1;
            DrawSmoothLine(ax, ay, bx, by);
            DrawSmoothLine(ax, ay, bx, by);
            fPenWidth = pen;
        }
    }

    // Crossing lists (in both engines).
    const double lim = 2147483520.0;
    const double x0 = ClampValue((double)ax, -lim, lim), y0 = ClampValue((double)ay, -lim, lim);
    const double x1 = ClampValue((double)bx, -lim, lim), y1 = ClampValue((double)by, -lim, lim);
    double tx, ty, ux, uy;
    // Orders the ends so that (tx, ty) is the upper one.
    if (y0 < y1) {
        tx = x0;
        ty = y0;
        ux = x1;
        uy = y1;
    } else {
        tx = x1;
        ty = y1;
        ux = x0;
        uy = y0;
    }
    const double dy = uy - ty;
    const double xmin = x0 < x1 ? x0 : x1, xmax = x0 < x1 ? x1 : x0;
    // Rows r0..r1-1 get a crossing. Example: ty = 2.3 and uy = 5.7 give r0 = 2 and r1 = 6, so rows
    // 2 to 5.
    const int64_t r0 = (int64_t)std::floor(ty - 0.5) + 1;
    const int64_t r1 = (int64_t)std::floor(uy + 0.5);
    // Starts one row above the clip and never below row 0; ends at the clip bottom or the last
    // allocated row.
    int64_t row = r0 > fClipRect.top - 1 ? r0 : fClipRect.top - 1;
    if (row < 0)
        row = 0;
    int64_t last = r1 - 1;
    if (last > fClipRect.bottom)
        last = fClipRect.bottom;
    if (last > fRowCapacity - 1)
        last = fRowCapacity - 1;
    const bool limits = fSmoothing && std::fabs(dy) > 1e-6;
    for (; row <= last; row++) {
        const int n = (int)row;
        if (n < fMinRow)
            fMinRow = n;
        if (n > fMaxRow)
            fMaxRow = n;
        double xc;
        // Edges spanning less than one row use their mid x for every row they touch.
        if (std::fabs(dy) < 1.0)
            xc = (tx + ux) / 2.0 + 0.5;
        else
            xc = tx + (n - ty) / dy * (ux - tx) + 0.5;
        // Example: an edge from (10,2) to (20,6) at row 4 gives xc = 10 + 0.5·10 + 0.5 = 15.5,
        // which rounds to 16.
        const int32_t x = KW_RoundHalfAway(xc);
        int32_t s = x, e = x;
        // spanStart and spanEnd hold the x range the edge covers from n - 0.5 to n + 0.5, clamped
        // to its own x extent. In the example above, xa = 13.75 and xb = 16.25 give s = 14 and e =
        // 17.
        if (limits) {
            double xa = tx + ((n - 0.5) - ty) / dy * (ux - tx);
            double xb = tx + ((n + 0.5) - ty) / dy * (ux - tx);
            xa = ClampValue(xa, xmin, xmax);
            xb = ClampValue(xb, xmin, xmax);
            const int32_t ra = KW_RoundHalfAway(xa + 0.5), rb = KW_RoundHalfAway(xb + 0.5);
            s = ra < rb ? ra : rb;
            e = ra < rb ? rb : ra;
        }
        InsertCrossing(n, x, s, e);
    }
}

// --- Ending a shape ----------------------------------------------------------------------

bool KW_Graphics::EndShape()
{
    if (fAntialias && fCurveCount > 0) {
        // Chain the stored curves so that curves meeting end to start reach
        // the rasteriser as one contour.
        for (int i = 0; i < fCurveCount; i++) {
            // Greedy chaining: the first later curve whose start or end meets curve i's end is
            // moved into slot i + 1. If its end is the one that meets, it is reversed, control
            // points included, so its shape is unchanged. This takes quadratic time in the curve
            // count.
            const KW_Vector2 end = fCurves[i * 4 + 3];
            for (int j = i + 1; j < fCurveCount; j++) {
                KW_Vector2* c = fCurves.get() + j * 4;
                const bool startTouches = (c[0] - end).Mag() < 1e-6f;
                if (!startTouches && !((c[3] - end).Mag() < 1e-6f))
                    continue;
                if (!startTouches) {
                    KW_Vector2 t = c[0];
                    c[0] = c[3];
                    c[3] = t;
                    t = c[1];
                    c[1] = c[2];
                    c[2] = t;
                }
                if (j != i + 1) {
                    KW_Vector2* d = fCurves.get() + (i + 1) * 4;
                    for (int k = 0; k < 4; k++) {
                        const KW_Vector2 t = d[k];
                        d[k] = c[k];
                        c[k] = t;
                    }
                }
                break;
            }
        }
        // Replays the stored curves, now chained, through to the rasteriser and the crossing
        // lists.
        fStoreCurves = false;
        for (int i = 0; i < fCurveCount; i++)
            AddBezier(fCurves.get() + i * 4);
        // More than one cut point means a curve crossed the near plane. The shape is rebuilt with
        // anti-aliasing off and smoothing on, then AGG and the caller's smoothing are restored.
        if (fClipPointCount > 1) {
            // Cut at the near plane: fill with the scanline engine and soft
            // edges instead.
            const bool smoothing = fSmoothing;
            fSmoothing = true;
            const int count = fCurveCount;
            std::vector<KW_Vector2> curves(fCurves.get(), fCurves.get() + count * 4);
            SetAntialiasing(false);
            BeginShape();
            for (int i = 0; i < count; i++)
                AddBezier(curves.data() + i * 4);
            const bool inner = EndShape();
            SetAntialiasing(true);
            fSmoothing = smoothing;
            return inner;
        }
    } else if (fClipPointCount > 1) {
        // Cut points are joined in pairs; an odd last one is left out.
        for (int i = 0; i + 1 < fClipPointCount; i += 2)
            AddEdge(fClipPoints[i], fClipPoints[i + 1]);
        fNearClipped = true;
    }

    const int height = fBitmap.bits != nullptr ? fBitmap.height : 0;
    bool result = true;
    // Reports false when a row in range, other than the bitmap's last, has an odd count, meaning
    // an open outline. The check is skipped for cut or empty shapes.
    if (!(fNearClipped || fMinRow > fMaxRow || fMinRow >= height - 1)) {
        for (int row = fMinRow; row <= fMaxRow && row < height - 1; row++) {
            if (fRows[row].count & 1) {
                result = false;
                break;
            }
        }
    }

    if (fFillMode == FILL_COLOR) {
        FillShape();
        if (fAntialias && fOutlineShapes && fCurveCount > 0) {
            // Stroking builds shapes of its own, which empties the list.
            std::vector<KW_Vector2> curves(fCurves.get(), fCurves.get() + fCurveCount * 4);
            for (size_t i = 0; i + 3 < curves.size(); i += 4)
                StrokeBezier(curves.data() + i, 1.0f, 1.0f);
        }
    } else {
        // Combined modes run in this order; with FILL_ADD_MASK set, FILL_IN_MASK fills normally
        // instead of through the mask.
        if (fFillMode & FILL_COLOR)
            FillShape();
        if (fFillMode & FILL_STIPPLE)
            FillStipple();
        if (fFillMode & FILL_IN_MASK) {
            if (fFillMode & FILL_ADD_MASK)
                FillShape();
            else
                FillInsideMask();
        }
        if (fFillMode & (FILL_ADD_MASK | FILL_REMOVE_MASK))
            UpdateMask();
    }
    return result;
}

// --- Fills ------------------------------------------------------------------------------------

bool KW_Graphics::ClampRows()
{
    // Clamps the range to the clip and the allocated rows; false means nothing to fill.
    if (fRows == nullptr || fBitmap.bits == nullptr)
        return false;
    if (fMinRow < fClipRect.top)
        fMinRow = fClipRect.top;
    if (fMaxRow > fClipRect.bottom)
        fMaxRow = fClipRect.bottom;
    if (fMaxRow > fRowCapacity - 1)
        fMaxRow = fRowCapacity - 1;
    return fMinRow <= fMaxRow;
}

void KW_Graphics::FillShape()
{
    if (!ClampRows())
        return;
    // The AGG path needs all its objects and a 32-bit target with pixels attached.
    if (fAntialias && fRasterizer != nullptr && fRenderBuffer != nullptr &&
        fRenderBuffer->bytesPerPixel == 4 && fRenderBuffer->rbuf.buf() != nullptr) {
        FillShapeAntialiased();
        return;
    }
    // The scanline engine (also the fall-back for anti-aliasing on targets
    // that are not 32-bit).
    const int bpp = fBitmap.bytesPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4)
        return;
    if (fColor.a == 255) {
        const uint8_t index = fColorIndex;
        // 16-bit targets take the 555 packing at depth 15 and the 565 packing otherwise.
        const uint16_t c16 = fBitmap.depth == 15 ? fColor555 : fColor565;
        const uint32_t c32 = fColor32;
        WalkSpans(fRows.get(), fMinRow, fMaxRow, fClipRect, true, [&](int row, int p, int e) {
            uint8_t* line = PixelAddress(p, row);
            const int n = e - p;
            if (bpp == 1) {
                std::memset(line, index, (size_t)n);
            } else if (bpp == 2) {
                uint16_t* d = (uint16_t*)line;
                for (int i = 0; i < n; i++)
                    d[i] = c16;
            } else {
                uint32_t* d = (uint32_t*)line;
                for (int i = 0; i < n; i++)
                    d[i] = c32;
            }
        });
    } else {
        // Translucent colours blend pixel by pixel, using the span limits.
        const uint32_t packed = fColor32;
        WalkSpans(fRows.get(), fMinRow, fMaxRow, fClipRect, true, [&](int row, int p, int e) {
            uint8_t* d = PixelAddress(p, row);
            for (int x = p; x < e; x++, d += bpp)
                BlendPixelAt(d, packed);
        });
    }
}

void KW_Graphics::FillShapeAntialiased()
{
    agg::rasterizer_scanline_aa<>& ras = fRasterizer->ras;
    agg::scanline_u8& sl = fRasterizer->sl;
    agg::pixfmt_rgba32& pixf = fRenderer->pixf;
    // False means nothing was rasterised.
    if (!ras.rewind_scanlines())
        return;
    sl.reset(ras.min_x(), ras.max_x());
    const int width = (int)pixf.width();
    const int height = (int)pixf.height();
    const int alpha = fColor.a;
    const int32_t src[4] = {fColor.r, fColor.g, fColor.b, fColor.a};
    const uint32_t c32 = fColor32;
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        // Scanlines outside the bitmap are skipped, and spans are cut to columns 0..width-1 with
        // covers advanced to match.
        if (y < 0 || y >= height)
            continue;
        uint8_t* row = pixf.row_ptr(y);
        unsigned spans = sl.num_spans();
        agg::scanline_u8::const_iterator span = sl.begin();
        for (; spans > 0; spans--, ++span) {
            int x = span->x;
            int len = span->len;
            const uint8_t* covers = span->covers;
            if (x < 0) {
                covers += -x;
                len += x;
                x = 0;
            }
            if (x + len > width)
                len = width - x;
            if (len <= 0)
                continue;
            // ((s - d) v + d 65536) >> 16 equals (s v + d (65536 - v)) >> 16,
            // whose terms are never negative: two channels per 64-bit word
            // (red with blue, green with alpha), the colour's part kept for
            // runs of equal coverage.
            // Runs of equal coverage share the colour's part; an opaque run
            // is a plain fill.
            uint32_t* d = (uint32_t*)(row + x * 4);
            for (int i = 0; i < len;) {
                const int cover = covers[i];
                // Eight copies of the coverage byte, so runs can be compared eight bytes at a
                // time.
                const uint64_t eight = 0x0101010101010101ull * (uint64_t)cover;
                int end = i + 1;
                for (uint64_t next; end + 8 <= len; end += 8) {
                    std::memcpy(&next, covers + end, 8);
                    if (next != eight)
                        break;
                }
                while (end < len && covers[end] == cover)
                    end++;
                // At most 255·255 = 65025; that value means full coverage of an opaque colour,
                // written as a plain fill.
                const uint64_t v = (uint64_t)(cover * alpha);
                if (v == 65025) {
                    std::fill(d + i, d + end, c32);
                    i = end;
                    continue;
                }
                // Example: cover 128 and alpha 255 give v = 32640 and inv = 32896; a red of 0
                // under a source red of 255 becomes (255·32640) >> 16 = 127.
                const uint64_t inv = 65536 - v;
                const uint64_t srcRB = ((uint64_t)src[0] | (uint64_t)src[2] << 32) * v;
                const uint64_t srcGA = ((uint64_t)src[1] | (uint64_t)src[3] << 32) * v;
                for (; i < end; i++) {
                    const uint32_t p = d[i];
                    // Destination bytes 0 and 2 go to the low and high halves of one word, bytes 1
                    // and 3 to the other.
                    const uint64_t dRB = (uint64_t)(p & 0xFF) | (uint64_t)((p >> 16) & 0xFF) << 32;
                    const uint64_t dGA = (uint64_t)((p >> 8) & 0xFF) | (uint64_t)(p >> 24) << 32;
                    const uint64_t rb = ((dRB * inv + srcRB) >> 16) & 0x000000FF000000FFull;
                    const uint64_t ga = ((dGA * inv + srcGA) >> 16) & 0x000000FF000000FFull;
                    // Puts the halves back into their byte positions: rb's high half shifts down
                    // to bits 16..23, and ga's halves go to bits 8..15 and 24..31.
                    d[i] = (uint32_t)rb | (uint32_t)(rb >> 16) | (uint32_t)ga << 8 | (uint32_t)(ga >> 8);
                }
            }
        }
    }
}

void KW_Graphics::FillStipple()
{
    if (!ClampRows())
        return;
    // An odd count on any row before the bitmap's last marks an open outline in gOpenOutline and
    // draws nothing.
    const int last = fBitmap.height - 1;
    if (fMinRow < last) {
        for (int row = fMinRow; row <= fMaxRow && row < last; row++) {
            if (fRows[row].count & 1) {
                gOpenOutline = true;
                return;
            }
        }
    }
    const int bpp = fBitmap.bytesPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4)
        return;
    WalkSpans(fRows.get(), fMinRow, fMaxRow, fClipRect, false, [&](int row, int p, int e) {
        uint8_t* d = PixelAddress(p, row);
        for (int x = p; x < e; x++, d += bpp) {
            // 4×4 checker: on rows 0..3, columns 0..3 are drawn and 4..7 skipped; on rows 4..7
            // this flips.
            if ((x & 4) == (row & 4))
                StorePixel(d);
        }
    });
    // This pass also covers the bitmap's last row, which the check above left out.
    for (int row = fMinRow; row <= fMaxRow; row++) {
        if (fRows[row].count & 1)
            gOpenOutline = true;
    }
}

void KW_Graphics::FillInsideMask()
{
    if (fMask == nullptr || !ClampRows())
        return;
    const int bpp = fBitmap.bytesPerPixel;
    if (bpp != 1 && bpp != 2 && bpp != 4)
        return;
    // A pixel is drawn only where its mask byte has every bit of fMaskAllBits set; the mask holds
    // one byte per pixel, width bytes per row.
    const uint8_t all = fMaskAllBits;
    const bool opaque = fColor.a == 255;
    const uint32_t packed = fColor32;
    const int width = fBitmap.width;
    WalkSpans(fRows.get(), fMinRow, fMaxRow, fClipRect, true, [&](int row, int p, int e) {
        const uint8_t* m = fMask + (intptr_t)row * width;
        uint8_t* d = PixelAddress(p, row);
        for (int x = p; x < e; x++, d += bpp) {
            if ((m[x] & all) != all)
                continue;
            if (opaque)
                StorePixel(d);
            else
                BlendPixelAt(d, packed);
        }
    });
}

void KW_Graphics::UpdateMask()
{
    if (fMask == nullptr || !ClampRows())
        return;
    const bool add = (fFillMode & FILL_ADD_MASK) != 0;
    const uint8_t bit = fMaskBit, inverse = fMaskBitInverse;
    const int width = fBitmap.width;
    // Uses the crossing x values, not the span limits; adding ORs in fMaskBit, and removing ANDs
    // with fMaskBitInverse.
    WalkSpans(fRows.get(), fMinRow, fMaxRow, fClipRect, false, [&](int row, int p, int e) {
        uint8_t* m = fMask + (intptr_t)row * width;
        for (int x = p; x < e; x++)
            m[x] = add ? (uint8_t)(m[x] | bit) : (uint8_t)(m[x] & inverse);
    });
}
