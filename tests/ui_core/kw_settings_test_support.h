// Helpers for tests that touch the environment and the file system: a
// temporary folder removed afterwards, and environment variables put back
// as they were.
#ifndef TAVU_TESTS_UI_CORE_KW_SETTINGS_TEST_SUPPORT_H
#define TAVU_TESTS_UI_CORE_KW_SETTINGS_TEST_SUPPORT_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include "tests/test_support/temp_folder.h"

namespace settings_test {
using test_support::TempFolder;

// Sets (or, with null, unsets) an environment variable for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : fName(name)
    {
        const char* old = std::getenv(name);
        fHad = old != nullptr;
        if (fHad)
            fOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (fHad)
            setenv(fName.c_str(), fOld.c_str(), 1);
        else
            unsetenv(fName.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string fName;
    std::string fOld;
    bool fHad;
};

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace settings_test

#endif
