/*
 * Checks KW_BaseImage, a pixel buffer of 8, 15, 16, 24 or 32 bits per pixel whose rows are padded
 * to a multiple of four bytes, and the free function BitmapFill. Allocate returns 0 on success, -3
 * for a bad size or depth and -1 for a size too large to allocate, and any failure leaves the
 * image empty. An unallocated image answers -1 for each of its sizes and -4 for each descriptor
 * request. The tests also cover reuse of the buffer on reallocation, 2 MiB alignment of buffers of
 * 1 MiB or more, clipping of sub-bitmap views, and how Fill encodes a colour at each depth.
 */
#include "foundation/kw_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"

namespace {

TEST(BaseImage, NewImageHasNoPixels)
{
    KW_BaseImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.Bits(), nullptr);
    EXPECT_EQ(image.Width(), -1);
    EXPECT_EQ(image.Height(), -1);
    EXPECT_EQ(image.Depth(), -1);
    EXPECT_EQ(image.BytesPerPixel(), -1);
    EXPECT_EQ(image.BytesPerRow(), -1);
    KW_BitmapInfo info;
    // Both descriptor getters report -4 while there are no pixels.
    EXPECT_EQ(image.GetBitmapInfo(info), -4);
    KW_Rect r(0, 0, 1, 1);
    EXPECT_EQ(image.GetSubBitmap(info, r), -4);
}

TEST(BaseImage, RowsArePaddedToFourBytes)
{
    struct Case {
        int width, height, depth, bytesPerPixel, bytesPerRow;
    };
    // A row takes width times bytes per pixel, rounded up to a multiple of four: 5 pixels of 3
    // bytes need 15 and get 16, 3 pixels of 2 bytes need 6 and get 8, and 4 pixels of 3 bytes need
    // exactly 12.
    const Case cases[] = {
        {3, 2, 24, 3, 12}, {4, 2, 24, 3, 12}, {5, 1, 24, 3, 16}, {5, 1, 8, 1, 8},
        {4, 1, 8, 1, 4},   {3, 3, 15, 2, 8},  {3, 3, 16, 2, 8},  {7, 2, 32, 4, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        KW_BaseImage image;
        ASSERT_EQ(image.Allocate(c.width, c.height, c.depth), 0);
        EXPECT_TRUE(image.IsValid());
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.Depth(), c.depth);
        EXPECT_EQ(image.BytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(image.BytesPerRow(), c.bytesPerRow);
        // Every byte of the buffer is ours to write.
        memset(image.Bits(), 0xAB, (size_t)c.bytesPerRow * c.height);
        EXPECT_EQ(image.RowAddress(c.height - 1), image.Bits() + (c.height - 1) * c.bytesPerRow);
        // Row 1 % height is row 0 in a one-row image, so the address checked always lies inside
        // the buffer.
        EXPECT_EQ(image.PixelAddress(c.width - 1, 1 % c.height),
                  image.Bits() + (1 % c.height) * c.bytesPerRow + (c.width - 1) * c.bytesPerPixel);
    }
}

TEST(BaseImage, BadSizeOrDepthLeavesTheImageEmpty)
{
    // Zero or negative sizes are refused, and so are the depths 12, 0 and 64.
    const int bad[][3] = {{0, 10, 32}, {10, 0, 32}, {-1, 5, 8}, {10, 10, 12}, {10, 10, 0}, {10, 10, 64}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b[0] << "x" << b[1] << "x" << b[2]);
        KW_BaseImage image;
        // A valid image comes first, to show that a failed Allocate also drops the buffer it
        // already had.
        ASSERT_EQ(image.Allocate(4, 4, 32), 0);
        EXPECT_EQ(image.Allocate(b[0], b[1], b[2]), -3);
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.Width(), -1);
    }
}

TEST(BaseImage, ReallocationKeepsOrReplacesTheBuffer)
{
    KW_BaseImage image;
    ASSERT_EQ(image.Allocate(8, 8, 32), 0);
    uint8_t* first = image.Bits();
    first[0] = 42;
    // The same size and depth again keeps both the buffer and its contents.
    EXPECT_EQ(image.Allocate(8, 8, 32), 0);
    EXPECT_EQ(image.Bits(), first);
    EXPECT_EQ(image.Bits()[0], 42);

    // A new depth changes the row size: 8 pixels of 2 bytes make 16.
    ASSERT_EQ(image.Allocate(8, 8, 16), 0);
    EXPECT_EQ(image.Depth(), 16);
    EXPECT_EQ(image.BytesPerRow(), 16);

    image.Free();
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.Bits(), nullptr);
    // After Free the same dimensions allocate afresh.
    EXPECT_EQ(image.Allocate(8, 8, 16), 0);
    EXPECT_TRUE(image.IsValid());
}

// Frame-sized buffers start on a huge page; small ones and large ones are
// written end to end and given back alike.
TEST(BaseImage, LargeBuffersStartOnAHugePage)
{
    // At 4 bytes a pixel, 511x512 comes to 1,046,528 bytes, just under 1 MiB, so its alignment
    // goes unchecked, while 640x480 (1,228,800 bytes) and each larger size must start on a 2 MiB
    // boundary.
    const int sizes[][2] = {{8, 8}, {511, 512}, {640, 480}, {1440, 1080}, {2049, 1024}};
    for (const auto& size : sizes) {
        KW_BaseImage image;
        ASSERT_EQ(image.Allocate(size[0], size[1], 32), 0);
        const size_t bytes = (size_t)image.BytesPerRow() * image.Height();
        if (bytes >= ((size_t)1 << 20)) {
            EXPECT_EQ((uintptr_t)image.Bits() % ((uintptr_t)2 << 20), 0u) << size[0];
        }
        std::memset(image.Bits(), 0x5A, bytes);
        // This is the last byte of the last pixel of the last row, so the whole buffer was
        // written.
        EXPECT_EQ(image.RowAddress(image.Height() - 1)[image.Width() * 4 - 1], 0x5A);
        // The swapped size needs about the same number of bytes in another shape, and it is
        // written end to end again.
        ASSERT_EQ(image.Allocate(size[1], size[0], 32), 0);
        std::memset(image.Bits(), 0xA5, (size_t)image.BytesPerRow() * image.Height());
    }
}

TEST(BaseImage, OversizedAllocationFailsCleanly)
{
    KW_BaseImage image;
    // Width times height times four bytes is far beyond any buffer that can be allocated.
    EXPECT_EQ(image.Allocate(0x7FFFFFFF, 0x7FFFFFFF, 32), -1);
    EXPECT_FALSE(image.IsValid());
}

TEST(BaseImage, GetBitmapInfoCopiesTheDescriptor)
{
    KW_BaseImage image;
    ASSERT_EQ(image.Allocate(5, 3, 24), 0);
    KW_BitmapInfo info;
    ASSERT_EQ(image.GetBitmapInfo(info), 0);
    EXPECT_EQ(info.bits, image.Bits());
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.depth, 24);
    EXPECT_EQ(info.bytesPerPixel, 3);
    EXPECT_EQ(info.bytesPerRow, 16);
    EXPECT_EQ(image.BitmapInfo()->bits, image.Bits());
}

TEST(BaseImage, SubBitmapClipsTheRectangle)
{
    KW_BaseImage image;
    ASSERT_EQ(image.Allocate(10, 10, 32), 0);
    KW_BitmapInfo out;

    KW_Rect r(-5, -5, 4, 4);
    // The rectangle is clipped to the image: left and top move to 0, and right and bottom are
    // inclusive, so 0..4 spans five pixels.
    ASSERT_EQ(image.GetSubBitmap(out, r), 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(out.bits, image.Bits());
    EXPECT_EQ(out.width, 5);
    EXPECT_EQ(out.height, 5);

    // A reversed rectangle is normalised; the view starts at its top-left
    // pixel and keeps the image's strides.
    KW_Rect reversed(8, 7, 2, 3);
    ASSERT_EQ(image.GetSubBitmap(out, reversed), 0);
    EXPECT_EQ(reversed.left, 2);
    EXPECT_EQ(reversed.top, 3);
    EXPECT_EQ(out.bits, image.PixelAddress(2, 3));
    // Normalised to (2,3)-(8,7), which is 7 columns by 5 rows.
    EXPECT_EQ(out.width, 7);
    EXPECT_EQ(out.height, 5);
    EXPECT_EQ(out.depth, 32);
    EXPECT_EQ(out.bytesPerPixel, 4);
    EXPECT_EQ(out.bytesPerRow, image.BytesPerRow());

    KW_Rect outside(20, 20, 30, 30);
    // A rectangle lying wholly outside the 10x10 image is refused with -3.
    EXPECT_EQ(image.GetSubBitmap(out, outside), -3);
}

TEST(BaseImage, FillWritesEachDepthsForm)
{
    struct Case {
        int depth;
        rgb_color colour;
        uint8_t expected[4]; // the first pixel's bytes in memory order
    };
    // Traced byte orders: 32 bits keep r, g, b, a; 24 bits store b, g, r, and their fourth
    // expected byte is never compared because bpp is 3. 16-bit red 0xF800 and 15-bit red 0x7C00
    // lie low byte first. 15-bit white is 0x7FFF, with its top bit clear even when alpha is 0. 8
    // bits store a map index, 32 for red and 63 for white, as in the colour map tests.
    const Case cases[] = {
        {32, {10, 20, 30, 40}, {10, 20, 30, 40}},     {24, {10, 20, 30, 40}, {30, 20, 10, 0}},
        {16, {255, 0, 0, 255}, {0x00, 0xF8, 0, 0}},   {15, {255, 0, 0, 255}, {0x00, 0x7C, 0, 0}},
        {15, {255, 255, 255, 0}, {0xFF, 0x7F, 0, 0}}, {8, {255, 0, 0, 255}, {32, 0, 0, 0}},
        {8, {255, 255, 255, 255}, {63, 0, 0, 0}},     {8, {0, 0, 0, 255}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth);
        KW_BaseImage image;
        ASSERT_EQ(image.Allocate(3, 2, c.depth), 0);
        // Pre-filled with 0x55 so that untouched padding can be told apart from written pixels.
        memset(image.Bits(), 0x55, (size_t)image.BytesPerRow() * 2);
        image.Fill(c.colour);
        const int bpp = image.BytesPerPixel();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < bpp; ++k)
                    EXPECT_EQ(image.PixelAddress(x, y)[k], c.expected[k]) << x << "," << y << " byte " << k;
        // Padding at the end of a row is not touched.
        if (image.BytesPerRow() > 3 * bpp) {
            EXPECT_EQ(image.RowAddress(0)[3 * bpp], 0x55);
        }
    }
}

TEST(BaseImage, FillWithZeroColourClears)
{
    // 2- and 3-byte pixels are cleared whatever the alpha says; 4-byte pixels
    // only when alpha is 0 as well.
    const struct {
        int depth;
        rgb_color colour;
        uint8_t expected;
        int byte;
    } cases[] = {
        {16, {0, 0, 0, 255}, 0, 1},
        {24, {0, 0, 0, 255}, 0, 2},
        {32, {0, 0, 0, 0}, 0, 3},
        {32, {0, 0, 0, 255}, 255, 3},
    };
    for (const auto& c : cases) {
        KW_BaseImage image;
        ASSERT_EQ(image.Allocate(4, 3, c.depth), 0);
        memset(image.Bits(), 0x77, (size_t)image.BytesPerRow() * 3);
        image.Fill(c.colour);
        // The last pixel is checked so the whole buffer is known to be covered; byte 0 is a colour
        // byte at every depth.
        EXPECT_EQ(image.PixelAddress(3, 2)[0], 0);
        EXPECT_EQ(image.PixelAddress(3, 2)[c.byte], c.expected) << "depth " << c.depth;
    }
}

TEST(BitmapFillTest, IgnoresMissingPixelsAndOtherSizes)
{
    // A null descriptor, a default one and an odd one over a local array are all ignored; the
    // bytes of the local array must keep their 9s.
    BitmapFill(nullptr, rgb_color{1, 2, 3, 4});
    KW_BitmapInfo none;
    BitmapFill(&none, rgb_color{1, 2, 3, 4});
    uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    KW_BitmapInfo odd{bytes, 1, 1, 48, 6, 8};
    BitmapFill(&odd, rgb_color{1, 2, 3, 4});
    EXPECT_EQ(bytes[0], 9);
}

} // namespace
