// BMP files: the reader (an input module on a libjpeg compression object,
// created by KW_CreateBmpSource in kw_image_input.h) and the writer.
#ifndef TAVU_GRAPHICS_KW_BMP_H
#define TAVU_GRAPHICS_KW_BMP_H

#include <cstdio>

struct KW_BitmapInfo;

// Writes a 32-bit image as an uncompressed 24-bit BMP, rows bottom-up, each
// padded to a multiple of 4 bytes with zeros. False when the source is not
// 32-bit, the file cannot be replaced (KW_ReplaceFile), any write fails, or the image is too
// large for the format's 32-bit size fields.
bool KW_WriteBmpFile(const char* path, const KW_BitmapInfo* source);
// The same into a file open for writing, from its position; the file stays
// open, flushed.
bool KW_WriteBmpStream(FILE* file, const KW_BitmapInfo* source);

#endif // TAVU_GRAPHICS_KW_BMP_H
