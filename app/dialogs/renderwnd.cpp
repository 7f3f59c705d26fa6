/*
 * Builds and runs the render preview window. RenderWnd sizes itself to the document within the
 * usable screen and adds a RenderLayer pane, which holds the RenderView and a disabled Save As
 * pop-up listing the image writers. On MSG_RENDER_DONE the window marks itself done, redraws,
 * beeps, ends the modal run, enables the pop-up and arms a 0.1 s timer that ends the modal run
 * again. A pop-up item opens a save-file dialog, whose answer returns as the same message carrying
 * "path" and is saved with that writer at quality 95.
 */
#include "app/dialogs/renderwnd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/app_strings.h"
#include "app/dialogs/renderview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_thread.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_alert.h"
#include "ui/kw_app.h"
#include "ui/kw_dialog.h"
#include "ui/kw_menu.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_popupmenu.h"

namespace {

const int kStringRender = 4800;
const int kStringPreview = 4801;
const int kStringSaveAsMenu = 4804;
const int kStringUntitled = 4806;
const int kStringSaveAs = 4807;

// The window's frame before it is sized to the document.
const KW_Rect kInitialFrame(32, 32, 287, 159);

const int kMinWidth = 200;
const int kMinHeight = 128;
const int kScreenInsetX = 16;
const int kScreenInsetY = 32;
const int kExtraWidth = 16;
const int kExtraHeight = 48;
const int kViewInset = 8;
const int kPopupRoom = 32;
const int kPopupWidth = 128;
const int kPopupLeft = 7;
const int kPopupAboveBottom = 27;
const int kSaveQuality = 95;
const float kTimerSeconds = 0.1f;

const char* const kImageNotSaved = "The image could not be saved.";
const char* const kOkLabel = "OK";

// The writers the pop-up lists at most.
int SaveAsWriterCount()
{
    // Caps the count at the 50 message numbers 4850..4899 reserved for the items; a negative count
    // reads as none.
    return std::min(std::max(CountImageWriters(), 0), MSG_RENDER_SAVE_AS_LAST - MSG_RENDER_SAVE_AS_FIRST + 1);
}

// Narrows [low, high] around its centre to size when it is larger.
void NarrowTo(int32_t* low, int32_t* high, int size)
{
    // Example: low 8, high 391 gives room 384. For size 200, low becomes 8 + 92 = 100 and high
    // 299, a 200-wide span centred in the old one. A room no larger than size is left as it is.
    const int room = *high - *low + 1;
    if (room <= size)
        return;
    *low += (room - size) / 2;
    *high = *low + size - 1;
}

} // namespace

// --- RenderLayer -----------------------------------------------------------------

KW_Rect RenderLayer::ViewRect(const KW_Rect& paneBounds, int documentWidth, int documentHeight)
{
    // Worked: a pane of 0..399 by 0..299 with a 200 by 100 document. The inset gives 8..391 by
    // 8..291, and the bottom drops to 259 for the pop-up. Narrowing then centres it to 100..299 by
    // 84..183.
    KW_Rect rect = paneBounds;
    rect.Inset(kViewInset, kViewInset);
    rect.bottom -= kPopupRoom;
    NarrowTo(&rect.left, &rect.right, documentWidth);
    NarrowTo(&rect.top, &rect.bottom, documentHeight);
    return rect;
}

RenderLayer::RenderLayer(TavuDoc* document, bool render, int width, int height)
    : KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    ResizeTo(width, height);
    int documentWidth = 0;
    int documentHeight = 0;
    document->GetShape(&documentWidth, &documentHeight);
    // A document larger than the room gets the whole room, and the view then centres the image
    // through its offset.
    fView = new RenderView(ViewRect(Bounds(), documentWidth, documentHeight), document, render);
    AddView(fView);

    fPopup = new KW_PopupMenu(kPopupWidth, false, FOLLOW_LEFT | FOLLOW_BOTTOM);
    fPopup->MoveTo(kPopupLeft, Bounds().bottom - kPopupAboveBottom);
    // One item per writer, each sending MSG_RENDER_SAVE_AS_FIRST plus the writer's index.
    auto* menu = new KW_Menu(AppString(kStringSaveAsMenu, "Save As..."));
    const int writers = SaveAsWriterCount();
    for (int i = 0; i < writers; i++)
        menu->AddItem(ImageWriterName(i), 0, MSG_RENDER_SAVE_AS_FIRST + i);
    fPopup->SetMenu(menu);
    // Stays disabled until MSG_RENDER_DONE, so nothing can be saved from an unfinished frame.
    fPopup->Enable(false);
    AddView(fPopup);
}

RenderLayer::~RenderLayer() = default;

void RenderLayer::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr) {
        g->Clear(gColors.DialogBackground);
        KW_Rect frame = fView->Frame();
        // The outline runs one pixel outside the view's frame, so the view never paints over it.
        frame.Inset(-1, -1);
        g->SetColor(gColors.WidgetOutline);
        g->FrameRect(frame);
    }
    KW_Layer::Draw();
}

void RenderLayer::KeyDown(int key, int modifiers)
{
    KW_Wnd* window = Window();
    if (key == KEY_ESCAPE && window != nullptr) {
        // The window goes once the event's hold of its lock ends.
        window->Close();
        return;
    }
    KW_Layer::KeyDown(key, modifiers);
}

// --- RenderWnd -------------------------------------------------------------------

KW_Point RenderWnd::WindowSize(int documentWidth, int documentHeight, const KW_Rect& usableScreen)
{
    // Worked: a 1000 by 700 document on a 1280 by 800 screen gives 1016 by 748, and the height is
    // capped to 736. The floor is checked first, so a limit below 200 or 128 is not applied.
    KW_Rect limit = usableScreen;
    limit.left += kScreenInsetX;
    limit.right -= kScreenInsetX;
    limit.top += kScreenInsetY;
    limit.bottom -= kScreenInsetY;
    int width = documentWidth + kExtraWidth;
    int height = documentHeight + kExtraHeight;
    if (width < kMinWidth)
        width = kMinWidth;
    else if (width > limit.Width())
        width = limit.Width();
    if (height < kMinHeight)
        height = kMinHeight;
    else if (height > limit.Height())
        height = limit.Height();
    return KW_Point(width, height);
}

RenderWnd::RenderWnd(TavuDoc* document, bool render, KW_Wnd* mainWindow)
    : KW_Wnd(AppString(kStringRender, "Render..."), kInitialFrame, false, WINDOW_TOOL, mainWindow),
      fDocument(document),
      fRender(render)
{
    // The base class gets the Render title; only the preview replaces it.
    if (!fRender)
        SetTitle(AppString(kStringPreview, "Preview..."));
    int width = 0;
    int height = 0;
    fDocument->GetShape(&width, &height);
    // The window is resized before the pane is built, so ViewRect works from the final bounds.
    const KW_Point size = WindowSize(width, height, UsableScreenRect());
    ResizeTo(size.x, size.y);
    fPane = new RenderLayer(fDocument, fRender, size.x, size.y);
    AddLayer(fPane);
    CenterOnScreen();
}

RenderWnd::~RenderWnd() = default;

void RenderWnd::ChooseSaveFile(const char* proposedName, int message)
{
    KW_App::SaveFileDialog(this, AppString(kStringSaveAs, "Save As"), this, message, proposedName);
}

void RenderWnd::ReportSaveFailure(const char* path, int reason)
{
    const char* why = SaveFailureReason(reason);
    // A reason the codec names wins. Otherwise a nonzero errno becomes the system's text, and 0
    // leaves why null.
    if (why == nullptr && reason != 0)
        why = std::strerror(reason);
    Alert(this, ALERT_WARNING, kImageNotSaved, path, why, kOkLabel, nullptr, nullptr);
}

void RenderWnd::HandleMessage(KW_Message* message)
{
    const int32_t what = message->fWhat;
    if (what == MSG_RENDER_DONE) {
        // fDone is set first so a later close passes OkToClose at once. The pane is then redrawn
        // with the final image before the pop-up is enabled.
        fDone = true;
        fPane->Draw();
        fPane->Refresh();
        Beep();
        EndModal(MSG_OK, false);
        fPane->SaveAsPopup()->Enable(true);
        fPane->SaveAsPopup()->Refresh();
        fTimer = AddTimer(kTimerSeconds, this, MSG_RENDER_TIMER);
        return;
    }
    if (what == MSG_RENDER_TIMER) {
        // Removed on its first tick, so the timer acts once; the id is cleared.
        RemoveTimer(fTimer);
        fTimer = 0;
        EndModal(MSG_OK, false);
        return;
    }
    // Two passes share one message number. Without "path" the message comes from the pop-up and
    // opens the dialog; the dialog's answer returns with "path" and is saved.
    if (what >= MSG_RENDER_SAVE_AS_FIRST && what <= MSG_RENDER_SAVE_AS_LAST) {
        const int writer = what - MSG_RENDER_SAVE_AS_FIRST;
        const char* path = nullptr;
        // errno is read right after a nonzero SaveImage result.
        if (message->FindString("path", &path)) {
            // The image is replaced whole or not at all.
            if (SaveImage(path, fPane->View()->FrameImage(), writer, kSaveQuality) != 0)
                ReportSaveFailure(path, errno);
            return;
        }
        // Example: a writer extension png proposes Untitled.png; an empty or missing extension
        // proposes Untitled with no dot.
        KW_String name(AppString(kStringUntitled, "Untitled"));
        const char* extension = ImageWriterExtension(writer);
        if (extension != nullptr && extension[0] != '\0') {
            name.Append(".");
            name.Append(extension);
        }
        ChooseSaveFile(name.Text(), what);
        return;
    }
    KW_Wnd::HandleMessage(message);
}

bool RenderWnd::OkToClose()
{
    // Once the render is done, the window closes like any other.
    if (fDone)
        return true;
    // Hidden before StopRender waits out the worker's current step and join.
    Hide();
    fPane->View()->StopRender();
    if (!IsModal())
        return true;
    // The close itself is refused; the modal run, ended with true, takes the window down instead.
    EndModal(MSG_OK, true);
    return false;
}

void RenderWnd::WindowClosed()
{
    // Tells the owner to drop this tool window.
    ForgetToolWindow(Owner(), this);
}

void RenderWnd::KeyDown(int key, int modifiers)
{
    // While the render runs modally, no key reaches the base window.
    if (IsModal())
        return;
    KW_Wnd::KeyDown(key, modifiers);
}
