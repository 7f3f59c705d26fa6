// The image codec registry: the process-wide table of codec modules behind
// LoadImage and SaveImage.
//
// Each module offers readers, known by MIME type, and writers, known by name
// and extension. Reader and writer indexes inside a module are local; writers
// also have a global index, numbered module by module in registration order:
// 0 "JPEG", 1 "BMP", 2 "Targa", 3 "PNG".
//
// Result codes: 0 success, -1 no memory, -3 a bad argument, -5 the reader
// failed while decoding, -6 the file cannot be opened or its header read,
// -7 the file cannot be written, -8 no reader or writer for the format.
#ifndef TAVU_GRAPHICS_KW_IMAGE_CODEC_H
#define TAVU_GRAPHICS_KW_IMAGE_CODEC_H

#include <cstdint>
#include <cstdio>

#include "foundation/kw_string.h"

struct KW_BitmapInfo;
class KW_BaseImage;

enum {
    kImageCodecMaxReaders = 8,
    kImageCodecMaxWriters = 8,
    kImageCodecMaxModules = 4
};

// One entry of the registry. The texts are copied in by InitImageCodecs; the
// operations are the module's. A handle from a successful open is released
// by exactly one call of readRows or abort.
struct ImageCodecModule {
    int32_t readerCount;
    char readerTypes[kImageCodecMaxReaders][32];
    int (*countReaders)();
    const char* (*readerType)(int reader);      // null out of range
    const char* (*readerExtension)(int reader); // null out of range
    int32_t writerCount;
    char writerNames[kImageCodecMaxWriters][16];
    char writerExtensions[kImageCodecMaxWriters][8];
    int (*countWriters)();
    const char* (*writerName)(int writer);
    const char* (*writerExtension)(int writer);
    // Opens the file for one of the readers and reads its header; width and
    // height are the size the read will deliver.
    bool (*open)(int reader, const char* path, int maxSize, void** handle, int* width, int* height,
                 bool* hasAlpha);
    // Decodes the whole image into a 32-bit target of exactly that size, rows
    // top first; always releases the handle.
    bool (*readRows)(int reader, void* handle, KW_BitmapInfo* target);
    // Releases a handle that will not be read.
    void (*abort)(int reader, void* handle);
    // Writes a 32-bit image to a file.
    bool (*write)(int writer, const char* path, const KW_BitmapInfo* source, bool reserved, int quality);
    // Writes it into a file open for writing, from its position, and flushes
    // it; the file stays open.
    bool (*writeStream)(int writer, FILE* file, const KW_BitmapInfo* source, int quality);
};

struct ImageCodecTable {
    int32_t moduleCount;
    ImageCodecModule modules[kImageCodecMaxModules];
};

// The process-wide registry; empty until InitImageCodecs.
extern ImageCodecTable ImageCodecRegistry;

// Global writer indexes of the writers whose extension is exactly "jpg",
// "bmp", "tga" and "png" (-1 until the registry is built).
extern int JpegWriterIndex;
extern int BmpWriterIndex;
extern int TargaWriterIndex;
extern int PngWriterIndex;
// The output format number that stands for the layered PSD file.
extern int PsdFormatIndex;
// '*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg' once the registry is built.
extern KW_String ImageFilePatterns;

// Builds the registry (JPEG module, then PNG); frees an earlier one first.
void InitImageCodecs();
// Empties the registry.
void FreeImageCodecs();

// Reads the file into the image as 32-bit pixels. maxSize >= 1 limits the
// larger side (the image is shrunk, smooth); 0 or negative loads full size.
int LoadImage(const char* path, KW_BaseImage* image, int maxSize);
// Reads into a temporary image, then allocates the target (at the read size,
// or shrunk to maxSize with a plain scaled blit) and fills it.
int LoadImageInto(const char* path, KW_BaseImage* target, int maxSize);
// Writes the image with the writer of that global index; quality 0..100 is
// used by the JPEG writer. The file is replaced whole or not at all
// (KW_FileReplacement: links followed, a file that may not be written
// refused, devices and pipes written in place); a failed write (-7) leaves
// the old file as it was, with errno the system's reason (0 none known).
int SaveImage(const char* path, KW_BaseImage* image, int writer, int quality);
// The same into a file the caller opened for writing (from its position;
// the file stays open, flushed): 0, -7 when a write failed (what was written
// stays, for the caller to discard), -3 or -8 as above.
int SaveImageToStream(FILE* file, KW_BaseImage* image, int writer, int quality);

int CountImageWriters();
const char* ImageWriterName(int writer);      // "" out of range
const char* ImageWriterExtension(int writer); // "" out of range
// Whether the lower-cased text after the last '.' is a reader's (writer's)
// extension.
bool CanReadImageFile(const char* path);
bool CanWriteImageFile(const char* path);
// "Image Files|*.jpg;...|All Files (*.*)|*.*||" into the caller's buffer.
void ImageOpenFilter(char* buffer);
// "JPG|*.jpg|BMP|*.bmp|TGA|*.tga|PNG|*.png||" into the caller's buffer.
void ImageSaveFilter(char* buffer);

#endif // TAVU_GRAPHICS_KW_IMAGE_CODEC_H
