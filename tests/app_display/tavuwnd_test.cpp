// The main window on the display: its parts in their order, new documents
// from the project defaults, the questions and alerts of the document's
// lifecycle (answered from inside the alerts' own loops), saving, Save As
// through the file dialog, the routing of the application messages, and
// closing with export and batch windows that may refuse.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/mainlayer.h"
#include "app/panels/defaultstyleshape.h"
#include "app/tavumessages.h"
#include "app/tavuwnd.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_style.h"
#include "lib_tavu/tavudoc.h"
#include "tests/app_display/file_selection_typer.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_alert.h"
#include "ui/kw_button.h"
#include "ui/kw_luahost.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_statictext.h"

using namespace kwtest;

namespace {

using Log = std::vector<std::string>;

const char* KindName(ToolWindow kind)
{
    switch (kind) {
    case ToolWindow::Layers:
        return "Layers";
    case ToolWindow::Tools:
        return "Tools";
    case ToolWindow::Timeline:
        return "Timeline";
    case ToolWindow::Style:
        return "Style";
    case ToolWindow::Actions:
        break;
    }
    return "Actions";
}

// A tool, render, export or batch window: it logs the messages that reach
// it, says whether it may close and, when it closes, is forgotten by its
// owner as the real ones are.
class FakeWindow : public KW_Wnd {
public:
    FakeWindow(const std::string& name, KW_Wnd* owner, Log* log)
        : KW_Wnd(name.c_str(), KW_Rect(0, 0, 99, 59), true, WINDOW_TOOL, owner),
          fName(name),
          fLog(log)
    {}
    void HandleMessage(KW_Message* message) override
    {
        fLog->push_back(fName + " got " + std::to_string(message->fWhat));
        if (passUp)
            KW_Wnd::HandleMessage(message);
    }
    bool OkToClose() override
    {
        fLog->push_back(fName + " asked");
        return mayClose;
    }
    void WindowClosed() override
    {
        fLog->push_back(fName + " closed");
        ForgetToolWindow(Owner(), this);
    }

    bool mayClose = true;
    bool passUp = false; // passes the messages it gets on to its owner

private:
    std::string fName;
    Log* fLog;
};

// The main pane, logging the messages the window hands it; optionally with
// the three tool-bar controls that give the window's smallest width.
class RecordingPane : public MainLayer {
public:
    RecordingPane(KW_Rect frame, Log* log, bool toolBar) : MainLayer(frame), fLog(log)
    {
        // The window's own reading of the real tool bar is the main pane's
        // test; here the pane's controls are stand-ins or none.
        fQualityPopup = fLayerPopup = fJumpToEndButton = nullptr;
        if (!toolBar)
            return;
        // A strip holding the two pop-ups and the playback button.
        auto* strip = new KW_View(FOLLOW_LEFT | FOLLOW_TOP);
        strip->MoveTo(5, 2);
        strip->ResizeTo(600, 20);
        fQualityPopup = Control(strip, 4, 90);      // right edge 93
        fLayerPopup = Control(strip, 120, 150);     // left edge 120
        fJumpToEndButton = Control(strip, 400, 25); // right edge 424
        AddView(strip);
    }
    void HandleMessage(KW_Message* message) override
    {
        std::string entry = "pane got " + std::to_string(message->fWhat);
        const char* path = nullptr;
        if (message->FindString("path", &path))
            entry += std::string(" ") + path;
        fLog->push_back(entry);
    }

private:
    static KW_View* Control(KW_View* strip, int left, int width)
    {
        auto* view = new KW_View(FOLLOW_LEFT | FOLLOW_TOP);
        view->MoveTo(left, 0);
        view->ResizeTo(width, 18);
        strip->AddChild(view);
        return view;
    }

    Log* fLog;
};

struct PartsOptions {
    bool pane = true;
    bool toolWindows = true;
    bool toolBar = false;
};

class RecordingParts : public TavuWndParts {
public:
    RecordingParts(Log* log, PartsOptions options) : fLog(log), fOptions(options) {}
    void LoadAllScripts() override { fLog->push_back("load scripts"); }
    MainLayer* CreateMainPane(KW_Rect frame) override
    {
        fLog->push_back("pane");
        return fOptions.pane ? new RecordingPane(frame, fLog, fOptions.toolBar) : nullptr;
    }
    KW_Wnd* CreateToolWindow(ToolWindow kind, TavuWnd* owner, TavuDoc* document) override
    {
        fLog->push_back(std::string("create ") + KindName(kind) + (document ? " with document" : ""));
        return fOptions.toolWindows ? new FakeWindow(KindName(kind), owner, fLog) : nullptr;
    }
    void SetToolWindowDocument(ToolWindow kind, KW_Wnd*, TavuDoc* document) override
    {
        fLog->push_back(std::string(KindName(kind)) + (document ? " document" : " none"));
    }
    void ForgetExportDocument() override { fLog->push_back("forget export"); }

private:
    Log* fLog;
    PartsOptions fOptions;
};

// What an alert showed: its kind, its lines and its buttons.
struct AlertSeen {
    int kind = -1;
    std::vector<std::string> lines;
    std::vector<std::string> buttons;
};

void CollectTexts(KW_View* view, std::vector<std::string>* out)
{
    if (auto* text = dynamic_cast<KW_StaticText*>(view))
        out->push_back(text->Text());
    for (int i = 0; i < view->CountChildren(); i++)
        CollectTexts(view->ChildAt(i), out);
}

// Notes what the alert shows, then presses the key in it.
ModalScript::Step Answer(int key, std::vector<AlertSeen>* seen)
{
    return [=](KW_Wnd* w) {
        AlertSeen a;
        if (auto* pane = dynamic_cast<AlertLayer*>(w->TopLayer())) {
            a.kind = pane->Kind();
            for (int i = 0; i < pane->CountViews(); i++)
                CollectTexts(pane->ViewAt(i), &a.lines);
            for (int i = 0; i < AlertLayer::kButtons; i++) {
                if (KW_Button* b = pane->ButtonAt(i))
                    a.buttons.push_back(b->Label());
            }
        }
        seen->push_back(a);
        w->KeyDown(key, 0);
    };
}

const std::vector<std::string> kSaveQuestion = {"Save changes to this document?"};
const std::vector<std::string> kYesNoCancel = {"Yes", "No", "Cancel"};
const std::vector<std::string> kNotSavedLines = {
    "The document wasn't saved properly.",
    "The file may be marked read-only, or you may be trying to save to a read-only disk."};

// The window's close box: a delete event, as the window manager sends it.
void PressCloseBox(KW_Wnd* w)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(w->GtkWindow())->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

std::string Line(const std::string& text, int n)
{
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < n && std::getline(in, line); i++) {}
    return line;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        // The main window covers much of the screen, where other test
        // programs probe pixels.
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        gPrefs.SetDefaults();
        DefaultStyleShape = nullptr;
    }
    void TearDown() override
    {
        if (KW_Wnd::IsLive(fWindow))
            fWindow->Close();
        Pump(10);
        gPrefs.SetDefaults();
        DefaultStyleShape = nullptr;
    }

    TavuWnd* Open(const char* startPath = nullptr, PartsOptions options = {})
    {
        fWindow = new TavuWnd(startPath, std::make_unique<RecordingParts>(&fLog, options));
        return fWindow;
    }
    std::string Title() const { return gtk_window_get_title(fWindow->GtkWindow()); }
    // Starts a new document, dropping the unsaved changes of the open one.
    void NewDiscarding()
    {
        std::unique_ptr<ModalScript> answer;
        if (fWindow->Document() != nullptr && fWindow->Document()->IsDirty())
            answer = std::make_unique<ModalScript>(std::vector<ModalScript::Step>{Key('n')});
        fWindow->NewDocument();
    }
    RecordingPane* Pane() const { return static_cast<RecordingPane*>(fWindow->MainPane()); }
    // Writes a document the window can open.
    std::string SavedDocument(const std::string& name)
    {
        TavuDoc doc;
        doc.SetPath(fFolder.File(name).c_str());
        EXPECT_EQ(0, doc.Save(nullptr));
        return fFolder.File(name);
    }

    std::unique_ptr<DisplayLock> fDisplayLock;
    Log fLog;
    TavuWnd* fWindow = nullptr;
    test_support::TempFolder fFolder;
};

TEST_F(MainWindow, OpensItsPartsInOrderOnANewDocumentWhereArrangePutsIt)
{
    Open();
    const Log expected = {
        "load scripts", "pane", "create Tools", "create Timeline", "create Style", "create Layers",
        // The new document first closes none (the pane stops playback
        // and updates), then is handed over; the pane then refreshes its
        // controls and the timeline and reports the document and frame.
        "Layers none", "Tools none", "Timeline none", "Style none", "pane got 1102", "pane got 1000",
        "forget export", "Layers document", "Tools document", "Timeline document", "Style document",
        "pane got 1000", "Timeline got 1006", "pane got 1006", "pane got 1004"};
    EXPECT_EQ(expected, fLog);
    ASSERT_NE(nullptr, fWindow->Document());
    EXPECT_EQ("Untitled.tavu - Tavu", Title());
    EXPECT_EQ(fWindow->Document(), Pane()->Document());
    EXPECT_EQ(nullptr, fWindow->ToolWindowOf(ToolWindow::Actions));
    EXPECT_EQ(fWindow, KW_LuaHost::MainWindow());
    EXPECT_EQ(1, fWindow->CountLayers());

    // The usable screen less 114 pixels left, 3 top, 256 right, 300 bottom.
    const KW_Rect screen = UsableScreenRect();
    const int width = screen.right - 256 - (screen.left + 114) + 1;
    const int height = screen.bottom - 300 - (screen.top + 3) + 1;
    ASSERT_TRUE(WaitMapped(fWindow, width, height));
    gint x = -1, y = -1;
    gtk_window_get_position(fWindow->GtkWindow(), &x, &y);
    EXPECT_EQ(114, x);
    EXPECT_EQ(3, y);
    // The pane fills the window.
    const KW_Rect frame = Pane()->Frame();
    EXPECT_EQ(0, frame.left);
    EXPECT_EQ(0, frame.top);
    EXPECT_EQ(width, frame.Width());
    EXPECT_EQ(height, frame.Height());
}

TEST_F(MainWindow, NewDocumentsTakeTheProjectDefaultsAndOneScaledLayer)
{
    Open();
    struct Case {
        int width, height;
        float noiseAmp, noiseScale, shadowOffset, shadowBlur, shadingOffset, shadingBlur;
    };
    const Case cases[] = {
        {320, 240, 1.0f / 30, 2.0f / 15, 1.0f / 30, 1.0f / 60, 1.0f / 30, 1.0f / 15},
        {640, 480, 1.0f / 60, 1.0f / 15, 1.0f / 60, 1.0f / 120, 1.0f / 60, 1.0f / 30},
        {100, 800, 0.01f, 0.04f, 0.01f, 0.005f, 0.01f, 0.02f},
    };
    gPrefs.ProjFPS = 12.5f;
    gPrefs.ProjStart = 5;
    gPrefs.ProjEnd = 40;
    gPrefs.ProjBackCol = rgb_color{10, 20, 30, 255};
    gPrefs.ProjDofEnabled = true;
    gPrefs.ProjDofDistance = 3.0f;
    gPrefs.ProjDofRange = 2.0f;
    gPrefs.ProjDofBlur = 0.1f;
    gPrefs.ProjEnable3D = false;
    gPrefs.ProjDepthSort = true;
    gPrefs.ProjDistanceSort = true;
    gPrefs.ProjNoise = 2;
    gPrefs.ScaleCompensation = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        gPrefs.ProjWidth = c.width;
        gPrefs.ProjHeight = c.height;
        fWindow->NewDocument();
        TavuDoc* doc = fWindow->Document();
        ASSERT_NE(nullptr, doc);
        EXPECT_EQ(c.width, doc->Width());
        EXPECT_EQ(c.height, doc->Height());
        EXPECT_EQ(12.5f, doc->Fps());
        EXPECT_EQ(5, doc->StartFrame());
        EXPECT_EQ(40, doc->StoredEndFrame());
        EXPECT_EQ(10, doc->BackColor().r);
        float distance = 0, range = 0, blur = 0;
        EXPECT_TRUE(doc->GetDepthOfField(&distance, &range, &blur));
        EXPECT_EQ(3.0f, distance);
        EXPECT_EQ(2.0f, range);
        EXPECT_EQ(0.1f, blur);
        EXPECT_FALSE(doc->Is3DAllowed());
        EXPECT_TRUE(doc->DoesDepthSort());
        EXPECT_TRUE(doc->DoesDistanceSort());
        EXPECT_EQ(2, doc->NoiseGrain());
        EXPECT_FALSE(doc->IsDirty());

        ASSERT_EQ(1, doc->CountLayers());
        auto* layer = dynamic_cast<MeshLayer*>(doc->Layer(0));
        ASSERT_NE(nullptr, layer);
        EXPECT_EQ(layer, doc->CurrentLayer());
        EXPECT_STREQ("Layer 1", layer->Name());
        EXPECT_FALSE(layer->HasScaleCompensation());
        EXPECT_FLOAT_EQ(c.noiseAmp, layer->NoiseAmplitude());
        EXPECT_FLOAT_EQ(c.noiseScale, layer->NoiseScale());
        EXPECT_FLOAT_EQ(c.shadowOffset, layer->fShadowOffset.GetValue(0));
        EXPECT_FLOAT_EQ(c.shadowBlur, layer->fShadowBlur.GetValue(0));
        EXPECT_FLOAT_EQ(c.shadingOffset, layer->fShadingOffset.GetValue(0));
        EXPECT_FLOAT_EQ(c.shadingBlur, layer->fShadingBlur.GetValue(0));
    }
}

// New, open and close of a dirty document ask first: Cancel leaves the
// document and the title, No goes on without saving, Yes saves and goes on.
TEST_F(MainWindow, UnsavedChangesAreAskedAboutFirst)
{
    const std::string other = SavedDocument("other.tavu");
    Open();
    enum Op {
        kNew,
        kOpen,
        kClose
    };
    struct Case {
        Op op;
        int key;
        bool kept;  // the dirty document is still open
        bool saved; // its file was written
    };
    const Case cases[] = {
        {kNew, KEY_ESCAPE, true, false}, {kOpen, KEY_ESCAPE, true, false}, {kClose, KEY_ESCAPE, true, false},
        {kNew, 'n', false, false},       {kOpen, 'n', false, false},       {kClose, 'n', false, false},
        {kNew, KEY_RETURN, false, true}, {kOpen, KEY_RETURN, false, true}, {kClose, KEY_RETURN, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        NewDiscarding();
        TavuDoc* doc = fWindow->Document();
        ASSERT_NE(nullptr, doc);
        const std::string path = fFolder.File("dirty" + std::to_string(n++) + ".tavu");
        doc->SetPath(path.c_str());
        fWindow->SaveDocument();
        std::remove(path.c_str());
        doc->SetDirty();
        const std::string title = Title();
        EXPECT_EQ("dirty" + std::to_string(n - 1) + ".tavu - Tavu", title);

        std::vector<AlertSeen> seen;
        ModalScript script({Answer(c.key, &seen)});
        if (c.op == kNew)
            fWindow->NewDocument();
        else if (c.op == kOpen)
            fWindow->OpenDocument(other.c_str());
        else
            fWindow->CloseDocument();
        EXPECT_TRUE(script.Done());
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(ALERT_QUESTION, seen[0].kind);
        EXPECT_EQ(kSaveQuestion, seen[0].lines);
        EXPECT_EQ(kYesNoCancel, seen[0].buttons);

        EXPECT_EQ(c.saved, access(path.c_str(), F_OK) == 0);
        if (c.kept) {
            EXPECT_EQ(doc, fWindow->Document());
            EXPECT_TRUE(doc->IsDirty());
            EXPECT_EQ(title, Title());
            continue;
        }
        if (c.op == kClose) {
            EXPECT_EQ(nullptr, fWindow->Document());
            EXPECT_EQ("Tavu", Title());
        } else {
            ASSERT_NE(nullptr, fWindow->Document());
            EXPECT_FALSE(fWindow->Document()->IsDirty());
            EXPECT_EQ(c.op == kOpen ? "other.tavu - Tavu" : "Untitled.tavu - Tavu", Title());
        }
    }
}

TEST_F(MainWindow, FilesThatCannotBeOpenedOrReadLeaveNoDocument)
{
    const std::string broken = fFolder.File("broken.tavu");
    {
        std::ofstream out(broken);
        out << "not a document\n";
    }
    const std::string locked = SavedDocument("locked.tavu");
    chmod(locked.c_str(), 0);
    struct Case {
        std::string path;
        std::vector<std::string> lines; // the third line, when there is one, is the reader's error
        bool skip;
    };
    const std::vector<std::string> openLines = {"Could not open file.",
                                                "Does another application have it locked?"};
    const Case cases[] = {
        {fFolder.File("missing.tavu"), openLines, false},
        // The superuser reads files without permission.
        {locked, openLines, geteuid() == 0},
        {broken, {"Could not open file.", "Error details:"}, false},
    };
    Open();
    for (const Case& c : cases) {
        if (c.skip)
            continue;
        SCOPED_TRACE(c.path);
        fWindow->NewDocument();
        ASSERT_NE(nullptr, fWindow->Document());
        fLog.clear();
        std::vector<AlertSeen> seen;
        ModalScript script({Answer(KEY_RETURN, &seen)});
        fWindow->OpenDocument(c.path.c_str());
        EXPECT_TRUE(script.Done());
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(ALERT_WARNING, seen[0].kind);
        EXPECT_EQ((std::vector<std::string>{"OK"}), seen[0].buttons);
        ASSERT_GE(seen[0].lines.size(), c.lines.size());
        EXPECT_EQ(c.lines,
                  std::vector<std::string>(seen[0].lines.begin(), seen[0].lines.begin() + c.lines.size()));
        if (c.lines.size() == 2 && c.lines[1] == "Error details:") {
            ASSERT_EQ(3u, seen[0].lines.size());
            EXPECT_FALSE(seen[0].lines[2].empty());
        } else {
            EXPECT_EQ(2u, seen[0].lines.size());
        }
        EXPECT_EQ(nullptr, fWindow->Document());
        EXPECT_EQ(nullptr, Pane()->Document());
        EXPECT_EQ("Tavu", Title());
        // The previous document was closed before the file was tried.
        ASSERT_FALSE(fLog.empty());
        EXPECT_EQ("Layers none", fLog[0]);
    }
    chmod(locked.c_str(), 0600);
}

TEST_F(MainWindow, SavingWritesTheHeaderCommentAndAFailedSaveStaysDirty)
{
    Open();
    TavuDoc* doc = fWindow->Document();
    const std::string path = fFolder.File("scene.tavu");
    doc->SetPath(path.c_str());
    doc->SetDirty();
    fWindow->SaveDocument();
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ("scene.tavu - Tavu", Title());
    const std::string text = test_support::ReadWholeFile(path);
    EXPECT_EQ(0u, Line(text, 3).find("### Created in Tavu version 5.4, ")) << Line(text, 3);
    EXPECT_EQ(0u, Line(text, 1).find("application/x-vnd.kw_tavudoc"));

    // Into a folder that does not exist: the alert, and nothing changes.
    doc->SetPath(fFolder.File("missing/scene.tavu").c_str());
    doc->SetDirty();
    std::vector<AlertSeen> seen;
    {
        ModalScript script({Answer(KEY_RETURN, &seen)});
        fWindow->SaveDocument();
        EXPECT_TRUE(script.Done());
    }
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(ALERT_WARNING, seen[0].kind);
    EXPECT_EQ(kNotSavedLines, seen[0].lines);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ("scene.tavu - Tavu", Title());

    // Closing answers Yes, the save fails: the document stays open.
    seen.clear();
    {
        ModalScript script({Answer(KEY_RETURN, &seen), Answer(KEY_RETURN, &seen)});
        fWindow->CloseDocument();
        EXPECT_TRUE(script.Done());
    }
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(kSaveQuestion, seen[0].lines);
    EXPECT_EQ(kNotSavedLines, seen[1].lines);
    EXPECT_EQ(doc, fWindow->Document());
    EXPECT_EQ("scene.tavu - Tavu", Title());
}

// A Save As that fails, for each reason the system gives, leaves the
// document's path, name, title and modified state as they were, and the
// alert says why.
TEST_F(MainWindow, AFailedSaveAsLeavesTheDocumentAsItWas)
{
    Open();
    TavuDoc* doc = fWindow->Document();
    const std::string path = fFolder.File("scene.tavu");
    ASSERT_EQ(0, mkdir(fFolder.File("taken.tavu").c_str(), 0755));
    ASSERT_EQ(0, mkdir(fFolder.File("taken.tavu/inside").c_str(), 0755));
    test_support::WriteWholeFile(fFolder.File("locked.tavu"), "kept");
    ASSERT_EQ(0, chmod(fFolder.File("locked.tavu").c_str(), 0444));
    const std::string readOnly =
        "The file may be marked read-only, or you may be trying to save to a read-only disk.";
    struct Case {
        std::string name;   // what Save As is given
        std::string reason; // the alert's second line
        bool dirty;         // the document's state before
        bool fullDisk;
    };
    std::vector<Case> cases = {
        {fFolder.File("taken"), "A folder of that name is in the way.", false, false},
        {fFolder.File("taken"), "A folder of that name is in the way.", true, false},
        {fFolder.File("missing/scene"), readOnly, false, false},
        {fFolder.File("other"), "There is not enough space left on the disk.", false, true},
    };
    if (geteuid() != 0) // root writes over read-only files
        cases.push_back({fFolder.File("locked"), readOnly, false, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->SetPath(path.c_str());
        fWindow->SaveDocument();
        ASSERT_FALSE(doc->IsDirty());
        if (c.dirty)
            doc->SetDirty();
        const std::string title = Title();
        std::vector<AlertSeen> seen;
        {
            std::unique_ptr<test_support::FullDiskAfter> full;
            if (c.fullDisk)
                full = std::make_unique<test_support::FullDiskAfter>(64);
            ModalScript script({Answer(KEY_RETURN, &seen)});
            KW_Message saveAs(kMsgSaveAs);
            saveAs.AddString("path", c.name.c_str());
            fWindow->HandleMessage(&saveAs);
            EXPECT_TRUE(script.Done());
        }
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(std::vector<std::string>({"The document wasn't saved properly.", c.reason}), seen[0].lines);
        EXPECT_EQ(path, doc->Path());
        EXPECT_STREQ("scene.tavu", doc->Name());
        EXPECT_EQ(title, Title());
        EXPECT_EQ(c.dirty, doc->IsDirty());
    }
    EXPECT_EQ("kept", test_support::ReadWholeFile(fFolder.File("locked.tavu")));
    EXPECT_EQ(std::vector<std::string>({"locked.tavu", "scene.tavu", "taken.tavu"}), fFolder.Files());
}

// A document without a path asks for a name; the name gets ".tavu" unless
// it ends in it already.
TEST_F(MainWindow, SaveAsAsksForANameThroughTheFileDialog)
{
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    const KW_Path remembered = KW_CurrentFolder();
    KW_CurrentFolder() = fFolder.Path().c_str();
    Open();
    struct Case {
        std::string typed; // empty: Cancel
        std::string file;  // the file written, empty for none
        std::string title;
    };
    const Case cases[] = {
        {"", "", "Untitled.tavu - Tavu"},
        {fFolder.File("missing/one"), "", "Untitled.tavu - Tavu"},
        {fFolder.File("scene"), fFolder.File("scene.tavu"), "scene.tavu - Tavu"},
        {fFolder.File("notes.txt"), fFolder.File("notes.txt.tavu"), "notes.txt.tavu - Tavu"},
        {fFolder.File("Loud.TAVU"), fFolder.File("Loud.TAVU"), "Loud.TAVU - Tavu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NewDiscarding();
        TavuDoc* doc = fWindow->Document();
        doc->SetDirty();
        SelectionTyper typer(c.typed);
        std::vector<AlertSeen> seen;
        ModalScript script({Answer(KEY_RETURN, &seen)});
        fWindow->SaveDocument();
        EXPECT_TRUE(typer.started);
        EXPECT_FALSE(typer.stuck);
        EXPECT_EQ("Save As", typer.title);
        EXPECT_EQ("Untitled.tavu", typer.proposed);
        EXPECT_EQ(c.title, Title());
        if (c.file.empty()) {
            // Cancelled, or the save failed: still dirty, still without a path.
            EXPECT_TRUE(doc->IsDirty());
            EXPECT_STREQ("", doc->Path());
            EXPECT_STREQ("Untitled.tavu", doc->Name());
            EXPECT_EQ(c.typed.empty() ? 0u : 1u, seen.size());
            if (!seen.empty()) {
                EXPECT_EQ(kNotSavedLines, seen[0].lines);
            }
        } else {
            EXPECT_TRUE(seen.empty());
            EXPECT_FALSE(doc->IsDirty());
            EXPECT_EQ(c.file, doc->Path());
            EXPECT_EQ(0, access(c.file.c_str(), F_OK));
        }
    }
    KW_CurrentFolder() = remembered;
}

TEST_F(MainWindow, ApplicationMessagesReachThePaneAndTheToolWindows)
{
    Open();
    struct Case {
        int code;
        const char* path;
        Log expected;
    };
    const Case cases[] = {
        {kMsgUpdate, nullptr, {"pane got 1000"}},
        {kMsgRedrawOthers, nullptr, {}},
        {kMsgFrameChanged, nullptr, {"pane got 1004"}},
        {kMsgStopPlayback, nullptr, {"pane got 1102"}},
        {kMsgSetSoundtrack, "/music/track.wav", {"pane got 3207 /music/track.wav"}},
        {kMsgSetSoundtrack, nullptr, {"pane got 3207"}},
        {kMsgDocumentChanged,
         nullptr,
         {"Layers got 1006", "Tools got 1006", "Timeline got 1006", "Style got 1006", "pane got 1000"}},
        {kMsgRedraw, nullptr, {}},
        {kMsgQualityChanged, nullptr, {}},
        {kMsgLayersChanged, nullptr, {"pane got 1000", "Timeline got 1006"}},
        {kMsgFocusCanvas, nullptr, {}},
        {4242, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fLog.clear();
        KW_Message message(c.code);
        if (c.path != nullptr)
            message.AddString("path", c.path);
        fWindow->DispatchMessage(&message);
        EXPECT_EQ(c.expected, fLog);
    }

    // A tool window that passes the change back up does not start it over.
    static_cast<FakeWindow*>(fWindow->ToolWindowOf(ToolWindow::Timeline))->passUp = true;
    fLog.clear();
    fWindow->PostMessage(kMsgDocumentChanged);
    EXPECT_EQ(
        (Log{"Layers got 1006", "Tools got 1006", "Timeline got 1006", "Style got 1006", "pane got 1000"}),
        fLog);

    // A tool window that closes is forgotten: it gets nothing more.
    fWindow->ToolWindowOf(ToolWindow::Tools)->Close();
    EXPECT_EQ(nullptr, fWindow->ToolWindowOf(ToolWindow::Tools));
    fLog.clear();
    fWindow->PostMessage(kMsgDocumentChanged);
    EXPECT_EQ((Log{"Layers got 1006", "Timeline got 1006", "Style got 1006", "pane got 1000"}), fLog);
}

TEST_F(MainWindow, ClosingTheDocumentHandsOverNothingAndClearsTheDefaultStyleShape)
{
    Open();
    T_Style fill(0);
    T_Style line(0);
    T_Shape shape(0);
    shape.fFillStyleName = "Fill";
    shape.fFillStyle = &fill;
    shape.fLineStyleName = "Line";
    shape.fLineStyle = &line;
    DefaultStyleShape = &shape;
    fLog.clear();
    fWindow->CloseDocument();
    EXPECT_EQ((Log{"Layers none", "Tools none", "Timeline none", "Style none", "pane got 1102",
                   "pane got 1000", "forget export"}),
              fLog);
    EXPECT_EQ(nullptr, fWindow->Document());
    EXPECT_EQ(nullptr, Pane()->Document());
    EXPECT_EQ(nullptr, Pane()->Tool());
    EXPECT_EQ("Tavu", Title());
    EXPECT_STREQ("", shape.fFillStyleName.Text());
    EXPECT_STREQ("", shape.fLineStyleName.Text());
    EXPECT_EQ(nullptr, shape.fFillStyle);
    EXPECT_EQ(nullptr, shape.fLineStyle);
    DefaultStyleShape = nullptr;
}

// Before the pane (or its tool bar) exists the smallest width is 300; then
// it is the width the tool bar needs: the quality pop-up's right edge plus
// the span from the layer pop-up to the last playback button, plus 8.
TEST_F(MainWindow, TheSmallestWidthFollowsTheToolBar)
{
    struct Case {
        const char* name;
        PartsOptions options;
        int width;
    };
    const Case cases[] = {
        {"no pane", PartsOptions{false, false, false}, 300},
        {"pane without tool bar", PartsOptions{true, false, false}, 300},
        {"tool bar", PartsOptions{true, false, true}, 93 + (424 - 120) + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(nullptr, c.options);
        EXPECT_EQ(c.options.pane, fWindow->MainPane() != nullptr);
        KW_Point smallest, largest;
        fWindow->SizeLimits(&smallest, &largest);
        EXPECT_EQ(KW_Point(c.width, 200), smallest);
        EXPECT_EQ(KW_Point(8192, 8192), largest);
        // The framework applied them when the window was first shown.
        gint w = 0, h = 0;
        gtk_widget_get_size_request(fWindow->DrawingArea(), &w, &h);
        EXPECT_EQ(c.width, w);
        EXPECT_EQ(200, h);
        fWindow->Close();
    }
}

// Through the close box: the dirty document is asked about first, then the
// export windows last first and the batch window; a refusal keeps the main
// window open, with the windows asked before it already closed.
TEST_F(MainWindow, TheCloseBoxAsksTheDocumentThenExportAndBatchWindows)
{
    Open();
    auto* exportA = new FakeWindow("export A", fWindow, &fLog);
    auto* exportB = new FakeWindow("export B", fWindow, &fLog);
    auto* exportC = new FakeWindow("export C", fWindow, &fLog);
    auto* batch = new FakeWindow("batch", fWindow, &fLog);
    auto* render1 = new FakeWindow("render 1", fWindow, &fLog);
    auto* render2 = new FakeWindow("render 2", fWindow, &fLog);
    for (FakeWindow* w : {exportA, exportB, exportC})
        fWindow->AddExportWindow(w);
    fWindow->SetBatchWindow(batch);
    fWindow->AddRenderWindow(render1);
    fWindow->AddRenderWindow(render2);
    exportA->mayClose = false;
    batch->mayClose = false;

    // Cancel: nothing else is asked.
    TavuDoc* doc = fWindow->Document();
    doc->SetDirty();
    fLog.clear();
    std::vector<AlertSeen> seen;
    {
        ModalScript script({Answer(KEY_ESCAPE, &seen)});
        PressCloseBox(fWindow);
        EXPECT_TRUE(script.Done());
    }
    ASSERT_TRUE(KW_Wnd::IsLive(fWindow));
    EXPECT_EQ(doc, fWindow->Document());
    EXPECT_TRUE(fLog.empty());

    // No: the document closes; C and B close, A refuses.
    {
        ModalScript script({Answer('n', &seen)});
        PressCloseBox(fWindow);
        EXPECT_TRUE(script.Done());
    }
    ASSERT_TRUE(KW_Wnd::IsLive(fWindow));
    EXPECT_EQ(nullptr, fWindow->Document());
    EXPECT_FALSE(KW_Wnd::IsLive(exportB));
    EXPECT_FALSE(KW_Wnd::IsLive(exportC));
    EXPECT_TRUE(KW_Wnd::IsLive(exportA));
    EXPECT_EQ(1, fWindow->CountExportWindows());
    const Log refused = {"Layers none",     "Tools none",     "Timeline none",   "Style none",
                         "pane got 1102",   "pane got 1000",  "forget export",   "export C asked",
                         "export C closed", "export B asked", "export B closed", "export A asked"};
    EXPECT_EQ(refused, fLog);

    // A agrees now; the batch window refuses.
    exportA->mayClose = true;
    fLog.clear();
    PressCloseBox(fWindow);
    ASSERT_TRUE(KW_Wnd::IsLive(fWindow));
    EXPECT_FALSE(KW_Wnd::IsLive(exportA));
    EXPECT_EQ(batch, fWindow->BatchWindow());
    EXPECT_EQ(0, fWindow->CountExportWindows());

    // Everything agrees: the window closes, and the tool windows and the
    // render windows (last first) with it.
    batch->mayClose = true;
    fLog.clear();
    PressCloseBox(fWindow);
    EXPECT_FALSE(KW_Wnd::IsLive(fWindow));
    const Log closed = {"Layers none",   "Tools none",      "Timeline none",  "Style none",
                        "pane got 1102", "pane got 1000",   "forget export",  "batch asked",
                        "batch closed",  "Layers closed",   "Tools closed",   "Timeline closed",
                        "Style closed",  "render 2 closed", "render 1 closed"};
    EXPECT_EQ(closed, fLog);
    EXPECT_EQ(nullptr, KW_LuaHost::MainWindow());
}

} // namespace
