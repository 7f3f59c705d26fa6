// Fonts: the built-in bitmap fonts, glyph blending into every pixel form,
// FreeType fonts (DejaVu Sans) and their conversion, locking and the source
// writer.
#include "graphics/kw_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/kw_color.h"
#include "graphics/kw_blend.h"
#include "tests/test_support/temp_folder.h"

namespace {

// Path of the DejaVu Sans file that every FreeType test opens; those tests fail at their first
// ASSERT when the file is not installed there.
const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// floor(v * a / 255), computed here independently of the alpha tables.
int Mul(int a, int v)
{
    // Integer division truncates, so Mul(128, 200) is 25600 / 255 = 100.39, giving 100; the
    // expected blend values are built from two such products, the colour weighted by coverage plus
    // the background weighted by 255 minus coverage.
    return v * a / 255;
}

// A pixel buffer with guard bytes around it, so writes outside are seen.
struct Canvas {
    // Guard bytes placed both before and after the pixel rows; a clipped draw must leave all of
    // them at the fill value.
    static constexpr int kGuard = 64;
    std::vector<uint8_t> bytes;
    KW_BitmapInfo info;

    // Sets up a row-padded buffer of the given depth, with every byte, guards and row padding
    // included, set to fill, and points info.bits just past the leading guard.
    Canvas(int width, int height, int depth, uint8_t fill = 0)
    {
        // Bytes per pixel indexed by depth: 8 gives 1, 15 and 16 give 2, 24 gives 3 and 32 gives
        // 4; any other depth gives 0.
        static const int kBpp[33] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 2,
                                     0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4};
        info.width = width;
        info.height = height;
        info.depth = depth;
        info.bytesPerPixel = kBpp[depth];
        // Rows are padded up to a multiple of four bytes: a 5 pixel row at depth 16 takes 10
        // bytes, padded to 12, and at depth 24 takes 15, padded to 16.
        info.bytesPerRow = (width * info.bytesPerPixel + 3) & ~3;
        bytes.assign((size_t)info.bytesPerRow * height + 2 * kGuard, fill);
        info.bits = bytes.data() + kGuard;
    }
    // Address of pixel (x, y) inside the padded rows, with no bounds check; only coordinates
    // inside width and height stay off the guards.
    uint8_t* Pixel(int x, int y) { return info.bits + y * info.bytesPerRow + x * info.bytesPerPixel; }
    // Reads a 32-bit pixel through memcpy, so the address needs no particular alignment.
    uint32_t Px32(int x, int y)
    {
        uint32_t v;
        memcpy(&v, Pixel(x, y), 4);
        return v;
    }
    uint16_t Px16(int x, int y)
    {
        uint16_t v;
        memcpy(&v, Pixel(x, y), 2);
        return v;
    }
    // Checks only the two guard areas, the first and last kGuard bytes, against fill; row padding
    // inside the buffer is not checked.
    bool GuardsIntact(uint8_t fill = 0) const
    {
        for (int i = 0; i < kGuard; i++) {
            if (bytes[i] != fill || bytes[bytes.size() - 1 - i] != fill)
                return false;
        }
        return true;
    }
};

// Lets FontPtr own the fonts returned by BuiltInFont, OpenFontFile and ToBitmapFont, so each test
// deletes them when it returns.
struct FontDeleter {
    void operator()(KW_Font* f) const { delete f; }
};
using FontPtr = std::unique_ptr<KW_Font, FontDeleter>;

class FontTest : public ::testing::Test {
protected:
    // Runs once before the suite: blending reads the alpha tables and OpenFontFile needs FreeType
    // started, and a nonzero result from KW_InitFreeType fails the setup.
    static void SetUpTestSuite()
    {
        BuildAlphaTables();
        ASSERT_EQ(0, KW_InitFreeType());
    }
};

// ---------------------------------------------------------------------------
// Built-in fonts

TEST_F(FontTest, BuiltInFontsHaveTheirStripSizesAndConsistentTables)
{
    // Expected strip width, glyph height and base height for each of the six built-in font
    // indexes; the first three are 15 rows high and the last three 18.
    struct Case {
        int index;
        int stripWidth, height, baseHeight;
    };
    const Case cases[] = {
        {0, 1522, 15, 11}, {1, 1689, 15, 11}, {2, 1768, 15, 11},
        {3, 1820, 18, 13}, {4, 2011, 18, 13}, {5, 2048, 18, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        FontPtr font(KW_Font::BuiltInFont(c.index));
        ASSERT_TRUE(font);
        EXPECT_EQ(KW_Font::kBitmapFont, font->Kind());
        // Built-in fonts borrow static tables: OwnsTables is false and Face is null, unlike fonts
        // made by ToBitmapFont.
        EXPECT_FALSE(font->OwnsTables());
        EXPECT_EQ(nullptr, font->Face());
        EXPECT_EQ(c.stripWidth, font->StripWidth());
        EXPECT_EQ(c.height, font->Height());
        EXPECT_EQ(c.baseHeight, font->BaseHeight());
        EXPECT_EQ(c.height, font->LineHeight());
        EXPECT_EQ(c.baseHeight, font->Ascent());
        EXPECT_STREQ("Bitmap Font", font->Name().Text());

        // Offsets are the running sum of the widths, which add up to the strip.
        int sum = 0;
        // Walks all 256 codes: each code's offset must equal the sum of the widths of every code
        // before it, and every width is at least 1, so no two glyphs share columns of the strip.
        for (int code = 0; code < 256; code++) {
            ASSERT_EQ(sum, font->CharOffset((uint8_t)code)) << "code " << code;
            ASSERT_GE(font->CharWidth((uint8_t)code), 1) << "code " << code;
            sum += font->CharWidth((uint8_t)code);
        }
        EXPECT_EQ(c.stripWidth, sum);

        // Every visible character has ink in its part of the strip; the space
        // has none.
        auto ink = [&](int code) {
            // Sums the coverage of one glyph's columns across every row of the strip, which is
            // stored row by row with StripWidth bytes in each row.
            int total = 0;
            for (int y = 0; y < font->Height(); y++)
                for (int x = 0; x < font->CharWidth((uint8_t)code); x++)
                    total += font->Strip()[y * font->StripWidth() + font->CharOffset((uint8_t)code) + x];
            return total;
        };
        for (int code = 33; code < 256; code++) {
            // Codes 127 to 160 are skipped; ink is required only from 33 to 126 and from 161 to
            // 255.
            if (code >= 127 && code < 161)
                continue;
            EXPECT_GT(ink(code), 0) << "code " << code;
        }
        EXPECT_EQ(0, ink(' '));
    }
}

TEST_F(FontTest, BuiltInFontsHaveTheTellingMetrics)
{
    struct Case {
        int index;
        int code;
        // A value of -1 in any of the three fields leaves that metric unchecked.
        int width, advance, delta; // -1: not fixed
    };
    // Width is the number of columns in the strip, advance is how far the pen moves, and delta is
    // the column offset from the pen at which the glyph is drawn: 'W' in font 0 is 9 columns drawn
    // one column right of the pen, and the pen then moves 11.
    const Case cases[] = {
        {0, ' ', 1, 4, -1}, {0, 'A', 8, 8, 0},   {0, 'W', 9, 11, 1}, {0, 'i', 1, 3, 1},
        {0, '0', 5, 7, 1},  {3, ' ', -1, 5, -1}, {3, 'A', 9, 9, -1}, {3, 'W', 13, 13, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.index << " code " << c.code);
        FontPtr font(KW_Font::BuiltInFont(c.index));
        if (c.width >= 0) {
            EXPECT_EQ(c.width, font->CharWidth((uint8_t)c.code));
        }
        if (c.advance >= 0) {
            EXPECT_EQ(c.advance, font->CharAdvance((uint8_t)c.code));
        }
        if (c.delta >= 0) {
            EXPECT_EQ(c.delta, font->CharDelta((uint8_t)c.code));
        }
    }
    // The control codes of the small regular font show an 8 columns wide box.
    FontPtr small(KW_Font::BuiltInFont(0));
    // Codes 0 to 31 and 128 to 159 of font 0 share one glyph: 8 columns wide, drawn one column
    // right of the pen, with an advance of 11.
    for (int code = 0; code < 160; code++) {
        if (code >= 32 && code < 128)
            continue;
        SCOPED_TRACE(code);
        EXPECT_EQ(8, small->CharWidth((uint8_t)code));
        EXPECT_EQ(11, small->CharAdvance((uint8_t)code));
        EXPECT_EQ(1, small->CharDelta((uint8_t)code));
    }
}

TEST_F(FontTest, IndexesOutsideTheTableGiveTheSmallRegularFont)
{
    FontPtr regular(KW_Font::BuiltInFont(0));
    // Negative indexes and indexes of 6 and above all fall back to font 0; the check compares
    // strip pointers, so the fallback returns the same table, not a copy of it.
    for (int index : {-1, 6, 9, 1000}) {
        FontPtr font(KW_Font::BuiltInFont(index));
        EXPECT_EQ(regular->Strip(), font->Strip()) << index;
        EXPECT_EQ(1522, font->StripWidth()) << index;
    }
    // The other five are distinct fonts.
    for (int index = 1; index < 6; index++) {
        FontPtr font(KW_Font::BuiltInFont(index));
        // Each of the indexes 1 to 5 points at a strip of its own.
        EXPECT_NE(regular->Strip(), font->Strip()) << index;
    }
}

// ---------------------------------------------------------------------------
// Measuring

TEST_F(FontTest, BitmapStringWidthSumsAdvancesAndCountsTabAsFourSpaces)
{
    FontPtr font(KW_Font::BuiltInFont(0));
    // StringWidth adds one advance per byte, and a tab adds four space advances in place of its
    // own.
    const int a = font->CharAdvance('a'), b = font->CharAdvance('b'), space = font->CharAdvance(' ');
    EXPECT_EQ(a + 4 * space + b, font->StringWidth("a\tb"));
    EXPECT_EQ(0, font->StringWidth(""));
    EXPECT_EQ(0, font->StringWidth(nullptr));
    // 8 + 11 + 3 are the advances of 'A', 'W' and 'i' checked in the metrics test above.
    EXPECT_EQ(8 + 11 + 3, font->StringWidth("AWi"));
    // Bytes above 127 index the tables too.
    EXPECT_EQ(font->CharAdvance(0xE9), font->StringWidth("\xE9"));
}

TEST_F(FontTest, EmptyFontAnswersOneAndDrawsNothing)
{
    // A default-constructed font is of the empty kind: every measurement gives 1, the name is a
    // placeholder, there is no face and it cannot be converted.
    KW_Font font;
    EXPECT_EQ(KW_Font::kEmptyFont, font.Kind());
    EXPECT_EQ(1, font.StringWidth("abc"));
    EXPECT_EQ(1, font.LineHeight());
    EXPECT_EQ(1, font.Ascent());
    EXPECT_STREQ("<Unknown Font>", font.Name().Text());
    EXPECT_EQ(nullptr, font.Face());
    EXPECT_EQ(nullptr, font.ToBitmapFont());
    // The size setters change nothing here; the calls only have to return normally.
    font.SetPixelSize(20); // nothing for other kinds
    font.SetCharSize(10, 96);

    // Every byte, guards included, starts at 0x11, so any write by DrawString would show.
    Canvas canvas(16, 16, 32, 0x11);
    const rgb_color white = MakeColor(255, 255, 255, 255);
    font.DrawString(&canvas.info, "abc", 0, 10, &white);
    for (uint8_t v : canvas.bytes)
        ASSERT_EQ(0x11, v);
}

// ---------------------------------------------------------------------------
// Glyph blending

// A 5 x 2 mask: coverage 0, 128, 255, 64, 200 / 255, 0, 1, 254, 128.
const uint8_t kMask[10] = {0, 128, 255, 64, 200, 255, 0, 1, 254, 128};

// Wraps kMask as an 8-bit glyph; bytesPerRow equals the width, so the two rows sit back to back.
KW_BitmapInfo MaskInfo()
{
    KW_BitmapInfo glyph;
    glyph.bits = const_cast<uint8_t*>(kMask);
    glyph.width = 5;
    glyph.height = 2;
    glyph.depth = 8;
    glyph.bytesPerPixel = 1;
    glyph.bytesPerRow = 5;
    return glyph;
}

// For a 32-bit target, coverage 0 leaves the pixel unchanged, coverage 255 writes the colour with
// alpha 255, and any other coverage blends each colour byte and writes the coverage itself into
// byte 3.
TEST_F(FontTest, GlyphBlendsInto32BitPixelsAndSetsAlphaToCoverage)
{
    const rgb_color colour = MakeColor(200, 100, 50, 255);
    Canvas canvas(5, 2, 32);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 5; x++) {
            uint8_t* p = canvas.Pixel(x, y);
            p[0] = 10;
            p[1] = 20;
            p[2] = 30;
            p[3] = 77;
        }
    KW_BitmapInfo glyph = MaskInfo();
    // The colour's first component lands in byte 0: coverage 128 gives Mul(128, 200) + Mul(127,
    // 10) = 100 + 4 = 104 there.
    KW_Font::DrawGlyph(&glyph, &canvas.info, 0, 0, &colour);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 5; x++) {
            const int a = kMask[y * 5 + x];
            const uint8_t* p = canvas.Pixel(x, y);
            SCOPED_TRACE(testing::Message() << "coverage " << a);
            if (a == 0) {
                EXPECT_EQ(10, p[0]);
                EXPECT_EQ(20, p[1]);
                EXPECT_EQ(30, p[2]);
                EXPECT_EQ(77, p[3]);
            } else if (a == 255) {
                EXPECT_EQ(200, p[0]);
                EXPECT_EQ(100, p[1]);
                EXPECT_EQ(50, p[2]);
                EXPECT_EQ(255, p[3]);
            } else {
                EXPECT_EQ(Mul(a, 200) + Mul(255 - a, 10), p[0]);
                EXPECT_EQ(Mul(a, 100) + Mul(255 - a, 20), p[1]);
                EXPECT_EQ(Mul(a, 50) + Mul(255 - a, 30), p[2]);
                // With coverage 128 the alpha byte becomes 128, even though it held 77 before.
                EXPECT_EQ(a, p[3]); // the coverage, whatever the alpha was
            }
        }
    }
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST_F(FontTest, GlyphBlendsIntoPackedSixteenAndFifteenBitPixels)
{
    const rgb_color colour = MakeColor(200, 100, 50, 255);
    // Unpacked with the 5-6-5 lambdas this background is red 88, green 76 and blue 88; the lambdas
    // only shift the fields into place and do not copy the high bits down into the low ones.
    const uint16_t background = 0x5A6B; // arbitrary bits in every field
    struct Form {
        int depth;
        int (*red)(int), (*green)(int), (*blue)(int);
        int (*pack)(int, int, int);
    };
    // Each form gives the unpack lambdas for a depth and the packing that the blended result must
    // match: 16-bit is 5-6-5 with red in the high bits, 15-bit is 5-5-5 with the top bit left
    // clear.
    const Form forms[] = {
        {16, [](int p) { return (p >> 11) << 3; }, [](int p) { return (p >> 3) & 0xFC; },
         [](int p) { return (p << 3) & 0xF8; },
         [](int r, int g, int b) { return ((r << 8) & 0xF800) | ((g << 3) & 0x7E0) | ((b >> 3) & 0x1F); }},
        {15, [](int p) { return (p >> 7) & 0xF8; }, [](int p) { return (p >> 2) & 0xF8; },
         [](int p) { return (p << 3) & 0xF8; },
         [](int r, int g, int b) { return ((r << 7) & 0x7C00) | ((g << 2) & 0x3E0) | ((b >> 3) & 0x1F); }},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.depth);
        Canvas canvas(5, 2, f.depth);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 5; x++)
                memcpy(canvas.Pixel(x, y), &background, 2);
        KW_BitmapInfo glyph = MaskInfo();
        KW_Font::DrawGlyph(&glyph, &canvas.info, 0, 0, &colour);
        for (int i = 0; i < 10; i++) {
            const int a = kMask[i];
            int expected = background;
            if (a == 255) {
                // Full coverage is packed straight from the colour; at depth 16, pack(200, 100,
                // 50) gives 0xC800 | 0x320 | 6 = 0xCB26.
                expected = f.pack(200, 100, 50);
            } else if (a > 0) {
                // Partial coverage blends against the background taken apart field by field, then
                // packs the result, truncating the low bits of each channel.
                expected = f.pack(Mul(a, 200) + Mul(255 - a, f.red(background)),
                                  Mul(a, 100) + Mul(255 - a, f.green(background)),
                                  Mul(a, 50) + Mul(255 - a, f.blue(background)));
            }
            EXPECT_EQ(expected, canvas.Px16(i % 5, i / 5)) << "coverage " << a;
        }
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST_F(FontTest, GlyphBlendsPaletteColoursInto8BitPixels)
{
    const KW_ColorMap& map = KW_ColorMap::Default();
    const rgb_color colour = MakeColor(200, 100, 50, 255);
    // The background is the palette entry nearest pure blue, and its true colour is read back from
    // the map to serve as the blend source.
    const uint8_t background = map.NearestIndex(0, 0, 255);
    const uint32_t bg = map.Colors()[background];
    Canvas canvas(5, 2, 8, background);
    KW_BitmapInfo glyph = MaskInfo();
    KW_Font::DrawGlyph(&glyph, &canvas.info, 0, 0, &colour);
    for (int i = 0; i < 10; i++) {
        const int a = kMask[i];
        int expected = background;
        if (a == 255) {
            // Full coverage writes the nearest palette entry to the colour rather than going
            // through the inverse table.
            expected = map.NearestIndex(200, 100, 50);
        } else if (a > 0) {
            const int r = Mul(a, 200) + Mul(255 - a, (bg >> 16) & 0xFF);
            const int g = Mul(a, 100) + Mul(255 - a, (bg >> 8) & 0xFF);
            const int b = Mul(a, 50) + Mul(255 - a, bg & 0xFF);
            // Partial coverage blends in RGB and then looks up the inverse table with 5 bits per
            // channel, blue highest: index = (b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3).
            expected = map.InverseTable()[(b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3)];
        }
        EXPECT_EQ(expected, *canvas.Pixel(i % 5, i / 5)) << "coverage " << a;
    }
    // The guards of this canvas were filled with the background index, so they are checked against
    // that value.
    EXPECT_TRUE(canvas.GuardsIntact(background));
}

TEST_F(FontTest, GlyphLeaves24BitTargetsAlone)
{
    const rgb_color colour = MakeColor(200, 100, 50, 255);
    // At depth 24 DrawGlyph writes nothing: every byte keeps its 0x33.
    Canvas canvas(5, 2, 24, 0x33);
    KW_BitmapInfo glyph = MaskInfo();
    KW_Font::DrawGlyph(&glyph, &canvas.info, 0, 0, &colour);
    for (uint8_t v : canvas.bytes)
        ASSERT_EQ(0x33, v);
}

TEST_F(FontTest, GlyphIsClippedToTheTarget)
{
    // A 6 x 4 mask whose every pixel is full coverage, drawn in white into a
    // 4 x 3 black 32-bit target: the red byte shows which pixels were drawn.
    std::vector<uint8_t> full(24, 255);
    // A fully covered 6 x 4 glyph, so any target pixel it reaches turns fully white.
    KW_BitmapInfo glyph;
    glyph.bits = full.data();
    glyph.width = 6;
    glyph.height = 4;
    glyph.depth = 8;
    glyph.bytesPerPixel = 1;
    glyph.bytesPerRow = 6;
    const rgb_color white = MakeColor(255, 255, 255, 255);
    struct Case {
        int x, y;
        const char* drawn; // rows of the 4 x 3 target, '#' drawn
    };
    // At (2, 1) only target columns 2 and 3 of rows 1 and 2 are covered; at (-3, 0) glyph columns
    // 3 to 5 land on target columns 0 to 2; at (-5, -3) only the glyph's last column of its last
    // row reaches (0, 0); at (-6, 0), (0, -4), (4, 0) and (0, 3) the glyph misses the target
    // altogether.
    const Case cases[] = {
        {0, 0, "####|####|####"},   {2, 1, "....|..##|..##"},  {-3, 0, "###.|###.|###."},
        {-5, -3, "#...|....|...."}, {-6, 0, "....|....|...."}, {0, -4, "....|....|...."},
        {4, 0, "....|....|...."},   {0, 3, "....|....|...."},  {3, 2, "....|....|...#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
        Canvas canvas(4, 3, 32);
        KW_Font::DrawGlyph(&glyph, &canvas.info, c.x, c.y, &white);
        std::string drawn;
        for (int y = 0; y < 3; y++) {
            if (y)
                drawn += '|';
            for (int x = 0; x < 4; x++)
                drawn += canvas.Pixel(x, y)[0] ? '#' : '.';
        }
        EXPECT_EQ(c.drawn, drawn);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST_F(FontTest, GlyphDrawnLeftOfTheTargetShowsFromItsFourthColumn)
{
    // A coverage ramp, so each target pixel shows which glyph column was drawn into it.
    const uint8_t ramp[6] = {10, 20, 30, 40, 50, 60};
    KW_BitmapInfo glyph;
    glyph.bits = const_cast<uint8_t*>(ramp);
    glyph.width = 6;
    glyph.height = 1;
    glyph.depth = 8;
    glyph.bytesPerPixel = 1;
    glyph.bytesPerRow = 6;
    const rgb_color white = MakeColor(255, 255, 255, 255);
    Canvas canvas(8, 1, 32);
    // At x = -3 the first three glyph columns are cut off: glyph columns 3, 4 and 5 (coverage 40,
    // 50, 60) land on target columns 0 to 2, and target column 3 stays untouched.
    KW_Font::DrawGlyph(&glyph, &canvas.info, -3, 0, &white);
    // White over black gives each pixel's coverage in its colour bytes.
    EXPECT_EQ(40, canvas.Pixel(0, 0)[0]);
    EXPECT_EQ(50, canvas.Pixel(1, 0)[0]);
    EXPECT_EQ(60, canvas.Pixel(2, 0)[0]);
    EXPECT_EQ(0, canvas.Pixel(3, 0)[0]);
}

// ---------------------------------------------------------------------------
// Drawing strings with a bitmap font

TEST_F(FontTest, BitmapDrawStringCopiesTheStripAtPenPlusDelta)
{
    FontPtr font(KW_Font::BuiltInFont(0));
    const rgb_color white = MakeColor(255, 255, 255, 255);
    // The pen starts at x and y is the baseline; the glyph's top row goes at y - BaseHeight, here
    // 14 - 11 = 3.
    const int x = 5, y = 14; // pen and baseline
    Canvas canvas(40, 20, 32);
    font->DrawString(&canvas.info, "AW", x, y, &white);
    const int top = y - font->BaseHeight();
    // Rebuilds the expected red byte of every pixel from the strip: each glyph's columns are
    // placed at pen + delta, so 'A' starts at column 5 and 'W' at 5 + 8 + 1 = 14.
    std::vector<int> expected(40 * 20, 0);
    int pen = x;
    for (uint8_t c : {(uint8_t)'A', (uint8_t)'W'}) {
        for (int gy = 0; gy < font->Height(); gy++)
            for (int gx = 0; gx < font->CharWidth(c); gx++) {
                const int a = font->Strip()[gy * font->StripWidth() + font->CharOffset(c) + gx];
                int& e = expected[(top + gy) * 40 + pen + font->CharDelta(c) + gx];
                // Only covered pixels overwrite the expectation, so a zero in a later glyph never
                // erases ink an earlier one left there.
                if (a)
                    e = a;
            }
        pen += font->CharAdvance(c);
    }
    int inked = 0;
    for (int py = 0; py < 20; py++)
        for (int px = 0; px < 40; px++) {
            // White over black gives byte 0 equal to the coverage, so the canvas can be compared
            // directly with the strip values.
            ASSERT_EQ(expected[py * 40 + px], canvas.Pixel(px, py)[0]) << px << ", " << py;
            inked += expected[py * 40 + px] != 0;
        }
    // Requires some ink, so a drawing that was entirely empty would not pass.
    EXPECT_GT(inked, 10);
}

TEST_F(FontTest, BitmapDrawStringTabMovesThePenByFourSpaces)
{
    FontPtr font(KW_Font::BuiltInFont(3));
    const rgb_color white = MakeColor(255, 255, 255, 255);
    // The two canvases must come out identical, guards included: a tab moves the pen by exactly
    // four space advances and draws nothing.
    Canvas plain(60, 20, 32), tabbed(60, 20, 32);
    const int shift = 4 * font->CharAdvance(' ');
    font->DrawString(&plain.info, "A", 2 + shift, 14, &white);
    font->DrawString(&tabbed.info, "\tA", 2, 14, &white);
    EXPECT_EQ(plain.bytes, tabbed.bytes);
}

TEST_F(FontTest, BitmapDrawStringOutsideTheTargetDrawsNothing)
{
    // Font 0 is 15 rows high with base height 11, so with baseline y the glyph takes rows y - 11
    // to y + 3.
    FontPtr font(KW_Font::BuiltInFont(0));
    const rgb_color white = MakeColor(255, 255, 255, 255);
    // Glyph rows are y - 11 .. y + 3 on a 10 rows high target.
    for (auto xy :
         {std::make_pair(10, 8), std::make_pair(0, -4), std::make_pair(0, 21), std::make_pair(0, 1000)}) {
        Canvas canvas(10, 10, 32);
        font->DrawString(&canvas.info, "WWWW", xy.first, xy.second, &white);
        for (uint8_t v : canvas.bytes)
            ASSERT_EQ(0, v) << xy.first << ", " << xy.second;
    }
    // Glyph rows partly above the target: the baseline at row 2 leaves the
    // lowest rows of the capitals in rows 0 and 1.
    Canvas canvas(10, 10, 32);
    // With the baseline at 2 the glyph rows run from -9 to 5; the part above the target must be
    // clipped, and since 'W' has no ink at or below its baseline row, rows 2 to 9 must stay zero.
    font->DrawString(&canvas.info, "WWWW", 0, 2, &white);
    bool any = false;
    for (int x = 0; x < 10; x++)
        any = any || canvas.Pixel(x, 1)[3] != 0;
    EXPECT_TRUE(any);
    for (int y = 2; y < 10; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(0u, canvas.Px32(x, y)) << x << ", " << y;
    EXPECT_TRUE(canvas.GuardsIntact());
}

// ---------------------------------------------------------------------------
// FreeType fonts

TEST_F(FontTest, OpenFontFileRefusesWhatIsNoFont)
{
    // A null path, a missing file and a file whose contents are plain text each give a null font.
    EXPECT_EQ(nullptr, KW_Font::OpenFontFile(nullptr));
    EXPECT_EQ(nullptr, KW_Font::OpenFontFile("/nonexistent/folder/none.ttf"));
    test_support::TempFolder folder;
    const std::string junk = folder.Path("kw_font_junk.ttf");
    {
        std::ofstream out(junk, std::ios::binary);
        out << "this is not a font file at all";
    }
    EXPECT_EQ(nullptr, KW_Font::OpenFontFile(junk.c_str()));
}

TEST_F(FontTest, FreeTypeFontMeasuresAtItsSize)
{
    FontPtr font(KW_Font::OpenFontFile(kDejaVuSans));
    // The message names the package that installs the file this test needs.
    ASSERT_TRUE(font) << "fonts-dejavu-core is needed";
    EXPECT_EQ(KW_Font::kFreeTypeFont, font->Kind());
    ASSERT_NE(nullptr, font->Face());
    EXPECT_NE(nullptr, font->Face()->charmap);
    EXPECT_STREQ("DejaVu Sans Book", font->Name().Text());

    // Pixel size 12 from the start: DejaVu Sans's height is 2384 and its
    // ascender 1901 units of 2048.
    EXPECT_EQ(13, font->LineHeight());
    EXPECT_EQ(11, font->Ascent());
    // At 24 pixels, 2384 * 24 / 2048 = 27.9 gives 27 and 1901 * 24 / 2048 = 22.3 gives 22.
    font->SetPixelSize(24);
    EXPECT_EQ(27, font->LineHeight());
    EXPECT_EQ(22, font->Ascent());
    // 10 points at 96 dpi is 10 * 96 / 72 = 13.3, so 13 pixels; 2384 * 13 / 2048 = 15.1 gives 15
    // and 1901 * 13 / 2048 = 12.07 gives 12.
    font->SetCharSize(10, 96); // 13 pixels
    EXPECT_EQ(15, font->LineHeight());
    EXPECT_EQ(12, font->Ascent());
    // Goes back to 12 pixels, the size the kerning values below are stated for.
    font->SetPixelSize(12);

    EXPECT_EQ(0, font->StringWidth(""));
    // The width is the sum of the advances, less kerning between pairs.
    const int h = font->StringWidth("H"), i = font->StringWidth("i");
    EXPECT_GT(h, 0);
    // No kerning is expected between H and i, so "HiH" is exactly the sum of its three widths.
    EXPECT_EQ(2 * h + i, font->StringWidth("HiH"));
    // At 12 pixels the pair T, o kerns by -1 (-64 in 26.6), L, T by -1 too.
    ASSERT_TRUE(FT_HAS_KERNING(font->Face()));
    EXPECT_EQ(font->StringWidth("T") + font->StringWidth("o") - 1, font->StringWidth("To"));
    // "LTo" holds two kerned pairs, L-T and T-o, each taking off one pixel.
    EXPECT_EQ(font->StringWidth("LTo"),
              font->StringWidth("L") + font->StringWidth("T") + font->StringWidth("o") - 2);
}

// A copy of DejaVu Sans whose glyph for 'B' cannot be loaded (its contour
// count is made invalid).
std::string BrokenGlyphFontFile(const test_support::TempFolder& folder)
{
    // Reads the whole file into memory; a file shorter than the 12-byte header returns an empty
    // path, which OpenFontFile then refuses.
    std::ifstream in(kDejaVuSans, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 12)
        return "";
    // Font file fields are big-endian, so the bytes are put together high byte first.
    auto be16 = [&](size_t p) { return (uint32_t)d[p] << 8 | d[p + 1]; };
    auto be32 = [&](size_t p) { return be16(p) << 16 | be16(p + 2); };
    FontPtr font(KW_Font::OpenFontFile(kDejaVuSans));
    const FT_UInt glyphB = FT_Get_Char_Index(font->Face(), 'B');
    uint32_t head = 0, loca = 0, glyf = 0;
    // The table count is the 16-bit value at offset 4, and the table records start at offset 12,
    // 16 bytes each, with the tag at the start of a record and the table's offset 8 bytes in.
    for (uint32_t t = 0; t < be16(4); t++) {
        const size_t rec = 12 + 16 * t;
        const uint32_t tag = be32(rec), offset = be32(rec + 8);
        if (tag == 0x68656164)
            head = offset; // 'head'
        if (tag == 0x6C6F6361)
            loca = offset; // 'loca'
        if (tag == 0x676C7966)
            glyf = offset; // 'glyf'
    }
    // The 16-bit value at head + 50 selects the loca format: nonzero means 4-byte offsets, zero
    // means 2-byte offsets stored halved, hence the doubling.
    const uint32_t at = be16(head + 50) ? be32(loca + 4 * glyphB) : 2 * be16(loca + 2 * glyphB);
    // The first two bytes of a glyph record are its signed contour count, which is overwritten
    // with 0xFFFE.
    d[glyf + at] = 0xFF; // numberOfContours = -2
    d[glyf + at + 1] = 0xFE;
    const std::string path = folder.Path("kw_font_broken.ttf");
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)d.data(), (std::streamsize)d.size());
    return path;
}

TEST_F(FontTest, GlyphsThatCannotBeLoadedAreSkipped)
{
    test_support::TempFolder folder;
    const std::string path = BrokenGlyphFontFile(folder);
    FontPtr font(KW_Font::OpenFontFile(path.c_str()));
    ASSERT_TRUE(font);
    // A glyph that fails to load adds no width and does not move the pen, so "HBH" measures and
    // draws exactly like "HH".
    EXPECT_EQ(0, font->StringWidth("B"));
    EXPECT_EQ(font->StringWidth("HH"), font->StringWidth("HBH"));

    Canvas withB(40, 16, 32), withoutB(40, 16, 32);
    const rgb_color white = MakeColor(255, 255, 255, 255);
    font->DrawString(&withB.info, "HBH", 1, 12, &white);
    font->DrawString(&withoutB.info, "HH", 1, 12, &white);
    // The whole buffers are compared, guards included, so any stray write made for the broken
    // glyph would show.
    EXPECT_EQ(withoutB.bytes, withB.bytes);

    // Converted, the code gets an empty 8 columns wide area with delta 0.
    FontPtr bitmap(font->ToBitmapFont());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(8, bitmap->CharWidth('B'));
    EXPECT_EQ(0, bitmap->CharDelta('B'));
    EXPECT_EQ(0, bitmap->CharAdvance('B'));
    for (int y = 0; y < bitmap->Height(); y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(0, bitmap->Strip()[y * bitmap->StripWidth() + bitmap->CharOffset('B') + x]);
}

TEST_F(FontTest, FreeTypeFontDrawsIntoEveryDepth)
{
    FontPtr font(KW_Font::OpenFontFile(kDejaVuSans));
    ASSERT_TRUE(font);
    font->SetPixelSize(16);
    const rgb_color red = MakeColor(255, 0, 0, 255);
    const int width = 60, height = 20, x = 2, y = 15;
    const char* text = "Hello";

    // The 32-bit drawing on transparent black is the reference: its alpha is
    // the coverage.
    Canvas ref(width, height, 32);
    font->DrawString(&ref.info, text, x, y, &red);
    int full = 0, partial = 0, minX = width, maxX = -1;
    for (int py = 0; py < height; py++)
        for (int px = 0; px < width; px++) {
            const uint8_t* p = ref.Pixel(px, py);
            if (p[3] == 255)
                full++;
            if (p[3] > 0 && p[3] < 255)
                partial++;
            if (p[3]) {
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
            }
            ASSERT_EQ(0, p[1]);
            ASSERT_EQ(p[3], p[0]); // red over black: red = coverage
        }
    // Requires solid and antialiased pixels alike, so a font that rendered as one bit per pixel,
    // or not at all, would fail here.
    EXPECT_GT(full, 20);
    EXPECT_GT(partial, 5);
    // The ink must start at or right of the pen and end no more than one pixel past the measured
    // width.
    EXPECT_LE(maxX, x + font->StringWidth(text) + 1);
    EXPECT_GE(minX, x);
    EXPECT_TRUE(ref.GuardsIntact());

    const KW_ColorMap& map = KW_ColorMap::Default();
    struct Form {
        int depth;
        uint32_t fullValue;
    };
    // The value that full red coverage must give at each depth: the red field filled in 5-6-5 and
    // 5-5-5, and the nearest palette entry at depth 8.
    const Form forms[] = {{16, 0xF800}, {15, 0x7C00}, {8, map.NearestIndex(255, 0, 0)}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.depth);
        const uint8_t black = f.depth == 8 ? map.NearestIndex(0, 0, 0) : 0;
        Canvas canvas(width, height, f.depth, black);
        font->DrawString(&canvas.info, text, x, y, &red);
        for (int py = 0; py < height; py++)
            for (int px = 0; px < width; px++) {
                // Only the pixels with full or zero coverage in the reference are checked; partial
                // coverage varies with the format's rounding.
                const int a = ref.Pixel(px, py)[3];
                const uint32_t v = f.depth == 8 ? *canvas.Pixel(px, py) : canvas.Px16(px, py);
                if (a == 255) {
                    ASSERT_EQ(f.fullValue, v) << px << ", " << py;
                }
                if (a == 0) {
                    ASSERT_EQ(black, v) << px << ", " << py;
                }
            }
        EXPECT_TRUE(canvas.GuardsIntact(black));
    }

    // At depth 24 the string draws nothing, just as DrawGlyph does.
    Canvas deep(width, height, 24, 0x44);
    font->DrawString(&deep.info, text, x, y, &red);
    for (uint8_t v : deep.bytes)
        ASSERT_EQ(0x44, v);
}

TEST_F(FontTest, ConvertedFontDrawsAndMeasuresLikeItsFace)
{
    FontPtr font(KW_Font::OpenFontFile(kDejaVuSans));
    ASSERT_TRUE(font);
    // The conversion uses the face's size at the moment it is called, here 8 points at 96 dpi.
    font->SetCharSize(8, 96);
    FontPtr bitmap(font->ToBitmapFont());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(KW_Font::kBitmapFont, bitmap->Kind());
    EXPECT_TRUE(bitmap->OwnsTables());
    EXPECT_EQ(font->LineHeight(), bitmap->Height());
    EXPECT_EQ(font->Ascent(), bitmap->BaseHeight());
    int sum = 0;
    for (int c = 0; c < 256; c++) {
        ASSERT_EQ(sum, bitmap->CharOffset((uint8_t)c));
        sum += bitmap->CharWidth((uint8_t)c);
        // Code 0 is skipped, because as a one-character string it would be empty.
        if (c > 0) {
            const char one[2] = {(char)c, 0};
            // Each converted advance equals the width FreeType measures for that single character.
            ASSERT_EQ(font->StringWidth(one), bitmap->CharAdvance((uint8_t)c)) << c;
        }
    }
    EXPECT_EQ(sum, bitmap->StripWidth());
    // A space gets a single column, the minimum width every code keeps.
    EXPECT_EQ(1, bitmap->CharWidth(' '));

    // A text without kerning pairs and without glyphs reaching outside the
    // line comes out the same from both.
    const char* text = "Hxmn ou";
    const rgb_color colour = MakeColor(30, 160, 90, 255);
    Canvas a(80, 20, 32), b(80, 20, 32);
    font->DrawString(&a.info, text, 3, 14, &colour);
    bitmap->DrawString(&b.info, text, 3, 14, &colour);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(font->StringWidth(text), bitmap->StringWidth(text));
}

TEST_F(FontTest, BitmapStrikesAreDrawnAsCoverage)
{
    // A one-strike BDF font: FreeType renders it with one bit per pixel.
    test_support::TempFolder folder;
    const std::string path = folder.Path("kw_font_strike.bdf");
    {
        std::ofstream out(path);
        // The strike holds one 10 x 2 glyph for 'A': its first row has all 10 bits set, its second
        // only the first and last, and it sits on the baseline.
        out << "STARTFONT 2.1\nFONT -tavu-test-medium-r-normal--12-120-72-72-c-60-iso8859-1\nSIZE 12 72 72\n"
               "FONTBOUNDINGBOX 10 12 0 -2\nSTARTPROPERTIES 2\nFONT_ASCENT 10\nFONT_DESCENT "
               "2\nENDPROPERTIES\n"
               "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 11 0\nBBX 10 2 0 "
               "0\nBITMAP\nFFC0\n8040\n"
               "ENDCHAR\nENDFONT\n";
    }
    FontPtr font(KW_Font::OpenFontFile(path.c_str()));
    ASSERT_TRUE(font);
    const rgb_color white = MakeColor(255, 255, 255, 255);
    Canvas canvas(12, 4, 32);
    font->DrawString(&canvas.info, "A", 0, 3, &white);
    // With the baseline at row 3 the two glyph rows land in rows 1 and 2; coverage is only 0 or
    // 255, since each pixel is either set or clear.
    const char* rows[4] = {"............", "##########..", "#........#..", "............"};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(rows[y][x] == '#' ? 255 : 0, canvas.Pixel(x, y)[3]) << x << ", " << y;
    EXPECT_TRUE(canvas.GuardsIntact());

    FontPtr bitmap(font->ToBitmapFont());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(10, bitmap->CharWidth('A'));
    Canvas converted(12, 4, 32);
    bitmap->DrawString(&converted.info, "A", 0, 3, &white);
    // The converted font has to match the FreeType drawing byte for byte.
    EXPECT_EQ(canvas.bytes, converted.bytes);
}

TEST_F(FontTest, OneFreeTypeFontCanBeSharedBetweenThreads)
{
    FontPtr font(KW_Font::OpenFontFile(kDejaVuSans));
    ASSERT_TRUE(font);
    const char* text = "Sphinx of black quartz, judge my vow";
    const rgb_color colour = MakeColor(250, 240, 10, 255);
    // The width and the reference drawing are taken before any thread starts and serve as the
    // expected results for every round.
    const int width = font->StringWidth(text);
    Canvas ref(300, 16, 32);
    font->DrawString(&ref.info, text, 0, 12, &colour);

    const int kThreads = 4, kRounds = 60;
    // Each thread counts only in its own element, so the threads never write to the same int.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // Captures everything by reference except t, which each thread needs as its own index.
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; r++) {
                if (font->StringWidth(text) != width)
                    failures[t]++;
                Canvas canvas(300, 16, 32);
                font->DrawString(&canvas.info, text, 0, 12, &colour);
                if (canvas.bytes != ref.bytes)
                    failures[t]++;
                // Converts in rounds 0, 20 and 40, so every thread converts three times while the
                // others draw.
                if (r % 20 == 0) {
                    FontPtr bitmap(font->ToBitmapFont());
                    if (!bitmap || bitmap->StringWidth("quartz") != font->StringWidth("quartz"))
                        failures[t]++;
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(0, failures[t]) << "thread " << t;
}

// ---------------------------------------------------------------------------
// Source writer

TEST_F(FontTest, WriteFontSourceWritesTheTablesInItsLayout)
{
    FontPtr font(KW_Font::BuiltInFont(0));
    test_support::TempFolder folder;
    const std::string path = folder.Path("kw_font_source.txt");
    // WriteFontSource returns 0 on success; the third argument is the prefix used in every
    // generated name.
    ASSERT_EQ(0, WriteFontSource(font.get(), path.c_str(), "Small"));
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();

    // Three scalar declarations come first, then the offsets table; font 0's first offsets are 0,
    // 8 and 16, because codes 0 and 1 are each 8 columns wide.
    const std::string head =
        "int32\tkSmallfontWidth = 1522;\nint32\tkSmallfontHeight = 15;\nint32\tkSmallfontBaseHeight = 11;\n"
        "int32\tkSmallcharOffset[] = {\n\t0, 8, 16, ";
    ASSERT_EQ(head, text.substr(0, head.size()));

    // Each table: 64 values a line, each line started by a TAB, closed by
    // "\n};\n"; read them back and compare with the font.
    struct Table {
        const char* header;
        int count;
        int (*value)(const KW_Font*, int);
    };
    // Five tables in file order, each with its length and a reader that gives the font's value at
    // an index; the strip holds 1522 * 15 = 22830 values.
    const Table tables[] = {
        {"int32\tkSmallcharOffset[] = {\n", 256,
         [](const KW_Font* f, int i) { return f->CharOffset((uint8_t)i); }},
        {"int32\tkSmallcharWidth[] = {\n", 256,
         [](const KW_Font* f, int i) { return f->CharWidth((uint8_t)i); }},
        {"int32\tkSmallcharAdvance[] = {\n", 256,
         [](const KW_Font* f, int i) { return f->CharAdvance((uint8_t)i); }},
        {"int32\tkSmallcharDelta[] = {\n", 256,
         [](const KW_Font* f, int i) { return f->CharDelta((uint8_t)i); }},
        {"uint8\tkSmallfontBmp[] = {\n", 1522 * 15,
         [](const KW_Font* f, int i) { return (int)f->Strip()[i]; }},
    };
    size_t pos = text.find(tables[0].header);
    for (const Table& t : tables) {
        SCOPED_TRACE(t.header);
        // Each header has to be the next one found, which proves the tables come in this order.
        ASSERT_EQ(pos, text.find(t.header, pos));
        pos += strlen(t.header);
        const size_t end = text.find("\n};\n", pos);
        ASSERT_NE(std::string::npos, end);
        std::istringstream lines(text.substr(pos, end - pos));
        std::string line;
        int index = 0;
        // Each line starts with a tab, and every value, the last included, is followed by a comma.
        while (std::getline(lines, line)) {
            ASSERT_EQ('\t', line[0]);
            std::istringstream values(line.substr(1));
            int n = 0;
            std::string item;
            while (values >> item) {
                ASSERT_EQ(',', item.back());
                ASSERT_EQ(t.value(font.get(), index), std::stoi(item)) << "value " << index;
                index++;
                n++;
            }
            // Checked after the line is read: while values remain the line must have held 64, and
            // only the last line may be shorter, so the strip ends with 22830 - 356 * 64 = 46
            // values.
            ASSERT_EQ(t.count - index > 0 ? 64 : n, n);
            ASSERT_EQ(", ", line.substr(line.size() - 2));
        }
        EXPECT_EQ(t.count, index);
        // Skips the four characters of "\n};\n" so the next header is searched for right after
        // them.
        pos = end + 4;
    }
    // Nothing may follow the closing of the last table.
    EXPECT_EQ(text.size(), pos);
}

TEST_F(FontTest, WriteFontSourceReportsFailures)
{
    FontPtr font(KW_Font::BuiltInFont(1));
    KW_Font empty;
    // -3 covers a null font, a null path and a font of the empty kind; -6 is a file that cannot be
    // opened and -7 a failed write.
    EXPECT_EQ(-3, WriteFontSource(nullptr, "/tmp/x", "P"));
    EXPECT_EQ(-3, WriteFontSource(font.get(), nullptr, "P"));
    EXPECT_EQ(-3, WriteFontSource(&empty, "/tmp/x", "P"));
    EXPECT_EQ(-6, WriteFontSource(font.get(), "/nonexistent/folder/font.txt", "P"));
    // A device that refuses every write.
    if (FILE* probe = fopen("/dev/full", "w")) {
        fclose(probe);
        EXPECT_EQ(-7, WriteFontSource(font.get(), "/dev/full", "P"));
    }
}

} // namespace
