// AnimWnd: the window that exports an animation. It renders a private copy
// of the document on a worker thread ("Render Loop"), one RenderJob step at
// a time, shows a progress bar and the last finished frame (AnimView), lets
// the render job write the output files, saves the SWF movie when the output
// is SWF, and closes itself when the last frame is done. Because it works on
// a copy, the user may go on editing (or close) the document, and several
// export windows may run at once.
//
// Ownership: the window owns the document copy, the settings record handed
// over by the main window (which keeps no pointer to it), the frame images
// and, until the movie is saved, the SWF sound stream. The main window is
// only told (ForgetToolWindow) when this window closes.
//
// Threads: the worker alone touches the document copy, the settings and the
// frame image the job draws into while it runs. The main thread takes the
// run lock ("Kill Render") only to stop the worker, in WindowClosed, and
// joins it while it holds that lock and the window lock; the worker only
// tries the run lock (0 ms) before each step. The worker takes the window
// lock (and with it the GDK lock) with a 50 ms limit, only when a frame has
// been finished and at most ten times a second: to set the progress bar and
// copy the frame into the image the view shows; when the lock cannot be had
// the update is skipped.
// A render that ends by itself hands the close (and any failure alert) to
// the main loop; the worker touches nothing of the window after that.
#ifndef TAVU_APP_ANIMWND_H
#define TAVU_APP_ANIMWND_H

#include <atomic>
#include <functional>
#include <memory>

#include <glib.h>

#include "foundation/kw_string.h"
#include "app/dialogs/renderworker.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_wnd.h"

class AnimView;
class KW_Layer;
class KW_ProgressBar;
class RenderJob;
class RenderSettings;
class SWF_SoundStream;
class TavuDoc;

class AnimWnd : public KW_Wnd {
public:
    // The most time the worker waits for the window lock per progress update.
    static constexpr int kProgressLockMs = 50;
    // The least time between two progress updates of the worker.
    static constexpr float kProgressIntervalSeconds = 0.1f;

    // Copies the document, takes the settings over, builds and shows the
    // window, which starts the worker. mainWindow is told when the window
    // closes (any window, or null, in tests).
    AnimWnd(KW_Rect frame, TavuDoc* document, RenderSettings* settings, KW_Wnd* mainWindow);
    // Stops and joins a worker that still runs, then frees the copy, the
    // settings and the images.
    ~AnimWnd() override;

    void WindowCreated() override;
    // Asks before stopping a running render.
    bool OkToClose() override;
    // Stops and joins the worker, then tells the main window.
    void WindowClosed() override;

    // The worker's body; the argument is the window.
    static int RenderLoop(void* window);

    // Replaces the alert that reports a failed export (for tests).
    void SetFailureReport(ExportFailureReport report) { fFailureReport = std::move(report); }

    // Set by the worker when it has ended, finished or stopped.
    bool IsDone() const { return fDone.load(); }
    // Whether a worker runs.
    bool IsRendering() const { return fWorker.IsRunning(); }
    TavuDoc* Document() const { return fDocument.get(); }
    RenderSettings* Settings() const { return fSettings.get(); }
    KW_ProgressBar* ProgressBar() const { return fProgressBar; }
    AnimView* FrameView() const { return fFrameView; }
    // The image the job draws into, and the copy of the last finished frame
    // that the view shows.
    const KW_PlatformImage& FrameImage() const { return fFrameImage; }
    const KW_BaseImage& ShownImage() const { return fShownImage; }

protected:
    // The question before a running render is stopped: true stops it.
    virtual bool AskToStop();

private:
    // The worker's loop; true when the render finished, false when stopped.
    bool Render(RenderJob* job);
    // Worker, once a frame is finished: progress and the shown frame, under
    // the window lock; false when the lock could not be had in time.
    bool ShowProgress(int nextFrame);
    // The frame image copied into the shown image (sized to it first); under
    // the window lock.
    void CopyShownFrame();
    // Worker: notes the first failure of the export for the alert.
    void NoteFailure(const char* line1, const KW_String& line2);
    // Worker: hands the close to the main loop.
    void PostClose();
    // Main loop: reports a failure, then closes the window.
    static gboolean CloseFromMainLoop(gpointer window);
    // Main thread: shows the noted failure, if any, from the main loop.
    void PostFailureAlert();
    // Stops the worker if it runs and joins it.
    void StopWorker();

    std::unique_ptr<TavuDoc> fDocument;
    std::unique_ptr<RenderSettings> fSettings;
    KW_Wnd* fMainWindow; // not owned
    std::atomic<bool> fDone{false};
    KW_PlatformImage fFrameImage; // the job draws into it (worker only while it runs)
    KW_BaseImage fShownImage;     // the last finished frame, under the window lock
    RenderWorker fWorker;
    KW_Layer* fPane = nullptr;              // owned by the window
    KW_ProgressBar* fProgressBar = nullptr; // owned by the pane's view tree
    AnimView* fFrameView = nullptr;         // owned by the pane's view tree
    SWF_SoundStream* fSound = nullptr;      // until the movie is saved
    GSource* fCloseSource = nullptr;        // the pending close, set by the worker before it ends
    // The first failure, written by the worker before it ends.
    bool fFailed = false;
    KW_String fFailureLine1;
    KW_String fFailureLine2;
    ExportFailureReport fFailureReport;
};

#endif
