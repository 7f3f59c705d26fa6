// The Layer Settings dialog: its frame, the pages every layer has (General,
// Shadows, Motion Blur, Masking), the transfer between controls and layer,
// validation and the control messages. The kind pages are in
// layerdlog_pages.cpp.
#include "app/dialogs/layerdlog.h"

#include <algorithm>

#include "app/app_strings.h"
#include "app/dialogs/layerdlog_build.h"
#include "app/dialogs/noisepreview.h"
#include "app/tavu.h"
#include "app/tavuwnd.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/kw_angleknob.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_groupbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_statictext.h"
#include "ui/kw_tabview.h"
#include "ui/kw_textfield.h"

using namespace layerdlog_build;

namespace {

const int kNameWidth = 256;
const int kButtonMinWidth = 64;
const int kOptionIndent = 64;
const int kBlendPopupWidth = 96;
const int kBlendModes = 10;
const int kSwatchWidth = 64;
const int kSwatchHeight = 32;
const rgb_color kShadowSwatchColor = {0, 0, 0, 128};
const int kMsgRedrawCanvas = 1001;
const int kMsgDocumentChanged = 1006;
// Converts the angle knob's radians to the degrees that the comparisons below use.
const float kRadiansToDegrees = 180.0f / KW_AngleKnob::kPi;

// Field ranges of the validation.
const int kMaxBlurPixels = 256;
// Opacity fields are percentages, so 100 means fully opaque.
const int kMaxOpacity = 100;
const int kMaxOffsetPixels = 1024;
const int kMaxExpansion = 30;
const int kMaxMotionFrames = TavuLayer::kMaxMotionBlurFrames;

struct BlendItem {
    int string;
    const char* label;
};
// Index i stands for blending mode i. Item i posts kBlendMessageBase + i, the filling step ticks
// kBlendMessageBase + BlendingMode(), and the apply step stores the index that FirstChecked
// returns.
const BlendItem kBlendItems[kBlendModes] = {
    {6038, "Normal"},     {6039, "Multiply"}, {6040, "Screen"},     {6041, "Overlay"}, {6042, "Add"},
    {6043, "Difference"}, {6044, "Hue"},      {6045, "Saturation"}, {6046, "Color"},   {6047, "Luminosity"},
};

struct MaskingItem {
    int string;
    const char* label;
    int mode;
};
// Radio i stands for kMaskingItems[i].mode. A layer mode not listed here shows as the first radio.
const MaskingItem kMaskingItems[6] = {
    {6085, "Mask this layer", MM_MASKED},
    {6086, "Don't mask this layer", MM_NOTMASKED},
    {6087, "+ Add to mask", MM_ADD_MASK},
    {6089, "+ Add to mask, but keep invisible", MM_ADD_MASK_INVIS},
    {6090, "- Subtract from mask (this layer will be invisible)", MM_SUB_MASK_INVIS},
    {6091, "+ Clear the mask, then add this layer to it", MM_CLEAR_ADD_MASK},
};

struct LabelItem {
    int string;
    const char* label;
};
// The label order matches fMotionFields and fShownMotion: frame count, skip, start opacity, end
// opacity and blur radius.
const LabelItem kMotionLabels[5] = {
    {6072, "Frame count"},     {6073, "Frame skip"},  {6074, "Start opacity (%)"},
    {6075, "End opacity (%)"}, {6076, "Blur radius"},
};

bool IsGroupOrBone(const TavuLayer* layer)
{
    return layer->LayerType() == LT_GROUP || layer->LayerType() == LT_BONE;
}

bool AcceptsImage(const KW_Path& path)
{
    return path.MimeSupertype() == "image";
}

bool AcceptsLuaScript(const KW_Path& path)
{
    return path.Extension() == "lua";
}

int Degrees(float radians)
{
    // Rounds half away from zero: 0.5 radians is 28.65 degrees and shows as 29.
    return KW_RoundHalfAway(radians * kRadiansToDegrees);
}

} // namespace

LayerDlog::LayerDlog(KW_Wnd* owner, TavuDoc* doc, TavuLayer* layer)
    : KW_Dialog(AppString(6000, "Layer Settings"), owner, kFollowBoth),
      fDocument(doc),
      fLayer(layer)
{
    auto* layout = new KW_LayoutView(1, kPadding, Inset(), kFollowBoth);
    fTabs = new KW_TabView(kFollowBoth);
    layout->AddChild(fTabs, ALIGN_LEFT, 0);

    BuildGeneralPage();
    BuildShadowsPage();
    BuildMotionBlurPage();
    BuildMaskingPage();
    // The four common pages are built for every layer. Kind pages follow by type, and the bone
    // page depends on IsBoneType rather than on the type value.
    const int type = layer->LayerType();
    if (type == LT_VECTOR)
        BuildVectorsPage();
    if (type == LT_GROUP || type == LT_BONE)
        BuildDepthSortPage();
    if (layer->IsBoneType())
        BuildBonesPage();
    if (type == LT_IMAGE)
        BuildImagePage();
    if (type == LT_SWITCH)
        BuildSwitchPage();
    if (type == LT_PARTICLE)
        BuildParticlesPage();
    if (type == LT_NOTE)
        BuildNotePage();
    if (type == LT_3D)
        Build3DPage();

    layout->PushH2(ALIGN_RIGHT, kPadding);
    auto* ok = new KW_Button(AppString(100, "OK"), MSG_OK, kButtonMinWidth, true, kFollow);
    auto* cancel = new KW_Button(AppString(101, "Cancel"), MSG_CANCEL, kButtonMinWidth, false, kFollow);
    layout->AddChild(ok, ALIGN_LEFT, 0);
    layout->AddChild(cancel, ALIGN_LEFT, 0);
    layout->Pop();
    AddView(layout);
    // Connects OK and Cancel to the dialog's default and cancel keys.
    SetDefaultButtons(ok, cancel);
}

LayerDlog::~LayerDlog() = default;

int LayerDlog::Pixels(float units) const
{
    // Layer sizes are stored as fractions of the document height. At height 480, 0.05 becomes 24
    // pixels, and Units turns 24 back into 0.05.
    return KW_RoundHalfAway(units * static_cast<float>(fDocument->Height()));
}

float LayerDlog::Units(float pixels) const
{
    return pixels / static_cast<float>(fDocument->Height());
}

// --- Pages every layer has ------------------------------------------------------------

void LayerDlog::BuildGeneralPage()
{
    KW_LayoutView* page = NewPage();
    page->PushH2(ALIGN_LEFT, kPadding);
    page->AddChild(Label(6020, "Name"), ALIGN_CENTER, 0);
    fName = new KW_TextControl(kNameWidth, "", 0, FIELD_TEXT, kFollow);
    page->AddChild(fName, ALIGN_CENTER, 0);
    page->Pop();
    fRenderOnly = Box(6021, "Hide in editing view");
    fEditOnly = Box(6022, "Don't render this layer");
    page->AddChild(fRenderOnly, ALIGN_LEFT, kOptionIndent);
    page->AddChild(fEditOnly, ALIGN_LEFT, kOptionIndent);

    KW_LayoutView* effects = AddGroup(page, 6023, "Compositing Effects (animated)");
    fVisible = Box(6024, "Visible");
    effects->AddChild(fVisible, ALIGN_LEFT, 0);
    effects->PushH2(ALIGN_LEFT, kPadding);
    effects->PushV2(ALIGN_LEFT, kPadding);
    effects->AddChild(Label(6025, "Blur radius"), ALIGN_LEFT, 0);
    effects->AddChild(Label(6026, "Opacity (%)"), ALIGN_LEFT, 0);
    effects->Pop();
    effects->PushV2(ALIGN_LEFT, kPadding);
    fBlur = Field(FIELD_UINT);
    fOpacity = Field(FIELD_UINT);
    effects->AddChild(fBlur, ALIGN_LEFT, 0);
    effects->AddChild(fOpacity, ALIGN_LEFT, 0);
    effects->Pop();
    // Puts a fixed gap between the numeric fields and the flip boxes.
    effects->AddChild(new KW_PadView(16, 8, kFollow), ALIGN_LEFT, 0);
    effects->PushV2(ALIGN_LEFT, kPadding);
    fFlipH = Box(6027, "Flip horizontally");
    fFlipV = Box(6028, "Flip vertically");
    effects->AddChild(fFlipH, ALIGN_LEFT, 0);
    effects->AddChild(fFlipV, ALIGN_LEFT, 0);
    effects->Pop();
    effects->Pop();

    KW_LayoutView* options = AddGroup(page, 6029, "Options");
    options->PushH2(ALIGN_LEFT, kPadding);
    options->PushV2(ALIGN_LEFT, kPadding);
    fRotateToFollow = Box(6030, "Rotate to follow path");
    fFaceCamera = Box(6031, "Rotate to face camera");
    // These two boxes post messages because checking either one opens a file dialog (see
    // TakePathOption).
    fUseHsv = Box(6032, "Use HSV modifier image", kMsgHsvImage);
    fUseScript = Box(6048, "Embedded script file", kMsgScript);
    for (KW_CheckBox* b : {fRotateToFollow, fFaceCamera, fUseHsv, fUseScript})
        options->AddChild(b, ALIGN_LEFT, 0);
    options->Pop();
    options->PushV2(ALIGN_LEFT, kPadding);
    fScaleCompensation = Box(6033, "Scale compensation");
    fImmuneToCamera = Box(6034, "Immune to camera movements");
    fImmuneToDof = Box(6035, "Immune to depth of field");
    for (KW_CheckBox* b : {fScaleCompensation, fImmuneToCamera, fImmuneToDof})
        options->AddChild(b, ALIGN_LEFT, 0);
    options->Pop();
    options->Pop();
    options->PushH2(ALIGN_LEFT, kPadding);
    options->AddChild(Label(6037, "Layer blending mode:"), ALIGN_CENTER, 0);
    fBlending = new KW_PopupMenu(kBlendPopupWidth, true, kFollow);
    auto* menu = new KW_Menu("Blending");
    for (int i = 0; i < kBlendModes; i++)
        menu->AddItem(AppString(kBlendItems[i].string, kBlendItems[i].label), 0, kBlendMessageBase + i);
    fBlending->SetMenu(menu);
    options->AddChild(fBlending, ALIGN_CENTER, 0);
    options->Pop();

    fTabs->AddTab(AppString(6001, "General"), page);
}

void LayerDlog::BuildEffectGroup(KW_LayoutView* page, LayerEffectControls* c, int title,
                                 const char* titleText, int onLabel, const char* onText, int onMessage,
                                 int sizeLabel, const char* sizeText, int colorLabel, const char* colorText,
                                 int directionLabel, const char* directionText)
{
    KW_LayoutView* group = AddGroup(page, title, titleText);
    group->PushH2(ALIGN_LEFT, kPadding);
    group->PushV2(ALIGN_LEFT, kPadding);
    // The on box posts onMessage, which HandleMessage turns into EnableEffect for this group.
    c->on = Box(onLabel, onText, onMessage);
    group->AddChild(c->on, ALIGN_LEFT, 0);
    group->AddChild(Label(6053, "Offset"), ALIGN_LEFT, 0);
    group->AddChild(Label(6054, "Blur"), ALIGN_LEFT, 0);
    group->AddChild(Label(sizeLabel, sizeText), ALIGN_LEFT, 0);
    group->Pop();
    group->PushV2(ALIGN_LEFT, kPadding);
    // The pad is as tall as the on box beside it, which keeps each field level with its label in
    // the left column.
    group->AddChild(new KW_PadView(8, KW_CheckBox::StandardHeight(), kFollow), ALIGN_LEFT, 0);
    c->offset = Field(FIELD_UINT);
    c->blur = Field(FIELD_UINT);
    c->size = Field(FIELD_UINT);
    group->AddChild(c->offset, ALIGN_LEFT, 0);
    group->AddChild(c->blur, ALIGN_LEFT, 0);
    group->AddChild(c->size, ALIGN_LEFT, 0);
    group->AddChild(new KW_PadView(32, 8, kFollow), ALIGN_LEFT, 0);
    group->Pop();
    group->PushV2(ALIGN_LEFT, kPadding);
    group->AddChild(Label(colorLabel, colorText), ALIGN_LEFT, 0);
    // The swatch starts as half-transparent black until FillEffect sets the layer's color.
    c->swatch = new KW_ColorSwatch(kShadowSwatchColor, 0, true, kFollow);
    c->swatch->ResizeTo(kSwatchWidth, kSwatchHeight);
    group->AddChild(c->swatch, ALIGN_LEFT, 0);
    group->Pop();
    group->Pop();
    group->PushH2(ALIGN_RIGHT, kPadding);
    group->AddChild(Label(directionLabel, directionText), ALIGN_CENTER, 0);
    c->angle = new KW_AngleWidget(0, true, kFollow);
    group->AddChild(c->angle, ALIGN_CENTER, 0);
    group->Pop();
}

void LayerDlog::BuildShadowsPage()
{
    KW_LayoutView* page = NewPage();
    BuildEffectGroup(page, &fShadow, 6050, "Layer Shadow (animated)", 6051, "Shadow on", kMsgShadowOn, 6055,
                     "Expansion", 6056, "Shadow color", 6052, "Shadow direction");
    BuildEffectGroup(page, &fShading, 6060, "Layer Shading (animated)", 6061, "Shading on", kMsgShadingOn,
                     6063, "Contraction", 6064, "Shading color", 6062, "Shading direction");
    fTabs->AddTab(AppString(6002, "Shadows"), page);
}

void LayerDlog::BuildMotionBlurPage()
{
    KW_LayoutView* page = NewPage();
    KW_LayoutView* group = AddGroup(page, 6070, "Motion Blur (animated)");
    fMotionBlurOn = Box(6071, "Motion blur on", kMsgMotionBlurOn);
    group->AddChild(fMotionBlurOn, ALIGN_LEFT, 0);
    group->PushH2(ALIGN_LEFT, kPadding);
    group->PushV2(ALIGN_LEFT, kPadding);
    for (const LabelItem& item : kMotionLabels)
        group->AddChild(Label(item.string, item.label), ALIGN_LEFT, 0);
    group->Pop();
    group->PushV2(ALIGN_LEFT, kPadding);
    // The reference fills each fMotionFields slot, so the field order matches kMotionLabels.
    for (KW_TextControl*& field : fMotionFields) {
        field = Field(FIELD_UINT);
        group->AddChild(field, ALIGN_LEFT, 0);
    }
    group->Pop();
    group->Pop();
    fTabs->AddTab(AppString(6003, "Motion Blur"), page);
}

void LayerDlog::BuildMaskingPage()
{
    KW_LayoutView* page = NewPage();
    // Group mask radios exist only for group and bone layers. A null fGroupMask[0] is how the
    // transfer step tells that the page has none.
    if (IsGroupOrBone(fLayer)) {
        KW_LayoutView* group = AddGroup(page, 6080, "Group Mask");
        const LabelItem items[3] = {
            {6081, "No masking in this group"}, {6082, "Reveal all"}, {6083, "Hide all"}};
        for (int i = 0; i < 3; i++) {
            fGroupMask[i] = new KW_RadioButton(AppString(items[i].string, items[i].label), 0, kFollow);
            group->AddChild(fGroupMask[i], ALIGN_LEFT, 0);
        }
    }
    KW_LayoutView* group = AddGroup(page, 6084, "Layer Masking");
    for (int i = 0; i < 6; i++) {
        fMasking[i] =
            new KW_RadioButton(AppString(kMaskingItems[i].string, kMaskingItems[i].label), 0, kFollow);
        group->AddChild(fMasking[i], ALIGN_LEFT, 0);
    }
    fTabs->AddTab(AppString(6004, "Masking"), page);
}

// --- Transfer ------------------------------------------------------------------------

void LayerDlog::FillEffect(LayerEffectControls* c, AnimBool* on, AnimVal* angle, AnimVal* offset,
                           AnimVal* blur, AnimVal* size, AnimColor* color)
{
    const int frame = fDocument->CurrentFrame();
    // The shown* values record what the controls held when filled. ApplyEffect compares against
    // them so it writes keys only after an edit.
    c->shownOn = on->GetValue(frame);
    c->on->SetValue(c->shownOn);
    const float radians = angle->GetValue(frame);
    c->angle->SetValue(radians);
    // The angle is kept in whole degrees, so small float differences from the knob alone do not
    // count as an edit.
    c->shownAngle = Degrees(radians);
    c->shownOffset = Pixels(offset->GetValue(frame));
    c->shownBlur = Pixels(blur->GetValue(frame));
    c->shownSize = Pixels(size->GetValue(frame));
    c->offset->SetValue(c->shownOffset);
    // The blur and size fields show values clamped to the validation ranges, while shownBlur and
    // shownSize keep the unclamped pixels that ApplyEffect compares against. The offset field is
    // not clamped.
    c->blur->SetValue(std::clamp(c->shownBlur, 0, kMaxBlurPixels));
    c->size->SetValue(std::clamp(c->shownSize, 0, kMaxExpansion));
    c->shownColor = color->GetValue(frame).AsColorStruct();
    c->swatch->SetValue(c->shownColor);
}

void LayerDlog::ApplyEffect(LayerEffectControls* c, AnimBool* on, AnimVal* angle, AnimVal* offset,
                            AnimVal* blur, AnimVal* size, AnimColor* color)
{
    const bool nowOn = c->on->Value();
    const float radians = c->angle->Value();
    const int nowOffset = KW_RoundHalfAway(c->offset->FloatValue());
    const int nowBlur = KW_RoundHalfAway(c->blur->FloatValue());
    const int nowSize = KW_RoundHalfAway(c->size->FloatValue());
    const rgb_color nowColor = c->swatch->Value();
    const rgb_color was = c->shownColor;
    // One comparison covers the whole group. If any of the six values differs, all of them get a
    // key at the current frame, not just the one that changed.
    const bool changed = nowOn != c->shownOn || Degrees(radians) != c->shownAngle ||
                         nowOffset != c->shownOffset || nowBlur != c->shownBlur || nowSize != c->shownSize ||
                         nowColor.r != was.r || nowColor.g != was.g || nowColor.b != was.b ||
                         nowColor.a != was.a;
    if (!changed)
        return;
    const int frame = fDocument->CurrentFrame();
    on->SetValue(frame, nowOn);
    angle->SetValue(frame, radians);
    // Pixel values go back to height units before they are stored.
    offset->SetValue(frame, Units(static_cast<float>(nowOffset)));
    blur->SetValue(frame, Units(static_cast<float>(nowBlur)));
    size->SetValue(frame, Units(static_cast<float>(nowSize)));
    color->SetValue(frame, nowColor);
}

void LayerDlog::EnableEffect(LayerEffectControls* c)
{
    // Every control of the group except the on box follows the box.
    const bool on = c->on->Value();
    c->angle->Enable(on);
    c->offset->Enable(on);
    c->blur->Enable(on);
    c->size->Enable(on);
    c->swatch->Enable(on);
}

void LayerDlog::TransferValues(bool ok)
{
    TavuLayer* l = fLayer;
    const int frame = fDocument->CurrentFrame();
    const float height = static_cast<float>(fDocument->Height());
    // The false transfer fills the controls from the layer's values at the current frame; the true
    // transfer writes them back.
    if (!ok) {
        // 1. to 5. General.
        fName->SetValue(l->Name());
        fRenderOnly->SetValue(l->IsRenderOnly());
        fEditOnly->SetValue(l->IsEditOnly());
        fShownVisible = l->fVisibility.GetValue(frame);
        fShownBlur = std::clamp(Pixels(l->fBlur.GetValue(frame)), 0, kMaxBlurPixels);
        // Alpha is shown as a rounded percentage: 0.755 gives 75.5, which shows as 76, and the
        // result is clamped to 0..100.
        fShownOpacity = std::clamp(KW_RoundHalfAway(l->fAlpha.GetValue(frame) * 100.0f), 0, kMaxOpacity);
        fShownFlipH = l->fFlipH.GetValue(frame);
        fShownFlipV = l->fFlipV.GetValue(frame);
        fVisible->SetValue(fShownVisible);
        fBlur->SetValue(fShownBlur);
        fOpacity->SetValue(fShownOpacity);
        fFlipH->SetValue(fShownFlipH);
        fFlipV->SetValue(fShownFlipV);
        fRotateToFollow->SetValue(l->DoesRotateToFollow());
        fFaceCamera->SetValue(l->DoesFaceCamera());
        fScaleCompensation->SetValue(l->HasScaleCompensation());
        fImmuneToCamera->SetValue(l->IsImmuneToCamera());
        // The immune-to-camera box can be changed only for top-level layers, but its value is
        // written back at OK for every layer.
        fImmuneToCamera->Enable(l->Parent() == nullptr);
        fImmuneToDof->SetValue(l->IsImmuneToDof());
        fHsvPath.Set(l->HsvImage());
        // A path box is checked exactly when the layer has a path. The path is kept in a member so
        // the apply step can store it.
        fUseHsv->SetValue(!fHsvPath.IsEmpty());
        fScriptPath.Set(l->LayerScript());
        fUseScript->SetValue(!fScriptPath.IsEmpty());
        KW_Menu* menu = fBlending->Menu();
        menu->UncheckAll();
        menu->SetChecked(kBlendMessageBase + l->BlendingMode(), true);
        fBlending->Redraw(true);

        // 6. and 7. Shadow and shading.
        FillEffect(&fShadow, &l->fLayerShadow, &l->fShadowAngle, &l->fShadowOffset, &l->fShadowBlur,
                   &l->fShadowExpansion, &l->fShadowColor);
        // Posting the on message makes HandleMessage set the enabled state of each group's
        // controls from the box just filled.
        PostMessage(kMsgShadowOn);
        FillEffect(&fShading, &l->fLayerShading, &l->fShadingAngle, &l->fShadingOffset, &l->fShadingBlur,
                   &l->fShadingContraction, &l->fShadingColor);
        PostMessage(kMsgShadingOn);

        // 8. Motion blur.
        fShownMotionOn = l->fMotionBlur.GetValue(frame);
        fShownMotion[0] = KW_RoundHalfAway(l->fMotionBlurFrames.GetValue(frame));
        fShownMotion[1] = KW_RoundHalfAway(l->fMotionBlurSkip.GetValue(frame));
        fShownMotion[2] = KW_RoundHalfAway(l->fMotionBlurAlphaStart.GetValue(frame) * 100.0f);
        fShownMotion[3] = KW_RoundHalfAway(l->fMotionBlurAlphaEnd.GetValue(frame) * 100.0f);
        fShownMotion[4] = Pixels(l->fMotionBlurRadius.GetValue(frame));
        fMotionBlurOn->SetValue(fShownMotionOn);
        for (int i = 0; i < 5; i++)
            fMotionFields[i]->SetValue(fShownMotion[i]);
        // Does the same for the motion fields, which follow the motion blur box.
        PostMessage(kMsgMotionBlurOn);

        // 9. and 10. Masking.
        if (fGroupMask[0] != nullptr) {
            // fGroupMask exists only for group and bone layers, and the cast to GroupLayer relies
            // on that.
            const int mask = static_cast<GroupLayer*>(l)->GetGroupMask();
            // Masks 1 and 2 select Reveal all and Hide all; any other value shows as No masking.
            const int checked = mask == 1 || mask == 2 ? mask : 0;
            for (int i = 0; i < 3; i++)
                fGroupMask[i]->SetValue(i == checked);
        }
        int masking = 0;
        for (int i = 0; i < 6; i++) {
            // When no item matches the layer's mode, the first radio stays selected.
            if (kMaskingItems[i].mode == l->MaskingMode())
                masking = i;
        }
        for (int i = 0; i < 6; i++)
            fMasking[i]->SetValue(i == masking);

        // 11. and 12.
        FillKindPages();
        // A note layer opens on its note tab with the note text focused; every other layer opens
        // with the name field focused.
        if (fNotePage != nullptr) {
            fTabs->SelectTab(kNoteTabIndex);
            fNoteText->SelectAll();
            SetInitialFocus(fNoteText);
        } else {
            fName->SelectAll();
            SetInitialFocus(fName);
        }
        return;
    }

    // Apply. 1. to 3.
    l->SetName(fName->Value());
    l->SetRenderOnly(fRenderOnly->Value());
    l->SetEditOnly(fEditOnly->Value());
    if (fVisible->Value() != fShownVisible)
        l->fVisibility.SetValue(frame, fVisible->Value());
    if (fBlur->IntValue() != fShownBlur)
        l->fBlur.SetValue(frame, static_cast<float>(fBlur->IntValue()) / height);
    if (fOpacity->IntValue() != fShownOpacity)
        l->fAlpha.SetValue(frame, static_cast<float>(fOpacity->IntValue()) / 100.0f);
    if (fFlipH->Value() != fShownFlipH)
        l->fFlipH.SetValue(frame, fFlipH->Value());
    if (fFlipV->Value() != fShownFlipV)
        l->fFlipV.SetValue(frame, fFlipV->Value());
    l->SetRotateToFollow(fRotateToFollow->Value());
    l->SetFaceCamera(fFaceCamera->Value());
    l->SetScaleCompensation(fScaleCompensation->Value());
    l->SetImmuneToCamera(fImmuneToCamera->Value());
    l->SetImmuneToDof(fImmuneToDof->Value());
    l->SetHsvImage(fHsvPath.Text());
    l->SetLayerScript(fScriptPath.Text());
    const int blend = fBlending->Menu()->FirstChecked();
    // When nothing is ticked, FirstChecked gives a negative index, and the layer gets blending
    // mode 0.
    l->SetBlendingMode(blend >= 0 ? blend : 0);

    // 4. to 6.
    ApplyEffect(&fShadow, &l->fLayerShadow, &l->fShadowAngle, &l->fShadowOffset, &l->fShadowBlur,
                &l->fShadowExpansion, &l->fShadowColor);
    ApplyEffect(&fShading, &l->fLayerShading, &l->fShadingAngle, &l->fShadingOffset, &l->fShadingBlur,
                &l->fShadingContraction, &l->fShadingColor);
    int motion[5];
    // Like the effect groups, motion blur is all or nothing: one edited field keys all six values
    // at the current frame.
    bool motionChanged = fMotionBlurOn->Value() != fShownMotionOn;
    for (int i = 0; i < 5; i++) {
        motion[i] = static_cast<int>(fMotionFields[i]->IntValue());
        motionChanged = motionChanged || motion[i] != fShownMotion[i];
    }
    if (motionChanged) {
        l->fMotionBlur.SetValue(frame, fMotionBlurOn->Value());
        l->fMotionBlurFrames.SetValue(frame, static_cast<float>(motion[0]));
        l->fMotionBlurSkip.SetValue(frame, static_cast<float>(motion[1]));
        l->fMotionBlurAlphaStart.SetValue(frame, static_cast<float>(motion[2]) / 100.0f);
        l->fMotionBlurAlphaEnd.SetValue(frame, static_cast<float>(motion[3]) / 100.0f);
        l->fMotionBlurRadius.SetValue(frame, static_cast<float>(motion[4]) / height);
    }

    // 7. and 8. Masking: the first checked radio.
    if (fGroupMask[0] != nullptr) {
        // When no group radio is checked, the mask is 0 (no masking).
        int mask = 0;
        for (int i = 2; i >= 0; i--) {
            if (fGroupMask[i]->Value())
                mask = i;
        }
        static_cast<GroupLayer*>(l)->SetGroupMask(mask);
    }
    // When no masking radio is checked, the mode falls back to MM_MASKED.
    int masking = MM_MASKED;
    for (int i = 5; i >= 0; i--) {
        if (fMasking[i]->Value())
            masking = kMaskingItems[i].mode;
    }
    l->SetMaskingMode(masking);

    // 9. to 11.
    ApplyKindPages();
    // These run after the kind pages are applied. They rebuild the document's depth list, mark it
    // dirty, redraw this window's canvas and, when there is a main window, tell it that the
    // document changed.
    fDocument->RebuildDepthList();
    fDocument->SetDirty();
    fDocument->PrepUndo(nullptr);
    PostMessage(kMsgRedrawCanvas);
    Tavu* app = GetApp();
    if (app != nullptr && app->MainWindow() != nullptr)
        app->MainWindow()->PostMessage(kMsgDocumentChanged);
}

bool LayerDlog::OnValidate()
{
    bool valid = true;
    // A failed check only clears valid, so validation runs over every field instead of stopping at
    // the first bad one.
    auto check = [&](KW_TextControl* field, int minimum, int maximum) {
        if (!ValidateInt(field, minimum, maximum))
            valid = false;
    };
    check(fBlur, 0, kMaxBlurPixels);
    check(fOpacity, 0, kMaxOpacity);
    for (LayerEffectControls* c : {&fShadow, &fShading}) {
        check(c->offset, 0, kMaxOffsetPixels);
        check(c->blur, 0, kMaxBlurPixels);
        check(c->size, 0, kMaxExpansion);
    }
    check(fMotionFields[0], 1, kMaxMotionFrames);
    check(fMotionFields[1], 1, kMaxMotionFrames);
    check(fMotionFields[2], 0, kMaxOpacity);
    check(fMotionFields[3], 0, kMaxOpacity);
    check(fMotionFields[4], 0, kMaxBlurPixels);

    if (fVectorsPage != nullptr) {
        // The noise preview is stopped while the noise fields are checked, and restarted only when
        // it was running before.
        const bool running = fPreview->IsRunning();
        fPreview->Stop();
        check(fNoiseOffset, 1, kMaxOffsetPixels);
        check(fNoiseScale, 1, kMaxOffsetPixels);
        check(fExtraLines, 0, NoisePreview::kMaxExtraLines);
        if (running)
            fPreview->Start();
    }
    // The 3D edge offset is a float from 0 to 1; a bad value returns false at once.
    if (f3DPage != nullptr && !Validate(fEdgeOffset, 0.0f, 1.0f))
        return false;
    return valid;
}

// --- Messages ------------------------------------------------------------------------

void LayerDlog::TakePathOption(KW_Message* message, KW_CheckBox* box, KW_Path* path,
                               bool (*accepts)(const KW_Path&), int title, const char* titleText)
{
    const char* chosen = nullptr;
    // A message that carries "path" is the file dialog's reply; a message without it comes from a
    // click on the box.
    if (message->FindString("path", &chosen)) {
        path->Set(chosen);
        const bool ok = accepts(*path);
        // A file of the wrong kind clears the path and leaves the box unchecked.
        if (!ok)
            path->Set("");
        box->SetValue(ok);
        return;
    }
    if (box->Value()) {
        // Checked only once a file is chosen.
        box->SetValue(false);
        KW_String caption(AppString(title, titleText));
        // The file dialog replies to this dialog with the same message code plus "path", and that
        // reply comes back through the branch above.
        KW_App::OpenFileDialog(Window(), caption.Text(), this, message->fWhat);
    } else {
        // Unchecking the box forgets the path, so the apply step stores an empty path.
        path->Set("");
    }
}

void LayerDlog::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case kMsgHsvImage:
        TakePathOption(message, fUseHsv, &fHsvPath, AcceptsImage, 6036, "Select Image");
        return;
    case kMsgScript:
        TakePathOption(message, fUseScript, &fScriptPath, AcceptsLuaScript, 6049, "Select Lua Script");
        return;
    case kMsgShadowOn:
        EnableEffect(&fShadow);
        return;
    case kMsgShadingOn:
        EnableEffect(&fShading);
        return;
    case kMsgMotionBlurOn:
        for (KW_TextControl* field : fMotionFields)
            field->Enable(fMotionBlurOn->Value());
        return;
    case kMsgNoisyLines:
    case kMsgNoisyShapes:
    case kMsgAnimatedNoise:
        // The noise and depth-sort messages matter only when their page was built; otherwise they
        // are ignored.
        if (fVectorsPage != nullptr)
            UpdateNoiseControls();
        return;
    case kMsgDepthSort:
        if (fDepthSortPage != nullptr)
            fSortByDistance->Enable(fSortByDepth->Value());
        return;
    default:
        break;
    }
    // Messages that none of the cases handle go first to the kind pages, then to the base dialog.
    if (HandleKindPageMessage(message))
        return;
    KW_Dialog::HandleMessage(message);
}
