// Whole-frame filters and polygon fills on a full-HD frame; the "MP" counter
// is in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_filter.h"
#include "graphics/kw_raster.h"
#include "graphics/kw_raster3d.h"

namespace {

// Times in-place whole-frame filters and textured quad fills on a 1920 x 1080 32-bit frame of
// pseudo-random pixels. Each benchmark allocates and fills its images once before timing, then
// repeats one library call per iteration, with ClobberMemory so the writes are not dropped. After
// the loop, SetPixels turns the iteration count into a megapixel rate, always based on the full
// frame area.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void FillFrame(KW_BaseImage& image)
{
    // With a fixed seed, every call and every run produce the same pixels, so a frame and a
    // texture start from the same sequence. Each pixel takes the whole 32-bit state, so all four
    // bytes vary.
    uint32_t seed = 987654321u;
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
        for (int x = 0; x < image.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed;
        }
    }
}

// The count is pixels times iterations over a million, and kIsRate divides it by the elapsed
// seconds. Example: 2,073,600 pixels and 100 iterations in 1 s give about 207 MP/s.
void SetPixels(benchmark::State& state, double pixelsPerIteration)
{
    state.counters["MP"] = benchmark::Counter(pixelsPerIteration * (double)state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
}

// Box blur, all channels; the window does not change the cost.
void BM_Blur(benchmark::State& state)
{
    KW_BaseImage frame;
    frame.Allocate(kWidth, kHeight, 32);
    FillFrame(frame);
    // The frame is not refilled, so each iteration blurs the previous iteration's result in place.
    for (auto _ : state) {
        BitmapBlur(frame.BitmapInfo(), (int)state.range(0));
        benchmark::ClobberMemory();
    }
    SetPixels(state, (double)kWidth * kHeight);
}
BENCHMARK(BM_Blur)->Arg(5)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_BlurAlpha(benchmark::State& state)
{
    KW_BaseImage frame;
    frame.Allocate(kWidth, kHeight, 32);
    FillFrame(frame);
    for (auto _ : state) {
        BitmapBlurAlpha(frame.BitmapInfo(), 20);
        benchmark::ClobberMemory();
    }
    SetPixels(state, (double)kWidth * kHeight);
}
BENCHMARK(BM_BlurAlpha)->Unit(benchmark::kMillisecond);

// Smooth-step blur: one multiply-add per window entry.
void BM_Soften(benchmark::State& state)
{
    KW_BaseImage frame;
    frame.Allocate(kWidth, kHeight, 32);
    FillFrame(frame);
    for (auto _ : state) {
        BitmapSoften(frame.BitmapInfo(), (int)state.range(0));
        benchmark::ClobberMemory();
    }
    SetPixels(state, (double)kWidth * kHeight);
}
BENCHMARK(BM_Soften)->Arg(6)->Arg(20)->Unit(benchmark::kMillisecond);

// A full-frame quad with a 512 x 512 texture, u and v over two repeats.
KW_RasterPoly FrameQuad(int mode)
{
    KW_RasterPoly p;
    p.mode = (uint8_t)mode;
    p.count = 4;
    // At 16:9 this is about 1.78. x spans -aspect..aspect and y spans -1..1, while u and v run
    // 0..2, so the 512 texture repeats twice each way, which needs wrapping switched on.
    const float aspect = (float)kWidth / kHeight;
    const float xy[4][2] = {{-aspect, 1}, {aspect, 1}, {aspect, -1}, {-aspect, -1}};
    const float uv[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int i = 0; i < 4; ++i) {
        p.vertices[i][RV_X] = xy[i][0];
        p.vertices[i][RV_Y] = xy[i][1];
        p.vertices[i][RV_U] = uv[i][0];
        p.vertices[i][RV_V] = uv[i][1];
        p.vertices[i][RV_W] = 1;
    }
    return p;
}

void BM_TexturedPolygon(benchmark::State& state)
{
    const int mode = (int)state.range(0);
    const bool smoothPath = state.range(1) != 0;
    KW_BaseImage frame, texture;
    frame.Allocate(kWidth, kHeight, 32);
    texture.Allocate(512, 512, 32);
    FillFrame(frame);
    FillFrame(texture);
    KW_Raster raster;
    raster.SetBuffer(frame.BitmapInfo(), nullptr);
    raster.SetTexture(texture.BitmapInfo());
    raster.SetTextureWrap(true);
    for (auto _ : state) {
        // The quad is built inside the loop, so its set-up is part of the measured time.
        KW_RasterPoly p = FrameQuad(mode);
        if (smoothPath)
            raster.DrawPolygonSmooth(&p);
        else
            raster.DrawPolygon(&p);
        benchmark::ClobberMemory();
    }
    SetPixels(state, (double)kWidth * kHeight);
}
BENCHMARK(BM_TexturedPolygon)
    ->ArgNames({"mode", "smooth"})
    ->Args({RASTER_TEXTURE, 0})
    ->Args({RASTER_TEXTURE_SMOOTH, 0})
    ->Args({RASTER_TEXTURE_SMOOTH, 1})
    ->Unit(benchmark::kMillisecond);

// The same quad through the depth-tested path (clip, divide, depth test).
void BM_TexturedPolygon3D(benchmark::State& state)
{
    const int mode = (int)state.range(0);
    KW_BaseImage frame, texture;
    frame.Allocate(kWidth, kHeight, 32);
    texture.Allocate(512, 512, 32);
    FillFrame(frame);
    FillFrame(texture);
    KW_Raster3D raster;
    raster.SetBuffer(frame.BitmapInfo(), true, nullptr);
    raster.SetTexture(texture.BitmapInfo());
    raster.SetTextureWrap(true);
    for (auto _ : state) {
        // The depth buffer is reset every iteration, so each draw starts from the same depth state
        // as the first.
        raster.ClearDepth();
        KW_RasterPoly p = FrameQuad(mode);
        raster.DrawPolygon(&p);
        benchmark::ClobberMemory();
    }
    SetPixels(state, (double)kWidth * kHeight);
}
BENCHMARK(BM_TexturedPolygon3D)
    ->ArgName("mode")
    ->Arg(RASTER_TEXTURE)
    ->Arg(RASTER_TEXTURE_TESTED)
    ->Arg(RASTER_TEXTURE_PERSPECTIVE)
    ->Unit(benchmark::kMillisecond);

} // namespace
