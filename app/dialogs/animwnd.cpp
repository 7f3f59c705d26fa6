#include "app/dialogs/animwnd.h"

#include <cstdio>

#include <gdk/gdk.h>

#include "app/dialogs/animview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_result.h"
#include "foundation/kw_services.h"
#include "foundation/kw_timer.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/tavudoc.h"
#include "swf/swf_api.h"
#include "swf/swf_error.h"
#include "ui/kw_alert.h"
#include "ui/kw_layer.h"
#include "ui/kw_progressbar.h"

namespace {

const char* const kCopyComment = "temp file - render animation";

const int kStringRendering = 6501;
const int kStringSureToQuit = 6502;

const char* Text(int id, const char* defaultText)
{
    return KW_GetServices().GetString(id, defaultText);
}

} // namespace

AnimWnd::AnimWnd(KW_Rect frame, TavuDoc* document, RenderSettings* settings, KW_Wnd* mainWindow)
    : KW_Wnd(document->Name(), frame, true, WINDOW_PLAIN, nullptr),
      fDocument(std::make_unique<TavuDoc>()),
      fSettings(settings),
      fMainWindow(mainWindow),
      fFailureReport(ShowExportFailureAlert)
{
    // The copy through the program's own current text: read errors cannot
    // happen and are not looked at. The path first, so that files named
    // relative to the document are found as they are for the original.
    {
        KW_MemStream stream;
        stream.OpenWrite(0);
        document->WriteDocument(&stream, kCopyComment);
        stream.Rewind();
        if (document->HasPath())
            fDocument->SetPath(document->Path());
        fDocument->ReadDocument(&stream);
    }

    int width = 0;
    int height = 0;
    fDocument->GetShape(&width, &height);
    if (fSettings->halfSize) {
        width /= 2;
        height /= 2;
        fDocument->SetShape(width, height);
    }
    if (fFrameImage.Allocate(width, height, 32) == 0)
        fFrameImage.Fill(fDocument->BackColor());
    fSettings->document = fDocument.get();
    fSettings->frameImage = &fFrameImage;

    CenterOnScreen();
    Show();
}

AnimWnd::~AnimWnd()
{
    StopWorker();
    if (fCloseSource != nullptr) {
        g_source_destroy(fCloseSource);
        g_source_unref(fCloseSource);
        fCloseSource = nullptr;
    }
    // A movie whose worker never ran is not written.
    if (fSettings->swfMovie != nullptr)
        destroySWFMovie(fSettings->swfMovie);
    fSettings->swfMovie = nullptr;
    if (fSound != nullptr)
        destroySWFSoundStream(fSound);
    delete fSettings->depthRaster;
    fSettings.reset();
    fDocument.reset();
}

void AnimWnd::WindowCreated()
{
    const KW_Rect bounds = Bounds();
    fPane = new KW_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fPane->MoveTo(0, 0);
    fPane->ResizeTo(bounds.Width(), bounds.Height());

    fProgressBar = new KW_ProgressBar(fPane->Size().x, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
    fPane->AddView(fProgressBar);
    fProgressBar->MoveTo(0, 0);

    const KW_Rect paneBounds = fPane->Bounds();
    const KW_Rect viewFrame(paneBounds.left, fProgressBar->Frame().bottom + 1, paneBounds.right,
                            paneBounds.bottom);
    // The view centres a large frame on the image it is built over: the
    // shown image has the frame's size (and its background) before. Once
    // the worker runs, the frame image is its own.
    if (!IsSwfFormat(fSettings->format) && !fWorker.IsStarted())
        CopyShownFrame();
    fFrameView = new AnimView(viewFrame, &fShownImage);
    fPane->AddView(fFrameView);
    AddLayer(fPane);

    if (!fFrameImage.IsValid() || fWorker.IsStarted() || fDone.load())
        return;
    if (IsSwfFormat(fSettings->format)) {
        // SWF frames are not drawn into the frame image: the bar alone.
        const KW_Point bar = fProgressBar->Size();
        ResizeTo(bar.x, bar.y + 1);
        fSound = SetUpSwfMovie(fSettings.get());
    }
    if (!fFrameImage.IsValid())
        return;
    fWorker.Start(&AnimWnd::RenderLoop, this); // not started: the window stays open, empty
}

bool AnimWnd::AskToStop()
{
    return AskToStopRendering(this, Text(kStringRendering, "Rendering in progress."),
                              Text(kStringSureToQuit, "Are you sure you want to quit?"));
}

bool AnimWnd::OkToClose()
{
    if (!KW_Wnd::OkToClose())
        return false;
    if (fDone.load())
        return true;
    return AskToStop();
}

void AnimWnd::StopWorker()
{
    // The worker sees the run lock taken at its next step and leaves; its
    // progress update gives up on the window lock, which the caller may hold.
    fWorker.Stop();
}

void AnimWnd::WindowClosed()
{
    Hide();
    StopWorker();
    // A render that ends by itself reports from the main loop before it
    // closes the window; a stopped one (or one closed before that) reports
    // once the worker has ended.
    PostFailureAlert();
    ForgetToolWindow(fMainWindow, this);
}

int AnimWnd::RenderLoop(void* window)
{
    auto* self = static_cast<AnimWnd*>(window);
    RenderSettings* settings = self->fSettings.get();

    KW_BaseImage workImage;
    settings->supersampleImage = &workImage;
    settings->document = self->fDocument.get();
    settings->frameImage = &self->fFrameImage;
    bool finished = false;
    {
        RenderJob job;
        job.SetSettings(settings);
        finished = self->Render(&job);
        if (finished) {
            int width = 0;
            int height = 0;
            const int renderError = job.RenderError(&width, &height);
            if (renderError != 0) {
                char line[96];
                std::snprintf(line, sizeof line, "Frame %d", job.Frame());
                self->NoteFailure(kExportFrameNotRendered, KW_String(line));
            }
            if (job.WriteError() != 0)
                self->NoteFailure(kExportFrameNotWritten, job.WriteErrorFile());
        }
    } // every frame rendered so far is written when the job goes

    if (settings->swfMovie != nullptr || self->fSound != nullptr) {
        const bool hadMovie = settings->swfMovie != nullptr;
        const long written = SaveSwfMovie(settings, self->fSound);
        self->fSound = nullptr;
        if (hadMovie && written < 0) {
            KW_String reason(settings->outputPath.Text());
            reason.Append(": ");
            reason.Append(SWF_LastError());
            self->NoteFailure(kExportMovieNotSaved, reason);
        }
    }
    delete settings->depthRaster;
    settings->depthRaster = nullptr;
    settings->supersampleImage = nullptr;

    self->fDone.store(true);
    self->fWorker.MarkEnded();
    if (finished)
        self->PostClose(); // the last touch of the window
    return 0;
}

bool AnimWnd::Render(RenderJob* job)
{
    int shownFrame = job->Frame();
    KW_Timer sinceShown;
    bool shownOnce = false;
    for (;;) {
        if (!fWorker.ShouldRun())
            return false;
        if (!job->RenderStep())
            return true;
        // The job's frame moves on once a frame is finished, before the next
        // one is started: the frame image then holds the whole frame. Fast
        // frames are shown a few times a second, so that the worker does not
        // wait for the main thread's redraw of every one.
        if (job->Frame() != shownFrame && (!shownOnce || sinceShown.Elapsed() >= kProgressIntervalSeconds)) {
            shownFrame = job->Frame();
            if (ShowProgress(shownFrame)) {
                shownOnce = true;
                sinceShown.Start();
            }
        }
    }
}

bool AnimWnd::ShowProgress(int nextFrame)
{
    if (!Lock(kProgressLockMs))
        return false;
    const RenderSettings* s = fSettings.get();
    const double done = (double)nextFrame - s->startFrame;
    const double total = (double)s->endFrame - s->startFrame + 1.0;
    fProgressBar->SetValue(total > 0.0 ? (float)(done / total) : 0.0f);
    if (!IsSwfFormat(s->format))
        CopyShownFrame();
    Invalidate();
    Unlock();
    return true;
}

void AnimWnd::CopyShownFrame()
{
    if (!fFrameImage.IsValid())
        return;
    if (fShownImage.Width() != fFrameImage.Width() || fShownImage.Height() != fFrameImage.Height())
        fShownImage.Allocate(fFrameImage.Width(), fFrameImage.Height(), 32);
    if (fShownImage.IsValid())
        BitmapBlit(fFrameImage.BitmapInfo(), fShownImage.BitmapInfo(), 0, 0);
}

void AnimWnd::NoteFailure(const char* line1, const KW_String& line2)
{
    if (fFailed)
        return;
    fFailed = true;
    fFailureLine1.Set(line1);
    fFailureLine2 = line2;
}

void AnimWnd::PostFailureAlert()
{
    if (!fFailed)
        return;
    fFailed = false;
    PostExportFailure(fFailureReport, fMainWindow, fFailureLine1, fFailureLine2);
}

void AnimWnd::PostClose()
{
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, &AnimWnd::CloseFromMainLoop, this, nullptr);
    fCloseSource = source;
    g_source_attach(source, nullptr);
}

gboolean AnimWnd::CloseFromMainLoop(gpointer window)
{
    auto* self = static_cast<AnimWnd*>(window);
    gdk_threads_enter();
    // Held across the alert: a window the user closes meanwhile is deleted
    // only when this lets go.
    self->Lock(-1);
    // The worker has ended (or is ending): join it before the window goes.
    self->StopWorker();
    if (self->fFailed) {
        self->fFailed = false;
        KW_Wnd* owner = KW_Wnd::IsLive(self->fMainWindow) ? self->fMainWindow : nullptr;
        self->fFailureReport(owner, self->fFailureLine1.Text(), self->fFailureLine2.Text());
    }
    self->Close();
    self->Unlock(); // deletes the window, and with it this source
    gdk_threads_leave();
    return FALSE;
}
