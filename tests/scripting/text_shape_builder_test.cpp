// Text to shapes: the outline walk on hand-made outlines (contours, closing
// welds, the 1/2/3/more off-curve run rule, the 1/4096 scale), an unknown
// font, and, with the system's DejaVu fonts as the fonts folder, a letter
// with a hole, one fill, lines and the selection afterwards.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/kw_font.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "scripting/textshapebuilder.h"
#include "tests/test_support/font_folder.h"
#include "ui/kw_fontlist.h"

namespace {

using test_support::UseFontFolder;

// The font family the fixture probes. When it cannot be opened from the fonts folder, every
// TextShapeBuilderFont test is skipped.
const char* const kFontName = test_support::kSansFontName;
const float kUnit = TextShapeBuilder::kFontUnit;

// Owns the arrays that the FT_Outline in ft points into. ft keeps raw pointers into points, tags
// and contours, so those vectors must not grow after construction. A copied Outline would still
// point at the original's vectors.
struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Outline ft{};

    // Each pair is a point and its tag, with 1 for on-curve and 0 for off-curve as used here. ends
    // gives the index of each contour's last point: {3} makes points 0 to 3 one contour.
    Outline(std::vector<std::pair<FT_Vector, char>> pts, std::vector<short> ends) : contours(std::move(ends))
    {
        for (auto& p : pts) {
            points.push_back(p.first);
            tags.push_back(p.second);
        }
        // The counts are narrowed to the short fields of FT_Outline. That is enough for these
        // small hand-made outlines.
        ft.n_points = static_cast<short>(points.size());
        ft.n_contours = static_cast<short>(contours.size());
        // The pointers are taken only after every push_back, so no later reallocation can leave
        // them dangling.
        ft.points = points.data();
        ft.tags = tags.data();
        ft.contours = contours.data();
    }
};

// Returns every mesh point in index order, scaled back to outline units by kUnit.
std::vector<std::pair<float, float>> Positions(T_Mesh& mesh)
{
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        out.emplace_back(mesh.GetPoint(i)->fPos.x / kUnit, mesh.GetPoint(i)->fPos.y / kUnit);
    return out;
}

TEST(TextShapeBuilderOutline, ASquareBecomesOneClosedCurve)
{
    T_Mesh mesh;
    TextShapeBuilder b(&mesh, 0);
    // Four on-curve corners of a 4096-unit square, one contour.
    Outline square({{{0, 0}, 1}, {{4096, 0}, 1}, {{4096, 4096}, 1}, {{0, 4096}, 1}}, {3});
    b.AddOutline(&square.ft);
    // Four points are expected, not five. Closing the contour welds its return to (0, 0) onto the
    // first point instead of appending it again.
    b.CloseContour();
    ASSERT_EQ(mesh.GetNumPoints(), 4);
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    EXPECT_FLOAT_EQ(mesh.GetPoint(2)->fPos.x, 1.0f); // 4096 font units = 1 document unit
    EXPECT_FLOAT_EQ(mesh.GetPoint(2)->fPos.y, 1.0f);
}

// The builder's insertions are checked for each length of off-curve run. In the two-point case L
// is the last on-curve point (0, 0), p0 = (40, 80) and p1 = (100, 0): x = ((0 + 100) / 2 + 40) / 2
// = 45 and y = ((0 + 0) / 2 + 80) / 2 = 40. With two controls, (40, 60) is their midpoint. With
// five controls only (20, 20) and (40, 40) are expected before the end. A lone trailing off-curve
// point is kept at its own position.
TEST(TextShapeBuilderOutline, OffCurveRunsByLength)
{
    // A line to (0, 0) .. then one run of n off-curve points ending on (100, 0).
    struct Case {
        std::vector<std::pair<FT_Vector, char>> run;
        std::vector<std::pair<float, float>> added; // after the start and (0, 0)
    } cases[] = {
        {{{{100, 0}, 0}}, {{100, 0}}},
        {{{{40, 80}, 0}, {{100, 0}, 1}}, {{45, 40}, {100, 0}}}, // ((L + p1) / 2 + p0) / 2
        {{{{20, 60}, 0}, {{60, 60}, 0}, {{100, 0}, 1}}, {{40, 60}, {100, 0}}},
        {{{{10, 10}, 0}, {{20, 20}, 0}, {{30, 30}, 0}, {{40, 40}, 0}, {{50, 50}, 0}, {{100, 0}, 1}},
         {{20, 20}, {40, 40}, {100, 0}}},
    };
    for (const Case& c : cases) {
        T_Mesh mesh;
        TextShapeBuilder b(&mesh, 0);
        // Every case starts with the same two on-curve points, so the run always begins from (0,
        // 0).
        std::vector<std::pair<FT_Vector, char>> pts = {{{-10, 0}, 1}, {{0, 0}, 1}};
        pts.insert(pts.end(), c.run.begin(), c.run.end());
        // One contour ending at the last point. CloseContour is not called, so only the walk's own
        // points are compared.
        Outline o(pts, {static_cast<short>(pts.size() - 1)});
        b.AddOutline(&o.ft);
        std::vector<std::pair<float, float>> got = Positions(mesh);
        // The run length labels the failing case.
        ASSERT_EQ(got.size(), c.added.size() + 2) << c.run.size();
        for (size_t k = 0; k < c.added.size(); k++) {
            // A tolerance of 1e-2 outline units absorbs float rounding through the 1/4096 scale.
            EXPECT_NEAR(got[k + 2].first, c.added[k].first, 1e-2) << c.run.size() << " point " << k;
            EXPECT_NEAR(got[k + 2].second, c.added[k].second, 1e-2) << c.run.size() << " point " << k;
        }
    }
}

TEST(TextShapeBuilderText, UnknownFontOnlyReportsDone)
{
    // Static, so the capture-less lambda can reach it. It is cleared first because a static
    // outlives repeated runs of the test.
    static std::vector<std::pair<bool, float>> calls;
    calls.clear();
    UseFontFolder();
    T_Mesh mesh;
    TextShapeBuilder b(&mesh, 0);
    // With a font that cannot be found, the test expects no geometry and exactly one callback,
    // with done true.
    b.BuildText("No Such Font Regular", "Hi", 240, false, false, 0,
                [](bool done, float f) { calls.emplace_back(done, f); });
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].first);
}

// The font is opened in SetUp only to probe that it exists. The unique_ptr releases it at once.
class TextShapeBuilderFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFontFolder();
        std::unique_ptr<KW_Font> font(OpenFontByFamily(kFontName));
        if (font == nullptr)
            GTEST_SKIP() << kFontName << " not in the fonts folder";
    }
    T_Mesh mesh;
};

TEST_F(TextShapeBuilderFont, ALetterWithAHoleIsOneShapeOfTwoClosedCurves)
{
    // An open two-point curve already in the mesh. It becomes curve 0, ahead of the letter's
    // curves.
    mesh.AddLonePoint(KW_Vector2(5.0f, 5.0f), 0);
    mesh.AppendPoint(KW_Vector2(6.0f, 5.0f), 0); // selected before: deselected afterwards
    const int before = mesh.GetNumPoints();
    TextShapeBuilder b(&mesh, 0);
    // "O" gives an outer contour and a hole, so curves 1 and 2 are the O's two closed contours.
    b.BuildText(kFontName, "O ", 240, false, false, 0, nullptr);
    EXPECT_EQ(mesh.GetNumCurves(), 3);
    EXPECT_TRUE(mesh.GetCurve(1)->fClosed);
    EXPECT_TRUE(mesh.GetCurve(2)->fClosed);
    EXPECT_EQ(mesh.GetNumShapes(), 1); // none for the space
    EXPECT_FALSE(mesh.GetShape(0)->fHasOutline);
    // Exactly the points appended by the builder, those with index ≥ before, are left selected.
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        EXPECT_EQ(mesh.GetPoint(i)->fSelected, i >= before) << i;
}

// Each letter's fill looks only at what was appended for it: in a mesh with
// a filled letter, an open curve and stale dangling flags, the letters get
// the shapes they get alone (their curves numbered after the mesh's), the
// older shape keeps its edges, and every point's dangling flag is right.
TEST_F(TextShapeBuilderFont, LettersAfterTheMeshsOwnAreShapedAsAlone)
{
    // A filled "I" made first becomes shape 0. Its edge count must survive the second build.
    TextShapeBuilder(&mesh, 0).BuildText(kFontName, "I", 240, false, false, 0, nullptr);
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    const int olderEdges = mesh.GetShape(0)->GetNumEdges();
    // An open three-point curve placed after the letter.
    mesh.AddLonePoint(KW_Vector2(5.0f, 5.0f), 0);
    mesh.AppendPoint(KW_Vector2(6.0f, 5.0f), 0);
    mesh.AppendPoint(KW_Vector2(6.0f, 6.0f), 0);
    // Every dangling flag is inverted, so any flag the builder fails to recompute is wrong.
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        mesh.GetPoint(i)->fDangling = !mesh.GetPoint(i)->fDangling;
    const int curvesBefore = mesh.GetNumCurves();
    // Holes ("O", "b", "8"), punctuation and a space, after the mesh's own curves.
    TextShapeBuilder(&mesh, 0).BuildText(kFontName, "Ob,8 e", 240, false, false, 0, nullptr);

    T_Mesh alone;
    // The same text built into an empty mesh is the reference.
    TextShapeBuilder(&alone, 0).BuildText(kFontName, "Ob,8 e", 240, false, false, 0, nullptr);
    ASSERT_EQ(mesh.GetNumShapes(), 1 + alone.GetNumShapes());
    EXPECT_EQ(mesh.GetShape(0)->GetNumEdges(), olderEdges);
    for (int s = 0; s < alone.GetNumShapes(); s++) {
        const T_Shape* made = mesh.GetShape(1 + s);
        const T_Shape* expected = alone.GetShape(s);
        ASSERT_EQ(made->GetNumEdges(), expected->GetNumEdges()) << s;
        for (int e = 0; e < expected->GetNumEdges(); e++) {
            int mc = 0, ms = 0, ec = 0, es = 0;
            made->GetEdge(e, mc, ms);
            expected->GetEdge(e, ec, es);
            // Curve indices are offset by the number of curves already in the mesh. The second
            // value of each edge must match unchanged.
            EXPECT_EQ(mc, ec + curvesBefore) << s << " " << e;
            EXPECT_EQ(ms, es) << s << " " << e;
        }
    }
    std::vector<bool> flags;
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        flags.push_back(mesh.GetPoint(i)->fDangling);
    // The flags are recomputed from scratch. Any difference means the builder left a stale flag.
    mesh.FlagDanglingPoints(false);
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        EXPECT_EQ(flags[i], mesh.GetPoint(i)->fDangling) << i;
}

TEST_F(TextShapeBuilderFont, OneFillCentringAndLines)
{
    TextShapeBuilder first(&mesh, 0);
    // With both flags set, the test expects the three letters to form one shape. The points' x
    // extent is centred on 0, so lo + hi ≈ 0.
    first.BuildText(kFontName, "HIH", 240, true, true, 0, nullptr);
    EXPECT_EQ(mesh.GetNumShapes(), 1);
    float lo = 1e9f, hi = -1e9f, top0 = -1e9f;
    for (int i = 0; i < mesh.GetNumPoints(); i++) {
        lo = std::min(lo, mesh.GetPoint(i)->fPos.x);
        hi = std::max(hi, mesh.GetPoint(i)->fPos.x);
        top0 = std::max(top0, mesh.GetPoint(i)->fPos.y);
    }
    EXPECT_NEAR(lo + hi, 0.0f, 1e-5);

    T_Mesh lower;
    TextShapeBuilder second(&lower, 0);
    // The same text with last argument 2 has the same point count. Its highest point is two face
    // heights lower: top0 − top2 = 2 × height × kUnit.
    second.BuildText(kFontName, "HIH", 240, true, true, 2, nullptr);
    // The font is opened only to read the face's height, in outline units, which kUnit converts.
    std::unique_ptr<KW_Font> font(OpenFontByFamily(kFontName));
    ASSERT_EQ(lower.GetNumPoints(), mesh.GetNumPoints());
    float top2 = -1e9f;
    for (int i = 0; i < lower.GetNumPoints(); i++)
        top2 = std::max(top2, lower.GetPoint(i)->fPos.y);
    EXPECT_NEAR(top0 - top2, 2.0f * font->Face()->height * kUnit, 1e-4);
}

} // namespace
