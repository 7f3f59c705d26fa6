/*
 * A button that shows its owned dialog as a pop-up under itself. SetDialog links the dialog back
 * to the button, and the destructor and DetachDialog undo that link. fOpen records whether the
 * dialog is shown: MouseDown sets it on opening, and DialogClosed clears it and posts the message
 * again.
 */
#include "ui/kw_popupdialog.h"

#include "graphics/kw_font.h"
#include "ui/kw_app.h"
#include "ui/kw_dialog.h"
#include "ui/kw_popupmenu.h"

KW_PopupDialog::KW_PopupDialog(const char* label, bool stayOpen, int32_t message, int minimumWidth,
                               int followFlags)
    : KW_BaseWidget(true, followFlags),
      fLabel(label),
      fStayOpen(stayOpen),
      fMessage(message)
{
    SetFont(KW_RegularFont());
    const int h = StandardHeight();
    // The width is the label plus h for the arrow square and 3h/4 of margin. A 60-pixel label with
    // h = 20 gives 60 + 20 + 15 = 95.
    int width = (Font() != nullptr ? Font()->StringWidth(fLabel.Text()) : 0) + h + (3 * h) / 4;
    if (minimumWidth > 0 && minimumWidth > width)
        width = minimumWidth;
    ResizeTo(width, h);
}

KW_PopupDialog::~KW_PopupDialog()
{
    // The dialog's link to this button is cleared before it is closed, since the button is going
    // away.
    if (fDialog) {
        fDialog->SetPopupButton(nullptr, nullptr);
        fDialog->Close();
    }
}

void KW_PopupDialog::SetDialog(KW_Dialog* dialog)
{
    fDialog.reset(dialog);
    if (dialog != nullptr)
        dialog->SetPopupButton(this, this);
}

void KW_PopupDialog::DetachDialog()
{
    if (fDialog)
        fDialog->SetPopupButton(nullptr, nullptr);
    // The dialog is released without being deleted; the caller must already hold it through
    // Dialog().
    fDialog.release();
}

void KW_PopupDialog::DialogClosed()
{
    fOpen = false;
    Redraw(true);
    PostMessage(fMessage);
}

void KW_PopupDialog::MouseDown(KW_Point, int, int, KW_Message*)
{
    if (!IsEnabled())
        return;
    // A press while the dialog is open, or when no dialog is set, never opens anything.
    if (fOpen || !fDialog) {
        // A press on the button closes its dialog: one that stays open after
        // a press outside is still shown (any other has closed already, on
        // this press outside it).
        if (fDialog && fDialog->Window() != nullptr) {
            fDialog->Close();
            return;
        }
        fOpen = false;
        Redraw(true);
        return;
    }
    PostMessage(fMessage);
    fOpen = true;
    Redraw(true);
    KW_Point corner(Bounds().left, Bounds().bottom);
    ConvertToWindow(corner);
    fDialog->PopUp(Window(), corner, fStayOpen);
}

void KW_PopupDialog::DrawWidget(KW_Graphics* graphics)
{
    KW_PopupButtonDraw(this, graphics, fOpen, fLabel.Text());
}
