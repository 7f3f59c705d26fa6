/*
 * Checks the alpha tables and the single-pixel and whole-bitmap operations of the blend code
 * against hand-worked values or values recomputed here. AlphaMul and AlphaDiv are read directly as
 * 256 x 256 byte tables indexed [alpha][value]. The other tests write pixels through Image32, call
 * one operation, and read the packed words back. Those words hold red in the low byte and alpha in
 * the top byte, as Pack builds them. The noise test reseeds rand so its draws can be replayed and
 * compared.
 */
#include "graphics/kw_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/kw_color.h"

namespace {

// Red goes in bits 0-7, green in 8-15, blue in 16-23 and alpha in 24-31, so Pack(1, 2, 3, 4) is
// 0x04030201.
uint32_t Pack(int r, int g, int b, int a)
{
    return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)g << 8 | (uint32_t)r;
}

// A 32-bit image whose pixels are set from packed words.
struct Image32 {
    KW_BaseImage image;
    // Allocate must return 0 for a 32-bit image, and every pixel is then written with fill, so no
    // byte of the pixels is left undefined.
    Image32(int w, int h, uint32_t fill = 0)
    {
        EXPECT_EQ(image.Allocate(w, h, 32), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, fill);
    }
    KW_BitmapInfo* Info() { return image.BitmapInfo(); }
    // Copies the four bytes through memcpy, so no alignment of the pixel address is assumed.
    uint32_t Get(int x, int y) const
    {
        uint32_t v;
        memcpy(&v, image.PixelAddress(x, y), 4);
        return v;
    }
    void Set(int x, int y, uint32_t v) { memcpy(image.PixelAddress(x, y), &v, 4); }
};

// Row 255 of AlphaMul is the identity, and row 0 is all zero. Row 0 of AlphaDiv is the identity
// instead of a division by zero. Worked values: AlphaMul[128][128] = 16384 / 255 = 64, and
// AlphaDiv[128][64] = (int)(64 * 1.9921875) = 127. AlphaDiv[2][200] = 200 * 127.5 = 25500, which
// clamps to 255.
TEST(AlphaTables, HoldTheirValues)
{
    EXPECT_TRUE(AlphaTablesBuilt);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(AlphaMul[255][v], v);
        EXPECT_EQ(AlphaMul[0][v], 0);
        EXPECT_EQ(AlphaDiv[0][v], v);
    }
    EXPECT_EQ(AlphaMul[128][255], 128);
    EXPECT_EQ(AlphaMul[128][128], 64);
    EXPECT_EQ(AlphaMul[254][1], 0);
    EXPECT_EQ(AlphaDiv[1][1], 255);
    EXPECT_EQ(AlphaDiv[1][0], 0);
    EXPECT_EQ(AlphaDiv[255][200], 200);
    EXPECT_EQ(AlphaDiv[128][64], 127);
    EXPECT_EQ(AlphaDiv[2][200], 255);

    for (int a = 0; a < 256; ++a) {
        for (int v = 0; v < 256; ++v) {
            ASSERT_EQ(AlphaMul[a][v], v * a / 255) << a << "," << v;
            // Row 0 of AlphaDiv is the identity checked above, not a quotient, so the loop skips
            // it.
            if (a == 0)
                continue;
            // Single-precision quotient first, then the truncated product:
            // never above the exact value, at most one below it.
            const float q = 255.0f / (float)a;
            int expected = (int)((float)v * q);
            if (expected > 255)
                expected = 255;
            ASSERT_EQ(AlphaDiv[a][v], expected) << a << "," << v;
            // The exact integer quotient, clamped like the table, bounds the table entry from
            // above, with at most one step of slack below.
            const int exact = std::min(255, v * 255 / a);
            ASSERT_LE(AlphaDiv[a][v], exact);
            ASSERT_GE(AlphaDiv[a][v], exact - 1);
        }
    }
}

// Each product is truncated, so for any weight the two parts sum to at most a + (255 - a) = 255. A
// blend built from complementary rows can therefore be stored in a byte without clamping.
TEST(AlphaTables, BlendsNeverOverflowAByte)
{
    for (int a = 0; a < 256; ++a) {
        const uint8_t* ms = AlphaMul[a];
        const uint8_t* md = AlphaMul[255 - a];
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s)
                ASSERT_LE(md[d] + ms[s], 255) << a << " " << d << " " << s;
    }
}

TEST(AlphaTables, RebuildingKeepsTheContents)
{
    // Static keeps the two 64 KiB copies off the stack.
    static uint8_t mul[256][256], div[256][256];
    memcpy(mul, AlphaMul, sizeof mul);
    memcpy(div, AlphaDiv, sizeof div);
    BuildAlphaTables();
    EXPECT_TRUE(AlphaTablesBuilt);
    EXPECT_EQ(memcmp(mul, AlphaMul, sizeof mul), 0);
    EXPECT_EQ(memcmp(div, AlphaDiv, sizeof div), 0);
}

// Each colour channel is AlphaMul[a][colour] + AlphaMul[255 - a][pixel]. The resulting alpha is
// the sum of the two alphas, clamped at 255. In the last case, 10 * 100 / 255 = 3 plus 10 * 155 /
// 255 = 6 gives 9, and 200 + 100 clamps to 255.
TEST(BlendPixel, ThirtyTwoBits)
{
    struct Case {
        uint32_t pixel, colour, expected;
    };
    const Case cases[] = {
        // Opaque colour replaces the channels and makes the pixel opaque.
        {Pack(1, 2, 3, 0), Pack(200, 100, 50, 255), Pack(200, 100, 50, 255)},
        // Alpha 0 changes nothing.
        {Pack(1, 2, 3, 77), Pack(200, 100, 50, 0), Pack(1, 2, 3, 77)},
        // Half alpha on an opaque pixel stays opaque.
        {Pack(0, 255, 100, 255), Pack(255, 0, 100, 128), Pack(128, 127, 99, 255)},
        // Half alpha on a transparent pixel: alpha 128.
        {Pack(0, 0, 0, 0), Pack(255, 255, 255, 128), Pack(128, 128, 128, 128)},
        // Alpha adds up to at most 255.
        {Pack(10, 10, 10, 200), Pack(10, 10, 10, 100), Pack(9, 9, 9, 255)},
    };
    for (const Case& c : cases) {
        uint32_t p = c.pixel;
        BlendPixel32(&p, c.colour);
        EXPECT_EQ(p, c.expected) << std::hex << c.pixel << " <- " << c.colour;
    }
}

// A 16-bit pixel is widened by shifting each field left (3 for 5-bit fields, 2 for the 6-bit
// green), blended as bytes, and narrowed by the same shifts. The 555 results always have bit 15
// clear.
TEST(BlendPixel, SixteenBits)
{
    struct Case {
        bool is555;
        uint16_t pixel;
        uint32_t colour;
        uint16_t expected;
    };
    const Case cases[] = {
        {false, 0x0000, Pack(255, 0, 0, 255), 0xF800},
        {false, 0xFFFF, Pack(0, 0, 0, 255), 0x0000},
        {false, 0x1234, Pack(255, 255, 255, 0), 0x1234},
        // Widened white is (248, 252, 248); a half blend with black gives
        // (123, 125, 123) -> fields 15, 31, 15.
        {false, 0xFFFF, Pack(0, 0, 0, 128), (15 << 11) | (31 << 5) | 15},
        {true, 0x0000, Pack(255, 0, 0, 255), 0x7C00},
        {true, 0x7FFF, Pack(0, 0, 0, 128), (15 << 10) | (15 << 5) | 15},
        // Bit 15 is always cleared, even when the colour has no weight.
        {true, 0x8000 | 0x1234, Pack(0, 0, 0, 0), 0x1234},
        {true, 0xFFFF, Pack(255, 255, 255, 255), 0x7FFF},
    };
    for (const Case& c : cases) {
        uint16_t p = c.pixel;
        if (c.is555)
            BlendPixel555(&p, c.colour);
        else
            BlendPixel565(&p, c.colour);
        EXPECT_EQ(p, c.expected) << (c.is555 ? "555 " : "565 ") << std::hex << c.pixel;
    }
}

// Passing no colour map and passing the default map must give the same index. So null selects the
// same palette that the expected indexes are drawn from.
TEST(BlendPixel, PaletteIndex)
{
    struct Case {
        uint8_t index;
        uint32_t colour;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, Pack(255, 0, 0, 255), 32},     // black -> red
        {63, Pack(0, 0, 255, 255), 42},    // white -> blue
        {32, Pack(0, 255, 0, 0), 32},      // no weight: the nearest index of its own colour
        {0, Pack(255, 255, 255, 128), 16}, // half white over black: grey 128
    };
    for (const Case& c : cases) {
        uint8_t p = c.index;
        BlendPixel8(&p, c.colour, nullptr);
        EXPECT_EQ(p, c.expected) << int(c.index);
        uint8_t q = c.index;
        BlendPixel8(&q, c.colour, &KW_ColorMap::Default());
        EXPECT_EQ(q, c.expected);
    }
}

// A default-constructed descriptor counts as empty, like a null pointer. Each operation must
// return without touching memory, and sampling it yields 0.
TEST(WholeBitmap, NullOrEmptyDescriptorsAreIgnored)
{
    KW_BitmapInfo none;
    BitmapInvertColors(&none);
    BitmapTint(&none, 0xFF000000);
    BitmapSetAlpha(&none, 3);
    BitmapInvertAlpha(&none);
    BitmapRemapAlpha(&none, 0, 255, 128);
    BitmapUnpremultiply(&none);
    BitmapScaleColors(&none, 2);
    BitmapAddNoise(&none, 10, true);
    BitmapPrepareStatic(nullptr);
    EXPECT_EQ(BitmapSampleBilinear(&none, 0, 0), 0u);
    BitmapInvertColors(nullptr);
    BitmapTint(nullptr, 0xFF000000);
}

// Every row is filled with 9 including its padding, so a write anywhere in the buffer by an
// operation meant only for 32-bit pixels would show.
TEST(WholeBitmap, OtherPixelFormsAreLeftAlone)
{
    // A 3-byte bitmap: the 32-bit-only operations must not touch (or run
    // past) its pixels.
    KW_BaseImage image;
    ASSERT_EQ(image.Allocate(3, 2, 24), 0);
    memset(image.Bits(), 9, (size_t)image.BytesPerRow() * 2);
    KW_BitmapInfo* info = image.BitmapInfo();
    BitmapInvertColors(info);
    BitmapTint(info, Pack(1, 2, 3, 255));
    BitmapSetAlpha(info, 0);
    BitmapInvertAlpha(info);
    BitmapRemapAlpha(info, 255, 0, 255);
    BitmapUnpremultiply(info);
    BitmapScaleColors(info, 0);
    BitmapAddNoise(info, 100, false);
    for (int i = 0; i < image.BytesPerRow() * 2; ++i)
        ASSERT_EQ(image.Bits()[i], 9) << i;
}

TEST(WholeBitmap, InvertColorsSetAndInvertAlpha)
{
    // Inverting colours maps 0, 100 and 255 to 255, 155 and 0 and leaves alpha at 30; inverting
    // alpha then gives 255 - 30 = 225.
    Image32 img(2, 2, Pack(0, 100, 255, 30));
    BitmapInvertColors(img.Info());
    EXPECT_EQ(img.Get(1, 1), Pack(255, 155, 0, 30));
    BitmapInvertAlpha(img.Info());
    EXPECT_EQ(img.Get(0, 1), Pack(255, 155, 0, 225));
    // Only the low byte of the value is used: 0x1FF sets 255 and 256 sets 0.
    BitmapSetAlpha(img.Info(), 0x1FF);
    EXPECT_EQ(img.Get(1, 0), Pack(255, 155, 0, 255));
    BitmapSetAlpha(img.Info(), 256);
    EXPECT_EQ(img.Get(0, 0), Pack(255, 155, 0, 0));
}

TEST(WholeBitmap, Tint)
{
    // Unlike BlendPixel32, tinting keeps each pixel's own alpha (7, then 99) while the colour
    // channels blend by the tint's alpha.
    Image32 img(2, 1, Pack(10, 20, 30, 7));
    BitmapTint(img.Info(), Pack(200, 100, 50, 0));
    EXPECT_EQ(img.Get(0, 0), Pack(10, 20, 30, 7));
    BitmapTint(img.Info(), Pack(200, 100, 50, 255));
    EXPECT_EQ(img.Get(0, 0), Pack(200, 100, 50, 7));
    img.Set(1, 0, Pack(0, 255, 100, 99));
    BitmapTint(img.Info(), Pack(255, 0, 100, 128));
    EXPECT_EQ(img.Get(1, 0), Pack(128, 127, 99, 99));

    struct Case {
        int depth;
        uint16_t pixel;
        uint32_t colour;
        uint16_t expected;
    };
    // For 15-bit pixels, the top bit survives the tint (0x8000 stays set), whereas BlendPixel555
    // clears it.
    const Case cases[] = {
        {16, 0x0000, Pack(255, 0, 0, 255), 0xF800},
        {16, 0xFFFF, Pack(0, 0, 0, 128), (15 << 11) | (31 << 5) | 15},
        {15, 0x0000, Pack(255, 0, 0, 255), 0x7C00},
        {15, 0x8000, Pack(0, 255, 0, 255), 0x8000 | 0x03E0}, // the opacity bit stays
        {15, 0x7FFF, Pack(0, 0, 0, 128), (15 << 10) | (15 << 5) | 15},
        {16, 0x1234, Pack(0, 0, 0, 0), 0x1234},
    };
    for (const Case& c : cases) {
        KW_BaseImage image;
        ASSERT_EQ(image.Allocate(3, 2, c.depth), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                memcpy(image.PixelAddress(x, y), &c.pixel, 2);
        BitmapTint(image.BitmapInfo(), c.colour);
        uint16_t v;
        // Reads the last pixel of the last row, so the operation must have covered the whole
        // buffer.
        memcpy(&v, image.PixelAddress(2, 1), 2);
        EXPECT_EQ(v, c.expected) << "depth " << c.depth << std::hex << " pixel " << c.pixel;
    }
}

TEST(WholeBitmap, RemapAlpha)
{
    // One row holds every alpha 0..255, with fixed colour channels that must never change.
    Image32 img(256, 1);
    auto reset = [&] {
        for (int i = 0; i < 256; ++i)
            img.Set(i, 0, Pack(1, 2, 3, i));
    };
    reset();
    BitmapRemapAlpha(img.Info(), 255, 0, 255);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(img.Get(i, 0), Pack(1, 2, 3, 255 - i)) << i;

    reset();
    // Alphas are rescaled from 0..255 to 0..128 with rounding. For example, 1 * 128 / 255 = 0.502
    // gives 1, and 127 gives 63.75, which rounds to 64.
    BitmapRemapAlpha(img.Info(), 0, 255, 128);
    EXPECT_EQ(img.Get(0, 0) >> 24, 0u);
    EXPECT_EQ(img.Get(1, 0) >> 24, 1u); // 0.502 rounds to 1
    EXPECT_EQ(img.Get(255, 0) >> 24, 128u);
    EXPECT_EQ(img.Get(127, 0) >> 24, 64u); // 63.75
    EXPECT_EQ(img.Get(128, 0) >> 24, 64u); // 64.25

    // Values beyond the range clamp to 0..max.
    reset();
    // (a - 100) / 100 * 255, clamped: 50 falls below and gives 0, 150 gives 127.5 and rounds to
    // 128, and 250 lies past the range and gives 255.
    BitmapRemapAlpha(img.Info(), 100, 200, 255);
    EXPECT_EQ(img.Get(50, 0) >> 24, 0u);
    EXPECT_EQ(img.Get(150, 0) >> 24, 128u); // 127.5 rounds up
    EXPECT_EQ(img.Get(250, 0) >> 24, 255u);

    // An empty range changes nothing.
    reset();
    BitmapRemapAlpha(img.Info(), 10, 10, 255);
    EXPECT_EQ(img.Get(200, 0), Pack(1, 2, 3, 200));
}

TEST(WholeBitmap, UnpremultiplyAndScaleColors)
{
    Image32 img(4, 1);
    img.Set(0, 0, Pack(64, 128, 0, 128));
    img.Set(1, 0, Pack(1, 1, 1, 1));
    img.Set(2, 0, Pack(9, 8, 7, 0));
    img.Set(3, 0, Pack(200, 100, 50, 255));
    // Each channel goes through AlphaDiv[alpha]. For example, 64 at alpha 128 becomes 127 and 128
    // becomes 255. Alpha 1 lifts 1 to 255. Alpha 0 (row 0 is the identity) and alpha 255 leave the
    // pixel as it was.
    BitmapUnpremultiply(img.Info());
    EXPECT_EQ(img.Get(0, 0), Pack(127, 255, 0, 128));
    EXPECT_EQ(img.Get(1, 0), Pack(255, 255, 255, 1));
    EXPECT_EQ(img.Get(2, 0), Pack(9, 8, 7, 0));
    EXPECT_EQ(img.Get(3, 0), Pack(200, 100, 50, 255));

    struct Case {
        float factor;
        uint32_t pixel, expected;
    };
    // Channels are multiplied and rounded half away from zero: 3 * 0.5 = 1.5 gives 2. A factor of
    // -2 acts like 2 here, so 1, 100 and 200 give 2, 200 and 400, which clamps to 255. Alpha is
    // never scaled.
    const Case cases[] = {
        {0.5f, Pack(1, 3, 200, 17), Pack(1, 2, 100, 17)}, // halves round away from zero
        {-2.0f, Pack(1, 100, 200, 5), Pack(2, 200, 255, 5)},
        {0.0f, Pack(1, 100, 200, 5), Pack(0, 0, 0, 5)},
        {1.0f, Pack(1, 100, 255, 5), Pack(1, 100, 255, 5)},
    };
    for (const Case& c : cases) {
        Image32 one(1, 1, c.pixel);
        BitmapScaleColors(one.Info(), c.factor);
        EXPECT_EQ(one.Get(0, 0), c.expected) << c.factor;
    }
}

// Runs of opaque and transparent pixels are skipped eight at a time: a row
// mixing runs of every length with translucent pixels, at widths that do
// and do not fill whole runs, gives what the table gives pixel by pixel.
TEST(WholeBitmap, UnpremultiplyMatchesTheTableAcrossRuns)
{
    // Widths below, at and just past eight, plus multiples and a long ragged row, so runs end both
    // inside and at the row end.
    for (int width : {1, 7, 8, 9, 16, 45}) {
        Image32 img(width, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) {
                // The phase repeats every 23 pixels: 9 opaque, then 5 transparent, then 9 whose
                // alpha varies and may itself land on 0 or 255.
                const int phase = (x + 5 * y) % 23;
                const int a = phase < 9 ? 255 : (phase < 14 ? 0 : (x * 41 + y * 7) % 256);
                img.Set(x, y, Pack((x * 13) % 256, (y * 77 + x) % 256, (x * y * 3) % 256, a));
            }
        }
        Image32 expected(width, 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = img.Get(x, y);
                // The reference picks the AlphaDiv row by the pixel's own alpha, as a per-pixel
                // loop would.
                const uint8_t* d = AlphaDiv[p >> 24];
                expected.Set(x, y, Pack(d[p & 0xFF], d[(p >> 8) & 0xFF], d[(p >> 16) & 0xFF], p >> 24));
            }
        }
        BitmapUnpremultiply(img.Info());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(img.Get(x, y), expected.Get(x, y)) << "width " << width << " at " << x << ", " << y;
    }
}

TEST(WholeBitmap, AddNoise)
{
    // With amount 50 and the mono flag, one offset rand() % 50 - 25 (range -25..24) goes into all
    // three channels. So a grey stays grey within 103..152, and alpha stays 77.
    const uint32_t grey = Pack(128, 128, 128, 77);
    Image32 mono(16, 16, grey);
    srand(1234);
    BitmapAddNoise(mono.Info(), 50, true);
    bool changed = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint32_t p = mono.Get(x, y);
            const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            EXPECT_EQ(r, g);
            EXPECT_EQ(r, b);
            EXPECT_GE(r, 128 - 25);
            EXPECT_LE(r, 128 + 24);
            EXPECT_EQ(p >> 24, 77u);
            changed |= r != 128;
        }
    }
    EXPECT_TRUE(changed);

    // Three draws per pixel in the order red, green, blue; clamped channels.
    Image32 colour(3, 2, Pack(0, 128, 255, 9));
    // Reseeding with the same value replays the draws. The reference takes three per pixel, in row
    // order, each rand() % 40 - 20, and clamps the sum to 0..255.
    srand(99);
    int expected[6][3];
    for (auto& px : expected)
        for (int k = 0; k < 3; ++k)
            px[k] = std::max(0, std::min(255, (k == 0 ? 0 : k == 1 ? 128 : 255) + rand() % 40 - 20));
    srand(99);
    BitmapAddNoise(colour.Info(), 40, false);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(colour.Get(i % 3, i / 3), Pack(expected[i][0], expected[i][1], expected[i][2], 9)) << i;

    // An amount of 1 adds nothing; below 1 does nothing.
    Image32 same(2, 2, grey);
    // With amount 1 the offset is rand() % 1 - 0, so it is always zero. Amounts 0 and -5 return
    // early, so the pixel must be unchanged either way.
    BitmapAddNoise(same.Info(), 1, false);
    BitmapAddNoise(same.Info(), 0, false);
    BitmapAddNoise(same.Info(), -5, true);
    EXPECT_EQ(same.Get(1, 1), grey);
}

TEST(WholeBitmap, PrepareStaticSwapsRedAndBlueOnce)
{
    // Built-in words: alpha, red, green, blue from the top byte down.
    uint32_t words[6] = {0xFF102030, 0x80AABBCC, 0, 0x01020304, 0xFFFFFFFF, 0x00000000};
    // A descriptor over a plain word array whose stride starts unset; after preparing, it must
    // read 3 * 4 = 12.
    KW_BitmapInfo info{reinterpret_cast<uint8_t*>(words), 3, 2, 32, 4, 0};
    // The words are reordered from alpha-red-green-blue (top byte down) into the Pack layout. The
    // second call must not reorder them again.
    BitmapPrepareStatic(&info);
    EXPECT_EQ(info.bytesPerRow, 12);
    EXPECT_EQ(words[0], Pack(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(words[1], Pack(0xAA, 0xBB, 0xCC, 0x80));
    EXPECT_EQ(words[3], Pack(0x02, 0x03, 0x04, 0x01));
    BitmapPrepareStatic(&info);
    EXPECT_EQ(words[0], Pack(0x10, 0x20, 0x30, 0xFF));
}

TEST(WholeBitmap, SampleBilinear)
{
    Image32 img(3, 2);
    img.Set(0, 0, Pack(10, 20, 30, 255));
    img.Set(1, 0, Pack(21, 40, 60, 255));
    img.Set(2, 0, Pack(0, 0, 0, 0));
    img.Set(0, 1, Pack(110, 120, 130, 255));
    img.Set(1, 1, Pack(0, 0, 0, 0));
    img.Set(2, 1, Pack(0, 0, 0, 0));
    const KW_BitmapInfo* info = img.Info();

    // Whole-number coordinates return the pixel itself. Coordinates outside the image clamp to the
    // nearest edge pixel, e.g. y = 7.5 gives row 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(BitmapSampleBilinear(info, (float)x, (float)y), img.Get(x, y)) << x << "," << y;
    EXPECT_EQ(BitmapSampleBilinear(info, -5, -5), img.Get(0, 0));
    EXPECT_EQ(BitmapSampleBilinear(info, -0.5f, 0), img.Get(0, 0));
    EXPECT_EQ(BitmapSampleBilinear(info, 0, 7.5f), img.Get(0, 1));
    // 15.5, 30, 45 round half away from zero.
    EXPECT_EQ(BitmapSampleBilinear(info, 0.5f, 0), Pack(16, 30, 45, 255));
    EXPECT_EQ(BitmapSampleBilinear(info, 0, 0.5f), Pack(60, 70, 80, 255));
    // Fully transparent neighbourhood.
    EXPECT_EQ(BitmapSampleBilinear(info, 2.0f, 0.5f), 0u);
    // Both neighbours of (2.5, 1) are transparent black, so the interpolation yields 0 whatever
    // the weights.
    EXPECT_EQ(BitmapSampleBilinear(info, 2.5f, 1.0f), 0u);
    // Far away or not a number: an edge pixel, no crash.
    EXPECT_EQ(BitmapSampleBilinear(info, 1e30f, -1e30f), img.Get(2, 0));
    (void)BitmapSampleBilinear(info, std::numeric_limits<float>::quiet_NaN(), 0);
}

} // namespace
