// The Layer Settings pages of the layer kinds: Vectors, Depth Sort, Bones,
// Image, Switch, Particles, Note and 3D Options, each with its share of the
// fill and apply transfer and its control messages.
#include <algorithm>
#include <cmath>

#include "app/dialogs/layerdlog.h"
#include "app/dialogs/layerdlog_build.h"
#include "app/dialogs/noisepreview.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_font.h"
#include "graphics/kw_sound_clip.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/notelayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_mesh3d.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/kw_angleknob.h"
#include "ui/kw_app.h"
#include "ui/kw_button.h"
#include "ui/kw_divider.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_tabview.h"

using namespace layerdlog_build;

namespace {

const int kNoteFieldWidth = 256;
const int kAngleGap = 32;
// Parent-bone value written by a checked warp box, and the value Fill compares against to check
// the image or 3D warp box.
const int kWarpedByBones = -3; // parent bone: warped by the parent's bones
// Parent-bone value written when a warp box is unchecked while the layer still holds
// kWarpedByBones.
const int kNoParentBone = -1;
// Compared with the source path's MIME type; only a match enables the "AVI movie has alpha" box.
const char* const kAviMimeType = "video/x-msvideo";
const float kPi = KW_AngleKnob::kPi;
// Gain shown when the Switch page is filled, and the gain AudioToSwitchKeys uses while automatic
// gain is checked.
const float kDefaultGain = 1.0f;

struct LabelItem {
    int string;
    const char* label;
};

// Order matches fParticleFields: index 0 is count, 1 is preview, 2 is lifetime, 3 to 5 are the
// source width, height and depth, 6 and 7 are velocity and spread, 8 is damping.
const LabelItem kParticleLabels[9] = {
    {6151, "Particle count"}, {6152, "Preview particles"}, {6153, "Lifetime (frames)"},
    {6154, "Source width"},   {6155, "Source height"},     {6156, "Source depth"},
    {6157, "Velocity"},       {6158, "Velocity spread"},   {6159, "Damping"},
};
// The first three particle fields are FIELD_UINT and are read back with IntValue; the other six
// are FIELD_UFLOAT and are read with FloatValue.
const int kParticleUintFields = 3;

const LabelItem kParticleBoxes[6] = {
    {6160, "On at start"},   {6161, "Full speed start"}, {6162, "Orient particles"},
    {6163, "Free-floating"}, {6164, "Evenly spaced"},    {6165, "Randomize playback"},
};
// Only "On at start" sends a message, kMsgParticlesOn, which re-enables "Full speed start"; a zero
// here gives Box no message.
const int kParticleBoxMessages[6] = {LayerDlog::kMsgParticlesOn, 0, 0, 0, 0, 0};

bool IsAviFile(const KW_Path& path)
{
    return path.MimeType() == kAviMimeType;
}

// The warp option of image and 3D layers: checked sets the parent bone to
// "warped by the parent's bones"; unchecked clears only that setting.
void ApplyWarp(TavuLayer* layer, bool warp)
{
    // Checking replaces any parent bone the layer had; unchecking leaves a real parent bone
    // untouched.
    if (warp)
        layer->SetLayerParentBone(kWarpedByBones);
    else if (layer->LayerParentBone() == kWarpedByBones)
        layer->SetLayerParentBone(kNoParentBone);
}

} // namespace

// --- Building ------------------------------------------------------------------------

void LayerDlog::BuildVectorsPage()
{
    // Nested rows and columns: the outer row holds a column of the three noise boxes plus a
    // label/field row, and the preview sits to its right.
    KW_LayoutView* page = NewPage();
    KW_LayoutView* group = AddGroup(page, 6110, "Noise Settings");
    group->PushH2(ALIGN_LEFT, kPadding);
    group->PushV2(ALIGN_LEFT, kPadding);
    fNoisyLines = Box(6111, "Noisy outlines", kMsgNoisyLines);
    fNoisyShapes = Box(6112, "Noisy fills", kMsgNoisyShapes);
    fAnimatedNoise = Box(6113, "Animated noise", kMsgAnimatedNoise);
    for (KW_CheckBox* b : {fNoisyLines, fNoisyShapes, fAnimatedNoise})
        group->AddChild(b, ALIGN_LEFT, 0);
    group->PushH2(ALIGN_LEFT, kPadding);
    group->PushV2(ALIGN_LEFT, kPadding);
    group->AddChild(Label(6114, "Offset (pixels)"), ALIGN_LEFT, 0);
    group->AddChild(Label(6115, "Scale (pixels)"), ALIGN_LEFT, 0);
    group->AddChild(Label(6116, "Extra lines"), ALIGN_LEFT, 0);
    group->Pop();
    group->PushV2(ALIGN_LEFT, kPadding);
    // Noise offset and scale are shown in whole pixels: Fill converts with Pixels, and Apply
    // converts back with Units.
    fNoiseOffset = Field(FIELD_UINT);
    fNoiseScale = Field(FIELD_UINT);
    fExtraLines = Field(FIELD_UINT);
    for (KW_TextControl* f : {fNoiseOffset, fNoiseScale, fExtraLines})
        group->AddChild(f, ALIGN_LEFT, 0);
    group->Pop();
    // These two pops close the label/field row and then the left column, so the preview lands in
    // the outer row beside them.
    group->Pop();
    group->Pop();
    // The preview gets the dialog and the frame rate; it reads the noise controls through the
    // dialog's public fields.
    fPreview = new NoisePreview(this, fDocument->Fps());
    group->AddChild(fPreview, ALIGN_FILL, 0);
    group->Pop();
    fGapFilling = Box(6117, "Gap filling");
    // Gap filling sits below the noise group and outside it, indented by kIndent.
    page->AddChild(fGapFilling, ALIGN_LEFT, kIndent);
    // A non-null page pointer is what FillKindPages and ApplyKindPages test to decide whether this
    // layer kind's settings are read and written.
    fVectorsPage = page;
    fTabs->AddTab(AppString(6005, "Vectors"), page);
}

void LayerDlog::BuildDepthSortPage()
{
    KW_LayoutView* page = NewPage();
    KW_LayoutView* group = AddGroup(page, 6125, "Depth Sorting");
    // Clicking sends kMsgDepthSort; FillKindPages also posts it once after filling.
    fSortByDepth = Box(6126, "Sort layers by depth", kMsgDepthSort);
    fSortByDistance = Box(6127, "Sort by true distance");
    group->AddChild(fSortByDepth, ALIGN_LEFT, 0);
    group->AddChild(fSortByDistance, ALIGN_LEFT, 0);
    fDepthSortPage = page;
    fTabs->AddTab(AppString(6006, "Depth Sort"), page);
}

void LayerDlog::BuildBonesPage()
{
    KW_LayoutView* page = NewPage();
    KW_LayoutView* group = AddGroup(page, 6100, "Binding Mode");
    // The radios send no message; Fill checks at most one of them from the skeleton's binding
    // mode.
    fFlexibleBinding = new KW_RadioButton(AppString(6101, "Flexible binding"), 0, kFollow);
    fRegionBinding = new KW_RadioButton(AppString(6102, "Region binding"), 0, kFollow);
    group->AddChild(fFlexibleBinding, ALIGN_LEFT, 0);
    group->AddChild(fRegionBinding, ALIGN_LEFT, 0);
    fBonesPage = page;
    fTabs->AddTab(AppString(6007, "Bones"), page);
}

void LayerDlog::BuildImagePage()
{
    KW_LayoutView* page = NewPage();
    KW_LayoutView* group = AddGroup(page, 6130, "Image Settings");
    // A click sends kMsgSourceImage without a "path" string, which opens the file dialog in
    // HandleKindPageMessage.
    group->AddChild(new KW_Button(AppString(6131, "Source Image..."), kMsgSourceImage, 0, false, kFollow),
                    ALIGN_LEFT, 0);
    // Enabled only while the chosen source is an AVI file; see IsAviFile.
    fAviAlpha = Box(6132, "AVI movie has alpha");
    fImageWarp = Box(6133, "Warp using bones");
    group->AddChild(fAviAlpha, ALIGN_LEFT, 0);
    group->AddChild(fImageWarp, ALIGN_LEFT, 0);
    fImagePage = page;
    fTabs->AddTab(AppString(6008, "Image"), page);
}

void LayerDlog::BuildSwitchPage()
{
    KW_LayoutView* page = NewPage();
    KW_LayoutView* group = AddGroup(page, 6140, "Switch Settings");
    group->PushV2(ALIGN_CENTER, kPadding);
    group->AddChild(new KW_Button(AppString(6141, "Source Data..."), kMsgSwitchSource, 0, false, kFollow),
                    ALIGN_CENTER, 0);
    group->AddChild(Label(6142, "(Source data can be either an audio"), ALIGN_CENTER, 0);
    group->AddChild(Label(6143, "file, or a switch data file.)"), ALIGN_CENTER, 0);
    group->Pop();
    fInterpolate = Box(6144, "Interpolate sub-layers");
    // Stays disabled until a file that loads as a sound clip is chosen as the source data.
    fAutoGain = Box(6145, "Automatic gain (for audio source data)", kMsgAutoGain);
    group->AddChild(fInterpolate, ALIGN_LEFT, 0);
    group->AddChild(fAutoGain, ALIGN_LEFT, 0);
    group->PushH2(ALIGN_LEFT, kPadding);
    group->AddChild(Label(6146, "Gain"), ALIGN_CENTER, 0);
    // Enabled only while automatic gain is unchecked; a negative entry is treated as 0 when keys
    // are made.
    fGain = Field(FIELD_UFLOAT);
    group->AddChild(fGain, ALIGN_CENTER, 0);
    group->Pop();
    fSwitchPage = page;
    fTabs->AddTab(AppString(6009, "Switch"), page);
}

void LayerDlog::BuildParticlesPage()
{
    KW_LayoutView* page = NewPage();
    KW_LayoutView* group = AddGroup(page, 6150, "Particle Settings");
    group->PushH2(ALIGN_LEFT, kPadding);
    group->PushV2(ALIGN_LEFT, kPadding);
    for (const LabelItem& item : kParticleLabels)
        group->AddChild(Label(item.string, item.label), ALIGN_LEFT, 0);
    group->Pop();
    group->PushV2(ALIGN_LEFT, kPadding);
    for (int i = 0; i < 9; i++) {
        // Example: i = 2 (lifetime) gives FIELD_UINT; i = 3 (source width) gives FIELD_UFLOAT.
        fParticleFields[i] = Field(i < kParticleUintFields ? FIELD_UINT : FIELD_UFLOAT);
        group->AddChild(fParticleFields[i], ALIGN_LEFT, 0);
    }
    group->Pop();
    // This divider separates the field columns from the check-box column within the same row.
    group->AddChild(new KW_Divider(true, kFollow), ALIGN_FILL, 0);
    group->PushV2(ALIGN_LEFT, kPadding);
    for (int i = 0; i < 6; i++) {
        fParticleBoxes[i] = Box(kParticleBoxes[i].string, kParticleBoxes[i].label, kParticleBoxMessages[i]);
        group->AddChild(fParticleBoxes[i], ALIGN_LEFT, 0);
    }
    group->Pop();
    group->Pop();
    // Added after the row is popped, so it separates the fields and boxes from the two angle rows
    // below.
    group->AddChild(new KW_Divider(false, kFollow), ALIGN_FILL, 0);

    // Builds one row (knob, its label, a kAngleGap gap, a value label and a float field) and
    // stores the new knob and field through the member pointers passed in.
    auto angleRow = [&](KW_AngleWidget** angle, int angleLabel, const char* angleText, int valueLabel,
                        const char* valueText, KW_TextControl** field) {
        group->PushH2(ALIGN_LEFT, kPadding);
        *angle = new KW_AngleWidget(0, true, kFollow);
        group->AddChild(*angle, ALIGN_CENTER, 0);
        group->AddChild(Label(angleLabel, angleText), ALIGN_CENTER, 0);
        group->AddPadding(kAngleGap);
        group->AddChild(Label(valueLabel, valueText), ALIGN_CENTER, 0);
        *field = Field(FIELD_UFLOAT);
        group->AddChild(*field, ALIGN_CENTER, 0);
        group->Pop();
    };
    angleRow(&fDirection, 6166, "Direction", 6167, "Spread", &fDirectionSpread);
    angleRow(&fAcceleration, 6168, "Acceleration", 6169, "Rate", &fAccelerationRate);
    fParticlesPage = page;
    fTabs->AddTab(AppString(6010, "Particles"), page);
}

void LayerDlog::BuildNotePage()
{
    KW_LayoutView* page = NewPage();
    page->PushH2(ALIGN_LEFT, kPadding);
    page->AddChild(Label(6170, "Note text"), ALIGN_CENTER, 0);
    fNoteText = new KW_TextControl(kNoteFieldWidth, "", 0, FIELD_TEXT, kFollow);
    page->AddChild(fNoteText, ALIGN_CENTER, 0);
    page->Pop();
    fNotePage = page;
    fTabs->AddTab(AppString(6011, "Note"), page);
}

void LayerDlog::Build3DPage()
{
    // Opaque black is only a placeholder; FillKindPages replaces it with the mesh's colors.
    const rgb_color black = {0, 0, 0, 255};
    KW_LayoutView* page = NewPage();
    page->PushH2(ALIGN_LEFT, kPadding);
    page->PushV2(ALIGN_LEFT, kPadding);
    page->AddChild(Label(6180, "Default color"), ALIGN_LEFT, 0);
    fDefaultColor = new KW_ColorSwatch(black, 0, false, kFollow);
    page->AddChild(fDefaultColor, ALIGN_LEFT, 0);
    page->AddChild(Label(6181, "Edge color"), ALIGN_LEFT, 0);
    fEdgeColor = new KW_ColorSwatch(black, 0, false, kFollow);
    page->AddChild(fEdgeColor, ALIGN_LEFT, 0);
    page->Pop();
    page->AddChild(new KW_Divider(true, kFollow), ALIGN_FILL, 0);
    page->PushV2(ALIGN_LEFT, kPadding);
    page->AddChild(Label(6182, "Polygon orientation"), ALIGN_LEFT, 0);
    fClockwise = new KW_RadioButton(AppString(6183, "Clockwise"), 0, kFollow);
    fCounterClockwise = new KW_RadioButton(AppString(6184, "Counter-clockwise"), 0, kFollow);
    page->AddChild(fClockwise, ALIGN_LEFT, kIndent);
    page->AddChild(fCounterClockwise, ALIGN_LEFT, kIndent);
    page->PushH2(ALIGN_LEFT, kPadding);
    page->AddChild(Label(6185, "Edge offset"), ALIGN_CENTER, 0);
    KW_Font* font = KW_RegularFont();
    // Sized to fit a sample number such as "00.0000" plus padding in the regular font; without
    // that font it falls back to the usual field width.
    const int width = font != nullptr ? font->StringWidth("00.0000") + kPadding : kFieldWidth;
    fEdgeOffset = new KW_TextControl(width, "", 0, FIELD_UFLOAT, kFollow);
    page->AddChild(fEdgeOffset, ALIGN_CENTER, 0);
    page->Pop();
    f3DWarp = Box(6186, "Warp using bones");
    fResetZ = Box(6187, "Reset Z buffer");
    page->AddChild(f3DWarp, ALIGN_LEFT, 0);
    page->AddChild(fResetZ, ALIGN_LEFT, 0);
    page->Pop();
    page->Pop();
    f3DPage = page;
    fTabs->AddTab(AppString(6012, "3D Options"), page);
}

// --- Transfer ------------------------------------------------------------------------

void LayerDlog::FillKindPages()
{
    // Each block runs only if its page was built. The static_cast relies on that page having been
    // built only for layers of the matching class.
    if (fVectorsPage != nullptr) {
        auto* mesh = static_cast<MeshLayer*>(fLayer);
        fNoisyLines->SetValue(mesh->HasNoisyLines());
        fNoisyShapes->SetValue(mesh->HasNoisyShapes());
        fAnimatedNoise->SetValue(mesh->HasAnimatedNoise());
        // Length in document units times document height: with a height of 480, an amplitude of
        // 0.01 shows as about 5 pixels.
        fNoiseOffset->SetValue(Pixels(mesh->NoiseAmplitude()));
        fNoiseScale->SetValue(Pixels(mesh->NoiseScale()));
        fExtraLines->SetValue(mesh->ExtraLines());
        fGapFilling->SetValue(mesh->HasGapFilling());
        // Queues kMsgNoisyLines as if the box had been clicked, so its handler runs after the
        // filled values are in place.
        PostMessage(kMsgNoisyLines);
    }
    if (fDepthSortPage != nullptr) {
        auto* group = static_cast<GroupLayer*>(fLayer);
        fSortByDepth->SetValue(group->DoesDepthSort());
        fSortByDistance->SetValue(group->DoesDistanceSort());
        PostMessage(kMsgDepthSort);
    }
    if (fBonesPage != nullptr) {
        const int mode = static_cast<BoneLayer*>(fLayer)->Skeleton()->fBindingMode;
        // A binding mode that is neither flexible nor region leaves both radios unchecked, and
        // ApplyKindPages then keeps the mode.
        fFlexibleBinding->SetValue(mode == FLEXI_BINDING);
        fRegionBinding->SetValue(mode == REGION_BINDING);
    }
    if (fImagePage != nullptr) {
        auto* image = static_cast<ImageLayer*>(fLayer);
        // The source path is kept in the dialog, so a new image choice reaches the layer only at
        // OK.
        fSourcePath.Set(image->SourceImage());
        fAviAlpha->Enable(IsAviFile(fSourcePath));
        fAviAlpha->SetValue(image->HasAviAlpha());
        fImageWarp->SetValue(fLayer->LayerParentBone() == kWarpedByBones);
    }
    if (fSwitchPage != nullptr) {
        fInterpolate->SetValue(static_cast<SwitchLayer*>(fLayer)->InterpMode());
        // The switch source always starts empty, so ApplySwitchSource changes the source only if a
        // file was picked in this session. Automatic gain starts checked with a gain of 1, and
        // both controls stay disabled until a sound file is chosen.
        fSwitchPath.Set("");
        fAutoGain->SetValue(true);
        fGain->SetValue(kDefaultGain);
        fAutoGain->Enable(false);
        fGain->Enable(false);
    }
    if (fParticlesPage != nullptr) {
        auto* p = static_cast<ParticleLayer*>(fLayer);
        int count = 0;
        int preview = 0;
        p->GetNumParticles(&count, &preview);
        const KW_Vector3 source = p->SourceDimensions();
        float velocity = 0.0f;
        float velocitySpread = 0.0f;
        p->GetVelocity(&velocity, &velocitySpread);
        fParticleFields[0]->SetValue(count);
        fParticleFields[1]->SetValue(preview);
        fParticleFields[2]->SetValue(p->Lifetime());
        fParticleFields[3]->SetValue(source.x);
        fParticleFields[4]->SetValue(source.y);
        fParticleFields[5]->SetValue(source.z);
        fParticleFields[6]->SetValue(velocity);
        fParticleFields[7]->SetValue(velocitySpread);
        fParticleFields[8]->SetValue(p->Damping());
        // "On at start" reflects the running track's value at frame 0, not a plain layer flag.
        fParticleBoxes[0]->SetValue(p->RunningTrack()->GetValue(0));
        fParticleBoxes[1]->SetValue(p->FullSpeedStart());
        fParticleBoxes[2]->SetValue(p->Orientation());
        fParticleBoxes[3]->SetValue(p->FreeFloating());
        fParticleBoxes[4]->SetValue(p->EvenlySpaced());
        fParticleBoxes[5]->SetValue(p->RandomStartTime());
        // "Full speed start" is usable only while "On at start" is checked; kMsgParticlesOn keeps
        // this in step.
        fParticleBoxes[1]->Enable(fParticleBoxes[0]->Value());
        float angle = 0.0f;
        float spread = 0.0f;
        p->GetDirection(&angle, &spread);
        fDirection->SetValue(angle);
        // The layer stores spread as a half angle in radians, and the field shows the full angle
        // in degrees: 0.5 rad shows as 0.5 × 2 × 180 / π ≈ 57.3.
        fDirectionSpread->SetValue(spread * 2.0f * 180.0f / kPi);
        float rate = 0.0f;
        p->GetAcceleration(&angle, &rate);
        fAcceleration->SetValue(angle);
        fAccelerationRate->SetValue(rate);
    }
    if (fNotePage != nullptr)
        fNoteText->SetValue(static_cast<NoteLayer*>(fLayer)->NoteText());
    if (f3DPage != nullptr) {
        auto* layer3d = static_cast<Mesh3DLayer*>(fLayer);
        T_Mesh3D* mesh = layer3d->Mesh3D();
        fDefaultColor->SetValue(mesh->DefaultColor());
        fEdgeColor->SetValue(mesh->EdgeColor());
        fClockwise->SetValue(mesh->Clockwise());
        // Both radios come from one flag, so exactly one of them is checked.
        fCounterClockwise->SetValue(!mesh->Clockwise());
        fEdgeOffset->SetValue(layer3d->EdgeOffset());
        f3DWarp->SetValue(fLayer->LayerParentBone() == kWarpedByBones);
        fResetZ->SetValue(layer3d->DoesResetZ());
    }
}

// Runs from the OK transfer. Each block writes its page's controls back to the layer, under the
// same page-pointer test as FillKindPages.
void LayerDlog::ApplyKindPages()
{
    if (fVectorsPage != nullptr) {
        auto* mesh = static_cast<MeshLayer*>(fLayer);
        mesh->SetNoisyLines(fNoisyLines->Value());
        mesh->SetNoisyShapes(fNoisyShapes->Value());
        mesh->SetAnimatedNoise(fAnimatedNoise->Value());
        // The inverse of Pixels: 5 pixels at a document height of 480 becomes about 0.0104 units.
        mesh->SetNoiseAmplitude(Units(static_cast<float>(fNoiseOffset->IntValue())));
        mesh->SetNoiseScale(Units(static_cast<float>(fNoiseScale->IntValue())));
        mesh->SetExtraLines(static_cast<int>(fExtraLines->IntValue()));
        mesh->SetGapFilling(fGapFilling->Value());
        // The noise preview is stopped once its settings are written.
        fPreview->Stop();
    }
    if (fDepthSortPage != nullptr) {
        auto* group = static_cast<GroupLayer*>(fLayer);
        group->SetDepthSort(fSortByDepth->Value());
        group->SetDistanceSort(fSortByDistance->Value());
    }
    if (fBonesPage != nullptr) {
        T_Skeleton* skeleton = static_cast<BoneLayer*>(fLayer)->Skeleton();
        // If neither radio is checked, the skeleton's binding mode is left as it was.
        if (fFlexibleBinding->Value())
            skeleton->fBindingMode = FLEXI_BINDING;
        else if (fRegionBinding->Value())
            skeleton->fBindingMode = REGION_BINDING;
    }
    if (fImagePage != nullptr) {
        auto* image = static_cast<ImageLayer*>(fLayer);
        image->SetSourceImage(fSourcePath.Text());
        image->SetAviAlpha(fAviAlpha->Value());
        ApplyWarp(fLayer, fImageWarp->Value());
    }
    if (fSwitchPage != nullptr)
        ApplySwitchSource();
    if (fParticlesPage != nullptr) {
        auto* p = static_cast<ParticleLayer*>(fLayer);
        // Reads a float field by index, in kParticleLabels order.
        auto number = [&](int i) { return fParticleFields[i]->FloatValue(); };
        p->SetNumParticles(static_cast<int>(fParticleFields[0]->IntValue()),
                           static_cast<int>(fParticleFields[1]->IntValue()));
        p->SetLifetime(static_cast<int>(fParticleFields[2]->IntValue()));
        p->SetSourceDimensions(KW_Vector3(number(3), number(4), number(5)));
        p->SetVelocity(number(6), number(7));
        p->SetDamping(number(8));
        // Writes the key at frame 0 of the running track, the same value Fill read.
        p->RunningTrack()->SetValue(0, fParticleBoxes[0]->Value());
        p->SetFullSpeedStart(fParticleBoxes[1]->Value());
        p->SetOrientation(fParticleBoxes[2]->Value());
        p->SetFreeFloating(fParticleBoxes[3]->Value());
        p->SetEvenlySpaced(fParticleBoxes[4]->Value());
        p->SetRandomStartTime(fParticleBoxes[5]->Value());
        // Reverses the display conversion: 57.3 degrees × 0.5 × π / 180 ≈ 0.5 rad.
        p->SetDirection(fDirection->Value(), fDirectionSpread->FloatValue() * 0.5f * kPi / 180.0f);
        p->SetAcceleration(fAcceleration->Value(), fAccelerationRate->FloatValue());
        // Called after every setter above, so it sees the complete new settings.
        p->FinalizeSettings();
    }
    if (fNotePage != nullptr)
        static_cast<NoteLayer*>(fLayer)->SetNoteText(fNoteText->Value());
    if (f3DPage != nullptr) {
        auto* layer3d = static_cast<Mesh3DLayer*>(fLayer);
        T_Mesh3D* mesh = layer3d->Mesh3D();
        mesh->SetDefaultColor(fDefaultColor->Value());
        mesh->SetEdgeColor(fEdgeColor->Value());
        // Only the clockwise radio is read; when it is unchecked, counter-clockwise orientation is
        // written.
        mesh->SetClockwise(fClockwise->Value());
        layer3d->SetEdgeOffset(fEdgeOffset->FloatValue());
        ApplyWarp(fLayer, f3DWarp->Value());
        layer3d->SetResetZ(fResetZ->Value());
    }
}

// A chosen file that does not load as a sound clip is taken as switch data. A sound is turned into
// keys, but only when there are at least two sub-layers to pick from; with fewer, a sound choice
// changes nothing. The interpolation mode and the current frame are set in every case.
void LayerDlog::ApplySwitchSource()
{
    auto* sw = static_cast<SwitchLayer*>(fLayer);
    if (!fSwitchPath.IsEmpty()) {
        KW_SoundClip clip(fSwitchPath.Text());
        if (!clip.IsLoaded())
            sw->SetSourceFile(fSwitchPath.Text());
        else if (sw->CountLayers() >= 2)
            AudioToSwitchKeys(clip);
    }
    sw->SetInterpMode(fInterpolate->Value());
    sw->SetCurFrame(fDocument->CurrentFrame());
}

void LayerDlog::AudioToSwitchKeys(const KW_SoundClip& clip)
{
    auto* sw = static_cast<SwitchLayer*>(fLayer);
    // One frame's length on the clip's time scale: at 24 fps, step is 1/24, about 0.0417.
    const float step = 1.0f / fDocument->Fps();
    const int n = sw->CountLayers();
    AnimString* keys = sw->SwitchValues();
    // Deletes the keys from the last frame down to frame 1, so the key at frame 0 survives.
    for (int k = keys->Duration(); k >= 1; k--)
        keys->DeleteKey(k);

    const float duration = clip.Duration();
    // The first pass finds the quietest and loudest frame levels. For an empty clip, neither loop
    // runs and no keys are added.
    float low = 1.0f;
    float high = 0.0f;
    for (float t = 0.0f; t < duration; t += step) {
        const float level = clip.Level(t, step);
        low = std::min(low, level);
        high = std::max(high, level);
    }
    float gain = kDefaultGain;
    // With automatic gain unchecked, the field's value is used, clamped to 0 or more.
    if (!fAutoGain->Value())
        gain = std::max(0.0f, fGain->FloatValue());

    // New keys start at frame 1, one frame per step of the clip.
    int frame = 1;
    int previous = -1;
    for (float t = 0.0f; t < duration; t += step, frame++) {
        const float level = clip.Level(t, step);
        // A constant sound has no range: every frame shows the first child.
        const float position = high > low ? (level - low) / (high - low) : 0.0f;
        // Example with 4 children, low 0.1, high 0.5 and level 0.3: position is 0.5. A gain of 1
        // gives round(1.5) = 2. A gain of 2 gives 3.0, and any larger product is clamped to 3.
        const int index = std::clamp(KW_RoundHalfAway(position * gain * static_cast<float>(n - 1)), 0, n - 1);
        // A key is set only where the chosen child changes, so a run of frames on the same child
        // yields one key.
        if (index != previous) {
            // The key's value is the chosen child layer's name.
            sw->SetValue(frame, sw->Layer(index)->Name());
            previous = index;
        }
    }
}

// --- Messages ------------------------------------------------------------------------

void LayerDlog::UpdateNoiseControls()
{
    // Animated noise, offset and scale need either noisy option; extra lines need noisy outlines.
    const bool noisy = fNoisyLines->Value() || fNoisyShapes->Value();
    fAnimatedNoise->Enable(noisy);
    fNoiseOffset->Enable(noisy);
    fNoiseScale->Enable(noisy);
    fExtraLines->Enable(fNoisyLines->Value());
}

// Returns true for the four messages of the kind pages, even when their page is absent, and false
// for all others so the caller can handle them. A "path" string marks a file-dialog answer rather
// than a button click.
bool LayerDlog::HandleKindPageMessage(KW_Message* message)
{
    const char* path = nullptr;
    const bool hasPath = message->FindString("path", &path);
    switch (message->fWhat) {
    case kMsgSourceImage:
        if (fImagePage == nullptr)
            return true;
        if (hasPath) {
            fSourcePath.Set(path);
            fAviAlpha->Enable(IsAviFile(fSourcePath));
            // A newly chosen image always starts with AVI alpha off.
            fAviAlpha->SetValue(false);
        } else {
            KW_String title(AppString(6036, "Select Image"));
            // Asks for a file; the same message, arriving with a "path" string, is then taken as
            // the choice.
            KW_App::OpenFileDialog(Window(), title.Text(), this, kMsgSourceImage);
        }
        return true;
    case kMsgSwitchSource:
        if (fSwitchPage == nullptr)
            return true;
        if (hasPath) {
            // The path is only stored here; ApplySwitchSource reads it at OK.
            fSwitchPath.Set(path);
            KW_SoundClip clip(path);
            // A file that loads as sound allows manual gain. Any other file is treated as switch
            // data, so automatic gain is forced back on and locked.
            if (clip.IsLoaded()) {
                fAutoGain->Enable(true);
            } else {
                fAutoGain->SetValue(true);
                fAutoGain->Enable(false);
            }
            // Re-derives whether the gain field is enabled from the automatic gain box just set.
            PostMessage(kMsgAutoGain);
        } else {
            KW_String title(AppString(6147, "Select Data"));
            KW_App::OpenFileDialog(Window(), title.Text(), this, kMsgSwitchSource);
        }
        return true;
    case kMsgAutoGain:
        if (fSwitchPage != nullptr)
            fGain->Enable(!fAutoGain->Value());
        return true;
    case kMsgParticlesOn:
        if (fParticlesPage != nullptr)
            fParticleBoxes[1]->Enable(fParticleBoxes[0]->Value());
        return true;
    default:
        return false;
    }
}
