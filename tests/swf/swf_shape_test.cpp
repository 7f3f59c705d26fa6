// Shapes as DefineShape3 records: edges, styles, fills, bounds.
#include "swf/swf_api.h"
#include "tests/swf/swf_test_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace swftest;

namespace {

// Places the shape in a fresh movie and decodes its definition.
Shape Define(SWF_Shape* shape)
{
    SWF_Movie movie;
    EXPECT_NE(SWFMovie_add(&movie, shape), nullptr);
    File f = Out(&movie);
    // Movies are written compressed by default, hence CWS; the one code 32 tag is decoded, and the
    // records must both end and fill it.
    EXPECT_EQ(f.signature, "CWS");
    auto defs = TagsWithCode(f.tags, 32);
    EXPECT_EQ(defs.size(), 1u);
    if (defs.empty())
        return Shape();
    Shape s = ReadShape3(*defs[0]);
    EXPECT_TRUE(s.ended);
    EXPECT_TRUE(s.exactLength) << "records must fill the tag exactly";
    return s;
}

} // namespace

TEST(SwfShape, EdgesAndStylesAsRecorded)
{
    SWF_Shape shape;
    std::unique_ptr<SWF_Fill> fill(shape.AddSolidFill(200, 10, 20, 128));
    shape.SetRightFill(fill.get());
    shape.SetLine(4, 0, 0, 255, 255);
    // Pixels become twips at 20 per pixel: (10, 20) is (200, 400), and the line width 4 is 80.
    shape.MovePenTo(10, 20);
    shape.DrawLineTo(30, 20);               // horizontal
    shape.DrawLineTo(30, 50);               // vertical
    // Control point (20, 60) is (400, 1200) and anchor (10.5, 50.25) is (210, 1005), so these
    // fractions survive as whole twips.
    shape.DrawCurveTo(20, 60, 10.5, 50.25); // curve, fractional pixels
    shape.DrawLineTo(10, 20);               // general
    Shape s = Define(&shape);

    ASSERT_EQ(s.fills.size(), 1u);
    EXPECT_EQ(s.fills[0].type, 0x00);
    EXPECT_EQ(std::vector<int>(s.fills[0].rgba, s.fills[0].rgba + 4), (std::vector<int>{200, 10, 20, 128}));
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0].width, 80);

    // One style record carrying move, fill and line, then one record per edge.
    ASSERT_EQ(s.records.size(), 5u);
    const Record& style = s.records[0];
    EXPECT_EQ(style.kind, Record::kStyle);
    EXPECT_TRUE(style.move);
    EXPECT_TRUE(style.fillChange);
    EXPECT_TRUE(style.lineChange);
    // Style indices count from 1; index 0 selects no style, as the width-0 line in the next test
    // shows.
    EXPECT_EQ(style.fill1, 1);
    EXPECT_EQ(style.line, 1);
    EXPECT_EQ(style.penX, 200);
    EXPECT_EQ(style.penY, 400);

    struct Expect {
        Record::Kind kind;
        int32_t x, y;
    } edges[] = {{Record::kLine, 600, 400},
                 {Record::kLine, 600, 1000},
                 {Record::kCurve, 210, 1005},
                 {Record::kLine, 200, 400}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.records[i + 1].kind, edges[i].kind) << i;
        EXPECT_EQ(s.records[i + 1].penX, edges[i].x) << i;
        EXPECT_EQ(s.records[i + 1].penY, edges[i].y) << i;
    }
    EXPECT_EQ(s.records[3].dx, -200); // control point relative to the pen
    EXPECT_EQ(s.records[3].dy, 200);

    // Bounds: every point, widened by half the line width.
    EXPECT_EQ(s.bounds.xmin, 200 - 40);
    EXPECT_EQ(s.bounds.xmax, 600 + 40);
    EXPECT_EQ(s.bounds.ymin, 400 - 40);
    // ymax 1200 comes from the curve's control point, which lies outside the anchors.
    EXPECT_EQ(s.bounds.ymax, 1200 + 40);
}

TEST(SwfShape, StyleChangesOnlyWhereTheSelectionChanges)
{
    SWF_Shape shape;
    std::unique_ptr<SWF_Fill> a(shape.AddSolidFill(255, 0, 0, 255));
    std::unique_ptr<SWF_Fill> b(shape.AddSolidFill(0, 255, 0, 255));
    shape.SetRightFill(a.get());
    shape.MovePenTo(0, 0);
    shape.DrawLineTo(10, 0);
    shape.SetRightFill(a.get()); // same fill: no record
    shape.DrawLineTo(10, 10);
    shape.SetRightFill(b.get());
    shape.SetLine(2, 0, 0, 0, 255);
    shape.DrawLineTo(0, 10);
    shape.SetLine(2, 0, 0, 0, 255); // same line style again: reused, no record
    shape.SetLine(0, 0, 0, 0, 255); // width 0: no line
    shape.MovePenTo(50, 50);
    shape.MovePenTo(60, 60); // only the last move counts
    shape.DrawLineTo(70, 60);
    Shape s = Define(&shape);

    std::string kinds;
    for (const Record& r : s.records)
        kinds += r.kind == Record::kStyle ? 'S' : 'E';
    EXPECT_EQ(kinds, "SEESESE");
    EXPECT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.records[3].fill1, 2);
    EXPECT_EQ(s.records[3].line, 1);
    EXPECT_FALSE(s.records[3].move);
    EXPECT_TRUE(s.records[5].move);
    EXPECT_TRUE(s.records[5].lineChange);
    EXPECT_EQ(s.records[5].line, 0);
    // 1200 twips is the 60 pixels of the second move.
    EXPECT_EQ(s.records[5].penX, 1200);
}

TEST(SwfShape, LongEdgesAreSplitAndCoordinatesClamped)
{
    // Edge deltas must fit in ±65535 twips: 3200 pixels is 64000 and fits, 100000 needs two
    // pieces, 140000 on y needs three, and 1e12 pixels is clamped to (1 << 30) − 1 twips, about
    // 16384 times the limit.
    struct Case {
        double x0, y0, cx, cy, x1, y1; // cx = NAN: a straight edge
        size_t minPieces;
    } cases[] = {
        {-1600, 0, NAN, 0, 1600, 0, 1}, // 64000 twips: one edge
        {0, 0, NAN, 0, 5000, 0, 2},     // 100000 twips: split
        {0, 0, NAN, 0, -4000, 7000, 3}, // both axes, the longer decides
        {0, 0, 3000, 6000, 6000, 0, 2}, // a curve halved until its deltas fit
        {0, 0, NAN, 0, 1e12, 0, 16384}, // far away: clamped, still split correctly
    };
    for (const Case& c : cases) {
        SWF_Shape shape;
        shape.SetLine(1, 0, 0, 0, 255);
        shape.MovePenTo(c.x0, c.y0);
        if (std::isnan(c.cx))
            shape.DrawLineTo(c.x1, c.y1);
        else
            shape.DrawCurveTo(c.cx, c.cy, c.x1, c.y1);
        Shape s = Define(&shape);
        ASSERT_GE(s.records.size(), 2u);
        // The first record is the style with the move, so the rest are the pieces.
        size_t pieces = s.records.size() - 1;
        EXPECT_GE(pieces, c.minPieces) << c.x1;
        for (const Record& r : s.records) {
            EXPECT_LE(std::abs(r.dx), 65535);
            EXPECT_LE(std::abs(r.dy), 65535);
            EXPECT_LE(std::abs(r.ax), 65535);
            EXPECT_LE(std::abs(r.ay), 65535);
        }
        // The expected end repeats the clamp; y stays at 0 or 140000, inside it.
        int32_t endX = static_cast<int32_t>(std::min(c.x1 * 20, double((1 << 30) - 1)));
        EXPECT_EQ(s.records.back().penX, endX) << c.x1;
        EXPECT_EQ(s.records.back().penY, static_cast<int32_t>(c.y1 * 20));
    }
}

TEST(SwfShape, RoundingDoesNotDrift)
{
    SWF_Shape shape;
    shape.SetLine(1, 0, 0, 0, 255);
    // Each step is 6.6 twips; rounding every delta on its own would end at 300 × 7 = 2100, while
    // the end must be the rounded absolute position 1980.
    shape.MovePenTo(0, 0);
    for (int i = 1; i <= 300; ++i)
        shape.DrawLineTo(i * 0.33, 0);
    Shape s = Define(&shape);
    EXPECT_EQ(s.records.back().penX, static_cast<int32_t>(std::lround(300 * 0.33 * 20)));
}

TEST(SwfShape, GradientFillsSortedAndPlaced)
{
    SWF_Shape shape;
    std::unique_ptr<SWF_Gradient> g(newSWFGradient());
    // Entries are added out of order; the stops must come out sorted by ratio, 0 to 1 scaled to 0
    // to 255.
    SWFGradient_addEntry(g.get(), 1.0f, 255, 255, 0, 200);
    SWFGradient_addEntry(g.get(), 0.0f, 0, 0, 255, 100);
    std::unique_ptr<SWF_Fill> linear(SWFShape_addGradientFill(&shape, g.get(), 0x10));
    std::unique_ptr<SWF_Fill> radial(SWFShape_addGradientFill(&shape, g.get(), 0x12));
    ASSERT_TRUE(linear && radial);
    // The two moves add up to (101, 51) pixels, which is tx 2020 and ty 1020 twips.
    SWFFill_rotate(linear.get(), 90);
    SWFFill_scaleXY(linear.get(), 0.5f, 0.5f);
    SWFFill_move(linear.get(), 100, 50);
    SWFFill_move(linear.get(), 1, 1);
    SWFShape_setRightFill(&shape, linear.get());
    SWFShape_movePenTo(&shape, 0, 0);
    SWFShape_drawLineTo(&shape, 10, 0);
    Shape s = Define(&shape);

    ASSERT_EQ(s.fills.size(), 2u);
    EXPECT_EQ(s.fills[0].type, 0x10);
    EXPECT_EQ(s.fills[1].type, 0x12);
    std::vector<std::vector<int>> stops = {{0, 0, 0, 255, 100}, {255, 255, 255, 0, 200}};
    EXPECT_EQ(s.fills[0].stops, stops);
    // Scale, then a quarter turn counter-clockwise on screen, then the move.
    const Matrix& m = s.fills[0].matrix;
    EXPECT_NEAR(m.a, 0, 1e-4);
    EXPECT_NEAR(m.b, -0.5, 1e-4);
    EXPECT_NEAR(m.c, 0.5, 1e-4);
    EXPECT_NEAR(m.d, 0, 1e-4);
    EXPECT_EQ(m.tx, 2020);
    EXPECT_EQ(m.ty, 1020);
    EXPECT_EQ(s.fills[1].matrix.a, 1.0); // untouched: the 32768-twip gradient square
}

TEST(SwfShape, GradientEdgeCases)
{
    SWF_Gradient full;
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(full.AddEntry(i / 14.0f, 0, 0, 0, 255));
    EXPECT_FALSE(full.AddEntry(1, 0, 0, 0, 255)) << "a gradient holds 15 stops";

    // A gradient with no entries still yields a fill.
    SWF_Gradient empty;
    SWF_Shape shape;
    std::unique_ptr<SWF_Fill> f(shape.AddGradientFill(&empty, kSwfFillLinearGradient));
    std::unique_ptr<SWF_Fill> g(shape.AddGradientFill(&full, kSwfFillRadialGradient));
    Shape s = Define(&shape);
    ASSERT_EQ(s.fills.size(), 2u);
    EXPECT_EQ(s.fills[0].stops, (std::vector<std::vector<int>>{{0, 0, 0, 0, 0}})) << "one clear stop";
    EXPECT_EQ(s.fills[1].stops.size(), 15u);

    // Kinds that are not gradients or bitmaps give no fill.
    EXPECT_EQ(shape.AddGradientFill(&full, 0x13), nullptr);
    EXPECT_EQ(shape.AddGradientFill(nullptr, 0x10), nullptr);
    EXPECT_EQ(shape.AddBitmapFill(nullptr, 0x41), nullptr);
}

TEST(SwfShape, BitmapFillPlacedInPixelsAndDefinedFirst)
{
    std::unique_ptr<SWF_Bitmap> bitmap(newSWFJpegBitmap_fromPath(TAVU_TEST_DATA "/swf/blue.jpg"));
    ASSERT_TRUE(bitmap) << SWF_LastError();
    std::unique_ptr<SWF_Shape> shape(newSWFShape());
    // Kind 0x44 is refused as a bitmap fill, 0x41 accepted.
    EXPECT_EQ(SWFShape_addBitmapFill(shape.get(), bitmap.get(), 0x44), nullptr);
    std::unique_ptr<SWF_Fill> fill(SWFShape_addBitmapFill(shape.get(), bitmap.get(), 0x41));
    SWFFill_moveTo(fill.get(), -32, -24);
    SWFShape_setRightFill(shape.get(), fill.get());
    SWFShape_movePenTo(shape.get(), -32, -24);
    SWFShape_drawLineTo(shape.get(), 32, -24);
    SWFShape_drawLineTo(shape.get(), 32, 24);
    SWFShape_drawLineTo(shape.get(), -32, 24);
    SWFShape_drawLineTo(shape.get(), -32, -24);
    SWFShape_end(shape.get());
    SWFShape_drawLineTo(shape.get(), 500, 500); // after the end: ignored

    SWF_Movie movie;
    SWFMovie_add(&movie, shape.get());
    File f = Out(&movie);
    // The bitmap (21) is defined before the shape (32) that uses it, followed by tags 26 and 1.
    ASSERT_EQ(Codes(f.tags), "69 9 21 32 26 1");
    // The bitmap gets character id 1, so the shape gets 2 and its fill refers to 1.
    EXPECT_EQ(f.tags[2].body[0] | (f.tags[2].body[1] << 8), 1);
    Shape s = ReadShape3(f.tags[3]);
    EXPECT_EQ(s.id, 2);
    ASSERT_EQ(s.fills.size(), 1u);
    EXPECT_EQ(s.fills[0].type, 0x41);
    EXPECT_EQ(s.fills[0].bitmap, 1);
    EXPECT_EQ(s.fills[0].matrix.a, 20.0); // one bitmap pixel per pixel
    EXPECT_EQ(s.fills[0].matrix.d, 20.0);
    // (−32, −24) pixels is (−640, −480) twips; the pen ends back at x −640 because the line drawn
    // after the end was dropped.
    EXPECT_EQ(s.fills[0].matrix.tx, -640);
    EXPECT_EQ(s.fills[0].matrix.ty, -480);
    EXPECT_EQ(s.records.back().penX, -640);
    EXPECT_EQ(s.bounds.xmax, 640);
}

TEST(SwfShape, HandlesMayBeDestroyedInAnyOrder)
{
    // The order a layer's destructor uses: the clip first, then shapes, then
    // fills, with bitmaps and gradients gone before the movie is written.
    SWF_Bitmap* bitmap = newSWFDBLBitmapData_fromPngFile(TAVU_TEST_DATA "/swf/alpha.png");
    ASSERT_NE(bitmap, nullptr) << SWF_LastError();
    SWF_Gradient* gradient = newSWFGradient();
    SWFGradient_addEntry(gradient, 0, 1, 2, 3, 4);
    SWF_Shape* shape = newSWFShape();
    SWF_Fill* f1 = SWFShape_addBitmapFill(shape, bitmap, 0x41);
    SWF_Fill* f2 = SWFShape_addGradientFill(shape, gradient, 0x10);
    SWFShape_setRightFill(shape, f1);
    SWFShape_movePenTo(shape, 0, 0);
    SWFShape_drawLineTo(shape, 32, 32);
    SWF_MovieClip* clip = newSWFMovieClip();
    SWFMovieClip_add(clip, shape);
    SWFMovieClip_nextFrame(clip);
    // Bitmap and gradient handles go before the movie even holds the clip; the written file must
    // still define what they described.
    destroySWFBitmap(bitmap);
    destroySWFGradient(gradient);

    SWF_Movie movie;
    SWFMovie_add(&movie, clip);
    destroySWFMovieClip(clip);
    destroySWFShape(shape);
    destroySWFFill(f1);
    destroySWFFill(f2);
    File f = Out(&movie);
    // The PNG bitmap (36) and the shape (32) come before the clip (39), then its placement and the
    // frame end; the gradient's one stop survives unchanged.
    EXPECT_EQ(Codes(f.tags), "69 9 36 32 39 26 1");
    Shape s = ReadShape3(f.tags[3]);
    ASSERT_EQ(s.fills.size(), 2u);
    EXPECT_EQ(s.fills[1].stops, (std::vector<std::vector<int>>{{0, 1, 2, 3, 4}}));
}
