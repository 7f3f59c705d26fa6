// The application's file dialogs: GTK's file selection, run modally.
#include <gtk/gtk.h>

#include "foundation/kw_path.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings.h"
#include "ui/kw_app.h"
#include "ui/kw_layer.h"
#include "ui/kw_luahost.h"
#include "ui/kw_view.h"
#include "ui/kw_wnd.h"

namespace {

// The object data the dialog carries for its confirm step.
const char* const kHandlerKey = "KW_Handler";
const char* const kWhatKey = "msgWhat";

// The file dialog on screen, null when none (at most one is open).
GtkWidget* sOpenFileDialog = nullptr;

// Takes the window lock of a view, pane or window handler for the scope;
// other handlers take none.
class HandlerLock {
public:
    // Locks only the first kind that matches. If Lock fails, fLocked stays false and the
    // destructor unlocks nothing.
    explicit HandlerLock(KW_Handler* handler)
    {
        if ((fView = dynamic_cast<KW_View*>(handler)) != nullptr)
            fLocked = fView->Lock(-1);
        else if ((fLayer = dynamic_cast<KW_Layer*>(handler)) != nullptr)
            fLocked = fLayer->Lock(-1);
        else if ((fWindow = dynamic_cast<KW_Wnd*>(handler)) != nullptr)
            fLocked = fWindow->Lock(-1);
    }
    ~HandlerLock()
    {
        if (!fLocked)
            return;
        if (fView != nullptr)
            fView->Unlock();
        else if (fLayer != nullptr)
            fLayer->Unlock();
        else
            fWindow->Unlock();
    }
    HandlerLock(const HandlerLock&) = delete;
    HandlerLock& operator=(const HandlerLock&) = delete;

private:
    KW_View* fView = nullptr;
    KW_Layer* fLayer = nullptr;
    KW_Wnd* fWindow = nullptr;
    bool fLocked = false;
};

void Confirm(GtkWidget* dialog)
{
    // A null filename becomes an empty path.
    const gchar* chosen = gtk_file_selection_get_filename(GTK_FILE_SELECTION(dialog));
    const KW_Path path(chosen != nullptr ? chosen : "");
    // The chosen file's parent becomes the current folder, which the next Open and Save dialogs
    // start from.
    KW_CurrentFolder() = path.Parent();
    auto* handler = static_cast<KW_Handler*>(g_object_get_data(G_OBJECT(dialog), kHandlerKey));
    KW_Message message(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), kWhatKey)));
    message.AddString("path", path.Text());
    // The dialog is hidden and the display flushed before the handler runs.
    gtk_widget_hide(dialog);
    gdk_flush();
    // The handler's window lock is held only for the dispatch.
    if (handler != nullptr) {
        HandlerLock lock(handler);
        handler->DispatchMessage(&message);
    }
}

void OkClicked(GtkWidget*, gpointer data)
{
    // The static pointer is used because the signal's widget is the OK button, not the dialog.
    GtkWidget* dialog = sOpenFileDialog;
    if (dialog == nullptr)
        return;
    // Confirm must run before the destroy, since it reads the filename and the object data from
    // the dialog. Setting the flag then ends the wait in RunFileDialog.
    Confirm(dialog);
    *static_cast<bool*>(data) = true;
    gtk_widget_destroy(dialog);
}

void CancelClicked(GtkWidget*, gpointer data)
{
    *static_cast<bool*>(data) = true;
    if (sOpenFileDialog != nullptr)
        gtk_widget_destroy(sOpenFileDialog);
}

void Destroyed(GtkWidget*, gpointer data)
{
    *static_cast<bool*>(data) = true;
    // A destroy by any route, button or window close, clears the pointer so another dialog can
    // open, and it ends the wait.
    sOpenFileDialog = nullptr;
}

// Shows the GTK file selection modally; on OK the handler gets the what message with the chosen
// path. A request while a dialog is open, or one that is refused, returns without a message.
void RunFileDialog(KW_Wnd* owner, const char* title, KW_Handler* handler, int what, const KW_String& initial)
{
    // Refused: as if cancelled.
    if (sOpenFileDialog != nullptr || KW_RefuseWindowForLayerScript("a file chooser"))
        return;
    GtkWidget* dialog = gtk_file_selection_new(title != nullptr ? title : "");
    GtkFileSelection* selection = GTK_FILE_SELECTION(dialog);
    if (!initial.IsEmpty())
        gtk_file_selection_set_filename(selection, initial.Text());
    g_object_set_data(G_OBJECT(dialog), kHandlerKey, handler);
    // The what code travels as a pointer-sized int and is read back in Confirm.
    g_object_set_data(G_OBJECT(dialog), kWhatKey, GINT_TO_POINTER(what));

    // The callbacks write this stack variable; the loop below keeps the frame alive until one of
    // them has set it.
    bool closed = false;
    g_signal_connect(selection->ok_button, "clicked", G_CALLBACK(OkClicked), &closed);
    g_signal_connect(selection->cancel_button, "clicked", G_CALLBACK(CancelClicked), &closed);
    g_signal_connect(dialog, "destroy", G_CALLBACK(Destroyed), &closed);

    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (owner != nullptr && owner->GtkWindow() != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), owner->GtkWindow());
    gtk_widget_show(dialog);
    sOpenFileDialog = dialog;
    // Runs GTK's loop one event at a time until a callback sets closed, so the call returns only
    // after the dialog has ended.
    while (!closed)
        gtk_main_iteration();
}

} // namespace

void KW_App::OpenFileDialog(KW_Wnd* owner, const char* title, KW_Handler* handler, int what)
{
    KW_String initial;
    const KW_Path& folder = KW_CurrentFolder();
    if (!folder.IsEmpty()) {
        // The trailing slash opens the selection inside the folder with no file name.
        initial = folder;
        initial.Append("/");
    }
    RunFileDialog(owner, title, handler, what, initial);
}

void KW_App::SaveFileDialog(KW_Wnd* owner, const char* title, KW_Handler* handler, int what, const char* name)
{
    const char* proposed = name != nullptr ? name : "";
    KW_Path initial = KW_CurrentFolder();
    // Without a current folder the proposed name is used alone; otherwise it is appended to the
    // folder.
    if (initial.IsEmpty())
        initial = proposed;
    else
        initial.Append(proposed);
    RunFileDialog(owner, title, handler, what, initial);
}
