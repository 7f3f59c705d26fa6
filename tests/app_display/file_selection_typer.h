// Answers the GTK file selection from inside its own loop, with keys typed
// by xdotool, as a user would.
#ifndef TAVU_TESTS_APP_DISPLAY_FILE_SELECTION_TYPER_H
#define TAVU_TESTS_APP_DISPLAY_FILE_SELECTION_TYPER_H

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "tests/ui/kw_ui_test_support.h"

namespace kwtest {

// Waits (from the file dialog's own loop) for the file selection to be on
// screen, gives it the keyboard focus and starts xdotool with keys only:
// other test programs may put windows under the pointer meanwhile. A
// selection still open long after is closed, so that a failure cannot hang.
class SelectionTyper {
public:
    // With an empty text, Escape (cancel); else the text replaces the
    // proposed name and Return confirms.
    explicit SelectionTyper(std::string text) : fText(std::move(text))
    {
        fSource = gdk_threads_add_timeout(20, &SelectionTyper::Tick, this);
    }
    ~SelectionTyper()
    {
        for (guint source : {fSource, fWatchdog}) {
            if (source != 0)
                g_source_remove(source);
        }
    }
    SelectionTyper(const SelectionTyper&) = delete;
    SelectionTyper& operator=(const SelectionTyper&) = delete;

    bool started = false;
    bool stuck = false;   // the watchdog had to close the selection
    std::string proposed; // the entry's text when it appeared
    std::string title;

private:
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<SelectionTyper*>(data);
        GtkFileSelection* chooser = ShownFileSelection();
        if (chooser == nullptr || chooser->selection_entry->allocation.width <= 1)
            return TRUE;
        self->fSource = 0;
        self->proposed = gtk_entry_get_text(GTK_ENTRY(chooser->selection_entry));
        self->title = gtk_window_get_title(GTK_WINDOW(chooser));
        gtk_widget_grab_focus(chooser->selection_entry);
        gdk_window_raise(GTK_WIDGET(chooser)->window);
        gdk_window_focus(GTK_WIDGET(chooser)->window, GDK_CURRENT_TIME);
        gdk_flush();
        std::vector<std::string> args = {"xdotool", "key", "Escape"};
        if (!self->fText.empty())
            args = {"xdotool", "key", "ctrl+a",    "type", "--delay", "5",
                    "--args",  "1",   self->fText, "key",  "Return"};
        std::vector<gchar*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        self->started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      nullptr, nullptr);
        self->fChooser = GTK_WIDGET(chooser);
        self->fWatchdog = gdk_threads_add_timeout(kWatchdogMs, &SelectionTyper::Watchdog, self);
        return FALSE;
    }
    static gboolean Watchdog(gpointer data)
    {
        auto* self = static_cast<SelectionTyper*>(data);
        self->fWatchdog = 0;
        if (reinterpret_cast<GtkWidget*>(ShownFileSelection()) == self->fChooser) {
            self->stuck = true;
            gtk_widget_destroy(self->fChooser);
        }
        return FALSE;
    }

    static constexpr int kWatchdogMs = 10000;
    std::string fText;
    GtkWidget* fChooser = nullptr;
    guint fSource = 0;
    guint fWatchdog = 0;
};

} // namespace kwtest

#endif
