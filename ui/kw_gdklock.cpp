#include "ui/kw_gdklock.h"

#include <mutex>

#include <gdk/gdk.h>

#include "foundation/kw_locker.h"

void KW_InstallGdkLock()
{
    // GDK accepts its lock functions once and complains of every later try.
    static std::once_flag installed;
    std::call_once(installed,
                   [] { gdk_threads_set_lock_functions(KW_ProcessLockEnter, KW_ProcessLockLeave); });
}

bool KW_GdkLock(int ms)
{
    return KW_ProcessLocker()->Lock(ms);
}

void KW_GdkUnlock()
{
    KW_ProcessLocker()->Unlock();
}
