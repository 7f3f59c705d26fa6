// KW_Locker: an object that owns one recursive mutex (see kw_thread.h for the
// time-out rules of Lock).
//
// The process-wide lock below is one KW_Locker made on first use and never
// destroyed. It can be taken through two plain functions without arguments,
// so a toolkit that wants its global lock as an enter/leave pair of callbacks
// can be handed it, while our own code can still take the same lock with a
// time-out through KW_ProcessLocker()->Lock(ms).
#ifndef TAVU_FOUNDATION_KW_LOCKER_H
#define TAVU_FOUNDATION_KW_LOCKER_H

#include "foundation/kw_thread.h"

class KW_Locker {
public:
    KW_Locker();
    virtual ~KW_Locker();

    KW_Locker(const KW_Locker&) = delete;
    KW_Locker& operator=(const KW_Locker&) = delete;

    bool Lock(int ms = -1); // true when taken
    void Unlock();

    KW_Mutex* Mutex() const { return fMutex; }

private:
    KW_Mutex* fMutex;
};

// The process-wide recursive lock (created thread-safely on first use).
KW_Locker* KW_ProcessLocker();
// Takes it, waiting as long as needed.
void KW_ProcessLockEnter();
// Releases one take of it.
void KW_ProcessLockLeave();

#endif
