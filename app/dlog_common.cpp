#include "app/dlog_common.h"

#include "foundation/kw_services.h"
#include "ui/kw_button.h"
#include "ui/kw_dialog.h"
#include "ui/kw_layout.h"

const char* DlogString(int id, const char* text)
{
    return KW_GetServices().GetString(id, text);
}

void AddOkCancelRow(KW_Dialog* dialog, KW_LayoutView* layout)
{
    layout->PushH2(ALIGN_RIGHT, kDialogPadding);
    auto* ok = new KW_Button(DlogString(100, "OK"), MSG_OK, kDialogButtonMinWidth, true, 3);
    auto* cancel = new KW_Button(DlogString(101, "Cancel"), MSG_CANCEL, kDialogButtonMinWidth, false, 3);
    layout->AddChild(ok, ALIGN_LEFT, 0);
    layout->AddChild(cancel, ALIGN_LEFT, 0);
    layout->Pop();
    dialog->SetDefaultButtons(ok, cancel);
}
