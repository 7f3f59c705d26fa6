// The Copy Current Frame and Rescale Keyframes operations: the key
// arithmetic of a rescale (rounding, collisions, frame 0, the keys after the
// range, empty ranges, ranges with other starts), a copy of an interpolated
// value, which channel groups take part, and the undo step or emptied undo
// history of a layer and a whole-document run. The dialogs are built
// without a window; their whole-document question is answered by the test.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogs/copyframedlog.h"
#include "app/dialogs/scalekeysdlog.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_textfield.h"

namespace {

// Tests of the key arithmetic behind rescaling and copying, called directly on channels, and of
// CopyFrameDlog and ScaleKeysDlog driven without a window. SetKeys and KeysOf turn a channel into,
// and out of, a frame-ordered list of frame and value pairs, so case tables compare whole key
// sets. Each dialog test keeps one order: TransferValues(false) fills the fields, the test edits
// boxes and fields, OnValidate checks them, and TransferValues(true) applies the change. Answering
// replaces the whole-document question with a preset answer and a count. The layer kinds are
// passed to CreateLayer, the group numbers to GroupBox.
const int kGroupLayer = 3;
const int kVectorLayer = 1;
// Base channel groups of a layer.
const int kTranslationGroup = 0;
const int kOpacityGroup = 10;

using Keys = std::vector<std::pair<int, float>>;

// A number channel whose only keys are the given frames and values.
void SetKeys(AnimVal& channel, const Keys& keys)
{
    // After Clear, the key at frame 0 is deleted unless the list's first pair is at frame 0, so
    // the keys end up exactly the list. The check reads only the front, so lists must be in frame
    // order.
    channel.Clear();
    for (const auto& k : keys)
        channel.SetValue(k.first, k.second);
    if (keys.empty() || keys.front().first != 0)
        channel.DeleteKey(0);
}

// Keys are read by index, each with the value at its own frame, so the result follows the
// channel's key order and compares directly with a case's after list.
Keys KeysOf(AnimVal& channel)
{
    Keys out;
    for (int i = 0; i < channel.CountKeys(); i++) {
        const int f = channel.GetKeyWhen(i);
        out.emplace_back(f, channel.GetValue(f));
    }
    return out;
}

class RescaleTest : public AnimTest {};

TEST_F(RescaleTest, KeysMoveInProportionAndCollisionsKeepTheLaterKey)
{
    // Each case starts a fresh channel from before, rescales frames from onto to, and expects
    // exactly after. A range whose start exceeds its end counts as empty.
    struct Case {
        const char* what;
        FrameRange from;
        FrameRange to;
        Keys before;
        Keys after;
    };
    // Inside the range a key f moves to s * (f - from.start + 1) + to.start - 1, rounded, with s
    // the new length over the old. Stretch: s = 20 / 10 = 2, so 5 goes to 10, 10 goes to 20, and
    // 15, after the range, moves by the 10 frames the range grew. Squeeze: s = 0.5, so 3 gives
    // 1.5, which rounds to 2, and 4 gives exactly 2; the later key, value 4, is kept. Frame 0
    // case: s = 0.5, so 1 gives -1 and 2 gives 0, both deleted, while 3 gives 1.
    const Case cases[] = {
        {"stretch 1..10 to 1..20",
         {1, 10},
         {1, 20},
         {{0, 0}, {1, 1}, {5, 5}, {10, 10}, {15, 15}},
         {{0, 0}, {2, 1}, {10, 5}, {20, 10}, {25, 15}}},
        {"squeeze 1..10 to 1..5: 3 and 4 land on 2, the 4 stays",
         {1, 10},
         {1, 5},
         {{0, 0}, {3, 3}, {4, 4}, {12, 12}},
         {{0, 0}, {2, 4}, {7, 12}}},
        {"the same length leaves the later keys",
         {1, 10},
         {1, 10},
         {{0, 0}, {4, 4}, {12, 12}},
         {{0, 0}, {4, 4}, {12, 12}}},
        {"keys landing on frame 0 or before are deleted, frame 0 stays",
         {1, 10},
         {0, 4},
         {{0, 7}, {1, 1}, {2, 2}, {3, 3}},
         {{0, 7}, {1, 3}}},
        {"a later key lands beyond the new range end",
         {5, 8},
         {5, 6},
         {{2, 2}, {8, 8}, {9, 9}},
         {{2, 2}, {6, 8}, {7, 9}}},
        {"keys before the range stay",
         {5, 8},
         {5, 16},
         {{0, 0}, {3, 3}, {5, 5}},
         {{0, 0}, {3, 3}, {7, 5}}}, // s = 3: 3 * 1 + 5 - 1
        {"an empty old range does nothing", {10, 1}, {1, 20}, {{0, 0}, {5, 5}}, {{0, 0}, {5, 5}}},
        {"an empty new range does nothing", {1, 10}, {5, 2}, {{0, 0}, {5, 5}}, {{0, 0}, {5, 5}}},
        // Other starts: every key moves once with its own value (in place,
        // the key from 1 would overwrite the one at 3 before it moved).
        {"other starts: a key landing on one waiting to move",
         {1, 4},
         {3, 6},
         {{1, 1}, {3, 3}, {9, 9}},
         {{3, 1}, {5, 3}, {9, 9}}},
        // Shrinking into a range after the old one: the keys it moves are
        // not met again by the pass over the later keys.
        {"other starts: shrinking into a range after the old one",
         {1, 10},
         {20, 24},
         {{0, 0}, {2, 2}, {10, 10}, {12, 12}},
         {{0, 0}, {20, 2}, {24, 10}, {26, 12}}},
    };
    // SCOPED_TRACE labels any failure with the case's text, since all cases share one loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimVal channel;
        SetKeys(channel, c.before);
        RescaleChannelKeys(&channel, c.from, c.to);
        EXPECT_EQ(KeysOf(channel), c.after);
    }
}

TEST_F(RescaleTest, NewFramesRoundHalfAwayFromZero)
{
    // s = 0.5: 0.5 * f gives halves for odd frames.
    const FrameRange from = {1, 10};
    // Here s = 5 / 10, so a frame f maps to 0.5 * f + 1 - 1.
    const FrameRange to = {1, 5};
    EXPECT_EQ(RescaledFrame(1, from, to), 1); // 0.5 -> 1
    EXPECT_EQ(RescaledFrame(3, from, to), 2); // 1.5 -> 2
    EXPECT_EQ(RescaledFrame(4, from, to), 2);
    // Frame 10 is the old range end and lands on the new end, 5. In the 0..4 case below the offset
    // becomes 0 - 1, so frame 1 gives 0.5 - 1 = -0.5.
    EXPECT_EQ(RescaledFrame(10, from, to), 5);
    // Below zero: -0.5 -> -1.
    EXPECT_EQ(RescaledFrame(1, from, FrameRange{0, 4}), -1);
    // Huge ranges do not overflow.
    EXPECT_EQ(RescaledFrame(1000000, FrameRange{1, 1000000}, FrameRange{1, 1000000}), 1000000);
}

// The key at 5 moves to 10 (s = 2) and must carry its step kind and both parameters. For the
// colour, s = 8 / 4 = 2 moves the key at 4 to 8, and each component must come out as stored.
TEST_F(RescaleTest, MovedKeysKeepInterpolationAndColoursPassThroughEightBits)
{
    AnimVal channel;
    SetKeys(channel, {{0, 0}, {5, 5}});
    channel.SetKeyInterp(5, Interp(INTERP_STEP, 0.25f, 0.75f));
    RescaleChannelKeys(&channel, FrameRange{1, 10}, FrameRange{1, 20});
    KeyInterp moved;
    channel.GetKeyInterp(10, moved);
    EXPECT_EQ(moved.kind, INTERP_STEP);
    EXPECT_FLOAT_EQ(moved.p1, 0.25f);
    EXPECT_FLOAT_EQ(moved.p2, 0.75f);

    AnimColor color;
    color.SetValue(4, rgb_color{10, 20, 30, 40});
    RescaleChannelKeys(&color, FrameRange{1, 4}, FrameRange{1, 8});
    EXPECT_FALSE(color.HasKey(4));
    ASSERT_TRUE(color.HasKey(8));
    const rgb_color c = color.GetValue(8).AsColorStruct();
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(c.a, 40);
}

// A document with a group layer (current) holding a child, both with
// translation and opacity keys.
class KeyDialogTest : public AnimTest {
protected:
    // Linear interpolation makes the alpha, keyed at frames 0 and 10, read 0.5 at the current
    // frame 5, the value the copy tests expect. Both layers get the same keys, so tests can tell a
    // change to the current layer from one that also reaches the child.
    void SetUp() override
    {
        AnimTest::SetUp();
        kwtest::EnsureInterfaceFonts();
        services.interpKind = INTERP_LINEAR;
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        group = static_cast<GroupLayer*>(TavuLayer::CreateLayer(kGroupLayer));
        doc->AddLayer(group);
        child = TavuLayer::CreateLayer(kGroupLayer);
        group->InsertLayer(child, nullptr, true);
        for (TavuLayer* layer : {static_cast<TavuLayer*>(group), child}) {
            SetKeys(layer->fAlpha, {{0, 0.0f}, {10, 1.0f}});
            layer->fTranslation.SetValue(10, KW_Vector3(1.0f, 2.0f, 3.0f));
        }
        doc->SetCurrentLayer(group);
        doc->SetCurrentFrame(5);
    }

    std::unique_ptr<TavuDoc> doc;
    GroupLayer* group = nullptr;
    TavuLayer* child = nullptr;
};

// The dialogs with their whole-document question answered by the test.
template <class D> class Answering : public D {
public:
    Answering(TavuDoc* doc, bool yes) : D(doc, nullptr), fYes(yes) {}
    int asked = 0;

protected:
    // Counts each time the dialog asks and returns the preset answer, so a test sees whether
    // validation asked and can let it go on or stop.
    bool ConfirmWholeDocument(const char*, const char*) override
    {
        asked++;
        return fYes;
    }

private:
    bool fYes;
};

TEST_F(KeyDialogTest, CopyOfTickedGroupsKeysTheInterpolatedValueWithOneUndoStep)
{
    // Owned through the KW_Dialog pointer, so the dialog is deleted when the test ends.
    auto* dialog = new Answering<CopyFrameDlog>(doc.get(), true);
    std::unique_ptr<KW_Dialog> owner(dialog);
    // Filling the fields proposes target frame 0. Only opacity is ticked, and with the
    // whole-document box unticked, validation must not ask.
    dialog->TransferValues(false);
    EXPECT_STREQ(dialog->TargetField()->Value(), "0");
    dialog->GroupBox(kOpacityGroup)->SetValue(true);
    dialog->TargetField()->SetValue(20);
    ASSERT_TRUE(dialog->OnValidate());
    EXPECT_EQ(dialog->asked, 0);
    dialog->TransferValues(true);

    ASSERT_TRUE(group->fAlpha.HasKey(20));
    EXPECT_FLOAT_EQ(group->fAlpha.GetValue(20), 0.5f); // interpolated at frame 5
    EXPECT_FALSE(group->fTranslation.HasKey(20));      // not ticked
    EXPECT_FALSE(child->fAlpha.HasKey(20));            // sub-layers untouched
    EXPECT_TRUE(doc->IsDirty());
    ASSERT_TRUE(doc->CanUndo());
    // After undo the layer is read through the document again rather than through the saved
    // pointer.
    doc->Undo();
    EXPECT_FALSE(doc->Layer(0)->fAlpha.HasKey(20));
}

TEST_F(KeyDialogTest, CopyToTheCurrentFrameAndToFrameZero)
{
    // Copying frame 5 onto itself turns the interpolated 0.5 into a real key. Copying 10 onto 0
    // overwrites the key at frame 0, raising it from 0 to 1.
    CopyChannelFrame(&group->fAlpha, 5, 5);
    ASSERT_TRUE(group->fAlpha.HasKey(5));
    EXPECT_FLOAT_EQ(group->fAlpha.GetValue(5), 0.5f);
    CopyChannelFrame(&group->fAlpha, 10, 0);
    EXPECT_FLOAT_EQ(group->fAlpha.GetValue(0), 1.0f);
}

TEST_F(KeyDialogTest, WholeDocumentCopyAsksReachesSubLayersAndCameraAndEmptiesUndo)
{
    doc->PrepUndo(group); // something to lose
    doc->fCameraZoom.SetValue(10, 3.0f);
    // This dialog answers no: with the whole-document box ticked, validation asks once and stops.
    // The posted message greys the group boxes, as a whole-document copy takes every group.
    auto* dialog = new Answering<CopyFrameDlog>(doc.get(), false);
    std::unique_ptr<KW_Dialog> owner(dialog);
    dialog->TransferValues(false);
    dialog->WholeDocumentBox()->SetValue(true);
    dialog->PostMessage(CopyFrameDlog::kMsgWholeDocument);
    EXPECT_FALSE(dialog->GroupBox(kOpacityGroup)->IsEnabled());
    dialog->TargetField()->SetValue(30);
    EXPECT_FALSE(dialog->OnValidate()); // "No"
    EXPECT_EQ(dialog->asked, 1);

    // This dialog answers yes, and the copy reaches the child, every listed layer channel and all
    // four camera channels. The zoom takes its interpolated value at frame 5, since its key is at
    // 10. The undo step prepared at the start is gone.
    auto* yes = new Answering<CopyFrameDlog>(doc.get(), true);
    std::unique_ptr<KW_Dialog> yesOwner(yes);
    yes->TransferValues(false);
    yes->WholeDocumentBox()->SetValue(true);
    yes->TargetField()->SetValue(30);
    ASSERT_TRUE(yes->OnValidate());
    yes->TransferValues(true);
    for (TavuLayer* layer : {static_cast<TavuLayer*>(group), child}) {
        EXPECT_TRUE(layer->fAlpha.HasKey(30));
        EXPECT_TRUE(layer->fTranslation.HasKey(30));
        EXPECT_TRUE(layer->fVisibility.HasKey(30));
    }
    EXPECT_TRUE(doc->fCameraZoom.HasKey(30));
    EXPECT_FLOAT_EQ(doc->fCameraZoom.GetValue(30), doc->fCameraZoom.GetValue(5));
    EXPECT_TRUE(doc->fCameraTrack.HasKey(30));
    EXPECT_TRUE(doc->fCameraRoll.HasKey(30));
    EXPECT_TRUE(doc->fCameraPanTilt.HasKey(30));
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(KeyDialogTest, CopyTargetOutsideTheFrameRangeIsRefused)
{
    auto* dialog = new Answering<CopyFrameDlog>(doc.get(), true);
    std::unique_ptr<KW_Dialog> owner(dialog);
    dialog->TransferValues(false);
    // A negative target fails validation, and the field is set back to 0.
    dialog->TargetField()->SetValue("-3");
    EXPECT_FALSE(dialog->OnValidate());
    EXPECT_STREQ(dialog->TargetField()->Value(), "0");
}

TEST_F(KeyDialogTest, SelectionGroupsTakePartOnlyAloneAndNeverForTheWholeDocument)
{
    TavuLayer* vector = TavuLayer::CreateLayer(kVectorLayer);
    doc->AddLayer(vector);
    doc->SetCurrentLayer(vector);
    auto* dialog = new Answering<ScaleKeysDlog>(doc.get(), true);
    std::unique_ptr<KW_Dialog> owner(dialog);
    // Group 1 is checked to follow the selection before the test relies on that.
    const int pointMotion = 0;
    const int selectedPointMotion = 1;
    ChannelGroupInfo info;
    vector->DescribeChannelGroup(selectedPointMotion, &info);
    ASSERT_TRUE(info.followsSelection);
    info.channelCount = 1; // as with one point selected

    // Ticked alone, the selection group takes part; once group 0 is ticked too, it does not, with
    // either last argument. With no sub-channels and no selection to follow, it still stays out
    // under true.
    dialog->GroupBox(selectedPointMotion)->SetValue(true);
    EXPECT_TRUE(dialog->GroupTakesPart(selectedPointMotion, info, false));
    dialog->GroupBox(pointMotion)->SetValue(true);
    EXPECT_FALSE(dialog->GroupTakesPart(selectedPointMotion, info, false));
    EXPECT_FALSE(dialog->GroupTakesPart(selectedPointMotion, info, true));
    info.followsSelection = false;
    info.channelCount = 0;
    EXPECT_FALSE(dialog->GroupTakesPart(selectedPointMotion, info, true)); // no sub-channels
}

TEST_F(KeyDialogTest, RescaleProposesTheLayersRangeAndChecksTheFields)
{
    auto* dialog = new Answering<ScaleKeysDlog>(doc.get(), true);
    std::unique_ptr<KW_Dialog> owner(dialog);
    doc->fCameraZoom.SetValue(40, 2.0f);
    dialog->TransferValues(false);
    // The new range starts out equal to the proposed one.
    EXPECT_STREQ(dialog->StartField()->Value(), "1");
    EXPECT_STREQ(dialog->NewStartField()->Value(), "1");
    EXPECT_STREQ(dialog->EndField()->Value(), "10"); // the layer's last key
    EXPECT_STREQ(dialog->NewEndField()->Value(), "10");

    // Ticking whole document widens the end to the latest key anywhere and greys the group boxes;
    // unticking it enables them again.
    dialog->WholeDocumentBox()->SetValue(true);
    dialog->PostMessage(ScaleKeysDlog::kMsgWholeDocument);
    EXPECT_STREQ(dialog->EndField()->Value(), "40"); // the camera's key counts
    EXPECT_FALSE(dialog->GroupBox(kTranslationGroup)->IsEnabled());
    dialog->WholeDocumentBox()->SetValue(false);
    dialog->PostMessage(ScaleKeysDlog::kMsgWholeDocument);
    EXPECT_TRUE(dialog->GroupBox(kTranslationGroup)->IsEnabled());

    struct Case {
        const char* start;
        const char* end;
        const char* newStart;
        const char* newEnd;
        bool valid;
        const char* startAfter;
        const char* endAfter;
        const char* newEndAfter;
    };
    // Each failing case returns false and corrects a field: a start after the last key is pulled
    // back to 10, start 0 is raised to 1, a one-frame range 3..3 gets end 4, and a one-frame new
    // range 7..7 gets new end 8.
    const Case cases[] = {
        {"1", "10", "1", "20", true, "1", "10", "20"},
        {"11", "20", "1", "20", false, "10", "20", "20"}, // start after the last key
        {"0", "10", "1", "20", false, "1", "10", "20"},
        {"3", "3", "1", "20", false, "3", "4", "20"}, // a range of one frame
        {"1", "10", "7", "7", false, "1", "10", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end + " -> " + c.newStart + ".." + c.newEnd);
        // One dialog runs every case, so each case sets all four fields before validating.
        dialog->StartField()->SetValue(c.start);
        dialog->EndField()->SetValue(c.end);
        dialog->NewStartField()->SetValue(c.newStart);
        dialog->NewEndField()->SetValue(c.newEnd);
        EXPECT_EQ(dialog->OnValidate(), c.valid);
        EXPECT_STREQ(dialog->StartField()->Value(), c.startAfter);
        EXPECT_STREQ(dialog->EndField()->Value(), c.endAfter);
        EXPECT_STREQ(dialog->NewEndField()->Value(), c.newEndAfter);
    }
    // With whole document unticked again, no case asked.
    EXPECT_EQ(dialog->asked, 0);
}

TEST_F(KeyDialogTest, LayerRescaleMovesTickedGroupsWithOneUndoStep)
{
    auto* dialog = new Answering<ScaleKeysDlog>(doc.get(), true);
    std::unique_ptr<KW_Dialog> owner(dialog);
    dialog->TransferValues(false);
    // Only opacity is ticked. New end 20 doubles the range 1..10, so the alpha key at 10 goes to
    // 20, while translation and the child keep theirs; one undo step restores the old keys.
    dialog->GroupBox(kOpacityGroup)->SetValue(true);
    dialog->NewEndField()->SetValue("20");
    ASSERT_TRUE(dialog->OnValidate());
    dialog->TransferValues(true);
    EXPECT_TRUE(group->fAlpha.HasKey(20));
    EXPECT_FALSE(group->fAlpha.HasKey(10));
    EXPECT_TRUE(group->fTranslation.HasKey(10)); // not ticked
    EXPECT_TRUE(child->fAlpha.HasKey(10));       // sub-layers untouched
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_TRUE(doc->Layer(0)->fAlpha.HasKey(10));
    EXPECT_FALSE(doc->Layer(0)->fAlpha.HasKey(20));
}

TEST_F(KeyDialogTest, WholeDocumentRescaleMovesSubLayersAndCameraAndEmptiesUndo)
{
    doc->PrepUndo(group);
    doc->fCameraZoom.SetValue(10, 3.0f);
    auto* dialog = new Answering<ScaleKeysDlog>(doc.get(), true);
    std::unique_ptr<KW_Dialog> owner(dialog);
    dialog->TransferValues(false);
    // The whole-document run asks once and moves every group in both layers, along with the camera
    // zoom key from 10 to 20. It also drops the undo step prepared at the start.
    dialog->WholeDocumentBox()->SetValue(true);
    dialog->PostMessage(ScaleKeysDlog::kMsgWholeDocument);
    dialog->NewEndField()->SetValue("20");
    ASSERT_TRUE(dialog->OnValidate());
    EXPECT_EQ(dialog->asked, 1);
    dialog->TransferValues(true);
    for (TavuLayer* layer : {static_cast<TavuLayer*>(group), child}) {
        EXPECT_TRUE(layer->fAlpha.HasKey(20));
        EXPECT_TRUE(layer->fTranslation.HasKey(20));
        EXPECT_FALSE(layer->fTranslation.HasKey(10));
    }
    EXPECT_TRUE(doc->fCameraZoom.HasKey(20));
    EXPECT_FALSE(doc->fCameraZoom.HasKey(10));
    EXPECT_FALSE(doc->CanUndo());
}

} // namespace
