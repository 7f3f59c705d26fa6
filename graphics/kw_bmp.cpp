// BMP reader and writer.
//
// The reader takes uncompressed 8-bit colour-mapped and 24-bit files with a
// Windows header (40 or 64 bytes) or an OS/2 header (12 bytes). The first row
// step reads every row of the file into a whole-image buffer; the rows are
// then delivered from the top of the image (the file's last row) down.
#include "graphics/kw_bmp.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <jerror.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filereplace.h"
#include "graphics/kw_image_input.h"

namespace {

// Reader state behind the KW_ImageSource handed out by KW_CreateBmpSource. pub must stay the first
// member, because StartBmp and GetBmpRow cast that pointer back to the whole struct.
struct BmpSource {
    KW_ImageSource pub;
    JSAMPARRAY colormap; // 3 rows of 256: red, green, blue
    // Holds image_height rows of rowWidth bytes in file order. StartBmp requests it only when the
    // file was not found short, so it stays null whenever dataMissing is set.
    jvirt_sarray_ptr wholeImage;
    JDIMENSION sourceRow; // rows left to deliver; the next is sourceRow - 1
    JDIMENSION rowWidth;  // bytes per file row, padded to 4
    int bitsPerPixel;     // 8 or 24
    // Set once the first GetBmpRow call has read every row into wholeImage.
    bool loaded;
    bool dataMissing; // the file is shorter than its rows
};

// Little-endian reads: bytes 0x34, 0x12 give 0x1234 from Le16.
inline uint32_t Le16(const uint8_t* p)
{
    return p[0] | (uint32_t)p[1] << 8;
}
inline uint32_t Le32(const uint8_t* p)
{
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Delivers one RGB row per call into pub.buffer and returns 1, or 0 once all rows are out. The
// first call reads the whole pixel area, which a BMP stores bottom row first. Later calls walk
// sourceRow down, so with height 3 the calls deliver stored rows 2, 1, 0 and then return 0.
JDIMENSION GetBmpRow(j_compress_ptr cinfo, KW_ImageSource* s)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(s);
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    if (!source->loaded) {
        // Checked before wholeImage is touched, since it was never requested in this case.
        if (source->dataMissing)
            ERREXIT(cinfo, KW_IMGMSG_INPUT_EOF);
        for (JDIMENSION row = 0; row < cinfo->image_height; row++) {
            // Writable access (TRUE) to one row at a time; each file row goes to the buffer row of
            // the same index.
            JSAMPARRAY rows = (*cinfo->mem->access_virt_sarray)(common, source->wholeImage, row, 1, TRUE);
            KW_ReadBytesOrEof(cinfo, source->pub.input, rows[0], source->rowWidth);
        }
        source->loaded = true;
        source->sourceRow = cinfo->image_height;
    }
    if (source->sourceRow == 0)
        return 0;
    source->sourceRow--;
    const JSAMPLE* in =
        (*cinfo->mem->access_virt_sarray)(common, source->wholeImage, source->sourceRow, 1, FALSE)[0];
    JSAMPLE* out = source->pub.buffer[0];
    const JDIMENSION width = cinfo->image_width;
    // A 24-bit file stores each pixel as blue, green, red, so the bytes are swapped into RGB
    // order.
    if (source->bitsPerPixel == 24) {
        for (JDIMENSION x = 0; x < width; x++, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    } else {
        JSAMPARRAY map = source->colormap;
        // Colour-mapped rows hold one palette index per byte. Indices past the entries read from
        // the file find the zeroed, black part of the map.
        for (JDIMENSION x = 0; x < width; x++, out += 3) {
            const int index = in[x];
            out[0] = map[0][index];
            out[1] = map[1][index];
            out[2] = map[2][index];
        }
    }
    return 1;
}

// Nothing to release: every buffer comes from the JPOOL_IMAGE pool.
void FinishBmp(j_compress_ptr, KW_ImageSource*) {}

// Parses the 14-byte file header, the info header and any colour map, then skips to the pixel
// data. It sizes the buffers and fills in the compressor's image fields, so it must run before the
// first GetBmpRow call.
void StartBmp(j_compress_ptr cinfo, KW_ImageSource* s)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(s);
    FILE* f = source->pub.input;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);

    uint8_t fileHeader[14];
    KW_ReadBytesOrEof(cinfo, f, fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        ERREXIT(cinfo, KW_IMGMSG_BMP_NOT);
    // Where the pixel data starts, counted from the first byte of the file.
    const int64_t dataOffset = Le32(fileHeader + 10);

    uint8_t header[64];
    // The info header starts with its own size, which decides the layout; the rest of the header
    // is read after those 4 bytes.
    KW_ReadBytesOrEof(cinfo, f, header, 4);
    const uint32_t headerSize = Le32(header);
    // The bounds keep the read of headerSize - 4 more bytes inside the 64-byte buffer.
    if (headerSize < 12 || headerSize > 64)
        ERREXIT(cinfo, KW_IMGMSG_BMP_HEADER);
    KW_ReadBytesOrEof(cinfo, f, header + 4, headerSize - 4);

    int64_t width = 0, height = 0;
    int bits = 0, mapEntrySize = 0;
    int64_t colorsUsed = 0;
    // OS/2 headers carry unsigned 16-bit dimensions and 3-byte colour-map entries.
    if (headerSize == 12) {
        width = Le16(header + 4);
        height = Le16(header + 6);
        const uint32_t planes = Le16(header + 8);
        bits = (int)Le16(header + 10);
        if (bits == 8) {
            mapEntrySize = 3;
            TRACEMS2(cinfo, 1, KW_IMGMSG_BMP_OS2_8, (int)width, (int)height);
        } else if (bits == 24) {
            TRACEMS2(cinfo, 1, KW_IMGMSG_BMP_OS2_24, (int)width, (int)height);
        } else {
            ERREXIT(cinfo, KW_IMGMSG_BMP_DEPTH);
        }
        if (planes != 1)
            ERREXIT(cinfo, KW_IMGMSG_BMP_PLANES);
    } else if (headerSize == 40 || headerSize == 64) {
        // Windows headers carry signed 32-bit dimensions, so a negative height stays negative for
        // the size check below.
        width = (int32_t)Le32(header + 4);
        height = (int32_t)Le32(header + 8);
        const uint32_t planes = Le16(header + 12);
        bits = (int)Le16(header + 14);
        const uint32_t compression = Le32(header + 16);
        // BMP resolutions are in pixels per metre; dividing by 100 gives per centimetre, e.g. 3780
        // becomes 37, capped at 65535 for the 16-bit density fields.
        const int32_t xResolution = (int32_t)Le32(header + 24);
        const int32_t yResolution = (int32_t)Le32(header + 28);
        // Zero or a negative value here is turned into the full 256 entries below.
        colorsUsed = (int32_t)Le32(header + 32);
        if (bits == 8) {
            // Windows map entries take 4 bytes, of which only the first three are used.
            mapEntrySize = 4;
            TRACEMS2(cinfo, 1, KW_IMGMSG_BMP_8, (int)width, (int)height);
        } else if (bits == 24) {
            TRACEMS2(cinfo, 1, KW_IMGMSG_BMP_24, (int)width, (int)height);
        } else {
            ERREXIT(cinfo, KW_IMGMSG_BMP_DEPTH);
        }
        if (planes != 1)
            ERREXIT(cinfo, KW_IMGMSG_BMP_PLANES);
        if (compression != 0)
            ERREXIT(cinfo, KW_IMGMSG_BMP_COMPRESSED);
        if (xResolution > 0 && yResolution > 0) {
            // Dots per centimetre; recorded, not used.
            cinfo->density_unit = 2;
            cinfo->X_density = (UINT16)(xResolution / 100 > 65535 ? 65535 : xResolution / 100);
            cinfo->Y_density = (UINT16)(yResolution / 100 > 65535 ? 65535 : yResolution / 100);
        }
    } else {
        ERREXIT(cinfo, KW_IMGMSG_BMP_HEADER);
    }
    // Top-down files (negative height) and empty or huge images are refused.
    if (!KW_ImageSizeAcceptable(width, height))
        ERREXIT(cinfo, KW_IMGMSG_BAD_SIZE);

    int64_t mapSize = 0;
    if (mapEntrySize > 0) {
        if (colorsUsed <= 0)
            colorsUsed = 256;
        // More than 256 entries would overrun the 256-column map.
        if (colorsUsed > 256)
            ERREXIT(cinfo, KW_IMGMSG_BMP_COLORMAP);
        // Zeroed first so palette indices beyond colorsUsed read as black.
        source->colormap = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, 256, 3);
        for (int c = 0; c < 3; c++)
            memset(source->colormap[c], 0, 256);
        for (int i = 0; i < colorsUsed; i++) {
            uint8_t entry[4];
            KW_ReadBytesOrEof(cinfo, f, entry, (size_t)mapEntrySize);
            // Entries are stored blue, green, red; they land in map rows 2, 1, 0 so the rows read
            // red, green, blue.
            source->colormap[2][i] = entry[0];
            source->colormap[1][i] = entry[1];
            source->colormap[0][i] = entry[2];
        }
        mapSize = colorsUsed * mapEntrySize;
    }

    // Counts the bytes between the end of the map and the pixel data. A common 8-bit file has
    // dataOffset 1078, header 40 and a map of 256 * 4 = 1024, giving 1078 - 14 - 40 - 1024 = 0. A
    // negative gap means the data would start inside what has already been read.
    int64_t gap = dataOffset - 14 - (int64_t)headerSize - mapSize;
    if (gap < 0)
        ERREXIT(cinfo, KW_IMGMSG_BMP_HEADER);
    while (gap-- > 0)
        KW_ReadByteOrEof(cinfo, f);

    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, rounded to 16;
    // 5 pixels at 8 bits take 5, rounded to 8.
    const int64_t rowWidth = ((bits == 24 ? width * 3 : width) + 3) & ~int64_t(3);
    source->rowWidth = (JDIMENSION)rowWidth;
    source->bitsPerPixel = bits;

    // A file too short for its rows fails at the first row step, before the
    // whole-image buffer is taken.
    struct stat st;
    // The length check runs only on regular files whose position is known; pipes and other streams
    // skip it. Width 5 at 24 bits and height 10 need 160 bytes after the current position.
    const long position = ftell(f);
    if (position >= 0 && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
        (int64_t)st.st_size - position < rowWidth * height) {
        source->dataMissing = true;
    } else {
        // Requested here rather than in GetBmpRow, because a libjpeg virtual array must be
        // requested before the memory manager realizes the arrays.
        source->wholeImage = (*cinfo->mem->request_virt_sarray)(common, JPOOL_IMAGE, FALSE,
                                                                (JDIMENSION)rowWidth, (JDIMENSION)height, 1);
    }

    // One output row of width * 3 samples, refilled by every GetBmpRow call.
    source->pub.buffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, (JDIMENSION)(width * 3), 1);
    source->pub.rowsPerCall = 1;
    cinfo->in_color_space = JCS_RGB;
    cinfo->input_components = 3;
    cinfo->data_precision = 8;
    cinfo->image_width = (JDIMENSION)width;
    cinfo->image_height = (JDIMENSION)height;
}

} // namespace

// Allocates the reader from the image pool and zeroes it, so loaded and dataMissing start false
// and colormap and wholeImage start null. It then hooks up the start, row and finish steps.
KW_ImageSource* KW_CreateBmpSource(j_compress_ptr cinfo)
{
    BmpSource* source = static_cast<BmpSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(BmpSource)));
    memset(source, 0, sizeof *source);
    source->pub.start = StartBmp;
    source->pub.getRows = GetBmpRow;
    source->pub.finish = FinishBmp;
    return &source->pub;
}

namespace {

// The bytes of a row and of the whole file; false when the source is not
// 32-bit or the file would not fit the format's 32-bit size fields.
bool BmpSizes(const KW_BitmapInfo* source, int64_t* rowSize, int64_t* fileSize)
{
    // 54 is the 14-byte file header plus the 40-byte info header. Width 5 gives rowSize 16 and,
    // with height 10, fileSize 54 + 160 = 214.
    if (!KW_Is32BitImage(source))
        return false;
    *rowSize = ((int64_t)source->width * 3 + 3) & ~int64_t(3);
    *fileSize = 54 + *rowSize * source->height;
    return *fileSize <= 0xFFFFFFFFLL;
}

} // namespace

bool KW_WriteBmpFile(const char* path, const KW_BitmapInfo* source)
{
    int64_t rowSize = 0, fileSize = 0;
    // The sizes are checked here only to refuse early; KW_WriteBmpStream computes them again.
    if (!path || !BmpSizes(source, &rowSize, &fileSize))
        return false;
    return KW_ReplaceFile(path, [&](FILE* f) { return KW_WriteBmpStream(f, source); });
}

bool KW_WriteBmpStream(FILE* f, const KW_BitmapInfo* source)
{
    int64_t rowSize = 0, fileSize = 0;
    if (!f || !BmpSizes(source, &rowSize, &fileSize))
        return false;
    const int64_t width = source->width;
    const int64_t height = source->height;

    uint8_t header[54];
    // Zeroed so the compression, image size, resolution and colour-count fields all stay 0.
    memset(header, 0, sizeof header);
    auto put16 = [&](int at, uint32_t v) {
        header[at] = (uint8_t)v;
        header[at + 1] = (uint8_t)(v >> 8);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    header[0] = 'B';
    header[1] = 'M';
    // Offsets 2 and 10 belong to the file header (total size, pixel-data offset). From 14 on is
    // the 40-byte info header: its size, width, height, planes and bit depth. A positive height
    // marks the rows as stored bottom-up.
    put32(2, (uint32_t)fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)width);
    put32(22, (uint32_t)height);
    put16(26, 1);
    put16(28, 24);
    bool ok = fwrite(header, 1, sizeof header, f) == sizeof header;

    // calloc leaves the padding bytes at the end of the row zero. The pixel loop never writes
    // them, so they stay zero for every row.
    uint8_t* row = static_cast<uint8_t*>(calloc(1, (size_t)rowSize));
    if (!row)
        ok = false;
    // Last source row first, matching the positive height; the loop stops at the first failed
    // write.
    for (int64_t y = height - 1; ok && y >= 0; y--) {
        const uint8_t* in = source->bits + y * source->bytesPerRow;
        uint8_t* out = row;
        // The first three bytes of each 4-byte source pixel are written in reverse order and the
        // fourth is dropped.
        for (int64_t x = 0; x < width; x++, in += 4, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        ok = fwrite(row, 1, (size_t)rowSize, f) == (size_t)rowSize;
    }
    free(row);
    // The stream is flushed even after a failure. Success needs every write, the flush and a clear
    // error flag.
    return fflush(f) == 0 && !ferror(f) && ok;
}
