// Cut, Copy and Paste in text fields through the display's clipboard, with
// real keys and clicks through the X server (xdotool): between two fields of
// one window, and with another program (xclip) on either side.
#include <string>
#include <vector>

#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"
#include "ui/kw_textfield.h"

using namespace kwtest;

namespace {

// Runs a command without a shell, keeping the main loop running (so that
// this process can answer the clipboard requests it makes), and returns
// what it printed; false when it could not start or did not end with 0.
bool OutputWithLoop(const std::vector<std::string>& args, std::string* out, int timeoutMs = 5000)
{
    std::vector<gchar*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    gint fd = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                  (GSpawnFlags)(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &pid, nullptr, &fd, nullptr, nullptr))
        return false;
    GIOChannel* channel = g_io_channel_unix_new(fd);
    g_io_channel_set_close_on_unref(channel, TRUE);
    g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
    int status = -1;
    const guint watch = g_child_watch_add(
        pid, [](GPid, gint st, gpointer data) { *static_cast<int*>(data) = st; }, &status);
    auto drain = [&] {
        gchar buffer[256];
        gsize got = 0;
        while (g_io_channel_read_chars(channel, buffer, sizeof buffer, &got, nullptr) == G_IO_STATUS_NORMAL &&
               got > 0)
            out->append(buffer, got);
    };
    const bool done = PumpUntil(
        [&] {
            drain();
            return status != -1;
        },
        timeoutMs);
    drain();
    if (!done)
        g_source_remove(watch);
    g_io_channel_unref(channel);
    g_spawn_close_pid(pid);
    return done && status == 0;
}

// True when the clipboard, whoever owns it, offers the text: a copy or
// another program has taken it and serves it.
bool ClipboardOffers(const std::string& text)
{
    gchar* held = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    const bool same = held != nullptr && text == held;
    g_free(held);
    return same;
}

// Two fields in a shown window that has the keyboard, the pointer and keys
// moved by xdotool.
struct Fields {
    DisplayLock displayLock;
    KW_Wnd* wnd = nullptr;
    KW_TextControl* first = nullptr;
    KW_TextControl* second = nullptr;
    bool ready = false;

    Fields()
    {
        EnsureInterfaceFonts();
        wnd = new KW_Wnd("fields", KW_Rect(0, 0, 259, 99), false, WINDOW_PLAIN, nullptr);
        auto* pane = new KW_Layer(15);
        wnd->AddLayer(pane);
        pane->ResizeTo(260, 100);
        first = new KW_TextControl(200, "", 1, FIELD_TEXT, 3);
        second = new KW_TextControl(200, "", 2, FIELD_TEXT, 3);
        first->MoveTo(20, 20);
        second->MoveTo(20, 60);
        pane->AddView(first);
        pane->AddView(second);
        wnd->MoveTo(700, 120);
        wnd->Show();
        ready = WaitMapped(wnd, 260, 100) && GiveKeyboard(wnd);
    }
    ~Fields()
    {
        // Ends a clipboard service that xclip may still run (the test ended
        // before taking the clipboard back): it would outlive the test.
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(clipboard, "", 0);
        gtk_clipboard_clear(clipboard);
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
        Pump(10);
    }
    // A real click in the middle of the field, which gives it the focus.
    bool ClickInto(KW_TextControl* field)
    {
        const KW_Point o = ScreenOrigin(wnd);
        const KW_Rect f = field->Frame();
        const std::string x = std::to_string(o.x + (f.left + f.right) / 2);
        const std::string y = std::to_string(o.y + (f.top + f.bottom) / 2);
        // A synchronous move waits for the pointer to move: start elsewhere.
        return RunWithLoop({"xdotool", "mousemove", "0", "0", "mousemove", "--sync", x, y, "click", "1"}) &&
               PumpUntil([&] { return field->IsFocused(); });
    }
    // Whether the window has the keyboard, for a failure's message.
    std::string State() const
    {
        return std::string("; keyboard ") +
               (gtk_window_has_toplevel_focus(wnd->GtkWindow()) ? "here" : "elsewhere");
    }
    bool Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args = {"xdotool", "key", "--delay", "20"};
        args.insert(args.end(), keys.begin(), keys.end());
        return RunWithLoop(args);
    }
};

TEST(ClipboardOnScreen, CutCopyAndPasteBetweenFieldsAndWithAnotherProgram)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    Fields w;
    ASSERT_TRUE(w.ready);
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "0", "0"}));
    w.first->SetValue("first words");

    // Copy in one field, paste into the other: the copied field keeps its text.
    ASSERT_TRUE(w.ClickInto(w.first));
    ASSERT_TRUE(w.Keys({"ctrl+a", "ctrl+c"}));
    ASSERT_TRUE(PumpUntil([] { return ClipboardOffers("first words"); })) << "the copy" << w.State();
    ASSERT_TRUE(w.ClickInto(w.second));
    ASSERT_TRUE(w.Keys({"ctrl+v"}));
    ASSERT_TRUE(PumpUntil([&] { return std::string(w.second->Value()) == "first words"; }))
        << "second field: " << w.second->Value() << w.State();
    EXPECT_STREQ("first words", w.first->Value());

    // Cut a part: the field loses it, a paste puts it back elsewhere.
    ASSERT_TRUE(w.ClickInto(w.first));
    ASSERT_TRUE(
        w.Keys({"End", "shift+Left", "shift+Left", "shift+Left", "shift+Left", "shift+Left", "ctrl+x"}));
    ASSERT_TRUE(PumpUntil([&] { return std::string(w.first->Value()) == "first "; }))
        << "first field: " << w.first->Value() << w.State();
    ASSERT_TRUE(PumpUntil([] { return ClipboardOffers("words"); })) << "the cut" << w.State();
    ASSERT_TRUE(w.ClickInto(w.second));
    ASSERT_TRUE(w.Keys({"Home", "ctrl+v", "space"}));
    ASSERT_TRUE(PumpUntil([&] { return std::string(w.second->Value()) == "words first words"; }))
        << "second field: " << w.second->Value() << w.State();

    if (!HaveProgram("xclip"))
        GTEST_SKIP() << "xclip not installed: the clipboard with other programs is not tried";
    // Another program reads what was cut.
    std::string read;
    ASSERT_TRUE(OutputWithLoop({"xclip", "-selection", "clipboard", "-o"}, &read));
    EXPECT_EQ("words", read);

    // Another program's text is pasted (xclip serves it in the background
    // until a later copy takes the clipboard; the part that stays may take
    // it only after the command has ended).
    test_support::TempFolder folder;
    const std::string file = folder.File("clip.txt");
    test_support::WriteWholeFile(file, "from another program");
    // Its output goes nowhere: the part that stays would keep the test's
    // output open, and whoever reads it to its end would wait for it.
    ASSERT_TRUE(RunWithLoop({"xclip", "-selection", "clipboard", "-i", file}, 5000, kQuiet));
    ASSERT_TRUE(PumpUntil([] { return ClipboardOffers("from another program"); }))
        << "xclip did not take the clipboard" << w.State();
    ASSERT_TRUE(w.ClickInto(w.first));
    ASSERT_TRUE(w.Keys({"ctrl+a", "ctrl+v"}));
    ASSERT_TRUE(PumpUntil([&] { return std::string(w.first->Value()) == "from another program"; }))
        << "first field: " << w.first->Value() << w.State();
    // Taking the clipboard back ends that program's service.
    ASSERT_TRUE(w.Keys({"ctrl+a", "ctrl+c"}));
    read.clear();
    ASSERT_TRUE(OutputWithLoop({"xclip", "-selection", "clipboard", "-o"}, &read));
    EXPECT_EQ("from another program", read);
}

} // namespace
