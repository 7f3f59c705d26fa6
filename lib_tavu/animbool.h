// AnimBool: the channel of an on/off value (visibility, flips, switches,
// bone dynamics, IK lock). Values hold from one key to the next whatever the
// key's kind; cycle and pose keys map the frame or play an action. A new
// channel has one key {frame 0, default record, false}.
#ifndef TAVU_LIB_TAVU_ANIMBOOL_H
#define TAVU_LIB_TAVU_ANIMBOOL_H

#include "lib_tavu/animchannel.h"

class AnimBool : public AnimTypedChannel<AnimBool, bool> {
public:
    AnimBool();
    AnimBool(const AnimBool& other);
    AnimBool& operator=(const AnimBool& other);
    ~AnimBool() override;

    int ChannelType() const override { return CHANNEL_BOOL; }

    void SetValue(int frame, bool value);
    bool GetValue(int frame);

    bool value; // the value at the current frame

private:
    friend struct AnimTypedOps<AnimBool>;

    static KeyValue ZeroValue() { return false; }
    void TakeCurrent(const KeyValue& v) { value = v; }
    KeyValue CurrentAsKey() const { return value; }
    static void WriteKeyValue(KW_IoStream* stream, const KeyValue& v);
    static bool ReadKeyValue(KW_IoStream* stream, KeyValue& v);
    static const char* CodeFile() { return "lib_tavu/animbool"; }
    static int ErrorLineOffset() { return 0; }
    static bool SkipsUnknownKeywords() { return false; }

    KeyValue fScratch; // result of a played action
};

extern template class AnimTypedChannel<AnimBool, bool>;

#endif
