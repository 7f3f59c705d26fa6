// Rendering whole frames of a fixed document at 1920 x 1080: four vector
// layers of 75 curved shapes each (300 shapes, every one filled and
// outlined), animated by their layer translations, one layer at 80 percent
// opacity so that it goes through the off-screen path and is composited.
//
// BM_RenderJob runs the render job itself over 24 frames and reports frames
// per second; Targa output keeps the premultiplied frame, so opaque shapes
// go straight through the anti-aliasing graphics object, while PNG output
// is unpremultiplied and draws every shape off-screen.
//
// BM_RenderStages does the job's work for the same frames with the same
// calls, timed per stage: evaluation (moving the document to the frame),
// filling (drawing every shape), compositing (layer effects, blending the
// off-screen layer into the frame, unpremultiplying) and encoding (writing
// the image file); it reports each stage's share of the frame time.
//
// BM_RenderJobCores runs the job to PNG files on one core and on all cores
// and reports frames per second and each stage's share (rendering on the
// driving thread, copying frames into the writers' queue, encoding on the
// writer threads). BM_LongRenderMemory reports the peak memory of a long
// render against the queue's bound.
// BM_EditingView redraws the editing view of the same document: every
// layer in the pass below the current one and the current layer's overlay
// pass (curves, points, origin), at the default display quality (argument
// 0x5E) or with anti-aliasing and transparency (0x1DE); it reports redraws
// per second. BM_PrepUndo takes one undo snapshot of a 75-shape layer and
// the camera.
// BM_StarsFrame renders frames of one vector layer of 500 or 2,500 filled
// 20-point stars (10,000 or 50,000 points), evaluation and drawing, straight
// through the anti-aliasing graphics object: five times the points cost
// about five times the time.
//
// Run in a Release build:
//   build/<dir>/tests/bench_render --benchmark_min_time=2s
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "tests/bench/bench_shapes_document.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
const int kLayers = 4;
const int kShapesPerLayer = 75;
const int kFrames = 24;
const int kAnchorFrames = 48;

// The fixed document: the same shapes on every run.
TavuDoc* BuildDocument(int shapesPerLayer = kShapesPerLayer)
{
    return BuildShapesDocument(kWidth, kHeight, kLayers, shapesPerLayer, kFrames);
}

int WriterIndex(int format)
{
    if (CountImageWriters() == 0)
        InitImageCodecs();
    return format == 0 ? TargaWriterIndex : PngWriterIndex;
}

std::string OutputPath(int format)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/tmp/tavu_bench_render_%d.%s", (int)getpid(),
                  format == 0 ? "tga" : "png");
    return path;
}

void RemoveOutputFrames(const std::string& path, int frames)
{
    for (int f = 0; f <= frames; f++) {
        KW_Path p;
        p = path.c_str();
        unlink(RenderJob::NumberedFileName(p, f).Text());
    }
}

void RemoveOutput(const std::string& path)
{
    RemoveOutputFrames(path, kFrames);
}

void BM_RenderJob(benchmark::State& state)
{
    const int format = (int)state.range(0);
    const std::string path = OutputPath(format);
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TavuDoc* doc = BuildDocument();
        KW_BaseImage frame;
        frame.Allocate(kWidth, kHeight, 32);
        RenderSettings settings;
        settings.document = doc;
        settings.frameImage = &frame;
        settings.format = WriterIndex(format);
        settings.startFrame = 1;
        settings.endFrame = kFrames;
        settings.outputPath = path.c_str();
        state.ResumeTiming();

        RenderJob job;
        job.SetSettings(&settings);
        while (job.RenderStep()) {}
        frames += kFrames;

        state.PauseTiming();
        delete doc;
        state.ResumeTiming();
    }
    RemoveOutput(path);
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.SetLabel(format == 0 ? "Targa (direct anti-aliased shapes)"
                               : "PNG (unpremultiplied, off-screen shapes)");
}
BENCHMARK(BM_RenderJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The job's frame for top-level vector layers, stage by stage, with the
// same set-up (margin 64, canvas, anti-aliasing graphics object unless the
// output is unpremultiplied).
void BM_RenderStages(benchmark::State& state)
{
    const int format = (int)state.range(0);
    const std::string path = OutputPath(format);
    double evaluation = 0, filling = 0, compositing = 0, encoding = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TavuDoc* doc = BuildDocument();
        KW_BaseImage frame, canvas, work, layerImage;
        frame.Allocate(kWidth, kHeight, 32);
        RenderSettings settings;
        settings.document = doc;
        settings.frameImage = &frame;
        settings.format = WriterIndex(format);
        settings.noPremultiply = format == 1;
        settings.margin = 64;
        const int m = settings.margin;
        canvas.Allocate(kWidth + 2 * m, kHeight + 2 * m, 32);
        work.Allocate(kWidth + 2 * m, kHeight + 2 * m, 32);
        XGraphics graphics;
        graphics.SetBuffer(canvas.BitmapInfo());
        graphics.SetZoom((float)kHeight / (float)(kHeight + 2 * m));
        graphics.SetViewMode(2);
        graphics.SetSmoothing(true);
        graphics.SetAntialiasing(true);
        graphics.SetCurveStep(2.0f);
        XGraphics* aa = nullptr;
        if (!settings.noPremultiply) {
            aa = new XGraphics();
            aa->SetCurveStep(2.0f);
            aa->SetBuffer(frame.BitmapInfo());
            aa->SetAntialiasing(true);
            aa->SetViewMode(2);
        }
        state.ResumeTiming();

        for (int f = 1; f <= kFrames; f++) {
            Clock::time_point t0 = Clock::now();
            doc->SetCurrentFrame(f);
            Clock::time_point t1 = Clock::now();
            evaluation += Seconds(t0, t1);

            if (settings.noPremultiply) {
                ClearBitmap(frame.BitmapInfo());
            } else {
                rgb_color back = doc->BackColor();
                back.a = 0;
                BitmapFill(frame.BitmapInfo(), back);
            }
            if (aa)
                aa->BeginDraw();
            settings.aaGraphics = aa;
            graphics.BeginDraw();
            Clock::time_point t2 = Clock::now();
            filling += Seconds(t1, t2);

            for (int i = 0; i < doc->CountLayers(); i++) {
                TavuLayer* layer = doc->LayerByDepth(i);
                Clock::time_point a = Clock::now();
                const bool off = layer->RenderBegin(doc, &graphics, frame.BitmapInfo(), work.BitmapInfo(),
                                                    &layerImage, &settings);
                KW_BitmapInfo* target = off ? layerImage.BitmapInfo() : frame.BitmapInfo();
                settings.aaGraphics = off ? nullptr : aa;
                for (int item = 0; item < layer->CountRenderItems(); item++)
                    layer->RenderItem(doc, &graphics, target, work.BitmapInfo(), item, &settings);
                settings.aaGraphics = aa;
                Clock::time_point b = Clock::now();
                filling += Seconds(a, b);
                if (off) {
                    layer->RenderEnd(doc, &graphics, frame.BitmapInfo(), &layerImage, work.BitmapInfo(),
                                     &settings);
                    BlendBitmapByMode(layer->BlendingMode(), layerImage.BitmapInfo(), frame.BitmapInfo(), -m,
                                      -m);
                    ClearBitmap(layerImage.BitmapInfo());
                    compositing += Seconds(b, Clock::now());
                }
            }
            graphics.EndDraw();

            Clock::time_point c = Clock::now();
            if (settings.noPremultiply)
                BitmapUnpremultiply(frame.BitmapInfo());
            Clock::time_point d = Clock::now();
            compositing += Seconds(c, d);

            KW_Path p;
            p = path.c_str();
            SaveImage(RenderJob::NumberedFileName(p, f).Text(), &frame, settings.format, 95);
            encoding += Seconds(d, Clock::now());
        }
        frames += kFrames;

        state.PauseTiming();
        settings.aaGraphics = nullptr;
        delete aa;
        delete doc;
        state.ResumeTiming();
    }
    RemoveOutput(path);
    const double total = evaluation + filling + compositing + encoding;
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.counters["eval%"] = 100.0 * evaluation / total;
    state.counters["fill%"] = 100.0 * filling / total;
    state.counters["composite%"] = 100.0 * compositing / total;
    state.counters["encode%"] = 100.0 * encoding / total;
    state.SetLabel(format == 0 ? "Targa" : "PNG");
}
BENCHMARK(BM_RenderStages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditingView(benchmark::State& state)
{
    TavuDoc* doc = BuildDocument();
    TavuLayer* current = doc->Layer(kLayers - 1);
    doc->SetCurrentLayer(current);
    current->ShowConstructionCurves(true);
    KW_BaseImage view;
    view.Allocate(kWidth, kHeight, 32);
    XGraphics g;
    g.SetBuffer(view.BitmapInfo());
    g.SetZoom(1.0f);
    g.SetViewMode(2);
    g.BeginDraw();
    const int saved = gPrefs.QualityFlags;
    gPrefs.QualityFlags = (int)state.range(0);
    int redraws = 0;
    for (auto _ : state) {
        g.Clear(240, 240, 240, 255);
        for (int i = 0; i < doc->CountLayers(); i++) {
            int mode = doc->Layer(i) == current ? 1 : 0;
            doc->Layer(i)->Draw(doc, &g, &mode, current, nullptr);
        }
        int overlay = 2;
        current->Draw(doc, &g, &overlay, current, nullptr);
        redraws++;
    }
    gPrefs.QualityFlags = saved;
    state.counters["redraws/s"] = benchmark::Counter((double)redraws, benchmark::Counter::kIsRate);
    delete doc;
}
BENCHMARK(BM_EditingView)->Arg(0x5E)->Arg(0x1DE)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StarsFrame(benchmark::State& state)
{
    const int points = (int)state.range(0);
    TavuDoc* doc = BuildStarsDocument(kWidth, kHeight, points / 20, kFrames);
    TavuLayer* layer = doc->Layer(0);
    KW_BaseImage frame, work;
    frame.Allocate(kWidth, kHeight, 32);
    work.Allocate(kWidth, kHeight, 32);
    XGraphics graphics;
    graphics.SetBuffer(frame.BitmapInfo());
    graphics.SetViewMode(2);
    graphics.SetAntialiasing(true);
    graphics.SetCurveStep(2.0f);
    XGraphics aa;
    aa.SetCurveStep(2.0f);
    aa.SetBuffer(frame.BitmapInfo());
    aa.SetAntialiasing(true);
    aa.SetViewMode(2);
    RenderSettings settings;
    settings.document = doc;
    settings.frameImage = &frame;
    settings.aaGraphics = &aa;
    int f = 0;
    for (auto _ : state) {
        f = f % kFrames + 1;
        doc->SetCurrentFrame(f);
        BitmapFill(frame.BitmapInfo(), doc->BackColor());
        aa.BeginDraw();
        graphics.BeginDraw();
        for (int item = 0; item < layer->CountRenderItems(); item++)
            layer->RenderItem(doc, &graphics, frame.BitmapInfo(), work.BitmapInfo(), item, &settings);
        graphics.EndDraw();
    }
    settings.aaGraphics = nullptr;
    state.counters["points"] = points;
    delete doc;
}
BENCHMARK(BM_StarsFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrepUndo(benchmark::State& state)
{
    TavuDoc* doc = BuildDocument();
    TavuLayer* layer = doc->Layer(0);
    for (auto _ : state) {
        doc->PrepUndo(layer);
        benchmark::DoNotOptimize(doc->CanUndo());
    }
    delete doc;
}
BENCHMARK(BM_PrepUndo)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The processor time of the calling thread.
double ThreadProcessorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// The anchor scene (tests/bench/data) at the size; null when it is missing.
TavuDoc* LoadAnchorScene(int width, int height)
{
    KW_FileStream input;
    if (input.Open(TAVU_BENCH_DATA "/anchor_scene.tavu", true) != 0)
        return nullptr;
    TavuDoc* doc = new TavuDoc(&input);
    input.Close();
    doc->SetShape(width, height);
    return doc;
}

// Runs the job on the document (deleted here) to PNG files of its frames
// with the writer threads (0 = one per core) and the render threads (0 =
// as the job chooses, 1 = the single path); the job's output figures and the
// wall time.
RenderOutputStats RunPngJob(TavuDoc* doc, int threads, int frames, const std::string& path, double* seconds,
                            double* drivingSeconds = nullptr, int renderThreads = 0)
{
    KW_BaseImage frame;
    frame.Allocate(doc->Width(), doc->Height(), 32);
    RenderSettings settings;
    settings.document = doc;
    settings.frameImage = &frame;
    settings.format = WriterIndex(1);
    settings.startFrame = 1;
    settings.endFrame = frames;
    settings.outputPath = path.c_str();
    const Clock::time_point start = Clock::now();
    const double processorStart = ThreadProcessorSeconds();
    RenderJob job;
    job.SetOutputThreads(threads);
    job.SetRenderThreads(renderThreads);
    job.SetSettings(&settings);
    while (job.RenderStep()) {}
    *seconds = Seconds(start, Clock::now());
    if (drivingSeconds)
        *drivingSeconds = ThreadProcessorSeconds() - processorStart;
    const RenderOutputStats stats = job.OutputStats();
    delete doc;
    return stats;
}

// The render job on the anchor scene's 48 frames at 1920 x 1080 to PNG
// files on 1, 2 and 4 cores and on all of them (first argument 0): the
// process is pinned to that many CPUs, and the job takes one writer thread
// and, where the frames may be rendered side by side, one render worker per
// core; with the second argument 1 the job keeps the single path (the
// reference the workers are measured against, in the same run). Per frame: the
// driving thread's work (rendering on the single path; taking the workers'
// frames and copying them otherwise), copying into the queue and waiting
// for the writers, and the writers' encoding.
void BM_RenderJobCores(benchmark::State& state)
{
    const int cores = (int)state.range(0);
    const bool single = state.range(1) != 0;
    const std::string path = OutputPath(1);
    cpu_set_t saved;
    CPU_ZERO(&saved);
    sched_getaffinity(0, sizeof saved, &saved);
    if (cores > 0) {
        cpu_set_t some;
        CPU_ZERO(&some);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; cpu++) {
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &some);
                taken++;
            }
        }
        if (taken < cores) {
            state.SkipWithError("fewer cores than asked for");
            return;
        }
        sched_setaffinity(0, sizeof some, &some);
    }
    double wall = 0, driving = 0, copy = 0, wait = 0, encode = 0;
    int frames = 0, threads = 0;
    for (auto _ : state) {
        double seconds = 0;
        TavuDoc* doc = LoadAnchorScene(kWidth, kHeight);
        if (!doc) {
            state.SkipWithError("anchor scene not found");
            break;
        }
        double drivingSeconds = 0;
        const RenderOutputStats stats =
            RunPngJob(doc, 0, kAnchorFrames, path, &seconds, &drivingSeconds, single ? 1 : 0);
        wall += seconds;
        copy += stats.copySeconds;
        wait += stats.waitSeconds;
        driving += drivingSeconds - stats.copySeconds;
        encode += stats.encodeSeconds;
        frames += stats.frames;
        threads = stats.threads;
        state.SetIterationTime(seconds);
    }
    sched_setaffinity(0, sizeof saved, &saved);
    RemoveOutputFrames(path, kAnchorFrames);
    if (frames == 0)
        return;
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.counters["driving_ms"] = 1000.0 * driving / frames;
    state.counters["copy_ms"] = 1000.0 * copy / frames;
    state.counters["encode_ms"] = 1000.0 * encode / frames;
    state.counters["wait%"] = 100.0 * wait / wall;
    state.counters["writers"] = threads;
    state.SetLabel((cores > 0 ? std::to_string(cores) + " cores, PNG" : std::string("all cores, PNG")) +
                   (single ? ", single path" : ""));
}
BENCHMARK(BM_RenderJobCores)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

long PeakResidentKilobytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A long render (kLongFrames frames at 1920 x 1080 to PNG, one writer per
// core) of a light document (kLongShapes shapes a layer), so that the
// writers are the bottleneck and the queue fills: the process's peak
// resident memory before and after, and the frame copies the queue held
// against its limit. The copies, not the length of the render, bound the
// memory.
const int kLongFrames = 1000;
const int kLongShapes = 3;

void BM_LongRenderMemory(benchmark::State& state)
{
    const std::string path = OutputPath(1);
    const long before = PeakResidentKilobytes();
    RenderOutputStats stats;
    int frames = 0;
    for (auto _ : state) {
        double seconds = 0;
        stats = RunPngJob(BuildDocument(kLongShapes), 0, kLongFrames, path, &seconds);
        frames += stats.frames;
        state.SetIterationTime(seconds);
    }
    RemoveOutputFrames(path, kLongFrames);
    const double frameMB = (double)kWidth * kHeight * 4 / (1024.0 * 1024.0);
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.counters["peak_MB_before"] = before / 1024.0;
    state.counters["peak_MB"] = PeakResidentKilobytes() / 1024.0;
    state.counters["copies"] = stats.peakCopies;
    state.counters["copy_limit"] = stats.queueLimit;
    state.counters["copies_MB"] = stats.peakCopies * frameMB;
    state.SetLabel("1000 light frames at 1920x1080, PNG, one writer per core");
}
BENCHMARK(BM_LongRenderMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

namespace {

// The anchor scene (tests/bench/data) rendered to PNG files at 640 x 480
// and 1440 x 1080 with one writer per core: the job alone, without the
// process start-up that tests/bench/anchor.sh includes.
void BM_AnchorJob(benchmark::State& state)
{
    const bool large = state.range(0) != 0;
    const std::string path = OutputPath(1);
    double wall = 0, copy = 0, wait = 0, encode = 0;
    int frames = 0, copies = 0;
    for (auto _ : state) {
        TavuDoc* doc = large ? LoadAnchorScene(1440, 1080) : LoadAnchorScene(640, 480);
        if (!doc) {
            state.SkipWithError("anchor scene not found");
            return;
        }
        double seconds = 0;
        const RenderOutputStats stats = RunPngJob(doc, 0, kAnchorFrames, path, &seconds);
        state.SetIterationTime(seconds);
        wall += seconds;
        copy += stats.copySeconds;
        wait += stats.waitSeconds;
        encode += stats.encodeSeconds;
        frames += stats.frames;
        copies = std::max(copies, stats.peakCopies);
    }
    RemoveOutputFrames(path, kAnchorFrames);
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.counters["copies"] = copies;
    state.counters["render_ms"] = 1000.0 * (wall - copy - wait) / frames;
    state.counters["copy_ms"] = 1000.0 * copy / frames;
    state.counters["wait_ms"] = 1000.0 * wait / frames;
    state.counters["encode_ms"] = 1000.0 * encode / frames;
    state.SetLabel(large ? "anchor 1440x1080, PNG" : "anchor 640x480, PNG");
}
BENCHMARK(BM_AnchorJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

namespace {

// The anchor scene's 48 frames rendered as for PNG files (unpremultiplied,
// every shape off-screen) without writing them: the driving thread's work
// alone, at 640 x 480 and 1440 x 1080. Reports the processor time of the
// rendering thread per frame (steady on a busy machine) and frames per
// second of wall time.
void BM_AnchorRender(benchmark::State& state)
{
    const bool large = state.range(0) != 0;
    double processor = 0;
    int frames = 0;
    for (auto _ : state) {
        TavuDoc* doc = large ? LoadAnchorScene(1440, 1080) : LoadAnchorScene(640, 480);
        if (!doc) {
            state.SkipWithError("anchor scene not found");
            return;
        }
        // Without an output path nothing is written.
        double seconds = 0, driving = 0;
        RunPngJob(doc, 1, kAnchorFrames, "", &seconds, &driving);
        processor += driving;
        frames += kAnchorFrames;
        state.SetIterationTime(seconds);
    }
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.counters["render_ms"] = 1000.0 * processor / frames;
    state.SetLabel(large ? "anchor 1440x1080, rendering only" : "anchor 640x480, rendering only");
}
BENCHMARK(BM_AnchorRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
