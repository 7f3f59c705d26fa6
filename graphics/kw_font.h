// KW_Font: a bitmap font (coverage masks cut from one strip image with
// per-character metrics) or a FreeType font (a face opened from a font
// file). Both measure strings and draw them in a colour into 8, 15, 16 and
// 32-bit pixel buffers; partial coverage is blended through AlphaMul.
//
// Character codes are single bytes: a string's bytes index the bitmap tables
// directly and are passed to FreeType as codes of the face's selected
// character map.
//
// Every FreeType call on a face runs under that font's own recursive lock,
// so one FreeType font may be shared between threads. Bitmap fonts only
// read their tables and need no lock.
#ifndef TAVU_GRAPHICS_KW_FONT_H
#define TAVU_GRAPHICS_KW_FONT_H

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/kw_bitmap.h"
#include "foundation/kw_locker.h"
#include "foundation/kw_string.h"

struct rgb_color;

// The process-wide FreeType library that OpenFontFile opens faces with;
// null until KW_InitFreeType succeeds.
extern FT_Library gFreeTypeLibrary;

// Initialises the library (once; a second call does nothing). 0 on success,
// otherwise the FreeType error.
int KW_InitFreeType();
// Closes the library; every FreeType font must be deleted before.
void KW_DoneFreeType();

class KW_Font {
public:
    enum {
        kEmptyFont = 0,
        kBitmapFont = 1,
        kFreeTypeFont = 2
    };
    enum {
        kBuiltInSmallRegular = 0,
        kBuiltInSmallBold,
        kBuiltInSmallItalic,
        kBuiltInLargeRegular,
        kBuiltInLargeBold,
        kBuiltInLargeItalic
    };

    // An empty font: no tables, no face.
    KW_Font();
    // Frees owned tables and closes the face.
    ~KW_Font();

    KW_Font(const KW_Font&) = delete;
    KW_Font& operator=(const KW_Font&) = delete;

    // A new bitmap font on the compiled-in tables of the index (see the enum
    // above); any index outside 1..5 gives the small regular font.
    static KW_Font* BuiltInFont(int index);

    // A new FreeType font on face 0 of the file, its first character map
    // selected when none is, at pixel size 12. Null when the face cannot be
    // opened (or FreeType is not initialised).
    static KW_Font* OpenFontFile(const char* path);

    // The face of a FreeType font, null otherwise (does not lock).
    FT_Face Face() const { return fFace; }

    // FreeType fonts only; nothing for other kinds.
    void SetCharSize(int points, int dpi);
    void SetPixelSize(int pixels);

    // Width of the text in pixels: 0 for an empty (or null) text, 1 for an
    // empty font. A TAB counts four spaces in a bitmap font.
    int StringWidth(const char* text);
    // Line height and ascent: bitmap font height and base height; FreeType
    // font the face's values at the current size (12 for a face that does not
    // scale); 1 for an empty font.
    int LineHeight();
    int Ascent();

    // "Bitmap Font", the face's family and style names, or "<Unknown Font>".
    KW_String Name() const;

    // Draws the text with the pen starting at x and the baseline at y.
    void DrawString(KW_BitmapInfo* target, const char* text, int x, int y, const rgb_color* colour);

    // Blends one 8-bit coverage mask into the target with its top-left corner
    // at x, y, clipped to the target. 24-bit targets are left alone.
    static void DrawGlyph(const KW_BitmapInfo* glyph, KW_BitmapInfo* target, int x, int y,
                          const rgb_color* colour);

    // FreeType fonts only: a new bitmap font, owning its tables, rendered from
    // the face at its current size. Null for other kinds, when the lock
    // cannot be taken or the memory cannot be had.
    KW_Font* ToBitmapFont();

    // Read access to the bitmap tables (meaningful for bitmap fonts only;
    // the per-code accessors answer 0 for other kinds).
    int Kind() const { return fKind; }
    bool OwnsTables() const { return fOwnsTables; }
    int StripWidth() const { return fStripWidth; }
    int Height() const { return fHeight; }
    int BaseHeight() const { return fBaseHeight; }
    int CharOffset(uint8_t c) const { return fCharOffsets ? fCharOffsets[c] : 0; }
    int CharWidth(uint8_t c) const { return fCharWidths ? fCharWidths[c] : 0; }
    int CharAdvance(uint8_t c) const { return fCharAdvances ? fCharAdvances[c] : 0; }
    int CharDelta(uint8_t c) const { return fCharDeltas ? fCharDeltas[c] : 0; }
    const uint8_t* Strip() const { return fStrip; }

private:
    int StringWidthFreeType(const unsigned char* text);
    void DrawStringBitmap(KW_BitmapInfo* target, const unsigned char* text, int x, int y,
                          const rgb_color* colour);
    void DrawStringFreeType(KW_BitmapInfo* target, const unsigned char* text, int x, int y,
                            const rgb_color* colour);

    int32_t fKind;
    bool fOwnsTables;
    int32_t fStripWidth;
    int32_t fHeight;
    int32_t fBaseHeight;
    const int32_t* fCharOffsets; // 256 entries each
    const int32_t* fCharWidths;
    const int32_t* fCharAdvances;
    const int32_t* fCharDeltas;
    const uint8_t* fStrip; // fStripWidth x fHeight coverage bytes
    FT_Face fFace;
    KW_Locker fLock; // guards every FreeType call on fFace
};

// Writes a bitmap font's metrics and strip as source-code tables, with
// prefix in the table names. 0 on success; -3 for a missing font or path or
// a font that is not a bitmap font; -6 when the file cannot be created; -7
// when writing or closing it fails.
int WriteFontSource(const KW_Font* font, const char* path, const char* prefix);

#endif // TAVU_GRAPHICS_KW_FONT_H
