#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/kw_memstream.h"
#include "lib_tavu/t_mesh.h"
#include "t_mesh_test_support.h"

namespace {

using namespace vector_mesh_test;

const float kTol = 1e-6f;

void ExpectNear(KW_Vector2 got, float x, float y, const char* what)
{
    EXPECT_NEAR(got.x, x, kTol) << what;
    EXPECT_NEAR(got.y, y, kTol) << what;
}

class VectorCurveTest : public MeshTest {};

// Control points follow the neighbouring points and the curvature values.
struct ControlCase {
    const char* name;
    std::vector<KW_Vector2> points;
    bool closed;
    int seg;
    KW_Vector2 expected[4];
};

TEST_F(VectorCurveTest, ControlPointsFollowNeighboursAndCurvature)
{
    const float k = 0.3f * std::sqrt(5.0f); // L x curvature of the closing segment
    const float h = 1.0f / std::sqrt(2.0f);
    const ControlCase cases[] = {
        // Both handles on the chord at 0.3 L: a straight segment.
        {"two points", {{0, 0}, {2, 0}}, false, 0, {{0, 0}, {0.6f, 0}, {1.4f, 0}, {2, 0}}},
        {"open, first segment",
         {{0, 0}, {1, 0}, {2, 1}},
         false,
         0,
         {{0, 0}, {0.3f, 0}, {0.7316718f, -0.1341641f}, {1, 0}}},
        {"open, last segment",
         {{0, 0}, {1, 0}, {2, 1}},
         false,
         1,
         {{1, 0}, {1.3794733f, 0.1897367f}, {1.7f, 0.7f}, {2, 1}}},
        // Segment 2 of a closed three-point curve runs from point 2 to point
        // 0; its start direction is from point 1 to point 0 (-1, 0), its end
        // direction from point 1 to point 2 (h, h).
        {"closed, closing segment",
         {{0, 0}, {1, 0}, {2, 1}},
         true,
         2,
         {{2, 1}, {2 - k, 1}, {h * k, h * k}, {0, 0}}},
        {"closed, first segment uses the last point",
         {{0, 0}, {1, 0}, {2, 1}},
         true,
         0,
         // d0 = unit(P1 - P2) = unit(-1, -1); d1 = unit(P0 - P2) = unit(-2, -1)
         {{0, 0}, {-h * 0.3f, -h * 0.3f}, {0.7316718f, -0.1341641f}, {1, 0}}},
    };
    for (const ControlCase& c : cases) {
        T_Mesh mesh;
        int id = BuildCurve(mesh, {c.points[0], c.points[1]});
        for (size_t i = 2; i < c.points.size(); i++)
            mesh.AppendPoint(c.points[i], 0);
        T_Curve* curve = mesh.GetCurve(id);
        curve->fClosed = c.closed;
        KW_Vector2 out[4];
        curve->GetControlPoints(c.seg, out);
        for (int i = 0; i < 4; i++)
            ExpectNear(out[i], c.expected[i].x, c.expected[i].y, c.name);
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(VectorCurveTest, CoincidentNeighboursGiveUpwardDirection)
{
    // Point 1's previous and next neighbours coincide: the start direction
    // of segment 1 is (0, 1).
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {0, 0}});
    KW_Vector2 out[4];
    mesh.GetCurve(id)->GetControlPoints(1, out);
    ExpectNear(out[1], 1.0f, 0.3f, "start handle");
}

TEST_F(VectorCurveTest, HandlesUseCurrentCurvatureValues)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 1}});
    T_Curve* c = mesh.GetCurve(id);
    c->SetCurvature(0, 0.0f, 0); // a corner
    KW_Vector2 out[4];
    c->GetControlPoints(0, out);
    ExpectNear(out[1], 0, 0, "corner");
    // A key at another frame does not change the handles until the frame is
    // evaluated.
    c->SetCurvature(1, 0.0f, 5);
    c->GetControlPoints(0, out);
    ExpectNear(out[2], 0.7316718f, -0.1341641f, "other frame");
}

TEST_F(VectorCurveTest, PointOnSegmentEvaluatesTheCubic)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 1}});
    T_Curve* c = mesh.GetCurve(id);
    ExpectNear(c->PointOnSegment(0, 0.0f), 0, 0, "t 0");
    ExpectNear(c->PointOnSegment(0, 1.0f), 1, 0, "t 1");
    // (P0 + 3 P1 + 3 P2 + P3) / 8 at t = 0.5.
    KW_Vector2 mid = c->PointOnSegment(0, 0.5f);
    EXPECT_NEAR(mid.x, (0 + 3 * 0.3f + 3 * 0.7316718f + 1) / 8, kTol);
    EXPECT_NEAR(mid.y, (3 * -0.1341641f) / 8, kTol);
}

TEST_F(VectorCurveTest, PointIndexWrapsAndEmptyCurveReports)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    T_Curve* c = mesh.GetCurve(id);
    EXPECT_EQ(c->GetPoint(-1), mesh.GetPoint(c->PointID(3)));
    EXPECT_EQ(c->GetPoint(4), mesh.GetPoint(c->PointID(0)));
    EXPECT_EQ(c->GetPoint(-5), mesh.GetPoint(c->PointID(3)));
    EXPECT_TRUE(Lines().empty());

    T_Curve* empty = mesh.AddCurve();
    EXPECT_EQ(empty->GetPoint(0), nullptr);
    EXPECT_EQ(Lines(), std::vector<std::string>{"T_Curve:Point - out of range"});
    // The unchecked segment operations stay safe on an empty curve.
    KW_Vector2 out[4];
    empty->GetControlPoints(0, out);
    EXPECT_FALSE(empty->IsSegmentSelected(3));
    EXPECT_FALSE(empty->IsPointOnSegment(0, 7));
}

TEST_F(VectorCurveTest, SegmentCounts)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    T_Curve* c = mesh.GetCurve(id);
    EXPECT_EQ(c->GetNumSegments(), 2);
    c->fClosed = true;
    EXPECT_EQ(c->GetNumSegments(), 3);
    EXPECT_TRUE(c->IsPointOnSegment(c->PointID(0), 2));
    EXPECT_TRUE(c->IsPointOnSegment(c->PointID(2), 2));
    EXPECT_FALSE(c->IsPointOnSegment(c->PointID(1), 2));
}

// Script-facing index checks: the message and the fallback result.
TEST_F(VectorCurveTest, IndexChecksReportAndFallBack)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    T_Curve* c = mesh.GetCurve(id);

    // The flag of the last point of an open curve exists.
    EXPECT_TRUE(c->IsSegmentOn(2));
    c->SetSegmentOn(2, false);
    EXPECT_FALSE(c->IsSegmentOn(2));
    EXPECT_TRUE(Lines().empty());

    struct Case {
        const char* message;
        void (*call)(T_Curve*);
    } cases[] = {
        {"T_Curve:IsSegmentOn - out of range", [](T_Curve* c) { EXPECT_FALSE(c->IsSegmentOn(3)); }},
        {"T_Curve:IsSegmentOn - out of range", [](T_Curve* c) { EXPECT_FALSE(c->IsSegmentOn(-1)); }},
        {"T_Curve:SetSegmentOn - out of range", [](T_Curve* c) { c->SetSegmentOn(3, false); }},
        {"T_Curve:GetCurvature - out of range",
         [](T_Curve* c) { EXPECT_FLOAT_EQ(c->GetCurvature(3, 0), 0.3f); }},
        {"T_Curve:GetCurvature - out of range",
         [](T_Curve* c) { EXPECT_FLOAT_EQ(c->GetCurvature(-1, 0), 0.3f); }},
        {"T_Curve:SetCurvature - out of range", [](T_Curve* c) { c->SetCurvature(3, 1.0f, 0); }},
        {"T_Curve:AddPoint - out of range", [](T_Curve* c) { c->AddPoint(c->GetPoint(0), 4, 0); }},
        {"T_Curve:AddPoint - out of range", [](T_Curve* c) { c->AddPoint(c->GetPoint(0), -1, 0); }},
        {"T_Curve:DeletePoint - out of range", [](T_Curve* c) { c->DeletePoint(3); }},
    };
    for (const Case& k : cases) {
        k.call(c);
        EXPECT_EQ(Lines(), std::vector<std::string>{k.message});
    }
    EXPECT_EQ(c->GetNumPoints(), 3);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorCurveTest, InsertedPointHasOneCurvatureKey)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    T_Curve* c = mesh.GetCurve(id);
    // The channel of position 2 gets more keys, then its point goes: the
    // channel moves behind the points and the next insertion reuses it.
    c->SetCurvature(2, 0.9f, 4);
    c->SetCurvature(2, 0.7f, 8);
    AnimVal* used = c->CurvatureChannel(2);
    mesh.DeletePoint(2);
    EXPECT_EQ(c->CurvatureChannel(2), used);

    mesh.AddPoint(KW_Vector2(0.5f, 0), id, 0, 10);
    ASSERT_EQ(c->GetNumPoints(), 3);
    EXPECT_EQ(c->CurvatureChannel(1), used);
    AnimVal* ch = c->CurvatureChannel(1);
    EXPECT_EQ(ch->CountKeys(), 1);
    EXPECT_EQ(ch->GetKeyWhen(0), 10);
    EXPECT_FLOAT_EQ(ch->GetValue(10), 0.3f);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

// A curve drawn at a later frame, the way the figure tools draw one (its
// curvature keyed at that frame), has its handles at once: every new slot's
// channel shows the creation frame, also a slot whose channel was last
// evaluated at another frame for a point deleted since.
TEST_F(VectorCurveTest, ACurveDrawnAtALaterFrameIsRoundAtOnce)
{
    const int frame = 10;
    T_Mesh mesh;
    mesh.AddLonePoint(KW_Vector2(0, 1), frame);
    mesh.AppendPoint(KW_Vector2(1, 0), frame);
    mesh.AppendPoint(KW_Vector2(0, -1), frame);
    mesh.AppendPoint(KW_Vector2(-1, 0), frame);
    T_Curve* c = mesh.GetCurve(mesh.GetNumCurves() - 1);
    c->fClosed = true;
    ASSERT_EQ(c->GetNumPoints(), 4);
    for (int i = 0; i < 4; i++) {
        c->SetCurvature(i, SMOOTH, frame);
        EXPECT_EQ(c->CurvatureChannel(i)->CurFrame(), frame) << "point " << i;
        EXPECT_FLOAT_EQ(c->CurvatureChannel(i)->value, SMOOTH) << "point " << i;
    }
    // Segment 0 runs from (0, 1) to (1, 0); round, its handles leave the
    // chord's ends (a diamond's lie on them).
    KW_Vector2 out[4];
    c->GetControlPoints(0, out);
    const float l = std::sqrt(2.0f) * SMOOTH;
    ExpectNear(out[1], l, 1.0f, "start handle");
    ExpectNear(out[2], 1.0f, l, "end handle");

    // The last point made a corner at frame 4 and shown there, then deleted:
    // the next point inserted at frame 10 reuses its channel.
    AnimVal* used = c->CurvatureChannel(3);
    c->SetCurvature(3, 0.0f, 4);
    used->SetCurFrame(4);
    ASSERT_FLOAT_EQ(used->value, 0.0f);
    mesh.DeletePoint(mesh.GetPointID(c->GetPoint(3)));
    mesh.AddPoint(KW_Vector2(-0.5f, 0.5f), mesh.GetCurveID(c), 2, frame);
    ASSERT_EQ(c->GetNumPoints(), 4);
    EXPECT_EQ(c->CurvatureChannel(3), used);
    EXPECT_FLOAT_EQ(used->value, SMOOTH);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorCurveTest, InsertShiftsTheReferencesBehind)
{
    T_Mesh mesh;
    mesh.EnableCleanUp(false);
    int a = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    BuildCurve(mesh, {{5, 5}, {6, 5}});
    T_Curve* c = mesh.GetCurve(a);
    c->AddPoint(mesh.GetPoint(3), 1, 0);
    EXPECT_EQ(CurvePoints(c), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_EQ(mesh.GetPoint(3)->GetNumCurves(), 2);
    EXPECT_EQ(CheckMesh(mesh), "");
}

TEST_F(VectorCurveTest, DeletingFromSmallClosedCurveOpensIt)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, true);
    T_Curve* c = mesh.GetCurve(id);
    c->DeletePoint(0);
    EXPECT_EQ(c->GetNumPoints(), 2);
    EXPECT_FALSE(c->fClosed);
    EXPECT_EQ(c->Capacity(), 16);
}

TEST_F(VectorCurveTest, GrowthDoublesAndKeepsChannels)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}});
    T_Curve* c = mesh.GetCurve(id);
    for (int i = 2; i < 16; i++)
        mesh.AppendPoint(KW_Vector2(static_cast<float>(i), 0), 0);
    EXPECT_EQ(c->Capacity(), 16);
    AnimVal* first = c->CurvatureChannel(0);
    mesh.AppendPoint(KW_Vector2(16, 0), 0);
    EXPECT_EQ(c->GetNumPoints(), 17);
    EXPECT_EQ(c->Capacity(), 32);
    EXPECT_EQ(c->CurvatureChannel(0), first);
    for (int k = 17; k < 32; k++)
        EXPECT_NE(c->CurvatureChannel(k), nullptr);
    EXPECT_TRUE(c->IsSegmentOn(16));
    c->GrowPoints(0);
    c->GrowPoints(-3);
    EXPECT_EQ(c->Capacity(), 32);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorCurveTest, SegmentQueriesReadTheEndPoints)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    T_Curve* c = mesh.GetCurve(id);
    mesh.SelectNone();
    c->GetPoint(0)->fSelected = true;
    EXPECT_FALSE(c->IsSegmentSelected(0));
    c->GetPoint(1)->fSelected = true;
    EXPECT_TRUE(c->IsSegmentSelected(0));
    EXPECT_FALSE(c->IsSegmentDangling(1));
    c->GetPoint(2)->fDangling = true;
    EXPECT_TRUE(c->IsSegmentDangling(1));
    EXPECT_FALSE(c->IsSegmentDangling(0));

    c->GetPoint(1)->fWidth.SetValue(0, 0.02f);
    float w0 = 0, w1 = 0;
    c->GetSegmentWidths(0, w0, w1);
    EXPECT_FLOAT_EQ(w0, -1.0f);
    EXPECT_FLOAT_EQ(w1, 0.02f);
}

TEST_F(VectorCurveTest, CurveRecordRoundTrip)
{
    T_Mesh mesh;
    int id = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}, true);
    T_Curve* c = mesh.GetCurve(id);
    c->SetSegmentOn(1, false);
    c->SetCurvature(2, 0.001f, 0);

    KW_MemStream out;
    out.OpenWrite(0);
    c->Write(&out);
    std::string text(out.Data(), out.Size());
    EXPECT_EQ(text.substr(0, 9), "3 true\n\t0");

    T_Curve back;
    KW_MemStream in;
    in.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(back.Read(&in, 10));
    EXPECT_TRUE(back.fClosed);
    EXPECT_EQ(back.GetNumPoints(), 3);
    EXPECT_EQ(back.Capacity(), 6);
    EXPECT_EQ(back.PointID(0), 10);
    EXPECT_EQ(back.PointID(2), 12);
    EXPECT_FALSE(back.IsSegmentOn(1));
    EXPECT_FLOAT_EQ(back.GetCurvature(2, 0), 0.001f);

    // A record announcing more points than it holds fails without
    // allocating for the announced count.
    const std::string bad = "2000000000 false\n\t0 true\n[\n\tkeys 1\n\t\t0 1 0.1 0.5 0.3\n]\n";
    T_Curve broken;
    KW_MemStream in2;
    in2.OpenRead(bad.data(), static_cast<int32_t>(bad.size()));
    EXPECT_FALSE(broken.Read(&in2, 0));
    EXPECT_LE(broken.Capacity(), 64);

    const std::string negative = "-1 false\n";
    KW_MemStream in3;
    in3.OpenRead(negative.data(), static_cast<int32_t>(negative.size()));
    EXPECT_FALSE(broken.Read(&in3, 0));

    // No points: capacity 0; the next insertion makes room.
    const std::string none = "0 false\n";
    KW_MemStream in4;
    in4.OpenRead(none.data(), static_cast<int32_t>(none.size()));
    T_Curve* empty = mesh.AddCurve();
    ASSERT_TRUE(empty->Read(&in4, 0));
    EXPECT_EQ(empty->Capacity(), 0);
    empty->AddPoint(mesh.GetPoint(0), 0, 0);
    EXPECT_EQ(empty->GetNumPoints(), 1);
    EXPECT_GE(empty->Capacity(), 1);
}

} // namespace
