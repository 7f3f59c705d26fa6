#include "lib_tavu/animvec3.h"

#include "lib_tavu/animtypedops.h"

typedef AnimTypedOps<AnimVec3> Ops;

AnimVec3::AnimVec3() : value(), fValues(nullptr)
{
    Ops::Init(this);
}

AnimVec3::AnimVec3(const AnimVec3& other) : AnimChannel(other), value(other.value), fValues(nullptr)
{
    Ops::CopyValues(this, other);
}

AnimVec3& AnimVec3::operator=(const AnimVec3& other)
{
    if (this != &other) {
        AnimChannel::operator=(other);
        value = other.value;
        delete[] fValues;
        Ops::CopyValues(this, other);
    }
    return *this;
}

AnimVec3::~AnimVec3()
{
    delete[] fValues;
}

bool AnimVec3::Read(KW_IoStream* stream, bool)
{
    return Ops::Read(this, stream, false);
}

void AnimVec3::Write(KW_IoStream* stream, bool withActions)
{
    Ops::Write(this, stream, withActions);
}

void AnimVec3::SetCurFrame(int frame)
{
    Ops::SetCurFrame(this, frame);
}

void AnimVec3::AddKey(int frame)
{
    Ops::AddKey(this, frame);
}

void AnimVec3::Reset(int frame)
{
    Ops::Reset(this, frame);
}

void AnimVec3::DeleteKey(int frame)
{
    Ops::DeleteKey(this, frame);
}

void AnimVec3::InsertActionCopy(const char* name, int frame)
{
    Ops::InsertActionCopy(this, name, frame);
}

void AnimVec3::GrowCapacity()
{
    Ops::GrowCapacity(this);
}

void AnimVec3::SetValue(int frame, KW_Vector3 v)
{
    Ops::SetValue(this, frame, v);
}

KW_Vector3 AnimVec3::GetValue(int frame)
{
    return Ops::EvalNumeric(this, frame);
}

void AnimVec3::WriteKeyValue(KW_IoStream* stream, const KeyValue& v)
{
    stream->WriteVector3(v);
}

bool AnimVec3::ReadKeyValue(KW_IoStream* stream, KeyValue& v)
{
    return stream->ReadVector3(v);
}

// The noise position is (frame, base, z) with a fixed z per component.
float AnimVec3::NoiseOffset(int frame, float base, int component, const KeyInterp& interp) const
{
    static const float kZ[3] = {0.0f, 6.3456f, -3.2345f};
    return Noise3D(KW_Vector3(static_cast<float>(frame), base, kZ[component]), interp.p1, interp.p2);
}
