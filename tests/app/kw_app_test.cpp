// KW_App: the run sequence with its settings files, string table, interface
// fonts and colours, the quit request and the application lock.
#include "ui/kw_app.h"

#include "graphics/kw_font.h"
#include "ui/core/kw_settings_colors.h"

#include "tests/test_support/globals.h"
#include "tests/ui_core/kw_settings_test_support.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using settings_test::ReadFile;
using settings_test::ScopedEnv;
using settings_test::TempFolder;
using settings_test::WriteFile;

namespace {

// Font folder that SetUp exports as TAVU_FONTS. The cases in InterfaceFonts that load a font file
// from it are skipped when that file cannot be read.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Returns the named string field, or "<absent>" when FindString fails, so a missing key compares
// as its own value and not as an empty string.
std::string Value(const KW_Message& m, const char* name)
{
    const char* v = nullptr;
    return m.FindString(name, &v) ? std::string(v) : std::string("<absent>");
}

// Counts the OnStart and OnQuit calls, records the start path and runs the optional hooks. By
// default it calls Quit from OnStart, so Run returns without a main loop ever being entered.
class TestApp : public KW_App {
public:
    // localise is passed on to KW_App. With false, StringTableOnlyWhenLocalised expects GetString
    // to return its fallback even though a string file exists.
    TestApp(bool localise = true) : KW_App("Demo", "1.0.7", localise) {}

    void OnStart(const char* path) override
    {
        starts++;
        startPath = path;
        // The hook runs before the quit request, so tests see the loaded settings, strings and
        // colours while the application is still running.
        if (onStart)
            onStart(this);
        if (quitAtStart)
            Quit();
    }
    void OnQuit() override
    {
        quits++;
        if (onQuit)
            onQuit(this);
    }

    int starts = 0;
    int quits = 0;
    // "<not called>" tells a missing OnStart call apart from an empty path; the first test expects
    // "" after Run.
    std::string startPath = "<not called>";
    // When false, OnStart leaves the quit to the test; QuitEndsTheMainLoopOnce quits from an idle
    // callback instead.
    bool quitAtStart = true;
    std::function<void(TestApp*)> onStart;
    std::function<void(TestApp*)> onQuit;
};

class AppRun : public ::testing::Test {
protected:
    // Each test gets fresh globals, and HOME, TAVU_LOCATION and TAVU_FONTS are pointed at the
    // temporary folders and the font folder, so every settings and string file lands in fHome or
    // fProgram.
    void SetUp() override
    {
        fGlobals = std::make_unique<test_support::FreshGlobals>();
        ASSERT_TRUE(fGlobals->Made());
        fHomeEnv = std::make_unique<ScopedEnv>("HOME", fHome.Path().c_str());
        // TAVU_LOCATION names a "tavu" entry inside fProgram; the application file and the string
        // file are then expected beside it, in fProgram itself.
        fLocationEnv = std::make_unique<ScopedEnv>("TAVU_LOCATION", (fProgram.Path() + "/tavu").c_str());
        fFontsEnv = std::make_unique<ScopedEnv>("TAVU_FONTS", kDejaVu);
    }
    void TearDown() override
    {
        // The globals are freed before the colours are reset; the ScopedEnv members and temporary
        // folders go afterwards, in reverse order of declaration.
        fGlobals.reset();
        KW_ResetInterfaceColors();
    }

    // A hidden file in HOME, named after the application name that is given to KW_App.
    std::string UserFile() const { return fHome.File(".Demo.user.settings"); }
    std::string AppFile() const { return fProgram.File("Demo.app.settings"); }

    TempFolder fHome;
    TempFolder fProgram;
    std::unique_ptr<ScopedEnv> fHomeEnv, fLocationEnv, fFontsEnv;
    std::unique_ptr<test_support::FreshGlobals> fGlobals;
};

TEST_F(AppRun, LoadsEverythingBeforeStartAndSavesAfterQuit)
{
    // BackCol is written with alpha 0; the test expects it to be read with alpha 255 and saved as
    // "1 2 3 255".
    WriteFile(UserFile(), "\"Custom\"\t\"x\"\n\"BackCol\"\t\"1 2 3 0\"\n");
    WriteFile(AppFile(), "\"AppKey\"\t\"1\"\n");
    // The string file name uses the application name and the first two parts of "1.0.7", which
    // gives "Demo.1.0.strings".
    WriteFile(fProgram.File("Demo.1.0.strings"), "100 \"Fine\"\n");

    TestApp app;
    EXPECT_EQ(&app, KW_Application());
    app.onStart = [](TestApp* a) {
        EXPECT_EQ("x", Value(a->UserSettings(), "Custom"));
        EXPECT_EQ("1", Value(a->AppSettings(), "AppKey"));
        EXPECT_STREQ("Fine", a->GetString(100, "OK"));
        EXPECT_EQ(1, gColors.BackCol.r);
        EXPECT_EQ(255, gColors.BackCol.a);
        // Changes made during OnStart must reach the files that are written after the quit.
        a->AppSettings().AddString("NewKey", "2");
        gColors.Light1 = MakeColor(9, 8, 7, 255);
    };
    app.onQuit = [](TestApp* a) {
        EXPECT_TRUE(a->QuitRequested());
        // Run never enters the main loop here, because OnStart quits at once, yet QuitRequested is
        // already true when OnQuit runs.
        EXPECT_FALSE(KW_MainLoopRunning());
    };
    app.Run();

    EXPECT_EQ(1, app.starts);
    // Run gets no path, so OnStart receives an empty string.
    EXPECT_EQ("", app.startPath);
    EXPECT_EQ(1, app.quits);
    EXPECT_EQ(UserFile(), app.UserSettingsFile().Text());
    EXPECT_EQ(AppFile(), app.AppSettingsFile().Text());

    KW_Message user, appSettings;
    user.LoadFromFile(UserFile().c_str());
    appSettings.LoadFromFile(AppFile().c_str());
    // Custom plus one field for each interface colour, BackCol counted once: with n colours, 2 + n
    // - 1 = n + 1 fields.
    EXPECT_EQ(2 + kInterfaceColorCount - 1, user.CountFields());
    EXPECT_EQ("1 2 3 255", Value(user, "BackCol"));
    EXPECT_EQ("9 8 7 255", Value(user, "Light1"));
    EXPECT_EQ("x", Value(user, "Custom"));
    EXPECT_EQ("2", Value(appSettings, "NewKey"));
}

// When no file exists and nothing is changed, Run writes neither settings file.
TEST_F(AppRun, EmptyStoresCreateNoFiles)
{
    TestApp app;
    app.Run();
    EXPECT_EQ(1, app.quits);
    EXPECT_TRUE(fHome.Files().empty());
    EXPECT_TRUE(fProgram.Files().empty());
}

TEST_F(AppRun, StringTableOnlyWhenLocalised)
{
    WriteFile(fProgram.File("Demo.1.0.strings"), "100 \"Fine\"\n");
    TestApp app(false);
    app.onStart = [](TestApp* a) { EXPECT_STREQ("OK", a->GetString(100, "OK")); };
    app.Run();
}

TEST_F(AppRun, InterfaceFonts)
{
    struct Case {
        const char* settings;
        bool needsDejaVu;
        // Expected slot of the current regular, bold and italic font; -1: a
        // slot replaced by a font converted from a file (then the slot given
        // by the second value is checked to hold it).
        int regular, bold, italic;
        // True when the small and large regular slots should hold a font converted from the file
        // named by RegularFont.
        bool regularConverted;
    };
    const Case cases[] = {
        {"", false, kFontSmallRegular, kFontSmallBold, kFontSmallItalic, false},
        {"\"UseLargeFonts\"\t\"TRUE\"\n", false, kFontLargeRegular, kFontLargeBold, kFontLargeItalic, false},
        {"\"UseLargeFonts\"\t\"no\"\n", false, kFontSmallRegular, kFontSmallBold, kFontSmallItalic, false},
        // The sizes apply only to fonts loaded from files.
        {"\"SmallFontSize\"\t\"9\"\n", false, kFontSmallRegular, kFontSmallBold, kFontSmallItalic, false},
        {"\"RegularFont\"\t\"NoSuchFont.ttf\"\n", false, kFontSmallRegular, kFontSmallBold, kFontSmallItalic,
         false},
        {"\"RegularFont\"\t\"DejaVuSans.ttf\"\n", true, kFontSmallRegular, kFontSmallBold, kFontSmallItalic,
         true},
        {"\"RegularFont\"\t\"DejaVuSans.ttf\"\n\"UseLargeFonts\"\t\"1\"\n", true, kFontLargeRegular,
         kFontLargeBold, kFontLargeItalic, true},
    };
    // Checked once for all cases; a case with needsDejaVu is skipped when the file cannot be read.
    const bool haveDejaVu = access((std::string(kDejaVu) + "/DejaVuSans.ttf").c_str(), R_OK) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        if (c.needsDejaVu && !haveDejaVu)
            continue;
        // Fresh globals for each round, so the pointers kept in builtIn belong to this round's
        // built-in fonts.
        KW_FreeGlobals();
        ASSERT_TRUE(KW_InitGlobals());
        std::vector<KW_Font*> builtIn;
        for (int i = 0; i < kInterfaceFontSlots; i++)
            builtIn.push_back(KW_InterfaceFontSlot(i));
        WriteFile(UserFile(), c.settings);

        TestApp app;
        app.Run();

        EXPECT_EQ(KW_InterfaceFontSlot(c.regular), KW_RegularFont());
        EXPECT_EQ(KW_InterfaceFontSlot(c.bold), KW_BoldFont());
        EXPECT_EQ(KW_InterfaceFontSlot(c.italic), KW_ItalicFont());
        for (int i = 0; i < kInterfaceFontSlots; i++) {
            // Only the two regular slots are replaced; the bold and italic slots must keep their
            // built-in fonts.
            const bool converted = c.regularConverted && (i == kFontSmallRegular || i == kFontLargeRegular);
            if (!converted) {
                EXPECT_EQ(builtIn[i], KW_InterfaceFontSlot(i)) << "slot " << i;
                continue;
            }
            KW_Font* f = KW_InterfaceFontSlot(i);
            EXPECT_NE(builtIn[i], f) << "slot " << i;
            ASSERT_NE(nullptr, f);
            EXPECT_EQ(KW_Font::kBitmapFont, f->Kind());
            EXPECT_TRUE(f->OwnsTables());
        }
        if (c.regularConverted) {
            // 8 and 10 points at 96 dpi.
            EXPECT_LT(KW_InterfaceFontSlot(kFontSmallRegular)->LineHeight(),
                      KW_InterfaceFontSlot(kFontLargeRegular)->LineHeight());
        }
        // The framework never writes the font keys.
        KW_Message user;
        user.LoadFromFile(UserFile().c_str());
        // Only keys that the case did not write are checked: they must still be absent after the
        // save.
        for (const char* key : {"SmallFontSize", "LargeFontSize", "RegularFont", "UseLargeFonts"}) {
            if (std::strstr(c.settings, key) == nullptr) {
                EXPECT_EQ("<absent>", Value(user, key));
            }
        }
        // The user file is removed so that no round leaves a file behind for the fixture.
        std::remove(UserFile().c_str());
    }
}

TEST_F(AppRun, TheApplicationLockIsRecursiveAndTimesOut)
{
    TestApp app;
    // Lock(0) and then Lock(-1) succeed on the same thread, so the lock can be held more than once
    // by its owner.
    ASSERT_TRUE(app.Lock(0));
    EXPECT_TRUE(app.Lock(-1));
    bool otherGot = true;
    // While this thread holds the lock, Lock(30) on another thread must return false. join makes
    // otherGot safe to read afterwards.
    std::thread([&] { otherGot = app.Lock(30); }).join();
    EXPECT_FALSE(otherGot);
    app.Unlock();
    // There are two Unlock calls for the two Locks; only after both does the other thread's
    // Lock(0) succeed.
    app.Unlock();
    std::thread([&] {
        otherGot = app.Lock(0);
        // It releases only a lock it actually got, so the lock is not left held after the thread
        // ends.
        if (otherGot)
            app.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST_F(AppRun, TheApplicationPointerLivesWithTheObject)
{
    {
        TestApp app;
        EXPECT_EQ(&app, KW_Application());
        EXPECT_STREQ("Demo", app.Name());
        EXPECT_STREQ("1.0.7", app.Version());
    }
    // Destroying the application object clears the pointer that KW_Application returns.
    EXPECT_EQ(nullptr, KW_Application());
}

// GTK's warnings about a main loop that is ended when none runs.
int gGtkComplaints = 0;

// A GLib log handler that only counts calls; the test expects zero, meaning Quit never ends a loop
// that is not running.
void CountGtkComplaints(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
    gGtkComplaints++;
}

TEST_F(AppRun, QuitEndsTheMainLoopOnce)
{
    // It is static, so the toolkit is initialised once per process; when there is no display the
    // test is skipped.
    static bool toolkit = KW_InitToolkit(nullptr, nullptr, true) > 0;
    if (!toolkit)
        GTEST_SKIP() << "needs an X display";
    // Catches warnings and criticals in the "Gtk" log domain for the length of the test.
    const guint handler = g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                            CountGtkComplaints, nullptr);
    gGtkComplaints = 0;

    TestApp app;
    app.quitAtStart = false;
    int loopLevel = -1;
    app.onStart = [](TestApp* a) {
        // The idle callback runs inside the main loop and asks to quit twice. Returning FALSE
        // removes the source, and the test still expects a single OnQuit and no complaints.
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* self = static_cast<TestApp*>(data);
                self->Quit();
                self->Quit();
                return FALSE;
            },
            a);
    };
    // OnQuit asking again, after the loop has ended, is harmless.
    app.onQuit = [&loopLevel](TestApp* a) {
        // A level of 0 shows that OnQuit runs after the main loop has returned.
        loopLevel = gtk_main_level();
        a->Quit();
    };
    // A safety net so that a broken Quit cannot hang the test.
    static bool timedOut;
    timedOut = false;
    const guint timeout = g_timeout_add(
        5000,
        [](gpointer) -> gboolean {
            timedOut = true;
            gtk_main_quit();
            return FALSE;
        },
        nullptr);
    app.Run();
    ASSERT_FALSE(timedOut) << "Quit did not end the main loop";
    // Removing the 5000 ms timeout keeps it from firing during later tests.
    g_source_remove(timeout);

    EXPECT_EQ(1, app.quits);
    EXPECT_EQ(0, loopLevel);
    EXPECT_FALSE(KW_MainLoopRunning());
    EXPECT_EQ(0, gGtkComplaints);
    g_log_remove_handler("Gtk", handler);
}

} // namespace
