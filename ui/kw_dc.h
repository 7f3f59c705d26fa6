// KW_DC: a drawing context on a window's drawing area, with a clip region
// in window coordinates.
//
// Made by KW_Wnd::NewDC for one drawing operation, clipped, used and deleted
// with KW_Wnd::DeleteDC, all under the window's lock. A context that belongs
// to a pane keeps off the panes stacked above it.
#ifndef TAVU_UI_KW_DC_H
#define TAVU_UI_KW_DC_H

#include <gtk/gtk.h>

#include "foundation/kw_geometry.h"

class KW_Wnd;
class KW_Layer;
class KW_PlatformImage;

class KW_DC {
public:
    KW_DC();
    virtual ~KW_DC();

    KW_DC(const KW_DC&) = delete;
    KW_DC& operator=(const KW_DC&) = delete;

    // Binds the context to the window's drawing area: a GC for its
    // GdkWindow (none while the area is not realised), the clip region
    // dropped, then ResetClip.
    void SetGtkWindow(::GtkWindow* window);
    // The pane the context draws for (null: the whole window). Clipping
    // follows at the next ClipTo or ResetClip.
    void SetLayer(KW_Layer* pane) { fLayer = pane; }

    // ClipTo the pane's frame, or without pane the window's bounds.
    void ResetClip();
    // The clip region becomes the rectangle (window coordinates), less the
    // frames of the panes above the context's pane.
    void ClipTo(const KW_Rect& rect);
    void ExcludeUpperLayers();
    // Add or subtract a rectangle; nothing without clip region.
    void AddClip(const KW_Rect& rect);
    void ExcludeClip(const KW_Rect& rect);

    void DrawImage(KW_PlatformImage* image, int x, int y);

    KW_Wnd* Window() const { return fWindow; }
    ::GtkWindow* GtkWindow() const { return fGtkWindow; }
    KW_Layer* Layer() const { return fLayer; }
    GdkGC* GC() const { return fGC; }
    GdkRegion* ClipRegion() const { return fClip; }
    // The window's drawing area, null when there is none.
    GtkWidget* DrawingArea() const;

private:
    void ApplyClip();

    KW_Wnd* fWindow;
    ::GtkWindow* fGtkWindow;
    KW_Layer* fLayer;
    GdkGC* fGC;
    GdkRegion* fClip;
};

#endif
