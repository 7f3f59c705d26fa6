/*
 * Builds the Preferences dialog with three tabs, keeps its controls in step with gPrefs, gColors
 * and the user settings, and derives a whole interface colour scheme from six base colours. Table
 * rows tie each control index to a string id and a member pointer, so one loop per table loads or
 * stores every value. GUI colour swatches change gColors live through HandleMessage and
 * ApplyGuiSwatches, and the constructor snapshots gColors so Finished can restore it on Cancel.
 * Options, editor colours and the large-font flag are written back only when TransferValues is
 * called with true.
 */
#include "app/dialogs/prefsdlog.h"

#include "app/dialogs/dlog_common.h"
#include "graphics/kw_font.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_statictext.h"
#include "ui/kw_tabview.h"
#include "ui/kw_textfield.h"

namespace {

// User-settings key under which the large-font checkbox is read and stored as a bool.
const char* const kLargeFontsKey = "UseLargeFonts";
const int kColumnGap = 16;
const int kSwatchPadHeight = 4;
const int kSampleFieldWidth = 64;
const int kSampleScrollLength = 128;
// Options in two columns of this many.
const int kOptionsPerColumn = 5;

// One checkbox row: a string id for AppString, its label and the TavuPreferences bool it edits;
// row i of the table always pairs with fOptions[i].
struct OptionRow {
    int id;
    const char* label;
    bool TavuPreferences::*value;
};

// Table order is screen order: with five per column, the first five rows form the first column.
const OptionRow kOptionRows[PrefsDlog::kOptionCount] = {
    {4211, "Auto-assist with bone locking keyframes", &TavuPreferences::AutoLockKeys},
    {4212, "Scale compensation for new layers", &TavuPreferences::ScaleCompensation},
    {4213, "Construction curves for new layers", &TavuPreferences::ConstructionCurves},
    {4214, "Auto-name bones and shapes", &TavuPreferences::AutoNaming},
    {4215, "Zoom with drag box", &TavuPreferences::ZoomBox},
    {4216, "Highlight frame 0", &TavuPreferences::MarkZero},
    {4217, "Use SMPTE timecode", &TavuPreferences::SMPTE},
    {4218, "Show angles in degrees in timeline", &TavuPreferences::DegreesInTimeline},
    {4219, "Disable custom tool cursors", &TavuPreferences::DisableCursors},
    {4220, "Disable audio feedback", &TavuPreferences::DisableAudioFeedback},
};

// Same pattern for editor colours: row i pairs with fEditorSwatches[i] and names an rgb_color in
// TavuPreferences.
struct EditorColorRow {
    int id;
    const char* label;
    rgb_color TavuPreferences::*value;
};

// The preferences' own defaults are the Reset values.
const EditorColorRow kEditorColorRows[PrefsDlog::kEditorColorCount] = {
    {4231, "Background", &TavuPreferences::TavuColBack},
    {4232, "Object", &TavuPreferences::TavuColObj},
    {4233, "Selection", &TavuPreferences::TavuColSel},
    {4234, "Inactive", &TavuPreferences::TavuColInac},
    {4235, "Default fill", &TavuPreferences::TavuColFill},
    {4236, "Default edge", &TavuPreferences::TavuColLine},
};

struct GuiColorRow {
    int id;
    const char* label;
    rgb_color KW_InterfaceColors::*value;
};

// ApplyGuiSwatches reads the swatches by fixed index, so this order (background, outline, fill,
// text, disabled text, highlight) has to stay as it is.
const GuiColorRow kGuiColorRows[PrefsDlog::kGuiColorCount] = {
    {4251, "Background", &KW_InterfaceColors::DialogBackground},
    {4252, "Widget outline", &KW_InterfaceColors::WidgetOutline},
    {4253, "Widget fill", &KW_InterfaceColors::WidgetFill},
    {4254, "Text", &KW_InterfaceColors::Text},
    {4255, "Disabled text", &KW_InterfaceColors::DisabledText},
    {4256, "Text highlight", &KW_InterfaceColors::TextHighlight},
};

// Multiplies every channel by the factor before converting, so factors above 1 lighten and factors
// below 1 darken.
rgb_color Scaled(const KW_ColorVector& c, float factor)
{
    return (c * factor).AsColorStruct();
}

// A static text with, under it, a row of a one-line-wide spacer and the
// swatch.
void AddLabelledSwatch(KW_LayoutView* layout, const char* label, KW_ColorSwatch* swatch)
{
    layout->AddChild(new KW_StaticText(label, TEXT_LEFT, 3), ALIGN_LEFT, 0);
    layout->PushH2(ALIGN_LEFT, 0);
    // The spacer is one line height wide to indent the swatch under its label; with no regular
    // font it shrinks to zero width.
    const int lineWidth = KW_RegularFont() != nullptr ? KW_RegularFont()->LineHeight() : 0;
    layout->AddChild(new KW_PadView(lineWidth, kSwatchPadHeight, 3), ALIGN_LEFT, 0);
    layout->AddChild(swatch, ALIGN_LEFT, 0);
    layout->Pop();
}

// Two columns of labelled swatches, the first holding the first half.
void AddSwatchColumns(KW_LayoutView* layout, KW_ColorSwatch* const* swatches, const char* const* labels,
                      int count)
{
    // The two columns sit side by side, kColumnGap apart.
    layout->PushH2(ALIGN_CENTER, kColumnGap);
    for (int column = 0; column < 2; column++) {
        layout->PushV2(ALIGN_TOP, kDialogPadding);
        // With count 6 the first column takes indices 0..2 and the second 3..5.
        for (int i = column * count / 2; i < (column + 1) * count / 2; i++)
            AddLabelledSwatch(layout, labels[i], swatches[i]);
        layout->Pop();
    }
    layout->Pop();
}

} // namespace

// Every scheme colour comes from the six base colours: backgrounds are scaled from the background,
// widget and gradient colours from outline and fill, and text colours are copied, with only the
// highlighted-text colour computed.
void DeriveColorScheme(const SchemeBaseColors& base, KW_InterfaceColors* scheme)
{
    KW_InterfaceColors& s = *scheme;
    const KW_ColorVector background(base.background);
    s.DialogBackground = base.background;
    s.ToolTipBackground = Scaled(background, 1.25f);
    s.TextBackground = Scaled(background, 1.5f);
    s.DisabledTextBackground = Scaled(background, 0.9f);
    s.BoxGradient1 = s.DialogBackground;
    s.BoxGradient2 = Scaled(background, 0.9f);
    s.TabBackground = Scaled(background, 0.95f);
    s.AlertGradient1 = s.BoxGradient1;
    s.AlertGradient2 = s.BoxGradient2;

    s.WidgetOutline = base.widgetOutline;
    s.WidgetFill = base.widgetFill;
    const KW_ColorVector outline(base.widgetOutline);
    const KW_ColorVector fill(base.widgetFill);
    const KW_ColorVector middle = (outline + fill) / 2.0f;
    // Twice the mean, that is outline plus fill per channel.
    s.WidgetHighlight = Scaled(middle, 2.0f);
    s.WidgetShadow = middle.AsColorStruct();

    s.ButtonGradient1 = Scaled(fill, 1.15f);
    s.ButtonGradient2 = Scaled(fill, 0.9f);
    s.BoxOutline = Scaled(outline, 3.0f);
    s.TabGradient1 = Scaled(fill, 1.15f);
    s.TabGradient2 = Scaled(fill, 0.75f);
    // From the button colours as stored, that is clamped.
    s.ScrollGradient1 = Scaled(KW_ColorVector(s.ButtonGradient1), 0.9f);
    s.ScrollGradient2 = Scaled(KW_ColorVector(s.ButtonGradient2), 0.9f);
    s.ThumbGradient1 = Scaled(fill, 0.9f);
    s.ThumbGradient2 = Scaled(fill, 0.7f);
    s.SliderGradient1 = Scaled(fill, 0.9f);
    s.SliderGradient2 = Scaled(fill, 0.7f);
    s.ProgressGradient1 = Scaled(fill, 1.25f);
    s.ProgressGradient2 = Scaled(fill, 0.75f);
    s.ProgressBackground1 = base.widgetFill;
    KW_ColorVector greener = fill;
    // Only the green channel is raised, by half.
    greener.g *= 1.5f;
    s.ProgressBackground2 = greener.AsColorStruct();

    s.Text = base.text;
    s.DisabledText = base.disabledText;
    s.TextHighlight = base.textHighlight;
    const KW_ColorVector highlight(base.textHighlight);
    KW_ColorVector inverse(highlight);
    inverse.Invert();
    inverse.a = 1.0f;
    // The inverse of the highlight is halved when the highlight has the larger magnitude and
    // doubled otherwise, so a bright highlight gets darker text and a dark one lighter text.
    s.HighlightedText = Scaled(inverse, highlight.Mag() > inverse.Mag() ? 0.5f : 2.0f);
}

// The tabs are built first, then gColors is copied so that Finished can undo live GUI colour
// edits.
PrefsDlog::PrefsDlog(KW_Wnd* owner) : KW_Dialog(AppString(4200, "Preferences"), owner, 3)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    auto* tabs = new KW_TabView(3);
    tabs->AddTab(AppString(4210, "Options"), BuildOptionsPage());
    tabs->AddTab(AppString(4230, "Editor Colors"), BuildEditorPage());
    tabs->AddTab(AppString(4250, "GUI Colors"), BuildGuiPage());
    layout->AddChild(tabs, ALIGN_FILL, 0);
    AddOkCancelRow(layout);
    AddView(layout);
    // This must stay a snapshot taken before any swatch message, since ApplyGuiSwatches overwrites
    // gColors directly.
    fSavedColors = gColors;
}

PrefsDlog::~PrefsDlog() = default;

KW_LayoutView* PrefsDlog::BuildOptionsPage()
{
    auto* page = new KW_LayoutView(0, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    // One vertical group per column, each holding the next kOptionsPerColumn boxes in table order.
    for (int column = 0; column < kOptionCount / kOptionsPerColumn; column++) {
        page->PushV2(ALIGN_TOP, kDialogPadding);
        for (int i = column * kOptionsPerColumn; i < (column + 1) * kOptionsPerColumn; i++) {
            fOptions[i] = new KW_CheckBox(AppString(kOptionRows[i].id, kOptionRows[i].label), 0, 3);
            page->AddChild(fOptions[i], ALIGN_LEFT, 0);
        }
        page->Pop();
    }
    return page;
}

KW_LayoutView* PrefsDlog::BuildEditorPage()
{
    auto* page = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    const char* labels[kEditorColorCount];
    for (int i = 0; i < kEditorColorCount; i++) {
        labels[i] = AppString(kEditorColorRows[i].id, kEditorColorRows[i].label);
        // These swatches post no message and have no live update, so editor colours are read back
        // only when the dialog is accepted.
        fEditorSwatches[i] = new KW_ColorSwatch(gPrefs.*kEditorColorRows[i].value, 0, false, 3);
    }
    AddSwatchColumns(page, fEditorSwatches, labels, kEditorColorCount);
    page->AddChild(
        new KW_Button(AppString(4257, "Reset"), kEditorResetMessage, kDialogButtonMinWidth, false, 3),
        ALIGN_CENTER, 0);
    return page;
}

KW_LayoutView* PrefsDlog::BuildGuiPage()
{
    auto* page = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    page->PushH2(ALIGN_CENTER, kDialogPadding);

    page->PushV2(ALIGN_CENTER, kDialogPadding);
    const char* labels[kGuiColorCount];
    for (int i = 0; i < kGuiColorCount; i++) {
        labels[i] = AppString(kGuiColorRows[i].id, kGuiColorRows[i].label);
        // kGuiColorMessage reaches HandleMessage, which rebuilds the whole scheme from all six
        // swatches.
        fGuiSwatches[i] = new KW_ColorSwatch(gColors.*kGuiColorRows[i].value, kGuiColorMessage, false, 3);
        // The picker hands each colour to the swatch, which keeps it and
        // passes the message up the view tree to the dialog.
        fGuiSwatches[i]->SetLiveUpdate(true);
    }
    AddSwatchColumns(page, fGuiSwatches, labels, kGuiColorCount);
    page->AddChild(new KW_Button(AppString(4257, "Reset"), kGuiResetMessage, kDialogButtonMinWidth, false, 3),
                   ALIGN_CENTER, 0);
    page->Pop();

    // The sample widgets only show the colours: they post nothing.
    auto* samples = new KW_LayoutView(0, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    samples->PushV2(ALIGN_LEFT, kDialogPadding);
    samples->AddChild(new KW_Button("Button 1", 0, kDialogButtonMinWidth, false, 3), ALIGN_LEFT, 0);
    auto* disabledButton = new KW_Button("Disabled", 0, kDialogButtonMinWidth, false, 3);
    // Disabled so the disabled-text and disabled-background colours can be seen.
    disabledButton->Enable(false);
    samples->AddChild(disabledButton, ALIGN_LEFT, 0);
    samples->AddChild(new KW_CheckBox("Checkbox", 0, 3), ALIGN_LEFT, 0);
    samples->AddChild(new KW_RadioButton("Radio button", 0, 3), ALIGN_LEFT, 0);
    samples->AddChild(new KW_TextControl(kSampleFieldWidth, "Text control", 0, FIELD_TEXT, 3), ALIGN_LEFT, 0);
    auto* disabledField = new KW_TextControl(kSampleFieldWidth, "Text control", 0, FIELD_TEXT, 3);
    disabledField->Enable(false);
    samples->AddChild(disabledField, ALIGN_LEFT, 0);
    samples->Pop();
    samples->AddChild(new KW_ScrollBar(kSampleScrollLength, true, 0, 3), ALIGN_FILL, 0);
    auto* sampleBox = new KW_Box(AppString(4258, "Sample Widgets"), 3);
    sampleBox->AddChild(samples);
    page->AddChild(sampleBox, ALIGN_TOP, 0);
    page->Pop();

    // Its value goes to the user settings under kLargeFontsKey, not into gColors.
    fLargeFonts = new KW_CheckBox(AppString(4259, "Use large fonts"), 0, 3);
    page->AddChild(fLargeFonts, ALIGN_CENTER, 0);
    page->AddChild(new KW_StaticText(AppString(4260, "NOTE: Restart Tavu if you make any changes here."),
                                     TEXT_CENTER, 3),
                   ALIGN_CENTER, 0);
    return page;
}

KW_CheckBox* PrefsDlog::OptionBox(int index) const
{
    // Out-of-range indices give nullptr instead of reading past the array.
    return index >= 0 && index < kOptionCount ? fOptions[index] : nullptr;
}

KW_ColorSwatch* PrefsDlog::EditorSwatch(int index) const
{
    return index >= 0 && index < kEditorColorCount ? fEditorSwatches[index] : nullptr;
}

KW_ColorSwatch* PrefsDlog::GuiSwatch(int index) const
{
    return index >= 0 && index < kGuiColorCount ? fGuiSwatches[index] : nullptr;
}

// With false, loads every control from gPrefs, gColors and the user settings; with true, writes
// the options and editor colours to gPrefs and the large-font flag to the settings.
void PrefsDlog::TransferValues(bool ok)
{
    KW_App* app = KW_Application();
    if (!ok) {
        for (int i = 0; i < kOptionCount; i++)
            fOptions[i]->SetValue(gPrefs.*kOptionRows[i].value);
        for (int i = 0; i < kEditorColorCount; i++)
            fEditorSwatches[i]->SetValue(gPrefs.*kEditorColorRows[i].value);
        for (int i = 0; i < kGuiColorCount; i++)
            fGuiSwatches[i]->SetValue(gColors.*kGuiColorRows[i].value);
        bool large = false;
        // With no application object the checkbox shows false.
        if (app != nullptr)
            app->UserSettings().FindBool(kLargeFontsKey, &large);
        fLargeFonts->SetValue(large);
        return;
    }
    for (int i = 0; i < kOptionCount; i++)
        gPrefs.*kOptionRows[i].value = fOptions[i]->Value();
    for (int i = 0; i < kEditorColorCount; i++)
        gPrefs.*kEditorColorRows[i].value = fEditorSwatches[i]->Value();
    // GUI colours are not stored here, because the live updates have already put them into
    // gColors.
    if (app != nullptr)
        app->UserSettings().AddBool(kLargeFontsKey, fLargeFonts->Value());
}

void PrefsDlog::ApplyGuiSwatches()
{
    // The indices follow kGuiColorRows, from 0 background to 5 text highlight.
    SchemeBaseColors base;
    base.background = fGuiSwatches[0]->Value();
    base.widgetOutline = fGuiSwatches[1]->Value();
    base.widgetFill = fGuiSwatches[2]->Value();
    base.text = fGuiSwatches[3]->Value();
    base.disabledText = fGuiSwatches[4]->Value();
    base.textHighlight = fGuiSwatches[5]->Value();
    DeriveColorScheme(base, &gColors);
    // Draw and Refresh repaint the dialog so the sample widgets show the new scheme at once.
    Draw();
    Refresh();
}

void PrefsDlog::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case kGuiColorMessage:
        ApplyGuiSwatches();
        break;
    case kGuiResetMessage:
        // This resets gColors, then TransferValues(false) reloads every control from stored
        // values, so the option boxes and editor swatches also go back to what gPrefs holds.
        KW_ResetInterfaceColors();
        TransferValues(false);
        Draw();
        Refresh();
        break;
    case kEditorResetMessage: {
        // A default-constructed TavuPreferences supplies the defaults; only the swatches change,
        // and gPrefs stays as it is until the dialog is accepted.
        const TavuPreferences defaults;
        for (int i = 0; i < kEditorColorCount; i++)
            fEditorSwatches[i]->SetValue(defaults.*kEditorColorRows[i].value);
        break;
    }
    default:
        KW_Dialog::HandleMessage(message);
        break;
    }
}

void PrefsDlog::Finished(int result)
{
    // Cancel puts back the constructor's snapshot and drops colours applied live; any other result
    // keeps gColors as edited.
    if (result == MSG_CANCEL)
        gColors = fSavedColors;
    KW_Dialog::Finished(result);
}
