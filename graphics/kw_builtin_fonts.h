// The tables of the six bitmap fonts compiled into the program (small and
// large, each regular, bold and italic). The tables themselves are generated
// into kw_builtin_fonts.cpp by tools/fontgen.
#ifndef TAVU_GRAPHICS_KW_BUILTIN_FONTS_H
#define TAVU_GRAPHICS_KW_BUILTIN_FONTS_H

#include <cstdint>

struct KW_BuiltInFontTables {
    int32_t stripWidth;         // strip width in pixels, also its bytes per row
    int32_t height;             // strip and line height
    int32_t baseHeight;         // rows above the baseline
    const int32_t* charOffsets; // 256 entries each
    const int32_t* charWidths;
    const int32_t* charAdvances;
    const int32_t* charDeltas;
    const uint8_t* strip; // stripWidth x height coverage bytes
};

// Indexes: 0 small regular, 1 small bold, 2 small italic, 3 large regular,
// 4 large bold, 5 large italic.
const int kBuiltInFontCount = 6;
extern const KW_BuiltInFontTables kBuiltInFontTables[kBuiltInFontCount];

#endif // TAVU_GRAPHICS_KW_BUILTIN_FONTS_H
