// KW_Locker and the process-wide lock.
#include "foundation/kw_locker.h"

KW_Locker::KW_Locker() : fMutex(KW_CreateMutex("KW_Locker")) {}

KW_Locker::~KW_Locker()
{
    KW_DestroyMutex(fMutex);
}

bool KW_Locker::Lock(int ms)
{
    return KW_LockMutex(fMutex, ms);
}

void KW_Locker::Unlock()
{
    KW_UnlockMutex(fMutex);
}

KW_Locker* KW_ProcessLocker()
{
    // Never destroyed: threads may still take it while the process exits.
    static KW_Locker* sLocker = new KW_Locker();
    return sLocker;
}

void KW_ProcessLockEnter()
{
    KW_ProcessLocker()->Lock(-1);
}

void KW_ProcessLockLeave()
{
    KW_ProcessLocker()->Unlock();
}
