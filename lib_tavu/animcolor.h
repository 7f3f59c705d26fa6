// AnimColor: the channel of a colour (fill, line, shadow and shading
// colours). Keys hold four floats r, g, b, a in 0..1; the current value is
// the evaluated colour as bytes (each component times 255, rounded half away
// from zero, clamped). Red, green and blue evaluate like AnimVal with a fixed
// noise z each; alpha gets no noise. A new channel has one key
// {frame 0, default record, (0, 0, 0, 1)} and `value` (0, 0, 0, 255).
// AddKey at the current frame keys `value` converted back to floats.
#ifndef TAVU_LIB_TAVU_ANIMCOLOR_H
#define TAVU_LIB_TAVU_ANIMCOLOR_H

#include "foundation/kw_color.h"
#include "lib_tavu/animchannel.h"

class AnimColor : public AnimTypedChannel<AnimColor, KW_ColorVector> {
public:
    AnimColor();
    AnimColor(const AnimColor& other);
    AnimColor& operator=(const AnimColor& other);
    ~AnimColor() override;

    int ChannelType() const override { return CHANNEL_COLOR; }

    void SetValue(int frame, KW_ColorVector color);
    // Each byte becomes byte / 255.
    void SetValue(int frame, rgb_color color);
    KW_ColorVector GetValue(int frame);

    rgb_color value; // the colour at the current frame

private:
    friend struct AnimTypedOps<AnimColor>;

    static KeyValue ZeroValue() { return KW_ColorVector(0.0f, 0.0f, 0.0f, 1.0f); }
    void TakeCurrent(const KeyValue& v) { value = v.AsColorStruct(); }
    KeyValue CurrentAsKey() const { return KW_ColorVector(value); }
    static void WriteKeyValue(KW_IoStream* stream, const KeyValue& v);
    static bool ReadKeyValue(KW_IoStream* stream, KeyValue& v);
    static const char* CodeFile() { return "lib_tavu/animcolor"; }
    static int ErrorLineOffset() { return 1; }
    static bool SkipsUnknownKeywords() { return false; }
    float NoiseOffset(int frame, float base, int component, const KeyInterp& interp) const;
};

extern template class AnimTypedChannel<AnimColor, KW_ColorVector>;

#endif
