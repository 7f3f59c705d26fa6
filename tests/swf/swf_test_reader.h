// A small SWF reader for the writer's tests: header, tag list (sprites
// nested), shape records, matrices and placements, decoded straight from the
// file format so that the tests see the bytes a player sees.
#ifndef TAVU_TESTS_SWF_SWF_TEST_READER_H
#define TAVU_TESTS_SWF_SWF_TEST_READER_H

#include "swf/swf_movie.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace swftest {

// Reads bit fields most significant bit first, as the SWF format stores them. When a read would
// pass the end of the data, it sets overrun and returns 0. Since bit then stays put, every later
// read also gives 0, and callers can check overrun once at the end.
struct BitReader {
    const uint8_t* p;
    size_t size;
    size_t bit = 0; // position in bits
    bool overrun = false;

    BitReader(const uint8_t* data, size_t n) : p(data), size(n) {}
    // Builds the value one bit at a time, most significant first. For example, a byte 0xA0 read
    // with U(3) gives binary 101 = 5. A read cut short by the end of the data gives 0, not the
    // bits it had already collected.
    uint32_t U(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bit / 8 >= size) {
                overrun = true;
                return 0;
            }
            v = (v << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1u);
            ++bit;
        }
        return v;
    }
    // Signed fields are two's complement of width n. A width of 0 reads nothing and gives 0, as
    // the format allows for empty fields.
    int32_t S(int n)
    {
        if (n == 0)
            return 0;
        uint32_t v = U(n);
        // Sign-extends when the top bit of the field is set. For example, n = 5 with the raw value
        // 30 (11110): the mask ~31 makes it -2. At n = 32 no extension is needed, and the shift
        // would be undefined.
        if (n < 32 && (v & (1u << (n - 1))))
            v |= ~((1u << n) - 1);
        return static_cast<int32_t>(v);
    }
    // Rounds up to the next byte boundary: bit 9 becomes 16, and bit 16 stays 16.
    void Align() { bit = (bit + 7) / 8 * 8; }
    size_t Byte() const { return bit / 8; }
    // Byte fields always start on a byte boundary, so any bit fields left over before them are
    // skipped.
    unsigned U8()
    {
        Align();
        return U(8);
    }
    // Little-endian order: the bytes 0x34 0x12 give 0x1234.
    unsigned U16()
    {
        unsigned lo = U8();
        return lo | (U8() << 8);
    }
    uint32_t U32()
    {
        uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
};

// One tag with its header stripped. sprite is filled only for DefineSprite (code 39); for every
// other code it stays empty.
struct Tag {
    int code = 0;
    std::vector<uint8_t> body;
    std::vector<Tag> sprite; // DefineSprite: its control tags (End excluded)
};

struct Rect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The width n comes first in 5 bits, then four signed fields of n bits each. With n = 0 the whole
// rect takes 5 bits, padded to one byte, and reads as all zeros.
inline Rect ReadRect(BitReader& r)
{
    r.Align();
    Rect rc;
    int n = static_cast<int>(r.U(5));
    rc.xmin = r.S(n);
    rc.xmax = r.S(n);
    rc.ymin = r.S(n);
    rc.ymax = r.S(n);
    r.Align();
    return rc;
}

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1;
    int32_t tx = 0, ty = 0;
};

inline Matrix ReadMatrix(BitReader& r)
{
    r.Align();
    Matrix m;
    if (r.U(1)) {
        int n = static_cast<int>(r.U(5));
        m.a = r.S(n) / 65536.0;
        m.d = r.S(n) / 65536.0;
    }
    if (r.U(1)) {
        int n = static_cast<int>(r.U(5));
        m.b = r.S(n) / 65536.0;
        m.c = r.S(n) / 65536.0;
    }
    int n = static_cast<int>(r.U(5));
    m.tx = r.S(n);
    m.ty = r.S(n);
    r.Align();
    return m;
}

// Tags up to End; false when a tag runs past the data or End is missing.
inline bool ReadTags(const uint8_t* p, size_t n, size_t& pos, std::vector<Tag>& out)
{
    // The short header packs the code into the high 10 bits and the length into the low 6. For
    // example, 0x0243 is code 9 with 3 body bytes. A length of 0x3F means a 32-bit length follows.
    for (;;) {
        if (pos + 2 > n)
            return false;
        unsigned head = p[pos] | (p[pos + 1] << 8);
        pos += 2;
        int code = static_cast<int>(head >> 6);
        size_t len = head & 0x3F;
        if (len == 0x3F) {
            if (pos + 4 > n)
                return false;
            len = p[pos] | (p[pos + 1] << 8) | (p[pos + 2] << 16) | (size_t(p[pos + 3]) << 24);
            pos += 4;
        }
        if (pos + len > n)
            return false;
        // Code 0 is End. It counts only if its length is 0. pos stays just after End, so the
        // caller can tell whether bytes follow it.
        if (code == 0)
            return len == 0;
        Tag t;
        t.code = code;
        t.body.assign(p + pos, p + pos + len);
        // A DefineSprite body starts with a 2-byte id and a 2-byte frame count, so its tags begin
        // at offset 4. They must end with their own End exactly at the end of the body, or the
        // whole read fails.
        if (code == 39) { // DefineSprite
            size_t inner = 4;
            if (!ReadTags(t.body.data(), t.body.size(), inner, t.sprite) || inner != t.body.size())
                return false;
        }
        pos += len;
        out.push_back(std::move(t));
    }
}

struct File {
    std::string signature;
    int version = 0;
    uint32_t fileLength = 0;
    size_t uncompressedLength = 0;
    Rect stage;
    unsigned rate = 0; // 8.8 fixed point
    unsigned frames = 0;
    std::vector<Tag> tags;
    bool trailingBytes = false; // bytes after the End tag
};

// Needs the 8-byte header: signature, version and the 32-bit little-endian file length. FWS bodies
// are taken as they are, CWS bodies are inflated with zlib, and any other signature fails.
inline bool ReadFile(const std::vector<uint8_t>& bytes, File& f)
{
    if (bytes.size() < 8)
        return false;
    f.signature.assign(bytes.begin(), bytes.begin() + 3);
    f.version = bytes[3];
    f.fileLength = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (uint32_t(bytes[7]) << 24);
    std::vector<uint8_t> body;
    if (f.signature == "FWS") {
        body.assign(bytes.begin() + 8, bytes.end());
    } else if (f.signature == "CWS") {
        // The check keeps fileLength - 8 from wrapping around as unsigned.
        if (f.fileLength < 8)
            return false;
        body.resize(f.fileLength - 8);
        uLongf n = static_cast<uLongf>(body.size());
        // The output buffer is sized from the declared length. A body that inflates to more than
        // that makes uncompress fail rather than be cut. A shorter body shrinks n, and the resize
        // below keeps only the bytes written.
        if (uncompress(body.data(), &n, bytes.data() + 8, static_cast<uLong>(bytes.size() - 8)) != Z_OK)
            return false;
        body.resize(n);
    } else {
        return false;
    }
    f.uncompressedLength = body.size() + 8;
    // After the signature and length come the stage rect, the rate as a 16-bit 8.8 value (0x0C00
    // is 12 frames per second) and the frame count. The tags start on the byte after them, since
    // U16 leaves the reader aligned.
    BitReader r(body.data(), body.size());
    f.stage = ReadRect(r);
    f.rate = r.U16();
    f.frames = r.U16();
    size_t pos = r.Byte();
    if (!ReadTags(body.data(), body.size(), pos, f.tags))
        return false;
    // ReadTags stops right after End, so any byte left over there is trailing data.
    f.trailingBytes = pos != body.size();
    return true;
}

// Reads the file one byte at a time. The result is empty both for a missing file and for an empty
// one.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return out;
    int ch;
    while ((ch = std::fgetc(fp)) != EOF)
        out.push_back(static_cast<uint8_t>(ch));
    std::fclose(fp);
    return out;
}

// The tag codes in order, as a string "9 32 26 1" for compact comparisons.
inline std::string Codes(const std::vector<Tag>& tags)
{
    // Numbers are joined by single spaces, and an empty list gives "".
    std::string s;
    for (const Tag& t : tags)
        s += (s.empty() ? "" : " ") + std::to_string(t.code);
    return s;
}

// The fields of a PlaceObject2 (code 26) as far as they are decoded. The flag bits are 0x01 move,
// 0x02 character, 0x04 matrix and 0x08 colour transform. mult defaults to 256, which is 1.0 in
// 8.8.
struct Place {
    unsigned flags = 0;
    int depth = 0;
    int character = -1;
    Matrix matrix;
    bool hasColor = false;
    int mult[4] = {256, 256, 256, 256};
};

inline Place ReadPlace(const Tag& t)
{
    BitReader r(t.body.data(), t.body.size());
    Place p;
    p.flags = r.U8();
    p.depth = static_cast<int>(r.U16());
    if (p.flags & 0x02)
        p.character = static_cast<int>(r.U16());
    if (p.flags & 0x04)
        p.matrix = ReadMatrix(r);
    if (p.flags & 0x08) {
        p.hasColor = true;
        // The colour transform with alpha: an add flag, a mult flag and a 4-bit field width. The
        // mult terms come first, in the order r, g, b, a. The add terms are read only to move past
        // them. Nothing after the colour transform is decoded.
        bool add = r.U(1), mult = r.U(1);
        int n = static_cast<int>(r.U(4));
        if (mult)
            for (int& m : p.mult)
                m = r.S(n);
        if (add)
            for (int i = 0; i < 4; ++i)
                r.S(n);
    }
    return p;
}

// Fill types 0x00 solid, 0x10 linear and 0x12 radial gradient. Every other type is read as a
// bitmap fill: a 16-bit bitmap id, then a matrix.
struct Fill {
    int type = 0;
    uint8_t rgba[4] = {0, 0, 0, 0};
    Matrix matrix;
    std::vector<std::vector<int>> stops; // ratio, r, g, b, a
    int bitmap = -1;
};

struct Line {
    int width = 0;
    uint8_t rgba[4] = {0, 0, 0, 0};
};

// One shape record with the pen position after it (absolute twips).
struct Record {
    // Records that draw nothing are kStyle, and they move the pen only when move is set.
    enum Kind {
        kStyle,
        kLine,
        kCurve
    } kind = kStyle;
    bool move = false, fillChange = false, lineChange = false;
    int fill1 = 0, line = 0;
    int32_t dx = 0, dy = 0, ax = 0, ay = 0; // deltas as stored
    int32_t penX = 0, penY = 0;
};

struct Shape {
    int id = 0;
    Rect bounds;
    std::vector<Fill> fills;
    std::vector<Line> lines;
    std::vector<Record> records;
    bool ended = false;       // an end record was found
    bool exactLength = false; // the records end exactly at the tag's end
};

// A count byte of 0xFF means the real count follows as 16 bits.
inline int ReadStyleCount(BitReader& r)
{
    int n = static_cast<int>(r.U8());
    if (n == 0xFF)
        n = static_cast<int>(r.U16());
    return n;
}

// Decodes a DefineShape3 body in file order: id, bounds, fill styles, line styles, the 4-bit
// widths of the style indexes, then the records. x and y carry the pen across records, so each
// record gets its absolute position.
inline Shape ReadShape3(const Tag& t)
{
    BitReader r(t.body.data(), t.body.size());
    Shape s;
    s.id = static_cast<int>(r.U16());
    s.bounds = ReadRect(r);
    int nf = ReadStyleCount(r);
    for (int i = 0; i < nf; ++i) {
        Fill f;
        f.type = static_cast<int>(r.U8());
        if (f.type == 0x00) {
            for (auto& c : f.rgba)
                c = static_cast<uint8_t>(r.U8());
        } else if (f.type == 0x10 || f.type == 0x12) {
            f.matrix = ReadMatrix(r);
            // Only the low 4 bits of this byte are the stop count; the upper bits are skipped.
            // Each stop is five bytes: ratio, then RGBA.
            int count = static_cast<int>(r.U8() & 15);
            for (int k = 0; k < count; ++k) {
                std::vector<int> stop;
                for (int j = 0; j < 5; ++j)
                    stop.push_back(static_cast<int>(r.U8()));
                f.stops.push_back(stop);
            }
        } else {
            f.bitmap = static_cast<int>(r.U16());
            f.matrix = ReadMatrix(r);
        }
        s.fills.push_back(f);
    }
    int nl = ReadStyleCount(r);
    for (int i = 0; i < nl; ++i) {
        Line l;
        l.width = static_cast<int>(r.U16());
        for (auto& c : l.rgba)
            c = static_cast<uint8_t>(r.U8());
        s.lines.push_back(l);
    }
    r.Align();
    int fillBits = static_cast<int>(r.U(4)), lineBits = static_cast<int>(r.U(4));
    int32_t x = 0, y = 0;
    // The loop stops at an end record, at a new-styles record, or when the data runs out. Only the
    // end record sets ended.
    while (!r.overrun) {
        Record rec;
        // A first bit of 0 marks a non-edge record; five zero flag bits after it make the end
        // record.
        if (r.U(1) == 0) {
            unsigned flags = r.U(5);
            if (flags == 0) {
                s.ended = true;
                break;
            }
            rec.kind = Record::kStyle;
            // The record is dropped with ended still false, so the shape reads as unfinished.
            if (flags & 16) // new styles: not written by our writer
                break;
            rec.lineChange = flags & 8;
            rec.fillChange = flags & 4;
            bool fill0 = flags & 2;
            rec.move = flags & 1;
            if (rec.move) {
                int n = static_cast<int>(r.U(5));
                x = r.S(n);
                y = r.S(n);
            }
            // The fill0 index is read only to stay in step with the bits; it is not kept.
            if (fill0)
                r.U(fillBits);
            if (rec.fillChange)
                rec.fill1 = static_cast<int>(r.U(fillBits));
            if (rec.lineChange)
                rec.line = static_cast<int>(r.U(lineBits));
        } else if (r.U(1) == 1) {
            rec.kind = Record::kLine;
            // The stored width is 2 less than the real one: a stored 0 means 2-bit fields. A
            // general-line flag of 1 gives both deltas; otherwise a vertical flag picks dy or dx
            // alone.
            int n = static_cast<int>(r.U(4)) + 2;
            if (r.U(1)) {
                rec.dx = r.S(n);
                rec.dy = r.S(n);
            } else if (r.U(1)) {
                rec.dy = r.S(n);
            } else {
                rec.dx = r.S(n);
            }
            x += rec.dx;
            y += rec.dy;
        } else {
            rec.kind = Record::kCurve;
            int n = static_cast<int>(r.U(4)) + 2;
            rec.dx = r.S(n);
            rec.dy = r.S(n);
            rec.ax = r.S(n);
            rec.ay = r.S(n);
            // The pen ends at the anchor, which is the control delta plus the anchor delta. For
            // example, dx = 10 and ax = 5 move x by 15.
            x += rec.dx + rec.ax;
            y += rec.dy + rec.ay;
        }
        rec.penX = x;
        rec.penY = y;
        s.records.push_back(rec);
    }
    r.Align();
    // Holds only when the bit reader never overran and the padded records fill the body to its
    // last byte.
    s.exactLength = !r.overrun && r.Byte() == t.body.size();
    return s;
}

// Tags of one code, in order (sprites not searched).
inline std::vector<const Tag*> TagsWithCode(const std::vector<Tag>& tags, int code)
{
    // The pointers point into tags and stay valid only while that vector is left unchanged.
    std::vector<const Tag*> out;
    for (const Tag& t : tags)
        if (t.code == code)
            out.push_back(&t);
    return out;
}

// The movie as a reader sees it; an empty signature when it cannot be written or read.
inline File Out(SWF_Movie* movie, int compression = 9)
{
    // A failed read can leave some fields filled. Only the cleared signature marks the failure, so
    // tests check the signature.
    File f;
    std::vector<uint8_t> bytes;
    if (!movie->Output(compression, bytes) || !ReadFile(bytes, f))
        f.signature.clear();
    return f;
}

} // namespace swftest

#endif // TAVU_TESTS_SWF_SWF_TEST_READER_H
