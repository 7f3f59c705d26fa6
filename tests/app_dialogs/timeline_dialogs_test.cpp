// The timeline's modal dialogs on an X display, run through the view's
// commands: Noisy... and Cycle... (what they show, OK applying to the
// selected keys as one undo step, Cancel changing nothing, the checks of
// their fields) and Timeline Settings (the default interpolation and the
// shown channel groups).
#include <cmath>
#include <string>
#include <vector>

#include "app/dialogs/hidechannelsdlog.h"
#include "app/dialogs/timelinedialogs.h"
#include "lib_tavu/animval.h"
#include "tests/app/timeline_test_support.h"
#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_textfield.h"

using dialog_test::Click;
using dialog_test::DialogOf;
using dialog_test::ModalScript;
using namespace timeline_test;

namespace {

// This is the channel id that RowOf and the settings test look up. In the settings test, it is the
// only group left shown.
const int kRotationZ = 10002;

// The pictures among the view's descendants, in the order of the tree.
void CollectPictures(KW_View* view, std::vector<KW_StaticPicture*>* out)
{
    // The search is depth-first: each picture is added before any pictures among its own children.
    for (int i = 0; i < view->CountChildren(); i++) {
        KW_View* child = view->ChildAt(i);
        if (auto* picture = dynamic_cast<KW_StaticPicture*>(child))
            out->push_back(picture);
        CollectPictures(child, out);
    }
}

// This is the entry point for the dialog itself, which is cast to KW_Layer by the tooltip test.
void CollectPictures(KW_Layer* layer, std::vector<KW_StaticPicture*>* out)
{
    for (int i = 0; i < layer->CountViews(); i++) {
        if (auto* picture = dynamic_cast<KW_StaticPicture*>(layer->ViewAt(i)))
            out->push_back(picture);
        CollectPictures(layer->ViewAt(i), out);
    }
}

class TimelineDialogsTest : public TimelineTest {
protected:
    void SetUp() override
    {
        // Without a display, SetUp returns before saving anything and leaves view unset.
        if (!kwtest::EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        // The display lock is held for the whole test and released last in TearDown, after the
        // timeline's own tear-down.
        displayLock = std::make_unique<kwtest::DisplayLock>();
        TimelineTest::SetUp();
        // The settings dialog writes these globals, so they are saved here and restored in
        // TearDown.
        savedShown.assign(gChannelShown, gChannelShown + kChannelIdCount);
        savedInterp = gPrefs.DefaultInterp;
    }
    void TearDown() override
    {
        // This guard keeps a skipped test from overwriting gPrefs.DefaultInterp with savedInterp's
        // member default.
        if (view != nullptr) {
            std::copy(savedShown.begin(), savedShown.end(), gChannelShown);
            gPrefs.DefaultInterp = savedInterp;
            TimelineTest::TearDown();
        }
        displayLock.reset();
    }
    // Z rotation keys at the frames, the view attached, those keys
    // selected; returns the row.
    int SelectedRotationKeys(const std::vector<int>& frames)
    {
        UseLayer();
        for (int f : frames)
            layer->fRotationZ.SetValue(f, 1.0f);
        // The keys are added before Attach, so the view builds its rows with them. Select comes
        // after, because the row index comes from the view.
        Attach();
        const int row = RowOf(kRotationZ);
        Select(row, frames);
        return row;
    }
    void SetNoisy(int frame, float p1, float p2)
    {
        layer->fRotationZ.SetKeyInterp(frame, INTERP_NOISY, p1, p2);
    }
    KeyInterp InterpAt(int frame)
    {
        KeyInterp interp;
        layer->fRotationZ.GetKeyInterp(frame, interp);
        return interp;
    }
    void Send(int what)
    {
        KW_Message message(what);
        // The command is dispatched directly, so the dialog's whole modal run happens inside this
        // call.
        view->DispatchMessage(&message);
    }

    std::unique_ptr<kwtest::DisplayLock> displayLock;
    std::vector<bool> savedShown;
    int savedInterp = INTERP_SMOOTH;
};

TEST_F(TimelineDialogsTest, NoisyShowsTheAverageAndOkWritesItAsOneStep)
{
    SelectedRotationKeys({10, 20});
    SetNoisy(10, 0.2f, 0.5f);
    SetNoisy(20, 0.4f, 0.25f);
    std::string amplitude, scale;
    ModalScript script({[&](KW_Wnd* w) {
        auto* d = DialogOf<NoiseDlog>(w);
        amplitude = d->AmplitudeField()->Value();
        scale = d->ScaleField()->Value();
        w->KeyDown(KEY_RETURN, 0);
    }});
    Send(MSG_TL_NOISY);
    EXPECT_TRUE(script.Done());
    // The amplitude is the mean p1: (0.2 + 0.4) / 2 = 0.30. The scale is the reciprocal of the
    // mean p2: 1 / ((0.5 + 0.25) / 2) = 1 / 0.375 = 2.6667.
    EXPECT_EQ(amplitude, "0.30");
    EXPECT_EQ(scale, "2.6667");
    for (int f : {10, 20}) {
        EXPECT_EQ(InterpAt(f).kind, INTERP_NOISY);
        EXPECT_NEAR(InterpAt(f).p1, 0.3f, 1e-5f);
        EXPECT_NEAR(InterpAt(f).p2, 0.375f, 1e-4f);
    }
    // One Undo restores both keys and leaves nothing more to undo, so OK made a single undo step.
    doc->Undo();
    EXPECT_FLOAT_EQ(InterpAt(10).p1, 0.2f);
    EXPECT_FLOAT_EQ(InterpAt(20).p2, 0.25f);
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineDialogsTest, NoisyOnOtherKeysOpensWithTheDefaultsAndCancelKeepsThem)
{
    SelectedRotationKeys({10});
    std::string amplitude, scale;
    ModalScript script({[&](KW_Wnd* w) {
        auto* d = DialogOf<NoiseDlog>(w);
        amplitude = d->AmplitudeField()->Value();
        scale = d->ScaleField()->Value();
        d->AmplitudeField()->SetValue("5");
        w->KeyDown(KEY_ESCAPE, 0);
    }});
    Send(MSG_TL_NOISY);
    EXPECT_TRUE(script.Done());
    // A key that isn't noisy opens the dialog with these default values.
    EXPECT_EQ(amplitude, "0.10");
    EXPECT_EQ(scale, "2");
    EXPECT_EQ(InterpAt(10).kind, INTERP_SMOOTH);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(TimelineDialogsTest, ANoiseScaleOfZeroIsHeldAtItsSmallestValue)
{
    SelectedRotationKeys({10});
    std::string held;
    ModalScript script({
        [&](KW_Wnd* w) {
            DialogOf<NoiseDlog>(w)->ScaleField()->SetValue("0");
            // A scale of 0 is refused. The field is raised to its smallest value, and the second
            // step then accepts that.
            w->KeyDown(KEY_RETURN, 0); // refused: the field shows the bound
        },
        [&](KW_Wnd* w) {
            held = DialogOf<NoiseDlog>(w)->ScaleField()->Value();
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    Send(MSG_TL_NOISY);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(held, "0.0001");
    EXPECT_EQ(InterpAt(10).kind, INTERP_NOISY);
    EXPECT_TRUE(std::isfinite(InterpAt(10).p2));
    // p2 is the reciprocal of the scale: 1 / 0.0001 = 10000, which stays finite.
    EXPECT_NEAR(InterpAt(10).p2, 10000.0f, 1.0f);
}

TEST_F(TimelineDialogsTest, CycleOpensAbsoluteAndCorrectsARelativeZero)
{
    SelectedRotationKeys({10, 20});
    bool absolute = false;
    std::string value, corrected;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<CycleDlog>(w);
            absolute = d->AbsoluteButton()->Value() && !d->RelativeButton()->Value();
            value = d->ValueField()->Value();
            Click(w, d->RelativeButton());
            d->ValueField()->SetValue("0");
            // In relative mode 0 is refused and the field is set to 1.
            w->KeyDown(KEY_RETURN, 0); // refused and set to 1
        },
        [&](KW_Wnd* w) {
            corrected = DialogOf<CycleDlog>(w)->ValueField()->Value();
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    Send(MSG_TL_CYCLE);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(absolute);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(corrected, "1");
    for (int f : {10, 20}) {
        EXPECT_EQ(InterpAt(f).kind, INTERP_CYCLE);
        // In relative mode the value goes to p1 and p2 is -1. The absolute test below stores the
        // opposite: p1 is -1 and p2 is the target frame.
        EXPECT_FLOAT_EQ(InterpAt(f).p1, 1.0f);
        EXPECT_FLOAT_EQ(InterpAt(f).p2, -1.0f);
    }
    doc->Undo();
    EXPECT_EQ(InterpAt(20).kind, INTERP_SMOOTH);
}

TEST_F(TimelineDialogsTest, CycleAbsoluteWritesTheTargetFrameAndCancelNothing)
{
    SelectedRotationKeys({20});
    ModalScript script({
        [&](KW_Wnd* w) {
            DialogOf<CycleDlog>(w)->ValueField()->SetValue("4");
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    Send(MSG_TL_CYCLE);
    EXPECT_TRUE(script.Done());
    EXPECT_FLOAT_EQ(InterpAt(20).p1, -1.0f);
    EXPECT_FLOAT_EQ(InterpAt(20).p2, 4.0f);
    // The cell of the changed key carries the CELL_CYCLE flag.
    EXPECT_TRUE(view->CellFlags(RowOf(kRotationZ), 20) & CELL_CYCLE);

    Select(RowOf(kRotationZ), {20});
    ModalScript cancel({[&](KW_Wnd* w) { w->KeyDown(KEY_ESCAPE, 0); }});
    Send(MSG_TL_CYCLE);
    EXPECT_TRUE(cancel.Done());
    // The cancelled run leaves the earlier target frame of 4 in place.
    EXPECT_FLOAT_EQ(InterpAt(20).p2, 4.0f);
}

TEST_F(TimelineDialogsTest, SettingsShowSmoothForCycleAndStoreIt)
{
    UseLayer();
    Attach();
    // A cycle default is shown as Smooth, and OK stores Smooth.
    gPrefs.DefaultInterp = INTERP_CYCLE;
    std::string ticked;
    ModalScript script({[&](KW_Wnd* w) {
        auto* d = DialogOf<HideChannelsDlog>(w);
        ticked = d->InterpolationPopup()->Menu()->FirstCheckedLabel();
        w->KeyDown(KEY_RETURN, 0);
    }});
    Send(MSG_TL_SETTINGS);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(ticked, "Smooth");
    EXPECT_EQ(gPrefs.DefaultInterp, INTERP_SMOOTH);
}

TEST_F(TimelineDialogsTest, SettingsPickTheInterpolationAndTheShownGroups)
{
    UseLayer();
    Attach();
    gPrefs.DefaultInterp = INTERP_SMOOTH;
    const int groups = layer->CountChannelGroups();
    // This last entry doesn't belong to any of the layer's groups. It is checked at the end to be
    // untouched.
    const bool outsideBefore = gChannelShown[kChannelIdCount - 1];
    std::vector<bool> before;
    for (int i = 0; i < groups; i++)
        before.push_back(ChannelIdShown(view->Row(i).id));
    int boxes = 0;
    std::vector<bool> shown;
    ModalScript script({[&](KW_Wnd* w) {
        auto* d = DialogOf<HideChannelsDlog>(w);
        // Group boxes are counted until GroupBox returns null. The count must equal the layer's
        // group count.
        while (d->GroupBox(boxes) != nullptr)
            boxes++;
        for (int i = 0; i < boxes; i++)
            shown.push_back(d->GroupBox(i)->Value());
        KW_Message none(MSG_CHANNELS_NONE);
        // None unchecks every group; the click below turns one back on.
        d->DispatchMessage(&none);
        Click(w, d->GroupBox(2)); // Z rotation back on
        KW_Message step(MSG_INTERP_STEP);
        d->InterpolationPopup()->DispatchMessage(&step);
        w->KeyDown(KEY_RETURN, 0);
    }});
    Send(MSG_TL_SETTINGS);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(boxes, groups);
    EXPECT_EQ(shown, before);
    EXPECT_EQ(gPrefs.DefaultInterp, INTERP_STEP);
    for (int i = 0; i < groups; i++)
        EXPECT_EQ(ChannelIdShown(view->Row(i).id), view->Row(i).id == kRotationZ) << i;
    EXPECT_EQ(gChannelShown[kChannelIdCount - 1], outsideBefore); // not the layer's: untouched

    // All, then Cancel: nothing changes.
    ModalScript cancel({[&](KW_Wnd* w) {
        KW_Message all(MSG_CHANNELS_ALL);
        DialogOf<HideChannelsDlog>(w)->DispatchMessage(&all);
        w->KeyDown(KEY_ESCAPE, 0);
    }});
    Send(MSG_TL_SETTINGS);
    EXPECT_TRUE(cancel.Done());
    // The group hidden by the first run stays hidden, because Cancel discards the All.
    EXPECT_FALSE(ChannelIdShown(10000));
    EXPECT_EQ(gPrefs.DefaultInterp, INTERP_STEP);
}

// Each channel group of the layer shows its picture beside its box, on the
// screen, and resting the pointer on the picture names the group.
TEST_F(TimelineDialogsTest, SettingsShowEachGroupsPictureWithItsNameAsToolTip)
{
    UseLayer(kVectorLayer);
    Attach();
    std::vector<std::string> names, tips;
    for (int i = 0; i < view->RowCount(); i++)
        names.push_back(view->Row(i).name.Text());
    std::vector<const KW_BitmapInfo*> icons;
    std::vector<int> mismatches;
    std::vector<ModalScript::Step> steps(10, [](KW_Wnd*) {}); // the window shows itself meanwhile
    steps.push_back([&](KW_Wnd* w) {
        std::vector<KW_StaticPicture*> pictures;
        CollectPictures(static_cast<KW_Layer*>(DialogOf<HideChannelsDlog>(w)), &pictures);
        // The window is brought to the front so the screen pixels read by PictureMismatches belong
        // to the dialog.
        kwtest::BringToFront(w);
        const KW_Point origin = kwtest::ScreenOrigin(w);
        for (KW_StaticPicture* picture : pictures) {
            const KW_Rect b = picture->Bounds();
            KW_Point at(b.left, b.top);
            // Each picture's top-left is converted to window coordinates and then offset by the
            // window's screen origin.
            picture->ConvertToWindow(at);
            icons.push_back(picture->Picture());
            mismatches.push_back(
                PictureMismatches(picture->Picture(), origin.x + at.x, origin.y + at.y, nullptr));
            KW_Point middle(at.x + b.Width() / 2, at.y + b.Height() / 2);
            // The pointer is moved to the middle of the picture to bring up its tooltip. A null
            // tooltip text is recorded as an empty string.
            w->DispatchMouseMoved(middle, 0, nullptr);
            tips.push_back(picture->ToolTip().Text() != nullptr ? picture->ToolTip().Text() : "");
        }
        w->KeyDown(KEY_ESCAPE, 0);
    });
    ModalScript script(steps);
    Send(MSG_TL_SETTINGS);
    EXPECT_TRUE(script.Done());
    // One picture per row, in row order, each with the row's icon drawn exactly on screen.
    ASSERT_EQ(icons.size(), names.size());
    EXPECT_EQ(tips, names);
    for (size_t i = 0; i < icons.size(); i++) {
        EXPECT_EQ(icons[i], view->Row(static_cast<int>(i)).icon) << names[i];
        EXPECT_EQ(mismatches[i], 0) << names[i];
    }
}

} // namespace
