/*
 * Builds the Project Settings dialog, fills it from a TavuDoc, and writes it back. The constructor
 * lays the controls out in nested rows and columns but leaves them empty. TransferValues(false)
 * loads the document's values into them, and TransferValues(true) stores them into the document.
 * HandleMessage keeps dependent fields enabled in step with their check boxes, applies size
 * presets and runs the two defaults buttons, which read and write the Proj* members of gPrefs. The
 * blur limit is stored as a fraction of the frame height but edited in whole pixels of that
 * height.
 */
#include "app/dialogs/projdlog.h"

#include "app/dialogs/dlog_common.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

const int kFieldWidth = 64;
const int kPresetMenuWidth = 64;
// The vertical gap AddFieldColumns puts where a field is null.
const int kFieldGap = 8;

// Ranges of the checked fields.
const int kMinSide = 8;
// Bounds applied by OnValidate; kMaxFrame also caps the end frame.
const int kMaxSide = 9000;
const int kMaxFrame = 1000000;
const float kMinFps = 1.0f;
const float kMaxFps = 120.0f;
const int kMinBlurPixels = 1;
const int kMaxBlurPixels = 256;
const int kMaxNoise = 128;

// A size preset; its index in kPresets is its menu message minus ProjDlog::kPresetNtsc.
struct Preset {
    const char* name;
    int width;
    int height;
};

// The order here must match the menu, because item i posts kPresetNtsc + i and HandleMessage reads
// kPresets[what - kPresetNtsc].
const Preset kPresets[ProjDlog::kPresetCount] = {
    {"NTSC", 720, 540},      {"NTSC 16:9", 960, 540}, {"PAL", 768, 576},
    {"PAL 16:9", 1024, 576}, {"Web", 320, 240},       {"Web 16:9", 426, 240},
};

// An empty field of the given kind (FIELD_UINT or FIELD_UFLOAT), kFieldWidth wide.
KW_TextControl* NewField(int kind)
{
    return new KW_TextControl(kFieldWidth, "", 0, kind, 3);
}

// A column of labels beside a column of their fields; a null field is a gap.
void AddFieldColumns(KW_LayoutView* layout, const char* const* labels, KW_TextControl* const* fields,
                     int count)
{
    // Opens one row holding two columns; the three Pops must match these pushes. Both loops test
    // the same null entries, so each label stays level with its field, and a null entry's label is
    // never shown.
    layout->PushH2(ALIGN_LEFT, kDialogPadding);
    layout->PushV2(ALIGN_LEFT, 4);
    for (int i = 0; i < count; i++) {
        if (fields[i] == nullptr)
            layout->AddPadding(kFieldGap);
        else
            layout->AddChild(new KW_StaticText(labels[i], TEXT_LEFT, 3), ALIGN_LEFT, 0);
    }
    layout->Pop();
    layout->PushV2(ALIGN_LEFT, 4);
    for (int i = 0; i < count; i++) {
        if (fields[i] == nullptr)
            layout->AddPadding(kFieldGap);
        else
            layout->AddChild(fields[i], ALIGN_LEFT, 0);
    }
    layout->Pop();
    layout->Pop();
}

// The max blur field shows the blur limit (document units) in pixels of
// that height.
int BlurPixels(float blur, int height)
{
    return KW_RoundHalfAway(blur * static_cast<float>(height));
}

} // namespace

// The top row holds the Dimensions, Background Color and Depth of Field boxes side by side. The
// rows below it are centred.
ProjDlog::ProjDlog(TavuDoc* document, KW_Wnd* owner)
    : KW_Dialog(AppString(4300, "Project Settings"), owner, 3),
      fDocument(document)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    // This row is closed by the Pop after the depth-of-field box.
    layout->PushH2(ALIGN_FILL, kDialogPadding);

    // Dimensions
    auto* dims = new KW_LayoutView(1, 4, KW_Point(kDialogPadding, kDialogPadding), 3);
    auto* presets = new KW_PopupMenu(kPresetMenuWidth, false, 3);
    auto* menu = new KW_Menu(AppString(4307, "Presets"));
    // Item i carries message kPresetNtsc + i, so six items give 4301..4306.
    for (int i = 0; i < kPresetCount; i++)
        menu->AddItem(kPresets[i].name, 0, kPresetNtsc + i);
    presets->SetMenu(menu);
    dims->AddChild(presets, ALIGN_LEFT, 0);
    fWidth = NewField(FIELD_UINT);
    fHeight = NewField(FIELD_UINT);
    fFps = NewField(FIELD_UFLOAT);
    fStart = NewField(FIELD_UINT);
    fEnd = NewField(FIELD_UINT);
    {
        const char* labels[] = {AppString(4302, "Width"),       AppString(4303, "Height"),
                                AppString(4304, "Frame rate"),  "",
                                AppString(4305, "Start frame"), AppString(4306, "End frame")};
        // The null fourth entry leaves a gap between the frame rate and the frame range, so the ""
        // label is not used.
        KW_TextControl* fields[] = {fWidth, fHeight, fFps, nullptr, fStart, fEnd};
        AddFieldColumns(dims, labels, fields, 6);
    }
    auto* dimsBox = new KW_Box(AppString(4301, "Dimensions"), 3);
    dimsBox->AddChild(dims);
    layout->AddChild(dimsBox, ALIGN_FILL, 0);

    // Background colour
    fBackground = new KW_ColorSwatch(rgb_color{255, 255, 255, 255}, 0, false, 3);
    auto* back = new KW_LayoutView(1, 0, KW_Point(kDialogPadding, kDialogPadding), 3);
    back->AddChild(fBackground, ALIGN_CENTER, 0);
    auto* backBox = new KW_Box(AppString(4310, "Background Color"), 3);
    backBox->AddChild(back);
    layout->AddChild(backBox, ALIGN_FILL, 0);

    // Depth of field
    auto* dof = new KW_LayoutView(1, 4, KW_Point(kDialogPadding, kDialogPadding), 3);
    fDofEnabled = new KW_CheckBox(AppString(4321, "Enabled"), kDofMessage, 3);
    dof->AddChild(fDofEnabled, ALIGN_LEFT, 0);
    fFocusDistance = NewField(FIELD_UFLOAT);
    fFocusRange = NewField(FIELD_UFLOAT);
    fMaxBlur = NewField(FIELD_UINT);
    {
        const char* labels[] = {AppString(4322, "Focus distance"), AppString(4323, "Focus range"),
                                AppString(4324, "Max blur radius")};
        KW_TextControl* fields[] = {fFocusDistance, fFocusRange, fMaxBlur};
        AddFieldColumns(dof, labels, fields, 3);
    }
    auto* dofBox = new KW_Box(AppString(4320, "Depth of Field"), 3);
    dofBox->AddChild(dof);
    layout->AddChild(dofBox, ALIGN_FILL, 0);
    layout->Pop();

    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    fEnable3D = new KW_CheckBox(AppString(4330, "Enable 3D camera"), k3DMessage, 3);
    fDepthSort = new KW_CheckBox(AppString(4331, "Sort layers by depth"), kDepthSortMessage, 3);
    // Message 0: this box needs no handler; it is enabled or disabled from the depth-sort box.
    fDistanceSort = new KW_CheckBox(AppString(4332, "Sort by true distance"), 0, 3);
    layout->AddChild(fEnable3D, ALIGN_LEFT, 0);
    layout->AddChild(fDepthSort, ALIGN_LEFT, 0);
    layout->AddChild(fDistanceSort, ALIGN_LEFT, 0);
    layout->Pop();

    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(4333, "Noise grain"), TEXT_LEFT, 3), ALIGN_LEFT, 0);
    fNoise = NewField(FIELD_UINT);
    layout->AddChild(fNoise, ALIGN_LEFT, 0);
    layout->Pop();

    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    fStereo = new KW_CheckBox(AppString(4334, "Enable stereo (red/blue) rendering"), kStereoMessage, 3);
    fSeparation = NewField(FIELD_UFLOAT);
    layout->AddChild(fStereo, ALIGN_LEFT, 0);
    layout->AddChild(fSeparation, ALIGN_LEFT, 0);
    layout->Pop();

    fExtraSwf = new KW_CheckBox(AppString(4335, "Extra SWF frame"), 0, 3);
    layout->AddChild(fExtraSwf, ALIGN_CENTER, 0);

    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(new KW_Button(AppString(4336, "Save As Defaults"), kSaveDefaultsMessage, 0, false, 3),
                     ALIGN_LEFT, 0);
    layout->AddChild(new KW_Button(AppString(4337, "Restore Defaults"), kRestoreDefaultsMessage, 0, false, 3),
                     ALIGN_LEFT, 0);
    layout->Pop();

    AddOkCancelRow(layout);
    AddView(layout);
    SetInitialFocus(fWidth);
}

ProjDlog::~ProjDlog() = default;

void ProjDlog::TransferValues(bool ok)
{
    // Without a document nothing is loaded or stored, so the fields stay empty.
    if (fDocument == nullptr)
        return;
    TavuDoc& doc = *fDocument;
    // The fill path: every control takes the document's current value.
    if (!ok) {
        int width = 0;
        int height = 0;
        doc.GetShape(&width, &height);
        fWidth->SetValue(width);
        fHeight->SetValue(height);
        fFps->SetValue(doc.Fps());
        fStart->SetValue(doc.StartFrame());
        fEnd->SetValue(doc.StoredEndFrame());
        fBackground->SetValue(doc.BackColor());

        float distance = 0.0f;
        float range = 0.0f;
        float blur = 0.0f;
        fDofEnabled->SetValue(doc.GetDepthOfField(&distance, &range, &blur));
        fFocusDistance->SetValue(distance);
        fFocusRange->SetValue(range);
        // The document keeps blur relative to height; the field shows it in pixels of the stored
        // height.
        fMaxBlur->SetValue(BlurPixels(blur, height));

        fEnable3D->SetValue(doc.Is3DAllowed());
        fDepthSort->SetValue(doc.DoesDepthSort());
        fDistanceSort->SetValue(doc.DoesDistanceSort());
        // Applies the same rule as kDepthSortMessage: distance sort is usable only while depth
        // sort is checked.
        fDistanceSort->Enable(fDepthSort->Value());
        fNoise->SetValue(doc.NoiseGrain());

        // Stereo shows as on only with a positive separation and 3D allowed; otherwise the box is
        // cleared and the field blanked. The box itself is enabled only while 3D is allowed.
        const bool stereo = doc.StereoSeparation() > 0.0f && doc.Is3DAllowed();
        fStereo->SetValue(stereo);
        fStereo->Enable(doc.Is3DAllowed());
        fSeparation->Enable(stereo);
        if (stereo)
            fSeparation->SetValue(doc.StereoSeparation());
        else
            fSeparation->SetValue("");
        fExtraSwf->SetValue(doc.HasExtraSwfFrame());

        // Posted so that the handler enables or disables the three depth-of-field fields to match
        // the loaded box.
        PostMessage(kDofMessage);
        fWidth->SelectAll();
        return;
    }

    // The height is read once and used both for the shape and to turn blur pixels back into a
    // fraction: 11 pixels at 540 gives about 0.0204, not exactly the 0.02 that was loaded.
    const int height = static_cast<int>(fHeight->IntValue());
    doc.SetShape(static_cast<int>(fWidth->IntValue()), height);
    doc.SetFps(fFps->FloatValue());
    doc.SetStartFrame(static_cast<int>(fStart->IntValue()));
    doc.SetEndFrame(static_cast<int>(fEnd->IntValue()));
    doc.SetDepthOfField(fDofEnabled->Value(), fFocusDistance->FloatValue(), fFocusRange->FloatValue(),
                        static_cast<float>(fMaxBlur->IntValue()) / static_cast<float>(height));
    doc.SetBackColor(fBackground->Value());
    doc.SetAllow3D(fEnable3D->Value());
    doc.SetDepthSort(fDepthSort->Value());
    doc.SetDistanceSort(fDistanceSort->Value());
    doc.SetNoiseGrain(static_cast<int>(fNoise->IntValue()));
    // Rebuilt after the 3D and sort flags above are set, so the list follows the new settings.
    doc.RebuildDepthList();
    // An unchecked box stores -1; the fill path treats any separation that is not above zero as
    // off.
    doc.SetStereoSeparation(fStereo->Value() ? fSeparation->FloatValue() : -1.0f);
    doc.SetExtraSwfFrame(fExtraSwf->Value());
    doc.SetDirty();
}

bool ProjDlog::OnValidate()
{
    // Every check runs, so that each field out of range shows its bound.
    bool valid = ValidateInt(fWidth, kMinSide, kMaxSide);
    // The call comes before && valid, so a failed earlier check does not short-circuit this one.
    valid = ValidateInt(fHeight, kMinSide, kMaxSide) && valid;
    valid = ValidateInt(fStart, 0, kMaxFrame) && valid;
    // An end frame of 0 is exempt; any other end must be at least the start, so start 10 with end
    // 5 fails.
    if (fEnd->IntValue() != 0)
        valid = ValidateInt(fEnd, static_cast<int>(fStart->IntValue()), kMaxFrame) && valid;
    valid = ValidateInt(fMaxBlur, kMinBlurPixels, kMaxBlurPixels) && valid;
    valid = ValidateInt(fNoise, 0, kMaxNoise) && valid;
    valid = Validate(fFps, kMinFps, kMaxFps) && valid;
    return valid;
}

// Checking the box always starts from kDefaultStereoSeparation, and unchecking it blanks the
// field, so a separation typed earlier is lost.
void ProjDlog::SetStereoField(bool on)
{
    fSeparation->Enable(on);
    if (on)
        fSeparation->SetValue(kDefaultStereoSeparation);
    else
        fSeparation->SetValue("");
}

void ProjDlog::SaveDefaults()
{
    // The result is ignored, so defaults are stored even when a field is out of range. Stereo and
    // the extra SWF frame are not part of the defaults.
    OnValidate(); // only for its clamping
    const int height = static_cast<int>(fHeight->IntValue());
    gPrefs.ProjWidth = static_cast<int>(fWidth->IntValue());
    gPrefs.ProjHeight = height;
    gPrefs.ProjFPS = fFps->FloatValue();
    gPrefs.ProjStart = static_cast<int>(fStart->IntValue());
    gPrefs.ProjEnd = static_cast<int>(fEnd->IntValue());
    gPrefs.ProjBackCol = fBackground->Value();
    gPrefs.ProjDofEnabled = fDofEnabled->Value();
    gPrefs.ProjDofDistance = fFocusDistance->FloatValue();
    gPrefs.ProjDofRange = fFocusRange->FloatValue();
    // The blur is stored relative to height, as on the OK path.
    gPrefs.ProjDofBlur = static_cast<float>(fMaxBlur->IntValue()) / static_cast<float>(height);
    gPrefs.ProjEnable3D = fEnable3D->Value();
    gPrefs.ProjDepthSort = fDepthSort->Value();
    gPrefs.ProjDistanceSort = fDistanceSort->Value();
    gPrefs.ProjNoise = static_cast<int>(fNoise->IntValue());
}

void ProjDlog::RestoreDefaults()
{
    // A default-constructed TavuPreferences supplies the built-in values. They go both into gPrefs
    // and into the fields; the stereo and extra SWF controls are left alone.
    const TavuPreferences builtIn;
    gPrefs.ProjWidth = builtIn.ProjWidth;
    gPrefs.ProjHeight = builtIn.ProjHeight;
    gPrefs.ProjFPS = builtIn.ProjFPS;
    gPrefs.ProjStart = builtIn.ProjStart;
    gPrefs.ProjEnd = builtIn.ProjEnd;
    gPrefs.ProjBackCol = builtIn.ProjBackCol;
    gPrefs.ProjDofEnabled = builtIn.ProjDofEnabled;
    gPrefs.ProjDofDistance = builtIn.ProjDofDistance;
    gPrefs.ProjDofRange = builtIn.ProjDofRange;
    gPrefs.ProjDofBlur = builtIn.ProjDofBlur;
    gPrefs.ProjEnable3D = builtIn.ProjEnable3D;
    gPrefs.ProjDepthSort = builtIn.ProjDepthSort;
    gPrefs.ProjDistanceSort = builtIn.ProjDistanceSort;
    gPrefs.ProjNoise = builtIn.ProjNoise;

    fWidth->SetValue(builtIn.ProjWidth);
    fHeight->SetValue(builtIn.ProjHeight);
    fFps->SetValue(builtIn.ProjFPS);
    fStart->SetValue(builtIn.ProjStart);
    fEnd->SetValue(builtIn.ProjEnd);
    fBackground->SetValue(builtIn.ProjBackCol);
    fDofEnabled->SetValue(builtIn.ProjDofEnabled);
    fFocusDistance->SetValue(builtIn.ProjDofDistance);
    fFocusRange->SetValue(builtIn.ProjDofRange);
    // Converted with the built-in height, which is the height just placed in its field.
    fMaxBlur->SetValue(BlurPixels(builtIn.ProjDofBlur, builtIn.ProjHeight));
    fEnable3D->SetValue(builtIn.ProjEnable3D);
    fDepthSort->SetValue(builtIn.ProjDepthSort);
    fDistanceSort->SetValue(builtIn.ProjDistanceSort);
    fNoise->SetValue(builtIn.ProjNoise);
    // Posted so that the enabling of the depth-of-field fields and the distance-sort box follows
    // the new box values.
    PostMessage(kDofMessage);
    PostMessage(kDepthSortMessage);
}

void ProjDlog::HandleMessage(KW_Message* message)
{
    const int what = message->fWhat;
    // Preset messages are checked before the switch because they form a range; a preset changes
    // only the width and height.
    if (what >= kPresetNtsc && what < kPresetNtsc + kPresetCount) {
        const Preset& preset = kPresets[what - kPresetNtsc];
        fWidth->SetValue(preset.width);
        fHeight->SetValue(preset.height);
        return;
    }
    switch (what) {
    case kDofMessage: {
        const bool on = fDofEnabled->Value();
        fFocusDistance->Enable(on);
        fFocusRange->Enable(on);
        fMaxBlur->Enable(on);
        break;
    }
    case k3DMessage:
        // Checking 3D only re-enables the stereo box, which stays off. Unchecking clears stereo,
        // posts kStereoMessage so the separation is blanked and disabled, then disables the box.
        if (fEnable3D->Value()) {
            fStereo->Enable(true);
        } else {
            fStereo->SetValue(false);
            PostMessage(kStereoMessage);
            fStereo->Enable(false);
        }
        break;
    case kDepthSortMessage:
        fDistanceSort->Enable(fDepthSort->Value());
        break;
    case kStereoMessage:
        SetStereoField(fStereo->Value());
        break;
    case kSaveDefaultsMessage:
        SaveDefaults();
        break;
    case kRestoreDefaultsMessage:
        RestoreDefaults();
        break;
    default:
        // Any other message, such as OK or Cancel, goes to KW_Dialog.
        KW_Dialog::HandleMessage(message);
        break;
    }
}
