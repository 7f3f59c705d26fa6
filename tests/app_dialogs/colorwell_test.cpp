// Colour wells: their chooser seam, live updates and the default GTK colour
// selection, answered from inside its own loop.
#include "app/dialogs/colorwell.h"

#include <vector>

#include <gtk/gtk.h>

#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/core/kw_handler.h"
#include "ui/core/kw_message.h"

using dialog_test::SameColor;

namespace {

class ColorWellTest : public dialog_test::DialogTest {};

// Records the well's value at each message, so the order of live and final notifications can be
// compared with each case.
class Recorder : public KW_Handler {
public:
    std::vector<rgb_color> seen; // the well's colour at each message
    ColorWell* well = nullptr;
    void HandleMessage(KW_Message*) override { seen.push_back(well->Value()); }
};

// Once the colour selection is open: shows the colour in it, then presses
// OK or Cancel.
class SelectionDriver {
public:
    // Pick blocks in the colour dialog's own loop, so this timer polls every 20 ms from that loop
    // until the dialog exists.
    SelectionDriver(rgb_color color, bool ok) : fColor(color), fOk(ok)
    {
        fSource = gdk_threads_add_timeout(20, &SelectionDriver::Tick, this);
    }
    // Removes the timer if it never answered, so Tick cannot run on a destroyed driver.
    ~SelectionDriver()
    {
        if (fSource != 0)
            g_source_remove(fSource);
    }

private:
    // Returns TRUE to keep polling while no dialog is open. Returns FALSE once it has answered,
    // which removes the source; fSource is zeroed so the destructor does not remove it again.
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<SelectionDriver*>(data);
        auto* dialog = static_cast<GtkWidget*>(GtkColorWellChooser::OpenDialog());
        if (dialog == nullptr)
            return TRUE;
        GtkColorSelectionDialog* d = GTK_COLOR_SELECTION_DIALOG(dialog);
        // Widens 8-bit channels to GdkColor's 16 bits: ×257 maps 255 to 65535, and 200 to 51400.
        GdkColor c = {0, guint16(self->fColor.r * 257), guint16(self->fColor.g * 257),
                      guint16(self->fColor.b * 257)};
        gtk_color_selection_set_current_color(GTK_COLOR_SELECTION(d->colorsel), &c);
        gtk_button_clicked(GTK_BUTTON(self->fOk ? d->ok_button : d->cancel_button));
        self->fSource = 0;
        return FALSE;
    }

    rgb_color fColor;
    bool fOk;
    guint fSource = 0;
};

TEST_F(ColorWellTest, TheGtkSelectionPicksAndCancelGivesTheOldColourBack)
{
    const rgb_color start = {10, 20, 30, 255};
    const rgb_color picked = {200, 100, 50, 255};
    struct Case {
        bool live;
        bool ok;
        std::vector<rgb_color> messages;
        rgb_color result;
    };
    // Each case: live updates on or off, OK or Cancel, the values seen at each message, and the
    // well's final value.
    const Case cases[] = {
        {false, true, {picked}, picked},
        {false, false, {}, start},
        {true, true, {picked, picked}, picked}, // the live change, then the final one
        {true, false, {picked, start}, start},  // live, then undone
    };
    for (const Case& c : cases) {
        ColorWell well(start, 77, false, 3);
        Recorder recorder;
        recorder.well = &well;
        well.SetMessageTarget(&recorder);
        well.SetLiveUpdate(c.live);
        SelectionDriver driver(picked, c.ok);
        well.Pick();
        // Once Pick returns, the selection dialog is gone.
        EXPECT_EQ(GtkColorWellChooser::OpenDialog(), nullptr);
        EXPECT_TRUE(SameColor(well.Value(), c.result)) << c.live << c.ok;
        ASSERT_EQ(recorder.seen.size(), c.messages.size()) << c.live << c.ok;
        for (size_t i = 0; i < c.messages.size(); i++)
            EXPECT_TRUE(SameColor(recorder.seen[i], c.messages[i])) << c.live << c.ok << i;
    }
}

class Refusing : public ColorWellChooser {
public:
    int asked = 0;
    // Counts each request and refuses it by returning false.
    bool Choose(ColorWell*, rgb_color*, bool) override
    {
        asked++;
        return false;
    }
};

TEST_F(ColorWellTest, AnInstalledChooserReplacesTheDefaultAndDisabledWellsAskNobody)
{
    Refusing refusing;
    ColorWellChooser* previous = SetColorWellChooser(&refusing);
    // No chooser is installed by default, so wells use the GTK selection.
    EXPECT_EQ(previous, nullptr);
    ColorWell well(rgb_color{1, 2, 3, 4}, 0, false, 3);
    EXPECT_EQ(well.Value().a, 255); // a well without alpha is opaque
    well.Pick();
    EXPECT_EQ(refusing.asked, 1);
    // A disabled well does not call the chooser; the count stays at 1.
    well.Enable(false);
    well.Pick();
    EXPECT_EQ(refusing.asked, 1);
    // Restores the default and checks that the replaced chooser is returned.
    EXPECT_EQ(SetColorWellChooser(previous), &refusing);
}

} // namespace
