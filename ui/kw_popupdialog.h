// KW_PopupDialog: a button that shows its dialog (owned) as a pop-up pane
// under itself. It posts its message when the dialog opens (so that its
// parents can prepare the dialog's data) and again when it closes.
//
// Main thread, under the window lock.
#ifndef TAVU_UI_KW_POPUPDIALOG_H
#define TAVU_UI_KW_POPUPDIALOG_H

#include <cstdint>
#include <memory>

#include "foundation/kw_string.h"
#include "ui/kw_basewidget.h"

class KW_Dialog;

class KW_PopupDialog : public KW_BaseWidget {
public:
    KW_PopupDialog(const char* label, bool stayOpen, int32_t message, int minimumWidth, int followFlags);
    ~KW_PopupDialog() override;

    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void DrawWidget(KW_Graphics* graphics) override;

    // Takes the dialog (a previous one is deleted).
    void SetDialog(KW_Dialog* dialog);
    KW_Dialog* Dialog() const { return fDialog.get(); }
    void DetachDialog();
    void DialogClosed();
    bool IsOpen() const { return fOpen; }
    static int StandardHeight() { return KW_BaseWidget::StandardHeight(); }

private:
    KW_String fLabel;
    bool fStayOpen = false;
    int32_t fMessage = 0;
    bool fOpen = false;
    std::unique_ptr<KW_Dialog> fDialog;
};

#endif
