/*
 * Implements the top-level window on GTK: a GtkWindow holding one drawing area, whose signals are
 * turned into calls on KW_Wnd with the window's lock held. KW_Wnd routes those calls through its
 * stack of panes, with index 0 at the bottom. A press goes to the top pane or, failing that, to
 * the topmost pane under the pointer; that pane then captures the release, while moves and wheel
 * turns travel down the stack until they reach a pane under the pointer. Each timer pairs a
 * per-window record of handler and code with a process-wide GLib timeout record, matched by window
 * and id. The window lock is recursive and, off the main thread, is taken after the GDK lock; a
 * destroyed window is deleted only when the last holder of its lock releases it.
 */
#include "ui/kw_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <gdk/gdkkeysyms.h>

#include "foundation/kw_locker.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_numeric.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_services.h"
#include "ui/kw_app.h"
#include "ui/kw_cursor.h"
#include "ui/kw_dc.h"
#include "ui/kw_gdklock.h"
#include "ui/kw_layer.h"

// ---------------------------------------------------------------------------
// Process-wide state

struct KW_Wnd::TimerRecord {
    // Per-window timer: the id it shares with its TimeoutRecord, the interval as given, and the
    // handler that FireTimer posts the code to.
    int id;
    float interval;
    KW_Handler* handler;
    int code;
};

namespace {

// Holds a window's lock for a scope (the GDK lock first off the main thread).
using WndLock = KW_ScopedLock<KW_Wnd>;

// One record per GLib timeout source across all windows. The record's address is the source's
// data, so TimerExpired can check that the record is still listed before reading it.
struct TimeoutRecord {
    int id;
    guint source;
    KW_Wnd* window; // null once the timer is removed
};

// The live timeouts of all windows. Guarded by sTimeoutMutex: timers may be
// added and removed by a worker that holds a window lock while the main
// thread runs the expiries.
std::mutex sTimeoutMutex;
std::vector<TimeoutRecord*> sTimeouts;

// Windows that exist, for the checks that a window was not deleted while a
// nested loop or handler ran.
std::mutex sLiveMutex;
std::vector<const KW_Wnd*> sLiveWindows;

// The window whose DoModal loop is innermost. DoModal saves and restores the previous value, so
// nested modal loops unwind in order.
KW_Wnd* sCurrentModal = nullptr;
// Set only while TimerExpired fires a timer of that window; Detach clears it when that window goes
// away.
KW_Wnd* sCurrentTimerWindow = nullptr;

// The first pen device found that has a pressure axis, and that axis's index. Each new window
// searches again until a pen is found.
GdkDevice* sPenDevice = nullptr;
int sPressureAxis = -1;

// Atomic so it can be switched from any thread. SetCursor still records the cursor while this is
// set; it only stops showing it.
std::atomic<bool> sCursorsDisabled{false};

// GTK_WINDOW names the type, which KW_Wnd's own GtkWindow() hides.
::GtkWindow* AsGtkWindow(GtkWidget* widget)
{
    return GTK_WINDOW(widget);
}

KW_Wnd* WindowOf(GtkWidget* widget)
{
    // Null for widgets that belong to no window, and after Detach has cleared the pointer; this is
    // how signals arriving during or after teardown are dropped.
    return static_cast<KW_Wnd*>(g_object_get_data(G_OBJECT(widget), "KW_Wnd"));
}

// The window icon: a 49 x 48 RGBA picture made once.
GdkPixbuf* WindowIcon()
{
    // Built once and kept for the life of the process, so every window's icon is this one pixbuf.
    static GdkPixbuf* sIcon = nullptr;
    if (sIcon != nullptr)
        return sIcon;
    // Four bytes per pixel gives a stride of 49 * 4 = 196. The buffer is zeroed, so pixels outside
    // the disc stay fully transparent.
    const int w = 49, h = 48, stride = 196;
    guchar* pixels = static_cast<guchar*>(g_malloc0((gsize)stride * h));
    const double cx = 24.0, cy = 23.5, radius = 22.0;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // Distance of the pixel's centre from the disc's centre; pixels more than half a pixel
            // beyond the radius are skipped and stay transparent.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            guchar* p = pixels + y * stride + x * 4;
            if (d > radius + 0.5)
                continue;
            // Alpha fades over the last pixel of the edge. For example, at d = 22.2 the edge value
            // is 22.5 - 22.2 = 0.3, so alpha is 255 * 0.3, stored as 76.
            const double edge = std::min(1.0, radius + 0.5 - d);
            // Fraction of the way down, from 0 at the top row to just under 1 at the bottom, used
            // for the vertical shading of the interior.
            const double t = (double)y / h;
            // The outer band with d above 19.5 (3 pixels wide) is the rim, a disc of radius 7
            // around (30, 17) is a highlight, and the rest is shaded by row.
            if (d > radius - 2.5) {
                p[0] = 40;
                p[1] = 40;
                p[2] = 60;
            } else if (std::hypot(x + 0.5 - 30, y + 0.5 - 17) < 7) {
                p[0] = 255;
                p[1] = 250;
                p[2] = 235;
            } else {
                p[0] = (guchar)(250 - 60 * t);
                p[1] = (guchar)(150 - 90 * t);
                p[2] = (guchar)(40 + 40 * t);
            }
            p[3] = (guchar)(255 * edge);
        }
    }
    // The destroy callback frees the pixel buffer when the pixbuf is finalized.
    sIcon = gdk_pixbuf_new_from_data(
        pixels, GDK_COLORSPACE_RGB, TRUE, 8, w, h, stride, [](guchar* data, gpointer) { g_free(data); },
        nullptr);
    return sIcon;
}

void FindPenDevice()
{
    // Once a pen is found it is kept; until then, every window construction searches the device
    // list again.
    if (sPenDevice != nullptr)
        return;
    for (GList* l = gdk_devices_list(); l != nullptr; l = l->next) {
        GdkDevice* device = static_cast<GdkDevice*>(l->data);
        if (device->source != GDK_SOURCE_PEN)
            continue;
        for (int a = 0; a < device->num_axes; a++) {
            if (device->axes[a].use == GDK_AXIS_PRESSURE) {
                sPenDevice = device;
                sPressureAxis = a;
                // Screen mode lets the pen drive the pointer over the whole screen.
                gdk_device_set_mode(device, GDK_MODE_SCREEN);
                return;
            }
        }
    }
}

// Adds the pen's pressure to the message when a pen is known.
void AddPenPressure(GtkWidget* area, KW_Message* message)
{
    // Without a realized drawing area there is no GdkWindow to read the device state against.
    if (sPenDevice == nullptr || sPressureAxis < 0 || area->window == nullptr)
        return;
    // The array must have room for every axis of the device, although only the pressure entry is
    // used.
    gdouble* axes = g_new0(gdouble, sPenDevice->num_axes);
    gdk_device_get_state(sPenDevice, area->window, axes, nullptr);
    message->AddFloat("pressure", (float)axes[sPressureAxis]);
    g_free(axes);
}

} // namespace

// Maps GDK keysyms to the framework's key codes. Keypad digits become ASCII digits (GDK_KP_7 gives
// '7'), and any keysym not listed passes through unchanged.
int KW_TranslateKey(guint keyval)
{
    switch (keyval) {
    case GDK_Return:
    case GDK_KP_Enter:
        return KEY_RETURN;
    case GDK_Escape:
        return KEY_ESCAPE;
    // Shift+Tab arrives as ISO_Left_Tab. Both become KEY_TAB, and the Shift bit in the modifiers
    // tells them apart.
    case GDK_Tab:
    case GDK_ISO_Left_Tab:
        return KEY_TAB;
    case GDK_BackSpace:
        return KEY_BACKSPACE;
    case GDK_Delete:
        return KEY_DELETE;
    case GDK_Home:
        return KEY_HOME;
    case GDK_End:
        return KEY_END;
    case GDK_Page_Up:
        return KEY_PAGEUP;
    case GDK_Page_Down:
        return KEY_PAGEDOWN;
    case GDK_Left:
        return KEY_LEFT;
    case GDK_Up:
        return KEY_UP;
    case GDK_Right:
        return KEY_RIGHT;
    case GDK_Down:
        return KEY_DOWN;
    case GDK_F11:
        return KEY_F11;
    case GDK_F12:
        return KEY_F12;
    default:
        break;
    }
    if (keyval >= GDK_F1 && keyval <= GDK_F10)
        return KEY_F1 - (int)(keyval - GDK_F1);
    if (keyval >= GDK_KP_0 && keyval <= GDK_KP_9)
        return '0' + (int)(keyval - GDK_KP_0);
    return (int)keyval;
}

// Keeps only Shift, Control and Mod1 (reported as Alt); other state bits, such as the button
// masks, are dropped.
int KW_TranslateModifiers(guint state)
{
    int m = 0;
    if (state & GDK_SHIFT_MASK)
        m |= MOD_SHIFT;
    if (state & GDK_CONTROL_MASK)
        m |= MOD_CONTROL;
    if (state & GDK_MOD1_MASK)
        m |= MOD_ALT;
    return m;
}

// GDK button 2 is middle and 3 is right; button 1 and any higher buttons all count as left.
int KW_TranslateButton(guint button)
{
    if (button == 2)
        return MOUSE_MIDDLE;
    if (button == 3)
        return MOUSE_RIGHT;
    return MOUSE_LEFT;
}

void KW_SetCursorsDisabled(bool disabled)
{
    sCursorsDisabled.store(disabled);
}

bool KW_CursorsDisabled()
{
    return sCursorsDisabled.load();
}

// ---------------------------------------------------------------------------
// GTK signal handlers

struct KW_Wnd::ModalFrame {
    // Lives on DoModal's stack. The destructor writes into it, so the modal loop learns that its
    // window was deleted without touching the freed object.
    bool destroyed = false;
    int result = 0;
};

struct KW_WndSignals {
    // Runs handle(w) for the widget's window with the window's lock held;
    // none when the widget has no window or the lock cannot be had.
    template <class Handle> static gboolean WithWindow(GtkWidget* widget, gboolean none, Handle&& handle)
    {
        // The window lock is held for the whole handler, so every KW_Wnd call reached from a GTK
        // signal runs locked.
        KW_Wnd* w = WindowOf(widget);
        WndLock lock(w);
        if (!lock.IsHeld())
            return none;
        return handle(w);
    }

    static gboolean DeleteEvent(GtkWidget* widget, GdkEvent*, gpointer)
    {
        // Returning TRUE stops GTK from destroying the window. If the lock cannot be had, FALSE
        // lets the close go ahead.
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) { return w->OkToClose() ? FALSE : TRUE; });
    }

    static void Destroy(GtkWidget* widget, gpointer)
    {
        // Null when the object has already been through Detach, as in its destructor; then there
        // is nothing left to tear down here.
        KW_Wnd* w = WindowOf(widget);
        if (w == nullptr)
            return;
        WndLock lock(w);
        // Clearing the modal pointer ends a DoModal loop that is running for this window.
        if (sCurrentModal == w)
            sCurrentModal = nullptr;
        w->WindowClosed();
        // The GtkWindow goes away now; the object follows when the last
        // holder of its lock lets go.
        w->Detach();
        w->fGtkWindow = nullptr;
        w->fDrawingArea = nullptr;
        // If the lock is held, the scope's release reaches Unlock, which deletes the object once
        // the lock depth falls to zero; otherwise the object is deleted right here.
        w->fDeletePending = true;
        if (!lock.IsHeld())
            delete w;
    }

    static gboolean KeyPress(GtkWidget* widget, GdkEventKey* event, gpointer)
    {
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) {
            // Every key press is consumed, so GTK's default key handling for the window never
            // runs.
            w->KeyDown(KW_TranslateKey(event->keyval), KW_TranslateModifiers(event->state));
            return TRUE;
        });
    }

    static gboolean Expose(GtkWidget* widget, GdkEventExpose* event, gpointer)
    {
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) {
            const GdkRectangle& a = event->area;
            // GDK gives x, y, width and height, while KW_Rect takes left, top, right and bottom,
            // so right is x + width and bottom is y + height.
            w->ExposeRect(KW_Rect(a.x, a.y, a.x + a.width, a.y + a.height));
            return TRUE;
        });
    }

    static gboolean Configure(GtkWidget* widget, GdkEventConfigure*, gpointer)
    {
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) {
            // Read before anything calls Bounds. Resized calls Bounds through ExposeRect, and that
            // overwrites fLastBounds with the new size, which SavePlacement then stores.
            const KW_Point oldSize = w->fLastBounds.Size();
            const KW_Point newSize(widget->allocation.width, widget->allocation.height);
            w->Resized(oldSize, newSize);
            w->SavePlacement();
            return FALSE;
        });
    }

    // Moves of the window without a change of size reach only the GtkWindow.
    // Only the position is recorded here: the size is the drawing area's
    // business, whose configure event compares it with the last bounds.
    static gboolean WindowConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer)
    {
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) {
            w->SaveLocation();
            return FALSE;
        });
    }

    static gboolean Button(GtkWidget* widget, GdkEventButton* event, gpointer)
    {
        // Double and triple clicks are found by the window itself.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
            return TRUE;
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) {
            // Coordinates are relative to the drawing area and rounded half away from zero, so
            // 10.5 becomes 11.
            const KW_Point point(KW_RoundHalfAway(event->x), KW_RoundHalfAway(event->y));
            const int modifiers = KW_TranslateModifiers(event->state);
            KW_Message message;
            message.AddPoint("where", point);
            message.AddInt("modifiers", modifiers);
            // The pressure, when a pen is known, is the pen's current state read from the device
            // rather than a value carried by the event.
            AddPenPressure(widget, &message);
            if (event->type == GDK_BUTTON_PRESS)
                w->DispatchMouseDown(point, KW_TranslateButton(event->button), modifiers, &message);
            else
                w->DispatchMouseUp(point, KW_TranslateButton(event->button), modifiers, &message);
            return TRUE;
        });
    }

    static gboolean Motion(GtkWidget* widget, GdkEventMotion* event, gpointer)
    {
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) {
            KW_Point point;
            guint state;
            // For a hint event, the current pointer position and modifier mask are read instead of
            // the event's fields; in GDK this read also asks for the next motion event.
            if (event->is_hint) {
                gint x, y;
                GdkModifierType mask;
                gdk_window_get_pointer(event->window, &x, &y, &mask);
                point.Set(x, y);
                state = mask;
            } else {
                point.Set(KW_RoundHalfAway(event->x), KW_RoundHalfAway(event->y));
                state = event->state;
            }
            const int modifiers = KW_TranslateModifiers(state);
            KW_Message message;
            AddPenPressure(widget, &message);
            message.AddPoint("where", point);
            message.AddInt("modifiers", modifiers);
            w->DispatchMouseMoved(point, modifiers, &message);
            return TRUE;
        });
    }

    static gboolean Scroll(GtkWidget* widget, GdkEventScroll* event, gpointer)
    {
        return WithWindow(widget, FALSE, [&](KW_Wnd* w) {
            // Up gives +1 and down gives -1; any other direction, such as left or right, is
            // delivered with distance 0.
            float distance = 0.0f;
            if (event->direction == GDK_SCROLL_UP)
                distance = 1.0f;
            else if (event->direction == GDK_SCROLL_DOWN)
                distance = -1.0f;
            const KW_Point point(KW_RoundHalfAway(event->x), KW_RoundHalfAway(event->y));
            const int modifiers = KW_TranslateModifiers(event->state);
            KW_Message message;
            message.AddFloat("wheelDistance", distance);
            message.AddPoint("where", point);
            message.AddInt("modifiers", modifiers);
            // Wheel messages always carry a pressure of 0, while press and motion messages carry a
            // pressure only when a pen is known.
            message.AddFloat("pressure", 0.0f);
            w->DispatchMouseWheel(distance, point, modifiers, &message);
            return TRUE;
        });
    }

    static gboolean DragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
    {
        return WithWindow(widget, FALSE, [&](KW_Wnd*) {
            gboolean handled = FALSE;
            // Only the first target the source offers is requested. Returning TRUE claims the
            // drop, and DragDataReceived finishes it.
            if (context->targets != nullptr) {
                gtk_drag_get_data(widget, context, GDK_POINTER_TO_ATOM(context->targets->data), time);
                handled = TRUE;
            }
            return handled;
        });
    }

    static void DragDataReceived(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 GtkSelectionData* data, guint, guint time, gpointer)
    {
        // Only 8-bit data is read as text; anything else, or a failed transfer, finishes the drop
        // as refused.
        if (data == nullptr || data->length < 0 || data->format != 8) {
            gtk_drag_finish(context, FALSE, FALSE, time);
            return;
        }
        // The drop is reported as accepted before the lines are read, so the source gets its
        // answer before any handler runs.
        gtk_drag_finish(context, TRUE, FALSE, time);
        KW_Wnd* w = WindowOf(widget);
        if (w == nullptr)
            return;
        KW_MemStream stream;
        if (stream.OpenRead(reinterpret_cast<const char*>(data->data), data->length) != 0)
            return;
        char line[256];
        while (stream.ScanLine((int32_t)sizeof line, line)) {
            KW_String text(line);
            text.TrimLeft();
            text.TrimRight();
            if (std::strncmp(text.Text(), "file://", 7) != 0)
                continue;
            {
                // The lock is taken for each file rather than for the whole loop. Every file is
                // delivered at the drop point in window coordinates, with no modifiers.
                WndLock lock(w);
                if (!lock.IsHeld())
                    return;
                w->FileDropped(text.Text() + 7, KW_Point(x, y), 0);
            }
            // A drop that closed the window ends here.
            if (!KW_Wnd::IsLive(w) || w->fGtkWindow == nullptr)
                return;
        }
    }

    static gboolean TimerExpired(gpointer data)
    {
        TimeoutRecord* record = static_cast<TimeoutRecord*>(data);
        KW_Wnd* w = nullptr;
        int id = 0;
        {
            std::lock_guard<std::mutex> guard(sTimeoutMutex);
            // A record that is no longer listed has been removed; returning FALSE tells GLib to
            // drop the source.
            if (std::find(sTimeouts.begin(), sTimeouts.end(), record) == sTimeouts.end())
                return FALSE;
            // Window and id are copied while the mutex is held, and the mutex is released before
            // the window lock is taken. The timer's handler may add or remove timers, which lock
            // sTimeoutMutex, and a std::mutex cannot be taken twice by one thread.
            w = record->window;
            id = record->id;
        }
        if (w == nullptr)
            return TRUE;
        sCurrentTimerWindow = w;
        {
            // The window may be closed by the timer's handler: it is deleted
            // once this last take of its lock is released.
            WndLock lock(w);
            if (lock.IsHeld())
                w->FireTimer(id);
        }
        sCurrentTimerWindow = nullptr;
        // Returning TRUE keeps the timeout repeating at its interval until RemoveTimer removes the
        // source.
        return TRUE;
    }
};

// ---------------------------------------------------------------------------
// KW_Wnd

KW_Wnd::KW_Wnd(const char* title, KW_Rect frame, bool resizable, int kind, KW_Wnd* owner)
    : fModalEnded(false),
      fDestroyAfterModal(false),
      fModalRunning(false),
      fModalResult(0),
      fOwner(owner),
      fFirstShowPending(true),
      fResizable(resizable),
      fKind(kind),
      fGtkWindow(nullptr),
      fLayerCount(0),
      fLayers(),
      fCaptureLayer(nullptr),
      fLeftDown(false),
      fMiddleDown(false),
      fRightDown(false),
      fModifiers(0),
      fLastBounds(0, 0, 0, 0),
      fCurrentCursor(nullptr),
      fViewDragPending(false),
      fDraggedView(nullptr),
      fLock(KW_CreateMutex("Window Lock")),
      fDrawingArea(nullptr),
      fLockOwner(0),
      fLockDepth(0),
      fDeletePending(false),
      fModalFrame(nullptr)
{
    {
        // Listed before anything else, so IsLive reports the window as live for the whole life of
        // the object.
        std::lock_guard<std::mutex> guard(sLiveMutex);
        sLiveWindows.push_back(this);
    }

    const int width = frame.Width();
    const int height = frame.Height();

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    fGtkWindow = AsGtkWindow(window);
    // The back pointer is set on both widgets, so WindowOf can find this object from the signals
    // of either.
    g_object_set_data(G_OBJECT(window), "KW_Wnd", this);
    gtk_window_set_title(fGtkWindow, title != nullptr ? title : "");
    gtk_window_set_resizable(fGtkWindow, resizable ? TRUE : FALSE);
    if (kind == WINDOW_BORDERLESS)
        gtk_window_set_decorated(fGtkWindow, FALSE);
    // Tool and palette windows are kept above their owner, but only when the owner still has a
    // GtkWindow.
    if ((kind == WINDOW_TOOL || kind == WINDOW_PALETTE) && owner != nullptr && owner->fGtkWindow != nullptr)
        gtk_window_set_transient_for(fGtkWindow, owner->fGtkWindow);

    g_signal_connect(window, "delete_event", G_CALLBACK(KW_WndSignals::DeleteEvent), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(KW_WndSignals::Destroy), nullptr);
    g_signal_connect(window, "key_press_event", G_CALLBACK(KW_WndSignals::KeyPress), nullptr);
    g_signal_connect(window, "configure_event", G_CALLBACK(KW_WndSignals::WindowConfigure), nullptr);

    GtkWidget* area = gtk_drawing_area_new();
    fDrawingArea = area;
    g_object_set_data(G_OBJECT(window), "darea", area);
    g_object_set_data(G_OBJECT(area), "KW_Wnd", this);
    // The size request acts as the drawing area's minimum. It starts at the frame's size, and Show
    // lowers it to SizeLimits' smallest for resizable windows so they can shrink.
    gtk_widget_set_size_request(area, width, height);
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_widget_show(area);
    gtk_window_set_default_size(fGtkWindow, width, height);

    g_signal_connect(area, "expose_event", G_CALLBACK(KW_WndSignals::Expose), nullptr);
    g_signal_connect(area, "configure_event", G_CALLBACK(KW_WndSignals::Configure), nullptr);
    g_signal_connect(area, "button_press_event", G_CALLBACK(KW_WndSignals::Button), nullptr);
    g_signal_connect(area, "button_release_event", G_CALLBACK(KW_WndSignals::Button), nullptr);
    g_signal_connect(area, "motion_notify_event", G_CALLBACK(KW_WndSignals::Motion), nullptr);
    g_signal_connect(area, "scroll_event", G_CALLBACK(KW_WndSignals::Scroll), nullptr);
    g_signal_connect(area, "drag_drop", G_CALLBACK(KW_WndSignals::DragDrop), nullptr);
    g_signal_connect(area, "drag_data_received", G_CALLBACK(KW_WndSignals::DragDataReceived), nullptr);

    // Drops: our "drag_drop" handler asks for the data and "drag_data_received"
    // finishes the drop, so GTK's own drop handling stays off (it would ask
    // for the data a second time and deliver every file twice).
    static const GtkTargetEntry kTargets[] = {
        {const_cast<gchar*>("STRING"), 0, 42},
        {const_cast<gchar*>("text/plain"), 0, 42},
    };
    // Only the motion and highlight defaults are set (see above); STRING and text/plain are
    // accepted, for copy actions only.
    gtk_drag_dest_set(area, (GtkDestDefaults)(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_HIGHLIGHT), kTargets,
                      2, GDK_ACTION_COPY);
    gtk_widget_add_events(area, 0x230E);

    FindPenDevice();
    // Extension events are enabled only when a pen was found, so its pressure can be read.
    if (sPenDevice != nullptr)
        gtk_widget_set_extension_events(area, GDK_EXTENSION_EVENTS_CURSOR);

    gtk_window_set_icon(fGtkWindow, WindowIcon());
}

KW_Wnd::~KW_Wnd()
{
    // A DoModal loop still running for this window learns of the deletion, and its result, through
    // its frame.
    if (fModalFrame != nullptr) {
        fModalFrame->destroyed = true;
        fModalFrame->result = fModalResult;
        fModalFrame = nullptr;
    }
    if (sCurrentModal == this)
        sCurrentModal = nullptr;

    // Each pass removes the last timer record, along with its GLib source, until none are left.
    while (fTimers.CountItems() > 0)
        RemoveTimer(fTimers.GetItem(fTimers.CountItems() - 1)->id);

    // Panes go before Detach and before the widget is destroyed; popup panes among them are only
    // unhooked, not deleted.
    DeleteAllLayers();
    Detach();
    // Detach has already cleared the back pointers, so the destroy signal raised here finds no
    // window and returns early.
    if (fGtkWindow != nullptr) {
        // Deleted directly rather than through the GtkWindow: take it down too.
        GtkWidget* window = GTK_WIDGET(fGtkWindow);
        fGtkWindow = nullptr;
        fDrawingArea = nullptr;
        gtk_widget_destroy(window);
    }
    {
        std::lock_guard<std::mutex> guard(sLiveMutex);
        sLiveWindows.erase(std::remove(sLiveWindows.begin(), sLiveWindows.end(), this), sLiveWindows.end());
    }
    KW_DestroyMutex(fLock);
    fLock = nullptr;
}

// Compares addresses only, so it can be asked about a pointer to an object that has already been
// deleted.
bool KW_Wnd::IsLive(const KW_Wnd* window)
{
    if (window == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(sLiveMutex);
    return std::find(sLiveWindows.begin(), sLiveWindows.end(), window) != sLiveWindows.end();
}

KW_Wnd* KW_Wnd::CurrentModalWindow()
{
    return sCurrentModal;
}

// After this, signals from either widget find no KW_Wnd and are dropped.
void KW_Wnd::Detach()
{
    if (fGtkWindow != nullptr) {
        g_object_set_data(G_OBJECT(fGtkWindow), "KW_Wnd", nullptr);
        if (fDrawingArea != nullptr)
            g_object_set_data(G_OBJECT(fDrawingArea), "KW_Wnd", nullptr);
    }
    if (sCurrentTimerWindow == this)
        sCurrentTimerWindow = nullptr;
}

// --- Virtual operations -------------------------------------------------------

void KW_Wnd::HandleMessage(KW_Message* message)
{
    // Messages go up the owner chain first; they reach the application, under its lock, only from
    // a window with no owner. With neither an owner nor an application, they are dropped.
    if (fOwner != nullptr) {
        fOwner->HandleMessage(message);
        return;
    }
    KW_App* app = KW_Application();
    if (app == nullptr)
        return;
    KW_ScopedLock<KW_App> lock(app);
    app->HandleMessage(message);
}

void KW_Wnd::WindowCreated() {}

// Closing is refused while a modal loop runs for this window, or while any pane above the bottom
// one (index 0) blocks closing.
bool KW_Wnd::OkToClose()
{
    if (fModalRunning)
        return false;
    for (int i = fLayerCount - 1; i >= 1; i--) {
        if (fLayers[i]->BlocksClose())
            return false;
    }
    return true;
}

void KW_Wnd::WindowClosed() {}

void KW_Wnd::SizeLimits(KW_Point* smallest, KW_Point* largest)
{
    // Default limits: at least 64 x 8 and at most 8192 x 8192.
    if (smallest != nullptr)
        smallest->Set(64, 8);
    if (largest != nullptr)
        largest->Set(8192, 8192);
}

void KW_Wnd::Resized(KW_Point oldSize, KW_Point newSize)
{
    // The change in size: going from 800 x 600 to 1000 x 600 gives dx 200 and dy 0, which
    // KW_FollowFrame applies to each pane according to its follow flags.
    const int dx = newSize.x - oldSize.x;
    const int dy = newSize.y - oldSize.y;
    for (int i = 0; i < fLayerCount; i++) {
        KW_Layer* pane = fLayers[i];
        const KW_Rect oldFrame = pane->fFrame;
        const KW_Rect newFrame = KW_FollowFrame(oldFrame, pane->fFollowFlags, dx, dy);
        // The pane is told of the change while its frame still holds the old values; it is then
        // moved, resized and drawn.
        pane->WindowResized(oldFrame.Size(), newFrame.Size());
        pane->fFrame.Offset(newFrame.left - pane->fFrame.left, newFrame.top - pane->fFrame.top);
        pane->ResizeTo(newFrame.Width(), newFrame.Height());
        pane->Draw();
    }
    // Bounds also records the new size in fLastBounds.
    ExposeRect(Bounds());
}

void KW_Wnd::FitToLayer()
{
    // Only a window with exactly one pane fits itself to that pane.
    if (fLayerCount != 1)
        return;
    fLayers[0]->FitToContents();
    const KW_Point size = fLayers[0]->Size();
    ResizeTo(size.x, size.y);
}

void KW_Wnd::KeyDown(int key, int modifiers)
{
    fModifiers = modifiers;
    if (fLayerCount == 0)
        return;
    // Control or Alt with any other key counts as a shortcut. With a, c, v or x, in either case,
    // it does not, so those keys stay with a focused view.
    const bool letter = key == 'a' || key == 'c' || key == 'v' || key == 'x' || key == 'A' || key == 'C' ||
                        key == 'V' || key == 'X';
    const bool shortcut = (modifiers & (MOD_CONTROL | MOD_ALT)) != 0 && !letter;
    // Kept so the code below can see whether the key removed the top pane.
    const int countBefore = fLayerCount;
    TopLayer()->KeyDown(key, modifiers);
    // Only tool and palette windows that have an owner pass keys on.
    if ((fKind != WINDOW_TOOL && fKind != WINDOW_PALETTE) || fOwner == nullptr)
        return;
    // A key that closed exactly one pane was handled by that pane and is not passed on.
    if (countBefore - fLayerCount == 1)
        return;
    KW_Layer* top = TopLayer();
    // A focused view keeps keys that are not shortcuts; otherwise the owner also gets the key,
    // after this window's panes.
    if (top != nullptr && top->FocusView() != nullptr && !shortcut)
        return;
    fOwner->KeyDown(key, modifiers);
}

void KW_Wnd::FileDropped(const char* path, KW_Point point, int modifiers)
{
    fModifiers = modifiers;
    // Panes are tried from the top down. The first whose frame holds the point gets the drop in
    // its own coordinates; a point outside all panes drops nothing.
    for (int i = fLayerCount - 1; i >= 0; i--) {
        KW_Layer* pane = fLayers[i];
        if (pane->Frame().Contains(point)) {
            pane->FileDropped(path, pane->WindowToLayer(point), modifiers);
            return;
        }
    }
}

// --- Showing and placing ------------------------------------------------------

void KW_Wnd::Show()
{
    // Placement is restored only on the first Show, from the user settings keys fLocationKey +
    // "_location" and fSizeKey + "_shape". A stored size is used only if both of its sides are
    // positive.
    if (fFirstShowPending) {
        fFirstShowPending = false;
        KW_App* app = KW_Application();
        if (app != nullptr && fGtkWindow != nullptr) {
            KW_Message& store = app->UserSettings();
            KW_Point p;
            if (!fLocationKey.IsEmpty()) {
                KW_String key(fLocationKey);
                key.Append("_location");
                if (store.FindPoint(key.Text(), &p))
                    gtk_window_move(fGtkWindow, p.x, p.y);
            }
            if (!fSizeKey.IsEmpty()) {
                KW_String key(fSizeKey);
                key.Append("_shape");
                p.Set(0, 0);
                if (store.FindPoint(key.Text(), &p) && p.x > 0 && p.y > 0)
                    ResizeTo(p.x, p.y);
            }
        }
        // WindowCreated runs locked, after placement has been restored and before the window is
        // first shown.
        WndLock lock(this);
        if (lock.IsHeld()) {
            WindowCreated();
            if (fResizable && fDrawingArea != nullptr) {
                KW_Point smallest, largest;
                SizeLimits(&smallest, &largest);
                // The constructor and ResizeTo set the size request to a full size, which GTK
                // treats as a minimum; lowering it to the smallest limit lets the user shrink the
                // window.
                gtk_widget_set_size_request(fDrawingArea, smallest.x, smallest.y);
            }
            // Read before the release. If WindowCreated closed the window and this is the only
            // take of the lock, releasing it deletes this object, so nothing of the object may be
            // used afterwards.
            const bool closed = fDeletePending && fLockDepth == 1;
            lock.Release();
            if (closed)
                return;
        }
    }
    if (fGtkWindow != nullptr)
        gtk_widget_show(GTK_WIDGET(fGtkWindow));
}

void KW_Wnd::Hide()
{
    if (fGtkWindow != nullptr)
        gtk_widget_hide(GTK_WIDGET(fGtkWindow));
}

void KW_Wnd::Close()
{
    if (fGtkWindow != nullptr)
        gtk_widget_destroy(GTK_WIDGET(fGtkWindow));
}

void KW_Wnd::Activate() {}

void KW_Wnd::MoveTo(int x, int y)
{
    if (fGtkWindow != nullptr)
        gtk_window_move(fGtkWindow, x, y);
}

void KW_Wnd::ResizeTo(int width, int height)
{
    if (fGtkWindow == nullptr)
        return;
    // The drawing area's request is set as well, because gtk_window_resize alone cannot make the
    // window smaller than its child's request.
    gtk_widget_set_size_request(fDrawingArea, width, height);
    gtk_window_resize(fGtkWindow, width, height);
}

void KW_Wnd::SetTitle(const char* title)
{
    if (fGtkWindow != nullptr)
        gtk_window_set_title(fGtkWindow, title != nullptr ? title : "");
}

void KW_Wnd::CenterOnScreen()
{
    const KW_Rect screen = UsableScreenRect();
    const KW_Rect b = Bounds();
    // Example: a usable screen of (0, 0, 1920, 1040) and a window 800 wide and 600 high give left
    // 960 - 400 = 560 and top 520 - 300 = 220.
    const int left = screen.left + (screen.right - screen.left) / 2 - b.Width() / 2;
    const int top = screen.top + (screen.bottom - screen.top) / 2 - b.Height() / 2;
    MoveTo(left, top);
}

KW_Rect KW_Wnd::Bounds()
{
    // Right and bottom are set to w - 1 and h - 1, so a 640 x 480 window gives right 639 and
    // bottom 479. A window that has no size yet keeps the last recorded bounds.
    if (fGtkWindow != nullptr) {
        gint w = 0, h = 0;
        gtk_window_get_size(fGtkWindow, &w, &h);
        if (w > 0 && h > 0)
            fLastBounds.Set(0, 0, w - 1, h - 1);
    }
    return fLastBounds;
}

void KW_Wnd::Invalidate()
{
    // There is nothing to invalidate until the GtkWindow is realized and has a GdkWindow.
    if (fGtkWindow != nullptr && GTK_WIDGET(fGtkWindow)->window != nullptr)
        gdk_window_invalidate_rect(GTK_WIDGET(fGtkWindow)->window, nullptr, TRUE);
}

void KW_Wnd::SaveLocation()
{
    KW_App* app = KW_Application();
    if (app == nullptr || fGtkWindow == nullptr || fLocationKey.IsEmpty())
        return;
    gint x = 0, y = 0;
    gtk_window_get_position(fGtkWindow, &x, &y);
    // A position of 0 or less on either axis is not stored.
    if (x > 0 && y > 0) {
        KW_String key(fLocationKey);
        key.Append("_location");
        app->UserSettings().AddPoint(key.Text(), KW_Point(x, y));
    }
}

void KW_Wnd::SavePlacement()
{
    // Called for its side effect of refreshing fLastBounds from the GtkWindow.
    Bounds();
    KW_App* app = KW_Application();
    if (app == nullptr || fGtkWindow == nullptr)
        return;
    KW_Message& store = app->UserSettings();
    SaveLocation();
    // Storing the size requires right and bottom above 0, which means at least 2 x 2 pixels.
    if (!fSizeKey.IsEmpty() && fLastBounds.right > 0 && fLastBounds.bottom > 0) {
        KW_String key(fSizeKey);
        key.Append("_shape");
        store.AddPoint(key.Text(), fLastBounds.Size());
    }
}

// --- Panes --------------------------------------------------------------------

bool KW_Wnd::AddLayer(KW_Layer* pane)
{
    // Fails on null, or when kMaxLayers panes are already held; a new pane goes on top of the
    // stack.
    if (pane == nullptr || fLayerCount >= kMaxLayers)
        return false;
    pane->fWindow = this;
    fLayers[fLayerCount++] = pane;
    // Attached runs once the pane knows its window; the pane's whole area is then exposed so it
    // draws at once.
    pane->Attached();
    pane->Expose(pane->Bounds());
    return true;
}

void KW_Wnd::RemoveLayer(KW_Layer* pane)
{
    // The capture is cleared even when the pane is not in this window.
    if (fCaptureLayer == pane)
        fCaptureLayer = nullptr;
    const int index = IndexOfLayer(pane);
    if (index < 0)
        return;
    // Panes above the removed one move down one slot and keep their order.
    for (int i = index; i < fLayerCount - 1; i++)
        fLayers[i] = fLayers[i + 1];
    fLayers[--fLayerCount] = nullptr;
    pane->Detached();
    pane->fWindow = nullptr;
    // The area the pane covered is exposed so the panes beneath redraw it.
    ExposeRect(pane->Frame());
}

void KW_Wnd::DeleteAllLayers()
{
    fCaptureLayer = nullptr;
    // Works from the top down. Popup panes belong to a widget, so they are unhooked but not
    // deleted.
    for (int i = fLayerCount - 1; i >= 0; i--) {
        KW_Layer* pane = fLayers[i];
        fLayers[i] = nullptr;
        if (pane->IsPopup()) {
            // Owned by a widget; it only loses its window.
            pane->fWindow = nullptr;
            continue;
        }
        pane->Detached();
        pane->fWindow = nullptr;
        delete pane;
    }
    fLayerCount = 0;
}

KW_Layer* KW_Wnd::LayerAt(int index) const
{
    return index >= 0 && index < fLayerCount ? fLayers[index] : nullptr;
}

int KW_Wnd::IndexOfLayer(const KW_Layer* pane) const
{
    for (int i = 0; i < fLayerCount; i++) {
        if (fLayers[i] == pane)
            return i;
    }
    return -1;
}

void KW_Wnd::ExposeRect(KW_Rect rect)
{
    for (int i = 0; i < fLayerCount; i++) {
        KW_Layer* pane = fLayers[i];
        const KW_Rect frame = pane->Frame();
        // Example: rect (10, 10, 50, 50) against a pane frame that starts at (20, 0) clips to (20,
        // 10, 50, 50) and is passed to the pane as (0, 10, 30, 50).
        KW_Rect r = rect;
        if (!frame.Clip(r))
            continue;
        r.Offset(-frame.left, -frame.top);
        pane->Expose(r);
    }
}

// --- Input ----------------------------------------------------------------------

bool KW_Wnd::IsMouseDown(int kind) const
{
    // Any other value asks whether any button is down.
    switch (kind) {
    case MOUSE_LEFT:
        return fLeftDown;
    case MOUSE_RIGHT:
        return fRightDown;
    case MOUSE_MIDDLE:
        return fMiddleDown;
    default:
        return fLeftDown || fRightDown || fMiddleDown;
    }
}

void KW_Wnd::StartViewDrag(KW_View* view)
{
    // The drag is only recorded here. The next release drops the view on the top pane, and a new
    // press cancels the drag.
    fViewDragPending = true;
    fDraggedView = view;
}

void KW_Wnd::DispatchMouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // On re-entry with the message already being dispatched, the double-click test, the owner
    // click and the button flags are all skipped; DeliverPress counts it as a new delivery.
    if (fDispatchingPress && message == fPressMessage) {
        // The press being dispatched, handed back by a pane that left.
        DeliverPress(point, button, modifiers, message);
        return;
    }

    if (fOwner != nullptr) {
        // A press here first clicks the owner outside all of its panes.
        const KW_Point outside(-100, -100);
        // These synthetic clicks use fresh, empty messages.
        KW_Message down;
        fOwner->DispatchMouseDown(outside, MOUSE_LEFT, 0, &down);
        KW_Message up;
        fOwner->DispatchMouseUp(outside, MOUSE_LEFT, 0, &up);
    }

    fModifiers = modifiers;
    // The first press of a window is never a double click.
    const bool doubleClick = fClickTimer.IsRunning() && fClickTimer.Elapsed() < 0.5f &&
                             std::abs(point.x - fLastClick.x) <= 2 && std::abs(point.y - fLastClick.y) <= 2;
    if (message != nullptr)
        message->AddBool("doubleclick", doubleClick);
    fClickTimer.Start();
    fLastClick = point;
    fMousePosition = point;
    fViewDragPending = false;
    fDraggedView = nullptr;

    // Saved and restored, so a nested press dispatch leaves the outer dispatch's state intact.
    const bool wasDispatching = fDispatchingPress;
    KW_Message* const outerMessage = fPressMessage;
    fDispatchingPress = true;
    fPressMessage = message;
    DeliverPress(point, button, modifiers, message);
    fDispatchingPress = wasDispatching;
    fPressMessage = outerMessage;

    // The button flags are set only after delivery, so during MouseDown, IsMouseDown still reports
    // the new button as up.
    if (button == MOUSE_LEFT)
        fLeftDown = true;
    else if (button == MOUSE_RIGHT)
        fRightDown = true;
    else if (button == MOUSE_MIDDLE)
        fMiddleDown = true;
}

void KW_Wnd::DeliverPress(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // Counts deliveries, so the code below can tell whether MouseDownOutside dispatched the press
    // again.
    fPressDeliveries++;
    fCaptureLayer = nullptr;
    KW_Layer* top = TopLayer();
    if (top == nullptr)
        return;
    // A press inside the top pane goes to that pane alone and makes it the capture pane.
    if (top->Frame().Contains(point)) {
        fCaptureLayer = top;
        top->MouseDown(top->WindowToLayer(point), button, modifiers, message);
        return;
    }
    const uint32_t deliveries = fPressDeliveries;
    // When the press is outside the top pane, that pane is told first, in its own coordinates,
    // even though the point lies beyond its frame.
    top->MouseDownOutside(top->WindowToLayer(point), button, modifiers, message);
    if (fPressDeliveries != deliveries)
        return; // the pane handed the press back and it has been delivered
    // Otherwise the topmost pane under the point gets the press and the capture; if no pane holds
    // the point, no pane captures.
    for (int i = fLayerCount - 1; i >= 0; i--) {
        KW_Layer* pane = fLayers[i];
        if (pane->Frame().Contains(point)) {
            fCaptureLayer = pane;
            pane->MouseDown(pane->WindowToLayer(point), button, modifiers, message);
            break;
        }
    }
}

void KW_Wnd::DispatchMouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    fModifiers = modifiers;
    fMousePosition = point;
    // The flags are cleared before the release is delivered, the reverse of the order used for a
    // press.
    if (button == MOUSE_LEFT)
        fLeftDown = false;
    else if (button == MOUSE_RIGHT)
        fRightDown = false;
    else if (button == MOUSE_MIDDLE)
        fMiddleDown = false;
    // The release goes to the pane that took the press, even if the pointer has left it; with no
    // capture, it goes to the top pane.
    KW_Layer* target = fCaptureLayer != nullptr ? fCaptureLayer : TopLayer();
    if (target != nullptr)
        target->MouseUp(target->WindowToLayer(point), button, modifiers, message);
    fCaptureLayer = nullptr;

    // A pending view drag ends with this release. The view is dropped only if the top pane holds
    // the point; otherwise the drag is simply discarded.
    if (fViewDragPending) {
        fViewDragPending = false;
        KW_View* dragged = fDraggedView;
        fDraggedView = nullptr;
        KW_Layer* top = TopLayer();
        if (top != nullptr && top->Frame().Contains(point))
            top->ViewDropped(dragged, top->WindowToLayer(point), modifiers);
    }
}

void KW_Wnd::DispatchMouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    fModifiers = modifiers;
    fMousePosition = point;
    // Cleared so that panes set the cursor afresh for this position.
    fCurrentCursor = nullptr;
    KW_Layer* capture = fCaptureLayer;
    if (capture != nullptr)
        capture->MouseMoved(capture->WindowToLayer(point), modifiers, message);
    // Panes get the move from the top down, up to and including the first pane under the pointer;
    // the capture pane is skipped because it already had the move. For example, with panes 0 to 2
    // and the point in pane 1, panes 2 and 1 receive it.
    for (int i = fLayerCount - 1; i >= 0; i--) {
        KW_Layer* pane = fLayers[i];
        if (pane != capture)
            pane->MouseMoved(pane->WindowToLayer(point), modifiers, message);
        if (pane->Frame().Contains(point))
            break;
    }
}

void KW_Wnd::DispatchMouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    fModifiers = modifiers;
    fMousePosition = point;
    fCurrentCursor = nullptr;
    // Uses the same top-down walk as motion, but there is no capture pane.
    for (int i = fLayerCount - 1; i >= 0; i--) {
        KW_Layer* pane = fLayers[i];
        pane->MouseWheel(distance, pane->WindowToLayer(point), modifiers, message);
        if (pane->Frame().Contains(point))
            break;
    }
}

// --- Timers ---------------------------------------------------------------------

int KW_Wnd::AddTimer(float seconds, KW_Handler* handler, int code)
{
    // The id is the record count + 1, or, if that is in use, one above the largest id. Ids {1, 3}
    // give 3, which is taken, so the result is 4; ids {5} give 2. The result is at least 1 and
    // never in use.
    const int count = fTimers.CountItems();
    int id = count + 1;
    int largest = 1;
    bool taken = false;
    for (int i = 0; i < count; i++) {
        const TimerRecord* t = fTimers.GetItem(i);
        largest = std::max(largest, t->id);
        if (t->id == id)
            taken = true;
    }
    if (taken)
        id = largest + 1;

    // Negative intervals become 0, and 0.25 s gives 250 ms after rounding.
    const double ms = std::max(0.0, (double)seconds * 1000.0);
    TimeoutRecord* timeout = new TimeoutRecord{id, 0, this};
    {
        // The record is listed and its source set while the mutex is held, so an expiry on the
        // main thread waits for both before looking the record up.
        std::lock_guard<std::mutex> guard(sTimeoutMutex);
        sTimeouts.push_back(timeout);
        // Expiries run on the main thread with the GDK lock held, like
        // events, so the lock order stays GDK lock, then window lock.
        timeout->source =
            gdk_threads_add_timeout((guint)KW_RoundHalfAway(ms), KW_WndSignals::TimerExpired, timeout);
    }
    fTimers.AddItem(new TimerRecord{id, seconds, handler, code});
    return id;
}

void KW_Wnd::RemoveTimer(int id)
{
    if (id == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(sTimeoutMutex);
        for (size_t i = 0; i < sTimeouts.size(); i++) {
            TimeoutRecord* t = sTimeouts[i];
            // Matched by both window and id, because ids are unique only within one window.
            if (t->window != this || t->id != id)
                continue;
            t->window = nullptr;
            g_source_remove(t->source);
            sTimeouts.erase(sTimeouts.begin() + (long)i);
            delete t;
            break;
        }
    }
    for (int i = 0; i < fTimers.CountItems(); i++) {
        TimerRecord* t = fTimers.GetItem(i);
        if (t->id == id) {
            fTimers.DeleteItem(i);
            break;
        }
    }
}

void KW_Wnd::FireTimer(int id)
{
    // An id that is no longer listed posts nothing.
    for (int i = 0; i < fTimers.CountItems(); i++) {
        const TimerRecord* t = fTimers.GetItem(i);
        if (t->id == id) {
            KW_Handler* handler = t->handler;
            const int code = t->code;
            if (handler != nullptr)
                handler->PostMessage(code);
            return;
        }
    }
}

// --- Locking --------------------------------------------------------------------

bool KW_Wnd::Lock(int milliseconds)
{
    if (fLock == nullptr)
        return false;
    // Off the main thread, the GDK lock is taken first, keeping the order (GDK lock, then window
    // lock) that events follow on the main thread.
    const bool mainThread = KW_IsMainThread();
    if (!mainThread && !KW_GdkLock(milliseconds))
        return false;
    // If the window mutex times out, the GDK lock that was just taken is flushed and released
    // again.
    if (!KW_LockMutex(fLock, milliseconds)) {
        if (!mainThread) {
            gdk_flush();
            KW_GdkUnlock();
        }
        return false;
    }
    // The lock is recursive: the depth counts the owning thread's takes, and the owner is recorded
    // on the first take.
    if (fLockDepth++ == 0)
        fLockOwner.store(pthread_self());
    return true;
}

bool KW_Wnd::HoldsLock() const
{
    return pthread_equal(fLockOwner.load(), pthread_self()) != 0;
}

void KW_Wnd::Unlock()
{
    // A release without a take is ignored: it would free the lock from
    // under its holder.
    if (!HoldsLock())
        return;
    // Read before the possible delete, because nothing of the object may be used after it.
    const bool mainThread = KW_IsMainThread();
    bool deleteNow = false;
    if (--fLockDepth == 0) {
        fLockOwner.store(0);
        // Deletion waits for the outermost release and happens after the mutex is freed; on a
        // worker thread, the GDK lock is released after that.
        deleteNow = fDeletePending;
    }
    KW_UnlockMutex(fLock);
    if (deleteNow)
        delete this;
    if (!mainThread) {
        gdk_flush();
        KW_GdkUnlock();
    }
}

// --- Modal loop -----------------------------------------------------------------

void KW_Wnd::EndModal(int result, bool destroy)
{
    // Only sets flags; the DoModal loop notices them on its next pass.
    fModalResult = result;
    fModalEnded = true;
    fDestroyAfterModal = destroy;
    // Wakes the loop when the call came from elsewhere than its own events.
    g_main_context_wakeup(nullptr);
}

int KW_Wnd::DoModal()
{
    // This stack frame is how the destructor reports a deletion that happens during the loop.
    ModalFrame frame;
    // The previous modal window is restored on every way out, so nested modal loops unwind in
    // order.
    KW_Wnd* const previous = sCurrentModal;
    sCurrentModal = this;
    fModalRunning = true;
    fModalEnded = false;
    fModalResult = 0;
    fModalFrame = &frame;

    KW_Wnd* const owner = fOwner;
    bool ownerReleased = false;
    if (fGtkWindow != nullptr)
        gtk_window_set_modal(fGtkWindow, TRUE);
    if (owner != nullptr) {
        if (fGtkWindow != nullptr && owner->fGtkWindow != nullptr)
            gtk_window_set_transient_for(fGtkWindow, owner->fGtkWindow);
        // The caller (an event handler of the owner) holds the owner's lock;
        // it is let go while the loop runs so that timers and workers can
        // still use the owner.
        if (owner->HoldsLock()) {
            owner->Unlock();
            ownerReleased = true;
        }
    }

    Show();
    // The loop ends when EndModal is called, when the window is deleted, or when destroying the
    // window clears sCurrentModal.
    while (sCurrentModal != nullptr && !frame.destroyed && !fModalEnded)
        gtk_main_iteration();

    // The owner's lock is taken back only if the owner still exists.
    if (ownerReleased && IsLive(owner))
        owner->Lock(-1);

    if (frame.destroyed) {
        // Deleted while the loop ran: nothing of it may be touched.
        sCurrentModal = previous;
        return frame.result;
    }
    fModalFrame = nullptr;
    fModalRunning = false;
    // Read first, because destroying the GtkWindow below can delete this object through the
    // destroy signal.
    const int result = fModalResult;
    if (fModalEnded && fDestroyAfterModal && fGtkWindow != nullptr) {
        sCurrentModal = previous;
        gtk_widget_destroy(GTK_WIDGET(fGtkWindow));
        return result;
    }
    if (fGtkWindow != nullptr)
        gtk_window_set_modal(fGtkWindow, FALSE);
    sCurrentModal = previous;
    return result;
}

// --- Cursors, contexts, clipboard ---------------------------------------------------

void KW_Wnd::SetCursor(KW_Cursor* cursor)
{
    // Recorded even when cursors are disabled or the window is gone, so fCurrentCursor names the
    // last cursor asked for.
    fCurrentCursor = cursor;
    if (KW_CursorsDisabled() || fGtkWindow == nullptr)
        return;
    GdkWindow* window = GTK_WIDGET(fGtkWindow)->window;
    // A null cursor makes GDK use the parent window's cursor.
    if (window != nullptr)
        gdk_window_set_cursor(window, cursor != nullptr ? cursor->GdkCursor() : nullptr);
}

KW_DC* KW_Wnd::NewDC(KW_Layer* pane)
{
    if (fGtkWindow == nullptr)
        return nullptr;
    // The context draws into this GtkWindow for the given pane; pair it with DeleteDC.
    KW_DC* dc = new KW_DC();
    dc->SetGtkWindow(fGtkWindow);
    dc->SetLayer(pane);
    return dc;
}

void KW_Wnd::DeleteDC(KW_DC* dc)
{
    delete dc;
}

namespace {

GtkClipboard* DisplayClipboard(::GtkWindow* window)
{
    if (window == nullptr)
        return nullptr;
    return gtk_clipboard_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)), GDK_SELECTION_CLIPBOARD);
}

} // namespace

void KW_Wnd::CopyTextToClipboard(const char* text)
{
    GtkClipboard* clipboard = DisplayClipboard(fGtkWindow);
    // A length of -1 makes GTK read the text up to its terminating NUL.
    if (clipboard != nullptr && text != nullptr)
        gtk_clipboard_set_text(clipboard, text, -1);
}

void KW_Wnd::CopyImageToClipboard(KW_BaseImage*) {}

const char* KW_Wnd::ClipboardText()
{
    GtkClipboard* clipboard = DisplayClipboard(fGtkWindow);
    if (clipboard == nullptr)
        return nullptr;
    // Asks the clipboard's owner, which may be another program; GTK runs
    // the loop meanwhile (this window's lock is recursive).
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    if (text == nullptr)
        return nullptr;
    // The text is kept in fClipboardText, so the returned pointer stays valid until the next call
    // replaces it.
    fClipboardText.Set(text);
    g_free(text);
    return fClipboardText.Text();
}
