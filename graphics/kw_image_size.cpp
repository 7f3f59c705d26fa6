#include "graphics/kw_image_size.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/kw_namedfile.h"
#include "foundation/kw_path.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_image_input.h"

namespace {

// The pixel buffers of images from 1 MiB on are backed by whole 2 MiB pages
// (KW_BaseImage), one more where a buffer does not start on one; and each
// reader keeps buffers of a few rows and tables of its own besides the
// image.
const int64_t kPixelPage = 2 << 20;
const int64_t kPagedFrom = 1 << 20;
const int64_t kReaderTables = 1 << 20;
const int64_t kReaderRowBytes = 128; // per pixel of a row

// What a reader delivers, and the whole-image buffer it keeps while it
// decodes.
struct HeaderSize {
    int64_t width = 0;
    int64_t height = 0;
    int64_t wholeImage = 0;
};

enum class Header {
    kSize,    // the size is known
    kRefused, // the reader refuses the file before it allocates anything
    kUnknown  // the header says no size that is known here
};

bool ReadBytes(FILE* f, uint8_t* out, size_t n)
{
    return std::fread(out, 1, n, f) == n;
}

int64_t Be16(const uint8_t* p)
{
    return (int64_t)p[0] << 8 | p[1];
}

int64_t Be32(const uint8_t* p)
{
    return (int64_t)p[0] << 24 | (int64_t)p[1] << 16 | (int64_t)p[2] << 8 | p[3];
}

int64_t Le16(const uint8_t* p)
{
    return (int64_t)p[1] << 8 | p[0];
}

int64_t Le32(const uint8_t* p)
{
    return (int64_t)p[3] << 24 | (int64_t)p[2] << 16 | (int64_t)p[1] << 8 | p[0];
}

int64_t RoundUp(int64_t n, int64_t step)
{
    return (n + step - 1) / step * step;
}

Header ReadPngHeader(FILE* f, HeaderSize* size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature, then the IHDR chunk, which comes first.
    uint8_t h[24];
    if (!ReadBytes(f, h, sizeof h) || std::memcmp(h, kSignature, 8) != 0 ||
        std::memcmp(h + 12, "IHDR", 4) != 0)
        return Header::kRefused;
    size->width = Be32(h + 16);
    size->height = Be32(h + 20);
    // The reader's table of row addresses.
    size->wholeImage = size->height * (int64_t)sizeof(void*);
    return Header::kSize;
}

// The coefficients a JPEG decoder keeps for the whole image when the file
// has more than one scan: 64 of 2 bytes for every block of 8 x 8 samples of
// each component, in whole units of its sampling factors, and a quarter
// more for the tables it keeps by them and the pools they are taken from.
int64_t JpegCoefficientBytes(int64_t width, int64_t height, int count, const int* h, const int* v)
{
    int hMax = 1, vMax = 1;
    for (int i = 0; i < count; i++) {
        hMax = h[i] > hMax ? h[i] : hMax;
        vMax = v[i] > vMax ? v[i] : vMax;
    }
    int64_t bytes = 0;
    for (int i = 0; i < count; i++) {
        const int64_t across = RoundUp((width * h[i] + 8 * hMax - 1) / (8 * hMax), h[i]);
        const int64_t down = RoundUp((height * v[i] + 8 * vMax - 1) / (8 * vMax), v[i]);
        bytes += across * down * 64 * 2;
    }
    return bytes + bytes / 4;
}

Header ReadJpegHeader(FILE* f, HeaderSize* size)
{
    uint8_t soi[2];
    if (!ReadBytes(f, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8)
        return Header::kRefused;
    bool frame = false;
    bool progressive = false;
    int components = 0;
    int h[4] = {1, 1, 1, 1}, v[4] = {1, 1, 1, 1};
    for (;;) {
        // The next marker: bytes other than 0xFF are skipped, as the decoder
        // skips them, and so are fill bytes.
        int c = std::fgetc(f);
        while (c != EOF && c != 0xFF)
            c = std::fgetc(f);
        while (c == 0xFF)
            c = std::fgetc(f);
        if (c == EOF || c == 0xD9)
            return Header::kRefused; // no frame and scan: no image
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD7))
            continue; // markers without a segment
        if (c == 0xD8)
            return Header::kUnknown;
        uint8_t length[2];
        if (!ReadBytes(f, length, 2) || Be16(length) < 2)
            return Header::kRefused;
        const int64_t payload = Be16(length) - 2;
        const bool sof = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
        if (sof && !frame) {
            uint8_t s[6 + 3 * 255];
            if (payload < 6 || payload > (int64_t)sizeof s || !ReadBytes(f, s, (size_t)payload))
                return Header::kRefused;
            size->height = Be16(s + 1);
            size->width = Be16(s + 3);
            components = s[5];
            if (components < 1 || components > 4 || payload < 6 + 3 * components)
                return Header::kUnknown;
            for (int i = 0; i < components; i++) {
                h[i] = s[6 + 3 * i + 1] >> 4;
                v[i] = s[6 + 3 * i + 1] & 15;
                if (h[i] < 1 || h[i] > 4 || v[i] < 1 || v[i] > 4)
                    return Header::kRefused;
            }
            frame = true;
            progressive = c == 0xC2 || c == 0xC6 || c == 0xCA || c == 0xCE;
            continue;
        }
        if (c == 0xDA) {
            if (!frame)
                return Header::kRefused;
            // A first scan of fewer components than the frame has means more
            // scans to come: the coefficients are kept whole, as they are for
            // a progressive file.
            const int inScan = std::fgetc(f);
            if (inScan == EOF)
                return Header::kRefused;
            if (progressive || inScan < components)
                size->wholeImage = JpegCoefficientBytes(size->width, size->height, components, h, v);
            if (size->wholeImage > kKW_ImageMemoryLimit)
                size->wholeImage = kKW_ImageMemoryLimit;
            return Header::kSize;
        }
        if (std::fseek(f, (long)payload, SEEK_CUR) != 0)
            return Header::kRefused;
    }
}

Header ReadBmpHeader(FILE* f, HeaderSize* size)
{
    uint8_t h[30];
    if (!ReadBytes(f, h, sizeof h) || h[0] != 'B' || h[1] != 'M')
        return Header::kRefused;
    const int64_t headerSize = Le32(h + 14);
    int64_t bits = 0;
    if (headerSize == 12) {
        size->width = Le16(h + 18);
        size->height = Le16(h + 20);
        bits = Le16(h + 24);
    } else if (headerSize == 40 || headerSize == 64) {
        size->width = (int32_t)Le32(h + 18);
        size->height = (int32_t)Le32(h + 22);
        bits = Le16(h + 28);
    } else {
        return Header::kRefused;
    }
    if (bits != 8 && bits != 24)
        return Header::kRefused;
    // The rows are stored bottom-up: the reader keeps them all.
    const int64_t rowWidth = ((bits == 24 ? size->width * 3 : size->width) + 3) & ~int64_t(3);
    size->wholeImage = rowWidth * size->height;
    return Header::kSize;
}

Header ReadGifHeader(FILE* f, HeaderSize* size)
{
    uint8_t h[13];
    if (!ReadBytes(f, h, sizeof h) || std::memcmp(h, "GIF", 3) != 0)
        return Header::kRefused;
    if (h[10] & 0x80)
        std::fseek(f, 3L * (2 << (h[10] & 7)), SEEK_CUR);
    // The first image, after the extensions; other bytes are skipped, as
    // the reader skips them.
    for (;;) {
        const int c = std::fgetc(f);
        if (c == EOF || c == ';')
            return Header::kRefused;
        if (c == '!') {
            if (std::fgetc(f) == EOF)
                return Header::kRefused;
            for (int n = std::fgetc(f); n != 0; n = std::fgetc(f)) {
                if (n == EOF || std::fseek(f, n, SEEK_CUR) != 0)
                    return Header::kRefused;
            }
            continue;
        }
        if (c == ',')
            break;
    }
    uint8_t d[9];
    if (!ReadBytes(f, d, sizeof d))
        return Header::kRefused;
    size->width = Le16(d + 4);
    size->height = Le16(d + 6);
    // An interlaced image's colour indexes are kept whole.
    if (d[8] & 0x40)
        size->wholeImage = size->width * size->height;
    return Header::kSize;
}

Header ReadTargaHeader(FILE* f, HeaderSize* size)
{
    uint8_t h[18];
    if (!ReadBytes(f, h, sizeof h))
        return Header::kRefused;
    const int mapType = h[1];
    int kind = h[2] > 8 ? h[2] - 8 : h[2];
    int bits = h[16] == 15 ? 16 : h[16];
    const int bytesPerPixel = bits / 8;
    if (mapType > 1 || bytesPerPixel < 1 || bytesPerPixel > 4 || (bits & 7) != 0 || (h[17] & 0xC0) != 0)
        return Header::kRefused;
    int components = 0;
    if (kind == 2 && bytesPerPixel >= 2)
        components = 3;
    else if (kind == 3 && bytesPerPixel == 1)
        components = 1;
    else if (kind == 1 && bytesPerPixel == 1 && mapType == 1)
        components = 3;
    else
        return Header::kRefused;
    size->width = Le16(h + 12);
    size->height = Le16(h + 14);
    // Bottom-up rows are kept whole.
    if ((h[17] & 0x20) == 0)
        size->wholeImage = size->width * size->height * components;
    return Header::kSize;
}

// Whether LoadImage has a reader of that type.
bool HasReader(const char* type)
{
    for (int i = 0; i < ImageCodecRegistry.moduleCount; i++) {
        const ImageCodecModule& m = ImageCodecRegistry.modules[i];
        for (int r = 0; r < m.readerCount; r++) {
            if (std::strcmp(m.readerTypes[r], type) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int64_t KW_ImageLoadBytes(const char* path)
{
    const KW_String type = KW_Path(path != nullptr ? path : "").MimeType();
    if (!HasReader(type.Text()))
        return 0;
    KW_NamedFile named = KW_OpenNamedFile(path, INT64_MAX);
    if (named.status != KW_NamedFileStatus::kOpened)
        return 0;
    FILE* f = named.file.get();
    HeaderSize size;
    Header header = Header::kUnknown;
    if (type == "image/png")
        header = ReadPngHeader(f, &size);
    else if (type == "image/jpeg")
        header = ReadJpegHeader(f, &size);
    else if (type == "image/x-bmp")
        header = ReadBmpHeader(f, &size);
    else if (type == "image/gif")
        header = ReadGifHeader(f, &size);
    else if (type == "image/x-targa")
        header = ReadTargaHeader(f, &size);
    if (header == Header::kRefused)
        return 0;
    if (header == Header::kUnknown) {
        // The largest image any reader delivers, with the most a reader may
        // hold besides.
        size.width = kKW_MaxImagePixels;
        size.height = 1;
        size.wholeImage = kKW_ImageMemoryLimit;
    } else if (!KW_ImageSizeAcceptable(size.width, size.height)) {
        return 0;
    }
    int64_t pixels = size.width * size.height * 4;
    if (pixels >= kPagedFrom)
        pixels = RoundUp(pixels, kPixelPage) + kPixelPage;
    return pixels + size.wholeImage + size.width * kReaderRowBytes + kReaderTables;
}
