// The JPEG codec module: JPEG reading (with 1/2, 1/4, 1/8 scaling at the
// decoder) and writing through libjpeg, plus dispatch to the BMP, GIF and
// Targa readers and the BMP and Targa writers.
//
// libjpeg errors longjmp back to the jump point of the handle (or of the
// writer); no C++ object with a destructor lives in the frames between, and
// the work after each setjmp happens in separate functions.
#include "graphics/kw_jpeg.h"

#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filereplace.h"
#include "graphics/kw_bmp.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_image_input.h"
#include "graphics/kw_targa.h"

namespace {

// A progressive file costs a pass over its coefficients per scan; more scans
// than any encoder writes mark a file made to stall the decoder.
const int kMaxJpegScans = 1000;

struct JpegHandle {
    FILE* file;
    jpeg_decompress_struct cinfo;
    KW_JpegErrorManager err;
    jpeg_progress_mgr progress;
};

// Progress hook that libjpeg calls while decoding. Once the input scan number passes
// kMaxJpegScans, it raises an error that longjmps out like any other libjpeg failure. A file with
// 1001 scans therefore fails instead of being decoded pass after pass.
void LimitScans(j_common_ptr common)
{
    j_decompress_ptr cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > kMaxJpegScans)
        ERREXIT(cinfo, KW_IMGMSG_TOO_MANY_SCANS);
}

// Creates the decompressor, reads the header and starts decompression. This runs inside the jump
// point's reach, so any libjpeg error here unwinds to the caller's setjmp.
void StartJpeg(JpegHandle* handle, int maxSize)
{
    j_decompress_ptr cinfo = &handle->cinfo;
    jpeg_create_decompress(cinfo);
    // Sets the ceiling libjpeg's memory manager works to, the same limit KW_ImageLoadBytes caps a
    // JPEG file's coefficient buffer at.
    cinfo->mem->max_memory_to_use = kKW_ImageMemoryLimit;
    handle->progress.progress_monitor = LimitScans;
    cinfo->progress = &handle->progress;
    jpeg_stdio_src(cinfo, handle->file);
    jpeg_read_header(cinfo, TRUE);

    // Only scales when a side exceeds maxSize. It picks the largest denominator that keeps the
    // larger side at or above maxSize. For maxSize 1000 and a 4500 x 3000 file, 4500 >= 4000 gives
    // 1/4, so the output is about 1125 x 750. A larger side between 1000 and 1999 keeps the
    // default scale.
    if (maxSize > 0 && ((int64_t)cinfo->image_width > maxSize || (int64_t)cinfo->image_height > maxSize)) {
        const int64_t larger =
            cinfo->image_width > cinfo->image_height ? cinfo->image_width : cinfo->image_height;
        cinfo->scale_num = 1;
        if (larger >= 8 * (int64_t)maxSize)
            cinfo->scale_denom = 8;
        else if (larger >= 4 * (int64_t)maxSize)
            cinfo->scale_denom = 4;
        else if (larger >= 2 * (int64_t)maxSize)
            cinfo->scale_denom = 2;
    }
    // Computes the scaled output size and output components now, so the size and component checks
    // run before jpeg_start_decompress allocates anything.
    jpeg_calc_output_dimensions(cinfo);
    if (!KW_ImageSizeAcceptable(cinfo->output_width, cinfo->output_height))
        ERREXIT(cinfo, KW_IMGMSG_BAD_SIZE);
    // DecodeJpegRows converts only 1, 3 or 4 output components. Anything else is refused here
    // rather than read with a wrong pixel stride.
    if (cinfo->out_color_components != 1 && cinfo->out_color_components != 3 &&
        cinfo->out_color_components != 4)
        ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
    jpeg_start_decompress(cinfo);
}

// Clamps to 0..255, then truncates toward zero, so 254.9 becomes 254 and 298.4 becomes 255.
inline JSAMPLE ClampTrunc(double v)
{
    if (v <= 0)
        return 0;
    if (v >= 255)
        return 255;
    return (JSAMPLE)v;
}

void DecodeJpegRows(JpegHandle* handle, KW_BitmapInfo* target)
{
    j_decompress_ptr cinfo = &handle->cinfo;
    const int components = cinfo->output_components;
    const JDIMENSION width = cinfo->output_width;
    // A one-row sample buffer from the image pool, which libjpeg releases with the decompressor.
    // Each scanline is read into it and converted into the target row.
    JSAMPARRAY sample = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                    width * components, 1);
    uint8_t* rowOut = target->bits;
    while (cinfo->output_scanline < cinfo->output_height) {
        jpeg_read_scanlines(cinfo, sample, 1);
        const JSAMPLE* in = sample[0];
        uint8_t* out = rowOut;
        if (components == 1) {
            KW_GreyRowTo32(in, out, width);
        } else if (components == 4) {
            // CMYK (or YCCK converted to CMYK), stored inverted.
            for (JDIMENSION x = 0; x < width; x++, out += 4, in += 4) {
                // Each stored channel is scaled by k/255 and then by a per-channel factor. For
                // in[0] = 200 and k = 255, the result is 200 × 1.17 = 234. For in[0] = 255 it
                // would be 298.35, which clamps to 255. The alpha byte written as 0 is set to 255
                // later by SetAlphaOpaque.
                const double k = in[3];
                out[0] = ClampTrunc(in[0] / 255.0 * k * 1.17);
                out[1] = ClampTrunc(in[1] / 255.0 * k * 0.933);
                out[2] = ClampTrunc(in[2] / 255.0 * k * 0.921);
                out[3] = 0;
            }
        } else {
            KW_RgbRowTo32(in, out, width);
        }
        rowOut += target->bytesPerRow;
    }
    // Reads the rest of the stream through its end marker. Errors found there also longjmp back.
    jpeg_finish_decompress(cinfo);
}

bool JpegOpen(const char* path, int maxSize, void** out, int* width, int* height, bool* hasAlpha)
{
    // A null path or out fails before any file is opened.
    if (!path || !out)
        return false;
    return KW_OpenReaderHandle<JpegHandle, int>(path, StartJpeg, maxSize, out, width, height, hasAlpha);
}

bool JpegReadRows(void* h, KW_BitmapInfo* target)
{
    return KW_ReadReaderHandleRows<JpegHandle>(h, target, DecodeJpegRows);
}

// The writer lives on the heap and its pointer is never changed after setjmp, so the error path
// can still destroy and free it after a longjmp. The row buffer comes from libjpeg's image pool,
// so jpeg_destroy_compress frees it and no free of its own is needed.
struct JpegWriter {
    FILE* file;
    jpeg_compress_struct cinfo;
    KW_JpegErrorManager err;
    uint8_t* row;
};

void EncodeJpeg(JpegWriter* writer, const KW_BitmapInfo* source, int quality)
{
    j_compress_ptr cinfo = &writer->cinfo;
    jpeg_create_compress(cinfo);
    jpeg_stdio_dest(cinfo, writer->file);
    cinfo->image_width = (JDIMENSION)source->width;
    cinfo->image_height = (JDIMENSION)source->height;
    // Three components are written, so each source pixel's fourth byte is dropped in the copy loop
    // below.
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    writer->row = static_cast<uint8_t*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                   JPOOL_IMAGE, (size_t)source->width * 3));
    JSAMPROW rows[1] = {writer->row};
    while (cinfo->next_scanline < cinfo->image_height) {
        // Source rows are read at bytesPerRow stride, taking the first three bytes of each 4-byte
        // pixel in the order they are stored.
        const uint8_t* in = source->bits + (intptr_t)cinfo->next_scanline * source->bytesPerRow;
        uint8_t* out = writer->row;
        for (int x = 0; x < source->width; x++, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
}

// Sets byte 3 of every pixel to 255, whatever the reader wrote there. Images from this module
// therefore always come back opaque.
void SetAlphaOpaque(KW_BitmapInfo* target)
{
    for (int y = 0; y < target->height; y++) {
        uint8_t* p = target->bits + (intptr_t)y * target->bytesPerRow + 3;
        for (int x = 0; x < target->width; x++, p += 4)
            *p = 255;
    }
}

const char* const kReaderTypes[] = {"image/jpeg", "image/x-bmp", "image/gif", "image/x-targa"};
const char* const kReaderExtensions[] = {"jpg", "bmp", "gif", "tga"};
const char* const kWriterNames[] = {"JPEG", "BMP", "Targa"};
const char* const kWriterExtensions[] = {"jpg", "bmp", "tga"};

} // namespace

bool KW_WriteJpegFile(const char* path, const KW_BitmapInfo* source, int quality)
{
    if (!path || !KW_Is32BitImage(source))
        return false;
    return KW_ReplaceFile(path, [&](FILE* file) { return KW_WriteJpegStream(file, source, quality); });
}

bool KW_WriteJpegStream(FILE* file, const KW_BitmapInfo* source, int quality)
{
    if (!file || !KW_Is32BitImage(source))
        return false;
    // calloc zeroes the struct, so every field starts cleared before the error manager and file
    // are set.
    JpegWriter* writer = static_cast<JpegWriter*>(calloc(1, sizeof(JpegWriter)));
    if (!writer)
        return false;
    writer->file = file;
    writer->cinfo.err = KW_SetupJpegErrors(&writer->err);
    // Nonzero only when a libjpeg error longjmps back. The compress object is destroyed before the
    // memory holding it is freed.
    if (setjmp(writer->err.jump)) {
        jpeg_destroy_compress(&writer->cinfo);
        free(writer);
        return false;
    }
    EncodeJpeg(writer, source, quality);
    jpeg_destroy_compress(&writer->cinfo);
    free(writer);
    // The destination manager flushed and checked the stream.
    return fflush(file) == 0 && !ferror(file);
}

// These counts must match the four reader and three writer entries in the tables above. Indexes
// outside them return nullptr.
int JpegCodecReaderCount()
{
    return 4;
}

const char* JpegCodecReaderType(int reader)
{
    return reader >= 0 && reader < 4 ? kReaderTypes[reader] : nullptr;
}

const char* JpegCodecReaderExtension(int reader)
{
    return reader >= 0 && reader < 4 ? kReaderExtensions[reader] : nullptr;
}

int JpegCodecWriterCount()
{
    return 3;
}

const char* JpegCodecWriterName(int writer)
{
    return writer >= 0 && writer < 3 ? kWriterNames[writer] : nullptr;
}

const char* JpegCodecWriterExtension(int writer)
{
    return writer >= 0 && writer < 3 ? kWriterExtensions[writer] : nullptr;
}

bool JpegCodecOpen(int reader, const char* path, int maxSize, void** handle, int* width, int* height,
                   bool* hasAlpha)
{
    // Reader indexes follow the order of kReaderTypes. Only the JPEG reader uses maxSize; the BMP,
    // GIF and Targa sources always deliver full size.
    switch (reader) {
    case 0:
        return JpegOpen(path, maxSize, handle, width, height, hasAlpha);
    case 1:
        return KW_OpenImageSource(KW_SOURCE_BMP, path, handle, width, height, hasAlpha);
    case 2:
        return KW_OpenImageSource(KW_SOURCE_GIF, path, handle, width, height, hasAlpha);
    case 3:
        return KW_OpenImageSource(KW_SOURCE_TARGA, path, handle, width, height, hasAlpha);
    default:
        return false;
    }
}

bool JpegCodecReadRows(int reader, void* handle, KW_BitmapInfo* target)
{
    bool ok;
    // An unknown reader returns false without touching the handle. SetAlphaOpaque runs only after
    // a successful read.
    if (reader == 0)
        ok = JpegReadRows(handle, target);
    else if (reader >= 1 && reader <= 3)
        ok = KW_ReadImageSourceRows(handle, target);
    else
        return false;
    if (ok)
        SetAlphaOpaque(target);
    return ok;
}

void JpegCodecAbort(int reader, void* handle)
{
    // A null handle is ignored. Otherwise the handle is released without reading any rows.
    if (!handle)
        return;
    if (reader == 0)
        KW_ReleaseReaderHandle(static_cast<JpegHandle*>(handle));
    else if (reader >= 1 && reader <= 3)
        KW_AbortImageSource(handle);
}

// The bool argument is ignored by every writer here.
bool JpegCodecWrite(int writer, const char* path, const KW_BitmapInfo* source, bool, int quality)
{
    switch (writer) {
    case 0:
        return KW_WriteJpegFile(path, source, quality);
    case 1:
        return KW_WriteBmpFile(path, source);
    case 2:
        return KW_WriteTargaFile(path, source);
    default:
        return false;
    }
}

bool JpegCodecWriteStream(int writer, FILE* file, const KW_BitmapInfo* source, int quality)
{
    switch (writer) {
    case 0:
        return KW_WriteJpegStream(file, source, quality);
    case 1:
        return KW_WriteBmpStream(file, source);
    case 2:
        return KW_WriteTargaStream(file, source);
    default:
        return false;
    }
}

// Fills every operation slot of the registry entry with this module's functions.
void JpegCodecSetOperations(ImageCodecModule* module)
{
    module->countReaders = JpegCodecReaderCount;
    module->readerType = JpegCodecReaderType;
    module->readerExtension = JpegCodecReaderExtension;
    module->countWriters = JpegCodecWriterCount;
    module->writerName = JpegCodecWriterName;
    module->writerExtension = JpegCodecWriterExtension;
    module->open = JpegCodecOpen;
    module->readRows = JpegCodecReadRows;
    module->abort = JpegCodecAbort;
    module->write = JpegCodecWrite;
    module->writeStream = JpegCodecWriteStream;
}
