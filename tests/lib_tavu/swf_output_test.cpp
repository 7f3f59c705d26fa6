// The vector layer's SWF output, read back from the movie's bytes: shapes,
// fills, line styles and edge records; flat layers as one clip placed every
// frame; the curve conversion, the near-plane and off-stage handling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/xgraphics.h"
#include "swf/swf_api.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/t_mesh_test_support.h"
#include "tests/swf/swf_test_reader.h"

namespace {

using vector_mesh_test::AddShapeWithEdges;
using vector_mesh_test::BuildCurve;

const float kPi = 3.14159265358979f;

// Reaches the layer's SWF helpers.
class SwfLayer : public MeshLayer {
public:
    using MeshLayer::AddSwfCurve;
    using MeshLayer::AddSwfSegment;
    bool HasClip() const { return fSwfClip != nullptr; }
    int CountSwfShapes() const { return fSwfShapes.CountItems(); }
    // As if a flat layer's clip were being built (no pull-in).
    void StartClip() { fSwfClip = newSWFMovieClip(); }
    void ResetPen() { fSwfPenPlaced = false; }
};

// The records of one shape placed alone in a movie.
swftest::Shape ReadBack(SWF_Shape* shape)
{
    SWF_Movie* movie = newSWFMovie();
    SWFMovie_add(movie, shape);
    swftest::File f = swftest::Out(movie);
    destroySWFMovie(movie);
    auto defs = swftest::TagsWithCode(f.tags, 32);
    return defs.size() == 1 ? swftest::ReadShape3(*defs[0]) : swftest::Shape();
}

// "M" for a move, "L" for a straight edge, "C" for a curve.
std::string Kinds(const swftest::Shape& s)
{
    std::string out;
    for (const auto& r : s.records) {
        if (r.kind == swftest::Record::kLine)
            out += "L";
        else if (r.kind == swftest::Record::kCurve)
            out += "C";
        else if (r.move)
            out += "M";
    }
    return out;
}

int CountEdges(const swftest::Shape& s)
{
    int n = 0;
    for (const auto& r : s.records)
        n += r.kind != swftest::Record::kStyle;
    return n;
}

// Signed area (twips^2, y down) of each contour, a move starting a new one.
std::vector<double> ContourAreas(const swftest::Shape& s)
{
    std::vector<double> areas;
    double x0 = 0, y0 = 0;
    bool open = false;
    for (const auto& r : s.records) {
        if (r.kind == swftest::Record::kStyle) {
            if (r.move) {
                areas.push_back(0.0);
                open = true;
                x0 = r.penX;
                y0 = r.penY;
            }
            continue;
        }
        if (!open)
            continue;
        areas.back() += (x0 * r.penY - r.penX * y0) / 2.0;
        x0 = r.penX;
        y0 = r.penY;
    }
    return areas;
}

// A document with one vector layer, drawn into an SWF movie frame by frame
// the way the render job does it.
struct SwfScene {
    TavuDoc doc;
    SwfLayer* layer = new SwfLayer;
    KW_BaseImage frame;
    XGraphics graphics;
    SWF_Movie* movie = newSWFMovie();
    RenderSettings* settings = nullptr;

    explicit SwfScene(int width = 320, int height = 240)
    {
        doc.SetShape(width, height);
        doc.AddLayer(layer);
        frame.Allocate(width, height, 32);
        graphics.SetBuffer(frame.BitmapInfo());
        graphics.SetViewMode(2);
        graphics.SetZoom(1.0f);
        SWFMovie_setDimension(movie, width, height);
    }
    ~SwfScene() { destroySWFMovie(movie); }

    T_Mesh& Mesh() { return *layer->Mesh(); }

    // A closed curve through the corners with sharp corners; its id.
    int Polygon(std::initializer_list<KW_Vector2> corners)
    {
        int id = BuildCurve(Mesh(), corners, true);
        T_Curve* c = Mesh().GetCurve(id);
        for (int i = 0; i < c->GetNumPoints(); i++)
            c->SetCurvature(i, PEAKED, 0);
        return id;
    }
    // A filled square of half size h about the origin, counter-clockwise.
    T_Shape* Square(float h = 0.5f, bool outline = true)
    {
        int id = Polygon({{-h, -h}, {h, -h}, {h, h}, {-h, h}});
        T_Shape* s = AddShapeWithEdges(Mesh(), {{id, 0}, {id, 1}, {id, 2}, {id, 3}});
        s->fHasOutline = outline;
        return s;
    }
    // A point animated between frames 0 and 10: the layer is not flat.
    void AnimatePoint(int point = 0)
    {
        T_Point* p = Mesh().GetPoint(point);
        KW_Vector2 at = p->fAnimPos.GetValue(0);
        p->fAnimPos.SetValue(10, KW_Vector2(at.x + 0.1f, at.y));
    }

    // Draws frame f and ends it: SWF items listed by the layer are removed.
    int Frame(int f, int itemsBefore = 0)
    {
        doc.SetCurrentFrame(f);
        graphics.BeginDraw();
        graphics.SetSwfMovie(movie);
        graphics.SetSwfItemCount(itemsBefore);
        int mode = 5;
        layer->Draw(&doc, &graphics, &mode, nullptr, settings);
        const int count = graphics.SwfItemCount();
        SWFMovie_nextFrame(movie);
        KW_ArrayList* items = graphics.SwfItems();
        for (int i = 0; i < items->CountItems(); i++)
            SWFMovie_remove(movie, static_cast<SWF_DisplayItem*>(items->GetItem(i)));
        items->RemoveAllItems();
        return count;
    }

    swftest::File Read() { return swftest::Out(movie); }
    std::vector<swftest::Shape> Shapes()
    {
        std::vector<swftest::Shape> out;
        swftest::File f = Read();
        for (const auto* t : swftest::TagsWithCode(f.tags, 32))
            out.push_back(swftest::ReadShape3(*t));
        return out;
    }
};

void SetFill(T_Shape* s, rgb_color c)
{
    s->fMyStyle.fFillCol.SetValue(0, c);
}

void SetLine(T_Shape* s, rgb_color c, float width)
{
    s->fMyStyle.fLineCol.SetValue(0, c);
    s->fMyStyle.fLineWidth = width;
}

// Where a point of the clip lands under a placement matrix.
KW_Vector2 Place(const swftest::Matrix& m, float x, float y)
{
    return KW_Vector2(static_cast<float>(m.a * x + m.c * y + m.tx),
                      static_cast<float>(m.b * x + m.d * y + m.ty));
}

} // namespace

// ---- one cubic piece as a quadratic curve ------------------------------------

TEST(SwfCurves, HandlesOnTheEndPointsGiveStraightLines)
{
    // Through the segment path: each half's control point falls on an end.
    const KW_Vector2 ends[][2] = {{{10, 10}, {50, 90}}, {{300, 20}, {40, 200}}, {{5, 100}, {5, 10}}};
    for (const auto& e : ends) {
        SwfScene scene;
        scene.graphics.SetViewMode(0); // pixels
        scene.graphics.BeginDraw();
        SWF_Shape* shape = newSWFShape();
        const KW_Vector2 pts[4] = {e[0], e[0], e[1], e[1]};
        scene.layer->ResetPen();
        scene.layer->AddSwfSegment(&scene.graphics, shape, pts, nullptr);
        swftest::Shape s = ReadBack(shape);
        EXPECT_EQ(Kinds(s), "MLL");
        EXPECT_EQ(s.records.back().penX, e[1].x * 20);
        EXPECT_EQ(s.records.back().penY, e[1].y * 20);
        destroySWFShape(shape);
    }
}

TEST(SwfCurves, QuarterCircleBecomesTwoCurvesMeetingAtItsMiddle)
{
    SwfScene scene;
    scene.graphics.SetViewMode(0);
    scene.graphics.BeginDraw();
    const float k = 0.5522847f * 100.0f;
    const KW_Vector2 pts[4] = {{300, 200}, {300, 200 - k}, {200 + k, 100}, {200, 100}};
    SWF_Shape* shape = newSWFShape();
    scene.layer->ResetPen();
    scene.layer->AddSwfSegment(&scene.graphics, shape, pts, nullptr);
    swftest::Shape s = ReadBack(shape);
    ASSERT_EQ(Kinds(s), "MCC");
    const float mid = 100.0f * std::sqrt(0.5f);
    EXPECT_NEAR(s.records[1].penX, (200 + mid) * 20, 2);
    EXPECT_NEAR(s.records[1].penY, (200 - mid) * 20, 2);
    // The first control point is where the tangents at the start (x = 300)
    // and at the middle meet.
    const double cx = s.records[0].penX + s.records[1].dx;
    const double cy = s.records[0].penY + s.records[1].dy;
    EXPECT_NEAR(cx, 300 * 20, 2);
    EXPECT_NEAR(cy, (200 - 100 * std::tan(kPi / 8)) * 20, 4);
    EXPECT_EQ(s.records[2].penX, 200 * 20);
    EXPECT_EQ(s.records[2].penY, 100 * 20);
    destroySWFShape(shape);
}

TEST(SwfCurves, ControlPointCases)
{
    struct Case {
        const char* name;
        KW_Vector2 p[4];
        const char* kinds;
        KW_Vector2 control; // checked for curves
        KW_Vector2 end;     // where the pen ends (pixels)
    };
    const Case cases[] = {
        // The tangents meet behind the start: the handles' middle is used.
        {"beyond the ends", {{0, 0}, {50, 50}, {60, -50}, {100, 0}}, "C", {55, 0}, {100, 0}},
        {"plain arc", {{0, 0}, {0, 40}, {60, 100}, {100, 120}}, "C", {0, 70}, {100, 120}},
        {"control within a pixel of the end",
         {{0, 0}, {50, 0.4f}, {99.95f, 0.2f}, {100, 0}},
         "L",
         {0, 0},
         {100, 0}},
        {"clamped to the twip range",
         {{0, 0}, {1000, 0}, {3000, -1000}, {3500, -5000}},
         "C",
         {1638, 0},
         {1638, -1638}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfLayer layer;
        SWF_Shape* shape = newSWFShape();
        SWFShape_movePenTo(shape, c.p[0].x, c.p[0].y);
        layer.AddSwfCurve(shape, c.p);
        swftest::Shape s = ReadBack(shape);
        EXPECT_EQ(Kinds(s), std::string("M") + c.kinds);
        ASSERT_EQ(s.records.size(), 2u);
        const auto& r = s.records[1];
        if (r.kind == swftest::Record::kCurve) {
            EXPECT_NEAR(s.records[0].penX + r.dx, c.control.x * 20, 2);
            EXPECT_NEAR(s.records[0].penY + r.dy, c.control.y * 20, 2);
        }
        EXPECT_NEAR(r.penX, c.end.x * 20, 1);
        EXPECT_NEAR(r.penY, c.end.y * 20, 1);
        destroySWFShape(shape);
    }
}

// ---- segments through the drawing matrix -------------------------------------

// A point 5000 pixels right of the centre is pulled halfway towards it until
// it lies within 2048 pixels (5160 -> 2660 -> 1410); while a clip is built
// the points are only clamped.
TEST(SwfSegments, FarPointsArePulledInBeforeClamping)
{
    for (bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "building a clip" : "straight into the movie");
        SwfScene scene;
        scene.graphics.SetViewMode(0);
        scene.graphics.BeginDraw();
        if (clip)
            scene.layer->StartClip();
        const KW_Vector2 pts[4] = {{160, 120}, {160, 120}, {5160, 120}, {5160, 120}};
        SWF_Shape* shape = newSWFShape();
        scene.layer->ResetPen();
        scene.layer->AddSwfSegment(&scene.graphics, shape, pts, nullptr);
        swftest::Shape s = ReadBack(shape);
        ASSERT_FALSE(s.records.empty());
        EXPECT_EQ(s.records.front().penX, 160 * 20);
        EXPECT_EQ(s.records.back().penX, (clip ? 1638 : 1410) * 20);
        EXPECT_EQ(s.records.back().penY, 120 * 20);
        destroySWFShape(shape);
    }
}

// w = 1 - 0.008 x (behind the eye beyond x = 125), near plane where
// w - z = 1 - 0.009 x = 0 (x = 111.1).
TEST(SwfSegments, SegmentsBehindTheEye)
{
    struct Case {
        const char* name;
        float from, to;
        const char* kinds;
    };
    const Case cases[] = {
        {"in front", 0, 100, "MCC"},
        {"partly behind: straight pieces up to the near plane", 0, 200, "MLMLMLMLML"},
        {"all behind", 200, 300, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfScene scene;
        scene.graphics.SetViewMode(0);
        scene.graphics.BeginDraw();
        KW_Matrix m;
        m.m[0][2] = 0.001f;
        m.m[0][3] = -0.008f;
        scene.graphics.ApplyMatrix(m);
        const float d = (c.to - c.from) / 3.0f;
        const KW_Vector2 pts[4] = {{c.from, 0}, {c.from + d, 0}, {c.to - d, 0}, {c.to, 0}};
        SWF_Shape* shape = newSWFShape();
        scene.layer->ResetPen();
        scene.layer->AddSwfSegment(&scene.graphics, shape, pts, nullptr);
        swftest::Shape s = ReadBack(shape);
        EXPECT_EQ(Kinds(s), c.kinds);
        if (std::string(c.kinds) == "MLMLMLMLML") {
            // Every piece starts where the last ended; the last one ends at
            // the near plane: x = 111.1 / (1 - 0.008 * 111.1).
            for (size_t i = 2; i < s.records.size(); i += 2)
                EXPECT_EQ(s.records[i].penX, s.records[i - 1].penX);
            EXPECT_NEAR(s.records.back().penX, 111.111 / (1 - 0.008 * 111.111) * 20, 20);
        }
        destroySWFShape(shape);
    }
}

// ---- whole layers ------------------------------------------------------------------

TEST(SwfLayerOutput, FilledAndOutlinedSquareInAClip)
{
    SwfScene scene;
    scene.layer->SetName("Wheel");
    T_Shape* sq = scene.Square();
    SetFill(sq, MakeColor(200, 10, 10, 255));
    SetLine(sq, MakeColor(0, 0, 255, 255), 0.025f);
    EXPECT_EQ(scene.Frame(0), 1);
    EXPECT_TRUE(scene.layer->HasClip());

    swftest::File f = scene.Read();
    ASSERT_EQ(f.signature, "CWS");
    std::vector<swftest::Shape> shapes = scene.Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    const swftest::Shape& s = shapes[0];
    ASSERT_EQ(s.fills.size(), 1u);
    EXPECT_EQ(s.fills[0].type, 0);
    EXPECT_EQ(s.fills[0].rgba[0], 200);
    EXPECT_EQ(s.fills[0].rgba[1], 10);
    EXPECT_EQ(s.fills[0].rgba[3], 255);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0].width, 6 * 20); // 0.025 x 240 pixels
    EXPECT_EQ(s.lines[0].rgba[2], 255);
    EXPECT_EQ(CountEdges(s), 8);
    EXPECT_EQ(Kinds(s).find('M', 1), std::string::npos) << "one contour";
    EXPECT_TRUE(s.ended && s.exactLength);
    // The clip's registration point is the layer origin: corners at +-60.
    for (const auto& r : s.records) {
        EXPECT_LE(std::abs(r.penX), 60 * 20 + 1);
        EXPECT_LE(std::abs(r.penY), 60 * 20 + 1);
    }
    EXPECT_EQ(std::abs(s.records.back().penX), 60 * 20);

    // The sprite holds the shape and its label; the movie places the sprite
    // at the stage centre (the layer origin).
    auto sprites = swftest::TagsWithCode(f.tags, 39);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(swftest::Codes(sprites[0]->sprite), "26 43 1");
    auto labels = swftest::TagsWithCode(sprites[0]->sprite, 43);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(std::string(labels[0]->body.begin(), labels[0]->body.end()), std::string("Wheel", 6));
    auto places = swftest::TagsWithCode(f.tags, 26);
    ASSERT_EQ(places.size(), 1u);
    swftest::Place p = swftest::ReadPlace(*places[0]);
    EXPECT_EQ(p.matrix.tx, 160 * 20);
    EXPECT_EQ(p.matrix.ty, 120 * 20);
    EXPECT_NEAR(p.matrix.a, 1.0, 1e-3);
    EXPECT_NEAR(p.matrix.d, 1.0, 1e-3);
}

TEST(SwfLayerOutput, GradientFills)
{
    for (bool radial : {false, true}) {
        SCOPED_TRACE(radial ? "radial" : "linear");
        SwfScene scene;
        T_Shape* sq = scene.Square(0.5f, false);
        SetFill(sq, MakeColor(1, 2, 3, 200));
        SS_Gradient* g = new SS_Gradient;
        g->fColor1.SetValue(0, MakeColor(255, 0, 0, 255));
        g->fColor2.SetValue(0, MakeColor(0, 0, 255, 255));
        g->fGradientAngle.SetValue(0, 0.0f);
        g->fRadial = radial;
        sq->fMyStyle.fEffects[0] = g;
        scene.Frame(0);

        std::vector<swftest::Shape> shapes = scene.Shapes();
        ASSERT_EQ(shapes.size(), 1u);
        ASSERT_EQ(shapes[0].fills.size(), 1u);
        const swftest::Fill& fill = shapes[0].fills[0];
        EXPECT_EQ(fill.type, radial ? 0x12 : 0x10);
        ASSERT_EQ(fill.stops.size(), 2u);
        EXPECT_EQ(fill.stops[0], (std::vector<int>{0, 255, 0, 0, 200}));
        EXPECT_EQ(fill.stops[1], (std::vector<int>{255, 0, 0, 255, 200}));
        // The gradient square spans the shape: its width (120 pixels) for a
        // linear one, its diagonal for a radial one, times 0.06 / 100.
        const double extent = radial ? 120.0 * std::sqrt(2.0) : 120.0;
        EXPECT_NEAR(fill.matrix.a, extent * 0.0006, 1e-3);
        EXPECT_NEAR(fill.matrix.d, extent * 0.0006, 1e-3);
        EXPECT_NEAR(fill.matrix.tx, 0, 1); // the shape's centre is the clip's origin
        EXPECT_NEAR(fill.matrix.ty, 0, 1);
        EXPECT_TRUE(shapes[0].lines.empty());
    }
}

// A flat layer carries its opacity in the clip's colour transform; any other
// layer multiplies it into its colours.
TEST(SwfLayerOutput, Opacity)
{
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "animated");
        SwfScene scene;
        T_Shape* sq = scene.Square();
        SetFill(sq, MakeColor(0, 255, 0, 255));
        SetLine(sq, MakeColor(0, 0, 0, 200), 0.01f);
        scene.layer->fAlpha.SetValue(0, 0.5f);
        if (!flat)
            scene.AnimatePoint();
        scene.Frame(0);
        swftest::File f = scene.Read();
        std::vector<swftest::Shape> shapes = scene.Shapes();
        ASSERT_EQ(shapes.size(), 1u);
        ASSERT_EQ(shapes[0].lines.size(), 1u);
        auto places = swftest::TagsWithCode(f.tags, 26);
        ASSERT_EQ(places.size(), 1u);
        swftest::Place p = swftest::ReadPlace(*places[0]);
        EXPECT_EQ(swftest::TagsWithCode(f.tags, 39).size(), flat ? 1u : 0u);
        if (flat) {
            EXPECT_EQ(shapes[0].fills[0].rgba[3], 255);
            EXPECT_EQ(shapes[0].lines[0].rgba[3], 200);
            EXPECT_TRUE(p.hasColor);
            EXPECT_EQ(p.mult[3], 128);
        } else {
            EXPECT_EQ(shapes[0].fills[0].rgba[3], 128); // 255 x 128 / 255
            EXPECT_EQ(shapes[0].lines[0].rgba[3], 100); // 200 x 128 / 255
            EXPECT_EQ(p.mult[3], 256);
        }
    }
}

// Dangling and switched-off segments split the shape into a fill and a line
// shape: the fill leaves out dangling segments, the line switched-off ones.
TEST(SwfLayerOutput, DanglingAndSwitchedOffSegments)
{
    struct Case {
        const char* name;
        bool dangling;
        bool off;
        int fillEdges, lineEdges;
    };
    const Case cases[] = {
        {"plain", false, false, 0, 0},
        {"one dangling segment", true, false, 8, 10},
        {"one switched-off segment", false, true, 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfScene scene;
        int sq = scene.Polygon({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
        T_Shape* s = AddShapeWithEdges(scene.Mesh(), {{sq, 0}, {sq, 1}, {sq, 2}, {sq, 3}});
        s->fHasOutline = true;
        SetLine(s, MakeColor(0, 0, 0, 255), 0.01f);
        if (c.dangling) {
            // A tail from a corner whose far end belongs to nothing else.
            int tail = BuildCurve(scene.Mesh(), {{0.5f, 0.5f}, {0.8f, 0.9f}});
            scene.Mesh().GetCurve(tail)->GetPoint(1)->fDangling = true;
            s->AddEdge(tail, 0);
        }
        if (c.off)
            scene.Mesh().GetCurve(sq)->SetSegmentOn(2, false);
        EXPECT_EQ(scene.Frame(0), 1);
        std::vector<swftest::Shape> shapes = scene.Shapes();
        if (!c.dangling && !c.off) {
            ASSERT_EQ(shapes.size(), 1u);
            EXPECT_EQ(shapes[0].fills.size(), 1u);
            EXPECT_EQ(shapes[0].lines.size(), 1u);
            continue;
        }
        ASSERT_EQ(shapes.size(), 2u);
        EXPECT_EQ(shapes[0].fills.size(), 1u);
        EXPECT_TRUE(shapes[0].lines.empty());
        EXPECT_EQ(CountEdges(shapes[0]), c.fillEdges);
        EXPECT_TRUE(shapes[1].fills.empty());
        EXPECT_EQ(shapes[1].lines.size(), 1u);
        EXPECT_EQ(CountEdges(shapes[1]), c.lineEdges);
    }
}

// An open one-segment line with widths of its own at its ends.
TEST(SwfLayerOutput, VariableLineWidths)
{
    struct Case {
        const char* name;
        float w0, w1;
        int settings; // -1 none, 0 switch off, 1 switch on
        bool compensation;
        bool outlineShape; // a filled outline, else a line style
        int lineTwips;     // the line style's width
    };
    const Case cases[] = {
        {"different widths", 0.01f, 0.03f, 1, false, true, 0},
        {"different widths, no settings", 0.01f, 0.03f, -1, false, true, 0},
        {"equal widths with scale compensation", 0.02f, 0.02f, 1, true, false, 5 * 20},
        {"equal widths without compensation", 0.02f, 0.02f, 1, false, true, 0},
        {"switch off: the style's width", 0.01f, 0.03f, 0, false, false, 2 * 20},
        {"no widths of its own", -1.0f, -1.0f, 1, false, false, 2 * 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfScene scene;
        RenderSettings settings;
        settings.variableWidths = c.settings == 1;
        scene.settings = c.settings < 0 ? nullptr : &settings;
        scene.layer->SetScaleCompensation(c.compensation);
        int id = BuildCurve(scene.Mesh(), {{-0.5f, -0.2f}, {0.5f, 0.3f}});
        scene.Mesh().GetPoint(0)->fWidth.SetValue(0, c.w0);
        scene.Mesh().GetPoint(1)->fWidth.SetValue(0, c.w1);
        T_Shape* s = AddShapeWithEdges(scene.Mesh(), {{id, 0}}, false);
        SetLine(s, MakeColor(9, 99, 199, 255), 0.008f); // 1.92 pixels
        scene.Frame(0);

        std::vector<swftest::Shape> shapes = scene.Shapes();
        ASSERT_EQ(shapes.size(), 1u);
        const swftest::Shape& out = shapes[0];
        if (c.outlineShape) {
            ASSERT_EQ(out.fills.size(), 1u);
            EXPECT_EQ(out.fills[0].type, 0);
            EXPECT_EQ(out.fills[0].rgba[0], 9);
            EXPECT_EQ(out.fills[0].rgba[1], 99);
            EXPECT_EQ(out.fills[0].rgba[2], 199);
            EXPECT_TRUE(out.lines.empty());
            // Both sides and both ends, closed.
            EXPECT_EQ(Kinds(out).find('M', 1), std::string::npos);
            EXPECT_GE(CountEdges(out), 6);
            EXPECT_EQ(out.records.back().penX, out.records.front().penX);
            EXPECT_EQ(out.records.back().penY, out.records.front().penY);
        } else {
            EXPECT_TRUE(out.fills.empty());
            ASSERT_EQ(out.lines.size(), 1u);
            EXPECT_EQ(out.lines[0].width, c.lineTwips);
            EXPECT_EQ(CountEdges(out), 2);
        }
    }
}

// The outline of a segment from 0.01 to 0.03 is 2.4 pixels wide at its start
// and 7.2 at its end (widths times the height of 240).
TEST(SwfLayerOutput, VariableOutlineFollowsTheWidths)
{
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored layer" : "plain layer");
        SwfScene scene;
        RenderSettings settings;
        settings.variableWidths = true;
        scene.settings = &settings;
        scene.layer->fFlipH.SetValue(0, mirrored);
        int id = BuildCurve(scene.Mesh(), {{-0.5f, 0.0f}, {0.5f, 0.0f}});
        scene.Mesh().GetCurve(id)->SetCurvature(0, PEAKED, 0);
        scene.Mesh().GetCurve(id)->SetCurvature(1, PEAKED, 0);
        scene.Mesh().GetPoint(0)->fWidth.SetValue(0, 0.01f);
        scene.Mesh().GetPoint(1)->fWidth.SetValue(0, 0.03f);
        T_Shape* s = AddShapeWithEdges(scene.Mesh(), {{id, 0}}, false);
        SetLine(s, MakeColor(0, 0, 0, 255), 0.01f);
        scene.Frame(0);
        std::vector<swftest::Shape> shapes = scene.Shapes();
        ASSERT_EQ(shapes.size(), 1u);
        // The sides at the start lie +-1.2 pixels from the curve, at the end
        // +-3.6 (the caps' middles lie on the curve); a mirrored layer's
        // start is on the right.
        const int start = mirrored ? 60 * 20 : -60 * 20;
        int32_t atStart = 0, atEnd = 0, minY = INT32_MAX, maxY = INT32_MIN;
        for (const auto& r : shapes[0].records) {
            minY = std::min(minY, r.penY);
            maxY = std::max(maxY, r.penY);
            if (std::abs(r.penX - start) <= 1)
                atStart = std::max(atStart, std::abs(r.penY));
            if (std::abs(r.penX + start) <= 1)
                atEnd = std::max(atEnd, std::abs(r.penY));
        }
        EXPECT_NEAR(atStart, 1.2 * 20, 2);
        EXPECT_NEAR(atEnd, 3.6 * 20, 2);
        EXPECT_NEAR(minY, -3.6 * 20, 2);
        EXPECT_NEAR(maxY, 3.6 * 20, 2);
        // The right fill lies inside: the outline runs like an outer contour.
        std::vector<double> areas = ContourAreas(shapes[0]);
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_GT(areas[0], 0.0);
    }
}

// A flat layer is built once and placed every frame; a layer whose points
// move makes new shapes every frame. Each frame's items are counted on top
// of those placed before.
TEST(SwfLayerOutput, FlatLayerBuiltOnceAnimatedLayerEveryFrame)
{
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "animated points");
        SwfScene scene;
        scene.Square();
        if (!flat)
            scene.AnimatePoint();
        for (int frame = 0; frame < 3; frame++)
            EXPECT_EQ(scene.Frame(frame, 3), 4);
        EXPECT_EQ(scene.layer->CountSwfShapes(), flat ? 1 : 3);
        swftest::File f = scene.Read();
        EXPECT_EQ(f.frames, 3u);
        EXPECT_EQ(swftest::TagsWithCode(f.tags, 39).size(), flat ? 1u : 0u);
        EXPECT_EQ(swftest::TagsWithCode(f.tags, 32).size(), flat ? 1u : 3u);
        auto places = swftest::TagsWithCode(f.tags, 26);
        ASSERT_EQ(places.size(), 3u);
        int character = swftest::ReadPlace(*places[0]).character;
        for (const auto* t : places) {
            swftest::Place p = swftest::ReadPlace(*t);
            EXPECT_EQ(p.depth, 1);
            if (flat) {
                EXPECT_EQ(p.character, character);
            }
        }
        EXPECT_EQ(swftest::TagsWithCode(f.tags, 28).size(), 2u); // removals before the last frame
        if (!flat) {
            // The animated point has moved by frame 2.
            std::vector<swftest::Shape> shapes = scene.Shapes();
            bool moved = false;
            for (size_t i = 0; i < shapes[0].records.size() && i < shapes[2].records.size(); i++)
                moved = moved || shapes[0].records[i].penX != shapes[2].records[i].penX;
            EXPECT_TRUE(moved);
        }
    }
}

// The clip is placed so that every point of the first frame's drawing lands
// where the current matrix puts it: moves, turns, uniform scales and mirrors.
TEST(SwfLayerOutput, ClipPlacementFollowsTheLayer)
{
    struct Case {
        const char* name;
        float rotation0, rotation1; // radians
        float scale1;
        KW_Vector3 move1;
        bool flip1;
        bool negativeX; // the item's x scale is negative
    };
    const Case cases[] = {
        {"moved", 0, 0, 1, {0.3f, -0.2f, 0}, false, false},
        {"turned", 0, 0.5f, 1, {0, 0, 0}, false, false},
        {"scaled", 0, 0, 2, {0.1f, 0, 0}, false, false},
        {"mirrored", 0, 0, 1, {0, 0, 0}, true, true},
        {"turned first, then mirrored", 0.7f, 0.7f, 1, {0, 0.1f, 0}, true, false},
        {"turned, scaled and mirrored", 0.2f, -1.1f, 1.5f, {-0.2f, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfScene scene;
        scene.Square(0.25f);
        scene.layer->SetOrigin(KW_Vector2(0.1f, 0.05f));
        scene.layer->fRotationZ.SetValue(0, c.rotation0);
        scene.layer->fRotationZ.SetValue(1, c.rotation1);
        scene.layer->fScale.SetValue(1, KW_Vector3(c.scale1, c.scale1, 1));
        scene.layer->fTranslation.SetValue(1, c.move1);
        scene.layer->fFlipH.SetValue(0, false);
        scene.layer->fFlipH.SetValue(1, c.flip1);
        ASSERT_TRUE(scene.layer->IsFlat());

        scene.doc.SetCurrentFrame(0);
        KW_Matrix first;
        scene.layer->GetLayerTransform(0, first, &scene.doc);
        scene.Frame(0);
        scene.doc.SetCurrentFrame(1);
        KW_Matrix second;
        scene.layer->GetLayerTransform(1, second, &scene.doc);
        scene.Frame(1);

        swftest::File f = scene.Read();
        auto places = swftest::TagsWithCode(f.tags, 26);
        ASSERT_EQ(places.size(), 2u);
        swftest::Place p = swftest::ReadPlace(*places[1]);
        if (c.negativeX) {
            EXPECT_LT(p.matrix.a, 0.0);
        }
        const double det = p.matrix.a * p.matrix.d - p.matrix.b * p.matrix.c;
        EXPECT_EQ(det < 0, c.flip1);

        // Output pixels of a layer point under a layer matrix.
        auto pixels = [&](const KW_Matrix& layerMatrix, KW_Vector2 v) {
            layerMatrix.Transform(v);
            return KW_Vector2(160 + 120 * v.x, 120 - 120 * v.y);
        };
        const KW_Vector2 origin = pixels(first, scene.layer->Origin());
        for (KW_Vector2 v : {KW_Vector2(0.25f, 0.25f), KW_Vector2(-0.25f, 0.1f), KW_Vector2(0.0f, -0.3f)}) {
            KW_Vector2 inClip = pixels(first, v) - origin; // clip coordinates, pixels
            KW_Vector2 placed = Place(p.matrix, inClip.x * 20, inClip.y * 20);
            KW_Vector2 want = pixels(second, v);
            EXPECT_NEAR(placed.x, want.x * 20, 3) << v.x << "," << v.y;
            EXPECT_NEAR(placed.y, want.y * 20, 3) << v.x << "," << v.y;
        }
    }
}

// Fills are right fills: outer contours run one way on the stage and holes
// the other, whichever way the curves were drawn and whether the layer is
// mirrored. Edges given in any order and direction are chained into one
// contour.
TEST(SwfLayerOutput, ContoursAreChainedAndOriented)
{
    struct Case {
        const char* name;
        bool clockwise;
        bool mirrored;
        bool hole;
        bool loose; // the square as four separate segments, shuffled
    };
    const Case cases[] = {
        {"counter-clockwise", false, false, false, false}, {"clockwise", true, false, false, false},
        {"mirrored layer", false, true, false, false},     {"mirrored, clockwise", true, true, false, false},
        {"with a hole", false, false, true, false},        {"mirrored with a hole", true, true, true, false},
        {"loose segments", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfScene scene;
        scene.layer->fFlipH.SetValue(0, c.mirrored);
        const float h = 0.5f;
        T_Shape* s = nullptr;
        if (c.loose) {
            auto seg = [&](KW_Vector2 a, KW_Vector2 b) {
                int id = BuildCurve(scene.Mesh(), {a, b});
                scene.Mesh().GetCurve(id)->SetCurvature(0, PEAKED, 0);
                scene.Mesh().GetCurve(id)->SetCurvature(1, PEAKED, 0);
                return id;
            };
            int a = seg({-h, -h}, {h, -h});
            int b = seg({h, h}, {h, -h}); // reversed
            int d = seg({-h, h}, {-h, -h});
            int e = seg({h, h}, {-h, h});
            s = AddShapeWithEdges(scene.Mesh(), {{a, 0}, {d, 0}, {b, 0}, {e, 0}});
        } else if (c.clockwise) {
            int id = scene.Polygon({{-h, -h}, {-h, h}, {h, h}, {h, -h}});
            s = AddShapeWithEdges(scene.Mesh(), {{id, 0}, {id, 1}, {id, 2}, {id, 3}});
        } else {
            s = scene.Square(h, false);
        }
        if (c.hole) {
            const float k = 0.2f;
            int id = scene.Polygon({{-k, -k}, {k, -k}, {k, k}, {-k, k}});
            for (int i = 0; i < 4; i++)
                s->AddEdge(id, i);
        }
        s->fHasOutline = false;
        scene.Frame(0);
        std::vector<swftest::Shape> shapes = scene.Shapes();
        ASSERT_EQ(shapes.size(), 1u);
        std::vector<double> areas = ContourAreas(shapes[0]);
        ASSERT_EQ(areas.size(), c.hole ? 2u : 1u);
        EXPECT_GT(areas[0], 0.0);
        if (c.hole) {
            EXPECT_LT(areas[1], 0.0);
        }
        EXPECT_EQ(CountEdges(shapes[0]), c.hole ? 16 : 8);
    }
}

TEST(SwfLayerOutput, NothingWithoutAMovieOrInOtherModes)
{
    SwfScene scene;
    scene.Square();
    scene.doc.SetCurrentFrame(0);
    scene.graphics.BeginDraw();
    int mode = 5;
    scene.layer->Draw(&scene.doc, &scene.graphics, &mode, nullptr, nullptr); // no movie set
    EXPECT_FALSE(scene.layer->HasClip());
    scene.graphics.SetSwfMovie(scene.movie);
    for (int other : {0, 1, 2, 4, 8}) {
        mode = other;
        scene.layer->Draw(&scene.doc, &scene.graphics, &mode, nullptr, nullptr);
    }
    EXPECT_FALSE(scene.layer->HasClip());
    EXPECT_EQ(scene.graphics.SwfItemCount(), 0);
    scene.layer->Draw(&scene.doc, &scene.graphics, nullptr, nullptr, nullptr);
    scene.layer->DrawSwf(nullptr, &scene.graphics, nullptr);
    EXPECT_EQ(scene.layer->CountSwfShapes(), 0);
}

// The whole export path: the set-up fits a 1920 x 1080 document to
// 1024 x 576, the render job draws every frame into the movie, and the saved
// file holds a flat layer as one clip placed at the fitted stage's centre
// and an animated layer as new shapes every frame.
TEST(SwfExport, DocumentThroughTheRenderJob)
{
    layer_test::TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const std::string out = tmp.File("scene.swf");

    TavuDoc doc;
    doc.SetShape(1920, 1080);
    doc.SetStartFrame(1);
    doc.SetEndFrame(3);
    SwfLayer* still = new SwfLayer;
    SwfLayer* moving = new SwfLayer;
    doc.AddLayer(still);
    doc.AddLayer(moving);
    for (SwfLayer* layer : {still, moving}) {
        T_Mesh& mesh = *layer->Mesh();
        int id = BuildCurve(mesh, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true);
        for (int i = 0; i < 4; i++)
            mesh.GetCurve(id)->SetCurvature(i, PEAKED, 0);
        AddShapeWithEdges(mesh, {{id, 0}, {id, 1}, {id, 2}, {id, 3}});
    }
    T_Point* p = moving->Mesh()->GetPoint(0);
    p->fAnimPos.SetValue(10, KW_Vector2(-0.2f, -0.5f));

    KW_BaseImage frame;
    frame.Allocate(1920, 1080, 32);
    RenderSettings settings;
    settings.document = &doc;
    settings.frameImage = &frame;
    settings.startFrame = 1;
    settings.endFrame = 3;
    settings.outputPath.Set(out.c_str());
    SWF_SoundStream* sound = SetUpSwfMovie(&settings);
    EXPECT_EQ(frame.Width(), 1024);
    {
        RenderJob job;
        job.SetSettings(&settings);
        int steps = 0;
        while (job.RenderStep() && steps < 1000)
            steps++;
        EXPECT_LT(steps, 1000);
    }
    EXPECT_GT(SaveSwfMovie(&settings, sound), 0);

    swftest::File f;
    ASSERT_TRUE(swftest::ReadFile(swftest::ReadBytes(out), f));
    EXPECT_EQ(f.stage.xmax, 1024 * 20);
    EXPECT_EQ(f.stage.ymax, 576 * 20);
    EXPECT_EQ(f.frames, 3u);
    EXPECT_EQ(swftest::TagsWithCode(f.tags, 39).size(), 1u);
    EXPECT_EQ(swftest::TagsWithCode(f.tags, 32).size(), 1u + 3u);
    auto places = swftest::TagsWithCode(f.tags, 26);
    ASSERT_EQ(places.size(), 6u);
    swftest::Place clip = swftest::ReadPlace(*places[0]);
    EXPECT_EQ(clip.matrix.tx, 512 * 20);
    EXPECT_EQ(clip.matrix.ty, 288 * 20);
    // The animated square's right side is 144 pixels right of the centre.
    int32_t maxX = 0;
    for (const auto* t : swftest::TagsWithCode(f.tags, 32)) {
        swftest::Shape s = swftest::ReadShape3(*t);
        for (const auto& r : s.records)
            maxX = std::max(maxX, r.penX);
    }
    EXPECT_NEAR(maxX, (512 + 144) * 20, 5);
}

TEST(SwfExport, LayersInsideAGroupReachTheMovie)
{
    layer_test::TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const std::string out = tmp.File("group.swf");

    TavuDoc doc;
    doc.SetShape(640, 480);
    doc.SetStartFrame(1);
    doc.SetEndFrame(2);
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    SwfLayer* inside = new SwfLayer;
    SwfLayer* hidden = new SwfLayer;
    group->AddLayer(inside);
    group->AddLayer(hidden);
    hidden->SetVisible(false);
    for (SwfLayer* layer : {inside, hidden}) {
        T_Mesh& mesh = *layer->Mesh();
        int id = BuildCurve(mesh, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true);
        for (int i = 0; i < 4; i++)
            mesh.GetCurve(id)->SetCurvature(i, PEAKED, 0);
        AddShapeWithEdges(mesh, {{id, 0}, {id, 1}, {id, 2}, {id, 3}});
    }
    group->FullDepthSort(&doc);

    KW_BaseImage frame;
    frame.Allocate(640, 480, 32);
    RenderSettings settings;
    settings.document = &doc;
    settings.frameImage = &frame;
    settings.startFrame = 1;
    settings.endFrame = 2;
    settings.outputPath.Set(out.c_str());
    SWF_SoundStream* sound = SetUpSwfMovie(&settings);
    {
        RenderJob job;
        job.SetSettings(&settings);
        int steps = 0;
        while (job.RenderStep() && steps < 1000)
            steps++;
    }
    ASSERT_GT(SaveSwfMovie(&settings, sound), 0);

    swftest::File f;
    ASSERT_TRUE(swftest::ReadFile(swftest::ReadBytes(out), f));
    EXPECT_EQ(f.frames, 2u);
    // The visible child's flat square is one clip placed on both frames; the
    // hidden child adds nothing.
    EXPECT_EQ(swftest::TagsWithCode(f.tags, 39).size(), 1u);
    EXPECT_EQ(swftest::TagsWithCode(f.tags, 26).size(), 2u);
}
