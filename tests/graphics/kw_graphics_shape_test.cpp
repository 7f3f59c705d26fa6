// Shape filling: crossing rows, the even-odd scanline fill, open outlines
// and stipples, near-plane clipping and the anti-aliased fill.
//
// Golden images: regenerate with
//   TAVU_REGEN_GOLDEN=1 <build>/tests/tavu_graphics_tests --gtest_filter='GraphicsShapeGolden*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/kw_blend.h"
#include "graphics/kw_graphics.h"
#include "graphics_test_support.h"

using gfxtest::Canvas;
using gfxtest::Pack;
using gfxtest::TestGraphics;

namespace {

// The value every default canvas pixel starts as. Tests expect it wherever a fill must not reach.
const uint32_t kBlack0 = 0; // transparent black background

// A closed polygon through the points, in world units.
void AddPolygon(KW_Graphics& g, const std::vector<KW_Vector2>& pts)
{
    // Wraps the last point back to the first with the modulo, so n points give n edges and the
    // outline closes. An empty list adds nothing, and a single point adds one zero-length edge.
    for (size_t i = 0; i < pts.size(); i++)
        g.AddLine(pts[i], pts[(i + 1) % pts.size()]);
}

void AddBox(KW_Graphics& g, float x0, float y0, float x1, float y1)
{
    // The corners run top-left, top-right, bottom-right, bottom-left, so the four edges form one
    // closed loop.
    AddPolygon(g, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The four quarter curves of a circle, in the order a closed outline runs.
std::vector<std::vector<KW_Vector2>> CircleCurves(float cx, float cy, float r)
{
    // Each control point sits h from its curve's end, along the tangent there, so each cubic bends
    // like a quarter arc. For r = 14, h is 7.875. Each curve ends where the next begins, which is
    // what lets a closed outline be built from them in order.
    const float h = 0.5625f * r;
    return {
        {{cx - r, cy}, {cx - r, cy - h}, {cx - h, cy - r}, {cx, cy - r}},
        {{cx, cy - r}, {cx + h, cy - r}, {cx + r, cy - h}, {cx + r, cy}},
        {{cx + r, cy}, {cx + r, cy + h}, {cx + h, cy + r}, {cx, cy + r}},
        {{cx, cy + r}, {cx - h, cy + r}, {cx - r, cy + h}, {cx - r, cy}},
    };
}

bool Inside(int x, int y, int l, int t, int r, int b)
{
    // All four limits are inclusive. For example, (5, 4) is inside the box 2, 3, 5, 4, and (6, 4)
    // is not.
    return x >= l && x <= r && y >= t && y <= b;
}

TEST(GraphicsShape, RectangleOutlineFillsInclusivePixels)
{
    struct Case {
        int l, t, r, b;
    };
    // The cases are a 4 by 2 box, a single pixel, the whole canvas, one running off the right and
    // bottom, one starting at negative coordinates, and a one-column strip. Every case must fill
    // exactly its clipped inclusive pixels.
    const Case cases[] = {{2, 3, 5, 4},     {0, 0, 0, 0},   {0, 0, 19, 15},
                          {17, 12, 25, 20}, {-3, -2, 1, 1}, {7, 7, 7, 12}};
    for (const Case& k : cases) {
        Canvas c(20, 16);
        TestGraphics g(&c.info);
        g.SetColor(10, 20, 30, 255);
        g.BeginShape();
        gfxtest::AddRectOutline(g, (float)k.l, (float)k.t, (float)k.r, (float)k.b);
        EXPECT_TRUE(g.EndShape());
        // Checks every canvas pixel, not just a sample, so any stray pixel outside the box fails
        // the test.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 20; x++)
                ASSERT_EQ(c.Pixel32(x, y), Inside(x, y, k.l, k.t, k.r, k.b) ? Pack(10, 20, 30, 255) : kBlack0)
                    << "rect " << k.l << "," << k.t << "," << k.r << "," << k.b << " pixel " << x << "," << y;
        EXPECT_TRUE(c.GuardsIntact());
    }
}

TEST(GraphicsShape, OpaqueFillStoresThePixelFormOfEachDepth)
{
    struct Case {
        int depth;
        uint32_t expected;
    };
    // The expected values keep the top bits of each channel. With r = 200, g = 120 and b = 40,
    // depth 15 gives 25<<10 | 15<<5 | 5 = 26085. Depth 16 keeps six green bits, giving 25<<11 |
    // 30<<5 | 5 = 52165. Depth 8 stores the default colour map's nearest index.
    const int r = 200, gr = 120, b = 40;
    const Case cases[] = {
        {8, KW_ColorMap::Default().NearestIndex(r, gr, b)},
        {15, (uint32_t)(((r >> 3) << 10) | ((gr >> 3) << 5) | (b >> 3))},
        {16, (uint32_t)(((r >> 3) << 11) | ((gr >> 2) << 5) | (b >> 3))},
        {32, Pack(r, gr, b, 255)},
    };
    for (const Case& k : cases) {
        Canvas c(12, 8, k.depth);
        TestGraphics g(&c.info);
        g.SetColor(r, gr, b, 255);
        g.BeginShape();
        gfxtest::AddRectOutline(g, 2, 1, 9, 6);
        g.EndShape();
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 12; x++) {
                // Depths 15 and 16 both store two bytes per pixel, so they share the 16-bit
                // reader.
                const uint32_t v = k.depth == 8    ? c.Pixel8(x, y)
                                   : k.depth == 32 ? c.Pixel32(x, y)
                                                   : c.Pixel16(x, y);
                ASSERT_EQ(v, Inside(x, y, 2, 1, 9, 6) ? k.expected : 0u)
                    << "depth " << k.depth << " at " << x << "," << y;
            }
        }
        EXPECT_TRUE(c.GuardsIntact());
    }
}

TEST(GraphicsShape, TranslucentFillBlends)
{
    // The last argument fills every byte with 0x80. The expected interior is that background
    // blended with the colour through the same BlendPixel32 the library exports.
    Canvas c(10, 10, 32, 0x80);
    TestGraphics g(&c.info);
    g.SetColor(250, 10, 90, 100);
    uint32_t expected = c.Pixel32(0, 0);
    BlendPixel32(&expected, Pack(250, 10, 90, 100));
    g.BeginShape();
    gfxtest::AddRectOutline(g, 1, 1, 8, 8);
    g.EndShape();
    EXPECT_EQ(c.Pixel32(4, 4), expected);
    // A pixel outside the box must keep the untouched background.
    EXPECT_EQ(c.Pixel32(0, 0), 0x80808080u);
}

TEST(GraphicsShape, OverlapOfTwoOutlinesStaysEmpty)
{
    Canvas c(20, 20);
    TestGraphics g(&c.info);
    g.SetColor(255, 0, 0, 255);
    g.BeginShape();
    gfxtest::AddRectOutline(g, 2, 2, 9, 9);
    gfxtest::AddRectOutline(g, 6, 6, 13, 13);
    EXPECT_TRUE(g.EndShape());
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) {
            // The fill is even-odd, so only pixels inside exactly one box are lit. (3, 3) is only
            // in the first box and is set. (7, 7) is in both and stays empty.
            const bool a = Inside(x, y, 2, 2, 9, 9), b = Inside(x, y, 6, 6, 13, 13);
            ASSERT_EQ(c.Pixel32(x, y) != 0, a != b) << x << "," << y;
        }
    }
}

// Three vertical edges: rows 0..4 cross three times, rows 5..9 twice.
void AddOpenOutline(KW_Graphics& g)
{
    // Only the first and last edges span rows 5..9. The middle edge stops at 5, which gives rows
    // 0..4 an odd number of crossings.
    g.AddLine(KW_Vector2(2, 0), KW_Vector2(2, 10));
    g.AddLine(KW_Vector2(8, 0), KW_Vector2(8, 5));
    g.AddLine(KW_Vector2(12, 0), KW_Vector2(12, 10));
}

TEST(GraphicsShape, OpenOutlineReportsFalseAndStillFills)
{
    Canvas c(16, 12);
    TestGraphics g(&c.info);
    g.SetColor(0, 0, 255, 255);
    // Cleared before the shape so the check below reads only what this shape's EndShape left in
    // the flag.
    gOpenOutline = false;
    g.BeginShape();
    AddOpenOutline(g);
    // EndShape reports false because rows 0..4 hold an unpaired crossing. The colour fill still
    // draws.
    EXPECT_FALSE(g.EndShape());
    EXPECT_FALSE(gOpenOutline); // only the stipple sets it
    // Crossings at 3, 9 and 13 on rows 0..4: the unpaired one closes 9..12.
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(c.Pixel32(x, y) != 0, y < 10 && x >= 3 && x <= 12) << x << "," << y;
}

TEST(GraphicsShape, StippleRefusesOpenOutline)
{
    Canvas c(16, 12);
    TestGraphics g(&c.info);
    g.SetFillMode(FILL_STIPPLE);
    gOpenOutline = false;
    g.BeginShape();
    AddOpenOutline(g);
    EXPECT_FALSE(g.EndShape());
    // The stipple fill, unlike the colour fill, both raises the flag and draws nothing at all.
    EXPECT_TRUE(gOpenOutline);
    EXPECT_EQ(c.CountNot32(0), 0);
}

TEST(GraphicsShape, StippleIsAFourByFourChecker)
{
    for (int depth : {8, 16, 32}) {
        Canvas c(16, 16, depth);
        TestGraphics g(&c.info);
        g.SetColor(255, 255, 255, 255);
        g.SetFillMode(FILL_STIPPLE);
        gOpenOutline = false;
        g.BeginShape();
        gfxtest::AddRectOutline(g, 0, 0, 15, 15);
        EXPECT_TRUE(g.EndShape());
        EXPECT_FALSE(gOpenOutline);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                const bool set = depth == 8    ? c.Pixel8(x, y) != 0
                                 : depth == 16 ? c.Pixel16(x, y) != 0
                                               : c.Pixel32(x, y) != 0;
                // (x & 4) == (y & 4) sets a pixel when its 4-pixel block indices agree in parity.
                // (0, 0) and (4, 4) are set, and (4, 0) is not. This must hold at 8, 16 and 32
                // bits.
                ASSERT_EQ(set, (x & 4) == (y & 4)) << "depth " << depth << " at " << x << "," << y;
            }
        }
    }
}

TEST(GraphicsShape, ShapeOutsideTheClipRowsLeavesNothingForTheNext)
{
    for (bool aa : {false, true}) {
        Canvas c(40, 40);
        TestGraphics g(&c.info);
        g.SetColor(0, 200, 0, 255);
        g.SetAntialiasing(aa);
        // Only rows 20..39 are drawable. The first box, rows 0..11, lies wholly above them.
        g.SetClipRect(KW_Rect(0, 20, 39, 39));
        g.BeginShape();
        AddBox(g, 5, 0, 30, 11);
        g.EndShape();
        EXPECT_EQ(c.CountNot32(0), 0) << "aa " << aa;
        // A second shape in the same object must not pick up anything from the first. Its pixels
        // are checked exactly below.
        g.BeginShape();
        AddBox(g, 5, 25, 11, 31);
        g.EndShape();
        // The scanline engine samples rows at their top and crossings half a
        // pixel to the right: columns 6..11; the coverage engine 5..10.
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) {
                // In both engines the rows filled are 25..30, so the box's bottom row 31 stays
                // empty.
                const bool in = aa ? Inside(x, y, 5, 25, 10, 30) : Inside(x, y, 6, 25, 11, 30);
                ASSERT_EQ(c.Pixel32(x, y), in ? Pack(0, 200, 0, 255) : 0u)
                    << "aa " << aa << " at " << x << "," << y;
            }
    }
}

TEST(GraphicsShape, RowJustAboveTheClipCountsAsOpen)
{
    // A closed box inside the clip plus one stray edge: the result tells
    // whether the stray edge's row was collected.
    const struct {
        float y0, y1;
        bool closed;
    } cases[] = {{3.8f, 4.6f, false}, {2.8f, 3.6f, true}, {15.8f, 16.6f, true}};
    for (const auto& k : cases) {
        Canvas c(20, 20);
        TestGraphics g(&c.info);
        g.SetClipRect(KW_Rect(0, 5, 19, 15));
        g.BeginShape();
        gfxtest::AddRectOutline(g, 2, 6, 9, 10);
        g.AddLine(KW_Vector2(12, k.y0), KW_Vector2(12, k.y1));
        EXPECT_EQ(g.EndShape(), k.closed) << "stray edge " << k.y0 << ".." << k.y1;
    }
}

TEST(GraphicsShape, ShapeBehindTheNearPlaneDrawsNothing)
{
    for (bool aa : {false, true}) {
        Canvas c(20, 20);
        TestGraphics g(&c.info);
        g.SetAntialiasing(aa);
        g.BeginDraw();
        KW_Matrix behind;
        // Every point ends up behind the near plane, for straight edges and curves alike.
        behind.m[3][3] = -1.0f; // w' = -1 everywhere
        g.ApplyMatrix(behind);
        g.BeginShape();
        AddBox(g, 2, 2, 10, 10);
        KW_Vector2 curve[4] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
        g.AddBezier(curve);
        // Nothing survives to leave an unpaired crossing, so the shape still counts as closed. The
        // near-clip flag is set and no pixel is written.
        EXPECT_TRUE(g.EndShape()) << "aa " << aa;
        EXPECT_TRUE(g.fNearClipped);
        EXPECT_EQ(c.CountNot32(0), 0);
    }
}

TEST(GraphicsShape, ShapeCutByTheNearPlaneIsClippedAndClosed)
{
    // z' = 0.02 x with w' = 1: the near plane w' = z' stands at x = 50 and
    // projection leaves points where they are. The box's sides are curves,
    // so their crossings are recorded and joined in pairs.
    for (bool aa : {false, true}) {
        Canvas c(100, 32);
        TestGraphics g(&c.info);
        g.SetColor(255, 255, 0, 255);
        g.SetAntialiasing(aa);
        g.BeginDraw();
        KW_Matrix m;
        // Puts 0.02 x into z', so z' reaches w' = 1 at x = 50.
        m.m[0][2] = 0.02f;
        g.ApplyMatrix(m);
        g.BeginShape();
        const KW_Vector2 sides[4][4] = {
            {{5, 5}, {30, 5}, {55, 5}, {80, 5}},
            {{80, 5}, {80, 10}, {80, 15}, {80, 20}},
            {{80, 20}, {55, 20}, {30, 20}, {5, 20}},
            {{5, 20}, {5, 15}, {5, 10}, {5, 5}},
        };
        for (const auto& s : sides)
            g.AddBezier(s);
        EXPECT_TRUE(g.EndShape()) << "aa " << aa;
        // Points left of x = 50 have z' below w'. For example, x = 30 gives z' = 0.6. These points
        // are expected to be filled.
        EXPECT_NE(c.Pixel32(30, 12), 0u) << "aa " << aa;
        EXPECT_NE(c.Pixel32(45, 8), 0u) << "aa " << aa;
        EXPECT_EQ(c.Pixel32(2, 12), 0u) << "aa " << aa;
        // Nothing may appear right of the box's edge at x = 80, whichever engine fills.
        for (int y = 0; y < 32; y++)
            for (int x = 81; x < 100; x++)
                ASSERT_EQ(c.Pixel32(x, y), 0u) << "aa " << aa << " at " << x << "," << y;
        EXPECT_TRUE(c.GuardsIntact());
    }
}

TEST(GraphicsShape, RowArraysDoubleAndStaySorted)
{
    Canvas c(8, 4);
    // Ascending crossings land at the end: the array doubles when the new
    // one would take one of its last places; descending ones land at the
    // front and the array doubles only when full.
    struct Case {
        bool ascending;
        std::vector<int> growsAt; // 1-based insert numbers that double
    };
    const Case cases[] = {{true, {8, 16, 32}}, {false, {9, 17, 33}}};
    for (const Case& k : cases) {
        TestGraphics g(&c.info);
        g.BeginShape();
        // A row starts with room for eight crossings.
        int cap = g.fRows[1].capacity;
        EXPECT_EQ(cap, 8);
        std::vector<int> grew;
        for (int i = 1; i <= 40; i++) {
            // The descending case inserts 99, 98 and so on, so every x is distinct and each new
            // one goes to the front.
            const int x = k.ascending ? i : 100 - i;
            // The arguments are the row, then x, then the span start and end stored beside it.
            g.InsertCrossing(1, x, x, x);
            if (g.fRows[1].capacity != cap) {
                EXPECT_EQ(g.fRows[1].capacity, cap * 2);
                cap = g.fRows[1].capacity;
                grew.push_back(i);
            }
        }
        EXPECT_EQ(grew, k.growsAt) << (k.ascending ? "ascending" : "descending");
        // The row must be strictly ascending in x after every growth.
        for (int i = 1; i < g.fRows[1].count; i++)
            ASSERT_LT(g.fRows[1].x[i - 1], g.fRows[1].x[i]);
    }

    // Random order, with repeats: sorted, the three arrays together, and a
    // new crossing goes before existing ones of the same x.
    TestGraphics g(&c.info);
    g.BeginShape();
    // The fixed seed makes the order repeatable. One hundred values drawn from 0..29 guarantee
    // many repeated x.
    std::mt19937 rng(7);
    std::vector<int> xs;
    for (int i = 0; i < 100; i++) {
        const int x = (int)(rng() % 30);
        xs.push_back(x);
        // Passing i and -i as the span limits lets the check below confirm that all three arrays
        // moved together during each insertion.
        g.InsertCrossing(2, x, i, -i);
    }
    std::sort(xs.begin(), xs.end());
    const KW_ShapeRow& row = g.fRows[2];
    ASSERT_EQ(row.count, 100);
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(row.x[i], xs[i]);
        ASSERT_EQ(row.spanEnd[i], -row.spanStart[i]);
        if (i > 0 && row.x[i] == row.x[i - 1]) {
            ASSERT_GT(row.spanStart[i - 1], row.spanStart[i]); // inserted later, placed first
        }
    }
}

TEST(GraphicsShape, CrossingPositionsAndSpanLimits)
{
    struct Case {
        KW_Vector2 a, b;
        bool smoothing;
        int row;
        int x, start, end; // expected crossing on that row
        int rows;          // rows that received a crossing
    };
    // The expected crossings work out as follows. A vertical edge at 2 gives 2.5, which rounds to
    // 3. The diagonal at row 5 is at x = 5, giving 5.5 and then 6. With smoothing, the limits at
    // 4.5 and 5.5 give 5 and 6. The edge at -4.5 spans rows 2..5.
    const Case cases[] = {
        {{2, 0}, {2, 10}, false, 4, 3, 3, 3, 10},          // x + 0.5, rounded
        {{0, 0}, {10, 10}, false, 5, 6, 6, 6, 10},         // sampled at y = row
        {{0, 0}, {10, 10}, true, 5, 6, 5, 6, 10},          // limits at row -/+ 0.5
        {{10, 10}, {0, 0}, true, 5, 6, 5, 6, 10},          // either direction
        {{0, 4.2f}, {10, 4.8f}, false, 4, 6, 6, 6, 1},     // |dy| < 1: the midpoint
        {{0, 3}, {10, 3}, false, -1, 0, 0, 0, 0},          // horizontal: no rows
        {{-4.5f, 2}, {-4.5f, 6}, false, 3, -4, -4, -4, 4}, // -4.0 rounds to -4
    };
    Canvas c(16, 16);
    for (const Case& k : cases) {
        TestGraphics g(&c.info);
        g.SetFillMode(FILL_STIPPLE); // no soft edge lines
        g.SetSmoothing(k.smoothing);
        g.BeginShape();
        g.AddEdge(k.a, k.b);
        int rows = 0;
        // A single edge puts at most one crossing in any row, so summing counts gives the number
        // of rows it touched.
        for (int r = 0; r < 16; r++)
            rows += g.fRows[r].count;
        EXPECT_EQ(rows, k.rows) << "edge " << k.a.x << "," << k.a.y;
        if (k.row >= 0) {
            const KW_ShapeRow& r = g.fRows[k.row];
            ASSERT_EQ(r.count, 1);
            EXPECT_EQ(r.x[0], k.x);
            EXPECT_EQ(r.spanStart[0], k.start);
            EXPECT_EQ(r.spanEnd[0], k.end);
        }
    }
}

TEST(GraphicsShape, CurveSegmentCount)
{
    struct Case {
        float length;
        int segments;
        int expected;
    };
    // The expected count grows with the curve's length: 20 at 100 and 104, and 22 at 105. It never
    // falls below 2, even for a zero-length curve, and the limit set by SetCurveSegments caps it
    // at 128 or 3.
    const Case cases[] = {{100, 128, 20}, {104, 128, 20}, {105, 128, 22},    {3, 128, 2},
                          {5, 128, 2},    {0, 128, 2},    {10000, 128, 128}, {10000, 3, 3}};
    for (const Case& k : cases) {
        // Built without a canvas, because the segment count needs no target.
        TestGraphics g;
        g.SetCurveSegments(k.segments);
        // All four points lie on the x axis, so the curve's length is exactly the given value.
        const KW_Vector2 pts[4] = {{0, 0}, {k.length / 2, 0}, {k.length / 2, 0}, {k.length, 0}};
        EXPECT_EQ(g.CurveSegmentCount(pts), k.expected) << "length " << k.length;
    }
}

TEST(GraphicsShape, BoundsWidenWithWhatShapesDraw)
{
    Canvas c(50, 50);
    TestGraphics g(&c.info);
    g.SetTrackBounds(true);
    g.ResetBounds();
    g.BeginShape();
    g.AddLine(KW_Vector2(2, 3), KW_Vector2(10, 7));
    float x0, y0, x1, y1;
    // A plain line widens the bounds to exactly its two endpoints.
    g.GetBounds(x0, y0, x1, y1);
    EXPECT_FLOAT_EQ(x0, 2);
    EXPECT_FLOAT_EQ(y0, 3);
    EXPECT_FLOAT_EQ(x1, 10);
    EXPECT_FLOAT_EQ(y1, 7);

    g.SetPenWidth(4);
    const KW_Vector2 curve[4] = {{20, 20}, {30, 15}, {35, 25}, {40, 30}};
    g.AddBezier(curve); // control points with a margin of half the pen
    g.GetBounds(x0, y0, x1, y1);
    EXPECT_FLOAT_EQ(x0, 2);
    EXPECT_FLOAT_EQ(y0, 3);
    // The pen of 4 adds 2 around the control points, so the largest x is 40 + 2 and the largest y
    // is 30 + 2. The curve's smaller minimums of 18 and 13 do not lower the existing 2 and 3.
    EXPECT_FLOAT_EQ(x1, 42);
    EXPECT_FLOAT_EQ(y1, 32);

    g.SetJitter(3, 10, 0);
    g.ResetBounds();
    g.AddBezier(curve); // plus the jitter amplitude
    g.GetBounds(x0, y0, x1, y1);
    // After the reset the curve alone counts, so 3 more is added on each side. 20 - 2 - 3 = 15, 15
    // - 2 - 3 = 10, 40 + 2 + 3 = 45 and 30 + 2 + 3 = 35.
    EXPECT_FLOAT_EQ(x0, 15);
    EXPECT_FLOAT_EQ(y0, 10);
    EXPECT_FLOAT_EQ(x1, 45);
    EXPECT_FLOAT_EQ(y1, 35);
    g.EndShape();
}

// --- Anti-aliased fill -------------------------------------------------------------------

TEST(GraphicsShapeAntialias, ScrambledCurvesFillAsOneContour)
{
    const auto curves = CircleCurves(20, 20, 14);
    Canvas ordered(40, 40), scrambled(40, 40);
    {
        TestGraphics g(&ordered.info);
        g.SetAntialiasing(true);
        g.SetColor(30, 60, 90, 255);
        g.BeginShape();
        for (const auto& cv : curves)
            g.AddBezier(cv.data());
        EXPECT_TRUE(g.EndShape());
    }
    {
        TestGraphics g(&scrambled.info);
        g.SetAntialiasing(true);
        g.SetColor(30, 60, 90, 255);
        g.BeginShape();
        // The last quarter is added backwards, and the quarters arrive out of order. The coverage
        // fill must still join them into the same closed circle.
        std::vector<KW_Vector2> reversed(curves[3].rbegin(), curves[3].rend());
        g.AddBezier(curves[2].data());
        g.AddBezier(curves[0].data());
        g.AddBezier(reversed.data());
        g.AddBezier(curves[1].data());
        // Curves are stored until EndShape rather than filled as they arrive.
        EXPECT_EQ(g.fCurveCount, 4);
        EXPECT_TRUE(g.EndShape());
    }
    EXPECT_EQ(ordered.Pixel32(20, 20), Pack(30, 60, 90, 255)); // the centre is inside
    EXPECT_EQ(ordered.Pixel32(0, 0), 0u);
    EXPECT_TRUE(ordered.SamePixels(scrambled));
}

TEST(GraphicsShapeAntialias, StoredCurvesGrowByDoubling)
{
    Canvas c(40, 40);
    TestGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.BeginShape();
    // Curve storage starts with room for 32.
    EXPECT_EQ(g.fCurveCapacity, 32);
    const auto curves = CircleCurves(20, 20, 10);
    for (int i = 0; i < 33; i++)
        g.AddBezier(curves[i % 4].data());
    EXPECT_EQ(g.fCurveCount, 33);
    // The 33rd curve overflows 32 and doubles the capacity once.
    EXPECT_EQ(g.fCurveCapacity, 64);
    g.EndShape();
}

TEST(GraphicsShapeAntialias, CoverageBlendIsNotPremultiplied)
{
    // Left edge at x = 10.5: column 10 is half covered, 11..19 fully.
    Canvas c(24, 12);
    TestGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.SetColor(200, 100, 50, 255);
    g.BeginShape();
    AddBox(g, 10.5f, 2, 20, 10);
    g.EndShape();
    EXPECT_EQ(c.Pixel32(15, 5), Pack(200, 100, 50, 255));
    // The right edge lies on x = 20, so column 20 gets no coverage.
    EXPECT_EQ(c.Pixel32(20, 5), 0u);
    const uint32_t p = c.Pixel32(10, 5);
    ASSERT_NE(p, 0u);
    // Some coverage value moves all four bytes from 0 by the same fraction.
    bool found = false;
    // Over the zero background, each byte should be the source byte times cover * 255 >> 16, alpha
    // included. For example, cover 128 gives 200 * 32640 >> 16 = 99 for red.
    for (int cover = 1; cover < 255 && !found; cover++) {
        const int v = cover * 255;
        found = p == Pack((200 * v) >> 16, (100 * v) >> 16, (50 * v) >> 16, (255 * v) >> 16);
    }
    EXPECT_TRUE(found) << std::hex << p;
}

TEST(GraphicsShapeAntialias, TranslucentColourOverExistingPixels)
{
    Canvas c(16, 16, 32, 0x40); // every byte 0x40
    TestGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.SetColor(240, 16, 128, 128);
    g.BeginShape();
    AddBox(g, 2, 2, 12, 12);
    g.EndShape();
    const int v = 255 * 128;
    // This mixes toward the source by v / 65536. For red, ((240 - 64) * 32640 + 64 * 65536) >> 16
    // gives 151. Alpha is mixed the same way, giving 95.
    auto mix = [v](int src, int dst) { return ((src - dst) * v + dst * 65536) >> 16; };
    EXPECT_EQ(c.Pixel32(5, 5), Pack(mix(240, 0x40), mix(16, 0x40), mix(128, 0x40), mix(128, 0x40)));
    EXPECT_EQ(c.Pixel32(0, 0), 0x40404040u);
}

TEST(GraphicsShapeAntialias, IgnoresTheClipButNeverLeavesTheTarget)
{
    Canvas c(40, 30);
    TestGraphics g(&c.info);
    g.SetAntialiasing(true);
    // A small clip rectangle, which the coverage fill is expected to disregard.
    g.SetClipRect(KW_Rect(10, 10, 20, 20));
    g.SetColor(255, 255, 255, 255);
    g.BeginShape();
    // The box overhangs all four canvas sides by fractions of a pixel. Every pixel must come out
    // fully white, and nothing may be written outside the buffer.
    AddBox(g, -10.3f, -10.7f, 50.2f, 40.6f);
    g.EndShape();
    EXPECT_EQ(c.CountNot32(Pack(255, 255, 255, 255)), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(GraphicsShapeAntialias, TargetReplacedWhileOnIsFollowed)
{
    Canvas big(64, 64), small(8, 8);
    TestGraphics g(&big.info);
    g.SetAntialiasing(true);
    // The target is replaced after antialiasing is switched on, and the fill must draw into the
    // new one.
    g.SetBuffer(&small.info);
    g.SetColor(1, 2, 3, 255);
    g.BeginShape();
    AddBox(g, 0, 0, 60, 60);
    g.EndShape();
    // The old 64 by 64 target must stay untouched, and the 8 by 8 one must be fully painted
    // without overrunning.
    EXPECT_EQ(big.CountNot32(0), 0);
    EXPECT_EQ(small.CountNot32(Pack(1, 2, 3, 255)), 0);
    EXPECT_TRUE(small.GuardsIntact());
}

TEST(GraphicsShapeAntialias, OtherDepthsFallBackToTheScanlineFill)
{
    Canvas c(12, 8, 16);
    TestGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.SetColor(255, 255, 255, 255);
    g.BeginShape();
    gfxtest::AddRectOutline(g, 2, 1, 9, 6);
    g.EndShape();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 12; x++)
            ASSERT_EQ(c.Pixel16(x, y), Inside(x, y, 2, 1, 9, 6) ? 0xffff : 0) << x << "," << y;
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(GraphicsShapeAntialias, OutlinedShapesStrokeEveryCurve)
{
    const auto curves = CircleCurves(20, 20, 12);
    Canvas outlined(40, 40), reference(40, 40);
    {
        TestGraphics g(&outlined.info);
        g.SetAntialiasing(true);
        g.SetOutlineShapes(true);
        g.SetColor(90, 40, 200, 255);
        g.BeginShape();
        for (const auto& cv : curves)
            g.AddBezier(cv.data());
        g.EndShape();
    }
    {
        TestGraphics g(&reference.info);
        g.SetAntialiasing(true);
        g.SetColor(90, 40, 200, 255);
        g.BeginShape();
        for (const auto& cv : curves)
            g.AddBezier(cv.data());
        g.EndShape();
        Canvas plain(40, 40);
        // Keeps a copy of the filled pixels so the strokes can be shown to change something.
        std::memcpy(plain.bytes.data(), reference.bytes.data(), plain.bytes.size());
        for (const auto& cv : curves)
            g.StrokeBezier(cv.data(), 1.0f, 1.0f);
        EXPECT_FALSE(plain.SamePixels(reference)); // the strokes add something
    }
    EXPECT_TRUE(outlined.SamePixels(reference));
}

TEST(GraphicsShape, SoftEdgesOnlyWhenFillingWithTheColour)
{
    // With smoothing a colour fill draws soft lines along its edges, which
    // leave blended pixels; a stipple gets no soft edges.
    for (int mode : {FILL_COLOR, FILL_STIPPLE}) {
        // A white background, so any pixel neither white nor black was partly blended.
        Canvas c(40, 40, 32, 0xff);
        TestGraphics g(&c.info);
        g.SetSmoothing(true);
        g.SetFillMode(mode);
        g.SetColor(0, 0, 0, 255);
        g.BeginShape();
        // The corners are off the pixel grid, so every edge is slanted and crosses pixels partway.
        AddPolygon(g, {{4.3f, 3.1f}, {35.6f, 12.4f}, {12.2f, 36.7f}});
        g.EndShape();
        int partial = 0, solid = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) {
                const uint32_t p = c.Pixel32(x, y);
                partial += p != 0xffffffffu && p != Pack(0, 0, 0, 255);
                solid += p == Pack(0, 0, 0, 255);
            }
        // Both modes must fill an interior. Only the colour fill may leave partial pixels.
        EXPECT_GT(solid, 50) << "mode " << mode;
        if (mode == FILL_COLOR)
            EXPECT_GT(partial, 20);
        else
            EXPECT_EQ(partial, 0);
    }
}

TEST(GraphicsShape, JitterMovesCurvesButNotStraightEdges)
{
    const auto curves = CircleCurves(30, 30, 20);
    auto draw = [&](bool jitter, bool useCurves) {
        auto c = std::make_unique<Canvas>(60, 60);
        TestGraphics g(&c->info);
        if (jitter)
            g.SetJitter(4, 8, 3);
        g.SetColor(255, 255, 255, 255);
        g.BeginShape();
        if (useCurves) {
            for (const auto& cv : curves)
                g.AddBezier(cv.data());
        } else {
            AddPolygon(g, {{10, 10}, {50, 14}, {30, 50}});
        }
        g.EndShape();
        return c;
    };
    // A polygon of straight edges draws the same with or without jitter.
    EXPECT_TRUE(draw(false, false)->SamePixels(*draw(true, false)));
    // The circle of curves changes under jitter, and two jittered draws must match exactly.
    EXPECT_FALSE(draw(false, true)->SamePixels(*draw(true, true)));
    EXPECT_TRUE(draw(true, true)->SamePixels(*draw(true, true))); // the same every time
}

// --- Golden images --------------------------------------------------------------------------

void DrawShapeScene(KW_Graphics& g)
{
    // Circle, pentagram (even-odd hole), translucent overlap, thin sliver.
    g.SetColor(20, 90, 200, 255);
    g.BeginShape();
    // Drawn first, opaque, from curves.
    for (const auto& cv : CircleCurves(50, 50, 35))
        g.AddBezier(cv.data());
    g.EndShape();

    g.SetColor(230, 180, 20, 255);
    g.BeginShape();
    std::vector<KW_Vector2> star;
    // Stepping 4π/5 joins every second point of a regular pentagon, starting at the top. The edges
    // cross, so the even-odd rule leaves the centre pentagon empty.
    for (int i = 0; i < 5; i++) {
        const float a = (float)(-M_PI / 2 + i * 4 * M_PI / 5);
        star.push_back(KW_Vector2(150 + 40 * std::cos(a), 55 + 40 * std::sin(a)));
    }
    AddPolygon(g, star);
    g.EndShape();

    // An alpha of 140 on this triangle and the circle after it, so their overlap shows two blends.
    g.SetColor(220, 30, 30, 140);
    g.BeginShape();
    AddPolygon(g, {{20, 90}, {120, 100}, {70, 140}});
    g.EndShape();
    g.SetColor(30, 200, 60, 140);
    g.BeginShape();
    for (const auto& cv : CircleCurves(110, 115, 25))
        g.AddBezier(cv.data());
    g.EndShape();

    g.SetColor(0, 0, 0, 255);
    g.BeginShape();
    // The third point lies 1 and 1.5 from the first, giving a triangle only a fraction of a pixel
    // wide along most of its length.
    AddPolygon(g, {{140, 100}, {195, 140}, {141, 101.5f}});
    g.EndShape();
}

TEST(GraphicsShapeGolden, AntialiasedScene)
{
    // The scene is drawn over opaque white.
    Canvas c(200, 150, 32, 0xff);
    TestGraphics g(&c.info);
    g.SetAntialiasing(true);
    g.BeginDraw();
    DrawShapeScene(g);
    // The coverage fill's output is compared against the stored image named here.
    EXPECT_EQ(gfxtest::CompareGolden("graphics_shapes_aa.png", c), "");
}

TEST(GraphicsShapeGolden, ScanlineScene)
{
    Canvas c(200, 150, 32, 0xff);
    TestGraphics g(&c.info);
    g.BeginDraw();
    DrawShapeScene(g);
    // The same scene through the scanline fill, against its own stored image.
    EXPECT_EQ(gfxtest::CompareGolden("graphics_shapes_scanline.png", c), "");
}

} // namespace

// Long runs of equal coverage (opaque interiors, flat edges) and short ones
// (slanted edges), in opaque and translucent colours over a pattern, off the
// canvas on every side: the digest of the canvas as the per-pixel blend left
// it before runs were filled at once.
TEST(GraphicsShapeAntialias, RunsOfEqualCoverageKeepThePixels)
{
    Canvas c(97, 61);
    for (int y = 0; y < 61; y++) {
        for (int x = 0; x < 97; x++) {
            // Gives each pixel a fixed word derived from its coordinates, so every blend lands on
            // a different, known background.
            const uint32_t pattern = (uint32_t)(x * 7 + y * 131) * 2654435761u;
            std::memcpy(c.At(x, y), &pattern, 4);
        }
    }
    TestGraphics g(&c.info);
    g.SetAntialiasing(true);
    const struct {
        int r, gr, b, a;
        std::vector<KW_Vector2> polygon;
    } shapes[] = {
        {200, 100, 50, 255, {{-10.3f, 3.7f}, {60.2f, -5.1f}, {80.6f, 40.4f}, {12.5f, 70.9f}}},
        {20, 220, 90, 255, {{30.5f, 10.25f}, {90.75f, 10.25f}, {90.75f, 30.5f}, {30.5f, 30.5f}}},
        {240, 16, 128, 128, {{5.1f, 50.3f}, {50.7f, 2.2f}, {110.4f, 58.8f}}},
        {10, 20, 250, 31, {{-5.0f, -5.0f}, {102.0f, -5.0f}, {102.0f, 66.0f}, {-5.0f, 66.0f}}},
    };
    for (const auto& s : shapes) {
        g.SetColor(s.r, s.gr, s.b, s.a);
        g.BeginShape();
        AddPolygon(g, s.polygon);
        g.EndShape();
    }
    // Folds every byte of every row, in order, into one 64-bit value by xor and multiply. Any
    // changed byte alters the result.
    uint64_t digest = 14695981039346656037ull;
    for (int y = 0; y < 61; y++) {
        for (int x = 0; x < 97 * 4; x++) {
            digest ^= c.Row(y)[x];
            digest *= 1099511628211ull;
        }
    }
    // The fixed value this exact scene must reproduce, printed in hex on mismatch.
    EXPECT_EQ(digest, 0xea7528397f232b56ull) << std::hex << digest;
}
