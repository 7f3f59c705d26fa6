// Lines, soft lines, curves and strokes of the graphics object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/kw_matrix.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_graphics.h"
#include "graphics_test_support.h"

using gfxtest::Canvas;
using gfxtest::Pack;

namespace {

typedef std::set<std::pair<int, int>> PixelSet;

class LineGraphics : public gfxtest::TestGraphics {
public:
    explicit LineGraphics(const KW_BitmapInfo* target) : gfxtest::TestGraphics(target) { BeginDraw(); }
    LineGraphics() = default;
    using KW_Graphics::sGaussWeight;
    using KW_Graphics::sSlopeWeight;
};

PixelSet Touched(const Canvas& c, uint32_t bg = 0)
{
    PixelSet s;
    for (int y = 0; y < c.info.height; y++)
        for (int x = 0; x < c.info.width; x++)
            if (c.Pixel32(x, y) != bg)
                s.insert(std::make_pair(x, y));
    return s;
}

PixelSet RectPixels(int l, int t, int r, int b)
{
    PixelSet s;
    for (int y = t; y <= b; y++)
        for (int x = l; x <= r; x++)
            s.insert(std::make_pair(x, y));
    return s;
}

int Alpha(const Canvas& c, int x, int y)
{
    return (int)(c.Pixel32(x, y) >> 24);
}

// Sum of the alpha of a column, in pixels of full coverage.
double ColumnCoverage(const Canvas& c, int x)
{
    double sum = 0.0;
    for (int y = 0; y < c.info.height; y++)
        sum += Alpha(c, x, y) / 255.0;
    return sum;
}

int RowsCovered(const Canvas& c, int x)
{
    int n = 0;
    for (int y = 0; y < c.info.height; y++)
        n += c.Pixel32(x, y) != 0;
    return n;
}

// A matrix whose near plane w' = z' stands at x = 100: points with x <= 100
// are in front, and projection leaves x and y unchanged.
KW_Matrix NearPlaneAtX100()
{
    KW_Matrix m;
    m.m[0][2] = 0.01f;
    return m;
}

} // namespace

// --- Tables and fixed point -----------------------------------------------------------

TEST(GraphicsLines, SmoothingTablesAreBuiltOnceFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([] {
            for (int k = 0; k < 20; k++) {
                LineGraphics g;
                (void)g;
            }
        });
    for (auto& t : threads)
        t.join();
    // Slope weights run from 181 (horizontal) to 254 (near 45 degrees);
    // the Gaussian starts just below 256 and falls off.
    EXPECT_EQ(LineGraphics::sSlopeWeight[0], 181);
    EXPECT_EQ(LineGraphics::sSlopeWeight[31], 254);
    EXPECT_EQ(LineGraphics::sGaussWeight[0], 255);
    EXPECT_EQ(LineGraphics::sGaussWeight[31], 45);
    EXPECT_EQ(LineGraphics::sGaussWeight[32], 40);
    for (int i = 1; i < 32; i++)
        EXPECT_GE(LineGraphics::sSlopeWeight[i], LineGraphics::sSlopeWeight[i - 1]);
    for (int i = 1; i < 64; i++)
        EXPECT_LE(LineGraphics::sGaussWeight[i], LineGraphics::sGaussWeight[i - 1]);
}

TEST(GraphicsLines, FixedMul20)
{
    const int32_t one = 1 << 20;
    struct Case {
        int32_t a, b, expected;
    } cases[] = {
        {one, one, one}, {one / 2, -2 * one, -one}, {-one / 4, -one / 2, one / 8},
        {3 * one, 0, 0}, {-5 * one, one, -5 * one}, {100 * one, one / 4, 25 * one},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KW_Graphics::FixedMul20(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

// --- One-pixel lines --------------------------------------------------------------------

TEST(GraphicsLines, PolylineSetsItsPixels)
{
    Canvas c(20, 20);
    LineGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    g.MoveTo(0, 0);
    g.LineTo(10, 0);
    g.LineTo(10, 10);
    PixelSet expected = RectPixels(0, 0, 10, 0);
    PixelSet down = RectPixels(10, 0, 10, 10);
    expected.insert(down.begin(), down.end());
    EXPECT_EQ(Touched(c), expected);
    EXPECT_EQ(c.Pixel32(5, 0), Pack(255, 255, 255, 255));
}

TEST(GraphicsLines, BresenhamWalk)
{
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        // The walk starts at the first end, so the tie falls the other way.
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {5, 5, 5, 5, {{5, 5}}},
        {3, 2, 7, 2, {{3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
        {2, 6, 2, 3, {{2, 3}, {2, 4}, {2, 5}, {2, 6}}},
    };
    for (const Case& k : cases) {
        Canvas c(12, 12);
        LineGraphics g(&c.info);
        g.DrawLine((float)k.x0, (float)k.y0, (float)k.x1, (float)k.y1);
        EXPECT_EQ(Touched(c), PixelSet(k.pixels.begin(), k.pixels.end()))
            << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    }
}

TEST(GraphicsLines, RandomLinesAreConnectedAndComplete)
{
    std::srand(7);
    for (int n = 0; n < 200; n++) {
        Canvas c(64, 64);
        LineGraphics g(&c.info);
        const int x0 = std::rand() % 64, y0 = std::rand() % 64, x1 = std::rand() % 64, y1 = std::rand() % 64;
        g.DrawLine((float)x0, (float)y0, (float)x1, (float)y1);
        const PixelSet s = Touched(c);
        const int major = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        ASSERT_EQ((int)s.size(), major + 1) << x0 << "," << y0 << " - " << x1 << "," << y1;
        EXPECT_TRUE(s.count(std::make_pair(x0, y0)));
        EXPECT_TRUE(s.count(std::make_pair(x1, y1)));
        // One pixel per step of the major axis.
        std::set<int> majors;
        for (const auto& p : s)
            majors.insert(std::abs(x1 - x0) >= std::abs(y1 - y0) ? p.first : p.second);
        EXPECT_EQ((int)majors.size(), major + 1);
    }
}

TEST(GraphicsLines, LinesStoreTheColourInEveryDepth)
{
    // Lines store the colour's pixel form (no blending, even when translucent).
    struct Case {
        int depth;
    } cases[] = {{8}, {15}, {16}, {32}};
    for (const Case& k : cases) {
        Canvas c(16, 8, k.depth, 0);
        LineGraphics g(&c.info);
        g.SetColor(200, 100, 50, 128);
        g.DrawLine(1, 3, 12, 3);
        g.DrawLine(2, 1, 9, 6);
        for (int x = 1; x <= 12; x++) {
            switch (k.depth) {
            case 8:
                EXPECT_EQ(c.Pixel8(x, 3), g.fColorIndex);
                break;
            case 15:
                EXPECT_EQ(c.Pixel16(x, 3), g.fColor555);
                break;
            case 16:
                EXPECT_EQ(c.Pixel16(x, 3), g.fColor565);
                break;
            default:
                EXPECT_EQ(c.Pixel32(x, 3), g.fColor32);
                break;
            }
        }
        EXPECT_TRUE(c.GuardsIntact()) << k.depth;
    }
}

TEST(GraphicsLines, NearPlaneCutsLines)
{
    Canvas c(220, 10);
    LineGraphics g(&c.info);
    g.ApplyMatrix(NearPlaneAtX100());
    g.DrawLine(10, 5, 200, 5);
    EXPECT_EQ(Touched(c), RectPixels(10, 5, 100, 5));
    // The same from the far end: drawn from the visible end to the crossing.
    Canvas c2(220, 10);
    LineGraphics g2(&c2.info);
    g2.ApplyMatrix(NearPlaneAtX100());
    g2.DrawLine(200, 5, 10, 5);
    EXPECT_EQ(Touched(c2), RectPixels(10, 5, 100, 5));
    // Both ends behind: nothing.
    Canvas c3(220, 10);
    LineGraphics g3(&c3.info);
    g3.ApplyMatrix(NearPlaneAtX100());
    g3.DrawLine(150, 5, 200, 5);
    EXPECT_TRUE(Touched(c3).empty());
}

// --- Thick lines --------------------------------------------------------------------------

TEST(GraphicsLines, ThickLines)
{
    struct Case {
        int pen;
        float x0, y0, x1, y1;
        int l, t, r, b; // the filled rectangle expected
    } cases[] = {
        // Pen 3 (B = 1): a 3 x 3 square around each pixel of the walk.
        {3, 20, 30, 40, 30, 19, 29, 41, 31},
        // Pen 4 (B = 2): the square reaches 2 up/left and 1 down/right.
        {4, 20, 30, 40, 30, 18, 28, 41, 31},
        {4, 30, 10, 30, 20, 28, 8, 31, 21},
        // Both ends on one pixel: only that pixel.
        {3, 25, 25, 25, 25, 25, 25, 25, 25},
    };
    for (const Case& k : cases) {
        Canvas c(64, 64);
        LineGraphics g(&c.info);
        g.SetPenWidth(k.pen);
        g.DrawLine(k.x0, k.y0, k.x1, k.y1);
        EXPECT_EQ(Touched(c), RectPixels(k.l, k.t, k.r, k.b))
            << "pen " << k.pen << " at " << k.x0 << "," << k.y0;
    }
}

TEST(GraphicsLines, ThickLineStaysInsideTheClip)
{
    // Pen 4 (A = 4, B = 2): the centre line is clipped to the clip rectangle
    // moved in by 2 on the left and top and by 1 on the right and bottom, so
    // the squares reach the clip edges and never pass them.
    struct Case {
        float x0, y0, x1, y1;
        int l, t, r, b; // bounding box of what is drawn; l > r: nothing
    } cases[] = {
        {0, 30, 60, 30, 10, 28, 49, 31},  // across, left to right
        {30, 60, 30, 0, 28, 10, 31, 49},  // across, bottom to top
        {0, 0, 60, 60, 10, 10, 49, 49},   // the diagonal, corner to corner
        {12, 20, 12, 40, 10, 18, 13, 41}, // the first centre column inside
        {48, 20, 48, 40, 46, 18, 49, 41}, // the last centre column inside
        {20, 48, 40, 48, 18, 46, 41, 49}, // the last centre row inside
        {10, 20, 10, 40, 1, 0, 0, 0},     // on the clip's left edge: no room for the square
        {20, 49, 40, 49, 1, 0, 0, 0},     // on the clip's bottom edge
    };
    for (const Case& k : cases) {
        Canvas c(64, 64);
        LineGraphics g(&c.info);
        g.SetClipRect(KW_Rect(10, 10, 49, 49));
        g.SetPenWidth(4);
        g.DrawLine(k.x0, k.y0, k.x1, k.y1);
        const PixelSet s = Touched(c);
        if (k.l > k.r) {
            EXPECT_TRUE(s.empty()) << k.x0 << "," << k.y0;
            continue;
        }
        ASSERT_FALSE(s.empty()) << k.x0 << "," << k.y0;
        int l = 1000, t = 1000, r = -1, b = -1;
        for (const auto& p : s) {
            l = std::min(l, p.first);
            r = std::max(r, p.first);
            t = std::min(t, p.second);
            b = std::max(b, p.second);
        }
        EXPECT_EQ(l, k.l) << k.x0 << "," << k.y0;
        EXPECT_EQ(t, k.t) << k.x0 << "," << k.y0;
        EXPECT_EQ(r, k.r) << k.x0 << "," << k.y0;
        EXPECT_EQ(b, k.b) << k.x0 << "," << k.y0;
    }
}

// --- Soft lines ---------------------------------------------------------------------------

TEST(GraphicsSoftLine, HorizontalCrossSectionAndCaps)
{
    // Opaque white on transparent black: each pixel's alpha is its coverage.
    Canvas c(60, 40);
    LineGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    g.SetSmoothing(true);
    g.DrawLine(10, 20, 40, 20);
    // Inner pixels: weight 256 times the horizontal slope weight 181, across
    // three rows of the Gaussian.
    for (int x = 12; x <= 39; x++) {
        EXPECT_EQ(Alpha(c, x, 19), 28) << x;
        EXPECT_EQ(Alpha(c, x, 20), 180) << x;
        EXPECT_EQ(Alpha(c, x, 21), 31) << x;
    }
    // The walk runs from the second end (40, one past it) back to the first:
    // cap weights 4 and 132 there, 252 and 124 at the first end.
    EXPECT_EQ(Alpha(c, 41, 20), 1);
    EXPECT_EQ(Alpha(c, 40, 20), 92);
    EXPECT_EQ(Alpha(c, 11, 20), 177);
    EXPECT_EQ(Alpha(c, 10, 20), 86);
    for (int y = 0; y < 40; y++) {
        EXPECT_EQ(Alpha(c, 9, y), 0);
        EXPECT_EQ(Alpha(c, 42, y), 0);
        if (y < 19 || y > 21) {
            EXPECT_EQ(Alpha(c, 25, y), 0) << y;
        }
    }
}

TEST(GraphicsSoftLine, EndsInOneColumnTakeTwoCapSteps)
{
    // x-major, both ends in column 5: two steps (columns 6 and 5) weighted
    // ((tB - tA) & 120) + 4 = 68 each; level, so both columns get the same
    // profile.
    Canvas c(16, 16);
    LineGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    g.SetSmoothing(true);
    g.DrawLine(5.2f, 8.0f, 5.7f, 8.0f);
    std::set<int> columns;
    for (const auto& p : Touched(c))
        columns.insert(p.first);
    EXPECT_EQ(columns, (std::set<int>{5, 6}));
    for (int y = 0; y < 16; y++)
        EXPECT_EQ(Alpha(c, 5, y), Alpha(c, 6, y)) << y;
    // 68 * 181 keeps 0x3000 after masking: coverage 47 at the centre row.
    EXPECT_EQ(Alpha(c, 5, 8), 47);
}

TEST(GraphicsSoftLine, TranslucentColourScalesCoverage)
{
    Canvas opaque(50, 50), half(50, 50);
    LineGraphics a(&opaque.info), b(&half.info);
    a.SetColor(255, 255, 255, 255);
    b.SetColor(255, 255, 255, 128);
    a.SetSmoothing(true);
    b.SetSmoothing(true);
    a.DrawLine(3.3f, 4.7f, 44.1f, 31.2f);
    b.DrawLine(3.3f, 4.7f, 44.1f, 31.2f);
    int checked = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 50; x++) {
            const int cov = Alpha(opaque, x, y);
            EXPECT_EQ(Alpha(half, x, y), AlphaMul[cov][128]) << x << "," << y;
            checked += cov > 100;
        }
    EXPECT_GT(checked, 30);
}

TEST(GraphicsSoftLine, SlopeWeightGrowsTowardTheDiagonal)
{
    // The cross-section of a diagonal line carries more weight per pixel than
    // that of a horizontal one (181 versus 256 in the slope table).
    Canvas h(64, 64), d(64, 64);
    LineGraphics gh(&h.info), gd(&d.info);
    for (LineGraphics* g : {&gh, &gd}) {
        g->SetColor(255, 255, 255, 255);
        g->SetSmoothing(true);
    }
    gh.DrawLine(5, 30, 60, 30);
    gd.DrawLine(5, 5, 60, 60);
    EXPECT_EQ(Alpha(h, 30, 30), 180);
    EXPECT_GT(Alpha(d, 30, 30), 240);
}

TEST(GraphicsSoftLine, LongLinesKeepTheirWeight)
{
    // Longer than the fixed-point record holds in one piece: drawn in pieces
    // that meet without a visible joint.
    Canvas c(3000, 8);
    LineGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    g.SetSmoothing(true);
    g.DrawLine(10, 4, 2990, 4);
    for (int x = 12; x <= 2988; x++) {
        EXPECT_GE(Alpha(c, x, 4), 170) << x;
        EXPECT_LE(Alpha(c, x, 4), 185) << x;
    }
    EXPECT_EQ(Alpha(c, 5, 4), 0);
    EXPECT_EQ(Alpha(c, 2995, 4), 0);
}

TEST(GraphicsSoftLine, ThickSoftLineFillsTheSweptSquare)
{
    // Pen 6, s = 3: the hexagon sweeps the square -3..2 around each end.
    Canvas c(64, 64);
    LineGraphics g(&c.info);
    g.SetColor(255, 255, 255, 255);
    g.SetSmoothing(true);
    g.SetPenWidth(6);
    g.DrawLine(20, 30, 40, 30);
    // Solid inside, nothing far away.
    for (int y = 28; y <= 31; y++)
        for (int x = 18; x <= 41; x++)
            EXPECT_EQ(Alpha(c, x, y), 255) << x << "," << y;
    for (int y = 0; y < 64; y++) {
        EXPECT_EQ(Alpha(c, 14, y), 0);
        EXPECT_EQ(Alpha(c, 46, y), 0);
    }
    EXPECT_EQ(Alpha(c, 30, 24), 0);
    EXPECT_EQ(Alpha(c, 30, 36), 0);
}

// --- Clipping and robustness ----------------------------------------------------------------

TEST(GraphicsLines, NoKindOfLineWritesOutsideTheClip)
{
    struct Case {
        int pen;
        bool smooth;
        int depth;
    } cases[] = {{1, false, 32}, {3, false, 32}, {1, true, 32}, {5, true, 32},
                 {1, false, 16}, {4, false, 8},  {1, true, 15}, {1, true, 8}};
    for (const Case& k : cases) {
        Canvas c(80, 60, k.depth, 0);
        LineGraphics g(&c.info);
        g.SetClipRect(KW_Rect(10, 8, 69, 51));
        g.SetColor(255, 255, 255, 255);
        g.SetPenWidth(k.pen);
        g.SetSmoothing(k.smooth);
        std::srand(11);
        for (int i = 0; i < 150; i++) {
            auto coord = [](int span) { return (float)(std::rand() % (span * 100)) / 50.0f - span * 0.5f; };
            g.DrawLine(coord(80), coord(60), coord(80), coord(60));
        }
        // Far away, huge and non-finite coordinates are refused or cut.
        g.DrawLine(-1e12f, 30, 1e12f, 31);
        g.DrawLine(40, -3e9f, 41, 3e9f);
        g.DrawLine(NAN, 5, 20, 20);
        g.DrawLine(5, 5, INFINITY, 20);
        g.DrawLine(1e30f, 1e30f, -1e30f, -1e30f);
        EXPECT_TRUE(c.GuardsIntact());
        const int bpp = c.info.bytesPerPixel;
        int inside = 0;
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 80; x++) {
                bool set = false;
                for (int b = 0; b < bpp; b++)
                    set = set || c.At(x, y)[b] != 0;
                const bool in = x >= 10 && x <= 69 && y >= 8 && y <= 51;
                if (!in) {
                    EXPECT_FALSE(set) << "pen " << k.pen << " smooth " << k.smooth << " depth " << k.depth
                                      << " at " << x << "," << y;
                }
                inside += set && in;
            }
        EXPECT_GT(inside, 100);
    }
}

TEST(GraphicsLines, SoftLineOnTheClipBorderIsClampedOntoIt)
{
    // The row above a line on the clip's top edge lands on the edge itself.
    Canvas c(40, 40);
    LineGraphics g(&c.info);
    g.SetClipRect(KW_Rect(5, 10, 34, 30));
    g.SetColor(255, 255, 255, 255);
    g.SetSmoothing(true);
    g.DrawLine(10, 10, 30, 10);
    for (int x = 0; x < 40; x++)
        EXPECT_EQ(Alpha(c, x, 9), 0);
    // 180 blended with the 28 of the row above.
    EXPECT_GT(Alpha(c, 20, 10), 180);
    EXPECT_EQ(Alpha(c, 20, 11), 31);
}

TEST(GraphicsLines, NoTargetDrawsNothing)
{
    // A target refused by SetBuffer (null bits) also lets the old one go.
    Canvas c(32, 32);
    LineGraphics g(&c.info);
    KW_BitmapInfo none = c.info;
    none.bits = nullptr;
    ASSERT_EQ(g.SetBuffer(&none), -3);
    KW_BitmapInfo info;
    EXPECT_EQ(g.GetBitmapInfo(&info), -4);

    LineGraphics never;
    EXPECT_EQ(never.GetBitmapInfo(&info), -4);
    for (LineGraphics* x : {&g, &never}) {
        x->BeginDraw();
        x->SetColor(255, 255, 255, 255);
        x->DrawLine(0, 0, 10, 10);
        x->SetSmoothing(true);
        x->DrawLine(0, 0, 10, 10);
        x->SetPenWidth(3);
        x->DrawLine(0, 0, 10, 10);
        const KW_Vector2 pts[4] = {{0, 0}, {5, 10}, {10, 10}, {20, 0}};
        x->DrawBezier(pts);
        x->StrokeBezier(pts, 4, 1);
        x->FillSpanH(0, 10, 0);
        x->FillSpanV(0, 10, 0);
    }
    EXPECT_EQ(c.CountNot32(0), 0);
    EXPECT_TRUE(c.GuardsIntact());

    // Nothing was kept for later: attached again, it draws as a new object does.
    ASSERT_EQ(g.SetBuffer(&c.info), 0);
    g.BeginDraw();
    g.SetSmoothing(false);
    g.SetPenWidth(1);
    g.DrawLine(2, 3, 20, 9);
    Canvas fresh(32, 32);
    LineGraphics f(&fresh.info);
    f.SetColor(255, 255, 255, 255);
    f.DrawLine(2, 3, 20, 9);
    EXPECT_GT(fresh.CountNot32(0), 0);
    EXPECT_TRUE(c.SamePixels(fresh));
}

// --- Curves -----------------------------------------------------------------------------------

TEST(GraphicsCurves, FlatteningUsesAtLeastTwoSegments)
{
    // With a huge curve step the count rule gives 2: the curve is drawn as
    // the two lines P0 - B(0.5) - P3.
    const KW_Vector2 pts[4] = {{4, 40}, {10, 4}, {50, 4}, {56, 40}};
    Canvas curve(64, 64), lines(64, 64);
    LineGraphics g(&curve.info), h(&lines.info);
    g.SetCurveStep(1000.0f);
    g.DrawBezier(pts);
    const KW_Vector2 mid = gfxtest::TestGraphics::BezierPoint(pts, 0.5f);
    h.DrawLine(4, 40, mid.x, mid.y);
    h.DrawLine(mid.x, mid.y, 56, 40);
    EXPECT_EQ(Touched(curve), Touched(lines));
}

TEST(GraphicsCurves, FlattenedCurveIsConnected)
{
    const KW_Vector2 pts[4] = {{4, 60}, {4, 4}, {60, 4}, {60, 60}};
    Canvas c(64, 64);
    LineGraphics g(&c.info);
    g.DrawBezier(pts);
    const PixelSet s = Touched(c);
    EXPECT_TRUE(s.count({4, 60}));
    EXPECT_TRUE(s.count({60, 60}));
    // Every pixel has an 8-neighbour on the curve.
    for (const auto& p : s) {
        int neighbours = 0;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if ((dx || dy) && s.count({p.first + dx, p.second + dy}))
                    neighbours++;
        EXPECT_GE(neighbours, 1) << p.first << "," << p.second;
    }
}

TEST(GraphicsCurves, BoundsTrackingAddsThePenMargin)
{
    const KW_Vector2 pts[4] = {{10, 10}, {20, 30}, {40, 30}, {50, 10}};
    struct Case {
        int pen;
        float startWidth, endWidth; // 0: DrawBezier
        bool jitter;
        float margin;
    } cases[] = {
        {1, 0, 0, false, 0.5f},
        {3, 0, 0, false, 1.5f}, // a pen of 3 strokes with widths 3 and 3
        {1, 4, 6, false, 3.0f},
        {1, 4, 6, true, 3.0f + 8.0f},
    };
    for (const Case& k : cases) {
        Canvas c(64, 64);
        LineGraphics g(&c.info);
        g.SetTrackBounds(true);
        g.ResetBounds();
        g.SetPenWidth(k.pen);
        if (k.jitter)
            g.SetJitter(8, 32, 0);
        if (k.startWidth > 0)
            g.StrokeBezier(pts, k.startWidth, k.endWidth);
        else
            g.DrawBezier(pts);
        float x0, y0, x1, y1;
        g.GetBounds(x0, y0, x1, y1);
        EXPECT_FLOAT_EQ(x0, 10 - k.margin);
        EXPECT_FLOAT_EQ(y0, 10 - k.margin);
        EXPECT_FLOAT_EQ(x1, 50 + k.margin);
        EXPECT_FLOAT_EQ(y1, 30 + k.margin);
    }
}

TEST(GraphicsCurves, CurveBehindTheNearPlaneIsCut)
{
    // A perspective matrix: w' = 1 - 0.005 x (behind the eye past x = 200)
    // and the near plane w' = z' at x = 100, where w' = 0.5. The visible part
    // projects from about (10.5, 21) to (200, 40).
    KW_Matrix m;
    m.m[0][3] = -0.005f;
    m.m[0][2] = 0.006f;
    m.m[3][2] = -0.1f;
    const KW_Vector2 pts[4] = {{10, 20}, {100, 20}, {250, 20}, {300, 20}};
    for (int stroke = 0; stroke < 2; stroke++) {
        Canvas c(260, 60);
        LineGraphics g(&c.info);
        g.ApplyMatrix(m);
        g.SetColor(255, 255, 255, 255);
        if (stroke)
            g.StrokeBezier(pts, 6, 6);
        else
            g.DrawBezier(pts);
        int minX = 1000, maxX = -1;
        for (const auto& p : Touched(c)) {
            minX = std::min(minX, p.first);
            maxX = std::max(maxX, p.first);
        }
        EXPECT_LE(minX, 11) << stroke;
        EXPECT_GE(maxX, 197) << stroke;
        EXPECT_LE(maxX, 203) << stroke;
        EXPECT_TRUE(c.GuardsIntact());
    }
    // All four control points behind the eye: nothing.
    const KW_Vector2 behind[4] = {{210, 20}, {230, 20}, {250, 20}, {300, 20}};
    Canvas c(260, 60);
    LineGraphics g(&c.info);
    g.ApplyMatrix(m);
    g.SetColor(255, 255, 255, 255);
    g.StrokeBezier(behind, 6, 6);
    g.DrawBezier(behind);
    EXPECT_EQ(c.CountNot32(0), 0);
}

TEST(GraphicsCurves, JitterMovesTheCurveDeterministically)
{
    const KW_Vector2 pts[4] = {{5, 30}, {20, 5}, {40, 55}, {58, 30}};
    Canvas plain(64, 64), a(64, 64), b(64, 64);
    LineGraphics gp(&plain.info), ga(&a.info), gb(&b.info);
    gp.DrawBezier(pts);
    ga.SetJitter(6, 8, 3);
    gb.SetJitter(6, 8, 3);
    ga.DrawBezier(pts);
    gb.DrawBezier(pts);
    EXPECT_TRUE(a.SamePixels(b));
    EXPECT_FALSE(a.SamePixels(plain));
}

// --- Strokes ----------------------------------------------------------------------------------

TEST(GraphicsStrokes, NarrowStrokeWithoutSmoothingDrawsAtWidthTwo)
{
    const KW_Vector2 pts[4] = {{5, 30}, {20, 5}, {40, 55}, {58, 30}};
    Canvas one(64, 64), two(64, 64);
    LineGraphics g1(&one.info), g2(&two.info);
    g1.StrokeBezier(pts, 1, 1);
    g2.StrokeBezier(pts, 2, 2);
    EXPECT_TRUE(one.SamePixels(two));
    EXPECT_GT(one.CountNot32(0), 40);
}

TEST(GraphicsStrokes, ScanlineStrokeIsOnePixelNarrower)
{
    // A straight horizontal stroke at y = 50: half width (w - 1) / 2, so a
    // middle column covers w - 1 rows.
    const KW_Vector2 pts[4] = {{10, 50}, {40, 50}, {70, 50}, {100, 50}};
    for (int width = 3; width <= 8; width++) {
        Canvas c(110, 100);
        LineGraphics g(&c.info);
        g.StrokeBezier(pts, (float)width, (float)width);
        EXPECT_EQ(RowsCovered(c, 55), width - 1) << width;
    }
}

TEST(GraphicsStrokes, AntialiasedStrokeUsesTheFullWidthAndStartsEarly)
{
    const KW_Vector2 pts[4] = {{20, 50}, {40, 50}, {60, 50}, {80, 50}};
    Canvas c(100, 100);
    LineGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.SetColor(255, 255, 255, 255);
    g.StrokeBezier(pts, 6, 6);
    EXPECT_NEAR(ColumnCoverage(c, 50), 6.0, 0.1);
    // The stroke starts 0.7 pixel before P0.
    EXPECT_NEAR(ColumnCoverage(c, 19), 0.7 * 6.0, 0.3);
    EXPECT_EQ(ColumnCoverage(c, 18), 0.0);
}

TEST(GraphicsStrokes, VariableWidthFollowsTheSmoothStep)
{
    // Width 10 to 0 along a straight curve of uniform speed: the half width
    // is SmoothStepLerp(t, 5, 0), 2.5 in the middle.
    const KW_Vector2 pts[4] = {{10, 50}, {40, 50}, {70, 50}, {100, 50}};
    Canvas c(120, 100);
    LineGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.SetColor(255, 255, 255, 255);
    g.StrokeBezier(pts, 10, 0);
    EXPECT_NEAR(ColumnCoverage(c, 55), 5.0, 0.3);
    auto expected = [](float x) {
        const float t = (x - 10.0f) / 90.0f;
        return 2.0 * (5.0 + (3 * t * t - 2 * t * t * t) * (0.0 - 5.0));
    };
    for (int x = 15; x <= 95; x += 10)
        EXPECT_NEAR(ColumnCoverage(c, x), expected(x + 0.5f), 0.45) << x;
    // Narrowing all the way.
    for (int x = 16; x <= 98; x++)
        EXPECT_LE(ColumnCoverage(c, x), ColumnCoverage(c, x - 1) + 0.05) << x;
}

TEST(GraphicsStrokes, DegenerateHandlesKeepTheCapsOpen)
{
    // A straight vertical curve whose handles sit on its end points: the caps
    // are as wide as the stroke, not pinched to a point.
    const KW_Vector2 pts[4] = {{30, 10}, {30, 10}, {30, 90}, {30, 90}};
    Canvas c(60, 100);
    LineGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.SetColor(255, 255, 255, 255);
    g.StrokeBezier(pts, 8, 8);
    auto rowCoverage = [&](int y) {
        double s = 0;
        for (int x = 0; x < 60; x++)
            s += Alpha(c, x, y) / 255.0;
        return s;
    };
    EXPECT_NEAR(rowCoverage(50), 8.0, 0.1);
    // The rows of the first and last flattened segments.
    EXPECT_NEAR(rowCoverage(10), 8.0, 0.3);
    EXPECT_NEAR(rowCoverage(89), 8.0, 0.3);
}

TEST(GraphicsStrokes, PenWidthTurnsDrawBezierIntoAStroke)
{
    const KW_Vector2 pts[4] = {{5, 30}, {20, 5}, {40, 55}, {58, 30}};
    Canvas a(64, 64), b(64, 64);
    LineGraphics ga(&a.info), gb(&b.info);
    ga.SetPenWidth(5);
    ga.DrawBezier(pts);
    gb.StrokeBezier(pts, 5, 5);
    EXPECT_TRUE(a.SamePixels(b));
}

// --- Curve chaining in anti-aliased shapes --------------------------------------------------------

TEST(GraphicsCurves, ScrambledCurvesChainIntoOneContour)
{
    // A circle of four quarter curves, given out of order and with one
    // reversed: the anti-aliased fill is one solid disc.
    const float cx = 32, cy = 32, r = 20, h = 0.5625f * r;
    const KW_Vector2 q[4][4] = {
        {{cx - r, cy}, {cx - r, cy - h}, {cx - h, cy - r}, {cx, cy - r}},
        {{cx, cy - r}, {cx + h, cy - r}, {cx + r, cy - h}, {cx + r, cy}},
        {{cx + r, cy}, {cx + r, cy + h}, {cx + h, cy + r}, {cx, cy + r}},
        {{cx - r, cy}, {cx - r, cy + h}, {cx - h, cy + r}, {cx, cy + r}}, // reversed
    };
    const int order[4] = {2, 0, 3, 1};
    Canvas c(64, 64);
    LineGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.SetColor(255, 255, 255, 255);
    g.BeginShape();
    for (int i : order)
        g.AddBezier(q[i]);
    EXPECT_TRUE(g.EndShape());
    EXPECT_EQ(c.Pixel32(32, 32), Pack(255, 255, 255, 255));
    EXPECT_EQ(c.Pixel32(20, 32), Pack(255, 255, 255, 255));
    EXPECT_EQ(c.Pixel32(32, 44), Pack(255, 255, 255, 255));
    double area = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            area += Alpha(c, x, y) / 255.0;
    EXPECT_NEAR(area, 3.14159 * r * r, 0.03 * 3.14159 * r * r);
}

// --- Golden image -------------------------------------------------------------------------------------

TEST(GraphicsStrokesGolden, StrokesAndLines)
{
    Canvas c(256, 160, 32, 0);
    LineGraphics g(&c.info);
    g.Clear(255, 255, 255, 255);

    // Anti-aliased variable-width strokes.
    g.SetAntialiasing(true);
    g.SetColor(20, 40, 160, 255);
    const KW_Vector2 s1[4] = {{10, 20}, {60, 0}, {80, 60}, {120, 30}};
    g.StrokeBezier(s1, 2, 12);
    g.SetColor(200, 30, 30, 200);
    const KW_Vector2 s2[4] = {{10, 70}, {50, 40}, {90, 110}, {125, 60}};
    g.StrokeBezier(s2, 10, 0);
    g.SetColor(0, 120, 0, 255);
    const KW_Vector2 s3[4] = {{20, 150}, {120, 150}, {20, 90}, {120, 100}};
    g.StrokeBezier(s3, 5, 5);
    g.SetAntialiasing(false);

    // Scanline strokes, soft and hard.
    g.SetColor(90, 0, 120, 255);
    const KW_Vector2 s4[4] = {{135, 20}, {170, 0}, {200, 50}, {245, 20}};
    g.StrokeBezier(s4, 7, 3);
    g.SetSmoothing(true);
    const KW_Vector2 s5[4] = {{135, 60}, {170, 30}, {200, 90}, {245, 55}};
    g.StrokeBezier(s5, 3, 9);

    // Soft and hard lines, thick lines and a jittered curve.
    g.SetColor(0, 0, 0, 255);
    g.DrawLine(135, 100, 245, 115);
    g.SetSmoothing(false);
    g.DrawLine(135, 108, 245, 123);
    g.SetPenWidth(4);
    g.DrawLine(135, 120, 200, 150);
    g.SetSmoothing(true);
    g.DrawLine(210, 150, 245, 130);
    g.SetPenWidth(1);
    g.SetJitter(4, 16, 1);
    g.SetColor(160, 100, 0, 255);
    const KW_Vector2 s6[4] = {{135, 90}, {170, 70}, {210, 110}, {245, 90}};
    g.DrawBezier(s6);
    g.ClearJitter();

    EXPECT_EQ(gfxtest::CompareGolden("graphics_strokes.png", c), "");
}
