// Whole-file reads and writes for the tests (binary, no conversion).
#ifndef TAVU_TESTS_TEST_SUPPORT_FILES_H
#define TAVU_TESTS_TEST_SUPPORT_FILES_H

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace test_support {

// The bytes of the file; "" when it cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates or empties the file and writes the bytes.
inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// While it lives, writes past the given size fail, as on a full disk (the
// size-limit signal ignored, so that the write answers an error).
class FullDiskAfter {
public:
    explicit FullDiskAfter(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &fSaved);
        struct rlimit small = fSaved;
        small.rlim_cur = bytes;
        fOldHandler = signal(SIGXFSZ, SIG_IGN);
        fActive = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDiskAfter()
    {
        setrlimit(RLIMIT_FSIZE, &fSaved);
        signal(SIGXFSZ, fOldHandler);
    }
    FullDiskAfter(const FullDiskAfter&) = delete;
    FullDiskAfter& operator=(const FullDiskAfter&) = delete;
    bool Active() const { return fActive; }

private:
    struct rlimit fSaved;
    void (*fOldHandler)(int) = nullptr;
    bool fActive = false;
};

} // namespace test_support

#endif // TAVU_TESTS_TEST_SUPPORT_FILES_H
