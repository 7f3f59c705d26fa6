/*
 * Writes SWF bytes and bit fields into one growing vector, with bit fields gathered in a one-byte
 * buffer that is flushed as soon as it fills. Every byte-level write and every shared record
 * (RECT, MATRIX, CXFORMWITHALPHA) calls Align first, so records and integers always start on a
 * byte boundary and unfinished bits are never lost. The helpers for pixels and fixed point round
 * and clamp doubles so that each value fits the bit count chosen for it. SwfWriteTag picks the
 * short or long tag header from the body size.
 */
#include "swf/swf_bytes.h"

#include <algorithm>
#include <cmath>

// (1 << 30) - 1 needs 31 signed bits, which is the most a 5-bit count field can express, so the
// counts in RECT and MATRIX always fit.
const int32_t kSwfMaxCoordinate = (1 << 30) - 1;

// This counts the significant bits: 5 (binary 101) gives 3, and 0 gives 0.
int SwfUnsignedBits(uint64_t v)
{
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

int SwfSignedBits(int64_t v)
{
    // A negative value needs as many bits as its complement plus a sign bit. For example, -4 gives
    // ~-4 = 3, which is two bits, so 3 in total; 4 gives 4, and both 0 and -1 give 1.
    return SwfUnsignedBits(static_cast<uint64_t>(v < 0 ? ~v : v)) + 1;
}

int32_t SwfTwips(double pixels)
{
    if (std::isnan(pixels))
        return 0;
    // One pixel is 20 twips, so 1.26 px becomes round(25.2) = 25. Infinities fall through to the
    // clamps below.
    double t = std::round(pixels * 20.0);
    if (t > kSwfMaxCoordinate)
        return kSwfMaxCoordinate;
    if (t < -kSwfMaxCoordinate)
        return -kSwfMaxCoordinate;
    return static_cast<int32_t>(t);
}

void SWF_Bytes::U8(unsigned v)
{
    Align();
    data.push_back(static_cast<uint8_t>(v));
}

void SWF_Bytes::U16(unsigned v)
{
    Align();
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(v >> 8));
}

void SWF_Bytes::S16(int v)
{
    // The low 16 bits of the two's complement are written, so -1 comes out as FF FF.
    U16(static_cast<unsigned>(v) & 0xFFFF);
}

void SWF_Bytes::U32(uint32_t v)
{
    Align();
    for (int i = 0; i < 4; ++i)
        data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void SWF_Bytes::Append(const void* bytes, size_t count)
{
    Align();
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), p, p + count);
}

void SWF_Bytes::String(const char* text)
{
    Align();
    if (text)
        for (const char* p = text; *p; ++p)
            data.push_back(static_cast<uint8_t>(*p));
    data.push_back(0);
}

void SWF_Bytes::Bits(uint32_t value, int count)
{
    // Bits go out most significant first, and a byte is pushed as soon as eight have gathered, so
    // at most seven bits ever wait. For example, writing 5 in 3 bits appends 1, 0, 1.
    for (int i = count - 1; i >= 0; --i) {
        fBitBuffer = (fBitBuffer << 1) | ((value >> i) & 1u);
        if (++fBitCount == 8) {
            data.push_back(static_cast<uint8_t>(fBitBuffer));
            fBitBuffer = 0;
            fBitCount = 0;
        }
    }
}

void SWF_Bytes::SignedBits(int32_t value, int count)
{
    // The two's complement pattern is kept as it is and only its low count bits are written, so
    // count must be at least SwfSignedBits(value).
    Bits(static_cast<uint32_t>(value), count);
}

void SWF_Bytes::Align()
{
    if (fBitCount) {
        // The waiting bits are shifted to the top of the byte and zero-filled, so three pending
        // bits 101 become 10100000.
        data.push_back(static_cast<uint8_t>(fBitBuffer << (8 - fBitCount)));
        fBitBuffer = 0;
        fBitCount = 0;
    }
}

void SWF_Bytes::Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    Align();
    // One 5-bit count serves all four fields, so it is taken from the widest of them. For example,
    // 0, 8000, 0, 6000 gives n = 14 and 5 + 4*14 = 61 bits, padded to 8 bytes.
    int n = std::max({SwfSignedBits(xmin), SwfSignedBits(xmax), SwfSignedBits(ymin), SwfSignedBits(ymax)});
    Bits(n, 5);
    SignedBits(xmin, n);
    SignedBits(xmax, n);
    SignedBits(ymin, n);
    SignedBits(ymax, n);
    Align();
}

namespace {

// 16.16 fixed point, clamped to the 31 bits a matrix field may use.
int32_t Fixed16(double v)
{
    if (std::isnan(v))
        return 0;
    // For example, a scale of 1.5 becomes 98304. The clamp caps a factor at just under 16384.
    double f = std::round(v * 65536.0);
    if (f > kSwfMaxCoordinate)
        return kSwfMaxCoordinate;
    if (f < -kSwfMaxCoordinate)
        return -kSwfMaxCoordinate;
    return static_cast<int32_t>(f);
}

int32_t Translation(double twips)
{
    if (std::isnan(twips))
        return 0;
    double t = std::round(twips);
    return static_cast<int32_t>(std::max<double>(-kSwfMaxCoordinate, std::min<double>(kSwfMaxCoordinate, t)));
}

} // namespace

void SWF_Bytes::Matrix(const SWF_Matrix& m)
{
    Align();
    int32_t a = Fixed16(m.a), b = Fixed16(m.b), c = Fixed16(m.c), d = Fixed16(m.d);
    // The scale part is left out whenever both factors are exactly 1.0 (65536), and a reader then
    // assumes 1.
    if (a != 65536 || d != 65536) {
        Bits(1, 1);
        int n = std::max(SwfSignedBits(a), SwfSignedBits(d));
        Bits(n, 5);
        SignedBits(a, n);
        SignedBits(d, n);
    } else {
        Bits(0, 1);
    }
    if (b != 0 || c != 0) {
        Bits(1, 1);
        int n = std::max(SwfSignedBits(b), SwfSignedBits(c));
        Bits(n, 5);
        SignedBits(b, n);
        SignedBits(c, n);
    } else {
        Bits(0, 1);
    }
    int32_t tx = Translation(m.tx), ty = Translation(m.ty);
    // A zero translation writes count 0 and no fields; otherwise the wider of tx and ty sets the
    // count.
    int n = (tx == 0 && ty == 0) ? 0 : std::max(SwfSignedBits(tx), SwfSignedBits(ty));
    Bits(n, 5);
    if (n) {
        SignedBits(tx, n);
        SignedBits(ty, n);
    }
    Align();
}

void SWF_Bytes::ColorTransformWithAlpha(const SWF_ColorTransform& cx)
{
    Align();
    // Multipliers are 8.8 fixed point, additions plain; a field takes at most 15 bits.
    const int32_t kLimit = (1 << 14) - 1;
    int32_t mult[4], add[4];
    bool hasMult = false, hasAdd = false;
    for (int i = 0; i < 4; ++i) {
        // A NaN multiplier counts as 1. For example, 0.5 becomes 128 in 8.8 fixed point, and
        // anything above about 63.99 is clamped to 16383.
        double m = std::isnan(cx.mult[i]) ? 1.0 : cx.mult[i];
        mult[i] =
            static_cast<int32_t>(std::max<double>(-kLimit, std::min<double>(kLimit, std::round(m * 256.0))));
        add[i] = std::max(-kLimit, std::min(kLimit, cx.add[i]));
        hasMult = hasMult || mult[i] != 256;
        hasAdd = hasAdd || add[i] != 0;
    }
    // The clamp to ±16383 keeps every field within 15 bits, the largest count the 4-bit field
    // holds. The count is never below 1, even when neither part is written.
    int n = 1;
    for (int i = 0; i < 4; ++i) {
        if (hasMult)
            n = std::max(n, SwfSignedBits(mult[i]));
        if (hasAdd)
            n = std::max(n, SwfSignedBits(add[i]));
    }
    // Following the CXFORMWITHALPHA layout, the addition flag comes first, then the multiplier
    // flag.
    Bits(hasAdd ? 1 : 0, 1);
    Bits(hasMult ? 1 : 0, 1);
    Bits(n, 4);
    if (hasMult)
        for (int i = 0; i < 4; ++i)
            SignedBits(mult[i], n);
    if (hasAdd)
        for (int i = 0; i < 4; ++i)
            SignedBits(add[i], n);
    Align();
}

bool SwfWriteTag(SWF_Bytes& out, int code, const uint8_t* body, size_t size, bool forceLong)
{
    if (size > 0x7FFFFFFFu)
        return false;
    // The short header packs the size into the low six bits; for example, ShowFrame with an empty
    // body is 1 << 6 = 0x0040. Because 63 marks the long form, bodies of 63 bytes or more take the
    // long header.
    if (size < 63 && !forceLong) {
        out.U16(static_cast<unsigned>((code << 6) | static_cast<int>(size)));
    } else {
        out.U16(static_cast<unsigned>((code << 6) | 0x3F));
        out.U32(static_cast<uint32_t>(size));
    }
    out.Append(body, size);
    return true;
}

bool SwfWriteTag(SWF_Bytes& out, int code, const SWF_Bytes& body, bool forceLong)
{
    return SwfWriteTag(out, code, body.data.data(), body.data.size(), forceLong);
}
