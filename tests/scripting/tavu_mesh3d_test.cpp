// The 3D mesh as scripts see it: points, texture points, faces with their
// overloads and renumbering, materials (a copy when added), colours as
// copies or references, scaling, out-of-range lines and binding errors.
#include "tests/scripting/script_fixture.h"

#include "lib_tavu/t_mesh3d.h"

#include <string>

namespace {

class TavuMesh3DTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        SetGlobalObject("mesh", &fMesh, "T_Mesh3D");
        // Script helpers: add a point, and a face's corners as text.
        ASSERT_EQ(
            Run("function P(x, y, z) local v = KW.Vector3:new_local() v:Set(x, y, z) mesh:AddPoint(v) end "
                "function Corners(i) local f = mesh:Face(i) "
                "  return table.concat({f.numP, f.p1, f.p2, f.p3, f.p4, f.matID}, ' ') end"),
            "");
    }

    // Four points and the faces (0, 1, 2) and (1, 2, 3).
    void TwoFaces()
    {
        ASSERT_EQ(
            Run("P(0, 0, 0) P(1, 0, 0) P(0, 1, 0) P(1, 1, 0) mesh:AddFace(0, 1, 2) mesh:AddFace(1, 2, 3)"),
            "");
    }

    T_Mesh3D fMesh;
};

TEST_F(TavuMesh3DTest, AddingFaces)
{
    // No points, no face.
    ASSERT_EQ(Run("mesh:AddFace(0, 1, 2) mesh:AddFace(0, 1, 2, 3)"), "");
    EXPECT_EQ(Number("mesh:CountFaces()"), 0);
    // Indices clamped into the point list; three or four corners by overload.
    ASSERT_EQ(Run("P(0, 0, 0) P(1, 0, 0) P(0, 1, 0) mesh:AddFace(5, -3, 1) mesh:AddFace(0, 1, 2, 9.7)"), "");
    EXPECT_EQ(Number("mesh:CountFaces()"), 2);
    EXPECT_EQ(Text("Corners(0)"), "3 2 0 1 -1 -1");
    EXPECT_EQ(Text("Corners(1)"), "4 0 1 2 2 -1");
    const T_Face3D* face = fMesh.Face(0);
    EXPECT_EQ(face->t1, -1);
    // Faces are the mesh's: references, the same value each time.
    EXPECT_TRUE(Truth("rawequal(mesh:Face(1), mesh:Face(1))"));
    EXPECT_FALSE(IsScriptOwned(fMesh.Face(1)));
    // Members store truncated numbers without any check.
    ASSERT_EQ(Run("local f = mesh:Face(0) f.matID = 2.7 f.numP = 5 f.p4 = -9.5"), "");
    EXPECT_EQ(face->matID, 2);
    EXPECT_EQ(face->numP, 5);
    EXPECT_EQ(face->p4, -9);
    ASSERT_EQ(Run("mesh:RemoveFace(0) mesh:RemoveFace(5) mesh:RemoveFace(-1)"), "");
    EXPECT_EQ(Text("Corners(0)"), "4 0 1 2 2 -1");
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_EQ(Text("mesh:Face(1)"), "nil");
    EXPECT_EQ(TakeErrors(), "T_Mesh3D::Face - out of range\n");

    // When both forms fail, the error describes the three-index form.
    ExpectErrors({
        {"mesh:AddFace(1, 2)", ArgError("AddFace", 4, "[no object]", "number")},
        {"mesh:AddFace(1, 2, 'x')", ArgError("AddFace", 4, "string", "number")},
        {"mesh:AddFace(1, 2, 3, 4, 5)", ArgError("AddFace", 5, "number", "[no object]")},
        {"TAVU.T_Mesh3D.AddFace(nil, 1, 2, 3)", "invalid 'self' in function 'AddFace'"},
        {"mesh:Face(0).numP = 'three'", AssignError("string", "number")},
        {"rawget(TAVU.T_Face3D, '.get').p1(nil)", "invalid 'self' in accessing variable 'p1'"},
    });
    EXPECT_EQ(fMesh.CountFaces(), 1);
}

TEST_F(TavuMesh3DTest, PointsAndRenumbering)
{
    TwoFaces();
    EXPECT_EQ(Number("mesh:CountPoints()"), 4);
    EXPECT_EQ(Text("(function() local p = mesh:Point(3) return p.x .. ' ' .. p.y .. ' ' .. p.z end)()"),
              "1 1 0");
    // A copy: changing it leaves the mesh alone.
    ASSERT_EQ(Run("p = mesh:Point(3) p.x = 50"), "");
    EXPECT_EQ(fMesh.Point(3).x, 1.0f);
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("p")));
    ASSERT_EQ(Run("mesh:SetPoint(3, p)"), "");
    EXPECT_EQ(fMesh.Point(3).x, 50.0f);

    // Removing point 1: corners equal to it become -1, higher ones move down.
    ASSERT_EQ(Run("mesh:RemovePoint(1)"), "");
    EXPECT_EQ(Text("Corners(0)"), "3 0 -1 1 -1 -1");
    EXPECT_EQ(Text("Corners(1)"), "3 -1 1 2 -1 -1");
    ASSERT_EQ(Run("mesh:RemovePoint(3) mesh:RemovePoint(-1)"), ""); // nothing, silently
    EXPECT_EQ(Number("mesh:CountPoints()"), 3);
    EXPECT_EQ(TakeErrors(), "");

    // Out of range: a line on the console and a zero vector, or nothing.
    EXPECT_EQ(Text("(function() local p = mesh:Point(3) return p.x .. ' ' .. p.y .. ' ' .. p.z end)()"),
              "0 0 0");
    ASSERT_EQ(Run("mesh:SetPoint(-1, KW.Vector3:new_local())"), "");
    EXPECT_EQ(TakeErrors(), "T_Mesh3D::Point - out of range\nT_Mesh3D::SetPoint - out of range\n");

    // Texture points: the same renumbering of the faces' texture corners.
    fMesh.Face(0)->t1 = 0;
    fMesh.Face(0)->t2 = 1;
    fMesh.Face(0)->t3 = 2;
    ASSERT_EQ(
        Run("for i = 0, 2 do local t = KW.Vector2:new_local() t:Set(i, i / 2) mesh:AddTexturePoint(t) end "
            "mesh:RemoveTexturePoint(1) mesh:RemoveTexturePoint(9)"),
        "");
    EXPECT_EQ(Number("mesh:CountTexturePoints()"), 2);
    EXPECT_EQ(fMesh.Face(0)->t1, 0);
    EXPECT_EQ(fMesh.Face(0)->t2, -1);
    EXPECT_EQ(fMesh.Face(0)->t3, 1);
    EXPECT_EQ(Text("(function() local t = mesh:TexturePoint(1) return t.x .. ' ' .. t.y end)()"), "2 1");
    EXPECT_EQ(Text("(function() local t = mesh:TexturePoint(2) return t.x .. ' ' .. t.y end)()"), "0 0");
    EXPECT_EQ(TakeErrors(), ""); // silently

    ExpectErrors({
        {"mesh:AddPoint(nil)", ArgError("AddPoint", 2, "nil", "KW_Vector3")},
        {"mesh:AddPoint(KW.Vector2:new_local())", ArgError("AddPoint", 2, "KW_Vector2", "KW_Vector3")},
        {"mesh:SetPoint(0)", ArgError("SetPoint", 3, "[no object]", "KW_Vector3")},
        {"mesh:AddTexturePoint(KW.Vector3:new_local())",
         ArgError("AddTexturePoint", 2, "KW_Vector3", "KW_Vector2")},
        {"mesh:Point('last')", ArgError("Point", 2, "string", "number")},
    });
    EXPECT_EQ(fMesh.CountPoints(), 3);
}

TEST_F(TavuMesh3DTest, Materials)
{
    TwoFaces();
    ASSERT_EQ(Run("mesh:CreateNewMaterial() mesh:CreateNewMaterial()"), "");
    // Faces made now take the third material.
    ASSERT_EQ(Run("red = mesh:CreateNewMaterial() mesh:AddFace(0, 1, 3)"), "");
    EXPECT_EQ(Number("mesh:CountMaterials()"), 3);
    EXPECT_EQ(Number("mesh:Face(2).matID"), 2);
    EXPECT_TRUE(Truth("rawequal(red, mesh:Material(2))"));
    EXPECT_FALSE(IsScriptOwned(fMesh.Material(2)));

    // A material's colour is its own: changes reach it.
    ASSERT_EQ(Run("red.color.r = 255 red.color.g = 0 red.color.b = 0"), "");
    EXPECT_EQ(fMesh.Material(2)->color.g, 0);
    ASSERT_EQ(Run("c = KW.rgb_color:new_local() c.r = 1 c.g = 2 c.b = 3 c.a = 4 "
                  "mesh:Material(0).color = c c.r = 99"),
              "");
    EXPECT_EQ(fMesh.Material(0)->color.r, 1);
    EXPECT_EQ(fMesh.Material(0)->color.a, 4);

    // Removing material 0: faces of material 2 now name 1; new faces still get 2.
    ASSERT_EQ(
        Run("mesh:Face(0).matID = 0 mesh:RemoveMaterial(0) mesh:RemoveMaterial(7) mesh:AddFace(0, 1, 2)"),
        "");
    EXPECT_EQ(Number("mesh:CountMaterials()"), 2);
    EXPECT_EQ(Number("mesh:Face(0).matID"), -1);
    EXPECT_EQ(Number("mesh:Face(2).matID"), 1);
    EXPECT_EQ(Number("mesh:Face(3).matID"), 2);
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_EQ(Text("mesh:Material(2)"), "nil");
    EXPECT_EQ(TakeErrors(), "T_Mesh3D::Material - out of range\n");

    // Adding a material the mesh holds already appends a copy of it; the
    // current material stays. Each list frees its own (checked under ASan).
    fMesh.Material(1)->name.Set("paint");
    fMesh.Material(1)->texturePath.Set("/textures/paint.png");
    ASSERT_EQ(Run("mesh:AddMaterial(mesh:Material(1)) mesh:AddMaterial(nil)"), "");
    ASSERT_EQ(fMesh.CountMaterials(), 3);
    EXPECT_NE(fMesh.Material(2), fMesh.Material(1));
    EXPECT_STREQ(fMesh.Material(2)->name.Text(), "paint");
    EXPECT_STREQ(fMesh.Material(2)->texturePath.Text(), "/textures/paint.png");
    EXPECT_EQ(fMesh.Material(2)->color.r, 255);
    EXPECT_EQ(fMesh.CurrentMaterial(), 2);
    ASSERT_EQ(Run("mesh:Material(2).color.r = 7"), "");
    EXPECT_EQ(fMesh.Material(1)->color.r, 255);
    // A material of another mesh: this mesh gets its own copy as well.
    {
        T_Mesh3D other;
        SetGlobalObject("foreign", other.CreateNewMaterial(), "T_Material3D");
        ASSERT_EQ(Run("mesh:AddMaterial(foreign) foreign = nil"), "");
    }
    EXPECT_EQ(fMesh.CountMaterials(), 4);

    ExpectErrors({
        {"mesh:AddMaterial(mesh)", ArgError("AddMaterial", 2, "T_Mesh3D", "T_Material3D")},
        {"mesh:AddMaterial()", ArgError("AddMaterial", 2, "[no object]", "T_Material3D")},
        {"TAVU.T_Mesh3D.AddMaterial(nil, nil)", "invalid 'self' in function 'AddMaterial'"},
        {"mesh:Material(0).color = 5", AssignError("number", "rgb_color")},
        {"mesh:CreateNewMaterial(1)", ArgError("CreateNewMaterial", 2, "number", "[no object]")},
    });
}

TEST_F(TavuMesh3DTest, ColoursOrientationAndClear)
{
    ASSERT_EQ(Run("c = KW.rgb_color:new_local() c.r = 10 c.g = 20 c.b = 30 c.a = 255 mesh:SetDefaultColor(c) "
                  "c.r = 200 mesh:SetEdgeColor(c)"),
              "");
    EXPECT_EQ(fMesh.DefaultColor().r, 10);
    EXPECT_EQ(fMesh.EdgeColor().r, 200);
    // Results are copies: changing one leaves the mesh's colour.
    ASSERT_EQ(Run("d = mesh:DefaultColor() d.g = 99"), "");
    EXPECT_EQ(fMesh.DefaultColor().g, 20);
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("d")));
    EXPECT_EQ(Number("mesh:EdgeColor().r"), 200);
    // New materials take the default colour.
    EXPECT_EQ(Number("mesh:CreateNewMaterial().color.b"), 30);

    EXPECT_FALSE(Truth("mesh:Clockwise()"));
    ASSERT_EQ(Run("mesh:SetClockwise(true)"), "");
    EXPECT_TRUE(fMesh.Clockwise());

    // Clear empties the lists; colours, orientation and the current material stay.
    ASSERT_EQ(
        Run("P(0, 0, 0) mesh:AddTexturePoint(KW.Vector2:new_local()) mesh:AddFace(0, 0, 0) mesh:Clear()"),
        "");
    EXPECT_EQ(
        Text("mesh:CountPoints() .. mesh:CountTexturePoints() .. mesh:CountFaces() .. mesh:CountMaterials()"),
        "0000");
    EXPECT_EQ(fMesh.DefaultColor().r, 10);
    EXPECT_TRUE(fMesh.Clockwise());
    ASSERT_EQ(Run("P(1, 1, 1) mesh:AddFace(0, 0, 0)"), "");
    EXPECT_EQ(Number("mesh:Face(0).matID"), 0);

    ExpectErrors({
        {"mesh:Clear(1)", ArgError("Clear", 2, "number", "[no object]")},
        {"TAVU.T_Mesh3D.Clear(nil)", "invalid 'self' in function 'Empty'"},
        {"mesh:SetClockwise(1)", ArgError("SetClockwise", 2, "number", "boolean")},
        {"mesh:SetDefaultColor(nil)", ArgError("SetDefaultColor", 2, "nil", "rgb_color")},
        {"mesh:SetEdgeColor(KW.ColorVector:new_local())",
         ArgError("SetEdgeColor", 2, "KW_ColorVector", "rgb_color")},
        {"mesh.DefaultColor()", ArgError("DefaultColor", 1, "[no object]", "T_Mesh3D")},
    });
}

TEST_F(TavuMesh3DTest, RegisteredNames)
{
    EXPECT_EQ(Text(SortedFunctionNames("TAVU.T_Mesh3D")),
              "AddFace AddMaterial AddPoint AddTexturePoint Clear Clockwise CountFaces CountMaterials "
              "CountPoints CountTexturePoints CreateNewMaterial DefaultColor EdgeColor Face Material Point "
              "RemoveFace RemoveMaterial RemovePoint RemoveTexturePoint ScaleToRadius SetClockwise "
              "SetDefaultColor SetEdgeColor SetPoint TexturePoint");
    EXPECT_EQ(Text(SortedFunctionNames("rawget(TAVU.T_Face3D, '.set')")), "matID numP p1 p2 p3 p4");
    EXPECT_EQ(Text(SortedFunctionNames("rawget(TAVU.T_Material3D, '.set')")), "color");
    for (const char* cls : {"T_Mesh3D", "T_Face3D", "T_Material3D"})
        EXPECT_EQ(Text(std::string("tostring(TAVU.") + cls + ".new) .. tostring(rawget(TAVU." + cls +
                       ", 'delete'))"),
                  "nilnil")
            << cls;
}

TEST_F(TavuMesh3DTest, ScaleToRadius)
{
    // Points spanning 0..4 on x and 0..2 on y: centred, the largest side 2.
    ASSERT_EQ(Run("P(0, 0, 0) P(4, 0, 0) P(4, 2, 0) P(0, 2, 0) mesh:ScaleToRadius(1)"), "");
    EXPECT_EQ(Text("(function() local t = {} for i = 0, 3 do local p = mesh:Point(i) "
                   "t[#t + 1] = p.x .. ',' .. p.y .. ',' .. p.z end return table.concat(t, ' ') end)()"),
              "-1,-0.5,0 1,-0.5,0 1,0.5,0 -1,0.5,0");
    // All points at one place: only centred, nothing divided by zero.
    ASSERT_EQ(Run("mesh:Clear() P(3, 3, 3) P(3, 3, 3) mesh:ScaleToRadius(2)"), "");
    EXPECT_EQ(Text("(function() local p = mesh:Point(1) return p.x .. ' ' .. p.y .. ' ' .. p.z end)()"),
              "0 0 0");
    EXPECT_EQ(Run("mesh:ScaleToRadius()"), ArgError("ScaleToRadius", 2, "[no object]", "number"));
}

} // namespace
