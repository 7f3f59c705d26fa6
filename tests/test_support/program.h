// Where the test programs find the built program.
#ifndef TAVU_TESTS_TEST_SUPPORT_PROGRAM_H
#define TAVU_TESTS_TEST_SUPPORT_PROGRAM_H

#include <climits>
#include <string>

#include <unistd.h>

namespace test_support {

// The program beside the running test program's folder: <build>/app/tavu
// for a test program in <build>/tests; "" when the test program's own path
// cannot be read.
inline std::string ProgramPath()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/app/tavu";
}

} // namespace test_support

#endif
