// Threads, recursive mutexes with time-outs, KW_Locker, KW_Timer, Snooze.
#include "foundation/kw_locker.h"
#include "foundation/kw_thread.h"
#include "foundation/kw_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Measures on the monotonic clock, so wall-clock changes cannot disturb the timing checks.
double SecondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Holds a mutex on a worker thread started with KW_SpawnThread until told to
// let go, so that the test thread can try to take it.
struct Holder {
    KW_Mutex* mutex = nullptr;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    int holdMs = -1; // > 0: let go by itself after that long
    // Stays zero until Start spawns the worker; Stop joins the thread by this id.
    KW_ThreadId id = 0;

    // Thread body in the int(void*) form KW_SpawnThread takes. It waits without limit for the
    // lock, then sleeps in 1 ms steps until release is set or holdMs has passed, and then unlocks.
    static int Run(void* p)
    {
        Holder* h = static_cast<Holder*>(p);
        // Waiting without limit means holding is set only once the mutex is really taken.
        KW_LockMutex(h->mutex, -1);
        h->holding = true;
        auto t0 = std::chrono::steady_clock::now();
        while (!h->release) {
            if (h->holdMs > 0 && SecondsSince(t0) * 1000 >= h->holdMs)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Unlocked from the same thread that locked it, since an unlock from a thread that does
        // not hold the mutex leaves it held (see UnlockByAThreadThatDoesNotHoldItLeavesItHeld).
        KW_UnlockMutex(h->mutex);
        h->holding = false;
        return 0;
    }

    void Start(KW_Mutex* m, int ms = -1)
    {
        mutex = m;
        holdMs = ms;
        // A zero id means the spawn failed and the wait below would never end.
        id = KW_SpawnThread(Run, this, 1, "Render Loop");
        ASSERT_NE(id, KW_ThreadId(0));
        // Start returns only once the worker holds the mutex, so the test's next attempt meets a
        // held lock.
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void Stop()
    {
        // Setting release only asks the loop to end; joining waits until the worker has unlocked
        // and returned.
        release = true;
        KW_JoinThread(id);
    }
};

// Tries the mutex from another thread (once); true when that thread got it.
bool OtherThreadCanTake(KW_Mutex* m)
{
    bool got = false;
    // A separate std::thread is used because the recursive mutex would simply let its own holder
    // take it again.
    std::thread t([&] {
        // Time-out 0 tries once without waiting.
        got = KW_LockMutex(m, 0);
        // The lock is given back at once, so the probe leaves the hold count as it found it.
        if (got)
            KW_UnlockMutex(m);
    });
    t.join();
    return got;
}

} // namespace

TEST(KWThread, SpawnedThreadsRunTheirFunctionAndEnd)
{
    // Declared static so the capture-less lambda, which must convert to a plain function pointer,
    // can reach it.
    static std::atomic<int> sum{0};
    sum = 0;
    struct Arg {
        int value;
    };
    auto fn = [](void* p) -> int {
        sum += static_cast<Arg*>(p)->value;
        return 0;
    };
    std::vector<Arg> args(8);
    std::vector<KW_ThreadId> ids;
    for (int i = 0; i < 8; i++) {
        // Each thread adds its own bit, 1 through 128; eight threads each adding once give 255.
        args[i].value = 1 << i;
        KW_ThreadId id = KW_SpawnThread(fn, &args[i], 2, "Render Loop");
        ASSERT_NE(id, KW_ThreadId(0));
        ids.push_back(id);
    }
    for (KW_ThreadId id : ids)
        KW_JoinThread(id);
    EXPECT_EQ(sum.load(), 255);
}

TEST(KWThread, ThreadThatReturnsAtOnceStillGivesAJoinableId)
{
    for (int i = 0; i < 50; i++) {
        // A capture-less lambda converts to the thread function, and a null name is accepted; the
        // thread may end before its id is used, and the id must still join.
        KW_ThreadId id = KW_SpawnThread([](void*) { return 0; }, nullptr, 1, nullptr);
        ASSERT_NE(id, KW_ThreadId(0));
        KW_JoinThread(id);
    }
}

TEST(KWThread, NullFunctionAndZeroIdAreRefusedSafely)
{
    EXPECT_EQ(KW_SpawnThread(nullptr, nullptr, 1, "Render Loop"), KW_ThreadId(0));
    auto t0 = std::chrono::steady_clock::now();
    // Joining id 0 must return at once rather than block; 0.1 s bounds that.
    KW_JoinThread(0);
    EXPECT_LT(SecondsSince(t0), 0.1);
}

TEST(KWMutex, NullMutexIsIgnored)
{
    // Every time-out kind reports failure for a null mutex, and unlocking or destroying null must
    // not crash.
    EXPECT_FALSE(KW_LockMutex(nullptr, -1));
    EXPECT_FALSE(KW_LockMutex(nullptr, 0));
    EXPECT_FALSE(KW_LockMutex(nullptr, 10));
    KW_UnlockMutex(nullptr);
    KW_DestroyMutex(nullptr);
}

TEST(KWMutex, RecursiveTakesNeedAsManyReleases)
{
    KW_Mutex* m = KW_CreateMutex("App Lock");
    ASSERT_NE(m, nullptr);
    // Every time-out kind succeeds again on a mutex this thread holds.
    EXPECT_TRUE(KW_LockMutex(m, -1));
    EXPECT_TRUE(KW_LockMutex(m, 0));
    EXPECT_TRUE(KW_LockMutex(m, 50));
    // This thread holds it three times; after two unlocks one hold remains, and only the third
    // unlock frees it for others.
    EXPECT_FALSE(OtherThreadCanTake(m));
    KW_UnlockMutex(m);
    KW_UnlockMutex(m);
    EXPECT_FALSE(OtherThreadCanTake(m));
    KW_UnlockMutex(m);
    EXPECT_TRUE(OtherThreadCanTake(m));
    KW_DestroyMutex(m);
}

TEST(KWMutex, UnlockByAThreadThatDoesNotHoldItLeavesItHeld)
{
    KW_Mutex* m = KW_CreateMutex("Window Lock");
    ASSERT_TRUE(KW_LockMutex(m, -1));
    // This thread never locked the mutex, so its unlock must not release the test thread's hold.
    std::thread t([m] { KW_UnlockMutex(m); });
    t.join();
    EXPECT_FALSE(OtherThreadCanTake(m));
    KW_UnlockMutex(m);
    KW_DestroyMutex(m);
}

TEST(KWMutex, TryOnceFailsAtOnceWhileAnotherThreadHoldsIt)
{
    KW_Mutex* m = KW_CreateMutex("Window Lock");
    Holder h;
    h.Start(m, 1000); // a waiting take would get it after a second
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(KW_LockMutex(m, 0));
    // 0.2 s is far below the holder's 1 s, so passing shows the try did not wait for the release.
    EXPECT_LT(SecondsSince(t0), 0.2);
    h.Stop();
    // Stop has joined the holder after it unlocked, so a single try now succeeds.
    EXPECT_TRUE(KW_LockMutex(m, 0));
    KW_UnlockMutex(m);
    KW_DestroyMutex(m);
}

TEST(KWMutex, TimeOutGivesUpAfterAboutTheTime)
{
    KW_Mutex* m = KW_CreateMutex("Window Lock");
    Holder h;
    h.Start(m, 1000); // holds it for a second
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(KW_LockMutex(m, 50));
    double s = SecondsSince(t0);
    // A timed take must wait at least its full 50 ms before giving up.
    EXPECT_GE(s, 0.050);
    // Generous upper bound: a loaded two-core machine may deschedule us.
    EXPECT_LT(s, 0.5);
    h.Stop();
    KW_DestroyMutex(m);
}

TEST(KWMutex, TimeOutSucceedsWhenTheHolderLetsGoInTime)
{
    KW_Mutex* m = KW_CreateMutex("Window Lock");
    Holder h;
    h.Start(m, 100); // lets go by itself after 100 ms
    auto t0 = std::chrono::steady_clock::now();
    // 5 s far exceeds the 100 ms hold, so the take should end when the holder lets go; the 0.05 s
    // lower bound shows it really waited.
    EXPECT_TRUE(KW_LockMutex(m, 5000));
    double s = SecondsSince(t0);
    EXPECT_GE(s, 0.05);
    EXPECT_LT(s, 4.0);
    KW_UnlockMutex(m);
    h.Stop();
    KW_DestroyMutex(m);
}

TEST(KWMutex, WaitingTakesGiveMutualExclusionAcrossThreads)
{
    KW_Mutex* m = KW_CreateMutex("App Lock");
    struct Shared {
        KW_Mutex* m;
        long counter;
    } shared{m, 0};
    auto fn = [](void* p) -> int {
        Shared* s = static_cast<Shared*>(p);
        for (int i = 0; i < 20000; i++) {
            KW_LockMutex(s->m, -1);
            KW_LockMutex(s->m, 0); // nested take on the held mutex
            // The read and write are separate steps, so any lapse in exclusion would lose
            // increments and leave the total below 80000.
            long v = s->counter;
            s->counter = v + 1;
            KW_UnlockMutex(s->m);
            KW_UnlockMutex(s->m);
        }
        return 0;
    };
    std::vector<KW_ThreadId> ids;
    for (int i = 0; i < 4; i++)
        ids.push_back(KW_SpawnThread(fn, &shared, 1, "Render Loop"));
    for (KW_ThreadId id : ids)
        KW_JoinThread(id);
    EXPECT_EQ(shared.counter, 4 * 20000);
    KW_DestroyMutex(m);
}

TEST(KWLocker, LocksItsOwnRecursiveMutex)
{
    KW_Locker a, b;
    ASSERT_NE(a.Mutex(), nullptr);
    // Each KW_Locker owns its own mutex, so holding a leaves b free.
    EXPECT_NE(a.Mutex(), b.Mutex());
    EXPECT_TRUE(a.Lock());
    // Lock() and Lock(0) both succeed on a lock this thread already holds, and each needs its own
    // Unlock.
    EXPECT_TRUE(a.Lock(0));
    EXPECT_FALSE(OtherThreadCanTake(a.Mutex()));
    EXPECT_TRUE(OtherThreadCanTake(b.Mutex()));
    a.Unlock();
    a.Unlock();
    EXPECT_TRUE(OtherThreadCanTake(a.Mutex()));
}

TEST(KWLocker, TimedLockOnALockerHeldElsewhereFails)
{
    KW_Locker l;
    Holder h;
    h.Start(l.Mutex());
    auto t0 = std::chrono::steady_clock::now();
    // The holder has no time limit, so this 50 ms try must fail only after waiting its full time.
    EXPECT_FALSE(l.Lock(50));
    EXPECT_GE(SecondsSince(t0), 0.050);
    h.Stop();
    EXPECT_TRUE(l.Lock(50));
    l.Unlock();
}

TEST(KWLocker, AScopedLockLetsGoAtTheEndOfItsScopeOrWhenReleased)
{
    KW_Locker l;
    {
        // Without a time-out, the scoped lock takes the lock at construction and gives it back
        // when the scope ends.
        KW_ScopedLock<KW_Locker> lock(&l);
        EXPECT_TRUE(lock.IsHeld());
        EXPECT_FALSE(OtherThreadCanTake(l.Mutex()));
    }
    EXPECT_TRUE(OtherThreadCanTake(l.Mutex()));
    {
        KW_ScopedLock<KW_Locker> lock(&l, 10);
        // Release lets go before the scope ends, and IsHeld then reads false.
        lock.Release();
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_TRUE(OtherThreadCanTake(l.Mutex()));
    }
    // Not had within the time-out: nothing is released for it.
    Holder h;
    h.Start(l.Mutex());
    {
        // The holder owns the lock, so this 20 ms try fails; the end of the scope must not unlock
        // what this thread never took, which the check after the scope confirms.
        KW_ScopedLock<KW_Locker> lock(&l, 20);
        EXPECT_FALSE(lock.IsHeld());
    }
    EXPECT_FALSE(OtherThreadCanTake(l.Mutex()));
    h.Stop();
    // A null locker gives a scoped lock that holds nothing.
    KW_ScopedLock<KW_Locker> nothing(nullptr);
    EXPECT_FALSE(nothing.IsHeld());
}

TEST(KWLocker, ProcessLockWorksThroughPlainEnterAndLeaveFunctions)
{
    // Assigning to plain function pointers checks that enter and leave fit a void() signature with
    // no arguments.
    void (*enter)() = KW_ProcessLockEnter;
    void (*leave)() = KW_ProcessLockLeave;
    // KW_ProcessLocker returns the same object on every call.
    ASSERT_EQ(KW_ProcessLocker(), KW_ProcessLocker());
    enter();
    enter();
    // The same lock is reachable with a time-out.
    EXPECT_TRUE(KW_ProcessLocker()->Lock(10));
    EXPECT_FALSE(OtherThreadCanTake(KW_ProcessLocker()->Mutex()));
    KW_ProcessLocker()->Unlock();
    leave();
    EXPECT_FALSE(OtherThreadCanTake(KW_ProcessLocker()->Mutex()));
    leave();
    EXPECT_TRUE(OtherThreadCanTake(KW_ProcessLocker()->Mutex()));
}

TEST(KWTimer, ReadsZeroUntilStartedAndFreezesOnStop)
{
    KW_Timer t;
    EXPECT_FALSE(t.IsRunning());
    // A timer that was never started reads 0, not the time since its construction.
    EXPECT_EQ(t.Elapsed(), 0.0f);
    t.Stop(); // stopping a stopped timer keeps 0
    EXPECT_EQ(t.Elapsed(), 0.0f);

    t.Start();
    EXPECT_TRUE(t.IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    float running = t.Elapsed();
    // Elapsed is in seconds, so a 30 ms sleep gives at least 0.030.
    EXPECT_GE(running, 0.030f);
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    float frozen = t.Elapsed();
    EXPECT_GE(frozen, running);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Once stopped, the reading no longer moves with wall time.
    EXPECT_EQ(t.Elapsed(), frozen);
    t.Stop(); // a second Stop does not change the frozen value
    EXPECT_EQ(t.Elapsed(), frozen);

    t.Start(); // restarts at 0
    // Start resets rather than resumes, so right after it the reading is below the frozen value of
    // at least 30 ms.
    EXPECT_LT(t.Elapsed(), frozen);
}

TEST(KWSnooze, SleepsTheTimeAndReturnsAtOnceForNoTime)
{
    struct Case {
        int ms;
        double minS, maxS;
    };
    // Negative and zero times must return within 10 ms; the 2500 ms case checks that a sleep
    // longer than a second reaches its full length.
    const Case cases[] = {
        {-1, 0.0, 0.01},
        {0, 0.0, 0.01},
        {20, 0.020, 0.5},
        {2500, 2.5, 3.5}, // more than one piece of a second
    };
    for (const Case& c : cases) {
        auto t0 = std::chrono::steady_clock::now();
        Snooze(c.ms);
        double s = SecondsSince(t0);
        EXPECT_GE(s, c.minS) << c.ms;
        EXPECT_LT(s, c.maxS) << c.ms;
    }
}

TEST(KWBeep, CallsTheInstalledBellOnly)
{
    static int rings = 0;
    rings = 0;
    Beep(); // nothing installed: nothing happens
    KW_SetBeepFunction([] { rings++; });
    Beep();
    Beep();
    // Installing null removes the bell, so the last Beep rings nothing and the count stays 2.
    KW_SetBeepFunction(nullptr);
    Beep();
    EXPECT_EQ(rings, 2);
    KW_PreInit();
}
