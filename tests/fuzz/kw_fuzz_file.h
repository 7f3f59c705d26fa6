// The fuzz targets' input file: each input is written to a private
// temporary file with the reader's extension, because the readers take
// paths. Messages on the standard error stream are sent to /dev/null unless
// KW_FUZZ_VERBOSE is set (sanitizer reports are written to file descriptor
// 2 and still show).
#ifndef TAVU_TESTS_FUZZ_KW_FUZZ_FILE_H
#define TAVU_TESTS_FUZZ_KW_FUZZ_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace kwfuzz {

inline std::string& TempPath()
{
    static std::string path;
    return path;
}

inline void RemoveTemp()
{
    if (!TempPath().empty())
        unlink(TempPath().c_str());
}

inline void InitTempFile(const char* extension)
{
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    TempPath() = std::string(dir) + "/kw_fuzz_" + std::to_string(getpid()) + "." + extension;
    atexit(RemoveTemp);
    if (!getenv("KW_FUZZ_VERBOSE")) {
        FILE* quiet = fopen("/dev/null", "w");
        if (quiet)
            stderr = quiet;
    }
}

inline void WriteTempFile(const uint8_t* data, size_t size)
{
    FILE* f = fopen(TempPath().c_str(), "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

} // namespace kwfuzz

#endif // TAVU_TESTS_FUZZ_KW_FUZZ_FILE_H
