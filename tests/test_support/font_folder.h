// The fonts folder of the text tests: the system's DejaVu fonts, which the
// package script installs. The font list is read once per process, so every
// test of a program names the same folder before its first use (a folder a
// program sets up for itself first wins: the variable is not overwritten).
#ifndef TAVU_TESTS_TEST_SUPPORT_FONT_FOLDER_H
#define TAVU_TESTS_TEST_SUPPORT_FONT_FOLDER_H

#include <cstdlib>

#include "graphics/kw_font.h"

namespace test_support {

inline const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";
inline const char* const kSansFontName = "DejaVu Sans Book";

inline void UseFontFolder(const char* folder = kFontFolder)
{
    KW_InitFreeType();
    setenv("TAVU_FONTS", folder, 0);
}

} // namespace test_support

#endif
