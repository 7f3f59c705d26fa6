// Helpers of the tests that drive modal loops: alerts and dialogs are
// answered from inside their own loop (a GDK timeout, run by the loop itself
// with the GDK lock like any event, finds the modal window and hands it keys
// or messages), and GTK's file selection is driven like a user would, with
// xdotool through the X server.
#ifndef TAVU_TESTS_UI_KW_MODAL_TEST_SUPPORT_H
#define TAVU_TESTS_UI_KW_MODAL_TEST_SUPPORT_H

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/kw_wnd.h"

namespace kwtest {

// Steps run one per tick of a GDK timeout, each on the innermost modal
// window (under its lock), once there is one.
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

inline ModalScript::Step Key(int key, int modifiers = 0)
{
    return [=](KW_Wnd* w) { w->KeyDown(key, modifiers); };
}

// Waits (from the dialog's own loop) for the file selection to be on
// screen, notes its entry's text, then starts xdotool with the arguments
// made for it, without waiting for it.
class ChooserDriver {
public:
    using Args = std::function<std::vector<std::string>(GtkFileSelection*)>;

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
        GtkFileSelection* chooser = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l != nullptr; l = l->next) {
            GtkWidget* w = GTK_WIDGET(l->data);
            if (GTK_IS_FILE_SELECTION(w) && w->window != nullptr && gdk_window_is_viewable(w->window))
                chooser = GTK_FILE_SELECTION(w);
        }
        g_list_free(windows);
        if (chooser == nullptr || chooser->selection_entry->allocation.width <= 1)
            return TRUE;
        gdk_window_raise(GTK_WIDGET(chooser)->window);
        self->entryText = gtk_entry_get_text(GTK_ENTRY(chooser->selection_entry));
        self->title = gtk_window_get_title(GTK_WINDOW(chooser));
        self->startFilename = gtk_file_selection_get_filename(chooser);
        std::vector<std::string> args = self->fArgs(chooser);
        std::vector<gchar*> argv;
        for (std::string& a : args)
            argv.push_back(const_cast<gchar*>(a.c_str()));
        argv.push_back(nullptr);
        self->started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      nullptr, nullptr);
        self->fSource = 0;
        self->fChooser = GTK_WIDGET(chooser);
        self->fWatchdog = gdk_threads_add_timeout(kWatchdogMs, &ChooserDriver::Watchdog, self);
        return FALSE;
    }

    // A selection still open long after xdotool started is closed, so that
    // a failing test does not hang.
    static gboolean Watchdog(gpointer data)
    {
        auto* self = static_cast<ChooserDriver*>(data);
        self->fWatchdog = 0;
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

    static const int kWatchdogMs = 10000;
    GtkWidget* fChooser = nullptr;
    guint fWatchdog = 0;

    Args fArgs;
    guint fSource = 0;
};

// The middle of a widget in root coordinates.
inline std::vector<std::string> MoveTo(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gint x = 0, y = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, top, widget->allocation.width / 2, widget->allocation.height / 2,
                                     &x, &y);
    gdk_window_get_origin(top->window, &ox, &oy);
    return {"mousemove", "--sync", std::to_string(ox + x), std::to_string(oy + y)};
}

inline std::vector<std::string> ClickOn(GtkWidget* widget)
{
    // Away first: a synced move to where the pointer already is would wait
    // for ever.
    std::vector<std::string> args = {"xdotool", "mousemove", "0", "0"};
    for (const std::string& a : MoveTo(widget))
        args.push_back(a);
    args.insert(args.end(), {"click", "1"});
    return args;
}

} // namespace kwtest

#endif
