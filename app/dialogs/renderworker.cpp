/*
 * Runs one worker thread at a time and uses a mutex as its stop signal. Start spawns the thread,
 * ShouldRun polls the mutex without waiting, and Stop holds the mutex for as long as the join
 * takes. Export failure alerts reach the GTK main loop from any thread through a one-shot idle
 * callback run under the GDK lock. The file also asks the No/Yes question before a render is
 * stopped.
 */
#include "app/dialogs/renderworker.h"

#include <memory>

#include <gdk/gdk.h>
#include <glib.h>

#include "app/app_strings.h"
#include "ui/kw_alert.h"
#include "ui/kw_wnd.h"

namespace {

const char* const kThreadName = "Render Loop";
const char* const kRunLockName = "Kill Render";

const int kStringYes = 102;
const int kStringNo = 103;
const char* const kOkLabel = "OK";

// A failure report waiting for the main loop; it outlives the window.
struct PendingReport {
    ExportFailureReport report;
    KW_Wnd* owner;
    KW_String line1;
    KW_String line2;
};

gboolean ShowPendingReport(gpointer data)
{
    // The unique_ptr frees the report in every case; returning FALSE removes the idle source, so
    // it runs once.
    std::unique_ptr<PendingReport> pending(static_cast<PendingReport*>(data));
    gdk_threads_enter();
    // The owner may have closed since the post; a window that is no longer live is passed on as
    // null.
    KW_Wnd* owner = KW_Wnd::IsLive(pending->owner) ? pending->owner : nullptr;
    pending->report(owner, pending->line1.Text(), pending->line2.Text());
    gdk_threads_leave();
    return FALSE;
}

} // namespace

const char* const kExportMovieNotSaved = "The movie could not be saved.";
const char* const kExportFrameNotWritten = "A frame could not be written.";
const char* const kExportFrameNotRendered = "A frame could not be rendered.";

void ShowExportFailureAlert(KW_Wnd* owner, const char* line1, const char* line2)
{
    Alert(owner, ALERT_WARNING, line1, line2, nullptr, kOkLabel, nullptr, nullptr);
}

void PostExportFailure(const ExportFailureReport& report, KW_Wnd* owner, const KW_String& line1,
                       const KW_String& line2)
{
    // The report and both strings are copied into the heap object, which ShowPendingReport frees.
    g_idle_add(&ShowPendingReport, new PendingReport{report, owner, line1, line2});
}

RenderWorker::RenderWorker() : fRunLock(KW_CreateMutex(kRunLockName)) {}

RenderWorker::~RenderWorker()
{
    Stop();
    KW_DestroyMutex(fRunLock);
}

bool RenderWorker::Start(KW_ThreadFunction body, void* argument)
{
    if (fStarted)
        return false;
    // Running is set before the spawn and cleared again when the spawn returns an empty thread id.
    fRunning.store(true);
    fThread = KW_SpawnThread(body, argument, 0, kThreadName);
    fStarted = fThread != KW_ThreadId{};
    if (!fStarted)
        fRunning.store(false);
    return fStarted;
}

bool RenderWorker::ShouldRun()
{
    // A 0 ms try that fails means Stop holds the lock; a lock that is taken is given back at once.
    if (!KW_LockMutex(fRunLock, 0))
        return false;
    KW_UnlockMutex(fRunLock);
    return true;
}

void RenderWorker::Stop()
{
    if (!fStarted)
        return;
    // Held without a time limit through the join, so every ShouldRun fails until the thread has
    // ended. The flags are reset before the lock is released.
    KW_LockMutex(fRunLock, -1);
    KW_JoinThread(fThread);
    fThread = KW_ThreadId{};
    fStarted = false;
    fRunning.store(false);
    KW_UnlockMutex(fRunLock);
}

bool AskToStopRendering(KW_Wnd* window, const char* line1, const char* line2)
{
    const int answer = Alert(window, ALERT_WARNING, line1, line2, nullptr, AppString(kStringNo, "No"),
                             AppString(kStringYes, "Yes"), nullptr);
    // Answer 1 is the second button, Yes.
    return answer == 1;
}
