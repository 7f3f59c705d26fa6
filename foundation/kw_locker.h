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

// Holds a lock for a scope: a KW_Locker, a window or anything else with
// bool Lock(int ms) and Unlock(). IsHeld() is false when the lock could not
// be had within the time-out (or there was nothing to lock); nothing is then
// released at the end. Release lets go early: the locked object may be gone
// afterwards (a window is deleted at the last release of its lock).
template <class Lockable> class KW_ScopedLock {
public:
    explicit KW_ScopedLock(Lockable* lockable, int ms = -1)
        : fLockable(lockable),
          fHeld(lockable != nullptr && lockable->Lock(ms))
    {}
    ~KW_ScopedLock() { Release(); }

    KW_ScopedLock(const KW_ScopedLock&) = delete;
    KW_ScopedLock& operator=(const KW_ScopedLock&) = delete;

    bool IsHeld() const { return fHeld; }
    void Release()
    {
        if (fHeld) {
            fHeld = false;
            fLockable->Unlock();
        }
    }

private:
    Lockable* fLockable;
    bool fHeld;
};

// The process-wide recursive lock (created thread-safely on first use).
KW_Locker* KW_ProcessLocker();
// Takes it, waiting as long as needed.
void KW_ProcessLockEnter();
// Releases one take of it.
void KW_ProcessLockLeave();

#endif
