// SWF_Bytes: the byte and bit writer behind every SWF record: little-endian
// integers, bit fields written from the most significant bit, and the shared
// records of the file format (tag headers, RECT, MATRIX, CXFORMWITHALPHA).
// Internal to the SWF writer.
#ifndef TAVU_SWF_SWF_BYTES_H
#define TAVU_SWF_SWF_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

// An affine matrix in twips as the file stores it:
//   x' = a x + c y + tx,   y' = b x + d y + ty
// (a = ScaleX, b = RotateSkew0, c = RotateSkew1, d = ScaleY).
struct SWF_Matrix {
    double a = 1, b = 0, c = 0, d = 1;
    double tx = 0, ty = 0;
};

// A colour transform: multipliers (1 = unchanged) and additions (0..255).
struct SWF_ColorTransform {
    double mult[4] = {1, 1, 1, 1}; // r, g, b, a
    int add[4] = {0, 0, 0, 0};
};

// Tag codes written by this writer.
enum SWF_TagCode {
    kSwfTagEnd = 0,
    kSwfTagShowFrame = 1,
    kSwfTagSetBackgroundColor = 9,
    kSwfTagSoundStreamBlock = 19,
    kSwfTagDefineBitsJPEG2 = 21,
    kSwfTagPlaceObject2 = 26,
    kSwfTagRemoveObject2 = 28,
    kSwfTagDefineShape3 = 32,
    kSwfTagDefineBitsLossless2 = 36,
    kSwfTagDefineSprite = 39,
    kSwfTagFrameLabel = 43,
    kSwfTagSoundStreamHead2 = 45,
    kSwfTagFileAttributes = 69,
};

// Bits needed for a signed field holding v (two's complement, at least 1).
int SwfSignedBits(int64_t v);
// Bits needed for an unsigned field holding v (0 for 0).
int SwfUnsignedBits(uint64_t v);

// Twips from pixels: rounded, NaN as 0, clamped so that every coordinate
// fits the 31-bit signed fields of the format.
int32_t SwfTwips(double pixels);
extern const int32_t kSwfMaxCoordinate; // largest |twips| a coordinate may take

class SWF_Bytes {
public:
    std::vector<uint8_t> data;

    size_t Size() const { return data.size(); }

    void U8(unsigned v);
    void U16(unsigned v);
    void S16(int v);
    void U32(uint32_t v);
    void Append(const void* bytes, size_t count);
    void Append(const SWF_Bytes& other) { Append(other.data.data(), other.data.size()); }
    // A string and its terminating zero byte.
    void String(const char* text);

    // Bit fields: written from the most significant bit of each byte.
    void Bits(uint32_t value, int count);
    void SignedBits(int32_t value, int count);
    // Pads the current byte with zero bits.
    void Align();

    // RECT of twips.
    void Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
    void Matrix(const SWF_Matrix& m);
    void ColorTransformWithAlpha(const SWF_ColorTransform& cx);

private:
    uint32_t fBitBuffer = 0;
    int fBitCount = 0; // bits waiting in fBitBuffer (0..7)
};

// Appends one tag (header and body) to out. Tags whose body is 63 bytes or
// more, and every tag when forceLong is set, get the long header.
// Returns false when the body is larger than a tag can hold.
bool SwfWriteTag(SWF_Bytes& out, int code, const SWF_Bytes& body, bool forceLong = false);
bool SwfWriteTag(SWF_Bytes& out, int code, const uint8_t* body, size_t size, bool forceLong);

#endif // TAVU_SWF_SWF_BYTES_H
