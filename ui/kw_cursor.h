// KW_Cursor: a 16 x 16 mouse cursor made from a 32-bit RGBA picture and a
// hot spot, and the two built-in cursors (a watch and a text I-beam).
//
// Opaque black pixels show black, other opaque pixels white and transparent
// pixels let the screen through. A picture smaller than 16 x 16 (or not 32
// bits deep, or made without a display) gives a cursor without GdkCursor,
// which shows as the default cursor.
#ifndef TAVU_UI_KW_CURSOR_H
#define TAVU_UI_KW_CURSOR_H

#include <gdk/gdk.h>

struct KW_BitmapInfo;

class KW_Cursor {
public:
    KW_Cursor(const KW_BitmapInfo* bitmap, int hotX, int hotY);
    ~KW_Cursor();

    KW_Cursor(const KW_Cursor&) = delete;
    KW_Cursor& operator=(const KW_Cursor&) = delete;

    ::GdkCursor* GdkCursor() const { return fCursor; }

private:
    ::GdkCursor* fCursor;
};

// The two 16 x 16 one-bit masks of a cursor picture, two bytes per row,
// lowest bit first: shape (every pixel whose alpha is not 0) and colour
// (those of them that are black). False, masks untouched, for a picture
// that is not 32 bits deep or smaller than 16 x 16.
bool KW_CursorMasks(const KW_BitmapInfo* bitmap, unsigned char shape[32], unsigned char colour[32]);

// Made by the process start-up (a display must be open) and freed at its
// end; freeing when none were made does nothing.
void MakeBuiltinCursors();
void FreeBuiltinCursors();

// The built-in cursors; null before MakeBuiltinCursors and after
// FreeBuiltinCursors.
KW_Cursor* KW_WatchCursor();
KW_Cursor* KW_IBeamCursor();

#endif
