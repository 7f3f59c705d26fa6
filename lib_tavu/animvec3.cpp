/*
 * Binds the 3D vector channel to the shared typed channel operations: construction, key setting
 * and evaluation go through AnimTypedOps, which calls back into this class's private hooks for the
 * zero value, the current value, reading and writing keys, and noise. Each key's vector is written
 * and read as one stream item.
 */
#include "lib_tavu/animvec3.h"

#include "lib_tavu/animtypedops.h"

// The one explicit instantiation, matching the extern template declaration in the header, so other
// files reuse this code.
template class AnimTypedChannel<AnimVec3, KW_Vector3>;

typedef AnimTypedOps<AnimVec3> Ops;

AnimVec3::AnimVec3() : value()
{
    Ops::Init(this);
}

AnimVec3::AnimVec3(const AnimVec3& other) : AnimTypedChannel(other), value(other.value) {}

AnimVec3& AnimVec3::operator=(const AnimVec3& other)
{
    if (this != &other) {
        AnimTypedChannel::operator=(other);
        value = other.value;
    }
    return *this;
}

AnimVec3::~AnimVec3() {}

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
    // component must be 0, 1 or 2, the size of kZ; three different z values keep the components'
    // noise apart.
    return Noise3D(KW_Vector3(static_cast<float>(frame), base, kZ[component]), interp.p1, interp.p2);
}
