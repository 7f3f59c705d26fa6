/*
 * Runs the Export Animation dialog and provides the format and switch helpers that the batch
 * export window also uses. The process-wide globals keep the last applied settings, their
 * document, whether the end frame followed the document's end, and the chosen format item. The
 * constructor loads these into the caller's RenderSettings. TransferValues(false) copies the
 * record into the controls, and TransferValues(true) copies the controls back and updates the
 * globals. OK works in two passes: the first validates, stores the values and opens a save dialog.
 * That dialog answers with MSG_OK carrying "path", and only this second message closes the dialog.
 */
#include "app/dialogs/animdlog.h"

#include <algorithm>

#include "foundation/kw_services.h"
#include "foundation/kw_thread.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

RenderSettings gLastExportSettings;
TavuDoc* gLastExportDocument = nullptr;
bool gExportEndFollowsDocument = false;
int gLastExportFormatItem = 0;

namespace {

// The ten switches in their order in RenderSettings; the check box of switch
// i is labelled with string 6402 + i.
bool RenderSettings::*const kSwitchMembers[AnimDlog::kSwitchCount] = {
    &RenderSettings::antialias,        &RenderSettings::shapeEffects, &RenderSettings::layerEffects,
    &RenderSettings::variableWidths,   &RenderSettings::halfSize,     &RenderSettings::halfFrameRate,
    &RenderSettings::reducedParticles, &RenderSettings::extraSmooth,  &RenderSettings::ntscSafe,
    &RenderSettings::noPremultiply};
const char* const kSwitchLabels[AnimDlog::kSwitchCount] = {
    "Antialiased edges",         "Apply shape effects",
    "Apply layer effects",       "Variable line widths (SWF)",
    "Render at half dimensions", "Render at half frame rate",
    "Reduced particles",         "Extra-smooth images",
    "Use NTSC-safe colors",      "Do not premultiply alpha channel"};
// The string ID of switch i is this plus i; the constant labels are the fallback texts.
const int kSwitchFirstString = 6402;

// The order of the check boxes in the dialog: the SWF switch comes last.
const int kSwitchShownOrder[AnimDlog::kSwitchCount] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 3};

// Which switches apply to SWF output only (1), to the other formats only
// (-1), or to every format (0).
const int kSwitchForSwf[AnimDlog::kSwitchCount] = {-1, -1, -1, 1, 0, 0, 0, -1, -1, -1};

const int kStringTitle = 6400;
const int kStringQualityBox = 6401;
const int kStringStartFrame = 6412;
const int kStringEndFrame = 6413;
const int kStringEntireAnimation = 6414;
const int kStringOutputFormat = 6415;
const int kStringSwf = 6416;
const int kStringSaveAs = 6417;
const int kStringOk = 100;
const int kStringCancel = 101;

const int kFieldWidth = 64;
const int kPopupWidth = 160;
const int kButtonWidth = 64;
const int kSpacing = 8;

const char* Text(int id, const char* defaultText)
{
    return KW_GetServices().GetString(id, defaultText);
}

} // namespace

// Index is not range-checked; it must be 0..kSwitchCount−1.
bool& ExportSwitch(RenderSettings& settings, int index)
{
    return settings.*kSwitchMembers[index];
}

bool ExportSwitchApplies(int index, bool swf)
{
    // 0 means the switch applies to every format; otherwise the sign must match swf. Example:
    // index 3 (value 1) applies only when swf is true, and index 0 (value −1) only when it is
    // false.
    return kSwitchForSwf[index] == 0 || (kSwitchForSwf[index] > 0) == swf;
}

int ExportWriterItemCount()
{
    // Clamps a negative writer count to 0 and a large one to the cap, so the items stay within the
    // message range.
    return std::min(std::max(CountImageWriters(), 0), kExportMaxWriterItems);
}

int ExportFormatItemCount()
{
    return ExportWriterItemCount() + 2;
}

int32_t ExportFormatOfItem(int item)
{
    // Example with 3 writers: items 0–2 give writers 0–2, item 3 gives PsdFormatIndex, and item 4
    // or any later item gives 3. With 60 writers and the cap of 48, item 49 gives 60.
    const int writers = ExportWriterItemCount();
    if (item >= 0 && item < writers)
        return item;
    if (item == writers)
        return PsdFormatIndex;
    // Stored as the writer count, which no writer has.
    return std::max(CountImageWriters(), writers);
}

KW_String ExportFormatExtension(int32_t format)
{
    if (format == PsdFormatIndex)
        return KW_String("psd");
    if (IsSwfFormat(format))
        return KW_String("swf");
    return KW_String(ImageWriterExtension(format));
}

KW_String ExportProposedFileName(const char* documentName, int32_t format)
{
    const KW_String name(documentName);
    // Only the last extension is removed: "scene.v2.tavu" becomes "scene.v2", and a name with no
    // '.' stays whole.
    KW_String proposed = name.FindLastChar('.') < 0 ? name : name.BeforeLast('.');
    const KW_String extension = ExportFormatExtension(format);
    // A format with an empty extension gets neither '.' nor an extension.
    if (!extension.IsEmpty()) {
        proposed.Append(".");
        proposed.Append(extension.Text());
    }
    return proposed;
}

KW_Menu* NewExportFormatMenu(int firstMessage, const char* swfLabel)
{
    auto* menu = new KW_Menu("Format");
    const int writers = ExportWriterItemCount();
    for (int i = 0; i < writers; i++)
        menu->AddItem(ImageWriterName(i), 0, firstMessage + i);
    menu->AddItem("PSD", 0, firstMessage + writers);
    menu->AddItem(swfLabel, 0, firstMessage + writers + 1);
    return menu;
}

AnimDlog::AnimDlog(TavuDoc* document, RenderSettings* settings, KW_Wnd* owner)
    : KW_Dialog(Text(kStringTitle, "Export Animation"), owner, FOLLOW_LEFT | FOLLOW_TOP),
      fDocument(document),
      fDocumentEnd(document->EndFrame()),
      fSettings(settings)
{
    // Compares documents by address only. A different document starts from default settings with
    // its own range, and the end frame is never below the start.
    if (gLastExportDocument != document) {
        gLastExportSettings = RenderSettings();
        gLastExportSettings.startFrame = document->StartFrame();
        gLastExportSettings.endFrame = std::max(fDocumentEnd, gLastExportSettings.startFrame);
        gLastExportDocument = document;
    }
    *fSettings = gLastExportSettings;
    BuildControls();
}

AnimDlog::~AnimDlog() = default;

void AnimDlog::ForgetDocument()
{
    gLastExportDocument = nullptr;
}

KW_CheckBox* AnimDlog::SwitchBox(int index) const
{
    // Returns null for an index out of range instead of reading past the array.
    return index >= 0 && index < kSwitchCount ? fSwitches[index] : nullptr;
}

void AnimDlog::BuildControls()
{
    auto* layout = new KW_LayoutView(1, kSpacing, KW_Point(kSpacing, kSpacing), FOLLOW_LEFT | FOLLOW_TOP);

    layout->PushH2(ALIGN_LEFT, kSpacing);
    fStartField = new KW_TextControl(kFieldWidth, "", 0, FIELD_UINT, FOLLOW_LEFT | FOLLOW_TOP);
    fEndField = new KW_TextControl(kFieldWidth, "", 0, FIELD_UINT, FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(
        new KW_StaticText(Text(kStringStartFrame, "Start frame"), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP),
        ALIGN_CENTER, 0);
    layout->AddChild(fStartField, ALIGN_CENTER, 0);
    layout->AddChild(
        new KW_StaticText(Text(kStringEndFrame, "End frame"), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP),
        ALIGN_CENTER, 0);
    layout->AddChild(fEndField, ALIGN_CENTER, 0);
    layout->AddChild(new KW_Button(Text(kStringEntireAnimation, "Entire Animation"),
                                   MSG_EXPORT_ENTIRE_ANIMATION, 0, false, FOLLOW_LEFT | FOLLOW_TOP),
                     ALIGN_CENTER, 0);
    layout->Pop();

    layout->PushH2(ALIGN_CENTER, kSpacing);
    layout->AddChild(
        new KW_StaticText(Text(kStringOutputFormat, "Output format"), TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP),
        ALIGN_CENTER, 0);
    fFormatPopup = new KW_PopupMenu(kPopupWidth, true, FOLLOW_LEFT | FOLLOW_TOP);
    fFormatPopup->SetMenu(NewExportFormatMenu(MSG_EXPORT_FORMAT_FIRST, Text(kStringSwf, "Flash (SWF)")));
    layout->AddChild(fFormatPopup, ALIGN_CENTER, 0);
    layout->Pop();

    auto* box = new KW_Box(Text(kStringQualityBox, "Render Quality"), FOLLOW_LEFT | FOLLOW_TOP);
    auto* switches = new KW_LayoutView(1, kSpacing, KW_Point(kSpacing, kSpacing), FOLLOW_LEFT | FOLLOW_TOP);
    // Boxes are created in display order but stored by switch index, so fSwitches[i] always
    // matches RenderSettings member i.
    for (const int i : kSwitchShownOrder) {
        fSwitches[i] =
            new KW_CheckBox(Text(kSwitchFirstString + i, kSwitchLabels[i]), 0, FOLLOW_LEFT | FOLLOW_TOP);
        switches->AddChild(fSwitches[i], ALIGN_LEFT, 0);
    }
    box->AddChild(switches);
    layout->AddChild(box, ALIGN_CENTER, 0);

    layout->PushH2(ALIGN_RIGHT, kSpacing);
    auto* ok = new KW_Button(Text(kStringOk, "OK"), MSG_OK, kButtonWidth, true, FOLLOW_LEFT | FOLLOW_TOP);
    auto* cancel = new KW_Button(Text(kStringCancel, "Cancel"), MSG_CANCEL, kButtonWidth, false,
                                 FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(ok, ALIGN_LEFT, 0);
    layout->AddChild(cancel, ALIGN_LEFT, 0);
    layout->Pop();

    AddView(layout);
    SetDefaultButtons(ok, cancel);
    // The start field gets focus first.
    SetInitialFocus(fStartField);
}

int AnimDlog::CheckedFormatItem() const
{
    return fFormatPopup->Menu()->FirstChecked();
}

void AnimDlog::FocusStartField()
{
    fStartField->SelectAll();
    SetFocus(fStartField);
}

void AnimDlog::TransferValues(bool ok)
{
    KW_Menu* menu = fFormatPopup->Menu();
    if (!ok) {
        fStartField->SetValue((int)fSettings->startFrame);
        // If the last end frame equalled that document's end, the document's current end is used,
        // so the range follows a document that has grown since.
        if (gExportEndFollowsDocument)
            fSettings->endFrame = fDocumentEnd;
        fEndField->SetValue((int)fSettings->endFrame);

        menu->SetChecked(MSG_EXPORT_FORMAT_FIRST + gLastExportFormatItem, true);
        // A stored item past the current items checks nothing, so the first format is chosen.
        if (menu->FirstChecked() < 0)
            menu->SetChecked(MSG_EXPORT_FORMAT_FIRST, true);
        fFormatPopup->Refresh();

        for (int i = 0; i < kSwitchCount; i++)
            fSwitches[i]->SetValue(fSettings->*kSwitchMembers[i]);
        UpdateEnabling();
        FocusStartField();
        return;
    }

    fSettings->startFrame = (int32_t)fStartField->IntValue();
    fSettings->endFrame = (int32_t)fEndField->IntValue();
    // Records whether the end equals the document's end; the next opening uses this to follow the
    // document.
    gExportEndFollowsDocument = fDocumentEnd == fSettings->endFrame;
    // With nothing checked, item 0 is used.
    const int item = std::max(CheckedFormatItem(), 0);
    gLastExportFormatItem = item;
    fSettings->format = ExportFormatOfItem(item);
    for (int i = 0; i < kSwitchCount; i++)
        fSettings->*kSwitchMembers[i] = fSwitches[i]->Value();
    // Stored only here, after OK, so cancelling leaves the remembered settings as they were.
    gLastExportSettings = *fSettings;
}

bool AnimDlog::OnValidate()
{
    // Both checks run before the results are combined, so ValidateInt is called on each field even
    // when the first fails. The end frame must not be below the start field's current value.
    const bool startValid = ValidateInt(fStartField, 0, kExportMaxFrame);
    const bool endValid = ValidateInt(fEndField, (int)fStartField->IntValue(), kExportMaxFrame);
    return startValid && endValid;
}

void AnimDlog::UpdateEnabling()
{
    // The last item of the pop-up is SWF.
    const bool swf = CheckedFormatItem() == fFormatPopup->Menu()->CountItems() - 1;
    for (int i = 0; i < kSwitchCount; i++) {
        // Switches that apply to every format are never disabled here.
        if (kSwitchForSwf[i] != 0)
            fSwitches[i]->Enable(ExportSwitchApplies(i, swf));
    }
}

void AnimDlog::ShowEntireAnimation()
{
    const int start = fDocument->StartFrame();
    fStartField->SetValue(start);
    fEndField->SetValue(std::max(fDocumentEnd, start));
    FocusStartField();
}

void AnimDlog::ChooseOutputFile(const char* proposedName)
{
    KW_App::SaveFileDialog(Window(), Text(kStringSaveAs, "Save As"), this, MSG_OK, proposedName);
}

void AnimDlog::HandleMessage(KW_Message* message)
{
    const int32_t what = message->fWhat;
    if (what >= MSG_EXPORT_FORMAT_FIRST && what <= MSG_EXPORT_FORMAT_LAST) {
        UpdateEnabling();
        return;
    }
    if (what == MSG_EXPORT_ENTIRE_ANIMATION) {
        ShowEntireAnimation();
        return;
    }
    if (what == MSG_OK) {
        const char* path = nullptr;
        // Second pass: the save dialog's reply carries "path". It is stored, and the base class
        // then handles MSG_OK as usual.
        if (message->FindString("path", &path)) {
            fSettings->outputPath = KW_Path(path);
            KW_Dialog::HandleMessage(message);
            return;
        }
        // First pass, from the OK button: invalid fields beep and keep the dialog open.
        if (!OnValidate()) {
            Beep();
            return;
        }
        // Values are stored before the save dialog opens, so the proposed name uses the chosen
        // format's extension.
        TransferValues(true);
        const KW_String name = ExportProposedFileName(fDocument->Name(), fSettings->format);
        ChooseOutputFile(name.Text());
        return;
    }
    KW_Dialog::HandleMessage(message);
}
