/*
 * Exercises T_Mesh's list handling and its queries through the MeshTest fixture, whose Lines()
 * returns and clears every message printed since the previous call. Each test builds curves with
 * BuildCurve, then checks counts, capacities, selection flags, shape order, groups, nearest-point
 * search, adjacency, dangling flags, interactive moves and the Dump text. Because Lines() drains
 * the capture, an empty result proves that nothing printed since the last drain. CheckMesh
 * confirms that point and curve references still agree after the operations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib_tavu/t_mesh.h"
#include "t_mesh_test_support.h"

namespace {

using namespace vector_mesh_test;

// Adds nothing to MeshTest: capture services are installed in SetUp and restored in TearDown for
// every test.
class VectorMeshListTest : public MeshTest {};

// The point selection flags indexed by point id, so they can be compared with a literal vector.
std::vector<bool> Selection(T_Mesh& mesh)
{
    std::vector<bool> s;
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        s.push_back(mesh.GetPoint(i)->fSelected);
    return s;
}

// SelectNone runs first, so exactly the listed ids end up selected. Each id must exist, because
// GetPoint returns null for an out-of-range id and the result is dereferenced.
void SelectOnly(T_Mesh& mesh, std::initializer_list<int> ids)
{
    mesh.SelectNone();
    for (int id : ids)
        mesh.GetPoint(id)->fSelected = true;
}

// Shape names in id order, which is the order that RaiseShape and LowerShape rearrange.
std::vector<std::string> ShapeNames(T_Mesh& mesh)
{
    std::vector<std::string> names;
    for (int i = 0; i < mesh.GetNumShapes(); i++)
        names.push_back(mesh.GetShape(i)->fName.Text());
    return names;
}

// Returns the shape so a test can inspect it after AddShape sets its mesh. With autoNaming on, an
// empty name is replaced on adding.
T_Shape* NamedShape(T_Mesh& mesh, const char* name)
{
    T_Shape* s = new T_Shape(0);
    s->fName.Set(name);
    mesh.AddShape(s);
    return s;
}

TEST_F(VectorMeshListTest, NewMeshAndEmpty)
{
    // A fresh mesh starts with clean-up on, no lone point pending and capacities of 16 points and
    // 2 curves, shapes and groups.
    T_Mesh mesh;
    EXPECT_TRUE(mesh.fAutoCleanUp);
    EXPECT_FALSE(mesh.fLonePending);
    EXPECT_EQ(mesh.PointCapacity(), 16);
    EXPECT_EQ(mesh.CurveCapacity(), 2);
    EXPECT_EQ(mesh.ShapeCapacity(), 2);
    EXPECT_EQ(mesh.GroupCapacity(), 2);

    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    NamedShape(mesh, "a");
    mesh.SelectAll();
    mesh.AddGroup("g");
    mesh.AddLonePoint(KW_Vector2(4, 4), 0);
    // Clean-up is switched off before Empty, to show that Empty keeps that setting rather than
    // resetting it.
    mesh.EnableCleanUp(false);
    mesh.Empty();
    // Empty drops every list's entries but keeps the grown point capacity and leaves a lone point
    // pending.
    EXPECT_EQ(mesh.GetNumPoints() + mesh.GetNumCurves() + mesh.GetNumShapes() + mesh.GetNumGroups(), 0);
    EXPECT_EQ(mesh.PointCapacity(), 16);
    EXPECT_FALSE(mesh.fAutoCleanUp);
    EXPECT_TRUE(mesh.fLonePending);
}

TEST_F(VectorMeshListTest, PointListGrowsBeforeItIsFull)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}});
    for (int i = 2; i < 13; i++)
        mesh.AppendPoint(KW_Vector2(static_cast<float>(i), 0), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 13);
    EXPECT_EQ(mesh.PointCapacity(), 16);
    // 13 exceeds 16 - 4: the next point doubles the list first.
    mesh.AppendPoint(KW_Vector2(13, 0), 0);
    EXPECT_EQ(mesh.PointCapacity(), 32);

    // The curve list grows from 2 to 4 on the third curve. The two added curves hold no points.
    mesh.AddCurve();
    mesh.AddCurve();
    EXPECT_EQ(mesh.CurveCapacity(), 4);
    // The call runs a clean-up even though auto clean-up was already on: the two empty curves are
    // removed, leaving only the built curve.
    mesh.EnableCleanUp(true);
    EXPECT_EQ(mesh.GetNumCurves(), 1);
}

TEST_F(VectorMeshListTest, CapacitySettersKeepEntries)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}});
    // Capacities are set to the exact value asked for, not rounded to a power of two.
    mesh.SetPointCapacity(40);
    EXPECT_EQ(mesh.PointCapacity(), 40);
    mesh.SetCurveCapacity(9);
    mesh.SetShapeCapacity(5);
    mesh.SetGroupCapacity(7);
    EXPECT_EQ(mesh.CurveCapacity(), 9);
    EXPECT_EQ(mesh.ShapeCapacity(), 5);
    EXPECT_EQ(mesh.GroupCapacity(), 7);
    // Below the count: refused, nothing is lost.
    mesh.SetPointCapacity(1);
    mesh.SetCurveCapacity(0);
    EXPECT_EQ(mesh.PointCapacity(), 40);
    EXPECT_EQ(mesh.CurveCapacity(), 9);
    // Refused shrinks leave a mesh with no dangling references and nothing the clean-up would
    // remove.
    EXPECT_EQ(CheckMesh(mesh, true), "");
    // A list shrunk to exactly its count still grows.
    mesh.SetShapeCapacity(0);
    NamedShape(mesh, "x");
    EXPECT_EQ(mesh.GetNumShapes(), 1);
}

TEST_F(VectorMeshListTest, LookupsByObject)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}});
    T_Shape* s = NamedShape(mesh, "s");
    // Built on its own and never added, so no mesh lookup finds it.
    T_Point outsider(0);
    EXPECT_EQ(mesh.GetPointID(mesh.GetPoint(1)), 1);
    EXPECT_EQ(mesh.GetPointID(&outsider), -1);
    EXPECT_EQ(mesh.GetPointID(nullptr), -1);
    EXPECT_EQ(mesh.GetCurveID(mesh.GetCurve(0)), 0);
    EXPECT_EQ(mesh.GetShapeID(s), 0);
    EXPECT_EQ(mesh.GetGroupID(nullptr), -1);
    EXPECT_EQ(s->fMesh, &mesh);
    // Failed object lookups return -1 silently, unlike the index checks below.
    EXPECT_TRUE(Lines().empty());
}

// Every script-facing index check prints its message and changes nothing.
TEST_F(VectorMeshListTest, OutOfRangeIndexesAreRefused)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    NamedShape(mesh, "a");
    NamedShape(mesh, "b");
    mesh.SelectAll();
    mesh.AddGroup("g");
    // The mesh must be consistent before the refused calls, so that any later change could be
    // blamed on them.
    const std::string before = CheckMesh(mesh);
    ASSERT_EQ(before, "");

    // Captureless lambdas convert to plain function pointers, which lets each case pair a call
    // with the one message it must print.
    struct Case {
        const char* message;
        void (*call)(T_Mesh&);
    } cases[] = {
        {"T_Mesh:Point - out of range", [](T_Mesh& m) { EXPECT_EQ(m.GetPoint(3), nullptr); }},
        {"T_Mesh:Point - out of range", [](T_Mesh& m) { EXPECT_EQ(m.GetPoint(-1), nullptr); }},
        {"T_Mesh:Curve - out of range", [](T_Mesh& m) { EXPECT_EQ(m.GetCurve(1), nullptr); }},
        {"T_Mesh:Shape - out of range", [](T_Mesh& m) { EXPECT_EQ(m.GetShape(2), nullptr); }},
        {"T_Mesh:Group - out of range", [](T_Mesh& m) { EXPECT_EQ(m.GetGroup(1), nullptr); }},
        {"T_Mesh:SelectGroup - out of range", [](T_Mesh& m) { m.SelectGroup(1); }},
        {"T_Mesh:DeleteGroup - out of range", [](T_Mesh& m) { m.DeleteGroup(-1); }},
        {"T_Mesh:DeleteShape - out of range", [](T_Mesh& m) { m.DeleteShape(2); }},
        {"T_Mesh:RaiseShape - out of range", [](T_Mesh& m) { m.RaiseShape(-1, true); }},
        {"T_Mesh:LowerShape - out of range", [](T_Mesh& m) { m.LowerShape(5, false); }},
        {"T_Mesh:ArePointsAdjacent - out of range",
         [](T_Mesh& m) { EXPECT_FALSE(m.ArePointsAdjacent(0, 3)); }},
        {"T_Mesh:ArePointsAdjacent - out of range",
         [](T_Mesh& m) { EXPECT_FALSE(m.ArePointsAdjacent(-1, 0)); }},
    };
    for (const Case& c : cases) {
        c.call(mesh);
        // Exactly one line per call. Draining it here leaves the capture empty for the next case.
        EXPECT_EQ(Lines(), std::vector<std::string>{c.message});
    }
    // After all twelve refusals, the points, shapes, groups and shape order are unchanged.
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_EQ(mesh.GetNumShapes(), 2);
    EXPECT_EQ(mesh.GetNumGroups(), 1);
    EXPECT_EQ(ShapeNames(mesh), (std::vector<std::string>{"a", "b"}));
}

TEST_F(VectorMeshListTest, SelectionOperations)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    T_Shape* s = NamedShape(mesh, "s");
    // The shape is selected beforehand, so the later checks show that SelectAll leaves it selected
    // and SelectNone clears it.
    s->fSelected = true;
    mesh.SelectAll();
    EXPECT_EQ(Selection(mesh), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(s->fSelected);
    mesh.GetPoint(1)->fSelected = false;
    // Only point flags are checked: {true, false, true} becomes {false, true, false}.
    mesh.SelectInverse();
    EXPECT_EQ(Selection(mesh), (std::vector<bool>{false, true, false}));
    mesh.SelectNone();
    EXPECT_EQ(Selection(mesh), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(s->fSelected);
}

TEST_F(VectorMeshListTest, SelectConnectedSpreadsThroughJunctions)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}}); // 0-2
    BuildCurve(mesh, {{1, 1}, {1, 2}, {1, 3}}); // 3-5
    BuildCurve(mesh, {{9, 9}, {8, 8}});         // 6-7, not connected
    // Curve 1's first point is welded onto inner point 1: a junction.
    ASSERT_TRUE(mesh.WeldPoints(3, 1, 0)); // curves 0 1 2, 1 3 4 and 5 6
    // Curve 0 comes before the curve holding the selected point: a second
    // pass reaches it through the junction.
    SelectOnly(mesh, {3});
    mesh.SelectConnected();
    // Points 5 and 6 form the curve that is not welded to the others, so they stay unselected.
    EXPECT_EQ(Selection(mesh), (std::vector<bool>{true, true, true, true, true, false, false}));
}

TEST_F(VectorMeshListTest, GroupsAddSelectAndDelete)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});

    // No selected point: no group (but room is made).
    mesh.SelectNone();
    mesh.AddGroup("none");
    EXPECT_EQ(mesh.GetNumGroups(), 0);

    SelectOnly(mesh, {3, 1});
    // The surrounding quotes are stripped from the stored name, as GroupName shows below.
    mesh.AddGroup("\"arm\"");
    SelectOnly(mesh, {0});
    mesh.AddGroup("leg");
    ASSERT_EQ(mesh.GetNumGroups(), 2);
    T_PointGroup* arm = mesh.GetGroup(0);
    EXPECT_STREQ(arm->GroupName(), "arm");
    EXPECT_EQ(arm->fMesh, &mesh);
    ASSERT_EQ(arm->GetNumPoints(), 2);
    // Ids come out ascending although they were listed as 3, 1: the group is built from the
    // selection flags, not from the order of selection.
    EXPECT_EQ(arm->PointID(0), 1);
    EXPECT_EQ(arm->PointID(1), 3);

    // The same name replaces the group in place.
    SelectOnly(mesh, {2});
    // Replacement keeps index 0 and drops the old members: only point 2 remains.
    mesh.AddGroup("arm");
    ASSERT_EQ(mesh.GetNumGroups(), 2);
    EXPECT_STREQ(mesh.GetGroup(0)->GroupName(), "arm");
    EXPECT_EQ(mesh.GetGroup(0)->GetNumPoints(), 1);
    EXPECT_EQ(mesh.GetGroup(0)->PointID(0), 2);

    // Selecting a group adds to the selection.
    SelectOnly(mesh, {3});
    mesh.SelectGroup("leg");
    EXPECT_EQ(Selection(mesh), (std::vector<bool>{true, false, false, true}));
    // Neither this miss nor the earlier empty AddGroup prints anything: the first drain, below,
    // holds a single line.
    mesh.SelectGroup("Leg"); // names compare exactly
    mesh.SelectGroup(0);
    EXPECT_EQ(Selection(mesh), (std::vector<bool>{true, false, true, true}));

    // A stored id that no longer exists is skipped.
    mesh.GetGroup(1)->AddPoint(40);
    mesh.SelectNone();
    mesh.SelectGroup(1);
    EXPECT_EQ(Selection(mesh), (std::vector<bool>{true, false, false, false}));
    // Member 1 is the stale id 40, so the mesh's own range check prints. Member 2 lies past the
    // group's count, so the group's check prints instead.
    EXPECT_EQ(mesh.GetGroup(1)->GetPoint(1), nullptr);
    EXPECT_EQ(Lines(), std::vector<std::string>{"T_Mesh:Point - out of range"});
    EXPECT_EQ(mesh.GetGroup(1)->GetPoint(2), nullptr);
    EXPECT_EQ(Lines(), std::vector<std::string>{"T_PointGroup:Point - out of range"});

    // Deleting by name also strips the quotes. Unknown names and index deletes inside the range
    // print nothing.
    mesh.DeleteGroup("\"leg\"");
    EXPECT_EQ(mesh.GetNumGroups(), 1);
    mesh.DeleteGroup("nothing");
    EXPECT_EQ(mesh.GetNumGroups(), 1);
    mesh.DeleteGroup(0);
    EXPECT_EQ(mesh.GetNumGroups(), 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(VectorMeshListTest, ShapeOrder)
{
    // Raise moves a shape one place toward the end, or with far all the way to the last place.
    // Lower moves it toward index 0 the same way. A shape already at the limit stays.
    struct Case {
        const char* op;
        int index;
        bool far;
        std::vector<std::string> expected;
    } cases[] = {
        {"raise", 1, false, {"a", "c", "b", "d"}}, {"raise", 1, true, {"a", "c", "d", "b"}},
        {"raise", 3, true, {"a", "b", "c", "d"}}, // the top shape stays
        {"raise", 3, false, {"a", "b", "c", "d"}}, {"lower", 2, false, {"a", "c", "b", "d"}},
        {"lower", 2, true, {"c", "a", "b", "d"}},  {"lower", 0, true, {"a", "b", "c", "d"}}, // shape 0 stays
        {"lower", 0, false, {"a", "b", "c", "d"}}, {"delete", 1, false, {"a", "c", "d"}},
    };
    for (const Case& c : cases) {
        // A fresh mesh per case, so every case starts from a, b, c, d.
        T_Mesh mesh;
        for (const char* name : {"a", "b", "c", "d"})
            NamedShape(mesh, name);
        std::string op = c.op;
        if (op == "raise")
            mesh.RaiseShape(c.index, c.far);
        else if (op == "lower")
            mesh.LowerShape(c.index, c.far);
        else
            mesh.DeleteShape(c.index);
        EXPECT_EQ(ShapeNames(mesh), c.expected) << c.op << " " << c.index << " " << c.far;
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(VectorMeshListTest, AutomaticNamingOfNewShapes)
{
    T_Mesh mesh;
    services.autoNaming = false;
    NamedShape(mesh, "");
    NamedShape(mesh, "");
    // With naming on, an empty name becomes the new shape count: the third shape gets "3" and the
    // fifth "5". A given name is kept.
    services.autoNaming = true;
    NamedShape(mesh, "");
    NamedShape(mesh, "kept");
    NamedShape(mesh, "");
    EXPECT_EQ(ShapeNames(mesh), (std::vector<std::string>{"", "", "3", "kept", "5"}));
    // A shape already in the mesh is not added twice.
    mesh.AddShape(mesh.GetShape(0));
    // A null shape is ignored, and the count stays at 5.
    mesh.AddShape(nullptr);
    EXPECT_EQ(mesh.GetNumShapes(), 5);
}

TEST_F(VectorMeshListTest, ClosestPoint)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {2, 0}, {4, 0}, {1, 5}});
    struct Case {
        KW_Vector2 pos;
        int skip;
        int last;
        int expected;
    } cases[] = {
        {{2.2f, 0}, -1, -1, 1},  {{1, 0}, -1, -1, 0}, // equal distance to 0 and 1: the lower id
        {{2.2f, 0}, 1, -1, 2},                        // the nearest skipped
        {{4, 0}, -1, 0, 0},                           // last id 0: only point 0 is a candidate
        {{4, 0}, -1, 1, 1},      {{4, 0}, -1, 4, 2},  // last id past the list: all points
        {{2000, 0}, -1, -1, -1},                      // 1996 units from the nearest
        {{1004, 0}, -1, -1, -1},                      // exactly 1000 units from point 2 does not count
        {{1003, 0}, -1, -1, 2},
    };
    // The skip id excludes one point. The last id limits candidates to ids 0 through last, and
    // every id when it is past the list. A hit needs a distance under 1000: (1004, 0) is exactly
    // 1000 from point 2 at (4, 0), while (1003, 0) is 999.
    for (const Case& c : cases)
        EXPECT_EQ(mesh.ClosestPoint(c.pos, c.skip, c.last), c.expected) << c.pos.x;
    T_Mesh empty;
    // With no points there is no candidate at all.
    EXPECT_EQ(empty.ClosestPoint(KW_Vector2(0, 0)), -1);
}

TEST_F(VectorMeshListTest, SelectedBoundsAndCentre)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {2, -1}, {4, 3}, {1, 5}});
    mesh.SelectNone();
    KW_Vector2 min, max;
    // With nothing selected, the bounds keep their start values of plus and minus 1000000.
    mesh.SelectedBounds(min, max);
    EXPECT_FLOAT_EQ(min.x, 1000000.0f);
    EXPECT_FLOAT_EQ(min.y, 1000000.0f);
    EXPECT_FLOAT_EQ(max.x, -1000000.0f);
    EXPECT_FLOAT_EQ(max.y, -1000000.0f);
    KW_Vector2 c = mesh.SelectedCenter();
    EXPECT_FLOAT_EQ(c.x, 0.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);

    SelectOnly(mesh, {1, 2, 3});
    mesh.SelectedBounds(min, max);
    EXPECT_FLOAT_EQ(min.x, 1.0f);
    EXPECT_FLOAT_EQ(min.y, -1.0f);
    EXPECT_FLOAT_EQ(max.x, 4.0f);
    EXPECT_FLOAT_EQ(max.y, 5.0f);
    // The centre is the middle of the bounds, not the mean of the points: ((1 + 4) / 2, (-1 + 5) /
    // 2) = (2.5, 2), whereas the mean x would be 7 / 3.
    c = mesh.SelectedCenter();
    EXPECT_FLOAT_EQ(c.x, 2.5f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
}

TEST_F(VectorMeshListTest, AdjacentPoints)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});          // 0-3 open
    int loop = BuildCurve(mesh, {{0, 5}, {1, 5}, {2, 6}}, true); // 4-6 closed
    struct Case {
        int a, b;
        bool adjacent;
    } cases[] = {
        {0, 1, true},  {1, 0, true}, {1, 2, true},  {0, 2, false},
        {3, 0, false}, // last and first of an open curve
        {6, 4, true},  // last and first of a closed curve
        {4, 6, true},  {4, 5, true}, {0, 4, false}, {2, 2, false},
    };
    // A point is not adjacent to itself, and points on different curves are never adjacent.
    for (const Case& c : cases)
        EXPECT_EQ(mesh.ArePointsAdjacent(c.a, c.b), c.adjacent) << c.a << " " << c.b;
    (void)loop;
    EXPECT_TRUE(Lines().empty());
}

// The dangling flags indexed by point id.
std::vector<bool> Dangling(T_Mesh& mesh)
{
    std::vector<bool> d;
    for (int i = 0; i < mesh.GetNumPoints(); i++)
        d.push_back(mesh.GetPoint(i)->fDangling);
    return d;
}

TEST_F(VectorMeshListTest, DanglingTailsAreFlagged)
{
    // A closed loop 0-3 with an open tail 4-6 whose first point is welded
    // onto loop point 1 (a junction).
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    BuildCurve(mesh, {{1, 0}, {2, -1}, {3, -1}, {4, -2}});
    ASSERT_TRUE(mesh.WeldPoints(4, 1, 0)); // tail: 1, 4, 5, 6
    ASSERT_EQ(mesh.GetNumPoints(), 7);

    // With false, the selection is ignored: the open tail dangles and the loop does not.
    mesh.FlagDanglingPoints(false);
    EXPECT_EQ(Dangling(mesh), (std::vector<bool>{false, false, false, false, true, true, true}));

    // Only the selected part may form outlines: everything else dangles, and
    // the spreading follows the runs from the unselected points.
    SelectOnly(mesh, {0, 1, 2, 3});
    mesh.FlagDanglingPoints(true);
    // Selecting the whole loop leaves the unselected points 4 to 6 as the only dangling ones,
    // which matches the result above.
    EXPECT_EQ(Dangling(mesh), (std::vector<bool>{false, false, false, false, true, true, true}));
    SelectOnly(mesh, {0, 1, 2});
    mesh.FlagDanglingPoints(true);
    // Point 3 seeds; the walks around the loop stop before junction point 1.
    EXPECT_EQ(Dangling(mesh), (std::vector<bool>{true, false, true, true, true, true, true}));

    // The flags are cleared first.
    mesh.SelectAll();
    mesh.FlagDanglingPoints(true);
    EXPECT_EQ(Dangling(mesh), (std::vector<bool>{false, false, false, false, true, true, true}));
    // The flags also reach the segments: segment 0 of the tail dangles, and segment 0 of the loop
    // does not.
    EXPECT_TRUE(mesh.GetCurve(1)->IsSegmentDangling(0));
    EXPECT_FALSE(mesh.GetCurve(0)->IsSegmentDangling(0));
}

TEST_F(VectorMeshListTest, DanglingWalkOnAPlainLoopStops)
{
    // A closed loop without junctions with one unselected point: the walks
    // go around the loop at most once.
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    SelectOnly(mesh, {0, 1, 2});
    mesh.FlagDanglingPoints(true);
    // With no junction to stop the walks, the selected points 0 to 2 dangle too.
    EXPECT_EQ(Dangling(mesh), (std::vector<bool>{true, true, true, true}));
}

TEST_F(VectorMeshListTest, InteractiveMovesWorkFromTheSavedPositions)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{1, 1}, {3, 1}, {5, 5}});
    SelectOnly(mesh, {1, 2});
    // Saves the current positions as the base that every following move starts from.
    mesh.PrepMovePoints();

    struct Case {
        const char* name;
        void (*move)(T_Mesh&);
        KW_Vector2 p1, p2;
    } cases[] = {
        {"translate", [](T_Mesh& m) { m.TranslatePoints(KW_Vector2(1, -1)); }, {4, 0}, {6, 4}},
        {"translate again from the base",
         [](T_Mesh& m) { m.TranslatePoints(KW_Vector2(0, 2)); },
         {3, 3},
         {5, 7}},
        {"scale", [](T_Mesh& m) { m.ScalePoints(2, 0.5f, KW_Vector2(1, 1)); }, {5, 1}, {9, 3}},
        {"rotate",
         [](T_Mesh& m) { m.RotatePoints(static_cast<float>(M_PI / 2), KW_Vector2(1, 1)); },
         {1, 3},
         {-3, 5}},
    };
    for (const Case& c : cases) {
        c.move(mesh);
        EXPECT_NEAR(mesh.GetPoint(1)->fPos.x, c.p1.x, 1e-5f) << c.name;
        EXPECT_NEAR(mesh.GetPoint(1)->fPos.y, c.p1.y, 1e-5f) << c.name;
        EXPECT_NEAR(mesh.GetPoint(2)->fPos.x, c.p2.x, 1e-5f) << c.name;
        EXPECT_NEAR(mesh.GetPoint(2)->fPos.y, c.p2.y, 1e-5f) << c.name;
        // The unselected point and the keys stay.
        EXPECT_FLOAT_EQ(mesh.GetPoint(0)->fPos.x, 1.0f);
        // The key at frame 0 still holds the base x of 3, so the moves change fPos only.
        EXPECT_FLOAT_EQ(mesh.GetPoint(1)->fAnimPos.GetValue(0).x, 3.0f);
    }
}

TEST_F(VectorMeshListTest, DumpPrintsTheStructure)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    BuildCurve(mesh, {{1, 1}, {1, 2}});
    ASSERT_TRUE(mesh.WeldPoints(3, 1, 0));
    testing::internal::CaptureStdout();
    mesh.Dump();
    // Each point line lists its curve references as curve and position pairs. After the weld,
    // point 1 is at curve 0 position 1 and curve 1 position 0. Each curve line gives its point
    // count, a tab, then its point ids.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "**** Mesh Structure ****\n4 Points\n0 0, \n0 1, 1 0, \n0 2, \n1 1, \n"
              "2 Curves\n3:\t0 1 2 \n2:\t1 3 \n");
}

} // namespace
