// The Preferences dialog: the derived interface scheme, OK and Cancel of
// the options, editor colours, large fonts and the live scheme, and the two
// Reset buttons.
#include "app/dialogs/prefsdlog.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/kw_app.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_tabview.h"
#include "ui/kw_textfield.h"

using dialog_test::Click;
using dialog_test::DialogOf;
using dialog_test::ModalScript;
using dialog_test::SameColor;
using kwtest::Key;

namespace {

// Adds nothing to the base; it exists so these tests share its setup and skip rules.
class PrefsDlogTest : public dialog_test::DialogTest {};

// Opaque grey with all three channels equal to v.
rgb_color Grey(uint8_t v)
{
    return rgb_color{v, v, v, 255};
}

bool SameScheme(const KW_InterfaceColors& a, const KW_InterfaceColors& b)
{
    // Compares the two schemes byte for byte, so a difference in any member makes them unequal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Depth-first search that checks the view itself before its children and returns the first tab
// view found.
KW_TabView* TabsUnder(KW_View* view)
{
    if (auto* tabs = dynamic_cast<KW_TabView*>(view))
        return tabs;
    for (int i = 0; i < view->CountChildren(); i++) {
        if (KW_TabView* tabs = TabsUnder(view->ChildAt(i)))
            return tabs;
    }
    return nullptr;
}

// The tab view holding the dialog's pages.
KW_TabView* TabsOf(PrefsDlog* dialog)
{
    // Searches each top-level view of the dialog in turn; null if none holds a tab view.
    for (int i = 0; i < dialog->CountViews(); i++) {
        if (KW_TabView* tabs = TabsUnder(dialog->ViewAt(i)))
            return tabs;
    }
    return nullptr;
}

// Index of the page with the interface-colour swatches. It must be selected before those swatches
// are clicked.
const int kGuiColorsTab = 2;

// Steps for the colour picker opened from a swatch: the hex text typed in
// (the picker sends the colour at once, being in live-update mode), what
// the test wants to see while it is open, then OK or Cancel.
std::vector<ModalScript::Step> PickerSteps(const char* hex, std::function<void()> whileOpen, int closeKey)
{
    // Returns two steps: the first types the hex, delivers kHexMessage directly and runs
    // whileOpen; the second closes the picker with closeKey. hex is captured as a pointer, so it
    // must outlive the run; callers pass literals.
    return {
        [hex, whileOpen](KW_Wnd* w) {
            auto* picker = DialogOf<KW_ColorPicker>(w);
            picker->HexField()->SetValue(hex);
            KW_Message typed(KW_ColorPicker::kHexMessage);
            picker->HandleMessage(&typed);
            whileOpen();
        },
        Key(closeKey),
    };
}

// What the picker hands a swatch for each colour: the swatch's message with
// the colour under "color".
void SendColor(KW_ColorSwatch* swatch, rgb_color color)
{
    // Starts from a copy of the swatch's own message, so the dispatch looks like the picker's
    // reply.
    KW_Message message(swatch->Message());
    message.AddColor("color", color);
    swatch->DispatchMessage(&message);
}

// Table-driven: each case derives a scheme from one base set and checks a single member through a
// pointer-to-member.
TEST(DeriveColorScheme, FollowsTheSixBaseColours)
{
    struct Case {
        const char* name;
        SchemeBaseColors base;
        rgb_color KW_InterfaceColors::*member;
        rgb_color expected;
    };
    // These are the six base colours. In the cases below, textHighlight, widgetOutline and
    // widgetFill are changed from this set.
    const SchemeBaseColors grey200 = {Grey(200), Grey(0), Grey(100), Grey(0), Grey(160), Grey(255)};
    SchemeBaseColors blackHighlight = grey200;
    blackHighlight.textHighlight = Grey(0);
    SchemeBaseColors midHighlight = grey200;
    midHighlight.textHighlight = Grey(100);
    SchemeBaseColors colored = grey200;
    colored.widgetOutline = rgb_color{20, 40, 60, 255};
    colored.widgetFill = rgb_color{100, 120, 140, 255};
    const Case cases[] = {
        {"text background clamped", grey200, &KW_InterfaceColors::TextBackground, Grey(255)},
        {"tool tip", grey200, &KW_InterfaceColors::ToolTipBackground, Grey(250)},
        {"disabled text background", grey200, &KW_InterfaceColors::DisabledTextBackground, Grey(180)},
        {"tab background", grey200, &KW_InterfaceColors::TabBackground, Grey(190)},
        {"box gradient", grey200, &KW_InterfaceColors::BoxGradient2, Grey(180)},
        {"alert gradient", grey200, &KW_InterfaceColors::AlertGradient1, Grey(200)},
        {"white highlight: black text", grey200, &KW_InterfaceColors::HighlightedText, Grey(0)},
        {"black highlight: white text", blackHighlight, &KW_InterfaceColors::HighlightedText, Grey(255)},
        {"dim highlight: doubled inverse", midHighlight, &KW_InterfaceColors::HighlightedText, Grey(255)},
        {"widget shadow", colored, &KW_InterfaceColors::WidgetShadow, rgb_color{60, 80, 100, 255}},
        {"widget highlight", colored, &KW_InterfaceColors::WidgetHighlight, rgb_color{120, 160, 200, 255}},
        {"box outline", colored, &KW_InterfaceColors::BoxOutline, rgb_color{60, 120, 180, 255}},
        // 100 x 1.15 = 115, then x 0.9 = 103.5, rounded away from zero.
        {"scroll gradient", colored, &KW_InterfaceColors::ScrollGradient1, rgb_color{104, 124, 145, 255}},
        {"progress background", colored, &KW_InterfaceColors::ProgressBackground2,
         rgb_color{100, 180, 140, 255}},
        {"thumb", colored, &KW_InterfaceColors::ThumbGradient2, rgb_color{70, 84, 98, 255}},
    };
    // Each case starts from a zeroed scheme, so only what DeriveColorScheme writes is checked.
    for (const Case& c : cases) {
        KW_InterfaceColors scheme{};
        DeriveColorScheme(c.base, &scheme);
        const rgb_color got = scheme.*c.member;
        EXPECT_TRUE(SameColor(got, c.expected))
            << c.name << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
    // The colours that do not follow are left alone.
    KW_InterfaceColors scheme{};
    // These sentinels must survive derivation, which shows those members are not written.
    scheme.BackCol = Grey(1);
    scheme.Light1 = Grey(2);
    scheme.MenuBackground = Grey(3);
    DeriveColorScheme(grey200, &scheme);
    EXPECT_TRUE(SameColor(scheme.BackCol, Grey(1)));
    EXPECT_TRUE(SameColor(scheme.Light1, Grey(2)));
    EXPECT_TRUE(SameColor(scheme.MenuBackground, Grey(3)));
    // DisabledText, by contrast, is written: it equals the fifth base colour, 160 in this set.
    EXPECT_TRUE(SameColor(scheme.DisabledText, Grey(160)));
}

TEST_F(PrefsDlogTest, OkStoresOptionsEditorColoursAndLargeFonts)
{
    // An application object is needed so the large-fonts value has user settings to be read from
    // and stored in.
    KW_App app("Tavu", "5.4", false);
    app.UserSettings().AddBool("UseLargeFonts", true);
    gPrefs.AutoLockKeys = false;
    gPrefs.SMPTE = true;
    gPrefs.TavuColSel = rgb_color{1, 2, 3, 255};
    // Each flag starts opposite to its expected value, so a script step that never ran fails the
    // checks.
    bool shownLockKeys = true, shownSmpte = false, shownLarge = false;
    rgb_color shownSel{};
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<PrefsDlog>(w);
            shownLockKeys = d->OptionBox(0)->Value();
            shownSmpte = d->OptionBox(6)->Value();
            shownSel = d->EditorSwatch(2)->Value();
            shownLarge = d->LargeFontsBox()->Value();
            Click(w, d->OptionBox(0)); // AutoLockKeys on
            Click(w, d->OptionBox(4)); // ZoomBox on
            Click(w, d->OptionBox(6)); // SMPTE off
            Click(w, d->OptionBox(9)); // DisableAudioFeedback on
            d->EditorSwatch(0)->SetValue(rgb_color{9, 8, 7, 255});
            d->EditorSwatch(5)->SetValue(rgb_color{1, 1, 1, 100}); // opaque swatch
            d->LargeFontsBox()->SetValue(false);
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    auto* dialog = new PrefsDlog(nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(shownLockKeys);
    EXPECT_TRUE(shownSmpte);
    EXPECT_TRUE(shownLarge);
    EXPECT_TRUE(SameColor(shownSel, rgb_color{1, 2, 3, 255}));

    // All four clicked options were stored on OK.
    EXPECT_TRUE(gPrefs.AutoLockKeys);
    EXPECT_TRUE(gPrefs.ZoomBox);
    EXPECT_FALSE(gPrefs.SMPTE);
    EXPECT_TRUE(gPrefs.DisableAudioFeedback);
    EXPECT_TRUE(gPrefs.ScaleCompensation); // untouched, default on
    EXPECT_TRUE(SameColor(gPrefs.TavuColBack, rgb_color{9, 8, 7, 255}));
    // The alpha of 100 set on swatch 5 comes back as 255.
    EXPECT_TRUE(SameColor(gPrefs.TavuColLine, rgb_color{1, 1, 1, 255}));
    // Swatch 2 was not touched, so its value passes through unchanged.
    EXPECT_TRUE(SameColor(gPrefs.TavuColSel, rgb_color{1, 2, 3, 255}));
    bool large = true;
    // FindBool returns true when the key exists and writes false, the value set in the dialog.
    EXPECT_TRUE(app.UserSettings().FindBool("UseLargeFonts", &large));
    EXPECT_FALSE(large);
}

TEST_F(PrefsDlogTest, CancelRestoresTheSchemeExactlyAndStoresNothing)
{
    KW_App app("Tavu", "5.4", false);
    // A scheme in use that is not the framework's default.
    gColors.DialogBackground = rgb_color{200, 190, 180, 255};
    gColors.TextBackground = rgb_color{1, 2, 3, 255};
    gColors.MenuBackground = rgb_color{4, 5, 6, 255};
    // A full copy, compared byte for byte once the dialog has been cancelled.
    const KW_InterfaceColors before = gColors;
    KW_InterfaceColors whileOpen{};
    KW_InterfaceColors afterReset{};
    rgb_color swatchAfterReset{};
    rgb_color liveChosen{}, liveCancelled{}, swatchWhileOpen{};
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<PrefsDlog>(w);
            KW_TabView* tabs = TabsOf(d);
            ASSERT_NE(tabs, nullptr);
            // The swatches are clicked on this page once it has been selected and drawn.
            tabs->SelectTab(kGuiColorsTab);
            d->Draw();
            // A colour chosen with OK, then one tried live and cancelled.
            {
                // A nested script drives the picker that the swatch click opens modally. Done is
                // checked once Click returns.
                ModalScript picker(PickerSteps(
                    "C8C8C8", [&] { liveChosen = gColors.DialogBackground; }, KEY_RETURN));
                Click(w, d->GuiSwatch(0));
                EXPECT_TRUE(picker.Done());
            }
            {
                ModalScript picker(PickerSteps(
                    "282828", [&] { liveCancelled = gColors.DialogBackground; }, KEY_ESCAPE));
                Click(w, d->GuiSwatch(0));
                EXPECT_TRUE(picker.Done());
            }
            // After the cancelled picker, the swatch keeps the colour accepted with OK.
            swatchWhileOpen = d->GuiSwatch(0)->Value();
            whileOpen = gColors;
            // The reset is applied while the dialog is open; the scheme and swatch are copied
            // right after it.
            d->PostMessage(PrefsDlog::kGuiResetMessage);
            afterReset = gColors;
            swatchAfterReset = d->GuiSwatch(0)->Value();
            tabs->SelectTab(0);
            Click(w, d->OptionBox(3));
            d->EditorSwatch(1)->SetValue(Grey(7));
            d->LargeFontsBox()->SetValue(true);
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    auto* dialog = new PrefsDlog(nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    // Copied straight away, because KW_ResetInterfaceColors below overwrites gColors.
    const KW_InterfaceColors afterCancel = gColors;
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(SameColor(liveChosen, Grey(200)));
    EXPECT_TRUE(SameColor(liveCancelled, Grey(40)));
    EXPECT_TRUE(SameColor(swatchWhileOpen, Grey(200)));
    EXPECT_TRUE(SameColor(whileOpen.DialogBackground, Grey(200)));
    // Text background was 1,2,3 before the dialog opened, so 255 shows the live scheme was derived
    // again.
    EXPECT_TRUE(SameColor(whileOpen.TextBackground, Grey(255)));
    KW_ResetInterfaceColors();
    // The in-dialog reset must produce exactly the framework default scheme.
    EXPECT_TRUE(SameScheme(afterReset, gColors));
    EXPECT_TRUE(SameColor(swatchAfterReset, rgb_color{247, 247, 239, 255}));

    // What the dialog left behind is the scheme from before it opened.
    EXPECT_TRUE(SameScheme(afterCancel, before));
    EXPECT_TRUE(SameColor(afterCancel.TextBackground, rgb_color{1, 2, 3, 255}));
    EXPECT_FALSE(gPrefs.AutoNaming);
    // Editor swatch 1 was set to grey 7, but Cancel keeps the stored 51,102,102.
    EXPECT_TRUE(SameColor(gPrefs.TavuColObj, rgb_color{51, 102, 102, 255}));
    bool large = false;
    // Cancel stores no large-fonts value at all.
    EXPECT_FALSE(app.UserSettings().FindBool("UseLargeFonts", &large));
}

TEST_F(PrefsDlogTest, ALiveChangeOfOneSwatchRederivesFromAllSix)
{
    // Built without DoModal; TransferValues(false) loads the current values into its widgets.
    auto dialog = std::make_unique<PrefsDlog>(nullptr);
    dialog->TransferValues(false);
    dialog->GuiSwatch(0)->SetValue(Grey(200)); // not yet applied
    // A sentinel that shows whether derivation ran.
    gColors.ToolTipBackground = Grey(1);
    KW_TabView* tabs = TabsOf(dialog.get());
    ASSERT_NE(tabs, nullptr);
    tabs->SelectTab(kGuiColorsTab);
    // Changing one swatch derives the scheme again from all six swatches. The unapplied grey 200
    // in swatch 0 gives a tool-tip colour of 250, as in the grey200 table case.
    SendColor(dialog->GuiSwatch(3), Grey(30)); // the "Text" swatch
    EXPECT_TRUE(SameColor(dialog->GuiSwatch(3)->Value(), Grey(30)));
    EXPECT_TRUE(SameColor(gColors.Text, Grey(30)));
    EXPECT_TRUE(SameColor(gColors.DialogBackground, Grey(200)));
    EXPECT_TRUE(SameColor(gColors.ToolTipBackground, Grey(250)));
    EXPECT_TRUE(SameColor(gColors.TextBackground, Grey(255)));
    // A message without a colour changes nothing.
    KW_Message empty(PrefsDlog::kGuiColorMessage);
    gColors.ToolTipBackground = Grey(1);
    dialog->GuiSwatch(3)->DispatchMessage(&empty);
    EXPECT_TRUE(SameColor(gColors.ToolTipBackground, Grey(1)));
}

TEST_F(PrefsDlogTest, EditorResetShowsTheDefaultsAndStoresThemOnlyOnOk)
{
    // Sentinels that show when the stored prefs change.
    gPrefs.TavuColBack = Grey(1);
    gPrefs.TavuColFill = Grey(2);
    auto dialog = std::make_unique<PrefsDlog>(nullptr);
    dialog->TransferValues(false);
    // The reset fills the swatches with the defaults but leaves gPrefs alone until
    // TransferValues(true).
    dialog->PostMessage(PrefsDlog::kEditorResetMessage);
    const rgb_color defaults[] = {
        Grey(240), {51, 102, 102, 255}, {255, 0, 0, 255}, {203, 152, 152, 255}, Grey(255), Grey(0)};
    // The defaults array has one entry per editor swatch, six in all.
    for (int i = 0; i < PrefsDlog::kEditorColorCount; i++)
        EXPECT_TRUE(SameColor(dialog->EditorSwatch(i)->Value(), defaults[i])) << i;
    EXPECT_TRUE(SameColor(gPrefs.TavuColBack, Grey(1)));
    dialog->TransferValues(true);
    EXPECT_TRUE(SameColor(gPrefs.TavuColBack, Grey(240)));
    // The fill pref takes the grey 255 default.
    EXPECT_TRUE(SameColor(gPrefs.TavuColFill, Grey(255)));
}

TEST_F(PrefsDlogTest, WithoutAnApplicationTheLargeFontsBoxIsOffAndNothingBreaks)
{
    // There is no application object, so there are no user settings to read or write.
    ASSERT_EQ(KW_Application(), nullptr);
    auto dialog = std::make_unique<PrefsDlog>(nullptr);
    dialog->TransferValues(false);
    EXPECT_FALSE(dialog->LargeFontsBox()->Value());
    dialog->LargeFontsBox()->SetValue(true);
    // Storing with the box on must finish without error; there is no setting to check afterwards.
    dialog->TransferValues(true);
}

} // namespace
