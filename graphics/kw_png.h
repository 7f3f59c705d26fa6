// The PNG codec module of the image codec registry: reads PNG files of every
// colour type through libpng, expanding them to 8-bit RGBA, and writes 8-bit
// RGBA PNG files.
//
//   reader 0 "image/png" / "png"      writer 0 "PNG" / "png"
#ifndef TAVU_GRAPHICS_KW_PNG_H
#define TAVU_GRAPHICS_KW_PNG_H

#include <cstdio>

struct ImageCodecModule;
struct KW_BitmapInfo;

// Stores the module's operations into a registry entry.
void PngCodecSetOperations(ImageCodecModule* module);

int PngCodecReaderCount();
const char* PngCodecReaderType(int reader);
const char* PngCodecReaderExtension(int reader);
int PngCodecWriterCount();
const char* PngCodecWriterName(int writer);
const char* PngCodecWriterExtension(int writer);
bool PngCodecOpen(int reader, const char* path, int maxSize, void** handle, int* width, int* height,
                  bool* hasAlpha);
bool PngCodecReadRows(int reader, void* handle, KW_BitmapInfo* target);
void PngCodecAbort(int reader, void* handle);
bool PngCodecWrite(int writer, const char* path, const KW_BitmapInfo* source, bool reserved, int quality);
bool PngCodecWriteStream(int writer, FILE* file, const KW_BitmapInfo* source, int quality);

// The PNG writer alone: 8-bit RGBA, no interlace, the source bytes exactly.
bool KW_WritePngFile(const char* path, const KW_BitmapInfo* source);
// The same into a file open for writing, from its position; the file stays
// open, flushed. False when a write failed.
bool KW_WritePngStream(FILE* file, const KW_BitmapInfo* source);

#endif // TAVU_GRAPHICS_KW_PNG_H
