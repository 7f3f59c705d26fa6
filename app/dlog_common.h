// What the application's dialogs share: their string-table lookup, their
// spacing and the standard OK / Cancel row.
#ifndef TAVU_APP_DLOG_COMMON_H
#define TAVU_APP_DLOG_COMMON_H

class KW_Dialog;
class KW_LayoutView;

// The padding and inset of the dialogs' layouts, and the narrowest OK,
// Cancel and Reset buttons.
const int kDialogPadding = 8;
const int kDialogButtonMinWidth = 64;

// The string table's text of the id (the English text when it has none).
const char* DlogString(int id, const char* text);

// A right-aligned row of OK (string 100, the default button) and Cancel
// (string 101) at the end of the layout; they become the dialog's default
// buttons.
void AddOkCancelRow(KW_Dialog* dialog, KW_LayoutView* layout);

#endif
