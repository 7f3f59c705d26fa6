// The fixed pictures of the layers panel: the row pictures of the layer list
// (visibility eyes, the expander triangles, one kind picture per layer type)
// and the four button pictures. All are 32-bit RGBA, drawn by the program
// once on first use and only read afterwards (main thread).
#ifndef TAVU_APP_LAYERPICTURES_H
#define TAVU_APP_LAYERPICTURES_H

#include "foundation/kw_bitmap.h"

namespace layer_pictures {

// Row pictures.
const int kRowPictureSize = 16; // visibility and kind pictures: 16 x 16
const int kExpanderWidth = 10;  // expander triangles: 10 x 16
const int kButtonWidth = 25;    // the panel's button pictures: 25 x 18
const int kButtonHeight = 18;

KW_BitmapInfo* Visibility();
KW_BitmapInfo* Collapsed();
KW_BitmapInfo* Expanded();
// The picture of layer type 1 to 8; null for any other type.
KW_BitmapInfo* Kind(int layerType);

// Button pictures by button: 0 New Layer, 1 Duplicate, 2 Delete, 3 Settings.
KW_BitmapInfo* Button(int index);

} // namespace layer_pictures

#endif
