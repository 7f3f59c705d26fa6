// The 3D mesh: edits and their renumbering, scaling, the mesh block, and
// the OBJ and MTL importers on hand-written files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/kw_memstream.h"
#include "lib_tavu/defaultstyleshape.h"
#include "lib_tavu/t_mesh3d.h"
#include "lib_tavu/t_shape.h"
#include "ui/core/kw_settings_prefs.h"
#include "tests/lib_tavu/layer_test_support.h"

using layer_test::LayerTest;
using layer_test::TempFolder;
using layer_test::WriteWholeFile;

namespace {

std::string ColorStr(rgb_color c)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%d %d %d %d", c.r, c.g, c.b, c.a);
    return text;
}

struct FaceSlots {
    int numP, p[4], t[4], mat;
};

void ExpectFace(const T_Face3D* f, const FaceSlots& e, const std::string& what)
{
    ASSERT_NE(f, nullptr) << what;
    EXPECT_EQ(f->numP, e.numP) << what;
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(f->P(k), e.p[k]) << what << " p" << k + 1;
        EXPECT_EQ(f->T(k), e.t[k]) << what << " t" << k + 1;
    }
    EXPECT_EQ(f->matID, e.mat) << what;
}

// Imports OBJ text (with optional MTL text beside it as "m.mtl").
class ObjImport : public LayerTest {
protected:
    void Import(const std::string& obj, const std::string& mtl = "")
    {
        ASSERT_TRUE(folder.Ok());
        if (!mtl.empty())
            WriteWholeFile(folder.File("m.mtl"), mtl);
        const std::string path = folder.File("m.obj");
        WriteWholeFile(path, obj);
        mesh.ImportOBJ(path.c_str());
    }
    TempFolder folder;
    T_Mesh3D mesh;
};

} // namespace

TEST_F(ObjImport, FaceLinesGiveTheListedSlots)
{
    struct Case {
        const char* line;
        std::vector<FaceSlots> faces;
    };
    const Case cases[] = {
        {"f 1/2/3 4/5/6 7/8/9", {{3, {0, 3, 6, -2}, {1, 4, 7, -2}, -1}}},
        {"f 1//1 2//2 3//3", {{3, {0, 1, 2, -2}, {-2, -2, -2, -2}, -1}}},
        {"f 1 2 3 4 5", {{4, {0, 1, 2, 3}, {-2, -2, -2, -2}, -1}, {3, {0, 3, 4, -2}, {-2, -2, -2, -2}, -1}}},
        {"f 1 2 3 4 5 6", {{4, {0, 1, 2, 3}, {-2, -2, -2, -2}, -1}, {4, {0, 3, 4, 5}, {-2, -2, -2, -2}, -1}}},
        {"f 1/1 2/2 3/3 4/4 5/5",
         {{4, {0, 1, 2, 3}, {0, 1, 2, 3}, -1}, {3, {0, 3, 4, -2}, {0, 3, 4, -2}, -1}}},
        {"f 1 2", {}},
        {"f\t1\t2\t3", {{3, {0, 1, 2, -2}, {-2, -2, -2, -2}, -1}}},
        // A token that does not scan ends the face; what came before counts.
        {"f 1 2 3 x 5", {{3, {0, 1, 2, -2}, {-2, -2, -2, -2}, -1}}},
        // Indices are kept as the file gives them, also those naming no point.
        {"f -1 0 99999999999", {{3, {-2, -1, INT_MAX - 1, -2}, {-2, -2, -2, -2}, -1}}},
    };
    for (const Case& c : cases) {
        T_Mesh3D m;
        const std::string path = folder.File("f.obj");
        WriteWholeFile(path, std::string(c.line) + "\n");
        m.ImportOBJ(path.c_str());
        ASSERT_EQ(m.CountFaces(), (int)c.faces.size()) << c.line;
        for (size_t i = 0; i < c.faces.size(); i++)
            ExpectFace(m.Face((int)i), c.faces[i], std::string(c.line) + " face " + std::to_string(i));
    }
}

TEST_F(ObjImport, PointsTexturePointsAndMaterials)
{
    Import(
        "# a comment\n"
        "mtllib m.mtl\n"
        "v 0 0 0\nv 1 0 0\nv 1 1 0 1\nv 1 2\n"
        "vt 0.25 0.75\nvt 0.5\n"
        "vn 0 0 1\ng group\ns off\n"
        "f 1 2 3\n"
        "usemtl blue\n"
        "f 1 2 3\n"
        "usemtl nosuch\n"
        "f 1 2 3\n"
        "usemtl red\n"
        "f 1 2 3\n",
        "Kd 1 0 0\n"
        "newmtl red\nKd 1 0 0\nmap_Kd red.png\n"
        "newmtl blue\nKd 0.5 0.5 0.5\n"
        "newmtl wrap\nKd 2 -0.5 1e30\n");
    ASSERT_EQ(mesh.CountPoints(), 3);
    EXPECT_VEC3_NEAR(mesh.Point(2), 1.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(mesh.CountTexturePoints(), 1);
    EXPECT_FLOAT_EQ(mesh.TexturePoint(0).x, 0.25f);
    EXPECT_FLOAT_EQ(mesh.TexturePoint(0).y, 0.25f);

    ASSERT_EQ(mesh.CountMaterials(), 3);
    EXPECT_STREQ(mesh.Material(0)->name.Text(), "red");
    const rgb_color red = mesh.Material(0)->color;
    EXPECT_EQ((int)red.r, 255);
    EXPECT_EQ((int)red.g, 0);
    EXPECT_EQ((int)red.a, 255);
    EXPECT_EQ(std::string(mesh.Material(0)->texturePath.Text()), std::string(folder.Path()) + "/red.png");
    EXPECT_EQ((int)mesh.Material(1)->color.r, 128);
    EXPECT_TRUE(mesh.Material(1)->texturePath.IsEmpty());
    // Out-of-range products keep their low eight bits.
    EXPECT_EQ((int)mesh.Material(2)->color.r, 254);
    EXPECT_EQ((int)mesh.Material(2)->color.g, 128);

    ASSERT_EQ(mesh.CountFaces(), 4);
    EXPECT_EQ(mesh.Face(0)->matID, -1);
    EXPECT_EQ(mesh.Face(1)->matID, 1);
    EXPECT_EQ(mesh.Face(2)->matID, 1); // an unknown name keeps the material
    EXPECT_EQ(mesh.Face(3)->matID, 0);
}

TEST_F(ObjImport, MissingFileKeepsTheMeshAndReimportReplacesIt)
{
    mesh.AddPoint(KW_Vector3(1, 2, 3));
    mesh.ImportOBJ("/nonexistent/x.obj");
    EXPECT_EQ(mesh.CountPoints(), 1);
    mesh.ImportMTL("/nonexistent/x.mtl");
    EXPECT_EQ(mesh.CountMaterials(), 0);

    Import("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Import("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(mesh.CountPoints(), 3);
    EXPECT_EQ(mesh.CountFaces(), 1);
}

TEST_F(ObjImport, LongLinesDevicesAndEmptyFilesDoNoHarm)
{
    // Only regular files are read: a device would never end.
    Import("mtllib /dev/zero\nv 1 2 3\n");
    EXPECT_EQ(mesh.CountMaterials(), 0);
    EXPECT_EQ(mesh.CountPoints(), 1);
    mesh.ImportOBJ("/dev/zero");
    EXPECT_EQ(mesh.CountPoints(), 1);

    std::string longLine = "v 1 2 3" + std::string(600, ' ') + "\nv 4 5 6\n";
    Import(longLine);
    EXPECT_EQ(mesh.CountPoints(), 2);
    Import("");
    EXPECT_EQ(mesh.CountPoints(), 0);
}

TEST_F(LayerTest, EditsRenumberTheFaces)
{
    T_Mesh3D mesh;
    mesh.AddFace(0, 1, 2);
    EXPECT_EQ(mesh.CountFaces(), 0); // no points yet
    for (int i = 0; i < 3; i++)
        mesh.AddPoint(KW_Vector3((float)i, 0, 0));
    mesh.AddFace(5, -3, 1);
    ExpectFace(mesh.Face(0), {3, {2, 0, 1, -1}, {-1, -1, -1, -1}, -1}, "clamped");
    mesh.AddFace(0, 1, 2);
    mesh.RemovePoint(1);
    ExpectFace(mesh.Face(1), {3, {0, -1, 1, -1}, {-1, -1, -1, -1}, -1}, "after RemovePoint(1)");
    EXPECT_EQ(mesh.CountPoints(), 2);

    mesh.CreateNewMaterial();
    mesh.CreateNewMaterial();
    EXPECT_EQ(mesh.CurrentMaterial(), 1);
    mesh.AddFace(0, 1, 1, 0);
    EXPECT_EQ(mesh.Face(2)->matID, 1);
    EXPECT_EQ(mesh.Face(2)->numP, 4);
    mesh.RemoveMaterial(0);
    EXPECT_EQ(mesh.Face(2)->matID, 0);
    mesh.RemoveMaterial(0);
    EXPECT_EQ(mesh.Face(2)->matID, -1);

    mesh.AddTexturePoint(KW_Vector2(0, 0));
    mesh.AddTexturePoint(KW_Vector2(1, 1));
    mesh.Face(2)->t1 = 0;
    mesh.Face(2)->t2 = 1;
    mesh.RemoveTexturePoint(0);
    EXPECT_EQ(mesh.Face(2)->t1, -1);
    EXPECT_EQ(mesh.Face(2)->t2, 0);

    EXPECT_TRUE(Lines().empty());
    mesh.Point(7);
    mesh.SetPoint(-1, KW_Vector3());
    EXPECT_EQ(mesh.Material(3), nullptr);
    EXPECT_EQ(mesh.Face(9), nullptr);
    mesh.TexturePoint(9);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "T_Mesh3D::Point - out of range");
    EXPECT_EQ(lines[1], "T_Mesh3D::SetPoint - out of range");
    EXPECT_EQ(lines[2], "T_Mesh3D::Material - out of range");
    EXPECT_EQ(lines[3], "T_Mesh3D::Face - out of range");
}

TEST(T_Mesh3D, ScaleToRadius)
{
    T_Mesh3D mesh;
    mesh.AddPoint(KW_Vector3(0, 0, 0));
    mesh.AddPoint(KW_Vector3(4, 2, 1));
    mesh.ScaleToRadius(1.0f);
    EXPECT_VEC3_NEAR(mesh.Point(0), -1.0f, -0.5f, -0.25f, 1e-6f);
    EXPECT_VEC3_NEAR(mesh.Point(1), 1.0f, 0.5f, 0.25f, 1e-6f);

    T_Mesh3D same;
    same.AddPoint(KW_Vector3(3, 3, 3));
    same.AddPoint(KW_Vector3(3, 3, 3));
    same.ScaleToRadius(1.0f); // no extent: centred, finite
    EXPECT_VEC3_NEAR(same.Point(1), 0.0f, 0.0f, 0.0f, 0.0f);
}

// A new mesh takes the colours new shapes get: those of the style palette's
// defaults shape while there is one (its current colours, made opaque),
// else the preferences.
TEST(T_Mesh3D, NewMeshTakesTheColoursOfNewShapes)
{
    const rgb_color savedFill = gPrefs.TavuColFill;
    const rgb_color savedLine = gPrefs.TavuColLine;
    T_Shape* const savedDefaults = DefaultStyleShape;
    gPrefs.TavuColFill = rgb_color{10, 20, 30, 40};
    gPrefs.TavuColLine = rgb_color{50, 60, 70, 80};

    DefaultStyleShape = nullptr;
    {
        T_Mesh3D mesh;
        EXPECT_EQ(ColorStr(rgb_color{10, 20, 30, 255}), ColorStr(mesh.DefaultColor()));
        EXPECT_EQ(ColorStr(rgb_color{50, 60, 70, 255}), ColorStr(mesh.EdgeColor()));
    }
    T_Shape defaults(0);
    defaults.fMyStyle.fFillCol.value = rgb_color{200, 100, 0, 128};
    defaults.fMyStyle.fLineCol.value = rgb_color{0, 90, 180, 255};
    DefaultStyleShape = &defaults;
    {
        T_Mesh3D mesh;
        EXPECT_EQ(ColorStr(rgb_color{200, 100, 0, 255}), ColorStr(mesh.DefaultColor()));
        EXPECT_EQ(ColorStr(rgb_color{0, 90, 180, 255}), ColorStr(mesh.EdgeColor()));
    }

    DefaultStyleShape = savedDefaults;
    gPrefs.TavuColFill = savedFill;
    gPrefs.TavuColLine = savedLine;
}

TEST_F(LayerTest, MeshBlockRoundTrip)
{
    T_Mesh3D mesh;
    mesh.SetDefaultColor(MakeColor(1, 2, 3, 4));
    mesh.SetEdgeColor(MakeColor(5, 6, 7, 8));
    mesh.SetClockwise(true);
    mesh.AddPoint(KW_Vector3(0.5f, -1, 2));
    mesh.AddPoint(KW_Vector3(1, 1, 1));
    mesh.AddPoint(KW_Vector3(0, 1, 0));
    mesh.AddTexturePoint(KW_Vector2(0.25f, 0.75f));
    T_Material3D* m = mesh.CreateNewMaterial();
    m->name = "skin";
    m->texturePath = "/tmp/skin.png";
    mesh.AddFace(0, 1, 2);
    mesh.Face(0)->t2 = 0;

    for (bool geometry : {true, false}) {
        KW_MemStream out;
        out.OpenWrite(0);
        mesh.Write(&out, geometry);
        T_Mesh3D back;
        back.AddPoint(KW_Vector3());
        KW_MemStream in;
        in.OpenRead(out.Data(), out.Size());
        ASSERT_TRUE(back.Read(&in)) << in.Error().Text();
        EXPECT_EQ((int)back.DefaultColor().b, 3);
        EXPECT_EQ((int)back.EdgeColor().a, 8);
        EXPECT_TRUE(back.Clockwise());
        if (!geometry) {
            EXPECT_EQ(back.CountPoints(), 0);
            EXPECT_EQ(back.CountFaces(), 0);
            continue;
        }
        ASSERT_EQ(back.CountPoints(), 3);
        EXPECT_VEC3_NEAR(back.Point(0), 0.5f, -1.0f, 2.0f, 0.0f);
        EXPECT_FLOAT_EQ(back.TexturePoint(0).y, 0.75f);
        ASSERT_EQ(back.CountMaterials(), 1);
        EXPECT_STREQ(back.Material(0)->name.Text(), "skin");
        EXPECT_STREQ(back.Material(0)->texturePath.Text(), "/tmp/skin.png");
        ExpectFace(back.Face(0), {3, {0, 1, 2, -1}, {-1, 0, -1, -1}, 0}, "read back");
    }
}

TEST(T_Mesh3D, MeshBlockErrors)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[\n points 2\n 0 0 0\n", "Read error at line 4. In code file lib_tavu/t_mesh3d, line 180."},
        {"[ default_color 1 2", "line 170."},
        {"[ edge_color x", "line 171."},
        {"[ clockwise maybe", "line 172."},
        {"[ points -1", "line 176."},
        {"[ texture_points x", "line 188."},
        {"[ texture_points 1 0.5", "line 192."},
        {"[ materials x", "line 200."},
        {"[ materials 1 \"a\" 1 2 3 4", "line 206."},
        {"[ faces x", "line 213."},
        {"[ faces 1 3 0 1 2", "line 219."},
        {"[ # comment ]\n vertices 3", "Unknown keyword: vertices at line 2"},
        // A count far beyond the data costs nothing up front.
        {"[ faces 2000000000 3 0 1 2 -1 -1 -1 -1 -1 -1\n", "line 219."},
    };
    for (const Case& c : cases) {
        T_Mesh3D mesh;
        KW_MemStream in;
        in.OpenRead(c.text, (int32_t)std::strlen(c.text));
        EXPECT_FALSE(mesh.Read(&in)) << c.text;
        const std::string error = in.Error().Text();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
    T_Mesh3D mesh;
    KW_MemStream in;
    const char* text = "[\n default_color 300 -5 0 255\n]";
    in.OpenRead(text, (int32_t)std::strlen(text));
    EXPECT_TRUE(mesh.Read(&in));
    EXPECT_EQ((int)mesh.DefaultColor().r, 255);
    EXPECT_EQ((int)mesh.DefaultColor().g, 0);
}
