/*
 * Implements the bone layer, a group layer whose skeleton is read and written inside the layer
 * block and evaluated before its children at each frame. SetCurFrame drives the evaluation in
 * order: the animated channel values and angle limits, then the lock solving, then a matrix
 * rebuild, then one dynamics step, and finally the group's own frame change. The bones share their
 * evaluated angle, position and scale with the dynamics state kept in each bone. The timeline sees
 * ten bone channel groups ahead of the group's own, and Channel maps a group and sub-index onto
 * one bone's channel.
 */
#include "lib_tavu/bonelayer.h"

#include <climits>
#include <cmath>

#include "lib_tavu/block_lines.h"
#include "foundation/kw_iostream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/channelgroupicons.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_settings_prefs.h"

namespace {

using namespace block_lines;

// Names this reader in every read error it sets, together with one of the check numbers below.
const char* const kCodeFile = "lib_tavu/bonelayer";

// Check numbers of the bone layer reader, named in its read errors.
const int kCheckEnd = 55;
const int kCheckExpanded = 67;
const int kCheckGroupMask = 68;
const int kCheckDepthSort = 69;
const int kCheckDistanceSort = 70;
const int kCheckLayerType = 74;
const int kCheckSkeleton = 91;

// Angle helpers, the fallback frame time and the lock solver pass count used during evaluation.
const float kTwoPi = 6.28318530718f;
const float kDefaultFrameTime = 1.0f / 24.0f;
const int kLockSolverIterations = 8;

// The channel groups of the bones, in front of the base ones.
struct BoneGroupRow {
    int id;
    const char* name;
    bool selectedOnly;
    bool showsOnSpans;
    bool graphable;
    bool angular;
    bool gapAfter;
};

// Indexed by the bone group number. Even rows cover every bone and odd rows only selected bones;
// Channel relies on this pairing when it divides the group by two.
const BoneGroupRow kBoneGroups[BoneLayer::kBoneChannelGroups] = {
    {10030, "Bone Angle", false, false, false, true, false},
    {10031, "Selected Bone Angle", true, false, true, true, false},
    {10032, "Bone Translation", false, false, false, false, false},
    {10033, "Selected Bone Translation", true, false, true, false, false},
    {10034, "Bone Scale", false, false, false, true, false},
    {10035, "Selected Bone Scale", true, false, true, true, false},
    {10036, "Bone Lock", false, false, false, false, false},
    {10037, "Selected Bone Lock", true, true, false, false, false},
    {10038, "Bone Dynamics", false, false, false, false, false},
    {10039, "Selected Bone Dynamics", true, true, false, false, true},
};

// Each lock group gives every bone three sub-channels in the order lock, parent target, global
// angle, so a count of 4 bones yields 12 channels.
const int kLockGroup = 6;
const int kSelectedLockGroup = 7;
const int kChannelsPerLock = 3;

// Maps a point in the bone's space through the bone matrix and then the layer matrix, giving the
// position the dynamics step works in.
KW_Vector3 Mapped(const KW_Matrix& first, const KW_Matrix& then, float x, float y)
{
    KW_Vector3 v(x, y, 0.0f);
    first.Transform(v);
    then.Transform(v);
    return v;
}

// Brings a so that it lies within 2 pi above or below g. Values too large
// to be stepped by 2 pi are reduced with a remainder first; values that are
// not finite are left alone.
float NextTo(float a, float g)
{
    // Non-finite input would make the stepping loops below never end, so it is returned unchanged.
    if (!std::isfinite(a) || !std::isfinite(g))
        return a;
    float d = a - g;
    // Beyond 64 turns, repeated subtraction would be slow and lossy, so fmod first brings the
    // difference under one turn while keeping its sign.
    if (std::fabs(d) > 64.0f * kTwoPi)
        a = g + std::fmod(d, kTwoPi);
    // Example: a = 7, g = 0 gives one subtraction to about 0.717.
    while (a - g > kTwoPi)
        a -= kTwoPi;
    while (g - a > kTwoPi)
        a += kTwoPi;
    return a;
}

// Brings an angle into [0, 2 pi], like NextTo for large or non-finite values.
float IntoTurn(float a)
{
    if (!std::isfinite(a))
        return a;
    // Example: a = -1 is raised by one turn to about 5.283.
    if (std::fabs(a) > 64.0f * kTwoPi)
        a = std::fmod(a, kTwoPi);
    while (a > kTwoPi)
        a -= kTwoPi;
    while (a < 0.0f)
        a += kTwoPi;
    return a;
}

// Every key that does not play an action becomes a step key.
void MakeStepKeys(AnimChannel& c)
{
    for (int id = 0; id < c.CountKeys(); id++) {
        // Pose keys are kept as they are; every other key becomes a step key, so the channel holds
        // its value until the next key.
        if (c.GetKeyInterpTypeByID(id) != INTERP_POSE)
            c.SetKeyInterpByID(id, INTERP_STEP, -1.0f, -1.0f);
    }
}

} // namespace

BoneLayer::BoneLayer()
{
    // New layers start with flexible binding; Read replaces the skeleton contents with what the
    // stream holds.
    fSkeleton.fBindingMode = FLEXI_BINDING;
    ShowConstructionCurves(true);
}

BoneLayer::~BoneLayer()
{
    // The children are deleted before the skeleton member is destroyed, because a child may still
    // ask for it while being deleted.
    DeleteChildren();
}

int BoneLayer::LayerType() const
{
    return LT_BONE;
}

// ---------------------------------------------------------------------------
// The layer block

void BoneLayer::Write(KW_IoStream* s)
{
    // Write lays out the generic values, the group values, the skeleton keyword and then the
    // children. Read accepts these by keyword, so only the skeleton must come right after its
    // keyword.
    WriteLine(s, "{");
    s->Indent();
    WriteGenericValues(s);
    WriteLine(s, "### bone layer values");
    WriteGroupValues(s);
    WriteLine(s, "skeleton");
    fSkeleton.Write(s);
    s->WriteNewline();
    WriteChildren(s);
    s->Unindent();
    WriteLine(s, "}");
}

bool BoneLayer::Read(KW_IoStream* s)
{
    // Read error check numbers for each group setting that ReadGroupValue may reject.
    static const GroupChecks kChecks = {kCodeFile,       kCheckExpanded,     kCheckGroupMask,
                                        kCheckDepthSort, kCheckDistanceSort, kCheckLayerType};
    // Poses, children and bones are cleared first, so a read into an existing layer never mixes
    // old and new content, even if it fails partway.
    ClearPoses();
    DeleteChildren();
    ReadingChildren reading(this);
    fSkeleton.Empty();

    KW_String token;
    for (;;) {
        const BlockToken next = NextBlockKeyword(s, token, kCodeFile, kCheckEnd);
        if (next == kBlockFailed)
            return false;
        if (next == kBlockEnd)
            return true;
        if (token == "skeleton") {
            if (!fSkeleton.Read(s)) {
                s->SetReadError(kCodeFile, kCheckSkeleton);
                return false;
            }
            continue;
        }
        // The group reader returns a negative value on failure, a positive value when it consumed
        // the keyword, and zero when the keyword is not one of its own.
        int done = ReadGroupValue(s, token, kChecks);
        if (done < 0)
            return false;
        if (done > 0)
            continue;
        // Any keyword that neither the group nor the generic reader knows ends the read with an
        // error naming it.
        if (!ReadGenericValue(s, token)) {
            s->SetUnknownKeyword(token.Text());
            return false;
        }
    }
}

// ---------------------------------------------------------------------------
// Evaluation

void BoneLayer::SetCurFrame(int frame)
{
    // Without a document the start frame is taken to be 1.
    int start = fDocument ? fDocument->StartFrame() : 1;
    // The channels must be applied before the locks, which overwrite the angles of locked bones
    // and their parent chain. Locks are skipped at frame 0, the rest pose.
    ApplyBoneChannels(frame);
    if (frame > 0)
        ApplyLocks(frame);
    // Rebuilding every bone matrix here gives the dynamics step the positions after locks.
    fSkeleton.UpdateBoneMatrix(-1);

    // The simulation only advances while frames are visited in sequence;
    // a frame at or before the start restarts it.
    bool restart = frame <= start;
    // fCurFrame is read before GroupLayer::SetCurFrame runs, so it still holds the frame shown
    // before. The INT_MAX test keeps fCurFrame + 1 from overflowing. A jump to any other frame
    // leaves the dynamics state untouched and shows the animated angles.
    bool next = fCurFrame < INT_MAX && frame == fCurFrame + 1;
    if (restart || next)
        StepDynamics(frame, restart);

    GroupLayer::SetCurFrame(frame);
}

void BoneLayer::ApplyBoneChannels(int frame)
{
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        T_Bone* b = fSkeleton.GetBone(i);
        // The values from before evaluation are remembered so a change in the dynamics switch can
        // be detected.
        bool dynamicsBefore = b->fBoneDynamics.value;
        float angleBefore = b->fAngle;
        b->fAnimPos.SetCurFrame(frame);
        b->fAnimAngle.SetCurFrame(frame);
        b->fAnimScale.SetCurFrame(frame);
        b->fIKLock.SetCurFrame(frame);
        b->fIKParentTarget.SetCurFrame(frame);
        b->fIKGlobalAngle.SetCurFrame(frame);
        b->fBoneDynamics.SetCurFrame(frame);
        // When dynamics is switched on or off at this frame, the simulated angle restarts from the
        // previous angle at rest, so the bone does not snap.
        if (b->fBoneDynamics.value != dynamicsBefore) {
            b->fDynAngle = angleBefore;
            b->fDynForce = 0.0f;
            b->fDynVelocity = 0.0f;
        }
        b->fPos = b->fAnimPos.value;
        b->fAngle = b->fAnimAngle.value;
        b->fScale = b->fAnimScale.value;
        // Limits are relative to the frame-0 angle. Example: rest 1.0 with limits -0.5 and 0.5
        // clamps an angle of 2.0 to 1.5.
        if (b->fConstraints) {
            float rest = b->fAnimAngle.GetValue(0);
            float lo = rest + b->fMinConstraint;
            float hi = rest + b->fMaxConstraint;
            if (b->fAngle < lo)
                b->fAngle = lo;
            else if (b->fAngle > hi)
                b->fAngle = hi;
        }
    }
}

void BoneLayer::KeyLockAngles(int bone, int frame)
{
    T_Bone* b = fSkeleton.GetBone(bone);
    if (!b)
        return;
    b->fAnimAngle.SetValue(frame, b->fAngle);
    // Up the chain of ancestors that carry nothing but this branch; a bone
    // with two or more children ends it (and gets no key).
    int p = b->fParent;
    // The step count is bounded by the bone count, so a parent chain that loops back on itself
    // still ends.
    for (int steps = 0; steps < fSkeleton.GetNumBones(); steps++) {
        T_Bone* ancestor = fSkeleton.GetBone(p);
        if (!ancestor || fSkeleton.CountBoneChildren(p, false) > 1)
            break;
        ancestor->fAnimAngle.SetValue(frame, ancestor->fAngle);
        p = ancestor->fParent;
    }
}

void BoneLayer::ApplyLocks(int frame)
{
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        T_Bone* b = fSkeleton.GetBone(i);
        // Root bones, bones whose parent index has no bone, and unlocked bones are skipped; a lock
        // works by turning the parent.
        if (b->fParent < 0 || !fSkeleton.GetBone(b->fParent) || !b->fIKLock.value)
            continue;

        // The held target and angle jump from key to key.
        MakeStepKeys(b->fIKParentTarget);
        MakeStepKeys(b->fIKGlobalAngle);
        b->fIKParentTarget.SetCurFrame(frame);
        b->fIKGlobalAngle.SetCurFrame(frame);

        bool autoKeys = gPrefs.AutoLockKeys;
        // At the frame where a lock turns on after an unlocked frame, the current angles are keyed
        // first, so frames before it keep their pose.
        if (autoKeys && b->fIKLock.HasKey(frame) && !b->fIKLock.GetValue(frame - 1))
            KeyLockAngles(i, frame);

        // Turns the parent chain so the bone's base reaches the held target, then rebuilds the
        // matrices so the bone's world direction can be measured.
        fSkeleton.IKAngleSolver(b->fParent, b->fIKParentTarget.value, kLockSolverIterations);
        fSkeleton.UpdateBoneMatrix(-1);

        // Keep the bone's angle in skeleton space.
        KW_Vector2 base(0.0f, 0.0f);
        KW_Vector2 tip(b->fLength, 0.0f);
        b->fMovedMatrix.Transform(base);
        b->fMovedMatrix.Transform(tip);
        float g = b->fIKGlobalAngle.value;
        // The measured direction is moved within one turn of the held angle g so the correction is
        // small. Example: g = 1.0 and a measured 1.3 lower the bone's angle by 0.3.
        float a = NextTo(std::atan2(tip.y - base.y, tip.x - base.x), g);
        b->fAngle = IntoTurn(b->fAngle + (g - a));

        // At the last locked frame before a key that releases the lock, the solved angles are
        // keyed so the pose carries into the unlocked span.
        if (autoKeys && frame < INT_MAX && b->fIKLock.HasKey(frame + 1) && !b->fIKLock.GetValue(frame + 1))
            KeyLockAngles(i, frame);
    }
}

void BoneLayer::StepDynamics(int frame, bool restart)
{
    KW_Matrix layer;
    // Works in document space, the bone matrix and then the layer transform, so moving the layer
    // itself also drags the bones.
    GetFullTransform(frame, layer, fDocument);
    float dt = kDefaultFrameTime;
    // The step length comes from the document frame rate, or 1/24 s when there is no document or
    // the rate is not positive.
    if (fDocument && fDocument->Fps() > 0.0f)
        dt = 1.0f / fDocument->Fps();

    bool any = false;
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        T_Bone* b = fSkeleton.GetBone(i);
        if (!b->fBoneDynamics.value)
            continue;
        any = true;

        KW_Vector3 base = Mapped(b->fMovedMatrix, layer, 0.0f, 0.0f);
        KW_Vector3 tip = Mapped(b->fMovedMatrix, layer, b->fLength, 0.0f);
        KW_Vector3 x = Mapped(b->fMovedMatrix, layer, 1.0f, 0.0f) - base;
        KW_Vector3 y = Mapped(b->fMovedMatrix, layer, 0.0f, 1.0f) - base;
        // A negative z in the cross product of the mapped axes means the mapping mirrors the bone,
        // so the torque sign is flipped below.
        bool mirrored = x.Cross(y).z < 0.0f;

        KW_Vector2 base2(base.x, base.y);
        KW_Vector2 tip2(tip.x, tip.y);
        KW_Vector2 along = tip2 - base2;
        // The old tip seen from the new base, when the base moved.
        KW_Vector2 dragged = along;
        // When the base has moved by at least 0.001, the old tip is seen from the new base. The
        // lag of that vector behind the bone's direction is what drives the torque.
        if ((base2 - b->fDynPrevBase).SquaredMag() >= 1e-6f)
            dragged = b->fDynPrevTip - base2;
        // These are stored before the restart test, so the first step after a restart already has
        // a previous base and tip.
        b->fDynPrevBase = base2;
        b->fDynPrevTip = tip2;

        if (restart) {
            b->fDynAngle = b->fAngle;
            b->fDynForce = 0.0f;
            b->fDynVelocity = 0.0f;
            continue;
        }

        // Rotating by minus the bone direction leaves phi as the signed lag angle of the dragged
        // tip relative to the bone.
        dragged.Rotate(-std::atan2(along.y, along.x));
        float phi = std::atan2(dragged.y, dragged.x);
        float torque = phi * b->fTorqueForce * 100.0f;
        if (mirrored)
            torque = -torque;
        // The force combines a spring toward the animated angle, the drag torque, and damping
        // proportional to velocity.
        float force = (b->fAngle - b->fDynAngle) * b->fSpringForce * 150.0f + torque -
                      3.0f * b->fDampingForce * b->fDynVelocity;
        b->fDynForce = force;
        // Mass grows with length. Example: length 1 gives 5, while length 0.02 or a NaN length
        // falls back to 0.25, which keeps the division finite.
        float mass = b->fLength / 0.2f;
        if (!(mass >= 0.25f))
            mass = 0.25f;
        // Semi-implicit Euler: the velocity is updated first and the new velocity moves the angle.
        b->fDynVelocity += force / mass * dt;
        b->fDynAngle += b->fDynVelocity * dt;

        if (b->fConstraints) {
            float rest = b->fAnimAngle.GetValue(0);
            float lo = rest + b->fMinConstraint;
            float hi = rest + b->fMaxConstraint;
            // Hitting a limit reflects the angle inside it and reverses the velocity. Example: lo
            // = 0 and an angle of -0.1 give 0.1.
            if (b->fDynAngle < lo) {
                b->fDynAngle = 2.0f * lo - b->fDynAngle;
                b->fDynVelocity = -b->fDynVelocity;
            } else if (b->fDynAngle > hi) {
                b->fDynAngle = 2.0f * hi - b->fDynAngle;
                b->fDynVelocity = -b->fDynVelocity;
            }
        }
        b->fAngle = b->fDynAngle;
    }
    // The matrices are rebuilt only when some bone was simulated, since only then did an angle
    // change after the last rebuild.
    if (any)
        fSkeleton.UpdateBoneMatrix(-1);
}

// ---------------------------------------------------------------------------
// Channel groups

int BoneLayer::CountChannelGroups()
{
    return GroupLayer::CountChannelGroups() + kBoneChannelGroups;
}

void BoneLayer::DescribeChannelGroup(int group, ChannelGroupInfo* out)
{
    if (!out)
        return;
    // Groups from 10 upward belong to the base layer and are passed on renumbered, so the base
    // group 0 is group 10 here.
    if (group >= kBoneChannelGroups) {
        GroupLayer::DescribeChannelGroup(group - kBoneChannelGroups, out);
        return;
    }
    out->Reset();
    // A negative group leaves out as it was after Reset.
    if (group < 0)
        return;
    const BoneGroupRow& row = kBoneGroups[group];
    int bones = 0;
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        if (!row.selectedOnly || fSkeleton.GetBone(i)->fSelected)
            bones++;
    }
    out->id = row.id;
    out->name.Set(KW_GetServices().GetString(row.id, row.name));
    out->icon = ChannelGroupIcon(row.id);
    // Example: with 4 bones of which 2 are selected, "Selected Bone Lock" reports 6 channels and
    // "Bone Angle" reports 4.
    out->channelCount = group == kLockGroup || group == kSelectedLockGroup ? bones * kChannelsPerLock : bones;
    out->followsSelection = row.selectedOnly;
    out->showsOnSpans = row.showsOnSpans;
    out->graphable = row.graphable;
    out->angular = row.angular;
    out->gapAfter = row.gapAfter;
}

T_Bone* BoneLayer::GroupBone(int sub, bool selectedOnly) const
{
    if (sub < 0)
        return nullptr;
    for (int i = 0; i < fSkeleton.GetNumBones(); i++) {
        T_Bone* b = fSkeleton.GetBone(i);
        if (selectedOnly && !b->fSelected)
            continue;
        // Counts down through the bones that qualify, so sub 1 with only bones 3 and 5 selected
        // returns bone 5.
        if (sub-- == 0)
            return b;
    }
    return nullptr;
}

AnimChannel* BoneLayer::Channel(int group, int sub, TavuDoc* doc)
{
    if (group >= kBoneChannelGroups)
        return GroupLayer::Channel(group - kBoneChannelGroups, sub, doc);
    if (group < 0 || sub < 0)
        return nullptr;
    bool selectedOnly = kBoneGroups[group].selectedOnly;
    if (group == kLockGroup || group == kSelectedLockGroup) {
        // Example: sub 7 is bone 2 (7 / 3) and its parent target channel (7 % 3 = 1).
        T_Bone* b = GroupBone(sub / kChannelsPerLock, selectedOnly);
        if (!b)
            return nullptr;
        switch (sub % kChannelsPerLock) {
        case 0:
            return &b->fIKLock;
        case 1:
            return &b->fIKParentTarget;
        default:
            return &b->fIKGlobalAngle;
        }
    }
    T_Bone* b = GroupBone(sub, selectedOnly);
    if (!b)
        return nullptr;
    // The lock pair 6 and 7 was handled above, so group / 2 here is 0 for angle, 1 for position, 2
    // for scale, and 4 for dynamics.
    switch (group / 2) {
    case 0:
        return &b->fAnimAngle;
    case 1:
        return &b->fAnimPos;
    case 2:
        return &b->fAnimScale;
    default:
        return &b->fBoneDynamics;
    }
}
