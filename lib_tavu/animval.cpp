#include "lib_tavu/animval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib_tavu/animtypedops.h"
#include "lib_tavu/block_lines.h"

template class AnimTypedChannel<AnimVal, float>;

typedef AnimTypedOps<AnimVal> Ops;

AnimVal::AnimVal() : value(0.0f)
{
    Ops::Init(this);
}

AnimVal::AnimVal(const AnimVal& other) : AnimTypedChannel(other), value(other.value) {}

AnimVal& AnimVal::operator=(const AnimVal& other)
{
    if (this != &other) {
        AnimTypedChannel::operator=(other);
        value = other.value;
    }
    return *this;
}

AnimVal::~AnimVal() {}

void AnimVal::SetValue(int frame, float v)
{
    Ops::SetValue(this, frame, v);
}

float AnimVal::GetValue(int frame)
{
    return Ops::EvalNumeric(this, frame);
}

float AnimVal::CapKeyValues(float high)
{
    float largest = high;
    auto cap = [&](AnimVal* channel) {
        for (int i = 0; i < channel->fNumKeys; i++) {
            if (channel->fValues[i] > high) {
                largest = std::max(largest, channel->fValues[i]);
                channel->fValues[i] = high;
            }
        }
    };
    cap(this);
    for (int i = 0; i < fActions.CountItems(); i++)
        cap(static_cast<AnimVal*>(fActions.GetItem(i)));
    if (largest > high)
        SetCurFrame(fCurFrame);
    return largest;
}

void AnimVal::WriteKeyValue(KW_IoStream* stream, const KeyValue& v)
{
    stream->WriteFloat(v);
}

bool AnimVal::ReadKeyValue(KW_IoStream* stream, KeyValue& v)
{
    return block_lines::ReadFiniteFloat(stream, v);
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
