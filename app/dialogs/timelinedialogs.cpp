#include "app/dialogs/timelinedialogs.h"

#include "app/dialogs/dlog_common.h"
#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "ui/core/kw_message.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

const int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
const int kLabelGap = 4;
const float kFieldWheelStep = 0.1f;
const char* const kFloatTemplate = "000.0000";
const char* const kCycleTemplate = "0000";

KW_LayoutView* NewDialogLayout()
{
    return new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), kFollow);
}

// A column of labels beside a column of their fields.
void AddLabelledFields(KW_LayoutView* layout, const char* const* labels, KW_TextControl* const* fields,
                       int count)
{
    layout->PushH2(ALIGN_LEFT, kDialogPadding);
    layout->PushV2(ALIGN_LEFT, kLabelGap);
    for (int i = 0; i < count; i++)
        layout->AddChild(new KW_StaticText(labels[i], TEXT_LEFT, kFollow), ALIGN_LEFT, 0);
    layout->Pop();
    layout->PushV2(ALIGN_LEFT, kLabelGap);
    for (int i = 0; i < count; i++)
        layout->AddChild(fields[i], ALIGN_LEFT, 0);
    layout->Pop();
    layout->Pop();
}

KW_TextControl* NewFloatField(int message, int kind)
{
    auto* field = new KW_TextControl(0, kFloatTemplate, message, kind, kFollow);
    field->SetWheelInc(kFieldWheelStep);
    return field;
}

} // namespace

// ---------------------------------------------------------------------------
// NoiseDlog

NoiseDlog::NoiseDlog(KW_Wnd* owner, float* amplitude, float* scale)
    : KW_Dialog(AppString(7250, "Noisy Interpolation"), owner, kFollow),
      fAmplitude(amplitude),
      fScale(scale)
{
    KW_LayoutView* layout = NewDialogLayout();
    fAmplitudeField = NewFloatField(0, FIELD_UFLOAT);
    fScaleField = NewFloatField(0, FIELD_UFLOAT);
    const char* labels[] = {AppString(7251, "Amplitude"), AppString(7252, "Scale")};
    KW_TextControl* fields[] = {fAmplitudeField, fScaleField};
    AddLabelledFields(layout, labels, fields, 2);
    AddOkCancelRow(layout);
    AddView(layout);
}

void NoiseDlog::TransferValues(bool fromDialog)
{
    if (!fromDialog) {
        fAmplitudeField->SetValue(*fAmplitude);
        fScaleField->SetValue(*fScale);
        fAmplitudeField->SelectAll();
        SetInitialFocus(fAmplitudeField);
        fAmplitudeField->SetFocused(true);
        return;
    }
    *fAmplitude = fAmplitudeField->FloatValue();
    *fScale = 1.0f / fScaleField->FloatValue();
}

bool NoiseDlog::OnValidate()
{
    // The scale divides: a scale of 0 is held at the smallest the field
    // can show, the way the fields' own range checks hold a value.
    return Validate(fScaleField, kMinScale, kMaxScale);
}

// ---------------------------------------------------------------------------
// CycleDlog

CycleDlog::CycleDlog(KW_Wnd* owner, int* relative, int* absolute)
    : KW_Dialog(AppString(7260, "Cycle Interpolation"), owner, kFollow),
      fRelative(relative),
      fAbsolute(absolute)
{
    KW_LayoutView* layout = NewDialogLayout();
    fAbsoluteButton =
        new KW_RadioButton(AppString(7262, "Absolute (cycle back to this exact frame)"), 0, kFollow);
    fRelativeButton =
        new KW_RadioButton(AppString(7261, "Relative (cycle back this many frames)"), 0, kFollow);
    layout->AddChild(fAbsoluteButton, ALIGN_LEFT, 0);
    layout->AddChild(fRelativeButton, ALIGN_LEFT, 0);
    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(7263, "Value"), TEXT_LEFT, kFollow), ALIGN_CENTER, 0);
    fValueField = new KW_TextControl(0, kCycleTemplate, 0, FIELD_UINT, kFollow);
    layout->AddChild(fValueField, ALIGN_CENTER, 0);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

void CycleDlog::TransferValues(bool fromDialog)
{
    if (!fromDialog) {
        fAbsoluteButton->SetValue(true);
        fValueField->SetValue(*fAbsolute);
        fValueField->SelectAll();
        SetInitialFocus(fValueField);
        fValueField->SetFocused(true);
        return;
    }
    const int value = static_cast<int>(fValueField->IntValue());
    if (fRelativeButton->Value()) {
        *fRelative = value;
        *fAbsolute = -1;
    } else {
        *fRelative = -1;
        *fAbsolute = value;
    }
}

bool CycleDlog::OnValidate()
{
    if (fRelativeButton->Value())
        return ValidateInt(fValueField, kMinRelative, kMaxRelative);
    return true;
}

// ---------------------------------------------------------------------------
// OnionPopup

OnionPopup::OnionPopup(TimelineView* view) : KW_Dialog("Onionskin Frames", nullptr, kFollow), fView(view)
{
    KW_LayoutView* layout = NewDialogLayout();
    fRelativeBox = new KW_CheckBox(AppString(7204, "Relative frames"), MSG_ONION_RELATIVE, kFollow);
    fSelectedOnlyBox =
        new KW_CheckBox(AppString(7205, "Selected layer only"), MSG_ONION_SELECTED_ONLY, kFollow);
    fClearAll = new KW_Button(AppString(7206, "Clear All"), MSG_ONION_CLEAR_ALL, 0, false, kFollow);
    layout->AddChild(fRelativeBox, ALIGN_LEFT, 0);
    layout->AddChild(fSelectedOnlyBox, ALIGN_LEFT, 0);
    layout->AddChild(fClearAll, ALIGN_CENTER, 0);
    AddView(layout);
}

void OnionPopup::TransferValues(bool fromDialog)
{
    if (fromDialog)
        return;
    fRelativeBox->SetValue(gOnionRelative);
    fSelectedOnlyBox->SetValue(gOnionSelectedLayerOnly);
    bool anySet = false;
    for (int slot : gOnionFrames)
        anySet = anySet || OnionSlotIsSet(slot);
    fClearAll->Enable(anySet);
}

void OnionPopup::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case MSG_ONION_RELATIVE:
        gOnionRelative = fRelativeBox->Value();
        break;
    case MSG_ONION_SELECTED_ONLY:
        gOnionSelectedLayerOnly = fSelectedOnlyBox->Value();
        fView->PostMessage(MSG_TL_REDRAW_CANVAS);
        break;
    case MSG_ONION_CLEAR_ALL:
        for (int& slot : gOnionFrames)
            slot = kOnionEmpty;
        fClearAll->Enable(false);
        fView->DrawTimeline(false);
        fView->Refresh();
        fView->PostMessage(MSG_TL_REDRAW_CANVAS);
        break;
    default:
        fView->DispatchMessage(message);
        break;
    }
}

// ---------------------------------------------------------------------------
// GraphPopup

GraphPopup::GraphPopup(TimelineView* view) : KW_Dialog("Graph Mode", nullptr, kFollow), fView(view)
{
    KW_LayoutView* layout = NewDialogLayout();
    fEnableBox = new KW_CheckBox(AppString(7208, "Enable graph mode"), MSG_GRAPH_ENABLE, kFollow);
    layout->AddChild(fEnableBox, ALIGN_LEFT, 0);
    fScaleField = NewFloatField(MSG_GRAPH_SCALE, FIELD_UFLOAT);
    fCenterField = NewFloatField(MSG_GRAPH_CENTER, FIELD_FLOAT);
    const char* labels[] = {AppString(7209, "Scale"), AppString(7210, "Center")};
    KW_TextControl* fields[] = {fScaleField, fCenterField};
    AddLabelledFields(layout, labels, fields, 2);
    fAutoZoom = new KW_Button(AppString(7211, "Auto Zoom"), MSG_GRAPH_AUTO_ZOOM, 0, false, kFollow);
    layout->AddChild(fAutoZoom, ALIGN_CENTER, 0);
    AddView(layout);
}

void GraphPopup::TransferValues(bool fromDialog)
{
    if (fromDialog)
        return;
    const bool on = fView->IsGraphMode();
    fEnableBox->SetValue(on);
    fScaleField->SetValue(fView->GraphRange());
    fCenterField->SetValue(-fView->GraphOffset());
    fScaleField->Enable(on);
    fCenterField->Enable(on);
    fAutoZoom->Enable(on && fView->GraphRowId() >= 0);
}

void GraphPopup::RedrawView()
{
    fView->DrawTimeline(false);
    fView->Refresh();
}

void GraphPopup::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case MSG_GRAPH_ENABLE:
        // SetGraphMode rebuilds the rows (clearing the selection) and
        // redraws.
        fView->SetGraphMode(fEnableBox->Value());
        TransferValues(false);
        break;
    case MSG_GRAPH_SCALE: {
        const float typed = fScaleField->FloatValue();
        fView->SetGraphRange(typed);
        if (fView->GraphRange() != typed)
            fScaleField->SetValue(fView->GraphRange());
        RedrawView();
        break;
    }
    case MSG_GRAPH_CENTER:
        fView->SetGraphOffset(-fCenterField->FloatValue());
        RedrawView();
        break;
    case MSG_GRAPH_AUTO_ZOOM:
        fView->DispatchMessage(message);
        TransferValues(false);
        break;
    default:
        fView->DispatchMessage(message);
        break;
    }
}
