/*
 * Implements the pane: a doubling array of top-level views that it owns and deletes, an off-screen
 * image kept at the frame's size, and per-pane capture, hover and focus pointers alongside the
 * process-wide sFocusView. Mouse events go to the capture view when one is set, and otherwise to
 * the views whose frame holds the point, shifted into the view's coordinates. Keys go first to the
 * menu bar as shortcuts, then to tab navigation, then to the focus view. Refresh copies the image
 * to the window through a device context clipped around views that paint the window themselves.
 * The view pointers are raw, so removing or deleting a view must clear each one that names it.
 */
#include "ui/kw_layer.h"

#include <cstdlib>
#include <cstring>

#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_dc.h"
#include "ui/kw_view.h"
#include "ui/kw_wnd.h"

// Shared by every pane; a pane clears it only when it still names that pane's own focus view.
KW_View* KW_Layer::sFocusView = nullptr;
KW_View* KW_Layer::sFocusedTextField = nullptr;

// Frame 10,10,50,30 with dx 20 becomes 10,10,70,30 under left and right (stretched) and
// 30,10,70,30 under right alone (moved); with neither or only left, that axis stays unchanged.
KW_Rect KW_FollowFrame(const KW_Rect& frame, int followFlags, int dx, int dy)
{
    KW_Rect r = frame;
    if ((followFlags & FOLLOW_LEFT) && (followFlags & FOLLOW_RIGHT)) {
        r.right += dx;
    } else if (followFlags & FOLLOW_RIGHT) {
        r.left += dx;
        r.right += dx;
    }
    if ((followFlags & FOLLOW_TOP) && (followFlags & FOLLOW_BOTTOM)) {
        r.bottom += dy;
    } else if (followFlags & FOLLOW_BOTTOM) {
        r.top += dy;
        r.bottom += dy;
    }
    return r;
}

KW_Layer::KW_Layer(int followFlags)
    : fAttached(false),
      fWindow(nullptr),
      fFrame(0, 0, 31, 31),
      fFollowFlags(followFlags),
      fViewCount(0),
      fViewCapacity(4),
      fViews(static_cast<KW_View**>(std::calloc(4, sizeof(KW_View*)))),
      fCaptureView(nullptr),
      fHoverView(nullptr),
      fFocusView(nullptr),
      fMenuBar(nullptr)
{
    // With no array the capacity is 0, so AddView's first growth makes 4 slots.
    if (fViews == nullptr)
        fViewCapacity = 0;
    // The image is filled only when Allocate returns 0.
    if (fImage.Allocate(32, 32, 32) == 0)
        fImage.Fill(gColors.BackCol);
}

KW_Layer::~KW_Layer()
{
    // The process focus is cleared only when it names this pane's view, so another pane's focus
    // survives.
    fCaptureView = nullptr;
    fHoverView = nullptr;
    if (fFocusView != nullptr && sFocusView == fFocusView)
        sFocusView = nullptr;
    fFocusView = nullptr;
    fMenuBar = nullptr;
    // The pane owns its top-level views and deletes them with itself.
    for (int i = 0; i < fViewCount; i++)
        delete fViews[i];
    std::free(fViews);
    fImage.Free();
}

// --- Virtual operations -------------------------------------------------------

void KW_Layer::HandleMessage(KW_Message* message)
{
    if (fWindow != nullptr)
        fWindow->HandleMessage(message);
}

void KW_Layer::Attached()
{
    // fAttached is set only after the loop, so a view added during it is not attached by AddView;
    // the loop reaches it anyway because it re-reads fViewCount.
    Draw();
    for (int i = 0; i < fViewCount; i++)
        fViews[i]->AttachedToWindow();
    fAttached = true;
}

void KW_Layer::Detached()
{
    for (int i = 0; i < fViewCount; i++)
        fViews[i]->DetachedFromWindow();
    fAttached = false;
}

void KW_Layer::WindowResized(KW_Point oldSize, KW_Point newSize)
{
    // Size changes, not positions: 400x300 to 500x300 gives dx 100, dy 0.
    const int dx = newSize.x - oldSize.x;
    const int dy = newSize.y - oldSize.y;
    for (int i = 0; i < fViewCount; i++) {
        KW_View* view = fViews[i];
        const KW_Rect f = KW_FollowFrame(view->Frame(), view->FollowFlags(), dx, dy);
        view->MoveTo(f.left, f.top);
        view->ResizeTo(f.Width(), f.Height());
    }
}

void KW_Layer::FitToContents()
{
    for (int i = 0; i < fViewCount; i++)
        fViews[i]->SizeToPreferred();
    // Only two layouts are fitted: one view sets the pane's size, or a view plus the menu bar sets
    // the pane to the view's width and both heights, with the bar stretched to that width. Other
    // counts are only sized to preferred, and the pane keeps its size.
    if (fViewCount == 1) {
        KW_View* view = fViews[0];
        view->MoveTo(0, 0);
        const KW_Point size = view->PreferredSize();
        view->ResizeTo(size.x, size.y);
        ResizeTo(size.x, size.y);
    } else if (fViewCount == 2 && fMenuBar != nullptr && (fViews[0] == fMenuBar || fViews[1] == fMenuBar)) {
        KW_View* other = fViews[0] == fMenuBar ? fViews[1] : fViews[0];
        const int barHeight = fMenuBar->Size().y;
        // Uses the bar's current frame: a bar at top 0 and 20 high ends at 19, so the view goes to
        // y 20.
        other->MoveTo(0, fMenuBar->Frame().bottom + 1);
        const KW_Point size = other->PreferredSize();
        other->ResizeTo(size.x, size.y);
        ResizeTo(size.x, size.y + barHeight);
        fMenuBar->MoveTo(0, 0);
        fMenuBar->ResizeTo(size.x, barHeight);
    }
}

void KW_Layer::Expose(KW_Rect rect)
{
    Refresh(rect);
    // Unattached views are not told of the exposure; Refresh also does nothing then.
    if (!fAttached)
        return;
    for (int i = 0; i < fViewCount; i++)
        fViews[i]->Exposed();
}

void KW_Layer::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // A capture is kept across presses only while the window reports button 0 down.
    if (fWindow != nullptr && !fWindow->IsMouseDown(0))
        fCaptureView = nullptr;
    if (fCaptureView == nullptr) {
        for (int i = 0; i < fViewCount; i++) {
            if (fViews[i]->Frame().Contains(point)) {
                fCaptureView = fViews[i];
                break;
            }
        }
        if (fCaptureView == nullptr)
            return;
    }
    KW_View* capture = fCaptureView;
    // The focus moves only to a view that takes focus; the old view loses it even when the new one
    // is disabled, which leaves the pane with no focus.
    if (fFocusView != nullptr && fFocusView != capture && capture->TakesFocus()) {
        KW_View* old = fFocusView;
        fFocusView = nullptr;
        if (sFocusView == old)
            sFocusView = nullptr;
        old->SetFocused(false);
    }
    if (fFocusView != capture && capture->TakesFocus() && capture->IsEnabled()) {
        fFocusView = capture;
        capture->SetFocused(true);
    }
    // Point 100,50 over a view at 40,10 arrives as 60,40.
    capture->DispatchMouseDown(point - capture->LeftTop(), button, modifiers, message);
}

void KW_Layer::MouseDownOutside(KW_Point, int, int, KW_Message*) {}

void KW_Layer::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    if (fCaptureView != nullptr) {
        fCaptureView->DispatchMouseMoved(point - fCaptureView->LeftTop(), modifiers, message);
        return;
    }
    // Moves go to every view under the point, overlaps included, and the cursor is the last one's;
    // with none, the hover view is reset.
    bool any = false;
    for (int i = 0; i < fViewCount; i++) {
        KW_View* view = fViews[i];
        if (!view->Frame().Contains(point))
            continue;
        any = true;
        if (fWindow != nullptr)
            fWindow->SetCursor(view->Cursor());
        view->DispatchMouseMoved(point - view->LeftTop(), modifiers, message);
    }
    if (!any)
        SetHoverView(nullptr);
}

void KW_Layer::MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    if (fCaptureView != nullptr) {
        fCaptureView->DispatchMouseWheel(distance, point - fCaptureView->LeftTop(), modifiers, message);
        return;
    }
    for (int i = 0; i < fViewCount; i++) {
        KW_View* view = fViews[i];
        if (!view->Frame().Contains(point))
            continue;
        if (fWindow != nullptr)
            fWindow->SetCursor(view->Cursor());
        view->DispatchMouseWheel(distance, point - view->LeftTop(), modifiers, message);
        // Only the first view holding the point gets the wheel.
        return;
    }
}

void KW_Layer::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_View* capture = fCaptureView;
    if (capture == nullptr)
        return;
    // The capture survives this release while button 0 is still down, so releasing another button
    // keeps the drag; the captured view still gets this release.
    if (fWindow == nullptr || !fWindow->IsMouseDown(0))
        fCaptureView = nullptr;
    capture->DispatchMouseUp(point - capture->LeftTop(), button, modifiers, message);
}

bool KW_Layer::IsMenuShortcut(int key, int modifiers) const
{
    const bool editLetter = key == 'a' || key == 'c' || key == 'v' || key == 'x' || key == 'A' ||
                            key == 'C' || key == 'V' || key == 'X';
    // False only for Control or Alt with a, c, v or x while a text field has the focus; those keys
    // then reach the field rather than the menu bar.
    return !((modifiers & (MOD_CONTROL | MOD_ALT)) && editLetter && sFocusedTextField != nullptr);
}

void KW_Layer::MoveFocusByTab(bool backward)
{
    if (fViewCount == 0)
        return;
    const int step = backward ? -1 : 1;
    int start = -1;
    for (int i = 0; i < fViewCount; i++) {
        if (fViews[i]->HasFocusInside()) {
            start = i;
            break;
        }
    }
    // With no focus, start at the far end for the direction. A focused top-level view is stepped
    // past; focus deeper in a tree starts at that tree, so NextFocusable can continue inside it.
    if (start < 0)
        start = backward ? fViewCount - 1 : 0;
    else if (fViews[start]->IsFocused())
        start += step;

    KW_View* old = fFocusView;
    for (int i = start; i >= 0 && i < fViewCount; i += step) {
        KW_View* next = fViews[i]->NextFocusable(backward);
        if (next != nullptr) {
            SetFocus(next);
            return;
        }
    }
    // End of the list: once more over the whole list from the other end.
    if (old != nullptr) {
        // Clearing the old focus first makes the second pass search as if nothing were focused.
        fFocusView = nullptr;
        if (sFocusView == old)
            sFocusView = nullptr;
        old->SetFocused(false);
    }
    for (int i = backward ? fViewCount - 1 : 0; i >= 0 && i < fViewCount; i += step) {
        KW_View* next = fViews[i]->NextFocusable(backward);
        if (next != nullptr) {
            SetFocus(next);
            return;
        }
    }
}

void KW_Layer::KeyDown(int key, int modifiers)
{
    const bool shortcut = IsMenuShortcut(key, modifiers);
    // Shortcuts need Control, and the key still goes on to tab handling and the focus view.
    if (fMenuBar != nullptr && (modifiers & MOD_CONTROL) && shortcut)
        fMenuBar->KeyDown(key, modifiers);

    if (UsesTabNavigation() && key == KEY_TAB) {
        MoveFocusByTab((modifiers & MOD_SHIFT) != 0);
        return;
    }

    if (fFocusView != nullptr) {
        if (fFocusView->IsFocused()) {
            fFocusView->KeyDown(key, modifiers);
        } else {
            // A focus view that lost its focus elsewhere is dropped, and this key is not
            // delivered.
            fFocusView = nullptr;
        }
        return;
    }
    // Only top-level views are checked for focus here.
    for (int i = 0; i < fViewCount; i++) {
        if (fViews[i]->IsFocused()) {
            fFocusView = fViews[i];
            fFocusView->KeyDown(key, modifiers);
            return;
        }
    }
}

void KW_Layer::FileDropped(const char* path, KW_Point point, int modifiers)
{
    // The first view in list order that holds the point takes the drop.
    for (int i = 0; i < fViewCount; i++) {
        KW_View* view = fViews[i];
        if (view->Frame().Contains(point)) {
            view->FileDropped(path, point - view->LeftTop(), modifiers);
            return;
        }
    }
}

void KW_Layer::ViewDropped(KW_View* source, KW_Point point, int modifiers)
{
    for (int i = 0; i < fViewCount; i++) {
        KW_View* view = fViews[i];
        if (view->Frame().Contains(point)) {
            view->ViewDropped(source, point - view->LeftTop(), modifiers);
            return;
        }
    }
}

void KW_Layer::Draw()
{
    for (int i = 0; i < fViewCount; i++)
        fViews[i]->Draw();
}

bool KW_Layer::BlocksClose()
{
    // Default answers, for subclasses to override.
    return true;
}

bool KW_Layer::IsPopup()
{
    return false;
}

bool KW_Layer::UsesTabNavigation()
{
    return false;
}

void KW_Layer::UpdateMenus() {}

// --- Geometry, lock, image ------------------------------------------------------

KW_Rect KW_Layer::Bounds() const
{
    // Frame 100,50,299,149 gives bounds 0,0,199,99.
    return KW_Rect(0, 0, fFrame.Width() - 1, fFrame.Height() - 1);
}

bool KW_Layer::Lock(int milliseconds)
{
    return fWindow != nullptr && fWindow->Lock(milliseconds);
}

void KW_Layer::Unlock()
{
    if (fWindow != nullptr)
        fWindow->Unlock();
}

KW_Graphics* KW_Layer::GetGraphics()
{
    // A nonzero result from SetBuffer means no graphics; pan, zoom, rotation and state are reset
    // on each call so that one caller's settings do not reach the next.
    if (fGraphics.SetBuffer(fImage.BitmapInfo()) != 0)
        return nullptr;
    fGraphics.SetPan(0.0f, 0.0f);
    fGraphics.SetZoom(1.0f);
    fGraphics.SetViewRotation(0.0f);
    fGraphics.EndDraw();
    fGraphics.ResetState();
    return &fGraphics;
}

KW_DC* KW_Layer::NewDC()
{
    return fWindow != nullptr ? fWindow->NewDC(this) : nullptr;
}

void KW_Layer::DeleteDC(KW_DC* dc)
{
    // Without a window the DC is deleted directly.
    if (fWindow != nullptr)
        fWindow->DeleteDC(dc);
    else
        delete dc;
}

// --- Views ------------------------------------------------------------------------

KW_View* KW_Layer::ViewAt(int index) const
{
    return index >= 0 && index < fViewCount ? fViews[index] : nullptr;
}

void KW_Layer::AddView(KW_View* view)
{
    if (view == nullptr)
        return;
    if (fViewCount == fViewCapacity) {
        // Capacity goes 4, 8, 16 and so on. If growth fails the view is not added, so the pane
        // neither owns nor deletes it.
        const int capacity = fViewCapacity > 0 ? fViewCapacity * 2 : 4;
        KW_View** grown = static_cast<KW_View**>(std::calloc((size_t)capacity, sizeof(KW_View*)));
        if (grown == nullptr)
            return;
        if (fViewCount > 0)
            std::memcpy(grown, fViews, (size_t)fViewCount * sizeof(KW_View*));
        std::free(fViews);
        fViews = grown;
        fViewCapacity = capacity;
    }
    fViews[fViewCount++] = view;
    view->fLayer = this;
    // A view added to an attached pane is attached at once.
    if (fAttached)
        view->AttachedToWindow();
}

void KW_Layer::RemoveView(KW_View* view)
{
    if (fCaptureView == view)
        fCaptureView = nullptr;
    // The hover view may lie anywhere in the view's tree.
    if (view != nullptr && view->Encloses(fHoverView))
        fHoverView = nullptr;
    if (fMenuBar == view)
        fMenuBar = nullptr;
    // Any focus in the pane is dropped, whether or not it lies in the removed view's tree.
    if (fFocusView != nullptr) {
        KW_View* old = fFocusView;
        fFocusView = nullptr;
        if (sFocusView == old)
            sFocusView = nullptr;
        old->SetFocused(false);
    }
    for (int i = 0; i < fViewCount; i++) {
        if (fViews[i] != view)
            continue;
        // The remaining views keep their order, which is the order for hit tests and tab
        // navigation; the removed view is not deleted.
        std::memmove(fViews + i, fViews + i + 1, (size_t)(fViewCount - i - 1) * sizeof(KW_View*));
        fViewCount--;
        view->fLayer = nullptr;
        break;
    }
}

// Compares each pointer with the view alone and calls nothing on it, since the view is being
// deleted.
void KW_Layer::ForgetView(KW_View* view)
{
    if (fCaptureView == view)
        fCaptureView = nullptr;
    if (fHoverView == view)
        fHoverView = nullptr;
    if (fFocusView == view)
        fFocusView = nullptr;
    if (fMenuBar == view)
        fMenuBar = nullptr;
}

void KW_Layer::SetMenuBar(KW_View* view)
{
    // With null only the pointer is cleared; a previous bar stays in the view list. A bar is
    // placed at 0,0, stretched to the pane's width at its own height, and becomes a top-level
    // view.
    fMenuBar = view;
    if (view == nullptr)
        return;
    view->MoveTo(0, 0);
    view->ResizeTo(fFrame.Width(), view->Size().y);
    AddView(view);
}

void KW_Layer::SetFocus(KW_View* view)
{
    if (sFocusView != nullptr && sFocusView != view) {
        KW_View* old = sFocusView;
        sFocusView = nullptr;
        // When old is this pane's view, the next block unfocuses it, so SetFocused(false) runs
        // only once.
        if (old != fFocusView)
            old->SetFocused(false);
    }
    if (fFocusView != nullptr && fFocusView != view) {
        KW_View* old = fFocusView;
        fFocusView = nullptr;
        old->SetFocused(false);
    }
    if (view != nullptr && view->TakesFocus() && view->IsEnabled()) {
        fFocusView = view;
        if (!view->IsFocused())
            view->SetFocused(true);
        sFocusView = fFocusView;
    } else if (view == nullptr) {
        fFocusView = nullptr;
        sFocusView = nullptr;
    } else {
        // sFocusView follows fFocusView, which is null unless view already had the pane's focus.
        sFocusView = fFocusView;
    }
}

void KW_Layer::SetHoverView(KW_View* view)
{
    // The old hover view gets a move at the current mouse position in its own coordinates, so it
    // sees the pointer elsewhere; this is skipped while button 0 is down.
    if (fHoverView != nullptr && fHoverView != view && fWindow != nullptr && !fWindow->IsMouseDown(0)) {
        KW_View* old = fHoverView;
        KW_Point p = fWindow->MousePosition();
        old->ConvertFromWindow(p);
        KW_Message message;
        old->MouseMoved(p, 0, &message);
    }
    fHoverView = view;
}

// --- Drawing to the window, moving, resizing -----------------------------------------

void KW_Layer::Refresh(KW_Rect rect)
{
    if (!fAttached || fWindow == nullptr)
        return;
    KW_DC* dc = NewDC();
    if (dc == nullptr)
        return;
    // Pane to window coordinates: 0,0,9,9 in a pane at 100,50 becomes 100,50,109,59.
    rect.Offset(fFrame.left, fFrame.top);
    dc->ClipTo(rect);
    for (int i = 0; i < fViewCount; i++) {
        // Views that paint the window themselves are cut out of the clip, so the copy does not
        // overwrite them.
        if (fViews[i]->DrawsToWindow())
            dc->ExcludeClip(fViews[i]->Frame().Offset(fFrame.left, fFrame.top));
    }
    dc->DrawImage(&fImage, fFrame.left, fFrame.top);
    DeleteDC(dc);
}

void KW_Layer::Refresh()
{
    Refresh(Bounds());
}

void KW_Layer::MoveTo(int x, int y)
{
    const KW_Rect old = fFrame;
    fFrame.Offset(x - fFrame.left, y - fFrame.top);
    if (fWindow == nullptr)
        return;
    Refresh();
    // The union of the old and new frames is exposed, so the area the pane uncovered is redrawn.
    KW_Rect both = old;
    both.Union(fFrame);
    fWindow->ExposeRect(both);
}

void KW_Layer::ResizeTo(int width, int height)
{
    // An unchanged size keeps the image. Otherwise the image is replaced and filled with BackCol,
    // then Attached redraws the views and Expose copies the image out; width 200 from left 100
    // gives right 299.
    if (width == fFrame.Width() && height == fFrame.Height())
        return;
    fFrame.right = fFrame.left + width - 1;
    fFrame.bottom = fFrame.top + height - 1;
    fImage.Free();
    if (fImage.Allocate(width, height, 32) == 0)
        fImage.Fill(gColors.BackCol);
    if (fWindow != nullptr) {
        Attached();
        Expose(Bounds());
    }
}
