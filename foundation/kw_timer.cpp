// KW_Timer: an elapsed-time stopwatch on the monotonic clock.
#include "foundation/kw_timer.h"

KW_Timer::KW_Timer() : fRunning(false), fElapsed(0.0f), fStart(std::chrono::steady_clock::now()) {}

KW_Timer::~KW_Timer() = default;

void KW_Timer::Start()
{
    fStart = std::chrono::steady_clock::now();
    fElapsed = 0.0f;
    fRunning = true;
}

float KW_Timer::Elapsed() const
{
    if (!fRunning)
        return fElapsed;
    // The steady_clock tick difference becomes seconds as a double, then is narrowed to float.
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - fStart;
    return static_cast<float>(d.count());
}

void KW_Timer::Stop()
{
    // Elapsed is read before the flag clears, since afterwards it would return the old frozen
    // value; a second Stop keeps the first reading.
    if (fRunning)
        fElapsed = Elapsed();
    fRunning = false;
}
