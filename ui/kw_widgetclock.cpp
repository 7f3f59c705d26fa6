/*
 * Implements the real clock: Now returns std::chrono::steady_clock time as seconds in a double,
 * and timers are passed to the window's own AddTimer and RemoveTimer, with a null window giving id
 * 0 and removing nothing.
 */
#include "ui/kw_widgetclock.h"

#include <chrono>

#include "ui/kw_wnd.h"

KW_WidgetClock::~KW_WidgetClock() = default;

double KW_WidgetClock::Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int KW_WidgetClock::AddTimer(KW_Wnd* window, float seconds, KW_Handler* handler, int code)
{
    return window != nullptr ? window->AddTimer(seconds, handler, code) : 0;
}

void KW_WidgetClock::RemoveTimer(KW_Wnd* window, int id)
{
    if (window != nullptr)
        window->RemoveTimer(id);
}

KW_WidgetClock* KW_WidgetClock::Real()
{
    static KW_WidgetClock real;
    return &real;
}
