/*
 * Turns JPEG and PNG files into shared bitmap records and writes those records as SWF definition
 * tags. For JPEG input, ParseJpeg walks the marker segments only as far as the frame header to
 * learn the size, and the whole stream is kept unchanged. PNG input is decoded by libpng's
 * simplified API to RGBA, converted in place to premultiplied ARGB, and zlib-compressed at level
 * 9. Each constructor returns a new SWF_Bitmap that holds a shared SWF_BitmapData, or returns null
 * and leaves the reason in SWF_LastError. WriteDefinition later emits that data under whatever id
 * a movie assigns.
 */
#include "swf/swf_bitmap.h"

#include "swf/swf_error.h"
#include "swf/swf_internal.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <new>
#include <string>

namespace {

// The limit applies to width*height*4 and is checked before the pixel buffer exists: 16384x16384
// needs exactly 2^30 bytes and still passes, while 16385x16384 is refused.
const uint64_t kMaxLosslessBytes = uint64_t(1) << 30; // decoded ARGB larger than 1 GiB is refused

// The caller must make sure both bytes are in range; for example, 0x01 0x2C gives 300.
unsigned Be16(const uint8_t* p)
{
    return (unsigned(p[0]) << 8) | p[1];
}

// Finds the frame header of a JPEG stream: its size and component count.
bool ParseJpeg(const uint8_t* data, size_t size, int& width, int& height, std::string& error)
{
    // A JPEG stream must start with the SOI marker FF D8, and four bytes is the least that can
    // hold SOI plus the start of one more marker.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        error = "not a JPEG file";
        return false;
    }
    // Scanning starts right after SOI. Each pass of the loop handles one marker and first skips
    // any 0xFF fill bytes in front of the marker code.
    size_t pos = 2;
    for (;;) {
        if (pos >= size || data[pos] != 0xFF) {
            error = "damaged JPEG file (no frame header)";
            return false;
        }
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size) {
            error = "truncated JPEG file";
            return false;
        }
        unsigned marker = data[pos++];
        // Restart markers and TEM stand alone with no length field, so scanning goes on right
        // after their code byte.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        // Reaching EOI, start of scan or a second SOI before any frame header means the size
        // cannot be known.
        if (marker == 0xD9 || marker == 0xDA || marker == 0xD8) {
            error = "damaged JPEG file (no frame header)";
            return false;
        }
        if (pos + 2 > size) {
            error = "truncated JPEG file";
            return false;
        }
        // The segment length counts its own two bytes but not the marker, so pos + length is the
        // next marker; for example, a length of 16 read at pos 4 moves the scan to 20.
        unsigned length = Be16(data + pos);
        if (length < 2 || pos + length > size) {
            error = "truncated JPEG file";
            return false;
        }
        // SOF markers are C0..CF except C4 (DHT), C8 and CC (DAC). Of these, only C0 baseline, C1
        // extended sequential and C2 progressive are accepted.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) {
                error = "unsupported JPEG coding (only baseline and progressive JPEG can be shown)";
                return false;
            }
            if (length < 8) {
                error = "damaged JPEG frame header";
                return false;
            }
            // The fields after the length are the precision byte, then 16-bit height, 16-bit width
            // and the component count. A length of at least 8 guarantees these six bytes lie
            // inside the segment.
            int precision = data[pos + 2];
            height = static_cast<int>(Be16(data + pos + 3));
            width = static_cast<int>(Be16(data + pos + 5));
            int components = data[pos + 7];
            if (precision != 8) {
                error = "unsupported JPEG sample precision (only 8 bits)";
                return false;
            }
            if (components != 1 && components != 3) {
                error = "unsupported JPEG colour (only grey or YCbCr)";
                return false;
            }
            if (width == 0 || height == 0) {
                error = "JPEG image without a size";
                return false;
            }
            return true;
        }
        // Every other segment (APPn, DQT, DHT, comments) is skipped whole.
        pos += length;
    }
}

} // namespace

SWF_Bitmap::SWF_Bitmap(std::shared_ptr<SWF_BitmapData> data) : fData(std::move(data)) {}

SWF_Bitmap::~SWF_Bitmap() = default;

int SWF_Bitmap::Width() const
{
    return fData->width;
}

int SWF_Bitmap::Height() const
{
    return fData->height;
}

bool SWF_Bitmap::IsLossless() const
{
    return fData->lossless;
}

SWF_Bitmap* SWF_Bitmap::FromJpegData(const uint8_t* data, size_t size)
{
    // Only the frame header is examined and the scan data is never decoded; on success the full
    // byte range becomes the DefineBitsJPEG2 body.
    int width = 0, height = 0;
    std::string error;
    if (!data || !ParseJpeg(data, size, width, height, error)) {
        // With null data the parse never runs, so the message is chosen here instead of being
        // taken from error.
        SwfSetLastError(data ? error : "no JPEG data");
        return nullptr;
    }
    auto d = std::make_shared<SWF_BitmapData>();
    d->width = width;
    d->height = height;
    d->bytes.assign(data, data + size);
    return new SWF_Bitmap(d);
}

SWF_Bitmap* SWF_Bitmap::FromJpegFile(const char* path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SwfReadWholeFile(path, bytes, error)) {
        SwfSetLastError(error);
        return nullptr;
    }
    SWF_Bitmap* bitmap = FromJpegData(bytes.data(), bytes.size());
    // FromJpegData has already stored a message without the file name; it is read back and the
    // path is put in front of it.
    if (!bitmap)
        SwfSetLastError(std::string(path) + ": " + std::string(SWF_LastError()));
    return bitmap;
}

SWF_Bitmap* SWF_Bitmap::FromPngFile(const char* path)
{
    if (!path || !*path) {
        SwfSetLastError("no file name");
        return nullptr;
    }
    png_image image;
    // The simplified libpng API needs a zeroed png_image with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        SwfSetLastError(std::string(path) + ": " + image.message);
        png_image_free(&image);
        return nullptr;
    }
    // The size limits are checked from the PNG header alone, before any pixel memory is allocated.
    // 65535 is the largest value the 16-bit width and height fields of the tag can hold.
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535 ||
        uint64_t(image.width) * image.height * 4 > kMaxLosslessBytes) {
        SwfSetLastError(std::string(path) + ": the image is too large for an SWF bitmap");
        png_image_free(&image);
        return nullptr;
    }
    // Requesting RGBA makes libpng convert any PNG colour type and bit depth to 8-bit RGBA, so
    // every pixel takes exactly four bytes.
    image.format = PNG_FORMAT_RGBA;
    auto d = std::make_shared<SWF_BitmapData>();
    try {
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        // A row stride of 0 lets libpng use packed, top-down rows with no padding, which matches
        // the buffer size from PNG_IMAGE_SIZE.
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            SwfSetLastError(std::string(path) + ": " + image.message);
            png_image_free(&image);
            return nullptr;
        }
        // RGBA to premultiplied ARGB.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Each colour is scaled by alpha with rounding, and alpha moves to the first byte. For
            // example, r = 200 and a = 128 give (25600 + 127) / 255 = 100.
            unsigned r = pixels[i], g = pixels[i + 1], b = pixels[i + 2], a = pixels[i + 3];
            pixels[i] = static_cast<uint8_t>(a);
            pixels[i + 1] = static_cast<uint8_t>((r * a + 127) / 255);
            pixels[i + 2] = static_cast<uint8_t>((g * a + 127) / 255);
            pixels[i + 3] = static_cast<uint8_t>((b * a + 127) / 255);
        }
        // compressBound gives the worst-case output size, so compress2 cannot run out of room; the
        // buffer is trimmed to the real size afterwards.
        uLongf packed = compressBound(static_cast<uLong>(pixels.size()));
        d->bytes.resize(packed);
        if (compress2(d->bytes.data(), &packed, pixels.data(), static_cast<uLong>(pixels.size()), 9) !=
            Z_OK) {
            SwfSetLastError(std::string(path) + ": cannot compress the bitmap");
            return nullptr;
        }
        d->bytes.resize(packed);
        d->bytes.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        SwfSetLastError(std::string(path) + ": not enough memory for the bitmap");
        return nullptr;
    }
    d->lossless = true;
    d->width = static_cast<int>(image.width);
    d->height = static_cast<int>(image.height);
    return new SWF_Bitmap(d);
}

// The method emits exactly one tag. A JPEG body is the id followed by the JPEG stream; a lossless
// body also carries format 5, the width and the height before the zlib data.
bool SWF_BitmapData::WriteDefinition(SWF_DefineContext& context, uint16_t id, SWF_Bytes& out) const
{
    SWF_Bytes head;
    head.U16(id);
    if (lossless) {
        head.U8(5); // 32-bit premultiplied ARGB
        head.U16(static_cast<unsigned>(width));
        head.U16(static_cast<unsigned>(height));
    }
    size_t size = head.Size() + bytes.size();
    // The long header stores the body length in 32 bits, and this limit keeps that length within
    // 31 bits.
    if (size > 0x7FFFFFFFu) {
        context.error = "bitmap is too large for one tag";
        return false;
    }
    // Header and body are appended separately so that a large bitmap is copied once.
    int code = lossless ? kSwfTagDefineBitsLossless2 : kSwfTagDefineBitsJPEG2;
    // The long form is always used: the low six bits are set to 0x3F, followed by a 32-bit length.
    // For example, DefineBitsLossless2 (36) gives 36 << 6 | 63 = 2367.
    out.U16(static_cast<unsigned>((code << 6) | 0x3F));
    out.U32(static_cast<uint32_t>(size));
    out.Append(head);
    out.Append(bytes.data(), bytes.size());
    return true;
}
