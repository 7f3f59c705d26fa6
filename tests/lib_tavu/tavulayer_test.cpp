// Layer kinds by type id, the layer settings and the generic part of the
// layer block.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "ui/core/kw_settings_prefs.h"

using namespace layer_test;

namespace {

// Substring test used by the block tests to check whether a keyword line was or was not written.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Records every frame it is set to.
class FrameRecorder : public TavuLayer {
public:
    // Records the frame before handing it to the base class, so the list shows every call in
    // order, including calls that UpdateCurFrame makes through this virtual.
    void SetCurFrame(int frame) override
    {
        frames.push_back(frame);
        TavuLayer::SetCurFrame(frame);
    }
    // Grows in call order and is never trimmed by the layer; tests clear it between steps so each
    // check sees one call's sequence only.
    std::vector<int> frames;
};

// The lines of a default layer's generic part in a file (at depth 1).
const char* const kDefaultFileBlock =
    "{\n"
    "\t### generic layer values\n"
    "\tname \"\"\n"
    "\tquality_flags 1022\n"
    "\torigin 0 0\n"
    "\tparent_bone -2\n"
    "\tvisible true\n"
    "\trender_only false\n"
    "\tedit_only false\n"
    "\tscale_compensation true\n"
    "\trotate_to_follow false\n"
    "\tface_camera false\n"
    "\tmasking 0\n"
    "\tblend_mode 0\n"
    "\tcamera_immune false\n"
    "\tdof_immune false\n"
    "\n"
    "\t### transforms\n"
    "\ttranslation\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 0 0 0\n\t]\n"
    "\tscale\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 1 1 1\n\t]\n"
    "\trotation_x\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 0\n\t]\n"
    "\trotation_y\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 0\n\t]\n"
    "\trotation_z\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 0\n\t]\n"
    "\tflip_h\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 false\n\t]\n"
    "\tflip_v\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 false\n\t]\n"
    "\tshear\n\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 0 0 0\n\t]\n"
    "\n"
    "\t### layer effects\n"
    "}\n";

} // namespace

// ---------------------------------------------------------------------------
// Kinds

TEST(LayerFactory, CreatesEveryKindByTypeId)
{
    // One row per type id: the expected kind, the group and bone predicates, and the default
    // parent bone. Ids 99 and -4 lie outside the table and expect a vector layer, so the factory
    // falls back to a vector layer rather than returning null for them.
    struct Case {
        int id;
        int type;
        bool group;
        bool bone;
        int parentBone;
    } cases[] = {
        {0, LT_VECTOR, false, false, -1},  {1, LT_VECTOR, false, false, -1},  {2, LT_IMAGE, false, false, -3},
        {3, LT_GROUP, true, false, -2},    {4, LT_BONE, true, true, -2},      {5, LT_SWITCH, true, true, -2},
        {6, LT_PARTICLE, true, false, -2}, {7, LT_NOTE, false, false, -2},    {8, LT_3D, false, false, -3},
        {99, LT_VECTOR, false, false, -1}, {-4, LT_VECTOR, false, false, -1},
    };
    // Each row also checks that only the note kind starts edit-only, and that vector and 3D layers
    // start with quality flags 0x3FC while the others start with 0x3FE; the two values differ only
    // in the 0x2 bit.
    for (const Case& c : cases) {
        // The unique_ptr deletes each layer at the end of its iteration; ASSERT_NE stops the test
        // on null before the layer is dereferenced.
        std::unique_ptr<TavuLayer> layer(TavuLayer::CreateLayer(c.id));
        ASSERT_NE(nullptr, layer) << c.id;
        EXPECT_EQ(c.type, layer->LayerType()) << c.id;
        EXPECT_EQ(c.group, layer->IsGroupType()) << c.id;
        EXPECT_EQ(c.bone, layer->IsBoneType()) << c.id;
        EXPECT_EQ(c.parentBone, layer->LayerParentBone()) << c.id;
        EXPECT_EQ(c.type == LT_NOTE, layer->IsEditOnly()) << c.id;
        // Vector layers drop the construction-curves bit while that preference is off (the default).
        EXPECT_EQ(c.type == LT_3D || c.type == LT_VECTOR ? 0x3FC : 0x3FE, layer->QualityFlags()) << c.id;
    }
    // A layer built directly rather than through the factory reports LT_UNKNOWN and is not a
    // group.
    TavuLayer plain;
    EXPECT_EQ(LT_UNKNOWN, plain.LayerType());
    EXPECT_FALSE(plain.IsGroupType());
}

TEST(LayerFactory, EveryKindReadsAndEvaluatesTheGenericBlock)
{
    // Ids 1 to 8 give vector, image, group, bone, switch, particle, note and 3D, so every
    // subclass's reader must accept the generic keywords.
    for (int id = 1; id <= 8; id++) {
        std::unique_ptr<TavuLayer> layer(TavuLayer::CreateLayer(id));
        std::string error;
        // The alpha channel gets two keys, 0.5 at frame 0 and 1 at frame 10; the expected 0.75 at
        // frame 5 lies halfway between them.
        ASSERT_TRUE(BlockFromMemory(*layer, "{ name \"k\" alpha [ keys 2 0 0 0 0 0.5 10 0 0 0 1 ] }", &error))
            << id << " " << error;
        EXPECT_STREQ("k", layer->Name());
        // Setting the frame evaluates the channels into their value fields, which is why
        // fAlpha.value is read directly instead of through GetValue.
        layer->SetCurFrame(5);
        EXPECT_NEAR(0.75f, layer->fAlpha.value, 1e-6f) << id;
    }
}

// ---------------------------------------------------------------------------
// Settings

TEST(LayerSettings, NewLayerDefaults)
{
    TavuLayer l;
    EXPECT_STREQ("", l.Name());
    EXPECT_EQ(0x3FE, l.QualityFlags());
    EXPECT_EQ(-2, l.LayerParentBone());
    EXPECT_TRUE(l.IsVisible());
    EXPECT_TRUE(l.HasScaleCompensation());
    EXPECT_FALSE(l.IsRenderOnly() || l.IsEditOnly() || l.DoesRotateToFollow() || l.DoesFaceCamera() ||
                 l.IsImmuneToCamera() || l.IsImmuneToDof());
    EXPECT_EQ(0, l.MaskingMode());
    EXPECT_EQ(0, l.BlendingMode());
    EXPECT_STREQ("", l.CurrentPose());
    EXPECT_EQ(nullptr, l.Parent());
    EXPECT_EQ(nullptr, l.Document());

    // One key at frame 0 in every channel, holding the default.
    int channels = 0;
    // Walks the channels through the group and slot description calls rather than by field, so
    // adding a channel to the layer changes the count of 29; slots where Channel returns null are
    // skipped and not counted.
    ChannelGroupInfo info;
    for (int g = 0; g < l.CountChannelGroups(); g++) {
        l.DescribeChannelGroup(g, &info);
        for (int s = 0; s < info.channelCount; s++) {
            AnimChannel* c = l.Channel(g, s, nullptr);
            if (!c)
                continue;
            channels++;
            EXPECT_EQ(1, c->CountKeys()) << g << "/" << s;
            EXPECT_EQ(0, c->GetKeyWhen(0)) << g << "/" << s;
        }
    }
    EXPECT_EQ(29, channels);
    EXPECT_VEC3_NEAR(l.fScale.GetValue(0), 1, 1, 1, 0);
    EXPECT_TRUE(l.fVisibility.GetValue(0));
    EXPECT_FLOAT_EQ(1.0f, l.fAlpha.GetValue(0));
    EXPECT_FLOAT_EQ(5.497787f, l.fShadowAngle.GetValue(0));
    EXPECT_FLOAT_EQ(0.0333333f, l.fShadowOffset.GetValue(0));
    EXPECT_FLOAT_EQ(0.0166667f, l.fShadowBlur.GetValue(0));
    EXPECT_FLOAT_EQ(0.0666667f, l.fShadingBlur.GetValue(0));
    // Read from the evaluated value field; only red 0 and alpha 128 are checked.
    rgb_color shadow = l.fShadowColor.value;
    EXPECT_EQ(0, shadow.r);
    EXPECT_EQ(128, shadow.a);
    EXPECT_FLOAT_EQ(2.0f, l.fMotionBlurFrames.GetValue(0));
    EXPECT_FLOAT_EQ(1.0f, l.fMotionBlurSkip.GetValue(0));
    EXPECT_FLOAT_EQ(0.5f, l.fMotionBlurAlphaStart.GetValue(0));
    EXPECT_FLOAT_EQ(0.3f, l.fMotionBlurAlphaEnd.GetValue(0));
    EXPECT_FLOAT_EQ(0.0166667f, l.fMotionBlurRadius.GetValue(0));
}

TEST(LayerSettings, NamesLoseTheirDoubleQuotes)
{
    TavuLayer l;
    // Names are written between double quotes in the block (name ""), and SetName removes quotes
    // rather than escaping them; a null name becomes the empty string.
    l.SetName("a\"b");
    EXPECT_STREQ("ab", l.Name());
    l.SetName(nullptr);
    EXPECT_STREQ("", l.Name());
}

TEST(LayerSettings, ConstructionCurvesBit)
{
    TavuLayer l;
    // Only the 0x2 bit changes: 0x3FE becomes 0x3FC and back.
    l.ShowConstructionCurves(false);
    EXPECT_EQ(0x3FC, l.QualityFlags());
    l.ShowConstructionCurves(true);
    EXPECT_EQ(0x3FE, l.QualityFlags());
}

TEST(LayerSettings, UpdateCurFrameSetsThePreviousFrameFirst)
{
    FrameRecorder l;
    l.UpdateCurFrame(true); // at frame 0: once, to 0
    EXPECT_EQ(std::vector<int>({0}), l.frames);
    l.SetCurFrame(5);
    l.frames.clear();
    // From frame 5 with true, the layer is set to 4 and then 5, so the previous frame is evaluated
    // before the current one; at frame 0 there is no earlier frame and only 0 is recorded.
    l.UpdateCurFrame(true);
    EXPECT_EQ(std::vector<int>({4, 5}), l.frames);
    l.frames.clear();
    // With false only the current frame is set, and the update leaves the layer on frame 5.
    l.UpdateCurFrame(false);
    EXPECT_EQ(std::vector<int>({5}), l.frames);
    EXPECT_EQ(5, l.CurrentFrame());
}

TEST(LayerSettings, DeleteParentBoneRenumbersOnlyUnderABoneLayer)
{
    // Bones: 0 root, 1 and 2 children of 0, 3 child of 2, 4 root, 5 child of 4.
    BoneLayer bones;
    // Bones are added with AddBone(0) and then given their parent from the array, so the bone
    // index equals the array position.
    T_Skeleton* sk = bones.Skeleton();
    int parents[6] = {-1, 0, 0, 2, -1, 4};
    for (int p : parents)
        sk->AddBone(0)->fParent = p;

    // Each case binds a fresh child of the bone layer to a bone and deletes bone 2, which also
    // removes bone 3 below it. Two bones go below 4 and 5, so 5 becomes 3 and 4 becomes 2; 0 and 1
    // keep their numbers; bindings to 2 or 3 fall back to 0; negative values are left alone.
    struct Case {
        int bound;
        int after; // once bone 2 (and 3 below it) is deleted
    } cases[] = {{5, 3}, {4, 2}, {1, 1}, {0, 0}, {2, 0}, {3, 0}, {-2, -2}, {-1, -1}, {-3, -3}};
    for (const Case& c : cases) {
        TavuLayer* child = new TavuLayer();
        bones.AddLayer(child);
        child->SetLayerParentBone(c.bound);
        child->DeleteParentBone(2);
        EXPECT_EQ(c.after, child->LayerParentBone()) << c.bound;
    }

    // Under a plain group, and with no parent at all, the binding stays 5, so renumbering happens
    // only when the parent is a bone layer.
    GroupLayer group;
    TavuLayer* child = new TavuLayer();
    group.AddLayer(child);
    child->SetLayerParentBone(5);
    child->DeleteParentBone(2);
    EXPECT_EQ(5, child->LayerParentBone());

    TavuLayer top;
    top.SetLayerParentBone(5);
    top.DeleteParentBone(2);
    EXPECT_EQ(5, top.LayerParentBone());
}

TEST(LayerSettings, DrawsConstructionCurvesFollowsDisplayFlagsAndSelection)
{
    // The cases overwrite the global display flags, so the prior value is kept here and put back
    // after the loop.
    int saved = gPrefs.QualityFlags;
    TavuDoc doc;
    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    TavuLayer* child = new TavuLayer();
    group->AddLayer(child);
    TavuLayer* other = new TavuLayer();
    doc.AddLayer(other);

    // Read row by row: without 0x2 in the display the child never draws them. With 0x2 it draws
    // them when its own bit is set, when it is the current layer, or when its parent group is
    // current; with 0x8 added and the group current it does not.
    struct Case {
        int display;
        bool ownBit;
        TavuLayer* current;
        bool expected;
    } cases[] = {
        {0x0, true, child, false},                                        // the display hides them
        {0xC, true, child, false},        {0x2 | 0xC, true, other, true}, // the layer's own bit
        {0x2 | 0xC, false, child, true},                                  // the current layer
        {0x2 | 0x4, false, other, false}, {0x2 | 0x8, false, group, false},
        {0x2, false, group, true}, // parent selected, no fills or outlines
        {0x2, false, other, false},
    };
    for (const Case& c : cases) {
        gPrefs.QualityFlags = c.display;
        // Sets or clears the child's own 0x2 quality bit, which a row can then override through
        // the display flags or the current layer.
        child->ShowConstructionCurves(c.ownBit);
        doc.SetCurrentLayer(c.current);
        EXPECT_EQ(c.expected, child->DrawsConstructionCurves())
            << "display " << c.display << " own " << c.ownBit;
    }
    gPrefs.QualityFlags = saved;
}

// ---------------------------------------------------------------------------
// The layer block

class LayerBlock : public LayerTest {};

TEST_F(LayerBlock, DefaultLayerInAFileHoldsNoEffectOrActionLines)
{
    // Gives the test a scratch directory; Ok() is asserted before any path from it is used.
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    TavuLayer l;
    // File writing leaves out effect and action lines that are at their defaults, so a fresh layer
    // yields exactly the constant, ending right after the empty effects heading.
    EXPECT_EQ(kDefaultFileBlock, BlockToFile(l, folder.File("default.txt")));
}

TEST_F(LayerBlock, MemoryStreamsGetEveryEffectValue)
{
    TavuLayer l;
    // Memory streams write every effect section even at its defaults, while the actions heading
    // and the hsv_image and layer_script lines are still absent when the layer has none.
    std::string text = BlockToMemory(l);
    const char* keywords[] = {"\tvisibility\n",      "\tblur\n",
                              "\talpha\n",           "### layer shadow",
                              "\tlayer_shadow_on\n", "\tlayer_shadow_color\n",
                              "### layer shading",   "\tlayer_shading_contraction\n",
                              "### motion blur",     "\tmotion_blur_radius\n"};
    for (const char* k : keywords)
        EXPECT_TRUE(Contains(text, k)) << k;
    EXPECT_FALSE(Contains(text, "### actions"));
    EXPECT_FALSE(Contains(text, "hsv_image"));
    EXPECT_FALSE(Contains(text, "layer_script"));
}

TEST_F(LayerBlock, FilesKeepEffectsThatDifferFromTheirDefaults)
{
    // Each case changes one thing on a fresh layer and names a line that must appear and one that
    // must not; a null entry skips that check. The rows show that alpha 0.9999995 counts as the
    // default of 1, that a second key written even at the default value forces the channel out,
    // and that the shadow section follows the shadow switch: an angle change alone does not write
    // it.
    struct Case {
        const char* what;
        void (*change)(TavuLayer&);
        const char* written;    // expected in the file
        const char* notWritten; // expected absent
    } cases[] = {
        {"alpha 0.5", [](TavuLayer& l) { l.fAlpha.SetValue(0, 0.5f); }, "\talpha\n", "\tblur\n"},
        {"alpha 0.9999995", [](TavuLayer& l) { l.fAlpha.SetValue(0, 0.9999995f); }, nullptr, "\talpha\n"},
        {"alpha keyed at 1", [](TavuLayer& l) { l.fAlpha.SetValue(10, 1.0f); }, "\talpha\n", nullptr},
        {"blur", [](TavuLayer& l) { l.fBlur.SetValue(0, 0.01f); }, "\tblur\n", "\talpha\n"},
        {"hidden", [](TavuLayer& l) { l.fVisibility.SetValue(0, false); }, "\tvisibility\n", nullptr},
        {"shadow on", [](TavuLayer& l) { l.fLayerShadow.SetValue(0, true); }, "\tlayer_shadow_expansion\n",
         "### layer shading"},
        {"shading keyed", [](TavuLayer& l) { l.fLayerShading.SetValue(5, false); }, "\tlayer_shading_color\n",
         "### layer shadow"},
        {"shadow angle alone", [](TavuLayer& l) { l.fShadowAngle.SetValue(0, 1.0f); }, nullptr,
         "### layer shadow"},
        {"motion blur", [](TavuLayer& l) { l.fMotionBlur.SetValue(0, true); }, "\tmotion_blur_skip\n",
         nullptr},
        {"hsv image", [](TavuLayer& l) { l.SetHsvImage("/elsewhere/hsv.png"); },
         "\thsv_image \"/elsewhere/hsv.png\"\n", "layer_script"},
        {"script", [](TavuLayer& l) { l.SetLayerScript("/elsewhere/s.lua"); },
         "\tlayer_script \"/elsewhere/s.lua\"\n", "hsv_image"},
        {"action",
         [](TavuLayer& l) {
             // Entering and leaving "walk" creates an action with no keys; it is still written as
             // an action line at the very end of the block.
             l.ActivatePose("walk", true);
             l.ActivatePose(nullptr, true);
         },
         "\n\t### actions\n\taction \"walk\"\n}\n", nullptr},
        // Keys that live only in an action are kept, not dropped on saving.
        {"alpha in an action",
         [](TavuLayer& l) {
             // The key at frame 8 is set while the action is active, so the base alpha stays at
             // its default, yet the alpha channel is still written.
             l.ActivatePose("walk", true);
             l.fAlpha.SetValue(8, 0.2f);
             l.ActivatePose(nullptr, true);
         },
         "\talpha\n", "\tblur\n"},
    };
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    for (const Case& c : cases) {
        TavuLayer l;
        c.change(l);
        // Every case writes to the same file name, so each case's text replaces the one before.
        std::string text = BlockToFile(l, folder.File("case.txt"));
        if (c.written) {
            EXPECT_TRUE(Contains(text, c.written)) << c.what << "\n" << text;
        }
        if (c.notWritten) {
            EXPECT_FALSE(Contains(text, c.notWritten)) << c.what << "\n" << text;
        }
    }
}

TEST_F(LayerBlock, AlphaJustBelowOneReadsBackAsOne)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    TavuLayer l;
    // Alpha at this value is left out of the file, so the reader keeps the default of exactly 1
    // and the exact comparison holds.
    l.fAlpha.SetValue(0, 0.9999995f);
    std::string path = folder.File("alpha.txt");
    BlockToFile(l, path);
    TavuLayer back;
    ASSERT_TRUE(BlockFromFile(back, path));
    EXPECT_EQ(1.0f, back.fAlpha.GetValue(0));
}

TEST_F(LayerBlock, EverySettingRoundTripsThroughMemoryAndFiles)
{
    // Each setter moves its setting away from its default so the file writer has nothing to leave
    // out.
    TavuLayer l;
    l.SetName("Arm L");
    l.SetQualityFlags(0x1F0);
    l.SetOrigin(KW_Vector2(0.25f, -0.5f));
    l.SetLayerParentBone(3);
    l.SetVisible(false);
    l.SetRenderOnly(true);
    l.SetEditOnly(true);
    l.SetScaleCompensation(false);
    l.SetRotateToFollow(true);
    l.SetFaceCamera(true);
    l.SetMaskingMode(MM_ADD_MASK_INVIS);
    l.SetBlendingMode(BM_SATURATION);
    l.SetImmuneToCamera(true);
    l.SetImmuneToDof(true);
    l.SetHsvImage("/elsewhere/hsv image.png");
    l.SetLayerScript("/elsewhere/scripts/wobble.lua");
    l.fTranslation.SetValue(12, KW_Vector3(1.5f, -2.0f, 0.25f));
    l.fFlipH.SetValue(3, true);
    l.fShear.SetValue(0, KW_Vector3(0.1f, 0.0f, -0.2f));
    l.fVisibility.SetValue(0, false);
    l.fBlur.SetValue(0, 0.02f);
    l.fAlpha.SetValue(0, 0.5f);
    l.fLayerShadow.SetValue(0, true);
    l.fShadowColor.SetValue(0, MakeColor(10, 20, 30, 40));
    l.fLayerShading.SetValue(5, true);
    l.fMotionBlur.SetValue(0, true);
    l.fMotionBlurFrames.SetValue(0, 4.0f);
    l.ActivatePose("walk", true);
    // The rotation key at frame 10 is set while "walk" is active; switching to "run" and then to
    // no action leaves two actions in creation order.
    l.fRotationZ.SetValue(10, 1.25f);
    l.ActivatePose("run", true);
    l.ActivatePose(nullptr, true);

    std::string memory = BlockToMemory(l);
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    std::string path = folder.File("layer.txt");
    // Nothing is at its default, so a file holds exactly what memory does.
    EXPECT_EQ(memory, BlockToFile(l, path));

    TavuLayer fromMemory;
    std::string error;
    // A memory read followed by a memory write must reproduce the text byte for byte.
    ASSERT_TRUE(BlockFromMemory(fromMemory, memory, &error)) << error;
    EXPECT_EQ(memory, BlockToMemory(fromMemory));

    TavuLayer fromFile;
    ASSERT_TRUE(BlockFromFile(fromFile, path, &error)) << error;
    // The same holds through files: reading the file and writing it again gives the memory text.
    EXPECT_EQ(memory, BlockToFile(fromFile, folder.File("again.txt")));

    EXPECT_STREQ("Arm L", fromFile.Name());
    EXPECT_EQ(0x1F0, fromFile.QualityFlags());
    EXPECT_EQ(3, fromFile.LayerParentBone());
    EXPECT_FALSE(fromFile.IsVisible());
    EXPECT_TRUE(fromFile.IsEditOnly());
    EXPECT_EQ(BM_SATURATION, fromFile.BlendingMode());
    EXPECT_STREQ("/elsewhere/hsv image.png", fromFile.HsvImage());
    EXPECT_STREQ("/elsewhere/scripts/wobble.lua", fromFile.LayerScript());
    ASSERT_EQ(2, fromFile.CountPoses());
    EXPECT_STREQ("walk", fromFile.PoseName(0));
    EXPECT_STREQ("run", fromFile.PoseName(1));
    EXPECT_STREQ("", fromFile.CurrentPose());
    // No action is active after reading; activating "walk" brings back the key set inside it, 1.25
    // at frame 10.
    fromFile.ActivatePose("walk", false);
    EXPECT_FLOAT_EQ(1.25f, fromFile.fRotationZ.GetValue(10));
}

TEST_F(LayerBlock, PathsBelowTheFileAreWrittenRelativeAndReadBackWhole)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // The script lies in the same folder as the block file, so it is written as "wobble.lua" and
    // the reader rebuilds the full path from the file's location.
    std::string script = std::string(folder.Path()) + "/wobble.lua";
    TavuLayer l;
    l.SetLayerScript(script.c_str());
    std::string path = folder.File("rel.txt");
    EXPECT_TRUE(Contains(BlockToFile(l, path), "\tlayer_script \"wobble.lua\"\n"));
    TavuLayer back;
    ASSERT_TRUE(BlockFromFile(back, path));
    EXPECT_EQ(script, back.LayerScript());
}

TEST_F(LayerBlock, BracesAloneReadAsDefaultsAndCommentsAreSkipped)
{
    TavuLayer l;
    l.SetName("old");
    l.ActivatePose("walk", true);
    // An empty block still clears the action list and the active action.
    ASSERT_TRUE(BlockFromMemory(l, "{\n}\n"));
    EXPECT_EQ(0, l.CountPoses());
    EXPECT_STREQ("", l.CurrentPose());
    EXPECT_STREQ("old", l.Name()); // missing keywords keep what the layer holds

    TavuLayer c;
    std::string error;
    // A '#' starts a comment running to the end of the line, even after a value, so "masking 5"
    // and "blend_mode 3" are ignored and the "### actions" heading is skipped; a quoted action
    // name may hold spaces.
    ASSERT_TRUE(BlockFromMemory(c,
                                "{\n# visible false\n\tname \"n\" # masking 5\n"
                                "#blend_mode 3\n\tmasking 2\n\t### actions\n\taction \"a b\"\n}\n",
                                &error))
        << error;
    EXPECT_STREQ("n", c.Name());
    EXPECT_TRUE(c.IsVisible());
    EXPECT_EQ(2, c.MaskingMode());
    EXPECT_EQ(0, c.BlendingMode());
    ASSERT_EQ(1, c.CountPoses());
    EXPECT_STREQ("a b", c.PoseName(0));
}

TEST_F(LayerBlock, ReadFailuresKeepTheFirstErrorText)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\n\tbogus 1\n}\n", "Unknown keyword: bogus at line 2"},
        {"{\n\tname noquote\n}\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2011."},
        {"{\n\tquality_flags x\n}\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2015."},
        {"{\n\torigin 1 }\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2016."},
        {"{\n\tparent_bone", "Read error at line 2. In code file lib_tavu/tavulayer, line 2017."},
        {"{\n\tvisible maybe\n}\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2018."},
        {"{\n\tdof_immune 2\n}\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2027."},
        {"{\n\tblend_mode\n}\n", "Read error at line 3. In code file lib_tavu/tavulayer, line 2025."},
        {"{\n\thsv_image none\n}\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2031."},
        {"{\n\tlayer_script none\n}\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2037."},
        {"{\n\taction walk\n}\n", "Read error at line 2. In code file lib_tavu/tavulayer, line 2080."},
        {"{\n\tname \"n\"\n", "Read error at line 3. In code file lib_tavu/tavulayer, line 189."},
        // The channel's own reader sets the first error.
        {"{\n\ttranslation\n\t[\n\t\tkeys x\n",
         "Read error at line 4. In code file lib_tavu/animvec3, line 50."},
        {"{\n\talpha\n\t[\n\t\tbogus\n", "Unknown keyword: bogus at line 4"},
    };
    for (const Case& c : cases) {
        TavuLayer l;
        std::string error;
        EXPECT_FALSE(BlockFromMemory(l, c.text, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST_F(LayerBlock, ValuesBeforeAFailureAreKept)
{
    TavuLayer l;
    // Reading stops at the bad blend_mode value; the name and masking read before it stay applied,
    // and blend mode keeps its default of 0.
    EXPECT_FALSE(BlockFromMemory(l, "{ name \"kept\" masking 3 blend_mode x }"));
    EXPECT_STREQ("kept", l.Name());
    EXPECT_EQ(3, l.MaskingMode());
    EXPECT_EQ(0, l.BlendingMode());
}
