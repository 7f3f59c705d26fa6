/*
 * Implements the render preview view. It paints a grey background and draws the shown image at a
 * clamped drag offset straight through a layer DC. It starts the worker on the first expose once
 * the window is visible. RenderThread steps a RenderJob into the frame image and copies it to the
 * shown image under the window lock at most every 0.1 s. At the end it frees the depth raster,
 * marks itself done and drops the document; unless a stop was asked for, it shows the last frame,
 * sets the done title and posts MSG_RENDER_DONE.
 */
#include "app/dialogs/renderview.h"

#include <algorithm>

#include <gtk/gtk.h>

#include "app/app_strings.h"
#include "foundation/kw_timer.h"
#include "graphics/kw_blit.h"
#include "graphics/kw_graphics.h"
#include "graphics/kw_raster3d.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/tavudoc.h"
#include "ui/kw_dc.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

namespace {

const int kStringRenderDone = 4802;
const int kStringPreviewDone = 4803;
const int kBackgroundGrey = 192;

} // namespace

// Example: view 100, image 300, offset -250 gives max(-250, -200) = -200, then min(0, -200) =
// -200, so the image's right edge meets the view's right edge. An offset of 10 becomes 0. When the
// view is at least as large as the image the result is 0 whatever the offset.
int RenderViewClampOffset(int offset, int viewSize, int imageSize)
{
    if (viewSize >= imageSize)
        return 0;
    return std::min(0, std::max(offset, viewSize - imageSize));
}

RenderView::RenderView(KW_Rect frame, TavuDoc* document, bool render)
    : KW_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM),
      fDocument(document),
      fRender(render),
      fOffset(0, 0)
{
    MoveTo(frame.left, frame.top);
    ResizeTo(frame.Width(), frame.Height());
    int width = 0;
    int height = 0;
    if (fDocument != nullptr)
        fDocument->GetShape(&width, &height);
    // Both images must allocate at 32 bits or both are freed. A failure leaves fFrameImage
    // invalid, so Exposed never starts the worker and Refresh falls back to the base view.
    if (fFrameImage.Allocate(width, height, 32) == 0 && fShownImage.Allocate(width, height, 32) == 0) {
        fFrameImage.Fill(fDocument->BackColor());
        fShownImage.Fill(fDocument->BackColor());
    } else {
        fFrameImage.Free();
        fShownImage.Free();
    }
    const KW_Point size = Size();
    // Starts centred on an axis where the image is larger: a 200-wide view on a 600-wide image
    // gives (200 - 600) / 2 = -200, inside the clamp range -400..0.
    if (size.x < width)
        fOffset.x = (size.x - width) / 2;
    if (size.y < height)
        fOffset.y = (size.y - height) / 2;
}

RenderView::~RenderView()
{
    // Joins a worker that still runs before the images and the worker object it uses are
    // destroyed.
    StopRender();
}

KW_Point RenderView::ImagePosition(const KW_Rect& rect)
{
    const int width = fShownImage.Width();
    const int height = fShownImage.Height();
    // When the image fits both ways it is pinned to the top-left and fOffset is left untouched.
    // Otherwise both axes are clamped and stored back, so dragging past an edge builds up no
    // hidden slack.
    if (width <= rect.Width() && height <= rect.Height())
        return KW_Point(rect.left, rect.top);
    fOffset.x = RenderViewClampOffset(fOffset.x, rect.Width(), width);
    fOffset.y = RenderViewClampOffset(fOffset.y, rect.Height(), height);
    return KW_Point(rect.left + fOffset.x, rect.top + fOffset.y);
}

void RenderView::Refresh()
{
    KW_Layer* layer = Layer();
    if (!fShownImage.IsValid() || layer == nullptr) {
        KW_View::Refresh();
        return;
    }
    // Paints directly onto the layer rather than through Draw. The frame is moved by the layer's
    // top-left and clipped, so a larger image stays inside the view.
    KW_DC* dc = layer->NewDC();
    if (dc == nullptr)
        return;
    KW_Rect rect = FrameInLayer();
    const KW_Point paneLeftTop = layer->LeftTop();
    rect.Offset(paneLeftTop.x, paneLeftTop.y);
    dc->ClipTo(rect);
    const KW_Point at = ImagePosition(rect);
    dc->DrawImage(&fShownImage, at.x, at.y);
    layer->DeleteDC(dc);
}

void RenderView::Draw()
{
    // Only fills the bounds with grey; the image itself is painted by Refresh.
    KW_Graphics* g = GetGraphics();
    if (g == nullptr)
        return;
    KW_Rect bounds = Bounds();
    g->SetColor(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey, 255);
    g->FillRect(bounds);
}

void RenderView::Exposed()
{
    Refresh();
    // Only once the window is shown (adding the pane exposes it too), and
    // not after a stop: a window closed before it showed renders nothing.
    KW_Wnd* window = Window();
    // Visibility is read from the GTK widget, so exposes while the window is built but hidden
    // start nothing.
    const bool shown = window != nullptr && window->GtkWindow() != nullptr &&
                       gtk_widget_get_visible(GTK_WIDGET(window->GtkWindow()));
    // The worker starts at most once: not while one is started, not after it is done, not after
    // StopRender set the kill flag, and not without a frame image.
    if (shown && !fWorker.IsStarted() && !fDone.load() && !fKill.load() && fFrameImage.IsValid())
        fWorker.Start(&RenderView::RenderThread, this);
}

void RenderView::DetachedFromWindow()
{
    // Stops first, so the worker no longer reaches Window() or Lock() while the base class
    // detaches the view.
    StopRender();
    KW_View::DetachedFromWindow();
}

void RenderView::StopRender()
{
    // The kill flag is set before Stop blocks on the run lock and the join. The worker's final
    // wait for the window lock then gives up at once instead of waiting up to 5000 ms on a main
    // thread that may hold that lock.
    fKill.store(true);
    fWorker.Stop();
}

void RenderView::MouseDown(KW_Point point, int, int, KW_Message*)
{
    fDrag.Down(point);
}

void RenderView::MouseMoved(KW_Point point, int, KW_Message*)
{
    // Repaints only when the drag reports that fOffset changed.
    if (fDrag.Moved(point, &fOffset))
        Refresh();
}

void RenderView::MouseUp(KW_Point, int, int, KW_Message*)
{
    fDrag.Up();
}

void RenderView::ShowFrame()
{
    // Copies the whole frame image onto the shown one at 0,0. Callers hold the window lock, so
    // Refresh never paints a half-copied image.
    BitmapBlit(fFrameImage.BitmapInfo(), fShownImage.BitmapInfo(), 0, 0);
    Refresh();
}

int RenderView::RenderThread(void* view)
{
    auto* self = static_cast<RenderView*>(view);
    TavuDoc* doc = self->fDocument;

    KW_BaseImage workImage;
    RenderSettings settings;
    settings.document = doc;
    settings.frameImage = &self->fFrameImage;
    settings.supersampleImage = &workImage;
    // The start and end frames are both the current frame, so exactly one frame is rendered.
    settings.startFrame = doc->CurrentFrame();
    settings.endFrame = doc->CurrentFrame();
    // The preview drops shape and layer effects and extra smoothing and renders without a
    // supersample image, leaving workImage unused.
    if (!self->fRender) {
        settings.antialias = true;
        settings.shapeEffects = false;
        settings.layerEffects = false;
        settings.extraSmooth = false;
        settings.supersampleImage = nullptr;
    }
    {
        RenderJob job;
        job.SetSettings(&settings);
        KW_Timer sinceShown;
        sinceShown.Start();
        // ShouldRun fails once Stop holds the run lock, so a stop takes effect after the current
        // step. A RenderStep that returns false ends the loop when the job is finished.
        while (self->fWorker.ShouldRun() && job.RenderStep()) {
            // Steps within 0.1 s of the last update skip the copy. If the 50 ms lock attempt
            // fails, the timer is not restarted, so the next step tries again.
            if (sinceShown.Elapsed() < kUpdateIntervalSeconds)
                continue;
            if (self->Lock(kUpdateLockMs)) {
                self->ShowFrame();
                self->Unlock();
                sinceShown.Start();
            }
        }
    }
    // The depth raster is deleted only after the job's scope has closed and the job is destroyed.
    delete settings.depthRaster;
    settings.depthRaster = nullptr;

    self->fDone.store(true);
    self->fDocument = nullptr;

    // Shown and reported unless the window is stopping the worker: then the
    // main thread may hold the window lock while it waits for this thread.
    bool locked = false;
    KW_Timer waited;
    waited.Start();
    // Retries the lock in 50 ms attempts until it is taken, the kill flag is set, or about 5000 ms
    // have passed. Elapsed counts seconds, hence the factor of 1000.
    while (!self->fKill.load() && !(locked = self->Lock(kUpdateLockMs))) {
        if (waited.Elapsed() * 1000.0 >= kDoneLockMs)
            break;
    }
    if (locked) {
        self->ShowFrame();
        if (KW_Wnd* window = self->Window()) {
            window->SetTitle(self->fRender ? AppString(kStringRenderDone, "Render...done!")
                                           : AppString(kStringPreviewDone, "Preview...done!"));
        }
        self->PostMessage(MSG_RENDER_DONE);
        self->Unlock();
    }
    // After this IsRendering reads false; the thread touches the worker object no further.
    self->fWorker.MarkEnded();
    return 0;
}
