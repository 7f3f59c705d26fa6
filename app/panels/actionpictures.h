// The fixed pictures of the Actions panel: the badge of the active row and
// the four button pictures. 32-bit RGBA, drawn by the program once on first
// use and only read afterwards (main thread).
#ifndef TAVU_APP_ACTIONPICTURES_H
#define TAVU_APP_ACTIONPICTURES_H

#include "foundation/kw_bitmap.h"

namespace action_pictures {

const int kBadgeSize = 9;    // the active-row badge: 9 x 9
const int kButtonWidth = 25; // the button pictures: 25 x 18
const int kButtonHeight = 18;

// A red arrow pointing right.
KW_BitmapInfo* ActiveAction();
// By button: 0 New Action (a sheet), 1 Insert Reference (a sheet with a red
// arrow), 2 Insert Copy (two sheets, a red arrow between them), 3 Delete
// Action (a bin); null for another index.
KW_BitmapInfo* Button(int index);

} // namespace action_pictures

#endif
