// Drawing helpers shared by the application's windows.
#ifndef TAVU_APP_APP_DRAWING_H
#define TAVU_APP_APP_DRAWING_H

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"

class KW_Graphics;

// Frames the rectangle in the interface colour WidgetOutline and, one pixel
// inside, draws its edges in WidgetHighlight and WidgetShadow: the top and
// left edges light for a raised box, the bottom and right ones for a sunken
// box.
void DrawBeveledFrame(KW_Graphics* g, const KW_Rect& r, bool raised);

// One pixel of a built-in picture.
struct PixelRgba {
    uint8_t r, g, b, a;
};

// A transparent 32-bit picture, drawn pixel by pixel by the program's
// built-in artwork (tool and panel buttons). Shapes outside the picture are
// clipped. Corners are inclusive.
class PixelCanvas {
public:
    PixelCanvas(int width, int height);

    void Pixel(int x, int y, PixelRgba c);
    void Fill(int left, int top, int right, int bottom, PixelRgba c);
    void Frame(int left, int top, int right, int bottom, PixelRgba c);
    // The ellipse inside the rectangle, filled, with an outline.
    void Ellipse(int left, int top, int right, int bottom, PixelRgba fill, PixelRgba outline);
    void Line(int x0, int y0, int x1, int y1, PixelRgba c);

    KW_BitmapInfo* Info() { return fImage.BitmapInfo(); }

private:
    KW_BaseImage fImage;
};

#endif
