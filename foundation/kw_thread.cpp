// Threads, recursive mutexes, sleeping and the bell over POSIX threads.
#include "foundation/kw_thread.h"

#include "foundation/kw_timer.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

struct KW_Mutex {
    pthread_mutex_t mutex;
};

namespace {

// What a new thread needs; allocated by the creator, owned and freed by the
// thread once it runs.
struct ThreadStart {
    KW_ThreadId id;
    KW_ThreadFunction fn;
    void* arg;
};

void* ThreadEntry(void* p)
{
    ThreadStart* start = static_cast<ThreadStart*>(p);
    start->id = pthread_self();
    KW_ThreadFunction fn = start->fn;
    void* arg = start->arg;
    free(start);
    fn(arg);
    return nullptr;
}

std::atomic<void (*)()> sBeepFunction{nullptr};

// Sleeps the whole duration even when a signal interrupts the sleep.
void SleepMicroseconds(long us)
{
    timespec req;
    req.tv_sec = us / 1000000;
    req.tv_nsec = (us % 1000000) * 1000;
    timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

} // namespace

KW_ThreadId KW_SpawnThread(KW_ThreadFunction fn, void* arg, int kind, const char* name)
{
    (void)kind;
    (void)name;
    if (!fn)
        return 0;
    ThreadStart* start = static_cast<ThreadStart*>(malloc(sizeof(ThreadStart)));
    if (!start)
        return 0;
    start->id = 0;
    start->fn = fn;
    start->arg = arg;
    // The record belongs to the new thread from here on: the id is taken
    // from our own variable, never from the record.
    KW_ThreadId id = 0;
    if (pthread_create(&id, nullptr, ThreadEntry, start) != 0) {
        free(start);
        return 0;
    }
    return id;
}

void KW_JoinThread(KW_ThreadId id)
{
    if (id == 0)
        return;
    pthread_join(id, nullptr);
}

KW_Mutex* KW_CreateMutex(const char* name)
{
    (void)name;
    KW_Mutex* m = static_cast<KW_Mutex*>(malloc(sizeof(KW_Mutex)));
    if (!m)
        return nullptr;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) {
        free(m);
        return nullptr;
    }
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutex_init(&m->mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok) {
        free(m);
        return nullptr;
    }
    return m;
}

void KW_DestroyMutex(KW_Mutex* m)
{
    if (!m)
        return;
    pthread_mutex_destroy(&m->mutex);
    free(m);
}

bool KW_LockMutex(KW_Mutex* m, int ms)
{
    if (!m)
        return false;
    if (ms < 0)
        return pthread_mutex_lock(&m->mutex) == 0;
    if (ms == 0)
        return pthread_mutex_trylock(&m->mutex) == 0;
    // Busy-wait: one non-blocking try after another until the time is up.
    KW_Timer timer;
    timer.Start();
    const float limit = ms / 1000.0f;
    for (;;) {
        if (timer.Elapsed() >= limit)
            return false;
        if (pthread_mutex_trylock(&m->mutex) == 0)
            return true;
    }
}

void KW_UnlockMutex(KW_Mutex* m)
{
    if (!m)
        return;
    pthread_mutex_unlock(&m->mutex);
}

void Snooze(int ms)
{
    if (ms <= 0)
        return;
    long us = static_cast<long>(ms) * 1000;
    while (us > 1000000) {
        SleepMicroseconds(1000000);
        us -= 1000000;
    }
    SleepMicroseconds(us);
}

void Beep()
{
    void (*fn)() = sBeepFunction.load();
    if (fn)
        fn();
}

void KW_SetBeepFunction(void (*fn)())
{
    sBeepFunction.store(fn);
}

void KW_PreInit() {}
