// Bone layers: evaluating the bones per frame (limits, locks with their
// automatic keys, dynamics), the bone layer block and the bone channel
// groups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/t_mesh_test_support.h"
#include "ui/core/kw_settings_prefs.h"

using namespace layer_test;

namespace {

// kUp is a quarter turn. A root bone at this angle points along +y, so Direction gives exactly kUp
// for it: base (0,0), tip (0,1), atan2(1, 0) = pi/2.
const float kPi = 3.14159265358979f;
const float kUp = kPi / 2.0f;

// Several tests change gPrefs.AutoLockKeys, which is process-wide. The fixture records it before
// each test and puts it back afterwards, so one test's setting cannot leak into the next.
class BoneLayerTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        fAutoLockKeys = gPrefs.AutoLockKeys;
    }
    void TearDown() override
    {
        gPrefs.AutoLockKeys = fAutoLockKeys;
        LayerTest::TearDown();
    }

private:
    // Overwritten in every SetUp, so this initial value is only read if TearDown runs without a
    // matching SetUp.
    bool fAutoLockKeys = true;
};

// Appends a bone whose rest pose (frame 0) is the given translation (in the
// parent bone's space) and angle.
T_Bone* AddBone(BoneLayer& layer, int parent, KW_Vector2 pos, float angle, float length,
                const char* name = "")
{
    // The parent index is an index into the skeleton's bone list, and -1 marks a root. Bones get
    // consecutive indexes in the order they are added, which the tests rely on when they pass a
    // parent index or lock a bone by number.
    T_Bone* b = layer.Skeleton()->AddBone(0);
    b->SetName(name);
    b->fParent = parent;
    b->fLength = length;
    // Keys at frame 0 make these values the rest pose that every later frame interpolates from.
    b->fAnimPos.SetValue(0, pos);
    b->fAnimAngle.SetValue(0, angle);
    return b;
}

// Maps a point given in the bone's own frame (x runs along the bone, so (fLength, 0) is the tip)
// into skeleton space. It reads fMovedMatrix, so it only reflects a frame after the layer has been
// set to that frame.
KW_Vector2 SkeletonPoint(const T_Bone* b, float x, float y)
{
    KW_Vector2 v(x, y);
    b->fMovedMatrix.Transform(v);
    return v;
}

// The bone's direction in skeleton space, in [0, 2 pi).
float Direction(const T_Bone* b)
{
    KW_Vector2 base = SkeletonPoint(b, 0.0f, 0.0f);
    KW_Vector2 tip = SkeletonPoint(b, b->fLength, 0.0f);
    float a = std::atan2(tip.y - base.y, tip.x - base.x);
    // atan2 returns values in (-pi, pi]. Adding 2 pi to negatives maps, for example, -pi/2 to
    // 3pi/2, so directions compare on the same range as stored bone angles.
    return a < 0.0f ? a + 2.0f * kPi : a;
}

using layer_test::ReadFromMemory;
using layer_test::WriteToMemory;

// A single upright bone of length 1 with dynamics on from frame 0.
T_Bone* DynamicBone(BoneLayer& layer)
{
    T_Bone* b = AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f);
    // Keying dynamics on at frame 0 makes the bone simulated on every frame from the rest pose
    // onwards.
    b->fBoneDynamics.SetValue(0, true);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// Channels and limits

TEST_F(BoneLayerTest, ChannelsGiveTheBonesTheirFrameValuesWithinTheirLimits)
{
    // shown is the expected offset from the rest angle after limits. With limits -0.5..0.5 around
    // the rest angle 1.3, asking +1.0 shows 1.3 + 0.5 = 1.8, asking -2.0 shows 0.8, 0.25 is inside
    // and passes, and with limits off +1.0 passes unchanged.
    struct Case {
        float asked; // relative to the rest angle
        bool limits;
        float shown;
    } cases[] = {
        {1.0f, true, 0.5f},
        {-2.0f, true, -0.5f},
        {0.25f, true, 0.25f},
        {1.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        // A fresh layer per case keeps keys and limits from one case out of the next.
        BoneLayer layer;
        T_Bone* b = AddBone(layer, -1, KW_Vector2(0, 0), 1.3f, 1.0f);
        b->fConstraints = c.limits;
        b->fMinConstraint = -0.5f;
        b->fMaxConstraint = 0.5f;
        b->fAnimAngle.SetValue(3, 1.3f + c.asked);
        b->fAnimPos.SetValue(3, KW_Vector2(0.2f, -0.1f));
        b->fAnimScale.SetValue(3, 1.5f);
        // One SetCurFrame both evaluates the channels at frame 3 and rebuilds the bone matrices,
        // so the checks cover the stored values and the geometry.
        layer.SetCurFrame(3);
        EXPECT_NEAR(1.3f + c.shown, b->fAngle, 1e-6f) << c.asked;
        EXPECT_EQ(3, layer.CurrentFrame());
        EXPECT_NEAR(0.2f, b->fPos.x, 1e-6f);
        EXPECT_NEAR(-0.1f, b->fPos.y, 1e-6f);
        EXPECT_NEAR(1.5f, b->fScale, 1e-6f);
        // The matrices follow the frame's values.
        EXPECT_NEAR(1.3f + c.shown, Direction(b), 1e-5f);
    }
}

TEST_F(BoneLayerTest, BonesAreEvaluatedBeforeTheChildren)
{
    // Points bound to the bone see the bone of the same frame.
    BoneLayer layer;
    T_Bone* b = AddBone(layer, -1, KW_Vector2(0, 0), 0.0f, 1.0f);
    b->fAnimAngle.SetValue(4, kUp);
    MeshLayer* child = new MeshLayer();
    // The curve points (1,0) and (2,0) lie along the unturned bone. Binding them to bone 0 makes
    // them rotate with it: a quarter turn about the origin moves them to (0,1) and (0,2).
    vector_mesh_test::BuildCurve(*child->Mesh(), {KW_Vector2(1, 0), KW_Vector2(2, 0)});
    for (int i = 0; i < child->Mesh()->GetNumPoints(); i++)
        child->Mesh()->GetPoint(i)->fParent = 0;
    layer.AddLayer(child);
    layer.SetCurFrame(0);
    // The expected points hold only if the layer poses its bones for frame 4 before the child
    // evaluates its points. Otherwise the points would follow the bone as it was at frame 0.
    layer.SetCurFrame(4);
    EXPECT_EQ(4, child->CurrentFrame());
    KW_Vector2 p0 = child->Mesh()->GetPoint(0)->fPos;
    KW_Vector2 p1 = child->Mesh()->GetPoint(1)->fPos;
    EXPECT_NEAR(0.0f, p0.x, 1e-5f);
    EXPECT_NEAR(1.0f, p0.y, 1e-5f);
    EXPECT_NEAR(0.0f, p1.x, 1e-5f);
    EXPECT_NEAR(2.0f, p1.y, 1e-5f);
}

// ---------------------------------------------------------------------------
// Locks

namespace {

// A grandparent standing at the origin, the parent continuing it upwards and
// the bone to lock on top: (0,0)-(0,1)-(0,2)-(0,3).
struct LockedArm {
    // Each child sits at (1,0) in its parent's frame, the parent's tip, with angle 0, so the chain
    // continues straight up. The bones get indexes 0, 1, 2, which the parent arguments and
    // LockBone(2, ...) rely on.
    explicit LockedArm(BoneLayer& layer)
    {
        grandparent = AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f, "g");
        parent = AddBone(layer, 0, KW_Vector2(1, 0), 0.0f, 1.0f, "p");
        bone = AddBone(layer, 1, KW_Vector2(1, 0), 0.0f, 1.0f, "b");
    }
    T_Bone* grandparent;
    T_Bone* parent;
    T_Bone* bone;
};

} // namespace

TEST_F(BoneLayerTest, LockedBoneKeepsItsWorldAngleWhileItsParentsTurn)
{
    // With automatic keys off, the lock can only act through its own channels, which the final
    // check on fAnimAngle depends on.
    gPrefs.AutoLockKeys = false;
    BoneLayer layer;
    LockedArm arm(layer);
    // Bending the parent at rest keeps the chain off a straight line, so the parent's tip can
    // still be placed when the grandparent turns.
    arm.parent->fAnimAngle.SetValue(0, -0.6f); // bent, so the target is within reach
    arm.bone->fAnimAngle.SetValue(10, 0.4f);   // leaning to the left
    arm.grandparent->fAnimAngle.SetValue(10, kUp);
    layer.SetCurFrame(10);
    // Locking bone 2 at frame 10 records its world angle and its parent's tip at that frame into
    // the IK channels. Those recorded values are what the bone is held to later.
    layer.Skeleton()->LockBone(2, 10);
    float held = arm.bone->fIKGlobalAngle.GetValue(10);
    KW_Vector2 target = arm.bone->fIKParentTarget.GetValue(10);

    // Turning the grandparent half a radian further would swing the whole arm. The lock must
    // instead keep the bone's world direction and keep the parent's tip within 0.01 of the
    // recorded target.
    arm.grandparent->fAnimAngle.SetValue(20, kUp + 0.5f);
    layer.SetCurFrame(20);
    EXPECT_NEAR(held, Direction(arm.bone), 1e-4f);
    KW_Vector2 tip = SkeletonPoint(arm.parent, arm.parent->fLength, 0.0f);
    EXPECT_LT((tip - target).Mag(), 0.01f);

    // The held target and angle are step keys now.
    EXPECT_EQ(INTERP_STEP, arm.bone->fIKParentTarget.GetKeyInterpType(10));
    EXPECT_EQ(INTERP_STEP, arm.bone->fIKGlobalAngle.GetKeyInterpType(0));
    // No keys were added with the automatic keys off.
    EXPECT_FALSE(arm.bone->fAnimAngle.HasKey(20));
}

TEST_F(BoneLayerTest, AutomaticLockKeysGoUpToTheFirstBranchingAncestor)
{
    // root has two children (a and side); a - c - x is a single branch.
    for (bool autoKeys : {true, false}) {
        gPrefs.AutoLockKeys = autoKeys;
        BoneLayer layer;
        T_Bone* root = AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f, "root");
        T_Bone* a = AddBone(layer, 0, KW_Vector2(1, 0), 0.0f, 1.0f, "a");
        AddBone(layer, 0, KW_Vector2(1, 0), 1.0f, 1.0f, "side");
        T_Bone* c = AddBone(layer, 1, KW_Vector2(1, 0), 0.0f, 1.0f, "c");
        T_Bone* x = AddBone(layer, 3, KW_Vector2(1, 0), 0.0f, 1.0f, "x");
        layer.SetCurFrame(10);
        layer.Skeleton()->LockBone(4, 10);
        // Locking at 10 and unlocking at 15 makes frames 10 through 14 locked. 10 is the first
        // locked frame and 14 the last.
        layer.Skeleton()->UnlockBone(4, 15);

        // First locked frame.
        layer.SetCurFrame(10);
        EXPECT_EQ(autoKeys, x->fAnimAngle.HasKey(10));
        EXPECT_EQ(autoKeys, c->fAnimAngle.HasKey(10));
        EXPECT_EQ(autoKeys, a->fAnimAngle.HasKey(10));
        EXPECT_FALSE(root->fAnimAngle.HasKey(10));
        // A locked frame in the middle gets no keys.
        layer.SetCurFrame(12);
        EXPECT_FALSE(x->fAnimAngle.HasKey(12));
        // The last locked frame (the lock ends with a key at 15).
        layer.SetCurFrame(14);
        EXPECT_EQ(autoKeys, x->fAnimAngle.HasKey(14));
        EXPECT_EQ(autoKeys, a->fAnimAngle.HasKey(14));
        EXPECT_FALSE(root->fAnimAngle.HasKey(14));
        if (autoKeys) {
            // The automatic key at the last locked frame stores the angle the lock produced there.
            EXPECT_NEAR(x->fAngle, x->fAnimAngle.GetValue(14), 1e-6f);
        }
    }
}

TEST_F(BoneLayerTest, LocksDoNothingAtTheRestPoseOrOnRootBones)
{
    gPrefs.AutoLockKeys = true;
    BoneLayer layer;
    T_Bone* root = AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f);
    // A lock keyed at rest and on a bone with no parent has to be ignored. The angle stays at its
    // rest value, and no key appears even with automatic keys on.
    root->fIKLock.SetValue(0, true); // a damaged file: locked at rest, no parent
    root->fIKLock.SetValue(5, true);
    layer.SetCurFrame(0);
    layer.SetCurFrame(5);
    EXPECT_NEAR(kUp, root->fAngle, 1e-6f);
    EXPECT_FALSE(root->fAnimAngle.HasKey(5));
}

// ---------------------------------------------------------------------------
// Dynamics

TEST_F(BoneLayerTest, DynamicBoneAtRestStaysAtRest)
{
    BoneLayer layer;
    T_Bone* b = DynamicBone(layer);
    // A bone already at its animated angle feels no force. fDynForce is compared exactly, so any
    // numeric drift over 30 frames fails.
    for (int f = 0; f <= 30; f++) {
        layer.SetCurFrame(f);
        EXPECT_NEAR(kUp, b->fAngle, 1e-6f) << f;
        EXPECT_EQ(0.0f, b->fDynForce) << f;
    }
}

TEST_F(BoneLayerTest, DynamicBoneSwingsPastANewAngleAndSettles)
{
    BoneLayer layer;
    T_Bone* b = DynamicBone(layer); // spring 2, damping 1
    // Step interpolation on the rest key makes the target jump from kUp to kUp + 0.5 at frame 2
    // instead of easing, so the spring sees a sudden change.
    b->fAnimAngle.SetKeyInterp(0, INTERP_STEP, -1.0f, -1.0f);
    b->fAnimAngle.SetValue(2, kUp + 0.5f);
    float highest = 0.0f;
    for (int f = 1; f <= 600; f++) {
        layer.SetCurFrame(f);
        if (f == 2) {
            EXPECT_LT(b->fAngle, kUp + 0.1f); // starts from where it was
        }
        // highest starts at 0, below kUp, so it ends as the largest angle seen. Exceeding kUp +
        // 0.6 shows an overshoot of more than 0.1 past the target before it settles within 0.01.
        highest = std::max(highest, b->fAngle);
    }
    EXPECT_GT(highest, kUp + 0.6f);
    EXPECT_NEAR(kUp + 0.5f, b->fAngle, 0.01f);
}

TEST_F(BoneLayerTest, JumpingBetweenFramesShowsTheAnimatedAngle)
{
    BoneLayer layer;
    T_Bone* b = DynamicBone(layer);
    b->fAnimAngle.SetKeyInterp(0, INTERP_STEP, -1.0f, -1.0f);
    b->fAnimAngle.SetValue(2, kUp + 0.5f);
    for (int f = 1; f <= 5; f++)
        layer.SetCurFrame(f);
    // After five consecutive frames the bone is still away from the target, so the state captured
    // next is a mid-swing one.
    EXPECT_GT(std::fabs(b->fAngle - (kUp + 0.5f)), 0.01f);
    float swinging = b->fDynAngle;

    // Frame 9 does not follow frame 5. The layer shows the animated angle exactly and leaves the
    // simulation state as it was rather than simulating the gap.
    layer.SetCurFrame(9);
    EXPECT_EQ(kUp + 0.5f, b->fAngle);
    EXPECT_EQ(swinging, b->fDynAngle); // the state is left as it was
    layer.SetCurFrame(5);              // backwards: skipped as well
    EXPECT_EQ(kUp + 0.5f, b->fAngle);

    // Back to the start frame restarts the simulation from the animation.
    layer.SetCurFrame(1);
    EXPECT_EQ(kUp, b->fAngle);
    EXPECT_EQ(kUp, b->fDynAngle);
    EXPECT_EQ(0.0f, b->fDynVelocity);
}

TEST_F(BoneLayerTest, RestartFollowsTheDocumentsStartFrame)
{
    TavuDoc doc;
    doc.SetStartFrame(10);
    doc.SetFps(12.0f);
    BoneLayer* layer = new BoneLayer();
    T_Bone* b = DynamicBone(*layer);
    b->fAnimAngle.SetKeyInterp(0, INTERP_STEP, -1.0f, -1.0f);
    b->fAnimAngle.SetValue(2, kUp + 0.5f);
    // The document drives the layer from here on, so its start frame of 10, not the layer's own
    // default, decides where the simulation restarts.
    doc.AddLayer(layer);
    // Frames up to the start frame restart: the bone shows its animation.
    for (int f = 1; f <= 10; f++) {
        doc.SetCurrentFrame(f);
        // Every frame up to 10 shows the keyed animation: kUp at frame 1, and kUp + 0.5 from the
        // step key at frame 2 onwards.
        EXPECT_EQ(f < 2 ? kUp : kUp + 0.5f, b->fAngle) << f;
    }
    // Frame 11 is the first simulated frame. The restart at 10 left the state at the target angle,
    // so the force is exactly zero.
    doc.SetCurrentFrame(11);
    EXPECT_EQ(kUp + 0.5f, b->fAngle); // nothing to catch up with
    EXPECT_EQ(0.0f, b->fDynForce);
}

TEST_F(BoneLayerTest, SwitchingDynamicsOnStartsFromTheAngleShownBefore)
{
    BoneLayer layer;
    T_Bone* b = AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f);
    b->fBoneDynamics.SetValue(5, true);
    for (int f = 1; f <= 4; f++)
        layer.SetCurFrame(f);
    // Values far from anything shown. Switching dynamics on at frame 5 must start from the angle
    // shown at frame 4 (kUp) with zero velocity, not from these.
    b->fDynAngle = 3.0f; // stale state from long ago
    b->fDynVelocity = 9.0f;
    layer.SetCurFrame(5);
    EXPECT_NEAR(kUp, b->fAngle, 1e-6f);
    EXPECT_EQ(0.0f, b->fDynVelocity);
}

TEST_F(BoneLayerTest, MovingBaseDragsTheTipBehindAlsoInMirroredLayers)
{
    for (bool mirrored : {false, true}) {
        BoneLayer layer;
        T_Bone* b = DynamicBone(layer);
        // With spring and damping off and torque on, only the base's motion can turn the bone.
        b->fSpringForce = 0.0f;
        b->fDampingForce = 0.0f;
        b->fTorqueForce = 1.0f;
        if (mirrored)
            layer.fScale.SetValue(0, KW_Vector3(-1.0f, 1.0f, 1.0f));
        layer.fTranslation.SetValue(1, KW_Vector3(0.0f, 0.0f, 0.0f));
        // The layer moves 0.5 along +x between frames 1 and 2. The bone's base is dragged right,
        // so its tip should lag to the left on the page.
        layer.fTranslation.SetValue(2, KW_Vector3(0.5f, 0.0f, 0.0f));
        layer.SetCurFrame(1);
        layer.SetCurFrame(2);

        // In the layer's own space the bone turns one way or the other ...
        if (mirrored)
            EXPECT_LT(b->fAngle, kUp);
        else
            EXPECT_GT(b->fAngle, kUp);
        // ... and on the page the tip trails to the left of the moving base.
        KW_Matrix l;
        // The full layer transform at frame 2 takes both bone points from skeleton space to the
        // page, where the two cases must agree.
        layer.GetFullTransform(2, l, nullptr);
        KW_Vector3 base = Apply(l, 0.0f, 0.0f);
        KW_Vector2 tipInSkeleton = SkeletonPoint(b, b->fLength, 0.0f);
        KW_Vector3 tip = Apply(l, tipInSkeleton.x, tipInSkeleton.y);
        EXPECT_LT(tip.x, base.x) << mirrored;
    }
}

// ---------------------------------------------------------------------------
// The layer block

TEST_F(BoneLayerTest, BlockRoundTripsWithSkeletonAndBoundChildren)
{
    BoneLayer layer;
    layer.SetName("rig");
    layer.Expand(true);
    AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f, "b0");
    T_Bone* b1 = AddBone(layer, 0, KW_Vector2(1, 0), 0.2f, 0.5f, "b1");
    b1->fAnimAngle.SetValue(12, 0.7f);
    MeshLayer* vector = new MeshLayer();
    vector->SetName("arm");
    // Binds the child to bone 1. The read-back checks the binding survives through
    // LayerParentBone.
    vector->SetLayerParentBone(1);
    layer.AddLayer(vector);

    std::string text = WriteToMemory(layer);
    // The block writes its own values, then the skeleton in square brackets, then the children
    // under the sub-layers heading. These searches pin that order and the exact spelling.
    EXPECT_NE(std::string::npos, text.find("\t### bone layer values\n\texpanded true\n\tgroup_mask 0\n"
                                           "\tdepth_sort false\n\tdistance_sort false\n\tskeleton\n\t[\n"));
    EXPECT_NE(std::string::npos, text.find("\t]\n\n\t### sub-layers\n\tlayer_type 1\n\t{\n"));

    BoneLayer copy;
    std::string error;
    ASSERT_TRUE(ReadFromMemory(copy, text, &error)) << error;
    EXPECT_TRUE(copy.IsExpanded());
    ASSERT_EQ(2, copy.Skeleton()->GetNumBones());
    EXPECT_STREQ("b1", copy.Skeleton()->GetBone(1)->Name());
    EXPECT_EQ(0, copy.Skeleton()->GetBone(1)->fParent);
    ASSERT_EQ(1, copy.CountLayers());
    EXPECT_EQ(1, copy.Layer(0)->LayerParentBone());
    // A duration of 12 can only come from b1's angle key at frame 12, so this shows the bone keys
    // were read back, not just the bone list.
    EXPECT_EQ(12, copy.AnimDuration());
    // Writing the copy must give byte-identical text, so nothing read is lost or reformatted.
    EXPECT_EQ(text, WriteToMemory(copy));

    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::string path = folder.File("rig.txt");
    {
        KW_FileStream out;
        // The streams sit in their own scopes so each is closed, and its contents written out,
        // before the file is reopened.
        ASSERT_EQ(0, out.Open(path.c_str(), false));
        layer.Write(&out);
    }
    BoneLayer fromFile;
    {
        KW_FileStream in;
        ASSERT_EQ(0, in.Open(path.c_str(), true));
        // The read stream is given the document format version before reading.
        in.SetVersion(TavuDoc::kFormatVersion);
        ASSERT_TRUE(fromFile.Read(&in)) << in.Error().Text();
    }
    std::string again = folder.File("again.txt");
    {
        KW_FileStream out;
        ASSERT_EQ(0, out.Open(again.c_str(), false));
        fromFile.Write(&out);
    }
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(again));
}

TEST_F(BoneLayerTest, ReadingReplacesBonesChildrenAndActions)
{
    BoneLayer layer;
    AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f);
    layer.AddLayer(new MeshLayer());
    layer.ActivatePose("wave", true);
    std::string error;
    // Reading an empty block replaces the layer's state. Bones, children and poses that existed
    // before are all gone afterwards, not merged with what was read.
    ASSERT_TRUE(ReadFromMemory(layer, "{ }", &error)) << error;
    EXPECT_EQ(0, layer.Skeleton()->GetNumBones());
    EXPECT_EQ(0, layer.CountLayers());
    EXPECT_EQ(0, layer.CountPoses());
}

TEST_F(BoneLayerTest, ReadErrorsNameTheFailingCheck)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{ expanded true", "Read error at line 1. In code file lib_tavu/bonelayer, line 55."},
        {"{ expanded 5 }", "Read error at line 1. In code file lib_tavu/bonelayer, line 67."},
        {"{\n group_mask }", "Read error at line 2. In code file lib_tavu/bonelayer, line 68."},
        {"{ depth_sort x }", "Read error at line 1. In code file lib_tavu/bonelayer, line 69."},
        {"{ distance_sort x }", "Read error at line 1. In code file lib_tavu/bonelayer, line 70."},
        {"{ layer_type }", "Read error at line 1. In code file lib_tavu/bonelayer, line 74."},
        {"{ skeleton [ wobble ] }", "Unknown keyword: wobble at line 1"},
        {"{ spin 3 }", "Unknown keyword: spin at line 1"},
    };
    for (const Case& c : cases) {
        BoneLayer layer;
        std::string error;
        EXPECT_FALSE(ReadFromMemory(layer, c.text, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST_F(BoneLayerTest, BoneIndexesOutOfRangeInAFileAreRefused)
{
    BoneLayer layer;
    AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f, "b0");
    AddBone(layer, 0, KW_Vector2(1, 0), 0.0f, 1.0f, "b1");
    std::string text = WriteToMemory(layer);
    // The written bone record puts the parent index after the name, so "b1" followed by 0 is b1's
    // parent. Replacing those seven characters makes the parent 7, past the two bones.
    size_t at = text.find("\"b1\" 0 ");
    ASSERT_NE(std::string::npos, at);
    text.replace(at, 7, "\"b1\" 7 ");

    BoneLayer copy;
    std::string error;
    EXPECT_FALSE(ReadFromMemory(copy, text, &error));
    EXPECT_EQ(0u, error.find("Read error at line "));
    EXPECT_NE(std::string::npos, error.find(". In code file lib_tavu/t_skeleton, line 85."));
    // A refused skeleton leaves no bones behind rather than a partial list.
    EXPECT_EQ(0, copy.Skeleton()->GetNumBones());
    // Evaluating frames with an empty skeleton must run without touching any bone.
    copy.SetCurFrame(1); // nothing to evaluate, nothing breaks
    copy.SetCurFrame(2);
}

// ---------------------------------------------------------------------------
// Channel groups

TEST_F(BoneLayerTest, BoneChannelGroupsComeFirst)
{
    BoneLayer layer;
    T_Bone* b0 = AddBone(layer, -1, KW_Vector2(0, 0), kUp, 1.0f);
    T_Bone* b1 = AddBone(layer, 0, KW_Vector2(1, 0), 0.0f, 1.0f);
    T_Bone* b2 = AddBone(layer, 1, KW_Vector2(1, 0), 0.0f, 1.0f);
    b1->fSelected = true;
    // Ten bone groups come before the base layer groups, so base group g moves to index g + 10.
    EXPECT_EQ(TavuLayer::kBaseChannelGroups + 10, layer.CountChannelGroups());

    struct Case {
        int group;
        int id;
        const char* name;
        int count;
        bool follows, spans, graphable, angular, gap;
    } cases[] = {
        {0, 10030, "Bone Angle", 3, false, false, false, true, false},
        {1, 10031, "Selected Bone Angle", 1, true, false, true, true, false},
        {2, 10032, "Bone Translation", 3, false, false, false, false, false},
        {3, 10033, "Selected Bone Translation", 1, true, false, true, false, false},
        {4, 10034, "Bone Scale", 3, false, false, false, true, false},
        {5, 10035, "Selected Bone Scale", 1, true, false, true, true, false},
        {6, 10036, "Bone Lock", 9, false, false, false, false, false},
        {7, 10037, "Selected Bone Lock", 3, true, true, false, false, false},
        {8, 10038, "Bone Dynamics", 3, false, false, false, false, false},
        {9, 10039, "Selected Bone Dynamics", 1, true, true, false, false, true},
        {10, 10000, "Layer Translation", 1, false, false, true, false, false},
        {12, 10002, "Layer Z Rotation", 1, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        ChannelGroupInfo info;
        layer.DescribeChannelGroup(c.group, &info);
        EXPECT_EQ(c.id, info.id) << c.group;
        EXPECT_EQ(std::string(c.name), info.name.Text()) << c.group;
        EXPECT_EQ(c.count, info.channelCount) << c.group;
        EXPECT_EQ(c.follows, info.followsSelection) << c.group;
        EXPECT_EQ(c.spans, info.showsOnSpans) << c.group;
        EXPECT_FALSE(info.greenSpans) << c.group;
        EXPECT_EQ(c.graphable, info.graphable) << c.group;
        EXPECT_EQ(c.angular, info.angular) << c.group;
        EXPECT_EQ(c.gap, info.gapAfter) << c.group;
    }

    // Channel takes group, channel index and document. Indexes outside 0..count-1 give nullptr, as
    // 3 and -1 do here.
    EXPECT_EQ(&b2->fAnimAngle, layer.Channel(0, 2, nullptr));
    EXPECT_EQ(nullptr, layer.Channel(0, 3, nullptr));
    EXPECT_EQ(nullptr, layer.Channel(0, -1, nullptr));
    // Selected groups count only selected bones, so index 0 is b1 and index 1 is past the end.
    EXPECT_EQ(&b1->fAnimAngle, layer.Channel(1, 0, nullptr));
    EXPECT_EQ(nullptr, layer.Channel(1, 1, nullptr));
    EXPECT_EQ(&b0->fAnimPos, layer.Channel(2, 0, nullptr));
    EXPECT_EQ(&b1->fAnimPos, layer.Channel(3, 0, nullptr));
    EXPECT_EQ(&b2->fAnimScale, layer.Channel(4, 2, nullptr));
    EXPECT_EQ(&b1->fAnimScale, layer.Channel(5, 0, nullptr));
    // Bone i's lock channels sit at 3i, 3i+1 and 3i+2. 0 is b0's lock, 4 is b1's parent target and
    // 8 is b2's global angle.
    EXPECT_EQ(&b0->fIKLock, layer.Channel(6, 0, nullptr));
    EXPECT_EQ(&b1->fIKParentTarget, layer.Channel(6, 4, nullptr));
    EXPECT_EQ(&b2->fIKGlobalAngle, layer.Channel(6, 8, nullptr));
    EXPECT_EQ(nullptr, layer.Channel(6, 9, nullptr));
    EXPECT_EQ(&b1->fIKLock, layer.Channel(7, 0, nullptr));
    EXPECT_EQ(&b1->fIKGlobalAngle, layer.Channel(7, 2, nullptr));
    EXPECT_EQ(nullptr, layer.Channel(7, 3, nullptr));
    EXPECT_EQ(&b0->fBoneDynamics, layer.Channel(8, 0, nullptr));
    EXPECT_EQ(&b1->fBoneDynamics, layer.Channel(9, 0, nullptr));
    EXPECT_EQ(&layer.fTranslation, layer.Channel(10, 0, nullptr));
    EXPECT_EQ(&layer.fShadowColor, layer.Channel(21, 5, nullptr));
    // The camera group belongs to the document, so without one there is no channel to return.
    EXPECT_EQ(nullptr, layer.Channel(24, 0, nullptr)); // camera, no document
    TavuDoc doc;
    EXPECT_EQ(&doc.fCameraTrack, layer.Channel(24, 0, &doc));

    // The walks over every channel see the bones' keys.
    b2->fAnimScale.SetValue(40, 2.0f);
    // A key at frame 40 on a bone channel sets the duration, and ClearAnimation reaches that
    // channel too, leaving it with one key.
    EXPECT_EQ(40, layer.AnimDuration());
    layer.ClearAnimation(false);
    EXPECT_EQ(1, b2->fAnimScale.CountKeys());
}
