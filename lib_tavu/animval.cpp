#include "lib_tavu/animval.h"

#include <cmath>
#include <cstdint>

#include "lib_tavu/animtypedops.h"

typedef AnimTypedOps<AnimVal> Ops;

AnimVal::AnimVal() : value(0.0f), fValues(nullptr)
{
    Ops::Init(this);
}

AnimVal::AnimVal(const AnimVal& other) : AnimChannel(other), value(other.value), fValues(nullptr)
{
    Ops::CopyValues(this, other);
}

AnimVal& AnimVal::operator=(const AnimVal& other)
{
    if (this != &other) {
        AnimChannel::operator=(other);
        value = other.value;
        delete[] fValues;
        Ops::CopyValues(this, other);
    }
    return *this;
}

AnimVal::~AnimVal()
{
    delete[] fValues;
}

bool AnimVal::Read(KW_IoStream* stream, bool)
{
    return Ops::Read(this, stream, false);
}

void AnimVal::Write(KW_IoStream* stream, bool withActions)
{
    Ops::Write(this, stream, withActions);
}

void AnimVal::SetCurFrame(int frame)
{
    Ops::SetCurFrame(this, frame);
}

void AnimVal::AddKey(int frame)
{
    Ops::AddKey(this, frame);
}

void AnimVal::Reset(int frame)
{
    Ops::Reset(this, frame);
}

void AnimVal::DeleteKey(int frame)
{
    Ops::DeleteKey(this, frame);
}

void AnimVal::InsertActionCopy(const char* name, int frame)
{
    Ops::InsertActionCopy(this, name, frame);
}

void AnimVal::GrowCapacity()
{
    Ops::GrowCapacity(this);
}

void AnimVal::SetValue(int frame, float v)
{
    Ops::SetValue(this, frame, v);
}

float AnimVal::GetValue(int frame)
{
    return Ops::EvalNumeric(this, frame);
}

void AnimVal::WriteKeyValue(KW_IoStream* stream, const KeyValue& v)
{
    stream->WriteFloat(v);
}

bool AnimVal::ReadKeyValue(KW_IoStream* stream, KeyValue& v)
{
    return stream->ReadFloat(v);
}

// The noise position is (frame, base, z) with z derived from a number 0..255
// fixed for the life of this channel object (the low bits of its address), so
// channels with the same keys still move differently.
float AnimVal::NoiseOffset(int frame, float base, int, const KeyInterp& interp) const
{
    float s = static_cast<float>(reinterpret_cast<uintptr_t>(this) & 0xFF);
    float z = std::fabs(base) > 1e-6f ? s / base : s;
    return Noise3D(KW_Vector3(static_cast<float>(frame), base, z), interp.p1, interp.p2);
}
