// Targa files: the reader (an input module on a libjpeg compression object,
// created by KW_CreateTargaSource in kw_image_input.h) and the writer.
#ifndef TAVU_GRAPHICS_KW_TARGA_H
#define TAVU_GRAPHICS_KW_TARGA_H

#include <cstdio>

struct KW_BitmapInfo;

// Writes a 32-bit image as an uncompressed 32-bit Targa file, rows top
// first, pixels B, G, R, A. False when the source is not 32-bit, a side
// exceeds the format's 65535, the file cannot be replaced
// (KW_ReplaceFile) or a write fails.
bool KW_WriteTargaFile(const char* path, const KW_BitmapInfo* source);
// The same into a file open for writing, from its position; the file stays
// open, flushed.
bool KW_WriteTargaStream(FILE* file, const KW_BitmapInfo* source);

#endif // TAVU_GRAPHICS_KW_TARGA_H
