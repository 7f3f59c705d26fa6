#include "app/tavuwnd.h"

#include <algorithm>

#include "lib_tavu/tavudoc.h"

namespace {
const KW_Rect kInitialFrame(32, 32, 287, 159);
}

TavuWnd::TavuWnd(const char* startPath) : KW_Wnd("Tavu", kInitialFrame, true, WINDOW_PLAIN, nullptr)
{
    if (startPath != nullptr)
        fStartPath.Set(startPath);
}

TavuWnd::~TavuWnd()
{
    delete fDocument;
}

void TavuWnd::ForgetWindow(KW_Wnd* window)
{
    for (KW_Wnd** slot :
         {&fBatchWindow, &fLayersPanel, &fToolPalette, &fTimeline, &fStylePalette, &fActionsPanel}) {
        if (*slot == window)
            *slot = nullptr;
    }
    auto render = std::find(fRenderWindows.begin(), fRenderWindows.end(), window);
    if (render != fRenderWindows.end()) {
        fRenderWindows.erase(render);
        if (fRenderWindows.empty())
            Activate();
        else
            fRenderWindows.back()->Activate();
    }
    auto exportWnd = std::find(fExportWindows.begin(), fExportWindows.end(), window);
    if (exportWnd != fExportWindows.end())
        fExportWindows.erase(exportWnd);
}

void ForgetToolWindow(KW_Wnd* owner, KW_Wnd* window)
{
    if (auto* main = dynamic_cast<TavuWnd*>(owner))
        main->ForgetWindow(window);
}
