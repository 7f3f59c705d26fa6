// Inverse kinematics on a skeleton: turning a chain of free bones so that
// the tip of its last bone reaches a target, and setting the keys of a
// bone's lock channels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib_tavu/t_skeleton.h"

namespace {

const float kPi = 3.14159265358979f;
const float kTwoPi = 2.0f * kPi;
// Squared distance from the target at which the solver is done (0.0005).
const float kReachedSquared = 2.5e-7f;
// Squared move of the effector below which the chain counts as stuck.
const float kStuckSquared = 1e-6f;
const float kFar = 1000000.0f;

// Joint-moving solver: passes, largest effector step per pass, and the
// distance at which it stops.
const int kChainPasses = 10;
const float kChainStep = 0.1f;
const float kChainDone = 0.001f;

KW_Vector2 Apply(const KW_Matrix& m, float x, float y)
{
    KW_Vector2 v(x, y);
    m.Transform(v);
    return v;
}

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

// The angle brought into (-pi, pi].
float Wrapped(float a)
{
    while (a > kPi)
        a -= kTwoPi;
    while (a <= -kPi)
        a += kTwoPi;
    return a;
}

// The signed turn from the direction of u to that of w, in [-pi, pi]; a zero
// vector points along +y. Taken from both the cross and the dot product in
// double precision: the arc cosine of the dot product alone cannot tell
// turns below about 3e-4 radians from none in single precision, which would
// stall the solver short of its target.
float SignedTurn(KW_Vector2 u, KW_Vector2 w)
{
    double ux = u.x, uy = u.y, wx = w.x, wy = w.y;
    double nu = std::sqrt(ux * ux + uy * uy);
    double nw = std::sqrt(wx * wx + wy * wy);
    if (nu > 0.0) {
        ux /= nu;
        uy /= nu;
    } else {
        ux = 0.0;
        uy = 1.0;
    }
    if (nw > 0.0) {
        wx /= nw;
        wy /= nw;
    } else {
        wx = 0.0;
        wy = 1.0;
    }
    double turn = std::atan2(std::fabs(ux * wy - uy * wx), ux * wx + uy * wy);
    if (wx * uy - wy * ux > 0.0)
        turn = -turn;
    return static_cast<float>(turn);
}

} // namespace

int T_Skeleton::BuildChain(int bone, int chain[kMaxChain]) const
{
    if (bone < 0 || bone >= fNumBones || !fBones[bone]->IsFree())
        return 0;
    // Collected bottom first, reversed at the end.
    int n = 0;
    chain[n++] = bone;
    while (n < kMaxChain) {
        int p = fBones[chain[n - 1]]->fParent;
        // A parent outside the list (a damaged document) ends the chain.
        if (p < 0 || p >= fNumBones)
            break;
        if (CountBoneChildren(p, true) > 1 || !fBones[p]->IsFree())
            break;
        bool seen = false;
        for (int i = 0; i < n; i++)
            seen = seen || chain[i] == p;
        if (seen)
            break;
        chain[n++] = p;
    }
    for (int i = 0, j = n - 1; i < j; i++, j--) {
        int t = chain[i];
        chain[i] = chain[j];
        chain[j] = t;
    }
    return n;
}

void T_Skeleton::IKAngleSolver(int bone, KW_Vector2 target, int iterations)
{
    int chain[kMaxChain];
    int n = BuildChain(bone, chain);
    if (n == 0 || iterations <= 0)
        return;

    float restAngle[kMaxChain];
    float angle[kMaxChain];
    KW_Vector2 pivot[kMaxChain];
    T_Bone* end = fBones[bone];
    const int sweeps = 10 * std::min(iterations, kMaxIKIterations);
    KW_Vector2 previous(kFar, kFar);

    for (int sweep = 0; sweep < sweeps; sweep++) {
        for (int k = 0; k < n; k++) {
            T_Bone* b = fBones[chain[k]];
            restAngle[k] = b->fAnimAngle.GetValue(0);
            angle[k] = b->fAngle;
            pivot[k] = Apply(b->fMovedMatrix, 0.0f, 0.0f);
        }
        KW_Vector2 effector = Apply(end->fMovedMatrix, end->fLength, 0.0f);

        for (int k = n - 1; k >= 0; k--) {
            const T_Bone* b = fBones[chain[k]];
            float delta = SignedTurn(effector - pivot[k], target - pivot[k]);
            float turned = angle[k] + delta;
            if (b->fConstraints)
                turned = Clamp(turned, restAngle[k] + b->fMinConstraint, restAngle[k] + b->fMaxConstraint);
            float applied = turned - angle[k];
            angle[k] = turned;
            KW_Vector2 arm = effector - pivot[k];
            arm.Rotate(applied);
            effector = pivot[k] + arm;
        }

        for (int k = 0; k < n; k++)
            fBones[chain[k]]->fAngle = angle[k];
        UpdateBoneMatrix(-1);

        effector = Apply(end->fMovedMatrix, end->fLength, 0.0f);
        if ((effector - target).SquaredMag() < kReachedSquared)
            break;
        if (sweep > sweeps / 2 && (effector - previous).SquaredMag() < kStuckSquared)
            break;
        previous = effector;
    }
}

void T_Skeleton::SolveIKChain(int bone, KW_Vector2 target)
{
    int chain[kMaxChain];
    int n = BuildChain(bone, chain);
    if (n == 0)
        return;

    // Joints: the bases of the chain bones and the tip of the last one.
    KW_Vector2 joint[kMaxChain + 1];
    float length[kMaxChain];
    float oldDirection[kMaxChain];
    T_Bone* end = fBones[bone];
    for (int k = 0; k < n; k++)
        joint[k] = Apply(fBones[chain[k]]->fMovedMatrix, 0.0f, 0.0f);
    joint[n] = Apply(end->fMovedMatrix, end->fLength, 0.0f);
    for (int k = 0; k < n; k++) {
        KW_Vector2 d = joint[k + 1] - joint[k];
        length[k] = d.Mag();
        oldDirection[k] = std::atan2(d.y, d.x);
    }
    KW_Vector2 base = joint[0];

    for (int pass = 0; pass < kChainPasses; pass++) {
        KW_Vector2 toTarget = target - joint[n];
        float distance = toTarget.Mag();
        if (distance < kChainDone)
            break;
        KW_Vector2 goal = distance > kChainStep ? joint[n] + toTarget * (kChainStep / distance) : target;
        // Back along the chain from the goal, then forward from the base.
        joint[n] = goal;
        for (int k = n - 1; k >= 0; k--) {
            KW_Vector2 d = joint[k] - joint[k + 1];
            d.NormMe();
            joint[k] = joint[k + 1] + d * length[k];
        }
        joint[0] = base;
        for (int k = 0; k < n; k++) {
            KW_Vector2 d = joint[k + 1] - joint[k];
            d.NormMe();
            joint[k + 1] = joint[k] + d * length[k];
        }
    }

    // A bone's angle is relative to its parent: its turn is the change of
    // its direction less the change of the chain bone above it.
    float above = 0.0f;
    for (int k = 0; k < n; k++) {
        KW_Vector2 d = joint[k + 1] - joint[k];
        float change = Wrapped(std::atan2(d.y, d.x) - oldDirection[k]);
        fBones[chain[k]]->fAngle += Wrapped(change - above);
        above = change;
    }
    UpdateBoneMatrix(-1);
}

void T_Skeleton::LockBone(int bone, int frame)
{
    if (bone < 0 || bone >= fNumBones)
        return;
    T_Bone* b = fBones[bone];
    int p = b->fParent;
    if (p < 0 || p >= fNumBones)
        return;
    T_Bone* parent = fBones[p];
    b->fIKLock.SetValue(frame, true);
    b->fIKParentTarget.SetValue(frame, Apply(parent->fMovedMatrix, parent->fLength, 0.0f));
    KW_Vector2 base = Apply(b->fMovedMatrix, 0.0f, 0.0f);
    KW_Vector2 tip = Apply(b->fMovedMatrix, b->fLength, 0.0f);
    float a = std::atan2(tip.y - base.y, tip.x - base.x);
    while (a > kTwoPi)
        a -= kTwoPi;
    while (a < 0.0f)
        a += kTwoPi;
    b->fIKGlobalAngle.SetValue(frame, a);
}

void T_Skeleton::UnlockBone(int bone, int frame)
{
    if (bone < 0 || bone >= fNumBones)
        return;
    T_Bone* b = fBones[bone];
    b->fIKLock.SetValue(frame, false);
    b->fIKParentTarget.SetValue(frame, b->fIKParentTarget.GetValue(frame));
    b->fIKGlobalAngle.SetValue(frame, b->fIKGlobalAngle.GetValue(frame));
}
