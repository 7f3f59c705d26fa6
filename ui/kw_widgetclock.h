// KW_WidgetClock: the time source of the framework's timed widgets (tool
// tips, animated widgets): elapsed seconds and window timers.
//
// The real clock reads the monotonic clock and installs the window's GLib
// timers (KW_Wnd::AddTimer / RemoveTimer). A widget uses the real clock
// unless it is given another one; tests give theirs a clock that advances
// on request and fires the timers that fall due, so that nothing sleeps.
// The clock is not owned by the widgets that use it. Main thread.
#ifndef TAVU_UI_KW_WIDGETCLOCK_H
#define TAVU_UI_KW_WIDGETCLOCK_H

class KW_Handler;
class KW_Wnd;

class KW_WidgetClock {
public:
    virtual ~KW_WidgetClock();

    // Seconds since an arbitrary fixed point.
    virtual double Now();
    // A timer of the window that posts the code to the handler every
    // interval; its id, never 0.
    virtual int AddTimer(KW_Wnd* window, float seconds, KW_Handler* handler, int code);
    virtual void RemoveTimer(KW_Wnd* window, int id);

    // The real clock (stateless, shared).
    static KW_WidgetClock* Real();
};

#endif
