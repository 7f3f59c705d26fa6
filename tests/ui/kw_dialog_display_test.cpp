// Dialogs, alerts and file dialogs on the display. Modal loops are answered
// from inside: a GDK timeout (run by the loop itself, with the GDK lock like
// any event) finds the modal window and hands it keys or messages, so no
// window manager and no sleeping are needed. The file dialogs are driven
// like a user would, with xdotool through the X server.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/kw_thread.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings.h"
#include "ui/kw_alert.h"
#include "ui/kw_button.h"
#include "ui/kw_dialog.h"
#include "ui/kw_layout.h"
#include "ui/kw_textfield.h"

using namespace kwtest;

namespace {

// A dialog with a number field and the standard button row that logs its
// calls into a list that outlives it.
class LoggingDialog : public KW_Dialog {
public:
    // Neither pointer is owned: the caller's vector and flag must outlive the dialog, and flipping
    // the flag between steps changes what the next OnValidate answers.
    LoggingDialog(std::vector<std::string>* log, const bool* valid)
        : KW_Dialog("Logging", nullptr, 3),
          fLog(log),
          fValid(valid)
    {}
    // Built once: a pop-up dialog is laid out again at every PopUp.
    void BuildLayout() override
    {
        // The field is set on the first build only, so a later build reuses the views already
        // added instead of stacking a second layout; the log therefore holds one "build" however
        // often the dialog is shown.
        if (field != nullptr)
            return;
        fLog->push_back("build");
        auto* layout = new KW_LayoutView(1, 8, KW_Point(8, 8), 3);
        field = new KW_TextControl(80, "", 50, FIELD_INT, 3);
        layout->AddChild(field, ALIGN_LEFT, 0);
        // Between PushH2 and Pop the OK and Cancel buttons go into one row aligned right; Pop
        // closes that row before the layout becomes the dialog's view.
        layout->PushH2(ALIGN_RIGHT, 8);
        auto* ok = new KW_Button("OK", MSG_OK, 64, true, 3);
        auto* cancel = new KW_Button("Cancel", MSG_CANCEL, 64, false, 3);
        layout->AddChild(ok, ALIGN_LEFT, 0);
        layout->AddChild(cancel, ALIGN_LEFT, 0);
        layout->Pop();
        AddView(layout);
        // These are the buttons the keys map to in the tests below: Return ends with MSG_OK and
        // Escape with MSG_CANCEL, and OkButton() later hands back the first one.
        SetDefaultButtons(ok, cancel);
        // The modal test checks this through KW_TextControl::sFocused once the dialog is on
        // screen.
        SetInitialFocus(field);
    }
    // With ok false the values go into the controls before the dialog is shown (logged "transfer
    // out"), which is why the script reads "7" back from the field; ok true comes only after a
    // validation passed.
    void TransferValues(bool ok) override
    {
        fLog->push_back(ok ? "transfer in" : "transfer out");
        if (!ok)
            field->SetValue(7);
    }
    // The flag is read at call time, so a test can refuse one confirmation and accept the next
    // without rebuilding the dialog.
    bool OnValidate() override
    {
        fLog->push_back("validate");
        return *fValid;
    }
    // Logged last on each run that ends, with the result the dialog ended with.
    void Finished(int result) override { fLog->push_back("finished " + std::to_string(result)); }

    // Public so the scripted steps can reach the field through the dialog found as layer 0 of the
    // modal window.
    KW_TextControl* field = nullptr;

private:
    std::vector<std::string>* fLog;
    const bool* fValid;
};

// --- Modal dialogs ---------------------------------------------------------------------

TEST(DialogModal, ReturnConfirmsAndEscapeCancels)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    // Held for the whole test so that no other display test types or clicks into these windows
    // meanwhile.
    DisplayLock displayLock;
    struct Case {
        int key;
        int result;
        std::vector<std::string> log;
    };
    // Return runs validate and then "transfer in" before finishing; Escape finishes straight after
    // "transfer out", with no validation and no transfer back.
    const Case cases[] = {
        {KEY_RETURN, MSG_OK, {"build", "transfer out", "validate", "transfer in", "finished -1006"}},
        {KEY_ESCAPE, MSG_CANCEL, {"build", "transfer out", "finished -1007"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        bool valid = true;
        std::string shown;
        bool focused = false;
        // Built before DoModal so its timeout is already pending when the modal loop starts; the
        // first step only reads state and the second sends the key that ends the loop.
        ModalScript script({[&](KW_Wnd* w) {
                                // Filled from the data, focus on the field.
                                auto* d = static_cast<LoggingDialog*>(w->LayerAt(0));
                                shown = d->field->Value();
                                focused = KW_TextControl::sFocused == d->field;
                            },
                            Key(c.key)});
        auto* dialog = new LoggingDialog(&log, &valid);
        EXPECT_EQ(dialog->DoModal(), c.result);
        // Done shows both steps ran, so the loop ended because of the scripted key and not for
        // another reason.
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(shown, "7");
        EXPECT_TRUE(focused);
        // Once DoModal has returned no modal window is left behind for the next case.
        EXPECT_EQ(KW_Wnd::CurrentModalWindow(), nullptr);
    }
}

TEST(DialogModal, ARefusedConfirmationBeepsAndKeepsTheDialogOpen)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    DisplayLock displayLock;
    BeepCounter beeps;
    std::vector<std::string> log;
    bool valid = false;
    KW_Wnd* first = nullptr;
    bool stillOpen = false;
    // First step: Return with the flag false is refused, which beeps and leaves the dialog up.
    // Second step: it checks the same window is still modal, then accepts.
    ModalScript script({
        [&](KW_Wnd* w) {
            first = w;
            w->KeyDown(KEY_RETURN, 0);
        },
        [&](KW_Wnd* w) {
            // Comparing with the first window proves the dialog stayed open rather than closing
            // and opening again.
            stillOpen = w == first && w->IsModal();
            // A click on OK once the data is good ends it.
            valid = true;
            auto* d = static_cast<LoggingDialog*>(w->LayerAt(0));
            // With the flag now true this press validates again and ends the loop with MSG_OK,
            // giving the second "validate" in the log.
            KW_PressFromKeyboard(d->OkButton());
        },
    });
    auto* dialog = new LoggingDialog(&log, &valid);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(stillOpen);
    // One beep for the one refused Return; the accepted press adds none.
    EXPECT_EQ(beeps.Count(), 1);
    const std::vector<std::string> expected = {"build",    "transfer out", "validate",
                                               "validate", "transfer in",  "finished -1006"};
    EXPECT_EQ(log, expected);
}

TEST(DialogModal, TheOwnersLockIsFreeWhileTheLoopRuns)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    DisplayLock displayLock;
    KW_Wnd* owner = new KW_Wnd("owner", KW_Rect(0, 0, 99, 59), false, WINDOW_PLAIN, nullptr);
    owner->MoveTo(1000, 40);
    owner->Show();
    bool ownerFree = false;
    ModalScript script({
        [&](KW_Wnd* w) {
            EXPECT_EQ(w->Owner(), owner);
            ownerFree = !owner->HoldsLock();
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    // The owner is locked before the dialog runs, so the script can see whether DoModal lets that
    // lock go while its loop runs.
    ASSERT_TRUE(owner->Lock(-1));
    auto* dialog = new KW_Dialog("plain", owner, 3);
    auto* cancel = new KW_Button("Cancel", MSG_CANCEL, 64, false, 3);
    dialog->AddView(cancel);
    // No OK button is given; Escape still maps to the Cancel button and ends with MSG_CANCEL.
    dialog->SetDefaultButtons(nullptr, cancel);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    // DoModal took the owner's lock back before returning, so the test must release it itself.
    EXPECT_TRUE(owner->HoldsLock());
    owner->Unlock();
    EXPECT_TRUE(ownerFree);
    owner->Close();
    // Pending events are run after Close before the test ends.
    Pump(10);
}

// --- Modeless and pop-up dialogs ------------------------------------------------------------

TEST(DialogModeless, ClosingConfirmsAndIsRefusedWhileInvalid)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    DisplayLock displayLock;
    std::vector<std::string> log;
    bool valid = false;
    auto* dialog = new LoggingDialog(&log, &valid);
    // A modeless dialog gets its own tool window instead of a loop of its own, so the test drives
    // it by asking that window to close.
    dialog->DoModeless();
    KW_Wnd* w = dialog->Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Kind(), WINDOW_TOOL);
    Pump(20);

    // With the flag false the close request is refused and the window stays live; closing a
    // modeless dialog confirms it, as the log with "transfer in" and "finished" shows.
    AskToClose(w);
    ASSERT_TRUE(KW_Wnd::IsLive(w));
    valid = true;
    AskToClose(w);
    EXPECT_FALSE(KW_Wnd::IsLive(w));
    const std::vector<std::string> expected = {"build",    "transfer out", "validate",
                                               "validate", "transfer in",  "finished -1006"};
    EXPECT_EQ(log, expected);
}

TEST(DialogPopup, KeptInsideTheWindowAndClosedByItsRules)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    DisplayLock displayLock;
    KW_Wnd* w = new KW_Wnd("popups", KW_Rect(0, 0, 239, 159), false, WINDOW_PLAIN, nullptr);
    KW_Layer* base = new KW_Layer(15);
    w->AddLayer(base);
    base->ResizeTo(240, 160);
    w->MoveTo(1000, 300);
    w->Show();
    ASSERT_TRUE(WaitMapped(w, 240, 160));
    // The pop-up calls below run with the window's lock held, as they would from inside its
    // handlers.
    ASSERT_TRUE(w->Lock(-1));

    std::vector<std::string> log;
    bool valid = true;
    // Kept on the stack; by the end it has been taken off the window by Return, so it is no longer
    // a layer of w when w closes.
    LoggingDialog dialog(&log, &valid);
    dialog.PopUp(w, KW_Point(200, 20), true);
    ASSERT_EQ(dialog.Window(), w);
    EXPECT_TRUE(dialog.IsPopup());
    EXPECT_FALSE(dialog.BlocksClose());
    // Asked at x 200 in a 240-wide window, the dialog is shifted left so its right edge lands on
    // the window's right bound, while its top stays at 20.
    EXPECT_EQ(dialog.Frame().right, w->Bounds().right);
    EXPECT_EQ(dialog.Frame().top, 20);
    const KW_Rect shownAt = dialog.Frame();
    dialog.PopUp(w, KW_Point(0, 0), false); // already shown: nothing
    EXPECT_EQ(Str(dialog.Frame()), Str(shownAt));
    // Two layers: the base pane and the pop-up itself.
    EXPECT_EQ(w->CountLayers(), 2);

    // Stay open: a click outside confirms and keeps it; Cancel closes it.
    log.clear();
    KW_Message down;
    // A press and release at (2, 150), outside the pop-up, count as a click outside: with stay
    // open it validates and transfers, but stays.
    w->DispatchMouseDown(KW_Point(2, 150), MOUSE_LEFT, 0, &down);
    KW_Message up;
    w->DispatchMouseUp(KW_Point(2, 150), MOUSE_LEFT, 0, &up);
    EXPECT_EQ(log, (std::vector<std::string>{"validate", "transfer in"}));
    EXPECT_EQ(dialog.Window(), w);
    // Cancel takes the pop-up off the window, back to the single base layer.
    dialog.PostMessage(MSG_CANCEL);
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_EQ(w->CountLayers(), 1);

    // Past the left edge it is not moved; without stay open Return confirms
    // and closes, and a refused confirmation keeps it open silently.
    dialog.PopUp(w, KW_Point(-20, 5), false);
    // Only the right edge is pulled in: a left edge past 0 is kept as asked.
    EXPECT_EQ(dialog.Frame().left, -20);
    valid = false;
    log.clear();
    dialog.KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(dialog.Window(), w);
    valid = true;
    dialog.KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(dialog.Window(), nullptr);
    // No "build", since the field already exists, and no "finished" entry on either path the
    // pop-up took here.
    EXPECT_EQ(log, (std::vector<std::string>{"validate", "validate", "transfer in"}));

    w->Unlock();
    w->Close();
    Pump(10);
}

// --- Alerts ------------------------------------------------------------------------------------

TEST(AlertModal, ButtonsAnswerReturnEscapeAndTheirLetters)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    DisplayLock displayLock;
    BeepCounter beeps;
    struct Case {
        const char* labels[3];
        std::vector<int> keys;
        int result;
    };
    // Return picks the first button and Escape the last shown one; 'n' picks No, so a lowercase
    // key matches an uppercase initial. 'X' matches no label and leaves the alert open for the 'C'
    // that picks Cancel. A single button, or none, answers 0 to each key tried.
    const Case cases[] = {
        {{"Yes", "No", "Cancel"}, {KEY_RETURN}, 0},
        {{"Yes", "No", "Cancel"}, {KEY_ESCAPE}, 2},
        {{"Yes", "No", "Cancel"}, {'n'}, 1},
        {{"Yes", "No", "Cancel"}, {'X', 'C'}, 2},
        {{"OK", "Open", nullptr}, {'o', 'p', KEY_ESCAPE}, 1}, // no letter shortcuts
        {{"Fine", nullptr, nullptr}, {KEY_ESCAPE}, 0},
        {{"Fine", nullptr, nullptr}, {'f'}, 0},
        {{nullptr, nullptr, nullptr}, {KEY_ESCAPE}, 0},
        {{nullptr, nullptr, nullptr}, {KEY_RETURN}, 0},
    };
    int count = 0;
    for (const Case& c : cases) {
        std::vector<ModalScript::Step> steps;
        for (int key : c.keys)
            steps.push_back(Key(key));
        // A script is made per case from its keys, each key one step of that alert's loop.
        ModalScript script(steps);
        EXPECT_EQ(Alert(nullptr, ALERT_QUESTION, "Keep the changes?", nullptr, "Really?", c.labels[0],
                        c.labels[1], c.labels[2]),
                  c.result)
            << "case " << count;
        EXPECT_TRUE(script.Done()) << "case " << count;
        count++;
    }
    // The total beeps equal the number of alerts shown across all cases.
    EXPECT_EQ(beeps.Count(), count);
}

// --- File dialogs -------------------------------------------------------------------------------

// Records the messages it gets with their "path".
class PathHandler : public KW_Handler {
public:
    std::vector<std::pair<int, std::string>> got;
    void HandleMessage(KW_Message* m) override
    {
        const char* path = nullptr;
        got.push_back({m->fWhat, m->FindString("path", &path) ? path : "<none>"});
    }
};

// Waits (from the dialog's own loop) for the file selection to be on
// screen, notes its entry's text, then starts xdotool with the arguments
// made for it, without waiting for it.
class ChooserDriver {
public:
    using Args = std::function<std::vector<std::string>(GtkFileSelection*)>;

    // Polled every 20 ms through gdk_threads_add_timeout, so Tick runs under the GDK lock inside
    // the file dialog's own loop. Each source id is zeroed when its callback returns FALSE, so the
    // destructor removes only sources still pending.
    explicit ChooserDriver(Args args) : fArgs(std::move(args))
    {
        fSource = gdk_threads_add_timeout(20, &ChooserDriver::Tick, this);
    }
    ~ChooserDriver()
    {
        if (fSource != 0)
            g_source_remove(fSource);
        if (fWatchdog != 0)
            g_source_remove(fWatchdog);
    }
    bool started = false;
    // What the entry held when the watchdog had to close the selection.
    std::string stuckWith;
    std::string entryText;
    std::string startFilename; // what the selection would answer at first
    std::string title;

private:
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<ChooserDriver*>(data);
        GtkFileSelection* chooser = ShownFileSelection();
        // Returning TRUE keeps polling until a selection exists and its entry has been laid out
        // (width above 1); before that the coordinates handed to xdotool would not match the
        // screen.
        if (chooser == nullptr || chooser->selection_entry->allocation.width <= 1)
            return TRUE;
        // Raised so that the pointer moves and clicks of xdotool land on the selection and not on
        // a window above it.
        gdk_window_raise(GTK_WIDGET(chooser)->window);
        self->entryText = gtk_entry_get_text(GTK_ENTRY(chooser->selection_entry));
        self->title = gtk_window_get_title(GTK_WINDOW(chooser));
        // The selection's folder joined with the entry text; with an empty entry it is just the
        // starting folder, which the open test compares after dropping a trailing slash.
        self->startFilename = gtk_file_selection_get_filename(chooser);
        std::vector<std::string> args = self->fArgs(chooser);
        std::vector<gchar*> argv;
        // The char pointers point into args, which lives until g_spawn_async has copied them; the
        // list ends with nullptr as argv must.
        for (std::string& a : args)
            argv.push_back(const_cast<gchar*>(a.c_str()));
        argv.push_back(nullptr);
        // Not waited for: the selection has to keep handling events while xdotool acts on it.
        // G_SPAWN_SEARCH_PATH finds xdotool on PATH, and started records only whether the spawn
        // succeeded.
        self->started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      nullptr, nullptr);
        // Returning FALSE removes this source, so its id is cleared to keep the destructor from
        // removing it again.
        self->fSource = 0;
        self->fChooser = GTK_WIDGET(chooser);
        // The watchdog is armed only once xdotool has been launched.
        self->fWatchdog = gdk_threads_add_timeout(kWatchdogMs, &ChooserDriver::Watchdog, self);
        return FALSE;
    }

    // A selection still open long after xdotool started is closed, so that
    // a failing test does not hang.
    static gboolean Watchdog(gpointer data)
    {
        auto* self = static_cast<ChooserDriver*>(data);
        self->fWatchdog = 0;
        // The selection is touched only if it is still a toplevel: after a normal click it is
        // already destroyed, and stuckWith then stays empty, which the tests check.
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l != nullptr; l = l->next) {
            if (l->data == self->fChooser) {
                GtkFileSelection* chooser = GTK_FILE_SELECTION(self->fChooser);
                self->stuckWith = gtk_entry_get_text(GTK_ENTRY(chooser->selection_entry));
                gtk_widget_destroy(self->fChooser);
            }
        }
        g_list_free(windows);
        return FALSE;
    }

    static constexpr int kWatchdogMs = 10000;
    GtkWidget* fChooser = nullptr;
    guint fWatchdog = 0;

    Args fArgs;
    guint fSource = 0;
};

// The middle of a widget in root coordinates.
std::vector<std::string> MoveTo(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gint x = 0, y = 0, ox = 0, oy = 0;
    // The widget's centre is taken into the toplevel's coordinates and then offset by the
    // toplevel's screen origin; a 80x20 widget at (10, 30) in a toplevel at (200, 100) gives
    // 200+50, 100+40, so (250, 140).
    gtk_widget_translate_coordinates(widget, top, widget->allocation.width / 2, widget->allocation.height / 2,
                                     &x, &y);
    gdk_window_get_origin(top->window, &ox, &oy);
    // An xdotool command without the program name, so it can be chained after others; --sync makes
    // xdotool wait until the pointer has arrived.
    return {"mousemove", "--sync", std::to_string(ox + x), std::to_string(oy + y)};
}

std::vector<std::string> ClickOn(GtkWidget* widget)
{
    // Away first: a synced move to where the pointer already is would wait
    // for ever.
    std::vector<std::string> args = {"xdotool", "mousemove", "0", "0"};
    for (const std::string& a : MoveTo(widget))
        args.push_back(a);
    // Button 1 clicked at the centre the pointer was just moved to.
    args.insert(args.end(), {"click", "1"});
    return args;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills the X's in place and creates the folder, so the folder name is read from
        // the pattern afterwards.
        char pattern[] = "/tmp/tavu-filedialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        ASSERT_EQ(mkdir((fFolder + "/other").c_str(), 0700), 0);
        // The current folder is saved and pointed at the new folder, so every dialog starts there
        // and TearDown can put the old one back.
        fSaved = KW_CurrentFolder();
        KW_CurrentFolder() = fFolder.c_str();
    }
    void TearDown() override
    {
        KW_CurrentFolder() = fSaved;
        // The subfolder goes first, since rmdir removes only empty folders.
        rmdir((fFolder + "/other").c_str());
        rmdir(fFolder.c_str());
    }
    std::string fFolder;
    KW_Path fSaved;
};

TEST_F(FileDialogTest, OpenReturnsTheTypedPathAndRemembersItsFolder)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    DisplayLock displayLock;
    PathHandler handler;
    const std::string typed = fFolder + "/other/chosen file.tvu";
    ChooserDriver driver([&](GtkFileSelection* chooser) {
        std::vector<std::string> args = ClickOn(chooser->selection_entry);
        // Ctrl+A selects whatever the entry holds so typing replaces it; --delay 5 paces the
        // keystrokes, and --args 1 ends the type command after the one path so the mousemove after
        // it starts a new command.
        args.insert(args.end(), {"key", "ctrl+a", "type", "--delay", "5", "--args", "1", typed});
        for (const std::string& a : MoveTo(chooser->ok_button))
            args.push_back(a);
        args.insert(args.end(), {"click", "1"});
        return args;
    });
    // Returns only after the selection has closed; the driver's timeout runs inside it, and the
    // handler gets the path under code -454.
    KW_App::OpenFileDialog(nullptr, "Pick one", &handler, -454);
    EXPECT_TRUE(driver.started);
    // An empty stuckWith means the watchdog never had to close the selection.
    EXPECT_EQ(driver.stuckWith, "");
    EXPECT_EQ(driver.title, "Pick one");
    // Started in the current folder, with no file name proposed.
    std::string start = driver.startFilename;
    // The selection may report its folder with a trailing slash.
    if (!start.empty() && start.back() == '/')
        start.pop_back();
    EXPECT_EQ(start, fFolder);
    EXPECT_EQ(driver.entryText, "");
    ASSERT_EQ(handler.got.size(), 1u);
    EXPECT_EQ(handler.got[0].first, -454);
    EXPECT_EQ(handler.got[0].second, typed);
    // Opening a file makes its folder, not the starting folder, the new current folder.
    EXPECT_STREQ(KW_CurrentFolder().Text(), (fFolder + "/other").c_str());
}

TEST_F(FileDialogTest, SaveProposesTheNameInTheCurrentFolder)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    DisplayLock displayLock;
    PathHandler handler;
    // Only OK is clicked: the proposed name is accepted as it is.
    ChooserDriver driver([](GtkFileSelection* chooser) { return ClickOn(chooser->ok_button); });
    KW_App::SaveFileDialog(nullptr, "Save as", &handler, 8017, "movie.tvu");
    EXPECT_EQ(driver.entryText, "movie.tvu");
    ASSERT_EQ(handler.got.size(), 1u);
    EXPECT_EQ(handler.got[0].first, 8017);
    // The proposed name is joined to the current folder, which stays where it was.
    EXPECT_EQ(handler.got[0].second, fFolder + "/movie.tvu");
    EXPECT_STREQ(KW_CurrentFolder().Text(), fFolder.c_str());
}

TEST_F(FileDialogTest, CancelSendsNothingAndKeepsTheFolder)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    DisplayLock displayLock;
    PathHandler handler;
    ChooserDriver driver([](GtkFileSelection* chooser) { return ClickOn(chooser->cancel_button); });
    KW_App::OpenFileDialog(nullptr, "Pick one", &handler, -454);
    EXPECT_TRUE(driver.started);
    // A cancelled selection sends no message at all.
    EXPECT_TRUE(handler.got.empty());
    EXPECT_STREQ(KW_CurrentFolder().Text(), fFolder.c_str());
}

// A view handler gets the answer under its window's lock.
TEST_F(FileDialogTest, AViewHandlerIsAnsweredUnderItsWindowLock)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    DisplayLock displayLock;
    class LockedView : public KW_View {
    public:
        LockedView() : KW_View(0) {}
        void HandleMessage(KW_Message* m) override
        {
            const char* path = nullptr;
            if (m->FindString("path", &path))
                answers.push_back(path);
            // A view not in a window reports no lock held.
            heldLock = Window() != nullptr && Window()->HoldsLock();
        }
        std::vector<std::string> answers;
        bool heldLock = false;
    };
    KW_Wnd* w = new KW_Wnd("owner", KW_Rect(0, 0, 99, 59), false, WINDOW_PLAIN, nullptr);
    KW_Layer* pane = new KW_Layer(15);
    w->AddLayer(pane);
    auto* view = new LockedView();
    pane->AddView(view);
    w->MoveTo(1000, 500);
    w->Show();
    ChooserDriver driver([](GtkFileSelection* chooser) { return ClickOn(chooser->ok_button); });
    // The window is passed as owner and its view as the handler the answer goes to.
    KW_App::SaveFileDialog(w, "Save as", view, 1, "x.tvu");
    ASSERT_EQ(view->answers.size(), 1u);
    EXPECT_EQ(view->answers[0], fFolder + "/x.tvu");
    EXPECT_TRUE(view->heldLock);
    // The window's lock was taken only for the answer and is free again once the dialog has
    // returned.
    EXPECT_FALSE(w->HoldsLock());
    w->Close();
    Pump(10);
}

} // namespace
