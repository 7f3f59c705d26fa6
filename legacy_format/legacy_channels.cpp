/*
 * Holds animated values while an older document is converted, as channels of keys, each key a
 * frame, an interpolation kind and a value. AnimChannel keeps the frame and kind arrays and does
 * the index searches, TypedChannel adds the value array kept parallel to them, and each kind class
 * supplies how one value is read, written and interpolated. Evaluation maps a frame through the
 * loop length, Segment either picks one key to hold or picks a segment, and Interpolate shapes
 * that segment, usually by blending each numeric component with BlendComponent. Writing first
 * turns a loop into real keys, so it changes the channel it writes.
 */
#include "legacy_format/legacy_channels.h"

#include <climits>
#include <cmath>

#include "foundation/kw_filestream.h"
#include "foundation/kw_interp.h"
#include "foundation/kw_iostream.h"

namespace tavu_v4 {

namespace {

// Longest string value of an old block, and its scan buffer.
const int32_t kQuotedBufferSize = 256;
// Parameters written for noisy keys.
const float kNoiseParamA = 0.01f;
const float kNoiseParamB = 0.5f;
// Below this the amplitude of a noisy segment adds no noise.
const float kMinNoiseAmplitude = 1e-6f;

// One component of segment c (keys c and c+1) at frame b: frames holds the
// key frames, value(i) the component of key i.
template <typename ValueOf>
float BlendComponent(const std::vector<int>& frames, int c, float b, int kind, ValueOf value)
{
    const int n = (int)frames.size();
    const double f0 = frames[c];
    const double f1 = frames[c + 1];
    const float y0 = value(c);
    const float y1 = value(c + 1);
    if (!(f1 > f0)) // keys out of order: no span to interpolate over
        return y0;
    const float span = (float)(f1 - f0);
    // Fraction of the way through the segment: keys at 10 and 20 with b = 15 give t = 0.5.
    const float t = (float)((b - f0) / (f1 - f0));
    // The neighbours that steer the curve: the key before, or (0, y0) in the first segment, and
    // the key after, or a point one span beyond f1 at height y1 in the last segment. Keys at 10
    // and 20 as the last segment give (30, y1).
    KW_Vector2 before = c >= 1 ? KW_Vector2((float)frames[c - 1], value(c - 1)) : KW_Vector2(0.0f, y0);
    KW_Vector2 p1((float)f0, y0);
    KW_Vector2 p2((float)f1, y1);
    KW_Vector2 after =
        c < n - 2 ? KW_Vector2((float)frames[c + 2], value(c + 2)) : KW_Vector2((float)(2.0 * f1 - f0), y1);
    switch (kind) {
    case kInterpSmooth:
        return BezierInterp(b, before, p1, p2, after);
    case kInterpEase:
        return SmoothStepLerp(t, y0, y1);
    case kInterpStep:
        return y0;
    case kInterpNoisy: {
        const float s = BezierInterp(b, before, p1, p2, after);
        // Slope in value per frame, for example 0 to 5 over 10 frames gives 0.5. A flat or falling
        // segment, or a NaN slope, fails the test below, so only rising segments get noise.
        const float amplitude = (y1 - y0) / span;
        if (!(amplitude >= kMinNoiseAmplitude))
            return s;
        return s + Noise3D(KW_Vector3(b, s * span, 0.0f), amplitude, span);
    }
    // Linear, which also covers the cycle kind and any code not listed: 0 to 5 at t = 0.5 gives
    // 2.5.
    default:
        return y0 + (y1 - y0) * t;
    }
}

uint8_t ColorByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return (uint8_t)std::lround(v);
}

} // namespace

// ---- AnimChannel ----

int AnimChannel::GetKeyWhen(int i) const
{
    // Out-of-range indexes read as frame 0 rather than failing.
    return i >= 0 && i < CountKeys() ? fFrames[i] : 0;
}

// Linear scan, so with duplicate frames the first of them is found.
int AnimChannel::KeyAt(int frame) const
{
    for (int i = 0; i < CountKeys(); i++) {
        if (fFrames[i] == frame)
            return i;
    }
    return -1;
}

void AnimChannel::SetKeyInterp(int frame, int kind)
{
    const int i = KeyAt(frame);
    // A frame without a key is left alone; no key is created.
    if (i >= 0)
        fKinds[i] = kind;
}

int AnimChannel::GetKeyInterpType(int frame) const
{
    const int i = KeyAt(frame);
    // A frame without a key reports the smooth kind.
    return i >= 0 ? fKinds[i] : kInterpSmooth;
}

// Maps frames past the first loop back into 1 to the loop length. With a length of 10, frame 25
// gives 5 and frame 30 gives 10 rather than 0; frames up to 10, frames of 0 or less and channels
// without a loop are unchanged.
int AnimChannel::LoopFrame(int frame) const
{
    if (frame <= 0 || fLoopLength <= 0 || frame <= fLoopLength)
        return frame;
    const int r = frame % fLoopLength;
    return r == 0 ? fLoopLength : r;
}

void AnimChannel::Clear()
{
    if (fFrames.empty())
        return;
    // The first key survives only when it sits at frame 0; otherwise no key is left.
    const size_t keep = fFrames[0] == 0 ? 1 : 0;
    fFrames.resize(keep);
    fKinds.resize(keep);
}

// For keys at 0, 10 and 20, frame 15 finds 20 as the first later key and returns slot 2 for a new
// key, while frame 10 returns 1 with exists set. A frame equal to the last key finds no later key
// and falls back to d = n - 1.
int AnimChannel::InsertionIndex(int frame, bool* exists) const
{
    const int n = CountKeys();
    *exists = false;
    if (n == 0 || frame < fFrames[0])
        return 0;
    if (frame > fFrames[n - 1])
        return n;
    int d = n - 1;
    for (int i = 1; i < n; i++) {
        if (fFrames[i] > frame) {
            d = i - 1;
            break;
        }
    }
    if (fFrames[d] == frame) {
        *exists = true;
        return d;
    }
    return d + 1;
}

// For keys at 0, 10 and 20, frame 15 returns segment 1. Frames at or before the first key hold key
// 0, frames at or after the last hold the last key, and a frame exactly on a key holds that key.
// *b gets the loop-mapped frame in every case.
int AnimChannel::Segment(int frame, int* single, float* b) const
{
    const int n = CountKeys();
    const int mapped = LoopFrame(frame);
    *b = (float)mapped;
    if (n == 0) {
        *single = -1;
        return -1;
    }
    if (n == 1 || mapped <= fFrames[0]) {
        *single = 0;
        return -1;
    }
    if (mapped >= fFrames[n - 1]) {
        *single = n - 1;
        return -1;
    }
    // Some key after key 0 lies beyond mapped (the last one does), so c
    // stays below n - 1.
    int c = n - 2;
    for (int i = 1; i < n; i++) {
        if (fFrames[i] > mapped) {
            c = i - 1;
            break;
        }
    }
    if (fFrames[c] == mapped) {
        *single = c;
        return -1;
    }
    return c;
}

int AnimChannel::SegmentKind(int c) const
{
    // A segment that starts at frame 0 takes its shape from its later key, any other segment from
    // its first key.
    return fFrames[c] == 0 ? fKinds[c + 1] : fKinds[c];
}

bool AnimChannel::ReadHeader(KW_FileStream* stream, int* count)
{
    int32_t n = 0;
    int32_t loop = 0;
    if (!stream->ScanInt(&n) || !stream->ScanInt(&loop))
        return false;
    fLoopLength = loop;     // a negative length is kept and acts as no loop
    *count = n < 0 ? 0 : n; // a negative count gives a channel without keys
    fFrames.clear();
    fKinds.clear();
    return true;
}

// ---- TypedChannel ----

template <typename T> TypedChannel<T>::TypedChannel(const T& initial)
{
    // A new channel is never empty: it starts with one smooth key at frame 0 holding the initial
    // value.
    fFrames.reserve(2);
    fKinds.reserve(2);
    fValues.reserve(2);
    fFrames.push_back(0);
    fKinds.push_back(kInterpSmooth);
    fValues.push_back(initial);
}

template <typename T> void TypedChannel<T>::SetValue(int frame, const T& value)
{
    bool exists = false;
    const int i = InsertionIndex(frame, &exists);
    if (exists) {
        fValues[i] = value;
        return;
    }
    // The three arrays take the new key at the same index, so they stay parallel and in ascending
    // frame order; a new key is always smooth.
    fFrames.insert(fFrames.begin() + i, frame);
    fKinds.insert(fKinds.begin() + i, (int)kInterpSmooth);
    fValues.insert(fValues.begin() + i, value);
}

template <typename T> T TypedChannel<T>::GetValue(int frame) const
{
    int single = -1;
    float b = 0.0f;
    const int c = Segment(frame, &single, &b);
    if (c < 0)
        return single < 0 ? EmptyValue() : fValues[single];
    return Interpolate(c, b, SegmentKind(c));
}

template <typename T> T TypedChannel<T>::Interpolate(int c, float, int) const
{
    // Acts as a step: used by the bool and string channels, which do not override it.
    return fValues[c];
}

template <typename T> void TypedChannel<T>::GetKey(int i, int* frame, int* kind, T* value) const
{
    // An out-of-range index leaves all three outputs as the caller set them.
    if (i < 0 || i >= CountKeys())
        return;
    *frame = fFrames[i];
    *kind = fKinds[i];
    *value = fValues[i];
}

template <typename T> void TypedChannel<T>::DeleteKey(int frame)
{
    for (int i = 0; i < CountKeys(); i++) {
        // The scan stops at the first key past the frame, so it relies on ascending order and
        // removes only the first match.
        if (fFrames[i] > frame)
            return;
        if (fFrames[i] == frame) {
            fFrames.erase(fFrames.begin() + i);
            fKinds.erase(fKinds.begin() + i);
            fValues.erase(fValues.begin() + i);
            return;
        }
    }
}

template <typename T> bool TypedChannel<T>::ReadOld(KW_FileStream* stream)
{
    int count = 0;
    const bool ok = ReadHeader(stream, &count);
    // ReadHeader empties the frame and kind arrays; the values are emptied here.
    fValues.clear();
    if (!ok)
        return false;
    for (int i = 0; i < count; i++) {
        int32_t frame = 0;
        int32_t kind = 0;
        T value = EmptyValue();
        // Kind codes are stored as read without a range check. When an item fails, the keys read
        // before it stay in the channel.
        if (!stream->ScanInt(&frame) || !stream->ScanInt(&kind) || !ReadValue(stream, &value))
            return false;
        fFrames.push_back(frame);
        fKinds.push_back(kind);
        fValues.push_back(value);
    }
    return true;
}

template <typename T> void TypedChannel<T>::WriteCurrentFormat(KW_IoStream* stream)
{
    // A loop length of the largest int has no frame after it to cycle from.
    const bool loops = fLoopLength > 0 && fLoopLength < INT_MAX;
    // With a loop length of 30 this keys frame 30 with its current value and frame 31 with the
    // value that frame 31 maps to (frame 1), marked as a cycle key. The channel keeps these keys
    // afterwards.
    if (loops) {
        SetValue(fLoopLength, GetValue(fLoopLength));
        SetValue(fLoopLength + 1, GetValue(fLoopLength + 1));
        SetKeyInterp(fLoopLength + 1, kInterpCycle);
    }
    stream->Write("[ keys ");
    stream->Write(CountKeys());
    for (int i = 0; i < CountKeys(); i++) {
        stream->WriteSpace();
        stream->Write(fFrames[i]);
        stream->WriteSpace();
        stream->Write(fKinds[i]);
        stream->WriteSpace();
        // The two parameters after the kind: fixed noise values for noisy keys, otherwise -1 and
        // then 1 when the channel loops or -1 when it does not.
        if (fKinds[i] == kInterpNoisy) {
            stream->WriteFloat(kNoiseParamA);
            stream->WriteSpace();
            stream->WriteFloat(kNoiseParamB);
        } else {
            stream->Write(-1);
            stream->WriteSpace();
            stream->Write(loops ? 1 : -1);
        }
        stream->WriteSpace();
        WriteValue(stream, fValues[i]);
    }
    stream->Write(" ]");
    stream->WriteNewline();
}

// The template's members are defined only in this file, so each value type the channels use is
// instantiated here.
template class TypedChannel<float>;
template class TypedChannel<KW_Vector2>;
template class TypedChannel<KW_Vector3>;
template class TypedChannel<rgb_color>;
template class TypedChannel<bool>;
template class TypedChannel<std::string>;

// ---- the kinds ----

void AnimVal::ScaleValues(float factor)
{
    for (float& v : fValues)
        v *= factor;
}

bool AnimVal::ReadValue(KW_FileStream* stream, float* value)
{
    return stream->ScanFloat(value);
}

void AnimVal::WriteValue(KW_IoStream* stream, const float& value) const
{
    stream->WriteFloat(value);
}

float AnimVal::Interpolate(int c, float b, int kind) const
{
    // Values are read through the lambda, so BlendComponent serves every numeric component type.
    return BlendComponent(fFrames, c, b, kind, [this](int i) { return fValues[i]; });
}

bool AnimVec2::ReadValue(KW_FileStream* stream, KW_Vector2* value)
{
    return stream->ReadVector2(*value);
}

void AnimVec2::WriteValue(KW_IoStream* stream, const KW_Vector2& value) const
{
    stream->WriteFloat(value.x);
    stream->WriteSpace();
    stream->WriteFloat(value.y);
}

KW_Vector2 AnimVec2::Interpolate(int c, float b, int kind) const
{
    // Each component is blended on its own, with the same frames, segment and kind.
    return KW_Vector2(BlendComponent(fFrames, c, b, kind, [this](int i) { return fValues[i].x; }),
                      BlendComponent(fFrames, c, b, kind, [this](int i) { return fValues[i].y; }));
}

void AnimVec3::NegateXY()
{
    for (KW_Vector3& v : fValues) {
        v.x = -v.x;
        v.y = -v.y;
    }
}

bool AnimVec3::ReadValue(KW_FileStream* stream, KW_Vector3* value)
{
    return stream->ReadVector3(*value);
}

void AnimVec3::WriteValue(KW_IoStream* stream, const KW_Vector3& value) const
{
    stream->WriteFloat(value.x);
    stream->WriteSpace();
    stream->WriteFloat(value.y);
    stream->WriteSpace();
    stream->WriteFloat(value.z);
}

KW_Vector3 AnimVec3::Interpolate(int c, float b, int kind) const
{
    return KW_Vector3(BlendComponent(fFrames, c, b, kind, [this](int i) { return fValues[i].x; }),
                      BlendComponent(fFrames, c, b, kind, [this](int i) { return fValues[i].y; }),
                      BlendComponent(fFrames, c, b, kind, [this](int i) { return fValues[i].z; }));
}

const rgb_color AnimColor::kWhite = {255, 255, 255, 255};

bool AnimColor::ReadValue(KW_FileStream* stream, rgb_color* value)
{
    return stream->ReadColor(*value);
}

void AnimColor::WriteValue(KW_IoStream* stream, const rgb_color& value) const
{
    const uint8_t parts[4] = {value.r, value.g, value.b, value.a};
    for (int i = 0; i < 4; i++) {
        if (i > 0)
            stream->WriteSpace();
        // Bytes are written as fractions of 255: 255 gives 1.0 and 51 gives 0.2.
        stream->WriteFloat(parts[i] / 255.0f);
    }
}

rgb_color AnimColor::Interpolate(int c, float b, int kind) const
{
    rgb_color out;
    // A smooth or noisy curve can leave the byte range, so ColorByte clamps each blended channel.
    out.r = ColorByte(BlendComponent(fFrames, c, b, kind, [this](int i) { return (float)fValues[i].r; }));
    out.g = ColorByte(BlendComponent(fFrames, c, b, kind, [this](int i) { return (float)fValues[i].g; }));
    out.b = ColorByte(BlendComponent(fFrames, c, b, kind, [this](int i) { return (float)fValues[i].b; }));
    out.a = ColorByte(BlendComponent(fFrames, c, b, kind, [this](int i) { return (float)fValues[i].a; }));
    return out;
}

bool AnimBool::ReadValue(KW_FileStream* stream, bool* value)
{
    return stream->ScanBool(value);
}

void AnimBool::WriteValue(KW_IoStream* stream, const bool& value) const
{
    stream->WriteBool(value);
}

bool AnimString::ReadValue(KW_FileStream* stream, std::string* value)
{
    char buffer[kQuotedBufferSize];
    // The buffer size is passed along, so a longer string is left to the scanner to handle.
    if (!stream->ScanQuoted(kQuotedBufferSize, buffer))
        return false;
    value->assign(buffer);
    return true;
}

void AnimString::WriteValue(KW_IoStream* stream, const std::string& value) const
{
    stream->WriteQuoted(value.c_str());
}

} // namespace tavu_v4
