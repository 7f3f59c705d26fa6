// KW_PlatformImage: a pixel buffer that can be shown in a window through a
// drawing context (KW_DC), and the screen helpers.
#ifndef TAVU_UI_KW_PLATFORMIMAGE_H
#define TAVU_UI_KW_PLATFORMIMAGE_H

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"

class KW_DC;

class KW_PlatformImage : public KW_BaseImage {
public:
    KW_PlatformImage();
    ~KW_PlatformImage() override;

    int Allocate(int width, int height, int depth) override;
    void Free() override;

    // Draws the image with its top-left at x, y of the context's window,
    // limited by the context's clip region. 32-bit and 8-bit images are
    // drawn; other depths, an image without pixels or a context without
    // drawing target draw nothing.
    void DrawTo(KW_DC* context, int x, int y);
};

// 32 on this platform.
int ScreenDepth();
// 1 for depth 8, 2 for 15 or 16, 3 for 24, else 4.
int ScreenBytesPerPixel();
// 0, 0, screen width, screen height - 64: where windows are placed and
// centred.
KW_Rect UsableScreenRect();

#endif
