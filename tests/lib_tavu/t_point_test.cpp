/*
 * Tests T_Point on its own and inside meshes: the keys a new point gets, SetPos at other frames,
 * wrapping curve-reference lookups, endpoint classification, curvature keyed on every curve of a
 * junction, growth of the reference list, and the text record. Records are written to and read
 * from a KW_MemStream. The version is set explicitly, and Read's second argument is added to each
 * stored curve id. Out-of-range calls print messages, which are checked through Lines().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kw_memstream.h"
#include "lib_tavu/t_mesh.h"
#include "t_mesh_test_support.h"

namespace {

using namespace vector_mesh_test;

class VectorPointTest : public MeshTest {};

TEST_F(VectorPointTest, NewPointKeysItsChannelsAtTheFrame)
{
    // A point made at frame 0 has one key in each channel, a width of -1, a parent of -2 and no
    // mesh.
    T_Point at0(0);
    EXPECT_FALSE(at0.fSelected);
    EXPECT_FALSE(at0.fDangling);
    EXPECT_EQ(at0.fParent, -2);
    EXPECT_EQ(at0.fMesh, nullptr);
    EXPECT_EQ(at0.GetNumCurves(), 0);
    EXPECT_EQ(at0.fAnimPos.CountKeys(), 1);
    EXPECT_EQ(at0.fWidth.CountKeys(), 1);
    EXPECT_FLOAT_EQ(at0.fWidth.value, -1.0f);

    // At a later frame both channels keep their key at frame 0.
    T_Point at7(7);
    EXPECT_EQ(at7.fAnimPos.CurFrame(), 7);
    EXPECT_EQ(at7.fAnimPos.CountKeys(), 2);
    EXPECT_EQ(at7.fAnimPos.GetKeyWhen(1), 7);
    EXPECT_EQ(at7.fWidth.CountKeys(), 2);
    EXPECT_FLOAT_EQ(at7.fWidth.GetValue(7), -1.0f);
    // The frame-0 key holds width 0, while the frame-7 key holds -1.
    EXPECT_FLOAT_EQ(at7.fWidth.GetValue(0), 0.0f);
    // The width shows the creation frame's value at once.
    EXPECT_EQ(at7.fWidth.CurFrame(), 7);
    EXPECT_FLOAT_EQ(at7.fWidth.value, -1.0f);
}

TEST_F(VectorPointTest, SetPosUpdatesThePositionOnlyAtTheCurrentFrame)
{
    T_Point p(3);
    p.SetPos(KW_Vector2(1, 2), 3);
    EXPECT_FLOAT_EQ(p.fPos.x, 1.0f);
    EXPECT_FLOAT_EQ(p.fPos.y, 2.0f);
    // Frame 9 is not the point's current frame 3, so only the channel gets a key and fPos keeps
    // (1, 2).
    p.SetPos(KW_Vector2(5, 5), 9);
    EXPECT_FLOAT_EQ(p.fPos.x, 1.0f);
    EXPECT_TRUE(p.fAnimPos.HasKey(9));
    EXPECT_FLOAT_EQ(p.fAnimPos.GetValue(9).x, 5.0f);
}

TEST_F(VectorPointTest, CurveReferencesWrapAndReport)
{
    T_Mesh mesh;
    int a = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    int b = BuildCurve(mesh, {{1, 1}, {3, 3}});
    // Point 1 also becomes the first point of curve b.
    ASSERT_TRUE(mesh.WeldPoints(3, 1, 0));
    T_Point* p = mesh.GetPoint(1);
    ASSERT_EQ(p->GetNumCurves(), 2);
    int pos = -7;
    EXPECT_EQ(p->GetCurve(0, pos), mesh.GetCurve(a));
    EXPECT_EQ(pos, 1);
    // Indexes wrap over the reference count: -1 gives the last reference, and 3 mod 2 = 1 gives
    // reference 1. Both report the curve and write the position.
    EXPECT_EQ(p->GetCurve(-1, pos), mesh.GetCurve(b));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(p->GetCurve(3, pos), mesh.GetCurve(b));
    EXPECT_TRUE(Lines().empty());

    T_Point lone(0);
    pos = -7;
    // A point with no references returns null, leaves pos untouched and prints the range message.
    EXPECT_EQ(lone.GetCurve(0, pos), nullptr);
    EXPECT_EQ(pos, -7);
    lone.DeleteCurve(0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"T_Point:Curve - out of range",
                                                 "T_Point:DeleteCurve - out of range"}));
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

// IsEndpoint and GetEndpointEdge over the kinds of points.
TEST_F(VectorPointTest, EndpointsAndTheirEdges)
{
    T_Mesh mesh;
    int open5 = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}); // points 0-4
    int closed = BuildCurve(mesh, {{0, 5}, {1, 5}, {2, 6}}, true);          // points 5-7
    int third = BuildCurve(mesh, {{9, 9}, {8, 8}});                         // points 8-9
    // Point 0 also starts the third curve: the end of two open curves.
    mesh.GetCurve(third)->AddPoint(mesh.GetPoint(0), 0, 0);
    int pair = BuildCurve(mesh, {{20, 0}, {21, 0}}); // points 10-11

    struct Case {
        int point;
        bool endpoint;
        int curve;
        int seg;
    } cases[] = {
        {0, false, -1, -1},                       // end of an open curve that is also on a second curve
        {1, false, -1, -1},                       // inner point
        {4, true, open5, 3}, {5, false, -1, -1},  // any point of a closed curve
        {7, false, -1, -1},  {8, false, -1, -1},  // inner point of the third curve
        {9, true, third, 1}, {10, true, pair, 0}, // first point
        {11, true, pair, 0},                      // last point of a two-point curve
    };
    for (const Case& c : cases) {
        T_Point* p = mesh.GetPoint(c.point);
        EXPECT_EQ(p->IsEndpoint(), c.endpoint) << "point " << c.point;
        int curve = 99, seg = 99;
        // Curve and segment are -1 for every non-endpoint. For point 4, the last of five points,
        // the segment is 3, the one between points 3 and 4.
        p->GetEndpointEdge(curve, seg);
        EXPECT_EQ(curve, c.curve) << "point " << c.point;
        EXPECT_EQ(seg, c.seg) << "point " << c.point;
    }
    (void)closed;
    EXPECT_EQ(CheckMesh(mesh, true), "");
}

TEST_F(VectorPointTest, SetCurvatureKeysEveryCurveOfTheJunction)
{
    T_Mesh mesh;
    int a = BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    int b = BuildCurve(mesh, {{1, 1}, {1, 3}});
    ASSERT_TRUE(mesh.WeldPoints(3, 1, 0));
    // Point 1 is at position 1 on curve a and position 0 on curve b after the weld. The value is
    // keyed on both curves at frame 6.
    mesh.GetPoint(1)->SetCurvature(0.001f, 6);
    EXPECT_FLOAT_EQ(mesh.GetCurve(a)->GetCurvature(1, 6), 0.001f);
    EXPECT_FLOAT_EQ(mesh.GetCurve(b)->GetCurvature(0, 6), 0.001f);
    // A position off the junction keeps 0.3.
    EXPECT_FLOAT_EQ(mesh.GetCurve(a)->GetCurvature(0, 6), 0.3f);
}

TEST_F(VectorPointTest, ReferenceArraysGrowByTheAskedAmount)
{
    T_Point p(0);
    // Zero and negative amounts add nothing.
    p.GrowCurveList(0);
    p.GrowCurveList(-2);
    EXPECT_EQ(p.GetNumCurves(), 0);
    p.GrowCurveList(2);
    EXPECT_EQ(p.GetNumCurves(), 2);
    // New references start with curve id -1.
    EXPECT_EQ(p.CurveRefID(1), -1);
    EXPECT_EQ(p.CurveRefID(2), -1);
    p.DeleteCurve(0);
    EXPECT_EQ(p.GetNumCurves(), 1);
}

std::string WritePoint(T_Point& p)
{
    // The point's Write output is collected in memory and returned as raw bytes.
    KW_MemStream out;
    out.OpenWrite(0);
    p.Write(&out);
    return std::string(out.Data(), out.Size());
}

TEST_F(VectorPointTest, PointRecordRoundTrip)
{
    T_Mesh mesh;
    BuildCurve(mesh, {{0, 0}, {1, 0}, {2, 0}});
    BuildCurve(mesh, {{1, 1}, {1, 3}});
    ASSERT_TRUE(mesh.WeldPoints(3, 1, 0));
    T_Point* p = mesh.GetPoint(1);
    p->fParent = 4;
    p->SetPos(KW_Vector2(1.5f, -2), 0);

    std::string text = WritePoint(*p);
    // The channel blocks, then parent, selection, count and the pairs.
    EXPECT_NE(text.find("]\n4\ntrue\n2\n\t0 1 1 0 \n"), std::string::npos) << text;

    T_Point back(0);
    KW_MemStream in;
    in.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    in.SetVersion(14);
    // The offset 5 is added to each curve id, giving 5 and 6, while the positions 1 and 0 are
    // kept. Writing the point back shows the shifted ids.
    ASSERT_TRUE(back.Read(&in, 5));
    EXPECT_EQ(back.fParent, 4);
    EXPECT_TRUE(back.fSelected);
    EXPECT_FLOAT_EQ(back.fPos.x, 1.5f);
    EXPECT_FLOAT_EQ(back.fPos.y, -2.0f);
    ASSERT_EQ(back.GetNumCurves(), 2);
    EXPECT_EQ(back.CurveRefID(0), 5);
    EXPECT_EQ(back.CurveRefPos(0), 1);
    EXPECT_EQ(back.CurveRefID(1), 6);
    EXPECT_EQ(back.CurveRefPos(1), 0);
    EXPECT_EQ(WritePoint(back).substr(text.find("]\n4")), "]\n4\ntrue\n2\n\t5 1 6 0 \n");
}

TEST_F(VectorPointTest, OlderRecordsHoldAPlainWidth)
{
    const std::string text = "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0.25 -0.5\n]\n0.01\n-1\nfalse\n0\n\t\n";
    T_Point p(0);
    KW_MemStream in;
    in.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    // Before the width channel, version 12 stores the width as one plain number after the position
    // block.
    in.SetVersion(12);
    ASSERT_TRUE(p.Read(&in, 0));
    EXPECT_FLOAT_EQ(p.fWidth.GetValue(0), 0.01f);
    EXPECT_EQ(p.fParent, -1);
    EXPECT_EQ(p.GetNumCurves(), 0);
}

TEST_F(VectorPointTest, BrokenRecordsAreRefused)
{
    const char* const cases[] = {
        // a negative reference count
        "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0 0\n]\n[\n\tkeys 1\n\t\t0 1 0.1 0.5 -1\n]\n-2\nfalse\n-1\n",
        // more references announced than present
        "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0 0\n]\n[\n\tkeys 1\n\t\t0 1 0.1 0.5 -1\n]\n-2\nfalse\n"
        "2000000000\n\t0 1 ",
        // the width channel missing
        "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0 0\n]\n-2\n",
    };
    // Each record must be refused, and the point must be left with no curve references.
    for (const char* c : cases) {
        std::string text(c);
        T_Point p(0);
        KW_MemStream in;
        in.OpenRead(text.data(), static_cast<int32_t>(text.size()));
        in.SetVersion(14);
        EXPECT_FALSE(p.Read(&in, 0)) << c;
        EXPECT_EQ(p.GetNumCurves(), 0);
    }
}

} // namespace
