// EPS import on hand-written files in the subset of the Illustrator flavour
// that the importer reads: points, curves and shapes of the new layer,
// colours, line widths, compound paths, sections that switch drawing off,
// bounding boxes, unknown operators and progress.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/layer_test_support.h"

namespace {

// Collects each progress callback as a pair of the done flag and the fraction. SetUp clears it, so
// each test sees only its own imports.
std::vector<std::pair<int, float>> gProgress;

void RecordProgress(int done, float fraction)
{
    gProgress.emplace_back(done, fraction);
}

// The four corners of a 100-unit square as one moveto and three lineto operators, with no painting
// operator. Each test appends its own, such as f, S, B or s.
const char* const kSquare = "0 0 m\n100 0 l\n100 100 l\n0 100 l\n";

class EpsImport : public layer_test::LayerTest {
protected:
    // Every test gets a 320 by 240 document, and the layer test base is set up first.
    void SetUp() override
    {
        LayerTest::SetUp();
        ASSERT_TRUE(folder.Ok());
        doc.reset(new TavuDoc());
        doc->SetShape(320, 240);
        gProgress.clear();
    }
    // Imports the text; the new layer, or null when none was added.
    MeshLayer* Import(const std::string& text)
    {
        // Every import overwrites the same file, so each new layer is named "drawing.eps".
        const std::string path = folder.File("drawing.eps");
        layer_test::WriteWholeFile(path, text);
        const int before = doc->CountLayers();
        doc->ImportEPS(path.c_str(), RecordProgress);
        // An import counts as adding nothing when the number of layers is unchanged. Otherwise the
        // current layer is taken to be the new one, which the first test checks.
        if (doc->CountLayers() == before)
            return nullptr;
        return static_cast<MeshLayer*>(doc->CurrentLayer());
    }

    layer_test::TempFolder folder;
    std::unique_ptr<TavuDoc> doc;
};

KW_Vector2 Pos(MeshLayer* layer, int i)
{
    // The current position of point i in the layer's mesh.
    return layer->Mesh()->GetPoint(i)->fPos;
}

} // namespace

TEST_F(EpsImport, FilledSquareBecomesOneClosedCurveAndShape)
{
    MeshLayer* layer = Import(std::string(kSquare) + "f\n");
    ASSERT_NE(layer, nullptr);
    T_Mesh* mesh = layer->Mesh();
    ASSERT_EQ(mesh->GetNumPoints(), 4);
    ASSERT_EQ(mesh->GetNumCurves(), 1);
    EXPECT_TRUE(mesh->GetCurve(0)->fClosed);
    // The corners at 0 and 100 in both axes land at -1 and 1.
    const float expected[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(Pos(layer, i).x, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(Pos(layer, i).y, expected[i][1], 1e-5f) << i;
        // The rest key at frame 0 holds the same position as the current value.
        EXPECT_NEAR(mesh->GetPoint(i)->fAnimPos.GetValue(0).x, expected[i][0], 1e-5f) << i;
    }
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    T_Shape* shape = mesh->GetShape(0);
    EXPECT_TRUE(shape->fHasFill);
    // f fills without an outline.
    EXPECT_FALSE(shape->fHasOutline);
    // The closed curve gives one edge per point: 4.
    EXPECT_EQ(shape->GetNumEdges(), 4);
    EXPECT_STREQ(layer->Name(), "drawing.eps");
    // The noise amplitude is 8 over the document height of 240.
    EXPECT_NEAR(layer->NoiseAmplitude(), 8.0f / 240.0f, 1e-7f);
    EXPECT_EQ(doc->CurrentLayer(), layer);
    EXPECT_FALSE(gProgress.empty());
    // The last progress call is (1, 1.0). Every earlier call has done = 0 and a fraction that
    // never falls and never exceeds 1.
    EXPECT_EQ(gProgress.back(), std::make_pair(1, 1.0f));
    float last = 0.0f;
    for (size_t i = 0; i + 1 < gProgress.size(); i++) {
        EXPECT_EQ(gProgress[i].first, 0);
        EXPECT_GE(gProgress[i].second, last);
        EXPECT_LE(gProgress[i].second, 1.0f);
        last = gProgress[i].second;
    }
}

TEST_F(EpsImport, StrokedSquareIsAnOpenOutline)
{
    MeshLayer* layer = Import("%%BoundingBox: 0 0 100 99\n2 w\n" + std::string(kSquare) + "S\n");
    ASSERT_NE(layer, nullptr);
    T_Mesh* mesh = layer->Mesh();
    // S strokes without closing, so the curve stays open and its 4 points give only 3 edges.
    EXPECT_FALSE(mesh->GetCurve(0)->fClosed);
    EXPECT_EQ(mesh->GetNumPoints(), 4);
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    T_Shape* shape = mesh->GetShape(0);
    EXPECT_FALSE(shape->fHasFill);
    EXPECT_TRUE(shape->fHasOutline);
    // 2 points of a box 100 high in a 240-pixel document: 4.8 pixels.
    EXPECT_NEAR(shape->fMyStyle.fLineWidth, 4.8f / 240.0f, 1e-6f);
    EXPECT_EQ(shape->GetNumEdges(), 3);
}

TEST_F(EpsImport, Colours)
{
    struct Case {
        const char* header;
        const char* colour;
        bool stroke;
        int r, g, b;
    };
    // k and K set the fill and line colour from CMYK, g and G from a grey level, Xa and XA from
    // RGB. In these cases the black value darkens only under one of the two headers: without a
    // header, 0 1 1 0.5 k stays pure red. With a header, black 0.5 gives 255 × 0.5 = 127.5, stored
    // as 127, and black 0.25 gives 191. Xx values outside 0..1 are clamped, so 3 -1 0 becomes red.
    const Case cases[] = {
        {"%%+ procset Adobe_cmykcolor\n", "0 1 1 0 k", false, 255, 0, 0},
        {"%%+ procset Adobe_cmykcolor\n", "0 0 0 0.5 k", false, 127, 127, 127},
        {"", "0 1 1 0.5 k", false, 255, 0, 0},
        {"%%DocumentProcessColors: Black\n", "0 0 0 0.25 k", false, 191, 191, 191},
        {"", "0.5 g", false, 127, 127, 127},
        {"", "0.5 G", true, 127, 127, 127},
        {"", "0 1 1 0 K", true, 255, 0, 0},
        {"", "0.2 0.4 0.6 Xa", false, 51, 102, 153},
        {"", "0.2 0.4 0.6 XA", true, 51, 102, 153},
        {"%%DocumentProcessColors: Cyan Magenta Yellow\n", "0 1 1 0 0.2 0.4 0.6 Xa", false, 255, 0, 0},
        {"", "1 0 0 Xx", false, 255, 0, 0},
        {"", "3 -1 0 Xx", false, 255, 0, 0}, // clamped
    };
    // B paints both fill and stroke, so both colours exist. Each case imports into a new layer.
    for (const Case& c : cases) {
        MeshLayer* layer = Import(std::string(c.header) + c.colour + "\n" + kSquare + "B\n");
        ASSERT_NE(layer, nullptr) << c.colour;
        T_Shape* shape = layer->Mesh()->GetShape(0);
        const KW_ColorVector v =
            c.stroke ? shape->fMyStyle.fLineCol.GetValue(0) : shape->fMyStyle.fFillCol.GetValue(0);
        // The colour vector converts to 0..255 bytes, and the alpha is expected at 255 in every
        // case.
        const rgb_color got = v.AsColorStruct();
        EXPECT_EQ((int)got.r, c.r) << c.colour;
        EXPECT_EQ((int)got.g, c.g) << c.colour;
        EXPECT_EQ((int)got.b, c.b) << c.colour;
        EXPECT_EQ((int)got.a, 255) << c.colour;
    }
}

// The c segment adds one point, its curve midpoint at t = 0.5. For x that is (0 + 3·0 + 3·50 +
// 100) / 8 = 31.25; for y it is (0 + 3·50 + 3·100 + 100) / 8 = 68.75. Across the 0..100 extent
// these become -0.375 and 0.375.
TEST_F(EpsImport, BezierSegmentGivesItsMidpoint)
{
    MeshLayer* layer = Import("0 0 m\n0 50 50 100 100 100 c\n");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->Mesh()->GetNumPoints(), 3);
    // (0, 0), (31.25, 68.75), (100, 100) scaled into -1 .. 1.
    EXPECT_NEAR(Pos(layer, 0).x, -1.0f, 1e-5f);
    EXPECT_NEAR(Pos(layer, 1).x, -0.375f, 1e-5f);
    EXPECT_NEAR(Pos(layer, 1).y, 0.375f, 1e-5f);
    EXPECT_NEAR(Pos(layer, 2).y, 1.0f, 1e-5f);
    // With no painting operator, the points and curve are made but no shape.
    EXPECT_EQ(layer->Mesh()->GetNumShapes(), 0);

    // v: the first control point at the start; y: the second at the end.
    MeshLayer* v = Import("0 0 m\n0 100 100 100 v\n100 0 l\n");
    ASSERT_NE(v, nullptr);
    // The v segment gives its start, midpoint and end, and the lineto adds a fourth point.
    EXPECT_EQ(v->Mesh()->GetNumPoints(), 4);
}

TEST_F(EpsImport, CompoundPathIsOneShape)
{
    // The two subpaths between *u and *U are filled as one shape with 4 + 3 edges. The square
    // after *U is a shape of its own, so three curves give two shapes.
    MeshLayer* layer = Import("*u\n" + std::string(kSquare) +
                              "f\n"
                              "20 20 m\n80 20 l\n50 80 l\nf\n*U\n" +
                              kSquare + "f\n");
    ASSERT_NE(layer, nullptr);
    T_Mesh* mesh = layer->Mesh();
    EXPECT_EQ(mesh->GetNumCurves(), 3);
    ASSERT_EQ(mesh->GetNumShapes(), 2);
    EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 4 + 3);
    EXPECT_EQ(mesh->GetShape(1)->GetNumEdges(), 4);
}

TEST_F(EpsImport, NothingToImport)
{
    // Drawing is off inside the setup section; a single segment paints
    // nothing and leaves its points.
    EXPECT_EQ(Import("%%BeginSetup\n0 0 m\n10 0 l\n10 10 l\nf\n%%EndSetup\n"), nullptr);
    // Even when nothing is added, the progress ends at (1, 1.0).
    EXPECT_EQ(gProgress.back(), std::make_pair(1, 1.0f));
    EXPECT_EQ(Import("%!PS-Adobe-3.0\nnot a drawing at all\n"), nullptr);
    EXPECT_EQ(Import(""), nullptr);
    // A single segment keeps its two points but makes no shape.
    MeshLayer* segment = Import("0 0 m\n10 0 l\nf\n");
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->Mesh()->GetNumShapes(), 0);
    EXPECT_EQ(segment->Mesh()->GetNumPoints(), 2);

    gProgress.clear();
    const int before = doc->CountLayers();
    // A missing file adds no layer and reports progress exactly once, as done with fraction 0.
    doc->ImportEPS("/nonexistent/drawing.eps", RecordProgress);
    EXPECT_EQ(doc->CountLayers(), before);
    ASSERT_EQ(gProgress.size(), 1u);
    EXPECT_EQ(gProgress[0], std::make_pair(1, 0.0f));
    // A null callback must be accepted.
    doc->ImportEPS("/nonexistent/drawing.eps", nullptr);
}

TEST_F(EpsImport, OddBoxesOperatorsAndTokens)
{
    // The prefixes give a box with no height, a deferred box, box numbers beyond the int range,
    // the int extremes, unknown operators and strings, an unterminated string, huge and
    // non-numeric coordinates, and unmatched compound markers.
    const char* const cases[] = {
        "%%BoundingBox: 0 10 100 9\n1 w\n", // no height
        "%%BoundingBox: (atend)\n1 w\n",
        "%%BoundingBox: 0 0 99999999999999999999 -99999999999999999999\n1 w\n",
        "%%BoundingBox: 0 -2147483648 0 2147483647\n1 w\n",
        "gsave /foo {bar} def 1 2 3 z q Q 0 0 0 1 Tz (a string) Tj\n",
        "(unterminated string m l c",
        "1e39 -1e39 m nan inf l 0 0 l 1 1 l f\n",
        "%%EndProlog\n%%EndSetup\n*U\n*U\n*u\n",
    };
    for (const char* prefix : cases) {
        MeshLayer* layer = Import(std::string(prefix) + "\n" + kSquare + "s\n");
        // A prefix may swallow the drawing, and adding no layer is accepted. Any layer that is
        // added must hold only finite positions and line widths.
        if (!layer)
            continue;
        T_Mesh* mesh = layer->Mesh();
        for (int i = 0; i < mesh->GetNumPoints(); i++) {
            EXPECT_TRUE(std::isfinite(Pos(layer, i).x)) << prefix;
            EXPECT_TRUE(std::isfinite(Pos(layer, i).y)) << prefix;
        }
        for (int i = 0; i < mesh->GetNumShapes(); i++)
            EXPECT_TRUE(std::isfinite(mesh->GetShape(i)->fMyStyle.fLineWidth)) << prefix;
    }
    // A very long run of operand bytes is cut into tokens.
    EXPECT_NE(Import(std::string(1000, '1') + "\n" + kSquare + "f\n"), nullptr);
}

TEST_F(EpsImport, DrawingAtOnePlaceStaysFinite)
{
    // All points at one place give a drawing with no extent, and they must map to 0 rather than to
    // a non-finite value.
    MeshLayer* layer = Import("5 5 m\n5 5 l\nS\n");
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < layer->Mesh()->GetNumPoints(); i++) {
        EXPECT_NEAR(Pos(layer, i).x, 0.0f, 1e-6f);
        EXPECT_NEAR(Pos(layer, i).y, 0.0f, 1e-6f);
    }
}

TEST_F(EpsImport, NewLayerGoesAboveTheCurrentLayerAndShowsFromTheCurrentFrame)
{
    MeshLayer* first = Import(std::string(kSquare) + "f\n");
    ASSERT_NE(first, nullptr);
    MeshLayer* below = new MeshLayer();
    // Null and false put the new layer at the bottom of the document, below the first import.
    doc->InsertLayer(below, nullptr, false); // at the bottom
    doc->SetCurrentLayer(below);
    doc->SetCurrentFrame(12);
    MeshLayer* second = Import(std::string(kSquare) + "f\n");
    ASSERT_NE(second, nullptr);
    // The second import goes directly above the current layer, not at the top.
    EXPECT_EQ(doc->LayerID(second), doc->LayerID(below) + 1);
    // The new layer gets a visibility key that hides it at frame 0 and shows it from the current
    // frame, 12. The first import, made at frame 0, is visible there.
    EXPECT_FALSE(second->fVisibility.GetValue(0));
    EXPECT_TRUE(second->fVisibility.GetValue(12));
    EXPECT_TRUE(first->fVisibility.GetValue(0));
    EXPECT_FALSE(second->QualityFlags() & 0x2);
}
