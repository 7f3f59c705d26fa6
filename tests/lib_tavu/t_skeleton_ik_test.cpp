#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <vector>

#include "lib_tavu/t_skeleton.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"

namespace {

// An upright root (0,0)-(0,1) and its child continuing it to (0,2).
void BuildArm(T_Skeleton& sk)
{
    AddRestBone(sk, -1, KW_Vector2(0, 0), kTestPi / 2, 1.0f);
    AddRestBone(sk, 0, KW_Vector2(1, 0), 0.0f, 1.0f);
}

KW_Vector2 Tip(const T_Skeleton& sk, int bone)
{
    const T_Bone* b = sk.GetBone(bone);
    return Mapped(b->fMovedMatrix, b->fLength, 0);
}

std::vector<float> Angles(const T_Skeleton& sk)
{
    std::vector<float> angles;
    for (int i = 0; i < sk.GetNumBones(); i++)
        angles.push_back(sk.GetBone(i)->fAngle);
    return angles;
}

// A root bone whose angle control parent is itself with factor 2 and rest
// angle 0: every bone update doubles its angle, so it counts the updates.
class UpdateCounter {
public:
    explicit UpdateCounter(T_Skeleton& sk) : fBone(AddRestBone(sk, -1, KW_Vector2(5, 5), 0.0f, 0.1f))
    {
        fBone->fAngleControlParent = sk.GetBoneID(fBone);
        fBone->fAngleControlScale = 2.0f;
    }
    void Start() { fBone->fAngle = std::ldexp(1.0f, -120); }
    int Count() const { return static_cast<int>(std::lround(std::log2(fBone->fAngle))) + 120; }

private:
    T_Bone* fBone;
};

class SkeletonIKTest : public AnimTest {};

} // namespace

TEST_F(SkeletonIKTest, TwoBoneChainReachesItsTarget)
{
    // One iteration is enough where the elbow turns a right angle or the
    // chain needs a few sweeps; closer targets take the bone layer's 8.
    struct Case {
        float x, y;
        int iterations;
    } targets[] = {{1.0f, 1.0f, 1}, {-1.0f, 1.0f, 1}, {0.7f, -0.4f, 1}, {-0.5f, 1.2f, 8},
                   {1.5f, 0.5f, 8}, {-1.2f, 0.9f, 8}, {1.2f, -1.0f, 8}};
    for (const Case& t : targets) {
        T_Skeleton sk;
        BuildArm(sk);
        T_Bone* other = AddRestBone(sk, -1, KW_Vector2(3, 0), 0.5f, 1.0f);
        other->fAngle = 0.7f;
        sk.UpdateBoneMatrix(-1);
        KW_Vector2 target(t.x, t.y);
        sk.IKAngleSolver(1, target, t.iterations);
        EXPECT_LT((Tip(sk, 1) - target).SquaredMag(), 2.5e-7f) << t.x << ", " << t.y;
        EXPECT_FLOAT_EQ(other->fAngle, 0.7f);
        // Only angles change: the base stays.
        EXPECT_VEC_NEAR(Mapped(sk.GetBone(0)->fMovedMatrix, 0, 0), 0, 0, 1e-6);
    }
    EXPECT_TRUE(services.lines.empty());
}

TEST_F(SkeletonIKTest, StopsEarlyOnceReachedOrStuck)
{
    // Reachable: done after a few sweeps of the 100 allowed.
    T_Skeleton reach;
    BuildArm(reach);
    UpdateCounter reachCount(reach);
    reach.UpdateBoneMatrix(-1);
    reachCount.Start();
    reach.IKAngleSolver(1, KW_Vector2(1.0f, 1.0f), 10);
    EXPECT_LT(reachCount.Count(), 10);

    // Out of reach: the chain straightens toward the target and the solver
    // stops at the first sweep past half of them (51 of 0..99) that finds
    // the tip no longer moving.
    T_Skeleton far;
    BuildArm(far);
    UpdateCounter farCount(far);
    far.UpdateBoneMatrix(-1);
    farCount.Start();
    far.IKAngleSolver(1, KW_Vector2(5.0f, 0.0f), 10);
    EXPECT_EQ(farCount.Count(), 52);
    EXPECT_VEC_NEAR(Tip(far, 1), 2.0f, 0.0f, 1e-3);
}

TEST_F(SkeletonIKTest, HostileIterationCountsAreCapped)
{
    // A script may ask for any count: the largest runs as the cap does, out
    // of reach so that every sweep up to the stuck test runs.
    float angles[2][2] = {};
    const int counts[2] = {INT_MAX, T_Skeleton::kMaxIKIterations};
    for (int k = 0; k < 2; k++) {
        T_Skeleton sk;
        BuildArm(sk);
        sk.UpdateBoneMatrix(-1);
        sk.GetBone(1)->fAngle = 2.5f;
        sk.UpdateBoneMatrix(-1);
        sk.IKAngleSolver(1, KW_Vector2(0.0f, 9.0f), counts[k]);
        angles[k][0] = sk.GetBone(0)->fAngle;
        angles[k][1] = sk.GetBone(1)->fAngle;
    }
    EXPECT_EQ(angles[0][0], angles[1][0]);
    EXPECT_EQ(angles[0][1], angles[1][1]);
}

TEST_F(SkeletonIKTest, AngleLimitsHoldWhereverTheTargetIs)
{
    struct Case {
        float x, y;
    } targets[] = {{5, 0}, {-5, 0}, {0, -5}, {0.5f, 0.5f}, {-1.5f, 1.0f}};
    for (const Case& t : targets) {
        T_Skeleton sk;
        BuildArm(sk);
        for (int i = 0; i < 2; i++) {
            T_Bone* b = sk.GetBone(i);
            b->fConstraints = true;
            b->fMinConstraint = -0.1f;
            b->fMaxConstraint = 0.1f;
        }
        sk.UpdateBoneMatrix(-1);
        sk.IKAngleSolver(1, KW_Vector2(t.x, t.y), 4);
        EXPECT_GE(sk.GetBone(0)->fAngle, kTestPi / 2 - 0.1f - 1e-6f) << t.x << ", " << t.y;
        EXPECT_LE(sk.GetBone(0)->fAngle, kTestPi / 2 + 0.1f + 1e-6f) << t.x << ", " << t.y;
        EXPECT_GE(sk.GetBone(1)->fAngle, -0.1f - 1e-6f) << t.x << ", " << t.y;
        EXPECT_LE(sk.GetBone(1)->fAngle, 0.1f + 1e-6f) << t.x << ", " << t.y;
    }
}

TEST_F(SkeletonIKTest, ChainEndsAtBranchesAndAtBonesThatAreNotFree)
{
    // Which bones turn when the child's tip goes to (1.2, 0.3), which needs
    // both bones.
    struct Case {
        const char* what;
        int setup;
        bool rootTurns;
        bool childTurns;
    } cases[] = {
        {"plain chain", 0, true, true},
        {"parent with a second free child", 1, false, true},
        {"second child not free: still one chain", 2, true, true},
        {"root driven by dynamics", 3, false, true},
        {"child with a translation control parent", 4, false, false},
        {"child with dynamics on", 5, false, false},
    };
    for (const Case& c : cases) {
        T_Skeleton sk;
        BuildArm(sk);
        T_Bone* sibling = AddRestBone(sk, 0, KW_Vector2(1, 0), 0.5f, 0.5f);
        sibling->fParent = c.setup == 1 || c.setup == 2 ? 0 : -1;
        if (c.setup == 2)
            sibling->fAngleControlParent = 0;
        T_Bone* dynamic = c.setup == 3 ? sk.GetBone(0) : (c.setup == 5 ? sk.GetBone(1) : nullptr);
        if (dynamic) {
            dynamic->fBoneDynamics.SetValue(0, true);
            dynamic->fBoneDynamics.SetCurFrame(0);
        }
        if (c.setup == 4)
            sk.GetBone(1)->fPosControlParent = 2;
        sk.UpdateBoneMatrix(-1);
        std::vector<float> before = Angles(sk);
        sk.IKAngleSolver(1, KW_Vector2(1.2f, 0.3f), 1);
        std::vector<float> after = Angles(sk);
        EXPECT_EQ(after[0] != before[0], c.rootTurns) << c.what;
        EXPECT_EQ(after[1] != before[1], c.childTurns) << c.what;
    }
    EXPECT_TRUE(services.lines.empty());
}

TEST_F(SkeletonIKTest, NothingHappensForBadArguments)
{
    T_Skeleton sk;
    BuildArm(sk);
    sk.UpdateBoneMatrix(-1);
    std::vector<float> before = Angles(sk);
    sk.IKAngleSolver(2, KW_Vector2(1, 1), 1);
    sk.IKAngleSolver(-1, KW_Vector2(1, 1), 1);
    sk.IKAngleSolver(1, KW_Vector2(1, 1), 0);
    sk.IKAngleSolver(1, KW_Vector2(1, 1), -3);
    EXPECT_EQ(Angles(sk), before);
    EXPECT_TRUE(services.lines.empty());
}

TEST_F(SkeletonIKTest, ChainHoldsAtMostThirtyTwoBones)
{
    T_Skeleton sk;
    AddRestBone(sk, -1, KW_Vector2(0, 0), kTestPi / 2, 0.1f);
    for (int i = 1; i < 40; i++)
        AddRestBone(sk, i - 1, KW_Vector2(0.1f, 0), 0.0f, 0.1f);
    sk.UpdateBoneMatrix(-1);
    std::vector<float> before = Angles(sk);
    sk.IKAngleSolver(39, KW_Vector2(3.0f, 1.0f), 1);
    std::vector<float> after = Angles(sk);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_NE(after[8], before[8]);
}

TEST_F(SkeletonIKTest, ParentOutsideTheListEndsTheChain)
{
    T_Skeleton sk;
    BuildArm(sk);
    sk.UpdateBoneMatrix(-1);
    sk.GetBone(0)->fParent = 12; // damaged
    sk.IKAngleSolver(1, KW_Vector2(1, 1), 1);
    EXPECT_LT((Tip(sk, 1) - KW_Vector2(1, 1)).SquaredMag(), 2.5e-7f);
}

TEST_F(SkeletonIKTest, LockAndUnlockSetTheLockKeys)
{
    T_Skeleton sk;
    BuildArm(sk);
    // The child turned to point straight down.
    sk.GetBone(1)->fAngle = kTestPi;
    sk.UpdateBoneMatrix(-1);

    sk.LockBone(0, 5);
    const T_Bone* root = sk.GetBone(0);
    EXPECT_EQ(root->fIKLock.CountKeys(), 1);
    EXPECT_EQ(root->fIKParentTarget.CountKeys(), 1);
    EXPECT_EQ(root->fIKGlobalAngle.CountKeys(), 1);

    T_Bone* child = sk.GetBone(1);
    sk.LockBone(1, 5);
    EXPECT_TRUE(child->fIKLock.GetValue(5));
    EXPECT_FALSE(child->fIKLock.GetValue(4));
    EXPECT_VEC_NEAR(child->fIKParentTarget.GetValue(5), 0.0f, 1.0f, 1e-6);
    EXPECT_NEAR(child->fIKGlobalAngle.GetValue(5), 3 * kTestPi / 2, 1e-5);

    sk.UnlockBone(1, 9);
    EXPECT_TRUE(child->fIKLock.GetValue(8));
    EXPECT_FALSE(child->fIKLock.GetValue(9));
    EXPECT_TRUE(child->fIKParentTarget.HasKey(9));
    EXPECT_TRUE(child->fIKGlobalAngle.HasKey(9));
    EXPECT_VEC_NEAR(child->fIKParentTarget.GetValue(9), 0.0f, 1.0f, 1e-6);
    EXPECT_NEAR(child->fIKGlobalAngle.GetValue(9), 3 * kTestPi / 2, 1e-5);
}

TEST_F(SkeletonIKTest, LockedAnglesStayWithinOneTurn)
{
    struct Case {
        float childAngle; // relative to the upright root
        float expected;   // skeleton-space angle in [0, 2 pi]
    } cases[] = {{0.0f, kTestPi / 2},
                 {kTestPi / 2, kTestPi},
                 {-kTestPi / 2, 0.0f},
                 {-3.0f, kTestPi / 2 - 3.0f + 2 * kTestPi}};
    for (const Case& c : cases) {
        T_Skeleton sk;
        BuildArm(sk);
        sk.GetBone(1)->fAngle = c.childAngle;
        sk.UpdateBoneMatrix(-1);
        sk.LockBone(1, 0);
        float a = sk.GetBone(1)->fIKGlobalAngle.GetValue(0);
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 2 * kTestPi);
        EXPECT_NEAR(a, c.expected, 1e-5) << c.childAngle;
    }
}

TEST_F(SkeletonIKTest, JointSolverMovesTheTipAndKeepsTheBase)
{
    T_Skeleton sk;
    BuildArm(sk);
    sk.UpdateBoneMatrix(-1);
    KW_Vector2 target(0.3f, 1.9f);
    sk.SolveIKChain(1, target);
    EXPECT_LT((Tip(sk, 1) - target).Mag(), 0.01f);
    EXPECT_VEC_NEAR(Mapped(sk.GetBone(0)->fMovedMatrix, 0, 0), 0, 0, 1e-6);
    // Bone lengths are kept: the child's base is the root's tip.
    EXPECT_VEC_NEAR(Mapped(sk.GetBone(1)->fMovedMatrix, 0, 0), Tip(sk, 0).x, Tip(sk, 0).y, 1e-5);

    // A far target: the tip moves toward it by at most 0.1 per pass.
    T_Skeleton far;
    BuildArm(far);
    far.UpdateBoneMatrix(-1);
    far.SolveIKChain(1, KW_Vector2(0.0f, -5.0f));
    float moved = (Tip(far, 1) - KW_Vector2(0, 2)).Mag();
    EXPECT_GT(moved, 0.0f);
    EXPECT_LE(moved, 1.0f + 1e-4f);
}
