// The interface text of a string-table number, or its English default when
// the table has none (through the application's services).
#ifndef TAVU_APP_APP_STRINGS_H
#define TAVU_APP_APP_STRINGS_H

#include "foundation/kw_services.h"

inline const char* AppString(int id, const char* englishText)
{
    return KW_GetServices().GetString(id, englishText);
}

#endif
