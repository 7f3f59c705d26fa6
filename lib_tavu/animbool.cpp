#include "lib_tavu/animbool.h"

#include "lib_tavu/animtypedops.h"

typedef AnimTypedOps<AnimBool> Ops;

AnimBool::AnimBool() : value(false), fValues(nullptr), fScratch(false)
{
    Ops::Init(this);
}

AnimBool::AnimBool(const AnimBool& other)
    : AnimChannel(other), value(other.value), fValues(nullptr), fScratch(false)
{
    Ops::CopyValues(this, other);
}

AnimBool& AnimBool::operator=(const AnimBool& other)
{
    if (this != &other) {
        AnimChannel::operator=(other);
        value = other.value;
        delete[] fValues;
        Ops::CopyValues(this, other);
    }
    return *this;
}

AnimBool::~AnimBool()
{
    delete[] fValues;
}

bool AnimBool::Read(KW_IoStream* stream, bool)
{
    return Ops::Read(this, stream, false);
}

void AnimBool::Write(KW_IoStream* stream, bool withActions)
{
    Ops::Write(this, stream, withActions);
}

void AnimBool::SetCurFrame(int frame)
{
    Ops::SetCurFrame(this, frame);
}

void AnimBool::AddKey(int frame)
{
    Ops::AddKey(this, frame);
}

void AnimBool::Reset(int frame)
{
    Ops::Reset(this, frame);
}

void AnimBool::DeleteKey(int frame)
{
    Ops::DeleteKey(this, frame);
}

void AnimBool::InsertActionCopy(const char* name, int frame)
{
    Ops::InsertActionCopy(this, name, frame);
}

void AnimBool::GrowCapacity()
{
    Ops::GrowCapacity(this);
}

void AnimBool::SetValue(int frame, bool v)
{
    Ops::SetValue(this, frame, v);
}

bool AnimBool::GetValue(int frame)
{
    return *Ops::EvalStep(this, frame);
}

void AnimBool::WriteKeyValue(KW_IoStream* stream, const KeyValue& v)
{
    stream->WriteBool(v);
}

bool AnimBool::ReadKeyValue(KW_IoStream* stream, KeyValue& v)
{
    return stream->ReadBool(v);
}
