/*
 * Binds the 2D vector channel to the shared typed channel operations: construction, key setting
 * and evaluation go through AnimTypedOps, which calls back into this class's private hooks for the
 * zero value, the current value, reading and writing keys, and noise. Each key's vector is written
 * and read as one stream item.
 */
#include "lib_tavu/animvec2.h"

#include "lib_tavu/animtypedops.h"

// The one explicit instantiation, matching the extern template declaration in the header, so other
// files reuse this code.
template class AnimTypedChannel<AnimVec2, KW_Vector2>;

typedef AnimTypedOps<AnimVec2> Ops;

AnimVec2::AnimVec2() : value()
{
    Ops::Init(this);
}

AnimVec2::AnimVec2(const AnimVec2& other) : AnimTypedChannel(other), value(other.value) {}

AnimVec2& AnimVec2::operator=(const AnimVec2& other)
{
    if (this != &other) {
        AnimTypedChannel::operator=(other);
        value = other.value;
    }
    return *this;
}

AnimVec2::~AnimVec2() {}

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
    // component must be 0 or 1, the size of kZ; the two different z values keep x and y noise
    // apart.
    return Noise3D(KW_Vector3(static_cast<float>(frame), base, kZ[component]), interp.p1, interp.p2);
}
