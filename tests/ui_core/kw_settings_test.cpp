// Folders, settings files, the interface colours, the preferences record
// and the application's services.
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/core/kw_settings_services.h"

#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_strings.h"

#include "kw_settings_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using settings_test::ReadFile;
using settings_test::ScopedEnv;
using settings_test::TempFolder;
using settings_test::WriteFile;

namespace {

// Gives the text stored under name, or the marker "<absent>" when there is no such string pair, so
// a missing pair never compares equal to a stored value, even an empty one.
std::string Value(const KW_Message& m, const char* name)
{
    const char* v = nullptr;
    return m.FindString(name, &v) ? std::string(v) : std::string("<absent>");
}

// The pair names in order, from the text form.
std::vector<std::string> Names(const KW_Message& m)
{
    // Writes the message in its text form and takes the names back out, because the text keeps the
    // order in which pairs were added, which is what the ordering tests compare.
    KW_MemStream s;
    s.OpenWrite(0);
    m.WriteTo(&s, false);
    const std::string text(s.Data(), (size_t)s.Size());
    std::vector<std::string> names;
    size_t line = 0;
    while (line < text.size()) {
        const size_t end = text.find('\n', line);
        const std::string l = text.substr(line, end - line);
        // Each line starts with the name in quotes: skipping the first character and cutting at
        // the next quote gives the bare name, which only works for names without a quote inside.
        names.push_back(l.substr(1, l.find('"', 1) - 1));
        // The last line may have no newline; npos then ends the loop instead of wrapping to a
        // bogus offset.
        line = end == std::string::npos ? text.size() : end + 1;
    }
    return names;
}

// --- Folders and settings paths ----------------------------------------------

TEST(Folders, FromTheEnvironment)
{
    // Each row gives TAVU_LOCATION, HOME and TAVU_FONTS (nullptr for unset) and the folders and
    // settings paths expected from them.
    struct Case {
        const char* location;
        const char* home;
        const char* fonts;
        const char* app;
        const char* homeFolder;
        const char* userFile;
        const char* appFile;
    };
    const Case cases[] = {
        {"/opt/tavu/tavu", "/home/ann", "/usr/share/fonts", "/opt/tavu", "/home/ann",
         "/home/ann/.Tavu.user.settings", "/opt/tavu/Tavu.app.settings"},
        {"data/", "/home/ann/", nullptr, "data", "/home/ann/", "/home/ann/.Tavu.user.settings",
         "data/Tavu.app.settings"},
        // Without '/' or unset: no folder, bare file names in the current folder.
        {"tavu", nullptr, nullptr, "", "", ".Tavu.user.settings", "Tavu.app.settings"},
        {nullptr, "", nullptr, "", "", ".Tavu.user.settings", "Tavu.app.settings"},
        // An empty HOME makes the program's folder the home folder, but the
        // user settings file still goes by HOME itself.
        {"/opt/t/x", "", nullptr, "/opt/t", "/opt/t", ".Tavu.user.settings", "/opt/t/Tavu.app.settings"},
    };
    // The ScopedEnv objects live in the loop body, so each row's variables are scoped to that one
    // iteration.
    for (const Case& c : cases) {
        ScopedEnv location("TAVU_LOCATION", c.location);
        ScopedEnv home("HOME", c.home);
        ScopedEnv fonts("TAVU_FONTS", c.fonts);
        SCOPED_TRACE(c.location ? c.location : "(unset)");
        // The program folder is the location up to its last '/': "/opt/tavu/tavu" gives
        // "/opt/tavu", and "data/" gives "data", without the trailing slash.
        EXPECT_STREQ(c.app, AppFolder().Text());
        // A HOME with a trailing slash is kept as is, yet the user file in the second row joins
        // without a doubled '/'.
        EXPECT_STREQ(c.homeFolder, HomeFolder().Text());
        // An unset TAVU_FONTS is expected to give an empty fonts folder.
        EXPECT_STREQ(c.fonts ? c.fonts : "", FontsFolder().Text());
        EXPECT_STREQ(c.userFile, UserSettingsPath("Tavu").Text());
        EXPECT_STREQ(c.appFile, AppSettingsPath("Tavu").Text());
    }
}

// --- Settings files ------------------------------------------------------------

KW_Message SampleStore()
{
    // One pair of each kind, string, int and float, so the written text shows how each is turned
    // into quoted text, for example 1.5 as "1.500000".
    KW_Message m;
    m.AddString("Name", "value with blanks");
    m.AddInt("Count", -42);
    m.AddFloat("Scale", 1.5f);
    return m;
}

TEST(SettingsFile, WrittenAndReadBack)
{
    TempFolder folder;
    const KW_Message sample = SampleStore();
    const std::string path = folder.File(".App.user.settings");
    // A return of 0 means the file was written.
    ASSERT_EQ(0, SaveSettingsFile(&sample, path.c_str()));
    // One line per pair, in the order added: the quoted name, a tab, the quoted value and a
    // newline.
    EXPECT_EQ("\"Name\"\t\"value with blanks\"\n\"Count\"\t\"-42\"\n\"Scale\"\t\"1.500000\"\n",
              ReadFile(path));
    // Only the settings file is left in the folder, so nothing else made while saving stays
    // behind.
    EXPECT_EQ(std::vector<std::string>{".App.user.settings"}, folder.Files());

    KW_Message back;
    LoadSettingsFile(&back, path.c_str());
    // Values come back as strings, so the int -42 reads back as the text "-42".
    EXPECT_EQ(3, back.CountFields());
    EXPECT_EQ("value with blanks", Value(back, "Name"));
    EXPECT_EQ("-42", Value(back, "Count"));
}

TEST(SettingsFile, AnEmptyStoreWritesNothing)
{
    TempFolder folder;
    const std::string fresh = folder.File("fresh.settings");
    KW_Message empty;
    // An empty store returns 1 and creates no file.
    EXPECT_EQ(1, SaveSettingsFile(&empty, fresh.c_str()));
    EXPECT_TRUE(folder.Files().empty());

    const std::string old = folder.File("old.settings");
    WriteFile(old, "\"Kept\"\t\"1\"\n");
    // An existing file is not emptied by an empty store: it keeps its old pair.
    EXPECT_EQ(1, SaveSettingsFile(&empty, old.c_str()));
    EXPECT_EQ("\"Kept\"\t\"1\"\n", ReadFile(old));
}

TEST(SettingsFile, MissingFileLeavesTheStoreAsItWas)
{
    TempFolder folder;
    KW_Message store = SampleStore();
    // Loading a path that does not exist adds nothing and keeps the three pairs already there.
    LoadSettingsFile(&store, folder.File("none").c_str());
    EXPECT_EQ(3, store.CountFields());
}

TEST(SettingsFile, ReplacingKeepsPermissionsAndSymbolicLinks)
{
    TempFolder folder;
    const KW_Message sample = SampleStore();
    const std::string real = folder.File("real.settings");
    WriteFile(real, "\"Old\"\t\"1\"\n");
    ASSERT_EQ(0, chmod(real.c_str(), 0640));
    const std::string link = folder.File("link.settings");
    ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));

    // Saving through a link must write the file it points at, not put a plain file in place of the
    // link.
    ASSERT_EQ(0, SaveSettingsFile(&sample, link.c_str()));
    struct stat st;
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat(real.c_str(), &st));
    // The mask keeps the permission and special bits and drops the file-type bits, so the 0640 set
    // before must survive the replacement.
    EXPECT_EQ(0640u, st.st_mode & 07777);
    KW_Message back;
    LoadSettingsFile(&back, real.c_str());
    // The old pair is gone: saving replaces the contents with the store's text rather than merging
    // into them.
    EXPECT_EQ("<absent>", Value(back, "Old"));
    EXPECT_EQ("-42", Value(back, "Count"));
    // The link and its target are the only entries left afterwards.
    EXPECT_EQ((std::vector<std::string>{"link.settings", "real.settings"}), folder.Files());
}

// A file that already holds the store's text is not replaced (the same
// file stays, its inode unchanged); one that differs anywhere, is longer
// or shorter, is replaced with the text.
TEST(SettingsFile, UnchangedSettingsLeaveTheFileAlone)
{
    TempFolder folder;
    const KW_Message sample = SampleStore();
    const std::string path = folder.File("app.settings");
    // The first save writes the file; the second, with the same store, must leave the same inode
    // in place.
    ASSERT_EQ(0, SaveSettingsFile(&sample, path.c_str()));
    const std::string text = ReadFile(path);
    struct stat before, after;
    ASSERT_EQ(0, stat(path.c_str(), &before));
    ASSERT_EQ(0, SaveSettingsFile(&sample, path.c_str()));
    ASSERT_EQ(0, stat(path.c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(text, ReadFile(path));

    // (Changed inside a value: a line that no longer reads as a pair would
    // be kept, see below.)
    std::string changed = text;
    // Changing the first letter of "value" to 'X' keeps the line a valid pair with a different
    // value, unlike an unreadable line, which is handled separately below.
    changed[text.find("value")] = 'X';
    // Four old contents: an extra newline at the end, the last newline missing, one changed
    // letter, and an empty file; each must be replaced by a new inode holding exactly the store's
    // text.
    for (const std::string& old : {text + "\n", text.substr(0, text.size() - 1), changed, std::string()}) {
        WriteFile(path, old);
        ASSERT_EQ(0, stat(path.c_str(), &before));
        ASSERT_EQ(0, SaveSettingsFile(&sample, path.c_str()));
        ASSERT_EQ(0, stat(path.c_str(), &after));
        EXPECT_NE(before.st_ino, after.st_ino) << old.size();
        EXPECT_EQ(text, ReadFile(path)) << old.size();
    }
}

// A hand-edited line that holds no pair costs only itself: the settings
// after it are read. The file is not replaced while nothing changed; once
// a setting changed, it is written with the line kept at the end.
TEST(SettingsFile, ALineWithoutAPairIsSkippedAndKept)
{
    TempFolder folder;
    const std::string path = folder.File(".App.user.settings");
    // The BackCol value is not in quotes, so that line reads as no pair, while the lines around it
    // do.
    const std::string edited =
        "\"CurrentDirectory\"\t\"/home/a\"\n"
        "\"BackCol\"\t255 0 0 255\n"
        "\"UseLargeFonts\"\t\"TRUE\"\n"
        "\"MainWindow\"\t\"10 20 630 470\"\n";
    WriteFile(path, edited);
    KW_Message store;
    LoadSettingsFile(&store, path.c_str());
    // Three pairs: the BackCol line is skipped and the lines after it are still read.
    EXPECT_EQ(3, store.CountFields());
    EXPECT_EQ("/home/a", Value(store, "CurrentDirectory"));
    EXPECT_EQ("TRUE", Value(store, "UseLargeFonts"));
    EXPECT_EQ("10 20 630 470", Value(store, "MainWindow"));

    // The same values stored again at exit: nothing changed.
    store.AddString("UseLargeFonts", "TRUE");
    struct stat before, after;
    ASSERT_EQ(0, stat(path.c_str(), &before));
    ASSERT_EQ(0, SaveSettingsFile(&store, path.c_str()));
    ASSERT_EQ(0, stat(path.c_str(), &after));
    // Nothing differs, so the hand-edited file, with its unreadable line, stays as it was.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(edited, ReadFile(path));

    // A changed and a new setting: written, the unread line kept.
    store.AddString("CurrentDirectory", "/home/b");
    store.AddInt("Zoom", 2);
    ASSERT_EQ(0, SaveSettingsFile(&store, path.c_str()));
    // Pairs come first in store order, with the new Zoom after the existing keys, and the
    // unreadable line goes at the end.
    EXPECT_EQ(
        "\"CurrentDirectory\"\t\"/home/b\"\n"
        "\"UseLargeFonts\"\t\"TRUE\"\n"
        "\"MainWindow\"\t\"10 20 630 470\"\n"
        "\"Zoom\"\t\"2\"\n"
        "\"BackCol\"\t255 0 0 255\n",
        ReadFile(path));
    // Saved again unchanged: the file stays as it is, the line not doubled.
    ASSERT_EQ(0, stat(path.c_str(), &before));
    ASSERT_EQ(0, SaveSettingsFile(&store, path.c_str()));
    ASSERT_EQ(0, stat(path.c_str(), &after));
    // The file just written holds the store's text plus the kept line; saving again must see that
    // as unchanged and not append the line a second time.
    EXPECT_EQ(before.st_ino, after.st_ino);
    KW_Message back;
    LoadSettingsFile(&back, path.c_str());
    // Four pairs: CurrentDirectory, UseLargeFonts, MainWindow and Zoom, with BackCol still skipped
    // when read.
    EXPECT_EQ(4, back.CountFields());
    EXPECT_EQ(std::vector<std::string>{".App.user.settings"}, folder.Files());
}

// A settings file that is there but cannot be read is never replaced.
TEST(SettingsFile, AnUnreadableFileIsNotReplaced)
{
    // The superuser ignores the permission bits, so the file could not be made unreadable.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    TempFolder folder;
    const std::string path = folder.File("locked.settings");
    WriteFile(path, "\"Kept\"\t\"1\"\n");
    // Mode 0200 lets the owner write but not read: the file exists but its contents cannot be
    // compared, and saving must return -7 and leave it alone.
    ASSERT_EQ(0, chmod(path.c_str(), 0200));
    const KW_Message sample = SampleStore();
    EXPECT_EQ(-7, SaveSettingsFile(&sample, path.c_str()));
    // Read permission is given back so the contents can be checked and the folder removed.
    ASSERT_EQ(0, chmod(path.c_str(), 0600));
    EXPECT_EQ("\"Kept\"\t\"1\"\n", ReadFile(path));
}

TEST(SettingsFile, AFailedWriteLeavesNothingBehind)
{
    TempFolder folder;
    const KW_Message sample = SampleStore();
    // The settings path is taken by a folder: the new file cannot replace it.
    const std::string taken = folder.File("taken.settings");
    // A folder with a file inside holds the settings path, so the new file cannot be put in its
    // place.
    ASSERT_EQ(0, mkdir(taken.c_str(), 0755));
    WriteFile(taken + "/inside", "x");
    EXPECT_EQ(-7, SaveSettingsFile(&sample, taken.c_str()));
    // After the failed save, only the folder is there: no other file is left beside it.
    EXPECT_EQ(std::vector<std::string>{"taken.settings"}, folder.Files());
    EXPECT_EQ("x", ReadFile(taken + "/inside"));

    // The folder of the file does not exist.
    EXPECT_EQ(-6, SaveSettingsFile(&sample, folder.File("no/such.settings").c_str()));
    // A null store or a null path gives -3, whatever is at the path.
    EXPECT_EQ(-3, SaveSettingsFile(nullptr, taken.c_str()));
    EXPECT_EQ(-3, SaveSettingsFile(&sample, nullptr));
}

// --- Interface colours ---------------------------------------------------------

class InterfaceColors : public ::testing::Test {
protected:
    // gColors is global, so each test resets it to stop its changes reaching later tests.
    void TearDown() override { KW_ResetInterfaceColors(); }
};

TEST_F(InterfaceColors, DefaultsAndKeys)
{
    // Keys are found by index; an index past the last key or below zero gives an empty string, not
    // a null pointer.
    EXPECT_STREQ("BackCol", KW_InterfaceColorKey(0));
    EXPECT_STREQ("SliderGradient2", KW_InterfaceColorKey(37));
    EXPECT_STREQ("", KW_InterfaceColorKey(38));
    EXPECT_STREQ("", KW_InterfaceColorKey(-1));
    // Every key must be found, and every default colour is opaque.
    for (int i = 0; i < kInterfaceColorCount; i++) {
        const rgb_color* c = KW_FindInterfaceColor(KW_InterfaceColorKey(i));
        ASSERT_NE(nullptr, c) << KW_InterfaceColorKey(i);
        EXPECT_EQ(255, c->a) << KW_InterfaceColorKey(i);
    }
    // Lookup is case-sensitive: "backcol" does not find BackCol.
    EXPECT_EQ(nullptr, KW_FindInterfaceColor("backcol"));
    // The result points into gColors itself, so a write through it changes the colour in use.
    EXPECT_EQ(&gColors.WidgetFill, KW_FindInterfaceColor("WidgetFill"));
    const rgb_color fill = gColors.WidgetFill;
    EXPECT_EQ(241, fill.r);
    EXPECT_EQ(245, fill.g);
    EXPECT_EQ(247, fill.b);
    const rgb_color outline = gColors.WidgetOutline;
    EXPECT_EQ(26, outline.r);
    EXPECT_EQ(53, outline.g);
    EXPECT_EQ(102, outline.b);
}

TEST_F(InterfaceColors, LoadedWithOpaqueAlpha)
{
    KW_Message store;
    // Channels are clamped to 0..255, so "300 -5 7 9" loads as 255, 0, 7; the stored alpha (0 or
    // 9) is ignored and set to 255; a key with no colour of that name is skipped.
    store.AddString("BackCol", "1 2 3 0");
    store.AddString("Text", "300 -5 7 9");
    store.AddString("Unknown", "9 9 9 9");
    KW_LoadInterfaceColors(store);
    EXPECT_EQ(1, gColors.BackCol.r);
    EXPECT_EQ(3, gColors.BackCol.b);
    EXPECT_EQ(255, gColors.BackCol.a);
    EXPECT_EQ(255, gColors.Text.r);
    EXPECT_EQ(0, gColors.Text.g);
    EXPECT_EQ(7, gColors.Text.b);
    EXPECT_EQ(255, gColors.Text.a);
    EXPECT_EQ(184, gColors.Dark1.r); // absent: the default
}

TEST_F(InterfaceColors, SavedOnlyIntoAStoreThatHoldsPairs)
{
    KW_Message empty;
    // Nothing is added to an empty store.
    KW_SaveInterfaceColors(&empty);
    EXPECT_EQ(0, empty.CountFields());

    KW_Message store;
    store.AddString("First", "x");
    gColors.TabBackground = MakeColor(1, 2, 3, 255);
    KW_SaveInterfaceColors(&store);
    // A store with one pair gets every colour added after it, each as "r g b a" text.
    ASSERT_EQ(1 + kInterfaceColorCount, store.CountFields());
    EXPECT_EQ("1 2 3 255", Value(store, "TabBackground"));
    EXPECT_EQ("216 216 216 255", Value(store, "BackCol"));
    // Stored again: replaced in place, no duplicates.
    KW_SaveInterfaceColors(&store);
    EXPECT_EQ(1 + kInterfaceColorCount, store.CountFields());
}

// --- Preferences --------------------------------------------------------------

class Preferences : public ::testing::Test {
protected:
    // Restores the global preferences after each test.
    void TearDown() override { gPrefs.SetDefaults(); }
};

TEST_F(Preferences, QualityFlagsAreAdjustedWhenRead)
{
    struct Case {
        const char* stored;
        int loaded;
    };
    // The stored number is adjusted when read, not copied: 769 loads as 0x16 and 1023 as 0xFE,
    // while 94 (0x5E) loads unchanged.
    const Case cases[] = {
        {"769", 0x16},                // 0x301
        {"1023", 0xFE},               // 0x3FF
        {"0", 0x16},    {"94", 0x5E}, // the default stays as it is
        {"junk", 0x5E},               // not a number: the default, adjusted
    };
    for (const Case& c : cases) {
        TavuPreferences prefs;
        KW_Message store;
        store.AddString("QualityFlags", c.stored);
        ReadPreferences(store, &prefs);
        EXPECT_EQ(c.loaded, prefs.QualityFlags) << c.stored;
    }
    TavuPreferences prefs;
    ReadPreferences(KW_Message(), &prefs);
    EXPECT_EQ(0x5E, prefs.QualityFlags);
}

TEST_F(Preferences, BooleansAndGapFilling)
{
    struct Case {
        const char* stored;
        bool loaded;
    };
    // Only "1" and "true" in any case count as true; "yes", "0", "" and "FALSE" are false.
    const Case cases[] = {{"1", true},    {"True", true}, {"TRUE", true}, {"true", true},
                          {"yes", false}, {"0", false},   {"", false},    {"FALSE", false}};
    for (const Case& c : cases) {
        TavuPreferences prefs;
        // The field starts as the opposite of the expected result, so a read that simply left it
        // alone would fail.
        prefs.ZoomBox = !c.loaded;
        KW_Message store;
        store.AddString("ZoomBox", c.stored);
        ReadPreferences(store, &prefs);
        EXPECT_EQ(c.loaded, prefs.ZoomBox) << "[" << c.stored << "]";
    }

    TavuPreferences prefs;
    KW_Message store;
    store.AddString("GapFilling", "TRUE");
    ReadPreferences(store, &prefs);
    // GapFilling reads as false even when "TRUE" is stored, and is then written back as "FALSE".
    EXPECT_FALSE(prefs.GapFilling);
    WritePreferences(&store, prefs);
    EXPECT_EQ("FALSE", Value(store, "GapFilling"));
}

TEST_F(Preferences, ValuesOfEachKind)
{
    KW_Message store;
    // Preference colours are clamped like the interface ones, 300 to 255 and -4 to 0, but the
    // stored alpha of 128 is kept, not forced to 255.
    store.AddString("TavuColSel", "300 0 -4 128");
    store.AddString("ProjFPS", "12.5");
    store.AddString("ProjWidth", "1920");
    store.AddString("InsertTextText", "");
    store.AddString("DefaultInterp", "4");
    // Only two numbers: red and green are replaced and blue keeps its default of 234.
    store.AddString("ProjBackCol", "1 2");
    TavuPreferences prefs;
    ReadPreferences(store, &prefs);
    EXPECT_EQ(255, prefs.TavuColSel.r);
    EXPECT_EQ(0, prefs.TavuColSel.b);
    EXPECT_EQ(128, prefs.TavuColSel.a);
    EXPECT_FLOAT_EQ(12.5f, prefs.ProjFPS);
    EXPECT_EQ(1920, prefs.ProjWidth);
    // An empty string is a value: it replaces the default "Text".
    EXPECT_STREQ("", prefs.InsertTextText.Text());
    EXPECT_EQ(4, prefs.DefaultInterp);
    // Too few numbers: those read replace, the rest stay.
    EXPECT_EQ(1, prefs.ProjBackCol.r);
    EXPECT_EQ(2, prefs.ProjBackCol.g);
    EXPECT_EQ(234, prefs.ProjBackCol.b);
    // Absent keys keep their defaults.
    EXPECT_STREQ("Text", TavuPreferences().InsertTextText.Text());
    EXPECT_EQ(240, prefs.ProjHeight);
    EXPECT_TRUE(prefs.ProjEnable3D);
}

TEST_F(Preferences, WrittenInTableOrderInTheCNumericLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // Tries both common names for a German locale, which writes numbers with a decimal comma; if
    // neither exists, the test runs in the current locale.
    const bool german =
        std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;

    KW_Message store;
    store.AddString("Other", "kept first");
    store.AddString("ProjWidth", "1");
    TavuPreferences prefs;
    WritePreferences(&store, prefs);
    // The locale is restored before any check, so a failing expectation cannot leave later tests
    // in German.
    std::setlocale(LC_ALL, saved.c_str());

    // Existing pairs keep their places, Other first and ProjWidth second with its new value; the
    // rest follow in table order, and ProjWidth is not written a second time.
    const std::vector<std::string> keys = {"Other",
                                           "ProjWidth",
                                           "TavuColBack",
                                           "TavuColObj",
                                           "TavuColSel",
                                           "TavuColInac",
                                           "TavuColFill",
                                           "TavuColLine",
                                           "QualityFlags",
                                           "PreferredFormat",
                                           "AutoLockKeys",
                                           "ScaleCompensation",
                                           "GapFilling",
                                           "ConstructionCurves",
                                           "AutoNaming",
                                           "ZoomBox",
                                           "MarkZero",
                                           "DisableAudioFeedback",
                                           "SMPTE",
                                           "DegreesInTimeline",
                                           "DisableCursors",
                                           "InsertTextFont",
                                           "InsertTextText",
                                           "InsertTextOneFill",
                                           "InsertText_CenterH",
                                           "DefaultInterp",
                                           "ProjHeight",
                                           "ProjFPS",
                                           "ProjStart",
                                           "ProjEnd",
                                           "ProjBackCol",
                                           "ProjDofEnabled",
                                           "ProjDofDistance",
                                           "ProjDofRange",
                                           "ProjDofBlur",
                                           "ProjEnable3D",
                                           "ProjDepthSort",
                                           "ProjDistanceSort",
                                           "ProjNoise"};
    EXPECT_EQ(keys, Names(store));

    EXPECT_EQ("320", Value(store, "ProjWidth"));
    EXPECT_EQ("240 240 240 255", Value(store, "TavuColBack"));
    EXPECT_EQ("94", Value(store, "QualityFlags"));
    EXPECT_EQ("TRUE", Value(store, "AutoLockKeys"));
    EXPECT_EQ("Text", Value(store, "InsertTextText"));
    EXPECT_EQ("1", Value(store, "DefaultInterp"));
    // A float is written with a decimal point and six decimals even under the German locale.
    EXPECT_EQ("24.000000", Value(store, "ProjFPS"));
    EXPECT_EQ("0.050000", Value(store, "ProjDofBlur"));
    EXPECT_EQ("234 234 234 255", Value(store, "ProjBackCol"));
    // CurrentDirectory is not among the preferences written.
    EXPECT_EQ("<absent>", Value(store, "CurrentDirectory"));
    // Without a German locale, the test only logs that it covered the C locale.
    if (!german)
        GTEST_LOG_(INFO) << "no German locale installed: written in the C locale only";
}

// --- Services -----------------------------------------------------------------

TEST(AppServices, AnswerFromTheApplicationState)
{
    KW_StringTable strings;
    strings.SetString(100, "Fine");
    KW_AppServices services(&strings);
    // The previous services are kept so they can be put back when the test ends.
    KW_Services* before = KW_SetServices(&services);

    EXPECT_STREQ("Fine", KW_GetServices().GetString(100, "OK"));
    // An id missing from the table returns the given default, and on the main thread that default
    // is then stored in the table under that id.
    EXPECT_STREQ("Cancel", KW_GetServices().GetString(101, "Cancel"));
    EXPECT_STREQ("Cancel", strings.Find(101));
    gPrefs.DefaultInterp = 3;
    // DefaultInterpKind is read from the global preferences, so it changes as soon as gPrefs
    // changes.
    EXPECT_EQ(3, KW_GetServices().DefaultInterpKind());
    // Puts back 1, the value written by default in the preferences test above.
    gPrefs.DefaultInterp = 1;

    // Off the main thread the table is only read through the default.
    KW_RecordMainThread();
    const char* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = KW_GetServices().GetString(102, "Yes"); });
    worker.join();
    EXPECT_STREQ("Yes", fromWorker);
    // On the worker the default is returned but not stored: id 102 stays absent.
    EXPECT_EQ(nullptr, strings.Find(102));
    EXPECT_TRUE(KW_IsMainThread());

    // Puts the earlier services back so later tests do not see this table.
    KW_SetServices(before);
}

} // namespace
