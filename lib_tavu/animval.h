// AnimVal: the channel of one float (a rotation, an alpha, a width, a zoom).
// It stores one float per key and evaluates any integer frame by the
// interpolation kind of the key before it: linear, smooth (a cubic through
// the neighbouring keys that never overshoots them), ease in/out, step,
// noisy (smooth plus 3D value noise), cycle, pose (plays an action), ease in
// and ease out. A new channel has one key {frame 0, default record, 0}.
#ifndef TAVU_LIB_TAVU_ANIMVAL_H
#define TAVU_LIB_TAVU_ANIMVAL_H

#include "lib_tavu/animchannel.h"

class AnimVal : public AnimTypedChannel<AnimVal, float> {
public:
    AnimVal();
    AnimVal(const AnimVal& other);
    AnimVal& operator=(const AnimVal& other);
    ~AnimVal() override;

    int ChannelType() const override { return CHANNEL_VAL; }

    // Sets the value of the key at the frame, or inserts a key there.
    void SetValue(int frame, float value);
    // The value at the frame (writes briefly into a played action).
    float GetValue(int frame);
    // Lowers every key value above high, on the main timeline and in every
    // action, to high; answers the largest value found (high or less when
    // nothing was lowered). The current value follows.
    float CapKeyValues(float high);

    float value; // the value at the current frame

private:
    friend struct AnimTypedOps<AnimVal>;

    static KeyValue ZeroValue() { return 0.0f; }
    void TakeCurrent(const KeyValue& v) { value = v; }
    KeyValue CurrentAsKey() const { return value; }
    static void WriteKeyValue(KW_IoStream* stream, const KeyValue& v);
    static bool ReadKeyValue(KW_IoStream* stream, KeyValue& v);
    static const char* CodeFile() { return "lib_tavu/animval"; }
    static int ErrorLineOffset() { return 0; }
    static bool SkipsUnknownKeywords() { return false; }
    float NoiseOffset(int frame, float base, int component, const KeyInterp& interp) const;
};

extern template class AnimTypedChannel<AnimVal, float>;

#endif
