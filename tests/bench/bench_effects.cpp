// Rendering whole frames whose shapes carry one shape effect each: a vector
// layer of twelve discs spread over the frame (fill effects) or twelve
// outlined rings (the two outline effects), rendered by the render job at
// frame 1 without an output file.
//
// BM_EffectFrame/<type>/<height> renders frames with one effect type (0
// shaded ... 8 angled pen, -1 none) at 1920 x 1080 and at 960 x 540, one
// render job over eight frames as an export runs it ("fps": frames per
// second). The frame time includes the renderer's off-screen work (clearing,
// colouring and compositing each shape's work rectangle). BM_EffectApply/<type>/<side> times the effect alone on a
// disc in a square image of 256, 512 and 1024 pixels: "time/pixel" stays
// level when the effect's cost grows with the pixel count only.
//
// Run in a Release build:
//   build/<dir>/tests/bench_effects --benchmark_min_time=1s
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/ss_texture.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_shapestyle.h"
#include "lib_tavu/tavudoc.h"

namespace {

const int kDiscs = 12;
const int kDiscPoints = 8;

// Writes a 64 x 64 texture image; the caller removes it.
std::string WriteTexture()
{
    char name[64];
    std::snprintf(name, sizeof(name), "/tmp/tavu_bench_effects_%d.png", (int)getpid());
    KW_BaseImage image;
    image.Allocate(64, 64, 32);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = (uint8_t)(x * 4);
            p[1] = (uint8_t)(y * 4);
            p[2] = 128;
            p[3] = 200;
        }
    SaveImage(name, &image, PngWriterIndex, 90);
    return name;
}

// Twelve discs of radius 0.22 (about 240 pixels across at 1080) in a 4 x 3
// grid; each carries the effect in its fill slot, or, for the outline
// effects, in its outline slot with an outline 0.01 wide and no fill.
TavuDoc* BuildDocument(int type, int width, int height, const std::string& texture)
{
    TavuDoc* doc = new TavuDoc();
    doc->SetShape(width, height);
    doc->SetAllow3D(false);
    doc->SetBackColor(MakeColor(240, 240, 240, 255));
    const bool outline = type == kShapeStyleSketchy || type == kShapeStyleAngledPen;
    const float aspect = (float)width / (float)height;
    MeshLayer* layer = new MeshLayer();
    T_Mesh* mesh = layer->Mesh();
    for (int d = 0; d < kDiscs; d++) {
        const float cx = (-0.75f + 0.5f * (float)(d % 4)) * aspect;
        const float cy = -0.6f + 0.6f * (float)(d / 4);
        for (int p = 0; p < kDiscPoints; p++) {
            const float a = 6.2831853f * (float)p / (float)kDiscPoints;
            const KW_Vector2 pos(cx + 0.22f * std::cos(a), cy + 0.22f * std::sin(a));
            if (p == 0)
                mesh->AddLonePoint(pos, 0);
            else
                mesh->AppendPoint(pos, 0);
        }
        const int curve = mesh->GetNumCurves() - 1;
        mesh->GetCurve(curve)->fClosed = true;
        T_Shape* shape = new T_Shape(0);
        shape->fHasFill = !outline;
        shape->fHasOutline = outline;
        for (int e = 0; e < kDiscPoints; e++)
            shape->AddEdge(curve, e);
        shape->fMyStyle.fFillCol.SetValue(0, MakeColor(200, 120, 40, 255));
        shape->fMyStyle.fLineCol.SetValue(0, MakeColor(20, 20, 60, 255));
        shape->fMyStyle.fLineWidth = outline ? 0.01f : 0.0f;
        if (type >= 0) {
            T_ShapeStyle* effect = CreateShapeStyleByType(type);
            if (type == kShapeStyleTexture)
                static_cast<SS_Texture*>(effect)->fTexturePath = texture.c_str();
            shape->fMyStyle.fEffects[outline ? 2 : 0] = effect;
        }
        mesh->AddShape(shape);
    }
    doc->AddLayer(layer);
    doc->SetCurrentFrame(1);
    return doc;
}

const char* const kNames[] = {"shaded",   "splotchy", "soft edge", "spots",     "halo",
                              "gradient", "texture",  "sketchy",   "angled pen"};

const int kFramesPerRun = 8;

void BM_EffectFrame(benchmark::State& state)
{
    const int type = (int)state.range(0);
    const int height = (int)state.range(1);
    const int width = height * 16 / 9;
    if (CountImageWriters() == 0)
        InitImageCodecs();
    const std::string texture = type == kShapeStyleTexture ? WriteTexture() : std::string();
    TavuDoc* doc = BuildDocument(type, width, height, texture);
    KW_BaseImage frame;
    frame.Allocate(width, height, 32);
    int frames = 0;
    for (auto _ : state) {
        // One job over several frames, as an export runs it: its images are
        // allocated once.
        RenderSettings settings;
        settings.document = doc;
        settings.frameImage = &frame;
        settings.format = TargaWriterIndex;
        settings.startFrame = 1;
        settings.endFrame = kFramesPerRun;
        RenderJob job;
        job.SetSettings(&settings);
        while (job.RenderStep()) {}
        frames += kFramesPerRun;
        benchmark::DoNotOptimize(frame.Bits());
    }
    delete doc;
    if (!texture.empty())
        unlink(texture.c_str());
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.SetLabel(type < 0 ? "no effect" : kNames[type]);
}
BENCHMARK(BM_EffectFrame)
    ->ArgsProduct({{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, {540, 1080}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One effect applied to a disc filling a square shape image of the given
// side (with a scratch of the same size), at a pixel factor of 1080: the
// effect's own cost per pixel, which stays level from side 256 to 1024
// when the effect is linear in the pixel count.
void BM_EffectApply(benchmark::State& state)
{
    const int type = (int)state.range(0);
    const int side = (int)state.range(1);
    if (CountImageWriters() == 0)
        InitImageCodecs();
    const std::string texture = type == kShapeStyleTexture ? WriteTexture() : std::string();
    std::unique_ptr<T_ShapeStyle> effect(CreateShapeStyleByType(type));
    if (type == kShapeStyleTexture)
        static_cast<SS_Texture*>(effect.get())->fTexturePath = texture.c_str();
    TavuDoc doc;
    doc.SetShape(1920, 1080);
    KW_BaseImage shape, original, scratch;
    original.Allocate(side, side, 32);
    shape.Allocate(side, side, 32);
    scratch.Allocate(side, side, 32);
    const float c = side / 2.0f, r = side * 0.35f;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            uint8_t* p = original.PixelAddress(x, y);
            p[0] = 200;
            p[1] = 120;
            p[2] = 40;
            p[3] = (x - c) * (x - c) + (y - c) * (y - c) < r * r ? 255 : 0;
        }
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < side; y++)
            std::memcpy(shape.RowAddress(y), original.RowAddress(y), (size_t)side * 4);
        state.ResumeTiming();
        KW_Rect bounds((int)(c - r) - 1, (int)(c - r) - 1, (int)(c + r) + 1, (int)(c + r) + 1);
        effect->Apply(shape.BitmapInfo(), &bounds, scratch.BitmapInfo(), &doc, 1.0f);
        benchmark::DoNotOptimize(shape.Bits());
    }
    if (!texture.empty())
        unlink(texture.c_str());
    state.counters["time/pixel"] = benchmark::Counter(
        (double)side * side, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(kNames[type]);
}
BENCHMARK(BM_EffectApply)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {256, 512, 1024}})
    ->Unit(benchmark::kMillisecond);

} // namespace
