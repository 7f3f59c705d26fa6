// Helpers for the software rasteriser tests: a zeroed image of a given size
// and depth with pixel access, and packing of 32-bit pixels.
#ifndef TAVU_TESTS_GRAPHICS_RASTER_TEST_SUPPORT_H
#define TAVU_TESTS_GRAPHICS_RASTER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/kw_bitmap.h"

namespace rastertest {

// A 32-bit pixel of the given components (red in the low byte).
inline uint32_t Pack(int r, int g, int b, int a)
{
    return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)g << 8 | (uint32_t)r;
}

// An image allocated at w x h x depth with every byte zero.
struct Image {
    KW_BaseImage image;
    Image(int w, int h, int depth = 32)
    {
        EXPECT_EQ(image.Allocate(w, h, depth), 0);
        std::memset(image.Bits(), 0, (size_t)image.BytesPerRow() * h);
    }
    KW_BitmapInfo* Info() { return image.BitmapInfo(); }
    int W() const { return image.Width(); }
    int H() const { return image.Height(); }
    uint32_t Get(int x, int y) const
    {
        uint32_t v = 0;
        std::memcpy(&v, image.PixelAddress(x, y), image.BytesPerPixel());
        return v;
    }
    void Set(int x, int y, uint32_t v) { std::memcpy(image.PixelAddress(x, y), &v, image.BytesPerPixel()); }
    void Fill(uint32_t v)
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                Set(x, y, v);
    }
    std::vector<uint32_t> Row(int y) const
    {
        std::vector<uint32_t> r;
        for (int x = 0; x < W(); ++x)
            r.push_back(Get(x, y));
        return r;
    }
    bool SameAs(const Image& o) const
    {
        for (int y = 0; y < H(); ++y)
            if (std::memcmp(image.RowAddress(y), o.image.RowAddress(y),
                            (size_t)W() * image.BytesPerPixel()) != 0)
                return false;
        return true;
    }
    bool IsBlank() const
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                if (Get(x, y) != 0)
                    return false;
        return true;
    }
};

} // namespace rastertest

#endif
