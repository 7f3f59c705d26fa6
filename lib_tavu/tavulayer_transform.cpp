// The layer matrices: own, parent and full transforms, and the flatness
// test of the SWF output.
//
// KW_Matrix builders multiply onto the front, so GetLayerTransform builds
// its matrix from the outermost step (the camera) inwards; a point of the
// layer passes the steps in the reverse order of the calls.
#include <cmath>
#include <cstring>

#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"

namespace {

const float kPi = 3.14159265358979f;
const float kFov60 = 1.0471976f;
const float kMinFov = 0.004363323f;      // 0.25 degrees
const float kMaxFov = 2.792527f;         // 160 degrees
const float kMinKeystone = 1.745329e-5f; // 0.001 degree
const float kMaxKeystone = 1.5690511f;   // 89.9 degrees
const float kCameraDistance = 1.7321f;
// In a 2D document the parallax divides by 1 - depth; a layer at depth 1
// would divide by zero, so the divisor keeps at least this size (its sign
// kept, zero counted as positive).
const float kMinParallaxDivisor = 0.001f;
const float kFlatTolerance = 0.000001f;

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// The keystone that emulates a rotation about the x or y axis of a flat
// layer in a 2D document; it keeps the layer's pivot (the origin) in place.
KW_Matrix Keystone(float angle, int axis)
{
    float sigma = angle >= 0.0f ? 1.0f : -1.0f;
    float a = Clamp(std::fabs(angle), kMinKeystone, kMaxKeystone);
    float h = a / 2.0f;
    float c = 1.0f / std::tan(h);

    KW_Matrix q;
    q.Scale(2.0f, 2.0f, 1.0f);
    q.Rotate(axis, -sigma * kPi / 2.0f);
    q.Perspective(a, c - 1.0f, c + 1.0f, 1.0f);
    q.Translate(0.0f, 0.0f, -c);
    q.Rotate(axis, sigma * kPi / 2.0f);
    q.Scale(0.5f, 0.5f, 1.0f);

    KW_Vector3 v(0.0f, 0.0f, 0.0f);
    q.TransformHomo(v);

    KW_Matrix k;
    k.Translate(-v.x, -v.y, 0.0f);
    k *= q;
    return k;
}

// (0, 0, distance) turned about x, then about y.
KW_Vector3 OrbitEye(float angleX, float angleY, float distance)
{
    KW_Vector3 eye(0.0f, 0.0f, distance);
    eye.Rotate(X_AXIS, angleX);
    eye.Rotate(Y_AXIS, angleY);
    return eye;
}

// Whether the document's current tool shows the bones' deformation of the
// rest pose at frame 0.
bool BoneToolActive(TavuDoc* doc)
{
    if (!doc)
        return false;
    const char* tool = doc->CurrentToolName();
    return std::strcmp(tool, "KW_ManipulateBones") == 0 || std::strcmp(tool, "KW_OffsetBone") == 0;
}

bool NearZero(float v)
{
    return std::fabs(v) <= kFlatTolerance;
}

} // namespace

void TavuLayer::GetLayerTransform(int frame, KW_Matrix& out, TavuDoc* doc)
{
    const bool mode3D = !doc || doc->Is3DAllowed();
    const bool current = frame == fCurFrame;

    KW_Vector3 t = current ? fTranslation.value : fTranslation.GetValue(frame);
    KW_Vector3 s = current ? fScale.value : fScale.GetValue(frame);
    float rx = current ? fRotationX.value : fRotationX.GetValue(frame);
    float ry = current ? fRotationY.value : fRotationY.GetValue(frame);
    float rz = current ? fRotationZ.value : fRotationZ.GetValue(frame);
    KW_Vector3 h = current ? fShear.value : fShear.GetValue(frame);

    if (fRotateToFollow) {
        KW_Vector3 d = fTranslation.GetValue(frame + 1) - t;
        rz += std::atan2(-d.x, d.y);
    }

    KW_Vector3 cam = doc ? doc->fCameraTrack.GetValue(frame) : KW_Vector3(0.0f, 0.0f, kCameraDistance);

    KW_Matrix m;

    // Camera: top-level layers only; children get it through their ancestor.
    if (doc && !fCameraImmune && !fParent) {
        float angleX, angleY, distance;
        KW_Vector3 target;
        bool outside = doc->GetOutsideView(&angleX, &angleY, &distance, &target);
        if (mode3D && outside) {
            KW_Vector3 eye = OrbitEye(angleX, angleY, distance) + target;
            m.Perspective(kFov60, 0.1f, 10000.0f, 1.0f);
            m.LookAt(eye, target);
        } else if (mode3D) {
            float zoom = doc->fCameraZoom.GetValue(frame);
            float roll = doc->fCameraRoll.GetValue(frame);
            KW_Vector2 panTilt = doc->fCameraPanTilt.GetValue(frame);
            float fov = Clamp(kFov60 / zoom, kMinFov, kMaxFov);
            m.Perspective(fov, 0.1f, 10000.0f, 1.0f);
            m.Rotate(Z_AXIS, roll);
            m.Rotate(X_AXIS, -panTilt.x);
            m.Rotate(Y_AXIS, -panTilt.y);
            m.Translate(-cam.x, -cam.y, -cam.z);
        } else {
            float zoom = doc->fCameraZoom.GetValue(frame);
            float roll = doc->fCameraRoll.GetValue(frame);
            float k = 1.0f - t.z;
            if (std::fabs(k) < kMinParallaxDivisor)
                k = k < 0.0f ? -kMinParallaxDivisor : kMinParallaxDivisor;
            float sc = (zoom - 1.0f) / k + 1.0f;
            m.Scale(sc, sc, 1.0f);
            m.Rotate(Z_AXIS, roll);
            m.Translate(-cam.x / k, -cam.y / k, 0.0f);
        }
    }

    // Parent bone: at frame 0 only while a bone tool shows the deformation
    // of the rest pose.
    T_Skeleton* skeleton = ParentSkeleton();
    if (skeleton && (frame > 0 || BoneToolActive(fDocument))) {
        if (fParentBone >= 0) {
            T_Bone* bone = skeleton->GetBone(fParentBone);
            if (bone)
                m *= bone->fPtMatrix;
        } else if (fParentBone == -2) {
            KW_Matrix w;
            skeleton->BuildWarpMatrix(KW_Vector2(t.x + fOrigin.x, t.y + fOrigin.y), &w);
            m *= w;
        }
    }

    if (!mode3D)
        t.z = 0.0f;
    m.Translate(t.x, t.y, t.z);

    if (fFaceCamera) {
        if (fParent) {
            KW_Matrix g;
            fParent->GetFullTransform(frame, g, nullptr);
            g *= m;
            g *= fPlacementMatrix;
            KW_Vector3 a(0.0f, 0.0f, 0.0f);
            KW_Vector3 c(0.0f, 0.0f, 1.0f);
            g.Transform(a);
            g.Transform(c);
            KW_Vector3 d = c - a;
            d.NormMe();
            KW_Vector3 e = cam - a;
            ry += std::atan2(e.x, e.z) + std::atan2(-d.x, d.z);
        } else {
            KW_Vector3 q(t.x + fOrigin.x, t.y + fOrigin.y, t.z);
            KW_Vector3 e = cam - q;
            ry += std::atan2(e.x, e.z);
        }
    }

    m.Translate(fOrigin.x, fOrigin.y, 0.0f);
    if (mode3D) {
        m.Rotate(Y_AXIS, ry);
        m.Rotate(X_AXIS, rx);
    }
    m.Rotate(Z_AXIS, rz);
    if (mode3D)
        m.Scale(s.x, s.y, s.z);
    else
        m.Scale(s.x, s.y, 1.0f);

    m.Shear(Y_AXIS, 0.0f, h.z);
    m.Shear(Y_AXIS, h.x, 0.0f);
    m.Shear(X_AXIS, h.y, 0.0f);

    if (!mode3D) {
        if (std::fabs(ry) > 0.001f)
            m *= Keystone(ry, Y_AXIS);
        if (std::fabs(rx) > 0.001f)
            m *= Keystone(rx, X_AXIS);
    }

    bool flipH = current ? fFlipH.value : fFlipH.GetValue(frame);
    bool flipV = current ? fFlipV.value : fFlipV.GetValue(frame);
    if (flipH)
        m.Scale(-1.0f, 1.0f, 1.0f);
    if (flipV)
        m.Scale(1.0f, -1.0f, 1.0f);

    m.Translate(-fOrigin.x, -fOrigin.y, 0.0f);
    out = m;
}

void TavuLayer::GetParentTransform(int frame, KW_Matrix& out, TavuDoc* doc)
{
    KW_Matrix result;
    // Bounded walk: a damaged parent chain never hangs.
    int depth = 0;
    for (TavuLayer* p = fParent; p && depth < 10000; p = p->fParent, depth++) {
        KW_Matrix own;
        p->GetLayerTransform(frame, own, doc);
        own *= result; // result := result, then own
        result = own;
    }
    out = result;
}

void TavuLayer::GetFullTransform(int frame, KW_Matrix& out, TavuDoc* doc)
{
    KW_Matrix result;
    if (fParent)
        fParent->GetFullTransform(frame, result, doc);
    result *= fPlacementMatrix;
    KW_Matrix own;
    GetLayerTransform(frame, own, doc);
    result *= own;
    out = result;
}

bool TavuLayer::IsFlat()
{
    if (fDocument && fDocument->Is3DAllowed()) {
        AnimVec2& pt = fDocument->fCameraPanTilt;
        KW_Vector2 v = pt.GetValue(0);
        if (pt.CountKeys() > 1 || !NearZero(v.x) || !NearZero(v.y))
            return false;
    }
    if (fParent && !fParent->IsFlat())
        return false;
    if (fRotationX.CountKeys() > 1 || !NearZero(fRotationX.GetValue(0)))
        return false;
    if (fRotationY.CountKeys() > 1 || !NearZero(fRotationY.GetValue(0)))
        return false;
    KW_Vector3 h = fShear.GetValue(0);
    if (fShear.CountKeys() > 1 || !NearZero(h.x) || !NearZero(h.y) || !NearZero(h.z))
        return false;
    return true;
}
