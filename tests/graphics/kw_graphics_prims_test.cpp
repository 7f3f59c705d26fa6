// Rectangles, circles, gradients, markers, the selection rectangle and the
// pixel queries of the graphics object.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_graphics.h"
#include "graphics_test_support.h"

using gfxtest::Canvas;
using gfxtest::Pack;

namespace {

// An ordered set of (x, y), so equality compares exact pixel sets and a mismatch prints both sets.
typedef std::set<std::pair<int, int>> PixelSet;

class PrimGraphics : public gfxtest::TestGraphics {
public:
    // Calls BeginDraw in the constructor so every test can draw straight away.
    explicit PrimGraphics(const KW_BitmapInfo* target) : gfxtest::TestGraphics(target) { BeginDraw(); }
};

// Collects every pixel whose Pixel32 value differs from bg, so tests compare exactly which pixels
// a call changed.
PixelSet Touched(const Canvas& c, uint32_t bg)
{
    PixelSet s;
    for (int y = 0; y < c.info.height; y++)
        for (int x = 0; x < c.info.width; x++)
            if (c.Pixel32(x, y) != bg)
                s.insert(std::make_pair(x, y));
    return s;
}

// Both ends are inclusive. For example, (2, 3, 5, 4) gives 4 x 2 = 8 pixels.
PixelSet RectPixels(int l, int t, int r, int b)
{
    PixelSet s;
    for (int y = t; y <= b; y++)
        for (int x = l; x <= r; x++)
            s.insert(std::make_pair(x, y));
    return s;
}

const uint32_t kWhite = 0xFFFFFFFFu;
// Alpha sits in the top byte, as the alpha sums below read it with >> 24, so kBlack is opaque
// black.
const uint32_t kBlack = 0xFF000000u;

// A canvas with its own copy of the pixels (a plain copy still points at
// the pixels of the original).
Canvas Clone(const Canvas& c)
{
    Canvas copy = c;
    // bits starts kGuard bytes into the copy's own byte vector, after the leading guard, just as
    // in the original.
    copy.info.bits = copy.bytes.data() + Canvas::kGuard;
    return copy;
}

// Copies v into every pixel, four bytes at a time, so it suits 32-bit canvases only.
void Fill32(Canvas& c, uint32_t v)
{
    for (int y = 0; y < c.info.height; y++)
        for (int x = 0; x < c.info.width; x++)
            std::memcpy(c.At(x, y), &v, 4);
}

} // namespace

// --- Rectangles ---------------------------------------------------------------------

TEST(GraphicsPrims, FillRectCoversTheInclusiveRectangleByEitherPath)
{
    struct Case {
        int alpha;
        bool rotated; // a rotation of 0 leaves the matrix alone but forces the shape path
    } cases[] = {{255, false}, {255, true}, {128, false}, {128, true}};
    for (const Case& k : cases) {
        Canvas c(10, 8);
        Fill32(c, Pack(0, 0, 255, 255));
        PrimGraphics g(&c.info);
        if (k.rotated)
            g.Rotate(0.0f);
        g.SetColor(255, 0, 0, k.alpha);
        KW_Rect r(2, 3, 5, 4);
        // The call reports success on both paths.
        EXPECT_TRUE(g.FillRect(r));
        uint32_t expected = Pack(255, 0, 0, 255);
        if (k.alpha != 255) {
            // The expected blended pixel is red over the blue background, computed with the
            // library's own routine.
            expected = Pack(0, 0, 255, 255);
            BlendPixel32(&expected, Pack(255, 0, 0, k.alpha));
        }
        // Exactly 2..5 x 3..4 changes on both paths, so the right and bottom edges are included
        // either way.
        EXPECT_EQ(Touched(c, Pack(0, 0, 255, 255)), RectPixels(2, 3, 5, 4)) << k.alpha << " " << k.rotated;
        EXPECT_EQ(c.Pixel32(3, 4), expected) << k.alpha << " " << k.rotated;
    }
}

TEST(GraphicsPrims, FillRectDirectPathStoresAndReportsTheRectangle)
{
    Canvas c(40, 30);
    Fill32(c, kWhite);
    PrimGraphics g(&c.info);
    g.SetClipRect(KW_Rect(0, 0, 19, 19));
    // The translation moves (10,10)..(30,12) to (15,12)..(35,14). The 0..19 clip then cuts the
    // right side to 19. FillRect rewrites r with the result.
    g.Translate(5, 2);
    g.SetColor(0, 0, 0, 0);
    KW_Rect r(10, 10, 30, 12);
    g.FillRect(r);
    // Transformed, rounded and clipped; alpha 0 is stored, not blended.
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 12);
    EXPECT_EQ(r.right, 19);
    EXPECT_EQ(r.bottom, 14);
    EXPECT_EQ(Touched(c, kWhite), RectPixels(15, 12, 19, 14));
    // (16,13) is zero, so the colour with alpha 0 was written rather than blended away.
    EXPECT_EQ(c.Pixel32(16, 13), 0u);
}

TEST(GraphicsPrims, TransparentFillOnTheShapePathChangesNothing)
{
    Canvas c(20, 20);
    Fill32(c, kWhite);
    PrimGraphics g(&c.info);
    // The rotation sends the fill down the shape path, where alpha 0 must leave every white pixel
    // as it was.
    g.Rotate(0.3f);
    g.SetColor(0, 0, 0, 0);
    KW_Rect r(2, 2, 15, 15);
    g.FillRect(r);
    EXPECT_EQ(c.CountNot32(kWhite), 0);
}

TEST(GraphicsPrims, FrameRectDrawsTheOutline)
{
    Canvas c(20, 20);
    PrimGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    g.FrameRect(KW_Rect(3, 4, 12, 9));
    // The outline is one pixel wide: the full 3..12 x 4..9 set minus the inner 4..11 x 5..8.
    PixelSet expected = RectPixels(3, 4, 12, 9);
    const PixelSet inner = RectPixels(4, 5, 11, 8);
    for (const auto& p : inner)
        expected.erase(p);
    EXPECT_EQ(Touched(c, 0), expected);
}

TEST(GraphicsPrims, RoundRectLeavesItsCornersAndKeepsStraightEdgesHard)
{
    Canvas c(60, 40);
    Fill32(c, kWhite);
    PrimGraphics g(&c.info);
    g.SetColor(0, 0, 0, 255);
    g.FillRoundRect(KW_Rect(5, 5, 54, 34), 8);
    // The outermost corner pixels stay white, while the centre and the middles of the edges turn
    // black.
    EXPECT_EQ(c.Pixel32(5, 5), kWhite);
    EXPECT_EQ(c.Pixel32(54, 34), kWhite);
    EXPECT_EQ(c.Pixel32(30, 20), kBlack);
    EXPECT_EQ(c.Pixel32(30, 6), kBlack);
    EXPECT_EQ(c.Pixel32(6, 20), kBlack);
    // 49 x 29 = 1421, less about 55 for the four corners, gives roughly 1366, with a tolerance of
    // 30.
    const int area = c.CountNot32(kWhite);
    // The outline spans 49 x 29 pixels (its edges run through pixel
    // centres), less four corners of about (1 - pi / 4) * 8^2 each.
    EXPECT_NEAR(area, 49 * 29 - 4 * 0.2146 * 64, 30);

    // The frame's straight edges are drawn without smoothing: stored pixels.
    Canvas f(60, 40);
    Fill32(f, kWhite);
    PrimGraphics h(&f.info);
    h.SetColor(0, 0, 0, 255);
    h.SetSmoothing(true);
    h.FrameRoundRect(KW_Rect(5, 5, 54, 34), 8);
    // The top edge at y 5 is fully black and y 4 untouched, even though smoothing is on, and
    // smoothing stays enabled afterwards.
    EXPECT_EQ(f.Pixel32(30, 5), kBlack);
    EXPECT_EQ(f.Pixel32(30, 4), kWhite);
    EXPECT_EQ(f.Pixel32(5, 20), kBlack);
    EXPECT_TRUE(h.Smoothing());
}

// --- Circles and ellipses ---------------------------------------------------------------

TEST(GraphicsPrims, CirclesAndEllipsesAreSolidAndIgnoreJitter)
{
    // Every fill is drawn twice, once with jitter set, and the two canvases must match pixel for
    // pixel.
    struct Case {
        bool antialias;
        bool ellipse;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& k : cases) {
        Canvas plain(64, 64), jittered(64, 64);
        for (Canvas* c : {&plain, &jittered}) {
            PrimGraphics g(&c->info);
            g.SetColor(255, 255, 255, 255);
            g.SetAntialiasing(k.antialias);
            if (c == &jittered)
                g.SetJitter(8, 4, 2);
            if (k.ellipse)
                g.FillEllipse(KW_Rect(12, 22, 52, 42));
            else
                g.FillCircle(KW_Vector2(32, 32), 20);
            // The flag shows that jitter really was set on the second object, so the equal pixels
            // mean the fills ignored it.
            EXPECT_TRUE(g.fJitter == (c == &jittered));
        }
        EXPECT_TRUE(plain.SamePixels(jittered)) << k.antialias << k.ellipse;
        EXPECT_EQ(plain.Pixel32(32, 32), Pack(255, 255, 255, 255));
        double area = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                area += (plain.Pixel32(x, y) >> 24) / 255.0;
        const double expected = k.ellipse ? 3.14159 * 20 * 10 : 3.14159 * 20 * 20;
        EXPECT_NEAR(area, expected, 0.05 * expected) << k.antialias << k.ellipse;
    }
}

TEST(GraphicsPrims, FrameCircleDrawsOnlyTheRing)
{
    Canvas c(64, 64);
    PrimGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    // The centre must stay empty, the four axis points at distance 20 must be drawn, and every
    // touched pixel must lie within 1.5 of radius 20.
    g.FrameCircle(KW_Vector2(32, 32), 20);
    EXPECT_EQ(c.Pixel32(32, 32), 0u);
    EXPECT_NE(c.Pixel32(12, 32), 0u);
    EXPECT_NE(c.Pixel32(52, 32), 0u);
    EXPECT_NE(c.Pixel32(32, 12), 0u);
    EXPECT_NE(c.Pixel32(32, 52), 0u);
    for (const auto& p : Touched(c, 0)) {
        const double r = std::hypot(p.first - 32.0, p.second - 32.0);
        EXPECT_NEAR(r, 20.0, 1.5) << p.first << "," << p.second;
    }
}

// --- Gradient ---------------------------------------------------------------------------------

TEST(GraphicsPrims, VerticalGradientFromRedToBlue)
{
    Canvas c(8, 11);
    PrimGraphics g(&c.info);
    // This colour is set before the gradient so the test can check it is restored afterwards.
    g.SetColor(10, 20, 30, 40);
    KW_Rect r(0, 0, 7, 10);
    g.FillGradientRect(r, 0, true, MakeColor(255, 0, 0, 255), MakeColor(0, 0, 255, 255));
    EXPECT_EQ(c.Pixel32(3, 0), Pack(255, 0, 0, 255));
    // Row 5 of 0..10 is halfway, and both red and blue are expected to be 128 there.
    EXPECT_EQ(c.Pixel32(3, 5), Pack(128, 0, 128, 255));
    EXPECT_EQ(c.Pixel32(7, 10), Pack(0, 0, 255, 255));
    // The colour and its pixel forms are back.
    EXPECT_EQ(g.fColor32, Pack(10, 20, 30, 40));
    // The gradient leaves smoothing off, just as it was.
    EXPECT_FALSE(g.Smoothing());
}

TEST(GraphicsPrims, HorizontalGradientRunsAcrossColumns)
{
    Canvas c(11, 4);
    PrimGraphics g(&c.info);
    g.SetSmoothing(true);
    KW_Rect r(0, 0, 10, 3);
    g.FillGradientRect(r, 0, false, MakeColor(0, 0, 0, 255), MakeColor(255, 255, 255, 255));
    EXPECT_EQ(c.Pixel32(0, 2), Pack(0, 0, 0, 255));
    EXPECT_EQ(c.Pixel32(5, 2), Pack(128, 128, 128, 255));
    EXPECT_EQ(c.Pixel32(10, 2), Pack(255, 255, 255, 255));
    // Each column is strictly brighter than the one before it, and rows 0 and 3 are equal, so the
    // gradient runs only across columns.
    for (int x = 1; x <= 10; x++) {
        EXPECT_GT(c.Pixel32(x, 0) & 0xFF, c.Pixel32(x - 1, 0) & 0xFF) << x;
        EXPECT_EQ(c.Pixel32(x, 0), c.Pixel32(x, 3)) << x;
    }
    EXPECT_TRUE(g.Smoothing());
}

TEST(GraphicsPrims, GradientRecoloursExistingBlackButNotTheCorners)
{
    Canvas c(30, 20);
    Fill32(c, kWhite);
    // Opaque black already at a rounded-off corner, and white at another.
    std::memcpy(c.At(2, 2), &kBlack, 4);
    PrimGraphics g(&c.info);
    KW_Rect r(2, 2, 27, 17);
    g.FillGradientRect(r, 6, true, MakeColor(255, 0, 0, 255), MakeColor(255, 0, 0, 255));
    // The opaque black already sitting in the rounded-off corner takes the gradient colour.
    EXPECT_EQ(c.Pixel32(2, 2), Pack(255, 0, 0, 255));
    // The white pixel in the opposite corner keeps its colour.
    EXPECT_EQ(c.Pixel32(27, 17), kWhite);
    EXPECT_EQ(c.Pixel32(15, 10), Pack(255, 0, 0, 255));
    // Column 1 lies outside the rectangle.
    EXPECT_EQ(c.Pixel32(1, 10), kWhite);
}

TEST(GraphicsPrims, GradientOfOneRowTakesTheStartColour)
{
    Canvas c(6, 3);
    PrimGraphics g(&c.info);
    KW_Rect r(0, 1, 5, 1);
    // The rectangle has one row, 0..5 at y 1. The row gets the start colour, and the neighbouring
    // row stays zero.
    g.FillGradientRect(r, 0, true, MakeColor(0, 200, 0, 255), MakeColor(0, 0, 200, 255));
    EXPECT_EQ(c.Pixel32(3, 1), Pack(0, 200, 0, 255));
    EXPECT_EQ(c.Pixel32(3, 0), 0u);
}

TEST(GraphicsPrims, FillSquare3DFillsAroundTheProjectedPoint)
{
    Canvas c(40, 40);
    PrimGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    // Size 3 around (20,20) must fill a 6 x 6 block, columns 18..23 and rows 17..22.
    g.FillSquare3D(20, 20, 0, 3);
    EXPECT_EQ(Touched(c, 0), RectPixels(18, 17, 23, 22));
}

// --- Markers ----------------------------------------------------------------------------------

TEST(GraphicsMarkers, MarkerOutlineIsClippedPieceByPiece)
{
    const KW_Rect clip(10, 10, 29, 29);
    struct Case {
        int x, y;
    } cases[] = {
        {20, 20},                              // inside
        {9, 20},  {30, 20}, {20, 9}, {20, 30}, // one pixel outside: the inside part
        {8, 20},  {31, 20}, {20, 8}, {20, 31}, // two pixels outside: nothing
        {9, 9},
    };
    for (const Case& k : cases) {
        Canvas c(40, 40);
        PrimGraphics g(&c.info);
        g.SetClipRect(clip);
        g.SetColor(255, 0, 0, 128); // stored, not blended
        g.DrawMarker((float)k.x, (float)k.y);
        PixelSet expected;
        // A 5 x 5 outline around the centre is drawn only when the centre lies less than two
        // pixels beyond the clip, that is x from 9 to 30 for this clip. A centre at 8 is dropped
        // whole, even though its right edge at column 10 would reach the clip.
        const bool drawn =
            clip.left - 2 < k.x && k.x < clip.right + 2 && clip.top - 2 < k.y && k.y < clip.bottom + 2;
        if (drawn) {
            for (const auto& p : RectPixels(k.x - 2, k.y - 2, k.x + 2, k.y + 2)) {
                const bool edge =
                    p.first == k.x - 2 || p.first == k.x + 2 || p.second == k.y - 2 || p.second == k.y + 2;
                // Only the outline's border pixels that fall inside the clip are expected. For
                // example, (9,9) keeps just the corner piece at 10..11.
                if (edge && clip.Contains(KW_Point(p.first, p.second)))
                    expected.insert(p);
            }
        }
        EXPECT_EQ(Touched(c, 0), expected) << k.x << "," << k.y;
        if (!expected.empty()) {
            // The colour has alpha 128, so an exact match shows it was stored.
            EXPECT_EQ(c.Pixel32(expected.begin()->first, expected.begin()->second), Pack(255, 0, 0, 128));
        }
    }
}

TEST(GraphicsMarkers, Marker3DAndFatMarker)
{
    Canvas c(40, 40);
    PrimGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    g.DrawFatMarker(20, 20, 3);
    // Size 3 around (20,20) covers 17..22 in both directions.
    EXPECT_EQ(Touched(c, 0), RectPixels(17, 17, 22, 22));

    Canvas d(40, 40);
    PrimGraphics h(&d.info);
    h.SetColor(255, 255, 255, 255);
    h.DrawMarker3D(20, 20, 5);
    // Only the count of pixels is fixed for the 3D marker: 16.
    EXPECT_EQ(Touched(d, 0).size(), 16u);

    // Fat markers are clipped; behind the eye nothing is drawn.
    Canvas e(40, 40);
    PrimGraphics k(&e.info);
    k.SetClipRect(KW_Rect(0, 0, 18, 39));
    k.SetColor(255, 255, 255, 255);
    k.DrawFatMarker(20, 20, 3);
    // With the clip ending at column 18, only columns 17..18 of the fat marker remain.
    EXPECT_EQ(Touched(e, 0), RectPixels(17, 17, 18, 22));
    KW_Matrix m;
    m.m[3][3] = -1.0f;
    k.ApplyMatrix(m);
    k.DrawFatMarker(5, 5, 3);
    k.DrawMarker(5, 5);
    // After the behind-the-eye matrix, neither kind of marker adds a pixel.
    EXPECT_EQ(Touched(e, 0), RectPixels(17, 17, 18, 22));
}

// --- Selection rectangle ------------------------------------------------------------------------

TEST(GraphicsMarkers, SelectionRectTwiceRestoresEveryDepth)
{
    for (int depth : {8, 15, 16, 32}) {
        Canvas c(30, 20, depth, 0);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < c.info.width * c.info.bytesPerPixel; x++)
                c.Row(y)[x] = (uint8_t)(x * 7 + y * 13);
        // Clone gives each canvas its own pixels, so drawing on copy cannot change original.
        const Canvas original = Clone(c);
        Canvas copy = Clone(c);
        PrimGraphics g(&copy.info);
        g.SetClipRect(KW_Rect(2, 2, 27, 17));
        // The rectangle runs past the clip and past the bottom of the canvas. Two identical calls
        // must undo each other byte for byte, at every depth tested.
        g.SelectionRect(KW_Rect(0, 4, 25, 30));
        EXPECT_FALSE(copy.SamePixels(original)) << depth;
        g.SelectionRect(KW_Rect(0, 4, 25, 30));
        EXPECT_TRUE(copy.SamePixels(original)) << depth;
        EXPECT_TRUE(copy.GuardsIntact());
    }
}

TEST(GraphicsMarkers, SelectionDotsInvertEverySecondPixel)
{
    Canvas c(20, 10);
    Fill32(c, Pack(10, 20, 30, 200));
    PrimGraphics g(&c.info);
    g.InvertDotsH(3, 9, 5);
    for (int x = 0; x < 20; x++) {
        const bool inverted = x >= 3 && x <= 9 && (x - 3) % 2 == 0;
        // x = 3, 5, 7 and 9 are inverted. Each colour byte becomes 255 minus itself (10 to 245),
        // and alpha stays 200.
        EXPECT_EQ(c.Pixel32(x, 5), inverted ? Pack(245, 235, 225, 200) : Pack(10, 20, 30, 200)) << x;
    }
    Canvas d(4, 4, 16, 0);
    PrimGraphics h(&d.info);
    h.InvertDotsV(3, 0, 1); // either order
    // Although the ends are given as 3 then 0, the dots fall on rows 0 and 2, so the run starts
    // from the smaller end.
    EXPECT_EQ(d.Pixel16(1, 0), 0xFFFF);
    EXPECT_EQ(d.Pixel16(1, 1), 0);
    EXPECT_EQ(d.Pixel16(1, 2), 0xFFFF);
}

// --- Pixel queries ------------------------------------------------------------------------------

TEST(GraphicsPixelQuery, GetPixelByDepth)
{
    struct Case {
        int depth;
        uint32_t raw;
        rgb_color expected;
    } cases[] = {
        {15, 0x7FFF, {248, 248, 248, 255}}, {15, 0x7C00, {248, 0, 0, 255}},
        {16, 0xF800, {248, 0, 0, 255}},     {16, 0x07E0, {0, 252, 0, 255}},
        {16, 0x001F, {0, 0, 248, 255}},     {32, Pack(1, 2, 3, 4), {1, 2, 3, 4}},
        {24, 0xFFFFFF, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        Canvas c(4, 4, k.depth, 0);
        std::memcpy(c.At(1, 2), &k.raw, (size_t)c.info.bytesPerPixel);
        PrimGraphics g(&c.info);
        const rgb_color p = g.GetPixel(1, 2);
        EXPECT_EQ(p.r, k.expected.r) << k.depth << " " << k.raw;
        EXPECT_EQ(p.g, k.expected.g) << k.depth << " " << k.raw;
        EXPECT_EQ(p.b, k.expected.b) << k.depth << " " << k.raw;
        EXPECT_EQ(p.a, k.expected.a) << k.depth << " " << k.raw;
    }
    // 8 bits: the colour map's entry.
    Canvas c(4, 4, 8, 0);
    c.At(1, 1)[0] = 77;
    PrimGraphics g(&c.info);
    // The 8-bit pixel's colour map entry has red in bits 16..23, green in bits 8..15 and blue in
    // bits 0..7. The returned alpha is 255.
    const uint32_t entry = KW_ColorMap::Default().Colors()[77];
    const rgb_color p = g.GetPixel(1, 1);
    EXPECT_EQ(p.r, (entry >> 16) & 0xFF);
    EXPECT_EQ(p.g, (entry >> 8) & 0xFF);
    EXPECT_EQ(p.b, entry & 0xFF);
    EXPECT_EQ(p.a, 255);
}

TEST(GraphicsPixelQuery, IsFullWhite)
{
    struct Case {
        int depth;
        uint32_t raw;
        bool white;
    } cases[] = {
        {16, 0xFFFF, true},
        {16, 0xFFDF, true}, // the lowest green bit is not looked at
        {16, 0xF7FF, false},
        {15, 0x7FFF, true},
        {15, 0x7FEF, false},
        {32, Pack(255, 255, 255, 255), true},
        {32, Pack(255, 255, 255, 254), false},
        {32, Pack(255, 254, 255, 255), false},
    };
    for (const Case& k : cases) {
        Canvas c(3, 3, k.depth, 0);
        std::memcpy(c.At(1, 1), &k.raw, (size_t)c.info.bytesPerPixel);
        PrimGraphics g(&c.info);
        EXPECT_EQ(g.IsFullWhite(KW_Point(1, 1)), k.white) << k.depth << " " << k.raw;
    }
    Canvas c(3, 3, 32, 0xFF);
    PrimGraphics g(&c.info);
    // (2,2) is the last pixel of the 3 x 3 canvas. Points past any edge report false.
    EXPECT_TRUE(g.IsFullWhite(KW_Point(2, 2)));
    EXPECT_FALSE(g.IsFullWhite(KW_Point(3, 1)));
    EXPECT_FALSE(g.IsFullWhite(KW_Point(-1, 1)));
    EXPECT_FALSE(g.IsFullWhite(KW_Point(1, 3)));
}

// --- Flood fill ------------------------------------------------------------------------------------

namespace {

// A 20 x 12 picture: a closed ring of black around a white hole, a black
// bar that separates the left part, and white everywhere else.
Canvas RingPicture()
{
    Canvas c(20, 12);
    Fill32(c, kWhite);
    // The black ring runs from (8,2) to (15,8), leaving a white hole of 9..14 x 3..7.
    for (int x = 8; x <= 15; x++) {
        std::memcpy(c.At(x, 2), &kBlack, 4);
        std::memcpy(c.At(x, 8), &kBlack, 4);
    }
    for (int y = 2; y <= 8; y++) {
        std::memcpy(c.At(8, y), &kBlack, 4);
        std::memcpy(c.At(15, y), &kBlack, 4);
    }
    return c;
}

} // namespace

TEST(GraphicsFloodFill, RegionsAndTheirResults)
{
    const uint32_t red = Pack(255, 0, 0, 255);
    {
        // Inside the ring: true, exactly the hole is filled.
        Canvas c = RingPicture();
        PrimGraphics g(&c.info);
        g.SetColor(255, 0, 0, 255);
        // Inside the ring the result is true.
        EXPECT_TRUE(g.FloodFill(11, 5));
        // After the fill, the changed pixels are the ring plus the whole hole, and nothing else.
        EXPECT_EQ(Touched(c, kWhite), [&] {
            PixelSet s = Touched(RingPicture(), kWhite);
            for (const auto& p : RectPixels(9, 3, 14, 7))
                s.insert(p);
            return s;
        }());
        EXPECT_EQ(c.Pixel32(12, 4), red);
    }
    {
        // Outside the ring the region reaches the left and right columns.
        Canvas c = RingPicture();
        PrimGraphics g(&c.info);
        g.SetColor(255, 0, 0, 255);
        // This region reaches the canvas's left and right columns, and the result is false.
        EXPECT_FALSE(g.FloodFill(3, 3));
        // The far corner is reached, while the hole behind the ring stays white.
        EXPECT_EQ(c.Pixel32(19, 11), red);
        EXPECT_EQ(c.Pixel32(11, 5), kWhite);
    }
    {
        // Bounded left and right but open to the top and bottom rows: true.
        Canvas c(10, 6);
        Fill32(c, kWhite);
        for (int y = 0; y < 6; y++) {
            std::memcpy(c.At(2, y), &kBlack, 4);
            std::memcpy(c.At(6, y), &kBlack, 4);
        }
        PrimGraphics g(&c.info);
        g.SetColor(255, 0, 0, 255);
        // The strip between the walls at columns 2 and 6 runs from the top row to the bottom row.
        // It is filled, and the result is true.
        EXPECT_TRUE(g.FloodFill(4, 0));
        EXPECT_EQ(c.Pixel32(3, 5), red);
        // Column 1, beyond the wall, stays white.
        EXPECT_EQ(c.Pixel32(1, 5), kWhite);
        // The left strip touches the left border: false.
        EXPECT_FALSE(g.FloodFill(1, 3));
    }
}

TEST(GraphicsFloodFill, RefusedOrUnchangedCases)
{
    Canvas c = RingPicture();
    const Canvas before = Clone(c);
    PrimGraphics g(&c.info);
    g.SetColor(255, 0, 0, 255);
    // Outside the target: false, nothing changes.
    EXPECT_FALSE(g.FloodFill(-1, 3));
    EXPECT_FALSE(g.FloodFill(20, 3));
    EXPECT_FALSE(g.FloodFill(3, 12));
    EXPECT_TRUE(c.SamePixels(before));
    // The seed already holds the fill value: nothing changes and the region
    // is still judged.
    g.SetColor(255, 255, 255, 255);
    // A white fill on a white seed changes nothing, yet gives the same results as a real fill:
    // true inside the ring, false outside.
    EXPECT_TRUE(g.FloodFill(11, 5));
    EXPECT_FALSE(g.FloodFill(1, 1));
    EXPECT_TRUE(c.SamePixels(before));

    // 24-bit targets are not filled; the result only looks at the seed column.
    Canvas t(6, 3, 24, 0);
    PrimGraphics h(&t.info);
    const Canvas tBefore = Clone(t);
    // Only the seed's column decides the result here. Column 2 gives true, and the edge columns 0
    // and 5 give false.
    EXPECT_TRUE(h.FloodFill(2, 1));
    EXPECT_FALSE(h.FloodFill(0, 1));
    EXPECT_FALSE(h.FloodFill(5, 1));
    EXPECT_TRUE(t.SamePixels(tBefore));
}

TEST(GraphicsFloodFill, OtherDepths)
{
    for (int depth : {8, 15, 16}) {
        Canvas c(12, 8, depth, 0);
        PrimGraphics g(&c.info);
        // A ring drawn with the object itself, then filled inside.
        g.SetColor(255, 255, 255, 255);
        // The ring is drawn by the object itself, so its pixel form matches the depth.
        g.FrameRect(KW_Rect(2, 1, 9, 6));
        g.SetColor(255, 0, 0, 255);
        EXPECT_TRUE(g.FloodFill(5, 3)) << depth;
        for (int y = 2; y <= 5; y++)
            for (int x = 3; x <= 8; x++) {
                // Each depth must hold the object's own pixel form of red: the colour map index,
                // 555 or 565.
                const uint32_t want = depth == 8 ? g.fColorIndex : depth == 15 ? g.fColor555 : g.fColor565;
                const uint32_t got = depth == 8 ? c.Pixel8(x, y) : c.Pixel16(x, y);
                EXPECT_EQ(got, want) << depth << " at " << x << "," << y;
            }
        // The pixel outside the ring stays zero.
        EXPECT_EQ(depth == 8 ? (uint32_t)c.Pixel8(0, 0) : (uint32_t)c.Pixel16(0, 0), 0u);
    }
}

TEST(GraphicsFloodFill, LongSerpentineRegionDoesNotExhaustTheStack)
{
    // 4096 x 4096 at 16 bits: walls on every even column (and the last one),
    // each wall but the outer ones open alternately at the top and the bottom
    // row, so the region is one corridor of about 8 million pixels winding
    // through 2047 columns.
    const int n = 4096;
    KW_BaseImage image;
    // Allocate returns 0 on success.
    ASSERT_EQ(image.Allocate(n, n, 16), 0);
    // The red fill's 565 value differs from both of these, so filled counts only pixels the fill
    // changed.
    const uint16_t wall = 0x0000, free = 0xFFFF;
    for (int y = 0; y < n; y++) {
        uint16_t* row = (uint16_t*)image.RowAddress(y);
        for (int x = 0; x < n; x++)
            row[x] = (x % 2 == 0 || x == n - 1) ? wall : free;
    }
    int gaps = 0;
    // Walls at columns 2, 4, ..., 4092 each get one gap, 2046 in all. x = 2 has (x / 2) odd and
    // opens at the top row, x = 4 opens at the bottom, and so on.
    for (int x = 2; x <= n - 4; x += 2, gaps++) {
        const int y = (x / 2) % 2 ? 0 : n - 1;
        ((uint16_t*)image.RowAddress(y))[x] = free;
    }
    PrimGraphics g(image.BitmapInfo());
    g.SetColor(255, 0, 0, 255);
    // The seed sits in column 1, the first corridor, halfway down.
    EXPECT_TRUE(g.FloodFill(1, n / 2));
    int filled = 0, leftFree = 0;
    for (int y = 0; y < n; y++) {
        const uint16_t* row = (const uint16_t*)image.RowAddress(y);
        for (int x = 0; x < n; x++) {
            filled += row[x] == g.fColor565;
            leftFree += row[x] == free;
        }
    }
    // The free columns are the odd ones from 1 to 4093, 2047 columns of 4096 pixels each, plus one
    // pixel per gap. No free pixel may remain unfilled.
    EXPECT_EQ(filled, 2047 * n + gaps);
    EXPECT_EQ(leftFree, 0);
}
