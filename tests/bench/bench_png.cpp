// PNG encoding of rendered frames: libpng's default settings against the
// zlib levels, strategies and row filters the PNG writer can choose, on the
// frames of the anchor scene (flat fills, anti-aliased edges, a transparent
// background: PNG output is unpremultiplied) at 640 x 480 and 1440 x 1080,
// and on a photo-like image (smooth gradients under fine grain, opaque).
//
// BM_PngVariant encodes into memory with one set of libpng calls and reports
// the time per frame, the bytes and the bytes against the defaults
// ("vs_default"). On a loaded machine compare the CPU column: the encoding
// runs on the benchmark's thread alone. BM_PngWriter times the writer itself (KW_WritePngFile, a
// file in /tmp) on the same images.
//
// Run in a Release build:
//   build/<dir>/tests/bench_png --benchmark_min_time=1s
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_png.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/tavudoc.h"

namespace {

const int kAnchorFrames = 12; // every fourth frame of the 48
const int kPhotoWidth = 1440;
const int kPhotoHeight = 1080;

struct Variant {
    const char* name;
    bool defaults; // libpng's own settings, nothing set
    int level;
    int strategy; // zlib strategy number (0 default, 1 filtered, 3 run-length)
    int filters;  // PNG_FILTER_* mask
};

const Variant kVariants[] = {
    {"libpng defaults", true, 0, 0, 0},
    {"level 1 none", false, 1, 0, PNG_FILTER_NONE},
    {"level 1 sub", false, 1, 0, PNG_FILTER_SUB},
    {"level 1 up", false, 1, 0, PNG_FILTER_UP},
    {"level 1 paeth", false, 1, 0, PNG_FILTER_PAETH},
    {"level 1 adaptive", false, 1, 0, PNG_ALL_FILTERS},
    {"level 2 up", false, 2, 0, PNG_FILTER_UP},
    {"level 3 up", false, 3, 0, PNG_FILTER_UP},
    {"level 1 filtered up", false, 1, 1, PNG_FILTER_UP},
    {"level 1 filtered sub", false, 1, 1, PNG_FILTER_SUB},
    {"rle none", false, 1, 3, PNG_FILTER_NONE},
    {"rle sub", false, 1, 3, PNG_FILTER_SUB},
    {"rle up", false, 1, 3, PNG_FILTER_UP},
    {"rle paeth", false, 1, 3, PNG_FILTER_PAETH},
    {"rle adaptive", false, 1, 3, PNG_ALL_FILTERS},
};
const int kVariantCount = (int)(sizeof kVariants / sizeof kVariants[0]);

using ImageList = std::vector<std::unique_ptr<KW_BaseImage>>;

// The anchor scene's frames at the size, as the PNG writer gets them.
ImageList AnchorFrames(int width, int height)
{
    ImageList frames;
    if (CountImageWriters() == 0)
        InitImageCodecs();
    KW_FileStream input;
    if (input.Open(TAVU_BENCH_DATA "/anchor_scene.tavu", true) != 0)
        return frames;
    TavuDoc* doc = new TavuDoc(&input);
    input.Close();
    doc->SetShape(width, height);
    KW_BaseImage frame;
    frame.Allocate(width, height, 32);
    for (int f = 1; f <= 4 * kAnchorFrames; f += 4) {
        RenderSettings settings;
        settings.document = doc;
        settings.frameImage = &frame;
        settings.format = PngWriterIndex;
        settings.startFrame = f;
        settings.endFrame = f;
        RenderJob job;
        job.SetSettings(&settings);
        while (job.RenderStep()) {}
        std::unique_ptr<KW_BaseImage> copy(new KW_BaseImage());
        copy->Allocate(width, height, 32);
        std::memcpy(copy->Bits(), frame.Bits(), (size_t)frame.BytesPerRow() * height);
        frames.push_back(std::move(copy));
    }
    delete doc;
    return frames;
}

// Smooth colour fields (a few octaves of interpolated lattice noise) under
// fine grain of +-3, opaque: the statistics of a photograph.
ImageList PhotoImage()
{
    ImageList images;
    std::unique_ptr<KW_BaseImage> image(new KW_BaseImage());
    image->Allocate(kPhotoWidth, kPhotoHeight, 32);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int lattice = 17;
    float field[3][lattice][lattice];
    for (auto& channel : field)
        for (auto& row : channel)
            for (float& v : row)
                v = unit(rng);
    for (int y = 0; y < kPhotoHeight; y++) {
        uint8_t* p = image->RowAddress(y);
        for (int x = 0; x < kPhotoWidth; x++, p += 4) {
            for (int c = 0; c < 3; c++) {
                float value = 0.0f, amplitude = 0.5f, scale = 1.0f / 160.0f;
                for (int octave = 0; octave < 3; octave++) {
                    const float fx = std::fmod(x * scale, (float)(lattice - 1));
                    const float fy = std::fmod(y * scale, (float)(lattice - 1));
                    const int ix = (int)fx, iy = (int)fy;
                    const float tx = fx - ix, ty = fy - iy;
                    const float top = field[c][iy][ix] * (1 - tx) + field[c][iy][ix + 1] * tx;
                    const float bottom = field[c][iy + 1][ix] * (1 - tx) + field[c][iy + 1][ix + 1] * tx;
                    value += amplitude * (top * (1 - ty) + bottom * ty);
                    amplitude *= 0.5f;
                    scale *= 2.7f;
                }
                const int grain = (int)(unit(rng) * 7.0f) - 3;
                p[c] = (uint8_t)std::max(0, std::min(255, (int)(value * 255.0f) + grain));
            }
            p[3] = 255;
        }
    }
    images.push_back(std::move(image));
    return images;
}

const ImageList& Images(int set)
{
    static const ImageList small = AnchorFrames(640, 480);
    static const ImageList large = AnchorFrames(1440, 1080);
    static const ImageList photo = PhotoImage();
    return set == 0 ? small : set == 1 ? large : photo;
}

const char* SetName(int set)
{
    return set == 0 ? "anchor 640x480" : set == 1 ? "anchor 1440x1080" : "photo-like 1440x1080";
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Encodes the image into memory with the variant's settings; the byte count.
size_t Encode(const KW_BaseImage& image, const Variant& v, std::vector<uint8_t>* out)
{
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows((size_t)image.Height());
    for (int y = 0; y < image.Height(); y++)
        rows[(size_t)y] = image.RowAddress(y);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, out, AppendBytes, FlushNothing);
    if (!v.defaults) {
        png_set_compression_level(png, v.level);
        png_set_compression_strategy(png, v.strategy);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, v.filters);
    }
    png_set_IHDR(png, info, (png_uint_32)image.Width(), (png_uint_32)image.Height(), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out->size();
}

size_t TotalBytes(const ImageList& images, const Variant& v)
{
    std::vector<uint8_t> buffer;
    size_t total = 0;
    for (const auto& image : images)
        total += Encode(*image, v, &buffer);
    return total;
}

void BM_PngVariant(benchmark::State& state)
{
    const int set = (int)state.range(0);
    const Variant& v = kVariants[state.range(1)];
    const ImageList& images = Images(set);
    if (images.empty()) {
        state.SkipWithError("anchor scene not found");
        return;
    }
    std::vector<uint8_t> buffer;
    size_t bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& image : images)
            bytes += Encode(*image, v, &buffer);
        frames += (int)images.size();
    }
    const size_t defaults = TotalBytes(images, kVariants[0]);
    state.counters["s_per_frame"] =
        benchmark::Counter((double)frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = (double)bytes;
    state.counters["vs_default"] = (double)bytes / (double)defaults;
    state.SetLabel(std::string(SetName(set)) + ", " + v.name);
}

void VariantArgs(benchmark::internal::Benchmark* b)
{
    for (int set = 0; set < 3; set++)
        for (int v = 0; v < kVariantCount; v++)
            b->Args({set, v});
}
BENCHMARK(BM_PngVariant)->Apply(VariantArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngWriter(benchmark::State& state)
{
    const int set = (int)state.range(0);
    const ImageList& images = Images(set);
    if (images.empty()) {
        state.SkipWithError("anchor scene not found");
        return;
    }
    char path[64];
    std::snprintf(path, sizeof(path), "/tmp/tavu_bench_png_%d.png", (int)getpid());
    size_t bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& image : images) {
            KW_WritePngFile(path, image->BitmapInfo());
            FILE* f = std::fopen(path, "rb");
            if (f) {
                std::fseek(f, 0, SEEK_END);
                bytes += (size_t)std::ftell(f);
                std::fclose(f);
            }
        }
        frames += (int)images.size();
    }
    unlink(path);
    const size_t defaults = TotalBytes(images, kVariants[0]);
    state.counters["s_per_frame"] =
        benchmark::Counter((double)frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = (double)bytes;
    state.counters["vs_default"] = (double)bytes / (double)defaults;
    state.SetLabel(SetName(set));
}
BENCHMARK(BM_PngWriter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
