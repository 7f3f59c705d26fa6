// KW_Dialog: the base of every dialog, a pane that holds the dialog's
// controls and is shown in one of three ways:
//
// - DoModal: alone in a modal KW_DialogWnd; returns MSG_OK or MSG_CANCEL
//   once the user confirms (OnValidate true, then TransferValues(true)) or
//   cancels. A refused confirmation beeps and keeps the dialog open.
// - DoModeless: in a KW_ModelessDialogWnd (a tool window) beside the
//   others; closing that window is the confirmation and is refused while
//   OnValidate answers false.
// - PopUp: laid over an existing window as a pop-up pane, kept inside it;
//   Return, Escape and a click outside end it (with stay open, a click
//   outside only confirms). The click then reaches what lies under it once:
//   on the pop-up button that showed the dialog it only closes it, and a
//   click on that button closes a dialog that stays open.
//
// Return presses the OK button and Escape the Cancel button (the button
// shows pressed for 200 ms and posts its message).
//
// Ownership: a dialog is made with new and, once DoModal or DoModeless has
// put it into its window, owned by that window, which deletes it when it
// is destroyed; callers never delete it. A pop-up dialog is owned by its
// pop-up button. The buttons and the focus view are the dialog's own views.
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_DIALOG_H
#define TAVU_UI_KW_DIALOG_H

#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class KW_Graphics;
class KW_LayoutView;
class KW_PopupDialog;
class KW_TextControl;
class KW_View;

// The what codes of a dialog's OK and Cancel buttons.
const int MSG_OK = -1006;
const int MSG_CANCEL = -1007;

class KW_Dialog : public KW_Layer {
public:
    KW_Dialog(const char* title, KW_Wnd* owner, int followFlags);
    // Leaves its window first when it is still in one.
    ~KW_Dialog() override;

    void HandleMessage(KW_Message* message) override;
    void Attached() override;
    void MouseDownOutside(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void KeyDown(int key, int modifiers) override;
    void Draw() override;
    bool BlocksClose() override { return !fPopupMode; }
    bool IsPopup() override { return fPopupMode; }
    bool UsesTabNavigation() override { return true; }

    virtual int DoModal();
    virtual void DoModeless();
    // point: the dialog's top-left in the window's coordinates. Nothing when
    // the dialog is already in a window.
    virtual void PopUp(KW_Wnd* window, KW_Point point, bool stayOpen);
    // false: fill the controls from the data; true: copy them back.
    virtual void TransferValues(bool ok);
    virtual bool OnValidate();
    virtual void BuildLayout();
    // Once, when the dialog ends with MSG_OK or MSG_CANCEL.
    virtual void Finished(int result);

    void SetDefaultButtons(KW_View* okButton, KW_View* cancelButton);
    // The standard button row at the end of a dialog's layout: a row aligned
    // right (padding 8) with "OK" (MSG_OK, the default) and "Cancel"
    // (MSG_CANCEL), each at least 64 wide, which become the default buttons.
    void AddOkCancelRow(KW_LayoutView* layout);
    void SetInitialFocus(KW_View* view) { fInitialFocus = view; }
    // Whether the field's number lies in the range; when not, the field
    // shows the bound it crossed.
    bool ValidateInt(KW_TextControl* field, int minimum, int maximum);
    bool Validate(KW_TextControl* field, float minimum, float maximum);
    // Leaves the window (and tells the pop-up button).
    void Close();

    // The pop-up button that shows this dialog (set by that button).
    void SetPopupButton(KW_PopupDialog* button, KW_View* buttonView);
    // That button (it owns the dialog), null when none.
    KW_PopupDialog* PopupButton() const { return fPopupButton; }

    const char* Title() const { return fTitle.Text(); }
    KW_Wnd* Owner() const { return fOwner; }
    KW_View* OkButton() const { return fOkButton; }
    KW_View* CancelButton() const { return fCancelButton; }
    bool IsPopupMode() const { return fPopupMode; }
    bool StaysOpen() const { return fStayOpen; }

private:
    // BuildLayout and FitToContents, then the pane in a new window of the
    // kind, filled from the data.
    KW_Wnd* ShowInWindow(KW_Wnd* window);

    KW_PopupDialog* fPopupButton = nullptr;
    KW_View* fPopupButtonView = nullptr;
    bool fPopupMode = false;
    bool fStayOpen = false;
    KW_String fTitle;
    KW_Wnd* fOwner;
    KW_View* fOkButton = nullptr;
    KW_View* fCancelButton = nullptr;
    KW_View* fInitialFocus = nullptr;
};

// The sunken frame that dialogs draw around a picture area (pane
// coordinates): the area grown by 2 (E), its inner top and left lines in
// "WidgetShadow", inner bottom and right lines in "WidgetHighlight", and E
// framed in "WidgetOutline". Nothing for a null graphics object.
void KW_DrawSunkenFrame(KW_Graphics* graphics, const KW_Rect& area);

// The window of a modal dialog: MSG_OK and MSG_CANCEL end its loop.
class KW_DialogWnd : public KW_Wnd {
public:
    KW_DialogWnd(const char* title, KW_Rect frame, KW_Wnd* owner, KW_Dialog* dialog);
    void HandleMessage(KW_Message* message) override;

private:
    KW_Dialog* fDialog;
};

// The window of a modeless dialog: closing it confirms the dialog.
class KW_ModelessDialogWnd : public KW_Wnd {
public:
    KW_ModelessDialogWnd(const char* title, KW_Rect frame, KW_Wnd* owner, KW_Dialog* dialog);
    bool OkToClose() override;
    void WindowClosed() override;

private:
    KW_Dialog* fDialog;
};

#endif
