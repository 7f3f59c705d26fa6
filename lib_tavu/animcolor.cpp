#include "lib_tavu/animcolor.h"

#include "lib_tavu/animtypedops.h"

typedef AnimTypedOps<AnimColor> Ops;

AnimColor::AnimColor() : value(MakeColor(0, 0, 0, 255)), fValues(nullptr)
{
    Ops::Init(this);
}

AnimColor::AnimColor(const AnimColor& other) : AnimChannel(other), value(other.value), fValues(nullptr)
{
    Ops::CopyValues(this, other);
}

AnimColor& AnimColor::operator=(const AnimColor& other)
{
    if (this != &other) {
        AnimChannel::operator=(other);
        value = other.value;
        delete[] fValues;
        Ops::CopyValues(this, other);
    }
    return *this;
}

AnimColor::~AnimColor()
{
    delete[] fValues;
}

bool AnimColor::Read(KW_IoStream* stream, bool)
{
    return Ops::Read(this, stream, false);
}

void AnimColor::Write(KW_IoStream* stream, bool withActions)
{
    Ops::Write(this, stream, withActions);
}

void AnimColor::SetCurFrame(int frame)
{
    Ops::SetCurFrame(this, frame);
}

void AnimColor::AddKey(int frame)
{
    Ops::AddKey(this, frame);
}

void AnimColor::Reset(int frame)
{
    Ops::Reset(this, frame);
}

void AnimColor::DeleteKey(int frame)
{
    Ops::DeleteKey(this, frame);
}

void AnimColor::InsertActionCopy(const char* name, int frame)
{
    Ops::InsertActionCopy(this, name, frame);
}

void AnimColor::GrowCapacity()
{
    Ops::GrowCapacity(this);
}

void AnimColor::SetValue(int frame, KW_ColorVector color)
{
    Ops::SetValue(this, frame, color);
}

void AnimColor::SetValue(int frame, rgb_color color)
{
    SetValue(frame, KW_ColorVector(color));
}

KW_ColorVector AnimColor::GetValue(int frame)
{
    return Ops::EvalNumeric(this, frame);
}

void AnimColor::WriteKeyValue(KW_IoStream* stream, const KeyValue& v)
{
    stream->WriteColorVector(v);
}

bool AnimColor::ReadKeyValue(KW_IoStream* stream, KeyValue& v)
{
    return stream->ReadColorVector(v);
}

// Red, green and blue take noise at (frame, base, z) with a fixed z each;
// alpha takes none.
float AnimColor::NoiseOffset(int frame, float base, int component, const KeyInterp& interp) const
{
    static const float kZ[3] = {0.0f, 6.3456f, -3.2345f};
    if (component > 2)
        return 0.0f;
    return Noise3D(KW_Vector3(static_cast<float>(frame), base, kZ[component]), interp.p1, interp.p2);
}
