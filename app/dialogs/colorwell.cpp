/*
 * Lets a dialog swatch ask the user for a colour through a replaceable chooser, with GTK's colour
 * selection dialog as the default. Choose runs that dialog in a nested GTK loop and shares a
 * GtkPick on its stack with the signal handlers; sOpenPick marks the pick in progress so that a
 * second one cannot start. While the dialog is open, changes are forwarded to
 * ColorWell::ChangeLive for a live well. On Cancel the old colour is pushed back the same way, and
 * on OK the well stores the chosen colour and posts its message. Components map between 8 and 16
 * bits by multiplying or dividing by 257.
 */
#include "app/dialogs/colorwell.h"

#include <gtk/gtk.h>

#include "foundation/kw_geometry.h"
#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_wnd.h"

namespace {

// The well is this many standard heights wide.
const int kWidthInHeights = 2;
const uint8_t kOpaque = 255;

// Null means the default GTK chooser, sGtkChooser, is used.
ColorWellChooser* sChooser = nullptr;
GtkColorWellChooser sGtkChooser;

// GTK's colour components are 16 bits.
const int kGtkComponentScale = 257;

// The state of the one colour selection dialog on screen.
struct GtkPick {
    GtkWidget* dialog = nullptr;
    ColorWell* well = nullptr;
    bool withAlpha = false;
    bool closed = false;
    bool confirmed = false;
};
GtkPick* sOpenPick = nullptr;

rgb_color FromSelection(GtkColorSelection* selection, bool withAlpha)
{
    GdkColor c;
    gtk_color_selection_get_current_color(selection, &c);
    rgb_color color;
    // Integer division by 257 undoes the scaling: 200 goes out as 51400 and comes back as 200, and
    // a value GTK picked between steps, such as 51500, truncates to 200.
    color.r = static_cast<uint8_t>(c.red / kGtkComponentScale);
    color.g = static_cast<uint8_t>(c.green / kGtkComponentScale);
    color.b = static_cast<uint8_t>(c.blue / kGtkComponentScale);
    // Without alpha the colour is always opaque, whatever GTK reports.
    color.a =
        withAlpha
            ? static_cast<uint8_t>(gtk_color_selection_get_current_alpha(selection) / kGtkComponentScale)
            : kOpaque;
    return color;
}

void SelectionChanged(GtkColorSelection* selection, gpointer data)
{
    auto* pick = static_cast<GtkPick*>(data);
    // Changes that arrive after OK or Cancel are ignored, and a well that is not live hears
    // nothing until Choose returns.
    if (!pick->closed && pick->well->IsLiveUpdate())
        pick->well->ChangeLive(FromSelection(selection, pick->withAlpha));
}

void PickOk(GtkWidget*, gpointer data)
{
    auto* pick = static_cast<GtkPick*>(data);
    // Both flags are set, so the loop in Choose ends and knows the colour was accepted.
    pick->confirmed = true;
    pick->closed = true;
}

void PickCancel(GtkWidget*, gpointer data)
{
    static_cast<GtkPick*>(data)->closed = true;
}

gboolean PickDeleted(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<GtkPick*>(data)->closed = true;
    // Returning TRUE stops GTK's default handling, which would destroy the window; the window has
    // to survive so that Choose can still read the colour from it.
    return TRUE; // destroyed by Choose
}

} // namespace

bool GtkColorWellChooser::Choose(ColorWell* well, rgb_color* color, bool withAlpha)
{
    // Only one pick runs at a time. A request while sOpenPick is set, or one with a null well or
    // colour, fails at once without touching *color.
    if (sOpenPick != nullptr || well == nullptr || color == nullptr)
        return false;
    // pick lives on this stack frame and its address goes to the signal handlers; this works
    // because the function does not return until the dialog is destroyed.
    GtkPick pick;
    pick.well = well;
    pick.withAlpha = withAlpha;
    pick.dialog = gtk_color_selection_dialog_new("");
    GtkColorSelectionDialog* dialog = GTK_COLOR_SELECTION_DIALOG(pick.dialog);
    GtkColorSelection* selection = GTK_COLOR_SELECTION(dialog->colorsel);
    const rgb_color old = *color;
    GdkColor start;
    start.pixel = 0;
    start.red = static_cast<guint16>(old.r * kGtkComponentScale);
    start.green = static_cast<guint16>(old.g * kGtkComponentScale);
    start.blue = static_cast<guint16>(old.b * kGtkComponentScale);
    gtk_color_selection_set_has_opacity_control(selection, withAlpha);
    gtk_color_selection_set_current_color(selection, &start);
    // Setting the previous colour as well lets the dialog show the old colour beside the new one.
    gtk_color_selection_set_previous_color(selection, &start);
    if (withAlpha) {
        gtk_color_selection_set_current_alpha(selection, static_cast<guint16>(old.a * kGtkComponentScale));
        gtk_color_selection_set_previous_alpha(selection, static_cast<guint16>(old.a * kGtkComponentScale));
    }
    g_signal_connect(selection, "color-changed", G_CALLBACK(SelectionChanged), &pick);
    g_signal_connect(dialog->ok_button, "clicked", G_CALLBACK(PickOk), &pick);
    g_signal_connect(dialog->cancel_button, "clicked", G_CALLBACK(PickCancel), &pick);
    g_signal_connect(pick.dialog, "delete-event", G_CALLBACK(PickDeleted), &pick);

    gtk_window_set_modal(GTK_WINDOW(pick.dialog), TRUE);
    KW_Wnd* window = well->Window();
    if (window != nullptr && window->GtkWindow() != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(pick.dialog), window->GtkWindow());
    gtk_widget_show(pick.dialog);
    sOpenPick = &pick;
    // The nested main loop keeps events flowing while this call blocks, until OK, Cancel or
    // closing the window sets closed.
    while (!pick.closed)
        gtk_main_iteration();
    sOpenPick = nullptr;
    // The colour is read before the dialog is destroyed, because the selection widget goes with
    // it.
    const rgb_color chosen = FromSelection(selection, withAlpha);
    gtk_widget_destroy(pick.dialog);
    // Closing the window counts as Cancel, since only PickOk sets confirmed.
    if (!pick.confirmed) {
        // The live changes are undone.
        if (well->IsLiveUpdate())
            well->ChangeLive(old);
        return false;
    }
    *color = chosen;
    return true;
}

void* GtkColorWellChooser::OpenDialog()
{
    return sOpenPick != nullptr ? sOpenPick->dialog : nullptr;
}

ColorWellChooser* SetColorWellChooser(ColorWellChooser* chooser)
{
    // Returning the previous chooser lets a caller put it back afterwards.
    ColorWellChooser* previous = sChooser;
    sChooser = chooser;
    return previous;
}

ColorWell::ColorWell(rgb_color color, int message, bool withAlpha, int followFlags)
    : KW_BaseWidget(true, followFlags),
      fColor(color),
      fMessage(message),
      fWithAlpha(withAlpha)
{
    // A well without alpha keeps its colour opaque from the start, and SetValue enforces the same.
    if (!fWithAlpha)
        fColor.a = kOpaque;
    const int h = StandardHeight();
    // Example: a standard height of 20 gives a well 40 wide and 20 high.
    ResizeTo(h * kWidthInHeights, h);
}

ColorWell::~ColorWell() = default;

void ColorWell::SetValue(rgb_color color)
{
    if (!fWithAlpha)
        color.a = kOpaque;
    fColor = color;
    Redraw(true);
}

void ColorWell::ChangeLive(rgb_color color)
{
    SetValue(color);
    // Only a live well with a non-zero message posts; SetValue on its own never posts.
    if (fLiveUpdate && fMessage != 0)
        PostMessage(fMessage);
}

void ColorWell::Pick()
{
    if (!IsEnabled())
        return;
    ColorWellChooser* chooser = sChooser != nullptr ? sChooser : &sGtkChooser;
    rgb_color color = fColor;
    // A cancelled or refused choice leaves the colour as it was and posts nothing here; for a live
    // well the GTK chooser has already put the old colour back.
    if (!chooser->Choose(this, &color, fWithAlpha))
        return;
    SetValue(color);
    if (fMessage != 0)
        PostMessage(fMessage);
}

void ColorWell::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_BaseWidget::MouseDown(point, button, modifiers, message);
    // Base handling runs first, and only the left button opens the chooser; with the GTK chooser,
    // Pick does not return until the dialog closes.
    if (button == MOUSE_LEFT)
        Pick();
}

void ColorWell::DrawWidget(KW_Graphics* graphics)
{
    if (graphics == nullptr)
        return;
    KW_Rect b = Bounds();
    graphics->SetColor(IsEnabled() ? gColors.WidgetOutline : gColors.DisabledText);
    graphics->FrameRect(b);
    // Two one-pixel frames, outline and then highlight, leave the colour a rectangle inset by two
    // pixels on each side.
    b.Inset(1, 1);
    graphics->SetColor(gColors.WidgetHighlight);
    graphics->FrameRect(b);
    b.Inset(1, 1);
    rgb_color shown = fColor;
    // The swatch always shows the colour opaque, so a well's alpha cannot be seen in it.
    shown.a = kOpaque;
    graphics->SetColor(shown);
    graphics->FillRect(b);
}
