// The vector mesh classes as scripts see them: numbering and wrap-around,
// in/out numbers, default arguments, overloads, out-of-range lines on the
// console, members with their conversions, and copying a style.
#include "tests/scripting/script_fixture.h"

#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"

namespace {

class TavuMeshTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // The global has to exist before the script below calls mesh. AddPoint with point -1
        // starts a curve of two points at (0, 0). The loop moves the second point to (1, 0)
        // through both fPos and SetPos at frame 0, then appends (2, 0) and (3, 0), leaving points
        // 0 to 3 on curve 0.
        SetGlobalObject("mesh", &fMesh, "T_Mesh");
        // One open curve of four points: (0, 0), (1, 0), (2, 0), (3, 0).
        ASSERT_EQ(Run("v = KW.Vector2:new_local() mesh:AddPoint(v, -1, 0) "
                      "for x = 1, 3 do v:Set(x, 0) if x == 1 then mesh:Point(1).fPos:Set(v) "
                      "mesh:Point(1):SetPos(v, 0) else mesh:AppendPoint(v, 0) end end"),
                  "");
    }

    // A shape along the first two segments of curve 0.
    T_Shape* AddShape()
    {
        // Each AddEdge names curve 0 and a segment, so the shape follows segments 0 and 1. Tests
        // keep the returned pointer to check the shape directly after script edits.
        T_Shape* shape = new T_Shape(0);
        shape->AddEdge(0, 0);
        shape->AddEdge(0, 1);
        fMesh.AddShape(shape);
        return shape;
    }

    // Google Test calls TearDown before the fixture is destroyed, so the interpreter is shut down
    // while fMesh still exists.
    T_Mesh fMesh;
};

TEST_F(TavuMeshTest, NumberingAndWrapAround)
{
    EXPECT_EQ(Number("mesh:CountPoints()"), 4);
    EXPECT_EQ(Number("mesh:CountCurves()"), 1);
    ASSERT_EQ(Run("c = mesh:Curve(0)"), "");
    EXPECT_EQ(Number("c:CountPoints()"), 4);
    EXPECT_EQ(Number("c:CountSegments()"), 3);
    // Curve point indices wrap around. On a curve of four points, -1 reaches point 3 and 4 reaches
    // point 0.
    EXPECT_TRUE(Truth("rawequal(c:Point(-1), mesh:Point(3))"));
    EXPECT_TRUE(Truth("rawequal(c:Point(4), mesh:Point(0))"));
    EXPECT_EQ(Number("c:Point(-1).fPos.x"), 3);
    ASSERT_EQ(Run("c.fClosed = true"), "");
    // Closing the curve adds the segment from the last point back to the first, so three segments
    // become four.
    EXPECT_EQ(Number("c:CountSegments()"), 4);
    ASSERT_EQ(Run("c.fClosed = false"), "");
    EXPECT_TRUE(Truth("rawequal(mesh:Point(2):Curve(-1, 0), c)"));
    EXPECT_EQ(TakeErrors(), "");
    // An out-of-range index gives nil and writes one console line. TakeErrors returns those lines
    // in call order.
    for (const char* call : {"mesh:Point(4)", "mesh:Curve(1)", "mesh:Shape(0)", "mesh:Group(-1)"})
        EXPECT_EQ(Text(call), "nil") << call;
    EXPECT_EQ(TakeErrors(),
              "T_Mesh:Point - out of range\nT_Mesh:Curve - out of range\n"
              "T_Mesh:Shape - out of range\nT_Mesh:Group - out of range\n");
}

TEST_F(TavuMeshTest, InOutNumbers)
{
    // The point's curve and its place in it come back as two results.
    EXPECT_EQ(
        Text("(function() local c, where = mesh:Point(2):Curve(0, 7) return tolua.type(c) .. where end)()"),
        "T_Curve2");
    // The two numbers go in and come back out. Point 1 is not an end, so both come back as -1
    // whatever was passed.
    EXPECT_EQ(Text("(function() return table.concat({mesh:Point(1):GetEndpointEdge(5, 5)}, ' ') end)()"),
              "-1 -1");
    // Point 3 ends curve 0 at its last segment, which is segment 2 of 0..2.
    EXPECT_EQ(Text("(function() return table.concat({mesh:Point(3):GetEndpointEdge(5, 5)}, ' ') end)()"),
              "0 2");
    EXPECT_EQ(Text("(function() return table.concat({mesh:Point(0):GetEndpointEdge(5, 5)}, ' ') end)()"),
              "0 0");
    EXPECT_TRUE(Truth("mesh:Point(3):IsEndpoint()"));
    EXPECT_FALSE(Truth("mesh:Point(1):IsEndpoint()"));
    AddShape();
    EXPECT_EQ(Number("mesh:Shape(0):CountEdges()"), 2);
    EXPECT_EQ(Text("(function() return table.concat({mesh:Shape(0):GetEdge(1, 0, 0)}, ' ') end)()"), "0 1");
    EXPECT_EQ(TakeErrors(), "");
    // With an index out of range the passed values 3 and 4 come back unchanged, along with a
    // console line.
    EXPECT_EQ(Text("(function() return table.concat({mesh:Shape(0):GetEdge(99, 3, 4)}, ' ') end)()"), "3 4");
    EXPECT_EQ(TakeErrors(), "T_Shape::GetEdge - out of range\n");
    ExpectErrors({
        {"mesh:Shape(0):GetEdge(0, 1)", ArgError("GetEdge", 4, "[no object]", "number")},
        {"mesh:Point(0):Curve(0)", ArgError("Curve", 3, "[no object]", "number")},
        {"mesh:Point(0):Curve(0, nil)", ArgError("Curve", 3, "nil", "number")},
    });
}

TEST_F(TavuMeshTest, ClosestPointSelectionAndMoves)
{
    ASSERT_EQ(Run("p = KW.Vector2:new_local() p:Set(2.9, 0.1)"), "");
    // Point 3 at (3, 0) is nearest to (2.9, 0.1). Passing 3 as the second number gives point 2
    // instead.
    EXPECT_EQ(Number("mesh:ClosestPoint(p)"), 3);
    EXPECT_EQ(Number("mesh:ClosestPoint(p, 3)"), 2);
    EXPECT_EQ(Number("mesh:ClosestPoint(p, -1, 1)"), 1);
    ASSERT_EQ(Run("far = KW.Vector2:new_local() far:Set(5000, 0)"), "");
    // A point 5000 units away finds nothing, so the search has a distance limit and -1 means no
    // point.
    EXPECT_EQ(Number("mesh:ClosestPoint(far)"), -1);
    EXPECT_EQ(Run("mesh:ClosestPoint(p, nil)"), ArgError("ClosestPoint", 3, "nil", "number"));

    ASSERT_EQ(Run("mesh:SelectNone() lo = KW.Vector2:new_local() hi = KW.Vector2:new_local()"
                  "mesh:SelectedBounds(lo, hi) ctr = mesh:SelectedCenter()"),
              "");
    // With nothing selected, the bounds keep an inverted box of ±1e6 and the centre is (0, 0).
    EXPECT_EQ(Text("string.format('%g %g %g %g %g %g', lo.x, lo.y, hi.x, hi.y, ctr.x, ctr.y)"),
              "1e+06 1e+06 -1e+06 -1e+06 0 0");
    ASSERT_EQ(Run("mesh:Point(1).fSelected = true mesh:Point(2).fSelected = true mesh:PrepMovePoints()"
                  "local d = KW.Vector2:new_local() d:Set(0, 5) mesh:TranslatePoints(d)"),
              "");
    // Only points 1 and 2 were selected, so only they move by (0, 5). Their centre becomes ((1 +
    // 2) / 2, 5) = (1.5, 5).
    EXPECT_EQ(fMesh.GetPoint(1)->fPos.y, 5.0f);
    EXPECT_EQ(fMesh.GetPoint(0)->fPos.y, 0.0f);
    EXPECT_EQ(Text("(function() local c = mesh:SelectedCenter() return c.x .. ' ' .. c.y end)()"), "1.5 5");
    ASSERT_EQ(Run("mesh:SelectInverse()"), "");
    EXPECT_TRUE(fMesh.GetPoint(0)->fSelected);
    EXPECT_FALSE(fMesh.GetPoint(1)->fSelected);
    ASSERT_EQ(Run("mesh:SelectNone() mesh:Point(0).fSelected = true mesh:SelectConnected()"), "");
    // Starting from point 0, the selection spreads along the curve to its far end at point 3.
    EXPECT_TRUE(fMesh.GetPoint(3)->fSelected);
}

TEST_F(TavuMeshTest, AddPointOverloadsAndEdits)
{
    // Three numbers: into segment 1 of curve 0.
    ASSERT_EQ(Run("local v = KW.Vector2:new_local() v:Set(1.5, 1) mesh:AddPoint(v, 0, 1, 0)"), "");
    // The new point joins both the mesh's list and curve 0, so each count goes from 4 to 5.
    EXPECT_EQ(fMesh.GetNumPoints(), 5);
    EXPECT_EQ(fMesh.GetCurve(0)->GetNumPoints(), 5);
    // Two numbers with point -1: a new curve of two points at the position.
    ASSERT_EQ(Run("local v = KW.Vector2:new_local() v:Set(9, 9) mesh:AddPoint(v, -1, 0)"), "");
    EXPECT_EQ(fMesh.GetNumCurves(), 2);
    EXPECT_FALSE(fMesh.GetPoint(5)->fSelected);
    // The new curve's points are 5 and 6, and only the second of them, point 6, is left selected.
    EXPECT_TRUE(fMesh.GetPoint(6)->fSelected);
    EXPECT_EQ(Run("mesh:AddPoint(KW.Vector2:new_local(), 0)"),
              ArgError("AddPoint", 4, "[no object]", "number"));
    EXPECT_EQ(Run("mesh:AddPoint(5, 0, 0)"), ArgError("AddPoint", 2, "number", "KW_Vector2"));

    EXPECT_TRUE(Truth("mesh:ArePointsAdjacent(0, 1)"));
    EXPECT_FALSE(Truth("mesh:ArePointsAdjacent(0, 3)"));
    EXPECT_FALSE(Truth("mesh:ArePointsAdjacent(0, 99)"));
    EXPECT_FALSE(Truth("mesh:WeldPoints(0, 99, 0)"));
    // Each of these calls fails its range check and writes its own console line. ArePointsAdjacent
    // and WeldPoints also return false.
    ASSERT_EQ(Run("mesh:DeletePoint(-1) mesh:DeleteShape(0) mesh:DeleteEdge(7, 0, 0)"), "");
    EXPECT_EQ(TakeErrors(),
              "T_Mesh:ArePointsAdjacent - out of range\nT_Mesh:WeldPoints - out of range\n"
              "T_Mesh:DeletePoint - out of range\nT_Mesh:DeleteShape - out of range\n"
              "T_Mesh:DeleteEdge - out of range\n");
    // The two ends of the longer open curve weld into a closed curve.
    const int points = fMesh.GetNumPoints();
    // Curve 0 now runs from point 0 to point 3 through five points. Welding its two ends removes
    // one point and closes the curve.
    EXPECT_TRUE(Truth("mesh:WeldPoints(0, 3, 0)"));
    EXPECT_EQ(fMesh.GetNumPoints(), points - 1);
    EXPECT_TRUE(fMesh.GetCurve(0)->fClosed);

    ASSERT_EQ(Run("mesh:SelectNone() mesh:Point(0).fSelected = true mesh:AddGroup('a\"b')"
                  "mesh:SelectNone() mesh:AddGroup('empty')"),
              "");
    EXPECT_EQ(Number("mesh:CountGroups()"), 1);
    // The quote in the name is dropped when it is stored. A group is made only when points are
    // selected, so 'empty' is not added.
    EXPECT_EQ(Text("mesh:Group(0):Name()"), "ab");
    EXPECT_EQ(Number("mesh:Group(0):CountPoints()"), 1);
    EXPECT_EQ(Text("mesh:Group(0):Point(5)"), "nil");
    EXPECT_EQ(TakeErrors(), "T_PointGroup:Point - out of range\n");
    // Selecting or deleting an unknown group name does nothing, and no console line is written.
    ASSERT_EQ(Run("mesh:SelectGroup('ab') mesh:SelectGroup('none') mesh:DeleteGroup('none')"), "");
    EXPECT_TRUE(fMesh.GetPoint(0)->fSelected);
    // The name given with the quote still finds the stored group "ab".
    ASSERT_EQ(Run("mesh:DeleteGroup('a\"b')"), "");
    EXPECT_EQ(fMesh.GetNumGroups(), 0);
    EXPECT_EQ(TakeErrors(), "");
    ASSERT_EQ(Run("mesh:Clear()"), "");
    EXPECT_EQ(fMesh.GetNumPoints(), 0);
    // Errors about self use the bound C++ name, such as Empty for Clear and GetNumPoints for
    // CountPoints.
    ExpectErrors({
        {"mesh:Clear(1)", ArgError("Clear", 2, "number", "[no object]")},
        {"TAVU.T_Mesh.Clear(nil)", "invalid 'self' in function 'Empty'"},
        {"TAVU.T_Mesh.CountPoints(nil)", "invalid 'self' in function 'GetNumPoints'"},
    });
}

TEST_F(TavuMeshTest, CurveSegmentsAndCurvature)
{
    ASSERT_EQ(Run("c = mesh:Curve(0)"), "");
    EXPECT_TRUE(Truth("c:IsSegmentOn(0)"));
    ASSERT_EQ(Run("c:SetSegmentOn(1, false)"), "");
    EXPECT_FALSE(fMesh.GetCurve(0)->IsSegmentOn(1));
    EXPECT_FALSE(Truth("c:IsSegmentOn(9)"));
    ASSERT_EQ(Run("c:SetSegmentOn(9, true) c:SetCurvature(9, 1, 0)"), "");
    // An out-of-range curvature reads as 0.3f widened to double, along with a console line.
    EXPECT_EQ(Number("c:GetCurvature(99, 0)"), 0.30000001192092896);
    EXPECT_EQ(TakeErrors(),
              "T_Curve:IsSegmentOn - out of range\nT_Curve:SetSegmentOn - out of range\n"
              "T_Curve:SetCurvature - out of range\nT_Curve:GetCurvature - out of range\n");
    ASSERT_EQ(Run("c:SetCurvature(1, TAVU.PEAKED, 0)"), "");
    EXPECT_EQ(Number("c:GetCurvature(1, 0)"), static_cast<double>(PEAKED));
    // A point's own SetCurvature changes the value its curve reports for that point, here point 2.
    ASSERT_EQ(Run("mesh:Point(2):SetCurvature(0.5, 0)"), "");
    EXPECT_EQ(Number("c:GetCurvature(2, 0)"), 0.5);
    EXPECT_TRUE(Truth("c:IsPointOnSegment(1, 0)"));
    EXPECT_FALSE(Truth("c:IsPointOnSegment(3, 0)"));
    ASSERT_EQ(Run("mesh:SelectNone() mesh:Point(0).fSelected = true mesh:Point(1).fSelected = true"), "");
    // A segment counts as selected when both of its ends are. Segment 0 joins points 0 and 1;
    // segment 1 would also need point 2.
    EXPECT_TRUE(Truth("c:IsSegmentSelected(0)"));
    EXPECT_FALSE(Truth("c:IsSegmentSelected(1)"));
    // The second number runs from 0 to 1 along the segment, giving its start (0, 0) and its end
    // (1, 0). Both results are script-owned copies.
    ASSERT_EQ(Run("s = c:PointOnSegment(0, 0) e = c:PointOnSegment(0, 1)"), "");
    EXPECT_EQ(Text("string.format('%g %g %g %g', s.x, s.y, e.x, e.y)"), "0 0 1 0");
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("s")));
}

TEST_F(TavuMeshTest, PointMembers)
{
    // Integer members truncate toward zero, so 2.9 stores 2 and -2.9 stores -2.
    ASSERT_EQ(Run("p = mesh:Point(0) p.fParent = 2.9 p.fTempWidth = 1.7 p.fPrevSelected = true"), "");
    T_Point* point = fMesh.GetPoint(0);
    EXPECT_EQ(point->fParent, 2);
    EXPECT_EQ(point->fTempWidth, 1.7f);
    EXPECT_TRUE(point->fPrevSelected);
    ASSERT_EQ(Run("p.fParent = -2.9"), "");
    EXPECT_EQ(point->fParent, -2);
    // A new point's width channel reads -1 at frame 0.
    EXPECT_EQ(Number("p.fWidth:GetValue(0)"), -1);
    EXPECT_EQ(Text("tolua.type(p.fAnimPos) .. ' ' .. tolua.type(p.fTempPos)"), "AnimVec2 KW_Vector2");
    ASSERT_EQ(Run("p.fWidth:SetValue(0, 0.02) local v = KW.Vector2:new_local() v:Set(7, 8) p:SetPos(v, 0)"),
              "");
    EXPECT_EQ(point->fWidth.GetValue(0), 0.02f);
    EXPECT_EQ(point->fPos.x, 7.0f); // frame 0 is the channel's current frame
    EXPECT_EQ(point->fAnimPos.GetValue(0).y, 8.0f);
    EXPECT_EQ(Number("p:CountCurves()"), 1);
    ExpectErrors({
        {"p.fParent = 'x'", AssignError("string", "number")},
        {"p.fPos = 1", AssignError("number", "KW_Vector2")},
        {"rawget(TAVU.T_Point, '.get').fParent(nil)", "invalid 'self' in accessing variable 'fParent'"},
    });
}

TEST_F(TavuMeshTest, ShapesAndStyles)
{
    T_Shape* first = AddShape();
    T_Shape* second = AddShape();
    AddShape();
    first->fMyStyle.fLineWidth = 0.5f;
    first->fMyStyle.fName.Set("Ink");
    ASSERT_EQ(Run("a = mesh:Shape(0) b = mesh:Shape(1)"), "");
    EXPECT_EQ(Text("tolua.type(a.fMyStyle) .. ' ' .. tolua.type(a.fName)"), "T_Style KW_String");
    // Assigning a style copies it: the two share nothing afterwards.
    ASSERT_EQ(Run("b.fMyStyle = a.fMyStyle a.fMyStyle.fLineWidth = 2"), "");
    EXPECT_EQ(second->fMyStyle.fLineWidth, 0.5f);
    EXPECT_STREQ(second->fMyStyle.fName.Text(), "Ink");
    ASSERT_EQ(Run("b.fName = a.fMyStyle.fName b.fHasFill = false b.fSelected = true"), "");
    EXPECT_STREQ(second->fName.Text(), "Ink");
    EXPECT_FALSE(second->fHasFill);
    EXPECT_EQ(Run("b.fMyStyle = a"), AssignError("T_Shape", "T_Style"));
    // A Lua string is not converted where a KW_String member is expected.
    EXPECT_EQ(Run("b.fName = 'text'"), AssignError("string", "KW_String"));
    ASSERT_EQ(Run("b:CopyStyleProperties(a) b:RemoveStyles()"), "");
    // CopyStyleProperties brought a's width of 2 over, and RemoveStyles leaves that width in
    // place.
    EXPECT_EQ(second->fMyStyle.fLineWidth, 2.0f);

    // Effects go into the first empty of the first two slots.
    ASSERT_EQ(Run("st = a.fMyStyle st:SetSoftEdge(0.1)"), "");
    EXPECT_NE(first->fMyStyle.fEffects[0], nullptr);
    EXPECT_EQ(first->fMyStyle.fEffects[1], nullptr);
    ASSERT_EQ(Run("st:SetShading(1, 0.1, 0.1, KW.rgb_color:new_local()) st:SetSoftEdge(0.2)"), "");
    // With slots 0 and 1 both taken, the second soft edge does not reach slot 2.
    EXPECT_NE(first->fMyStyle.fEffects[1], nullptr);
    EXPECT_EQ(first->fMyStyle.fEffects[2], nullptr);
    ASSERT_EQ(Run("st.fDefineLineCol = true st.fLineCol:SetValue(0, KW.ColorVector:new_local())"), "");
    EXPECT_TRUE(first->fMyStyle.fDefineLineCol);

    // Shape order.
    ASSERT_EQ(Run("mesh:LowerShape(0, false) mesh:RaiseShape(mesh:CountShapes() - 1, false)"), "");
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_EQ(fMesh.GetShape(0), first);
    ASSERT_EQ(Run("mesh:LowerShape(2, true)"), "");
    // With true, shape 2 goes all the way to the bottom. The order first, second, third becomes
    // third, first, second.
    EXPECT_EQ(fMesh.GetShape(1), first);
    EXPECT_EQ(fMesh.GetShape(2), second);
    ASSERT_EQ(Run("mesh:RaiseShape(7, true) mesh:LowerShape(-1, false)"), "");
    EXPECT_EQ(TakeErrors(), "T_Mesh:RaiseShape - out of range\nT_Mesh:LowerShape - out of range\n");
}

} // namespace
