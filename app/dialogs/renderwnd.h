// RenderWnd: renders the open document's current frame once, in a window of
// its own, and lets the user save the result as an image file. "Render" is
// the full render (antialiased edges, shape and layer effects), "Preview"
// the faster one (antialiased edges only).
//
// The main window makes it on its own document (no copy), adds it to its
// window list and runs it with DoModal, so that the document is not edited
// while the frame renders. When the render is done (message 4801 from the
// view's worker, handled on that thread under the window lock) the modal
// run ends, and a 0.1 s timer ends it again from the main thread; the
// window then stays open as an ordinary window and its "Save As..." pop-up
// becomes usable. Closing it during the render stops the worker and ends
// the modal run, which destroys the window.
//
// Ownership: the window owns its pane (RenderLayer), which owns the view
// (RenderView, with the frame image and the worker) and the pop-up. The
// document and the main window are not owned; the main window is told
// (ForgetToolWindow) when this window closes.
#ifndef TAVU_APP_RENDERWND_H
#define TAVU_APP_RENDERWND_H

#include <atomic>

#include "foundation/kw_geometry.h"
#include "ui/kw_layer.h"
#include "ui/kw_wnd.h"

class KW_PopupMenu;
class RenderView;
class TavuDoc;

// Messages of the render preview window.
const int MSG_RENDER_TIMER = -1005;        // its one-shot timer
const int MSG_RENDER_SAVE_AS_FIRST = 4850; // + the image writer's index
const int MSG_RENDER_SAVE_AS_LAST = 4899;

class RenderLayer : public KW_Layer {
public:
    // The pane of the window's size with the view (the document's size,
    // centred, or as large as the room above the pop-up) and the disabled
    // "Save As..." pop-up at its bottom left.
    RenderLayer(TavuDoc* document, bool render, int width, int height);
    ~RenderLayer() override;

    void Draw() override;
    // Escape closes the window.
    void KeyDown(int key, int modifiers) override;

    RenderView* View() const { return fView; }
    KW_PopupMenu* SaveAsPopup() const { return fPopup; }

    // The view's rectangle in a pane of the bounds for a document of the
    // size: the bounds inset by 8, less 32 more at the bottom, narrowed
    // (centred) to the document where there is room.
    static KW_Rect ViewRect(const KW_Rect& paneBounds, int documentWidth, int documentHeight);

private:
    RenderView* fView = nullptr;    // owned by the view tree
    KW_PopupMenu* fPopup = nullptr; // owned by the view tree
};

class RenderWnd : public KW_Wnd {
public:
    // Builds the window on the document (not owned), titled "Render..." or
    // "Preview..."; the caller shows it with DoModal. mainWindow is the
    // owner and is told when the window closes (any window, or null).
    RenderWnd(TavuDoc* document, bool render, KW_Wnd* mainWindow);
    ~RenderWnd() override;

    void HandleMessage(KW_Message* message) override;
    // Yes when done; otherwise the worker is stopped and the modal run ended
    // with the window's destruction.
    bool OkToClose() override;
    void WindowClosed() override;
    // Ignored while the window runs modally.
    void KeyDown(int key, int modifiers) override;

    bool IsDone() const { return fDone.load(); }
    bool IsRenderMode() const { return fRender; }
    RenderLayer* Pane() const { return fPane; }

    // The window's size for a document of the size on a usable screen: the
    // document + 16 by + 48, at least 200 by 128, at most the screen inset
    // by 16 at the sides and 32 at the top and bottom.
    static KW_Point WindowSize(int documentWidth, int documentHeight, const KW_Rect& usableScreen);

protected:
    // Opens the save-file dialog proposing the name; its answer comes back
    // as the message with "path". Tests replace it.
    virtual void ChooseSaveFile(const char* proposedName, int message);
    // Tells the user that the frame could not be saved to the path, and why
    // (reason: the system's errno, 0 when none is known).
    virtual void ReportSaveFailure(const char* path, int reason);

private:
    TavuDoc* fDocument;             // not owned
    std::atomic<bool> fDone{false}; // set by the worker's message
    bool fRender;
    RenderLayer* fPane = nullptr; // owned by the window
    int fTimer = 0;
};

#endif
