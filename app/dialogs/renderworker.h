// RenderWorker: the one "Render Loop" thread of an export, batch export or
// render preview window, and its run lock ("Kill Render").
//
// The run lock is only a stop request, not a guard of data: the worker asks
// ShouldRun (the lock tried once, 0 ms, and let go at once) before each
// step, and Stop takes the lock without a time limit and keeps it while it
// joins the worker, so that the worker's next ShouldRun fails and it leaves.
// Stop may run on the main thread while it holds the window lock: a worker
// must then wait for that lock only with a time limit.
//
// The window that owns the worker calls Start and Stop on the main thread;
// the destructor stops a worker that still runs.
#ifndef TAVU_APP_RENDERWORKER_H
#define TAVU_APP_RENDERWORKER_H

#include <atomic>
#include <functional>

#include "foundation/kw_string.h"
#include "foundation/kw_thread.h"

class KW_Wnd;

// The failure of an export, shown to the user: the window that is told (the
// main window, or null when it is gone) and the two lines of the alert.
using ExportFailureReport = std::function<void(KW_Wnd* owner, const char* line1, const char* line2)>;

// The first lines of the failures an export reports.
extern const char* const kExportMovieNotSaved;
extern const char* const kExportFrameNotWritten;
extern const char* const kExportFrameNotRendered;

// The alert of a failed export, with an "OK" button.
void ShowExportFailureAlert(KW_Wnd* owner, const char* line1, const char* line2);
// Hands a failure report to the main loop (any thread); it runs under the
// GDK lock, with owner null when that window has gone meanwhile.
void PostExportFailure(const ExportFailureReport& report, KW_Wnd* owner, const KW_String& line1,
                       const KW_String& line2);

// The question before a running render is stopped: a warning with the two
// lines and the buttons "No" and "Yes" (strings 103 and 102); true for Yes.
bool AskToStopRendering(KW_Wnd* window, const char* line1, const char* line2);

class RenderWorker {
public:
    RenderWorker();
    ~RenderWorker();

    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Starts body(argument) as the "Render Loop" thread; false when it could
    // not be started or a worker was started and not stopped yet.
    bool Start(KW_ThreadFunction body, void* argument);
    // Worker: false once a stop has been asked for.
    bool ShouldRun();
    // Asks the worker to stop after its current step and joins it; nothing
    // when none was started.
    void Stop();
    // Worker, as its last touch of this object: it has left its loop.
    void MarkEnded() { fRunning.store(false); }
    // Whether a started worker has not yet ended (or been joined).
    bool IsRunning() const { return fRunning.load(); }
    // Whether a worker was started and not joined yet.
    bool IsStarted() const { return fStarted; }

private:
    KW_Mutex* fRunLock;
    KW_ThreadId fThread{};
    bool fStarted = false; // main thread only
    std::atomic<bool> fRunning{false};
};

#endif
