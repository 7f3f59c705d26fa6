// Whole-file reads and writes for the tests (binary, no conversion).
#ifndef TAVU_TESTS_TEST_SUPPORT_FILES_H
#define TAVU_TESTS_TEST_SUPPORT_FILES_H

#include <fstream>
#include <sstream>
#include <string>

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

} // namespace test_support

#endif // TAVU_TESTS_TEST_SUPPORT_FILES_H
