// The commands of the main window and its pane, in the real window with its
// real tool windows and scripts: keys typed through the X server (Space and
// playback, tool shortcuts, Ctrl+F5), copying and pasting points, the File,
// Import, Export, Window and Help commands with the file dialogs' replies.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/genericprogress.h"
#include "app/mainlayer.h"
#include "app/panels/defaultstyleshape.h"
#include "app/panels/layerview.h"
#include "app/panels/layerwnd.h"
#include "app/panels/toolwnd.h"
#include "app/scriptstartup.h"
#include "app/tavu.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "tests/app_display/file_selection_typer.h"
#include "tests/test_support/files.h"
#include "tests/test_support/font_folder.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_menu.h"
#include "ui/kw_menubar.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_scrollview.h"
#include "ui/kw_textfield.h"

using namespace kwtest;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

namespace {

// Three tools: the point mover (which works on frame 0 and deletes the
// selected points on Delete), another tool, and a button script.
const char* const kToolList = "tool translate t\ntool other o\nbutton stamp s\n";
const char* const kTranslateScript =
    "ScriptName = 'KW_TranslatePoints'\n"
    "KW_TranslatePoints = {}\n"
    "function KW_TranslatePoints:Name() return 'Translate' end\n"
    "function KW_TranslatePoints:OnKeyDown(si, event)\n"
    "  keys = (keys or '') .. event.keyCode .. ' '\n"
    "  if event.keyCode == -5 then\n"
    "    local mesh = si:Mesh()\n"
    "    for i = mesh:CountPoints() - 1, 0, -1 do\n"
    "      if mesh:Point(i).fSelected then mesh:DeletePoint(i) end\n"
    "    end\n"
    "  end\n"
    "end\n";
const char* const kOtherScript = "ScriptName = 'Other'\nOther = {}\n";
const char* const kStampScript =
    "ScriptName = 'Stamp'\nStamp = {}\nfunction Stamp:Run(si) stamped = (stamped or 0) + 1 end\n";

enum {
    kTranslate = 0,
    kOther = 1,
    kStamp = 2
};

KW_Message* WithPath(KW_Message* message, const std::string& path)
{
    message->AddString("path", path.c_str());
    return message;
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        ASSERT_TRUE(fFolder.Ok());
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        if (CountImageWriters() == 0)
            InitImageCodecs();
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        DefaultStyleShape = nullptr;
        mkdir(fFolder.Path("scripts").c_str(), 0700);
        mkdir(fFolder.Path("scripts/tool").c_str(), 0700);
        WriteWholeFile(fFolder.Path("scripts/tool/_tool_list.txt"), kToolList);
        WriteWholeFile(fFolder.Path("scripts/tool/translate.lua"), kTranslateScript);
        WriteWholeFile(fFolder.Path("scripts/tool/other.lua"), kOtherScript);
        WriteWholeFile(fFolder.Path("scripts/tool/stamp.lua"), kStampScript);
        fSession = StartScripting(&fSettings);
        fSession->Host().SetScriptRoot(KW_Path(fFolder.Path("scripts").c_str()));
        fSavedFolder = KW_CurrentFolder();
        KW_CurrentFolder() = fFolder.Path().c_str();
    }
    void TearDown() override
    {
        if (KW_Wnd::IsLive(fWindow)) {
            if (fWindow->Document() != nullptr)
                fWindow->Document()->SetPath(""); // nothing to ask about
            fWindow->Close();
        }
        Pump(20);
        fSession.reset();
        KW_CurrentFolder() = fSavedFolder;
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        DefaultStyleShape = nullptr;
    }

    // The main window with its own parts, on a new document.
    void Open()
    {
        fWindow = new TavuWnd(nullptr);
        ASSERT_TRUE(
            PumpUntil([&] { return fWindow->MainPane() != nullptr && fWindow->Document() != nullptr; }));
        Pump(50);
    }
    MainLayer* Pane() const { return fWindow->MainPane(); }
    TavuDoc* Doc() const { return fWindow->Document(); }
    MeshLayer* Layer() const { return static_cast<MeshLayer*>(Doc()->CurrentLayer()); }
    T_Mesh* Mesh() const { return Layer()->Mesh(); }
    ScriptHost& Host() { return fSession->Host(); }
    std::string Global(const char* name)
    {
        KW_String text;
        return Host().GetGlobalString(name, text) == 0 ? text.Text() : "";
    }

    // Keys typed on the keyboard into the main window (xdotool key names).
    void Type(const std::vector<std::string>& keys)
    {
        GtkWidget* top = GTK_WIDGET(fWindow->GtkWindow());
        gdk_window_raise(top->window);
        gdk_window_focus(top->window, GDK_CURRENT_TIME);
        gdk_flush();
        Pump(50);
        std::vector<std::string> args = {"xdotool", "key", "--delay", "30"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_TRUE(RunWithLoop(args));
        Pump(50);
    }
    void Post(int code) { fWindow->MainPane()->PostMessage(code); }
    void PostWithPath(int code, const std::string& path)
    {
        KW_Message message(code);
        fWindow->MainPane()->DispatchMessage(WithPath(&message, path));
    }
    int CountLayers() const { return Doc()->CountLayers(); }

    test_support::TempFolder fFolder{"tavu_commands"};
    std::unique_ptr<DisplayLock> fDisplayLock;
    KW_Message fSettings;
    std::unique_ptr<ScriptSession> fSession;
    KW_Path fSavedFolder;
    TavuWnd* fWindow = nullptr;
};

// A curve of three points: the first two selected (and so the segment
// between them), the first bound to bone 0; and a separate selected point
// group.
void ThreePointCurve(T_Mesh* mesh)
{
    mesh->AddLonePoint(KW_Vector2(0.0f, 0.0f), 0);
    mesh->AppendPoint(KW_Vector2(1.0f, 0.0f), 0);
    mesh->AppendPoint(KW_Vector2(1.0f, 1.0f), 0);
    mesh->SelectNone();
    mesh->GetPoint(0)->fSelected = true;
    mesh->GetPoint(1)->fSelected = true;
    mesh->GetPoint(0)->fParent = 0;
    mesh->GetPoint(1)->fParent = -1;
    mesh->GetPoint(2)->fParent = -1;
}

// The clipboard's block read into an empty mesh.
std::unique_ptr<T_Mesh> ClipboardMesh(MainLayer* pane)
{
    auto mesh = std::make_unique<T_Mesh>();
    KW_MemStream* clipboard = pane->PointClipboard();
    if (clipboard == nullptr || !clipboard->IsOpen())
        return nullptr;
    clipboard->Rewind();
    mesh->Read(clipboard);
    return mesh;
}

// The first text field among the view's descendants.
KW_TextControl* FirstTextField(KW_View* view)
{
    for (int i = 0; i < view->CountChildren(); i++) {
        if (auto* field = dynamic_cast<KW_TextControl*>(view->ChildAt(i)))
            return field;
        if (KW_TextControl* field = FirstTextField(view->ChildAt(i)))
            return field;
    }
    return nullptr;
}

KW_TextControl* FirstTextField(KW_Layer* layer)
{
    for (int i = 0; i < layer->CountViews(); i++) {
        if (KW_TextControl* field = FirstTextField(layer->ViewAt(i)))
            return field;
    }
    return nullptr;
}

// The labels of a menu's items, in order; submenus by their titles.
std::vector<std::string> ItemLabels(KW_Menu* menu)
{
    std::vector<std::string> labels;
    for (int i = 0; menu != nullptr && i < menu->CountItems(); i++)
        labels.push_back(menu->ItemLabelAt(i));
    return labels;
}

} // namespace

// --- Keys -----------------------------------------------------------------------------------------

TEST_F(CommandsTest, SpacePlaysUnlessAFrameZeroToolWorksOnFrameZero)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Open();
    ASSERT_EQ(3, Host().CountToolScripts());

    // The point mover at frame 0: no playback.
    fWindow->PostMessage(3500 + kTranslate);
    ASSERT_EQ(Host().ToolScriptAt(kTranslate), Pane()->Tool());
    Type({"space"});
    EXPECT_FALSE(Pane()->IsPlaying());

    // Another tool at frame 0 neither; at frame 3 it plays.
    fWindow->PostMessage(3500 + kOther);
    Type({"space"});
    EXPECT_FALSE(Pane()->IsPlaying());
    Doc()->SetCurrentFrame(3);
    Type({"space"});
    EXPECT_TRUE(Pane()->IsPlaying());
    // Space while playing only stops.
    Type({"space"});
    EXPECT_FALSE(Pane()->IsPlaying());

    // With no tool, Space plays at frame 0.
    Doc()->SetCurrentFrame(0);
    Pane()->SetTool(nullptr);
    Type({"space"});
    EXPECT_TRUE(Pane()->IsPlaying());
    // Any key stops playback first.
    Type({"Return"});
    EXPECT_FALSE(Pane()->IsPlaying());
}

TEST_F(CommandsTest, ShortcutsSelectToolsRunButtonsAndCtrlF5ReloadsWithNoTool)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Open();
    ASSERT_NE(nullptr, fWindow->ToolWindowOf(ToolWindow::Tools));

    // A tool's shortcut selects it through the palette and the main window.
    Type({"t"});
    EXPECT_EQ(Host().ToolScriptAt(kTranslate), Pane()->Tool());
    EXPECT_EQ(Host().ToolScriptAt(kTranslate), fWindow->CurrentTool());
    EXPECT_STREQ("KW_TranslatePoints", Doc()->CurrentToolName());
    // A button's shortcut runs it and keeps the tool.
    Type({"s", "S"});
    EXPECT_EQ("2", Global("stamped"));
    EXPECT_EQ(Host().ToolScriptAt(kTranslate), Pane()->Tool());
    // With Alt a letter is no tool shortcut.
    Type({"alt+o"});
    EXPECT_EQ(Host().ToolScriptAt(kTranslate), Pane()->Tool());

    // Ctrl+F5: the scripts load again and the palette is built anew. It
    // makes its first usable tool current, a tool of the new load; the
    // window forgets the tool of the old one.
    const int generation = Host().Generation();
    gPrefs.QualityFlags |= kQualityBrushes;
    Type({"ctrl+F5"});
    EXPECT_GT(Host().Generation(), generation);
    EXPECT_EQ(0, gPrefs.QualityFlags & kQualityBrushes);
    EXPECT_NE(nullptr, fWindow->ToolWindowOf(ToolWindow::Tools));
    EXPECT_EQ(Host().ToolScriptAt(kTranslate), Pane()->Tool());
    EXPECT_EQ(Pane()->Tool(), fWindow->CurrentTool());
    // Without a document no tool is usable: none is current afterwards.
    fWindow->PostMessage(3112);
    Type({"ctrl+F5"});
    EXPECT_GT(Host().Generation(), generation + 1);
    EXPECT_EQ(nullptr, Pane()->Tool());
    EXPECT_EQ(nullptr, fWindow->CurrentTool());
    EXPECT_NE(nullptr, fWindow->ToolWindowOf(ToolWindow::Tools));
    // A new document does not bring back a tool of the old scripts.
    fWindow->PostMessage(3110);
    EXPECT_TRUE(Pane()->Tool() == nullptr || Pane()->Tool() == Host().ToolScriptAt(kTranslate));
    // Without Ctrl, F5 does nothing.
    KW_Wnd* palette = fWindow->ToolWindowOf(ToolWindow::Tools);
    const int now = Host().Generation();
    Type({"F5"});
    EXPECT_EQ(now, Host().Generation());
    EXPECT_EQ(palette, fWindow->ToolWindowOf(ToolWindow::Tools));
}

TEST_F(CommandsTest, TheKeysOfTheirOwnMeaningReachTheirCommands)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Open();
    ThreePointCurve(Mesh());

    // Return selects none; Tab with no modifier the connected points;
    // Shift+Tab nothing.
    Type({"Return"});
    EXPECT_FALSE(Mesh()->GetPoint(0)->fSelected || Mesh()->GetPoint(1)->fSelected);
    Mesh()->GetPoint(2)->fSelected = true;
    Type({"shift+Tab"});
    EXPECT_FALSE(Mesh()->GetPoint(0)->fSelected);
    Type({"Tab"});
    EXPECT_TRUE(Mesh()->GetPoint(0)->fSelected && Mesh()->GetPoint(1)->fSelected);
    // The Ctrl shortcuts of the menus: Ctrl+I selects the inverse.
    Type({"ctrl+i"});
    EXPECT_FALSE(Mesh()->GetPoint(0)->fSelected || Mesh()->GetPoint(2)->fSelected);
}

// --- Points -------------------------------------------------------------------------------------

TEST_F(CommandsTest, CopyTakesTheSelectionWithoutBonesAndPasteAddsCopies)
{
    Open();
    ThreePointCurve(Mesh());
    EXPECT_EQ(nullptr, Pane()->PointClipboard());

    Post(3133); // Copy
    std::unique_ptr<T_Mesh> copied = ClipboardMesh(Pane());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(2, copied->GetNumPoints());
    ASSERT_EQ(1, copied->GetNumCurves());
    EXPECT_EQ(1, copied->GetCurve(0)->GetNumSegments());
    for (int i = 0; i < copied->GetNumPoints(); i++)
        EXPECT_EQ(-1, copied->GetPoint(i)->fParent);
    EXPECT_EQ(3, Mesh()->GetNumPoints()); // the layer keeps its points
    EXPECT_EQ(0, Mesh()->GetPoint(0)->fParent);

    // Each paste adds the two points, selected alone, with the point mover.
    Doc()->SetDirty();
    Post(3134);
    ASSERT_EQ(5, Mesh()->GetNumPoints());
    Post(3134);
    ASSERT_EQ(7, Mesh()->GetNumPoints());
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(i >= 5, Mesh()->GetPoint(i)->fSelected) << i;
    EXPECT_EQ(Host().ToolScriptAt(kTranslate), Pane()->Tool());
    EXPECT_TRUE(Doc()->CanUndo());

    // A selection without points leaves the clipboard as it was.
    Post(3137);
    Post(3133);
    copied = ClipboardMesh(Pane());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(2, copied->GetNumPoints());
}

TEST_F(CommandsTest, CutCopiesAndLeavesTheDeletionToTheTool)
{
    Open();
    ASSERT_NE(nullptr, Pane()->CurrentCanvas());
    ThreePointCurve(Mesh());
    // The point mover deletes the selection on Delete.
    fWindow->PostMessage(3500 + kTranslate);
    Post(3132);
    std::unique_ptr<T_Mesh> copied = ClipboardMesh(Pane());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(2, copied->GetNumPoints());
    EXPECT_EQ("-5 ", Global("keys"));
    // (Deleting a curve's points may take the curve's last point along.)
    EXPECT_LT(Mesh()->GetNumPoints(), 3);
    for (int i = 0; i < Mesh()->GetNumPoints(); i++)
        EXPECT_FALSE(Mesh()->GetPoint(i)->fSelected);

    // A tool that ignores Delete leaves the copied selection in place.
    ThreePointCurve(Mesh());
    const int points = Mesh()->GetNumPoints();
    fWindow->PostMessage(3500 + kOther);
    Post(3132);
    EXPECT_EQ(points, Mesh()->GetNumPoints());
    copied = ClipboardMesh(Pane());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(2, copied->GetNumPoints());
}

TEST_F(CommandsTest, WhileATextFieldHasTheFocusTheEditCommandsLeaveThePoints)
{
    Open();
    ThreePointCurve(Mesh());
    Mesh()->SelectNone();
    KW_TextControl* field = Pane()->GridSizeField();
    Pane()->SetFocus(field);
    field->SetFocused(true);
    ASSERT_EQ(field, KW_TextControl::sFocused);

    Post(3136); // Select All: the field's Ctrl+A
    EXPECT_FALSE(Mesh()->GetPoint(0)->fSelected);
    Post(3133);
    EXPECT_EQ(nullptr, Pane()->PointClipboard());
    field->SetFocused(false);
}

TEST_F(CommandsTest, InsertTextBuildsShapesWithTheWindowLockTakenAgain)
{
    test_support::UseFontFolder();
    Open();
    const int shapes = Mesh()->GetNumShapes();
    // Cancelled: nothing changes.
    {
        ModalScript script({Key(KEY_ESCAPE)});
        Post(3150);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(shapes, Mesh()->GetNumShapes());
    EXPECT_FALSE(Doc()->CanUndo());

    // OK with the default text: shapes in the layer, an undo step, and the
    // lock the window held before is held again.
    gPrefs.InsertTextText = "Ab";
    ASSERT_TRUE(fWindow->Lock(-1));
    {
        ModalScript script({Key(KEY_RETURN)});
        Post(3150);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(fWindow->HoldsLock());
    fWindow->Unlock();
    EXPECT_GT(Mesh()->GetNumShapes(), shapes);
    EXPECT_GT(Mesh()->GetNumPoints(), 0);
    EXPECT_TRUE(Doc()->CanUndo());
    EXPECT_EQ(nullptr, gGenericProgress); // the progress panel went at the end
}

TEST_F(CommandsTest, ClearingAnimationAsksAboutSubLayersAndTheDocumentsHistory)
{
    Open();
    MeshLayer* layer = Layer();
    layer->fTranslation.SetValue(5, KW_Vector3(1.0f, 0.0f, 0.0f));
    auto* group = new GroupLayer();
    Doc()->AddLayer(group);
    group->fTranslation.SetValue(5, KW_Vector3(2.0f, 0.0f, 0.0f));
    Doc()->SetCurrentLayer(group);
    ASSERT_FALSE(Doc()->CanUndo());

    // On a group, No clears the group's own channels; the undo step is
    // there either way.
    {
        ModalScript script({Key(KEY_ESCAPE)});
        Post(3201);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(1, group->fTranslation.CountKeys());
    EXPECT_TRUE(Doc()->CanUndo());

    // The whole document: No keeps everything; Yes clears it and the undo
    // history.
    {
        ModalScript script({Key(KEY_ESCAPE)});
        Post(3202);
    }
    EXPECT_EQ(2, layer->fTranslation.CountKeys());
    {
        ModalScript script({Key(KEY_RETURN)});
        Post(3202);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(1, layer->fTranslation.CountKeys());
    EXPECT_FALSE(Doc()->CanUndo());
    EXPECT_TRUE(Doc()->IsDirty());
}

// --- Scripts --------------------------------------------------------------------------------------

// The menu scripts that come with the program fill the Scripts menu, one
// submenu per folder, and an item runs its script on the document: Offset
// Keys... asks for the number of frames in its dialog and moves the keys.
TEST_F(CommandsTest, TheShippedMenuScriptsFillTheScriptsMenuAndRun)
{
    Host().SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
    Open();
    KW_MenuBar* bar = Pane()->MenuBar();
    KW_Menu* scripts = nullptr;
    for (int i = 0; i < bar->CountMenus(); i++) {
        if (std::string(bar->Menu(i)->Title()) == "Scripts")
            scripts = bar->Menu(i);
    }
    ASSERT_NE(scripts, nullptr);
    ASSERT_EQ(ItemLabels(scripts), (std::vector<std::string>{"Keys", "Layers"}));
    KW_Menu* keys = scripts->ItemSubmenu(0);
    EXPECT_EQ(ItemLabels(keys),
              (std::vector<std::string>{"Bake Layer Script", "Offset Keys...", "Reverse Keys"}));
    EXPECT_EQ(ItemLabels(scripts->ItemSubmenu(1)),
              (std::vector<std::string>{"Center Layer in Frame", "Distribute Layers"}));

    MeshLayer* layer = Layer();
    layer->fTranslation.SetValue(10, KW_Vector3(1.0f, 0.0f, 0.0f));
    layer->fTranslation.SetValue(20, KW_Vector3(2.0f, 0.0f, 0.0f));
    Doc()->SetCurrentFrame(15);
    Pane()->UpdateMenus();
    const int offset = keys->ItemMessage(1);
    EXPECT_TRUE(keys->IsEnabled(offset));
    ModalScript script({[](KW_Wnd* w) {
        KW_TextControl* frames = FirstTextField(w->LayerAt(0));
        ASSERT_NE(frames, nullptr);
        frames->SetValue("4");
        w->KeyDown(KEY_RETURN, 0);
    }});
    Post(offset);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(layer->fTranslation.HasKey(10));
    EXPECT_TRUE(layer->fTranslation.HasKey(24));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(24).x, 2.0f);
    EXPECT_TRUE(Doc()->CanUndo());
}

// --- File ---------------------------------------------------------------------------------------

TEST_F(CommandsTest, SaveAsAddsTheExtensionUnlessItIsThere)
{
    Open();
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"x.txt", "x.txt.tavu"},
        {"plain", "plain.tavu"},
        {"upper.TAVU", "upper.TAVU"},
        {"done.tavu", "done.tavu"},
    };
    for (const auto& c : cases) {
        PostWithPath(3114, fFolder.Path(c.typed));
        EXPECT_STREQ(fFolder.Path(c.saved).c_str(), Doc()->Path()) << c.typed;
        EXPECT_FALSE(Doc()->IsDirty()) << c.typed;
        struct stat st;
        EXPECT_EQ(0, stat(fFolder.Path(c.saved).c_str(), &st)) << c.typed;
    }
}

TEST_F(CommandsTest, TheFileCommands)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Open();
    TavuDoc* first = Doc();

    // New, Save (to a path), Close, then Open through its dialog.
    Post(3110);
    EXPECT_NE(nullptr, Doc());
    Doc()->SetPath(fFolder.Path("saved.tavu").c_str());
    Doc()->SetDirty();
    Post(3113);
    EXPECT_FALSE(Doc()->IsDirty());
    Post(3112);
    EXPECT_EQ(nullptr, Doc());
    {
        SelectionTyper typer(fFolder.Path("saved.tavu"));
        Post(3111);
        EXPECT_EQ("Open", typer.title);
    }
    ASSERT_NE(nullptr, Doc());
    EXPECT_STREQ(fFolder.Path("saved.tavu").c_str(), Doc()->Path());
    (void)first;

    // Project Settings, cancelled, leaves the document as it was.
    const int width = Doc()->Width();
    {
        ModalScript script({Key(KEY_ESCAPE)});
        Post(3115);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(width, Doc()->Width());

    // Preview and Render run their windows (modal while they render; the
    // window stays with its picture).
    Post(3116);
    EXPECT_EQ(1, fWindow->CountRenderWindows());
    Post(3117);
    EXPECT_EQ(2, fWindow->CountRenderWindows());

    // Quit with unsaved changes: Cancel keeps the program and the document.
    Doc()->SetDirty();
    {
        ModalScript script({Key(KEY_ESCAPE)});
        Post(kMsgQuit);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_NE(nullptr, Doc());
    EXPECT_FALSE(KW_Application() != nullptr && KW_Application()->QuitRequested());
}

// --- Export -------------------------------------------------------------------------------------

TEST_F(CommandsTest, ExportCancelledMakesNoWindowAndBatchExportShowsItsOneWindow)
{
    Open();
    {
        ModalScript script({Key(KEY_ESCAPE)});
        Post(3118);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(0, fWindow->CountExportWindows());

    Post(3119);
    KW_Wnd* batch = fWindow->BatchWindow();
    ASSERT_NE(nullptr, batch);
    batch->Hide();
    Post(3119);
    EXPECT_EQ(batch, fWindow->BatchWindow());
    EXPECT_TRUE(PumpUntil([&] { return GTK_WIDGET_VISIBLE(GTK_WIDGET(batch->GtkWindow())); }));
    // Without a document too.
    Post(3112);
    Post(3119);
    EXPECT_EQ(batch, fWindow->BatchWindow());
}

TEST(ExportWindowFrame, TheDocumentPlusAMarginClampedToTheScreenAndCentred)
{
    const struct {
        int width, height;
        KW_Rect expected;
    } cases[] = {
        // 2000 x 1500 on 1280 x 1024: clamped to 1184 x 928 (right and
        // bottom edges 1184 and 928), then centred.
        {2000, 1500, KW_Rect(48, 48, 1232, 976)},
        // 320 x 240: 352 x 272 pixels from (0, 0) to (352, 272), centred.
        {320, 240, KW_Rect(464, 376, 816, 648)},
    };
    for (const auto& c : cases) {
        const KW_Rect r = TavuWnd::ExportWindowFrame(c.width, c.height, KW_Rect(0, 0, 1279, 1023));
        EXPECT_EQ(c.expected.left, r.left) << c.width;
        EXPECT_EQ(c.expected.top, r.top) << c.width;
        EXPECT_EQ(c.expected.right, r.right) << c.width;
        EXPECT_EQ(c.expected.bottom, r.bottom) << c.width;
    }
}

// --- Import -------------------------------------------------------------------------------------

TEST_F(CommandsTest, TheImportCommandsActOnTheRepliedPath)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Open();
    // An OBJ model becomes a 3D layer above the current one, named by its
    // file, current.
    const std::string obj = fFolder.Path("cube.obj");
    WriteWholeFile(obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    TavuLayer* before = Doc()->CurrentLayer();
    const int layers = CountLayers();
    {
        SelectionTyper typer(obj);
        Post(3127);
        EXPECT_EQ("Import", typer.title);
    }
    ASSERT_EQ(layers + 1, CountLayers());
    TavuLayer* added = Doc()->CurrentLayer();
    EXPECT_NE(before, added);
    EXPECT_EQ(LT_3D, added->LayerType());
    EXPECT_STREQ("cube.obj", added->Name());
    EXPECT_EQ(Doc()->LayerID(before) + 1, Doc()->LayerID(added));
    EXPECT_TRUE(Doc()->IsDirty());
    // Dropped on the window, the same file goes the same way.
    Pane()->FileDropped(obj.c_str(), KW_Point(100, 100), 0);
    ASSERT_EQ(layers + 2, CountLayers());
    EXPECT_EQ(LT_3D, Doc()->CurrentLayer()->LayerType());
    EXPECT_EQ(Doc()->LayerID(added) + 1, Doc()->LayerID(Doc()->CurrentLayer()));
    std::unique_ptr<TavuLayer> dropped(Doc()->CurrentLayer());
    Doc()->SetCurrentLayer(added);
    Doc()->RemoveLayer(dropped.get());

    // An image becomes an image layer through the layers panel; a file of
    // another kind is ignored.
    const std::string png = fFolder.Path("dot.png");
    {
        KW_BaseImage dot;
        ASSERT_EQ(0, dot.Allocate(4, 4, 32));
        dot.Fill(rgb_color{0, 0, 0, 255});
        ASSERT_EQ(0, SaveImage(png.c_str(), &dot, PngWriterIndex, 100));
    }
    PostWithPath(3121, fFolder.Path("notes.txt"));
    EXPECT_EQ(layers + 1, CountLayers());
    PostWithPath(3121, png);
    EXPECT_EQ(layers + 2, CountLayers());
    // A movie needs a movie file.
    PostWithPath(3122, png);
    EXPECT_EQ(layers + 2, CountLayers());

    // The EPS import's dialog replies with the Illustrator code.
    const std::string eps = fFolder.Path("shape.eps");
    WriteWholeFile(eps,
                   "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n"
                   "0 0 m\n10 0 l\n10 10 l\nf\n%%EOF\n");
    {
        SelectionTyper typer(eps);
        Post(3124);
        EXPECT_EQ("Import", typer.title);
    }
    EXPECT_EQ(layers + 3, CountLayers());
    PostWithPath(3123, eps);
    EXPECT_EQ(layers + 4, CountLayers());

    // A document's object: the insert dialog runs on the saved file.
    TavuDoc source;
    source.SetPath(fFolder.Path("object.tavu").c_str());
    ASSERT_EQ(0, source.Save(nullptr));
    {
        ModalScript script({Key(KEY_ESCAPE)});
        PostWithPath(3120, fFolder.Path("object.tavu"));
        EXPECT_TRUE(script.Done());
    }
    // An unreadable one gives the alert.
    {
        ModalScript script({Key(KEY_RETURN)});
        PostWithPath(3120, fFolder.Path("missing.tavu"));
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(layers + 4, CountLayers());

    // The tracing image needs a canvas; the soundtrack asks the pane, whose
    // dialog is cancelled here.
    PostWithPath(3125, png);
    {
        SelectionTyper typer("");
        Post(3126);
        EXPECT_EQ("Select Sound File", typer.title);
    }
    EXPECT_STREQ("", Doc()->Soundtrack(false));
    // Without a document the imports do nothing.
    {
        ModalScript dontSave({Key('n')});
        Post(3112);
    }
    PostWithPath(3127, obj);
    EXPECT_EQ(nullptr, Doc());
}

// --- View ---------------------------------------------------------------------------------------

namespace {

// Pixels of the screen rectangle (root coordinates) whose colour is not
// the given one; -1 when the screen could not be read.
int PixelsOtherThan(const KW_Rect& r, rgb_color colour)
{
    gdk_flush();
    GdkPixbuf* pb = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, r.left,
                                                 r.top, 0, 0, r.Width(), r.Height());
    if (pb == nullptr)
        return -1;
    const guchar* pixels = gdk_pixbuf_get_pixels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    const int channels = gdk_pixbuf_get_n_channels(pb);
    int n = 0;
    for (int y = 0; y < r.Height(); y++) {
        for (int x = 0; x < r.Width(); x++) {
            const guchar* p = pixels + y * stride + x * channels;
            n += p[0] != colour.r || p[1] != colour.g || p[2] != colour.b ? 1 : 0;
        }
    }
    g_object_unref(pb);
    return n;
}

} // namespace

// Ctrl+U hides the current canvas's tracing image and shows it again.
TEST_F(CommandsTest, CtrlUHidesAndShowsTheTracingImage)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Open();
    const std::string png = fFolder.Path("sketch.png");
    {
        KW_BaseImage sketch;
        ASSERT_EQ(0, sketch.Allocate(16, 16, 32));
        sketch.Fill(rgb_color{220, 0, 0, 255});
        ASSERT_EQ(0, SaveImage(png.c_str(), &sketch, PngWriterIndex, 100));
    }
    PostWithPath(3125, png);
    Pump(100);
    TavuView* canvas = Pane()->CurrentCanvas();
    ASSERT_NE(nullptr, canvas);
    ASSERT_TRUE(canvas->HasTracingImage());

    // Below the middle of the canvas on the screen (the origin marker sits
    // in the middle): the tracing image, tinted toward the background,
    // fills the document frame's height there.
    const KW_Point origin = ScreenOrigin(fWindow);
    const KW_Rect frame = canvas->FrameInLayer();
    const int x = origin.x + (frame.left + frame.right) / 2;
    const int y = origin.y + (frame.top + frame.bottom) / 2 + 40;
    auto red = [&] {
        const Rgb c = ScreenPixel(x, y);
        return c.r > c.g + 30 && c.r > c.b + 30;
    };
    EXPECT_TRUE(PumpUntil(red));
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown again" : "hidden");
        Type({"ctrl+u"});
        EXPECT_EQ(shown, canvas->IsTracingImageShown());
        EXPECT_TRUE(PumpUntil([&] { return red() == shown; }));
    }
}

// --- Window and Help ----------------------------------------------------------------------------

// After File > Close the layers panel shows none of the closed document's
// rows: the whole list area is cleared, not only what the shrunken list
// still covers.
TEST_F(CommandsTest, AfterCloseTheLayersPanelShowsNoRowOfTheClosedDocument)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Open();
    auto* panel = dynamic_cast<LayerWnd*>(fWindow->ToolWindowOf(ToolWindow::Layers));
    ASSERT_NE(nullptr, panel);
    for (int i = 0; i < 6; i++) {
        auto* layer = new MeshLayer();
        layer->SetName(("Layer with a long name " + std::to_string(i)).c_str());
        Doc()->AddLayer(layer);
    }
    panel->PostMessage(LayerView::kMsgDocumentChanged);
    Pump(100);
    GtkWidget* top = GTK_WIDGET(panel->GtkWindow());
    // The part of the list area that the scroll bars leave, on the screen.
    KW_ScrollingView* scroller = panel->Content()->Scroller();
    auto listOnScreen = [&] {
        gdk_window_raise(top->window);
        Pump(100);
        const KW_Point origin = ScreenOrigin(panel);
        KW_Rect area = scroller->ClipView()->FrameInLayer();
        area.right = std::min(area.right, scroller->VerticalScrollBar()->FrameInLayer().left - 1);
        area.bottom = std::min(area.bottom, scroller->HorizontalScrollBar()->FrameInLayer().top - 1);
        area.Offset(origin.x, origin.y);
        return area;
    };
    const int rowsDrawn = PixelsOtherThan(listOnScreen(), gColors.DialogBackground);
    ASSERT_GT(rowsDrawn, 1000) << "the rows are not on the screen";

    Type({"ctrl+w"});
    ASSERT_TRUE(PumpUntil([&] { return Doc() == nullptr; }));
    Pump(100);
    EXPECT_EQ(0, PixelsOtherThan(listOnScreen(), gColors.DialogBackground));
}

TEST_F(CommandsTest, TheWindowCommandsCloseAndReopenTheirWindows)
{
    Open();
    const struct {
        int code;
        ToolWindow kind;
    } cases[] = {
        {3251, ToolWindow::Tools}, {3252, ToolWindow::Layers},  {3253, ToolWindow::Timeline},
        {3254, ToolWindow::Style}, {3255, ToolWindow::Actions},
    };
    for (const auto& c : cases) {
        const bool open = fWindow->ToolWindowOf(c.kind) != nullptr;
        Post(c.code);
        EXPECT_EQ(!open, fWindow->ToolWindowOf(c.kind) != nullptr) << c.code;
        Post(c.code);
        EXPECT_EQ(open, fWindow->ToolWindowOf(c.kind) != nullptr) << c.code;
    }
    // Arrange places the windows again and keeps them open.
    Post(3250);
    for (const auto& c : cases)
        EXPECT_TRUE(fWindow->ToolWindowOf(c.kind) != nullptr || c.kind == ToolWindow::Actions) << c.code;
    // A new channel key reaches the timeline without harm.
    fWindow->PostMessage(10000);
}

TEST_F(CommandsTest, TheHelpCommands)
{
    Open();
    // The help page goes to the browser as one argument.
    WriteWholeFile(fFolder.Path("firefox"), "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.opened\"\n");
    chmod(fFolder.Path("firefox").c_str(), 0700);
    const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (fFolder.Path() + ":" + path).c_str(), 1);
    Post(3290);
    setenv("PATH", path.c_str(), 1);
    const std::string opened = fFolder.Path("firefox.opened");
    ASSERT_TRUE(PumpUntil([&] { return !ReadWholeFile(opened).empty(); }, 5000));
    KW_Path page = AppFolder();
    page.Append("help.html");
    EXPECT_EQ(std::string("1|") + page.Text(), ReadWholeFile(opened));

    // About, the installed scripts and the scripting reference pages.
    for (int code : {static_cast<int>(kMsgAbout), 3291}) {
        ModalScript script({Key(KEY_ESCAPE)});
        Post(code);
        EXPECT_TRUE(script.Done()) << code;
    }
    const std::string structure = fFolder.Path("structure.txt");
    WriteWholeFile(structure,
                   "Package{\n  Class{\n    name = 'Sample',\n    lname = 'Sample',\n"
                   "    type = 'class',\n    btype = '',\n  }\n}\n");
    PostWithPath(3299, structure);
    EXPECT_NE("", ReadWholeFile(fFolder.Path("sample.html")));
    if (HaveProgram("xdotool")) {
        SelectionTyper typer("");
        Post(3299);
        EXPECT_EQ("Select Structure File", typer.title);
    }
}
