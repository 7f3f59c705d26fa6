// Helpers of the image file tests: a temporary folder, files of raw bytes,
// reference pictures, and ImageMagick (always Debian's own /usr/bin/convert
// and /usr/bin/identify, run without a shell) to make and check fixtures.
#ifndef TAVU_TESTS_GRAPHICS_KW_IMAGE_TEST_UTIL_H
#define TAVU_TESTS_GRAPHICS_KW_IMAGE_TEST_UTIL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/kw_bitmap.h"
#include "tests/test_support/temp_folder.h"

namespace imgtest {

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kIdentify = "/usr/bin/identify";

using Bytes = std::vector<uint8_t>;

using test_support::TempFolder;

// Runs argv[0] with the arguments (no shell); stdout into out when given.
// Answers the exit status (-1 when it cannot be run).
inline int RunProgram(const char* const* argv, Bytes* out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    uint8_t buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        if (out)
            out->insert(out->end(), buf, buf + n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool WriteFile(const std::string& path, const Bytes& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

inline Bytes ReadFile(const std::string& path)
{
    Bytes data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    return data;
}

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline void Put16LE(Bytes& b, unsigned v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
inline void Put32LE(Bytes& b, uint32_t v)
{
    Put16LE(b, v & 0xFFFF);
    Put16LE(b, v >> 16);
}

// An RGBA picture held row by row without padding.
struct Picture {
    int width = 0;
    int height = 0;
    Bytes rgba;

    uint8_t* At(int x, int y) { return &rgba[((size_t)y * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

// A picture of few distinct colours (all exactly representable in a
// palette), each pixel different from its neighbours.
inline Picture TestPicture(int width, int height, bool withAlpha = false)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize((size_t)width * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* q = p.At(x, y);
            q[0] = (uint8_t)((x * 37 + y * 11) % 8 * 36);
            q[1] = (uint8_t)((y * 53 + x * 5) % 4 * 85);
            q[2] = (uint8_t)((x * 3 + y * 7) % 5 * 63);
            q[3] = withAlpha ? (uint8_t)((x + y) % 3 * 127) : 255;
        }
    return p;
}

// Writes the picture as a binary PPM (RGB) or PAM (RGBA) file for convert.
inline bool WriteNetpbm(const std::string& path, const Picture& p, bool alpha)
{
    std::string header;
    if (alpha)
        header = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " + std::to_string(p.height) +
                 "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    else
        header = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    Bytes data(header.begin(), header.end());
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        data.push_back(p.rgba[i]);
        data.push_back(p.rgba[i + 1]);
        data.push_back(p.rgba[i + 2]);
        if (alpha)
            data.push_back(p.rgba[i + 3]);
    }
    return WriteFile(path, data);
}

// convert <args...>; true on exit status 0.
inline bool Convert(std::vector<std::string> args)
{
    std::vector<const char*> argv{kConvert};
    for (auto& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return RunProgram(argv.data(), nullptr) == 0;
}

// The pixels ImageMagick reads from a file, as 8-bit RGBA.
inline bool MagickPixels(const std::string& path, Picture* out)
{
    // The first picture of the file unless the path names one ("a.psd[1]").
    const std::string src = path.back() == ']' ? path : path + "[0]";
    Bytes size;
    const char* idArgv[] = {kIdentify, "-format", "%w %h", src.c_str(), nullptr};
    if (RunProgram(idArgv, &size) != 0)
        return false;
    std::string s(size.begin(), size.end());
    if (sscanf(s.c_str(), "%d %d", &out->width, &out->height) != 2)
        return false;
    const char* argv[] = {kConvert, src.c_str(), "-depth", "8", "rgba:-", nullptr};
    out->rgba.clear();
    return RunProgram(argv, &out->rgba) == 0 && out->rgba.size() == (size_t)out->width * out->height * 4;
}

// Copies a picture into a 32-bit image (allocated to its size).
inline void ToImage(const Picture& p, KW_BaseImage* image)
{
    ASSERT_EQ(0, image->Allocate(p.width, p.height, 32));
    for (int y = 0; y < p.height; y++)
        memcpy(image->RowAddress(y), p.At(0, y), (size_t)p.width * 4);
}

inline Picture FromImage(const KW_BaseImage& image)
{
    Picture p;
    p.width = image.Width();
    p.height = image.Height();
    p.rgba.resize((size_t)p.width * p.height * 4);
    for (int y = 0; y < p.height; y++)
        memcpy(p.At(0, y), image.RowAddress(y), (size_t)p.width * 4);
    return p;
}

// Largest difference of the colour channels (and alpha when asked).
inline int MaxDifference(const Picture& a, const Picture& b, bool alpha)
{
    if (a.width != b.width || a.height != b.height)
        return 1000;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); i++) {
        if (!alpha && i % 4 == 3)
            continue;
        worst = std::max(worst, std::abs((int)a.rgba[i] - (int)b.rgba[i]));
    }
    return worst;
}

// Every alpha byte equals v.
inline bool AllAlpha(const KW_BaseImage& image, uint8_t v)
{
    for (int y = 0; y < image.Height(); y++)
        for (int x = 0; x < image.Width(); x++)
            if (image.PixelAddress(x, y)[3] != v)
                return false;
    return true;
}

} // namespace imgtest

#endif // TAVU_TESTS_GRAPHICS_KW_IMAGE_TEST_UTIL_H
