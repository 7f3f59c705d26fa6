// Threads, recursive mutexes, sleeping and the bell.
//
// A thin layer over POSIX threads. Worker threads are joinable and run one
// function with one argument; mutexes are always of the recursive kind and can
// be taken with a time-out in milliseconds (below 0: wait as long as needed;
// 0: try once; above 0: keep trying, without sleeping, until the time is up).
#ifndef TAVU_FOUNDATION_KW_THREAD_H
#define TAVU_FOUNDATION_KW_THREAD_H

#include <pthread.h>

// The id of a worker thread; 0 stands for "no thread".
typedef pthread_t KW_ThreadId;

// The function a worker thread runs; its result is ignored.
typedef int (*KW_ThreadFunction)(void* arg);

// An opaque recursive mutex allocated on the heap.
struct KW_Mutex;

// Starts a joinable thread that runs fn(arg) and then ends. kind and name are
// accepted for the callers' bookkeeping and not used. Returns the thread id,
// 0 when the thread cannot be created (or fn is null).
KW_ThreadId KW_SpawnThread(KW_ThreadFunction fn, void* arg, int kind, const char* name);

// Waits for the thread to end; an id of 0 is ignored.
void KW_JoinThread(KW_ThreadId id);

// A new recursive mutex, null on failure. The name is not used.
KW_Mutex* KW_CreateMutex(const char* name);

// Destroys and frees the mutex; null is ignored. It must not be held.
void KW_DestroyMutex(KW_Mutex* m);

// Takes the mutex with the time-out rules above. True when the mutex is now
// held (each take needs its own release); false for a null mutex or when the
// time ran out.
bool KW_LockMutex(KW_Mutex* m, int ms);

// Releases one take; null is ignored.
void KW_UnlockMutex(KW_Mutex* m);

// Sleeps ms milliseconds, in pieces of at most one second; returns at once
// for ms <= 0.
void Snooze(int ms);

// Sounds the display's bell through the function the windowing layer has
// installed; without one (no display) it does nothing.
void Beep();

// Installs the function Beep calls; null removes it.
void KW_SetBeepFunction(void (*fn)());

// Called by the start-up before anything else; does nothing.
void KW_PreInit();

#endif
