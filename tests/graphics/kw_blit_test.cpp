/*
 * Tests copies, blend modes, faded and coverage blending, clipping, scaled copies, masks, tiling,
 * sub-rectangles and depth conversions. Each is compared against plain formulas written here.
 * ModeResult gives each mode's raw colour and Composite mixes it into the destination by source
 * alpha, so most blend tests need only a source, a destination and those two functions. Image
 * wraps a KW_BaseImage of any depth and reads or writes as many bytes as one pixel holds. Pattern
 * fills images with varied pixels, so copies that land in the wrong place show up.
 */
#include "graphics/kw_blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"

namespace {

// Red in the low byte, alpha in the top byte. R, G, B and A below take the same bytes back out.
uint32_t Pack(int r, int g, int b, int a)
{
    return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)g << 8 | (uint32_t)r;
}
int R(uint32_t p)
{
    return p & 0xFF;
}
int G(uint32_t p)
{
    return (p >> 8) & 0xFF;
}
int B(uint32_t p)
{
    return (p >> 16) & 0xFF;
}
int A(uint32_t p)
{
    return p >> 24;
}

// An image of any depth with typed pixel access.
struct Image {
    KW_BaseImage image;
    // Allocate must succeed. The whole buffer, padding included, starts at zero, so untouched
    // pixels read back as 0.
    Image(int w, int h, int depth = 32)
    {
        EXPECT_EQ(image.Allocate(w, h, depth), 0);
        memset(image.Bits(), 0, (size_t)image.BytesPerRow() * h);
    }
    KW_BitmapInfo* Info() { return image.BitmapInfo(); }
    int W() const { return image.Width(); }
    int H() const { return image.Height(); }
    // Only BytesPerPixel bytes are copied into a word that starts at zero, so 8-, 15- and 16-bit
    // pixels come back with the rest of the word clear.
    uint32_t Get(int x, int y) const
    {
        uint32_t v = 0;
        memcpy(&v, image.PixelAddress(x, y), image.BytesPerPixel());
        return v;
    }
    void Set(int x, int y, uint32_t v) { memcpy(image.PixelAddress(x, y), &v, image.BytesPerPixel()); }
    void Fill(uint32_t v)
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                Set(x, y, v);
    }
    // Every pixel distinct: a pattern from its coordinates.
    void Pattern(uint32_t seed = 0)
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                Set(x, y, (uint32_t)(x * 7 + y * 131 + seed) * 2654435761u);
    }
    // Compares only the pixel bytes of each row, not the padding. It assumes the other image has
    // at least this one's width, height and pixel size.
    bool SameAs(const Image& o) const
    {
        for (int y = 0; y < H(); ++y)
            if (memcmp(image.RowAddress(y), o.image.RowAddress(y), (size_t)W() * image.BytesPerPixel()) != 0)
                return false;
        return true;
    }
};

using BlendFn = void (*)(const KW_BitmapInfo*, KW_BitmapInfo*, int, int, bool);

// The per-channel formula of each mode, written out plainly.
int HslPart(int r, int g, int b, int which)
{
    // Index 0 picks hue, 1 saturation and 2 lightness, all from the plain RGBToHSL.
    uint8_t hsl[3];
    RGBToHSL(r, g, b, &hsl[0], &hsl[1], &hsl[2]);
    return hsl[which];
}

// Modes from BM_HUE on take some HSL parts from the source and the rest from the destination, then
// convert back. Colour takes hue and saturation, and the final else is luminosity. Other modes
// work per channel. Overlay branches on the destination: for s = 255 and d = 127 it gives 255 *
// 127 / 128 = 253, and for s = 0 and d = 128 it gives 255 - 255 * 127 / 128 = 2.
void ModeResult(int mode, uint32_t s, uint32_t d, int out[3])
{
    const int sv[3] = {R(s), G(s), B(s)};
    const int dv[3] = {R(d), G(d), B(d)};
    if (mode >= BM_HUE) {
        int sh = HslPart(sv[0], sv[1], sv[2], 0), ss = HslPart(sv[0], sv[1], sv[2], 1),
            sl = HslPart(sv[0], sv[1], sv[2], 2);
        int dh = HslPart(dv[0], dv[1], dv[2], 0), ds = HslPart(dv[0], dv[1], dv[2], 1),
            dl = HslPart(dv[0], dv[1], dv[2], 2);
        int h = dh, sat = ds, l = dl;
        if (mode == BM_HUE)
            h = sh;
        else if (mode == BM_SATURATION)
            sat = ss;
        else if (mode == BM_COLOR)
            h = sh, sat = ss;
        else
            l = sl;
        uint8_t rgb[3];
        HSLToRGB(h, sat, l, &rgb[0], &rgb[1], &rgb[2]);
        for (int k = 0; k < 3; ++k)
            out[k] = rgb[k];
        return;
    }
    for (int k = 0; k < 3; ++k) {
        const int a = sv[k], b = dv[k];
        switch (mode) {
        case BM_NORMAL:
            out[k] = a;
            break;
        case BM_MULTIPLY:
            out[k] = a * b / 255;
            break;
        case BM_SCREEN:
            out[k] = 255 - (255 - a) * (255 - b) / 255;
            break;
        case BM_OVERLAY:
            out[k] = b >= 128 ? 255 - (255 - a) * (255 - b) / 128 : a * b / 128;
            break;
        case BM_ADD:
            out[k] = std::min(255, a + b);
            break;
        case BM_DIFFERENCE:
            out[k] = std::abs(a - b);
            break;
        }
    }
}

// A transparent source returns the destination whole, alpha included. An opaque source gives the
// mode result directly. Otherwise each channel is f * a / 255 + d * (255 - a) / 255, with both
// parts truncated. With updating, alpha becomes da + (255 - da) * a / 255. For example, 100 + 155
// * 128 / 255 = 177.
uint32_t Composite(int mode, uint32_t s, uint32_t d, bool updateAlpha)
{
    const int a = A(s);
    if (a == 0)
        return d;
    int f[3];
    ModeResult(mode, s, d, f);
    const int dv[3] = {R(d), G(d), B(d)};
    int out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = a == 255 ? f[k] : f[k] * a / 255 + dv[k] * (255 - a) / 255;
    int da = A(d);
    if (updateAlpha)
        da = a == 255 ? 255 : std::min(255, da + (255 - da) * a / 255);
    return Pack(out[0], out[1], out[2], da);
}

// Indexed by the BM_ constants, so the order must follow them from BM_NORMAL to BM_LUMINOSITY.
// kModeNames runs parallel to it.
const BlendFn kModes[] = {BitmapBlendNormal, BitmapBlendMultiply,   BitmapBlendScreen, BitmapBlendOverlay,
                          BitmapBlendAdd,    BitmapBlendDifference, BitmapBlendHue,    BitmapBlendSaturation,
                          BitmapBlendColor,  BitmapBlendLuminosity};
const char* const kModeNames[] = {"normal",     "multiply", "screen",     "overlay", "add",
                                  "difference", "hue",      "saturation", "color",   "luminosity"};

TEST(BlendModes, EveryModeFollowsItsFormula)
{
    // Sources cover opaque, transparent and near-extreme alphas (1, 254) as well as greys and
    // saturated colours. Each one lands in its own column of a one-row image.
    const uint32_t sources[] = {
        Pack(255, 255, 255, 255), Pack(0, 0, 0, 255),    Pack(255, 0, 0, 255),   Pack(10, 128, 250, 255),
        Pack(200, 100, 50, 128),  Pack(127, 128, 1, 1),  Pack(90, 200, 30, 254), Pack(64, 64, 64, 0),
        Pack(0, 255, 128, 77),    Pack(33, 66, 99, 200),
    };
    const uint32_t dests[] = {
        Pack(0, 0, 0, 0),      Pack(255, 255, 255, 255), Pack(127, 128, 129, 255), Pack(100, 150, 200, 10),
        Pack(0, 255, 60, 128), Pack(250, 5, 128, 255),   Pack(128, 127, 0, 64),
    };
    Image src((int)(sizeof sources / sizeof *sources), 1);
    for (int i = 0; i < src.W(); ++i)
        src.Set(i, 0, sources[i]);
    for (int mode = BM_NORMAL; mode <= BM_LUMINOSITY; ++mode) {
        for (bool updateAlpha : {false, true}) {
            for (uint32_t d : dests) {
                // A fresh destination filled with one colour for each mode, alpha setting and
                // colour, so earlier blends cannot leak into the comparison.
                Image dst(src.W(), 1);
                dst.Fill(d);
                kModes[mode](src.Info(), dst.Info(), 0, 0, updateAlpha);
                for (int i = 0; i < src.W(); ++i) {
                    ASSERT_EQ(dst.Get(i, 0), Composite(mode, sources[i], d, updateAlpha))
                        << kModeNames[mode] << (updateAlpha ? " update" : "") << std::hex << " s "
                        << sources[i] << " d " << d;
                }
            }
        }
    }
}

TEST(BlendModes, KnownValues)
{
    struct Case {
        int mode;
        uint32_t s, d, expected;
    };
    const uint32_t colour = Pack(12, 150, 240, 255);
    // With an opaque source, multiplying by white or screening with black returns the destination
    // unchanged. A grey source has saturation 0, so the saturation case gives a grey at the
    // destination's lightness.
    const Case cases[] = {
        {BM_MULTIPLY, Pack(255, 255, 255, 255), colour, colour},
        {BM_MULTIPLY, Pack(0, 0, 0, 255), colour, Pack(0, 0, 0, 255)},
        {BM_SCREEN, Pack(0, 0, 0, 255), colour, colour},
        {BM_SCREEN, Pack(255, 255, 255, 255), colour, Pack(255, 255, 255, 255)},
        {BM_OVERLAY, Pack(255, 0, 255, 255), Pack(127, 128, 128, 255), Pack(253, 2, 255, 255)},
        {BM_ADD, Pack(200, 0, 1, 255), Pack(100, 0, 254, 255), Pack(255, 0, 255, 255)},
        {BM_DIFFERENCE, Pack(200, 0, 1, 255), Pack(100, 7, 254, 255), Pack(100, 7, 253, 255)},
        {BM_LUMINOSITY, Pack(255, 255, 255, 255), colour, Pack(255, 255, 255, 255)},
        {BM_SATURATION, Pack(128, 128, 128, 255), colour,
         Pack(HslPart(12, 150, 240, 2), HslPart(12, 150, 240, 2), HslPart(12, 150, 240, 2), 255)},
    };
    for (const Case& c : cases) {
        Image src(1, 1), dst(1, 1);
        src.Set(0, 0, c.s);
        dst.Set(0, 0, c.d);
        kModes[c.mode](src.Info(), dst.Info(), 0, 0, false);
        EXPECT_EQ(dst.Get(0, 0), c.expected) << kModeNames[c.mode] << std::hex << " " << c.s << " on " << c.d;
    }
}

TEST(BlendModes, NormalAlphaHandling)
{
    Image src(1, 1), dst(1, 1);
    src.Set(0, 0, Pack(1, 2, 3, 255));
    dst.Set(0, 0, Pack(100, 100, 100, 40));
    // Without updating, the destination keeps its alpha of 40 even under an opaque source.
    BitmapBlendNormal(src.Info(), dst.Info(), 0, 0, false);
    EXPECT_EQ(dst.Get(0, 0), Pack(1, 2, 3, 40));

    src.Set(0, 0, Pack(0, 0, 0, 128));
    for (auto [before, after] : {std::pair<int, int>{0, 128}, {255, 255}, {100, 177}}) {
        dst.Set(0, 0, Pack(0, 0, 0, before));
        BitmapBlendNormal(src.Info(), dst.Info(), 0, 0, true);
        EXPECT_EQ(A(dst.Get(0, 0)), after) << before;
    }
}

TEST(BlendModes, SameSizeNon32BitSourcesAreCopied)
{
    for (int depth : {16, 15, 8}) {
        // For non-32-bit images of the same depth, every mode and the faded blend act as a plain
        // copy. BitmapBlit produces the expected image, even with a fade of -100.
        Image src(3, 2, depth), dst(5, 4, depth), expected(5, 4, depth);
        src.Pattern();
        dst.Pattern(9);
        expected.Pattern(9);
        BitmapBlit(src.Info(), expected.Info(), 1, 1);
        for (int mode = 0; mode <= BM_LUMINOSITY; ++mode) {
            Image d(5, 4, depth);
            d.Pattern(9);
            kModes[mode](src.Info(), d.Info(), 1, 1, true);
            EXPECT_TRUE(d.SameAs(expected)) << kModeNames[mode] << " depth " << depth;
        }
        BitmapBlendFaded(src.Info(), dst.Info(), 1, 1, -100, true);
        EXPECT_TRUE(dst.SameAs(expected)) << "faded, depth " << depth;
    }
    // Mismatched pixel sizes are left alone.
    Image src16(2, 2, 16), dst32(2, 2, 32);
    src16.Pattern();
    // The pixel sizes differ in both directions, so nothing may be written and the 32-bit
    // destination stays zero.
    BitmapBlendNormal(src16.Info(), dst32.Info(), 0, 0, true);
    BitmapBlendMultiply(dst32.Info(), src16.Info(), 0, 0, true);
    EXPECT_EQ(dst32.Get(1, 1), 0u);
}

TEST(BlendFaded, ShiftsTheSourceAlpha)
{
    Image src(3, 1), dst(3, 1);
    src.Set(0, 0, Pack(200, 100, 0, 0));
    src.Set(1, 0, Pack(200, 100, 0, 128));
    src.Set(2, 0, Pack(200, 100, 0, 255));
    const uint32_t d = Pack(0, 100, 200, 50);

    dst.Fill(d);
    // A delta of -255 brings every source alpha to zero or below, so the destination must be left
    // alone.
    BitmapBlendFaded(src.Info(), dst.Info(), 0, 0, -255, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dst.Get(i, 0), d);

    // +255: every colour copied, transparent pixels included.
    for (bool update : {false, true}) {
        dst.Fill(d);
        BitmapBlendFaded(src.Info(), dst.Info(), 0, 0, 255, update);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dst.Get(i, 0), Pack(200, 100, 0, update ? 255 : 50));
    }

    // h = 128 - 28 = 100: M[100][s] + M[155][d]; alpha adds h.
    dst.Fill(d);
    BitmapBlendFaded(src.Info(), dst.Info(), 0, 0, -28, true);
    EXPECT_EQ(dst.Get(0, 0), d);
    EXPECT_EQ(dst.Get(1, 0), Pack(200 * 100 / 255, 100 * 100 / 255 + 100 * 155 / 255, 200 * 155 / 255, 150));
    EXPECT_EQ(dst.Get(2, 0), Pack(200 * 227 / 255, 100 * 227 / 255 + 100 * 28 / 255, 200 * 28 / 255, 255));
    dst.Fill(d);
    BitmapBlendFaded(src.Info(), dst.Info(), 0, 0, -28, false);
    EXPECT_EQ(A(dst.Get(1, 0)), 50);
    // Extreme deltas behave like +-255.
    dst.Fill(d);
    // INT32_MIN and INT32_MAX must not overflow when added to an alpha. They act like -255 (no
    // change) and +255 (the colour of even the transparent pixel is copied, alpha kept at 50).
    BitmapBlendFaded(src.Info(), dst.Info(), 0, 0, INT32_MIN, true);
    EXPECT_EQ(dst.Get(2, 0), d);
    BitmapBlendFaded(src.Info(), dst.Info(), 0, 0, INT32_MAX, false);
    EXPECT_EQ(dst.Get(0, 0), Pack(200, 100, 0, 50));
}

// A coverage bitmap as a pass draws it (white on opaque black): runs of no
// and of full coverage longer and shorter than eight pixels, and partial
// coverage between them.
void CoveragePattern(Image* coverage)
{
    // The phase repeats every 29 pixels: 11 uncovered, 9 fully covered, then 9 partial. A diagonal
    // every 13 pixels forces values 1..254 into the runs to break them up.
    for (int y = 0; y < coverage->H(); ++y) {
        for (int x = 0; x < coverage->W(); ++x) {
            const int phase = (x + 3 * y) % 29;
            int c = phase < 11 ? 0 : (phase < 20 ? 255 : (x * 37 + y * 91) % 256);
            if ((x + y) % 13 == 0)
                c = 1 + (x * 5 + y) % 254;
            coverage->Set(x, y, Pack(c, c, c, 255));
        }
    }
}

// Compositing a colour through coverage gives the bytes of colouring the
// coverage (alpha through the table) and blending it normally, for opaque
// and translucent colours and placements across every edge; the coverage
// is left as it is.
TEST(BlendCoverage, MatchesColouringAndBlendingNormally)
{
    // Offsets place the 41 x 9 coverage against the 37 x 11 destination, reaching past the left,
    // top, right and bottom edges.
    const int offsets[][2] = {{0, 0}, {3, 1}, {-5, -2}, {30, 4}, {-2, 6}};
    for (int colourAlpha : {255, 200, 37, 1, 0}) {
        uint8_t alpha[256];
        // Maps coverage 0..255 onto alphas 0..colourAlpha. The reference reads the coverage from
        // its red channel.
        AlphaRemapTable(0, 255, colourAlpha, alpha);
        for (const auto& o : offsets) {
            Image coverage(41, 9), untouched(41, 9), coloured(41, 9), expected(37, 11), actual(37, 11);
            CoveragePattern(&coverage);
            CoveragePattern(&untouched);
            for (int y = 0; y < coverage.H(); ++y) {
                for (int x = 0; x < coverage.W(); ++x)
                    coloured.Set(x, y, Pack(250, 120, 7, alpha[R(coverage.Get(x, y))]));
            }
            expected.Pattern(5);
            actual.Pattern(5);
            BitmapBlendNormal(coloured.Info(), expected.Info(), o[0], o[1], true);
            BitmapBlendCoverage(coverage.Info(), actual.Info(), o[0], o[1], 250, 120, 7, alpha);
            EXPECT_TRUE(actual.SameAs(expected)) << "alpha " << colourAlpha << " at " << o[0] << ", " << o[1];
            EXPECT_TRUE(coverage.SameAs(untouched));
        }
    }
}

// Every copy and blend shares the clipping: compare each against a plain
// per-pixel reference at offsets inside, across and outside every edge.
TEST(Clipping, CopiesAndBlendsTouchOnlyTheOverlap)
{
    // INT32_MIN and INT32_MAX place the source far away. The placement arithmetic must not
    // overflow, which is also why the reference works in int64_t.
    const int offsets[][2] = {{0, 0},  {2, 1},  {-2, -1}, {4, 3},   {-3, 2}, {5, 0},  {0, 4},
                              {-4, 0}, {0, -3}, {6, 0},   {-10, 0}, {3, -2}, {-1, 3}, {INT32_MIN, INT32_MAX}};
    struct Op {
        const char* name;
        std::function<void(Image&, Image&, int, int)> run;
        std::function<uint32_t(uint32_t, uint32_t)> pixel; // (source, destination) -> result
    };
    // Each operation pairs with the result it must give for one source and destination pixel. The
    // min-alpha copy keeps the source colour and the smaller alpha. A fade of +300 copies the
    // source colour and keeps the destination alpha.
    const Op ops[] = {
        {"blit", [](Image& s, Image& d, int x, int y) { BitmapBlit(s.Info(), d.Info(), x, y); },
         [](uint32_t s, uint32_t) { return s; }},
        {"normal",
         [](Image& s, Image& d, int x, int y) { BitmapBlendNormal(s.Info(), d.Info(), x, y, true); },
         [](uint32_t s, uint32_t d) { return Composite(BM_NORMAL, s, d, true); }},
        {"add", [](Image& s, Image& d, int x, int y) { BitmapBlendAdd(s.Info(), d.Info(), x, y, false); },
         [](uint32_t s, uint32_t d) { return Composite(BM_ADD, s, d, false); }},
        {"min alpha", [](Image& s, Image& d, int x, int y) { BitmapCopyMinAlpha(s.Info(), d.Info(), x, y); },
         [](uint32_t s, uint32_t d) { return (s & 0xFFFFFF) | (uint32_t)std::min(A(s), A(d)) << 24; }},
        {"faded",
         [](Image& s, Image& d, int x, int y) { BitmapBlendFaded(s.Info(), d.Info(), x, y, 300, false); },
         [](uint32_t s, uint32_t d) { return (s & 0xFFFFFF) | (d & 0xFF000000); }},
    };
    Image src(4, 3);
    src.Pattern(5);
    for (const Op& op : ops) {
        for (const auto& o : offsets) {
            Image dst(5, 4);
            dst.Pattern(77);
            Image before(5, 4);
            before.Pattern(77);
            op.run(src, dst, o[0], o[1]);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const int64_t sx = (int64_t)x - o[0], sy = (int64_t)y - o[1];
                    const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                    // Pixels outside the shifted source rectangle must equal the untouched
                    // pattern, which catches writes past the overlap.
                    const uint32_t expected =
                        inside ? op.pixel(src.Get((int)sx, (int)sy), before.Get(x, y)) : before.Get(x, y);
                    ASSERT_EQ(dst.Get(x, y), expected)
                        << op.name << " at " << o[0] << "," << o[1] << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(Blit, PixelSizes)
{
    for (int depth : {8, 15, 16, 32}) {
        Image src(3, 3, depth), dst(4, 4, depth);
        src.Pattern();
        // The copy is placed at (1, 1) in a zeroed destination, so (0, 0) must stay 0 and (3, 3)
        // must hold the source's last pixel.
        BitmapBlit(src.Info(), dst.Info(), 1, 1);
        EXPECT_EQ(dst.Get(0, 0), 0u);
        EXPECT_EQ(dst.Get(3, 3), src.Get(2, 2)) << depth;
        EXPECT_EQ(dst.Get(1, 2), src.Get(0, 1)) << depth;
    }
    // 3-byte sources and destinations of another pixel size copy nothing.
    Image src24(2, 2, 24), dst24(2, 2, 24), dst32(2, 2, 32), src16(2, 2, 16);
    src24.Pattern();
    src16.Pattern();
    // A 3-byte copy is refused even between equal depths, and so is a 16-bit source onto a 32-bit
    // destination.
    BitmapBlit(src24.Info(), dst24.Info(), 0, 0);
    BitmapBlit(src16.Info(), dst32.Info(), 0, 0);
    EXPECT_EQ(dst24.Get(1, 1), 0u);
    EXPECT_EQ(dst32.Get(1, 1), 0u);
}

TEST(Blit, BuiltInSourcesAreConvertedOnce)
{
    uint32_t words[4] = {0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC};
    // A built-in source has no stride and words stored alpha-red-green-blue from the top byte
    // down. The blit must reorder it in place and set the stride to 2 * 4 = 8.
    KW_BitmapInfo builtIn{reinterpret_cast<uint8_t*>(words), 2, 2, 32, 4, 0};
    Image dst(2, 2);
    BitmapBlit(&builtIn, dst.Info(), 0, 0);
    EXPECT_EQ(builtIn.bytesPerRow, 8);
    EXPECT_EQ(dst.Get(0, 0), Pack(0x11, 0x22, 0x33, 0xFF));
    EXPECT_EQ(dst.Get(1, 1), Pack(0xAA, 0xBB, 0xCC, 0xFF));
    // A second preparing operation must not swap back.
    dst.Fill(0);
    BitmapBlendNormal(&builtIn, dst.Info(), 0, 0, true);
    EXPECT_EQ(dst.Get(0, 0), Pack(0x11, 0x22, 0x33, 0xFF));

    uint32_t more[2] = {0xFF010203, 0xFF040506};
    KW_BitmapInfo faded{reinterpret_cast<uint8_t*>(more), 2, 1, 32, 4, 0};
    // The destination's alpha there is 0x80 from the normal blend above. Delta 0 keeps the opaque
    // source alpha, so the colour is copied while alpha stays 0x80 without updating.
    BitmapBlendFaded(&faded, dst.Info(), 0, 0, 0, false);
    EXPECT_EQ(dst.Get(1, 0), Pack(4, 5, 6, 0x80));

    uint32_t sub[2] = {0xFF010203, 0xFF040506};
    KW_BitmapInfo subSource{reinterpret_cast<uint8_t*>(sub), 2, 1, 32, 4, 0};
    // Rectangles are inclusive, so left = right = 1 and top = bottom = 0 select the single pixel
    // (1, 0). The sub-rectangle also prepares the built-in words it points into.
    KW_Rect r(1, 0, 1, 0);
    KW_BitmapInfo out;
    ASSERT_EQ(BitmapSubRect(&subSource, r, &out), 0);
    EXPECT_EQ(sub[1], Pack(4, 5, 6, 0xFF));
    EXPECT_EQ(out.bits, reinterpret_cast<uint8_t*>(&sub[1]));
}

TEST(BlitScaled, IdentityIsExact)
{
    for (int depth : {8, 16, 32}) {
        Image src(7, 5, depth), dst(7, 5, depth);
        src.Pattern();
        // At identity size with nearest sampling, every depth must copy exactly. The smooth path
        // is checked only at its first pixel.
        BitmapBlitScaled(src.Info(), dst.Info(), 0, 0, 7, 5, false);
        EXPECT_TRUE(dst.SameAs(src)) << depth;
    }
    Image src(7, 5), dst(7, 5);
    src.Pattern();
    BitmapBlitScaled(src.Info(), dst.Info(), 0, 0, 7, 5, true); // only an interpolation
    EXPECT_EQ(dst.Get(0, 0), src.Get(0, 0));
}

TEST(BlitScaled, NearestPixels)
{
    Image src(3, 2);
    src.Pattern();
    // Doubling: each source pixel becomes a 2 x 2 block.
    Image big(6, 4);
    BitmapBlitScaled(src.Info(), big.Info(), 0, 0, 6, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(big.Get(x, y), src.Get(x / 2, y / 2)) << x << "," << y;

    // Shrinking 3 -> 2 steps by trunc(65536 * 3 / 2) = 98304: columns 0, 1.
    Image small(2, 1);
    BitmapBlitScaled(src.Info(), small.Info(), 0, 0, 2, 1, false);
    EXPECT_EQ(small.Get(0, 0), src.Get(0, 0));
    EXPECT_EQ(small.Get(1, 0), src.Get(1, 0));

    // Clipped placements show the matching part of the unclipped result.
    for (auto [x, y] : {std::pair<int, int>{-3, -2}, {2, 1}, {-5, 3}}) {
        // A smaller destination clips the 6 x 4 scaled result at each placement. Pixels outside it
        // stay 0.
        Image clipped(4, 3);
        BitmapBlitScaled(src.Info(), clipped.Info(), x, y, 6, 4, false);
        for (int yy = 0; yy < 3; ++yy)
            for (int xx = 0; xx < 4; ++xx) {
                const int bx = xx - x, by = yy - y;
                const uint32_t expected = (bx >= 0 && bx < 6 && by >= 0 && by < 4) ? big.Get(bx, by) : 0;
                ASSERT_EQ(clipped.Get(xx, yy), expected) << x << "," << y << " at " << xx << "," << yy;
            }
    }
}

TEST(BlitScaled, SmoothInterpolatesRowsThenColumns)
{
    // Horizontal: step trunc(65536 * 1 / 4); weights 0, 64, 128, 192.
    Image row(2, 1);
    row.Set(0, 0, Pack(0, 0, 0, 255));
    row.Set(1, 0, Pack(255, 255, 255, 255));
    Image wide(4, 1);
    BitmapBlitScaled(row.Info(), wide.Info(), 0, 0, 4, 1, true);
    const int expectedWide[] = {0, 64, 128, 192};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(wide.Get(x, 0), Pack(expectedWide[x], expectedWide[x], expectedWide[x], 255)) << x;

    // Vertical: rows 0 and 2 start source rows 0 and 1; row 1 lies halfway
    // between them, row 3 has only its own upper row to blend with.
    Image column(1, 2);
    column.Set(0, 0, Pack(0, 0, 0, 255));
    column.Set(0, 1, Pack(255, 255, 255, 255));
    Image tall(1, 4);
    BitmapBlitScaled(column.Info(), tall.Info(), 0, 0, 1, 4, true);
    EXPECT_EQ(tall.Get(0, 0), Pack(0, 0, 0, 255));
    EXPECT_EQ(tall.Get(0, 1), Pack(128, 128, 128, 255));
    EXPECT_EQ(tall.Get(0, 2), Pack(255, 255, 255, 255));
    EXPECT_EQ(tall.Get(0, 3), Pack(255, 255, 255, 255));

    // Shrinking interpolates only horizontally.
    Image src(4, 4);
    src.Pattern();
    Image half(2, 2);
    BitmapBlitScaled(src.Info(), half.Info(), 0, 0, 2, 2, true);
    // Row 1 maps to source row 2; column 1 to u = 1.5 -> pixels 1 and 2, weight 128.
    const uint32_t l = src.Get(1, 2), r = src.Get(2, 2);
    uint32_t expected = 0;
    for (int k = 0; k < 4; ++k) {
        const int a = (l >> (8 * k)) & 0xFF, b = (r >> (8 * k)) & 0xFF;
        expected |= (uint32_t)(a * 127 / 255 + b * 128 / 255) << (8 * k);
    }
    EXPECT_EQ(half.Get(1, 1), expected);
    EXPECT_EQ(half.Get(0, 1), src.Get(0, 2));
}

TEST(BlitScaled, DegenerateSizesAndPlacements)
{
    Image src(3, 3), dst(4, 4), before(4, 4);
    src.Pattern();
    dst.Pattern(1);
    before.Pattern(1);
    // Each case holds x, y, width and height. The cases are a zero width, a zero height, a
    // negative width, and placements that lie wholly past the right or bottom edge or end at the
    // left or top edge. None may write.
    const int cases[][4] = {
        {0, 0, 0, 4}, {0, 0, 4, 0}, {2, 2, -1, 5}, {4, 0, 4, 4}, {0, 4, 4, 4}, {-4, 0, 4, 4}, {0, -4, 4, 4},
    };
    for (const auto& c : cases) {
        BitmapBlitScaled(src.Info(), dst.Info(), c[0], c[1], c[2], c[3], true);
        BitmapBlitScaled(src.Info(), dst.Info(), c[0], c[1], c[2], c[3], false);
        EXPECT_TRUE(dst.SameAs(before)) << c[0] << "," << c[1] << " " << c[2] << "x" << c[3];
    }
    // A one-pixel-wide source stretched smoothly repeats its pixel.
    Image one(1, 1), out(5, 1);
    one.Set(0, 0, Pack(9, 99, 199, 255));
    // With one source column there is no right-hand neighbour, so every output pixel must repeat
    // the pixel.
    BitmapBlitScaled(one.Info(), out.Info(), 0, 0, 5, 1, true);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(out.Get(x, 0), Pack(9, 99, 199, 255));
}

TEST(Masks, ApplyAndTile)
{
    Image mask(2, 2, 8), dst(5, 3);
    mask.Set(0, 0, 255);
    mask.Set(1, 0, 128);
    mask.Set(0, 1, 0);
    mask.Set(1, 1, 64);
    dst.Fill(Pack(1, 2, 3, 200));
    // Only destination alpha is scaled by the 8-bit mask placed at (1, 1): mask 128 on alpha 200
    // gives 128 * 200 / 255 = 100. Mask 255 keeps it, mask 0 clears it, and pixels outside the
    // mask keep 200.
    BitmapApplyMask(mask.Info(), dst.Info(), 1, 1);
    EXPECT_EQ(dst.Get(0, 0), Pack(1, 2, 3, 200));
    EXPECT_EQ(dst.Get(1, 1), Pack(1, 2, 3, 200));
    EXPECT_EQ(dst.Get(2, 1), Pack(1, 2, 3, 128 * 200 / 255));
    EXPECT_EQ(dst.Get(1, 2), Pack(1, 2, 3, 0));
    EXPECT_EQ(dst.Get(2, 2), Pack(1, 2, 3, 64 * 200 / 255));

    dst.Fill(Pack(1, 2, 3, 200));
    // The origin 3 is stepped back by the mask width until it is not past 0, giving -1. So
    // destination column x shows mask column (x + 1) % 2.
    BitmapTileMask(mask.Info(), dst.Info(), 3, 0); // 3 -> 1 -> -1
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const int m = mask.Get((x + 1) % 2, y % 2);
            ASSERT_EQ(A(dst.Get(x, y)), m * 200 / 255) << x << "," << y;
        }

    // Only an 8-bit mask on a 32-bit destination.
    Image wrong(2, 2), d2(2, 2);
    wrong.Fill(0);
    d2.Fill(Pack(1, 2, 3, 200));
    // A 32-bit mask is ignored, and the destination's alpha stays 200.
    BitmapApplyMask(wrong.Info(), d2.Info(), 0, 0);
    EXPECT_EQ(d2.Get(1, 1), Pack(1, 2, 3, 200));
}

TEST(Tiling, TilesStartLeftOfAndAboveTheDestination)
{
    Image src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.Set(x, y, Pack(x, y, 0, 255));
    struct Case {
        int x, y;
        int phaseX, phaseY; // destination (0, 0) shows this source pixel
    };
    // The first tile starts at the largest origin not past 0, congruent to the given one. For x =
    // 5 that is -3, so column 0 shows source column 3. For x = -9 it is -1, giving phase 1. For y
    // = -6 it is -2, giving phase 2.
    const Case cases[] = {{5, 5, 3, 3}, {0, 0, 0, 0}, {4, 8, 0, 0}, {-1, -6, 1, 2}, {-9, 1, 1, 3}};
    for (const Case& c : cases) {
        for (int op = 0; op < 3; ++op) {
            Image dst(11, 9);
            if (op == 0)
                BitmapTile(src.Info(), dst.Info(), c.x, c.y);
            else if (op == 1)
                BitmapTileNormal(src.Info(), dst.Info(), c.x, c.y);
            else
                BitmapTileFaded(src.Info(), dst.Info(), 0, c.x, c.y);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 11; ++x) {
                    const uint32_t p = dst.Get(x, y);
                    ASSERT_EQ(R(p), (x + c.phaseX) % 4)
                        << op << " " << c.x << "," << c.y << " at " << x << "," << y;
                    ASSERT_EQ(G(p), (y + c.phaseY) % 4);
                    // Tiling blends leave the destination alpha alone.
                    ASSERT_EQ(A(p), op == 0 ? 255 : 0);
                }
        }
    }
    // An empty source draws nothing (and does not loop forever).
    KW_BitmapInfo empty;
    // A default descriptor with zero width must end the tiling at once.
    Image dst(3, 3);
    BitmapTile(&empty, dst.Info(), 1, 1);
    BitmapTileNormal(&empty, dst.Info(), 1, 1);
    EXPECT_EQ(dst.Get(2, 2), 0u);
}

TEST(SubRect, ClipsOrRefuses)
{
    Image img(10, 8);
    KW_BitmapInfo out;
    KW_Rect partly(7, 5, 12, -3);
    // Top 5 and bottom -3 are swapped, then clipped to rows 0..5. Right 12 is clipped to 9, so the
    // result is 3 x 6 starting at (7, 0), sharing the image's stride.
    ASSERT_EQ(BitmapSubRect(img.Info(), partly, &out), 0);
    EXPECT_EQ(partly.left, 7);
    EXPECT_EQ(partly.top, 0);
    EXPECT_EQ(partly.right, 9);
    EXPECT_EQ(partly.bottom, 5);
    EXPECT_EQ(out.bits, img.image.PixelAddress(7, 0));
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 6);
    EXPECT_EQ(out.bytesPerRow, img.image.BytesPerRow());

    KW_Rect outside(10, 0, 12, 3);
    // A rectangle wholly outside, an empty image or a null output returns -3. After the refused
    // rectangle, out describes the whole image.
    EXPECT_EQ(BitmapSubRect(img.Info(), outside, &out), -3);
    EXPECT_EQ(out.bits, img.image.Bits());
    EXPECT_EQ(out.width, 10);
    KW_BitmapInfo none;
    KW_Rect any(0, 0, 1, 1);
    EXPECT_EQ(BitmapSubRect(&none, any, &out), -3);
    EXPECT_EQ(BitmapSubRect(img.Info(), any, nullptr), -3);
}

TEST(Conversions, To555And565)
{
    struct Case {
        uint32_t pixel;
        uint16_t p555, p565;
    };
    // Fields are the channel shifted right by 3, or by 2 for 565 green: 0x34 = 52 gives 6 in 555
    // and 13 in 565. The 555 top bit is set when alpha is 128 or more, so alpha 127 leaves it
    // clear.
    const Case cases[] = {
        {Pack(255, 0, 0, 255), 0x8000 | 0x7C00, 0xF800},
        {Pack(255, 255, 255, 128), 0xFFFF, 0xFFFF},
        {Pack(255, 255, 255, 127), 0x7FFF, 0xFFFF},
        {Pack(0, 0, 0, 0), 0x0000, 0x0000},
        {Pack(8, 4, 7, 255), 0x8000 | (1 << 10), (1 << 11) | (1 << 5)},
        {Pack(0x12, 0x34, 0x56, 200), 0x8000 | (2 << 10) | (6 << 5) | 10, (2 << 11) | (13 << 5) | 10},
    };
    Image src((int)(sizeof cases / sizeof *cases), 1);
    for (int i = 0; i < src.W(); ++i)
        src.Set(i, 0, cases[i].pixel);
    Image d555(src.W(), 1, 15), d565(src.W(), 1, 16);
    BitmapConvertTo555(src.Info(), d555.Info(), false);
    BitmapConvertTo565(src.Info(), d565.Info(), false);
    for (int i = 0; i < src.W(); ++i) {
        EXPECT_EQ(d555.Get(i, 0), cases[i].p555) << i;
        EXPECT_EQ(d565.Get(i, 0), cases[i].p565) << i;
    }
    // Every dither offset must lie in 0..7, below one step of a 5-bit field, so dithering can
    // raise a field by at most one.
    EXPECT_EQ(DitherOffsetsLength, kDitherOffsetsSize);
    for (int v : DitherOffsets) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 7);
    }
}

TEST(Conversions, DitherRunsThroughTheTableAcrossRows)
{
    // 13 x 11 pixels take 429 offsets: the table of 370 wraps.
    Image src(13, 11);
    src.Pattern(3);
    src.Set(12, 10, Pack(255, 255, 255, 0)); // sums above 255 saturate
    Image d555(13, 11, 15), d565(13, 11, 16);
    BitmapConvertTo555(src.Info(), d555.Info(), true);
    BitmapConvertTo565(src.Info(), d565.Info(), true);
    ASSERT_EQ(DitherOffsetsLength, kDitherOffsetsSize);
    int p = 0;
    auto field = [](int v, int offset, int shift) {
        // A sum above 255 saturates to the field's maximum instead of wrapping, which the white
        // pixel at (12, 10) exercises.
        return v + offset > 255 ? 255 >> shift : (v + offset) >> shift;
    };
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint32_t s = src.Get(x, y);
            // Offsets are taken three per pixel, one per channel, continuing from row to row
            // instead of restarting. The index wraps at 370, which the assertion above ties to
            // kDitherOffsetsSize.
            const int o[3] = {DitherOffsets[p % 370], DitherOffsets[(p + 1) % 370],
                              DitherOffsets[(p + 2) % 370]};
            p += 3;
            const uint32_t e555 = (A(s) >= 128 ? 0x8000 : 0) | field(R(s), o[0], 3) << 10 |
                                  field(G(s), o[1], 3) << 5 | field(B(s), o[2], 3);
            const uint32_t e565 =
                field(R(s), o[0], 3) << 11 | field(G(s), o[1], 2) << 5 | field(B(s), o[2], 3);
            ASSERT_EQ(d555.Get(x, y), e555) << x << "," << y;
            ASSERT_EQ(d565.Get(x, y), e565) << x << "," << y;
        }
    EXPECT_EQ(d565.Get(12, 10), 0xFFFFu);
}

TEST(Conversions, To8WithoutDither)
{
    struct Case {
        uint32_t pixel;
        uint8_t index;
    };
    // A pixel with alpha below 128 maps to index 0, so opaque black takes index 1. Alpha 128 and
    // above keeps the colour's own index, as red at 127 against red at 255 shows.
    const Case cases[] = {
        {Pack(255, 0, 0, 255), 32},     {Pack(0, 0, 255, 128), 42}, {Pack(0, 255, 0, 200), 52},
        {Pack(255, 0, 0, 127), 0},      {Pack(0, 0, 0, 255), 1},    {Pack(255, 255, 255, 255), 63},
        {Pack(128, 128, 128, 255), 16},
    };
    Image src((int)(sizeof cases / sizeof *cases), 1), dst(src.W(), 1, 8);
    for (int i = 0; i < src.W(); ++i)
        src.Set(i, 0, cases[i].pixel);
    BitmapConvertTo8(src.Info(), dst.Info(), false, nullptr);
    for (int i = 0; i < src.W(); ++i)
        EXPECT_EQ(dst.Get(i, 0), cases[i].index) << i;
}

TEST(Conversions, To8DiffusesErrorInsideAndDithersTheBorder)
{
    // Grey 134 lies between palette greys 128 (index 16) and 136 (17). Inside
    // the first row the error of 6 carries (7 * 6) >> 4 = 2 to the right, so
    // the indexes alternate; border pixels take random offsets.
    Image src(6, 2), dst(6, 2, 8);
    src.Fill(Pack(134, 134, 134, 255));
    src.Set(5, 1, Pack(134, 134, 134, 0));
    BitmapConvertTo8(src.Info(), dst.Info(), true, nullptr);
    EXPECT_EQ(dst.Get(1, 0), 16u);
    EXPECT_EQ(dst.Get(2, 0), 17u);
    EXPECT_EQ(dst.Get(3, 0), 16u);
    EXPECT_EQ(dst.Get(4, 0), 17u);
    // Border pixels take dither offsets in this order: the two ends of the first row, then the
    // whole last row. Each gives 16 unless 134 + offset reaches 136. The transparent last pixel
    // gives 0.
    const int border[][2] = {{0, 0}, {5, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    for (int i = 0; i < 8; ++i) {
        const int v = DitherOffsets[i];
        const uint32_t expected = i == 7 ? 0 : ((134 + v) >> 3 == 16 ? 16 : 17);
        EXPECT_EQ(dst.Get(border[i][0], border[i][1]), expected) << i;
    }

    // A colour of the palette carries no error: every pixel keeps it.
    Image red(5, 4), out(5, 4, 8);
    red.Fill(Pack(255, 0, 0, 255));
    BitmapConvertTo8(red.Info(), out.Info(), true, &KW_ColorMap::Default());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.Get(x, y), 32u) << x << "," << y;
}

TEST(Conversions, Expand8To32)
{
    Image src(4, 1, 8), dst(4, 1);
    src.Set(0, 0, 32);
    src.Set(1, 0, 63);
    src.Set(2, 0, 16);
    src.Set(3, 0, 152);
    // A null map expands each index to its palette colour as an opaque pixel.
    BitmapExpand8To32(src.Info(), dst.Info(), nullptr);
    EXPECT_EQ(dst.Get(0, 0), Pack(255, 0, 0, 255));
    EXPECT_EQ(dst.Get(1, 0), Pack(255, 255, 255, 255));
    EXPECT_EQ(dst.Get(2, 0), Pack(128, 128, 128, 255));
    EXPECT_EQ(dst.Get(3, 0), Pack(0x00, 0x86, 0xE6, 255));

    // Round trip of palette colours.
    Image back(4, 1, 8);
    // Converting back without dithering must find the same indexes, since each colour is exactly a
    // palette entry.
    BitmapConvertTo8(dst.Info(), back.Info(), false, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.Get(i, 0), src.Get(i, 0));
}

} // namespace
