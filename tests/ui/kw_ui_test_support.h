// Shared helpers of the window tests: the toolkit set up once per process
// (with our GDK lock), running the main loop until a condition holds,
// probing screen pixels, and a lock that keeps the tests that move the real
// pointer or read the screen from running beside other windows.
#ifndef TAVU_TESTS_UI_KW_UI_TEST_SUPPORT_H
#define TAVU_TESTS_UI_KW_UI_TEST_SUPPORT_H

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "foundation/kw_geometry.h"
#include "foundation/kw_thread.h"
#include "graphics/kw_blend.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_services.h"
#include "ui/kw_app.h"
#include "ui/kw_cursor.h"
#include "ui/kw_gdklock.h"
#include "ui/kw_layer.h"
#include "ui/kw_view.h"
#include "ui/kw_wnd.h"

namespace kwtest {

// Whether this process has opened the display: 0 not tried, 1 ready, -1 no
// display.
inline int& ToolkitState()
{
    static int state = 0;
    return state;
}

// Opens the display once; false (the test skips) without one.
inline bool EnsureToolkit()
{
    int& state = ToolkitState();
    if (state == 0) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0) {
            state = -1;
        } else {
            state = KW_InitToolkit(nullptr, nullptr, true) > 0 ? 1 : -1;
            if (state > 0) {
                // Test code runs like an event handler: with the GDK lock,
                // which GTK's loop functions let go of while they wait.
                gdk_threads_enter();
                KW_RecordMainThread();
                BuildAlphaTables();
                MakeBuiltinCursors();
            }
        }
    }
    return state > 0;
}

// Skips the test without a display; otherwise the display is held shared to
// the end of the running test (see DisplayLock and HoldDisplayForTheTest),
// wherever this stands: in the test's body, its fixture's SetUp or a helper.
#define KW_REQUIRE_DISPLAY()                                                                                 \
    if (!kwtest::EnsureToolkit())                                                                            \
        GTEST_SKIP() << "no X display (DISPLAY not set)";                                                    \
    kwtest::HoldDisplayForTheTest()

// Lets go of the GDK lock for a scope, as the main loop does while it
// waits: for tests whose main thread waits for a worker that needs it.
class GdkReleased {
public:
    GdkReleased() { gdk_threads_leave(); }
    ~GdkReleased() { gdk_threads_enter(); }
    GdkReleased(const GdkReleased&) = delete;
    GdkReleased& operator=(const GdkReleased&) = delete;
};

// Runs main-loop iterations until pred holds or the time is up; true when
// it holds.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (pred())
            return true;
        g_usleep(2000);
    }
    return true;
}

// Runs the loop for about ms milliseconds.
inline void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// Waits until the window is on screen and its drawing area has the size.
inline bool WaitMapped(KW_Wnd* w, int width, int height)
{
    return PumpUntil([&] {
        GtkWidget* area = w->DrawingArea();
        return area != nullptr && area->window != nullptr && gdk_window_is_viewable(area->window) &&
               area->allocation.width == width && area->allocation.height == height;
    });
}

// The screen pixel (red, green, blue) at root coordinates x, y, read back
// from the X server.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb ScreenPixel(int x, int y)
{
    gdk_flush();
    GdkPixbuf* pb =
        gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, 1, 1);
    Rgb c = {-1, -1, -1};
    if (pb != nullptr) {
        const guchar* p = gdk_pixbuf_get_pixels(pb);
        c = {p[0], p[1], p[2]};
        g_object_unref(pb);
    }
    return c;
}

// Asks the window to close as its close box does (a delete event), then
// runs the loop briefly.
inline void AskToClose(KW_Wnd* w)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(w->GtkWindow())->window));
    gtk_main_do_event(event);
    gdk_event_free(event);
    Pump(10);
}

// The window's drawing area origin on the screen.
inline KW_Point ScreenOrigin(KW_Wnd* w)
{
    gint x = 0, y = 0;
    gdk_window_get_origin(w->DrawingArea()->window, &x, &y);
    return KW_Point(x, y);
}

// Before reading a window back from the screen: raises it over the windows
// that other test processes may have shown meanwhile, moves the pointer off
// it (the server's own cursor would be read back with it) and handles the
// exposes that follow. The caller holds a DisplayLock.
inline void BringToFront(KW_Wnd* w)
{
    GtkWidget* top = GTK_WIDGET(w->GtkWindow());
    gdk_window_raise(top->window);
    gint x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_origin(top->window, &x, &y);
    gdk_drawable_get_size(top->window, &width, &height);
    GdkScreen* screen = gdk_drawable_get_screen(top->window);
    const int sw = gdk_screen_get_width(screen), sh = gdk_screen_get_height(screen);
    // The corner farthest from the window's middle.
    const int px = x + width / 2 < sw / 2 ? sw - 1 : 0;
    const int py = y + height / 2 < sh / 2 ? sh - 1 : 0;
    gdk_display_warp_pointer(gdk_drawable_get_display(top->window), screen, px, py);
    gdk_flush();
    Pump(100);
}

// Held by the tests that show windows, so that two test processes on one
// display do not disturb each other: exclusively by those that move the real
// pointer, type or read the screen, shared by those that only show windows
// (they run side by side, but never beside an exclusive holder). One lock
// file per display; in one process the holders nest (an exclusive holder
// inside a shared one converts the process's lock and gives it back).
class DisplayLock {
public:
    enum Mode {
        kExclusive,
        kShared
    };

    explicit DisplayLock(Mode mode = kExclusive) : fMode(mode)
    {
        State& s = ProcessState();
        if (s.fd < 0)
            s.fd = open(Path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        int& count = fMode == kExclusive ? s.exclusive : s.shared;
        if (count++ == 0 && (fMode == kExclusive || s.exclusive == 0))
            Take(s);
    }
    ~DisplayLock()
    {
        State& s = ProcessState();
        int& count = fMode == kExclusive ? s.exclusive : s.shared;
        if (--count == 0 && (fMode == kExclusive || s.exclusive == 0)) {
            // What this process asked of the display (windows closed, the
            // keyboard given back) is done before another process may type:
            // sent only, it could wait in our buffer while this process
            // waits for the lock again, its window keeping the keyboard.
            if (ToolkitState() > 0)
                gdk_flush();
            Take(s);
        }
    }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

    // The lock file of the display named by DISPLAY.
    static std::string Path()
    {
        const char* d = std::getenv("DISPLAY");
        return std::string("/tmp/tavu-ui-tests") + (d != nullptr ? d : "") + ".lock";
    }

private:
    struct State {
        int fd = -1;
        int exclusive = 0;
        int shared = 0;
    };
    static State& ProcessState()
    {
        static State state;
        return state;
    }
    // Sets the lock file's lock to what the holders need now.
    static void Take(const State& s)
    {
        if (s.fd < 0)
            return;
        const int op = s.exclusive > 0 ? LOCK_EX : s.shared > 0 ? LOCK_SH : LOCK_UN;
        while (flock(s.fd, op) != 0 && errno == EINTR) {}
    }

    Mode fMode;
};

// Holds the display shared until the running test has ended: its fixture and
// the windows that fixture owns are gone by then. A hold taken in a scope
// (a fixture's SetUp) would be let go while the test still shows windows,
// and they could then appear over a test that types or clicks.
class TestLongDisplayHolds : public ::testing::EmptyTestEventListener {
public:
    static void Add()
    {
        // The listener list owns the listener; it is made once per process.
        static TestLongDisplayHolds* const holds = [] {
            auto* made = new TestLongDisplayHolds;
            ::testing::UnitTest::GetInstance()->listeners().Append(made);
            return made;
        }();
        holds->fHeld.push_back(std::make_unique<DisplayLock>(DisplayLock::kShared));
    }

private:
    void OnTestEnd(const ::testing::TestInfo&) override { fHeld.clear(); }

    std::vector<std::unique_ptr<DisplayLock>> fHeld;
};

inline void HoldDisplayForTheTest()
{
    TestLongDisplayHolds::Add();
}

// Gives the window the keyboard as a window manager would: the X input
// focus on it, so that keys typed through the server reach it wherever the
// pointer is and whatever other windows are shown; waits until the toolkit
// has taken it.
inline bool GiveKeyboard(KW_Wnd* w)
{
    GtkWindow* top = w->GtkWindow();
    gdk_window_raise(GTK_WIDGET(top)->window);
    gdk_window_focus(GTK_WIDGET(top)->window, GDK_CURRENT_TIME);
    gdk_flush();
    return PumpUntil([&] { return gtk_window_has_toplevel_focus(top) != FALSE; });
}

// Runs a command without a shell and waits while the main loop keeps
// running, so that the events it causes are handled; true when it ended
// with status 0. Quiet, its output and errors go nowhere.
enum Output {
    kShown,
    kQuiet
};
inline bool RunWithLoop(const std::vector<std::string>& args, int timeoutMs = 5000, Output output = kShown)
{
    std::vector<gchar*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    const int quiet = output == kQuiet ? G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL : 0;
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       (GSpawnFlags)(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | quiet), nullptr,
                       nullptr, &pid, nullptr))
        return false;
    int status = -1;
    bool done = false;
    guint watch = g_child_watch_add(
        pid, [](GPid, gint st, gpointer data) { *static_cast<int*>(data) = st; }, &status);
    done = PumpUntil([&] { return status != -1; }, timeoutMs);
    if (!done)
        g_source_remove(watch);
    g_spawn_close_pid(pid);
    Pump(30);
    return done && status == 0;
}

inline bool HaveProgram(const char* name)
{
    gchar* path = g_find_program_in_path(name);
    const bool found = path != nullptr;
    g_free(path);
    return found;
}

// The GTK file selection on screen, null when none is.
inline GtkFileSelection* ShownFileSelection()
{
    GtkFileSelection* chooser = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l != nullptr; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        if (GTK_IS_FILE_SELECTION(w) && w->window != nullptr && gdk_window_is_viewable(w->window))
            chooser = GTK_FILE_SELECTION(w);
    }
    g_list_free(windows);
    return chooser;
}

// Counts the beeps while it lives; afterwards beeps are silent.
class BeepCounter {
public:
    BeepCounter()
    {
        Counter() = 0;
        KW_SetBeepFunction([] { Counter()++; });
    }
    ~BeepCounter() { KW_SetBeepFunction(nullptr); }
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;
    int Count() const { return Counter(); }

private:
    static int& Counter()
    {
        static int count = 0;
        return count;
    }
};

// A pane that records what reaches it.
struct Event {
    std::string kind;
    KW_Point point;
    int button = 0;
    int modifiers = 0;
    int key = 0;
    float distance = 0;
    bool doubleClick = false;
    bool hasDoubleClick = false;
    std::string path;
};

class RecordingLayer : public KW_Layer {
public:
    explicit RecordingLayer(int follow = 0, bool blocks = true) : KW_Layer(follow), fBlocks(blocks) {}

    std::vector<Event> events;
    int draws = 0;
    int attaches = 0;
    bool recordMoves = true;

    void Record(const char* kind, KW_Point p, int button, int mods, KW_Message* m)
    {
        Event e;
        e.kind = kind;
        e.point = p;
        e.button = button;
        e.modifiers = mods;
        if (m != nullptr)
            e.hasDoubleClick = m->FindBool("doubleclick", &e.doubleClick);
        events.push_back(e);
    }
    void MouseDown(KW_Point p, int b, int m, KW_Message* msg) override
    {
        Record("down", p, b, m, msg);
        KW_Layer::MouseDown(p, b, m, msg);
    }
    void MouseDownOutside(KW_Point p, int b, int m, KW_Message* msg) override
    {
        Record("outside", p, b, m, msg);
    }
    void MouseUp(KW_Point p, int b, int m, KW_Message* msg) override
    {
        Record("up", p, b, m, msg);
        KW_Layer::MouseUp(p, b, m, msg);
    }
    void MouseMoved(KW_Point p, int m, KW_Message* msg) override
    {
        if (recordMoves)
            Record("move", p, 0, m, msg);
        KW_Layer::MouseMoved(p, m, msg);
    }
    void MouseWheel(float d, KW_Point p, int m, KW_Message* msg) override
    {
        Record("wheel", p, 0, m, msg);
        events.back().distance = d;
        KW_Layer::MouseWheel(d, p, m, msg);
    }
    void KeyDown(int key, int m) override
    {
        Record("key", KW_Point(), 0, m, nullptr);
        events.back().key = key;
        KW_Layer::KeyDown(key, m);
    }
    void FileDropped(const char* path, KW_Point p, int m) override
    {
        Record("drop", p, 0, m, nullptr);
        events.back().path = path;
        KW_Layer::FileDropped(path, p, m);
    }
    void Draw() override
    {
        draws++;
        KW_Layer::Draw();
    }
    void Attached() override
    {
        attaches++;
        KW_Layer::Attached();
    }
    bool BlocksClose() override { return fBlocks; }

    std::vector<Event> Of(const std::string& kind) const
    {
        std::vector<Event> out;
        for (const Event& e : events) {
            if (e.kind == kind)
                out.push_back(e);
        }
        return out;
    }

private:
    bool fBlocks;
};

// A handler that counts the messages it gets.
class CountingHandler : public KW_Handler {
public:
    std::vector<int> codes;
    std::function<void(int)> onMessage;
    void HandleMessage(KW_Message* m) override
    {
        codes.push_back(m->fWhat);
        if (onMessage)
            onMessage(m->fWhat);
    }
};

// Answers modal loops from inside: the steps run one per tick of a GDK
// timeout (run by the modal loop itself, with the GDK lock like any event),
// each on the innermost modal window under its lock, once there is one.
class ModalScript {
public:
    using Step = std::function<void(KW_Wnd*)>;

    explicit ModalScript(std::vector<Step> steps) : fSteps(std::move(steps))
    {
        fSource = gdk_threads_add_timeout(20, &ModalScript::Tick, this);
    }
    ~ModalScript()
    {
        if (fSource != 0)
            g_source_remove(fSource);
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    bool Done() const { return fNext >= fSteps.size(); }

private:
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<ModalScript*>(data);
        KW_Wnd* w = KW_Wnd::CurrentModalWindow();
        if (w == nullptr || self->Done())
            return !self->Done();
        w->Lock(-1);
        self->fSteps[self->fNext++](w);
        if (KW_Wnd::IsLive(w))
            w->Unlock();
        if (!self->Done())
            return TRUE;
        self->fSource = 0;
        return FALSE;
    }

    std::vector<Step> fSteps;
    size_t fNext = 0;
    guint fSource = 0;
};

// A step that hands the modal window a key.
inline ModalScript::Step Key(int key, int modifiers = 0)
{
    return [=](KW_Wnd* w) { w->KeyDown(key, modifiers); };
}

} // namespace kwtest

#endif
