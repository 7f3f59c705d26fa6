/*
 * Builds bones with their defaults, cleans their names and reads and writes bone records. Read and
 * Write use the same field order: name, parent and the three control parent and scale pairs,
 * selection, length, strength and offset; then the angle limits; then the dynamics; then the three
 * forces; then the six animated channels. Records up to format version 12 store the dynamics as
 * one boolean, and later ones store an animated channel. After a read, the evaluated translation,
 * angle and scale come from frame 0, the rest pose, whatever the current frame is.
 */
#include "lib_tavu/t_bone.h"

#include <cmath>
#include <cstdint>

#include "foundation/kw_iostream.h"

namespace {

const float kPi = 3.14159265358979f;
// Converts degrees to radians: the default limits of -70 and 70 degrees become about -1.2217 and
// 1.2217.
const float kDegrees = kPi / 180.0f;

// Format versions up to this one store the dynamics switch as one boolean.
const int kLastVersionWithDynamicsFlag = 12;

// A stored parent index shifted by the offset of the block it came from.
int ShiftedParent(int parent, int offset)
{
    // -1 means no parent and is kept without the shift.
    if (parent < 0)
        return parent;
    // The sum is formed in 64 bits and clamped at INT32_MAX: parent 3 in a block with offset 10
    // becomes 13.
    int64_t shifted = static_cast<int64_t>(parent) + offset;
    return shifted > INT32_MAX ? INT32_MAX : static_cast<int>(shifted);
}

} // namespace

T_Bone::T_Bone(int frame)
    : fSelected(false),
      fParent(-1),
      fAngleControlParent(-1),
      fAngleControlScale(1.0f),
      fPosControlParent(-1),
      fPosControlScale(1.0f, 1.0f),
      fScaleControlParent(-1),
      fScaleControlScale(1.0f),
      fLength(0.25f),
      fStrength(1.0f),
      fOffset(0.0f, 0.0f),
      fConstraints(false),
      fMinConstraint(-70.0f * kDegrees),
      fMaxConstraint(70.0f * kDegrees),
      fPos(0.0f, 0.0f),
      fAngle(kPi / 2.0f),
      fScale(1.0f),
      fTempLength(0.0f),
      fTempAngle(0.0f),
      fTempScale(0.0f),
      fTorqueForce(2.0f),
      fSpringForce(2.0f),
      fDampingForce(1.0f),
      fDynAngle(0.0f),
      fDynForce(0.0f),
      fDynVelocity(0.0f),
      fMatrixDone(false),
      fWeight(0.0f),
      fSkeleton(nullptr)
{
    // Each channel's current frame is set before it is keyed. The two IK target channels only get
    // their current frame here and no key.
    fAnimPos.SetCurFrame(frame);
    fAnimAngle.SetCurFrame(frame);
    fAnimScale.SetCurFrame(frame);
    fIKLock.SetCurFrame(frame);
    fIKParentTarget.SetCurFrame(frame);
    fIKGlobalAngle.SetCurFrame(frame);

    fAnimPos.SetValue(frame, KW_Vector2(0.0f, 0.0f));
    fAnimAngle.SetValue(frame, kPi / 2.0f);
    fAnimScale.SetValue(frame, 1.0f);
    fIKLock.SetValue(frame, false);
    // Dynamics is keyed at frame 0, not at the given frame.
    fBoneDynamics.SetValue(0, false);
}

T_Bone::~T_Bone() {}

void T_Bone::SetName(const char* name)
{
    fName.Set(name);
    // Write stores the name with WriteQuoted, so removing quotes keeps a quote inside the name out
    // of the stored text.
    fName.RemoveAll('"');
}

bool T_Bone::IsFree() const
{
    // fBoneDynamics.value is the dynamics switch at the channel's current frame.
    return fAngleControlParent < 0 && fPosControlParent < 0 && fScaleControlParent < 0 &&
           !fBoneDynamics.value;
}

bool T_Bone::Read(KW_IoStream* s, int boneOffset)
{
    int32_t parent = -1;
    if (!s->ReadQuoted(fName))
        return false;
    fName.RemoveAll('"');
    if (!s->ReadInt(parent))
        return false;
    fParent = ShiftedParent(parent, boneOffset);
    if (!s->ReadInt(fAngleControlParent) || !s->ReadFloat(fAngleControlScale))
        return false;
    if (!s->ReadInt(fPosControlParent) || !s->ReadVector2(fPosControlScale))
        return false;
    if (!s->ReadInt(fScaleControlParent) || !s->ReadFloat(fScaleControlScale))
        return false;
    if (!s->ReadBool(fSelected) || !s->ReadFloat(fLength) || !s->ReadFloat(fStrength) ||
        !s->ReadVector2(fOffset))
        return false;

    if (!s->ReadBool(fConstraints) || !s->ReadFloat(fMinConstraint) || !s->ReadFloat(fMaxConstraint))
        return false;

    // Old records hold one boolean, which is keyed at frame 0. Newer ones hold a whole animated
    // channel.
    if (s->Version() <= kLastVersionWithDynamicsFlag) {
        bool dynamics = false;
        if (!s->ReadBool(dynamics))
            return false;
        fBoneDynamics.SetValue(0, dynamics);
    } else if (!fBoneDynamics.Read(s, false)) {
        return false;
    }

    if (!s->ReadFloat(fTorqueForce) || !s->ReadFloat(fSpringForce) || !s->ReadFloat(fDampingForce))
        return false;

    if (!fAnimPos.Read(s, false) || !fAnimAngle.Read(s, false) || !fAnimScale.Read(s, false) ||
        !fIKLock.Read(s, false) || !fIKParentTarget.Read(s, false) || !fIKGlobalAngle.Read(s, false))
        return false;

    // The evaluated values are taken at frame 0, the rest pose, not at the current frame.
    fPos = fAnimPos.GetValue(0);
    fAngle = fAnimAngle.GetValue(0);
    fScale = fAnimScale.GetValue(0);
    return true;
}

void T_Bone::Write(KW_IoStream* s)
{
    // Write checks no version and always writes dynamics as a channel, so it always writes the
    // newer record form.
    s->WriteIndent();
    s->WriteQuoted(fName.Text());
    s->WriteSpace();
    s->WriteInt(fParent);
    s->WriteSpace();
    s->WriteInt(fAngleControlParent);
    s->WriteSpace();
    s->WriteFloat(fAngleControlScale);
    s->WriteSpace();
    s->WriteInt(fPosControlParent);
    s->WriteSpace();
    s->WriteVector2(fPosControlScale);
    s->WriteSpace();
    s->WriteInt(fScaleControlParent);
    s->WriteSpace();
    s->WriteFloat(fScaleControlScale);
    s->WriteSpace();
    s->WriteBool(fSelected);
    s->WriteSpace();
    s->WriteFloat(fLength);
    s->WriteSpace();
    s->WriteFloat(fStrength);
    s->WriteSpace();
    s->WriteVector2(fOffset);
    s->WriteNewline();

    s->WriteIndent();
    s->WriteBool(fConstraints);
    s->WriteSpace();
    s->WriteFloat(fMinConstraint);
    s->WriteSpace();
    s->WriteFloat(fMaxConstraint);
    s->WriteNewline();

    fBoneDynamics.Write(s, true);

    s->WriteIndent();
    s->WriteFloat(fTorqueForce);
    s->WriteSpace();
    s->WriteFloat(fSpringForce);
    s->WriteSpace();
    s->WriteFloat(fDampingForce);
    s->WriteNewline();

    fAnimPos.Write(s, true);
    fAnimAngle.Write(s, true);
    fAnimScale.Write(s, true);
    fIKLock.Write(s, true);
    fIKParentTarget.Write(s, true);
    fIKGlobalAngle.Write(s, true);
}
