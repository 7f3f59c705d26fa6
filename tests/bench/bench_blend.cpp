// Throughput of the compositing blends and the scaled blit on a full-HD
// frame; the "MP" counter is in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_blit.h"

namespace {

// Every benchmark writes into a frame of this full-HD size, and the blend benchmarks also use it
// for the layer, so the megapixel counts below all refer to 1920 x 1080 = 2,073,600 pixels.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A layer image with a mix of opaque, translucent and empty pixels, as a
// rendered layer has, and a frame of varied colours.
void FillLayer(KW_BaseImage& image)
{
    // A fixed seed makes every run fill exactly the same pixels, so timings stay comparable
    // between runs.
    uint32_t seed = 12345;
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
        for (int x = 0; x < image.Width(); ++x) {
            // Linear congruential step; unsigned overflow wraps it modulo 2^32.
            seed = seed * 1664525u + 1013904223u;
            uint32_t alpha;
            // Squares of 64 pixels form diagonal bands that cycle through four kinds: band 0
            // empty, band 1 opaque, bands 2 and 3 random translucent. For example, pixel (130, 70)
            // gives 2 + 1 = 3, which is translucent.
            const int band = (x / 64 + y / 64) % 4;
            if (band == 0)
                alpha = 0;
            else if (band == 1)
                alpha = 255;
            else
                alpha = (seed >> 24) | 1;
            // The low 24 bits take the random colour and the top byte takes the alpha.
            row[x] = (seed & 0x00FFFFFF) | alpha << 24;
        }
    }
}

void FillFrame(KW_BaseImage& image)
{
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
        for (int x = 0; x < image.Width(); ++x)
            row[x] = 0xFF000000u | (uint32_t)((x * 3) & 0xFF) << 16 | (uint32_t)((y * 5) & 0xFF) << 8 |
                     (uint32_t)((x + y) & 0xFF);
    }
}

using BlendFn = void (*)(const KW_BitmapInfo*, KW_BitmapInfo*, int, int, bool);

void BM_Blend(benchmark::State& state, BlendFn blend)
{
    KW_BaseImage layer, frame;
    layer.Allocate(kWidth, kHeight, 32);
    frame.Allocate(kWidth, kHeight, 32);
    FillLayer(layer);
    FillFrame(frame);
    // The frame is not refilled between iterations, so each blend composites over the previous
    // result; ClobberMemory keeps the writes from being optimised away.
    for (auto _ : state) {
        blend(layer.BitmapInfo(), frame.BitmapInfo(), 0, 0, true);
        benchmark::ClobberMemory();
    }
    const double pixels = (double)kWidth * kHeight;
    state.SetItemsProcessed(state.iterations() * (int64_t)pixels);
    // An iteration-invariant rate multiplies 2.0736 MP by the iteration count and divides by the
    // elapsed time; at 5 ms per blend this reads about 414.7 MP/s.
    state.counters["MP"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BlendFaded(benchmark::State& state)
{
    // A captureless lambda converts to BlendFn and passes BitmapBlendFaded's extra argument, -64.
    BM_Blend(state, [](const KW_BitmapInfo* s, KW_BitmapInfo* d, int x, int y, bool u) {
        BitmapBlendFaded(s, d, x, y, -64, u);
    });
}

// A 1280 x 720 image scaled up to fill the frame.
void BM_BlitScaled(benchmark::State& state)
{
    // The Arg(0) and Arg(1) registrations below select the unsmoothed and the smooth path.
    const bool smooth = state.range(0) != 0;
    KW_BaseImage src, frame;
    src.Allocate(1280, 720, 32);
    frame.Allocate(kWidth, kHeight, 32);
    FillLayer(src);
    for (auto _ : state) {
        BitmapBlitScaled(src.BitmapInfo(), frame.BitmapInfo(), 0, 0, kWidth, kHeight, smooth);
        benchmark::ClobberMemory();
    }
    // The count uses destination pixels, not the 1280 x 720 source.
    const double pixels = (double)kWidth * kHeight;
    state.SetItemsProcessed(state.iterations() * (int64_t)pixels);
    state.counters["MP"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Each capture registers BM_Blend with one blend function under its own name suffix.
BENCHMARK_CAPTURE(BM_Blend, normal, BitmapBlendNormal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, multiply, BitmapBlendMultiply)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, screen, BitmapBlendScreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, overlay, BitmapBlendOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, add, BitmapBlendAdd)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, difference, BitmapBlendDifference)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, hue, BitmapBlendHue)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, saturation, BitmapBlendSaturation)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, color, BitmapBlendColor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend, luminosity, BitmapBlendLuminosity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendFaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitScaled)->Arg(0)->Arg(1)->ArgName("smooth")->Unit(benchmark::kMillisecond);
