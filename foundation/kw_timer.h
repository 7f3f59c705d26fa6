// KW_Timer: an elapsed-time stopwatch on the monotonic clock.
//
// Stopped until Start; Start restarts it at 0; Elapsed reads the seconds since
// Start while running and the value frozen by Stop afterwards (0 before the
// first Start). A timer belongs to one thread and is not locked.
#ifndef TAVU_FOUNDATION_KW_TIMER_H
#define TAVU_FOUNDATION_KW_TIMER_H

#include <chrono>

class KW_Timer {
public:
    KW_Timer();
    ~KW_Timer();

    void Start();
    float Elapsed() const;
    void Stop();
    bool IsRunning() const { return fRunning; }

private:
    bool fRunning;
    float fElapsed;
    std::chrono::steady_clock::time_point fStart;
};

#endif
