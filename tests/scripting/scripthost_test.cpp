// The script host: loading the three script folders, the plug-in protocol,
// preferences, the script interface's helpers, and layer scripts running in
// documents (also from the command line) inside the sandbox.
#include <gtest/gtest.h>

#include "app/cmdline_render.h"
#include "app/scriptstartup.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptprefs.h"
#include "scripting/scriptpackages.h"
#include "app/dialogs/aboutscripts.h"
#include "app/panels/toolwnd.h"
#include "tests/scripting/script_session_fixture.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_luaconsole.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Keeps the red console lines of the model's checks in errors instead of printing them.
class CapturingServices : public KW_Services {
public:
    std::vector<std::string> errors;
    void ConsolePrintError(const char* text) override { errors.push_back(text); }
};

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode writes the text byte for byte, with no line-ending translation.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A 16 x 16 PNG with one opaque pixel.
void WritePng(const std::string& path)
{
    KW_BaseImage image;
    // 32 bits per pixel; a failed ASSERT here only returns from WritePng, not from the test.
    ASSERT_EQ(image.Allocate(16, 16, 32), 0);
    std::fill(image.Bits(), image.Bits() + image.BytesPerRow() * 16, 0);
    // Every byte is zeroed first, so only this byte of the first pixel is 255, which gives the one
    // opaque pixel the function's comment names.
    image.Bits()[3] = 255;
    ASSERT_EQ(SaveImage(path.c_str(), &image, PngWriterIndex, 100), 0);
}

// A tool or menu script whose table records its calls in the global CALLS.
std::string RecordingScript(const std::string& table, const std::string& extra = "")
{
    // The script sets ScriptName to the table's name, creates the table as a global, and gives it
    // Name and UILabel methods that return "<table> name" and "<table> label"; extra is appended
    // unchanged, so RecordingScript("ToolA") yields a script whose label reads "ToolA label".
    return "ScriptName = '" + table + "'\n" + table + " = {}\n" + "function " + table + ":Name() return '" +
           table + " name' end\n" + "function " + table + ":UILabel() return '" + table + " label' end\n" +
           extra;
}

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fFolder.Ok());
        // Codecs are initialised only when no writer is registered yet, so WritePng and the PNG
        // icons work no matter how many tests ran before.
        if (CountImageWriters() == 0)
            InitImageCodecs();
        fOldServices = KW_SetServices(&fServices);
        // Pure red lines (255, 0, 0) are marked " [red]" so tests can tell errors from plain
        // output.
        fOldSink = KW_SetConsoleSink([this](const char* text, rgb_color colour) {
            fConsole += text;
            fConsole += colour.r == 255 && colour.g == 0 && colour.b == 0 ? " [red]\n" : "\n";
        });
        KW_InstallScriptPackages();
        fHost = std::make_unique<ScriptHost>(&fSettings);
        // The script root is the test's temporary folder, so LoadAllScripts sees only the folders
        // each test writes.
        fHost->SetScriptRoot(KW_Path(fFolder.Path().c_str()));
    }
    void TearDown() override
    {
        // The host goes first, while the test's sink and services are still in place, so anything
        // it prints while shutting down still lands here.
        fHost.reset();
        KW_SetConsoleSink(fOldSink);
        KW_SetServices(fOldServices);
    }

    // Owner-only permissions; the result is not checked, so a folder that already exists is not an
    // error here.
    void MakeFolder(const std::string& name) { mkdir(fFolder.Path(name).c_str(), 0700); }
    void Write(const std::string& name, const std::string& text) { WriteFile(fFolder.Path(name), text); }

    // Runs Lua text in the host's full environment.
    void Lua(const std::string& chunk)
    {
        // The chunk goes through a file and RunFile so it runs as a loaded script would, in the
        // host's full environment; on failure the console output so far is shown.
        const std::string path = fFolder.Path("chunk.lua.txt");
        WriteFile(path, chunk);
        ASSERT_EQ(fHost->RunFile(path.c_str()), 0) << fConsole;
    }
    std::string Global(const char* name)
    {
        KW_String text;
        // A global that GetGlobalString cannot read as a string comes back as "(none)".
        if (fHost->GetGlobalString(name, text) != 0)
            return "(none)";
        return text.Text();
    }

    test_support::TempFolder fFolder{"tavu_scripthost"};
    CapturingServices fServices;
    KW_Services* fOldServices = nullptr;
    KW_ConsoleSink fOldSink;
    KW_Message fSettings;
    std::string fConsole;
    std::unique_ptr<ScriptHost> fHost;
};

TEST_F(ScriptHostTest, MissingFoldersLoadNothingQuietly)
{
    // There is no tool, menu or utility folder under the root, so nothing loads and nothing is
    // printed.
    fHost->LoadAllScripts();
    EXPECT_EQ(fHost->CountMenuScripts(), 0);
    EXPECT_EQ(fHost->CountToolScripts(), 0);
    EXPECT_EQ(fConsole, "");
}

TEST_F(ScriptHostTest, ToolListOrderGroupsColoursShortcutsAndTheRest)
{
    MakeFolder("tool");
    // In order, the list gives Select with shortcut S; a group Draw with a colour and ToolA with
    // no shortcut; a button b; a spacer; a colour that is not numbers before ToolC; and then
    // entries for files that are missing, fail to compile, or set no ScriptName.
    Write("tool/_tool_list.txt",
          "tool select S\n"
          "GROUP Draw color 200 100 40 255 tool a none\n"
          "button b -- spacer\n"
          "color x y z w tool c c\n"
          "tool missing m\n"
          "tool broken q\n"
          "tool noname n\n");
    Write("tool/select.lua", RecordingScript("Select"));
    Write("tool/a.lua", RecordingScript("ToolA"));
    Write("tool/b.lua", RecordingScript("ToolB"));
    Write("tool/c.lua", RecordingScript("ToolC"));
    Write("tool/broken.lua", "ScriptName = 'Broken' Broken = {} function Broken:Name( return end");
    Write("tool/noname.lua", "NotTheName = 1");
    // ScriptName is set to nil and then to 'FooTool'; only the final value names the script's
    // table.
    Write("tool/Foo.LUA", "ScriptName = nil ScriptName = 'FooTool' FooTool = {}");
    // A .txt file holding a list entry: only _tool_list.txt is read as a list, so this file must
    // change nothing.
    Write("tool/notes.txt", "tool a a");
    WritePng(fFolder.Path("tool/a.png"));
    // The file names tie both images to a.lua: a.png as its icon and a_cursor.png as its cursor.
    WritePng(fFolder.Path("tool/a_cursor.png"));

    fHost->LoadAllScripts();
    struct Expected {
        const char* table;
        const char* group;
        int shortcut;
        rgb_color color;
        bool button;
        bool spacer;
    };
    // The plain colour, kept by Select (which comes before any group) and by the unlisted scripts.
    const rgb_color fill = gColors.WidgetFill;
    // ToolA's 220, 110, 44 is the listed 200, 100, 40 scaled by 1.1, and the button's 154, 77, 31
    // equals that scaled by 0.7 (44 * 0.7 = 30.8, rounded to 31). The spacer keeps the group
    // colour, ToolC's unreadable colour leaves the plain fill scaled by 1.1, and shortcut 'S'
    // comes back as 's'.
    const Expected expected[] = {
        {"Select", "", 's', fill, false, false},
        {"ToolA", "Draw", 0, {220, 110, 44, 255}, false, false},
        {"ToolB", "Draw", 0, {154, 77, 31, 255}, true, false},
        {"", "Draw", 0, {220, 110, 44, 255}, false, true},
        {"ToolC", "Draw", 'c', ScaleToolColor(fill, 1.1f), false, false},
    };
    // Five listed scripts plus FooTool from the folder scan; the three bad entries add nothing.
    ASSERT_GE(fHost->CountToolScripts(), 6) << fConsole;
    for (int i = 0; i < 5; i++) {
        const ToolScript* t = fHost->ToolScriptAt(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(t->fTableName.Text()), expected[i].table);
        EXPECT_EQ(std::string(t->fGroup.Text()), expected[i].group);
        EXPECT_EQ(t->fShortcut, expected[i].shortcut);
        EXPECT_EQ(t->fColor.r, expected[i].color.r);
        EXPECT_EQ(t->fColor.g, expected[i].color.g);
        EXPECT_EQ(t->fColor.b, expected[i].color.b);
        EXPECT_EQ(t->fColor.a, expected[i].color.a);
        EXPECT_EQ(t->fButton, expected[i].button);
        EXPECT_EQ(t->fSpacer, expected[i].spacer);
    }
    // Unlisted scripts follow in "Other" with the plain colour; Foo.LUA is
    // found by the scan (extension compared without case), select.lua is not
    // loaded twice.
    std::set<std::string> rest;
    for (int i = 5; i < fHost->CountToolScripts(); i++) {
        const ToolScript* t = fHost->ToolScriptAt(i);
        EXPECT_EQ(std::string(t->fGroup.Text()), "Other");
        EXPECT_EQ(t->fColor.r, fill.r);
        rest.insert(t->fTableName.Text());
    }
    // Of the unlisted files only FooTool loads: noname.lua and broken.lua fail again in the scan,
    // and select.lua is already loaded.
    EXPECT_EQ(rest, std::set<std::string>{"FooTool"});

    // Icon and cursor of a.lua; none for the others.
    EXPECT_TRUE(fHost->ToolScriptAt(1)->fIcon.IsValid());
    // Index 1 is ToolA, whose two images were written above; index 0, Select, has none.
    EXPECT_TRUE(fHost->ToolScriptAt(1)->fCursorImage.IsValid());
    EXPECT_NE(fHost->ToolScriptAt(1)->fCursor, nullptr);
    EXPECT_FALSE(fHost->ToolScriptAt(0)->fIcon.IsValid());
    EXPECT_EQ(fHost->ToolScriptAt(0)->fCursor, nullptr);

    // The info functions: Name and UILabel read, the others left empty.
    EXPECT_STREQ(fHost->ToolScriptAt(0)->fName.Text(), "Select name");
    EXPECT_STREQ(fHost->ToolScriptAt(0)->fUILabel.Text(), "Select label");
    // Index 5 is FooTool, which defines no UILabel, so the placeholder label stands.
    EXPECT_STREQ(fHost->ToolScriptAt(5)->fUILabel.Text(), "<No Label>");

    // The missing, broken and nameless files are reported and skipped (the
    // last two twice: as list entries and again by the folder scan).
    EXPECT_NE(fConsole.find("noname.lua: ScriptName not found [red]"), std::string::npos) << fConsole;
    EXPECT_NE(fConsole.find("broken.lua:1:"), std::string::npos) << fConsole;
    EXPECT_NE(fConsole.find("missing.lua"), std::string::npos) << fConsole;
    EXPECT_EQ(fHost->CountToolScripts(), 6);
}

TEST_F(ScriptHostTest, ListFileEndingInsideAnEntryKeepsWhatCameBefore)
{
    MakeFolder("tool");
    // The text ends after "tool b", before its shortcut. The complete ToolA entry keeps group
    // Paint, and ToolB is then loaded by the scan as an unlisted script in "Other".
    Write("tool/_tool_list.txt", "group Paint tool a a tool b");
    Write("tool/a.lua", RecordingScript("ToolA"));
    Write("tool/b.lua", RecordingScript("ToolB"));
    fHost->LoadAllScripts();
    ASSERT_EQ(fHost->CountToolScripts(), 2);
    EXPECT_STREQ(fHost->ToolScriptAt(0)->fGroup.Text(), "Paint");
    EXPECT_STREQ(fHost->ToolScriptAt(1)->fTableName.Text(), "ToolB");
    EXPECT_STREQ(fHost->ToolScriptAt(1)->fGroup.Text(), "Other");
}

TEST_F(ScriptHostTest, MenuFoldersUtilitiesAndSubmenus)
{
    MakeFolder("utility");
    MakeFolder("menu");
    MakeFolder("menu/Effects");
    MakeFolder("menu/Effects/More");
    // The utility folder is loaded before the menus, so Blur's UILabel can call SharedLabel; the
    // upper-case extension is accepted here too, and readme.txt is skipped.
    Write("utility/shared.LUA", "function SharedLabel() return 'from utility' end");
    Write("utility/readme.txt", "this is not lua");
    Write("menu/plain.lua", RecordingScript("Plain"));
    Write("menu/Effects/blur.lua",
          "ScriptName = 'Blur' Blur = {} function Blur:UILabel() return SharedLabel() end");
    // A script two folder levels down is not loaded: only Plain and Blur are counted below.
    Write("menu/Effects/More/deep.lua", RecordingScript("Deep"));
    fHost->LoadAllScripts();
    ASSERT_EQ(fHost->CountMenuScripts(), 2) << fConsole;
    for (int i = 0; i < 2; i++) {
        const MenuScript* m = fHost->MenuScriptAt(i);
        // The test does not fix the menu order, so each script is recognised by its table name;
        // the submenu is the name of the folder the script sits in, empty at the top level.
        if (m->fTableName == "Blur") {
            EXPECT_STREQ(m->fSubMenu.Text(), "Effects");
            EXPECT_STREQ(m->fUILabel.Text(), "from utility");
        } else {
            EXPECT_STREQ(m->fTableName.Text(), "Plain");
            EXPECT_STREQ(m->fSubMenu.Text(), "");
        }
    }
}

TEST_F(ScriptHostTest, CallbacksGetTheirArgumentsAndMissingOnesAreSilent)
{
    MakeFolder("tool");
    // update.lua defines TAVU:RunUpdateTable, which records the tolua types of self and of the
    // interface it is given.
    MakeFolder("utility");
    Write("utility/update.lua",
          "function TAVU:RunUpdateTable(si) CALLS = CALLS .. 'RunUpdateTable(' .. "
          "tolua.type(self) .. ',' .. tolua.type(si) .. ')' end");
    // rec appends "name(args)" to CALLS, showing userdata by their tolua type and other values by
    // tostring. The loop gives Full a recording function for each callback, each asserting that
    // self is the table itself, and IsEnabled records its call and answers false.
    const std::string record =
        "CALLS = ''\n"
        "local function rec(name, ...) local t = {} for i = 1, select('#', ...) do "
        "local v = select(i, ...) t[#t + 1] = type(v) == 'userdata' and tolua.type(v) or tostring(v) end "
        "CALLS = CALLS .. name .. '(' .. table.concat(t, ',') .. ')' end\n"
        "for _, n in ipairs({'Run', 'OnMouseDown', 'OnMouseMoved', 'OnMouseUp', 'OnKeyDown', 'DrawMe', "
        "'DoLayout', 'UpdateWidgets', 'HandleMessage'}) do Full[n] = function(self, ...) "
        "assert(self == Full) rec(n, ...) end end\n"
        "function Full:IsEnabled(si) rec('IsEnabled', si) return false end\n";
    Write("tool/full.lua", RecordingScript("Full", record));
    // Name raises an error; the error is printed and the script still loads with an empty name.
    Write("tool/bare.lua", "ScriptName = 'Bare' Bare = {} function Bare:Name() error('no name today') end");
    fHost->LoadAllScripts();
    ASSERT_EQ(fHost->CountToolScripts(), 2) << fConsole;
    ToolScript* full =
        fHost->ToolScriptAt(0)->fTableName == "Full" ? fHost->ToolScriptAt(0) : fHost->ToolScriptAt(1);
    ToolScript* bare = full == fHost->ToolScriptAt(0) ? fHost->ToolScriptAt(1) : fHost->ToolScriptAt(0);
    EXPECT_STREQ(bare->fName.Text(), ""); // the error is printed, the script still loads
    EXPECT_NE(fConsole.find("no name today"), std::string::npos) << fConsole;

    TavuDoc doc;
    doc.SetShape(320, 240);
    ScriptInterface si(&doc, nullptr);
    MouseEvent mouse;
    KeyEvent key;
    TavuView* view = reinterpret_cast<TavuView*>(&doc); // only passed through as a reference
    KW_LayoutView* layout = reinterpret_cast<KW_LayoutView*>(&doc);

    // Until the KW.GUI package registers the layout view it reaches the
    // script as nil.
    lua_State* L = fHost->State();
    // The metatable exists only once the KW.GUI package has registered KW_LayoutView, and the
    // expected text follows suit.
    luaL_getmetatable(L, "KW_LayoutView");
    const char* layoutArg = lua_istable(L, -1) ? ",KW_LayoutView" : ",nil";
    lua_pop(L, 1);

    EXPECT_FALSE(full->IsEnabled(&si));
    full->Run(&si);
    full->OnMouseDown(&si, &mouse);
    full->OnMouseMoved(&si, &mouse);
    full->OnMouseUp(&si, &mouse);
    full->OnKeyDown(&si, &key);
    full->DrawMe(&si, view);
    full->DoLayout(&si, layout);
    full->UpdateWidgets(&si);
    full->HandleMessage(&si, view, -9999);
    // One entry per call, in call order. UpdateWidgets is followed by TAVU:RunUpdateTable, whose
    // self is the TAVU table, and HandleMessage's number arrives as -9999.
    EXPECT_EQ(Global("CALLS"),
              "IsEnabled(ScriptInterface)Run(ScriptInterface)OnMouseDown(ScriptInterface,MouseEvent)"
              "OnMouseMoved(ScriptInterface,MouseEvent)OnMouseUp(ScriptInterface,MouseEvent)"
              "OnKeyDown(ScriptInterface,KeyEvent)DrawMe(ScriptInterface,TavuView)"
              "DoLayout(ScriptInterface" +
                  std::string(layoutArg) +
                  ")UpdateWidgets(ScriptInterface)"
                  "RunUpdateTable(table,ScriptInterface)HandleMessage(ScriptInterface,TavuView,-9999)");

    // The bare script has none of them: nothing happens, nothing is printed,
    // except that UpdateWidgets still runs TAVU:RunUpdateTable.
    Lua("CALLS = ''");
    fConsole.clear();
    // A script without IsEnabled counts as enabled.
    EXPECT_TRUE(bare->IsEnabled(&si));
    bare->Run(&si);
    bare->OnMouseDown(&si, &mouse);
    bare->DrawMe(&si, view);
    bare->HandleMessage(&si, view, 1);
    EXPECT_EQ(Global("CALLS"), "");
    bare->UpdateWidgets(&si);
    EXPECT_EQ(Global("CALLS"), "RunUpdateTable(table,ScriptInterface)");
    EXPECT_EQ(fConsole, "");

    // IsEnabled answers other than a boolean, and errors, leave it enabled.
    for (const char* answer : {"nil", "0", "'no'", "error('broken')", "true"}) {
        // Only a boolean false disables a script, as Full's first IsEnabled showed; "true" is the
        // control case among answers that all leave it enabled.
        Lua(std::string("function Full:IsEnabled() return ") + answer + " end");
        EXPECT_TRUE(full->IsEnabled(&si)) << answer;
    }
    // An error in a callback ends only that call and goes to the console.
    fConsole.clear();
    Lua("function Full:Run() error('run failed') end");
    full->Run(&si);
    EXPECT_NE(fConsole.find("run failed"), std::string::npos);
    EXPECT_EQ(fHost->SavedCount(), 0);
}

TEST_F(ScriptHostTest, PreferencesAreSavedBeforeAReloadAndLoadedAfterIt)
{
    MakeFolder("menu");
    MakeFolder("tool");
    // Counter.runs is reset to 0 each time the file runs. LoadPrefs copies the stored count into
    // it, and SavePrefs stores runs + 1, so each save and reload adds one.
    Write("menu/count.lua",
          "ScriptName = 'Counter' Counter = Counter or {runs = 0}\n"
          "Counter.runs = 0 LOG = (LOG or '') .. 'run;'\n"
          "function Counter:LoadPrefs(p) self.runs = p:GetInt('Counter.runs', 0) "
          "LOG = LOG .. 'load' .. self.runs .. ';' end\n"
          "function Counter:SavePrefs(p) p:SetInt('Counter.runs', self.runs + 1) "
          "LOG = LOG .. 'save;' end\n");
    Write("tool/_tool_list.txt", "spacer");
    fHost->LoadAllScripts();
    // On the first load the file runs, then LoadPrefs finds nothing and reads the default 0.
    EXPECT_EQ(Global("LOG"), "run;load0;");
    fHost->LoadAllScripts();
    // A second LoadAllScripts saves first (writing 0 + 1), reruns the file, then loads 1; LOG
    // keeps its earlier text because the same interpreter keeps its globals.
    EXPECT_EQ(Global("LOG"), "run;load0;save;run;load1;");
    fHost->UnloadAllScripts();
    // Unloading saves once more: runs is 1, so 2 is stored.
    EXPECT_EQ(ScriptPrefs(&fSettings).GetInt("Counter.runs", -1), 2);

    // A new host over the same settings reads them back.
    fHost = std::make_unique<ScriptHost>(&fSettings);
    // The new host starts with an empty LOG and finds 2 in the shared settings.
    fHost->SetScriptRoot(KW_Path(fFolder.Path().c_str()));
    fHost->LoadAllScripts();
    EXPECT_EQ(Global("LOG"), "run;load2;");
}

// --- The script interface --------------------------------------------------------------

class ScriptInterfaceTest : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        // In a 640 x 480 document, PixelToDoc(240) is 0.5, so one document unit is 480 pixels.
        fDoc.SetShape(640, 480);
    }
    // Runs body with the global si bound to the interface.
    void With(ScriptInterface& si, const std::string& body)
    {
        // The body becomes a global function __Body(si), called through the host with the
        // interface pushed as ScriptInterface userdata; a failed ASSERT here ends only With.
        Lua("function __Body(si) " + body + " end");
        ASSERT_EQ(fHost->BeginGlobalCall("__Body"), 0);
        fHost->PushObject(&si, "ScriptInterface");
        fHost->Call();
    }
    MeshLayer* AddVector(const char* name)
    {
        auto* layer = new MeshLayer();
        layer->SetName(name);
        fDoc.AddLayer(layer);
        return layer;
    }
    TavuDoc fDoc;
};

TEST_F(ScriptInterfaceTest, GridSizeAndSnapping)
{
    ScriptInterface si(&fDoc, nullptr);
    With(si,
         "local v = KW.Vector2:new_local() v.x = 0.13 v.y = -0.13 si:SnapToGrid(v) A = v.x B = v.y "
         "v.x = 0.03 v.y = 0.05 si:SnapToGrid(v) C = v.x D = v.y G = si.gridSize "
         "P = si:PixelToDoc(240) Q = si:DocToPixel(0.5)");
    EXPECT_EQ(fConsole, "");
    // The grid step is 20 / 240 = 1/12, and snapping goes to the nearest step: 0.13 * 12 = 1.56
    // becomes 2 (0.16667), 0.03 * 12 = 0.36 becomes 0, and 0.05 * 12 = 0.6 becomes 1 (0.08333).
    const std::pair<const char*, double> cases[] = {{"G", 20.0 / 240}, {"A", 0.16667}, {"B", -0.16667},
                                                    {"C", 0.0},        {"D", 0.08333}, {"P", 0.5},
                                                    {"Q", 240.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(std::stod(Global(c.first)), c.second, 1e-4) << c.first;
    EXPECT_FALSE(si.fGridOn); // the grid is off at start-up
}

TEST_F(ScriptInterfaceTest, CountsAreCachedAndFollowTheLayerKind)
{
    MeshLayer* vector = AddVector("Shape");
    vector->Mesh()->AddLonePoint(KW_Vector2(0, 0), 0);
    vector->Mesh()->AppendPoint(KW_Vector2(1, 0), 0);
    vector->Mesh()->GetPoint(0)->fSelected = true;
    vector->Mesh()->GetPoint(1)->fSelected = false;
    fDoc.SetCurrentLayer(vector);
    ScriptInterface si(&fDoc, nullptr);
    // Two points on one curve give one edge, with only the first point selected; a vector layer
    // has no bones.
    EXPECT_EQ(si.CountPoints(), 2);
    EXPECT_EQ(si.CountSelectedPoints(), 1);
    EXPECT_EQ(si.CountCurves(), 1);
    EXPECT_EQ(si.CountEdges(), 1);
    EXPECT_EQ(si.CountBones(), 0);
    vector->Mesh()->AppendPoint(KW_Vector2(2, 0), 0);
    EXPECT_EQ(si.CountPoints(), 2); // cached for the object's life
    // A new interface reads the mesh afresh and sees the third point.
    EXPECT_EQ(ScriptInterface(&fDoc, nullptr).CountPoints(), 3);

    auto* bones = new BoneLayer();
    fDoc.AddLayer(bones);
    // Two bones, the second one selected; on a bone layer the mesh counts are zero and Mesh() is
    // null.
    bones->Skeleton()->AddBone(0);
    bones->Skeleton()->AddBone(0)->fSelected = true;
    fDoc.SetCurrentLayer(bones);
    ScriptInterface onBones(&fDoc, nullptr);
    EXPECT_EQ(onBones.CountPoints(), 0);
    EXPECT_EQ(onBones.CountBones(), 2);
    EXPECT_EQ(onBones.CountSelectedBones(), 1);
    EXPECT_EQ(onBones.Mesh(), nullptr);
    EXPECT_NE(onBones.Skeleton(), nullptr);
}

TEST_F(ScriptInterfaceTest, LayersMadeCopiedAndMovedByScript)
{
    AddVector("Layer 1");
    AddVector("Layer 2");
    AddVector("Layer 3");
    fDoc.SetCurrentLayer(nullptr);
    ScriptInterface si(&fDoc, nullptr);
    // With no current layer, CreateNewLayer names the layer "Layer 4" after the three existing
    // ones, puts it at index 0, makes it current, and adds no undo step.
    With(si, "local l = si:CreateNewLayer(1) NEW = l:Name() SAME = tostring(si.layer == l)");
    EXPECT_EQ(Global("NEW"), "Layer 4");
    EXPECT_EQ(fDoc.Layer(0)->Name(), std::string("Layer 4"));
    EXPECT_EQ(fDoc.CurrentLayer(), fDoc.Layer(0));
    EXPECT_FALSE(fDoc.CanUndo());

    // Inside a group of two children: named after the group's count, put
    // right after the current layer.
    auto* group = new GroupLayer();
    group->SetName("Group");
    fDoc.AddLayer(group);
    auto* g1 = new MeshLayer();
    auto* g2 = new MeshLayer();
    group->AddLayer(g1);
    group->AddLayer(g2);
    fDoc.SetCurrentLayer(g1);
    ScriptInterface inGroup(&fDoc, nullptr);
    // Inside a group of two, the name counts the group's children (two, so "Layer 3"), and the
    // layer goes right after g1, at index 1.
    TavuLayer* made = inGroup.CreateNewLayer(1);
    EXPECT_STREQ(made->Name(), "Layer 3");
    EXPECT_EQ(group->LayerID(made), 1);

    // Duplicate names.
    const std::pair<const char*, const char*> names[] = {
        {"Layer 3", "Layer 4"}, {"Arm", "Arm 2"}, {"Left Arm", "Left Arm 2"}, {"Take 9x", "Take 10"}};
    // Pairs of original and expected copy name, such as "Arm" getting " 2" and "Layer 3" becoming
    // "Layer 4"; each copy lands at the original's index plus one and becomes the interface's
    // layer.
    for (const auto& n : names) {
        MeshLayer* original = AddVector(n.first);
        ScriptInterface dup(&fDoc, nullptr);
        TavuLayer* copy = dup.DuplicateLayer(original);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->Name(), n.second);
        EXPECT_EQ(fDoc.LayerID(copy), fDoc.LayerID(original) + 1);
        EXPECT_EQ(dup.fLayer, copy);
    }
    EXPECT_EQ(si.DuplicateLayer(nullptr), nullptr);

    // A group never goes into itself or its descendants.
    auto* inner = new GroupLayer();
    group->AddLayer(inner);
    const int children = group->CountLayers();
    // Placing a group into itself, or into its own inner group, changes nothing.
    si.PlaceLayerInGroup(group, group, true);
    si.PlaceLayerInGroup(group, inner, true);
    EXPECT_EQ(group->CountLayers(), children);
    EXPECT_EQ(inner->Parent(), group);
    // A top-level layer into the group, at the bottom.
    TavuLayer* top = fDoc.Layer(1);
    // Index 1 at the top level; false puts the layer at the group's index 0, and once it is in the
    // group its top-level LayerID is -1.
    si.PlaceLayerInGroup(top, group, false);
    EXPECT_EQ(group->Layer(0), top);
    EXPECT_EQ(fDoc.LayerID(top), -1);

    // Behind nothing: the bottom layer stays where it is.
    TavuLayer* bottom = fDoc.Layer(0);
    const int count = fDoc.CountLayers();
    // Placing a layer behind no layer sends it to index 0 at the top level, where the bottom layer
    // already is.
    si.PlaceLayerBehindAnother(bottom, nullptr);
    EXPECT_EQ(fDoc.Layer(0), bottom);
    EXPECT_EQ(fDoc.CountLayers(), count);
    si.PlaceLayerBehindAnother(g2, nullptr); // out of the group, to the bottom
    EXPECT_EQ(fDoc.Layer(0), g2);
    EXPECT_EQ(g2->Parent(), nullptr);
    si.PlaceLayerBehindAnother(group, inner); // inside itself: nothing
    EXPECT_EQ(inner->Parent(), group);
}

TEST_F(ScriptInterfaceTest, CastsAndSoundWithoutAFile)
{
    auto* group = new GroupLayer();
    fDoc.AddLayer(group);
    MeshLayer* vector = AddVector("V");
    ScriptInterface si(&fDoc, nullptr);
    // Each cast returns the layer only when it is of that kind, and null for another kind or for
    // null input.
    EXPECT_EQ(si.LayerAsGroup(group), group);
    EXPECT_EQ(si.LayerAsGroup(vector), nullptr);
    EXPECT_EQ(si.LayerAsSwitch(group), nullptr);
    EXPECT_EQ(si.LayerAsImage(nullptr), nullptr);
    // A missing sound file and a null path both give 0, as does the amplitude when nothing has
    // been extracted.
    EXPECT_EQ(si.BeginAudioExtraction(fFolder.Path("missing.wav").c_str()), 0.0f);
    EXPECT_EQ(si.GetAudioMaxAmplitude(0, 1), 0.0f);
    EXPECT_EQ(si.BeginAudioExtraction(nullptr), 0.0f);
    With(si, "N = si:NoiseVector(KW.Vector3:new_local(), 1, 1) T = tolua.type(N)");
    EXPECT_EQ(Global("T"), "KW_Vector3");
}

// A closed square (four segments) on the current vector layer; the first
// `selected` points are selected.
T_Mesh* SquareMesh(MeshLayer* layer, int selected)
{
    // AddLonePoint starts the curve and each AppendPoint adds a point and a segment; closing the
    // curve adds the fourth segment.
    T_Mesh* mesh = layer->Mesh();
    mesh->AddLonePoint(KW_Vector2(0, 0), 0);
    mesh->AppendPoint(KW_Vector2(1, 0), 0);
    mesh->AppendPoint(KW_Vector2(1, 1), 0);
    mesh->AppendPoint(KW_Vector2(0, 1), 0);
    mesh->GetCurve(0)->fClosed = true;
    for (int i = 0; i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = i < selected;
    return mesh;
}

// The shape question is set as a plain function, so its answer is kept in this global; true stands
// for keeping the older shape.
bool gKeepOlder = true;
bool AnswerKeepOlder()
{
    return gKeepOlder;
}

TEST_F(ScriptInterfaceTest, ShapesFromSelectedEdges)
{
    ScriptShapeQuestion previous = SetScriptShapeQuestion(AnswerKeepOlder);
    MeshLayer* layer = AddVector("Shapes");
    fDoc.SetCurrentLayer(layer);
    // Points 0 to 2 are selected, giving two edges that do not close, so CreateShape(true) gives
    // -1 and makes no shape.
    T_Mesh* mesh = SquareMesh(layer, 3); // two selected edges
    ScriptInterface si(&fDoc, nullptr);
    EXPECT_EQ(si.CreateShape(true), -1);
    EXPECT_EQ(mesh->GetNumShapes(), 0);
    mesh->GetPoint(2)->fSelected = false; // one edge
    // With one edge, shape 0 is made, and with false it neither allows nor has a fill.
    EXPECT_EQ(si.CreateShape(false), 0);
    EXPECT_FALSE(mesh->GetShape(0)->fFillAllowed);
    EXPECT_FALSE(mesh->GetShape(0)->fHasFill);

    for (int i = 0; i < 4; i++)
        mesh->GetPoint(i)->fSelected = true;
    // All four points close the square; at frame 10 the fill colour gets two keys, transparent at
    // frame 0 and opaque at frame 10.
    EXPECT_EQ(si.CreateShape(true, 10), 1);
    T_Shape* shape = mesh->GetShape(1);
    EXPECT_TRUE(shape->fFillAllowed);
    EXPECT_EQ(shape->GetNumEdges(), 4);
    EXPECT_EQ(shape->fMyStyle.fFillCol.CountKeys(), 2);
    EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(0).AsColorStruct().a, 0);
    EXPECT_EQ(shape->fMyStyle.fFillCol.GetValue(10).AsColorStruct().a, 255);

    // The same edges again: "Yes" keeps and selects the older shape, "No"
    // adds another.
    gKeepOlder = true;
    // The question answers keep, so the existing shape's index 1 comes back, that shape is
    // selected, and no shape is added.
    EXPECT_EQ(si.CreateShape(true, 0), 1);
    EXPECT_TRUE(mesh->GetShape(1)->fSelected);
    EXPECT_EQ(mesh->GetNumShapes(), 2);
    gKeepOlder = false;
    // Answered no, a third shape is made at index 2; made at frame 0, it has one fill key.
    EXPECT_EQ(si.CreateShape(true, 0), 2);
    EXPECT_EQ(mesh->GetShape(2)->fMyStyle.fFillCol.CountKeys(), 1);
    SetScriptShapeQuestion(previous);
}

TEST_F(ScriptInterfaceTest, PointKeysOfTheSelectedPointsOnly)
{
    MeshLayer* layer = AddVector("Keys");
    fDoc.SetCurrentLayer(layer);
    T_Mesh* mesh = SquareMesh(layer, 1);
    mesh->GetPoint(0)->fPos = KW_Vector2(0.25f, -0.5f);
    ScriptInterface si(&fDoc, nullptr);
    // Only point 0 is selected; it gets a key at frame 6 holding its current fPos beside its
    // existing key, while point 1 keeps its single key.
    si.AddPointKeyframe(6);
    EXPECT_EQ(mesh->GetPoint(0)->fAnimPos.CountKeys(), 2);
    EXPECT_EQ(mesh->GetPoint(0)->fAnimPos.GetValue(6).x, 0.25f);
    EXPECT_EQ(mesh->GetPoint(0)->fAnimPos.GetValue(6).y, -0.5f);
    EXPECT_EQ(mesh->GetPoint(1)->fAnimPos.CountKeys(), 1);

    auto* group = new GroupLayer();
    fDoc.AddLayer(group);
    fDoc.SetCurrentLayer(group);
    ScriptInterface onGroup(&fDoc, nullptr);
    onGroup.AddPointKeyframe(6); // not a vector layer: nothing
    // On a group layer CreateShape makes nothing and gives -1.
    EXPECT_EQ(onGroup.CreateShape(true), -1);
}

// --- Layer scripts -------------------------------------------------------------------

class LayerScriptTest : public ScriptSessionFixture<CapturingServices> {
protected:
    // A document with one vector layer running the script file.
    std::unique_ptr<TavuDoc> ScriptedDoc(const std::string& script)
    {
        // Every call writes the same layer.lua, so a new script replaces the previous call's file.
        const std::string path = fFolder.Path("layer.lua");
        WriteFile(path, script);
        auto doc = std::make_unique<TavuDoc>();
        doc->SetShape(64, 48);
        auto* layer = new MeshLayer();
        layer->SetName("Moved");
        // The layer refers to the script file by path; the document takes ownership of the layer.
        layer->SetLayerScript(path.c_str());
        doc->AddLayer(layer);
        return doc;
    }
};

// Sets the layer's x translation to frame / 10 whenever the frame changes: frame 5 gives 0.5 and
// frame 12 gives 1.2.
const char* const kMoveByFrame =
    "function LayerScript(si) local v = si.layer.fTranslation.value v.x = si.frame / 10 "
    "si.layer.fTranslation.value = v end\n";

TEST_F(LayerScriptTest, StartUpInstallsTheHostAndTheWindowsLists)
{
    ASSERT_NE(KW_GetServices().ScriptHost(), nullptr);
    // Start-up hands the session host's LayerScripts to the services, and GetScriptHost gives the
    // session's host.
    EXPECT_EQ(KW_GetServices().ScriptHost(), fSession->Host().LayerScripts());
    EXPECT_EQ(GetScriptHost(), &fSession->Host());

    mkdir(fFolder.Path("tool").c_str(), 0700);
    mkdir(fFolder.Path("menu").c_str(), 0700);
    // Group G holds button b with shortcut B, followed by a spacer; b is enabled only while the
    // document has a layer.
    WriteFile(fFolder.Path("tool/_tool_list.txt"), "group G button b B spacer");
    WriteFile(fFolder.Path("tool/b.lua"),
              "ScriptName = 'B' B = {} function B:UILabel() return 'Bee' end "
              "function B:Name() return 'Bee tool' end "
              "function B:IsEnabled(si) return si.document:CountLayers() > 0 end");
    WriteFile(fFolder.Path("menu/m.lua"), "ScriptName = 'M' M = {} function M:Name() return 'Em' end");
    // Points the running session at the test folder before loading.
    fSession->Host().SetScriptRoot(KW_Path(fFolder.Path().c_str()));
    fSession->LoadAllScripts();

    ToolScriptList& tools = GetToolScriptList();
    ASSERT_EQ(tools.CountTools(), 2);
    EXPECT_STREQ(tools.Tool(0)->label.Text(), "Bee");
    EXPECT_EQ(tools.Tool(0)->shortcut, 'b');
    EXPECT_TRUE(tools.Tool(0)->button);
    EXPECT_TRUE(tools.Tool(1)->spacer);
    TavuDoc empty;
    // An empty document has no layers, so b's IsEnabled answers false.
    EXPECT_FALSE(tools.IsEnabled(0, &empty));

    // The installed-scripts listing reports the Name texts, not the labels, together with the
    // group.
    const std::vector<ScriptListing> listedTools = GetInstalledScripts().ToolScripts();
    const std::vector<ScriptListing> listedMenus = GetInstalledScripts().MenuScripts();
    ASSERT_EQ(listedTools.size(), 2u);
    EXPECT_STREQ(listedTools[0].name.Text(), "Bee tool");
    EXPECT_STREQ(listedTools[0].group.Text(), "G");
    ASSERT_EQ(listedMenus.size(), 1u);
    EXPECT_STREQ(listedMenus[0].name.Text(), "Em");

    // A reload rebuilds the palette's view.
    WriteFile(fFolder.Path("tool/_tool_list.txt"), "button b B");
    // The same tools reference now holds one tool, because a reload replaces its content.
    fSession->LoadAllScripts();
    EXPECT_EQ(tools.CountTools(), 1);
}

TEST_F(LayerScriptTest, LayerScriptsMoveTheirLayerByFrame)
{
    std::unique_ptr<TavuDoc> doc = ScriptedDoc(kMoveByFrame);
    doc->SetCurrentFrame(5);
    EXPECT_NEAR(doc->Layer(0)->fTranslation.value.x, 0.5f, 1e-6);
    doc->SetCurrentFrame(12);
    EXPECT_NEAR(doc->Layer(0)->fTranslation.value.x, 1.2f, 1e-6);
    EXPECT_EQ(fConsole, "");
}

TEST_F(LayerScriptTest, HostileLayerScriptsAreStoppedAndTheirAllowedWorkHappens)
{
    const std::string marker = fFolder.Path("written");
    struct Case {
        const char* name;
        std::string script;
    };
    // Each case first runs the frame move and then tries one refused action: running a command,
    // opening a pipe, loading a C library, writing a file, or looping forever.
    const Case cases[] = {
        {"os.execute", std::string(kMoveByFrame) +
                           "local move = LayerScript function LayerScript(si) move(si) os.execute('touch " +
                           marker + "') end"},
        {"io.popen", std::string(kMoveByFrame) +
                         "local move = LayerScript function LayerScript(si) move(si) "
                         "io.popen('touch " +
                         marker + "') end"},
        {"loadlib", std::string(kMoveByFrame) + "local move = LayerScript function LayerScript(si) move(si) "
                                                "package.loadlib('libc.so.6', 'system') end"},
        {"file write", std::string(kMoveByFrame) +
                           "local move = LayerScript function LayerScript(si) "
                           "move(si) io.open('" +
                           marker + "', 'w') end"},
        {"endless loop", std::string(kMoveByFrame) + "local move = LayerScript function LayerScript(si) "
                                                     "move(si) while true do end end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = ScriptedDoc(c.script);
        doc->SetCurrentFrame(7);
        // An x of 0.7 at frame 7 shows that the move made before the refusal still took effect;
        // the marker file must not exist afterwards.
        EXPECT_NEAR(doc->Layer(0)->fTranslation.value.x, 0.7f, 1e-6);
        EXPECT_NE(fConsole, "") << "the refusal is reported";
        EXPECT_FALSE(std::ifstream(marker).good());
    }
}

TEST_F(LayerScriptTest, CommandLineRenderRunsLayerScriptsAndReportsRefusalsOnStandardError)
{
    // Without a sink, start-up sends the console to standard error; the session is restarted so
    // that it starts under that condition.
    KW_SetConsoleSink(nullptr); // as under "tavu -r": no display, so standard error
    fSession.reset();
    fSession = StartScripting(&fSettings);

    // The render writes a PNG, so the codecs must be registered.
    if (CountImageWriters() == 0)
        InitImageCodecs();
    // The script prints its frame and then calls os.execute, which is refused.
    std::unique_ptr<TavuDoc> doc =
        ScriptedDoc("function LayerScript(si) print('layer script at ' .. si.frame) os.execute('true') end");
    const std::string path = fFolder.Path("scripted.tavu");
    doc->SetPath(path.c_str());
    // The document is saved and then rendered back from the file, frame 3 only.
    ASSERT_EQ(doc->Save(nullptr), 0);

    CommandLineRenderOptions options;
    options.inputPath = path.c_str();
    options.outputPath = fFolder.Path("frame.png").c_str();
    options.format = PngWriterIndex;
    options.startFrame = 3;
    options.endFrame = 3;
    KW_FileStream input;
    ASSERT_EQ(input.Open(path.c_str(), true), 0);
    FILE* printed = tmpfile();
    ASSERT_NE(printed, nullptr);
    // Standard error is captured around the render; it must hold both the printed line and the
    // refusal, which mentions os.
    testing::internal::CaptureStderr();
    const int status = RenderDocumentFromCommandLine(options, &input, printed);
    const std::string errors = testing::internal::GetCapturedStderr();
    fclose(printed);
    EXPECT_EQ(status, 0);
    EXPECT_NE(errors.find("layer script at 3"), std::string::npos) << errors;
    EXPECT_NE(errors.find("os"), std::string::npos) << errors;
}

} // namespace
