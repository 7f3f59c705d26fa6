// AnimVec3: the channel of a 3D vector (translation, scale, shear, camera
// track). Each component evaluates exactly like AnimVal, with a fixed noise z
// per component. Its channel-block reader skips keywords it does not know. A
// new channel has one key {frame 0, default record, (0, 0, 0)}.
#ifndef TAVU_LIB_TAVU_ANIMVEC3_H
#define TAVU_LIB_TAVU_ANIMVEC3_H

#include "foundation/kw_geometry.h"
#include "lib_tavu/animchannel.h"

class AnimVec3 : public AnimTypedChannel<AnimVec3, KW_Vector3> {
public:
    AnimVec3();
    AnimVec3(const AnimVec3& other);
    AnimVec3& operator=(const AnimVec3& other);
    ~AnimVec3() override;

    int ChannelType() const override { return CHANNEL_VEC3; }

    // Sets the value of the key at the frame, or inserts a key there.
    void SetValue(int frame, KW_Vector3 value);
    // The value at the frame (writes briefly into a played action).
    KW_Vector3 GetValue(int frame);

    KW_Vector3 value; // the value at the current frame

private:
    friend struct AnimTypedOps<AnimVec3>;

    static KeyValue ZeroValue() { return KW_Vector3(0.0f, 0.0f, 0.0f); }
    void TakeCurrent(const KeyValue& v) { value = v; }
    KeyValue CurrentAsKey() const { return value; }
    static void WriteKeyValue(KW_IoStream* stream, const KeyValue& v);
    static bool ReadKeyValue(KW_IoStream* stream, KeyValue& v);
    static const char* CodeFile() { return "lib_tavu/animvec3"; }
    static int ErrorLineOffset() { return 0; }
    static bool SkipsUnknownKeywords() { return true; }
    float NoiseOffset(int frame, float base, int component, const KeyInterp& interp) const;
};

extern template class AnimTypedChannel<AnimVec3, KW_Vector3>;

#endif
