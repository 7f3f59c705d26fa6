// Layer matrices checked against hand-computed points: the 2D parallax
// camera and the 3D perspective camera, the outside view, parent bones,
// face camera, rotate to follow, the keystone that emulates x and y
// rotations in 2D documents, and the parent and full chains.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"

using layer_test::Apply;
using layer_test::Project;

namespace {

const float kPi = 3.14159265358979f;
const float kTol = 1e-4f;

// A 2D document whose camera stands at (x, y, 3) with the zoom and roll.
void Setup2D(TavuDoc& doc, float x, float y, float zoom, float roll)
{
    doc.SetAllow3D(false);
    doc.fCameraTrack.SetValue(0, KW_Vector3(x, y, 3.0f));
    doc.fCameraZoom.SetValue(0, zoom);
    doc.fCameraRoll.SetValue(0, roll);
}

// The layer's own matrix at frame 0 in the document.
KW_Matrix Own(TavuLayer* layer, TavuDoc* doc, int frame = 0)
{
    KW_Matrix m;
    layer->GetLayerTransform(frame, m, doc);
    return m;
}

// The unit direction the matrix gives to a direction of the layer.
KW_Vector3 Direction(const KW_Matrix& m, float x, float y, float z)
{
    KW_Vector3 d = Apply(m, x, y, z) - Apply(m, 0, 0, 0);
    d.NormMe();
    return d;
}

} // namespace

// ---------------------------------------------------------------------------
// 2D documents: parallax by depth

TEST(LayerTransform2D, DefaultLayerUnderAStillCameraIsIdentity)
{
    TavuDoc doc;
    Setup2D(doc, 0, 0, 1, 0);
    TavuLayer* l = new TavuLayer();
    doc.AddLayer(l);
    ExpectMatrixNear(KW_Matrix(), Own(l, &doc), 1e-6f);
}

TEST(LayerTransform2D, DeeperLayersMoveAndZoomFaster)
{
    TavuDoc doc;
    Setup2D(doc, 0.4f, -0.2f, 1, 0);
    TavuLayer* flat = new TavuLayer();
    TavuLayer* near = new TavuLayer();
    doc.AddLayer(flat);
    doc.AddLayer(near);
    near->fTranslation.SetValue(0, KW_Vector3(0, 0, 0.5f));
    doc.SetCurrentFrame(0);

    // k = 1 - depth: the camera's x and y are divided by it.
    EXPECT_VEC3_NEAR(Project(Own(flat, &doc), 0, 0), -0.4f, 0.2f, 0, kTol);
    EXPECT_VEC3_NEAR(Project(Own(near, &doc), 0, 0), -0.8f, 0.4f, 0, kTol); // depth dropped

    // Zoom 2: s = (zoom - 1) / k + 1.
    Setup2D(doc, 0, 0, 2, 0);
    EXPECT_VEC3_NEAR(Project(Own(flat, &doc), 1, 0), 2, 0, 0, kTol);
    EXPECT_VEC3_NEAR(Project(Own(near, &doc), 1, 0), 3, 0, 0, kTol);

    // Roll turns the picture after the camera offset.
    Setup2D(doc, 0.5f, 0, 1, kPi / 2);
    EXPECT_VEC3_NEAR(Project(Own(flat, &doc), 1, 0), 0, 0.5f, 0, kTol);
}

TEST(LayerTransform2D, LayerAtDepthOneStaysFinite)
{
    TavuDoc doc;
    Setup2D(doc, 0.4f, -0.2f, 2, 0);
    TavuLayer* l = new TavuLayer();
    doc.AddLayer(l);
    l->fTranslation.SetValue(0, KW_Vector3(0, 0, 1.0f));
    doc.SetCurrentFrame(0);
    KW_Matrix m = Own(l, &doc);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_TRUE(std::isfinite(m.m[r][c])) << r << " " << c;
}

// ---------------------------------------------------------------------------
// 3D documents: the perspective camera

TEST(LayerTransform3D, TheDefaultCameraSeesExactlyTheFrame)
{
    TavuDoc doc;
    TavuLayer* l = new TavuLayer();
    doc.AddLayer(l);
    KW_Matrix m = Own(l, &doc);
    // The frame is 2 units high: its top and right edges land on 1.
    EXPECT_NEAR(1.0f, Project(m, 0, 1).y, kTol);
    EXPECT_NEAR(1.0f, Project(m, 1, 0).x, kTol);
    EXPECT_NEAR(0.5f, Project(m, 0, 0.5f).y, kTol);
    // A layer twice as far from the camera looks half as big.
    l->fTranslation.SetValue(0, KW_Vector3(0, 0, -1.7321f));
    doc.SetCurrentFrame(0);
    EXPECT_NEAR(0.5f, Project(Own(l, &doc), 0, 1).y, kTol);
}

TEST(LayerTransform3D, ZoomChangesTheFieldOfViewWithinItsLimits)
{
    struct Case {
        float zoom;
        float fovDegrees;
    } cases[] = {{1, 60}, {2, 30}, {0, 160}, {-3, 0.25f}, {1000, 0.25f}, {0.1f, 160}};
    for (const Case& c : cases) {
        TavuDoc doc;
        doc.fCameraZoom.SetValue(0, c.zoom);
        TavuLayer* l = new TavuLayer();
        doc.AddLayer(l);
        float expected = 1.0f / std::tan(c.fovDegrees * kPi / 180.0f / 2.0f);
        EXPECT_NEAR(expected, Own(l, &doc).m[1][1], expected * 1e-4f) << c.zoom;
    }
}

TEST(LayerTransform3D, PanTiltAndRollTurnTheView)
{
    TavuDoc doc;
    TavuLayer* l = new TavuLayer();
    doc.AddLayer(l);
    // Panning the view by 90 degrees about y looks along -x: a point there,
    // 1.7321 from the camera, lands in the middle of the frame.
    doc.fCameraTrack.SetValue(0, KW_Vector3(0, 0, 0));
    doc.fCameraPanTilt.SetValue(0, KW_Vector2(0, kPi / 2));
    KW_Vector3 p = Project(Own(l, &doc), -1.7321f, 0, 0);
    EXPECT_NEAR(0, p.x, kTol);
    EXPECT_NEAR(0, p.y, kTol);
    // Tilting by 90 degrees about x looks straight up.
    doc.fCameraPanTilt.SetValue(0, KW_Vector2(kPi / 2, 0));
    p = Project(Own(l, &doc), 0, 1.7321f, 0);
    EXPECT_NEAR(0, p.x, kTol);
    EXPECT_NEAR(0, p.y, kTol);
    // Roll by 90 degrees turns the picture counter-clockwise.
    doc.fCameraPanTilt.SetValue(0, KW_Vector2(0, 0));
    doc.fCameraTrack.SetValue(0, KW_Vector3(0, 0, 1.7321f));
    doc.fCameraRoll.SetValue(0, kPi / 2);
    p = Project(Own(l, &doc), 1, 0, 0);
    EXPECT_NEAR(0, p.x, kTol);
    EXPECT_NEAR(1, p.y, kTol);
}

TEST(LayerTransform3D, OutsideViewReplacesTheCameraAndMatchesTheDocument)
{
    TavuDoc doc;
    TavuLayer* l = new TavuLayer();
    doc.AddLayer(l);
    doc.EnableOutsideView(true);
    doc.SetOutsideView(0, 0, 4.0f);
    KW_Matrix viewMatrix;
    doc.GetOutsideViewMatrix(&viewMatrix);
    ExpectMatrixNear(viewMatrix, Own(l, &doc), 1e-5f);
    // The eye is 4 units in front of the target: a point at height 1 shows
    // at 1 / (4 tan 30 degrees).
    EXPECT_NEAR(1.0f / (4.0f * std::tan(kPi / 6)), Project(Own(l, &doc), 0, 1).y, kTol);
}

TEST(LayerTransform3D, WithoutADocumentRotationsAreTrue3D)
{
    TavuLayer l;
    l.fTranslation.SetValue(0, KW_Vector3(0.5f, 0, 0.25f));
    l.fRotationY.SetValue(0, kPi / 2);
    l.SetCurFrame(0);
    KW_Matrix m = Own(&l, nullptr);
    EXPECT_VEC3_NEAR(Apply(m, 1, 0), 0.5f, 0, -0.75f, kTol); // depth kept
    l.fRotationY.SetValue(0, 0);
    l.fRotationX.SetValue(0, kPi / 2);
    EXPECT_VEC3_NEAR(Apply(Own(&l, nullptr, 1), 0, 1), 0.5f, 0, 1.25f, kTol);
    // Both: x first, then y.
    l.fRotationY.SetValue(0, kPi / 2);
    EXPECT_VEC3_NEAR(Apply(Own(&l, nullptr, 1), 0, 1), 1.5f, 0, 0.25f, kTol);
}

TEST(LayerTransform3D, StepsActInTheirOrderAroundTheOrigin)
{
    TavuLayer l;
    l.SetOrigin(KW_Vector2(0.1f, 0.2f));
    l.fTranslation.SetValue(0, KW_Vector3(0.5f, 0.25f, 0));
    l.fScale.SetValue(0, KW_Vector3(2, 3, 1));
    l.fRotationZ.SetValue(0, kPi / 2);
    l.fFlipH.SetValue(0, true);
    l.SetCurFrame(0);
    // (1, 0) from the origin: flip (-1, 0), scale (-2, 0), turn (0, -2),
    // back to the origin (0.1, -1.8), translated (0.6, -1.55).
    EXPECT_VEC3_NEAR(Apply(Own(&l, nullptr), 1.1f, 0.2f), 0.6f, -1.55f, 0, kTol);
    // The origin itself only moves by the translation.
    EXPECT_VEC3_NEAR(Apply(Own(&l, nullptr), 0.1f, 0.2f), 0.6f, 0.45f, 0, kTol);

    TavuLayer s;
    s.fShear.SetValue(0, KW_Vector3(0.5f, 0.25f, 0.1f));
    s.fFlipV.SetValue(0, true);
    s.SetCurFrame(0);
    // (1, -1) flipped to (1, 1); y += 0.25 x; x += 0.5 y; z += 0.1 y.
    EXPECT_VEC3_NEAR(Apply(Own(&s, nullptr), 1, -1), 1.625f, 1.25f, 0.125f, kTol);
}

TEST(LayerTransform3D, OtherFramesAreEvaluatedDirectly)
{
    TavuLayer l;
    l.fTranslation.SetValue(0, KW_Vector3(0, 0, 0));
    l.fTranslation.SetValue(10, KW_Vector3(1, 0, 0));
    l.fTranslation.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    l.fFlipH.SetValue(4, true);
    l.SetCurFrame(0);
    EXPECT_VEC3_NEAR(Apply(Own(&l, nullptr, 5), 0.5f, 0), 0, 0, 0, kTol); // flipped, moved 0.5
    EXPECT_VEC3_NEAR(Apply(Own(&l, nullptr, 0), 0.5f, 0), 0.5f, 0, 0, kTol);
}

// ---------------------------------------------------------------------------
// Camera-immune layers and layers in groups

TEST(LayerTransformCamera, ImmuneLayersAndChildrenGetNoCamera)
{
    TavuDoc doc;
    doc.fCameraTrack.SetValue(0, KW_Vector3(0.3f, 0, 2));
    doc.fCameraZoom.SetValue(0, 1.5f);
    TavuLayer* immune = new TavuLayer();
    immune->SetImmuneToCamera(true);
    immune->fTranslation.SetValue(0, KW_Vector3(0.2f, 0.3f, 0));
    doc.AddLayer(immune);
    KW_Matrix expected;
    expected.Translate(0.2f, 0.3f, 0);
    ExpectMatrixNear(expected, Own(immune, &doc), 1e-6f);

    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    TavuLayer* child = new TavuLayer();
    group->AddLayer(child);
    ExpectMatrixNear(KW_Matrix(), Own(child, &doc), 1e-6f);
    // The camera comes in through the group.
    KW_Matrix full;
    child->GetFullTransform(0, full, &doc);
    ExpectMatrixNear(Own(group, &doc), full, 1e-6f);

    // The same in a 2D document.
    doc.SetAllow3D(false);
    ExpectMatrixNear(expected, Own(immune, &doc), 1e-6f);
    ExpectMatrixNear(KW_Matrix(), Own(child, &doc), 1e-6f);
}

// ---------------------------------------------------------------------------
// Parent bones

class LayerTransformBone : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.SetAllow3D(false);
        bones = new BoneLayer();
        doc.AddLayer(bones);
        // One bone from (0, 0) pointing up, turned a quarter turn to the left
        // at the current frame.
        T_Bone* b = AddRestBone(*bones->Skeleton(), -1, KW_Vector2(0, 0), kPi / 2, 1.0f);
        bones->Skeleton()->UpdateBoneMatrix(-1);
        b->fAngle = kPi;
        bones->Skeleton()->UpdateBoneMatrix(-1);
        child = new TavuLayer();
        bones->AddLayer(child);
    }

    TavuDoc doc;
    BoneLayer* bones = nullptr;
    TavuLayer* child = nullptr;
};

TEST_F(LayerTransformBone, BoundLayersFollowTheirBoneAfterFrameZero)
{
    child->SetLayerParentBone(0);
    // A point on the bone turns with it: (0, 1) goes to (-1, 0).
    EXPECT_VEC3_NEAR(Project(Own(child, &doc, 1), 0, 1), -1, 0, 0, kTol);
    // Frame 0 is the rest pose...
    EXPECT_VEC3_NEAR(Project(Own(child, &doc, 0), 0, 1), 0, 1, 0, kTol);
    // ...except while a bone tool shows the deformation.
    doc.SetCurrentToolName("KW_ManipulateBones");
    EXPECT_VEC3_NEAR(Project(Own(child, &doc, 0), 0, 1), -1, 0, 0, kTol);
    doc.SetCurrentToolName("KW_OffsetBone");
    EXPECT_VEC3_NEAR(Project(Own(child, &doc, 0), 0, 1), -1, 0, 0, kTol);
    doc.SetCurrentToolName("KW_TranslatePoints");
    EXPECT_VEC3_NEAR(Project(Own(child, &doc, 0), 0, 1), 0, 1, 0, kTol);
    // A bone the skeleton does not have gives no bone factor.
    child->SetLayerParentBone(7);
    ExpectMatrixNear(KW_Matrix(), Own(child, &doc, 1), 1e-6f);
}

TEST_F(LayerTransformBone, FlexibleBindingWarpsTheLayerAtItsOrigin)
{
    child->SetLayerParentBone(-2);
    child->SetOrigin(KW_Vector2(0, 0.25f));
    child->fTranslation.SetValue(0, KW_Vector3(0, 0.25f, 0));
    child->SetCurFrame(0);
    // The warp at (0, 0.5), on the only bone, is that bone's motion.
    EXPECT_VEC3_NEAR(Project(Own(child, &doc, 1), 0, 0.25f), -0.5f, 0, 0, kTol);
    EXPECT_VEC3_NEAR(Project(Own(child, &doc, 0), 0, 0.25f), 0, 0.5f, 0, kTol);

    // -1 (vector layers) and -3 (image and 3D layers) leave the matrix alone.
    for (int binding : {-1, -3}) {
        SCOPED_TRACE(binding);
        child->SetLayerParentBone(binding);
        EXPECT_VEC3_NEAR(Project(Own(child, &doc, 1), 0, 0.25f), 0, 0.5f, 0, kTol);
    }
}

TEST_F(LayerTransformBone, OnlyBoneAndSwitchParentsMoveLayers)
{
    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    TavuLayer* other = new TavuLayer();
    group->AddLayer(other);
    other->SetLayerParentBone(0);
    ExpectMatrixNear(KW_Matrix(), Own(other, &doc, 1), 1e-6f);
}

// ---------------------------------------------------------------------------
// Face camera and rotate to follow

TEST(LayerTransformFacing, TopLevelLayersTurnTowardsTheCamera)
{
    TavuDoc doc;
    doc.fCameraTrack.SetValue(0, KW_Vector3(1, 0, 1));
    TavuLayer* l = new TavuLayer();
    l->SetImmuneToCamera(true); // the camera position still counts
    l->SetFaceCamera(true);
    doc.AddLayer(l);
    EXPECT_VEC3_NEAR(Direction(Own(l, &doc), 0, 0, 1), 0.70710678f, 0, 0.70710678f, kTol);

    // In a 2D document the turn becomes a keystone, without depth.
    doc.SetAllow3D(false);
    KW_Matrix flat = Own(l, &doc);
    EXPECT_VEC3_NEAR(Project(flat, 0, 0), 0, 0, 0, kTol);
    EXPECT_LT(Project(flat, 1, 1).y, Project(flat, -1, 1).y); // +x side turned away

    // Without a document the camera is at (0, 0, 1.7321): no turn.
    TavuLayer alone;
    alone.SetFaceCamera(true);
    ExpectMatrixNear(KW_Matrix(), Own(&alone, nullptr), 1e-6f);
}

TEST(LayerTransformFacing, ChildrenCancelTheirParentsTurn)
{
    TavuDoc doc;
    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    group->fRotationY.SetValue(0, 0.3f);
    TavuLayer* child = new TavuLayer();
    child->SetFaceCamera(true);
    group->AddLayer(child);
    doc.SetCurrentFrame(0);

    struct Case {
        KW_Vector3 camera;
        KW_Vector3 facing;
    } cases[] = {
        {KW_Vector3(0, 0, 1.7321f), KW_Vector3(0, 0, 1)},
        {KW_Vector3(1, 0, 1), KW_Vector3(0.70710678f, 0, 0.70710678f)},
    };
    for (const Case& c : cases) {
        doc.fCameraTrack.SetValue(0, c.camera);
        KW_Matrix own = Own(child, &doc);
        KW_Matrix parent;
        group->GetFullTransform(0, parent, nullptr);
        KW_Matrix full = parent;
        full *= own;
        EXPECT_VEC3_NEAR(Direction(full, 0, 0, 1), c.facing.x, c.facing.y, c.facing.z, kTol);
    }
}

TEST(LayerTransformFacing, RotateToFollowPointsTheYAxisAlongTheMotion)
{
    TavuLayer l;
    l.SetRotateToFollow(true);
    l.fTranslation.SetValue(10, KW_Vector3(1, 0, 0));
    l.SetCurFrame(5);
    EXPECT_VEC3_NEAR(Direction(Own(&l, nullptr, 5), 0, 1, 0), 1, 0, 0, kTol);

    // No motion from the frame to the next: atan2(-0, 0) adds nothing.
    TavuLayer still;
    still.SetRotateToFollow(true);
    ExpectMatrixNear(KW_Matrix(), Own(&still, nullptr, 3), 1e-6f);
}

// ---------------------------------------------------------------------------
// Keystone emulation of x and y rotations in 2D documents

class LayerKeystone : public ::testing::Test {
protected:
    void SetUp() override
    {
        Setup2D(doc, 0, 0, 1, 0);
        layer = new TavuLayer();
        layer->SetOrigin(KW_Vector2(0.3f, 0.2f));
        doc.AddLayer(layer);
    }
    KW_Matrix With(float rx, float ry)
    {
        layer->fRotationX.SetValue(0, rx);
        layer->fRotationY.SetValue(0, ry);
        layer->SetCurFrame(0);
        return Own(layer, &doc);
    }
    // A point given relative to the layer's origin, projected, relative to
    // the origin again.
    KW_Vector3 At(const KW_Matrix& m, float dx, float dy)
    {
        return Project(m, 0.3f + dx, 0.2f + dy) - KW_Vector3(0.3f, 0.2f, 0);
    }

    TavuDoc doc;
    TavuLayer* layer = nullptr;
};

TEST_F(LayerKeystone, NarrowsTheSideThatTurnsAwayAndKeepsThePivot)
{
    // With c = 1 / tan(a / 2) the far edge is scaled by c / (c + 1/2) and
    // the near edge by c / (c - 1/2).
    float c = 1.0f / std::tan(0.25f);
    float farEdge = c / (c + 0.5f);
    float nearEdge = c / (c - 0.5f);

    KW_Matrix m = With(0, 0.5f);
    EXPECT_VEC3_NEAR(At(m, 0, 0), 0, 0, 0, kTol);
    EXPECT_NEAR(farEdge, At(m, 1, 1).y, kTol);
    EXPECT_NEAR(-farEdge, At(m, 1, -1).y, kTol);
    EXPECT_NEAR(nearEdge, At(m, -1, 1).y, kTol);

    m = With(0, -0.5f); // the opposite side
    EXPECT_VEC3_NEAR(At(m, 0, 0), 0, 0, 0, kTol);
    EXPECT_NEAR(nearEdge, At(m, 1, 1).y, kTol);
    EXPECT_NEAR(farEdge, At(m, -1, 1).y, kTol);

    m = With(0.5f, 0); // about x the top comes nearer
    EXPECT_VEC3_NEAR(At(m, 0, 0), 0, 0, 0, kTol);
    EXPECT_NEAR(nearEdge, At(m, 1, 1).x, kTol);
    EXPECT_NEAR(farEdge, At(m, 1, -1).x, kTol);
}

TEST_F(LayerKeystone, SmallAnglesAreIgnoredAndLargeOnesClamped)
{
    ExpectMatrixNear(KW_Matrix(), With(0.0005f, 0.0005f), 1e-6f);
    ExpectMatrixNear(With(0, 1.5690511f), With(0, 2.0f), 1e-5f);
    ExpectMatrixNear(With(-1.5690511f, 0), With(-3.0f, 0), 1e-5f);
    // In 3D the same rotation is a true rotation: no keystone.
    doc.SetAllow3D(true);
    layer->SetImmuneToCamera(true);
    KW_Matrix m = With(0, 0.5f);
    EXPECT_VEC3_NEAR(Apply(m, 1.3f, 0.2f), 0.3f + std::cos(0.5f), 0.2f, -std::sin(0.5f), kTol);
}

// ---------------------------------------------------------------------------
// Parent and full chains

TEST(LayerTransformChain, ParentAndFullTransformsWalkUpTheGroups)
{
    GroupLayer outer;
    outer.fScale.SetValue(0, KW_Vector3(2, 2, 2));
    GroupLayer* inner = new GroupLayer();
    outer.AddLayer(inner);
    inner->fTranslation.SetValue(0, KW_Vector3(1, 0, 0));
    inner->fPlacementMatrix.Translate(5, 5, 0); // not part of the parent chain
    TavuLayer* child = new TavuLayer();
    inner->AddLayer(child);
    child->fTranslation.SetValue(0, KW_Vector3(0, 1, 0));
    child->fPlacementMatrix.Translate(0, 0.5f, 0);
    outer.SetCurFrame(0);

    KW_Matrix parent;
    child->GetParentTransform(0, parent, nullptr);
    EXPECT_VEC3_NEAR(Apply(parent, 0, 0), 2, 0, 0, kTol); // inner, then outer

    KW_Matrix full;
    child->GetFullTransform(0, full, nullptr);
    // child (0, 1), placement (0, 1.5), inner with its placement (6, 6.5),
    // outer (12, 13).
    EXPECT_VEC3_NEAR(Apply(full, 0, 0), 12, 13, 0, kTol);

    KW_Matrix top;
    outer.GetParentTransform(0, top, nullptr);
    ExpectMatrixNear(KW_Matrix(), top, 0);
}

// ---------------------------------------------------------------------------
// Flatness

TEST(LayerTransformFlat, OnlyXYRotationsShearAndPanTiltMakeLayersNonFlat)
{
    struct Case {
        const char* what;
        void (*change)(TavuDoc&, TavuLayer&);
        bool flat;
    } cases[] = {
        {"default", [](TavuDoc&, TavuLayer&) {}, true},
        {"z rotation, scale, flip, translation",
         [](TavuDoc&, TavuLayer& l) {
             l.fRotationZ.SetValue(5, 1.0f);
             l.fScale.SetValue(0, KW_Vector3(2, 3, 4));
             l.fFlipV.SetValue(0, true);
             l.fTranslation.SetValue(3, KW_Vector3(1, 1, 1));
         },
         true},
        {"x rotation keyed twice at 0", [](TavuDoc&, TavuLayer& l) { l.fRotationX.SetValue(10, 0.0f); },
         false},
        {"tiny y rotation", [](TavuDoc&, TavuLayer& l) { l.fRotationY.SetValue(0, 0.0000005f); }, true},
        {"y rotation", [](TavuDoc&, TavuLayer& l) { l.fRotationY.SetValue(0, 0.01f); }, false},
        {"shear z", [](TavuDoc&, TavuLayer& l) { l.fShear.SetValue(0, KW_Vector3(0, 0, 0.01f)); }, false},
        {"pan and tilt in 3D",
         [](TavuDoc& d, TavuLayer&) { d.fCameraPanTilt.SetValue(0, KW_Vector2(0.1f, 0)); }, false},
        {"pan and tilt in 2D",
         [](TavuDoc& d, TavuLayer&) {
             d.SetAllow3D(false);
             d.fCameraPanTilt.SetValue(0, KW_Vector2(0.1f, 0));
         },
         true},
        {"camera zoom and roll",
         [](TavuDoc& d, TavuLayer&) {
             d.fCameraZoom.SetValue(4, 3.0f);
             d.fCameraRoll.SetValue(0, 1.0f);
         },
         true},
    };
    for (const Case& c : cases) {
        TavuDoc doc;
        TavuLayer* l = new TavuLayer();
        doc.AddLayer(l);
        c.change(doc, *l);
        EXPECT_EQ(c.flat, l->IsFlat()) << c.what;
    }

    GroupLayer group;
    group.fShear.SetValue(0, KW_Vector3(0.5f, 0, 0));
    TavuLayer* child = new TavuLayer();
    group.AddLayer(child);
    EXPECT_FALSE(child->IsFlat());
}
