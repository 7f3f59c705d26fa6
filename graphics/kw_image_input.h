// The machinery shared by the BMP, GIF and Targa readers: each reader is an
// input module working on a libjpeg compression object, which carries the
// image description (width, height, components, colour space), the memory
// pools (freed with the object) and the error manager.
//
// Messages of the readers go through libjpeg's error manager: errors end the
// open or the read, warnings and traces let reading go on. No texts are
// registered for the codes from 1000 up.
#ifndef TAVU_GRAPHICS_KW_IMAGE_INPUT_H
#define TAVU_GRAPHICS_KW_IMAGE_INPUT_H

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

struct KW_BitmapInfo;

// Reader message codes.
enum {
    KW_IMGMSG_INPUT_EOF = 43, // libjpeg's "Premature end of input file"
    KW_IMGMSG_BMP_COLORMAP = 1001,
    KW_IMGMSG_BMP_DEPTH = 1002,
    KW_IMGMSG_BMP_HEADER = 1003,
    KW_IMGMSG_BMP_PLANES = 1004,
    KW_IMGMSG_BMP_COMPRESSED = 1006,
    KW_IMGMSG_BMP_NOT = 1007,
    KW_IMGMSG_BMP_24 = 1008,
    KW_IMGMSG_BMP_8 = 1009,
    KW_IMGMSG_BMP_OS2_24 = 1010,
    KW_IMGMSG_BMP_OS2_8 = 1011,
    KW_IMGMSG_GIF_CODESIZE = 1013,
    KW_IMGMSG_GIF_NOIMAGE = 1015,
    KW_IMGMSG_GIF_NOT = 1016,
    KW_IMGMSG_GIF_IMAGE = 1017,
    KW_IMGMSG_GIF_VERSION = 1018,
    KW_IMGMSG_GIF_EXTENSION = 1019,
    KW_IMGMSG_GIF_ASPECT = 1020,
    KW_IMGMSG_GIF_BADCODE = 1021,
    KW_IMGMSG_GIF_STRAY = 1022,
    KW_IMGMSG_GIF_ENDCODE = 1023,
    KW_IMGMSG_GIF_NOMOREDATA = 1024,
    KW_IMGMSG_TGA_COLORMAP = 1032,
    KW_IMGMSG_TGA_PARAMS = 1033,
    KW_IMGMSG_TGA_RGB = 1035,
    KW_IMGMSG_TGA_GRAY = 1036,
    KW_IMGMSG_TGA_MAPPED = 1037,
    // An image of no pixels, or of more pixels than a reader accepts.
    KW_IMGMSG_BAD_SIZE = 1040,
    // A JPEG file with more scans than the reader decodes.
    KW_IMGMSG_TOO_MANY_SCANS = 1041
};

// Readers refuse images above this many pixels (256 MB at 32 bits), and the
// libjpeg memory manager of every reader refuses to hold more than
// kKW_ImageMemoryLimit bytes at a time, so a file from outside cannot make a
// reader take unbounded memory. (The fuzz targets build the readers with a
// smaller limit so that their runs stay fast.)
#ifndef KW_MAX_IMAGE_PIXELS
#define KW_MAX_IMAGE_PIXELS (int64_t(1) << 26)
#endif
const int64_t kKW_MaxImagePixels = KW_MAX_IMAGE_PIXELS;
const long kKW_ImageMemoryLimit = 512L * 1024 * 1024;

// True when width x height is a size the readers accept.
bool KW_ImageSizeAcceptable(int64_t width, int64_t height);

// libjpeg's standard error manager with an exit that prints the message to
// the standard error stream and jumps back to the owner's jump point.
struct KW_JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};
jpeg_error_mgr* KW_SetupJpegErrors(KW_JpegErrorManager* manager);

// Common part of an input module; each format's module begins with it.
struct KW_ImageSource {
    // Delivers the next row(s) into buffer; answers the number of rows.
    JDIMENSION (*getRows)(j_compress_ptr cinfo, KW_ImageSource* source);
    // Called after the last row; does nothing for the three formats.
    void (*finish)(j_compress_ptr cinfo, KW_ImageSource* source);
    FILE* input;
    JSAMPARRAY buffer; // one row of width x components samples
    JDIMENSION rowsPerCall;
    // Parses the header and the colour map (not part of the row interface;
    // the open runs it once).
    void (*start)(j_compress_ptr cinfo, KW_ImageSource* source);
};

// Byte readers for the input modules. ReadByteOrEof ends the read with the
// premature end error at the end of the file.
int KW_ReadByteOrEof(j_compress_ptr cinfo, FILE* f);
void KW_ReadBytesOrEof(j_compress_ptr cinfo, FILE* f, uint8_t* out, size_t n);

// The readers carried by the JPEG module: 1 BMP, 2 GIF, 3 Targa.
enum {
    KW_SOURCE_BMP = 1,
    KW_SOURCE_GIF = 2,
    KW_SOURCE_TARGA = 3
};

// Open / read rows / abort of a carried reader (the JPEG module dispatches
// its readers 1, 2 and 3 here). The handle is released by exactly one read
// or abort after a successful open.
bool KW_OpenImageSource(int kind, const char* path, void** handle, int* width, int* height, bool* hasAlpha);
bool KW_ReadImageSourceRows(void* handle, KW_BitmapInfo* target);
void KW_AbortImageSource(void* handle);

// Creators of the format modules, in the object's image pool.
KW_ImageSource* KW_CreateBmpSource(j_compress_ptr cinfo);
KW_ImageSource* KW_CreateGifSource(j_compress_ptr cinfo);
KW_ImageSource* KW_CreateTargaSource(j_compress_ptr cinfo);

// Whether a descriptor is a usable 32-bit image of at least one pixel.
bool KW_Is32BitImage(const KW_BitmapInfo* info);
// ... and of exactly width x height pixels.
bool KW_Is32BitImageOfSize(const KW_BitmapInfo* info, JDIMENSION width, JDIMENSION height);

// One row of width grey or RGB samples into 32-bit pixels (fourth byte 0).
void KW_GreyRowTo32(const JSAMPLE* in, uint8_t* out, JDIMENSION width);
void KW_RgbRowTo32(const JSAMPLE* in, uint8_t* out, JDIMENSION width);

// ---------------------------------------------------------------------------
// Reader handles: the open file, libjpeg object and error manager behind a
// reader's void* handle. A handle type H is a plain struct (allocated zeroed
// with calloc) with at least
//   FILE* file;  jpeg_compress_struct or jpeg_decompress_struct cinfo;
//   KW_JpegErrorManager err;
// The open and the row read run their libjpeg work under the handle's jump
// point, in functions of their own, so that no local is clobbered.

// The size of the rows the libjpeg object delivers, and its destruction.
inline JDIMENSION KW_RowWidth(const jpeg_compress_struct& cinfo)
{
    return cinfo.image_width;
}
inline JDIMENSION KW_RowCount(const jpeg_compress_struct& cinfo)
{
    return cinfo.image_height;
}
inline JDIMENSION KW_RowWidth(const jpeg_decompress_struct& cinfo)
{
    return cinfo.output_width;
}
inline JDIMENSION KW_RowCount(const jpeg_decompress_struct& cinfo)
{
    return cinfo.output_height;
}
inline void KW_DestroyJpegObject(jpeg_compress_struct* cinfo)
{
    jpeg_destroy_compress(cinfo);
}
inline void KW_DestroyJpegObject(jpeg_decompress_struct* cinfo)
{
    jpeg_destroy_decompress(cinfo);
}

// Destroys the libjpeg object, closes the file and frees the handle.
template <class H> void KW_ReleaseReaderHandle(H* handle)
{
    KW_DestroyJpegObject(&handle->cinfo);
    if (handle->file)
        fclose(handle->file);
    free(handle);
}

// Opens path into a new handle and runs start(handle, arg), which creates the
// libjpeg object and reads the header. On success *out is the handle and the
// row size is reported (no alpha); on any failure everything is released.
template <class H, class Arg>
bool KW_OpenReaderHandle(const char* path, void (*start)(H*, Arg), Arg arg, void** out, int* width,
                         int* height, bool* hasAlpha)
{
    H* handle = static_cast<H*>(calloc(1, sizeof(H)));
    if (!handle)
        return false;
    handle->file = fopen(path, "rb");
    if (!handle->file) {
        free(handle);
        return false;
    }
    handle->cinfo.err = KW_SetupJpegErrors(&handle->err);
    if (setjmp(handle->err.jump)) {
        KW_ReleaseReaderHandle(handle);
        return false;
    }
    start(handle, arg);
    *out = handle;
    if (width)
        *width = (int)KW_RowWidth(handle->cinfo);
    if (height)
        *height = (int)KW_RowCount(handle->cinfo);
    if (hasAlpha)
        *hasAlpha = false;
    return true;
}

// Runs transfer(handle, target) when target is a 32-bit image of the row
// size; releases the handle in every case.
template <class H>
bool KW_ReadReaderHandleRows(void* h, KW_BitmapInfo* target, void (*transfer)(H*, KW_BitmapInfo*))
{
    H* handle = static_cast<H*>(h);
    if (!handle)
        return false;
    if (!KW_Is32BitImageOfSize(target, KW_RowWidth(handle->cinfo), KW_RowCount(handle->cinfo))) {
        KW_ReleaseReaderHandle(handle);
        return false;
    }
    if (setjmp(handle->err.jump)) {
        KW_ReleaseReaderHandle(handle);
        return false;
    }
    transfer(handle, target);
    KW_ReleaseReaderHandle(handle);
    return true;
}

#endif // TAVU_GRAPHICS_KW_IMAGE_INPUT_H
