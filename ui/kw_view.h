// KW_View: a node of the tree of rectangular views inside a window pane.
//
// A pane (KW_Layer) holds top-level views; each view owns an ordered list
// of children. The tree routes mouse presses, motion, wheel and releases,
// dropped files and dragged views to the deepest view under the pointer,
// keeps a mouse capture per view while buttons are down, moves the keyboard
// focus on presses, resizes children by their follow flags and draws into
// the pane's off-screen image through the pane's graphics object.
//
// Points handed to the mouse and drop operations are in the receiving
// view's own coordinates. All view operations run under the window lock.
#ifndef TAVU_UI_KW_VIEW_H
#define TAVU_UI_KW_VIEW_H

#include <cstdint>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_geometry.h"
#include "ui/core/kw_handler.h"
#include "ui/kw_layer.h"

class KW_Cursor;
class KW_Graphics;
class KW_Message;
class KW_PlatformImage;
class KW_Wnd;

class KW_View : public KW_Handler {
public:
    explicit KW_View(int followFlags);
    ~KW_View() override;

    KW_View(const KW_View&) = delete;
    KW_View& operator=(const KW_View&) = delete;

    // To the parent, else to the pane; dropped in neither.
    void HandleMessage(KW_Message* message) override;
    virtual void ResizeTo(int width, int height);
    virtual void SetSize(int width, int height);
    virtual void ResetPreferredSize(int width, int height);
    virtual void Refresh();
    virtual void AddChild(KW_View* child);
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    virtual KW_Point MinSize();
    virtual KW_Point PreferredSize();
    virtual KW_Point MaxSize();
    virtual void FrameResized(KW_Point oldSize, KW_Point newSize);
    virtual void SizeToPreferred();
    virtual void ArrangeChildren();
    virtual void Exposed();
    virtual void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message);
    virtual void MouseMoved(KW_Point point, int modifiers, KW_Message* message);
    virtual void MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message);
    virtual void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message);
    virtual void KeyDown(int key, int modifiers);
    virtual void FileDropped(const char* path, KW_Point point, int modifiers);
    virtual void ViewDropped(KW_View* source, KW_Point point, int modifiers);
    virtual void Draw();
    virtual bool TakesFocus();
    virtual void FocusChanged(bool focused);
    virtual void EnabledChanged(bool enabled);
    virtual bool DrawsToWindow();

    // Geometry and layout.
    void MoveTo(int x, int y);
    KW_Point LeftTop() const { return fFrame.TopLeft(); }
    KW_Point Size() const { return fFrame.Size(); }
    KW_Rect Frame() const { return fFrame; }
    KW_Rect Bounds() const;
    void SetPreferredSize(int width, int height) { fPreferredSize.Set(width, height); }
    int FollowFlags() const { return fFollowFlags; }
    void SetAlignment(int alignment) { fAlignment = alignment; }
    int Alignment() const { return fAlignment; }
    void SetLayoutIndent(int indent) { fLayoutIndent = indent; }
    int LayoutIndent() const { return fLayoutIndent; }

    // Tree.
    void RemoveChild(KW_View* child);
    int CountChildren() const { return fChildCount; }
    KW_View* ChildAt(int index) const { return fChildren[index]; }
    KW_View* Parent() const { return fParent; }
    // Whether the view is this view or one of its descendants.
    bool Encloses(const KW_View* view) const;
    KW_Layer* Layer() const;
    KW_Wnd* Window() const;
    KW_PlatformImage* LayerImage() const;

    // State.
    bool IsMouseDown(int button) const;
    bool IsFocused() const { return fFocused; }
    void SetFocused(bool focused);
    bool HasFocusInside() const;
    KW_View* NextFocusable(bool backward);
    void Enable(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    void SetCursor(KW_Cursor* cursor);
    KW_Cursor* Cursor() const { return fCursor; }

    // The window lock through the pane; false without pane or on time-out.
    bool Lock(int milliseconds);
    void Unlock();

    // Drawing.
    bool ClipToVisible(KW_Rect& rect) const;
    KW_BitmapInfo* Bitmap();
    KW_Graphics* GetGraphics();
    KW_Rect FrameInLayer() const;

    // Coordinates; unchanged when the view is in no pane.
    void ConvertToLayer(KW_Point& p) const;
    void ConvertToWindow(KW_Point& p) const;
    void ConvertFromLayer(KW_Point& p) const;
    void ConvertFromWindow(KW_Point& p) const;

    // Event entry points (point in this view's coordinates).
    void DispatchMouseDown(KW_Point point, int button, int modifiers, KW_Message* message);
    void DispatchMouseMoved(KW_Point point, int modifiers, KW_Message* message);
    void DispatchMouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message);
    void DispatchMouseUp(KW_Point point, int button, int modifiers, KW_Message* message);

private:
    friend class KW_Layer;

    KW_View* ChildUnder(KW_Point point) const;
    void ShowCursorOf(KW_View* child) const;
    void LoseFocus();

    KW_Rect fFrame;
    KW_Point fPreferredSize;
    int32_t fFollowFlags;
    int32_t fAlignment;
    int32_t fLayoutIndent;
    KW_Layer* fLayer;
    KW_View* fParent;
    bool fLeftDown;
    bool fMiddleDown;
    bool fRightDown;
    bool fFocused;
    bool fEnabled;
    int32_t fChildCount;
    int32_t fChildCapacity;
    KW_View** fChildren;
    KW_View* fMouseTarget;
    KW_Cursor* fCursor;
    KW_BitmapInfo fBitmap;
};

#endif
