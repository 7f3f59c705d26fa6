// The application graphics object: the textured polygon filler (pixel
// centres, clipping, transparency modes, fill modes and mask planes), brush
// stamps along curves, view helpers, bilinear sampling, the depth raster and
// the SWF display items of one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "foundation/kw_matrix.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/xgraphics.h"
#include "swf/swf_api.h"
#include "tests/graphics/graphics_test_support.h"
#include "tests/swf/swf_test_reader.h"

namespace {

using gfxtest::Canvas;
using gfxtest::Pack;

// Subclass that only lifts protected members into public view, so the tests can read the half
// sizes, the mask bytes and the texture row table straight after each call without going through
// drawing.
class TestXGraphics : public XGraphics {
public:
    using XGraphics::fHalfHeight;
    using XGraphics::fHalfWidth;
    using XGraphics::fMask;
    using XGraphics::fTextureRows;
};

// A 32-bit texture whose texel (x, y) is given by a function.
Canvas Texture32(int w, int h, const std::function<uint32_t(int, int)>& texel)
{
    // The third argument asks for a 32-bit canvas. Each texel is written with memcpy, so the test
    // makes no assumption about how the pointer returned by At is aligned.
    Canvas t(w, h, 32);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint32_t v = texel(x, y);
            std::memcpy(t.At(x, y), &v, 4);
        }
    return t;
}

// A 1 x 1 texture. Every texture coordinate a fill produces lands on this one texel, so a fill
// shows a single flat value that is easy to compare.
Canvas Solid32(uint32_t texel)
{
    return Texture32(1, 1, [texel](int, int) { return texel; });
}

// A polygon record from pixel positions (y down) on a target of the given
// size, in the view units the filler takes when prepared.
KW_RasterPoly PixelPoly(int mode, const std::vector<KW_Vector2>& px, const std::vector<KW_Vector2>& uv, int w,
                        int h)
{
    // Converts pixel positions into the prepared view units that FillTexturedPolygon takes when
    // its second argument is true: origin at the target centre, y up, and both axes divided by the
    // half height. On a 16 x 8 target, pixel (2.5, 1.5) becomes ((2.5 - 8) / 4, (4 - 1.5) / 4) =
    // (-1.375, 0.625).
    KW_RasterPoly p;
    p.mode = (uint8_t)mode;
    p.count = (int)px.size();
    const float hw = w * 0.5f, hh = h * 0.5f;
    // A record holds at most eight vertices, so extra points are dropped here. Count still reports
    // them, and the degenerate-record test relies on that.
    for (size_t i = 0; i < px.size() && i < 8; i++) {
        // Both x and y are divided by hh, not hw, so one view unit is the same number of pixels on
        // both axes.
        p.vertices[i][RV_X] = (px[i].x - hw) / hh;
        p.vertices[i][RV_Y] = (hh - px[i].y) / hh;
        // With no UV list every vertex gets (0, 0), so the whole polygon samples the texture's
        // first texel.
        p.vertices[i][RV_U] = uv.empty() ? 0.0f : uv[i].x;
        p.vertices[i][RV_V] = uv.empty() ? 0.0f : uv[i].y;
    }
    return p;
}

// Corners run top-left, top-right, bottom-right, bottom-left. This is the same order as kRectUV,
// so UV (0, 0) sits at the top-left pixel.
std::vector<KW_Vector2> RectPx(float l, float t, float r, float b)
{
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

const std::vector<KW_Vector2> kRectUV = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void FillPixels(XGraphics& g, Canvas& target, int mode, const std::vector<KW_Vector2>& px,
                const std::vector<KW_Vector2>& uv = kRectUV)
{
    // The conversion uses this canvas's size. The caller must already have passed the same canvas
    // to g.SetBuffer, or the view units would describe another target.
    KW_RasterPoly p = PixelPoly(mode, px, uv, target.info.width, target.info.height);
    g.FillTexturedPolygon(&p, true);
}

// How many values the C generator gave out while draw ran.
int RandCalls(const std::function<void()>& draw)
{
    // Seeds the generator, runs draw, then takes the next value it would give. After reseeding,
    // the loop counts how many values come before that one. The brush tests read this count as the
    // number of stamps placed. If draw took no values, the answer is 0; if no match is found
    // within 100000 values, it is -1.
    std::srand(4711);
    draw();
    const int next = std::rand();
    std::srand(4711);
    for (int k = 0; k < 100000; k++)
        if (std::rand() == next)
            return k;
    return -1;
}

int CountNot32(const Canvas& c, uint32_t value)
{
    int n = 0;
    for (int y = 0; y < c.info.height; y++)
        for (int x = 0; x < c.info.width; x++)
            n += c.Pixel32(x, y) != value;
    return n;
}

// Equals the colour that the BitmapFill calls with MakeColor(10, 20, 30, 40) write, so untouched
// background pixels compare equal to kBack.
const uint32_t kBack = Pack(10, 20, 30, 40);
const uint32_t kWhite = Pack(255, 255, 255, 255);

// --- Set-up ------------------------------------------------------------------------------

TEST(XGraphicsSetup, SetBufferKeepsHalfSizesOnlyOnSuccess)
{
    TestXGraphics g;
    // A fresh object has no movie and an empty item list, and its item count is zero.
    EXPECT_EQ(g.SwfMovie(), nullptr);
    EXPECT_EQ(g.SwfItemCount(), 0);
    EXPECT_EQ(g.SwfItems()->CountItems(), 0);

    Canvas a(10, 6);
    ASSERT_EQ(g.SetBuffer(&a.info), 0);
    EXPECT_FLOAT_EQ(g.fHalfWidth, 5.0f);
    EXPECT_FLOAT_EQ(g.fHalfHeight, 3.0f);

    KW_BitmapInfo noBits = a.info;
    noBits.bits = nullptr;
    // A null descriptor and a descriptor with null bits both return -3. The half sizes set by the
    // previous good buffer stay in place.
    EXPECT_EQ(g.SetBuffer(nullptr), -3);
    EXPECT_EQ(g.SetBuffer(&noBits), -3);
    EXPECT_FLOAT_EQ(g.fHalfWidth, 5.0f);
    EXPECT_FLOAT_EQ(g.fHalfHeight, 3.0f);

    // Odd sizes give fractional half sizes: 7 x 9 yields 3.5 and 4.5.
    Canvas b(7, 9);
    ASSERT_EQ(g.SetBuffer(&b.info), 0);
    EXPECT_FLOAT_EQ(g.fHalfWidth, 3.5f);
    EXPECT_FLOAT_EQ(g.fHalfHeight, 4.5f);
}

TEST(XGraphicsSetup, TextureRowTableFollowsThePixels)
{
    TestXGraphics g;
    Canvas target(8, 8);
    g.SetBuffer(&target.info);

    Canvas red = Texture32(3, 4, [](int, int) { return Pack(255, 0, 0, 255); });
    Canvas blue = Texture32(3, 4, [](int, int) { return Pack(0, 0, 255, 255); });
    Canvas tall = Texture32(3, 6, [](int, int) { return Pack(0, 255, 0, 255); });
    for (const Canvas* t : {&red, &blue, &tall}) {
        g.SetTexture(&t->info);
        for (int i = 0; i < t->info.height; i++)
            EXPECT_EQ(g.fTextureRows[i], t->info.bits + i * t->info.bytesPerRow);
        // Each texture is drawn into a fresh canvas, so a colour left over from the previous
        // texture cannot satisfy the check.
        Canvas fresh(8, 8);
        g.SetBuffer(&fresh.info);
        FillPixels(g, fresh, 8, RectPx(0, 0, 8, 8));
        EXPECT_EQ(fresh.Pixel32(4, 4), t->Pixel32(0, 0));
    }

    // No texture (null, or a descriptor without pixels): nothing is filled.
    KW_BitmapInfo empty = red.info;
    empty.bits = nullptr;
    for (const KW_BitmapInfo* none : {(const KW_BitmapInfo*)nullptr, (const KW_BitmapInfo*)&empty}) {
        // Red is set first so that the following reset is observable, both for a null descriptor
        // and for one without pixels.
        g.SetTexture(&red.info);
        g.SetTexture(none);
        EXPECT_EQ(g.fTextureRows, nullptr);
        Canvas clean(8, 8);
        g.SetBuffer(&clean.info);
        FillPixels(g, clean, 8, RectPx(0, 0, 8, 8));
        // With no row table the whole-target fill writes nothing, and the zeroed canvas stays all
        // zero.
        EXPECT_EQ(CountNot32(clean, 0), 0);
    }
}

// --- The filler: which pixels ------------------------------------------------------------

TEST(XGraphicsFill, PixelCentresOnRightAndBottomEdgesAreFilled)
{
    struct Case {
        std::vector<KW_Vector2> px;
        int col0, col1, row0, row1; // expected filled block, inclusive
    };
    // Pixel x has its centre at x + 0.5. It is filled when that centre lies after the left or top
    // edge and on or before the right or bottom edge. For example, left 2.4 and right 5.6 take
    // centres 2.5 to 5.5, giving columns 2..5. Left 2.5 drops column 2, whose centre lies on that
    // edge.
    const Case cases[] = {
        // Edges through pixel centres: left/top centres out, right/bottom in.
        {RectPx(2.5f, 1.5f, 5.5f, 3.5f), 3, 5, 2, 3},
        // The same outline in the other winding.
        {{{2.5f, 1.5f}, {2.5f, 3.5f}, {5.5f, 3.5f}, {5.5f, 1.5f}}, 3, 5, 2, 3},
        // Edges on pixel borders.
        {RectPx(2.0f, 1.0f, 5.0f, 3.0f), 2, 4, 1, 2},
        {RectPx(2.4f, 1.6f, 5.6f, 3.6f), 2, 5, 2, 3},
        // Starting at a later vertex changes nothing.
        {{{5.5f, 3.5f}, {2.5f, 3.5f}, {2.5f, 1.5f}, {5.5f, 1.5f}}, 3, 5, 2, 3},
    };
    Canvas tex = Solid32(kWhite);
    for (const Case& c : cases) {
        // The background differs from the white texel, so filled and unfilled pixels can be told
        // apart.
        Canvas target(16, 8, 32);
        BitmapFill(&target.info, MakeColor(10, 20, 30, 40));
        XGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        FillPixels(g, target, 8, c.px);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 16; x++) {
                const bool inside = x >= c.col0 && x <= c.col1 && y >= c.row0 && y <= c.row1;
                EXPECT_EQ(target.Pixel32(x, y), inside ? kWhite : kBack)
                    << "pixel " << x << "," << y << " of block " << c.col0 << ".." << c.col1 << " x "
                    << c.row0 << ".." << c.row1;
            }
        // Checks the canvas's guard area, so a span that overran the pixel rows would fail here.
        EXPECT_TRUE(target.GuardsIntact());
    }
}

TEST(XGraphicsFill, DegenerateOrUndrawableRecordsDrawNothing)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<KW_Vector2> px;
        int count; // -1: the number of points
        int depth;
        int textureDepth;
    };
    const std::vector<KW_Vector2> square = RectPx(1, 1, 6, 6);
    const Case cases[] = {
        {"one row, on centres", 8, {{1, 3.5f}, {6, 3.5f}, {4, 3.5f}}, -1, 32, 32},
        {"one row, between centres", 9, {{1, 3.2f}, {6, 3.2f}, {6, 3.2f}, {1, 3.2f}}, -1, 32, 32},
        {"collapsed to a point", 8, {{3.3f, 3.3f}, {3.3f, 3.3f}, {3.3f, 3.3f}}, -1, 32, 32},
        {"single vertex", 8, {{3.5f, 3.5f}}, -1, 32, 32},
        {"no vertex", 8, square, 0, 32, 32},
        {"more vertices than a record holds", 8, square, 9, 32, 32},
        {"mode 7", 7, square, -1, 32, 32},
        {"mode 0", 0, square, -1, 32, 32},
        {"mode 10", 10, square, -1, 32, 32},
        {"24-bit target", 8, square, -1, 24, 24},
        {"texture of another pixel size", 8, square, -1, 8, 32},
        {"wholly left of the target", 8, RectPx(-9, 1, -1, 6), -1, 32, 32},
        {"wholly below the target", 8, RectPx(1, 8, 6, 12), -1, 32, 32},
    };
    for (const Case& c : cases) {
        // The target is filled with 0x11 bytes and the texture with 0xFF bytes, so any texel
        // written would change the bytes. The 0xFF texture is opaque in mode 8.
        Canvas target(8, 8, c.depth, 0x11);
        Canvas tex(2, 2, c.textureDepth, 0xFF);
        XGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        KW_RasterPoly p = PixelPoly(c.mode, c.px, {}, 8, 8);
        if (c.count >= 0)
            p.count = c.count;
        g.FillTexturedPolygon(&p, true);
        // Compares against a freshly made canvas with the same fill. The whole byte buffer must
        // match, not only the visible pixels.
        const Canvas clean(8, 8, c.depth, 0x11);
        EXPECT_EQ(target.bytes, clean.bytes) << c.name;
    }
}

// A polygon reaching above row 0 and left of column 0 shows the same pixels
// as the same polygon drawn whole into a larger target.
TEST(XGraphicsFill, ClippedPolygonMatchesTheUnclippedOne)
{
    // The texel varies with both x and y, so an error in the clipped start of a span or row would
    // show up as a different colour.
    Canvas tex = Texture32(8, 8, [](int x, int y) { return Pack(x * 32, y * 32, 100, 255); });
    struct Case {
        const char* name;
        std::vector<KW_Vector2> px; // in the small target
        std::vector<KW_Vector2> uv;
    };
    const Case cases[] = {
        {"rectangle", RectPx(-5.25f, -3.75f, 9.75f, 11.25f), kRectUV},
        {"triangle", {{-3.75f, -5.25f}, {12.25f, 2.75f}, {-7.75f, 10.75f}}, {{0, 0}, {1, 0.5f}, {0.25f, 1}}},
        {"rectangle, fraction left of 0", RectPx(-0.25f, -0.25f, 7.75f, 7.75f), kRectUV},
    };
    // Moved by 8 pixels, every case fits wholly inside the 32 x 32 target, so the large target
    // needs no clipping and serves as the reference.
    const int shift = 8;
    for (const Case& c : cases) {
        Canvas small(16, 16), big(32, 32);
        XGraphics gs, gb;
        gs.SetBuffer(&small.info);
        gb.SetBuffer(&big.info);
        gs.SetTexture(&tex.info);
        gb.SetTexture(&tex.info);
        std::vector<KW_Vector2> moved = c.px;
        for (KW_Vector2& p : moved)
            p += KW_Vector2(shift, shift);
        FillPixels(gs, small, 8, c.px, c.uv);
        FillPixels(gb, big, 8, moved, c.uv);
        int drawn = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                // The comparison counts unwritten pixels as zero, and every texel here is non-zero
                // because blue is 100 and alpha is 255.
                EXPECT_EQ(small.Pixel32(x, y), big.Pixel32(x + shift, y + shift))
                    << c.name << " at " << x << "," << y;
                drawn += small.Pixel32(x, y) != 0;
            }
        // Makes sure enough of the polygon falls inside the small target that the pixel-by-pixel
        // comparison is not empty.
        EXPECT_GT(drawn, 20) << c.name;
        EXPECT_TRUE(small.GuardsIntact());
    }
}

TEST(XGraphicsFill, TextureCoordinatesClampAndHugeCoordinatesSaturate)
{
    const uint32_t texels[4] = {Pack(255, 0, 0, 255), Pack(0, 255, 0, 255), Pack(0, 0, 255, 255),
                                Pack(255, 255, 0, 255)};
    Canvas tex = Texture32(4, 1, [&](int x, int) { return texels[x]; });

    // u from -1 to 2 and v from -3 to 5: border texels, never a wrap. (A
    // polygon as wide as the texture shows texel i in column i.)
    {
        Canvas target(4, 2);
        XGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        // The texture has a single row, so v from -3 to 5 must land on row 0 for both target rows.
        // The expected values are exactly the column texels, with no wrapped or mixed colours.
        FillPixels(g, target, 8, RectPx(0, 0, 4, 2), {{-1, -3}, {2, -3}, {2, 5}, {-1, 5}});
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++)
                EXPECT_EQ(target.Pixel32(x, y), texels[x]) << x << "," << y;
        EXPECT_TRUE(target.GuardsIntact());
    }

    // Vertices a million pixels out: the edges saturate and the target is
    // covered.
    for (float far : {1e5f, 1e6f, 1e12f}) {
        Canvas target(12, 10);
        XGraphics g;
        g.SetBuffer(&target.info);
        Canvas solid = Solid32(kWhite);
        g.SetTexture(&solid.info);
        // An irregular quad whose corners lie far outside the target on every side. At 1e12 the
        // positions are far beyond any 32-bit fixed-point range, yet every pixel must end up white
        // and the guard area must stay intact.
        FillPixels(g, target, 8, {{-far, -far}, {far, -far * 0.5f}, {far * 0.75f, far}, {-far, far}});
        EXPECT_EQ(CountNot32(target, kWhite), 0) << far;
        EXPECT_TRUE(target.GuardsIntact());
    }
}

// --- Transparency modes ------------------------------------------------------------------

uint32_t Blended(uint32_t dst, uint32_t texel)
{
    // Reference blend for mode 9. For the three low colour bytes: dst × (255 - a) + src × a, using
    // the AlphaMul tables. Alpha is added and stops at 255. For example, target alpha 40 plus
    // texel alpha 200 gives 240, and a second blend gives 255.
    const uint32_t a = texel >> 24;
    uint32_t out = 0;
    for (int k = 0; k < 3; k++) {
        const uint32_t d = (dst >> (8 * k)) & 0xFF, s = (texel >> (8 * k)) & 0xFF;
        out |= (uint32_t)(AlphaMul[255 - a][d] + AlphaMul[a][s]) << (8 * k);
    }
    const uint32_t alpha = std::min<uint32_t>(255, (dst >> 24) + a);
    return out | alpha << 24;
}

TEST(XGraphicsFill, ThirtyTwoBitModesByTexelAlpha)
{
    struct Case {
        int mode;
        int alpha;
        enum {
            kKeep,
            kCopy,
            kBlend
        } result;
    };
    // Mode 8 is a threshold: alpha below 128 keeps the target, and 128 or more copies the whole
    // texel, alpha included. Mode 9 keeps the target at alpha 0, copies at 255 and blends
    // everything in between.
    const Case cases[] = {
        {8, 0, Case::kKeep},    {8, 127, Case::kKeep}, {8, 128, Case::kCopy},  {8, 255, Case::kCopy},
        {9, 0, Case::kKeep},    {9, 1, Case::kBlend},  {9, 127, Case::kBlend}, {9, 128, Case::kBlend},
        {9, 254, Case::kBlend}, {9, 255, Case::kCopy},
    };
    for (const Case& c : cases) {
        const uint32_t texel = Pack(200, 150, 50, c.alpha);
        Canvas tex = Solid32(texel);
        Canvas target(4, 4);
        BitmapFill(&target.info, MakeColor(10, 20, 30, 40));
        XGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        FillPixels(g, target, c.mode, RectPx(0, 0, 4, 4));
        // Picks the expected value for the case: the background, the texel itself, or the
        // reference blend of the two.
        const uint32_t want = c.result == Case::kKeep   ? kBack
                              : c.result == Case::kCopy ? texel
                                                        : Blended(kBack, texel);
        EXPECT_EQ(CountNot32(target, want), 0) << "mode " << c.mode << " alpha " << c.alpha;
    }

    // Alpha accumulates over repeated blends and stops at 255.
    Canvas tex = Solid32(Pack(0, 0, 255, 200));
    Canvas target(4, 4);
    BitmapFill(&target.info, MakeColor(10, 20, 30, 40));
    XGraphics g;
    g.SetBuffer(&target.info);
    g.SetTexture(&tex.info);
    FillPixels(g, target, 9, RectPx(0, 0, 4, 4));
    EXPECT_EQ(target.Pixel32(1, 1) >> 24, 240u);
    FillPixels(g, target, 9, RectPx(0, 0, 4, 4));
    EXPECT_EQ(target.Pixel32(1, 1), Blended(Blended(kBack, Pack(0, 0, 255, 200)), Pack(0, 0, 255, 200)));
    EXPECT_EQ(target.Pixel32(1, 1) >> 24, 255u);
}

TEST(XGraphicsFill, EightAndSixteenBitTargetsUseOneBitTransparencyInBothModes)
{
    struct Case {
        int depth;
        uint16_t clear, opaque; // texels: columns 0 and 1 transparent, 2 and 3 opaque
    };
    // At these depths transparency is one bit. On 8-bit targets the value 0 is clear. On 15- and
    // 16-bit targets the top bit decides: 0x7FFF is clear and 0x8001 is opaque. The test expects
    // modes 8 and 9 to behave alike.
    const Case cases[] = {{8, 0, 7}, {15, 0x7FFF, 0x8001}, {16, 0x7FFF, 0x8001}};
    for (const Case& c : cases)
        for (int mode : {8, 9}) {
            Canvas tex(4, 1, c.depth);
            Canvas target(4, 2, c.depth, 0x22);
            const int bpp = tex.info.bytesPerPixel;
            for (int x = 0; x < 4; x++)
                std::memcpy(tex.At(x, 0), x < 2 ? &c.clear : &c.opaque, bpp);
            XGraphics g;
            g.SetBuffer(&target.info);
            g.SetTexture(&tex.info);
            FillPixels(g, target, mode, RectPx(0, 0, 4, 2));
            for (int x = 0; x < 4; x++) {
                uint16_t px = 0;
                std::memcpy(&px, target.At(x, 1), bpp);
                // The target was filled with 0x22 bytes, so an untouched pixel reads 0x22 at one
                // byte and 0x2222 at two.
                const uint16_t untouched = bpp == 1 ? 0x22 : 0x2222;
                EXPECT_EQ(px, x < 2 ? untouched : c.opaque)
                    << "depth " << c.depth << " mode " << mode << " x " << x;
            }
            EXPECT_TRUE(target.GuardsIntact());
        }
}

// --- Fill modes and mask planes ----------------------------------------------------------

TEST(XGraphicsFill, FillModesDrawAndEditTheMask)
{
    // Texture: left half opaque red, right half transparent.
    const uint32_t red = Pack(255, 0, 0, 255), clear = Pack(0, 0, 0, 0);
    // The texture is as wide as the target, so target columns 0 and 1 get opaque red and columns 2
    // and 3 get alpha 0. Alpha-0 texels neither draw nor change the mask in any mode.
    Canvas tex = Texture32(4, 1, [&](int x, int) { return x < 2 ? red : clear; });
    struct Case {
        const char* name;
        bool planeFilled; // the pushed plane starts all set
        bool presetTop;   // plane set on rows 0..1 only (over an empty plane)
        int fillMode;
        bool drawsWhereMasked, drawsEverywhere;
        int maskAfter; // 1 set where opaque, -1 cleared where opaque, 0 unchanged
    };
    // The cases as the test expects them: FILL_ADD_MASK alone sets the plane bit and draws
    // nothing. Combined with FILL_IN_MASK it draws everywhere and also sets the bit. FILL_IN_MASK
    // alone draws only where the bit was already set. FILL_REMOVE_MASK clears the bit. FILL_COLOR
    // draws over a pushed plane while leaving it unchanged. FILL_STIPPLE alone draws nothing.
    const Case cases[] = {
        {"add to mask only", false, false, FILL_ADD_MASK, false, false, 1},
        {"draw and add", false, false, FILL_IN_MASK | FILL_ADD_MASK, false, true, 1},
        {"draw inside mask", false, true, FILL_IN_MASK, true, false, 0},
        {"remove from mask", true, false, FILL_REMOVE_MASK, false, false, -1},
        {"colour with mask pushed", false, false, FILL_COLOR, false, true, 0},
        {"stipple only draws nothing", false, false, FILL_STIPPLE, false, false, 0},
    };
    for (const Case& c : cases) {
        Canvas target(4, 4);
        TestXGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        // The plane just pushed uses bit 0 of fMask, with one byte per pixel at index y * 4 + x.
        // The argument sets or clears that bit for every pixel.
        g.PushMask(c.planeFilled);
        if (c.presetTop)
            for (int i = 0; i < 8; i++)
                g.fMask[i] |= 1;
        // Snapshot of the mask before the fill. The expected pixel and mask values are derived
        // from it.
        std::vector<uint8_t> before(g.fMask, g.fMask + 16);
        g.SetFillMode(c.fillMode);
        FillPixels(g, target, 9, RectPx(0, 0, 4, 4));
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) {
                const bool opaque = x < 2;
                const bool masked = (before[y * 4 + x] & 1) != 0;
                const bool drawn = opaque && (c.drawsEverywhere || (c.drawsWhereMasked && masked));
                EXPECT_EQ(target.Pixel32(x, y), drawn ? red : 0u) << c.name << " pixel " << x << "," << y;
                int want = before[y * 4 + x];
                if (opaque && c.maskAfter > 0)
                    want |= 1;
                if (opaque && c.maskAfter < 0)
                    want &= ~1;
                EXPECT_EQ(g.fMask[y * 4 + x], want) << c.name << " mask " << x << "," << y;
            }
    }
}

TEST(XGraphicsFill, MaskedSpanNeedsEveryPushedPlane)
{
    Canvas tex = Solid32(Pack(0, 200, 0, 255));
    Canvas target(4, 1);
    TestXGraphics g;
    g.SetBuffer(&target.info);
    g.SetTexture(&tex.info);
    // The first pushed plane uses bit 0 and starts all set. The second uses bit 1 and starts all
    // clear.
    g.PushMask(true);
    g.PushMask(false);
    g.fMask[1] |= 2;  // both planes
    g.fMask[2] &= ~1; // neither
    g.fMask[3] = 2;   // only the top plane
    // FILL_IN_MASK draws a pixel only when the bits of every pushed plane are set. Of the four
    // pixels, only pixel 1 has both bits 0 and 1 set.
    g.SetFillMode(FILL_IN_MASK);
    FillPixels(g, target, 9, RectPx(0, 0, 4, 1));
    EXPECT_EQ(target.Pixel32(0, 0), 0u);
    EXPECT_EQ(target.Pixel32(1, 0), Pack(0, 200, 0, 255));
    EXPECT_EQ(target.Pixel32(2, 0), 0u);
    EXPECT_EQ(target.Pixel32(3, 0), 0u);
}

// --- World polygons ------------------------------------------------------------------------

TEST(XGraphicsFill, WorldPolygonGoesThroughTheCurrentMatrix)
{
    Canvas tex = Texture32(4, 4, [](int x, int y) { return Pack(x * 60, y * 60, 9, 255); });
    Canvas viaMatrix(16, 16), prepared(16, 16);
    XGraphics g;
    g.SetBuffer(&viaMatrix.info);
    g.SetTexture(&tex.info);
    // View mode 2 works in the same view units that PixelPoly produces, so the translation below
    // can be repeated by hand on the prepared copy.
    g.SetViewMode(2);
    g.BeginDraw();
    g.Translate(0.25f, -0.125f);
    KW_RasterPoly world;
    world.mode = 8;
    world.count = 4;
    // Each row is x, y, u, v in world units with y up. The top-left corner gets UV (0, 0).
    const float corners[4][4] = {
        {-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1}, {-0.5f, -0.5f, 0, 1}};
    for (int i = 0; i < 4; i++) {
        world.vertices[i][RV_X] = corners[i][0];
        world.vertices[i][RV_Y] = corners[i][1];
        world.vertices[i][RV_U] = corners[i][2];
        world.vertices[i][RV_V] = corners[i][3];
    }
    // Copied before the call, because the prepared version must start from the untransformed world
    // square.
    KW_RasterPoly copy = world;
    g.FillTexturedPolygon(&world, false);

    // The same square placed by hand in view units.
    for (int i = 0; i < 4; i++) {
        copy.vertices[i][RV_X] += 0.25f;
        copy.vertices[i][RV_Y] -= 0.125f;
    }
    XGraphics h;
    h.SetBuffer(&prepared.info);
    h.SetTexture(&tex.info);
    h.FillTexturedPolygon(&copy, true);
    // The world square drawn through the matrix must match the hand-translated square byte for
    // byte.
    EXPECT_EQ(viaMatrix.bytes, prepared.bytes);
    EXPECT_GT(CountNot32(viaMatrix, 0), 30);

    // A vertex behind the eye drops the polygon.
    Canvas behind(16, 16);
    g.SetBuffer(&behind.info);
    g.BeginDraw();
    KW_Matrix m;
    // With the default matrix, setting m[0][3] = 1 and m[3][3] = 0.25 makes w = x + 0.25. The
    // square's left corners at x = -0.5 get w = -0.25.
    m.m[0][3] = 1.0f; // w = x + 0.25: negative left of x = -0.25
    m.m[3][3] = 0.25f;
    g.ApplyMatrix(m);
    // Only x and y are restored from corners. The UVs stay as they were for the second fill.
    for (int i = 0; i < 4; i++) {
        world.vertices[i][RV_X] = corners[i][0];
        world.vertices[i][RV_Y] = corners[i][1];
    }
    g.FillTexturedPolygon(&world, false);
    // One vertex with negative w is enough to drop the whole polygon. Nothing is drawn, not even
    // the part with positive w.
    EXPECT_EQ(CountNot32(behind, 0), 0);
}

// --- Brush stamps --------------------------------------------------------------------------

TEST(XGraphicsBrush, ZeroWidthStrokeStepsTwoSegmentsPerStampAndShowsNothing)
{
    Canvas tex = Solid32(kWhite);
    for (int segments : {8, 16, 128}) {
        Canvas target(32, 32);
        XGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        g.SetCurveSegments(segments);
        const KW_Vector2 pts[4] = {{2, 2}, {10, 30}, {20, 2}, {30, 30}};
        // With both widths 0, a stamp is still placed, and each takes one random value, every
        // second curve segment: 8 segments give 4. The target must stay empty.
        const int stamps = RandCalls([&] { g.StampBrushCurve(pts, 0.0f, 0.0f, true, 0.5f, 1.0f); });
        EXPECT_EQ(stamps, segments / 2);
        EXPECT_EQ(CountNot32(target, 0), 0);
    }
}

TEST(XGraphicsBrush, StrokeCoversItsCurveAndStaysInsideTheClip)
{
    Canvas tex = Solid32(kWhite);
    Canvas target(64, 32);
    XGraphics g;
    g.SetBuffer(&target.info);
    g.SetTexture(&tex.info);
    const KW_Vector2 line[4] = {{8, 16}, {24, 16}, {40, 16}, {56, 16}};
    // A straight horizontal stroke along row 16. The UV-spacing arithmetic in the following
    // comment gives the covered run x = 8..53.
    g.StampBrushCurve(line, 6.0f, 6.0f, false, 0.0f, 0.5f);
    // Stamps 7.5 pixels wide every 1.5 pixels from x = 8 to just before 56.
    for (int x = 8; x < 54; x++)
        EXPECT_EQ(target.Pixel32(x, 16), kWhite) << x;
    // Rows 8 and 24 lie 8 pixels from the curve, outside every stamp, so they must stay clear
    // along the whole width.
    for (int x = 0; x < 64; x++) {
        EXPECT_EQ(target.Pixel32(x, 8), 0u) << x;
        EXPECT_EQ(target.Pixel32(x, 24), 0u) << x;
    }
    EXPECT_EQ(target.Pixel32(2, 16), 0u);
    EXPECT_EQ(target.Pixel32(62, 16), 0u);

    // A curve whose grown bounds miss the clip rectangle places no stamp.
    Canvas other(64, 32);
    // Retargets the same object. The curve's control box is tested against the new clip rectangle.
    g.SetBuffer(&other.info);
    // The control points span x = 80..110. Grown by the widths of 4, the box starts at 76, beyond
    // the 64-pixel target, so not even one random value is drawn.
    const KW_Vector2 outside[4] = {{80, 5}, {90, 5}, {100, 5}, {110, 5}};
    EXPECT_EQ(RandCalls([&] { g.StampBrushCurve(outside, 4.0f, 4.0f, false, 0.0f, 1.0f); }), 0);
    // ... but one that reaches it by its widths does.
    const KW_Vector2 near[4] = {{66, 5}, {70, 5}, {74, 5}, {78, 5}};
    EXPECT_GT(RandCalls([&] { g.StampBrushCurve(near, 4.0f, 4.0f, false, 0.0f, 1.0f); }), 0);
}

TEST(XGraphicsBrush, AlignedFirstStampWithCoincidentHandleIsTurnedHalfway)
{
    // Texture: left half red, right half blue.
    const uint32_t red = Pack(255, 0, 0, 255), blue = Pack(0, 0, 255, 255);
    Canvas tex = Texture32(16, 16, [&](int x, int) { return x < 8 ? red : blue; });
    for (bool align : {false, true}) {
        Canvas target(32, 32);
        XGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        // P1 = P0; the huge spacing leaves one stamp, centred on P0.
        const KW_Vector2 pts[4] = {{16, 16}, {16, 16}, {20, 30}, {30, 30}};
        EXPECT_EQ(RandCalls([&] { g.StampBrushCurve(pts, 16.0f, 16.0f, align, 0.0f, 1000.0f); }), 1);
        // Unaligned, the stamp keeps the texture's red half on the left of centre 16. Aligned, it
        // is turned halfway and the colours swap sides, as pixel 11 shows.
        EXPECT_EQ(target.Pixel32(11, 16), align ? blue : red);
        EXPECT_EQ(target.Pixel32(20, 16), align ? red : blue);
    }
}

TEST(XGraphicsBrush, CurveSegmentProjectsAndTracksBounds)
{
    Canvas tex = Solid32(kWhite);
    Canvas viaMatrix(48, 32), direct(48, 32);
    XGraphics g;
    g.SetBuffer(&viaMatrix.info);
    g.SetTexture(&tex.info);
    // BeginDraw sets view mode 1, so Translate(10, 6) is in pixels.
    g.BeginDraw(); // view mode 1: pixels
    g.Translate(10, 6);
    // The expected bounds equal the control-point box after translation, x 10..40 and y 6..26,
    // grown by 2 on every side: half of this pen width of 4.
    g.SetPenWidth(4);
    g.SetTrackBounds(true);
    g.ResetBounds();
    const KW_Vector2 world[4] = {{0, 10}, {10, 0}, {20, 20}, {30, 10}};
    // The same seed is used before both draws, so any random values the stamps take match and the
    // two canvases can be compared byte for byte.
    std::srand(3);
    g.DrawCurveSegment(world, 3.0f, 5.0f, true, 0.3f, 1.0f);
    float x0, y0, x1, y1;
    g.GetBounds(x0, y0, x1, y1);
    EXPECT_FLOAT_EQ(x0, 8.0f);
    EXPECT_FLOAT_EQ(y0, 4.0f);
    EXPECT_FLOAT_EQ(x1, 42.0f);
    EXPECT_FLOAT_EQ(y1, 28.0f);

    XGraphics h;
    h.SetBuffer(&direct.info);
    h.SetTexture(&tex.info);
    KW_Vector2 pixels[4];
    for (int i = 0; i < 4; i++)
        pixels[i] = world[i] + KW_Vector2(10, 6);
    std::srand(3);
    h.StampBrushCurve(pixels, 3.0f, 5.0f, true, 0.3f, 1.0f);
    EXPECT_EQ(viaMatrix.bytes, direct.bytes);
    EXPECT_GT(CountNot32(direct, 0), 40);
}

TEST(XGraphicsBrush, CurveSegmentBehindTheEyeStampsOnlyVisibleSteps)
{
    Canvas tex = Solid32(kWhite);
    // A straight segment x = -2 .. 2 at even speed; w = x + w0, z = 0, so a
    // step point is visible where x >= -w0.
    const KW_Vector2 pts[4] = {{-2, 0}, {-2.0f / 3.0f, 0}, {2.0f / 3.0f, 0}, {2, 0}};
    struct Case {
        float w0;
        int stamps;
    };
    // w0 0.4: steps 7..15 have both ends visible. w0 -3: nothing is visible.
    const Case cases[] = {{0.4f, 9}, {-3.0f, 0}};
    for (const Case& c : cases) {
        Canvas target(64, 64);
        XGraphics g;
        g.SetBuffer(&target.info);
        g.SetTexture(&tex.info);
        g.BeginDraw();
        KW_Matrix m;
        m.m[0][0] = 10.0f;
        m.m[3][0] = 20.0f; // pixel x = (10 x + 20) / w
        m.m[3][1] = 30.0f; // pixel y = 30 / w
        m.m[0][3] = 1.0f;
        // w = x + w0. With w0 = -3, w is negative along the whole segment, which runs to x = 2.
        m.m[3][3] = c.w0;
        g.ApplyMatrix(m);
        g.SetTrackBounds(true);
        g.ResetBounds();
        const int stamps = RandCalls([&] { g.DrawCurveSegment(pts, 4.0f, 4.0f, false, 0.0f, 1.0f); });
        EXPECT_EQ(stamps, c.stamps) << c.w0;
        EXPECT_LE(stamps, 16);
        float x0, y0, x1, y1;
        g.GetBounds(x0, y0, x1, y1);
        if (c.stamps == 0) {
            EXPECT_EQ(CountNot32(target, 0), 0);
            // Nothing was stamped, so the bounds still hold the value ResetBounds left in them.
            EXPECT_FLOAT_EQ(x0, 1e6f); // untouched
        } else {
            EXPECT_GT(CountNot32(target, 0), 0);
            EXPECT_LT(x0, 1e6f);
        }
    }
}

// --- View helpers ------------------------------------------------------------------------

TEST(XGraphicsView, ViewUnitTransformMapsToViewUnits)
{
    Canvas target(40, 20);
    XGraphics g;
    g.SetBuffer(&target.info);
    g.SetViewMode(2);
    g.SetZoom(2.0f);
    g.SetPan(0.25f, -0.5f);
    g.BeginDraw();
    // The translation is in view units under view mode 2. Zoom 2 and pan (0.25, -0.5) were set
    // before BeginDraw.
    g.Translate(0.5f, 0.0f);
    struct Case {
        bool zoomPan;
        KW_Vector2 in, out;
    };
    // Worked example with false, input (1, 1): x = (1 + 0.5 + 0.25) × 2 = 3.5 and y = (1 + 0 -
    // 0.5) × 2 = 1. With true, only the 0.5 shift in x remains.
    const Case cases[] = {
        // Without zoom and pan only the layer's own translation is left.
        {true, {0, 0}, {0.5f, 0}},
        {true, {1, -1}, {1.5f, -1}},
        // With them: (p + translation + pan) x zoom.
        {false, {0, 0}, {1.5f, -1}},
        {false, {1, 1}, {3.5f, 1}},
    };
    for (const Case& c : cases) {
        const KW_Matrix m = g.ViewUnitTransform(c.zoomPan);
        KW_Vector2 p = c.in;
        m.Transform(p);
        EXPECT_NEAR(p.x, c.out.x, 1e-5) << c.zoomPan << " " << c.in.x << "," << c.in.y;
        EXPECT_NEAR(p.y, c.out.y, 1e-5) << c.zoomPan << " " << c.in.x << "," << c.in.y;
    }
}

TEST(XGraphicsView, TransformQuadProjectsInPlace)
{
    Canvas target(8, 8);
    XGraphics g;
    g.SetBuffer(&target.info);
    g.BeginDraw();
    g.Translate(3, 4);
    // Each matrix applied later acts on the point first: perspective, then scale, then
    // translation, then the divide by w.
    g.Scale(2, -1);
    KW_Matrix perspective;
    perspective.m[0][3] = 0.5f; // w = 1 + x / 2
    g.ApplyMatrix(perspective);
    KW_Vector2 q[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    g.TransformQuad(q);
    // Worked example for (2, 2): w = 1 + 2/2 = 2. The scale gives (4, -2). The translation,
    // multiplied by w, adds (6, 8) to give (10, 6). Dividing by w gives (5, 3).
    const KW_Vector2 want[4] = {{3, 4}, {5, 4}, {5, 3}, {3, 2}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(q[i].x, want[i].x, 1e-5) << i;
        EXPECT_NEAR(q[i].y, want[i].y, 1e-5) << i;
    }
}

TEST(XGraphicsView, GridDrawsFromMinus26To25InBothDirections)
{
    // Two pixels per unit, origin at pixel (60, 60): line k at pixel 60 + 2k.
    Canvas target(120, 120);
    XGraphics g;
    g.SetBuffer(&target.info);
    g.SetColor(255, 255, 255, 255);
    g.BeginDraw();
    g.Translate(60, 60);
    g.Scale(2, 2);
    g.DrawGrid(1.0f);
    // Row 11 and column 11 lie between lines of the other direction.
    for (int i = 0; i < 120; i++) {
        // Line k lies at pixel 60 + 2k, so k = -26..25 gives the even pixels 8..110. Pixel 11 is
        // odd and lies between lines.
        const bool line = i % 2 == 0 && i >= 8 && i <= 110; // k = -26 .. 25
        EXPECT_EQ(target.Pixel32(i, 11) != 0, line) << "column " << i;
        EXPECT_EQ(target.Pixel32(11, i) != 0, line) << "row " << i;
    }
    // Each line runs from -25 to 25: rows 10 .. 110.
    EXPECT_EQ(target.Pixel32(8, 9), 0u);
    EXPECT_NE(target.Pixel32(8, 10), 0u);
    EXPECT_NE(target.Pixel32(8, 110), 0u);
    EXPECT_EQ(target.Pixel32(8, 111), 0u);

    // Spacings that make no grid draw nothing (and return).
    for (float bad : {0.0f, -1.0f, NAN, INFINITY, 1e-7f}) {
        Canvas clean(120, 120);
        g.SetBuffer(&clean.info);
        g.DrawGrid(bad);
        EXPECT_EQ(CountNot32(clean, 0), 0) << bad;
    }
}

TEST(XGraphicsView, OriginMarkerPointsAlongPlusXAndPlusY)
{
    // 100 pixels per unit, y up, origin at pixel (30, 30).
    Canvas target(60, 60);
    XGraphics g;
    g.SetBuffer(&target.info);
    g.SetColor(255, 255, 255, 255);
    g.BeginDraw();
    g.Translate(30, 30);
    g.Scale(100, -100);
    // At 100 pixels per unit, the cross arms reach 10 pixels from the origin. The arrowheads sit
    // one pixel inside the arm tips at +x and at +y, which points up because of the -100 y scale.
    g.DrawOriginMarker(0, 0);
    auto on = [&](int x, int y) { return target.Pixel32(x, y) != 0; };
    EXPECT_TRUE(on(20, 30) && on(40, 30) && on(30, 20) && on(30, 40)); // the cross
    EXPECT_TRUE(on(39, 29) && on(39, 31));                             // head at +x
    EXPECT_FALSE(on(21, 29) || on(21, 31));                            // none at -x
    EXPECT_TRUE(on(29, 21) && on(31, 21));                             // head at +y (up)
    EXPECT_FALSE(on(29, 39) || on(31, 39));                            // none at -y
}

// --- Bilinear sampling -------------------------------------------------------------------

TEST(XGraphicsSample, BilinearSampleTilesAndRounds)
{
    // 2 x 2: (0,0) black opaque, (1,0) white opaque, (0,1) red half, (1,1) clear.
    const uint32_t t[2][2] = {{Pack(0, 0, 0, 255), Pack(255, 255, 255, 255)},
                              {Pack(255, 0, 0, 128), Pack(0, 0, 0, 0)}};
    Canvas tex = Texture32(2, 2, [&](int x, int y) { return t[y][x]; });
    XGraphics g;
    Canvas target(4, 4);
    g.SetBuffer(&target.info);
    g.SetTexture(&tex.info);
    struct Case {
        int u, v;
        uint32_t want;
    };
    // u and v are 16.16 fixed point, so 65536 is one texel and coordinates wrap around the
    // texture. Channels are averaged by weight and rounded: halfway between 0 and 255 gives 127.5,
    // which becomes 128.
    const Case cases[] = {
        {0, 0, t[0][0]},
        {65536, 0, t[0][1]},
        {0, 65536, t[1][0]},
        {32768, 0, Pack(128, 128, 128, 255)},   // 127.5 rounds up
        {2 * 65536, 0, t[0][0]},                // wraps
        {-65536, 65536, t[1][1]},               // wraps below 0
        {-32768, 0, Pack(128, 128, 128, 255)},  // between texel 1 and texel 0
        {0, 32768, Pack(128, 0, 0, 192)},       // (0+255)/2, (255+128)/2
        {32768, 32768, Pack(128, 64, 64, 160)}, // 127.5, 63.75, 63.75, 159.5
    };
    for (const Case& c : cases) {
        rgb_color out;
        g.SampleTextureBilinear(c.u, c.v, &out);
        EXPECT_EQ(Pack(out.r, out.g, out.b, out.a), c.want) << c.u << "," << c.v;
    }

    // Where the upper pair and the lower alphas are all clear: nothing.
    Canvas clearTex =
        Texture32(2, 2, [](int x, int) { return x == 0 ? Pack(90, 90, 90, 0) : Pack(0, 0, 0, 0); });
    g.SetTexture(&clearTex.info);
    rgb_color out;
    g.SampleTextureBilinear(16384, 16384, &out);
    EXPECT_EQ(Pack(out.r, out.g, out.b, out.a), 0u);
    // Upper pair clear, lower alphas not: interpolated.
    Canvas lower =
        Texture32(2, 2, [](int, int y) { return y == 0 ? Pack(0, 0, 0, 0) : Pack(200, 100, 50, 255); });
    g.SetTexture(&lower.info);
    // At v = 32768 the result is half of the lower texel in every channel: 200/2, 100/2, 50/2, and
    // 255/2 = 127.5, which rounds to 128.
    g.SampleTextureBilinear(0, 32768, &out);
    EXPECT_EQ(Pack(out.r, out.g, out.b, out.a), Pack(100, 50, 25, 128));
    // No 32-bit texture: nothing.
    g.SetTexture(nullptr);
    // Pre-set so that the zeroing done without a 32-bit texture can be observed.
    out = MakeColor(1, 2, 3, 4);
    g.SampleTextureBilinear(0, 0, &out);
    EXPECT_EQ(Pack(out.r, out.g, out.b, out.a), 0u);
}

// --- Depth raster ------------------------------------------------------------------------

TEST(XGraphicsDepth, DepthRasterIsMadeOnceAndClearedEachPass)
{
    Canvas a(6, 4), b(9, 7);
    XGraphics g;
    g.SetBuffer(&a.info);
    // No raster exists yet at this pass, so nothing is attached or cleared.
    g.BeginDraw(); // no raster yet: nothing to attach
    // The first call creates the raster sized to the current target. For 6 x 4, rows 0..3 exist,
    // row 4 returns null, and every entry starts at kClearedFixedDepth.
    KW_Raster3D* r = g.EnsureDepthRaster();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->DepthRowFixed(3), nullptr);
    EXPECT_EQ(r->DepthRowFixed(3)[5], KW_Raster3D::kClearedFixedDepth);
    EXPECT_EQ(r->DepthRowFixed(4), nullptr);

    r->DepthRowFixed(2)[1] = 1234;
    // A second call returns the same object and does not clear what was written.
    EXPECT_EQ(g.EnsureDepthRaster(), r); // re-attached, contents kept
    EXPECT_EQ(r->DepthRowFixed(2)[1], 1234);
    // The clear happens at the next BeginDraw, not when the raster is fetched.
    g.BeginDraw();
    EXPECT_EQ(r->DepthRowFixed(2)[1], KW_Raster3D::kClearedFixedDepth);

    // A new target: the raster follows it at the next pass.
    g.SetBuffer(&b.info);
    // After a target change, the next BeginDraw resizes the same raster object to 9 x 7 and clears
    // it.
    g.BeginDraw();
    EXPECT_EQ(g.EnsureDepthRaster(), r);
    ASSERT_NE(r->DepthRowFixed(6), nullptr);
    EXPECT_EQ(r->DepthRowFixed(6)[8], KW_Raster3D::kClearedFixedDepth);
}

// --- SWF display items ---------------------------------------------------------------------

// Frames as the render job runs them: layers add items and list them; after
// the frame every listed item is removed and the list emptied.
TEST(XGraphicsSwf, DisplayItemsLiveOneFrame)
{
    // A movie and a red right-filled triangle shape. The shape is placed once per item in each
    // frame.
    SWF_Movie* movie = newSWFMovie();
    SWF_Shape* shape = newSWFShape();
    SWF_Fill* fill = SWFShape_addSolidFill(shape, 255, 0, 0, 255);
    SWFShape_setRightFill(shape, fill);
    SWFShape_movePenTo(shape, 0, 0);
    SWFShape_drawLineTo(shape, 10, 0);
    SWFShape_drawLineTo(shape, 10, 10);
    SWFShape_drawLineTo(shape, 0, 0);

    XGraphics g;
    const int itemsPerFrame[] = {2, 0, 1};
    int removed = 0;
    for (int items : itemsPerFrame) {
        g.SetSwfMovie(movie);
        g.SetSwfItemCount(0);
        for (int i = 0; i < items; i++) {
            SWF_DisplayItem* item = SWFMovie_add(g.SwfMovie(), shape);
            ASSERT_NE(item, nullptr);
            SWFDisplayItem_moveTo(item, 5.0f * i, 0);
            g.SwfItems()->AddItem(item);
            g.SetSwfItemCount(g.SwfItemCount() + 1);
        }
        EXPECT_EQ(g.SwfItemCount(), items);
        EXPECT_EQ(g.SwfItems()->CountItems(), items);
        // The frame is closed before the removals, so the places appear in this frame and the
        // removals are recorded in the next.
        SWFMovie_nextFrame(g.SwfMovie());
        for (int i = 0; i < g.SwfItems()->CountItems(); i++, removed++)
            SWFMovie_remove(g.SwfMovie(), (SWF_DisplayItem*)g.SwfItems()->GetItem(i));
        // Empties the list once its items are removed from the movie. Otherwise the next frame
        // would remove them again.
        g.SwfItems()->RemoveAllItems();
    }
    // Detaches the movie before it is written out and destroyed.
    g.SetSwfMovie(nullptr);

    swftest::File f = swftest::Out(movie);
    ASSERT_FALSE(f.signature.empty());
    EXPECT_EQ(f.frames, 3u);
    std::string codes;
    // Code 26 is PlaceObject2, 28 is RemoveObject2 and 1 is ShowFrame.
    for (const swftest::Tag& t : f.tags)
        if (t.code == 26 || t.code == 28 || t.code == 1)
            codes += (codes.empty() ? "" : " ") + std::to_string(t.code);
    // Frame 1: two places; frame 2: their removals and nothing else; frame 3:
    // one place (its removal after the last frame shows nothing: left out).
    EXPECT_EQ(codes, "26 26 1 28 28 1 26 1");
    EXPECT_EQ(removed, 3);
    const auto places = swftest::TagsWithCode(f.tags, 26);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(swftest::ReadPlace(*places[0]).depth, 1);
    EXPECT_EQ(swftest::ReadPlace(*places[1]).depth, 2);
    // SWF positions are in twips, 20 to the pixel, so 5 pixels is 100.
    EXPECT_EQ(swftest::ReadPlace(*places[1]).matrix.tx, 100); // 5 pixels
    // Frame 3 places its item at depth 1 again, because both earlier items were removed from
    // depths 1 and 2.
    EXPECT_EQ(swftest::ReadPlace(*places[2]).depth, 1);       // the display list was emptied

    // The fill, shape and movie made at the top are destroyed after the output has been read.
    destroySWFFill(fill);
    destroySWFShape(shape);
    destroySWFMovie(movie);
}

} // namespace
