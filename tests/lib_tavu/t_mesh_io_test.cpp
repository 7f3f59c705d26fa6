// The mesh block: exact text, byte-for-byte round trips through memory and
// file streams, reading into a mesh that already holds objects, older format
// versions, and every read failure with its error text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_sketchy.h"
#include "lib_tavu/t_mesh.h"
#include "t_mesh_test_support.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace {

using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

using test_support::TempFolder;

using namespace vector_mesh_test;

const int kVersion = 14;

class MeshBlockTest : public MeshTest {};

std::string WriteMesh(T_Mesh& mesh)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    mesh.Write(&stream);
    return std::string(stream.Data(), stream.Size());
}

// Reads a block from text at a format version; error receives the stream's
// error text.
bool ReadMesh(T_Mesh& mesh, const std::string& text, std::string* error = nullptr, int version = kVersion)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    stream.SetVersion(version);
    bool ok = mesh.Read(&stream);
    if (error)
        *error = stream.Error().Text();
    return ok;
}

std::string ReadError(int line, int number)
{
    return "Read error at line " + std::to_string(line) + ". In code file lib_tavu/t_mesh, line " +
           std::to_string(number) + ".";
}

// Two points on one curve, an outline shape on its segment with a fill style
// name, and a group of the selected (second) point.
void BuildSmallMesh(T_Mesh& mesh)
{
    mesh.AddLonePoint(KW_Vector2(0, 0), 0);
    mesh.AppendPoint(KW_Vector2(1, 0.5f), 0);
    T_Shape* s = new T_Shape(0);
    s->fName = "a";
    s->fHasFill = false;
    s->fHasOutline = true;
    s->fFillStyleName = "Paper";
    s->AddEdge(0, 0);
    mesh.AddShape(s);
    mesh.AddGroup("g");
}

const char kSmallMeshBlock[] =
    "[\n"
    "\tpoints 2\n"
    "\t\t[\n"
    "\t\t\tkeys 1\n"
    "\t\t\t\t0 1 0.1 0.5 0 0\n"
    "\t\t]\n"
    "\t\t[\n"
    "\t\t\tkeys 1\n"
    "\t\t\t\t0 1 0.1 0.5 -1\n"
    "\t\t]\n"
    "\t\t-2\n"
    "\t\tfalse\n"
    "\t\t1\n"
    "\t\t\t0 0 \n"
    "\t\t[\n"
    "\t\t\tkeys 1\n"
    "\t\t\t\t0 1 0.1 0.5 1 0.5\n"
    "\t\t]\n"
    "\t\t[\n"
    "\t\t\tkeys 1\n"
    "\t\t\t\t0 1 0.1 0.5 -1\n"
    "\t\t]\n"
    "\t\t-2\n"
    "\t\ttrue\n"
    "\t\t1\n"
    "\t\t\t0 1 \n"
    "\tcurves 1\n"
    "\t\t2 false\n"
    "\t\t\t0 true\n"
    "\t\t\t[\n"
    "\t\t\t\tkeys 1\n"
    "\t\t\t\t\t0 1 0.1 0.5 0.3\n"
    "\t\t\t]\n"
    "\t\t\t1 true\n"
    "\t\t\t[\n"
    "\t\t\t\tkeys 1\n"
    "\t\t\t\t\t0 1 0.1 0.5 0.3\n"
    "\t\t\t]\n"
    "\tshapes 1\n"
    "\t\t\"a\" false false true true\n"
    "\t\t\t1\n"
    "\t\t\t\t0 0\n"
    "\t\t\t\"\"\n"
    "\t\t\t\tfalse\n"
    "\t\t\t\t[\n"
    "\t\t\t\t\tkeys 1\n"
    "\t\t\t\t\t\t0 1 0.1 0.5 1 1 1 1\n"
    "\t\t\t\t]\n"
    "\t\t\t\tfalse 0.004167\n"
    "\t\t\t\tfalse\n"
    "\t\t\t\t[\n"
    "\t\t\t\t\tkeys 1\n"
    "\t\t\t\t\t\t0 1 0.1 0.5 0 0 0 1\n"
    "\t\t\t\t]\n"
    "\t\t\t\t\"\"\n"
    "\t\t\t\tfalse\n"
    "\t\t\t\t6.283185\n"
    "\t\t\t\t0.25\n"
    "\t\t\t\ttrue\n"
    "\t\t\t\t-1\n"
    "\t\t\t\t-1\n"
    "\t\t\t\t-1\n"
    "\t\t\t\"Paper\"\n"
    "\t\t\t\"\"\n"
    "\n"
    "\tgroups 1\n"
    "\t\t\"g\" 1\n"
    "\t\t\t1 \n"
    "]\n";

// A closed square with a filled shape whose style carries effects, an open
// curve with an outline shape and an invisible shape, animated positions and
// widths, and a group.
void BuildRichMesh(T_Mesh& mesh)
{
    BuildCurve(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    BuildCurve(mesh, {{2, 0}, {3, 0.25f}, {4, 0}});
    mesh.GetPoint(1)->SetPos(KW_Vector2(1.5f, -0.5f), 10);
    mesh.GetPoint(5)->fWidth.SetValue(0, 0.01f);
    mesh.GetPoint(5)->fWidth.SetValue(24, 0.02f);
    mesh.GetCurve(1)->SetCurvature(1, 0.001f, 0);
    mesh.GetCurve(1)->SetSegmentOn(1, false);

    T_Shape* fill = AddShapeWithEdges(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    fill->fName = "square";
    fill->fMyStyle.fDefineFillCol = true;
    fill->fMyStyle.fFillCol.SetValue(0, MakeColor(10, 20, 30, 255));
    fill->fMyStyle.fFillCol.SetValue(12, MakeColor(200, 20, 30, 128));
    SS_Gradient* gradient = new SS_Gradient();
    gradient->fColor2.SetValue(48, MakeColor(0, 0, 255, 255));
    fill->fMyStyle.fEffects[0] = gradient;
    fill->fMyStyle.fEffects[1] = new SS_Shaded();
    fill->fMyStyle.fEffects[2] = new SS_Sketchy();
    fill->fLineStyleName = "Ink";

    T_Shape* line = AddShapeWithEdges(mesh, {{1, 0}, {1, 1}}, false);
    line->fName = "stroke";
    line->fFillAllowed = false;

    T_Shape* hidden = AddShapeWithEdges(mesh, {{1, 0}}, false);
    hidden->fName = "hidden";
    hidden->fHasOutline = false;

    mesh.SelectNone();
    mesh.GetPoint(0)->fSelected = true;
    mesh.GetPoint(6)->fSelected = true;
    mesh.AddGroup("ends");
    line->fSelected = true;
}

} // namespace

TEST_F(MeshBlockTest, SmallMeshWritesTheExactBlock)
{
    T_Mesh mesh;
    BuildSmallMesh(mesh);
    EXPECT_EQ(WriteMesh(mesh), kSmallMeshBlock);

    // Read back into an empty mesh: the same objects and the same text.
    T_Mesh back;
    std::string error;
    ASSERT_TRUE(ReadMesh(back, kSmallMeshBlock, &error)) << error;
    EXPECT_EQ(back.GetNumPoints(), 2);
    EXPECT_EQ(back.GetNumCurves(), 1);
    EXPECT_EQ(back.GetNumShapes(), 1);
    EXPECT_EQ(back.GetNumGroups(), 1);
    EXPECT_EQ(CheckMesh(back, true), "");
    EXPECT_EQ(back.GetPoint(1)->fPos.x, 1.0f);
    EXPECT_EQ(back.GetPoint(1)->fPos.y, 0.5f);
    EXPECT_EQ(std::string(back.GetShape(0)->fFillStyleName.Text()), "Paper");
    EXPECT_EQ(back.GetShape(0)->fFillStyle, nullptr);
    EXPECT_EQ(std::string(back.GetGroup(0)->GroupName()), "g");
    EXPECT_EQ(WriteMesh(back), kSmallMeshBlock);
}

TEST_F(MeshBlockTest, RoundTripsByteForByteThroughMemory)
{
    T_Mesh mesh;
    BuildRichMesh(mesh);
    std::string text = WriteMesh(mesh);
    ASSERT_EQ(mesh.GetNumShapes(), 3); // memory streams keep invisible shapes

    T_Mesh back;
    std::string error;
    ASSERT_TRUE(ReadMesh(back, text, &error)) << error;
    EXPECT_EQ(CheckMesh(back, true), "");
    ASSERT_EQ(back.GetNumShapes(), 3);
    T_Shape* fill = back.GetShape(0);
    ASSERT_NE(fill->fMyStyle.fEffects[0], nullptr);
    EXPECT_EQ(fill->fMyStyle.fEffects[0]->StyleType(), 5);
    EXPECT_EQ(fill->fMyStyle.fEffects[1]->StyleType(), 0);
    EXPECT_EQ(fill->fMyStyle.fEffects[2]->StyleType(), 7);
    EXPECT_EQ(fill->AnimDuration(), 48);
    EXPECT_EQ(std::string(fill->fLineStyleName.Text()), "Ink");
    EXPECT_FALSE(back.GetShape(1)->fFillAllowed);
    EXPECT_TRUE(back.GetShape(1)->fSelected);
    EXPECT_FALSE(back.GetCurve(1)->IsSegmentOn(1));
    EXPECT_FLOAT_EQ(back.GetPoint(1)->fAnimPos.GetValue(10).x, 1.5f);
    EXPECT_EQ(back.GetPoint(5)->fWidth.CountKeys(), 2);
    EXPECT_EQ(WriteMesh(back), text);
}

TEST_F(MeshBlockTest, RoundTripsByteForByteThroughAFileWithoutInvisibleShapes)
{
    TempFolder folder("tavu_mesh");
    ASSERT_TRUE(folder.Ok());
    std::string first = folder.Path("first.txt");
    std::string second = folder.Path("second.txt");

    T_Mesh mesh;
    BuildRichMesh(mesh);
    KW_FileStream out;
    ASSERT_EQ(out.Open(first.c_str(), false), 0);
    mesh.Write(&out);
    out.Close();
    // Writing to a file deleted the shape with neither fill nor outline.
    ASSERT_EQ(mesh.GetNumShapes(), 2);
    EXPECT_EQ(std::string(mesh.GetShape(1)->fName.Text()), "stroke");
    // The file holds what a memory stream now gets.
    EXPECT_EQ(ReadWholeFile(first), WriteMesh(mesh));

    T_Mesh back;
    KW_FileStream in;
    ASSERT_EQ(in.Open(first.c_str(), true), 0);
    in.SetVersion(kVersion);
    ASSERT_TRUE(back.Read(&in)) << in.Error().Text();
    in.Close();
    EXPECT_EQ(back.GetNumShapes(), 2);

    KW_FileStream out2;
    ASSERT_EQ(out2.Open(second.c_str(), false), 0);
    back.Write(&out2);
    out2.Close();
    EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(first));
}

TEST_F(MeshBlockTest, ReadingAppendsWithOffsets)
{
    // A block of one triangle (3 points, 1 curve), a shape on it and a group.
    T_Mesh source;
    BuildCurve(source, {{0, 0}, {1, 0}, {0, 1}}, true);
    AddShapeWithEdges(source, {{0, 0}, {0, 1}, {0, 2}});
    source.SelectAll();
    source.AddGroup("tri");
    std::string block = WriteMesh(source);

    // A mesh that holds 10 points and 3 curves already.
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    BuildCurve(mesh, {{0, 1}, {1, 1}, {2, 1}});
    BuildCurve(mesh, {{0, 2}, {1, 2}, {2, 2}});
    AddShapeWithEdges(mesh, {{0, 0}, {0, 1}}, false);
    ASSERT_EQ(mesh.GetNumPoints(), 10);
    ASSERT_EQ(mesh.GetNumCurves(), 3);

    ASSERT_TRUE(ReadMesh(mesh, block));
    EXPECT_EQ(CheckMesh(mesh, true), "");
    ASSERT_EQ(mesh.GetNumPoints(), 13);
    ASSERT_EQ(mesh.GetNumCurves(), 4);
    ASSERT_EQ(mesh.GetNumShapes(), 2);
    ASSERT_EQ(mesh.GetNumGroups(), 1);
    // Point ids in the new curve and group are moved by 10, curve ids in the
    // new points and shape by 3.
    EXPECT_EQ(CurvePoints(mesh.GetCurve(3)), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(mesh.GetPoint(10)->CurveRefID(0), 3);
    EXPECT_EQ(ShapeEdges(mesh.GetShape(1)), (std::vector<std::pair<int, int>>{{3, 0}, {3, 1}, {3, 2}}));
    T_PointGroup* g = mesh.GetGroup(0);
    ASSERT_EQ(g->GetNumPoints(), 3);
    EXPECT_EQ(g->PointID(0), 10);
    EXPECT_EQ(g->PointID(2), 12);
    EXPECT_EQ(g->GetPoint(1), mesh.GetPoint(11));
}

TEST_F(MeshBlockTest, SectionsMayBeMissingOrReorderedAndCommentsAreSkipped)
{
    std::string key = "[ keys 1 0 1 0.1 0.5 0 0 ]\n";
    std::string width = "[ keys 1 0 1 0.1 0.5 -1 ]\n";
    std::string curvature = "[ keys 1 0 1 0.1 0.5 0.3 ]\n";
    std::string text =
        "[\n"
        "# note: curves come first here\n"
        "\tcurves 1\n\t\t2 false\n\t\t\t0 true\n" +
        curvature + "\t\t\t1 true\n" + curvature +
        "\t# another note\n"
        "\tpoints 2\n" +
        key + width + "-1 false 1 0 0\n" + key + width +
        "-1 true 1 0 1\n"
        "]\n";
    T_Mesh mesh;
    std::string error;
    ASSERT_TRUE(ReadMesh(mesh, text, &error)) << error;
    EXPECT_EQ(mesh.GetNumPoints(), 2);
    EXPECT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_EQ(mesh.GetNumShapes(), 0);
    EXPECT_EQ(mesh.GetNumGroups(), 0);
    EXPECT_EQ(mesh.GetPoint(0)->fParent, -1);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(MeshBlockTest, OlderVersionsReadPlainWidthsAndNoFillAllowedFlag)
{
    const std::string key = "[ keys 1 0 1 0.1 0.5 0.25 0.5 ]\n";
    const std::string curvature = "[ keys 1 0 1 0.1 0.5 0.3 ]\n";
    const std::string curves = "curves 1 2 false 0 true " + curvature + "1 true " + curvature;
    const std::string style =
        "\"\" false [ keys 1 0 1 0.1 0.5 1 1 1 1 ] false 0.004167 false [ keys 1 0 1 0.1 0.5 0 0 0 1 ]"
        " \"\" false 6.283185 0.25 true -1 -1 -1\n";

    // Version 12: widths as plain floats; the shape has its flag.
    std::string v12 = "[ points 2 " + key + "0.02 -1 false 1 0 0\n" + key + "0.03 -1 false 1 0 1\n" + curves +
                      "shapes 1 \"s\" false false true false 1 0 0 " + style + "\"\" \"\"\n]\n";
    T_Mesh mesh12;
    std::string error;
    ASSERT_TRUE(ReadMesh(mesh12, v12, &error, 12)) << error;
    EXPECT_FLOAT_EQ(mesh12.GetPoint(0)->fWidth.GetValue(0), 0.02f);
    EXPECT_FLOAT_EQ(mesh12.GetPoint(1)->fWidth.GetValue(0), 0.03f);
    EXPECT_EQ(mesh12.GetPoint(1)->fWidth.CountKeys(), 1);
    ASSERT_EQ(mesh12.GetNumShapes(), 1);
    EXPECT_FALSE(mesh12.GetShape(0)->fFillAllowed);

    // Version 11: no flag; every shape may carry a fill.
    std::string v11 = "[ points 2 " + key + "0.02 -1 false 1 0 0\n" + key + "0.03 -1 false 1 0 1\n" + curves +
                      "shapes 1 \"s\" false false true 1 0 0 " + style + "\"\" \"\"\n]\n";
    T_Mesh mesh11;
    ASSERT_TRUE(ReadMesh(mesh11, v11, &error, 11)) << error;
    ASSERT_EQ(mesh11.GetNumShapes(), 1);
    EXPECT_TRUE(mesh11.GetShape(0)->fFillAllowed);
    EXPECT_TRUE(mesh11.GetShape(0)->fHasOutline);

    // Written again, both take the current form, which reads at version 14.
    T_Mesh again;
    ASSERT_TRUE(ReadMesh(again, WriteMesh(mesh11), &error)) << error;
    EXPECT_FLOAT_EQ(again.GetPoint(1)->fWidth.GetValue(0), 0.03f);
}

TEST_F(MeshBlockTest, ReadingDropsBadEdgesAndShortCurves)
{
    const std::string curvature = "[ keys 1 0 1 0.1 0.5 0.3 ]\n";
    const std::string key = "[ keys 1 0 1 0.1 0.5 0 0 ]\n";
    const std::string width = "[ keys 1 0 1 0.1 0.5 -1 ]\n";
    const std::string style =
        "\"\" false [ keys 1 0 1 0.1 0.5 1 1 1 1 ] false 0.004167 false [ keys 1 0 1 0.1 0.5 0 0 0 1 ]"
        " \"\" false 6.283185 0.25 true -1 -1 -1\n";
    // Curve 0 joins points 0 and 1; curve 1 holds point 2 alone. The outline
    // shape names segments 0, 1 and 2 of curve 0 (ids below the curve's point
    // count stay) and curve 7.
    std::string text = "[ points 3 " + key + width + "-1 false 1 0 0\n" + key + width + "-1 false 1 0 1\n" +
                       key + width + "-1 false 1 1 0\n" + "curves 2 2 false 0 true " + curvature + "1 true " +
                       curvature + "1 false 2 true " + curvature +
                       "shapes 1 \"s\" false false true true 4 0 0 0 1 0 2 7 0 " + style + "\"\" \"\"\n]\n";
    T_Mesh mesh;
    std::string error;
    ASSERT_TRUE(ReadMesh(mesh, text, &error)) << error;
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_EQ(ShapeEdges(mesh.GetShape(0)), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
    // The one-point curve is gone (clean-up is on); its point lost its last
    // curve in that pass and stays until the next clean-up.
    EXPECT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_EQ(CheckMesh(mesh), "");
    mesh.CleanUp();
    EXPECT_EQ(mesh.GetNumPoints(), 2);
    EXPECT_EQ(CheckMesh(mesh, true), "");

    // With clean-up off the short curve stays; the bad edges go all the same.
    T_Mesh keep;
    keep.EnableCleanUp(false);
    ASSERT_TRUE(ReadMesh(keep, text, &error)) << error;
    EXPECT_EQ(keep.GetNumCurves(), 2);
    EXPECT_EQ(keep.GetShape(0)->GetNumEdges(), 2);
}

// Ids near the int limit in a block read after others: moved by the block's
// offset they become -1, which names nothing (never a sum that overflows
// and wraps round); an edge on no curve is dropped as any bad edge is.
TEST_F(MeshBlockTest, IdsNearTheIntLimitInALaterBlockNameNothing)
{
    const std::string curvature = "[ keys 1 0 1 0.1 0.5 0.3 ]\n";
    const std::string key = "[ keys 1 0 1 0.1 0.5 0 0 ]\n";
    const std::string width = "[ keys 1 0 1 0.1 0.5 -1 ]\n";
    const std::string style =
        "\"\" false [ keys 1 0 1 0.1 0.5 1 1 1 1 ] false 0.004167 false [ keys 1 0 1 0.1 0.5 0 0 0 1 ]"
        " \"\" false 6.283185 0.25 true -1 -1 -1\n";
    // Two points on one curve and an outline shape on its segment; one id
    // of each kind may be replaced.
    auto block = [&](const std::string& curveOfPoint, const std::string& pointOfCurve,
                     const std::string& edgeCurve) {
        return "[ points 2 " + key + width + "-1 false 1 " + curveOfPoint + " 0\n" + key + width +
               "-1 false 1 0 1\n" + "curves 1 2 false " + pointOfCurve + " true " + curvature + "1 true " +
               curvature + "shapes 1 \"s\" false false true true 1 " + edgeCurve + " 0 " + style +
               "\"\" \"\"\n]\n";
    };
    const std::string big = "2147483647";
    const struct {
        const char* what;
        std::string text;
        const char* problem; // what the mesh check finds
    } cases[] = {
        {"plain", block("0", "0", "0"), ""},
        {"a point names curve 2147483647", block(big, "0", "0"), "point 7 refers to curve -1\n"},
        {"a curve names point 2147483647", block("0", big, "0"), "curve 2 position 0 names point -1\n"},
        {"an edge names curve 2147483647", block("0", "0", big), ""},
    };
    for (const auto& c : cases) {
        T_Mesh mesh;
        BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
        BuildCurve(mesh, {{0, 1}, {1, 1}, {2, 1}});
        ASSERT_EQ(mesh.GetNumPoints(), 7);
        std::string error;
        ASSERT_TRUE(ReadMesh(mesh, c.text, &error)) << c.what << ": " << error;
        const std::string problems = CheckMesh(mesh);
        EXPECT_EQ(*c.problem == 0, problems.empty()) << c.what << ": " << problems;
        EXPECT_NE(std::string::npos, problems.find(c.problem)) << c.what << ": " << problems;
    }
}

TEST_F(MeshBlockTest, ReadFailuresGiveTheirErrorTexts)
{
    const std::string curvature = "[ keys 1 0 1 0.1 0.5 0.3 ]\n";
    const std::string point = "[ keys 1 0 1 0.1 0.5 0 0 ]\n[ keys 1 0 1 0.1 0.5 -1 ]\n-1 false 0\n";
    const std::string style =
        "\"\" false [ keys 1 0 1 0.1 0.5 1 1 1 1 ] false 0.004167 false [ keys 1 0 1 0.1 0.5 0 0 0 1 ]"
        " \"\" false 6.283185 0.25 true -1 -1 -1\n";
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty text", "", ReadError(1, 119)},
        {"no closing bracket", "[\npoints 1\n" + point, ReadError(6, 119)},
        {"points count missing", "[\npoints x\n]\n", ReadError(2, 133)},
        {"negative points count", "[\npoints -1\n]\n", ReadError(2, 133)},
        // The second record's channels take the block's and the enclosing
        // layer's closing brackets; then its bone index cannot be read.
        {"points record cut short", "[\npoints 2\n" + point + "]\n]\n", ReadError(8, 143)},
        // Here the second record's width channel meets the end of the text:
        // the channel's error text comes first and stays.
        {"text ends inside a point record", "[\npoints 2\n" + point + "]\n",
         "Read error at line 7. In code file lib_tavu/animval, line 42."},
        {"curves count missing", "[\ncurves\n]\n", ReadError(3, 150)},
        {"curve record cut short", "[\ncurves 1\n2 false\n0 true\n" + curvature + "]\n", ReadError(6, 160)},
        {"shapes count missing", "[\nshapes ]\n", ReadError(2, 167)},
        {"shape record cut short", "[\nshapes 1\n\"s\" false true false true 0\n" + style + "]\n",
         ReadError(5, 177)},
        {"shape style with effect type 9",
         "[\nshapes 1\n\"s\" false true false true 0\n\"\" false [ keys 1 0 1 0.1 0.5 1 1 1 1 ] false 0.1 "
         "false"
         " [ keys 1 0 1 0.1 0.5 0 0 0 1 ] \"\" false 1 1 true 9\n\"\" \"\"\n]\n",
         ReadError(4, 177)},
        {"groups count missing", "[\ngroups none\n]\n", ReadError(2, 184)},
        {"group record cut short", "[\ngroups 1\n\"g\" 3\n1 2\n]\n", ReadError(5, 194)},
        {"unknown keyword", "[\n\tpoints 0\n\tfaces 2\n]\n", "Unknown keyword: faces at line 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        T_Mesh mesh;
        std::string error;
        EXPECT_FALSE(ReadMesh(mesh, c.text, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_EQ(mesh.GetNumCurves(), 0);
        EXPECT_EQ(mesh.GetNumShapes(), 0);
        EXPECT_EQ(mesh.GetNumGroups(), 0);
    }
}

TEST_F(MeshBlockTest, FailedReadLeavesTheMeshAsItWas)
{
    T_Mesh mesh;
    BuildSmallMesh(mesh);
    std::string before = WriteMesh(mesh);
    const int capacity = mesh.PointCapacity();

    // Two points announced, one present (the first point record of the
    // small block); then huge counts with little data.
    std::string block = kSmallMeshBlock;
    size_t first = block.find("\t\t[");
    size_t second = block.find("\t\t[", block.find("\t\t-2", first));
    std::string twoOfOne = "[\n\tpoints 2\n" + block.substr(first, second - first) + "]\n]\n";
    std::string error;
    EXPECT_FALSE(ReadMesh(mesh, twoOfOne, &error));
    EXPECT_NE(error.find("t_mesh, line 143."), std::string::npos) << error;
    EXPECT_FALSE(ReadMesh(mesh, "[ points 2000000000 ]", &error));
    EXPECT_FALSE(ReadMesh(mesh, "[ shapes 2000000000 \"s\" false true false true 2000000000 0 0 ]", &error));
    EXPECT_FALSE(ReadMesh(mesh, "[ groups 2000000000 \"g\" 2000000000 1 2 3 ]", &error));

    EXPECT_EQ(mesh.GetNumPoints(), 2);
    EXPECT_EQ(mesh.PointCapacity(), capacity);
    EXPECT_EQ(CheckMesh(mesh, true), "");
    EXPECT_EQ(WriteMesh(mesh), before);

    // The mesh goes on working: new objects land in the freed slots.
    mesh.AppendPoint(KW_Vector2(2, 2), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 3);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(MeshBlockTest, CapacityDoublesWhenTheTotalReachesIt)
{
    T_Mesh source;
    for (int i = 0; i < 9; i++)
        BuildCurve(source, {{float(i), 0}, {float(i), 1}});
    std::string block = WriteMesh(source);
    ASSERT_EQ(source.GetNumPoints(), 18);

    // 18 points read into a new mesh (capacity 16): capacity 36. 9 curves
    // (capacity 2): 18.
    T_Mesh mesh;
    ASSERT_EQ(mesh.PointCapacity(), 16);
    ASSERT_TRUE(ReadMesh(mesh, block));
    EXPECT_EQ(mesh.PointCapacity(), 36);
    EXPECT_EQ(mesh.CurveCapacity(), 18);
    EXPECT_EQ(CheckMesh(mesh, true), "");
}
