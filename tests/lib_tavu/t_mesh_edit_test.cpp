/*
 * Tests T_Mesh, a 2D mesh whose curves are ordered lists of point ids, open or closed, with shapes
 * built from (curve, segment) edges and groups of point ids. The tests put it through drawing,
 * inserting, deleting, welding and clean-up. Each test builds a mesh with the support helpers,
 * edits it, and compares the Describe and Xs strings, the shape edge lists and the group contents
 * with expected values. Each test also requires CheckMesh to return an empty string, with its
 * second argument true where clean-up should have run. Out-of-range ids must log exactly one
 * message, read back through Lines(), and change nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kw_memstream.h"
#include "lib_tavu/t_mesh.h"
#include "t_mesh_test_support.h"

namespace {

using namespace vector_mesh_test;

// Shape edges as (curve index, segment index) pairs, the form that ShapeEdges returns and
// AddShapeWithEdges takes.
typedef std::vector<std::pair<int, int>> Edges;

class VectorMeshEditTest : public MeshTest {};

// The curves as point id lists: "0 1 2 | 3 4c" (c: closed).
std::string Describe(T_Mesh& mesh)
{
    // Curves are listed in index order, separated by |. An empty mesh gives an empty string, and
    // points without a curve do not appear here, which is why Xs is checked as well.
    std::ostringstream out;
    for (int c = 0; c < mesh.GetNumCurves(); c++) {
        if (c > 0)
            out << " | ";
        T_Curve* curve = mesh.GetCurve(c);
        for (int k = 0; k < curve->GetNumPoints(); k++)
            out << (k > 0 ? " " : "") << curve->PointID(k);
        if (curve->fClosed)
            out << "c";
    }
    return out.str();
}

// The x coordinates of the points in id order: "0 1 2".
std::string Xs(T_Mesh& mesh)
{
    // Default stream formatting prints whole floats without a decimal point, so positions built
    // from integers read as 0 1 2.
    std::ostringstream out;
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        out << (i > 0 ? " " : "") << mesh.GetPoint(i)->fPos.x;
    return out.str();
}

std::vector<int> GroupIDs(T_PointGroup* g)
{
    std::vector<int> ids;
    for (int i = 0; i < g->GetNumPoints(); i++)
        ids.push_back(g->PointID(i));
    return ids;
}

// ---------------------------------------------------------------------------
// Starting and extending curves

TEST_F(VectorMeshEditTest, LonePointThenAppendStartsACurve)
{
    T_Mesh mesh;
    mesh.AppendPoint(KW_Vector2(5, 5), 0); // no curve, nothing armed
    EXPECT_EQ(mesh.GetNumPoints(), 0);

    // AddLonePoint makes no curve by itself. The next append builds a two-point curve from the
    // lone point and the new one, clears the pending flag and moves the selection to the new
    // point.
    mesh.AddLonePoint(KW_Vector2(0, 0), 0);
    EXPECT_TRUE(mesh.fLonePending);
    mesh.AppendPoint(KW_Vector2(1, 0), 0);
    EXPECT_FALSE(mesh.fLonePending);
    EXPECT_EQ(Describe(mesh), "0 1");
    EXPECT_EQ(Xs(mesh), "0 1");
    EXPECT_FALSE(mesh.GetPoint(0)->fSelected);
    EXPECT_TRUE(mesh.GetPoint(1)->fSelected);

    mesh.AppendPoint(KW_Vector2(2, 0), 0);
    EXPECT_EQ(Describe(mesh), "0 1 2");
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorMeshEditTest, NewCurveAtAFrameHoldsOneKeyPerChannel)
{
    // At frame 0 and at a later frame alike, AddPoint with -1 starts a new curve of two points at
    // the same place, with the second one selected. Each point has exactly one position key and
    // one curvature key at that frame, and 0.3 is the curvature a new point gets.
    for (int frame : {0, 5}) {
        T_Mesh mesh;
        KW_Vector2 pos(2, 3);
        mesh.AddPoint(pos, -1, frame);
        ASSERT_EQ(Describe(mesh), "0 1") << frame;
        for (int i = 0; i < 2; i++) {
            T_Point* p = mesh.GetPoint(i);
            EXPECT_FLOAT_EQ(p->fPos.x, 2.0f);
            EXPECT_FLOAT_EQ(p->fPos.y, 3.0f);
            EXPECT_EQ(p->fSelected, i == 1);
            EXPECT_EQ(p->fAnimPos.CountKeys(), 1) << frame;
            EXPECT_EQ(p->fAnimPos.GetKeyWhen(0), frame);
            AnimVal* c = mesh.GetCurve(0)->CurvatureChannel(i);
            EXPECT_EQ(c->CountKeys(), 1);
            EXPECT_EQ(c->GetKeyWhen(0), frame);
            EXPECT_FLOAT_EQ(c->GetValue(frame), 0.3f);
        }
        EXPECT_EQ(CheckMesh(mesh, true), "");
    }
}

TEST_F(VectorMeshEditTest, PointWithoutCurvesStartsTheCurve)
{
    T_Mesh mesh;
    mesh.EnableCleanUp(false);
    BuildCurve(mesh, {{4, 0}, {6, 0}});
    mesh.DeleteCurve(0); // points 0 and 1 stay without curves
    ASSERT_EQ(mesh.GetNumPoints(), 2);
    mesh.GetPoint(0)->fSelected = true;

    KW_Vector2 pos(9, 9);
    // The new point 2 lies on the start point rather than at (9, 9), as Xs shows, and the
    // selection moves from point 0 to it.
    mesh.AddPoint(pos, 0, 0);
    EXPECT_FLOAT_EQ(pos.x, 4.0f); // the start point's position comes back
    EXPECT_FLOAT_EQ(pos.y, 0.0f);
    EXPECT_EQ(Describe(mesh), "0 2");
    EXPECT_EQ(Xs(mesh), "4 6 4");
    EXPECT_FALSE(mesh.GetPoint(0)->fSelected);
    EXPECT_TRUE(mesh.GetPoint(2)->fSelected);
    EXPECT_EQ(CheckMesh(mesh), "");
}

// Drawing on from a point of a curve: where the new point goes.
TEST_F(VectorMeshEditTest, DrawingOnFromAPoint)
{
    // From an end point the new point goes onto that end whatever its direction, and from the
    // first point it goes before it. From an inner point it goes into the neighbouring segment
    // whose direction is nearer, which is between 1 and 2 in both inner cases.
    struct Case {
        const char* name;
        bool closed;
        int from;
        KW_Vector2 pos;
        const char* expected;
    } cases[] = {
        {"last point, ahead", false, 3, {5, 0}, "0 1 2 3 4"},
        {"last point, behind", false, 3, {-5, 0}, "0 1 2 3 4"},
        {"first point, before", false, 0, {-1, 0}, "4 0 1 2 3"},
        {"first point, ahead", false, 0, {5, 0}, "4 0 1 2 3"},
        {"inner point, ahead", false, 1, {1.5f, 0.1f}, "0 1 4 2 3"},
        {"inner point, behind", false, 2, {1.5f, -0.1f}, "0 1 4 2 3"},
        // On a closed square: the segment whose direction is nearer wins.
        {"closed, towards the last point", true, 0, {0, 0.5f}, "4 0 1 2 3c"},
        {"closed, towards the next point", true, 0, {0.5f, 0}, "0 4 1 2 3c"},
    };
    for (const Case& c : cases) {
        T_Mesh mesh;
        if (c.closed)
            BuildCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
        else
            BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
        // An arbitrary parent on the start point; the check below shows that new point 4 copies
        // it.
        mesh.GetPoint(c.from)->fParent = 7;
        KW_Vector2 pos = c.pos;
        mesh.AddPoint(pos, c.from, 0);
        EXPECT_EQ(Describe(mesh), c.expected) << c.name;
        EXPECT_EQ(mesh.GetPoint(4)->fParent, 7) << c.name;
        EXPECT_FLOAT_EQ(mesh.GetPoint(4)->fPos.x, c.pos.x) << c.name;
        EXPECT_EQ(CheckMesh(mesh, true), "") << c.name;
    }
}

TEST_F(VectorMeshEditTest, DrawingOnKeepsShapeEdgesOnTheirStretches)
{
    // A square loop with a fill over all four sides; drawing on from point 0
    // towards point 3 splits the closing segment.
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    T_Shape* s = AddShapeWithEdges(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    KW_Vector2 pos(0, 0.5f);
    mesh.AddPoint(pos, 0, 0);
    ASSERT_EQ(Describe(mesh), "4 0 1 2 3c");
    // Point 4 takes the front of the list, so every segment number rises by one. The closing
    // segment 3 to 0 splits into segment 4 (3 to 4) and segment 0 (4 to 0), and the new part is
    // appended at the end of the edge list.
    EXPECT_EQ(ShapeEdges(s), (Edges{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 0}}));
    EXPECT_EQ(CheckMesh(mesh, true), "");

    // Inner split on an open curve.
    T_Mesh open;
    BuildCurve(open, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    T_Shape* t = AddShapeWithEdges(open, {{0, 0}, {0, 1}, {0, 2}});
    KW_Vector2 ahead(1.5f, 0);
    open.AddPoint(ahead, 1, 0);
    // Segment 1 is split: its first half keeps number 1, old segment 2 becomes 3, and the new
    // segment 2 is appended after the other edges.
    EXPECT_EQ(ShapeEdges(t), (Edges{{0, 0}, {0, 1}, {0, 3}, {0, 2}}));
}

TEST_F(VectorMeshEditTest, InsertingIntoASegment)
{
    // Into the closing segment of a closed curve of four points.
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    T_Shape* s = AddShapeWithEdges(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    // Given a curve and a segment, AddPoint inserts into that segment. For the closing segment the
    // point goes after the last one, so segment 3 now ends at point 4 and segment 4 joins the edge
    // list.
    mesh.AddPoint(KW_Vector2(0, 0.5f), 0, 3, 0);
    EXPECT_EQ(Describe(mesh), "0 1 2 3 4c");
    EXPECT_EQ(ShapeEdges(s), (Edges{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    EXPECT_TRUE(mesh.GetPoint(4)->fSelected);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorMeshEditTest, InsertedPointJoinsGroupsAndTakesTheMeanWidth)
{
    // The new width is the mean of the two neighbours' widths, and a negative mean becomes -1. For
    // example, -1 and 0.5 average -0.25 and give -1, while -1 and 3 average 1.
    struct Case {
        float wa, wb, expected;
    } cases[] = {
        {0.02f, 0.04f, 0.03f},
        {-1.0f, -1.0f, -1.0f},
        {-1.0f, 0.5f, -1.0f}, // a negative mean
        {-1.0f, 3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        T_Mesh mesh;
        BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
        mesh.GetPoint(1)->fWidth.SetValue(0, c.wa);
        mesh.GetPoint(2)->fWidth.SetValue(0, c.wb);
        // Only point 1 carries a parent, and the two groups differ: arm will hold both neighbours
        // of the new point, while hand holds only one.
        mesh.GetPoint(1)->fParent = 3;
        mesh.SelectNone();
        mesh.GetPoint(1)->fSelected = true;
        mesh.GetPoint(2)->fSelected = true;
        mesh.AddGroup("arm");
        mesh.GetPoint(2)->fSelected = false;
        mesh.AddGroup("hand"); // holds only point 1

        mesh.AddPoint(KW_Vector2(1.5f, 0), 0, 1, 4);
        ASSERT_EQ(Describe(mesh), "0 1 3 2");
        T_Point* n = mesh.GetPoint(3);
        EXPECT_FLOAT_EQ(n->fWidth.GetValue(0), c.expected) << c.wa << " " << c.wb;
        EXPECT_EQ(n->fParent, 3);
        // The new point 3 joins arm, which holds both of its neighbours, but not hand; its parent
        // comes from point 1.
        EXPECT_EQ(GroupIDs(mesh.GetGroup(0)), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(GroupIDs(mesh.GetGroup(1)), (std::vector<int>{1}));
        // Inserted at frame 4: one position key, one curvature key.
        EXPECT_EQ(n->fAnimPos.CountKeys(), 1);
        EXPECT_EQ(mesh.GetCurve(0)->CurvatureChannel(2)->CountKeys(), 1);
        EXPECT_EQ(CheckMesh(mesh, true), "");
    }
}

// One mesh serves every case, so each case also shows that the calls before it left no trace.
// Point id 3, curve id 1, segment 3, and -1 anywhere other than AddPoint's new-curve value are all
// refused, each with exactly one message.
TEST_F(VectorMeshEditTest, BadIdsForDrawingOnAreRefusedWithoutChange)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    AddShapeWithEdges(mesh, {{0, 0}, {0, 1}});
    struct Case {
        const char* message;
        std::function<void(T_Mesh&)> call;
    } cases[] = {
        {"T_Mesh:AddPoint - out of range",
         [](T_Mesh& m) {
             KW_Vector2 p(1, 1);
             m.AddPoint(p, 3, 0);
         }},
        {"T_Mesh:AddPoint - out of range",
         [](T_Mesh& m) {
             KW_Vector2 p(1, 1);
             m.AddPoint(p, -2, 0);
         }},
        {"T_Mesh:Curve - out of range", [](T_Mesh& m) { m.AddPoint(KW_Vector2(1, 1), 1, 0, 0); }},
        {"T_Mesh:Curve - out of range", [](T_Mesh& m) { m.AddPoint(KW_Vector2(1, 1), -1, 0, 0); }},
        {"T_Curve:AddPoint - out of range", [](T_Mesh& m) { m.AddPoint(KW_Vector2(1, 1), 0, 3, 0); }},
        {"T_Curve:AddPoint - out of range", [](T_Mesh& m) { m.AddPoint(KW_Vector2(1, 1), 0, -1, 0); }},
        {"T_Mesh:DeletePoint - out of range", [](T_Mesh& m) { m.DeletePoint(3); }},
        {"T_Mesh:DeleteCurve - out of range", [](T_Mesh& m) { m.DeleteCurve(1); }},
        {"T_Mesh:DeleteEdge - out of range", [](T_Mesh& m) { m.DeleteEdge(1, 0, 0); }},
        {"T_Mesh:DeleteEdge - out of range", [](T_Mesh& m) { m.DeleteEdge(0, 3, 0); }},
        {"T_Mesh:DeleteEdge - out of range", [](T_Mesh& m) { m.DeleteEdge(0, -1, 0); }},
        {"T_Mesh:WeldPoints - out of range", [](T_Mesh& m) { EXPECT_FALSE(m.WeldPoints(0, 3, 0)); }},
        {"T_Mesh:WeldPoints - out of range", [](T_Mesh& m) { EXPECT_FALSE(m.WeldPoints(-1, 0, 0)); }},
    };
    for (const Case& c : cases) {
        c.call(mesh);
        EXPECT_EQ(Lines(), std::vector<std::string>{c.message});
        EXPECT_EQ(Describe(mesh), "0 1 2");
        EXPECT_EQ(mesh.GetNumPoints(), 3);
        EXPECT_EQ(ShapeEdges(mesh.GetShape(0)), (Edges{{0, 0}, {0, 1}}));
    }
}

// ---------------------------------------------------------------------------
// Deleting points and curves

TEST_F(VectorMeshEditTest, DeletingPoints)
{
    // Deleting a point renumbers the ids above it. A curve of two points cannot lose one: with
    // clean-up on nothing remains, and with it off the other point stays without a curve.
    struct Case {
        const char* name;
        bool cleanUp;
        int count; // points on one open curve
        int del;
        const char* curves;
        const char* xs;
    } cases[] = {
        {"middle of three", true, 3, 1, "0 1", "0 2"},
        {"first of three", true, 3, 0, "0 1", "1 2"},
        {"one of two, clean-up on", true, 2, 0, "", ""},
        {"one of two, clean-up off", false, 2, 1, "", "0"},
    };
    for (const Case& c : cases) {
        T_Mesh mesh;
        mesh.EnableCleanUp(c.cleanUp);
        if (c.count == 2)
            BuildCurve(mesh, {{0, 0}, {1, 0}});
        else
            BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
        mesh.DeletePoint(c.del);
        EXPECT_EQ(Describe(mesh), c.curves) << c.name;
        EXPECT_EQ(Xs(mesh), c.xs) << c.name;
        EXPECT_EQ(CheckMesh(mesh, c.cleanUp), "") << c.name;
    }
}

TEST_F(VectorMeshEditTest, DeletingAPointRenumbersEverything)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}); // 0-3
    BuildCurve(mesh, {{0, 5}, {1, 5}, {2, 5}});         // 4-6
    T_Shape* s = AddShapeWithEdges(mesh, {{0, 0}, {0, 1}, {0, 2}, {1, 1}});
    mesh.SelectNone();
    for (int id : {0, 2, 3, 5})
        mesh.GetPoint(id)->fSelected = true;
    mesh.AddGroup("g");

    // Point 1 sits between segments 0 and 1 of curve 0, so deleting it merges them into one
    // segment 0. Edges (0,0) and (0,1) collapse into (0,0), and (0,2) becomes (0,1). Group ids
    // above 1 drop by one, so 0 2 3 5 becomes 0 1 2 4.
    mesh.DeletePoint(1);
    EXPECT_EQ(Describe(mesh), "0 1 2 | 3 4 5");
    EXPECT_EQ(ShapeEdges(s), (Edges{{0, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(GroupIDs(mesh.GetGroup(0)), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(CheckMesh(mesh, true), "");

    // The last point: the edges on the last segment go.
    mesh.DeletePoint(2);
    EXPECT_EQ(Describe(mesh), "0 1 | 2 3 4");
    EXPECT_EQ(ShapeEdges(s), (Edges{{0, 0}, {1, 1}}));
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorMeshEditTest, DeletingACurve)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}});         // 0-1
    BuildCurve(mesh, {{0, 5}, {1, 5}, {2, 5}}); // 2-4
    BuildCurve(mesh, {{0, 9}, {1, 9}});         // 5-6
    AddShapeWithEdges(mesh, {{0, 0}, {1, 0}}, false);
    T_Shape* kept = AddShapeWithEdges(mesh, {{1, 0}, {1, 1}, {2, 0}});
    AddShapeWithEdges(mesh, {{0, 0}, {2, 0}});
    // Shape 0 is deleted first. Of the remaining two, the one with an edge on curve 0 goes with
    // the curve, and the other's curve ids drop by one, so (1,0) becomes (0,0).
    mesh.DeleteShape(0);
    mesh.DeleteCurve(0);
    EXPECT_EQ(Describe(mesh), "2 3 4 | 5 6");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(ShapeEdges(kept), (Edges{{0, 0}, {0, 1}, {1, 0}}));
    // No clean-up: the curve's points stay without curves.
    EXPECT_EQ(mesh.GetNumPoints(), 7);
    EXPECT_EQ(mesh.GetPoint(0)->GetNumCurves(), 0);
    EXPECT_EQ(CheckMesh(mesh), "");
    // DeleteCurve leaves its points for CleanUp, which removes points 0 and 1 and moves the other
    // ids down by two.
    mesh.CleanUp();
    EXPECT_EQ(Describe(mesh), "0 1 2 | 3 4");
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

// ---------------------------------------------------------------------------
// Deleting single segments

TEST_F(VectorMeshEditTest, DeletingSegments)
{
    // Removing a loop's closing segment just opens the loop. Removing any other loop segment
    // reopens the loop right after the cut, so segment 1 of 0 1 2 3 gives 2 3 0 1. On an open
    // curve, an inner segment splits the curve in two, an end segment drops the end point, and
    // removing the only segment leaves nothing. Slot 3 of a four-point open curve changes nothing
    // and logs no message.
    struct Case {
        const char* name;
        int count;
        bool closed;
        int seg;
        const char* curves; // point ids are those after the clean-up
        const char* xs;
    } cases[] = {
        {"closing segment of a loop", 4, true, 3, "0 1 2 3", "0 1 2 3"},
        {"segment 1 of a loop of 4", 4, true, 1, "2 3 0 1", "0 1 2 3"},
        {"segment 2 of an open curve of 6", 6, false, 2, "0 1 2 | 3 4 5", "0 1 2 3 4 5"},
        {"last segment of an open curve", 4, false, 2, "0 1 2", "0 1 2"},
        {"first segment of an open curve", 4, false, 0, "0 1 2", "1 2 3"},
        {"the only segment", 2, false, 0, "", ""},
        {"flag slot of an open curve", 4, false, 3, "0 1 2 3", "0 1 2 3"},
    };
    for (const Case& c : cases) {
        T_Mesh mesh;
        // The curve is built from two points and extended by appends, so any count works; fClosed
        // is then set directly.
        BuildCurve(mesh, {{0, 0}, {1, 0}});
        for (int i = 2; i < c.count; i++)
            mesh.AppendPoint(KW_Vector2(static_cast<float>(i), 0), 0);
        mesh.GetCurve(0)->fClosed = c.closed;
        mesh.DeleteEdge(0, c.seg, 0);
        EXPECT_EQ(Describe(mesh), c.curves) << c.name;
        EXPECT_EQ(Xs(mesh), c.xs) << c.name;
        EXPECT_EQ(CheckMesh(mesh, true), "") << c.name;
        EXPECT_TRUE(Lines().empty()) << c.name;
    }
}

TEST_F(VectorMeshEditTest, DeletingSegmentsDropsTheShapesOnThem)
{
    // Opening a loop keeps the shapes that do not use its closing segment.
    T_Mesh loop;
    BuildCurve(loop, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    AddShapeWithEdges(loop, {{0, 0}, {0, 3}});
    T_Shape* kept = AddShapeWithEdges(loop, {{0, 0}, {0, 1}, {0, 2}});
    // Only the shape with an edge on segment 3 goes. The kept shape's edge numbers are unchanged
    // because the opened curve keeps its order.
    loop.DeleteEdge(0, 3, 0);
    ASSERT_EQ(loop.GetNumShapes(), 1);
    EXPECT_EQ(loop.GetShape(0), kept);
    EXPECT_EQ(ShapeEdges(kept), (Edges{{0, 0}, {0, 1}, {0, 2}}));

    // Any other segment renumbers the curve: every shape on it goes, shapes
    // on other curves stay and follow the curve ids.
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    BuildCurve(mesh, {{0, 5}, {1, 5}, {2, 5}});
    AddShapeWithEdges(mesh, {{0, 3}, {1, 0}});
    T_Shape* other = AddShapeWithEdges(mesh, {{1, 0}, {1, 1}});
    // Cutting segment 1 leaves 0 1 in curve 0 and makes 2 3 4 a new curve after the others. The
    // shape on curve 0 goes, while the one on curve 1 keeps (1,0) and (1,1).
    mesh.DeleteEdge(0, 1, 0);
    EXPECT_EQ(Describe(mesh), "0 1 | 5 6 7 | 2 3 4");
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(ShapeEdges(other), (Edges{{1, 0}, {1, 1}}));
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorMeshEditTest, SplitCurveTakesTheCurvatureOfTheFrame)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    T_Curve* c = mesh.GetCurve(0);
    // Curvature 0.8 on point 4 at frame 6 and segment 3 switched off both fall in the tail after
    // the cut at segment 2, as the tail's point 1 and its segment 0.
    c->SetCurvature(4, 0.8f, 6);
    c->SetSegmentOn(3, false);
    mesh.DeleteEdge(0, 2, 6);
    ASSERT_EQ(Describe(mesh), "0 1 2 | 3 4 5");
    T_Curve* tail = mesh.GetCurve(1);
    EXPECT_FALSE(tail->fClosed);
    EXPECT_FALSE(tail->IsSegmentOn(0));
    EXPECT_TRUE(tail->IsSegmentOn(1));
    EXPECT_FLOAT_EQ(tail->GetCurvature(1, 6), 0.8f);
    EXPECT_FLOAT_EQ(tail->GetCurvature(0, 6), 0.3f);
    // A fresh channel keeps its key at frame 0.
    EXPECT_EQ(tail->CurvatureChannel(1)->CountKeys(), 2);
    EXPECT_EQ(c->GetNumPoints(), 3);
}

TEST_F(VectorMeshEditTest, CleanUpOffKeepsCutOffPointsUntilSwitchedOn)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    // With clean-up off, the point cut off by deleting the last segment stays without a curve.
    // Switching clean-up on runs it at once.
    mesh.EnableCleanUp(false);
    mesh.DeleteEdge(0, 1, 0);
    EXPECT_EQ(Describe(mesh), "0 1");
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_EQ(mesh.GetPoint(2)->GetNumCurves(), 0);
    EXPECT_EQ(CheckMesh(mesh), "");
    mesh.EnableCleanUp(true);
    EXPECT_EQ(mesh.GetNumPoints(), 2);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

// ---------------------------------------------------------------------------
// Welding

TEST_F(VectorMeshEditTest, WeldingClosesJoinsAndMakesJunctions)
{
    // WeldPoints(a, b) removes a and keeps b at b's position, and the ids above a move down, as xs
    // shows. Welding the two ends of one curve closes it. An end onto another curve's end joins
    // both into one curve, placed last. An end onto an inner point, or the reverse, makes the
    // curves share a point. A two-point curve cannot close, and a point cannot weld to itself:
    // both return false and change nothing.
    struct Case {
        const char* name;
        int a, b;
        bool result;
        const char* curves;
        const char* xs;
    } cases[] = {
        // Curves: 0-4 open along y = 0, 5-7 open along y = 5, 8-9 open.
        {"first onto last of one curve", 0, 4, true, "0 1 2 3c | 4 5 6 | 7 8", "1 2 3 4 0 1 2 8 9"},
        {"last onto first of one curve", 4, 0, true, "0 1 2 3c | 4 5 6 | 7 8", "0 1 2 3 0 1 2 8 9"},
        {"ends of a three-point curve", 7, 5, true, "0 1 2 3 4 | 5 6c | 7 8", "0 1 2 3 4 0 1 8 9"},
        {"end onto end of another curve", 7, 4, true, "7 8 | 0 1 2 3 4 6 5", "0 1 2 3 4 0 1 8 9"},
        {"end onto an inner point", 5, 2, true, "0 1 2 3 4 | 2 5 6 | 7 8", "0 1 2 3 4 1 2 8 9"},
        {"inner point onto an end", 6, 0, true, "0 1 2 3 4 | 5 0 6 | 7 8", "0 1 2 3 4 0 2 8 9"},
        {"ends of a two-point curve", 8, 9, false, "0 1 2 3 4 | 5 6 7 | 8 9", "0 1 2 3 4 0 1 2 8 9"},
        {"a point onto itself", 3, 3, false, "0 1 2 3 4 | 5 6 7 | 8 9", "0 1 2 3 4 0 1 2 8 9"},
    };
    for (const Case& c : cases) {
        T_Mesh mesh;
        BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
        BuildCurve(mesh, {{0, 5}, {1, 5}, {2, 5}});
        BuildCurve(mesh, {{8, 9}, {9, 9}});
        EXPECT_EQ(mesh.WeldPoints(c.a, c.b, 0), c.result) << c.name;
        EXPECT_EQ(Describe(mesh), c.curves) << c.name;
        EXPECT_EQ(Xs(mesh), c.xs) << c.name;
        EXPECT_EQ(CheckMesh(mesh, true), "") << c.name;
        EXPECT_TRUE(Lines().empty()) << c.name;
    }
}

TEST_F(VectorMeshEditTest, ClosingWeldKeepsEveryShapeEdge)
{
    // Welding the first point onto the last: the first segment becomes the
    // closing one. Welding the last onto the first keeps the last segment as
    // the closing one.
    struct Case {
        int a, b;
        Edges expected;
    } cases[] = {
        {0, 4, {{0, 3}, {0, 0}, {0, 1}, {0, 2}}},
        {4, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    };
    for (const Case& c : cases) {
        T_Mesh mesh;
        BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}});
        T_Shape* s = AddShapeWithEdges(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
        ASSERT_TRUE(mesh.WeldPoints(c.a, c.b, 0));
        EXPECT_EQ(Describe(mesh), "0 1 2 3c");
        // Welding 0 onto 4 removes point 0, so old segment 0 (0 to 1) becomes closing segment 3
        // and the other segments drop by one. Welding 4 onto 0 removes point 4 and leaves every
        // number as it was.
        EXPECT_EQ(ShapeEdges(s), c.expected) << c.a;
        EXPECT_EQ(mesh.GetCurve(0)->GetNumSegments(), 4);
        EXPECT_EQ(CheckMesh(mesh, true), "");
    }
}

TEST_F(VectorMeshEditTest, JoiningWeldMovesShapeEdgesToTheNewCurve)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}); // A: 0 1 2, a = 2 is its last
    BuildCurve(mesh, {{2, 0}, {3, 1}, {4, 1}}); // B: 3 4 5, b = 3 is its first
    T_Shape* s = AddShapeWithEdges(mesh, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    // Curvature is set on A's middle point and on B's far end, so the checks below can follow
    // where they land in the joined curve.
    mesh.GetCurve(0)->SetCurvature(1, 0.001f, 0);
    mesh.GetCurve(1)->SetCurvature(2, 0.7f, 0);
    ASSERT_TRUE(mesh.WeldPoints(2, 3, 0));
    // B backwards from its far end to b, then A away from a.
    EXPECT_EQ(Describe(mesh), "4 3 2 1 0");
    EXPECT_EQ(Xs(mesh), "0 1 2 3 4");
    // The joined curve runs backwards through both halves: A's segments 0 and 1 become 3 and 2,
    // and B's segments 0 and 1 become 1 and 0.
    EXPECT_EQ(ShapeEdges(s), (Edges{{0, 3}, {0, 2}, {0, 1}, {0, 0}}));
    T_Curve* joined = mesh.GetCurve(0);
    EXPECT_FLOAT_EQ(joined->GetCurvature(0, 0), 0.7f);
    EXPECT_FLOAT_EQ(joined->GetCurvature(3, 0), 0.001f);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(joined->CurvatureChannel(k)->CountKeys(), 1);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorMeshEditTest, JoiningWeldAtALaterFrame)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}}); // A: 0 1
    BuildCurve(mesh, {{5, 0}, {4, 0}}); // B: 2 3
    mesh.GetCurve(1)->SetCurvature(0, 0.9f, 8);
    // At frame 8 the joined curve is B's points 2 3 followed by A's point 1, renumbered to 1 2 0
    // once point 0 is removed. The curvature set on B's point 2 stays on the first point, and
    // every channel ends with one key at frame 8.
    ASSERT_TRUE(mesh.WeldPoints(0, 3, 8)); // a first of A, b last of B
    EXPECT_EQ(Describe(mesh), "1 2 0");
    T_Curve* joined = mesh.GetCurve(0);
    EXPECT_FLOAT_EQ(joined->GetCurvature(0, 8), 0.9f);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(joined->CurvatureChannel(k)->CountKeys(), 1);
        EXPECT_EQ(joined->CurvatureChannel(k)->GetKeyWhen(0), 8);
    }
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

// ---------------------------------------------------------------------------
// Clean-up

TEST_F(VectorMeshEditTest, CleanUpPasses)
{
    T_Mesh mesh;
    mesh.EnableCleanUp(false);
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}); // 0-2, stays
    BuildCurve(mesh, {{0, 5}, {1, 5}});         // 3-4, deleted below
    mesh.AddCurve();                            // an empty curve
    mesh.DeleteCurve(1);                        // points 3 and 4 lose their curve
    AddShapeWithEdges(mesh, {{0, 0}}, true);    // fill with one edge: goes
    T_Shape* outline = AddShapeWithEdges(mesh, {{0, 0}}, false);
    AddShapeWithEdges(mesh, {}, false); // no edge: goes
    T_Shape* fill = AddShapeWithEdges(mesh, {{0, 0}, {0, 1}}, true);
    mesh.SelectNone();
    mesh.GetPoint(1)->fSelected = true;
    mesh.AddGroup("good");
    mesh.GetPoint(4)->fSelected = true;
    mesh.AddGroup("stale"); // holds 1 and 4
    mesh.SelectAll();
    mesh.AddGroup("all");

    mesh.CleanUp(); // off: nothing happens
    EXPECT_EQ(mesh.GetNumCurves(), 2);
    EXPECT_EQ(mesh.GetNumShapes(), 4);

    // Switching clean-up on runs every pass. Points 3 and 4 and the empty curve go, as do the fill
    // with a single edge and the shape with no edges. The outline with one edge and the fill with
    // two edges stay.
    mesh.EnableCleanUp(true);
    EXPECT_EQ(Describe(mesh), "0 1 2");
    ASSERT_EQ(mesh.GetNumShapes(), 2);
    EXPECT_EQ(mesh.GetShape(0), outline);
    EXPECT_EQ(mesh.GetShape(1), fill);
    // Deleting points 3 and 4 renumbered the groups, so none is stale.
    ASSERT_EQ(mesh.GetNumGroups(), 3);
    EXPECT_EQ(GroupIDs(mesh.GetGroup(1)), (std::vector<int>{1}));
    EXPECT_EQ(GroupIDs(mesh.GetGroup(2)), (std::vector<int>{0, 1, 2}));

    // A group that names a missing point goes.
    mesh.GetGroup(0)->AddPoint(12);
    mesh.CleanUp();
    EXPECT_EQ(mesh.GetNumGroups(), 2);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

// ---------------------------------------------------------------------------
// Sequences: the mesh stays consistent after every edit

TEST_F(VectorMeshEditTest, ScriptedSequenceStaysConsistent)
{
    T_Mesh mesh;
    // Every step edits the same mesh and names the curves expected afterwards, so each step starts
    // from the state the previous one left.
    struct Step {
        const char* name;
        std::function<void(T_Mesh&)> edit;
        const char* curves;
    } steps[] = {
        {"lone point", [](T_Mesh& m) { m.AddLonePoint(KW_Vector2(0, 0), 0); }, ""},
        {"append", [](T_Mesh& m) { m.AppendPoint(KW_Vector2(1, 0), 0); }, "0 1"},
        {"append", [](T_Mesh& m) { m.AppendPoint(KW_Vector2(2, 0), 0); }, "0 1 2"},
        {"append", [](T_Mesh& m) { m.AppendPoint(KW_Vector2(2, 2), 0); }, "0 1 2 3"},
        {"close by welding",
         [](T_Mesh& m) {
             // Point 5 is appended on top of point 0, and welding it onto 0 closes the loop.
             m.AppendPoint(KW_Vector2(0, 2), 0);
             m.AppendPoint(KW_Vector2(0, 0), 0);
             EXPECT_TRUE(m.WeldPoints(5, 0, 0));
         },
         "0 1 2 3 4c"},
        {"fill shape",
         [](T_Mesh& m) {
             AddShapeWithEdges(m, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}});
         },
         "0 1 2 3 4c"},
        {"group",
         [](T_Mesh& m) {
             m.SelectNone();
             m.GetPoint(1)->fSelected = true;
             m.GetPoint(2)->fSelected = true;
             m.AddGroup("arm");
         },
         "0 1 2 3 4c"},
        {"insert into segment", [](T_Mesh& m) { m.AddPoint(KW_Vector2(1.5f, 0), 0, 1, 0); }, "0 1 5 2 3 4c"},
        {"tail from a corner",
         [](T_Mesh& m) {
             // This starts a new two-point curve at (3,3), then moves its second point away from
             // the first.
             KW_Vector2 p(3, 3);
             m.AddPoint(p, -1, 0);
             m.GetPoint(7)->SetPos(KW_Vector2(4, 4), 0);
         },
         "0 1 5 2 3 4c | 6 7"},
        {"weld tail onto the loop", [](T_Mesh& m) { EXPECT_TRUE(m.WeldPoints(6, 3, 0)); },
         "0 1 5 2 3 4c | 3 6"},
        {"draw on from the tail",
         [](T_Mesh& m) {
             KW_Vector2 p(5, 5);
             m.AddPoint(p, 6, 0);
         },
         "0 1 5 2 3 4c | 3 6 7"},
        {"second shape",
         [](T_Mesh& m) {
             AddShapeWithEdges(m, {{1, 0}, {1, 1}}, false);
         },
         "0 1 5 2 3 4c | 3 6 7"},
        {"delete the junction", [](T_Mesh& m) { m.DeletePoint(3); }, "0 1 4 2 3c | 5 6"},
        {"open the loop", [](T_Mesh& m) { m.DeleteEdge(0, 1, 0); }, "4 2 3 0 1 | 5 6"},
        {"split it", [](T_Mesh& m) { m.DeleteEdge(0, 1, 0); }, "4 2 | 5 6 | 3 0 1"},
        {"join two ends", [](T_Mesh& m) { EXPECT_TRUE(m.WeldPoints(2, 3, 0)); }, "4 5 | 1 0 2 3"},
        {"cut the first segment", [](T_Mesh& m) { m.DeleteEdge(1, 0, 0); }, "3 4 | 0 1 2"},
        {"delete a curve", [](T_Mesh& m) { m.DeleteCurve(0); }, "0 1 2"},
        {"clean up", [](T_Mesh& m) { m.CleanUp(); }, "0 1 2"},
        {"delete the rest",
         [](T_Mesh& m) {
             // Deleting point 1 leaves two points. Deleting point 0 then leaves one, and clean-up
             // removes the curve and that last point.
             m.DeletePoint(1);
             m.DeletePoint(0);
         },
         ""},
    };
    for (const Step& s : steps) {
        s.edit(mesh);
        EXPECT_EQ(Describe(mesh), s.curves) << s.name;
        // Points without a curve are allowed only after DeleteCurve; the CleanUp step that follows
        // removes them.
        bool cleaned = std::string(s.name) != "delete a curve";
        EXPECT_EQ(CheckMesh(mesh, cleaned), "") << s.name;
    }
    // By the end, the deletions and clean-up have removed every point, shape and group, and no
    // out-of-range message was logged.
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumShapes(), 0);
    EXPECT_EQ(mesh.GetNumGroups(), 0);
    EXPECT_TRUE(Lines().empty());
}

// Ids read from a file are used as they stand: a curve naming missing points
// and a point naming a missing curve must not crash any edit or query.
TEST_F(VectorMeshEditTest, WrongIdsFromFilesDoNotCrash)
{
    // The record lists point ids 0, 7, -3 and 2, each followed by the same keyed block; 7 and -3
    // name no point of the three-point mesh.
    const std::string key = "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0.3\n]\n";
    const std::string record =
        "4 true\n0 true\n" + key + "7 true\n" + key + "-3 true\n" + key + "2 true\n" + key;
    // Each of the twelve rounds uses a fresh mesh. The same queries run first, then the switch
    // picks one edit by round number, and CleanUp runs last.
    for (int round = 0; round < 12; round++) {
        T_Mesh mesh;
        BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 1}});
        T_Curve* bad = mesh.AddCurve();
        KW_MemStream in;
        in.OpenRead(record.data(), static_cast<int32_t>(record.size()));
        ASSERT_TRUE(bad->Read(&in, 0));
        mesh.GetPoint(1)->GrowCurveList(1); // a reference (-1, -1)
        AddShapeWithEdges(mesh, {{1, 0}, {1, 1}, {1, 3}, {9, 0}});
        KW_Vector2 out[4];
        for (int seg = 0; seg < 4; seg++)
            bad->GetControlPoints(seg, out);
        mesh.FlagDanglingPoints(round % 2 == 0);
        mesh.SelectConnected();
        mesh.ArePointsAdjacent(0, 2);
        mesh.GetPoint(0)->IsEndpoint();
        KW_Vector2 pos(3, 3);
        switch (round) {
        case 0:
            mesh.DeleteEdge(1, 1, 0);
            break;
        case 1:
            mesh.DeleteEdge(1, 3, 0);
            break;
        case 2:
            mesh.DeleteEdge(1, 0, 0);
            break;
        case 3:
            mesh.DeleteCurve(1);
            break;
        case 4:
            mesh.AddPoint(KW_Vector2(1, 1), 1, 1, 0);
            break;
        case 5:
            mesh.AddPoint(pos, 2, 0);
            break;
        case 6:
            mesh.WeldPoints(0, 2, 0);
            break;
        case 7:
            mesh.WeldPoints(1, 0, 0);
            break;
        case 8:
            mesh.DeletePoint(1);
            break;
        case 9:
            mesh.DeletePoint(0);
            break;
        case 10:
            bad->fClosed = true;
            mesh.DeleteEdge(1, 1, 0);
            break;
        default:
            mesh.GetPoint(2)->SetCurvature(0.5f, 0);
            // Dump prints to stdout; the output is captured and discarded, so the round only
            // checks that the call returns.
            testing::internal::CaptureStdout();
            mesh.Dump();
            testing::internal::GetCapturedStdout();
            break;
        }
        mesh.CleanUp();
    }
}

// Random edits with ids in and out of range, as scripts can send them: the
// mesh stays consistent and nothing crashes.
TEST_F(VectorMeshEditTest, RandomEditsKeepTheMeshConsistent)
{
    // The seed is fixed, so the same sequence of edits, and any failing step, repeats on every
    // run.
    std::mt19937 rng(20240611);
    // Ids run from -2 to count + 1, two below and two above the valid range, so many calls carry
    // out-of-range ids.
    auto pick = [&rng](int count) {
        std::uniform_int_distribution<int> d(-2, count + 1);
        return d(rng);
    };
    auto coord = [&rng]() {
        std::uniform_real_distribution<float> d(-10.0f, 10.0f);
        return d(rng);
    };

    T_Mesh mesh;
    for (int step = 0; step < 4000; step++) {
        std::uniform_int_distribution<int> op(0, 15);
        int kind = op(rng);
        // Frames cycle through 0, 4 and 8, so keys build up at several frames.
        int frame = (step % 3) * 4;
        int np = mesh.GetNumPoints();
        int nc = mesh.GetNumCurves();
        switch (kind) {
        case 0:
            mesh.AddLonePoint(KW_Vector2(coord(), coord()), frame);
            break;
        case 1:
        case 2:
            mesh.AppendPoint(KW_Vector2(coord(), coord()), frame);
            break;
        case 3:
        case 4: {
            KW_Vector2 p(coord(), coord());
            // Every fourth step passes -1 and starts a new curve; on other steps the id may be any
            // point or out of range.
            int id = (step % 4 == 0) ? -1 : pick(np);
            mesh.AddPoint(p, id, frame);
            break;
        }
        case 5: {
            int c = pick(nc);
            // A segment is drawn only for a real curve; for an invalid curve id, 0 is passed.
            int seg = c >= 0 && c < nc ? pick(mesh.GetCurve(c)->GetNumPoints()) : 0;
            mesh.AddPoint(KW_Vector2(coord(), coord()), c, seg, frame);
            break;
        }
        case 6:
            mesh.DeletePoint(pick(np));
            break;
        case 7:
            // Curves are deleted only when the step number is a multiple of five, so most draws of
            // this kind do nothing.
            if (step % 5 == 0)
                mesh.DeleteCurve(pick(nc));
            break;
        case 8: {
            int c = pick(nc);
            int seg = c >= 0 && c < nc ? pick(mesh.GetCurve(c)->GetNumPoints()) : 0;
            mesh.DeleteEdge(c, seg, frame);
            break;
        }
        case 9:
        case 10:
            mesh.WeldPoints(pick(np), pick(np), frame);
            break;
        case 11:
            if (nc > 0) {
                // The shape gets edges on up to the first four segment slots of a random curve. It
                // has a fill on even steps and is an outline on odd steps.
                T_Shape* s = new T_Shape(frame);
                s->fHasFill = step % 2 == 0;
                int c = std::uniform_int_distribution<int>(0, nc - 1)(rng);
                int n = mesh.GetCurve(c)->GetNumPoints();
                for (int seg = 0; seg < n && seg < 4; seg++)
                    s->AddEdge(c, seg);
                mesh.AddShape(s);
            }
            break;
        case 12:
            mesh.SelectNone();
            for (int i = 0; i < np; i += 2)
                mesh.GetPoint(i)->fSelected = true;
            mesh.AddGroup(step % 2 ? "a" : "b");
            break;
        case 13:
            // Flips automatic clean-up, so the run moves between states with and without points
            // that have no curve.
            mesh.EnableCleanUp(!mesh.fAutoCleanUp);
            break;
        case 14:
            if (nc > 0 && mesh.GetCurve(nc - 1)->GetNumPoints() > 2)
                mesh.GetCurve(nc - 1)->fClosed = !mesh.GetCurve(nc - 1)->fClosed;
            break;
        default:
            mesh.FlagDanglingPoints(step % 2 == 0);
            mesh.SelectConnected();
            break;
        }
        std::string problems = CheckMesh(mesh);
        // ASSERT stops at the first inconsistent step and reports the step number and the kind of
        // edit.
        ASSERT_EQ(problems, "") << "step " << step << " kind " << kind;
        // Past 300 points the mesh is emptied and the lone-point flag is cleared by hand, so the
        // mesh stays near that size.
        if (mesh.GetNumPoints() > 300) {
            mesh.Empty();
            mesh.fLonePending = false;
        }
    }
    // Switching clean-up on at the end runs it on whatever state is left, and that state must be
    // consistent too.
    mesh.EnableCleanUp(true);
    EXPECT_EQ(CheckMesh(mesh), "");
}

} // namespace
