// KW_ImageLoadBytes: the memory LoadImage will take for a file, read from
// the file's header without decoding it, for callers that must decide
// before an image is loaded (a layer script naming a picture of 8192 x 8192
// pixels asks for 256 MiB).
#ifndef TAVU_GRAPHICS_KW_IMAGE_SIZE_H
#define TAVU_GRAPHICS_KW_IMAGE_SIZE_H

#include <cstdint>

// The most that LoadImage(path, image, 0) holds at once: the 32-bit image
// it delivers, the whole-image buffer its reader keeps while decoding (the
// rows of a bottom-up BMP or Targa file, an interlaced GIF's indexes, the
// coefficients of a progressive or multi-scan JPEG file) and the reader's
// row buffers. The reader is the one LoadImage picks for the name. 0 when
// LoadImage takes nothing: no reader for the name, no ordinary file, not the
// reader's format (its signature), or a size the readers refuse. A file
// whose header does not say its size (cut short, damaged) counts as the
// largest image the readers accept.
int64_t KW_ImageLoadBytes(const char* path);

#endif
