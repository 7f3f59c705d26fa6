// RenderView: the view of the render preview window. It owns the frame
// image, renders the document's current frame into it on a worker thread
// ("Render Loop") when it is first exposed, paints the image straight onto
// the window, lets the user drag an image larger than the view, and reports
// the end of the render to its window (message 4801, after setting the
// window's "done" title).
//
// The document is the main window's live document (not owned): the main
// window waits in the render window's modal run while the worker renders
// it, and the view drops its pointer when the render is done.
//
// Threads: the worker alone draws into the frame image while it runs. A few
// times a second, and once at the end, it copies the image into the one the
// view paints, under the window lock (50 ms per update, else skipped; up to
// 5000 ms at the end, given up as soon as a stop is asked for), so the main
// thread never paints pixels the worker is writing. StopRender (main thread,
// maybe holding the window lock) sets the kill flag, takes the run lock and
// joins the worker; it runs when the view leaves its window.
#ifndef TAVU_APP_RENDERVIEW_H
#define TAVU_APP_RENDERVIEW_H

#include <atomic>

#include "app/dialogs/renderworker.h"
#include "app/dialogs/imagedrag.h"
#include "foundation/kw_geometry.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_view.h"

class TavuDoc;

// Messages and texts of the render preview.
const int MSG_RENDER_DONE = 4801;

// The offset of an image along one axis of a view: within (view size - image
// size) .. 0 when the image is larger than the view, else 0.
int RenderViewClampOffset(int offset, int viewSize, int imageSize);

class RenderView : public KW_View {
public:
    // The most time the worker waits for the window lock per update, and
    // at the end; the least time between two updates.
    static constexpr int kUpdateLockMs = 50;
    static constexpr int kDoneLockMs = 5000;
    static constexpr float kUpdateIntervalSeconds = 0.1f;

    // Follows all four sides; placed and sized to the frame; the frame image
    // is allocated at the document's size and filled with its background;
    // centred along an axis on which the image is larger than the view.
    // render: the full render (else the faster preview).
    RenderView(KW_Rect frame, TavuDoc* document, bool render);
    // Stops a worker that still runs.
    ~RenderView() override;

    void Refresh() override;
    void DetachedFromWindow() override;
    void Exposed() override;
    void MouseDown(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void MouseMoved(KW_Point point, int modifiers, KW_Message* message) override;
    void MouseUp(KW_Point point, int button, int modifiers, KW_Message* message) override;
    void Draw() override;
    bool DrawsToWindow() override { return true; }

    // Stops the worker after its current step and joins it.
    void StopRender();
    // The worker's body; the argument is the view.
    static int RenderThread(void* view);

    // The image the view paints: the rendered frame once the render is
    // done (main thread, under the window lock).
    KW_PlatformImage* FrameImage() { return &fShownImage; }
    bool IsDone() const { return fDone.load(); }
    bool IsRendering() const { return fWorker.IsRunning(); }
    bool IsRenderMode() const { return fRender; }
    // The drag offset (0 or negative on each axis).
    KW_Point Offset() const { return fOffset; }
    // Where the image's top-left goes inside a rectangle (window
    // coordinates), with the offset clamped so that a larger image still
    // covers it (the clamp is kept).
    KW_Point ImagePosition(const KW_Rect& rect);

private:
    // Worker: copies the frame image into the shown one and paints it; the
    // caller holds the window lock.
    void ShowFrame();

    KW_PlatformImage fFrameImage; // the job draws into it (worker only while it runs)
    KW_PlatformImage fShownImage; // what Refresh paints, under the window lock
    TavuDoc* fDocument;           // not owned; dropped when the render is done
    bool fRender;
    std::atomic<bool> fKill{false};
    std::atomic<bool> fDone{false};
    RenderWorker fWorker;
    ImageDrag fDrag;
    KW_Point fOffset;
};

#endif
