// The application object: services, preferences through start and quit.
#include "app/tavu.h"
#include "app/panels/defaultstyleshape.h"
#include "lib_tavu/t_shape.h"

#include <gtk/gtk.h>

#include "ui/core/kw_cmdline.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"

#include "tests/test_support/globals.h"
#include "tests/ui_core/kw_settings_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using settings_test::ScopedEnv;
using settings_test::TempFolder;
using settings_test::WriteFile;

namespace {

std::string Value(const KW_Message& m, const char* name)
{
    const char* v = nullptr;
    return m.FindString(name, &v) ? std::string(v) : std::string("<absent>");
}

class TavuApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        fGlobals = std::make_unique<test_support::FreshGlobals>();
        ASSERT_TRUE(fGlobals->Made());
        fHomeEnv = std::make_unique<ScopedEnv>("HOME", fHome.Path().c_str());
        fLocationEnv = std::make_unique<ScopedEnv>("TAVU_LOCATION", (fProgram.Path() + "/tavu").c_str());
    }
    void TearDown() override
    {
        fGlobals.reset();
        KW_ResetInterfaceColors();
        KW_CurrentFolder() = "";
        gPrefs.SetDefaults();
    }

    void SetArguments(std::vector<const char*> args)
    {
        args.insert(args.begin(), "tavu");
        KW_SetCommandLine((int)args.size(), args.data());
    }

    // Runs the application; its standard output and error in out and err.
    // Without a display the editor says it needs one and the run ends at
    // once; with one (when a window test ran earlier in this process) the
    // main window opens and the run is ended as soon as the main loop runs.
    int Run(std::string* out, std::string* err)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        static bool pending;
        pending = true;
        const guint quit = g_idle_add(
            [](gpointer) -> gboolean {
                pending = false;
                if (Tavu* app = GetApp())
                    app->Quit();
                return FALSE;
            },
            nullptr);
        const int status = RunApplication();
        if (pending)
            g_source_remove(quit);
        *out = testing::internal::GetCapturedStdout();
        *err = testing::internal::GetCapturedStderr();
        return status;
    }

    KW_Message UserSettingsFile() const
    {
        KW_Message m;
        m.LoadFromFile(fHome.File(".Tavu.user.settings").c_str());
        return m;
    }

    TempFolder fHome;
    TempFolder fProgram;
    std::unique_ptr<ScopedEnv> fHomeEnv, fLocationEnv;
    std::unique_ptr<test_support::FreshGlobals> fGlobals;
};

TEST_F(TavuApp, ConstructionSetsDefaultsAndInstallsItsServices)
{
    gPrefs.QualityFlags = 1;
    gPrefs.DefaultInterp = 5;
    gRunSettings.GridSize = 3;
    KW_Services* before = &KW_GetServices();
    {
        Tavu app;
        EXPECT_EQ(&app, GetApp());
        EXPECT_STREQ("Tavu", app.Name());
        EXPECT_STREQ("5.4", app.Version());
        EXPECT_EQ(nullptr, app.MainWindow());
        EXPECT_EQ(0x5E, gPrefs.QualityFlags);
        EXPECT_EQ(20, gRunSettings.GridSize);
        EXPECT_TRUE(gRunSettings.GridSnapping);
        EXPECT_NE(before, &KW_GetServices());
        EXPECT_EQ(1, KW_GetServices().DefaultInterpKind());
        EXPECT_STREQ("Cancel", KW_GetServices().GetString(101, "Cancel"));
        EXPECT_STREQ("Cancel", app.Strings().Find(101));
    }
    EXPECT_EQ(before, &KW_GetServices());
    EXPECT_EQ(nullptr, GetApp());
}

TEST_F(TavuApp, CommandLineModeStillReadsAndWritesThePreferences)
{
    WriteFile(fHome.File(".Tavu.user.settings"),
              "\"QualityFlags\"\t\"769\"\n\"GapFilling\"\t\"TRUE\"\n\"CurrentDirectory\"\t\"/kept\"\n"
              "\"ProjFPS\"\t\"12.5\"\n");
    SetArguments({"-r"});
    // The style palette's shape is cleared at start, in every mode.
    T_Shape shape(0);
    DefaultStyleShape = &shape;
    std::string out, err;
    EXPECT_EQ(1, Run(&out, &err));
    EXPECT_EQ("No input file specified.\n", out);
    EXPECT_EQ(nullptr, DefaultStyleShape);

    const KW_Message user = UserSettingsFile();
    EXPECT_EQ("22", Value(user, "QualityFlags"));
    EXPECT_EQ("FALSE", Value(user, "GapFilling"));
    EXPECT_EQ("12.500000", Value(user, "ProjFPS"));
    // Not read in this mode, so not written: the stored value stays.
    EXPECT_EQ("/kept", Value(user, "CurrentDirectory"));
    EXPECT_STREQ("", KW_CurrentFolder().Text());
    EXPECT_EQ("216 216 216 255", Value(user, "BackCol"));
}

TEST_F(TavuApp, TheRenderModeNeedsExactlyLowerCaseR)
{
    WriteFile(fHome.File(".Tavu.user.settings"), "\"CurrentDirectory\"\t\"/work/docs\"\n");
    SetArguments({"-R", "scene.tavu"});
    std::string out, err;
    const int status = Run(&out, &err);
    EXPECT_EQ("", out);
    // The editor, not a render.
    if (KW_HasDisplay()) {
        EXPECT_EQ(0, status);
    } else {
        EXPECT_EQ(1, status);
        EXPECT_NE(std::string::npos, err.find("cannot open the X display")) << err;
    }
    // The remembered folder was restored at start and is written back.
    EXPECT_STREQ("/work/docs", KW_CurrentFolder().Text());
    EXPECT_EQ("/work/docs", Value(UserSettingsFile(), "CurrentDirectory"));
}

TEST_F(TavuApp, ARememberedFolderIsWrittenLast)
{
    SetArguments({});
    KW_CurrentFolder() = "/set/before";
    std::string out, err;
    EXPECT_EQ(KW_HasDisplay() ? 0 : 1, Run(&out, &err));
    const KW_Message user = UserSettingsFile();
    EXPECT_EQ("/set/before", Value(user, "CurrentDirectory"));
    // After the preferences, before the interface colours.
    const std::string text = settings_test::ReadFile(fHome.File(".Tavu.user.settings"));
    const size_t noise = text.find("\"ProjNoise\"");
    const size_t folder = text.find("\"CurrentDirectory\"");
    const size_t back = text.find("\"BackCol\"");
    ASSERT_NE(std::string::npos, folder);
    EXPECT_LT(noise, folder);
    EXPECT_LT(folder, back);
}

} // namespace
