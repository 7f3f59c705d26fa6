// Drawing helpers shared by the application's windows.
#ifndef TAVU_APP_APP_DRAWING_H
#define TAVU_APP_APP_DRAWING_H

#include "foundation/kw_geometry.h"

class KW_Graphics;

// Frames the rectangle in the interface colour WidgetOutline and, one pixel
// inside, draws its edges in WidgetHighlight and WidgetShadow: the top and
// left edges light for a raised box, the bottom and right ones for a sunken
// box.
void DrawBeveledFrame(KW_Graphics* g, const KW_Rect& r, bool raised);

#endif
