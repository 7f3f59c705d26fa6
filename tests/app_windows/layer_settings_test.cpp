// The Layer Settings dialog: every page's values round-trip to its layer
// (OK applies and empties the undo history, Cancel changes nothing), the
// change detection of the animated groups, validation, the kind pages and
// the noise preview's pixels. The dialog is driven through its transfer
// calls, the way DoModal runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/layerdlog.h"
#include "app/dialogs/noisepreview.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_graphics.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/mesh3dlayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/notelayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_mesh3d.h"
#include "lib_tavu/t_skeleton.h"
#include "tests/app_windows/app_window_test_support.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_message.h"
#include "ui/kw_angleknob.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_tabview.h"
#include "ui/kw_textfield.h"

using namespace apptest;
using namespace kwtest;

namespace {

// Degrees in the tests are turned into radians with this value, as the channels and the dialog's
// spread field keep angles in radians.
const float kPi = 3.14159265f;

// The layer's file text: what the document keeps of it.
std::string LayerText(TavuLayer* layer)
{
    // The stream is written from its start, so after Write the position from Tell is the number of
    // bytes the layer produced, and the string holds exactly those bytes.
    KW_MemStream stream;
    stream.OpenWrite(KW_MemStream::kDefaultCapacity);
    // Comparing two of these texts shows whether anything the layer writes changed; Cancel is
    // checked this way.
    layer->Write(&stream);
    return std::string(stream.Data(), static_cast<size_t>(stream.Tell()));
}

// Keys of every channel the layer describes.
int CountAllKeys(TavuLayer* l)
{
    // Counting over every group and sub-channel lets a test see how many keys one OK adds without
    // naming each channel, e.g. keys + 6 when only the shadow group is keyed.
    int n = 0;
    ChannelGroupInfo info;
    for (int g = 0; g < l->CountChannelGroups(); g++) {
        l->DescribeChannelGroup(g, &info);
        for (int sub = 0; sub < info.channelCount; sub++) {
            // A group may describe a sub-channel the layer has no channel for; a null result is
            // skipped rather than counted.
            if (AnimChannel* c = l->Channel(g, sub, l->Document()))
                n += c->CountKeys();
        }
    }
    return n;
}

// A mono 16-bit WAV file of the samples (-1..1) at 8000 Hz.
void WriteWav(const std::string& path, const std::vector<float>& samples)
{
    // Eight thousand samples at this rate last one second, which the switch tests turn into frames
    // at the fixture's 24 fps.
    const uint32_t rate = 8000;
    // Each 16-bit mono sample takes two bytes, so 8000 samples give a 16000-byte data chunk.
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT in a void helper only returns from this function; the caller goes on, so a failed
    // open shows up as a failed test and a missing sound.
    ASSERT_NE(f, nullptr);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after this field: the 4-byte "WAVE", the 24-byte fmt chunk
    // and the 8-byte data header (36 bytes), plus the samples.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // The fmt chunk body is 16 bytes: format 1 (PCM), 1 channel, the rate, the byte rate (rate
    // times 2 bytes per frame), block alignment 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (float s : samples)
        u16(static_cast<uint16_t>(static_cast<int16_t>(s * 32000.0f)));
    std::fclose(f);
}

// Each test gets a fresh 320 by 200 document at 24 fps; a dialog made by Open lives until the next
// Open or TearDown.
class LayerSettings : public ::testing::Test {
protected:
    // It shows windows (see DisplayLock).
    const kwtest::DisplayLock shown{kwtest::DisplayLock::kShared};

    void SetUp() override
    {
        // Without a display the toolkit cannot make windows, so the whole test is skipped; derived
        // fixtures check IsSkipped before building their layers.
        if (!EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        EnsureInterfaceFonts();
        doc = NewDoc(320, 200);
        doc->SetFps(24.0f);
    }

    void TearDown() override
    {
        // The dialog goes first because it holds the document and layer it edits.
        dialog.reset();
        doc.reset();
    }

    // A dialog on the layer, filled as DoModal fills it.
    LayerDlog* Open(TavuLayer* layer)
    {
        // Assigning a new dialog destroys the previous one without its apply step, which is how
        // the tests model Cancel between edits.
        dialog = std::make_unique<LayerDlog>(nullptr, doc.get(), layer);
        // False fills the controls from the layer; true, in Confirm, writes the controls back.
        dialog->TransferValues(false);
        return dialog.get();
    }

    // Validation then the apply transfer, as a confirmed OK.
    bool Confirm()
    {
        // A refused validation leaves the layer untouched; the apply transfer only runs after
        // every field passed.
        if (!dialog->OnValidate())
            return false;
        dialog->TransferValues(true);
        return true;
    }

    std::unique_ptr<TavuDoc> doc;
    std::unique_ptr<LayerDlog> dialog;
};

// --- Frame and common pages ----------------------------------------------------------

TEST_F(LayerSettings, TheTabsFollowTheLayerKind)
{
    // Each layer kind lists the tabs expected after the four common ones.
    struct Case {
        int type;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {LT_VECTOR, {"Vectors"}},
        {LT_IMAGE, {"Image"}},
        {LT_GROUP, {"Depth Sort"}},
        {LT_BONE, {"Depth Sort", "Bones"}},
        {LT_SWITCH, {"Bones", "Switch"}},
        {LT_PARTICLE, {"Particles"}},
        {LT_NOTE, {"Note"}},
        {LT_3D, {"3D Options"}},
    };
    // Every case adds its own layer to the same document and reopens the dialog on it, so earlier
    // layers stay but are not looked at.
    for (const Case& c : cases) {
        TavuLayer* layer = AddLayer(doc.get(), nullptr, c.type, "L");
        Open(layer);
        std::vector<std::string> labels;
        for (int i = 0; i < dialog->Tabs()->CountTabs(); i++)
            labels.push_back(dialog->Tabs()->Label(i));
        // The four common pages come first for every kind; a note's own page is index 4, the one
        // it opens on.
        std::vector<std::string> expected = {"General", "Shadows", "Motion Blur", "Masking"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(labels, expected) << c.type;
        // A note opens on its page; others on General.
        EXPECT_EQ(dialog->Tabs()->Selected(), c.type == LT_NOTE ? 4 : 0);
    }
}

// The layer's channels are seeded with values whose displayed form differs from the stored one, so
// OK sees a change only where the dialog normalises a value.
TEST_F(LayerSettings, OkWithoutChangesWritesNoKeyButEmptiesUndo)
{
    TavuLayer* layer = AddLayer(doc.get(), nullptr, LT_VECTOR, "Arm");
    AddLayer(doc.get(), nullptr, LT_VECTOR, "Leg");
    doc->SetCurrentFrame(7);
    // 400 degrees is shown as 40, so the shadow group reads as changed and its six channels are
    // keyed at frame 7 with the normalised angle.
    layer->fShadowAngle.SetValue(0, 400.0f * kPi / 180.0f); // stored beyond a turn
    // The sub-mask mode has no button of its own; it is shown as the first masking choice and
    // written back as MM_MASKED.
    layer->SetMaskingMode(MM_SUB_MASK);
    const int keys = CountAllKeys(layer);
    // An undo step is prepared before the dialog so the test can show that OK clears the history.
    doc->PrepUndo(layer);
    Open(layer);
    EXPECT_TRUE(dialog->fMasking[0]->Value()); // mode 3 shows as "Mask this layer"
    // The angle shown is normalised, so only the shadow group counts as changed.
    ASSERT_TRUE(Confirm());
    // Six keys: one for each channel of the shadow group, the list checked in
    // AShadowChangeKeysTheWholeGroup.
    EXPECT_EQ(CountAllKeys(layer), keys + 6);
    EXPECT_TRUE(layer->fShadowAngle.HasKey(7));
    EXPECT_NEAR(layer->fShadowAngle.GetValue(7), 40.0f * kPi / 180.0f, 1e-4);
    EXPECT_EQ(layer->MaskingMode(), MM_MASKED);
    // After OK the document can no longer undo, yet it is marked as changed.
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_TRUE(doc->IsDirty());

    // A second OK changes nothing animated.
    Open(layer);
    // The shadow values now match what the dialog shows, so a second OK adds no key.
    ASSERT_TRUE(Confirm());
    EXPECT_EQ(CountAllKeys(layer), keys + 6);
}

TEST_F(LayerSettings, GeneralValuesRoundTripAndCancelLeavesTheLayer)
{
    // The current frame decides where changed animated values are keyed; unchanged ones get no key
    // at 3.
    TavuLayer* layer = AddLayer(doc.get(), nullptr, LT_VECTOR, "Arm");
    doc->SetCurrentFrame(3);
    const std::string before = LayerText(layer);
    // The same edits are made twice: once dropped by Cancel, once applied, so both outcomes are
    // checked on identical input.
    auto edit = [&] {
        Open(layer);
        dialog->fName->SetValue("Left arm");
        dialog->fEditOnly->SetValue(true);
        dialog->fBlur->SetValue(10);
        dialog->fOpacity->SetValue(40);
        dialog->fFlipH->SetValue(true);
        dialog->fFaceCamera->SetValue(true);
        dialog->fBlending->Menu()->UncheckAll();
        // Blending items carry message codes from kBlendMessageBase upwards; checking base + 3
        // alone selects blending mode 3.
        dialog->fBlending->Menu()->SetChecked(LayerDlog::kBlendMessageBase + 3, true);
        dialog->fMasking[0]->SetValue(false);
        // Masking index 3 is read back as MM_ADD_MASK_INVIS.
        dialog->fMasking[3]->SetValue(true);
        dialog->fMotionBlurOn->SetValue(true);
        // Motion field 0 is the frame count and field 4 the radius, as the checks on
        // fMotionBlurFrames and fMotionBlurRadius below show.
        dialog->fMotionFields[0]->SetValue(4);
        dialog->fMotionFields[4]->SetValue(20);
    };
    Open(layer);
    EXPECT_STREQ(dialog->fName->Value(), "Arm");
    edit();
    // Cancel: the dialog goes without its apply step.
    dialog.reset();
    EXPECT_EQ(LayerText(layer), before);

    edit();
    ASSERT_TRUE(Confirm());
    EXPECT_STREQ(layer->Name(), "Left arm");
    EXPECT_TRUE(layer->IsEditOnly());
    // Pixel sizes entered in the dialog are kept divided by 200, so a blur of 10 is stored as
    // 0.05.
    EXPECT_FLOAT_EQ(layer->fBlur.GetValue(3), 10.0f / 200.0f);
    EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(3), 0.4f);
    EXPECT_TRUE(layer->fFlipH.GetValue(3));
    EXPECT_FALSE(layer->fFlipV.HasKey(3)); // unchanged: no key
    EXPECT_TRUE(layer->DoesFaceCamera());
    EXPECT_EQ(layer->BlendingMode(), 3);
    EXPECT_EQ(layer->MaskingMode(), MM_ADD_MASK_INVIS);
    EXPECT_TRUE(layer->fMotionBlur.GetValue(3));
    EXPECT_FLOAT_EQ(layer->fMotionBlurFrames.GetValue(3), 4.0f);
    EXPECT_FLOAT_EQ(layer->fMotionBlurRadius.GetValue(3), 20.0f / 200.0f);
    // The shadow page was not touched, so none of its channels is keyed.
    EXPECT_FALSE(layer->fLayerShadow.HasKey(3));

    // Shown again as entered.
    Open(layer);
    // Reopening converts the stored values back to the entered units: 0.05 shows as 10 again.
    EXPECT_EQ(dialog->fBlur->IntValue(), 10);
    EXPECT_EQ(dialog->fOpacity->IntValue(), 40);
    EXPECT_EQ(dialog->fMotionFields[4]->IntValue(), 20);
    EXPECT_TRUE(dialog->fMasking[3]->Value());
}

TEST_F(LayerSettings, AShadowChangeKeysTheWholeGroup)
{
    TavuLayer* layer = AddLayer(doc.get(), nullptr, LT_VECTOR, "Arm");
    doc->SetCurrentFrame(5);
    // Both blurs start at 300 pixels, above the field limit of 256, so each field shows the
    // clamped value.
    layer->fShadowBlur.SetValue(0, 300.0f / 200.0f); // 300 pixels
    layer->fBlur.SetValue(0, 300.0f / 200.0f);
    Open(layer);
    // Shown clamped; the general blur counts as unchanged, the shadow blur not.
    EXPECT_EQ(dialog->fBlur->IntValue(), 256);
    EXPECT_EQ(dialog->fShadow.blur->IntValue(), 256);
    ASSERT_TRUE(Confirm());
    EXPECT_FALSE(layer->fBlur.HasKey(5));
    EXPECT_FLOAT_EQ(layer->fShadowBlur.GetValue(5), 256.0f / 200.0f);
    EXPECT_TRUE(layer->fLayerShadow.HasKey(5));

    // Only the colour changes: all six shadow channels are keyed.
    doc->SetCurrentFrame(9);
    Open(layer);
    // Only the colour swatch changes here, yet the whole shadow group is keyed at frame 9.
    dialog->fShadow.swatch->SetValue({10, 20, 30, 40});
    ASSERT_TRUE(Confirm());
    for (AnimChannel* c : std::initializer_list<AnimChannel*>{&layer->fLayerShadow, &layer->fShadowAngle,
                                                              &layer->fShadowOffset, &layer->fShadowBlur,
                                                              &layer->fShadowExpansion, &layer->fShadowColor})
        EXPECT_TRUE(c->HasKey(9));
    // The shading colour is a different channel and stays without a key.
    EXPECT_FALSE(layer->fShadingColor.HasKey(9));
    const rgb_color c = layer->fShadowColor.GetValue(9).AsColorStruct();
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.a, 40);
}

// Each case enters a value past one bound and expects the field reset to that bound, so a second
// validation then passes.
TEST_F(LayerSettings, OutOfRangeFieldsAreResetAndRefuseOk)
{
    TavuLayer* layer = AddLayer(doc.get(), nullptr, LT_VECTOR, "Arm");
    struct Case {
        const char* what;
        // A pointer to member lets one loop drive different text fields of the dialog.
        KW_TextControl* LayerDlog::*field;
        int entered;
        int reset;
    };
    const Case cases[] = {
        {"blur", &LayerDlog::fBlur, 300, 256},
        {"opacity", &LayerDlog::fOpacity, 101, 100},
        {"noise offset", &LayerDlog::fNoiseOffset, 0, 1},
        {"noise scale", &LayerDlog::fNoiseScale, 2000, 1024},
        {"extra lines", &LayerDlog::fExtraLines, 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(layer);
        (dialog.get()->*c.field)->SetValue(c.entered);
        EXPECT_FALSE(dialog->OnValidate());
        // The first validation both refuses and corrects, e.g. a blur of 300 becomes 256, an
        // opacity of 101 becomes 100.
        EXPECT_EQ((dialog.get()->*c.field)->IntValue(), c.reset);
        EXPECT_TRUE(dialog->OnValidate());
    }
    // Every field is checked, not only up to the first failure.
    Open(layer);
    // Three fields are out of range at once; all three are corrected by a single refused
    // validation.
    dialog->fShadow.size->SetValue(31);
    dialog->fMotionFields[0]->SetValue(0);
    dialog->fMotionFields[3]->SetValue(200);
    EXPECT_FALSE(dialog->OnValidate());
    EXPECT_EQ(dialog->fShadow.size->IntValue(), 30);
    EXPECT_EQ(dialog->fMotionFields[0]->IntValue(), 1);
    EXPECT_EQ(dialog->fMotionFields[3]->IntValue(), 100);
}

TEST_F(LayerSettings, PathOptionsTakeOnlyFittingFiles)
{
    TavuLayer* layer = AddLayer(doc.get(), nullptr, LT_VECTOR, "Arm");
    Open(layer);
    struct Case {
        int what;
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        {LayerDlog::kMsgHsvImage, "/art/tint.png", true},
        {LayerDlog::kMsgHsvImage, "/art/notes.txt", false},
        {LayerDlog::kMsgScript, "/scripts/wobble.lua", true},
        {LayerDlog::kMsgScript, "/scripts/wobble.py", false},
    };
    for (const Case& c : cases) {
        // The message stands in for the reply of a file chooser: the code of the option and the
        // chosen path under "path".
        KW_Message answer(c.what);
        answer.AddString("path", c.path);
        dialog->DispatchMessage(&answer);
        // Each option has its own check box and stored path; a rejected file leaves the box
        // unchecked and the path empty.
        KW_CheckBox* box = c.what == LayerDlog::kMsgHsvImage ? dialog->fUseHsv : dialog->fUseScript;
        const KW_Path& path = c.what == LayerDlog::kMsgHsvImage ? dialog->HsvPath() : dialog->ScriptPath();
        EXPECT_EQ(box->Value(), c.accepted) << c.path;
        // An image option accepts a .png but not a .txt, the script option a .lua but not a .py.
        EXPECT_STREQ(path.Text(), c.accepted ? c.path : "") << c.path;
    }
    // Unchecking the box drops the path.
    KW_Message answer(LayerDlog::kMsgHsvImage);
    answer.AddString("path", "/art/tint.png");
    dialog->DispatchMessage(&answer);
    dialog->fUseHsv->SetValue(false);
    // The check right after relies on the posted message being handled before it returns; with the
    // box unchecked the handler clears the path.
    dialog->PostMessage(LayerDlog::kMsgHsvImage);
    EXPECT_STREQ(dialog->HsvPath().Text(), "");
    // OK then writes the empty path to the layer.
    ASSERT_TRUE(Confirm());
    EXPECT_STREQ(layer->HsvImage(), "");
}

TEST_F(LayerSettings, ALayerInAGroupCannotBeImmuneToTheCamera)
{
    // A camera immunity choice is only enabled for a top-level layer; the child of a group gets it
    // disabled.
    auto* group = static_cast<GroupLayer*>(AddLayer(doc.get(), nullptr, LT_GROUP, "G"));
    TavuLayer* child = AddLayer(doc.get(), group, LT_VECTOR, "C");
    Open(child);
    EXPECT_FALSE(dialog->fImmuneToCamera->IsEnabled());
    Open(group);
    EXPECT_TRUE(dialog->fImmuneToCamera->IsEnabled());
    // Group mask and depth sorting round-trip.
    group->SetGroupMask(2);
    Open(group);
    EXPECT_TRUE(dialog->fGroupMask[2]->Value());
    dialog->fGroupMask[2]->SetValue(false);
    dialog->fGroupMask[1]->SetValue(true);
    dialog->fSortByDepth->SetValue(true);
    dialog->fSortByDistance->SetValue(true);
    ASSERT_TRUE(Confirm());
    EXPECT_EQ(group->GetGroupMask(), 1);
    EXPECT_TRUE(group->DoesDepthSort());
    EXPECT_TRUE(group->DoesDistanceSort());
}

// --- Kind pages ----------------------------------------------------------------------

TEST_F(LayerSettings, VectorNoiseSettingsRoundTrip)
{
    // Noise amplitude is kept divided by 200, so 8/200 shows as an offset of 8.
    auto* mesh = static_cast<MeshLayer*>(AddLayer(doc.get(), nullptr, LT_VECTOR, "V"));
    mesh->SetNoiseAmplitude(8.0f / 200.0f);
    Open(mesh);
    EXPECT_EQ(dialog->fNoiseOffset->IntValue(), 8);
    // The noise fields stay disabled until noisy lines are on; the posted message updates them
    // from the box.
    EXPECT_FALSE(dialog->fNoiseOffset->IsEnabled()); // no noise yet
    dialog->fNoisyLines->SetValue(true);
    dialog->PostMessage(LayerDlog::kMsgNoisyLines);
    EXPECT_TRUE(dialog->fNoiseOffset->IsEnabled());
    EXPECT_TRUE(dialog->fExtraLines->IsEnabled());
    dialog->fNoiseOffset->SetValue(12);
    dialog->fNoiseScale->SetValue(40);
    dialog->fExtraLines->SetValue(2);
    dialog->fGapFilling->SetValue(true);
    ASSERT_TRUE(Confirm());
    EXPECT_TRUE(mesh->HasNoisyLines());
    // Offset and scale are stored divided by 200; extra lines are kept as the count entered.
    EXPECT_FLOAT_EQ(mesh->NoiseAmplitude(), 12.0f / 200.0f);
    EXPECT_FLOAT_EQ(mesh->NoiseScale(), 40.0f / 200.0f);
    EXPECT_EQ(mesh->ExtraLines(), 2);
    EXPECT_TRUE(mesh->HasGapFilling());
}

TEST_F(LayerSettings, BindingModeImageAnd3DPagesRoundTrip)
{
    auto* bones = static_cast<BoneLayer*>(AddLayer(doc.get(), nullptr, LT_BONE, "B"));
    // The binding mode lives on the skeleton, and the two radio buttons choose it.
    bones->Skeleton()->fBindingMode = FLEXI_BINDING;
    Open(bones);
    EXPECT_TRUE(dialog->fFlexibleBinding->Value());
    dialog->fFlexibleBinding->SetValue(false);
    dialog->fRegionBinding->SetValue(true);
    ASSERT_TRUE(Confirm());
    EXPECT_EQ(bones->Skeleton()->fBindingMode, REGION_BINDING);

    // An image layer: OK always sets the source again, which resets its shape.
    auto* image = static_cast<ImageLayer*>(AddLayer(doc.get(), nullptr, LT_IMAGE, "I"));
    // A source of this kind enables the alpha option on the image page.
    image->SetSourceImage("/art/clip.avi");
    // The shape set here is lost on OK, because applying sets the source image again and that
    // resets the shape to -1.
    image->SetShape(2.0f, 1.0f);
    // Bone 2 is kept as long as the warp box stays unchecked on an OK.
    image->SetLayerParentBone(2);
    Open(image);
    EXPECT_TRUE(dialog->fAviAlpha->IsEnabled());
    EXPECT_FALSE(dialog->fImageWarp->Value());
    dialog->fAviAlpha->SetValue(true);
    ASSERT_TRUE(Confirm());
    float w = 0.0f, h = 0.0f;
    image->GetShape(&w, &h);
    EXPECT_EQ(w, -1.0f);
    EXPECT_TRUE(image->HasAviAlpha());
    EXPECT_EQ(image->LayerParentBone(), 2); // unchecked keeps a bone binding
    Open(image);
    dialog->fImageWarp->SetValue(true);
    ASSERT_TRUE(Confirm());
    // With the warp box checked the parent bone becomes -3; unchecking it afterwards gives -1, not
    // the old bone.
    EXPECT_EQ(image->LayerParentBone(), -3);
    Open(image);
    dialog->fImageWarp->SetValue(false);
    ASSERT_TRUE(Confirm());
    EXPECT_EQ(image->LayerParentBone(), -1);

    auto* model = static_cast<Mesh3DLayer*>(AddLayer(doc.get(), nullptr, LT_3D, "M"));
    Open(model);
    // The alpha of 7 is not kept; the page stores the colour with alpha 255.
    dialog->fDefaultColor->SetValue({200, 100, 50, 7});
    dialog->fClockwise->SetValue(true);
    dialog->fCounterClockwise->SetValue(false);
    dialog->fEdgeOffset->SetValue(0.25f);
    dialog->fResetZ->SetValue(true);
    ASSERT_TRUE(Confirm());
    const rgb_color c = model->Mesh3D()->DefaultColor();
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.a, 255); // no alpha on this page
    EXPECT_TRUE(model->Mesh3D()->Clockwise());
    EXPECT_FLOAT_EQ(model->EdgeOffset(), 0.25f);
    EXPECT_TRUE(model->DoesResetZ());
    // An edge offset of 1.5 is reset to 1 and refuses OK.
    Open(model);
    // The edge offset field allows at most 1; validation resets 1.5 to 1 and refuses.
    dialog->fEdgeOffset->SetValue(1.5f);
    EXPECT_FALSE(dialog->OnValidate());
    EXPECT_FLOAT_EQ(dialog->fEdgeOffset->FloatValue(), 1.0f);
}

TEST_F(LayerSettings, ParticleAndNotePagesRoundTrip)
{
    auto* p = static_cast<ParticleLayer*>(AddLayer(doc.get(), nullptr, LT_PARTICLE, "P"));
    // The current frame is 10 so the test can show that "on at start" ignores it.
    doc->SetCurrentFrame(10);
    Open(p);
    // Fields 0 to 3 and 8 map to the count, preview count, lifetime, source width and damping
    // checked after OK.
    dialog->fParticleFields[0]->SetValue(50);
    dialog->fParticleFields[1]->SetValue(5);
    dialog->fParticleFields[2]->SetValue(30);
    dialog->fParticleFields[3]->SetValue(0.5f);
    dialog->fParticleFields[8]->SetValue(0.25f);
    // The box is set to the opposite of the track's frame 0 value, so OK has a real change to
    // write.
    dialog->fParticleBoxes[0]->SetValue(!p->RunningTrack()->GetValue(0));
    dialog->PostMessage(LayerDlog::kMsgParticlesOn);
    // The posted message enables box 1 only while box 0 is checked.
    EXPECT_EQ(dialog->fParticleBoxes[1]->IsEnabled(), dialog->fParticleBoxes[0]->Value());
    const bool onAtStart = dialog->fParticleBoxes[0]->Value();
    dialog->fParticleBoxes[4]->SetValue(true);
    dialog->fDirectionSpread->SetValue(20.0f);
    ASSERT_TRUE(Confirm());
    int count = 0, preview = 0;
    p->GetNumParticles(&count, &preview);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(preview, 5);
    EXPECT_EQ(p->Lifetime(), 30);
    EXPECT_FLOAT_EQ(p->SourceDimensions().x, 0.5f);
    EXPECT_FLOAT_EQ(p->Damping(), 0.25f);
    EXPECT_TRUE(p->EvenlySpaced());
    // "On at start" keys frame 0 whatever the current frame.
    EXPECT_TRUE(p->RunningTrack()->HasKey(0));
    EXPECT_EQ(p->RunningTrack()->GetValue(0), onAtStart);
    EXPECT_FALSE(p->RunningTrack()->HasKey(10));
    float angle = 0.0f, spread = 0.0f;
    p->GetDirection(&angle, &spread);
    // The layer keeps half of the spread shown, in radians: 20 degrees entered is stored as 10
    // degrees.
    EXPECT_NEAR(spread, 10.0f * kPi / 180.0f, 1e-5);
    Open(p);
    EXPECT_NEAR(dialog->fDirectionSpread->FloatValue(), 20.0f, 1e-3);

    auto* note = static_cast<NoteLayer*>(AddLayer(doc.get(), nullptr, LT_NOTE, "N"));
    note->SetNoteText("first draft");
    Open(note);
    EXPECT_STREQ(dialog->fNoteText->Value(), "first draft");
    // The selection covers all 11 characters of "first draft", so typing replaces the whole text.
    EXPECT_EQ(dialog->fNoteText->Caret() - dialog->fNoteText->Anchor(), 11); // selected
    dialog->fNoteText->SetValue("second draft");
    ASSERT_TRUE(Confirm());
    EXPECT_STREQ(note->NoteText(), "second draft");
}

class SwitchSettings : public LayerSettings {
protected:
    // The parent may have skipped the test; then the switch and its children are not built.
    void SetUp() override
    {
        LayerSettings::SetUp();
        if (IsSkipped())
            return;
        // Three children and keys at 0 ("two") and 30 ("three") give the sound tests an old key to
        // replace and one to keep.
        sw = static_cast<SwitchLayer*>(AddLayer(doc.get(), nullptr, LT_SWITCH, "S"));
        for (const char* name : {"one", "two", "three"})
            AddLayer(doc.get(), sw, LT_VECTOR, name);
        sw->SetValue(0, "two");
        sw->SetValue(30, "three");
    }

    // Applies the sound through the page: half a second of quiet, then half
    // a second of loud.
    void ApplySound(const std::vector<float>& samples, bool autoGain, float gain)
    {
        // The sound is written into the fixture's own temporary folder, so each test has its own
        // file.
        const std::string path = folder.Path() + "/sound.wav";
        WriteWav(path, samples);
        Open(sw);
        KW_Message chosen(LayerDlog::kMsgSwitchSource);
        chosen.AddString("path", path.c_str());
        // Choosing a source enables the gain settings; the check below fails if the file was not
        // taken.
        dialog->DispatchMessage(&chosen);
        EXPECT_TRUE(dialog->fAutoGain->IsEnabled());
        dialog->fAutoGain->SetValue(autoGain);
        // Automatic gain disables the manual gain field; without it the entered gain is used.
        dialog->PostMessage(LayerDlog::kMsgAutoGain);
        EXPECT_EQ(dialog->fGain->IsEnabled(), !autoGain);
        dialog->fGain->SetValue(gain);
        ASSERT_TRUE(Confirm());
    }

    static std::vector<float> QuietThenLoud()
    {
        // 8000 samples at 8000 Hz last one second; the first 4000 are silent, the rest alternate
        // between 0.8 and -0.8.
        std::vector<float> s(8000, 0.0f);
        for (size_t i = 4000; i < s.size(); i++)
            s[i] = (i % 2 == 0) ? 0.8f : -0.8f;
        return s;
    }

    // Frame: shown child name of every key after frame 0.
    std::string Keys()
    {
        std::string out;
        // Frame 0 is left out of the listing, since the sound keys start at frame 1 and frame 0
        // keeps its old key.
        AnimString* keys = sw->SwitchValues();
        for (int i = 0; i < keys->CountKeys(); i++) {
            const int frame = keys->GetKeyWhen(i);
            if (frame > 0)
                out += (out.empty() ? "" : " ") + std::to_string(frame) + ":" + sw->GetValue(frame);
        }
        return out;
    }

    SwitchLayer* sw = nullptr;
    test_support::TempFolder folder;
};

// With no sound chosen the auto gain box is checked but disabled, and OK only changes the
// interpolation; the key at 30 stays.
TEST_F(SwitchSettings, WithoutASourceOnlyInterpolationChanges)
{
    Open(sw);
    EXPECT_TRUE(dialog->fAutoGain->Value());
    EXPECT_FALSE(dialog->fAutoGain->IsEnabled());
    dialog->fInterpolate->SetValue(true);
    ASSERT_TRUE(Confirm());
    EXPECT_TRUE(sw->InterpMode());
    EXPECT_EQ(Keys(), "30:three");
}

TEST_F(SwitchSettings, ASoundBecomesKeysFromFrameOne)
{
    // The loud half starts at 0.5 s, twelve frames after frame 1 at 24 fps, hence the key at 13.
    ApplySound(QuietThenLoud(), true, 1.0f);
    // 24 frames a second: the quiet half shows the first child, the loud
    // half the last; the old key at 30 is gone, frame 0 stays.
    EXPECT_EQ(Keys(), "1:one 13:three");
    EXPECT_STREQ(sw->GetValue(0), "two");
}

TEST_F(SwitchSettings, HalfGainReachesTheMiddleChildAtMost)
{
    // With gain 0.5 and no automatic gain, the loud half only reaches the middle child.
    ApplySound(QuietThenLoud(), false, 0.5f);
    EXPECT_EQ(Keys(), "1:one 13:two");
}

TEST_F(SwitchSettings, ASilentSoundGivesOnlyFrameOne)
{
    // A silent sound never rises above the first child, so only frame 1 is keyed.
    ApplySound(std::vector<float>(8000, 0.0f), true, 1.0f);
    EXPECT_EQ(Keys(), "1:one");
}

// --- The noise preview ---------------------------------------------------------------

class NoisePreviewPixels : public LayerSettings {
protected:
    // This fixture builds its own dialog inside a window instead of using Open, because the
    // preview draws under that window's lock.
    void SetUp() override
    {
        LayerSettings::SetUp();
        if (IsSkipped())
            return;
        mesh = static_cast<MeshLayer*>(AddLayer(doc.get(), nullptr, LT_VECTOR, "V"));
        // The preview draws under the dialog window's lock: the dialog sits
        // in a window that is never shown.
        window = new KW_Wnd("dialog", KW_Rect(0, 0, 99, 99), false, WINDOW_PLAIN, nullptr);
        // The window takes the dialog as a child, so the fixture's dialog pointer stays null and
        // LayerSettings::TearDown has nothing to reset.
        auto* d = new LayerDlog(window, doc.get(), mesh);
        d->TransferValues(false);
        window->AddLayer(d);
        dlog = d;
        // Thirty-two bits per pixel make four bytes a pixel, which Tick and the pixel offsets in
        // the tests rely on.
        image.Allocate(NoisePreview::kWidth, NoisePreview::kHeight, 32);
    }

    void TearDown() override
    {
        if (window != nullptr) {
            // Closing the window also destroys the dialog it owns; the pump lets the toolkit
            // finish the close before the document is freed.
            window->Close();
            Pump(10);
        }
        LayerSettings::TearDown();
    }

    // One tick drawn into the test's own picture.
    std::string Tick()
    {
        // Every tick draws into the same picture, so the returned copy is the only way to compare
        // ticks.
        KW_Graphics g(image.BitmapInfo());
        g.BeginDraw();
        // The phase is advanced by this call when noise is animated; without animation it stays 0.
        dlog->fPreview->AnimateFrame(&g, 0, 0.0f, 0.0f);
        std::string pixels;
        // Only Width * 4 bytes of each row are copied, so any padding past the pixels in
        // BytesPerRow is not compared.
        for (int y = 0; y < image.Height(); y++)
            pixels.append(reinterpret_cast<const char*>(image.Bits() + y * image.BytesPerRow()),
                          static_cast<size_t>(image.Width()) * 4);
        return pixels;
    }

    void Set(bool lines, bool fills, bool animated, const char* offset, const char* scale, const char* extra)
    {
        dlog->fNoisyLines->SetValue(lines);
        dlog->fNoisyShapes->SetValue(fills);
        dlog->fAnimatedNoise->SetValue(animated);
        // Offset, scale and extra lines are set as text so tests can enter empty or out-of-range
        // strings.
        dlog->fNoiseOffset->SetValue(offset);
        dlog->fNoiseScale->SetValue(scale);
        dlog->fExtraLines->SetValue(extra);
    }

    MeshLayer* mesh = nullptr;
    KW_Wnd* window = nullptr;
    LayerDlog* dlog = nullptr; // owned by the window
    KW_BaseImage image;
};

TEST_F(NoisePreviewPixels, WithoutAnimationEveryTickIsTheSame)
{
    // Lines, fills and no animation: two ticks must give the same bytes and the phase stays 0.
    Set(true, true, false, "20", "8", "2");
    const std::string first = Tick();
    EXPECT_EQ(Tick(), first);
    EXPECT_EQ(dlog->fPreview->Phase(), 0);
    // The shape is there: the centre is filled, the corner is background.
    const uint8_t* centre = image.Bits() + 16 * image.BytesPerRow() + 80 * 4;
    const uint8_t* corner = image.Bits() + 2 * image.BytesPerRow() + 2 * 4;
    EXPECT_NE(std::memcmp(centre, corner, 3), 0);
}

TEST_F(NoisePreviewPixels, AnimatedNoiseChangesEveryTickAndRepeatsAfter1025)
{
    Set(true, true, true, "20", "8", "0");
    const std::string first = Tick();
    EXPECT_EQ(dlog->fPreview->Phase(), 1);
    EXPECT_NE(Tick(), first);
    // The first two ticks set phases 1 and 2; these 1023 more make 1025 ticks, after which the
    // phase is back to 0.
    for (int i = 2; i < 1025; i++)
        Tick();
    EXPECT_EQ(dlog->fPreview->Phase(), 0);
    // The next tick reaches phase 1 again and must match the first tick's bytes.
    EXPECT_EQ(Tick(), first); // phase 1 again
}

TEST_F(NoisePreviewPixels, FieldsAreBoundedAndExtraLinesNeedNoisyOutlines)
{
    struct Case {
        const char* what;
        bool lines;
        const char* offsetA;
        const char* extraA;
        const char* offsetB;
        const char* extraB;
        bool same;
    };
    // Each case draws with setting A and setting B and says whether the pictures should match.
    const Case cases[] = {
        {"an empty offset previews as 1", true, "", "0", "1", "0", true},
        {"a zero offset previews as 1", true, "0", "0", "1", "0", true},
        {"5000 previews as 1024", true, "5000", "0", "1024", "0", true},
        {"extra lines draw more noisy outlines", true, "20", "3", "20", "0", false},
        {"without noisy outlines extra lines do nothing", false, "20", "3", "20", "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills are off so only the outlines show the effect of offset and extra lines.
        Set(c.lines, false, false, c.offsetA, "8", c.extraA);
        const std::string a = Tick();
        Set(c.lines, false, false, c.offsetB, "8", c.extraB);
        EXPECT_EQ(Tick() == a, c.same);
    }
}

} // namespace
