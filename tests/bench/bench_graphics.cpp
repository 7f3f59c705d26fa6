// Anti-aliased drawing at 1920 x 1080: a fixed scene of a few thousand
// random polygons, curve shapes and curve strokes, drawn through KW_Graphics
// and, for comparison in the same run, directly with AGG's own scanline
// renderer (path storage, curve flattening, stroker, solid span renderer).
//
// Run in a Release build:
//   build/<dir>/tests/bench_graphics --benchmark_min_time=2s
// and compare the KW_ and AGG_ lines of the same kind.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "graphics/kw_graphics.h"

namespace {

// Builds one random scene once and draws it repeatedly into an opaque white 32-bit frame. Drawing
// goes either through KW_Graphics or through an AggRenderer holding AGG's buffer, pixel format,
// rasterizer and scanline. The scene is generated on the first TheScene call, before any timing
// loop, and every benchmark draws that same scene object. Each timed iteration clears the whole
// target first, so every pass paints onto the same background. The scene benchmarks run fills
// first and then strokes, and each AGG helper sets its own fill rule because both share one
// rasterizer.
const int kWidth = 1920;
const int kHeight = 1080;
const int kPolygons = 2000;
const int kCurveShapes = 1000;
const int kStrokes = 1000;

// Corners are scattered at random in a square around the centre, not in angular order, so outlines
// often cross themselves and the fill rule decides which parts are painted.
struct Polygon {
    std::vector<KW_Vector2> pts;
    rgb_color colour;
};

struct CurveShape {
    KW_Vector2 pts[16]; // four cubic curves, each ending where the next starts
    rgb_color colour;
};

// One cubic Bézier given by its four control points, stroked at a width between 1 and 8.
struct Stroke {
    KW_Vector2 pts[4];
    float width;
    rgb_color colour;
};

struct Scene {
    std::vector<Polygon> polygons;
    std::vector<CurveShape> curves;
    std::vector<Stroke> strokes;

    Scene()
    {
        // The fixed seed means each run draws the identical scene. The order of the draws from rng
        // below fixes every value, so inserting a draw changes all later shapes. The three byte
        // draws in colour are function arguments, whose evaluation order C++ leaves unspecified,
        // so the channel mapping can differ between compilers but not between the two renderers.
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> ux(0.0f, (float)kWidth), uy(0.0f, (float)kHeight);
        std::uniform_real_distribution<float> radius(8.0f, 90.0f), unit(-1.0f, 1.0f);
        // Alpha runs from 96 to 255, so nearly every shape is translucent and blending is
        // exercised.
        std::uniform_int_distribution<int> byte(0, 255), alpha(96, 255), corners(3, 9);
        auto colour = [&]() { return MakeColor(byte(rng), byte(rng), byte(rng), alpha(rng)); };

        for (int i = 0; i < kPolygons; i++) {
            Polygon p;
            const float cx = ux(rng), cy = uy(rng), r = radius(rng);
            const int n = corners(rng);
            for (int k = 0; k < n; k++)
                p.pts.push_back(KW_Vector2(cx + r * unit(rng), cy + r * unit(rng)));
            p.colour = colour();
            polygons.push_back(p);
        }
        for (int i = 0; i < kCurveShapes; i++) {
            CurveShape s;
            const float cx = ux(rng), cy = uy(rng), r = radius(rng);
            KW_Vector2 start(cx + r * unit(rng), cy + r * unit(rng));
            KW_Vector2 p = start;
            for (int c = 0; c < 4; c++) {
                s.pts[c * 4] = p;
                s.pts[c * 4 + 1] = KW_Vector2(cx + r * unit(rng), cy + r * unit(rng));
                s.pts[c * 4 + 2] = KW_Vector2(cx + r * unit(rng), cy + r * unit(rng));
                // The last segment ends back at start, closing the outline.
                p = c == 3 ? start : KW_Vector2(cx + r * unit(rng), cy + r * unit(rng));
                s.pts[c * 4 + 3] = p;
            }
            s.colour = colour();
            curves.push_back(s);
        }
        std::uniform_real_distribution<float> width(1.0f, 8.0f);
        for (int i = 0; i < kStrokes; i++) {
            Stroke s;
            // Strokes spread twice as wide as fills, with control points up to 16 to 180 pixels
            // from their centre.
            const float cx = ux(rng), cy = uy(rng), r = 2.0f * radius(rng);
            for (int k = 0; k < 4; k++)
                s.pts[k] = KW_Vector2(cx + r * unit(rng), cy + r * unit(rng));
            s.width = width(rng);
            s.colour = colour();
            strokes.push_back(s);
        }
    }
};

const Scene& TheScene()
{
    // Built on first use, before the timing loops start, and shared by every benchmark so KW and
    // AGG draw identical data.
    static const Scene scene;
    return scene;
}

struct Target {
    KW_BaseImage image;
    Target() { image.Allocate(kWidth, kHeight, 32); }
    // Every byte is set to 255, giving fully opaque white; BytesPerRow covers any row padding.
    void Clear() { std::memset(image.Bits(), 255, (size_t)image.BytesPerRow() * kHeight); }
};

// --- Through KW_Graphics -------------------------------------------------------------

void DrawFillsKW(KW_Graphics& g, const Scene& s)
{
    for (const Polygon& p : s.polygons) {
        g.SetColor(p.colour);
        g.BeginShape();
        for (size_t k = 0; k < p.pts.size(); k++)
            g.AddLine(p.pts[k], p.pts[(k + 1) % p.pts.size()]);
        g.EndShape();
    }
    for (const CurveShape& c : s.curves) {
        g.SetColor(c.colour);
        g.BeginShape();
        for (int k = 0; k < 4; k++)
            g.AddBezier(c.pts + k * 4);
        g.EndShape();
    }
}

void DrawStrokesKW(KW_Graphics& g, const Scene& s)
{
    for (const Stroke& st : s.strokes) {
        g.SetColor(st.colour);
        // The same width is passed for both width arguments.
        g.StrokeBezier(st.pts, st.width, st.width);
    }
}

// --- Directly with AGG -------------------------------------------------------------------

struct AggRenderer {
    // Field order matters: members initialise in declaration order, pixf wraps rbuf and base wraps
    // pixf, and rbuf wraps the image's own bits row by row.
    agg::rendering_buffer rbuf;
    agg::pixfmt_rgba32 pixf;
    agg::renderer_base<agg::pixfmt_rgba32> base;
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;

    explicit AggRenderer(KW_BaseImage& image)
        : rbuf(image.Bits(), (unsigned)image.Width(), (unsigned)image.Height(), image.BytesPerRow()),
          pixf(rbuf),
          base(pixf)
    {}

    void Render(const rgb_color& c)
    {
        // Sweeps the rasterizer's cells into scanlines and blends the solid colour into the frame.
        agg::render_scanlines_aa_solid(ras, sl, base, agg::rgba8(c.r, c.g, c.b, c.a));
    }
};

void DrawFillsAgg(AggRenderer& r, const Scene& s)
{
    // Even-odd for fills: where a random outline crosses itself, overlapping regions alternate
    // between painted and unpainted.
    r.ras.filling_rule(agg::fill_even_odd);
    for (const Polygon& p : s.polygons) {
        // Clears the previous shape's cells; without it, shapes would accumulate into one render.
        r.ras.reset();
        r.ras.move_to_d(p.pts[0].x, p.pts[0].y);
        for (size_t k = 1; k < p.pts.size(); k++)
            r.ras.line_to_d(p.pts[k].x, p.pts[k].y);
        r.Render(p.colour);
    }
    for (const CurveShape& c : s.curves) {
        agg::path_storage path;
        path.move_to(c.pts[0].x, c.pts[0].y);
        for (int k = 0; k < 4; k++) {
            const KW_Vector2* q = c.pts + k * 4;
            path.curve4(q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y);
        }
        path.close_polygon();
        // Flattens the cubic segments into line segments for the rasterizer.
        agg::conv_curve<agg::path_storage> curve(path);
        r.ras.reset();
        r.ras.add_path(curve);
        r.Render(c.colour);
    }
}

void DrawStrokesAgg(AggRenderer& r, const Scene& s)
{
    // Non-zero, so the stroker's outline, which overlaps itself on tight curves, fills solid
    // instead of leaving holes.
    r.ras.filling_rule(agg::fill_non_zero);
    for (const Stroke& st : s.strokes) {
        agg::path_storage path;
        path.move_to(st.pts[0].x, st.pts[0].y);
        path.curve4(st.pts[1].x, st.pts[1].y, st.pts[2].x, st.pts[2].y, st.pts[3].x, st.pts[3].y);
        agg::conv_curve<agg::path_storage> curve(path);
        agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curve);
        stroke.width(st.width);
        r.ras.reset();
        r.ras.add_path(stroke);
        r.Render(st.colour);
    }
}

// --- Benchmarks ---------------------------------------------------------------------------

void BM_KW_Fills(benchmark::State& state)
{
    const Scene& s = TheScene();
    Target t;
    KW_Graphics g;
    g.SetBuffer(t.image.BitmapInfo());
    g.SetAntialiasing(true);
    // Called once before the loop, so each iteration only clears and draws.
    g.BeginDraw();
    for (auto _ : state) {
        t.Clear();
        DrawFillsKW(g, s);
        benchmark::DoNotOptimize(t.image.Bits());
    }
    // There are 3000 shapes per iteration. kIsIterationInvariantRate multiplies by iterations and
    // divides by time, so 30 ms per iteration reads as 100,000 shapes/s.
    state.counters["shapes/s"] =
        benchmark::Counter((double)(kPolygons + kCurveShapes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AGG_Fills(benchmark::State& state)
{
    const Scene& s = TheScene();
    Target t;
    AggRenderer r(t.image);
    for (auto _ : state) {
        t.Clear();
        DrawFillsAgg(r, s);
        benchmark::DoNotOptimize(t.image.Bits());
    }
    state.counters["shapes/s"] =
        benchmark::Counter((double)(kPolygons + kCurveShapes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_KW_Strokes(benchmark::State& state)
{
    const Scene& s = TheScene();
    Target t;
    KW_Graphics g;
    g.SetBuffer(t.image.BitmapInfo());
    g.SetAntialiasing(true);
    g.BeginDraw();
    for (auto _ : state) {
        t.Clear();
        DrawStrokesKW(g, s);
        benchmark::DoNotOptimize(t.image.Bits());
    }
    state.counters["strokes/s"] =
        benchmark::Counter((double)kStrokes, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AGG_Strokes(benchmark::State& state)
{
    const Scene& s = TheScene();
    Target t;
    AggRenderer r(t.image);
    for (auto _ : state) {
        t.Clear();
        DrawStrokesAgg(r, s);
        benchmark::DoNotOptimize(t.image.Bits());
    }
    state.counters["strokes/s"] =
        benchmark::Counter((double)kStrokes, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_KW_Scene(benchmark::State& state)
{
    const Scene& s = TheScene();
    Target t;
    KW_Graphics g;
    g.SetBuffer(t.image.BitmapInfo());
    g.SetAntialiasing(true);
    g.BeginDraw();
    for (auto _ : state) {
        t.Clear();
        DrawFillsKW(g, s);
        DrawStrokesKW(g, s);
        benchmark::DoNotOptimize(t.image.Bits());
    }
}

void BM_AGG_Scene(benchmark::State& state)
{
    const Scene& s = TheScene();
    Target t;
    AggRenderer r(t.image);
    for (auto _ : state) {
        t.Clear();
        DrawFillsAgg(r, s);
        DrawStrokesAgg(r, s);
        benchmark::DoNotOptimize(t.image.Bits());
    }
}

// Registered in KW, AGG pairs, so each kind's two lines sit next to each other in the output.
BENCHMARK(BM_KW_Fills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AGG_Fills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KW_Strokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AGG_Strokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KW_Scene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AGG_Scene)->Unit(benchmark::kMillisecond);

} // namespace
