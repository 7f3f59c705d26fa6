// KW_Layer: a pane of a window.
//
// A rectangle of its window (frame, window coordinates) with its own 32-bit
// off-screen image and graphics object, holding a list of top-level views
// (roots of view trees). Views draw into the image; Refresh copies parts of
// it to the window, clipped so that panes above and views that paint the
// window themselves are not overwritten. The pane routes the window's mouse,
// wheel, key and drop events to its views and tracks mouse capture, hover
// and the keyboard focus.
//
// Pane operations run under the window's lock: the window's GTK handlers
// hold it when they call in, and other threads take it with Lock first.
#ifndef TAVU_UI_KW_LAYER_H
#define TAVU_UI_KW_LAYER_H

#include <cstdint>

#include "foundation/kw_geometry.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_handler.h"
#include "ui/kw_platformimage.h"

class KW_DC;
class KW_Message;
class KW_View;
class KW_Wnd;

// How panes and views follow a change of their container's size: left and
// right together stretch, right alone moves; the same vertically.
enum {
    FOLLOW_LEFT = 1,
    FOLLOW_TOP = 2,
    FOLLOW_RIGHT = 4,
    FOLLOW_BOTTOM = 8
};

// The frame after the container changed size by dx, dy, by the follow flags.
KW_Rect KW_FollowFrame(const KW_Rect& frame, int followFlags, int dx, int dy);

class KW_Layer : public KW_Handler {
public:
    // Frame 0, 0, 31, 31; image 32 x 32 filled with BackCol.
    explicit KW_Layer(int followFlags);
    ~KW_Layer() override;

    KW_Layer(const KW_Layer&) = delete;
    KW_Layer& operator=(const KW_Layer&) = delete;

    // To the window's HandleMessage; dropped without window.
    void HandleMessage(KW_Message* message) override;
    // Draw, AttachedToWindow on each top-level view, then attached.
    virtual void Attached();
    // DetachedFromWindow on each top-level view, then not attached.
    virtual void Detached();
    // Moves and sizes the top-level views by their follow flags.
    virtual void WindowResized(KW_Point oldSize, KW_Point newSize);
    virtual void FitToContents();
    // Refresh of the rect (pane coordinates), then, when attached, Exposed
    // on each top-level view.
    virtual void Expose(KW_Rect rect);
    virtual void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message);
    virtual void MouseDownOutside(KW_Point point, int button, int modifiers, KW_Message* message);
    virtual void MouseMoved(KW_Point point, int modifiers, KW_Message* message);
    virtual void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message);
    virtual void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message);
    virtual void KeyDown(int key, int modifiers);
    virtual void FileDropped(const char* path, KW_Point point, int modifiers);
    virtual void ViewDropped(KW_View* source, KW_Point point, int modifiers);
    virtual void Draw();
    virtual bool BlocksClose();
    virtual bool IsPopup();
    virtual bool UsesTabNavigation();
    virtual void UpdateMenus();

    // Geometry.
    KW_Rect Frame() const { return fFrame; }
    KW_Rect Bounds() const;
    KW_Point Size() const { return fFrame.Size(); }
    KW_Point LeftTop() const { return fFrame.TopLeft(); }
    KW_Point LayerToWindow(KW_Point p) const { return p + fFrame.TopLeft(); }
    KW_Point WindowToLayer(KW_Point p) const { return p - fFrame.TopLeft(); }
    int FollowFlags() const { return fFollowFlags; }
    bool IsAttached() const { return fAttached; }

    KW_Wnd* Window() const { return fWindow; }
    // The window's lock; false without window.
    bool Lock(int milliseconds);
    void Unlock();

    KW_PlatformImage* Image() { return &fImage; }
    // The graphics object on the image with pan 0, 0, zoom 1, no view
    // rotation, drawing ended and the state reset; null without image.
    KW_Graphics* GetGraphics();

    KW_DC* NewDC();
    void DeleteDC(KW_DC* dc);

    // Views.
    void AddView(KW_View* view);
    void RemoveView(KW_View* view);
    void SetMenuBar(KW_View* view);
    KW_View* MenuBar() const { return fMenuBar; }
    int CountViews() const { return fViewCount; }
    KW_View* ViewAt(int index) const;
    void SetFocus(KW_View* view);
    KW_View* FocusView() const { return fFocusView; }
    void SetHoverView(KW_View* view);
    KW_View* HoverView() const { return fHoverView; }
    KW_View* CaptureView() const { return fCaptureView; }

    void Refresh(KW_Rect rect);
    void Refresh();
    void MoveTo(int x, int y);
    void ResizeTo(int width, int height);

    // The one view of the program that has the keyboard focus, null when
    // none.
    static KW_View* ProcessFocusView() { return sFocusView; }
    static void SetProcessFocusView(KW_View* view) { sFocusView = view; }
    // The text field that has the keyboard focus (the text fields keep it),
    // null when none: Control or Alt with a, c, v or x then edits the text
    // instead of being a menu shortcut.
    static KW_View* sFocusedTextField;

private:
    friend class KW_Wnd;
    friend class KW_View;

    // Drops every pointer the pane keeps to the view (it is being deleted).
    void ForgetView(KW_View* view);
    bool IsMenuShortcut(int key, int modifiers) const;
    void MoveFocusByTab(bool backward);

    bool fAttached;
    KW_Wnd* fWindow;
    KW_Rect fFrame;
    int fFollowFlags;
    KW_PlatformImage fImage;
    KW_Graphics fGraphics;
    int32_t fViewCount;
    int32_t fViewCapacity;
    KW_View** fViews;
    KW_View* fCaptureView;
    KW_View* fHoverView;
    KW_View* fFocusView;
    KW_View* fMenuBar;

    static KW_View* sFocusView;
};

#endif
