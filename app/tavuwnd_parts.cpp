// The application's wiring of the main window's parts. A piece that is not
// built yet does nothing here.
#include "app/mainlayer.h"
#include "app/tavuwnd.h"

void TavuWndParts::LoadAllScripts() {}

MainLayer* TavuWndParts::CreateMainPane(KW_Rect frame)
{
    return new MainLayer(frame);
}

KW_Wnd* TavuWndParts::CreateToolWindow(ToolWindow, TavuWnd*, TavuDoc*)
{
    return nullptr;
}

void TavuWndParts::SetToolWindowDocument(ToolWindow, KW_Wnd*, TavuDoc*) {}

void TavuWndParts::ForgetExportDocument() {}
