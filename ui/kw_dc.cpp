/*
 * Keeps a GDK graphics context and a clip region for one window's drawing area, and keeps the two
 * in step. SetGtkWindow finds the KW_Wnd and the drawing area stored as object data on the
 * GtkWindow, makes a GC when the area has a GdkWindow, and rebuilds the clip. Each clip change
 * edits or replaces fClip and then pushes it into the GC through ApplyClip. ClipTo also subtracts
 * the frames of panes stacked above the context's pane, when it has a pane in the window.
 */
#include "ui/kw_dc.h"

#include "ui/kw_layer.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_wnd.h"

namespace {

GdkRectangle ToGdk(const KW_Rect& r)
{
    GdkRectangle g = {r.left, r.top, r.Width(), r.Height()};
    return g;
}

} // namespace

KW_DC::KW_DC() : fWindow(nullptr), fGtkWindow(nullptr), fLayer(nullptr), fGC(nullptr), fClip(nullptr) {}

KW_DC::~KW_DC()
{
    if (fClip != nullptr)
        gdk_region_destroy(fClip);
    if (fGC != nullptr)
        g_object_unref(fGC);
}

GtkWidget* KW_DC::DrawingArea() const
{
    if (fGtkWindow == nullptr)
        return nullptr;
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(fGtkWindow), "darea"));
}

void KW_DC::SetGtkWindow(::GtkWindow* window)
{
    // The old GC was made for the previous window's GdkWindow, so it is dropped before rebinding.
    // The region is dropped too, so ResetClip builds a fresh one.
    if (fGC != nullptr) {
        g_object_unref(fGC);
        fGC = nullptr;
    }
    if (fClip != nullptr) {
        gdk_region_destroy(fClip);
        fClip = nullptr;
    }
    fGtkWindow = window;
    fWindow =
        window != nullptr ? static_cast<KW_Wnd*>(g_object_get_data(G_OBJECT(window), "KW_Wnd")) : nullptr;
    GtkWidget* area = DrawingArea();
    // An area that is not realised has no GdkWindow yet. The context then has no GC, and ApplyClip
    // only keeps the region.
    if (area != nullptr && area->window != nullptr)
        fGC = gdk_gc_new(area->window);
    ResetClip();
}

void KW_DC::ResetClip()
{
    if (fLayer != nullptr)
        ClipTo(fLayer->Frame());
    else if (fWindow != nullptr)
        ClipTo(fWindow->Bounds());
}

void KW_DC::ApplyClip()
{
    if (fGC != nullptr)
        gdk_gc_set_clip_region(fGC, fClip);
}

void KW_DC::ClipTo(const KW_Rect& rect)
{
    if (fClip != nullptr) {
        if (fGC != nullptr)
            gdk_gc_set_clip_region(fGC, nullptr);
        gdk_region_destroy(fClip);
    }
    GdkRectangle g = ToGdk(rect);
    fClip = gdk_region_rectangle(&g);
    ApplyClip();
    // This must follow the replacement of fClip, because ExcludeUpperLayers subtracts from the new
    // region.
    ExcludeUpperLayers();
}

void KW_DC::ExcludeUpperLayers()
{
    if (fWindow == nullptr || fLayer == nullptr)
        return;
    // A pane the window does not list (index < 0) keeps the plain rectangle.
    const int index = fWindow->IndexOfLayer(fLayer);
    if (index < 0)
        return;
    // Panes after this one's index are the ones stacked above it. For example, with three panes
    // and this one at 0, the frames of panes 1 and 2 are cut out.
    for (int i = index + 1; i < fWindow->CountLayers(); i++)
        ExcludeClip(fWindow->LayerAt(i)->Frame());
}

void KW_DC::AddClip(const KW_Rect& rect)
{
    if (fClip == nullptr)
        return;
    GdkRectangle g = ToGdk(rect);
    gdk_region_union_with_rect(fClip, &g);
    ApplyClip();
}

void KW_DC::ExcludeClip(const KW_Rect& rect)
{
    if (fClip == nullptr)
        return;
    GdkRectangle g = ToGdk(rect);
    // An empty or inverted rectangle is skipped before any region is made from it.
    if (g.width <= 0 || g.height <= 0)
        return;
    GdkRegion* r = gdk_region_rectangle(&g);
    gdk_region_subtract(fClip, r);
    gdk_region_destroy(r);
    ApplyClip();
}

void KW_DC::DrawImage(KW_PlatformImage* image, int x, int y)
{
    if (image != nullptr)
        image->DrawTo(this, x, y);
}
