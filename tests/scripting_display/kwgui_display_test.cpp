// KW.GUI on the display: script dialogs run modally, modelessly and as
// pop-ups with their callbacks and messages, a tool script's option widgets
// in a strip, the file choosers and alerts called from scripts. Modal loops
// are answered from inside by GDK timeouts (ModalScript), as in the
// framework's own dialog tests.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/simpledialog.h"
#include "scripting/tavupackage.h"
#include "tests/scripting/script_fixture.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/kw_button.h"
#include "ui/kw_layout.h"
#include "ui/kw_popupdialog.h"

using namespace kwtest;

namespace {

KW_Point Middle(const KW_Rect& r)
{
    // Integer midpoint of a rect, used as a click position. Odd sums round down.
    return KW_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The main window of the scripts: records the messages that reach it.
class RecordingWnd : public KW_Wnd {
public:
    // The rect 0..239 by 0..159 is the same window that later tests resize to, and wait for, as
    // 240 by 160.
    RecordingWnd() : KW_Wnd("main", KW_Rect(0, 0, 239, 159), false, WINDOW_PLAIN, nullptr) {}
    void HandleMessage(KW_Message* message) override
    {
        // Null messages are ignored. Only each message's code is kept, in arrival order.
        if (message != nullptr)
            received.push_back(message->fWhat);
    }
    std::vector<int> received;
};

class ScriptDialogTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // When this skip fires, fMain stays null, so TearDown does not close a window.
        if (!EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        EnsureInterfaceFonts();
        // Held for the whole test and released in TearDown only after the main window has closed.
        fDisplayLock = std::make_unique<DisplayLock>();
        fMain = new RecordingWnd();
        KW_LuaHost::SetMainWindow(fMain);
        // Kind is a shared Lua table of callbacks. Each appends a token to log: U for
        // UpdateWidgets, H plus the code for HandleMessage, V for OnValidate and OK for OnOK.
        // OnValidate answers with the global ALLOW, which tests set to steer validation.
        ASSERT_EQ(Run("log = {} function note(s) log[#log + 1] = s end "
                      "Kind = { HandleMessage = function(self, what) note('H' .. what) end, "
                      "  OnValidate = function(self) note('V') return ALLOW end, "
                      "  OnOK = function(self) note('OK') end, "
                      "  UpdateWidgets = function(self) note('U') end }"),
                  "");
    }
    void TearDown() override
    {
        // The host is unregistered before the window closes, and Pump lets the close run through.
        // Tests that close fMain themselves set it to null first.
        if (fMain != nullptr) {
            KW_LuaHost::SetMainWindow(nullptr);
            fMain->Close();
            Pump(10);
        }
        fDisplayLock.reset();
        ScriptFixture::TearDown();
    }

    // All logged tokens joined by spaces, or an empty string when nothing was logged.
    std::string Log() { return Text("table.concat(log, ' ')"); }
    // The native object behind a Lua global, taken as a view.
    KW_View* Widget(const char* global) { return static_cast<KW_View*>(GlobalAddress(global)); }

    RecordingWnd* fMain = nullptr;
    std::unique_ptr<DisplayLock> fDisplayLock;
};

TEST_F(ScriptDialogTest, CancelReachesTheScriptFirstAndSkipsValidation)
{
    ASSERT_EQ(
        Run("d = KW.GUI.SimpleDialog('Settings', Kind) d:GetLayout():AddChild(KW.GUI.StaticText('Hello')) "
            "first = rawequal(KW_SimpleDialog1, d)"),
        "");
    EXPECT_TRUE(Truth("first"));
    int shownLayers = 0;
    std::string title;
    // The ModalScript steps run in order while DoModal's loop runs. The first reads the shown
    // window, the second presses Escape.
    ModalScript script({[&](KW_Wnd* w) {
                            shownLayers = w->CountLayers();
                            title = gtk_window_get_title(w->GtkWindow());
                        },
                        Key(KEY_ESCAPE)});
    ASSERT_EQ(Run("result = d:DoModal()"), "");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Number("result"), MSG_CANCEL);
    // Escape reaches UpdateWidgets and then HandleMessage, but never OnValidate.
    EXPECT_EQ(Log(), "U H-1007");
    EXPECT_EQ(shownLayers, 1);
    EXPECT_EQ(title, "Settings");
    // The window destroyed the dialog: its global and its value forgot it.
    EXPECT_EQ(Text("KW_SimpleDialog1"), "nil");
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);
    // d now refers to a destroyed dialog, and calling it gives a Lua error, not a crash.
    EXPECT_EQ(Run("d:DoModal()"), "invalid 'self' in function 'DoModal'");
    // The cancel stays with the dialog and is not handed on to the main window.
    EXPECT_TRUE(fMain->received.empty());
}

TEST_F(ScriptDialogTest, OkIsValidatedAndAScriptOwnedDialogDiesOnce)
{
    BeepCounter beeps;
    // A script-made dialog given Kind's functions and registered. ALLOW is false, so the first OK
    // attempt is refused.
    ASSERT_EQ(Run("d = KW.GUI.KW_SimpleDialog:new_local('Own') for k, v in pairs(Kind) do d[k] = v end "
                  "KW.GUI.SimpleDialogRegister(d) ALLOW = false"),
              "");
    void* dialog = GlobalAddress("d");
    // The first Return is refused with one beep and the dialog stays up. The second step allows
    // validation and presses the dialog's OK button. Each attempt logs H then V, and only the
    // second reaches OK.
    ModalScript script({Key(KEY_RETURN), [&](KW_Wnd* w) {
                            Run("ALLOW = true");
                            KW_PressFromKeyboard(static_cast<KW_Dialog*>(w->LayerAt(0))->OkButton());
                        }});
    ASSERT_EQ(Run("result = d:DoModal()"), "");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Number("result"), MSG_OK);
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_EQ(Log(), "U H-1006 V H-1006 V OK");
    // DoModal took the dialog from the script, which is why dropping d and collecting must not
    // free it.
    EXPECT_FALSE(IsScriptOwned(dialog));
    ASSERT_EQ(Run("d = nil"), "");
    CollectAll(); // the window destroyed it; the collector must not (ASan / valgrind)
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);
}

TEST_F(ScriptDialogTest, UnboundDialogCallsNothingButItsButtonsStillClose)
{
    const struct {
        int key;
        int result;
    } cases[] = {{KEY_RETURN, MSG_OK}, {KEY_ESCAPE, MSG_CANCEL}};
    for (const auto& c : cases) {
        // Made with new, not SimpleDialog, so copying Kind's functions onto it binds nothing and
        // the log stays empty.
        ASSERT_EQ(Run("d = KW.GUI.KW_SimpleDialog:new('Plain') for k, v in pairs(Kind) do d[k] = v end "
                      "d:GetLayout():AddChild(KW.GUI.StaticText('Shown'))"),
                  "");
        int views = 0;
        ModalScript script(
            {[&](KW_Wnd* w) {
                 views = static_cast<KW_SimpleDialog*>(w->LayerAt(0))->GetLayout()->CountChildren();
             },
             Key(c.key)});
        ASSERT_EQ(Run("result = d:DoModal()"), "");
        EXPECT_EQ(Number("result"), c.result);
        EXPECT_EQ(views, 2); // the text and the button row
        EXPECT_EQ(Log(), "");
    }
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);
}

TEST_F(ScriptDialogTest, ScriptCodesStopAtTheScriptOthersGoOnToTheWindow)
{
    // Stop carries −9990 and Go carries 5. Both reach the script, but only 5 goes on to the main
    // window.
    ASSERT_EQ(Run("d = KW.GUI.SimpleDialog('Codes', Kind) stop = KW.GUI.Button('Stop', -9990) "
                  "go = KW.GUI.Button('Go', 5) d:GetLayout():AddChild(stop) d:GetLayout():AddChild(go)"),
              "");
    KW_View* stop = Widget("stop");
    KW_View* go = Widget("go");
    // Stop, then Go, then Escape to end the loop. The log shows them in that order after U.
    ModalScript script({[&](KW_Wnd*) { KW_PressFromKeyboard(stop); },
                        [&](KW_Wnd*) { KW_PressFromKeyboard(go); }, Key(KEY_ESCAPE)});
    ASSERT_EQ(Run("result = d:DoModal()"), "");
    EXPECT_EQ(Log(), "U H-9990 H5 H-1007");
    // The modal window hands what it does not take to its owner.
    EXPECT_EQ(fMain->received, std::vector<int>{5});
}

TEST_F(ScriptDialogTest, DeletedWhileShownTheWindowStillEndsIt)
{
    // The handler deletes the dialog on −9001 while it is shown.
    ASSERT_EQ(Run("d = KW.GUI.SimpleDialog('Gone', Kind) quit = KW.GUI.Button('Quit', -9001) "
                  "d:GetLayout():AddChild(quit) "
                  "d.HandleMessage = function(self, what) note('H' .. what) if what == -9001 then "
                  "self:delete() end end"),
              "");
    KW_View* quit = Widget("quit");
    // Escape still ends the loop after the deletion, giving a cancel result.
    ModalScript script({[&](KW_Wnd*) { KW_PressFromKeyboard(quit); }, Key(KEY_ESCAPE)});
    ASSERT_EQ(Run("result = d:DoModal()"), "");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Number("result"), MSG_CANCEL);
    EXPECT_EQ(Log(), "U H-9001"); // unbound from then on
    EXPECT_EQ(Text("KW_SimpleDialog1"), "nil");
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);
}

TEST_F(ScriptDialogTest, ModelessDialogConfirmsWhenItsWindowCloses)
{
    // DoModeless returns at once, and ALLOW = false makes the first close request fail validation.
    ASSERT_EQ(Run("d = KW.GUI.SimpleDialog('Tool', Kind) d:GetLayout():AddChild(KW.GUI.CheckBox('On')) "
                  "ALLOW = false d:DoModeless()"),
              "");
    auto* dialog = static_cast<KW_SimpleDialog*>(GlobalAddress("d"));
    // A modeless dialog is given its own window, which must exist right after DoModeless.
    KW_Wnd* w = dialog->Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(dialog->GetLayout()->CountChildren(), 1); // no OK / Cancel row
    // Events are pumped so the window is up before it is asked to close.
    Pump(20);
    // The first request is refused (V) and the window lives. After ALLOW = true, the second
    // validates, runs OnOK and closes it.
    AskToClose(w);
    ASSERT_TRUE(KW_Wnd::IsLive(w));
    ASSERT_EQ(Run("ALLOW = true"), "");
    AskToClose(w);
    EXPECT_FALSE(KW_Wnd::IsLive(w));
    EXPECT_EQ(Log(), "U V V OK");
    // Closing the window also clears the dialog's global.
    EXPECT_EQ(Text("KW_SimpleDialog1"), "nil");
}

TEST_F(ScriptDialogTest, PopupDialogIsOwnedByItsButton)
{
    ASSERT_TRUE(fMain->Lock(-1));
    KW_Layer* pane = new KW_Layer(15);
    fMain->AddLayer(pane);
    pane->ResizeTo(240, 160);
    fMain->MoveTo(1000, 300);
    fMain->Show();
    ASSERT_TRUE(WaitMapped(fMain, 240, 160));
    auto* strip = new KW_LayoutView(0, 8, KW_Point(4, 4), 3);
    pane->AddView(strip);
    // The strip is exposed to Lua as a KW_LayoutView so the script can add the pop-up button.
    SetGlobalObject("strip", strip, "KW_LayoutView");
    ASSERT_EQ(Run("p = KW.GUI.PopupDialog('More', false, -9500) d = KW.GUI.KW_SimpleDialog:new_local('Pop') "
                  "for k, v in pairs(Kind) do d[k] = v end KW.GUI.SimpleDialogRegister(d) "
                  "d:GetLayout():AddChild(KW.GUI.TextControl(40, '1')) p:SetDialog(d) p:SetDialog(d) "
                  "strip:AddChild(p) ALLOW = true"),
              "");
    strip->SizeToPreferred();
    auto* dialog = static_cast<KW_SimpleDialog*>(GlobalAddress("d"));
    // p:Dialog() must give back the very dialog that was set.
    ASSERT_EQ(Run("shown = p:Dialog()"), "");
    EXPECT_EQ(GlobalAddress("shown"), dialog);
    // A collection after the hand-over must not free the dialog, since the button now holds it.
    CollectAll();
    EXPECT_FALSE(IsScriptOwned(dialog)); // the button owns it now

    KW_View* button = Widget("p");
    // The button's middle, converted from layer to window coordinates. Pressing and releasing
    // there opens the pop-up inside fMain.
    const KW_Point at = pane->LayerToWindow(Middle(button->FrameInLayer()));
    KW_Message down, up;
    fMain->DispatchMouseDown(at, MOUSE_LEFT, 0, &down);
    fMain->DispatchMouseUp(at, MOUSE_LEFT, 0, &up);
    ASSERT_EQ(dialog->Window(), fMain);
    // Return validates and runs OnOK. The pop-up leaves the window but the dialog object survives.
    dialog->KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(dialog->Window(), nullptr);
    EXPECT_NE(Log().find("U"), std::string::npos);
    EXPECT_NE(Log().find("V OK"), std::string::npos);
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 1); // closed, not destroyed
    fMain->Unlock();
    fMain->Close(); // the button, and with it the dialog, goes with the window
    // Cleared so TearDown does not close the window a second time.
    fMain = nullptr;
    KW_LuaHost::SetMainWindow(nullptr);
    Pump(10);
    EXPECT_EQ(KW_SimpleDialog::LiveCount(), 0);
    EXPECT_EQ(Text("KW_SimpleDialog1"), "nil");
    // The Lua reference is dropped after the window has gone. Collecting it must not free the
    // dialog again.
    ASSERT_EQ(Run("d = nil"), "");
    CollectAll();
}

// Answers every file chooser that opens while it lives: cancels it, or
// confirms file.
class ChooserAnswer {
public:
    // Polls every 20 ms from construction, and the destructor removes the timeout. Choosers are
    // answered only while the object is in scope.
    explicit ChooserAnswer(std::string file) : fFile(std::move(file))
    {
        fSource = gdk_threads_add_timeout(20, &ChooserAnswer::Tick, this);
    }
    ~ChooserAnswer()
    {
        if (fSource != 0)
            g_source_remove(fSource);
    }
    ChooserAnswer(const ChooserAnswer&) = delete;
    ChooserAnswer& operator=(const ChooserAnswer&) = delete;
    std::string title;
    int answered = 0;

private:
    // Each chooser is handled once: fLast holds the last one answered, so a chooser still closing
    // is not clicked again. The callback always returns TRUE to keep polling, and an empty fFile
    // means cancel.
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<ChooserAnswer*>(data);
        GtkFileSelection* chooser = ShownFileSelection();
        if (chooser == nullptr || chooser == self->fLast)
            return TRUE;
        self->fLast = chooser;
        self->title = gtk_window_get_title(GTK_WINDOW(chooser));
        ++self->answered;
        if (self->fFile.empty()) {
            gtk_button_clicked(GTK_BUTTON(chooser->cancel_button));
        } else {
            gtk_file_selection_set_filename(chooser, self->fFile.c_str());
            gtk_button_clicked(GTK_BUTTON(chooser->ok_button));
        }
        return TRUE;
    }

    std::string fFile;
    GtkFileSelection* fLast = nullptr;
    guint fSource = 0;
};

TEST_F(ScriptDialogTest, FileChoosersAnswerThePathOrNothing)
{
    test_support::TempFolder folder("tavu_kwgui");
    // The file is written first so the confirmed path names an existing file.
    const std::string file = folder.Path("picked.tvu");
    test_support::WriteWholeFile(file, "x");
    {
        // Each ChooserAnswer is scoped, so it stops answering before the next block starts.
        ChooserAnswer answer(file);
        ASSERT_EQ(Run("picked = KW.GUI.OpenFile('Pick one')"), "");
        // The title given to OpenFile becomes the chooser window's title.
        EXPECT_EQ(answer.title, "Pick one");
    }
    EXPECT_EQ(Text("picked"), file);
    {
        ChooserAnswer answer("");
        // Two choosers open in turn, including SaveFile with no title, and both are cancelled.
        ASSERT_EQ(Run("cancelled = KW.GUI.OpenFile('Pick one') saved = KW.GUI.SaveFile(nil)"), "");
        EXPECT_EQ(answer.answered, 2);
    }
    // Cancelled: the empty string, and an earlier answer stays as it was.
    EXPECT_EQ(Text("type(cancelled) .. '[' .. cancelled .. saved .. ']'"), "string[]");
    EXPECT_EQ(Text("picked"), file);
}

TEST_F(ScriptDialogTest, AlertAnswersWithTheButtonIndex)
{
    // 'n' picks the second button, "No", and the answer is its zero-based index, 1.
    ModalScript script({Key('n')});
    ASSERT_EQ(Run("a = KW.GUI.Alert(KW.GUI.ALERT_QUESTION, 'Keep it?', nil, nil, 'Yes', 'No', 'Cancel')"),
              "");
    EXPECT_EQ(Number("a"), 1);
    // An alert given no buttons still ends on Return, with index 0.
    ModalScript single({Key(KEY_RETURN)});
    ASSERT_EQ(Run("a = KW.GUI.Alert(KW.GUI.ALERT_WARNING, 'Careful')"), "");
    EXPECT_EQ(Number("a"), 0);
}

// --- A tool script's option strip ---------------------------------------------------

// The options pane of a tool: script codes go to the tool, others are kept.
class OptionsPane : public KW_Layer {
public:
    // A layer with id 15, like the panes in the other tests. It forwards script codes to the tool.
    OptionsPane(ToolScript* tool, ScriptInterface* si) : KW_Layer(15), fTool(tool), fSi(si) {}
    void HandleMessage(KW_Message* message) override
    {
        // A null message counts as code 0. Codes from MSG_BASE to MSG_BASE + 1000 inclusive go to
        // the tool with no view, and the rest are recorded in others.
        const int what = message != nullptr ? message->fWhat : 0;
        if (what >= MSG_BASE && what <= MSG_BASE + 1000)
            fTool->HandleMessage(fSi, nullptr, what);
        else
            others.push_back(what);
    }
    std::vector<int> others;

private:
    ToolScript* fTool;
    ScriptInterface* fSi;
};

TEST(ToolOptionStrip, WidgetsLayOutInARowAndTalkToTheTool)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    DisplayLock displayLock;
    test_support::TempFolder folder("tavu_kwgui_tool");
    // The script sits under tool/ in the script root. Loading must find exactly that one tool
    // script.
    mkdir(folder.Path("tool").c_str(), 0700);
    test_support::WriteWholeFile(
        folder.Path("tool/opts.lua"),
        "ScriptName = 'Opts'\nOpts = {}\n"
        "function Opts:Name() return 'Options' end\n"
        "function Opts:DoLayout(si, layout)\n"
        "  layout:AddChild(KW.GUI.StaticText('Width:'))\n"
        "  self.width = KW.GUI.TextControl(50, '2', TAVU.MSG_BASE + 1, KW.GUI.FIELD_FLOAT)\n"
        "  layout:AddChild(self.width)\n"
        "  self.fill = KW.GUI.CheckBox('Fill', TAVU.MSG_BASE + 2)\n"
        "  layout:AddChild(self.fill)\n"
        "  self.go = KW.GUI.Button('Go', TAVU.MSG_BASE + 3)\n"
        "  layout:AddChild(self.go)\n"
        "  self.other = KW.GUI.Button('Other', 17)\n"
        "  layout:AddChild(self.other)\n"
        "end\n"
        "function Opts:HandleMessage(si, view, what)\n"
        "  GOT = (GOT or '') .. (what - TAVU.MSG_BASE) .. ':' .. tostring(self.fill:Value()) .. ' '\n"
        "end\n");
    // Script packages are installed before the host loads any script.
    KW_InstallScriptPackages();
    KW_Message settings;
    ScriptHost host(&settings);
    host.SetScriptRoot(KW_Path(folder.Path().c_str()));
    host.LoadAllScripts();
    ASSERT_EQ(host.CountToolScripts(), 1);
    ToolScript* tool = host.ToolScriptAt(0);

    TavuDoc doc;
    doc.SetShape(320, 240);
    ScriptInterface si(&doc, nullptr);
    KW_Wnd* w = new KW_Wnd("strip", KW_Rect(0, 0, 399, 39), false, WINDOW_PLAIN, nullptr);
    auto* pane = new OptionsPane(tool, &si);
    w->AddLayer(pane);
    pane->ResizeTo(400, 40);
    auto* strip = new KW_LayoutView(0, 8, KW_Point(4, 4), 3);
    pane->AddView(strip);
    // The tool's DoLayout fills the strip with five widgets, and SizeToPreferred lays them out.
    tool->DoLayout(&si, strip);
    strip->SizeToPreferred();
    w->MoveTo(900, 500);
    w->Show();
    ASSERT_TRUE(WaitMapped(w, 400, 40));
    // The window is locked only after it is mapped, for the dispatches and presses below.
    ASSERT_TRUE(w->Lock(-1));

    ASSERT_EQ(strip->CountChildren(), 5);
    // Each widget starts strictly right of the previous one's frame, so they form a single row.
    for (int i = 1; i < strip->CountChildren(); ++i)
        EXPECT_LT(strip->ChildAt(i - 1)->Frame().right, strip->ChildAt(i)->Frame().left) << i;

    // A real click on the check box (through the window's mouse dispatch),
    // then the button and the other code.
    KW_View* fill = strip->ChildAt(2);
    const KW_Point at = pane->LayerToWindow(Middle(fill->FrameInLayer()));
    KW_Message down, up;
    w->DispatchMouseDown(at, MOUSE_LEFT, 0, &down);
    w->DispatchMouseUp(at, MOUSE_LEFT, 0, &up);
    // Go sends code 3 and Other sends 17, which is outside the tool's range.
    KW_PressFromKeyboard(strip->ChildAt(3));
    KW_PressFromKeyboard(strip->ChildAt(4));
    KW_String got;
    // 0 means the global was read. The click turned the check box on and sent code 2, then Go sent
    // 3, and fill is true both times. The width field sent nothing.
    ASSERT_EQ(host.GetGlobalString("GOT", got), 0);
    EXPECT_STREQ(got.Text(), "2:true 3:true ");
    EXPECT_EQ(pane->others, std::vector<int>{17});
    w->Unlock();
    w->Close();
    Pump(10);
}

} // namespace
