// Open, read and abort of the readers carried on a libjpeg compression
// object (BMP, GIF, Targa), and the error manager and row helpers shared with
// the JPEG codec.
//
// Error exits longjmp back to the jump point of the handle; no C++ object
// with a destructor lives in the frames between, and the work done after a
// setjmp happens in separate functions so that no local is clobbered.
#include "graphics/kw_image_input.h"

#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "foundation/kw_bitmap.h"

namespace {

void ErrorExitToJumpPoint(j_common_ptr cinfo)
{
    KW_JpegErrorManager* manager = reinterpret_cast<KW_JpegErrorManager*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    longjmp(manager->jump, 1);
}

struct SourceHandle {
    FILE* file;
    jpeg_compress_struct cinfo;
    KW_JpegErrorManager err;
    KW_ImageSource* source;
};

// Everything of the open that may end in the error exit.
void StartSource(SourceHandle* handle, int kind)
{
    j_compress_ptr cinfo = &handle->cinfo;
    jpeg_create_compress(cinfo);
    cinfo->mem->max_memory_to_use = kKW_ImageMemoryLimit;
    cinfo->in_color_space = JCS_RGB;
    switch (kind) {
    case KW_SOURCE_BMP:
        handle->source = KW_CreateBmpSource(cinfo);
        break;
    case KW_SOURCE_GIF:
        handle->source = KW_CreateGifSource(cinfo);
        break;
    default:
        handle->source = KW_CreateTargaSource(cinfo);
        break;
    }
    handle->source->input = handle->file;
    handle->source->start(cinfo, handle->source);
    if (!KW_ImageSizeAcceptable(cinfo->image_width, cinfo->image_height))
        ERREXIT(cinfo, KW_IMGMSG_BAD_SIZE);
    (*cinfo->mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(cinfo));
}

// Delivers every row into the 32-bit target of the image's size.
void TransferRows(SourceHandle* handle, KW_BitmapInfo* target)
{
    j_compress_ptr cinfo = &handle->cinfo;
    KW_ImageSource* source = handle->source;
    const JDIMENSION width = cinfo->image_width;
    const JDIMENSION height = cinfo->image_height;
    const bool grey = cinfo->input_components == 1;
    JDIMENSION row = 0;
    while (row < height) {
        JDIMENSION count = source->getRows(cinfo, source);
        for (JDIMENSION i = 0; i < count && row < height; i++, row++) {
            const JSAMPLE* in = source->buffer[i];
            uint8_t* out = target->bits + (intptr_t)row * target->bytesPerRow;
            if (grey)
                KW_GreyRowTo32(in, out, width);
            else
                KW_RgbRowTo32(in, out, width);
        }
    }
    source->finish(cinfo, source);
}

} // namespace

bool KW_ImageSizeAcceptable(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
           width * height <= kKW_MaxImagePixels;
}

bool KW_Is32BitImage(const KW_BitmapInfo* info)
{
    return info && info->bits && info->bytesPerPixel == 4 && info->width >= 1 && info->height >= 1 &&
           info->bytesPerRow >= info->width * 4;
}

bool KW_Is32BitImageOfSize(const KW_BitmapInfo* info, JDIMENSION width, JDIMENSION height)
{
    return KW_Is32BitImage(info) && (JDIMENSION)info->width == width && (JDIMENSION)info->height == height;
}

void KW_GreyRowTo32(const JSAMPLE* in, uint8_t* out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; x++, out += 4) {
        out[0] = out[1] = out[2] = in[x];
        out[3] = 0;
    }
}

void KW_RgbRowTo32(const JSAMPLE* in, uint8_t* out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; x++, out += 4, in += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0;
    }
}

jpeg_error_mgr* KW_SetupJpegErrors(KW_JpegErrorManager* manager)
{
    jpeg_error_mgr* err = jpeg_std_error(&manager->pub);
    err->error_exit = ErrorExitToJumpPoint;
    return err;
}

int KW_ReadByteOrEof(j_compress_ptr cinfo, FILE* f)
{
    int c = getc(f);
    if (c == EOF)
        ERREXIT(cinfo, KW_IMGMSG_INPUT_EOF);
    return c;
}

void KW_ReadBytesOrEof(j_compress_ptr cinfo, FILE* f, uint8_t* out, size_t n)
{
    if (fread(out, 1, n, f) != n)
        ERREXIT(cinfo, KW_IMGMSG_INPUT_EOF);
}

bool KW_OpenImageSource(int kind, const char* path, void** out, int* width, int* height, bool* hasAlpha)
{
    if (!path || !out || kind < KW_SOURCE_BMP || kind > KW_SOURCE_TARGA)
        return false;
    return KW_OpenReaderHandle<SourceHandle, int>(path, StartSource, kind, out, width, height, hasAlpha);
}

bool KW_ReadImageSourceRows(void* h, KW_BitmapInfo* target)
{
    return KW_ReadReaderHandleRows<SourceHandle>(h, target, TransferRows);
}

void KW_AbortImageSource(void* h)
{
    if (h)
        KW_ReleaseReaderHandle(static_cast<SourceHandle*>(h));
}
