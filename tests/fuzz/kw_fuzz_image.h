// Shared body of the image reader fuzz targets: the input is written to a
// private temporary file with the reader's extension and read with
// LoadImage, so the whole path (registry lookup, open, decode, shrink) runs.
//
// The readers print libjpeg's and libpng's messages on the standard error
// stream, which kw_fuzz_file.h quiets.
#ifndef TAVU_TESTS_FUZZ_KW_FUZZ_IMAGE_H
#define TAVU_TESTS_FUZZ_KW_FUZZ_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_image_codec.h"
#include "kw_fuzz_file.h"

namespace kwfuzz {

inline void Init(const char* extension)
{
    InitImageCodecs();
    InitTempFile(extension);
}

// Loads the data as a file; maxSize varies with the data so that decoder
// scaling and the shrink run too.
inline int Run(const uint8_t* data, size_t size)
{
    WriteTempFile(data, size);
    static const int kMaxSizes[4] = {0, 0, 16, 100};
    const int maxSize = kMaxSizes[size % 4];
    KW_BaseImage image;
    LoadImage(TempPath().c_str(), &image, maxSize);
    // A second load into the same image exercises the reuse of its pixels.
    if (size % 5 == 0)
        LoadImage(TempPath().c_str(), &image, maxSize);
    return 0;
}

} // namespace kwfuzz

#define KW_IMAGE_FUZZ_TARGET(extension)                                                                      \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                       \
    {                                                                                                        \
        kwfuzz::Init(extension);                                                                             \
        return 0;                                                                                            \
    }                                                                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                  \
    {                                                                                                        \
        return kwfuzz::Run(data, size);                                                                      \
    }

#endif // TAVU_TESTS_FUZZ_KW_FUZZ_IMAGE_H
