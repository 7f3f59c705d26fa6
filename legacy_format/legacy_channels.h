// Animation channels of older documents (format versions 8 to 10).
//
// While an older document is converted every animated value lives in one of
// these channels: the old channel block is read into it, the conversion
// evaluates it where it needs a value, and it writes itself out as a current
// channel block. The old format has no actions, channel names or current
// value; a channel may instead carry a loop length, which the writer turns
// into a cycle key.
//
// Keys are kept in the order the file gives them (insertions keep ascending
// order); every index operation is checked, so keys out of order or a count
// that does not match the keys can never read outside the arrays. The old
// block's key count is never used to allocate: keys are read one by one, so
// memory grows only with the file's own length.
#ifndef TAVU_LEGACY_FORMAT_LEGACY_CHANNELS_H
#define TAVU_LEGACY_FORMAT_LEGACY_CHANNELS_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"

class KW_FileStream;
class KW_IoStream;

namespace tavu_v4 {

// Interpolation kinds; their codes are those of the current format.
enum LegacyInterp {
    kInterpLinear = 0,
    kInterpSmooth = 1,
    kInterpEase = 2,
    kInterpStep = 3,
    kInterpNoisy = 4,
    kInterpCycle = 5
};

class AnimChannel {
public:
    AnimChannel() = default;
    virtual ~AnimChannel() = default;
    AnimChannel(const AnimChannel&) = delete;
    AnimChannel& operator=(const AnimChannel&) = delete;

    // Reads the old block (key count, loop length, then frame, kind and
    // value of each key); false at the first item that cannot be read.
    virtual bool ReadOld(KW_FileStream* stream) = 0;
    // Writes the current block ("[ keys N ... ]" and a newline); a loop is
    // first turned into a key at the loop length and a cycle key after it.
    virtual void WriteCurrentFormat(KW_IoStream* stream) = 0;
    virtual int ChannelType() const = 0;
    // Keys the frame with the value at frame 0.
    virtual void Reset(int frame) = 0;
    // Removes the key at exactly that frame.
    virtual void DeleteKey(int frame) = 0;

    int CountKeys() const { return (int)fFrames.size(); }
    int Duration() const { return fFrames.empty() ? 0 : fFrames.back(); }
    int GetKeyWhen(int i) const;
    void SetKeyInterp(int frame, int kind);
    int GetKeyInterpType(int frame) const;
    int LoopLength() const { return fLoopLength; }
    void SetLoopLength(int length) { fLoopLength = length < 0 ? 0 : length; }
    int LoopFrame(int frame) const;
    // Keeps only a key at frame 0.
    void Clear();

protected:
    // Index of the key at exactly frame, -1 when none.
    int KeyAt(int frame) const;
    // The slot for a value at frame: the index of the key there (exists is
    // then true) or the index where a new key goes.
    int InsertionIndex(int frame, bool* exists) const;
    // Segment search of the evaluation: -1 when the value is that of one key
    // (its index in *single), otherwise the index c of the segment's first key.
    int Segment(int frame, int* single, float* b) const;
    // The kind that shapes segment c.
    int SegmentKind(int c) const;
    bool ReadHeader(KW_FileStream* stream, int* count);

    int fLoopLength = 0;
    std::vector<int> fFrames;
    std::vector<int> fKinds;
};

// One kind of channel over one value type. The kind classes below supply
// how a value is read, written, interpolated and what an empty channel holds.
template <typename T> class TypedChannel : public AnimChannel {
public:
    void SetValue(int frame, const T& value);
    T GetValue(int frame) const;
    // The fields of key i (only called with i below the key count).
    void GetKey(int i, int* frame, int* kind, T* value) const;

    bool ReadOld(KW_FileStream* stream) override;
    void WriteCurrentFormat(KW_IoStream* stream) override;
    void Reset(int frame) override { SetValue(frame, GetValue(0)); }
    void DeleteKey(int frame) override;

protected:
    explicit TypedChannel(const T& initial);

    virtual T EmptyValue() const = 0;
    virtual bool ReadValue(KW_FileStream* stream, T* value) = 0;
    virtual void WriteValue(KW_IoStream* stream, const T& value) const = 0;
    // The value of segment c at frame b with the segment's kind; the default
    // keeps the earlier key's value (channels that never interpolate).
    virtual T Interpolate(int c, float b, int kind) const;

    std::vector<T> fValues;
};

class AnimVal : public TypedChannel<float> {
public:
    explicit AnimVal(float initial = 0.0f) : TypedChannel<float>(initial) {}
    int ChannelType() const override { return 1; }
    // Multiplies every key's value (the conversion's unit changes).
    void ScaleValues(float factor);

protected:
    float EmptyValue() const override { return 0.0f; }
    bool ReadValue(KW_FileStream* stream, float* value) override;
    void WriteValue(KW_IoStream* stream, const float& value) const override;
    float Interpolate(int c, float b, int kind) const override;
};

class AnimVec2 : public TypedChannel<KW_Vector2> {
public:
    explicit AnimVec2(const KW_Vector2& initial = KW_Vector2()) : TypedChannel<KW_Vector2>(initial) {}
    int ChannelType() const override { return 2; }

protected:
    KW_Vector2 EmptyValue() const override { return KW_Vector2(); }
    bool ReadValue(KW_FileStream* stream, KW_Vector2* value) override;
    void WriteValue(KW_IoStream* stream, const KW_Vector2& value) const override;
    KW_Vector2 Interpolate(int c, float b, int kind) const override;
};

class AnimVec3 : public TypedChannel<KW_Vector3> {
public:
    explicit AnimVec3(const KW_Vector3& initial = KW_Vector3()) : TypedChannel<KW_Vector3>(initial) {}
    int ChannelType() const override { return 6; }
    // Negates x and y of every key (z stays).
    void NegateXY();

protected:
    KW_Vector3 EmptyValue() const override { return KW_Vector3(); }
    bool ReadValue(KW_FileStream* stream, KW_Vector3* value) override;
    void WriteValue(KW_IoStream* stream, const KW_Vector3& value) const override;
    KW_Vector3 Interpolate(int c, float b, int kind) const override;
};

class AnimColor : public TypedChannel<rgb_color> {
public:
    static const rgb_color kWhite;
    explicit AnimColor(const rgb_color& initial = kWhite) : TypedChannel<rgb_color>(initial) {}
    int ChannelType() const override { return 3; }

protected:
    rgb_color EmptyValue() const override { return kWhite; }
    bool ReadValue(KW_FileStream* stream, rgb_color* value) override;
    void WriteValue(KW_IoStream* stream, const rgb_color& value) const override;
    rgb_color Interpolate(int c, float b, int kind) const override;
};

class AnimBool : public TypedChannel<bool> {
public:
    explicit AnimBool(bool initial = false) : TypedChannel<bool>(initial) {}
    int ChannelType() const override { return 4; }

protected:
    bool EmptyValue() const override { return false; }
    bool ReadValue(KW_FileStream* stream, bool* value) override;
    void WriteValue(KW_IoStream* stream, const bool& value) const override;
};

class AnimString : public TypedChannel<std::string> {
public:
    explicit AnimString(const std::string& initial = std::string()) : TypedChannel<std::string>(initial) {}
    int ChannelType() const override { return 5; }

protected:
    std::string EmptyValue() const override { return std::string(); }
    bool ReadValue(KW_FileStream* stream, std::string* value) override;
    void WriteValue(KW_IoStream* stream, const std::string& value) const override;
};

} // namespace tavu_v4

#endif
