/*
 * Runs one render thread, which polls ShouldRun to learn whether it should keep going. Stop holds
 * the run lock while it joins the thread, so the thread's non-blocking probe fails and its loop
 * can exit before the join returns. Start refuses a second thread while one is started.
 */
#include "app/renderworker.h"

#include "app/app_strings.h"
#include "ui/kw_alert.h"

namespace {

const char* const kThreadName = "Render Loop";
const char* const kRunLockName = "Kill Render";

const int kStringYes = 102;
const int kStringNo = 103;

} // namespace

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
    fRunning.store(true);
    fThread = KW_SpawnThread(body, argument, 0, kThreadName);
    // A default KW_ThreadId means the spawn failed, and fRunning is reset so it does not report a
    // thread that does not exist.
    fStarted = fThread != KW_ThreadId{};
    if (!fStarted)
        fRunning.store(false);
    return fStarted;
}

bool RenderWorker::ShouldRun()
{
    // A zero timeout makes this a probe that fails only while another holder, such as Stop, has
    // the lock.
    if (!KW_LockMutex(fRunLock, 0))
        return false;
    KW_UnlockMutex(fRunLock);
    return true;
}

void RenderWorker::Stop()
{
    if (!fStarted)
        return;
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
    return answer == 1;
}
