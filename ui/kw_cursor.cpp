/*
 * Builds 16 x 16 two-colour GDK cursors from 32-bit bitmaps. KW_CursorMasks turns a bitmap into
 * two one-bit masks: shape for every pixel with a non-zero fourth byte, and colour for the black
 * ones. The constructor makes a cursor from those masks with black and white. MakeBuiltinCursors
 * builds the watch and I-beam from text rows into file statics. The accessors return those
 * statics, which are nullptr before MakeBuiltinCursors and after FreeBuiltinCursors.
 */
#include "ui/kw_cursor.h"

#include <cstdint>
#include <cstring>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_blend.h"

namespace {

const int kCursorSize = 16;

// One string per row from the top: '.' transparent, '#' black, 'o' white.
const char* const kWatchRows[kCursorSize] = {
    ".....######.....", ".....######.....", ".....######.....", ".....######.....",
    "....#oooooo#....", "...#oooo#ooo#...", "...#oooo#ooo#...", "...#oooo#ooo##..",
    "...#oo###ooo##..", "...#oooooooo#...", "...#oooooooo#...", "....#oooooo#....",
    ".....######.....", ".....######.....", ".....######.....", ".....######.....",
};
const char* const kIBeamRows[kCursorSize] = {
    "....##...##.....", "......#.#.......", ".......#........", ".......#........",
    ".......#........", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", "......#.#.......", "....##...##.....",
};

// Built-in pictures: words alpha, red, green, blue from the top byte down,
// converted in place on first use.
uint32_t sWatchWords[kCursorSize * kCursorSize];
uint32_t sIBeamWords[kCursorSize * kCursorSize];

KW_Cursor* sWatch = nullptr;
KW_Cursor* sIBeam = nullptr;

KW_Cursor* MakeFromRows(const char* const rows[], uint32_t* words)
{
    for (int y = 0; y < kCursorSize; y++) {
        for (int x = 0; x < kCursorSize; x++) {
            // '#' becomes opaque black, 'o' opaque white, anything else 0.
            uint32_t w = 0;
            if (rows[y][x] == '#')
                w = 0xFF000000u;
            else if (rows[y][x] == 'o')
                w = 0xFFFFFFFFu;
            words[y * kCursorSize + x] = w;
        }
    }
    KW_BitmapInfo info;
    info.bits = reinterpret_cast<uint8_t*>(words);
    info.width = kCursorSize;
    info.height = kCursorSize;
    info.depth = 32;
    info.bytesPerPixel = 4;
    // bytesPerRow 0 is the same condition under which KW_CursorMasks prepares a built-in bitmap.
    info.bytesPerRow = 0;
    BitmapPrepareStatic(&info);
    // Both built-ins put the hot spot at 7,7.
    return new KW_Cursor(&info, 7, 7);
}

} // namespace

bool KW_CursorMasks(const KW_BitmapInfo* bitmap, unsigned char shape[32], unsigned char colour[32])
{
    if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->depth != 32 || bitmap->width < kCursorSize ||
        bitmap->height < kCursorSize)
        return false;
    // Built-in pictures are readied on first use.
    if (bitmap->bytesPerRow == 0)
        BitmapPrepareStatic(const_cast<KW_BitmapInfo*>(bitmap));
    // 16 pixels at one bit each make 2 bytes per row, so each mask is 32 bytes. Only the top-left
    // 16 x 16 of a larger bitmap is read.
    const int kRowBytes = kCursorSize / 8;
    std::memset(shape, 0, kRowBytes * kCursorSize);
    std::memset(colour, 0, kRowBytes * kCursorSize);
    for (int y = 0; y < kCursorSize; y++) {
        const uint8_t* p = bitmap->bits + (intptr_t)y * bitmap->bytesPerRow;
        for (int x = 0; x < kCursorSize; x++, p += 4) {
            if (p[3] == 0)
                continue;
            const int byte = y * kRowBytes + x / 8;
            // Pixel x sits in byte x/8 at bit x&7, lowest bit first. For x 10 that is byte y*2+1,
            // bit value 4.
            const unsigned char bit = (unsigned char)(1 << (x & 7));
            shape[byte] |= bit;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                colour[byte] |= bit;
        }
    }
    return true;
}

KW_Cursor::KW_Cursor(const KW_BitmapInfo* bitmap, int hotX, int hotY) : fCursor(nullptr)
{
    unsigned char shape[32];
    unsigned char colour[32];
    // Without a display or a usable bitmap, fCursor stays nullptr.
    if (gdk_display_get_default() == nullptr || !KW_CursorMasks(bitmap, shape, colour))
        return;
    GdkPixmap* source =
        gdk_bitmap_create_from_data(nullptr, reinterpret_cast<gchar*>(colour), kCursorSize, kCursorSize);
    GdkPixmap* mask =
        gdk_bitmap_create_from_data(nullptr, reinterpret_cast<gchar*>(shape), kCursorSize, kCursorSize);
    GdkColor black = {0, 0, 0, 0};
    GdkColor white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    // GDK paints set source bits in the first colour given, so colour-mask pixels show black and
    // the rest of the shape white.
    if (source != nullptr && mask != nullptr)
        fCursor = gdk_cursor_new_from_pixmap(source, mask, &black, &white, hotX, hotY);
    if (source != nullptr)
        g_object_unref(source);
    if (mask != nullptr)
        g_object_unref(mask);
}

KW_Cursor::~KW_Cursor()
{
    if (fCursor != nullptr)
        gdk_cursor_unref(fCursor);
}

void MakeBuiltinCursors()
{
    // Freeing first means a second call replaces the cursors instead of leaking them.
    FreeBuiltinCursors();
    sWatch = MakeFromRows(kWatchRows, sWatchWords);
    sIBeam = MakeFromRows(kIBeamRows, sIBeamWords);
}

void FreeBuiltinCursors()
{
    delete sWatch;
    delete sIBeam;
    sWatch = nullptr;
    sIBeam = nullptr;
}

KW_Cursor* KW_WatchCursor()
{
    return sWatch;
}

KW_Cursor* KW_IBeamCursor()
{
    return sIBeam;
}
