// TimelineWnd: the timeline's tool window.
#include "app/panels/timelinewnd.h"

#include "app/tavuwnd.h"
#include "app/panels/timelineview.h"
#include "foundation/kw_services.h"
#include "ui/core/kw_message.h"
#include "ui/kw_layer.h"
#include "ui/kw_platformimage.h"

namespace {

const int kTitleString = 7000;
const char* const kTitleDefault = "Timeline";
const char* const kPlacementKey = "TimelineWnd";
// Only a starting frame: the constructor moves and resizes the window through SetDefaultPlacement
// before it is shown.
const KW_Rect kInitialFrame(32, 32, 287, 159);
// The default placement: 256 pixels narrower than the usable screen, 3
// pixels from its left and 262 above its bottom.
const int kDefaultWidthLess = 256;
const int kDefaultLeft = 3;
const int kDefaultAboveBottom = 262;

// The title is string 7000 from the services, with "Timeline" as the fallback; the constructor and
// SetDocument both fetch it again.
const char* Title()
{
    return KW_GetServices().GetString(kTitleString, kTitleDefault);
}

} // namespace

TimelineWnd::TimelineWnd(KW_Wnd* owner, TavuDoc* document)
    : KW_Wnd(Title(), kInitialFrame, true, WINDOW_TOOL, owner),
      fDocument(document)
{
    // For a usable screen 1920 wide, the window becomes 1664 by kDefaultHeight (230), placed 3
    // pixels from the usable left edge with its top 262 above the usable bottom.
    SetDefaultPlacement();
    SetLocationKey(kPlacementKey);
    SetSizeKey(kPlacementKey);
    Show();
    SetTitle(Title());
    // fView is only created in WindowCreated, so the view gets the document only if it already
    // exists after Show.
    if (fView != nullptr)
        fView->SetDocument(document);
}

TimelineWnd::~TimelineWnd() = default;

void TimelineWnd::SetDocument(TavuDoc* document)
{
    // The title is refreshed and the pointer stored even while the view is absent, so a view
    // created later can be handed Document().
    SetTitle(Title());
    fDocument = document;
    if (fView != nullptr)
        fView->SetDocument(document);
}

void TimelineWnd::NewKeyframe(int id)
{
    // Without a document or a view, keys reported by tools are dropped.
    if (fDocument != nullptr && fView != nullptr)
        fView->ShowNewKey(id);
}

void TimelineWnd::UpdateSelectedChannels()
{
    // The selection change is posted rather than called, so the view handles it later from its
    // message queue.
    if (fDocument != nullptr && fView != nullptr)
        fView->PostMessage(MSG_TL_SELECTION_CHANGED);
}

void TimelineWnd::SetFrame(int frame, bool partial)
{
    if (fDocument != nullptr && fView != nullptr)
        fView->SetFrame(frame, partial);
}

void TimelineWnd::SetDefaultPlacement()
{
    const KW_Rect usable = UsableScreenRect();
    ResizeTo(usable.Width() - kDefaultWidthLess, kDefaultHeight);
    MoveTo(usable.left + kDefaultLeft, usable.bottom - kDefaultAboveBottom);
}

void TimelineWnd::WindowCreated()
{
    const KW_Rect bounds = Bounds();
    // The content layer follows all four edges, so it and the full-size view inside it track the
    // window's size.
    fContent = new KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fContent->ResizeTo(bounds.Width(), bounds.Height());
    fView = new TimelineView(bounds);
    fContent->AddView(fView);
    fView->ResizeTo(bounds.Width(), bounds.Height());
    AddLayer(fContent);
}

void TimelineWnd::WindowClosed()
{
    // Closing only hides the window; ForgetToolWindow tells the owner to let go of it.
    Hide();
    ForgetToolWindow(Owner(), this);
}

void TimelineWnd::SizeLimits(KW_Point* smallest, KW_Point* largest)
{
    smallest->Set(kMinWidth, kMinHeight);
    largest->Set(kMaxSize, kMaxSize);
}

void TimelineWnd::HandleMessage(KW_Message* message)
{
    // Only 1006, 3133, 3134, 3135 and 3204 are dispatched straight to the view; every other
    // message goes to the base window.
    switch (message->fWhat) {
    case MSG_TL_DOCUMENT_CHANGED:
    case MSG_TL_COPY:
    case MSG_TL_PASTE:
    case MSG_TL_DELETE:
    case MSG_TL_SELECT_ALL:
        if (fView != nullptr)
            fView->DispatchMessage(message);
        break;
    default:
        KW_Wnd::HandleMessage(message);
        break;
    }
}

void TimelineWnd::KeyDown(int key, int modifiers)
{
    // Return while any view of the content has focus posts 1007 to this window instead of reaching
    // the base key handling.
    if (key == KEY_RETURN && fContent != nullptr && fContent->FocusView() != nullptr) {
        PostMessage(MSG_TL_FOCUS_CANVAS);
        return;
    }
    int command = 0;
    // End gives 7304, Page Up gives 7302 (7300 with Shift) and Page Down gives 7303 (7301 with
    // Shift). These are posted to the view, and all other keys fall through to KW_Wnd.
    if (key == KEY_END)
        command = MSG_TL_GRAPH_AUTO_ZOOM;
    else if (key == KEY_PAGEUP)
        command = (modifiers & MOD_SHIFT) != 0 ? MSG_TL_GRAPH_SHIFT_UP : MSG_TL_GRAPH_ZOOM_IN;
    else if (key == KEY_PAGEDOWN)
        command = (modifiers & MOD_SHIFT) != 0 ? MSG_TL_GRAPH_SHIFT_DOWN : MSG_TL_GRAPH_ZOOM_OUT;
    if (command != 0) {
        if (fView != nullptr)
            fView->PostMessage(command);
        return;
    }
    KW_Wnd::KeyDown(key, modifiers);
}
