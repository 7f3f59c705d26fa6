// TavuWnd: the application's one main window.
//
// It owns the open document and carries the main pane; it opens the floating
// tool windows (layers panel, tool palette, timeline, style palette, actions
// panel) and keeps track of the render, export and batch export windows. Those
// are top-level windows of their own, deleted by the framework when their GTK
// window goes: the main window only points to them, and each one calls
// ForgetWindow on its owner when it closes.
#ifndef TAVU_APP_TAVUWND_H
#define TAVU_APP_TAVUWND_H

#include <vector>

#include "foundation/kw_path.h"
#include "ui/kw_wnd.h"

class TavuDoc;

class TavuWnd : public KW_Wnd {
public:
    explicit TavuWnd(const char* startPath);
    ~TavuWnd() override;

    // Called by every tool, render, export and batch window when it closes:
    // each pointer to it is cleared, and it leaves the window lists.
    void ForgetWindow(KW_Wnd* window);

    // The open document, null when none is open.
    TavuDoc* Document() const { return fDocument; }

private:
    KW_Path fStartPath;
    TavuDoc* fDocument = nullptr;
    KW_Wnd* fLayersPanel = nullptr;
    KW_Wnd* fToolPalette = nullptr;
    KW_Wnd* fTimeline = nullptr;
    KW_Wnd* fStylePalette = nullptr;
    KW_Wnd* fActionsPanel = nullptr;
    std::vector<KW_Wnd*> fRenderWindows;
    std::vector<KW_Wnd*> fExportWindows;
    KW_Wnd* fBatchWindow = nullptr;
};

// A tool, render, export or batch window calls this when it closes: the owner
// forgets it when the owner is the main window (in tests the owner may be any
// window, or none).
void ForgetToolWindow(KW_Wnd* owner, KW_Wnd* window);

#endif
