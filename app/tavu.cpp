#include "app/tavu.h"

#include <cstdio>

#include "app/cmdline_render.h"
#include "legacy_format/legacy_doc.h"
#include "lib_tavu/t_brush.h"
#include "ui/core/kw_cmdline.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_prefs.h"

TavuRunSettings gRunSettings;

const char* const Tavu::kName = "Tavu";
const char* const Tavu::kVersion = "5.4";

bool TavuServices::HideControlledBones()
{
    return gRunSettings.HideControlledBones;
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
}

Tavu::~Tavu()
{
    KW_SetServices(fPreviousServices);
}

Tavu* GetApp()
{
    return static_cast<Tavu*>(KW_Application());
}

void Tavu::OnStart(const char*)
{
    ReadPreferences(UserSettings(), &gPrefs);

    if (NextCommandLineToken() == "-r") {
        fExitStatus = RenderFromCommandLine(this) == 0 ? 0 : 1;
        Quit();
        return;
    }

    LoadBrushes();
    const char* folder;
    if (UserSettings().FindString("CurrentDirectory", &folder))
        KW_CurrentFolder() = folder;

    std::fprintf(
        stderr,
        "Tavu %s: the editor window is not available yet.\n"
        "To render a document: tavu -r <document.tavu> [-f jpeg|bmp|tga|png|psd] [-o <output>] [-v]\n",
        kVersion);
    Quit();
}

void Tavu::OnQuit()
{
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
