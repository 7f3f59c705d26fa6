/*
 * Checks the colour helpers: MakeColor, the packing of rgb_color into 32-, 16-, 15- and 8-bit
 * pixels, RGB to HSL conversion on a 0..255 scale and back, the float KW_ColorVector with its
 * conversions, arithmetic and predicates, and KW_ColorMap. The 8-bit pixels of a map go through an
 * inverse table of 32x32x32 cells, one per colour cut to 5 bits a component, and each cell holds
 * the index nearest its centre. The tests compare that table with a brute-force search. They also
 * check that the process-wide default map comes out whole and the same when eight threads first
 * ask for it together.
 */
#include "foundation/kw_color.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Compares the four byte channels of a colour.
void ExpectRGBA(const rgb_color& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

// The float counterpart, equal to within a few units in the last place.
void ExpectCV(const KW_ColorVector& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// Nearest map colour to the centre of an inverse-table cell, ties going to
// the lower index: the brute-force answer the table must hold.
int BruteNearest(const KW_ColorMap& map, int r, int g, int b)
{
    // Colour words hold red in bits 16-23, green in 8-15 and blue in 0-7. The squared distance
    // uses strict less-than, so among equal distances the first index is kept.
    int best = 0;
    long bestDist = -1;
    for (int n = 0; n < map.Count(); n++) {
        const uint32_t c = map.Colors()[n];
        const long dr = r - long((c >> 16) & 0xFF), dg = g - long((c >> 8) & 0xFF), db = b - long(c & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = n;
        }
    }
    return best;
}

} // namespace

TEST(KW_ColorTest, MakeColorKeepsLowBytes)
{
    // Only the low byte of each int is kept: 300 becomes 44 and -1 becomes 255.
    ExpectRGBA(MakeColor(300, -1, 0, 255), 44, 255, 0, 255);
    ExpectRGBA(MakeColor(1, 2, 3, 4), 1, 2, 3, 4);
    static_assert(sizeof(rgb_color) == 4, "four bytes");
    const rgb_color c = MakeColor(10, 20, 30, 40);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(bytes[0], 10); // memory order r, g, b, a
    EXPECT_EQ(bytes[3], 40);
}

TEST(KW_ColorTest, PixelPacking)
{
    EXPECT_EQ(ColorToPixel15(MakeColor(255, 255, 255, 255)), 0x7FFF);
    EXPECT_EQ(ColorToPixel15(MakeColor(255, 0, 0, 0)), 0x7C00);
    EXPECT_EQ(ColorToPixel15(MakeColor(0, 255, 0, 0)), 0x03E0);
    EXPECT_EQ(ColorToPixel15(MakeColor(0, 0, 255, 0)), 0x001F);
    EXPECT_EQ(ColorToPixel16(MakeColor(255, 0, 0, 0)), 0xF800);
    EXPECT_EQ(ColorToPixel16(MakeColor(0, 255, 0, 0)), 0x07E0);
    EXPECT_EQ(ColorToPixel16(MakeColor(0, 0, 255, 0)), 0x001F);
    // Each component keeps its top bits: 0x84 >> 3 is 0x10, 0x86 >> 2 is 0x21 and 0x08 >> 3 is
    // 0x01, placed at bits 11, 5 and 0.
    EXPECT_EQ(ColorToPixel16(MakeColor(0x84, 0x86, 0x08, 0)), (0x10 << 11) | (0x21 << 5) | 0x01);

    const uint32_t w = ColorToPixel32(MakeColor(1, 2, 3, 4));
    uint8_t bytes[4];
    std::memcpy(bytes, &w, 4);
    // The 32-bit word puts r in its low byte and a in its high byte.
    EXPECT_EQ(w, 0x04030201u);
    if (bytes[0] == 1) { // little-endian host: the bytes lie as in a 32-bit pixel
        EXPECT_EQ(bytes[1], 2);
        EXPECT_EQ(bytes[2], 3);
        EXPECT_EQ(bytes[3], 4);
    }
}

TEST(KW_ColorTest, RGBToHSL)
{
    // Lightness is (max + min) / 2, rounded, so any colour with a 255 and a 0 gives 127.5, stored
    // as 128.
    struct Case {
        int r, g, b;
        int h, s, l;
    } cases[] = {
        {255, 0, 0, 0, 255, 128}, // hue 255 stored as 0
        {0, 0, 255, 170, 255, 128},   {0, 255, 0, 85, 255, 128},
        {255, 255, 0, 43, 255, 128},                                // 42.5 rounds up
        {0, 255, 255, 128, 255, 128},                               // 127.5 rounds up
        {255, 0, 255, 213, 255, 128}, {128, 0, 255, 191, 255, 128}, // each largest component with and without
        {0, 255, 128, 106, 255, 128},                               // the next one at the minimum
        {255, 128, 0, 21, 255, 128},  {128, 128, 128, 0, 0, 128},
        {7, 7, 7, 0, 0, 7},           {0, 0, 0, 0, 0, 0},
        {255, 255, 255, 0, 0, 255},   {64, 32, 32, 0, 85, 48}, // dark: S = d / (max + min)
        {255, 128, 128, 0, 255, 192},                          // light: S = d / (2 - max - min)
    };
    // Traced: 64,32,32 has lightness 48 and saturation 32/96 of 255, which is 85; 255,128,128 has
    // lightness 191.5, rounded to 192, and saturation 127/127, which is 255.
    for (const Case& c : cases) {
        // The outputs start at 99 so that one left unwritten shows up as a failure.
        uint8_t h = 99, s = 99, l = 99;
        RGBToHSL(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(l, c.l) << c.r << "," << c.g << "," << c.b;
    }
    // The colour overload returns h, s and l in r, g and b and passes alpha through.
    ExpectRGBA(RGBToHSL(MakeColor(0, 0, 255, 77)), 170, 255, 128, 77);
}

TEST(KW_ColorTest, HSLToRGB)
{
    struct Case {
        int h, s, l;
        int r, g, b;
    } cases[] = {
        {0, 255, 128, 255, 1, 1}, // lightness 128 is just above one half
        {0, 0, 128, 128, 128, 128}, {170, 255, 128, 1, 1, 255},
        {85, 255, 128, 1, 255, 1},  {255, 255, 128, 255, 1, 1}, // hue 255 counts as 0
        {37, 200, 0, 0, 0, 0},      {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t r = 99, g = 99, b = 99;
        HSLToRGB(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(g, c.g) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(b, c.b) << c.h << "," << c.s << "," << c.l;
    }
    // Full lightness gives white for every hue and saturation.
    for (int h : {0, 17, 128, 254, 255})
        for (int s : {0, 100, 255}) {
            uint8_t r, g, b;
            HSLToRGB(h, s, 255, &r, &g, &b);
            EXPECT_EQ(r, 255);
            EXPECT_EQ(g, 255);
            EXPECT_EQ(b, 255);
        }
    ExpectRGBA(HSLToRGB(MakeColor(0, 0, 128, 9)), 128, 128, 128, 9);
}

TEST(KW_ColorTest, HSLRoundTripStaysClose)
{
    // Steps of 17 give 16 values a component (0, 17, ..., 255), 4,096 colours in all.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                uint8_t h, s, l, r2, g2, b2;
                RGBToHSL(r, g, b, &h, &s, &l);
                HSLToRGB(h, s, l, &r2, &g2, &b2);
                // Three byte quantisations: a few units of error at most.
                EXPECT_NEAR(r2, r, 6) << r << "," << g << "," << b;
                EXPECT_NEAR(g2, g, 6) << r << "," << g << "," << b;
                EXPECT_NEAR(b2, b, 6) << r << "," << g << "," << b;
            }
}

TEST(KW_ColorVectorTest, ConstructionAndConversion)
{
    // The default is opaque white, and the three-float form sets alpha to 1. From bytes, each
    // channel is divided by 255, so 51 and 102 give 0.2 and 0.4.
    ExpectCV(KW_ColorVector(), 1, 1, 1, 1);
    ExpectCV(KW_ColorVector(0.1f, 0.2f, 0.3f), 0.1f, 0.2f, 0.3f, 1);
    ExpectCV(KW_ColorVector(MakeColor(255, 0, 51, 102)), 1, 0, 0.2f, 0.4f);
    KW_ColorVector c;
    c.Set(0.5f, 0.5f, 0.5f, 0.5f);
    c.Set(0.1f, 0.2f, 0.3f);
    ExpectCV(c, 0.1f, 0.2f, 0.3f, 1);

    // Conversion to bytes clamps each channel to 0..1 and rounds: 0.5 gives 128, -1 gives 0 and 2
    // gives 255.
    ExpectRGBA(KW_ColorVector(0.5f, -1, 2, 1).AsColorStruct(), 128, 0, 255, 255);
    const rgb_color converted = KW_ColorVector(0, 1, 0.2f, 0.0f);
    ExpectRGBA(converted, 0, 255, 51, 0);
    // Alpha 0.5 becomes 0x80 in the top byte of the 32-bit pixel. The 16- and 15-bit forms drop
    // alpha and clamp blue 2 to 0x1F, and 8-bit red is index 32, as in the default map.
    EXPECT_EQ(KW_ColorVector(1, 0, 0, 0.5f).AsPixel32(), 0x800000FFu);
    EXPECT_EQ(KW_ColorVector(1, 0, 0, 0.5f).AsPixel16(), 0xF800);
    EXPECT_EQ(KW_ColorVector(0, 0, 2, 0.5f).AsPixel15(), 0x001F);
    EXPECT_EQ(KW_ColorVector(1, 0, 0, 1).AsPixel8(), 32);
}

TEST(KW_ColorVectorTest, ArithmeticLeavesAlphaAlone)
{
    const KW_ColorVector half(0.5f, 0.5f, 0.5f, 0.2f);
    const KW_ColorVector one(1, 1, 1, 1);
    // Every binary operator keeps the alpha of its left vector, or of the vector itself when the
    // other side is a float.
    ExpectCV(half + one, 1.5f, 1.5f, 1.5f, 0.2f);
    ExpectCV(one - half, 0.5f, 0.5f, 0.5f, 1);
    ExpectCV(half * KW_ColorVector(2, 4, 0, 0), 1, 2, 0, 0.2f);
    ExpectCV(half * 4.0f, 2, 2, 2, 0.2f);
    ExpectCV(2.0f * half, 1, 1, 1, 0.2f);
    ExpectCV(half / 0.5f, 1, 1, 1, 0.2f);

    // Traced: 0.5 plus one is 1.5 in each channel; taking 0.5 from red gives (1,1.5,1.5); times
    // (2,1,1) gives (2,1.5,1.5); times 2 gives (4,3,3); over 4 gives (1,0.75,0.75). Alpha stays
    // 0.2 throughout.
    KW_ColorVector c = half;
    c += one;
    c -= KW_ColorVector(0.5f, 0, 0, 0);
    c *= KW_ColorVector(2, 1, 1, 0);
    c *= 2.0f;
    c /= 4.0f;
    ExpectCV(c, 1, 0.75f, 0.75f, 0.2f);
    // c becomes (2,1.75,1.75) before copy is taken from it.
    KW_ColorVector copy = (c += one);
    copy.r = 42; // a copy: c is untouched
    EXPECT_FLOAT_EQ(c.r, 2);
    EXPECT_FLOAT_EQ(copy.g, 1.75f);
}

TEST(KW_ColorVectorTest, Predicates)
{
    // IsWhite allows a tolerance somewhere between 5e-7 and 0.01.
    EXPECT_TRUE(KW_ColorVector(1, 1, 0.9999995f).IsWhite());
    EXPECT_FALSE(KW_ColorVector(1, 1, 0.99f).IsWhite());
    EXPECT_TRUE(KW_ColorVector(0, 0, 0, 0).IsBlack());
    EXPECT_FALSE(KW_ColorVector(0, 0, 0.001f).IsBlack());
    EXPECT_TRUE(KW_ColorVector(0, 0, 0, 1).IsOpaque());
    EXPECT_FALSE(KW_ColorVector(0, 0, 0, 0.99f).IsOpaque());
    EXPECT_TRUE(KW_ColorVector(1, 1, 1, 0).IsTransparent());
    EXPECT_FALSE(KW_ColorVector(1, 1, 1, 0.01f).IsTransparent());

    KW_ColorVector c(3, 0, 4, 0.25f);
    EXPECT_FLOAT_EQ(c.Mag(), 5); // alpha not counted
    EXPECT_FLOAT_EQ(c.SquaredMag(), 25);
    c.Set(1.5f, -0.5f, 0.25f, 2);
    // Normalize clamps every component into 0..1, alpha included: 1.5 becomes 1, -0.5 becomes 0
    // and 2 becomes 1.
    c.Normalize();
    ExpectCV(c, 1, 0, 0.25f, 1);
    c.Set(0.25f, 1, 0, 0.3f);
    // Invert takes 1 minus each colour component and keeps alpha.
    c.Invert();
    ExpectCV(c, 0.75f, 0, 1, 0.3f);
}

TEST(KW_ColorMapTest, EmptyMap)
{
    KW_ColorMap map;
    EXPECT_FALSE(map.IsValid());
    // With no colours, NearestIndex answers 0, GetTables answers -5 and the exported colour map is
    // empty.
    EXPECT_EQ(map.NearestIndex(255, 0, 0), 0);
    KW_ColorMapTables t;
    EXPECT_EQ(map.GetTables(t), -5);
    EXPECT_EQ(map.GdkCmap()->n_colors, 0);
    EXPECT_EQ(map.Self(), &map);
}

TEST(KW_ColorMapTest, StandardColors)
{
    KW_ColorMap map;
    // The standard 256 colours come without the inverse table, so NearestIndex has nothing to look
    // up and answers 0.
    EXPECT_EQ(map.SetStandardColors(false), 0);
    EXPECT_TRUE(map.IsValid());
    ASSERT_EQ(map.Count(), 256);
    EXPECT_EQ(map.InverseTable(), nullptr);
    EXPECT_EQ(map.NearestIndex(255, 0, 0), 0); // no inverse table
    struct Case {
        int index;
        uint32_t color;
    } cases[] = {{0, 0xFF000000},   {31, 0xFFF8F8F8},  {32, 0xFFFF0000},  {41, 0xFF1E0000},
                 {42, 0xFF0000FF},  {52, 0xFF00FF00},  {62, 0xFF339800},  {63, 0xFFFFFFFF},
                 {152, 0xFF0086E6}, {189, 0xFF13AFFF}, {229, 0xFF46E3FF}, {255, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.Colors()[c.index], c.color) << c.index;
        // The exported map holds the same colour words.
        EXPECT_EQ(map.GdkCmap()->colors[c.index], c.color) << c.index;
    }
    EXPECT_EQ(map.GdkCmap()->n_colors, 256);
    KW_ColorMapTables t;
    EXPECT_EQ(map.GetTables(t), 0);
    EXPECT_EQ(t.count, 256);
    EXPECT_EQ(t.colors, map.Colors());
    EXPECT_EQ(t.inverse, nullptr);

    // Clear drops the colours, and the exported count with them.
    map.Clear();
    EXPECT_FALSE(map.IsValid());
    EXPECT_EQ(map.GdkCmap()->n_colors, 0);
}

TEST(KW_ColorMapTest, NearestIndex)
{
    // The default map comes with its inverse table already built.
    const KW_ColorMap& map = KW_ColorMap::Default();
    ASSERT_TRUE(map.IsValid());
    ASSERT_NE(map.InverseTable(), nullptr);
    struct Case {
        int r, g, b, index;
    } cases[] = {
        {255, 0, 0, 32},     {0, 0, 255, 42}, {0, 255, 0, 52},
        {128, 128, 128, 16}, {0, 0, 0, 0}, // tie with index 1: the lower index wins
        {255, 255, 255, 63},               // tie with index 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.NearestIndex(c.r, c.g, c.b), c.index) << c.r << "," << c.g << "," << c.b;
        // ColorToPixel8 goes through the default map and must agree with it.
        EXPECT_EQ(ColorToPixel8(MakeColor(c.r, c.g, c.b, 255)), c.index);
    }
    // The cell of a colour: blue most significant, 5 bits a component.
    EXPECT_EQ(map.NearestIndex(7, 7, 7), map.InverseTable()[0]);
    // The cell index is (b>>3)*1024 + (g>>3)*32 + (r>>3). So 8 in red, green or blue moves to cell
    // 1, 32 or 1024, and 7,7,7 stays in cell 0.
    EXPECT_EQ(map.NearestIndex(8, 0, 0), map.InverseTable()[1]);
    EXPECT_EQ(map.NearestIndex(0, 8, 0), map.InverseTable()[32]);
    EXPECT_EQ(map.NearestIndex(0, 0, 8), map.InverseTable()[1024]);
}

TEST(KW_ColorMapTest, InverseTableMatchesBruteForce)
{
    const KW_ColorMap& map = KW_ColorMap::Default();
    const uint8_t* table = map.InverseTable();
    ASSERT_NE(table, nullptr);
    int mismatches = 0;
    for (int i = 0; i < 32; i++)
        for (int j = 0; j < 32; j++)
            for (int k = 0; k < 32; k++) {
                // Cell centres lie at 8k + 4 in each component, with i as blue, j as green and k
                // as red, matching the cell index.
                const int expected = BruteNearest(map, 8 * k + 4, 8 * j + 4, 8 * i + 4);
                // Every mismatch is counted, but only the first nine are reported.
                if (table[i * 1024 + j * 32 + k] != expected && ++mismatches < 10)
                    ADD_FAILURE() << "cell " << i << "," << j << "," << k << ": "
                                  << int(table[i * 1024 + j * 32 + k]) << " instead of " << expected;
            }
    EXPECT_EQ(mismatches, 0);
}

namespace {

// Child-process body: 0 when every thread saw the same, complete map.
int ConcurrentFirstUseOfDefault()
{
    // One slot per thread, so no two threads write the same element; the joins finish before any
    // slot is read.
    std::vector<const KW_ColorMap*> seen(8, nullptr);
    std::vector<int> red(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&seen, &red, t] {
            // All eight threads race to the first call of Default(), then use the map at once
            // through ColorToPixel8.
            seen[t] = &KW_ColorMap::Default();
            red[t] = ColorToPixel8(MakeColor(255, 0, 0, 255));
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 8; t++)
        if (seen[t] != seen[0] || red[t] != 32)
            return 1;
    return 0;
}

} // namespace

TEST(KW_ColorMapTest, ConcurrentFirstUseOfDefault)
{
    // A fresh process, where the global map has not been built yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the body in a freshly started copy of the test binary, and the
    // child's exit code is the body's result.
    EXPECT_EXIT(std::exit(ConcurrentFirstUseOfDefault()), ::testing::ExitedWithCode(0), "");
}
