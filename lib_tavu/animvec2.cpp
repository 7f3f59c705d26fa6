#include "lib_tavu/animvec2.h"

#include "lib_tavu/animtypedops.h"

typedef AnimTypedOps<AnimVec2> Ops;

AnimVec2::AnimVec2() : value(), fValues(nullptr)
{
    Ops::Init(this);
}

AnimVec2::AnimVec2(const AnimVec2& other) : AnimChannel(other), value(other.value), fValues(nullptr)
{
    Ops::CopyValues(this, other);
}

AnimVec2& AnimVec2::operator=(const AnimVec2& other)
{
    if (this != &other) {
        AnimChannel::operator=(other);
        value = other.value;
        delete[] fValues;
        Ops::CopyValues(this, other);
    }
    return *this;
}

AnimVec2::~AnimVec2()
{
    delete[] fValues;
}

bool AnimVec2::Read(KW_IoStream* stream, bool)
{
    return Ops::Read(this, stream, false);
}

void AnimVec2::Write(KW_IoStream* stream, bool withActions)
{
    Ops::Write(this, stream, withActions);
}

void AnimVec2::SetCurFrame(int frame)
{
    Ops::SetCurFrame(this, frame);
}

void AnimVec2::AddKey(int frame)
{
    Ops::AddKey(this, frame);
}

void AnimVec2::Reset(int frame)
{
    Ops::Reset(this, frame);
}

void AnimVec2::DeleteKey(int frame)
{
    Ops::DeleteKey(this, frame);
}

void AnimVec2::InsertActionCopy(const char* name, int frame)
{
    Ops::InsertActionCopy(this, name, frame);
}

void AnimVec2::GrowCapacity()
{
    Ops::GrowCapacity(this);
}

void AnimVec2::SetValue(int frame, KW_Vector2 v)
{
    Ops::SetValue(this, frame, v);
}

KW_Vector2 AnimVec2::GetValue(int frame)
{
    return Ops::EvalNumeric(this, frame);
}

void AnimVec2::WriteKeyValue(KW_IoStream* stream, const KeyValue& v)
{
    stream->WriteVector2(v);
}

bool AnimVec2::ReadKeyValue(KW_IoStream* stream, KeyValue& v)
{
    return stream->ReadVector2(v);
}

// The noise position is (frame, base, z) with a fixed z per component.
float AnimVec2::NoiseOffset(int frame, float base, int component, const KeyInterp& interp) const
{
    static const float kZ[2] = {6.3456f, -3.2345f};
    return Noise3D(KW_Vector3(static_cast<float>(frame), base, kZ[component]), interp.p1, interp.p2);
}
