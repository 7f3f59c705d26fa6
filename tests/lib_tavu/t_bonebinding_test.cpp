#include <gtest/gtest.h>

#include <cmath>

#include "lib_tavu/t_skeleton.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"

namespace {

const float kTol = 1e-5f;

// Two upright bones at x = 0 and x = xB, posed so that every bone moves
// points differently: the first turns left by 0.3 and the second moves by
// (0.2, -0.1).
void BuildPair(T_Skeleton& sk, float xB, float lengthA, float strengthA, float lengthB, float strengthB)
{
    T_Bone* a = AddRestBone(sk, -1, KW_Vector2(0, 0), kTestPi / 2, lengthA);
    T_Bone* b = AddRestBone(sk, -1, KW_Vector2(xB, 0), kTestPi / 2, lengthB);
    a->fStrength = strengthA;
    b->fStrength = strengthB;
    a->fAngle += 0.3f;
    b->fPos.Set(xB + 0.2f, -0.1f);
    sk.UpdateBoneMatrix(-1);
}

KW_Vector2 Blend(T_Skeleton& sk, KW_Vector2 p, float wA, float wB)
{
    KW_Vector2 a = Mapped(sk.GetBone(0)->fPtMatrix, p.x, p.y);
    KW_Vector2 b = Mapped(sk.GetBone(1)->fPtMatrix, p.x, p.y);
    return a * wA + b * wB;
}

} // namespace

TEST(TBoneBinding, OneBoneCarriesAPointOnItExactly)
{
    T_Skeleton sk;
    T_Bone* b = AddRestBone(sk, -1, KW_Vector2(0.1f, 0.2f), 0.4f, 0.8f);
    b->fAngle = 1.5f;
    b->fPos.Set(-0.3f, 0.5f);
    b->fScale = 1.25f;
    sk.UpdateBoneMatrix(-1);
    KW_Vector2 p = b->fRestBase + (b->fRestTip - b->fRestBase) * 0.5f;
    KW_Vector2 expected = Mapped(b->fPtMatrix, p.x, p.y);
    sk.WarpPoint(p);
    EXPECT_FLOAT_EQ(b->fWeight, 1.0f);
    EXPECT_VEC_NEAR(p, expected.x, expected.y, kTol);
}

TEST(TBoneBinding, FlexibleWeightsFallWithDistance)
{
    struct Case {
        const char* what;
        float xB, lengthA, strengthA, lengthB, strengthB;
        KW_Vector2 point;
        float wA, wB;
    } cases[] = {
        // Equal bones, equally far: the average of the two positions.
        {"equidistant", 2.0f, 1, 1, 1, 1, KW_Vector2(1.0f, 0.5f), 0.5f, 0.5f},
        // dA = 0.1: 1 / 1.1; dB = 0.2 at strength 0.5: 0.5 / 26.6.
        {"nearer and longer bone pulls harder", 0.3f, 1, 1, 0.5f, 0.5f, KW_Vector2(0.1f, 0.25f), 0.979742f,
         0.020258f},
    };
    for (const Case& c : cases) {
        T_Skeleton sk;
        BuildPair(sk, c.xB, c.lengthA, c.strengthA, c.lengthB, c.strengthB);
        KW_Vector2 p = c.point;
        KW_Vector2 expected = Blend(sk, c.point, c.wA, c.wB);
        sk.WarpPoint(p);
        EXPECT_NEAR(sk.GetBone(0)->fWeight, c.wA, 1e-4) << c.what;
        EXPECT_NEAR(sk.GetBone(1)->fWeight, c.wB, 1e-4) << c.what;
        EXPECT_VEC_NEAR(p, expected.x, expected.y, 1e-4);
    }
    // A bone's raw weight halves at about 0.178 x its strength: a bone of
    // length 1 that far pulls like a bone of length 0.5 through the point.
    T_Skeleton sk;
    BuildPair(sk, -0.17783f, 1, 1, 0.5f, 1);
    KW_Vector2 p(-0.17783f, 0.25f);
    KW_Vector2 out;
    sk.WeightedWarp(p, &out);
    EXPECT_NEAR(sk.GetBone(0)->fWeight / sk.GetBone(1)->fWeight, 1.0f, 1e-3);
}

TEST(TBoneBinding, RegionWeights)
{
    // Bones of length 1 and strength 1: regions of radius 0.5.
    struct Case {
        const char* what;
        float xB;
        KW_Vector2 point;
        float wA, wB;
        int rigidBone; // -1: a blend by the weights
    } cases[] = {
        // dA = 0.1, dB = 0.2: 1 - 3t^2 + 2t^3 gives 0.896 and 0.648.
        {"inside both regions", 0.3f, KW_Vector2(0.1f, 0.5f), 0.580311f, 0.419689f, -1},
        {"exactly on the edge of the first", -0.7f, KW_Vector2(-0.5f, 0.5f), 0.0f, 1.0f, -1},
        {"outside both: the nearest edge wins", 0.3f, KW_Vector2(2.0f, 0.5f), 0.0f, 0.0f, 1},
        {"outside both on the other side", 0.3f, KW_Vector2(-2.0f, 0.5f), 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        T_Skeleton sk;
        sk.fBindingMode = REGION_BINDING;
        BuildPair(sk, c.xB, 1, 1, 1, 1);
        KW_Vector2 p = c.point;
        KW_Vector2 expected = c.rigidBone >= 0 ? Mapped(sk.GetBone(c.rigidBone)->fPtMatrix, p.x, p.y)
                                               : Blend(sk, c.point, c.wA, c.wB);
        sk.WarpPoint(p);
        EXPECT_NEAR(sk.GetBone(0)->fWeight, c.wA, 1e-5) << c.what;
        EXPECT_NEAR(sk.GetBone(1)->fWeight, c.wB, 1e-5) << c.what;
        EXPECT_VEC_NEAR(p, expected.x, expected.y, kTol);
    }
}

TEST(TBoneBinding, RegionBoneOfZeroStrengthStillHoldsPointsOnIt)
{
    T_Skeleton sk;
    sk.fBindingMode = REGION_BINDING;
    BuildPair(sk, 3.0f, 1, 1, 1, 0);
    KW_Vector2 p(3.0f, 0.5f);
    KW_Vector2 expected = Mapped(sk.GetBone(1)->fPtMatrix, p.x, p.y);
    sk.WarpPoint(p);
    EXPECT_FLOAT_EQ(sk.GetBone(1)->fWeight, 0.0f);
    EXPECT_VEC_NEAR(p, expected.x, expected.y, kTol);
}

TEST(TBoneBinding, PointsNoBonePullsStayWhereTheyAre)
{
    struct Case {
        const char* what;
        int mode;
        float length, strength;
    } cases[] = {
        {"every strength zero", FLEXI_BINDING, 1.0f, 0.0f},
        {"every length zero", FLEXI_BINDING, 0.0f, 1.0f},
        {"unknown mode, every strength zero", 7, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        T_Skeleton sk;
        sk.fBindingMode = c.mode;
        BuildPair(sk, 0.5f, c.length, c.strength, c.length, c.strength);
        KW_Vector2 p(0.25f, 0.5f);
        sk.WarpPoint(p);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.what;
        EXPECT_VEC_NEAR(p, 0.25f, 0.5f, 0.0f);
    }
}

TEST(TBoneBinding, UnknownModeWeighsAsFlexible)
{
    T_Skeleton flexible, other;
    BuildPair(flexible, 0.3f, 1, 1, 0.5f, 0.5f);
    BuildPair(other, 0.3f, 1, 1, 0.5f, 0.5f);
    other.fBindingMode = 0;
    KW_Vector2 a(0.1f, 0.25f), b(0.1f, 0.25f);
    flexible.WarpPoint(a);
    other.WarpPoint(b);
    EXPECT_VEC_NEAR(b, a.x, a.y, 0.0f);
}

TEST(TBoneBinding, NoBonesLeaveThePointAlone)
{
    T_Skeleton sk;
    KW_Vector2 p(0.3f, -0.7f);
    sk.WarpPoint(p);
    EXPECT_VEC_NEAR(p, 0.3f, -0.7f, 0.0f);
    KW_Vector2 out(5.0f, 5.0f);
    sk.WeightedWarp(p, &out);
    EXPECT_VEC_NEAR(out, 5.0f, 5.0f, 0.0f);
    KW_Matrix m;
    m.Scale(3, 3, 3);
    sk.BuildWarpMatrix(p, &m);
    ExpectMatrixNear(m, KW_Matrix(), 0.0f);
}

TEST(TBoneBinding, WarpMatrixMovesAndTurnsTheNeighbourhood)
{
    // A bone that only moves gives a pure translation.
    T_Skeleton moved;
    T_Bone* b = AddRestBone(moved, -1, KW_Vector2(0, 0), kTestPi / 2, 1.0f);
    b->fPos.Set(0.3f, -0.2f);
    moved.UpdateBoneMatrix(-1);
    KW_Matrix m;
    moved.BuildWarpMatrix(KW_Vector2(0.1f, 0.5f), &m);
    KW_Matrix translation;
    translation.Translate(0.3f, -0.2f, 0);
    ExpectMatrixNear(m, translation, kTol);

    // A bone turned a quarter about its base: the matrix turns a quarter
    // about a point at the base and never scales.
    T_Skeleton turned;
    b = AddRestBone(turned, -1, KW_Vector2(0.4f, 0.2f), 0.0f, 1.0f);
    b->fAngle = kTestPi / 2;
    turned.UpdateBoneMatrix(-1);
    KW_Vector2 p(0.4f, 0.2f);
    turned.BuildWarpMatrix(p, &m);
    EXPECT_VEC_NEAR(Mapped(m, 0.4f, 0.2f), 0.4f, 0.2f, kTol);
    EXPECT_VEC_NEAR(Mapped(m, 1.4f, 0.2f), 0.4f, 1.2f, kTol);
    EXPECT_VEC_NEAR(Mapped(m, 0.4f, 0.7f), -0.1f, 0.2f, kTol);

    // Elsewhere on the bone the point moves with it and the matrix turns.
    turned.BuildWarpMatrix(KW_Vector2(0.9f, 0.2f), &m);
    EXPECT_VEC_NEAR(Mapped(m, 0.9f, 0.2f), 0.4f, 0.7f, kTol);
    EXPECT_VEC_NEAR(Mapped(m, 1.9f, 0.2f), 0.4f, 1.7f, kTol);
}
