#include "app/tavu.h"

#include <cstdio>

#include "app/app_drawing.h"
#include "app/cmdline_render.h"
#include "app/dialogs/effectdialogs.h"
#include "app/panels/defaultstyleshape.h"
#include "app/tavumessages.h"
#include "app/scriptstartup.h"
#include "app/tavuwnd.h"
#include "legacy_format/legacy_doc.h"
#include "lib_tavu/t_brush.h"
#include "ui/core/kw_cmdline.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_cursor.h"

TavuRunSettings gRunSettings;

const char* const kNoDisplayMessage =
    "Tavu: cannot open the X display. To render a document without one: "
    "tavu -r <document.tavu> [options]\n";

const char* const Tavu::kName = "Tavu";
const char* const Tavu::kVersion = "5.4";

bool TavuServices::HideControlledBones()
{
    return gRunSettings.HideControlledBones;
}

bool TavuServices::EditShapeStyle(T_ShapeStyle* effect, const rgb_color& styleColor,
                                  const rgb_color& backColor, float lineWidth, KW_Wnd* owner, TavuDoc* doc)
{
    return RunShapeStyleDialog(effect, styleColor, backColor, lineWidth, owner, doc);
}

Tavu::Tavu()
    : KW_App(kName, kVersion, true),
      fMainWindow(nullptr),
      fServices(&Strings()),
      fPreviousServices(nullptr),
      fExitStatus(0)
{
    gPrefs.SetDefaults();
    gRunSettings = TavuRunSettings();
    fPreviousServices = KW_SetServices(&fServices);
    // Older documents open through the converter, in the editor and in
    // command-line renders alike.
    InstallLegacyConverter();
    fPlusCursor = std::make_unique<KW_Cursor>(DrawPlusCursor()->Info(), kPlusCursorHot, kPlusCursorHot);
    fScripting = StartScripting(&UserSettings());
}

Tavu::~Tavu()
{
    fScripting.reset();
    KW_SetServices(fPreviousServices);
}

Tavu* GetApp()
{
    return dynamic_cast<Tavu*>(KW_Application());
}

std::unique_ptr<PixelCanvas> DrawPlusCursor()
{
    const int side = 16;
    const int c = kPlusCursorHot;
    const int gap = 2;   // the bars start this far from the hot spot
    const int reach = 6; // and end this far
    auto image = std::make_unique<PixelCanvas>(side, side);
    const PixelRgba white = {255, 255, 255, 255};
    const PixelRgba black = {0, 0, 0, 255};
    // The outline (each bar grown by one pixel), then the bars.
    for (int grow = 1; grow >= 0; grow--) {
        const PixelRgba ink = grow != 0 ? white : black;
        image->Fill(c - grow, c - reach - grow, c + grow, c - gap + grow, ink); // up
        image->Fill(c - grow, c + gap - grow, c + grow, c + reach + grow, ink); // down
        image->Fill(c - reach - grow, c - grow, c - gap + grow, c + grow, ink); // left
        image->Fill(c + gap - grow, c - grow, c + reach + grow, c + grow, ink); // right
    }
    return image;
}

KW_Cursor* DefaultCanvasCursor()
{
    Tavu* app = GetApp();
    return app != nullptr ? app->PlusCursor() : nullptr;
}

void Tavu::PostRedraw()
{
    if (fMainWindow != nullptr)
        fMainWindow->PostMessage(kMsgRedraw);
}

void Tavu::OnStart(const char* documentPath)
{
    ReadPreferences(UserSettings(), &gPrefs);
    // The style palette sets it when it is built.
    DefaultStyleShape = nullptr;

    if (NextCommandLineToken() == "-r") {
        fExitStatus = RenderFromCommandLine(this) == 0 ? 0 : 1;
        Quit();
        return;
    }

    LoadBrushes();
    const char* folder;
    if (UserSettings().FindString("CurrentDirectory", &folder))
        KW_CurrentFolder() = folder;

    if (!KW_HasDisplay()) {
        std::fputs(kNoDisplayMessage, stderr);
        fExitStatus = 1;
        Quit();
        return;
    }
    // Showing the window loads the scripts, builds the main pane and the
    // tool windows and starts a document.
    fMainWindow = new TavuWnd(documentPath);
}

void Tavu::OnQuit()
{
    // Closing it closes the tool windows and clears the pointer.
    if (fMainWindow != nullptr)
        fMainWindow->Close();
    fScripting.reset();
    WritePreferences(&UserSettings(), gPrefs);
    FreeBrushes();
    const KW_Path& folder = KW_CurrentFolder();
    if (!folder.IsEmpty())
        UserSettings().AddString("CurrentDirectory", folder.Text());
}

int RunApplication()
{
    Tavu app;
    app.Run();
    return app.ExitStatus();
}

void LoadBrushes()
{
    KW_Path folder = AppFolder();
    folder.Append("brushes");
    LoadBrushesFrom(folder.Text());
}
