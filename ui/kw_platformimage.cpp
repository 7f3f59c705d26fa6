/*
 * Shows a KW_BaseImage's pixels in a GTK widget's window through GDK's RGB drawing calls, and
 * gives fixed screen measures. DrawTo crops the image to the context's clip box and offsets the
 * source pointer to match. It then draws 32-bit pixels directly, or 8-bit pixels as indexes into
 * the default colour map, and flushes. Allocate and Free only forward to the base image.
 */
#include "ui/kw_platformimage.h"

#include <gtk/gtk.h>

#include "foundation/kw_color.h"
#include "ui/kw_dc.h"

KW_PlatformImage::KW_PlatformImage() = default;

KW_PlatformImage::~KW_PlatformImage() = default;

int KW_PlatformImage::Allocate(int width, int height, int depth)
{
    return KW_BaseImage::Allocate(width, height, depth);
}

void KW_PlatformImage::Free()
{
    KW_BaseImage::Free();
}

void KW_PlatformImage::DrawTo(KW_DC* context, int x, int y)
{
    if (!IsValid() || context == nullptr || context->GC() == nullptr)
        return;
    GtkWidget* area = context->DrawingArea();
    if (area == nullptr || area->window == nullptr)
        return;
    if (fInfo.depth != 32 && fInfo.depth != 8)
        return;

    // The part of the image to draw, in window coordinates: the whole image,
    // or only its overlap with the clip region's box. The GC's region limits
    // the drawing further.
    GdkRectangle part = {x, y, fInfo.width, fInfo.height};
    if (context->ClipRegion() != nullptr) {
        GdkRectangle box;
        gdk_region_get_clipbox(context->ClipRegion(), &box);
        GdkRectangle overlap;
        if (!gdk_rectangle_intersect(&box, &part, &overlap))
            return;
        part = overlap;
    }
    if (part.width <= 0 || part.height <= 0)
        return;
    // The source starts at the cropped part's offset inside the image. For an image at 10, 20 with
    // a clip box from 15, 30, that is row 10, column 5. The casts keep the product at pointer
    // width.
    const guchar* src = fInfo.bits + (intptr_t)(part.y - y) * fInfo.bytesPerRow +
                        (intptr_t)(part.x - x) * fInfo.bytesPerPixel;
    if (fInfo.depth == 32) {
        // The image's own row stride is passed, so each row of the cropped part begins at the next
        // whole source row.
        gdk_draw_rgb_32_image(area->window, context->GC(), part.x, part.y, part.width, part.height,
                              GDK_RGB_DITHER_MAX, const_cast<guchar*>(src), fInfo.bytesPerRow);
    } else {
        GdkRgbCmap* cmap = reinterpret_cast<GdkRgbCmap*>(KW_ColorMap::Default().GdkCmap());
        gdk_draw_indexed_image(area->window, context->GC(), part.x, part.y, part.width, part.height,
                               GDK_RGB_DITHER_MAX, const_cast<guchar*>(src), fInfo.bytesPerRow, cmap);
    }
    // Queued drawing is pushed to the display before returning.
    gdk_flush();
}

int ScreenDepth()
{
    return 32;
}

int ScreenBytesPerPixel()
{
    // With ScreenDepth fixed at 32 this returns 4.
    switch (ScreenDepth()) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    default:
        return 4;
    }
}

KW_Rect UsableScreenRect()
{
    // On a 1080-pixel-high screen the usable height is 1016.
    return KW_Rect(0, 0, gdk_screen_width(), gdk_screen_height() - 64);
}
