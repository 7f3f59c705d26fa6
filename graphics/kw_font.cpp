// Bitmap and FreeType fonts: measuring, drawing and conversion.
#include "graphics/kw_font.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/kw_color.h"
#include "foundation/kw_result.h"
#include "graphics/kw_blend.h"
#include "graphics/kw_builtin_fonts.h"

// Written only by KW_InitFreeType and KW_DoneFreeType, and read by OpenFontFile, each time while
// LibraryMutex is held.
FT_Library gFreeTypeLibrary = nullptr;

namespace {

// Byte codes compared against each string byte. A TAB is not drawn; it moves the pen four space
// advances in bitmap fonts.
const unsigned char kTab = 9;
const unsigned char kSpace = 32;
// Pixel height that OpenFontFile gives every newly opened face.
const int kDefaultPixelSize = 12;

// FreeType wants opening and closing faces of one library serialised; each
// font's own lock only guards its face.
std::mutex& LibraryMutex()
{
    // A function-local static is built on its first call, and C++ makes that construction
    // thread-safe, so the mutex exists before any caller can lock it.
    static std::mutex sMutex;
    return sMutex;
}

// Holds a font's lock for a scope.
using FaceLock = KW_ScopedLock<KW_Locker>;

// Describes a rendered glyph as an 8-bit coverage mask, rows top-down. Grey
// bitmaps stored top-down are used in place; grey bitmaps stored bottom-up
// and one-bit bitmaps (bitmap strikes) are converted into scratch. False for
// an empty bitmap or a form without coverage (colour bitmaps).
bool CoverageMask(const FT_Bitmap& bm, std::vector<uint8_t>& scratch, KW_BitmapInfo& out)
{
    // A glyph with nothing to draw, such as a space, gives an empty or bufferless bitmap;
    // returning false lets callers skip it.
    if (bm.width == 0 || bm.rows == 0 || bm.buffer == nullptr)
        return false;
    const int width = (int)bm.width;
    const int rows = (int)bm.rows;
    // Pitch is the row stride in bytes. Its sign only tells the row order, so the magnitude is
    // kept for addressing.
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    out.width = width;
    out.height = rows;
    out.depth = 8;
    out.bytesPerPixel = 1;
    // Fast path: full 256-level grey stored top-down is used without copying. out.bits then points
    // into FreeType's glyph slot and is valid only until the next glyph is loaded on that face.
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays == 256 && bm.pitch > 0) {
        out.bits = bm.buffer;
        out.bytesPerRow = bm.pitch;
        return true;
    }
    // Any other pixel mode, such as LCD or BGRA colour, has no single coverage byte per pixel.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;
    // The scratch buffer is reused across glyphs. When the converted path is taken, out.bits
    // points into it, so a mask lives only until the next call with the same scratch.
    scratch.assign((size_t)width * rows, 0);
    for (int y = 0; y < rows; y++) {
        // A negative pitch stores the bottom row first.
        const unsigned char* src = bm.buffer + (size_t)(bm.pitch < 0 ? rows - 1 - y : y) * pitch;
        uint8_t* dst = &scratch[(size_t)y * width];
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // In mono bitmaps, bit 7 of each byte is the leftmost pixel. For example, x = 10 reads
            // byte 1 with mask 0x80 >> 2 = 0x20.
            for (int x = 0; x < width; x++)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            // Grey levels are rescaled so the highest level maps to 255. With num_grays 128, value
            // 127 gives 255 and 64 gives 128. A level count of 0 or 1 divides by 1, and the clamp
            // caps anything above the top.
            const int top = bm.num_grays > 1 ? bm.num_grays - 1 : 1;
            for (int x = 0; x < width; x++) {
                const int v = src[x] * 255 / top;
                dst[x] = (uint8_t)(v > 255 ? 255 : v);
            }
        }
    }
    out.bits = scratch.data();
    out.bytesPerRow = width;
    return true;
}

// Kerning between two glyph indexes, whole pixels (0 when the face has none
// or either index is 0).
int KerningX(FT_Face face, FT_UInt previous, FT_UInt index)
{
    // Index 0 is the missing-glyph index. previous is 0 at the start of a string, so the first
    // glyph gets no kerning.
    if (!FT_HAS_KERNING(face) || previous == 0 || index == 0)
        return 0;
    FT_Vector delta;
    if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    // The delta is in 26.6 fixed point; shifting drops the six fraction bits, so 160 (2.5 pixels)
    // becomes 2.
    return (int)(delta.x >> 6);
}

} // namespace

int KW_InitFreeType()
{
    // The mutex is held across the check and the assignment, so two simultaneous first calls
    // cannot both create a library.
    std::lock_guard<std::mutex> guard(LibraryMutex());
    if (gFreeTypeLibrary)
        return 0;
    FT_Library lib = nullptr;
    const FT_Error err = FT_Init_FreeType(&lib);
    // On failure the global stays null, so a later call tries again.
    if (err != 0)
        return err;
    gFreeTypeLibrary = lib;
    return 0;
}

void KW_DoneFreeType()
{
    // The global is cleared after closing, so a later KW_InitFreeType creates a fresh library.
    std::lock_guard<std::mutex> guard(LibraryMutex());
    if (gFreeTypeLibrary)
        FT_Done_FreeType(gFreeTypeLibrary);
    gFreeTypeLibrary = nullptr;
}

KW_Font::KW_Font()
    : fKind(kEmptyFont),
      fOwnsTables(false),
      fStripWidth(0),
      fHeight(0),
      fBaseHeight(0),
      fCharOffsets(nullptr),
      fCharWidths(nullptr),
      fCharAdvances(nullptr),
      fCharDeltas(nullptr),
      fStrip(nullptr),
      fFace(nullptr)
{}

KW_Font::~KW_Font()
{
    // Only fonts made by ToBitmapFont own their tables. Built-in fonts point at compiled-in
    // arrays, which must not be deleted.
    if (fOwnsTables) {
        delete[] fCharOffsets;
        delete[] fCharWidths;
        delete[] fCharAdvances;
        delete[] fCharDeltas;
        delete[] fStrip;
    }
    if (fFace) {
        // The font's lock is taken first and the library mutex second. Elsewhere in this file the
        // library mutex is never held while a font lock is being taken.
        FaceLock lock(&fLock);
        std::lock_guard<std::mutex> guard(LibraryMutex());
        FT_Done_Face(fFace);
        fFace = nullptr;
    }
}

KW_Font* KW_Font::BuiltInFont(int index)
{
    // Out-of-range indexes fall back to table 0 instead of reading past kBuiltInFontTables.
    if (index < 1 || index >= kBuiltInFontCount)
        index = 0;
    const KW_BuiltInFontTables& t = kBuiltInFontTables[index];
    KW_Font* font = new (std::nothrow) KW_Font();
    if (!font)
        return nullptr;
    font->fKind = kBitmapFont;
    // Many fonts may share the same static tables, so none of them frees them.
    font->fOwnsTables = false;
    font->fStripWidth = t.stripWidth;
    font->fHeight = t.height;
    font->fBaseHeight = t.baseHeight;
    font->fCharOffsets = t.charOffsets;
    font->fCharWidths = t.charWidths;
    font->fCharAdvances = t.charAdvances;
    font->fCharDeltas = t.charDeltas;
    font->fStrip = t.strip;
    return font;
}

KW_Font* KW_Font::OpenFontFile(const char* path)
{
    if (!path)
        return nullptr;
    FT_Face face = nullptr;
    {
        // This scope releases the mutex before the font is allocated and its own lock is taken.
        std::lock_guard<std::mutex> guard(LibraryMutex());
        if (!gFreeTypeLibrary)
            return nullptr;
        if (FT_New_Face(gFreeTypeLibrary, path, 0, &face) != 0)
            return nullptr;
    }
    KW_Font* font = new (std::nothrow) KW_Font();
    // FT_Done_Face is serialised with the other open and close calls, so the mutex is taken again
    // here.
    if (!font) {
        std::lock_guard<std::mutex> guard(LibraryMutex());
        FT_Done_Face(face);
        return nullptr;
    }
    font->fKind = kFreeTypeFont;
    font->fFace = face;
    FaceLock lock(&font->fLock);
    if (lock.IsHeld()) {
        // Character codes are looked up through the selected charmap. Without one, every
        // FT_Get_Char_Index would yield 0.
        if (face->charmap == nullptr && face->num_charmaps > 0)
            FT_Set_Charmap(face, face->charmaps[0]);
        FT_Set_Pixel_Sizes(face, 0, kDefaultPixelSize);
    }
    return font;
}

void KW_Font::SetCharSize(int points, int dpi)
{
    if (fKind != kFreeTypeFont)
        return;
    FaceLock lock(&fLock);
    // Points are converted to 26.6 by multiplying by 64, and a width of 0 means the same as the
    // height. For example, 12 points at 72 dpi gives a 12-pixel em.
    if (lock.IsHeld())
        FT_Set_Char_Size(fFace, 0, (FT_F26Dot6)points * 64, dpi, dpi);
}

void KW_Font::SetPixelSize(int pixels)
{
    if (fKind != kFreeTypeFont)
        return;
    FaceLock lock(&fLock);
    if (lock.IsHeld())
        FT_Set_Pixel_Sizes(fFace, 0, pixels);
}

int KW_Font::StringWidth(const char* text)
{
    // An empty font answers 1 before the text is even checked, so a null text also gives 1 here.
    if (fKind == kEmptyFont)
        return 1;
    if (!text)
        return 0;
    const unsigned char* p = (const unsigned char*)text;
    if (fKind == kFreeTypeFont)
        return StringWidthFreeType(p);
    int width = 0;
    for (; *p; p++)
        width += *p == kTab ? 4 * fCharAdvances[kSpace] : fCharAdvances[*p];
    return width;
}

int KW_Font::StringWidthFreeType(const unsigned char* text)
{
    FaceLock lock(&fLock);
    if (!lock.IsHeld())
        return 0;
    int width = 0;
    FT_UInt previous = 0;
    for (; *text; text++) {
        // A missing character gives index 0 (the face's missing glyph), which is still loaded and
        // measured. KerningX skips any pair involving it.
        const FT_UInt index = FT_Get_Char_Index(fFace, *text);
        width += KerningX(fFace, previous, index);
        // On a failed load the kerning has already been added, and previous keeps the last loaded
        // glyph, so the next pair kerns against that glyph.
        if (FT_Load_Glyph(fFace, index, FT_LOAD_DEFAULT) != 0)
            continue;
        // Each advance is truncated to whole pixels on its own, so fractional parts are lost per
        // glyph rather than summed.
        width += (int)(fFace->glyph->advance.x >> 6);
        previous = index;
    }
    return width;
}

int KW_Font::LineHeight()
{
    if (fKind == kBitmapFont)
        return fHeight;
    if (fKind != kFreeTypeFont)
        return 1;
    FaceLock lock(&fLock);
    // Only scalable faces have height and ascender values in font units that y_scale can convert.
    // Bitmap-strike faces fall back to 12.
    if (!lock.IsHeld() || !FT_IS_SCALABLE(fFace) || !fFace->size)
        return 12;
    // y_scale is 16.16 and turns font units into 26.6 pixels. Height 2400 on a 2048-unit em at 12
    // pixels gives scale 0.375, so 900 in 26.6, which becomes 14 pixels.
    return (int)(FT_MulFix(fFace->height, fFace->size->metrics.y_scale) >> 6);
}

int KW_Font::Ascent()
{
    if (fKind == kBitmapFont)
        return fBaseHeight;
    if (fKind != kFreeTypeFont)
        return 1;
    FaceLock lock(&fLock);
    if (!lock.IsHeld() || !FT_IS_SCALABLE(fFace) || !fFace->size)
        return 12;
    return (int)(FT_MulFix(fFace->ascender, fFace->size->metrics.y_scale) >> 6);
}

KW_String KW_Font::Name() const
{
    if (fKind == kBitmapFont)
        return KW_String("Bitmap Font");
    if (fKind != kFreeTypeFont)
        return KW_String("<Unknown Font>");
    // Reads the face without taking the font's lock.
    KW_String name(fFace->family_name);
    name.Append(" ");
    name.Append(fFace->style_name);
    return name;
}

void KW_Font::DrawString(KW_BitmapInfo* target, const char* text, int x, int y, const rgb_color* colour)
{
    // An empty font falls through both branches and draws nothing.
    if (!target || !target->bits || !text || !colour)
        return;
    if (fKind == kBitmapFont) {
        DrawStringBitmap(target, (const unsigned char*)text, x, y, colour);
    } else if (fKind == kFreeTypeFont) {
        DrawStringFreeType(target, (const unsigned char*)text, x, y, colour);
    }
}

void KW_Font::DrawStringBitmap(KW_BitmapInfo* target, const unsigned char* text, int x, int y,
                               const rgb_color* colour)
{
    // top is the row of the cell's top edge, baseline minus base height. Lines entirely right of,
    // below or above the target return early. There is no left test, because later glyphs may
    // still land inside.
    const int top = y - fBaseHeight;
    if (x >= target->width || top >= target->height || top + fHeight - 1 < 0)
        return;
    KW_BitmapInfo glyph;
    glyph.height = fHeight;
    glyph.depth = 8;
    glyph.bytesPerPixel = 1;
    // All characters share one strip whose rows are fStripWidth bytes long. A character with
    // offset 40 and width 7 uses columns 40..46 of every row.
    glyph.bytesPerRow = fStripWidth;
    int pen = x;
    for (; *text; text++) {
        const unsigned char c = *text;
        if (c == kTab) {
            pen += 4 * fCharAdvances[kSpace];
            continue;
        }
        // bits is non-const in KW_BitmapInfo, while DrawGlyph only reads the glyph's bits, so the
        // shared strip is not written.
        glyph.bits = const_cast<uint8_t*>(fStrip) + fCharOffsets[c];
        glyph.width = fCharWidths[c];
        // The delta shifts the mask from the pen; the advance alone moves the pen.
        DrawGlyph(&glyph, target, pen + fCharDeltas[c], top, colour);
        pen += fCharAdvances[c];
    }
}

void KW_Font::DrawStringFreeType(KW_BitmapInfo* target, const unsigned char* text, int x, int y,
                                 const rgb_color* colour)
{
    // The whole string is drawn under one lock because every FT_Load_Glyph overwrites the face's
    // single glyph slot.
    FaceLock lock(&fLock);
    if (!lock.IsHeld())
        return;
    std::vector<uint8_t> scratch;
    int pen = x;
    FT_UInt previous = 0;
    for (; *text; text++) {
        const FT_UInt index = FT_Get_Char_Index(fFace, *text);
        pen += KerningX(fFace, previous, index);
        // FT_LOAD_RENDER leaves a rendered bitmap and its bearings in the slot.
        if (FT_Load_Glyph(fFace, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = fFace->glyph;
        KW_BitmapInfo glyph;
        // Spaces are not drawn, but they still advance the pen and take part in kerning.
        if (*text != kSpace && CoverageMask(slot->bitmap, scratch, glyph)) {
            // bitmap_top is the distance from the baseline up to the mask's top row, so y -
            // bitmap_top is the mask's top row in the target.
            DrawGlyph(&glyph, target, pen + slot->bitmap_left, y - slot->bitmap_top, colour);
        }
        pen += (int)(slot->advance.x >> 6);
        previous = index;
    }
}

void KW_Font::DrawGlyph(const KW_BitmapInfo* glyph, KW_BitmapInfo* target, int x, int y,
                        const rgb_color* colour)
{
    if (!glyph || !glyph->bits || !target || !target->bits || !colour)
        return;
    if (x >= target->width || y >= target->height)
        return;
    // gx0 and gy0 skip mask columns and rows left of or above the target; gx1 and gy1 stop at its
    // right and bottom edges. For x = -3, mask width 10 and target width 5: columns 3..7 land on
    // target columns 0..4.
    const int gx0 = x < 0 ? -x : 0;
    const int gy0 = y < 0 ? -y : 0;
    const int gx1 = glyph->width < target->width - x ? glyph->width : target->width - x;
    const int gy1 = glyph->height < target->height - y ? glyph->height : target->height - y;
    if (gx0 >= gx1 || gy0 >= gy1)
        return;
    const int depth = target->depth;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 32)
        return; // 24 bits: nothing
    // The colour map is needed only to turn palette indexes into colours and back, so other depths
    // leave it null.
    const KW_ColorMap* map = depth == 8 ? &KW_ColorMap::Default() : nullptr;

    const int cr = colour->r, cg = colour->g, cb = colour->b;
    for (int gy = gy0; gy < gy1; gy++) {
        const uint8_t* cov = glyph->bits + (intptr_t)gy * glyph->bytesPerRow;
        uint8_t* row = target->bits + (intptr_t)(y + gy) * target->bytesPerRow;
        switch (depth) {
        case 32:
            for (int gx = gx0; gx < gx1; gx++) {
                // Zero coverage leaves the pixel alone and 255 overwrites it. Anything between
                // mixes the colour, weighted through AlphaMul[a], with the old pixel, weighted
                // through AlphaMul[255 - a].
                const int a = cov[gx];
                if (a == 0)
                    continue;
                uint8_t* p = row + (intptr_t)(x + gx) * 4;
                if (a == 255) {
                    p[0] = (uint8_t)cr;
                    p[1] = (uint8_t)cg;
                    p[2] = (uint8_t)cb;
                    p[3] = 255;
                } else {
                    const uint8_t* mc = AlphaMul[a];
                    const uint8_t* mp = AlphaMul[255 - a];
                    p[0] = (uint8_t)(mc[cr] + mp[p[0]]);
                    p[1] = (uint8_t)(mc[cg] + mp[p[1]]);
                    p[2] = (uint8_t)(mc[cb] + mp[p[2]]);
                    // Alpha is set to the coverage rather than blended: an edge pixel with
                    // coverage 128 over an opaque pixel ends with alpha 128.
                    p[3] = (uint8_t)a;
                }
            }
            break;
        case 16: {
            // Packs 5-6-5 bits, red highest. For example, (255, 128, 0) packs to 0xF800 | 0x400 |
            // 0 = 0xFC00.
            const uint16_t full = (uint16_t)(((cr << 8) & 0xF800) | ((cg << 3) & 0x7E0) | ((cb >> 3) & 0x1F));
            uint16_t* px = (uint16_t*)row;
            for (int gx = gx0; gx < gx1; gx++) {
                const int a = cov[gx];
                if (a == 0)
                    continue;
                uint16_t& p = px[x + gx];
                if (a == 255) {
                    p = full;
                } else {
                    const uint8_t* mc = AlphaMul[a];
                    const uint8_t* mp = AlphaMul[255 - a];
                    // Each field is widened back to 8 bits with its low bits zero before blending,
                    // then repacked like full.
                    const int r = mc[cr] + mp[((p >> 11) << 3) & 0xFF];
                    const int g = mc[cg] + mp[(p >> 3) & 0xFC];
                    const int b = mc[cb] + mp[(p << 3) & 0xF8];
                    p = (uint16_t)(((r << 8) & 0xF800) | ((g << 3) & 0x7E0) | ((b >> 3) & 0x1F));
                }
            }
            break;
        }
        case 15: {
            // 5-5-5 packing with bit 15 left clear.
            const uint16_t full = (uint16_t)(((cr << 7) & 0x7C00) | ((cg << 2) & 0x3E0) | ((cb >> 3) & 0x1F));
            uint16_t* px = (uint16_t*)row;
            for (int gx = gx0; gx < gx1; gx++) {
                const int a = cov[gx];
                if (a == 0)
                    continue;
                uint16_t& p = px[x + gx];
                if (a == 255) {
                    p = full;
                } else {
                    const uint8_t* mc = AlphaMul[a];
                    const uint8_t* mp = AlphaMul[255 - a];
                    const int r = mc[cr] + mp[(p >> 7) & 0xF8];
                    const int g = mc[cg] + mp[(p >> 2) & 0xF8];
                    const int b = mc[cb] + mp[(p << 3) & 0xF8];
                    p = (uint16_t)(((r << 7) & 0x7C00) | ((g << 2) & 0x3E0) | ((b >> 3) & 0x1F));
                }
            }
            break;
        }
        // Only depth 8 reaches this branch, because other depths returned earlier, so map is
        // non-null here.
        default: { // 8 bits: palette indexes
            const uint32_t* colours = map->Colors();
            const int count = map->Count();
            const uint8_t full = map->NearestIndex((uint8_t)cr, (uint8_t)cg, (uint8_t)cb);
            for (int gx = gx0; gx < gx1; gx++) {
                const int a = cov[gx];
                if (a == 0)
                    continue;
                uint8_t& p = row[x + gx];
                if (a == 255) {
                    p = full;
                } else {
                    // A palette index past the map's count is blended as black.
                    const uint32_t pc = p < count ? colours[p] : 0;
                    const uint8_t* mc = AlphaMul[a];
                    const uint8_t* mp = AlphaMul[255 - a];
                    const int r = mc[cr] + mp[(pc >> 16) & 0xFF];
                    const int g = mc[cg] + mp[(pc >> 8) & 0xFF];
                    const int b = mc[cb] + mp[pc & 0xFF];
                    // Every partly covered pixel is matched back to the nearest palette entry.
                    p = map->NearestIndex((uint8_t)r, (uint8_t)g, (uint8_t)b);
                }
            }
            break;
        }
        }
    }
}

KW_Font* KW_Font::ToBitmapFont()
{
    // The conversion takes two passes over codes 0..255. The first measures widths to lay out the
    // strip; the second renders each glyph into its area.
    if (fKind != kFreeTypeFont)
        return nullptr;
    FaceLock lock(&fLock);
    if (!lock.IsHeld())
        return nullptr;

    int32_t* offsets = new (std::nothrow) int32_t[256];
    int32_t* widths = new (std::nothrow) int32_t[256];
    int32_t* advances = new (std::nothrow) int32_t[256];
    int32_t* deltas = new (std::nothrow) int32_t[256];
    KW_Font* font = new (std::nothrow) KW_Font();
    // Partial allocation failure frees everything. The new font's table pointers are still null
    // and fOwnsTables is false, so deleting it frees nothing twice.
    if (!offsets || !widths || !advances || !deltas || !font) {
        delete[] offsets;
        delete[] widths;
        delete[] advances;
        delete[] deltas;
        delete font;
        return nullptr;
    }
    font->fKind = kBitmapFont;
    // From here the new font owns the tables, so deleting it later releases them as well.
    font->fOwnsTables = true;
    font->fCharOffsets = offsets;
    font->fCharWidths = widths;
    font->fCharAdvances = advances;
    font->fCharDeltas = deltas;

    int32_t sum = 0;
    for (int c = 0; c < 256; c++) {
        offsets[c] = sum;
        const FT_UInt index = FT_Get_Char_Index(fFace, (FT_ULong)c);
        if (FT_Load_Glyph(fFace, index, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = fFace->glyph;
            advances[c] = (int32_t)(slot->advance.x >> 6);
            // Every area is at least one column wide, even for glyphs with an empty bitmap such as
            // space.
            widths[c] = slot->bitmap.width > 0 ? (int32_t)slot->bitmap.width : 1;
            deltas[c] = slot->bitmap_left;
        } else {
            // A missing glyph keeps a blank area and, as FreeType measuring does,
            // adds nothing to widths.
            advances[c] = 0;
            // A code whose glyph cannot be loaded gets an 8-column blank area with zero advance.
            widths[c] = 8;
            deltas[c] = 0;
        }
        // Offsets are running sums of widths: widths 5, 1 and 8 give offsets 0, 5 and 6 and a
        // strip width of 14.
        sum += widths[c];
    }
    font->fStripWidth = sum;
    // Called while fLock is already held, which relies on the lock being re-entrant.
    font->fHeight = LineHeight();
    font->fBaseHeight = Ascent();
    const int height = font->fHeight > 0 ? font->fHeight : 0;
    // The extra byte keeps the allocation non-empty when the height is 0.
    uint8_t* strip = new (std::nothrow) uint8_t[(size_t)sum * height + 1];
    if (!strip) {
        delete font;
        return nullptr;
    }
    // Zeroing leaves blank areas, skipped glyphs and clipped rows with no coverage.
    memset(strip, 0, (size_t)sum * height + 1);
    font->fStrip = strip;

    std::vector<uint8_t> scratch;
    for (int c = 0; c < 256; c++) {
        // Space stays blank, matching DrawStringFreeType, which does not draw spaces.
        if (c == kSpace)
            continue;
        // Each glyph is loaded again because the slot holds only the last one. The size is
        // unchanged, so the metrics match the first pass.
        const FT_UInt index = FT_Get_Char_Index(fFace, (FT_ULong)c);
        if (FT_Load_Glyph(fFace, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = fFace->glyph;
        KW_BitmapInfo mask;
        if (!CoverageMask(slot->bitmap, scratch, mask))
            continue;
        // The first pass made the area at least as wide as this bitmap.
        const int w = mask.width < widths[c] ? mask.width : widths[c];
        // Places the mask so its baseline sits on fBaseHeight. Rows of taller glyphs that fall
        // outside 0..height-1 are dropped.
        const int top = font->fBaseHeight - slot->bitmap_top;
        for (int y = 0; y < mask.height; y++) {
            const int row = top + y;
            if (row < 0 || row >= height)
                continue;
            memcpy(strip + (size_t)row * sum + offsets[c], mask.bits + (intptr_t)y * mask.bytesPerRow,
                   (size_t)w);
        }
    }
    return font;
}

namespace {

// Writes one table: a TAB starts the first line and every 64th value after
// it starts a new line.
template <typename T>
void WriteTable(FILE* f, const char* head, const char* prefix, const T* values, long count)
{
    // head is a format string with one %s, which takes the prefix.
    fprintf(f, head, prefix);
    for (long i = 0; i < count; i++) {
        // 256 values make four lines of 64.
        if (i % 64 == 0)
            fputs(i == 0 ? "\t" : "\n\t", f);
        // Each value, the last included, is followed by ", ".
        fprintf(f, "%ld, ", (long)values[i]);
    }
    fputs("\n};\n", f);
}

} // namespace

int WriteFontSource(const KW_Font* font, const char* path, const char* prefix)
{
    // Only bitmap fonts carry the tables written below.
    if (!font || !path || font->Kind() != KW_Font::kBitmapFont)
        return KW_BAD_ARGUMENT;
    if (!prefix)
        prefix = "";
    FILE* f = fopen(path, "w");
    if (!f)
        return KW_CANNOT_OPEN;
    // Names get "k" and then the prefix, so prefix "Small" gives kSmallfontWidth.
    fprintf(f, "int32\tk%sfontWidth = %ld;\n", prefix, (long)font->StripWidth());
    fprintf(f, "int32\tk%sfontHeight = %ld;\n", prefix, (long)font->Height());
    fprintf(f, "int32\tk%sfontBaseHeight = %ld;\n", prefix, (long)font->BaseHeight());
    int32_t offsets[256], widths[256], advances[256], deltas[256];
    for (int c = 0; c < 256; c++) {
        offsets[c] = font->CharOffset((uint8_t)c);
        widths[c] = font->CharWidth((uint8_t)c);
        advances[c] = font->CharAdvance((uint8_t)c);
        deltas[c] = font->CharDelta((uint8_t)c);
    }
    WriteTable(f, "int32\tk%scharOffset[] = {\n", prefix, offsets, 256);
    WriteTable(f, "int32\tk%scharWidth[] = {\n", prefix, widths, 256);
    WriteTable(f, "int32\tk%scharAdvance[] = {\n", prefix, advances, 256);
    WriteTable(f, "int32\tk%scharDelta[] = {\n", prefix, deltas, 256);
    // The strip holds StripWidth × Height bytes; a negative height writes none.
    WriteTable(f, "uint8\tk%sfontBmp[] = {\n", prefix, font->Strip(),
               (long)font->StripWidth() * (font->Height() > 0 ? font->Height() : 0));
    // The stream's error flag must be read before fclose. A failing fclose, for example on a final
    // flush, is reported as well.
    const bool failed = ferror(f) != 0;
    if (fclose(f) != 0 || failed)
        return KW_WRITE_FAILED;
    return 0;
}
