// Shapes and point groups: edge bookkeeping when curves change, edge
// validation, bounds, the shape's styles, and the group record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kw_memstream.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/t_mesh.h"
#include "t_mesh_test_support.h"

namespace {

using namespace vector_mesh_test;

// Each pair is a curve index and a segment index on that curve, in the order AddEdge takes them
// and GetEdge hands them back; lists compare element by element, so edge order matters as much as
// content.
typedef std::vector<std::pair<int, int>> Edges;

// Lines() from the fixture yields the diagnostic messages reported so far; a bare call to it
// serves to clear them, as the point-group test does before its range checks.
class ShapeTest : public MeshTest {};

} // namespace

// Segment k joins point k to point k + 1. For "insert inside" at position 2, old segment 1 splits
// in two, so edge (0,2) moves to (0,3) in place and the new half, segment 2, is appended. On the
// closed curve, inserting at 0 turns the closing segment 3 into 4 and appends the new segment 0.
// For "delete with edges in a row", both edges on segment 1 go and edge 2 becomes 1, leaving a
// single (0,1).
TEST_F(ShapeTest, EdgesFollowInsertedAndDeletedPoints)
{
    // Each row: a four-point curve (open or closed), the shape's edges on it,
    // the change (insert or delete at a position) and the edges after it.
    const struct {
        const char* name;
        bool closed;
        Edges before;
        bool insert;
        int pos;
        Edges after;
    } cases[] = {
        {"insert inside", false, {{0, 0}, {0, 1}, {0, 2}}, true, 2, {{0, 0}, {0, 1}, {0, 3}, {0, 2}}},
        {"insert after the last", false, {{0, 0}, {0, 1}, {0, 2}}, true, 4, {{0, 0}, {0, 1}, {0, 2}}},
        {"insert before the first, open", false, {{0, 0}, {0, 1}}, true, 0, {{0, 1}, {0, 2}}},
        {"insert before the first, closed", true, {{0, 0}, {0, 3}}, true, 0, {{0, 1}, {0, 4}, {0, 0}}},
        {"delete an inner point", false, {{0, 0}, {0, 1}, {0, 2}}, false, 1, {{0, 0}, {0, 1}}},
        {"delete the last point", false, {{0, 0}, {0, 1}, {0, 2}}, false, 3, {{0, 0}, {0, 1}}},
        {"delete the first point", false, {{0, 0}, {0, 1}, {0, 2}}, false, 0, {{0, 0}, {0, 1}}},
        {"delete on a closed curve",
         true,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
         false,
         0,
         {{0, 0}, {0, 1}, {0, 2}}},
        {"delete with edges in a row", false, {{0, 1}, {0, 1}, {0, 2}}, false, 1, {{0, 1}}},
        {"edges on another curve stay", false, {{1, 0}, {0, 2}, {1, 1}}, false, 0, {{1, 0}, {0, 1}, {1, 1}}},
    };
    // Every case starts from a fresh mesh and shape, so no edge list carries over from one row to
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        T_Mesh mesh;
        // Curve 0 is the one every change targets: four points on y = 0, closed or open as the row
        // says.
        BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, c.closed);
        // Curve 1 has three points and is never changed, so edges naming it show whether an
        // adjustment leaks onto other curves.
        BuildCurve(mesh, {{0, 1}, {1, 1}, {2, 1}});
        T_Shape shape(0);
        // The shape reads its curves through this pointer; the mesh is declared first, so it
        // outlives the shape within each iteration.
        shape.fMesh = &mesh;
        for (const auto& e : c.before)
            shape.AddEdge(e.first, e.second);
        if (c.insert)
            shape.AdjustForInsertedPoint(0, c.pos);
        else
            shape.AdjustForDeletedPoint(0, c.pos);
        EXPECT_EQ(ShapeEdges(&shape), c.after);
    }
    // Across all ten rows no adjustment may report a diagnostic.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ShapeTest, ValidateEdgesDropsEdgesThatNameNothing)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // Of these six edges, (5,0) and (-1,0) name no curve and (0,4) and (0,9) lie past the last
    // segment kept, so only (0,3) and (0,0) should remain, in their original order.
    T_Shape* shape = AddShapeWithEdges(mesh, {{0, 3}, {0, 4}, {5, 0}, {-1, 0}, {0, 0}, {0, 9}}, false);
    shape->ValidateEdges();
    // Segment n - 1 of an open curve of n points stays; n does not.
    EXPECT_EQ(ShapeEdges(shape), (Edges{{0, 3}, {0, 0}}));

    // A shape outside any mesh has no valid edge.
    T_Shape loose(0);
    loose.AddEdge(0, 0);
    loose.ValidateEdges();
    EXPECT_EQ(loose.GetNumEdges(), 0);
}

TEST_F(ShapeTest, EdgeListOperations)
{
    T_Shape shape(0);
    // Twenty edges alternating between curves 0 and 1, with segment numbers equal to their index,
    // so any position can be checked by arithmetic.
    for (int i = 0; i < 20; i++)
        shape.AddEdge(i % 2, i);
    ASSERT_EQ(shape.GetNumEdges(), 20);
    // The sentinel -7 can never come from these edges, so it shows whether GetEdge wrote its
    // outputs.
    int c = -7, s = -7;
    shape.GetEdge(19, c, s);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(s, 19);

    // Only the first matching edge is replaced.
    shape.AddEdge(0, 0);
    shape.ReplaceEdge(0, 0, 4, 5);
    shape.GetEdge(0, c, s);
    EXPECT_EQ(std::make_pair(c, s), std::make_pair(4, 5));
    shape.GetEdge(20, c, s);
    EXPECT_EQ(std::make_pair(c, s), std::make_pair(0, 0));
    // No edge is (9,9), since every curve index here is 0 or 1, so the count stays at 21.
    shape.ReplaceEdge(9, 9, 1, 1); // none: nothing
    EXPECT_EQ(shape.GetNumEdges(), 21);

    // Index 21 is one past the last of 21 edges and -1 is below the first; neither GetEdge may
    // touch c or s, and each of the three calls reports one message, in call order.
    c = s = -7;
    shape.GetEdge(21, c, s);
    shape.GetEdge(-1, c, s);
    shape.DeleteEdge(21);
    EXPECT_EQ(c, -7);
    EXPECT_EQ(s, -7);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"T_Shape::GetEdge - out of range", "T_Shape::GetEdge - out of range",
                                        "T_Shape:DeleteEdge - out of range"}));
    // Removing index 0 shifts the rest down, so the old index 1 edge, (1,1), becomes the first.
    shape.DeleteEdge(0);
    EXPECT_EQ(shape.GetNumEdges(), 20);
    shape.GetEdge(0, c, s);
    EXPECT_EQ(std::make_pair(c, s), std::make_pair(1, 1));
}

// A shape written with no edges must read back into a state where AddEdge still grows the list.
TEST_F(ShapeTest, ShapeReadWithoutEdgesCanGrowAgain)
{
    T_Shape source(0);
    source.fHasOutline = true;
    KW_MemStream stream;
    stream.OpenWrite(0);
    // The version is set before writing, and the read uses the same stream after Rewind.
    stream.SetVersion(14);
    source.Write(&stream);
    stream.Rewind();
    T_Shape shape(0);
    ASSERT_TRUE(shape.Read(&stream, 0));
    EXPECT_EQ(shape.GetNumEdges(), 0);
    for (int i = 0; i < 3; i++)
        shape.AddEdge(0, i);
    EXPECT_EQ(shape.GetNumEdges(), 3);
    int c = -1, s = -1;
    // Index 2 is the last of the three added edges, whose segment equals its index.
    shape.GetEdge(2, c, s);
    EXPECT_EQ(s, 2);
}

TEST_F(ShapeTest, BoundsCoverTheControlPoints)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}});
    // A single straight segment from (0,0) to (1,0) gives a box with zero height.
    T_Shape* shape = AddShapeWithEdges(mesh, {{0, 0}}, false);
    KW_Vector2 min, max;
    shape->Bounds(min, max);
    EXPECT_FLOAT_EQ(min.x, 0.0f);
    EXPECT_FLOAT_EQ(min.y, 0.0f);
    EXPECT_FLOAT_EQ(max.x, 1.0f);
    EXPECT_FLOAT_EQ(max.y, 0.0f);

    // A bulging curve reaches beyond its points through its control points.
    T_Mesh arc;
    // The curve passes through (1,1), so a box covering both segments must reach at least y = 1
    // and span x from 0 to 2.
    BuildCurve(arc, {{0, 0}, {1, 1}, {2, 0}});
    T_Shape* bulge = AddShapeWithEdges(arc, {{0, 0}, {0, 1}}, false);
    bulge->Bounds(min, max);
    KW_Vector2 pts[4];
    arc.GetCurve(0)->GetControlPoints(0, pts);
    EXPECT_FLOAT_EQ(min.x, 0.0f);
    EXPECT_FLOAT_EQ(max.x, 2.0f);
    EXPECT_GE(max.y, 1.0f);

    // A shape with no edges leaves the box inverted at plus and minus 1000000, so min lies above
    // max.
    T_Shape empty(0);
    empty.Bounds(min, max);
    EXPECT_EQ(min.x, 1000000.0f);
    EXPECT_EQ(min.y, 1000000.0f);
    EXPECT_EQ(max.x, -1000000.0f);
    EXPECT_EQ(max.y, -1000000.0f);
}

TEST_F(ShapeTest, OwnAndDocumentStyles)
{
    // The constructor's frame becomes the current frame of the shape's own animated values, as the
    // fill colour shows.
    T_Shape shape(5);
    EXPECT_FALSE(shape.fMyStyle.fDefineFillCol);
    EXPECT_FALSE(shape.fMyStyle.fDefineLineWidth);
    EXPECT_FALSE(shape.fMyStyle.fDefineLineCol);
    EXPECT_EQ(shape.fMyStyle.fFillCol.CurFrame(), 5);
    EXPECT_EQ(shape.AnimDuration(), 0);

    T_Style paper(0);
    paper.fName = "Paper";
    // The linked fill style's only key, at frame 30, outlasts the own fill key at 10, so the
    // shape's duration of 30 comes from the linked style.
    paper.fLineCol.SetValue(30, MakeColor(1, 2, 3, 4));
    T_Shape other(0);
    other.fName = "other";
    other.fHasOutline = true;
    other.AddEdge(3, 4);
    other.fMyStyle.fName = "own";
    other.fMyStyle.fDefineFillCol = true;
    other.fMyStyle.fFillCol.SetValue(10, MakeColor(0, 0, 0, 255));
    // SetSoftEdge puts an SS_Soft effect in the first effect slot, holding the given blur radius.
    other.fMyStyle.SetSoftEdge(0.25f);
    other.fFillStyleName = "Paper";
    other.fFillStyle = &paper;
    other.fLineStyleName = "Ink";
    EXPECT_EQ(other.AnimDuration(), 30);

    // CopyStyleProperties copies the own style with its keys, gives the shape its own copy of each
    // effect, and takes the style names and the fill-style link; the line-style link stays null
    // because the source had none.
    shape.CopyStyleProperties(&other);
    EXPECT_EQ(std::string(shape.fMyStyle.fName.Text()), "own");
    EXPECT_TRUE(shape.fMyStyle.fDefineFillCol);
    // Two keys: the one set at frame 10 and one at frame 0, whose red is 255 as SetCurFrame(0)
    // shows below.
    EXPECT_EQ(shape.fMyStyle.fFillCol.CountKeys(), 2);
    ASSERT_NE(shape.fMyStyle.fEffects[0], nullptr);
    EXPECT_NE(shape.fMyStyle.fEffects[0], other.fMyStyle.fEffects[0]);
    EXPECT_FLOAT_EQ(static_cast<SS_Soft*>(shape.fMyStyle.fEffects[0])->fBlurRadius, 0.25f);
    EXPECT_EQ(shape.fFillStyle, &paper);
    EXPECT_EQ(std::string(shape.fFillStyleName.Text()), "Paper");
    EXPECT_EQ(std::string(shape.fLineStyleName.Text()), "Ink");
    EXPECT_EQ(shape.fLineStyle, nullptr);
    // Name, flags and edges stay.
    EXPECT_TRUE(shape.fName.IsEmpty());
    EXPECT_FALSE(shape.fHasOutline);
    EXPECT_EQ(shape.GetNumEdges(), 0);
    // Thirty again, because the linked fill style, with its key at 30, now hangs off this shape.
    EXPECT_EQ(shape.AnimDuration(), 30);

    shape.SetCurFrame(10);
    EXPECT_EQ(shape.fMyStyle.fFillCol.value.r, 0);
    shape.SetCurFrame(0);
    EXPECT_EQ(shape.fMyStyle.fFillCol.value.r, 255);

    // With the names and links gone, the duration falls back to the own fill key at frame 10.
    shape.RemoveStyles();
    EXPECT_TRUE(shape.fFillStyleName.IsEmpty());
    EXPECT_TRUE(shape.fLineStyleName.IsEmpty());
    EXPECT_EQ(shape.fFillStyle, nullptr);
    EXPECT_EQ(shape.AnimDuration(), 10);
}

// Write takes the name from the linked style, so the record holds "Renamed" and not the stored
// "Old".
TEST_F(ShapeTest, ShapeRecordStoresTheLinkedStyleNames)
{
    T_Style paper(0);
    paper.fName = "Renamed";
    T_Shape shape(0);
    shape.fName = "s";
    shape.fFillStyleName = "Old";
    shape.fFillStyle = &paper;
    shape.fLineStyleName = "Ink";
    KW_MemStream stream;
    stream.OpenWrite(0);
    stream.SetVersion(14);
    shape.Write(&stream);
    // The record holds the fill-style name, then the line-style name, each on its own tab-indented
    // line, followed by a blank line.
    std::string text(stream.Data(), stream.Size());
    EXPECT_NE(text.find("\t\"Renamed\"\n\t\"Ink\"\n\n"), std::string::npos) << text;

    stream.Rewind();
    T_Shape back(0);
    // Reading restores the name only; the link stays null.
    ASSERT_TRUE(back.Read(&stream, 0));
    EXPECT_EQ(std::string(back.fFillStyleName.Text()), "Renamed");
    EXPECT_EQ(back.fFillStyle, nullptr);
}

TEST_F(ShapeTest, PointGroupLookupsAndRecord)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    // AddGroup takes its members from the selected points, so the group holds point ids 0 and 2.
    mesh.SelectNone();
    mesh.GetPoint(0)->fSelected = true;
    mesh.GetPoint(2)->fSelected = true;
    mesh.AddGroup("pair");
    T_PointGroup* g = mesh.GetGroup(0);
    EXPECT_STREQ(g->GroupName(), "pair");
    // GetPoint takes a position within the group, while ContainsPoint takes a mesh point id.
    EXPECT_EQ(g->GetPoint(1), mesh.GetPoint(2));
    EXPECT_TRUE(g->ContainsPoint(2));
    EXPECT_FALSE(g->ContainsPoint(1));
    // Discards any messages left over, so each check below sees only its own.
    Lines();

    // Position 2 is past the group's two members, so the group itself reports the range error.
    EXPECT_EQ(g->GetPoint(2), nullptr);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T_PointGroup:Point - out of range"}));
    // Position 2 now exists but holds id 7, which names no point of the three-point mesh, so the
    // lookup fails in the mesh instead.
    g->AddPoint(7); // an id that names no point
    EXPECT_EQ(g->GetPoint(2), nullptr);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T_Mesh:Point - out of range"}));

    KW_MemStream stream;
    stream.OpenWrite(0);
    // The indent makes the record start with a tab: the quoted name and the count, then the ids on
    // a deeper line, each followed by a space.
    stream.Indent();
    g->Write(&stream);
    EXPECT_EQ(std::string(stream.Data(), stream.Size()), "\t\"pair\" 3\n\t\t0 2 7 \n");

    // Reading empties the group first and moves every id by the offset.
    stream.Rewind();
    T_PointGroup back;
    // The stale id 99 must be gone after the read.
    back.AddPoint(99);
    ASSERT_TRUE(back.Read(&stream, 4));
    EXPECT_STREQ(back.GroupName(), "pair");
    ASSERT_EQ(back.GetNumPoints(), 3);
    EXPECT_EQ(back.PointID(0), 4);
    // With an offset of 4, the written ids 0, 2 and 7 read back as 4, 6 and 11.
    EXPECT_EQ(back.PointID(2), 11);

    // These fail for an unquoted name, a count that is not a number, a negative count, and a count
    // of 2 followed by only one id.
    const char* bad[] = {"", "pair 1 0", "\"pair\" x", "\"pair\" -1", "\"pair\" 2 1"};
    for (const char* text : bad) {
        KW_MemStream in;
        in.OpenRead(text, static_cast<int32_t>(strlen(text)));
        T_PointGroup group;
        EXPECT_FALSE(group.Read(&in, 0)) << text;
    }
}
