// Helpers for the graphics object tests: guarded pixel buffers, a subclass
// that opens the object's internals to the tests, and golden PNG images.
//
// Golden images live in tests/data/golden/. To write them anew from the
// current code, run the test program with TAVU_REGEN_GOLDEN=1, e.g.
//   TAVU_REGEN_GOLDEN=1 build/<dir>/tests/tavu_graphics_tests --gtest_filter='*Golden*'
// and look at the images before committing them.
#ifndef TAVU_TESTS_GRAPHICS_GRAPHICS_TEST_SUPPORT_H
#define TAVU_TESTS_GRAPHICS_GRAPHICS_TEST_SUPPORT_H

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "graphics/kw_graphics.h"

namespace gfxtest {

// A pixel buffer with guard bytes before and after it and padding at the
// end of each row, so writes outside the described pixels can be seen.
struct Canvas {
    static constexpr int kGuard = 256;
    static constexpr uint8_t kGuardByte = 0xA5;
    std::vector<uint8_t> bytes;
    KW_BitmapInfo info;

    Canvas(int width, int height, int depth = 32, uint8_t fill = 0)
    {
        const int bpp = depth == 8 ? 1 : depth == 15 || depth == 16 ? 2 : depth == 24 ? 3 : 4;
        info.width = width;
        info.height = height;
        info.depth = depth;
        info.bytesPerPixel = bpp;
        info.bytesPerRow = ((width * bpp + 3) & ~3) + 8;
        bytes.assign((size_t)info.bytesPerRow * height + 2 * kGuard, kGuardByte);
        info.bits = bytes.data() + kGuard;
        for (int y = 0; y < height; y++)
            std::memset(Row(y), fill, (size_t)width * bpp);
    }

    uint8_t* Row(int y) { return info.bits + (size_t)y * info.bytesPerRow; }
    const uint8_t* Row(int y) const { return info.bits + (size_t)y * info.bytesPerRow; }
    uint8_t* At(int x, int y) { return Row(y) + (size_t)x * info.bytesPerPixel; }

    uint32_t Pixel32(int x, int y) const
    {
        uint32_t v;
        std::memcpy(&v, Row(y) + (size_t)x * 4, 4);
        return v;
    }
    uint16_t Pixel16(int x, int y) const
    {
        uint16_t v;
        std::memcpy(&v, Row(y) + (size_t)x * 2, 2);
        return v;
    }
    uint8_t Pixel8(int x, int y) const { return Row(y)[x]; }

    // Whether every byte outside the described pixels still holds the guard.
    bool GuardsIntact() const
    {
        const size_t rowBytes = (size_t)info.width * info.bytesPerPixel;
        for (int i = 0; i < kGuard; i++) {
            if (bytes[i] != kGuardByte || bytes[bytes.size() - 1 - i] != kGuardByte)
                return false;
        }
        for (int y = 0; y < info.height; y++) {
            const uint8_t* r = Row(y);
            for (size_t i = rowBytes; i < (size_t)info.bytesPerRow; i++) {
                if (r[i] != kGuardByte)
                    return false;
            }
        }
        return true;
    }

    // Number of 32-bit pixels whose value is not bg.
    int CountNot32(uint32_t bg) const
    {
        int n = 0;
        for (int y = 0; y < info.height; y++)
            for (int x = 0; x < info.width; x++)
                n += Pixel32(x, y) != bg;
        return n;
    }

    bool SamePixels(const Canvas& o) const
    {
        if (o.info.width != info.width || o.info.height != info.height || o.info.depth != info.depth)
            return false;
        const size_t rowBytes = (size_t)info.width * info.bytesPerPixel;
        for (int y = 0; y < info.height; y++)
            if (std::memcmp(Row(y), o.Row(y), rowBytes) != 0)
                return false;
        return true;
    }
};

inline uint32_t Pack(int r, int g, int b, int a)
{
    return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24;
}

// Opens the object's internals to the tests.
class TestGraphics : public KW_Graphics {
public:
    TestGraphics() = default;
    explicit TestGraphics(const KW_BitmapInfo* target) : KW_Graphics(target) {}

    using KW_Graphics::AddEdge;
    using KW_Graphics::BezierPoint;
    using KW_Graphics::CurveSegmentCount;
    using KW_Graphics::fAxisAligned;
    using KW_Graphics::fClipBitmap;
    using KW_Graphics::fClipPointCount;
    using KW_Graphics::fClipRect;
    using KW_Graphics::fColor32;
    using KW_Graphics::fColor555;
    using KW_Graphics::fColor565;
    using KW_Graphics::fColorIndex;
    using KW_Graphics::fCurveCapacity;
    using KW_Graphics::fCurveCount;
    using KW_Graphics::fFont;
    using KW_Graphics::fJitter;
    using KW_Graphics::fJitterAmplitude;
    using KW_Graphics::fJitterScale;
    using KW_Graphics::fJitterSeed;
    using KW_Graphics::fMask;
    using KW_Graphics::fMaskAllBits;
    using KW_Graphics::fMaskBit;
    using KW_Graphics::fMaskBitInverse;
    using KW_Graphics::fMaskPlanes;
    using KW_Graphics::fMatrices;
    using KW_Graphics::fMaxRow;
    using KW_Graphics::fMinRow;
    using KW_Graphics::fNearClipped;
    using KW_Graphics::fPickPoint;
    using KW_Graphics::fPickRect;
    using KW_Graphics::fRasterizer;
    using KW_Graphics::fRowCapacity;
    using KW_Graphics::fRows;
    using KW_Graphics::fStackIndex;
    using KW_Graphics::InsertCrossing;
    using KW_Graphics::JitterPoint;
};

// The outline a filled rectangle is built from: its inclusive pixels
// left..right x top..bottom under an identity matrix.
inline void AddRectOutline(KW_Graphics& g, float l, float t, float r, float b)
{
    g.AddLine(KW_Vector2(l - 1, t), KW_Vector2(r, t));
    g.AddLine(KW_Vector2(r, b + 1), KW_Vector2(r, t));
    g.AddLine(KW_Vector2(r, b + 1), KW_Vector2(l - 1, b + 1));
    g.AddLine(KW_Vector2(l - 1, t), KW_Vector2(l - 1, b + 1));
}

// --- Golden images ---------------------------------------------------------------

inline bool RegenerateGolden()
{
    const char* v = std::getenv("TAVU_REGEN_GOLDEN");
    return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

inline std::string GoldenPath(const std::string& name)
{
    return std::string(TAVU_TEST_DATA) + "/golden/" + name;
}

// Writes a 32-bit canvas as an 8-bit RGBA PNG; false on failure.
inline bool WritePng(const std::string& path, const Canvas& c)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)c.info.width, (png_uint_32)c.info.height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < c.info.height; y++)
        png_write_row(png, const_cast<png_bytep>(c.Row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Reads an 8-bit RGBA PNG into rgba (width x height x 4); false on failure.
inline bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    width = (int)png_get_image_width(png, info);
    height = (int)png_get_image_height(png, info);
    rgba.assign((size_t)width * height * 4, 0);
    for (int y = 0; y < height; y++)
        png_read_row(png, rgba.data() + (size_t)y * width * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// Compares a 32-bit canvas with its golden image: every channel within
// tolerance, and at most maxOff pixels beyond it. With TAVU_REGEN_GOLDEN set
// the golden image is written instead. Returns an empty string on success,
// else what differs.
inline std::string CompareGolden(const std::string& name, const Canvas& c, int tolerance = 2, int maxOff = 0)
{
    const std::string path = GoldenPath(name);
    if (RegenerateGolden())
        return WritePng(path, c) ? std::string() : "cannot write " + path;
    int w = 0, h = 0;
    std::vector<uint8_t> ref;
    if (!ReadPng(path, w, h, ref))
        return "cannot read " + path + " (regenerate with TAVU_REGEN_GOLDEN=1)";
    if (w != c.info.width || h != c.info.height)
        return "size differs from " + path;
    int off = 0, worst = 0, wx = -1, wy = -1;
    for (int y = 0; y < h; y++) {
        const uint8_t* row = c.Row(y);
        for (int x = 0; x < w; x++) {
            int d = 0;
            for (int k = 0; k < 4; k++) {
                const int e = std::abs((int)row[x * 4 + k] - (int)ref[((size_t)y * w + x) * 4 + k]);
                d = e > d ? e : d;
            }
            if (d > tolerance) {
                off++;
                if (d > worst) {
                    worst = d;
                    wx = x;
                    wy = y;
                }
            }
        }
    }
    if (off > maxOff) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%d pixels differ by more than %d (worst %d at %d,%d)", off, tolerance,
                      worst, wx, wy);
        return buf;
    }
    return std::string();
}

} // namespace gfxtest

#endif // TAVU_TESTS_GRAPHICS_GRAPHICS_TEST_SUPPORT_H
