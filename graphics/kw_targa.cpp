// Targa reader and writer.
//
// The reader takes true-colour (16, 24, 32 bits), grey (8 bits) and
// colour-mapped (8 bits, 24-bit map) images, plain or run-length encoded.
// Plain pixel bytes are read without an end-of-file test: missing bytes read
// as 255. Bottom-up images (descriptor bit 0x20 clear) are read whole by the
// first row step and delivered last file row first.
#include "graphics/kw_targa.h"

#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filereplace.h"
#include "graphics/kw_image_input.h"

namespace {

// How the stored pixel bytes become samples: one grey byte, one map index, a 16-bit 5-5-5 word, or
// blue-green-red bytes with any fourth byte dropped.
enum PixelFormat {
    kGrey,
    kMapped,
    kRgb16,
    kRgb24
};

// pub comes first, so the KW_ImageSource pointer the callbacks receive can be cast back to the
// whole TargaSource.
struct TargaSource {
    KW_ImageSource pub;
    JSAMPARRAY colormap;         // 3 rows of 256, or null
    jvirt_sarray_ptr wholeImage; // bottom-up images only
    JDIMENSION currentRow;
    int bytesPerPixel;
    // The bytes of the last pixel read; they stay between calls because a run-length packet
    // repeats them.
    uint8_t pixel[4];
    int blockCount; // pixels left in the current RLE block
    int dupCount;   // copies left of the current pixel
    bool rle;
    PixelFormat format;
    int components;
    bool bottomUp;
    bool loaded;
};

void ReadPlainPixel(TargaSource* source)
{
    FILE* f = source->pub.input;
    for (int i = 0; i < source->bytesPerPixel; i++)
        source->pixel[i] = (uint8_t)getc(f);
}

// Packet header 0x83 sets dupCount 3: one pixel is read and the next three calls return it
// unchanged, four pixels in all. Header 0x02 sets blockCount 2, giving three pixels read one by
// one before the count drops below 0 and the next header is read. The zeroed blockCount makes the
// first call read a header.
void ReadRlePixel(j_compress_ptr cinfo, TargaSource* source)
{
    if (source->dupCount > 0) {
        source->dupCount--;
        return;
    }
    if (--source->blockCount < 0) {
        const int header = KW_ReadByteOrEof(cinfo, source->pub.input);
        if (header & 0x80) {
            source->dupCount = header & 0x7F;
            source->blockCount = 0;
        } else {
            source->blockCount = header & 0x7F;
        }
    }
    ReadPlainPixel(source);
}

// Spreads 0..31 over 0..255 with rounding: 31 gives 7920 / 31 = 255, 16 gives 4095 / 31 = 132.
inline JSAMPLE Expand5(unsigned v)
{
    return (JSAMPLE)((v * 255 + 15) / 31);
}

// Reads one file row of pixels into out (width x components samples).
void ReadRow(j_compress_ptr cinfo, TargaSource* source, JSAMPLE* out)
{
    const JDIMENSION width = cinfo->image_width;
    const uint8_t* p = source->pixel;
    for (JDIMENSION x = 0; x < width; x++) {
        if (source->rle) {
            ReadRlePixel(cinfo, source);
        } else if (feof(source->pub.input)) {
            // Past the end every byte reads as 255: the rest of the row
            // repeats the converted pixel of four 255 bytes.
            memset(source->pixel, 255, sizeof source->pixel);
        } else {
            ReadPlainPixel(source);
        }
        switch (source->format) {
        case kGrey:
            *out++ = p[0];
            break;
        case kMapped:
            *out++ = source->colormap[0][p[0]];
            *out++ = source->colormap[1][p[0]];
            *out++ = source->colormap[2][p[0]];
            break;
        case kRgb16: {
            // Little-endian word: red in bits 10-14, green 5-9, blue 0-4; bit 15 is ignored.
            const unsigned word = p[0] | (unsigned)p[1] << 8;
            *out++ = Expand5((word >> 10) & 31);
            *out++ = Expand5((word >> 5) & 31);
            *out++ = Expand5(word & 31);
            break;
        }
        // The file holds blue, green, red; the fourth byte of a 32-bit pixel is not used.
        case kRgb24:
            *out++ = p[2];
            *out++ = p[1];
            *out++ = p[0];
            break;
        }
    }
}

// A top-down image is read one file row per call straight into the buffer. A bottom-up one is read
// whole on the first call and then served in reverse, so a height of 3 delivers file rows 2, 1, 0
// and then answers 0.
JDIMENSION GetTargaRow(j_compress_ptr cinfo, KW_ImageSource* s)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(s);
    const JDIMENSION height = cinfo->image_height;
    if (!source->bottomUp) {
        ReadRow(cinfo, source, source->pub.buffer[0]);
        return 1;
    }
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    if (!source->loaded) {
        for (JDIMENSION row = 0; row < height; row++)
            ReadRow(cinfo, source,
                    (*cinfo->mem->access_virt_sarray)(common, source->wholeImage, row, 1, TRUE)[0]);
        source->loaded = true;
        source->currentRow = 0;
    }
    if (source->currentRow >= height)
        return 0;
    const JDIMENSION fileRow = height - 1 - source->currentRow++;
    // Read-only access here, where filling the array above asked for writable rows.
    const JSAMPLE* in = (*cinfo->mem->access_virt_sarray)(common, source->wholeImage, fileRow, 1, FALSE)[0];
    memcpy(source->pub.buffer[0], in, (size_t)cinfo->image_width * source->components);
    return 1;
}

void FinishTarga(j_compress_ptr, KW_ImageSource*) {}

void StartTarga(j_compress_ptr cinfo, KW_ImageSource* s)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(s);
    FILE* f = source->pub.input;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);

    // The fixed 18-byte header; its 16-bit fields are little-endian, and the origin bytes 8-11 are
    // not used.
    uint8_t h[18];
    KW_ReadBytesOrEof(cinfo, f, h, sizeof h);
    const int idLength = h[0];
    const int mapType = h[1];
    const int imageType = h[2];
    const int mapFirst = h[3] | h[4] << 8;
    const int mapLength = h[5] | h[6] << 8;
    const int mapBits = h[7];
    const JDIMENSION width = h[12] | (JDIMENSION)h[13] << 8;
    const JDIMENSION height = h[14] | (JDIMENSION)h[15] << 8;
    int bits = h[16];
    const int descriptor = h[17];
    // 15-bit pixels are stored in two bytes and read as 5-5-5 like 16-bit ones.
    if (bits == 15)
        bits = 16;

    source->bytesPerPixel = bits / 8;
    // Accepted pixel sizes are 8, 16, 24 and 32 bits, map type 0 or 1, and the descriptor's two
    // top bits clear.
    if (mapType > 1 || source->bytesPerPixel < 1 || source->bytesPerPixel > 4 || (bits & 7) != 0 ||
        (descriptor & 0xC0) != 0)
        ERREXIT(cinfo, KW_IMGMSG_TGA_PARAMS);
    source->bottomUp = (descriptor & 0x20) == 0;

    int kind = imageType;
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3: type 10 sets rle and is read as
    // kind 2. Any other type ends in the default case.
    if (imageType > 8) {
        source->rle = true;
        kind = imageType - 8;
    }
    switch (kind) {
    case 2:
        if (source->bytesPerPixel == 2)
            source->format = kRgb16;
        else if (source->bytesPerPixel == 3 || source->bytesPerPixel == 4)
            source->format = kRgb24;
        else
            ERREXIT(cinfo, KW_IMGMSG_TGA_PARAMS);
        source->components = 3;
        cinfo->in_color_space = JCS_RGB;
        TRACEMS2(cinfo, 1, KW_IMGMSG_TGA_RGB, (int)width, (int)height);
        break;
    case 3:
        if (source->bytesPerPixel != 1)
            ERREXIT(cinfo, KW_IMGMSG_TGA_PARAMS);
        source->format = kGrey;
        source->components = 1;
        cinfo->in_color_space = JCS_GRAYSCALE;
        TRACEMS2(cinfo, 1, KW_IMGMSG_TGA_GRAY, (int)width, (int)height);
        break;
    case 1:
        if (source->bytesPerPixel != 1 || mapType != 1)
            ERREXIT(cinfo, KW_IMGMSG_TGA_PARAMS);
        source->format = kMapped;
        source->components = 3;
        cinfo->in_color_space = JCS_RGB;
        TRACEMS2(cinfo, 1, KW_IMGMSG_TGA_MAPPED, (int)width, (int)height);
        break;
    default:
        ERREXIT(cinfo, KW_IMGMSG_TGA_PARAMS);
    }
    if (!KW_ImageSizeAcceptable(width, height))
        ERREXIT(cinfo, KW_IMGMSG_BAD_SIZE);

    // The whole-image array is requested only for bottom-up images, with one row of width ×
    // components samples per file row.
    if (source->bottomUp)
        source->wholeImage = (*cinfo->mem->request_virt_sarray)(
            common, JPOOL_IMAGE, FALSE, width * (JDIMENSION)source->components, height, 1);

    // The image ID field is skipped.
    for (int i = 0; i < idLength; i++)
        KW_ReadByteOrEof(cinfo, f);

    // The map is zeroed first, so an index past mapLength gives black: with 16 entries, index 200
    // reads as 0, 0, 0. A map given with a grey or true-colour image is read past and not used.
    if (mapLength > 0) {
        if (mapLength > 256 || mapFirst != 0 || mapBits != 24)
            ERREXIT(cinfo, KW_IMGMSG_TGA_COLORMAP);
        source->colormap = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, 256, 3);
        for (int c = 0; c < 3; c++)
            memset(source->colormap[c], 0, 256);
        for (int i = 0; i < mapLength; i++) {
            uint8_t bgr[3];
            KW_ReadBytesOrEof(cinfo, f, bgr, 3);
            source->colormap[0][i] = bgr[2];
            source->colormap[1][i] = bgr[1];
            source->colormap[2][i] = bgr[0];
        }
    } else if (mapType != 0) {
        ERREXIT(cinfo, KW_IMGMSG_TGA_PARAMS);
    }

    // A single row buffer: each getRows call delivers one row.
    source->pub.buffer =
        (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, width * (JDIMENSION)source->components, 1);
    source->pub.rowsPerCall = 1;
    cinfo->input_components = source->components;
    cinfo->data_precision = 8;
    // Set last; ReadRow takes the row width from cinfo->image_width, so no row can be read before
    // start has run.
    cinfo->image_width = width;
    cinfo->image_height = height;
}

} // namespace

KW_ImageSource* KW_CreateTargaSource(j_compress_ptr cinfo)
{
    TargaSource* source = static_cast<TargaSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(TargaSource)));
    // Zeroing leaves rle, loaded, the packet counts and the map pointer cleared until StartTarga
    // fills them.
    memset(source, 0, sizeof *source);
    source->pub.start = StartTarga;
    source->pub.getRows = GetTargaRow;
    source->pub.finish = FinishTarga;
    return &source->pub;
}

namespace {

// Whether the source can be written: 32-bit, and sides that the header's
// 16-bit sizes can describe.
bool TargaWritable(const KW_BitmapInfo* source)
{
    return KW_Is32BitImage(source) && source->width <= 0xFFFF && source->height <= 0xFFFF;
}

} // namespace

bool KW_WriteTargaFile(const char* path, const KW_BitmapInfo* source)
{
    if (!path || !TargaWritable(source))
        return false;
    // The file at path is written through KW_ReplaceFile, which is given the stream writer below.
    return KW_ReplaceFile(path, [&](FILE* f) { return KW_WriteTargaStream(f, source); });
}

bool KW_WriteTargaStream(FILE* f, const KW_BitmapInfo* source)
{
    if (!f || !TargaWritable(source))
        return false;

    uint8_t header[18];
    memset(header, 0, sizeof header);
    // Type 2 uncompressed true colour, no ID and no map; 640 × 480 stores bytes 0x80, 0x02 and
    // 0xE0, 0x01 as the sizes.
    header[2] = 2;
    header[12] = (uint8_t)source->width;
    header[13] = (uint8_t)(source->width >> 8);
    header[14] = (uint8_t)source->height;
    header[15] = (uint8_t)(source->height >> 8);
    header[16] = 32;
    // Descriptor 0x20 marks the image top-down, so rows are written in order from y = 0.
    header[17] = 0x20;
    bool ok = fwrite(header, 1, sizeof header, f) == sizeof header;

    const size_t rowBytes = (size_t)source->width * 4;
    uint8_t* row = static_cast<uint8_t*>(malloc(rowBytes));
    if (!row)
        ok = false;
    for (int y = 0; ok && y < source->height; y++) {
        const uint8_t* in = source->bits + (intptr_t)y * source->bytesPerRow;
        uint8_t* out = row;
        // The first and third bytes of each pixel trade places and the fourth is kept; the
        // reader's kRgb24 case swaps them back.
        for (int x = 0; x < source->width; x++, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        ok = fwrite(row, 1, rowBytes, f) == rowBytes;
    }
    free(row);
    // True only when the header, every row and the flush all succeeded; a failed row allocation
    // writes no rows and answers false.
    return fflush(f) == 0 && !ferror(f) && ok;
}
