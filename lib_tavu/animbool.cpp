/*
 * Implements the on/off channel by passing key storage, evaluation and edits to
 * AnimTypedOps<AnimBool>. Key values are written and read as plain bools. The explicit
 * instantiation compiles the typed-channel template for bool once, here.
 */
#include "lib_tavu/animbool.h"

#include "lib_tavu/animtypedops.h"

template class AnimTypedChannel<AnimBool, bool>;

typedef AnimTypedOps<AnimBool> Ops;

AnimBool::AnimBool() : value(false), fScratch(false)
{
    Ops::Init(this);
}

// A copy starts with a cleared fScratch, since that field holds only a played action's result.
AnimBool::AnimBool(const AnimBool& other) : AnimTypedChannel(other), value(other.value), fScratch(false) {}

AnimBool& AnimBool::operator=(const AnimBool& other)
{
    if (this != &other) {
        AnimTypedChannel::operator=(other);
        value = other.value;
    }
    return *this;
}

AnimBool::~AnimBool() {}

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
