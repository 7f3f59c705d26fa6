// AnimString: the channel of a text (the child a switch layer shows). Texts
// hold from one key to the next; cycle and pose keys map the frame or play an
// action. A new channel has one key {frame 0, default record, ""}.
#ifndef TAVU_LIB_TAVU_ANIMSTRING_H
#define TAVU_LIB_TAVU_ANIMSTRING_H

#include "foundation/kw_string.h"
#include "lib_tavu/animchannel.h"

class AnimString : public AnimTypedChannel<AnimString, KW_String> {
public:
    AnimString();
    AnimString(const AnimString& other);
    AnimString& operator=(const AnimString& other);
    ~AnimString() override;

    int ChannelType() const override { return CHANNEL_STRING; }

    // Copies the text (null gives the empty text).
    void SetValue(int frame, const char* text);
    // The text at the frame. The pointer stays valid until the channel's keys
    // change or it is evaluated again: callers copy it at once.
    const char* GetValue(int frame);
    // The texts around the frame and the fraction of the way from one to the
    // other, for blending between two switch children.
    void GetSurroundingValues(int frame, KW_String& from, KW_String& to, float& t);

    // The bytes of the texts its keys hold (its actions' not included).
    int64_t KeyTextBytes() const;

    KW_String value; // the text at the current frame

private:
    friend struct AnimTypedOps<AnimString>;

    static KeyValue ZeroValue() { return KW_String(); }
    void TakeCurrent(const KeyValue& v) { value = v; }
    KeyValue CurrentAsKey() const { return value; }
    static void WriteKeyValue(KW_IoStream* stream, const KeyValue& v);
    static bool ReadKeyValue(KW_IoStream* stream, KeyValue& v);
    static const char* CodeFile() { return "lib_tavu/animstring"; }
    static int ErrorLineOffset() { return 0; }
    static bool SkipsUnknownKeywords() { return false; }

    KeyValue fScratch; // result of a played action or of an empty channel
};

extern template class AnimTypedChannel<AnimString, KW_String>;

#endif
