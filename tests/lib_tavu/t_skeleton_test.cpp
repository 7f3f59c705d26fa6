/*
 * Tests T_Skeleton across several areas. They cover how UpdateBoneMatrix builds each bone's moved,
 * point and child matrices from rest placement and pose values, and how deleting a bone renumbers
 * parent and control links. They also cover tree, distance and selection queries, saving and
 * loading per-bone dynamics state, and reading and writing the bracketed skeleton text block.
 * Small helpers build bone lists from link tuples, flatten a skeleton's links into one comparable
 * string, and compute the exact line and message a failed read should report. Tests that check
 * console messages run under the AnimTest fixture so they can inspect services.lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/t_skeleton.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"
#include "tests/test_support/temp_folder.h"

namespace {

// Shared tolerance for matrix entries and mapped points, loose enough for values that pass through
// cos and sin.
const float kTol = 1e-5f;

// One bone's links, for building and checking trees.
struct Links {
    const char* name;
    // Each index names a bone by its position in the list, with -1 for none; BuildTree copies them
    // unchecked, so they may point forward, past the list or form cycles.
    int parent;
    int angleControl;
    int posControl;
    int scaleControl;
};

// Appends one bone per entry in order, so entry i becomes bone i; links are set after AddBone
// without validation, which is how the damaged-link tests get cycles and out-of-range parents.
void BuildTree(T_Skeleton& sk, const std::vector<Links>& bones)
{
    for (const Links& l : bones) {
        T_Bone* b = sk.AddBone(0);
        b->SetName(l.name);
        b->fParent = l.parent;
        b->fAngleControlParent = l.angleControl;
        b->fPosControlParent = l.posControl;
        b->fScaleControlParent = l.scaleControl;
    }
}

// Writes "name:parent,angle,pos,scale " for every bone, each ending in a space, so an empty
// skeleton gives "" and one string comparison checks order, names and all four links; bone d with
// parent 1 and angle control 0 gives "d:1,0,-1,-1 ".
std::string Describe(const T_Skeleton& sk)
{
    std::string s;
    for (int i = 0; i < sk.GetNumBones(); i++) {
        const T_Bone* b = sk.GetBone(i);
        // snprintf cuts a record longer than the buffer rather than writing past it.
        char line[128];
        snprintf(line, sizeof line, "%s:%d,%d,%d,%d ", b->Name(), b->fParent, b->fAngleControlParent,
                 b->fPosControlParent, b->fScaleControlParent);
        s += line;
    }
    return s;
}

// The chain used by the matrix tests: a root pointing up with two bones
// continuing it, lengths 1, 1 and 0.5. Rest ends (0,0)-(0,1), (0,1)-(0,2),
// (0,2)-(0,2.5).
void BuildChain3(T_Skeleton& sk)
{
    // Child positions are in the parent's frame, where (1,0) is the tip of a parent of length 1,
    // so each child starts at its parent's tip.
    AddRestBone(sk, -1, KW_Vector2(0, 0), kTestPi / 2, 1.0f);
    AddRestBone(sk, 0, KW_Vector2(1, 0), 0.0f, 1.0f);
    AddRestBone(sk, 1, KW_Vector2(1, 0), 0.0f, 0.5f);
}

// The number of line feeds before the closing "]" line of a block: the
// line the reader is on after the last bone record.
int LineAfterLastRecord(const std::string& text)
{
    // The block ends with the last channel's "]", a line feed, "]" and a
    // line feed; the reader stops just after that channel's "]".
    int n = 0;
    // Stopping three characters short skips the final "\n]\n", leaving out the line feeds after
    // the last channel's "]" and after the closing "]"; with 10 line feeds this counts 8 and
    // returns 9, the 1-based line of that channel's "]".
    for (size_t i = 0; i + 3 < text.size(); i++)
        n += text[i] == '\n';
    return n + 1;
}

// Builds the message a failed read leaves: the data line where reading stopped, then the check
// number passed in, copied into the text as it stands.
std::string ReadErrorText(int line, int check)
{
    return "Read error at line " + std::to_string(line) + ". In code file lib_tavu/t_skeleton, line " +
           std::to_string(check) + ".";
}

// Alias of AnimTest so this group shares its services; each test expects services.lines to stay
// empty unless it is checking console errors.
class SkeletonTest : public AnimTest {};

} // namespace

// ---------------------------------------------------------------------------
// Matrices

TEST(TSkeletonMatrices, RestPoseGivesIdentityPointMatrices)
{
    T_Skeleton sk;
    // Includes a parent with a higher index than its child and a bone set
    // off its parent's tip at an angle.
    AddRestBone(sk, 2, KW_Vector2(0.3f, 0.1f), 0.7f, 0.4f);
    AddRestBone(sk, -1, KW_Vector2(-0.5f, 0.2f), 1.2f, 0.8f);
    AddRestBone(sk, 1, KW_Vector2(0.8f, 0.0f), -0.4f, 0.6f);
    AddRestBone(sk, 0, KW_Vector2(0.4f, -0.2f), 2.5f, 0.3f);
    // Passing -1 updates every bone; with all pose values at rest, each point matrix must map rest
    // points onto themselves, so both point matrices are identity and the moved matrix equals the
    // rest matrix.
    sk.UpdateBoneMatrix(-1);
    KW_Matrix identity;
    for (int i = 0; i < sk.GetNumBones(); i++) {
        SCOPED_TRACE(i);
        const T_Bone* b = sk.GetBone(i);
        EXPECT_TRUE(b->fMatrixDone);
        ExpectMatrixNear(b->fPtMatrix, identity, kTol);
        ExpectMatrixNear(b->fChildPtMatrix, identity, kTol);
        ExpectMatrixNear(b->fMovedMatrix, b->fRestMatrix, kTol);
    }
    // Rest ends in skeleton space: the root's base is its translation.
    EXPECT_VEC_NEAR(sk.GetBone(1)->fRestBase, -0.5f, 0.2f, kTol);
    // The root's rest tip lies its length 0.8 along its angle 1.2 from its base.
    EXPECT_VEC_NEAR(sk.GetBone(1)->fRestTip, -0.5f + 0.8f * std::cos(1.2f), 0.2f + 0.8f * std::sin(1.2f),
                    kTol);
}

TEST(TSkeletonMatrices, ThreeBoneChainFollowsTheRecipe)
{
    T_Skeleton sk;
    BuildChain3(sk);
    T_Bone* b0 = sk.GetBone(0);
    T_Bone* b1 = sk.GetBone(1);
    T_Bone* b2 = sk.GetBone(2);
    b0->fAngle = kTestPi;      // turned a quarter to the left
    b0->fPos.Set(0.5f, 0.0f);  // and moved right
    b1->fAngle = -kTestPi / 2; // turned back up
    b2->fScale = 2.0f;         // stretched to twice its length
    sk.UpdateBoneMatrix(-1);

    // Root: rotate by pi, then translate by (0.5, 0), in row-vector form.
    KW_Matrix moved0;
    // Rotating by pi negates the two diagonal entries, and row 3 carries the translation; traced,
    // base (0,0) goes to (0.5,0) and the unit tip (1,0) to (-1,0)+(0.5,0) = (-0.5,0).
    moved0.m[0][0] = -1;
    moved0.m[1][1] = -1;
    moved0.m[3][0] = 0.5f;
    ExpectMatrixNear(b0->fMovedMatrix, moved0, kTol);

    // Each case maps point (x,y) through one matrix and expects (ex,ey); moved matrices take
    // bone-local points along the bone, while point matrices take rest points in skeleton space.
    struct Case {
        const char* what;
        const KW_Matrix* m;
        float x, y;
        // Worked case: the end bone's rest side point (0.1,2.25) is 0.25 along and 0.1 beside the
        // bone; scale 2 doubles only the along part to 0.5, and the bone now starts at (-0.5,1)
        // pointing up, giving (-0.4,1.5).
        float ex, ey;
    } cases[] = {
        {"root base", &b0->fMovedMatrix, 0, 0, 0.5f, 0},
        {"root tip", &b0->fMovedMatrix, 1, 0, -0.5f, 0},
        {"middle base", &b1->fMovedMatrix, 0, 0, -0.5f, 0},
        {"middle tip", &b1->fMovedMatrix, 1, 0, -0.5f, 1},
        {"end base", &b2->fMovedMatrix, 0, 0, -0.5f, 1},
        {"end tip, scaled", &b2->fMovedMatrix, 0.5f, 0, -0.5f, 2},
        {"end tip, child matrix unscaled", &b2->fChildMovedMatrix, 0.5f, 0, -0.5f, 1.5f},
        {"root carries its rest tip", &b0->fPtMatrix, 0, 1, -0.5f, 0},
        {"root carries a side point", &b0->fPtMatrix, 0.2f, 0.5f, 0, 0.2f},
        {"middle carries its rest base", &b1->fPtMatrix, 0, 1, -0.5f, 0},
        {"middle carries its rest tip", &b1->fPtMatrix, 0, 2, -0.5f, 1},
        {"end carries its rest tip, stretched", &b2->fPtMatrix, 0, 2.5f, -0.5f, 2},
        {"end stretches only along itself", &b2->fPtMatrix, 0.1f, 2.25f, -0.4f, 1.5f},
        {"end child point matrix unscaled", &b2->fChildPtMatrix, 0, 2.5f, -0.5f, 1.5f},
        {"rest matrix unchanged by the pose", &b2->fRestMatrix, 0.5f, 0, 0, 2.5f},
    };
    // The trace label names the failing case, since every case shares one assertion line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_VEC_NEAR(Mapped(*c.m, c.x, c.y), c.ex, c.ey, kTol);
    }
    // The rest ends come from the rest matrix only, so the pose's rotation, translation and scale
    // leave them at (0,2) and (0,2.5).
    EXPECT_VEC_NEAR(b2->fRestBase, 0, 2, kTol);
    EXPECT_VEC_NEAR(b2->fRestTip, 0, 2.5f, kTol);
}

TEST(TSkeletonMatrices, ParentScaleMovesChildBaseWithoutStretchingIt)
{
    T_Skeleton sk;
    BuildChain3(sk);
    sk.GetBone(0)->fScale = 2.0f;
    sk.UpdateBoneMatrix(-1);
    const T_Bone* b0 = sk.GetBone(0);
    const T_Bone* b1 = sk.GetBone(1);
    // The root stretches its points along its rest direction about its base.
    EXPECT_VEC_NEAR(Mapped(b0->fPtMatrix, 0, 1), 0, 2, kTol);
    EXPECT_VEC_NEAR(Mapped(b0->fPtMatrix, 0.3f, 0.5f), 0.3f, 1, kTol);
    // The child's base moves to the stretched tip; its length stays.
    EXPECT_VEC_NEAR(Mapped(b1->fMovedMatrix, 0, 0), 0, 2, kTol);
    EXPECT_VEC_NEAR(Mapped(b1->fMovedMatrix, 1, 0), 0, 3, kTol);
    // The child's point matrix only translates by (0,1), so (0.3,1.5) goes to (0.3,2.5).
    EXPECT_VEC_NEAR(Mapped(b1->fPtMatrix, 0, 1), 0, 2, kTol);
    EXPECT_VEC_NEAR(Mapped(b1->fPtMatrix, 0.3f, 1.5f), 0.3f, 2.5f, kTol);
}

TEST(TSkeletonMatrices, OffsetMovesTheBoneButNotTheRestPose)
{
    T_Skeleton sk;
    BuildChain3(sk);
    // The root's offset shifts every bone below it by (0.25,-0.5), taking the end bone's base from
    // (0,2) to (0.25,1.5), yet fRestBase stays at (0,2).
    sk.GetBone(0)->fOffset.Set(0.25f, -0.5f);
    sk.UpdateBoneMatrix(-1);
    const T_Bone* b2 = sk.GetBone(2);
    EXPECT_VEC_NEAR(b2->fRestBase, 0, 2, kTol);
    EXPECT_VEC_NEAR(Mapped(b2->fMovedMatrix, 0, 0), 0.25f, 1.5f, kTol);
    EXPECT_VEC_NEAR(Mapped(b2->fPtMatrix, 0, 2.5f), 0.25f, 2.0f, kTol);
}

TEST(TSkeletonMatrices, UpdatingOneBoneBuildsItsParentsFirst)
{
    T_Skeleton sk;
    // The end of the chain comes first in the list.
    AddRestBone(sk, 1, KW_Vector2(1, 0), 0.0f, 1.0f);
    AddRestBone(sk, 2, KW_Vector2(1, 0), 0.0f, 1.0f);
    AddRestBone(sk, -1, KW_Vector2(0, 0), kTestPi / 2, 1.0f);
    sk.GetBone(2)->fAngle = kTestPi;
    // Bone 0's parent is 1 and 1's parent is 2, so updating only bone 0 must first build 2 and
    // then 1; with the root turned to pi all three point left, so bone 0's unit tip lands at
    // (-3,0).
    sk.UpdateBoneMatrix(0);
    EXPECT_TRUE(sk.GetBone(1)->fMatrixDone);
    EXPECT_TRUE(sk.GetBone(2)->fMatrixDone);
    EXPECT_VEC_NEAR(Mapped(sk.GetBone(0)->fMovedMatrix, 1, 0), -3, 0, kTol);
}

TEST(TSkeletonMatrices, ControlParentsDriveAngleTranslationAndScale)
{
    struct Case {
        const char* what;
        int kind; // 0 angle, 1 translation, 2 scale
        bool limits;
        float expected[2];
    } cases[] = {
        {"angle, factor -1", 0, false, {kTestPi / 2 - 0.5f, 0}},
        {"angle, held at the lower limit", 0, true, {kTestPi / 2 - 0.2f, 0}},
        {"translation per axis", 1, false, {1.0f + 0.2f, -0.2f}},
        {"scale", 2, false, {2.0f, 0}},
    };
    for (const Case& c : cases) {
        T_Skeleton sk;
        T_Bone* driver = AddRestBone(sk, -1, KW_Vector2(0, 0), kTestPi / 2, 1.0f);
        T_Bone* driven = AddRestBone(sk, -1, KW_Vector2(1, 0), kTestPi / 2, 1.0f);
        // The limits are set in every case but only the held case switches them on.
        driven->fConstraints = c.limits;
        driven->fMinConstraint = -0.2f;
        driven->fMaxConstraint = 0.2f;
        // Every case changes all three driver values from rest (angle +0.5, position (0.1,0.2),
        // scale 1.5); only one control link is set per case, so only that change reaches the
        // driven bone.
        driver->fAngle += 0.5f;
        driver->fPos.Set(0.1f, 0.2f);
        driver->fScale = 1.5f;
        if (c.kind == 0) {
            driven->fAngleControlParent = 0;
            driven->fAngleControlScale = -1.0f;
        } else if (c.kind == 1) {
            driven->fPosControlParent = 0;
            driven->fPosControlScale.Set(2.0f, -1.0f);
        } else {
            driven->fScaleControlParent = 0;
            driven->fScaleControlScale = 2.0f;
        }
        sk.UpdateBoneMatrix(-1);
        // Worked values: angle pi/2 + 0.5 times -1 gives pi/2 - 0.5, or pi/2 - 0.2 when the limits
        // hold the change at -0.2; position (0.1,0.2) times (2,-1) adds (0.2,-0.2) to the rest
        // (1,0); scale 1 + 0.5 times 2 gives 2.
        if (c.kind == 0) {
            EXPECT_NEAR(driven->fAngle, c.expected[0], kTol) << c.what;
        } else if (c.kind == 1) {
            EXPECT_VEC_NEAR(driven->fPos, c.expected[0], c.expected[1], kTol);
        } else {
            EXPECT_NEAR(driven->fScale, c.expected[0], kTol) << c.what;
        }
    }
}

TEST(TSkeletonMatrices, ControlParentOfHigherIndexIsReadBeforeThePass)
{
    // 0 follows 1, which follows 2; 2 turns by 0.5.
    T_Skeleton sk;
    for (int i = 0; i < 3; i++)
        AddRestBone(sk, -1, KW_Vector2(i, 0), 1.0f, 1.0f);
    sk.GetBone(0)->fAngleControlParent = 1;
    sk.GetBone(1)->fAngleControlParent = 2;
    sk.GetBone(2)->fAngle = 1.5f;
    // Bone 1 picks up bone 2's 1.5 in the first pass, but bone 0 sees bone 1's value from before
    // the pass, so it stays at 1.0 until the second update; each update carries a control chain
    // one link further.
    sk.UpdateBoneMatrix(-1);
    EXPECT_FLOAT_EQ(sk.GetBone(1)->fAngle, 1.5f);
    EXPECT_FLOAT_EQ(sk.GetBone(0)->fAngle, 1.0f);
    sk.UpdateBoneMatrix(-1);
    EXPECT_FLOAT_EQ(sk.GetBone(0)->fAngle, 1.5f);
}

TEST(TSkeletonMatrices, LimitsOfUncontrolledBonesAreLeftToTheLayer)
{
    T_Skeleton sk;
    T_Bone* b = AddRestBone(sk, -1, KW_Vector2(0, 0), 0.0f, 1.0f);
    b->fConstraints = true;
    b->fMinConstraint = -0.1f;
    b->fMaxConstraint = 0.1f;
    b->fAngle = 1.0f;
    // The bone has no control parent, so the update leaves its angle 1.0 outside the limits of
    // plus or minus 0.1.
    sk.UpdateBoneMatrix(-1);
    EXPECT_FLOAT_EQ(b->fAngle, 1.0f);
}

// ---------------------------------------------------------------------------
// Bone list and tree queries

TEST_F(SkeletonTest, AddBoneAppendsOwnedBones)
{
    T_Skeleton sk;
    std::vector<T_Bone*> added;
    for (int i = 0; i < 9; i++)
        added.push_back(sk.AddBone(i == 4 ? 6 : 0));
    ASSERT_EQ(sk.GetNumBones(), 9);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(sk.GetBone(i), added[i]);
        EXPECT_EQ(sk.GetBoneID(added[i]), i);
        EXPECT_EQ(added[i]->fSkeleton, &sk);
        EXPECT_STREQ(added[i]->Name(), ""); // automatic naming is off by default
    }
    EXPECT_EQ(added[4]->fAnimAngle.CountKeys(), 2);
    // Out-of-range indices on either side give nullptr, and no console message, as the final check
    // on services.lines shows.
    EXPECT_EQ(sk.GetBone(9), nullptr);
    EXPECT_EQ(sk.GetBone(-1), nullptr);
    // A bone the skeleton does not hold has no index and gives -1.
    T_Bone stranger(0);
    EXPECT_EQ(sk.GetBoneID(&stranger), -1);
    // Empty drops every bone, so the next bone added takes index 0.
    sk.Empty();
    EXPECT_EQ(sk.GetNumBones(), 0);
    T_Bone* fresh = sk.AddBone(0);
    EXPECT_EQ(sk.GetBone(0), fresh);
    EXPECT_TRUE(services.lines.empty());
}

TEST_F(AnimTest, AutomaticNamingNamesNewBonesByCount)
{
    services.autoNaming = true;
    T_Skeleton sk;
    for (int i = 0; i < 3; i++)
        sk.AddBone(0);
    EXPECT_STREQ(sk.GetBone(0)->Name(), "1");
    EXPECT_STREQ(sk.GetBone(1)->Name(), "2");
    EXPECT_STREQ(sk.GetBone(2)->Name(), "3");
    // The name follows the count, not the bones ever added.
    sk.DeleteBone(0);
    EXPECT_STREQ(sk.AddBone(0)->Name(), "3");
    services.autoNaming = false;
    EXPECT_STREQ(sk.AddBone(0)->Name(), "");
}

TEST_F(SkeletonTest, DeleteBoneRemovesTheSubtreeAndRenumbers)
{
    struct Case {
        const char* what;
        std::vector<Links> before;
        int deleted;
        const char* after;
    } cases[] = {
        {"root of a chain; a bone controlled from the chain loses its control",
         {{"a", -1, -1, -1, -1}, {"b", 0, -1, -1, -1}, {"c", 1, -1, -1, -1}, {"d", -1, 2, -1, -1}},
         0,
         "d:-1,-1,-1,-1 "},
        {"middle branch; later links move down",
         {{"a", -1, -1, -1, -1},
          {"b", 0, -1, -1, -1},
          {"c", -1, -1, -1, 1},
          {"d", 2, 0, 4, -1},
          {"e", 1, -1, -1, -1},
          {"f", 3, 3, 2, 0}},
         1,
         "a:-1,-1,-1,-1 c:-1,-1,-1,-1 d:1,0,-1,-1 f:2,2,1,0 "},
        {"parent with a higher index than its child",
         {{"a", 2, -1, -1, -1}, {"b", -1, -1, -1, -1}, {"c", -1, 1, -1, -1}, {"d", 1, -1, 2, 0}},
         2,
         "b:-1,-1,-1,-1 d:0,-1,-1,-1 "},
        {"a leaf",
         {{"a", -1, -1, -1, -1}, {"b", 0, -1, -1, -1}, {"c", 0, 1, -1, -1}},
         2,
         "a:-1,-1,-1,-1 b:0,-1,-1,-1 "},
        {"the only bone", {{"a", -1, -1, -1, -1}}, 0, ""},
    };
    // Trace of the middle-branch case: deleting b also removes its child e, so c, d and f drop to
    // 1, 2 and 3; links to them shift down, and links to b or e (c's scale control, d's position
    // control) become -1.
    for (const Case& c : cases) {
        T_Skeleton sk;
        BuildTree(sk, c.before);
        sk.DeleteBone(c.deleted);
        EXPECT_EQ(Describe(sk), c.after) << c.what;
        for (int i = 0; i < sk.GetNumBones(); i++)
            EXPECT_NE(sk.GetBone(i), nullptr);
        // Updating the renumbered skeleton must run without any console message, checked once all
        // cases are done.
        sk.UpdateBoneMatrix(-1);
    }
    EXPECT_TRUE(services.lines.empty());
}

TEST_F(SkeletonTest, DeleteBoneWithDepthStillLeavesNoHoles)
{
    T_Skeleton sk;
    BuildTree(sk, {{"a", -1, -1, -1, -1}, {"b", 0, -1, -1, -1}, {"c", -1, -1, -1, -1}});
    // With the second argument the whole subtree still goes: a and its child b are removed and c
    // moves to index 0.
    sk.DeleteBone(0, 1);
    EXPECT_EQ(Describe(sk), "c:-1,-1,-1,-1 ");
}

TEST_F(SkeletonTest, IndexErrorsGoToTheConsole)
{
    T_Skeleton sk;
    BuildTree(sk, {{"a", -1, -1, -1, -1}, {"b", 0, -1, -1, -1}});
    // Each bad index logs one console line, is otherwise ignored, and the queries return 0
    // children and no first child (-1).
    sk.DeleteBone(2);
    sk.DeleteBone(-1);
    EXPECT_EQ(sk.CountBoneChildren(5), 0);
    EXPECT_EQ(sk.GetFirstChildBone(-3, true), -1);
    EXPECT_EQ(sk.GetNumBones(), 2);
    std::vector<std::string> expected = {
        "T_Skeleton:DeleteBone - out of range", "T_Skeleton:DeleteBone - out of range",
        "T_Skeleton:CountBoneChildren - out of range", "T_Skeleton:GetFirstChildBone - out of range"};
    EXPECT_EQ(services.lines, expected);
}

TEST(TSkeletonTree, RenumberAfterDelete)
{
    // 0 <- 1 <- 2, and 3 on its own.
    T_Skeleton sk;
    BuildTree(sk, {{"a", -1, -1, -1, -1}, {"b", 0, -1, -1, -1}, {"c", 1, -1, -1, -1}, {"d", -1, -1, -1, -1}});
    struct Case {
        int deleted, bone, expected;
    } cases[] = {
        {1, 2, 0},                          // deleted with 1; its surviving ancestor is 0
        {1, 3, 1},                          // two bones below it are gone
        {1, 1, 0},                          // the deleted bone itself goes to its parent
        {1, 0, 0},                          // below the deletion: unchanged
        {0, 2, -1},                         // no ancestor survives
        {0, 3, 0},   {2, 3, 2}, {-1, 2, 2}, // nothing deleted
        {1, -1, -1},                        // no bone
    };
    // RenumberAfterDelete gives a bone's index after the deleted bone and its subtree are removed:
    // later survivors drop by the number removed, and removed bones map to their nearest surviving
    // ancestor, or -1 if none survives.
    for (const Case& c : cases)
        EXPECT_EQ(sk.RenumberAfterDelete(c.deleted, c.bone), c.expected)
            << "deleted " << c.deleted << " bone " << c.bone;
}

TEST_F(SkeletonTest, ChildQueriesCountFreeBonesOnRequest)
{
    T_Skeleton sk;
    // 0 has children 1 (dynamics on), 2 (free) and 3 (scale controlled);
    // 2 has child 4; 5 is a root.
    BuildTree(sk, {{"a", -1, -1, -1, -1},
                   {"b", 0, -1, -1, -1},
                   {"c", 0, -1, -1, -1},
                   {"d", 0, -1, -1, 5},
                   {"e", 2, -1, -1, -1},
                   {"f", -1, -1, -1, -1}});
    // The dynamics switch is keyed on at frame 0 and the channel set to frame 0, so bone 1 counts
    // as dynamic for the free-only queries.
    sk.GetBone(1)->fBoneDynamics.SetValue(0, true);
    sk.GetBone(1)->fBoneDynamics.SetCurFrame(0);
    struct Case {
        int bone;
        bool freeOnly;
        int count, first;
    } cases[] = {
        {0, false, 3, 1}, {0, true, 1, 2},   {2, false, 1, 4},
        {2, true, 1, 4},  {4, false, 0, -1}, {5, true, 0, -1},
    };
    for (const Case& c : cases) {
        // Under bone 0 only bone 2 is free, since 1 has dynamics and 3 is scale controlled by 5;
        // so the free-only count is 1 and the first free child is 2.
        EXPECT_EQ(sk.CountBoneChildren(c.bone, c.freeOnly), c.count) << c.bone << " " << c.freeOnly;
        EXPECT_EQ(sk.GetFirstChildBone(c.bone, c.freeOnly), c.first) << c.bone << " " << c.freeOnly;
    }
    EXPECT_TRUE(services.lines.empty());
}

TEST(TSkeletonTree, AncestryQueries)
{
    // 0 <- 1 <- 2, 0 <- 3, 4 alone.
    T_Skeleton sk;
    BuildTree(sk, {{"a", -1, -1, -1, -1},
                   {"b", 0, -1, -1, -1},
                   {"c", 1, -1, -1, -1},
                   {"d", 0, -1, -1, -1},
                   {"e", -1, -1, -1, -1}});
    struct Case {
        int a, b;
        bool child;  // IsBoneChild(a, b): b is a or lies below a
        bool parent; // IsBoneParent(a, b): b is a or lies above a
    } cases[] = {
        {0, 2, true, false},  {2, 0, false, true},  {1, 1, true, true},    {1, 3, false, false},
        {3, 2, false, false}, {4, 0, false, false}, {-1, 2, false, false}, {0, -1, false, false},
    };
    for (const Case& c : cases) {
        // A bone counts as both child and parent of itself, and either index at -1 makes both
        // queries false.
        EXPECT_EQ(sk.IsBoneChild(c.a, c.b), c.child) << c.a << ", " << c.b;
        EXPECT_EQ(sk.IsBoneParent(c.a, c.b), c.parent) << c.a << ", " << c.b;
    }
}

TEST(TSkeletonTree, NearestBoneAndDistances)
{
    T_Skeleton empty;
    EXPECT_EQ(empty.NearestBone(KW_Vector2(0, 0)), -1);

    // Two upright bones of length 1 at x = 0 and x = 2.
    T_Skeleton sk;
    AddRestBone(sk, -1, KW_Vector2(0, 0), kTestPi / 2, 1.0f);
    AddRestBone(sk, -1, KW_Vector2(2, 0), kTestPi / 2, 1.0f);
    sk.UpdateBoneMatrix(-1);
    struct Case {
        float x, y;
        float distanceTo0;
        int nearest;
    } cases[] = {
        {1.0f, 0.5f, 1.0f, 0},                            // equally far: the lower index
        {1.5f, 0.5f, 1.5f, 1},     {0.3f, 0.5f, 0.3f, 0}, // beside the bone
        {0.0f, -0.4f, 0.4f, 0},                           // beyond the base
        {0.3f, 1.4f, 0.5f, 0},                            // beyond the tip
        {2.2f, 1.5f, 2.25610f, 1}, {0.0f, 0.5f, 0.0f, 0}, // on the bone
    };
    for (const Case& c : cases) {
        KW_Vector2 p(c.x, c.y);
        // Distances are to the nearest point of the bone segment: (0.3,1.4) is 0.3 beside and 0.4
        // beyond the tip (0,1), giving 0.5; (2.2,1.5) gives sqrt(2.2^2 + 0.5^2) = 2.2561.
        EXPECT_NEAR(sk.DistanceToBone(0, p), c.distanceTo0, 1e-4) << c.x << ", " << c.y;
        EXPECT_EQ(sk.NearestBone(p), c.nearest) << c.x << ", " << c.y;
    }
    // Everything farther than 1e6 counts as no bone.
    EXPECT_EQ(sk.NearestBone(KW_Vector2(3e6f, 0)), -1);
}

TEST(TSkeletonTree, SelectionOperations)
{
    T_Skeleton sk;
    // Trees {0, 1, 2} (2 is the parent of 0) and {3, 4}.
    BuildTree(sk, {{"a", 2, -1, -1, -1},
                   {"b", 0, -1, -1, -1},
                   {"c", -1, -1, -1, -1},
                   {"d", -1, -1, -1, -1},
                   {"e", 3, -1, -1, -1}});
    EXPECT_EQ(sk.SelectedBoneID(), -1);
    sk.GetBone(1)->fSelected = true;
    EXPECT_EQ(sk.SelectedBoneID(), 1);
    // Selection spreads from bone 1 through its parent 0 to the root 2 at a higher index, but not
    // into the separate tree of 3 and 4.
    sk.SelectConnected();
    std::vector<bool> selected;
    for (int i = 0; i < 5; i++)
        selected.push_back(sk.GetBone(i)->fSelected);
    EXPECT_EQ(selected, (std::vector<bool>{true, true, true, false, false}));
    sk.SelectInverse();
    // SelectedBoneID reports the lowest selected index: 3 after inverting, 0 after selecting all.
    EXPECT_EQ(sk.SelectedBoneID(), 3);
    sk.SelectAll();
    EXPECT_EQ(sk.SelectedBoneID(), 0);
    sk.SelectNone();
    EXPECT_EQ(sk.SelectedBoneID(), -1);
}

TEST(TSkeletonTree, DamagedLinksNeverHangOrOverrun)
{
    // Links that a script may set by hand: a parent cycle and a parent
    // outside the list.
    T_Skeleton sk;
    BuildTree(sk, {{"a", 1, -1, -1, -1}, {"b", 0, -1, -1, -1}, {"c", 7, -1, -1, -1}, {"d", 2, -1, -1, -1}});
    // Bones 0 and 1 are each other's parent, and 2's parent 7 lies past the list, yet the update
    // finishes and marks every bone done.
    sk.UpdateBoneMatrix(-1);
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(sk.GetBone(i)->fMatrixDone);
    EXPECT_TRUE(sk.IsBoneChild(0, 1));
    EXPECT_FALSE(sk.IsBoneChild(3, 0));
    EXPECT_TRUE(sk.IsBoneParent(3, 2));
    // Deleting 0 takes 1 with it, and the cycle leaves 1 no surviving ancestor, so it maps to -1.
    EXPECT_EQ(sk.RenumberAfterDelete(0, 1), -1);
    sk.GetBone(0)->fSelected = true;
    sk.SelectConnected();
    EXPECT_TRUE(sk.GetBone(1)->fSelected);
    EXPECT_FALSE(sk.GetBone(2)->fSelected);
    sk.DeleteBone(0);
    // Bones 0 and 1 go together; 2 keeps its out-of-range parent 7 as written, while 3's parent 2
    // becomes 0.
    EXPECT_EQ(Describe(sk), "c:7,-1,-1,-1 d:0,-1,-1,-1 ");
}

// ---------------------------------------------------------------------------
// Dynamics state

TEST(TSkeletonDynamics, SaveAndLoadKeepTheStateOfDynamicBones)
{
    T_Skeleton sk;
    for (int i = 0; i < 3; i++) {
        T_Bone* b = sk.AddBone(0);
        // Bones 0 and 2 have dynamics on and bone 1 has it off.
        b->fBoneDynamics.SetValue(0, i != 1);
        b->fBoneDynamics.SetCurFrame(0);
        b->fDynPrevBase.Set(i + 0.5f, -1.0f);
        b->fDynPrevTip.Set(2.0f, i + 0.25f);
        b->fDynAngle = 0.5f * i;
        b->fDynForce = -0.125f;
        b->fDynVelocity = 3.0f + i;
    }
    KW_MemStream state;
    sk.SaveBoneState(&state);
    // The state holds the bone count, then one line per dynamic bone: previous base, previous tip,
    // angle, force and velocity; bone 1 has no line.
    EXPECT_EQ(std::string(state.Data(), state.Size()),
              "3\n0.5 -1 2 0.25 0 -0.125 3\n2.5 -1 2 2.25 1 -0.125 5\n");

    for (int i = 0; i < 3; i++) {
        T_Bone* b = sk.GetBone(i);
        b->fDynPrevBase.Set(9, 9);
        b->fDynPrevTip.Set(9, 9);
        b->fDynAngle = b->fDynForce = b->fDynVelocity = 9.0f;
    }
    sk.LoadBoneState(&state);
    EXPECT_VEC_NEAR(sk.GetBone(0)->fDynPrevBase, 0.5f, -1.0f, 1e-6);
    EXPECT_FLOAT_EQ(sk.GetBone(0)->fDynVelocity, 3.0f);
    EXPECT_VEC_NEAR(sk.GetBone(2)->fDynPrevTip, 2.0f, 2.25f, 1e-6);
    EXPECT_FLOAT_EQ(sk.GetBone(2)->fDynAngle, 1.0f);
    // Bone 1 is not dynamic, so the load leaves its overwritten 9.0 in place.
    EXPECT_FLOAT_EQ(sk.GetBone(1)->fDynAngle, 9.0f);

    // Saving again reuses the open stream from its start.
    sk.SaveBoneState(&state);
    EXPECT_EQ(std::string(state.Data(), 2), "3\n");

    // A state of another bone count is not loaded.
    sk.AddBone(0);
    sk.GetBone(0)->fDynAngle = 7.0f;
    sk.LoadBoneState(&state);
    EXPECT_FLOAT_EQ(sk.GetBone(0)->fDynAngle, 7.0f);
    KW_MemStream closed;
    // Loading from a stream that was never opened leaves it closed.
    sk.LoadBoneState(&closed);
    EXPECT_FALSE(closed.IsOpen());
}

// ---------------------------------------------------------------------------
// Skeleton block

namespace {

// A skeleton touching every part of the block: parents before and after
// their children, control links, keys and an action.
void BuildSample(T_Skeleton& sk)
{
    sk.fBindingMode = REGION_BINDING;
    AddRestBone(sk, 2, KW_Vector2(1, 0), 0.25f, 0.5f)->SetName("hand");
    AddRestBone(sk, -1, KW_Vector2(0.5f, -0.5f), kTestPi / 2, 1.0f)->SetName("hip");
    T_Bone* arm = AddRestBone(sk, 1, KW_Vector2(1, 0), -0.5f, 0.75f);
    arm->SetName("arm");
    arm->fAngleControlParent = 0;
    // The main angle channel gets a key at frame 8, the action "wave" gets one at frame 5, and
    // activating nullptr switches back to the main channel before the remaining keys are set.
    arm->fAnimAngle.SetValue(8, 0.75f);
    arm->fAnimAngle.ActivateAction("wave");
    arm->fAnimAngle.SetValue(5, 1.0f);
    arm->fAnimAngle.ActivateAction(nullptr);
    arm->fBoneDynamics.SetValue(4, true);
    arm->fIKLock.SetValue(2, true);
}

} // namespace

TEST(TSkeletonBlock, WritesTheBlockLayout)
{
    T_Skeleton sk;
    sk.fBindingMode = 2;
    sk.AddBone(0)->SetName("only");
    KW_MemStream stream;
    // The stream is indented once before writing, so every line of the block carries one more tab
    // than WriteSkeleton's output.
    stream.OpenWrite(0);
    stream.Indent();
    sk.Write(&stream);
    std::string text(stream.Data(), stream.Size());
    std::string head = "\t[\n\t\tbinding_mode 2\n\t\tbones 1\n\t\t\t\"only\" -1 ";
    std::string tail = "\t\t\t]\n\t]\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    T_Skeleton none;
    // An empty skeleton writes binding mode 1, a count of 0 and no records.
    EXPECT_EQ(WriteSkeleton(none), "[\n\tbinding_mode 1\n\tbones 0\n]\n");
}

TEST(TSkeletonBlock, RoundTripsThroughMemoryAndFileStreams)
{
    T_Skeleton sk;
    BuildSample(sk);
    std::string text = WriteSkeleton(sk);

    T_Skeleton fromMemory;
    std::string error;
    ASSERT_TRUE(ReadSkeleton(fromMemory, text, &error)) << error;
    EXPECT_EQ(fromMemory.GetNumBones(), 3);
    EXPECT_EQ(fromMemory.fBindingMode, REGION_BINDING);
    EXPECT_EQ(fromMemory.GetBone(0)->fParent, 2);
    EXPECT_EQ(fromMemory.GetBone(2)->fSkeleton, &fromMemory);
    EXPECT_EQ(fromMemory.GetBone(2)->fAnimAngle.CountActions(), 1);
    // Writing the read skeleton must give the same text, so reading loses nothing the writer
    // stores.
    EXPECT_EQ(WriteSkeleton(fromMemory), text);

    test_support::TempFolder folder;
    std::string path = folder.Path("skeleton_block_roundtrip.txt");
    {
        KW_FileStream out;
        ASSERT_EQ(out.Open(path.c_str(), false), 0);
        sk.Write(&out);
        out.Close();
    }
    T_Skeleton fromFile;
    {
        KW_FileStream in;
        ASSERT_EQ(in.Open(path.c_str(), true), 0);
        // The file stream is given format version 14 before Read, matching what was written.
        in.SetVersion(14);
        ASSERT_TRUE(fromFile.Read(&in)) << in.Error().Text();
    }
    EXPECT_EQ(WriteSkeleton(fromFile), text);
}

TEST(TSkeletonBlock, ReadsEmptyBlocksAndSkipsComments)
{
    struct Case {
        const char* what;
        std::string text;
        int bones;
        int mode;
    } cases[] = {
        {"no bones", "[\n\tbinding_mode 2\n\tbones 0\n]\n", 0, 2},
        {"comments are skipped", "[\n# a comment ] bones 3\n\tbinding_mode 2 # bones 9\n\tbones 0\n]\n", 0,
         2},
    };
    for (const Case& c : cases) {
        T_Skeleton sk;
        std::string error;
        ASSERT_TRUE(ReadSkeleton(sk, c.text, &error)) << c.what << ": " << error;
        EXPECT_EQ(sk.GetNumBones(), c.bones) << c.what;
        EXPECT_EQ(sk.fBindingMode, c.mode) << c.what;
    }
}

TEST(TSkeletonBlock, ReadingAppendsWithShiftedParents)
{
    T_Skeleton source;
    AddRestBone(source, -1, KW_Vector2(0, 0), 0, 1)->SetName("root");
    AddRestBone(source, 0, KW_Vector2(1, 0), 0, 1)->SetName("child");
    source.GetBone(1)->fScaleControlParent = 0;
    std::string text = WriteSkeleton(source);

    T_Skeleton sk;
    sk.AddBone(0)->SetName("held");
    ASSERT_TRUE(ReadSkeleton(sk, text));
    ASSERT_EQ(sk.GetNumBones(), 3);
    EXPECT_STREQ(sk.GetBone(2)->Name(), "child");
    // Read bones are appended after the held bone, so the child's parent shifts from 0 to 1; its
    // scale control 0 is kept as written and now names "held".
    EXPECT_EQ(sk.GetBone(2)->fParent, 1);
    EXPECT_EQ(sk.GetBone(1)->fParent, -1);
    EXPECT_EQ(sk.GetBone(2)->fScaleControlParent, 0);
}

TEST(TSkeletonBlock, OldVersionsStoreTheDynamicsSwitchAsBoolean)
{
    std::string text =
        "[\n\tbones 1\n\t\t\"old\" -1 -1 1 -1 1 1 -1 1 false 0.25 1 0 0\n\t\tfalse -1 1\n\t\ttrue\n"
        "\t\t2 2 1\n";
    const char* values[] = {"0 0", "1.5", "1", "false", "0 0", "0"};
    for (const char* v : values)
        text += std::string("\t\t[\n\t\t\tkeys 1\n\t\t\t0 1 0.1 0.5 ") + v + "\n\t\t]\n";
    text += "]\n";
    T_Skeleton sk;
    std::string error;
    ASSERT_TRUE(ReadSkeleton(sk, text, &error, 12)) << error;
    ASSERT_EQ(sk.GetNumBones(), 1);
    // The test expects version 12's true/false form of the switch to read as on, and the single
    // key 1.5 of the second channel to become the bone's angle.
    EXPECT_TRUE(sk.GetBone(0)->fBoneDynamics.GetValue(0));
    EXPECT_FLOAT_EQ(sk.GetBone(0)->fAngle, 1.5f);
}

TEST(TSkeletonBlock, ReadErrorsGiveTheExactTexts)
{
    // A valid record of one root bone, and variants of it.
    T_Skeleton one;
    one.AddBone(0)->SetName("x");
    std::string good = WriteSkeleton(one);
    T_Skeleton two;
    two.AddBone(0)->SetName("x");
    two.AddBone(0)->SetName("y");
    std::string goodTwo = WriteSkeleton(two);
    // Replaces only the first match and fails the test if the pattern is missing, so a changed
    // writer layout shows up here and not as a confusing read result.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    std::string lastRecordLine = std::to_string(LineAfterLastRecord(good));
    std::string lastRecordLineTwo = std::to_string(LineAfterLastRecord(goodTwo));

    struct Case {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"data ends before the closing bracket", "[\n\tbinding_mode 1\n\tbones 0\n", ReadErrorText(4, 59)},
        {"missing binding mode", "[\n\tbinding_mode x\n]\n", ReadErrorText(2, 71)},
        {"missing bone count", "[\n\tbinding_mode 1\n\tbones many\n]\n", ReadErrorText(3, 75)},
        {"negative bone count", "[\n\tbones -2\n]\n", ReadErrorText(2, 75)},
        {"misspelt keyword", "[\n\tbinding_mode 1\n\tbone 1\n]\n", "Unknown keyword: bone at line 3"},
        {"bone record cut short", "[\n\tbones 1\n\t\t\"a\" -1 x\n]\n", ReadErrorText(3, 85)},
        {"parent that is missing", replaced(good, "\"x\" -1 ", "\"x\" 1 "),
         ReadErrorText(std::stoi(lastRecordLine), 85)},
        {"parent below -1", replaced(good, "\"x\" -1 ", "\"x\" -2 "),
         ReadErrorText(std::stoi(lastRecordLine), 85)},
        {"bone that is its own parent", replaced(good, "\"x\" -1 ", "\"x\" 0 "),
         ReadErrorText(std::stoi(lastRecordLine), 85)},
        {"parent cycle", replaced(replaced(goodTwo, "\"x\" -1 ", "\"x\" 1 "), "\"y\" -1 ", "\"y\" 0 "),
         ReadErrorText(std::stoi(lastRecordLineTwo), 85)},
        {"control parent that is missing", replaced(good, "\"x\" -1 -1 ", "\"x\" -1 5 "),
         ReadErrorText(std::stoi(lastRecordLine), 85)},
        {"count beyond what a skeleton holds", replaced(good, "bones 1", "bones 2000000000"),
         ReadErrorText(3, 75)},
        {"count far above the records", replaced(good, "bones 1", "bones 1000000000"),
         ReadErrorText(std::stoi(lastRecordLine) + 1, 85)},
    };
    for (const Case& c : cases) {
        T_Skeleton sk;
        sk.AddBone(0)->SetName("kept");
        std::string error;
        // Each read starts from one bone named "kept" and must fail as a whole, leaving that bone
        // and nothing else.
        EXPECT_FALSE(ReadSkeleton(sk, c.text, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // The skeleton is as before.
        ASSERT_EQ(sk.GetNumBones(), 1) << c.what;
        EXPECT_STREQ(sk.GetBone(0)->Name(), "kept");
        sk.UpdateBoneMatrix(-1);
    }
}

TEST(TSkeletonBlock, FileStreamReadErrorsNameTheLine)
{
    test_support::TempFolder folder;
    std::string path = folder.Path("skeleton_block_error.txt");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[\n\tbinding_mode 1\n\tbones 1\n\t\t\"a\" 4 -1 1\n", f);
    std::fclose(f);
    KW_FileStream in;
    ASSERT_EQ(in.Open(path.c_str(), true), 0);
    in.SetVersion(14);
    T_Skeleton sk;
    EXPECT_FALSE(sk.Read(&in));
    EXPECT_EQ(std::string(in.Error().Text()), ReadErrorText(5, 85));
    // The failed read adds no bones.
    EXPECT_EQ(sk.GetNumBones(), 0);
    in.Close();
}
