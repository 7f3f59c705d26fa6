/*
 * Builds a tree of views in which each frame is in its parent's coordinates and the parent owns
 * and deletes its children. Only views with fLayer set reach a layer; every other view finds it by
 * walking up through fParent. Mouse presses pick a capture target, the child under the point or
 * the view itself, and moves, wheel and release follow that target until all buttons are up, with
 * the point shifted into each child's coordinates. Focus is kept both in each view's fFocused and
 * in the layer's fFocusView, and the focus methods update both together.
 */
#include "ui/kw_view.h"

#include <cstdlib>
#include <cstring>

#include "ui/core/kw_message.h"
#include "ui/kw_wnd.h"

// The default frame is 32 by 32 at the origin. A preferred size of -1 means unset, and the first
// SetSize fills it in.
KW_View::KW_View(int followFlags)
    : fFrame(0, 0, 31, 31),
      fPreferredSize(-1, -1),
      fFollowFlags(followFlags),
      fAlignment(1),
      fLayoutIndent(0),
      fLayer(nullptr),
      fParent(nullptr),
      fLeftDown(false),
      fMiddleDown(false),
      fRightDown(false),
      fFocused(false),
      fEnabled(true),
      fChildCount(0),
      fChildCapacity(4),
      fChildren(static_cast<KW_View**>(std::calloc(4, sizeof(KW_View*)))),
      fMouseTarget(nullptr),
      fCursor(nullptr)
{
    // A failed allocation leaves capacity 0, so the next AddChild allocates four slots.
    if (fChildren == nullptr)
        fChildCapacity = 0;
}

KW_View::~KW_View()
{
    // A view deleted while still in a tree (by its parent or its pane) must
    // not stay behind as the pane's capture, hover or focus view.
    KW_Layer* layer = Layer();
    if (layer != nullptr)
        layer->ForgetView(this);
    if (KW_Layer::ProcessFocusView() == this)
        KW_Layer::SetProcessFocusView(nullptr);
    if (KW_Layer::sFocusedTextField == this)
        KW_Layer::sFocusedTextField = nullptr;
    fMouseTarget = nullptr;
    // Children are owned. Each one's own destructor also removes it from the layer's records
    // before its subtree goes.
    for (int i = 0; i < fChildCount; i++)
        delete fChildren[i];
    std::free(fChildren);
}

// Messages climb the parent chain to the first layer found. With neither a parent nor a layer they
// are dropped.
void KW_View::HandleMessage(KW_Message* message)
{
    if (fParent != nullptr)
        fParent->HandleMessage(message);
    else if (fLayer != nullptr)
        fLayer->HandleMessage(message);
}

// Frames are inclusive, so with left 10 and width 20 the right edge is 29. Only an unset preferred
// size takes the new one.
void KW_View::SetSize(int width, int height)
{
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
    if (fPreferredSize.x < 0)
        fPreferredSize.x = width;
    if (fPreferredSize.y < 0)
        fPreferredSize.y = height;
}

void KW_View::ResizeTo(int width, int height)
{
    // The old size is kept so FrameResized can move the children by the change.
    const KW_Point oldSize = Size();
    SetSize(width, height);
    FrameResized(oldSize, Size());
}

void KW_View::ResetPreferredSize(int width, int height)
{
    // Clearing the preferred size first makes this new size the preferred one.
    fPreferredSize.Set(-1, -1);
    ResizeTo(width, height);
}

void KW_View::Refresh()
{
    KW_Layer* layer = Layer();
    if (layer != nullptr)
        layer->Refresh(FrameInLayer());
}

// A null child is ignored and duplicates are not checked. If growing the array fails, the child is
// left unadded and without a parent.
void KW_View::AddChild(KW_View* child)
{
    if (child == nullptr)
        return;
    if (fChildCount == fChildCapacity) {
        // Capacity doubles, starting again at 4 when it is 0.
        const int capacity = fChildCapacity > 0 ? fChildCapacity * 2 : 4;
        KW_View** grown = static_cast<KW_View**>(std::calloc((size_t)capacity, sizeof(KW_View*)));
        if (grown == nullptr)
            return;
        if (fChildCount > 0)
            std::memcpy(grown, fChildren, (size_t)fChildCount * sizeof(KW_View*));
        std::free(fChildren);
        fChildren = grown;
        fChildCapacity = capacity;
    }
    child->fParent = this;
    fChildren[fChildCount++] = child;
    KW_Layer* layer = Layer();
    // Children added to a tree that is already in a window are told so at once. Otherwise the
    // notice comes when the tree is attached later.
    if (layer != nullptr && layer->Window() != nullptr)
        child->AttachedToWindow();
}

void KW_View::RemoveChild(KW_View* child)
{
    KW_Layer* layer = Layer();
    if (layer != nullptr) {
        // Hover is cleared and the child is notified before the null check, so a null child still
        // clears the layer's hover view.
        layer->SetHoverView(nullptr);
        if (layer->Window() != nullptr && child != nullptr)
            child->DetachedFromWindow();
    }
    if (child == nullptr)
        return;
    if (fMouseTarget == child)
        fMouseTarget = nullptr;
    if (child->fFocused && child->TakesFocus()) {
        child->fFocused = false;
        if (layer != nullptr && layer->fFocusView == child)
            layer->fFocusView = nullptr;
        child->FocusChanged(false);
    }
    // A descendant of the child that holds the pane's focus loses it too:
    // the subtree leaves the pane and may be deleted next.
    if (layer != nullptr && layer->fFocusView != nullptr && child->Encloses(layer->fFocusView))
        layer->fFocusView->LoseFocus();
    for (int i = 0; i < fChildCount; i++) {
        if (fChildren[i] != child)
            continue;
        // The shift keeps the remaining children in order. That order decides ChildUnder and focus
        // traversal.
        std::memmove(fChildren + i, fChildren + i + 1, (size_t)(fChildCount - i - 1) * sizeof(KW_View*));
        fChildCount--;
        child->fParent = nullptr;
        // The removed subtree no longer reaches a layer through this parent, so Layer() on it
        // returns null unless one of its own views has fLayer set.
        child->fLayer = nullptr;
        break;
    }
}

void KW_View::AttachedToWindow()
{
    for (int i = 0; i < fChildCount; i++)
        fChildren[i]->AttachedToWindow();
}

void KW_View::DetachedFromWindow()
{
    for (int i = 0; i < fChildCount; i++)
        fChildren[i]->DetachedFromWindow();
}

KW_Point KW_View::MinSize()
{
    return KW_Point(1, 1);
}

// Returns -1 in each component that has not yet been set.
KW_Point KW_View::PreferredSize()
{
    return fPreferredSize;
}

KW_Point KW_View::MaxSize()
{
    return KW_Point(64000, 64000);
}

// Each child is placed by KW_FollowFrame from its follow flags and the size change. A parent that
// grew 40 wide gives dx 40. The child's ResizeTo repeats this for its own children.
void KW_View::FrameResized(KW_Point oldSize, KW_Point newSize)
{
    const int dx = newSize.x - oldSize.x;
    const int dy = newSize.y - oldSize.y;
    for (int i = 0; i < fChildCount; i++) {
        KW_View* child = fChildren[i];
        const KW_Rect f = KW_FollowFrame(child->fFrame, child->fFollowFlags, dx, dy);
        child->MoveTo(f.left, f.top);
        child->ResizeTo(f.Width(), f.Height());
    }
}

// Works bottom-up, children first. A single child is put at 0,0 and this view takes the child's
// preferred size. Without children the view takes its own preferred size, and with two or more its
// size is left as it is.
void KW_View::SizeToPreferred()
{
    for (int i = 0; i < fChildCount; i++)
        fChildren[i]->SizeToPreferred();
    if (fChildCount == 1) {
        KW_View* child = fChildren[0];
        child->MoveTo(0, 0);
        const KW_Point size = child->PreferredSize();
        // SetSize is used here, not ResizeTo, so no FrameResized runs.
        child->SetSize(size.x, size.y);
        SetSize(size.x, size.y);
    } else if (fChildCount == 0) {
        const KW_Point size = PreferredSize();
        SetSize(size.x, size.y);
    }
}

void KW_View::ArrangeChildren()
{
    for (int i = 0; i < fChildCount; i++)
        fChildren[i]->ArrangeChildren();
}

void KW_View::Exposed()
{
    for (int i = 0; i < fChildCount; i++)
        fChildren[i]->Exposed();
}

void KW_View::MouseDown(KW_Point, int, int, KW_Message*) {}
void KW_View::MouseMoved(KW_Point, int, KW_Message*) {}
void KW_View::MouseWheel(float, KW_Point, int, KW_Message*) {}
void KW_View::MouseUp(KW_Point, int, int, KW_Message*) {}
void KW_View::KeyDown(int, int) {}

// Goes to the first child containing the point, in that child's coordinates. Without a child there
// the drop ends here.
void KW_View::FileDropped(const char* path, KW_Point point, int modifiers)
{
    KW_View* child = ChildUnder(point);
    if (child != nullptr)
        child->FileDropped(path, point - child->LeftTop(), modifiers);
}

void KW_View::ViewDropped(KW_View* source, KW_Point point, int modifiers)
{
    KW_View* child = ChildUnder(point);
    if (child != nullptr)
        child->ViewDropped(source, point - child->LeftTop(), modifiers);
}

void KW_View::Draw()
{
    for (int i = 0; i < fChildCount; i++)
        fChildren[i]->Draw();
}

bool KW_View::TakesFocus()
{
    return false;
}

void KW_View::FocusChanged(bool) {}
void KW_View::EnabledChanged(bool) {}

bool KW_View::DrawsToWindow()
{
    return false;
}

void KW_View::MoveTo(int x, int y)
{
    fFrame.Offset(x - fFrame.left, y - fFrame.top);
}

KW_Rect KW_View::Bounds() const
{
    return KW_Rect(0, 0, fFrame.Width() - 1, fFrame.Height() - 1);
}

// A view encloses itself, and each of its descendants.
bool KW_View::Encloses(const KW_View* view) const
{
    for (const KW_View* v = view; v != nullptr; v = v->fParent) {
        if (v == this)
            return true;
    }
    return false;
}

// Returns the fLayer of the nearest view, starting with this one, that has one set.
KW_Layer* KW_View::Layer() const
{
    for (const KW_View* v = this; v != nullptr; v = v->fParent) {
        if (v->fLayer != nullptr)
            return v->fLayer;
    }
    return nullptr;
}

KW_Wnd* KW_View::Window() const
{
    KW_Layer* layer = Layer();
    return layer != nullptr ? layer->Window() : nullptr;
}

KW_PlatformImage* KW_View::LayerImage() const
{
    KW_Layer* layer = Layer();
    return layer != nullptr ? layer->Image() : nullptr;
}

// Button 1 is left, 2 right and 4 middle. Any other code asks whether any button is down.
bool KW_View::IsMouseDown(int button) const
{
    switch (button) {
    case 1:
        return fLeftDown;
    case 2:
        return fRightDown;
    case 4:
        return fMiddleDown;
    default:
        return fLeftDown || fRightDown || fMiddleDown;
    }
}

// Ignored for views that do not take focus. Clearing takes the layer's focus only when this view
// holds it.
void KW_View::SetFocused(bool focused)
{
    if (!TakesFocus())
        return;
    fFocused = focused;
    KW_Layer* layer = Layer();
    if (focused) {
        if (layer != nullptr)
            layer->SetFocus(this);
    } else if (layer != nullptr && layer->fFocusView == this) {
        layer->fFocusView = nullptr;
    }
    FocusChanged(focused);
}

bool KW_View::HasFocusInside() const
{
    if (fFocused)
        return true;
    for (int i = 0; i < fChildCount; i++) {
        if (fChildren[i]->HasFocusInside())
            return true;
    }
    return false;
}

// Starts at the child that holds focus, or at the first or last child. If that child is itself
// focused it is skipped. Example: with A, B, C and B focused, going forward starts at C. If a
// grandchild inside B is focused, B's own search moves past it.
KW_View* KW_View::NextFocusable(bool backward)
{
    if (fChildCount > 0) {
        int start = backward ? fChildCount - 1 : 0;
        for (int i = 0; i < fChildCount; i++) {
            if (fChildren[i]->HasFocusInside()) {
                start = i;
                break;
            }
        }
        const int step = backward ? -1 : 1;
        if (fChildren[start]->fFocused)
            start += step;
        for (int i = start; i >= 0 && i < fChildCount; i += step) {
            KW_View* next = fChildren[i]->NextFocusable(backward);
            if (next != nullptr)
                return next;
        }
    }
    // The view itself is tried only after all its children, in both directions.
    return fEnabled && TakesFocus() ? this : nullptr;
}

// Children change first. Disabling a focused view also gives up its focus.
void KW_View::Enable(bool enabled)
{
    for (int i = 0; i < fChildCount; i++)
        fChildren[i]->Enable(enabled);
    fEnabled = enabled;
    if (!enabled && fFocused && TakesFocus())
        SetFocused(false);
    EnabledChanged(enabled);
}

// The window cursor changes at once only when the pointer is inside this view. Otherwise the
// stored cursor is shown when a parent moves the pointer onto it.
void KW_View::SetCursor(KW_Cursor* cursor)
{
    fCursor = cursor;
    KW_Wnd* window = Window();
    if (window == nullptr)
        return;
    KW_Point p = window->MousePosition();
    ConvertFromWindow(p);
    if (Bounds().Contains(p))
        window->SetCursor(cursor);
}

bool KW_View::Lock(int milliseconds)
{
    KW_Layer* layer = Layer();
    return layer != nullptr && layer->Lock(milliseconds);
}

void KW_View::Unlock()
{
    KW_Layer* layer = Layer();
    if (layer != nullptr)
        layer->Unlock();
}

// Clips by the view's own bounds, then at each step offsets into the parent and clips by the
// parent's bounds. At the top the view's layer bounds are applied. The result is in layer
// coordinates, and false means nothing is visible.
bool KW_View::ClipToVisible(KW_Rect& rect) const
{
    if (!Bounds().Clip(rect))
        return false;
    const KW_View* v = this;
    for (;;) {
        rect.Offset(v->fFrame.left, v->fFrame.top);
        if (v->fParent == nullptr)
            break;
        v = v->fParent;
        if (!v->Bounds().Clip(rect))
            return false;
    }
    if (v->fLayer != nullptr)
        return v->fLayer->Bounds().Clip(rect);
    return true;
}

KW_BitmapInfo* KW_View::Bitmap()
{
    KW_Layer* layer = Layer();
    // Succeeds only when GetSubBitmap returns 0. The sub-bitmap covers the visible part and lives
    // in fBitmap, a member of the view.
    if (layer == nullptr || !layer->Image()->IsValid())
        return nullptr;
    KW_Rect r = Bounds();
    if (!ClipToVisible(r))
        return nullptr;
    if (layer->Image()->GetSubBitmap(fBitmap, r) != 0)
        return nullptr;
    return &fBitmap;
}

KW_Graphics* KW_View::GetGraphics()
{
    KW_Layer* layer = Layer();
    if (layer == nullptr)
        return nullptr;
    KW_Rect visible = Bounds();
    if (!ClipToVisible(visible))
        return nullptr;
    KW_Graphics* g = layer->GetGraphics();
    KW_BitmapInfo* bitmap = Bitmap();
    if (g == nullptr || bitmap == nullptr || g->SetBuffer(bitmap) != 0)
        return nullptr;
    g->SetViewMode(VIEW_PIXELS);
    const KW_Rect inLayer = FrameInLayer();
    // The pan is the frame's offset from the visible area, so view coordinates land right when the
    // view is clipped. With the frame left at -5 and visible left at 0, view x 5 draws at buffer x
    // 0.
    g->SetPan((float)(inLayer.left - visible.left), (float)(inLayer.top - visible.top));
    g->BeginDraw();
    return g;
}

// Adds every ancestor's offset, the top view's included, the same as ClipToVisible does.
KW_Rect KW_View::FrameInLayer() const
{
    KW_Rect r = fFrame;
    for (const KW_View* p = fParent; p != nullptr; p = p->fParent)
        r.Offset(p->fFrame.left, p->fFrame.top);
    return r;
}

void KW_View::ConvertToLayer(KW_Point& p) const
{
    if (Layer() == nullptr)
        return;
    p += FrameInLayer().TopLeft();
}

void KW_View::ConvertFromLayer(KW_Point& p) const
{
    if (Layer() == nullptr)
        return;
    p -= FrameInLayer().TopLeft();
}

void KW_View::ConvertToWindow(KW_Point& p) const
{
    KW_Layer* layer = Layer();
    if (layer == nullptr)
        return;
    ConvertToLayer(p);
    p = layer->LayerToWindow(p);
}

void KW_View::ConvertFromWindow(KW_Point& p) const
{
    KW_Layer* layer = Layer();
    if (layer == nullptr)
        return;
    p = layer->WindowToLayer(p);
    ConvertFromLayer(p);
}

// Earlier children win where frames overlap.
KW_View* KW_View::ChildUnder(KW_Point point) const
{
    for (int i = 0; i < fChildCount; i++) {
        if (fChildren[i]->fFrame.Contains(point))
            return fChildren[i];
    }
    return nullptr;
}

void KW_View::ShowCursorOf(KW_View* child) const
{
    KW_Wnd* window = Window();
    if (window != nullptr)
        window->SetCursor(child->fCursor);
}

// Unlike SetFocused(false), this also clears the process-wide focus view and does not check
// TakesFocus.
void KW_View::LoseFocus()
{
    fFocused = false;
    KW_Layer* layer = Layer();
    if (layer != nullptr && layer->fFocusView == this)
        layer->fFocusView = nullptr;
    FocusChanged(false);
    if (KW_Layer::ProcessFocusView() == this)
        KW_Layer::SetProcessFocusView(nullptr);
}

void KW_View::DispatchMouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // A new target is chosen only when no button was held, so a second button goes to the view
    // that took the first.
    if (!fLeftDown && !fMiddleDown && !fRightDown)
        fMouseTarget = nullptr;
    if (button == 1)
        fLeftDown = true;
    else if (button == 2)
        fRightDown = true;
    else if (button == 4)
        fMiddleDown = true;

    if (fMouseTarget == nullptr) {
        fMouseTarget = ChildUnder(point);
        // With nothing under the point, this view captures the press and handles it here without
        // any focus change.
        if (fMouseTarget == nullptr) {
            fMouseTarget = this;
            MouseDown(point, button, modifiers, message);
            return;
        }
    }

    KW_View* target = fMouseTarget;
    KW_Layer* layer = Layer();
    if (layer != nullptr) {
        KW_View* focus = layer->fFocusView;
        // The old focus is released only when the new target takes focus. The target gains focus
        // only when it is also enabled.
        if (focus != nullptr && focus != target && target->TakesFocus())
            focus->LoseFocus();
        if (layer->fFocusView != target && target->TakesFocus() && target->fEnabled) {
            layer->fFocusView = target;
            target->fFocused = true;
            layer->SetFocus(target);
            target->FocusChanged(true);
        }
    }

    if (target == this) {
        MouseDown(point, button, modifiers, message);
    } else {
        // The child repeats the capture at its own level, with the point shifted into its
        // coordinates.
        target->DispatchMouseDown(point - target->LeftTop(), button, modifiers, message);
    }
}

void KW_View::DispatchMouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    if (button == 1)
        fLeftDown = false;
    else if (button == 2)
        fRightDown = false;
    else if (button == 4)
        fMiddleDown = false;
    KW_View* target = fMouseTarget;
    // The capture ends when all buttons are up, but this release still goes to the old target.
    if (!fLeftDown && !fMiddleDown && !fRightDown)
        fMouseTarget = nullptr;
    if (target == nullptr || target == this)
        MouseUp(point, button, modifiers, message);
    else
        target->DispatchMouseUp(point - target->LeftTop(), button, modifiers, message);
}

void KW_View::DispatchMouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_Layer* layer = Layer();
    // While a target is captured, moves go to it even outside its frame. Otherwise they go to the
    // child under the point, which also shows that child's cursor.
    if (fMouseTarget != nullptr) {
        if (fMouseTarget == this) {
            if (layer != nullptr)
                layer->SetHoverView(this);
            MouseMoved(point, modifiers, message);
        } else {
            fMouseTarget->DispatchMouseMoved(point - fMouseTarget->LeftTop(), modifiers, message);
        }
        return;
    }
    KW_View* child = ChildUnder(point);
    if (child != nullptr) {
        ShowCursorOf(child);
        child->DispatchMouseMoved(point - child->LeftTop(), modifiers, message);
        return;
    }
    if (layer != nullptr)
        layer->SetHoverView(this);
    MouseMoved(point, modifiers, message);
}

// Uses the same routing as moves but does not change the hover view.
void KW_View::DispatchMouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    if (fMouseTarget != nullptr) {
        if (fMouseTarget == this)
            MouseWheel(distance, point, modifiers, message);
        else
            fMouseTarget->DispatchMouseWheel(distance, point - fMouseTarget->LeftTop(), modifiers, message);
        return;
    }
    KW_View* child = ChildUnder(point);
    if (child != nullptr) {
        ShowCursorOf(child);
        child->DispatchMouseWheel(distance, point - child->LeftTop(), modifiers, message);
        return;
    }
    MouseWheel(distance, point, modifiers, message);
}
