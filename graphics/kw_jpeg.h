// The JPEG codec module of the image codec registry: reads and writes JPEG
// files through libjpeg and carries the BMP, GIF and Targa readers and the
// BMP and Targa writers behind the same table of operations.
//
//   reader 0 "image/jpeg" / "jpg"     writer 0 "JPEG" / "jpg"
//   reader 1 "image/x-bmp" / "bmp"    writer 1 "BMP" / "bmp"
//   reader 2 "image/gif" / "gif"      writer 2 "Targa" / "tga"
//   reader 3 "image/x-targa" / "tga"
#ifndef TAVU_GRAPHICS_KW_JPEG_H
#define TAVU_GRAPHICS_KW_JPEG_H

#include <cstdio>

struct ImageCodecModule;
struct KW_BitmapInfo;

// Stores the module's operations into a registry entry.
void JpegCodecSetOperations(ImageCodecModule* module);

// The module's operations (see ImageCodecModule for their contracts).
int JpegCodecReaderCount();
const char* JpegCodecReaderType(int reader);
const char* JpegCodecReaderExtension(int reader);
int JpegCodecWriterCount();
const char* JpegCodecWriterName(int writer);
const char* JpegCodecWriterExtension(int writer);
bool JpegCodecOpen(int reader, const char* path, int maxSize, void** handle, int* width, int* height,
                   bool* hasAlpha);
bool JpegCodecReadRows(int reader, void* handle, KW_BitmapInfo* target);
void JpegCodecAbort(int reader, void* handle);
bool JpegCodecWrite(int writer, const char* path, const KW_BitmapInfo* source, bool reserved, int quality);
bool JpegCodecWriteStream(int writer, FILE* file, const KW_BitmapInfo* source, int quality);

// The JPEG writer alone: quality 0..100, baseline tables, 3 components.
bool KW_WriteJpegFile(const char* path, const KW_BitmapInfo* source, int quality);
// The same into a file open for writing, from its position; the file stays
// open, flushed. False when a write failed.
bool KW_WriteJpegStream(FILE* file, const KW_BitmapInfo* source, int quality);

#endif // TAVU_GRAPHICS_KW_JPEG_H
