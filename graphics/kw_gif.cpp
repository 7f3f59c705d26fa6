// GIF reader: the first image of the file, decoded with the variable-length
// LZW of the GIF format (codes least significant bit first). Extensions,
// transparency and animation are skipped; every pixel shows its colour-map
// colour. Interlaced images are decoded whole first and then delivered in
// display order.
#include <cstring>

#include <jerror.h>

#include "graphics/kw_image_input.h"

namespace {

// GIF codes are at most 12 bits wide, so the string table, its prefix and byte arrays and the
// symbol stack each have 4096 entries.
const int kMaxLzwBits = 12;
const int kLzwTableSize = 1 << kMaxLzwBits; // 4096

// pub comes first: the KW_ImageSource pointer handed out by KW_CreateGifSource is cast straight
// back to GifSource in StartGif and GetGifRow.
struct GifSource {
    KW_ImageSource pub;
    JSAMPARRAY colormap; // 3 rows of 256

    // Code buffer: the current data sub-block after the last 2 bytes of the
    // previous one (and a few spare bytes, so that a 3-byte fetch at the end
    // stays inside the buffer).
    uint8_t codeBuffer[256 + 2 + 2];
    // Starts at 2 with lastBit 0, so the first GetCode call must load a sub-block, copying bytes 0
    // and 1 of the zeroed buffer in front of it.
    int lastByte; // bytes valid in codeBuffer
    int lastBit;  // bits valid in codeBuffer
    // Index of the next unread bit in codeBuffer; codes are taken from the low bits of each byte
    // upward.
    int currentBit;
    // Set once the zero-length terminator was read; from then on GetCode answers the end code.
    bool outOfBlocks;

    int inputCodeSize;
    int clearCode;
    int endCode;
    int codeSize;
    // When maxCode reaches limitCode the code width grows by one bit, up to 12.
    int limitCode;
    int maxCode; // next free code
    // Makes the first LzwReadByte call act as if a clear code had been read.
    bool firstTime;
    bool ended; // the end code was seen: every later pixel is 0

    // firstCode is the first byte of the string decoded last and oldCode its code, the prefix of
    // the next table entry.
    int firstCode;
    int oldCode;
    // Entry n is the string of code head[n] followed by byte tail[n].
    uint16_t* head;       // kLzwTableSize entries
    uint8_t* tail;        // kLzwTableSize entries
    // The bytes of the current string after its first, pushed last byte first so that popping
    // yields them in order.
    uint8_t* symbolStack; // kLzwTableSize bytes
    uint8_t* stackPointer;

    bool interlaced;
    jvirt_sarray_ptr wholeImage;
    JDIMENSION currentRow;
    // Rows of wholeImage where the second, third and fourth interlace passes begin; the first pass
    // starts at 0.
    JDIMENSION pass2Offset;
    JDIMENSION pass3Offset;
    JDIMENSION pass4Offset;
    bool loaded;
};

// Reads one data sub-block (count byte, then the bytes) into buf; answers
// the count.
int GetDataBlock(j_compress_ptr cinfo, GifSource* source, uint8_t* buf)
{
    // A count of 0 is the terminator of a run of sub-blocks; no bytes follow it.
    const int count = KW_ReadByteOrEof(cinfo, source->pub.input);
    if (count > 0)
        KW_ReadBytesOrEof(cinfo, source->pub.input, buf, (size_t)count);
    return count;
}

void SkipDataBlocks(j_compress_ptr cinfo, GifSource* source)
{
    uint8_t buf[256];
    while (GetDataBlock(cinfo, source, buf) > 0) {}
}

void ReInitLzw(GifSource* source)
{
    // Example with inputCodeSize 8: codes are 9 bits, 256 is clear, 257 end, the first new entry
    // is 258 and the width grows at 512. Pending stack bytes are dropped.
    source->codeSize = source->inputCodeSize + 1;
    source->limitCode = source->clearCode << 1;
    source->maxCode = source->clearCode + 2;
    source->stackPointer = source->symbolStack;
}

void InitLzwCodeReader(GifSource* source)
{
    source->lastByte = 2;
    source->lastBit = 0;
    source->currentBit = 0;
    source->outOfBlocks = false;
    source->ended = false;
    source->clearCode = 1 << source->inputCodeSize;
    source->endCode = source->clearCode + 1;
    source->firstTime = true;
    ReInitLzw(source);
}

int GetCode(j_compress_ptr cinfo, GifSource* source)
{
    // Refills while fewer valid bits remain than the current width needs; the loop runs again when
    // a sub-block is too short.
    while (source->currentBit + source->codeSize > source->lastBit) {
        if (source->outOfBlocks) {
            WARNMS(cinfo, KW_IMGMSG_GIF_NOMOREDATA);
            return source->endCode;
        }
        // Keep the last 2 bytes in front of the next sub-block.
        source->codeBuffer[0] = source->codeBuffer[source->lastByte - 2];
        source->codeBuffer[1] = source->codeBuffer[source->lastByte - 1];
        const int count = GetDataBlock(cinfo, source, source->codeBuffer + 2);
        if (count == 0) {
            source->outOfBlocks = true;
            WARNMS(cinfo, KW_IMGMSG_GIF_NOMOREDATA);
            return source->endCode;
        }
        // The unread bits of the old buffer now sit in the two saved bytes, which end at bit 16.
        // Example: lastBit 2080 and currentBit 2075 leave 5 bits, so reading resumes at bit 11. At
        // the start, 0 - 0 + 16 points at the first new byte.
        source->currentBit = (source->currentBit - source->lastBit) + 16;
        source->lastByte = 2 + count;
        source->lastBit = source->lastByte * 8;
    }
    // Three bytes hold any code of up to 12 bits at any bit offset (7 + 12 < 24); the spare bytes
    // keep offset + 2 inside the buffer. Example: width 9 at bit 13 reads bytes 1 to 3, shifts by
    // 5 and masks with 0x1FF.
    const int offset = source->currentBit >> 3;
    uint32_t accumulator = source->codeBuffer[offset] | (uint32_t)source->codeBuffer[offset + 1] << 8 |
                           (uint32_t)source->codeBuffer[offset + 2] << 16;
    accumulator >>= source->currentBit & 7;
    source->currentBit += source->codeSize;
    return (int)(accumulator & ((1u << source->codeSize) - 1));
}

// The next colour-map index of the image.
int LzwReadByte(j_compress_ptr cinfo, GifSource* source)
{
    // After the end code every remaining pixel gets index 0.
    if (source->ended)
        return 0;
    int code;
    if (source->firstTime) {
        source->firstTime = false;
        code = source->clearCode;
    } else {
        // Bytes left over from a longer string are returned first, one per call, before another
        // code is read.
        if (source->stackPointer > source->symbolStack)
            return *--source->stackPointer;
        code = GetCode(cinfo, source);
    }

    // After a clear code further clears are skipped; the next code must be a literal, and anything
    // above the clear code, the end code included, is reported and read as 0.
    if (code == source->clearCode) {
        ReInitLzw(source);
        do {
            code = GetCode(cinfo, source);
        } while (code == source->clearCode);
        if (code > source->clearCode) {
            WARNMS(cinfo, KW_IMGMSG_GIF_BADCODE);
            code = 0;
        }
        source->firstCode = source->oldCode = code;
        return code & 0xFF;
    }

    if (code == source->endCode) {
        // The remaining sub-blocks are drained once, leaving the input after the image data.
        if (!source->outOfBlocks) {
            SkipDataBlocks(cinfo, source);
            source->outOfBlocks = true;
        }
        WARNMS(cinfo, KW_IMGMSG_GIF_ENDCODE);
        source->ended = true;
        return 0;
    }

    int incode = code;
    uint8_t* const stackEnd = source->symbolStack + kLzwTableSize;
    // A code equal to maxCode is the old code's string plus its own first byte; a larger one is
    // reported, decoded the same way, and leaves oldCode at 0.
    if (code >= source->maxCode) {
        // Not yet defined: the old code's string and its first byte.
        if (code > source->maxCode) {
            WARNMS(cinfo, KW_IMGMSG_GIF_BADCODE);
            incode = 0;
        }
        *source->stackPointer++ = (uint8_t)source->firstCode;
        code = source->oldCode;
    }
    // Walks the prefix chain down to a literal, pushing each entry's last byte; the limit stops a
    // runaway chain at the stack's end.
    while (code >= source->clearCode) {
        if (source->stackPointer >= stackEnd) {
            // Cannot happen with a consistent table; refuse to overrun.
            WARNMS(cinfo, KW_IMGMSG_GIF_BADCODE);
            break;
        }
        *source->stackPointer++ = source->tail[code];
        code = source->head[code];
    }
    // The literal reached is the string's first byte, returned now while the rest waits on the
    // stack.
    source->firstCode = code;

    // The new entry is the old string plus this string's first byte; once all 4096 codes exist
    // nothing is added. Example: at width 9, once maxCode becomes 512 codes are read with 10 bits.
    if (source->maxCode < kLzwTableSize) {
        source->head[source->maxCode] = (uint16_t)source->oldCode;
        source->tail[source->maxCode] = (uint8_t)source->firstCode;
        source->maxCode++;
        if (source->maxCode >= source->limitCode && source->codeSize < kMaxLzwBits) {
            source->codeSize++;
            source->limitCode <<= 1;
        }
    }
    source->oldCode = incode;
    return source->firstCode & 0xFF;
}

void PutRow(JSAMPARRAY map, const JSAMPLE* indexes, JSAMPLE* out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; x++, out += 3) {
        const int index = indexes[x];
        out[0] = map[0][index];
        out[1] = map[1][index];
        out[2] = map[2][index];
    }
}

JDIMENSION GetGifRow(j_compress_ptr cinfo, KW_ImageSource* s)
{
    GifSource* source = reinterpret_cast<GifSource*>(s);
    JSAMPARRAY map = source->colormap;
    JSAMPLE* out = source->pub.buffer[0];
    const JDIMENSION width = cinfo->image_width;
    if (!source->interlaced) {
        for (JDIMENSION x = 0; x < width; x++, out += 3) {
            const int index = LzwReadByte(cinfo, source);
            out[0] = map[0][index];
            out[1] = map[1][index];
            out[2] = map[2][index];
        }
        return 1;
    }

    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    const JDIMENSION height = cinfo->image_height;
    // The first call decodes the whole image in file order, one index byte per pixel; later calls
    // only look rows up.
    if (!source->loaded) {
        for (JDIMENSION row = 0; row < height; row++) {
            JSAMPLE* indexes = (*cinfo->mem->access_virt_sarray)(common, source->wholeImage, row, 1, TRUE)[0];
            for (JDIMENSION x = 0; x < width; x++)
                indexes[x] = (JSAMPLE)LzwReadByte(cinfo, source);
        }
        source->loaded = true;
        source->currentRow = 0;
        // Pass 1 holds rows 0, 8..., pass 2 rows 4, 12..., pass 3 rows 2, 6..., pass 4 the odd
        // rows. Example with height 10: pass 2 starts at 2, pass 3 at 3, pass 4 at 5.
        source->pass2Offset = (height + 7) / 8;
        source->pass3Offset = source->pass2Offset + (height + 3) / 8;
        source->pass4Offset = source->pass3Offset + (height + 1) / 4;
    }
    const JDIMENSION r = source->currentRow++;
    if (r >= height)
        return 0;
    JDIMENSION bufferRow;
    // Example with height 10: display row 4 is stored row 2, row 6 is 3 + 6 / 4 = 4, row 9 is 5 +
    // 9 / 2 = 9.
    if (r % 8 == 0)
        bufferRow = r / 8;
    else if (r % 8 == 4)
        bufferRow = source->pass2Offset + r / 8;
    else if (r % 4 == 2)
        bufferRow = source->pass3Offset + r / 4;
    else
        bufferRow = source->pass4Offset + r / 2;
    const JSAMPLE* indexes =
        (*cinfo->mem->access_virt_sarray)(common, source->wholeImage, bufferRow, 1, FALSE)[0];
    PutRow(map, indexes, source->pub.buffer[0], width);
    return 1;
}

// Nothing to release: every buffer of this reader comes from the image pool.
void FinishGif(j_compress_ptr, KW_ImageSource*) {}

void ReadColormap(j_compress_ptr cinfo, GifSource* source, int count)
{
    // The count is 2 << n from the low 3 flag bits, 2 to 256 entries, within the 256-entry map.
    for (int i = 0; i < count; i++) {
        uint8_t rgb[3];
        KW_ReadBytesOrEof(cinfo, source->pub.input, rgb, 3);
        source->colormap[0][i] = rgb[0];
        source->colormap[1][i] = rgb[1];
        source->colormap[2][i] = rgb[2];
    }
}

void StartGif(j_compress_ptr cinfo, KW_ImageSource* s)
{
    GifSource* source = reinterpret_cast<GifSource*>(s);
    FILE* f = source->pub.input;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);

    // The map starts black, so indexes beyond a short or absent colour table read 0, 0, 0.
    source->colormap = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, 256, 3);
    for (int c = 0; c < 3; c++)
        memset(source->colormap[c], 0, 256);

    uint8_t signature[6];
    if (fread(signature, 1, 6, f) != 6 || memcmp(signature, "GIF", 3) != 0)
        ERREXIT(cinfo, KW_IMGMSG_GIF_NOT);
    if (memcmp(signature + 3, "87a", 3) != 0 && memcmp(signature + 3, "89a", 3) != 0)
        TRACEMS3(cinfo, 1, KW_IMGMSG_GIF_VERSION, signature[3], signature[4], signature[5]);

    uint8_t screen[7];
    KW_ReadBytesOrEof(cinfo, f, screen, 7);
    const int aspect = screen[6];
    if (aspect != 0 && aspect != 49)
        TRACEMS(cinfo, 1, KW_IMGMSG_GIF_ASPECT);
    // Bit 7 of the screen flags marks a global colour table; a later local table overwrites its
    // entries.
    if (screen[4] & 0x80)
        ReadColormap(cinfo, source, 2 << (screen[4] & 7));

    // Scans blocks up to the first image descriptor (','): a trailer (';') first is fatal,
    // extensions ('!') are skipped with their sub-blocks, stray bytes are warned about and
    // skipped.
    for (;;) {
        const int c = KW_ReadByteOrEof(cinfo, f);
        if (c == ';')
            ERREXIT(cinfo, KW_IMGMSG_GIF_NOIMAGE);
        if (c == '!') {
            const int label = KW_ReadByteOrEof(cinfo, f);
            TRACEMS1(cinfo, 1, KW_IMGMSG_GIF_EXTENSION, label);
            SkipDataBlocks(cinfo, source);
            continue;
        }
        if (c != ',') {
            WARNMS1(cinfo, KW_IMGMSG_GIF_STRAY, c);
            continue;
        }
        break;
    }

    uint8_t descriptor[9];
    KW_ReadBytesOrEof(cinfo, f, descriptor, 9);
    // Little-endian 16-bit fields; the image's left and top (bytes 0 to 3) are not used.
    const JDIMENSION width = descriptor[4] | (JDIMENSION)descriptor[5] << 8;
    const JDIMENSION height = descriptor[6] | (JDIMENSION)descriptor[7] << 8;
    source->interlaced = (descriptor[8] & 0x40) != 0;
    if (descriptor[8] & 0x80)
        ReadColormap(cinfo, source, 2 << (descriptor[8] & 7));

    source->inputCodeSize = KW_ReadByteOrEof(cinfo, f);
    // The range keeps the clear code, end code and first entry (at most 2050) inside the 12-bit
    // table.
    if (source->inputCodeSize < 2 || source->inputCodeSize > 11)
        ERREXIT1(cinfo, KW_IMGMSG_GIF_CODESIZE, source->inputCodeSize);
    if (!KW_ImageSizeAcceptable(width, height))
        ERREXIT(cinfo, KW_IMGMSG_BAD_SIZE);

    source->head = static_cast<uint16_t*>(
        (*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, kLzwTableSize * sizeof(uint16_t)));
    source->tail = static_cast<uint8_t*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, kLzwTableSize));
    source->symbolStack =
        static_cast<uint8_t*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, kLzwTableSize));
    memset(source->head, 0, kLzwTableSize * sizeof(uint16_t));
    memset(source->tail, 0, kLzwTableSize);
    // Zeroed because the first refill copies its bytes 0 and 1.
    memset(source->codeBuffer, 0, sizeof source->codeBuffer);
    InitLzwCodeReader(source);

    if (source->interlaced)
        source->wholeImage = (*cinfo->mem->request_virt_sarray)(common, JPOOL_IMAGE, FALSE, width, height, 1);

    source->pub.buffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, width * 3, 1);
    source->pub.rowsPerCall = 1;
    cinfo->in_color_space = JCS_RGB;
    cinfo->input_components = 3;
    cinfo->data_precision = 8;
    cinfo->image_width = width;
    cinfo->image_height = height;
    // The traced colour count comes from the local table bits even when there is no local table.
    TRACEMS3(cinfo, 1, KW_IMGMSG_GIF_IMAGE, (int)width, (int)height, 2 << (descriptor[8] & 7));
}

} // namespace

KW_ImageSource* KW_CreateGifSource(j_compress_ptr cinfo)
{
    GifSource* source = static_cast<GifSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(GifSource)));
    // Clears every flag and pointer; the decoder itself is set up by StartGif.
    memset(source, 0, sizeof *source);
    source->pub.start = StartGif;
    source->pub.getRows = GetGifRow;
    source->pub.finish = FinishGif;
    return &source->pub;
}
