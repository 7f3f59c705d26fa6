// What the application's dialogs share: their string-table lookup, their
// spacing (the OK / Cancel row is KW_Dialog::AddOkCancelRow).
#ifndef TAVU_APP_DLOG_COMMON_H
#define TAVU_APP_DLOG_COMMON_H

#include "app/app_strings.h"

// The padding and inset of the dialogs' layouts, and the narrowest OK,
// Cancel and Reset buttons.
const int kDialogPadding = 8;
const int kDialogButtonMinWidth = 64;

#endif
