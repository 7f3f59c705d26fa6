// The application's wiring of the main window's parts. A piece that is not
// built yet does nothing here.
#include "app/panels/actionwnd.h"
#include "app/dialogs/animdlog.h"
#include "app/panels/layerwnd.h"
#include "app/mainlayer.h"
#include "app/scriptstartup.h"
#include "app/panels/stylewnd.h"
#include "app/tavuwnd.h"
#include "app/panels/timelinewnd.h"
#include "app/panels/toolwnd.h"
#include "scripting/scripthost.h"

// Nothing is loaded when GetScriptHost returns null, so this call is harmless before a script host
// exists.
void TavuWndParts::LoadAllScripts()
{
    if (ScriptHost* host = GetScriptHost())
        host->LoadAllScripts();
}

MainLayer* TavuWndParts::CreateMainPane(KW_Rect frame)
{
    // The pane is made with new and is not kept here; the caller holds the only pointer to it.
    return new MainLayer(frame);
}

KW_Wnd* TavuWndParts::CreateToolWindow(ToolWindow kind, TavuWnd* owner, TavuDoc* document)
{
    // Each ToolWindow kind maps to one panel class, and every panel is built on the same owner and
    // document.
    switch (kind) {
    case ToolWindow::Layers:
        return new LayerWnd(owner, document);
    case ToolWindow::Tools:
        return new ToolWnd(owner, document);
    case ToolWindow::Timeline:
        return new TimelineWnd(owner, document);
    case ToolWindow::Style:
        return new StyleWnd(owner, document);
    case ToolWindow::Actions:
        return new ActionWnd(owner, document);
    }
    // Reached only for a kind value outside the listed cases, and then the caller gets null.
    return nullptr;
}

void TavuWndParts::SetToolWindowDocument(ToolWindow kind, KW_Wnd* window, TavuDoc* document)
{
    // window must be the panel that CreateToolWindow built for this same kind, because static_cast
    // does not check the type.
    switch (kind) {
    case ToolWindow::Layers:
        static_cast<LayerWnd*>(window)->SetDocument(document);
        break;
    case ToolWindow::Tools:
        static_cast<ToolWnd*>(window)->SetDocument(document);
        break;
    case ToolWindow::Timeline:
        static_cast<TimelineWnd*>(window)->SetDocument(document);
        break;
    case ToolWindow::Style:
        static_cast<StyleWnd*>(window)->SetDocument(document);
        break;
    case ToolWindow::Actions:
        static_cast<ActionWnd*>(window)->SetDocument(document);
        break;
    }
}

void TavuWndParts::ForgetExportDocument()
{
    // Forwards to the export dialog's static ForgetDocument, so no dialog instance is needed.
    AnimDlog::ForgetDocument();
}
