/*
 * Backs the colour channel. AnimTypedOps<AnimColor> stores the four-float keys and evaluates them
 * one component at a time, while the class keeps the byte colour `value` for the current frame.
 * Noise shifts only red, green and blue.
 */
#include "lib_tavu/animcolor.h"

#include "lib_tavu/animtypedops.h"

// Emits the shared channel members for this key type, matching the extern template declaration in
// the header.
template class AnimTypedChannel<AnimColor, KW_ColorVector>;

typedef AnimTypedOps<AnimColor> Ops;

AnimColor::AnimColor() : value(MakeColor(0, 0, 0, 255))
{
    Ops::Init(this);
}

AnimColor::AnimColor(const AnimColor& other) : AnimTypedChannel(other), value(other.value) {}

AnimColor& AnimColor::operator=(const AnimColor& other)
{
    if (this != &other) {
        AnimTypedChannel::operator=(other);
        value = other.value;
    }
    return *this;
}

AnimColor::~AnimColor() {}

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
    // Each component gets its own z so the three noise curves differ; alpha (component 3) returns
    // before the array is indexed.
    static const float kZ[3] = {0.0f, 6.3456f, -3.2345f};
    if (component > 2)
        return 0.0f;
    return Noise3D(KW_Vector3(static_cast<float>(frame), base, kZ[component]), interp.p1, interp.p2);
}
