// AnimVec2: the channel of a 2D vector (positions, pan and tilt). Each
// component evaluates exactly like AnimVal; the branch (before, at, between
// or after the keys), pose and cycle handling are decided once for the whole
// vector. Noise positions use a fixed z per component. A new channel has one
// key {frame 0, default record, (0, 0)}.
#ifndef TAVU_LIB_TAVU_ANIMVEC2_H
#define TAVU_LIB_TAVU_ANIMVEC2_H

#include "foundation/kw_geometry.h"
#include "lib_tavu/animchannel.h"

class AnimVec2 : public AnimTypedChannel<AnimVec2, KW_Vector2> {
public:
    AnimVec2();
    AnimVec2(const AnimVec2& other);
    AnimVec2& operator=(const AnimVec2& other);
    ~AnimVec2() override;

    int ChannelType() const override { return CHANNEL_VEC2; }

    // Sets the value of the key at the frame, or inserts a key there.
    void SetValue(int frame, KW_Vector2 value);
    // The value at the frame (writes briefly into a played action).
    KW_Vector2 GetValue(int frame);

    KW_Vector2 value; // the value at the current frame

private:
    friend struct AnimTypedOps<AnimVec2>;

    static KeyValue ZeroValue() { return KW_Vector2(0.0f, 0.0f); }
    void TakeCurrent(const KeyValue& v) { value = v; }
    KeyValue CurrentAsKey() const { return value; }
    static void WriteKeyValue(KW_IoStream* stream, const KeyValue& v);
    static bool ReadKeyValue(KW_IoStream* stream, KeyValue& v);
    static const char* CodeFile() { return "lib_tavu/animvec2"; }
    static int ErrorLineOffset() { return 0; }
    static bool SkipsUnknownKeywords() { return false; }
    float NoiseOffset(int frame, float base, int component, const KeyInterp& interp) const;
};

extern template class AnimTypedChannel<AnimVec2, KW_Vector2>;

#endif
