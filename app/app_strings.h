// The interface text of a string-table number, or its English default when
// the table has none (through the application's services).
#ifndef TAVU_APP_APP_STRINGS_H
#define TAVU_APP_APP_STRINGS_H

#include <cerrno>

#include "foundation/kw_services.h"

inline const char* AppString(int id, const char* englishText)
{
    return KW_GetServices().GetString(id, englishText);
}

// Why a file could not be saved, for the reasons the system names (an
// errno): no permission or a read-only disk (the document alert's own
// words), no space left, a folder in the way. Null for any other reason,
// and for none.
inline const char* SaveFailureReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return AppString(
            1512, "The file may be marked read-only, or you may be trying to save to a read-only disk.");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "There is not enough space left on the disk.";
    case EISDIR:
    case ENOTEMPTY:
        return "A folder of that name is in the way.";
    default:
        return nullptr;
    }
}

#endif
