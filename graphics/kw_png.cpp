// The PNG codec module.
//
// libpng errors longjmp back to the structure's jump point; no C++ object
// with a destructor lives in the frames between, and the work after each
// setjmp happens in separate functions.
//
// Every colour type is decoded to 4 bytes per pixel R, G, B, A: 16-bit
// samples are stripped to 8, small samples unpacked, grey widened to RGB,
// palettes expanded, tRNS turned into alpha and a filler of 255 added where
// the file has no alpha. Rows come out in memory order, so rows decoded
// before an error of a truncated file already hold their final colours.
//
// Writing: every row is stored with the "up" filter (its difference from the
// row above) and compressed with zlib's run-length strategy, both set through
// libpng. Rendered frames are mostly flat colour and repeated rows, which the
// filter turns into runs of zeros and the strategy codes at a fraction of
// the cost of libpng's defaults (level 6 with string matching, the filter
// chosen per row by trying all five): on the frames of the anchor scene 4 to
// 4.5x faster at 1.04 to 1.07x the bytes, and on a photo-like image (smooth
// fields under fine grain) about 20x faster at 1.03x the bytes. Level 1 with
// the same filter is as fast but 1.25 to 1.4x the bytes; trying every filter
// per row costs more time than it saves bytes. tests/bench/bench_png.cpp
// measures the choices.
#include "graphics/kw_png.h"

#include <cstdlib>
#include <cstring>

#include <png.h>
#include <zlib.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filereplace.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_image_input.h"

namespace {

// The writer's compression (see the top of the file). With the run-length
// strategy zlib ignores the level beyond its being above 0 (0 would store
// the rows uncompressed).
const int kWriteCompressionLevel = 1;
const int kWriteCompressionStrategy = Z_RLE;
const int kWriteRowFilters = PNG_FILTER_UP;

struct PngHandle {
    FILE* file;
    png_structp png;
    png_infop info;
    png_infop endInfo;
    int components; // 1 for a palette image, 3, or 4 with alpha
    png_bytep* rows;
};

void ReleasePngHandle(PngHandle* handle)
{
    png_destroy_read_struct(&handle->png, &handle->info, &handle->endInfo);
    if (handle->file)
        fclose(handle->file);
    free(handle->rows);
    free(handle);
}

void StartPng(PngHandle* handle, int* width, int* height)
{
    png_structp png = handle->png;
    png_infop info = handle->info;
    // Text, profile and palette-suggestion chunks are not used; skipping
    // them unread keeps a file from making libpng allocate (and clear) the
    // buffer of a huge declared chunk.
    static const png_byte kIgnored[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                        'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, (int)(sizeof kIgnored / 5));
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_init_io(png, handle->file);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!KW_ImageSizeAcceptable(w, h))
        png_error(png, "Image too large to read");

    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(png);
    png_set_packing(png);
    if (hasTrns)
        png_set_tRNS_to_alpha(png);

    handle->components = colorType == PNG_COLOR_TYPE_PALETTE ? 1 : 3;
    if (colorType & PNG_COLOR_MASK_ALPHA)
        handle->components = 4;

    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    } else if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (hasTrns)
        png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)w * 4)
        png_error(png, "Unexpected decoded row size");
    *width = (int)w;
    *height = (int)h;
}

void DecodePngRows(PngHandle* handle)
{
    png_read_image(handle->png, handle->rows);
    png_read_end(handle->png, handle->endInfo);
}

void EncodePng(png_structp png, png_infop info, FILE* file, const KW_BitmapInfo* source, png_bytep* rows)
{
    png_init_io(png, file);
    png_set_compression_level(png, kWriteCompressionLevel);
    png_set_compression_strategy(png, kWriteCompressionStrategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, kWriteRowFilters);
    png_set_IHDR(png, info, (png_uint_32)source->width, (png_uint_32)source->height, 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
}

} // namespace

bool KW_WritePngFile(const char* path, const KW_BitmapInfo* source)
{
    if (!path || !KW_Is32BitImage(source))
        return false;
    return KW_ReplaceFile(path, [&](FILE* file) { return KW_WritePngStream(file, source); });
}

bool KW_WritePngStream(FILE* file, const KW_BitmapInfo* source)
{
    if (!file || !KW_Is32BitImage(source))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_bytep* rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * source->height));
    if (!png || !info || !rows) {
        png_destroy_write_struct(&png, &info);
        free(rows);
        return false;
    }
    for (int y = 0; y < source->height; y++)
        rows[y] = source->bits + (intptr_t)y * source->bytesPerRow;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        free(rows);
        return false;
    }
    EncodePng(png, info, file, source, rows);
    png_destroy_write_struct(&png, &info);
    free(rows);
    return fflush(file) == 0 && !ferror(file);
}

int PngCodecReaderCount()
{
    return 1;
}
const char* PngCodecReaderType(int reader)
{
    return reader == 0 ? "image/png" : nullptr;
}
const char* PngCodecReaderExtension(int reader)
{
    return reader == 0 ? "png" : nullptr;
}
int PngCodecWriterCount()
{
    return 1;
}
const char* PngCodecWriterName(int writer)
{
    return writer == 0 ? "PNG" : nullptr;
}
const char* PngCodecWriterExtension(int writer)
{
    return writer == 0 ? "png" : nullptr;
}

bool PngCodecOpen(int reader, const char* path, int, void** out, int* width, int* height, bool* hasAlpha)
{
    if (reader != 0 || !path || !out)
        return false;
    PngHandle* handle = static_cast<PngHandle*>(calloc(1, sizeof(PngHandle)));
    if (!handle)
        return false;
    handle->file = fopen(path, "rb");
    if (!handle->file) {
        free(handle);
        return false;
    }
    handle->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (handle->png) {
        handle->info = png_create_info_struct(handle->png);
        handle->endInfo = png_create_info_struct(handle->png);
    }
    if (!handle->png || !handle->info || !handle->endInfo) {
        ReleasePngHandle(handle);
        return false;
    }
    if (setjmp(png_jmpbuf(handle->png))) {
        ReleasePngHandle(handle);
        return false;
    }
    int w = 0, h = 0;
    StartPng(handle, &w, &h);
    *out = handle;
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (hasAlpha)
        *hasAlpha = handle->components == 4;
    return true;
}

bool PngCodecReadRows(int reader, void* h, KW_BitmapInfo* target)
{
    PngHandle* handle = static_cast<PngHandle*>(h);
    if (reader != 0 || !handle)
        return false;
    const png_uint_32 width = png_get_image_width(handle->png, handle->info);
    const png_uint_32 height = png_get_image_height(handle->png, handle->info);
    if (!KW_Is32BitImage(target) || (png_uint_32)target->width != width ||
        (png_uint_32)target->height != height) {
        ReleasePngHandle(handle);
        return false;
    }
    handle->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!handle->rows) {
        ReleasePngHandle(handle);
        return false;
    }
    for (png_uint_32 y = 0; y < height; y++)
        handle->rows[y] = target->bits + (intptr_t)y * target->bytesPerRow;
    if (setjmp(png_jmpbuf(handle->png))) {
        // A truncated or damaged file: the rows decoded so far stay.
        ReleasePngHandle(handle);
        return true;
    }
    DecodePngRows(handle);
    ReleasePngHandle(handle);
    return true;
}

void PngCodecAbort(int reader, void* handle)
{
    if (reader == 0 && handle)
        ReleasePngHandle(static_cast<PngHandle*>(handle));
}

bool PngCodecWrite(int writer, const char* path, const KW_BitmapInfo* source, bool, int)
{
    return writer == 0 && KW_WritePngFile(path, source);
}

bool PngCodecWriteStream(int writer, FILE* file, const KW_BitmapInfo* source, int)
{
    return writer == 0 && KW_WritePngStream(file, source);
}

void PngCodecSetOperations(ImageCodecModule* module)
{
    module->countReaders = PngCodecReaderCount;
    module->readerType = PngCodecReaderType;
    module->readerExtension = PngCodecReaderExtension;
    module->countWriters = PngCodecWriterCount;
    module->writerName = PngCodecWriterName;
    module->writerExtension = PngCodecWriterExtension;
    module->open = PngCodecOpen;
    module->readRows = PngCodecReadRows;
    module->abort = PngCodecAbort;
    module->write = PngCodecWrite;
    module->writeStream = PngCodecWriteStream;
}
