/*
 * Implements the dialog pane and its two window kinds. DoModal and DoModeless build and fit the
 * layout, move the frame to 64,64, add the pane to a new window, centre that window and fill the
 * controls with TransferValues(false). PopUp does the same inside an existing window at a given
 * point. Confirmation checks OnValidate before TransferValues(true); for a modeless window that
 * check is made in OkToClose. fPopupMode, set by the show call, decides which path KeyDown, Draw
 * and the blocking queries take.
 */
#include "ui/kw_dialog.h"
#include "ui/kw_popupdialog.h"

#include "foundation/kw_services.h"
#include "foundation/kw_thread.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_button.h"
#include "ui/kw_layout.h"
#include "ui/kw_luahost.h"
#include "ui/kw_textfield.h"
#include "ui/kw_view.h"

namespace {

// The standard button row.
const int kButtonRowPadding = 8;
const int kButtonMinimumWidth = 64;
// String-table numbers of the OK and Cancel buttons.
const int kOkTextId = 100;
const int kCancelTextId = 101;
// How far a sunken frame lies outside its area.
const int kSunkenFrameMargin = 2;
// Where a dialog window's frame starts before it is centred.
const int kWindowOrigin = 64;
// The extra pause after a pop-up dialog's button was pressed from the
// keyboard, so that the press is seen before the dialog goes.
const int kPopupCloseDelayMs = 200;

// Whether the field's number (read) lies in minimum..maximum; when not, the
// field shows the bound it crossed.
template <typename T, typename Read> bool CheckRange(KW_TextControl* field, T minimum, T maximum, Read read)
{
    // A missing field counts as in range, so an optional field never fails validation.
    if (field == nullptr)
        return true;
    // auto keeps the reader's type (int or float), so the comparisons happen in that type. For
    // example, ValidateInt with 1..10 and a field reading 12 sets the field to 10 and returns
    // false.
    const auto value = read(field);
    if (value < minimum) {
        field->SetValue(minimum);
        return false;
    }
    if (value > maximum) {
        field->SetValue(maximum);
        return false;
    }
    return true;
}

} // namespace

KW_Dialog::KW_Dialog(const char* title, KW_Wnd* owner, int followFlags)
    : KW_Layer(followFlags),
      fTitle(title),
      fOwner(owner)
{}

KW_Dialog::~KW_Dialog()
{
    // The pane leaves its window here, so the window no longer lists it once it is deleted.
    if (Window() != nullptr)
        Window()->RemoveLayer(this);
}

void KW_Dialog::SetPopupButton(KW_PopupDialog* button, KW_View* buttonView)
{
    fPopupButton = button;
    fPopupButtonView = buttonView;
}

void KW_Dialog::SetDefaultButtons(KW_View* okButton, KW_View* cancelButton)
{
    fOkButton = okButton;
    fCancelButton = cancelButton;
}

void KW_Dialog::AddOkCancelRow(KW_LayoutView* layout)
{
    layout->PushH2(ALIGN_RIGHT, kButtonRowPadding);
    // The labels come from the string table, with English fallbacks. OK is added before Cancel, so
    // it sits to the left in the right-aligned row.
    auto* ok =
        new KW_Button(KW_GetServices().GetString(kOkTextId, "OK"), MSG_OK, kButtonMinimumWidth, true, 3);
    auto* cancel = new KW_Button(KW_GetServices().GetString(kCancelTextId, "Cancel"), MSG_CANCEL,
                                 kButtonMinimumWidth, false, 3);
    layout->AddChild(ok, ALIGN_LEFT, 0);
    layout->AddChild(cancel, ALIGN_LEFT, 0);
    layout->Pop();
    // Registering the two buttons is what lets KeyDown map Return and Escape to them.
    SetDefaultButtons(ok, cancel);
}

bool KW_Dialog::ValidateInt(KW_TextControl* field, int minimum, int maximum)
{
    return CheckRange(field, minimum, maximum, [](KW_TextControl* f) { return f->IntValue(); });
}

bool KW_Dialog::Validate(KW_TextControl* field, float minimum, float maximum)
{
    return CheckRange(field, minimum, maximum, [](KW_TextControl* f) { return f->FloatValue(); });
}

void KW_Dialog::Close()
{
    // Read before RemoveLayer detaches the pane, so the pop-up button is told only when the dialog
    // really was shown. A second Close tells it nothing.
    const bool wasShown = Window() != nullptr;
    if (wasShown)
        Window()->RemoveLayer(this);
    if (wasShown && fPopupButton != nullptr)
        fPopupButton->DialogClosed();
}

// --- Showing -------------------------------------------------------------------------

KW_Wnd* KW_Dialog::ShowInWindow(KW_Wnd* window)
{
    // The controls are filled only after the pane is in the window and the window is centred.
    window->AddLayer(this);
    window->CenterOnScreen();
    TransferValues(false);
    return window;
}

int KW_Dialog::DoModal()
{
    // Refused: as if cancelled; nothing else will own the dialog.
    if (KW_RefuseWindowForLayerScript("a dialog")) {
        // Nothing else holds the dialog at this point, so it deletes itself. The caller must not
        // use the pointer after a refused DoModal.
        delete this;
        return MSG_CANCEL;
    }
    fPopupMode = false;
    BuildLayout();
    FitToContents();
    KW_Rect frame = Frame();
    // Moves the frame's top-left to 64,64 whatever BuildLayout left. For example, a frame at 0,0
    // shifts by 64,64; CenterOnScreen then places the window.
    frame.Offset(kWindowOrigin - frame.left, kWindowOrigin - frame.top);
    KW_Wnd* window = ShowInWindow(new KW_DialogWnd(fTitle.Text(), frame, fOwner, this));
    // The window owns this dialog from here on: when the loop ends both are
    // gone.
    return window->DoModal();
}

void KW_Dialog::DoModeless()
{
    if (KW_RefuseWindowForLayerScript("a dialog")) {
        delete this;
        return;
    }
    fPopupMode = false;
    BuildLayout();
    FitToContents();
    KW_Rect frame = Frame();
    frame.Offset(kWindowOrigin - frame.left, kWindowOrigin - frame.top);
    ShowInWindow(new KW_ModelessDialogWnd(fTitle.Text(), frame, fOwner, this))->Show();
}

void KW_Dialog::PopUp(KW_Wnd* window, KW_Point point, bool stayOpen)
{
    // A dialog already in a window, or a call with no window, is ignored.
    if (Window() != nullptr || window == nullptr)
        return;
    fPopupMode = true;
    fStayOpen = stayOpen;
    BuildLayout();
    FitToContents();
    // The pane is placed before it is added; Attached then pulls the frame back inside the window.
    MoveTo(point.x, point.y);
    TransferValues(false);
    window->AddLayer(this);
}

// --- Pane behaviour --------------------------------------------------------------------

void KW_Dialog::Attached()
{
    KW_Layer::Attached();
    KW_Wnd* window = Window();
    if (fPopupMode && window != nullptr) {
        // Only the right and bottom edges are checked.
        const KW_Rect bounds = window->Bounds();
        KW_Rect frame = Frame();
        // Shifts the pane left or up by its overflow. For example, bounds right 300 and frame
        // right 340 move it 40 to the left.
        if (frame.right > bounds.right)
            frame.Offset(bounds.right - frame.right, 0);
        if (frame.bottom > bounds.bottom)
            frame.Offset(0, bounds.bottom - frame.bottom);
        MoveTo(frame.left, frame.top);
    }
    // Focus is set on every attach, so a pop-up shown again starts at the same view.
    if (fInitialFocus != nullptr)
        fInitialFocus->SetFocused(true);
}

void KW_Dialog::KeyDown(int key, int modifiers)
{
    // The base class gets the key first; the OK/Cancel mapping follows.
    KW_Layer::KeyDown(key, modifiers);
    if (!fPopupMode) {
        // Outside pop-up mode the key only presses the button. Ending the dialog is left to the
        // message that button posts.
        if (key == KEY_RETURN && fOkButton != nullptr)
            KW_PressFromKeyboard(fOkButton);
        else if (key == KEY_ESCAPE && fCancelButton != nullptr)
            KW_PressFromKeyboard(fCancelButton);
        return;
    }
    if (key == KEY_RETURN) {
        if (fOkButton != nullptr) {
            KW_PressFromKeyboard(fOkButton);
            // The pause lets the pressed look show before the pane may be removed.
            Snooze(kPopupCloseDelayMs);
        }
        // A pop-up confirms itself here. If OnValidate fails, the pop-up stays open and the data
        // is left unchanged.
        if (OnValidate()) {
            TransferValues(true);
            if (!fStayOpen)
                Close();
        }
    } else if (key == KEY_ESCAPE) {
        if (fCancelButton != nullptr) {
            KW_PressFromKeyboard(fCancelButton);
            Snooze(kPopupCloseDelayMs);
        }
        Close();
    }
}

void KW_Dialog::MouseDownOutside(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // Outside pop-up mode, or while the values are invalid, a click outside does nothing.
    if (!fPopupMode || !OnValidate())
        return;
    TransferValues(true);
    KW_Wnd* window = Window();
    // With stay open the click only confirms. The pane remains, and the click is not passed on.
    if (fStayOpen || window == nullptr)
        return;
    // Out of the window first; then the press reaches what lies under it
    // once (the pop-up button that showed this dialog finds itself open and
    // only closes); the button hears of the close last, unless the press
    // showed the dialog again.
    const KW_Point inWindow = LayerToWindow(point);
    window->RemoveLayer(this);
    window->DispatchMouseDown(inWindow, button, modifiers, message);
    // If Window() is set again here, the forwarded click reopened this dialog, so the button is
    // not told of a close.
    if (fPopupButton != nullptr && Window() == nullptr)
        fPopupButton->DialogClosed();
}

void KW_Dialog::HandleMessage(KW_Message* message)
{
    // A stay-open pop-up closes on Cancel instead of passing the message on.
    if (message != nullptr && message->fWhat == MSG_CANCEL && fPopupMode && fStayOpen) {
        Close();
        return;
    }
    KW_Layer::HandleMessage(message);
}

void KW_Dialog::Draw()
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr) {
        // A pop-up paints a gradient with an outline; a windowed dialog only clears to the dialog
        // background colour.
        if (fPopupMode) {
            const KW_Rect bounds = Bounds();
            KW_Rect fill = bounds;
            g->FillGradientRect(fill, 0, true, gColors.ButtonGradient1, gColors.ButtonGradient2);
            g->SetColor(gColors.WidgetOutline);
            g->FrameRect(bounds);
        } else {
            g->Clear(gColors.DialogBackground);
        }
    }
    KW_Layer::Draw();
}

// The default hooks do nothing, and OnValidate accepts everything; subclasses override them.
void KW_Dialog::TransferValues(bool) {}

bool KW_Dialog::OnValidate()
{
    return true;
}

void KW_Dialog::BuildLayout() {}

void KW_Dialog::Finished(int) {}

void KW_DrawSunkenFrame(KW_Graphics* graphics, const KW_Rect& area)
{
    if (graphics == nullptr)
        return;
    KW_Graphics* g = graphics;
    KW_Rect e = area;
    // Grows the area by 2 on each side. For example, 10,10-50,30 becomes 8,8-52,32, and the shadow
    // and highlight lines run one pixel inside that.
    e.Inset(-kSunkenFrameMargin, -kSunkenFrameMargin);
    g->SetColor(gColors.WidgetShadow);
    g->DrawHLine(e.left + 1, e.right - 1, e.top + 1);
    g->DrawVLine(e.top + 1, e.bottom - 1, e.left + 1);
    g->SetColor(gColors.WidgetHighlight);
    g->DrawHLine(e.left + 1, e.right - 1, e.bottom - 1);
    g->DrawVLine(e.top + 1, e.bottom - 1, e.right - 1);
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(e);
}

// --- Windows ---------------------------------------------------------------------------

KW_DialogWnd::KW_DialogWnd(const char* title, KW_Rect frame, KW_Wnd* owner, KW_Dialog* dialog)
    : KW_Wnd(title, frame, false, WINDOW_MODAL, owner),
      fDialog(dialog)
{}

void KW_DialogWnd::HandleMessage(KW_Message* message)
{
    const int what = message != nullptr ? message->fWhat : 0;
    // Cancel ends the loop without validating and without copying values back.
    if (what == MSG_CANCEL && fDialog != nullptr) {
        fDialog->Finished(MSG_CANCEL);
        EndModal(MSG_CANCEL, true);
        return;
    }
    if (what == MSG_OK && fDialog != nullptr) {
        // A refused OK beeps and leaves the modal loop running.
        if (!fDialog->OnValidate()) {
            Beep();
            return;
        }
        fDialog->TransferValues(true);
        fDialog->Finished(MSG_OK);
        EndModal(MSG_OK, true);
        return;
    }
    KW_Wnd::HandleMessage(message);
}

KW_ModelessDialogWnd::KW_ModelessDialogWnd(const char* title, KW_Rect frame, KW_Wnd* owner, KW_Dialog* dialog)
    : KW_Wnd(title, frame, false, WINDOW_TOOL, owner),
      fDialog(dialog)
{}

bool KW_ModelessDialogWnd::OkToClose()
{
    // With no dialog the window closes freely; otherwise OnValidate can block the close.
    return fDialog == nullptr || fDialog->OnValidate();
}

void KW_ModelessDialogWnd::WindowClosed()
{
    if (fDialog == nullptr)
        return;
    // OkToClose has already validated, so closing copies the values back and always finishes with
    // MSG_OK.
    fDialog->TransferValues(true);
    fDialog->Finished(MSG_OK);
}
