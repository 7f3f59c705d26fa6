// KW_Wnd: a top-level window.
//
// One GtkWindow holding one GtkDrawingArea on which the window shows a stack
// of up to 16 panes (KW_Layer), bottom first. The window turns GTK's signals
// into calls on its panes (keys, buttons, motion, wheel, tablet pressure,
// dropped files, exposure, resizing), owns the recursive "Window Lock" that
// every callback takes, runs timers over GLib timeouts, can run itself
// modally and keeps its position and size in the user settings.
//
// Windows are made with new. Destroying the GtkWindow (Close, the window
// manager, DoModal with destroy) deletes the object; when a handler further
// up the stack still holds the window lock, the object lives on until that
// handler releases it, so nothing ever touches a deleted window.
//
// Lock order: off the main thread the GDK lock first, then the window lock,
// then "App Lock" for messages that leave the last window. The main thread
// never takes the GDK lock itself: GTK holds it while it dispatches events
// and timers.
#ifndef TAVU_UI_KW_WND_H
#define TAVU_UI_KW_WND_H

#include <atomic>
#include <cstdint>

#include <gtk/gtk.h>
#include <pthread.h>

#include "foundation/kw_typedlist.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "foundation/kw_thread.h"
#include "foundation/kw_timer.h"
#include "ui/core/kw_handler.h"

class KW_BaseImage;
class KW_Cursor;
class KW_DC;
class KW_Layer;
class KW_Message;
class KW_View;

// Key codes of special keys; printable keys give their character code.
enum {
    KEY_RETURN = -1,
    KEY_ESCAPE = -2,
    KEY_TAB = -3,
    KEY_BACKSPACE = -4,
    KEY_DELETE = -5,
    KEY_HOME = -6,
    KEY_END = -7,
    KEY_PAGEUP = -8,
    KEY_PAGEDOWN = -9,
    KEY_LEFT = -10,
    KEY_UP = -11,
    KEY_RIGHT = -12,
    KEY_DOWN = -13,
    KEY_F1 = -20,
    KEY_F2 = -21,
    KEY_F3 = -22,
    KEY_F4 = -23,
    KEY_F5 = -24,
    KEY_F6 = -25,
    KEY_F7 = -26,
    KEY_F8 = -27,
    KEY_F9 = -28,
    KEY_F10 = -29,
    KEY_F11 = -30,
    KEY_F12 = -31
};

// Modifier bits and mouse buttons of input events.
enum {
    MOD_SHIFT = 1,
    MOD_CONTROL = 2,
    MOD_ALT = 4
};
enum {
    MOUSE_LEFT = 1,
    MOUSE_RIGHT = 2,
    MOUSE_MIDDLE = 4
};

// Window kinds. Plain and modal, and tool and palette, behave alike here;
// tool windows and palettes are transient for their owner and pass keys on
// to it.
enum {
    WINDOW_PLAIN = 0,
    WINDOW_MODAL = 2,
    WINDOW_BORDERLESS = 4,
    WINDOW_TOOL = 5,
    WINDOW_PALETTE = 6
};

// The key code for a GDK key value (special keys, keypad digits, or the
// value itself), and the modifier bits for a GDK state.
int KW_TranslateKey(guint keyval);
int KW_TranslateModifiers(guint state);
// 1 left, 2 right, 4 middle for a GDK button number.
int KW_TranslateButton(guint button);

// The process-wide switch of the "DisableCursors" preference: while set,
// windows show no cursor changes.
void KW_SetCursorsDisabled(bool disabled);
bool KW_CursorsDisabled();

class KW_Wnd : public KW_Handler {
public:
    static constexpr int kMaxLayers = 16;

    // Builds the GtkWindow (hidden); only the frame's width and height are
    // used.
    KW_Wnd(const char* title, KW_Rect frame, bool resizable, int kind, KW_Wnd* owner);
    ~KW_Wnd() override;

    KW_Wnd(const KW_Wnd&) = delete;
    KW_Wnd& operator=(const KW_Wnd&) = delete;

    // To the owner; without owner to the application under "App Lock".
    void HandleMessage(KW_Message* message) override;
    virtual void WindowCreated();
    virtual bool OkToClose();
    virtual void WindowClosed();
    virtual void SizeLimits(KW_Point* smallest, KW_Point* largest);
    virtual void Resized(KW_Point oldSize, KW_Point newSize);
    virtual void FitToLayer();
    virtual void KeyDown(int key, int modifiers);
    virtual void FileDropped(const char* path, KW_Point point, int modifiers);

    ::GtkWindow* GtkWindow() const { return fGtkWindow; }
    GtkWidget* DrawingArea() const { return fDrawingArea; }
    // Drops the GtkWindow's link to this object.
    void Detach();

    void SetLocationKey(const char* name) { fLocationKey = name; }
    void SetSizeKey(const char* name) { fSizeKey = name; }

    void Show();
    void Hide();
    // Destroys the GtkWindow, which deletes this object.
    void Close();
    void Activate();
    void MoveTo(int x, int y);
    void ResizeTo(int width, int height);
    void SetTitle(const char* title);
    void CenterOnScreen();
    KW_Rect Bounds();
    KW_Rect LastBounds() const { return fLastBounds; }
    void Invalidate();

    // Panes.
    bool AddLayer(KW_Layer* pane);
    void RemoveLayer(KW_Layer* pane);
    void DeleteAllLayers();
    int CountLayers() const { return fLayerCount; }
    KW_Layer* LayerAt(int index) const;
    int IndexOfLayer(const KW_Layer* pane) const;
    KW_Layer* TopLayer() const { return fLayerCount > 0 ? fLayers[fLayerCount - 1] : nullptr; }
    void ExposeRect(KW_Rect rect);

    // Input state.
    bool IsMouseDown(int kind) const;
    KW_Point MousePosition() const { return fMousePosition; }
    int Modifiers() const { return fModifiers; }
    void StartViewDrag(KW_View* view);

    // Event dispatch (window coordinates), called by the GTK handlers.
    // A pane that leaves on a press outside it (a menu) hands the press back
    // with its message while it is being dispatched: the press then reaches
    // the panes under the point once, still as the same click (not a double
    // click), and the window does not deliver it a second time.
    void DispatchMouseDown(KW_Point point, int button, int modifiers, KW_Message* message);
    void DispatchMouseUp(KW_Point point, int button, int modifiers, KW_Message* message);
    void DispatchMouseMoved(KW_Point point, int modifiers, KW_Message* message);
    void DispatchMouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message);

    // Timers: every interval seconds the code is posted to the handler.
    int AddTimer(float seconds, KW_Handler* handler, int code);
    void RemoveTimer(int id);
    void FireTimer(int id);
    int CountTimers() const { return fTimers.CountItems(); }

    // The window lock. On the main thread only the window's mutex is taken;
    // off it the GDK lock first. ms below 0 waits, 0 tries once, above 0
    // keeps trying until the time has passed.
    bool Lock(int milliseconds);
    void Unlock();
    // Whether the calling thread holds the window lock.
    bool HoldsLock() const;

    void EndModal(int result, bool destroy);
    int DoModal();
    bool IsModal() const { return fModalRunning; }

    void SetCursor(KW_Cursor* cursor);
    KW_Cursor* CurrentCursor() const { return fCurrentCursor; }

    KW_DC* NewDC(KW_Layer* pane);
    void DeleteDC(KW_DC* dc);

    void SavePlacement();

    // The display's clipboard (GTK's, shared with other programs): text put
    // there, and the text it holds (null when it holds none; valid until the
    // next call). Images are not put there.
    void CopyTextToClipboard(const char* text);
    void CopyImageToClipboard(KW_BaseImage* image);
    const char* ClipboardText();

    int Kind() const { return fKind; }
    KW_Wnd* Owner() const { return fOwner; }

    // Whether the pointer names a window that has not been deleted.
    static bool IsLive(const KW_Wnd* window);
    // The window whose DoModal runs innermost, null when none.
    static KW_Wnd* CurrentModalWindow();

private:
    struct ModalFrame;
    struct TimerRecord;
    friend struct KW_WndSignals;

    // The position part of SavePlacement.
    void SaveLocation();
    // Gives the press to the top pane, or to the uppermost pane under it.
    void DeliverPress(KW_Point point, int button, int modifiers, KW_Message* message);

    bool fModalEnded;
    bool fDestroyAfterModal;
    bool fModalRunning;
    int fModalResult;
    KW_Wnd* fOwner;
    bool fFirstShowPending;
    bool fResizable;
    int fKind;
    ::GtkWindow* fGtkWindow;
    int fLayerCount;
    KW_Layer* fLayers[kMaxLayers];
    KW_Layer* fCaptureLayer;
    bool fLeftDown;
    bool fMiddleDown;
    bool fRightDown;
    KW_Point fMousePosition;
    KW_Point fLastClick;
    KW_Timer fClickTimer;
    int fModifiers;
    KW_Rect fLastBounds;
    KW_Cursor* fCurrentCursor;
    KW_OwnedList<TimerRecord> fTimers;
    bool fViewDragPending;
    KW_View* fDraggedView;
    KW_String fLocationKey;
    KW_String fSizeKey;
    KW_Mutex* fLock;

    // Bookkeeping of this implementation.
    GtkWidget* fDrawingArea;
    std::atomic<pthread_t> fLockOwner;
    int fLockDepth;                      // takes by the holding thread
    bool fDeletePending;                 // the GtkWindow is gone; delete at the last Unlock
    ModalFrame* fModalFrame;             // the running DoModal's record, null when none
    bool fDispatchingPress = false;      // a DispatchMouseDown is running
    KW_Message* fPressMessage = nullptr; // the message of that press
    uint32_t fPressDeliveries = 0;       // DeliverPress calls so far
    KW_String fClipboardText;            // the text ClipboardText returned last
};

#endif
