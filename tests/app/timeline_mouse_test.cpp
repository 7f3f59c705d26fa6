// The timeline's controls and mouse without a window: the typed time, the
// wheel, clicks and drags on keys (selection, one undo step per drag, none
// for a click), cycle-target drags, the Keyframes menu's items and
// commands, the on/off bars, the ruler's loop and play range, the onion
// strip, band selection and the icon column.
#include <vector>

#include "app/dialogs/timelinedialogs.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "tests/app/timeline_test_support.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_menu.h"
#include "ui/kw_textfield.h"

using namespace timeline_test;

namespace {

const int kTranslation = 10000;
const int kRotationZ = 10002;
const int kVisibility = 10008;

class TimelineMouseTest : public TimelineTest {
protected:
    // Z rotation keys at the frames, the view attached; returns the row.
    int RotationKeys(const std::vector<int>& frames)
    {
        UseLayer();
        for (int f : frames)
            layer->fRotationZ.SetValue(f, f / 10.0f);
        Attach();
        return RowOf(kRotationZ);
    }
    // The middle of a row's slot, view coordinates.
    int RowY(int row) const
    {
        const KW_Rect keys = view->KeyRowsRect();
        for (int y = keys.top; y <= keys.bottom; y++) {
            if (view->RowAtY(KW_Point(0, y)) == row)
                return y + TimelineView::kSlotHeight / 2;
        }
        ADD_FAILURE() << "row " << row << " not shown";
        return 0;
    }
    KW_Point Cell(int row, int frame) const { return KW_Point(view->FrameX(frame), RowY(row)); }
    KW_Point Ruler(int frame) const { return KW_Point(view->FrameX(frame), view->RulerRect().top + 2); }
    KW_Point Onion(int frame) const { return KW_Point(view->FrameX(frame), view->OnionStripRect().top + 2); }

    void Down(KW_Point p, int button = 1, int modifiers = 0)
    {
        view->DispatchMouseDown(p, button, modifiers, nullptr);
    }
    void Move(KW_Point p, int modifiers = 0) { view->DispatchMouseMoved(p, modifiers, nullptr); }
    void Up(KW_Point p, int button = 1, int modifiers = 0)
    {
        view->DispatchMouseUp(p, button, modifiers, nullptr);
    }
    void Click(KW_Point p, int button = 1, int modifiers = 0)
    {
        Down(p, button, modifiers);
        Up(p, button, modifiers);
    }
    void Send(int what)
    {
        KW_Message message(what);
        view->DispatchMessage(&message);
    }
    bool Selected(int row, int frame) const { return (view->CellFlags(row, frame) & CELL_SELECTED) != 0; }
};

TEST(TimelineTypedTime, SmpteTextsGiveFrames)
{
    struct Case {
        const char* text;
        int frame;
    };
    const Case cases[] = {
        {"1:2", 26},         // seconds and frames
        {"1:0:0:0", 86400},  // one hour
        {"1:0:3", 1443},     // minutes, seconds, frames
        {"00:00:02:05", 53}, // the field's own format
        {"12", 12},          // frames only
        {"no digits", 7},    // unreadable: the current frame
        {"1:-3", 7},         // negative frames: the current frame
        {"200000", 100000},  // clamped
        {"-1:0", 7},         // a negative time: the current frame
        {"", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimelineView::TypedFrame(c.text, 24.0f, 7), c.frame) << c.text;
}

TEST_F(TimelineMouseTest, TheTimeFieldMovesTheDocument)
{
    UseLayer();
    Attach();
    doc->SetFps(24.0f);
    view->TimeField()->SetValue("200000");
    Send(MSG_TL_TIME_FIELD);
    EXPECT_EQ(doc->CurrentFrame(), 100000);
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_FRAME_CHANGED, MSG_TL_REPAINT}));

    gPrefs.SMPTE = true;
    view->TimeField()->SetValue("1:2");
    Send(MSG_TL_TIME_FIELD);
    EXPECT_EQ(doc->CurrentFrame(), 26);
    view->TimeField()->SetValue("::");
    Send(MSG_TL_TIME_FIELD);
    EXPECT_EQ(doc->CurrentFrame(), 26);
    gPrefs.SMPTE = false;
}

TEST_F(TimelineMouseTest, TheWheelStepsFramesAndStopsAtZero)
{
    UseLayer();
    Attach();
    view->DispatchMouseWheel(1.0f, Ruler(3), 0, nullptr);
    EXPECT_EQ(doc->CurrentFrame(), 0);
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_STOP_PLAYBACK}));

    pane.codes.clear();
    view->DispatchMouseWheel(-1.0f, Ruler(3), 0, nullptr);
    EXPECT_EQ(doc->CurrentFrame(), 1);
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_STOP_PLAYBACK, MSG_TL_FRAME_CHANGED, MSG_TL_REPAINT}));

    pane.codes.clear();
    view->DispatchMouseWheel(-1.0f, Ruler(3), 0, nullptr);
    EXPECT_EQ(doc->CurrentFrame(), 2);
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_STOP_PLAYBACK, MSG_TL_FRAME_CHANGED}));

    pane.codes.clear();
    view->DispatchMouseWheel(0.0f, Ruler(3), 0, nullptr);
    EXPECT_TRUE(pane.codes.empty());
}

TEST_F(TimelineMouseTest, ClicksSelectKeysAndShiftTogglesThem)
{
    const int row = RotationKeys({10, 20});
    Click(Cell(row, 10));
    EXPECT_TRUE(Selected(row, 10));
    Click(Cell(row, 20));
    EXPECT_FALSE(Selected(row, 10)); // a plain click starts a new selection
    EXPECT_TRUE(Selected(row, 20));
    Click(Cell(row, 10), 1, MOD_SHIFT);
    EXPECT_TRUE(Selected(row, 10));
    EXPECT_TRUE(Selected(row, 20));
    // A plain click on a selected key keeps the whole selection (to drag it).
    Click(Cell(row, 20));
    EXPECT_TRUE(Selected(row, 10));
    Click(Cell(row, 20), 1, MOD_SHIFT);
    EXPECT_FALSE(Selected(row, 20));
    // A click without movement changed nothing in the document.
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineMouseTest, DraggingKeysIsOneUndoStep)
{
    const int row = RotationKeys({10, 20});
    Select(row, {10, 20});
    Down(Cell(row, 10));
    EXPECT_TRUE(view->IsDraggingKeys());
    EXPECT_TRUE(view->UndoPending());
    Move(Cell(row, 12));
    EXPECT_FALSE(view->UndoPending());
    Move(Cell(row, 15));
    Up(Cell(row, 15));
    EXPECT_FALSE(view->IsDraggingKeys());
    EXPECT_EQ(Keys(layer->fRotationZ), std::vector<int>({0, 15, 25}));
    EXPECT_TRUE(Selected(row, 15)); // the selection stays
    EXPECT_TRUE(Selected(row, 25));
    EXPECT_EQ(pane.codes.back(), MSG_TL_REPAINT);
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_EQ(Keys(layer->fRotationZ), std::vector<int>({0, 10, 20}));
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineMouseTest, ControlDragsCycleTargets)
{
    const int row = RotationKeys({10, 20});
    KeyInterp interp;
    layer->fRotationZ.GetKeyInterp(20, interp);
    interp.kind = INTERP_CYCLE;
    interp.p1 = -1.0f;
    interp.p2 = 10.0f; // back to frame 10
    layer->fRotationZ.SetKeyInterp(20, interp);
    view->RebuildRows(false);

    Down(Cell(row, 20), 1, MOD_CONTROL);
    EXPECT_TRUE(view->IsDraggingCycleTargets());
    EXPECT_FALSE(view->IsDraggingKeys());
    EXPECT_TRUE(Selected(row, 20));
    EXPECT_TRUE(doc->CanUndo());
    Move(Cell(row, 18), MOD_CONTROL);
    Up(Cell(row, 18), 1, MOD_CONTROL);
    EXPECT_FALSE(view->IsDraggingCycleTargets());
    layer->fRotationZ.GetKeyInterp(20, interp);
    EXPECT_FLOAT_EQ(interp.p2, 8.0f);
    EXPECT_EQ(Keys(layer->fRotationZ), std::vector<int>({0, 10, 20})); // the key stays
}

TEST_F(TimelineMouseTest, TheKeyframesMenuOffersWhatTheCellTakes)
{
    UseLayer();
    layer->fVisibility.SetValue(10, false);
    layer->fRotationZ.SetValue(10, 1.0f);
    KeyInterp interp;
    layer->fRotationZ.GetKeyInterp(10, interp);
    interp.kind = INTERP_LINEAR;
    layer->fRotationZ.SetKeyInterp(10, interp);
    Attach();
    KW_Menu* menu = view->KeyframesMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->CountItems(), 10);
    EXPECT_STREQ(menu->ItemLabelAt(0), "Add Keyframe");
    EXPECT_STREQ(menu->ItemLabelAt(1), "");
    EXPECT_STREQ(menu->ItemLabelAt(9), "Cycle...");
    const int interpItems[] = {MSG_TL_SMOOTH,   MSG_TL_LINEAR, MSG_TL_EASE,  MSG_TL_EASE_IN,
                               MSG_TL_EASE_OUT, MSG_TL_STEP,   MSG_TL_NOISY, MSG_TL_CYCLE};

    // A key of a single boolean channel: Step and Cycle only.
    const int visibility = RowOf(kVisibility);
    Click(Cell(visibility, 10), 2);
    EXPECT_EQ(view->MenuRow(), visibility);
    EXPECT_EQ(view->MenuFrame(), 10);
    for (int what : interpItems)
        EXPECT_EQ(menu->IsEnabled(what), what == MSG_TL_STEP || what == MSG_TL_CYCLE) << what;
    EXPECT_TRUE(menu->IsEnabled(MSG_TL_ADD_KEY));

    // A linear value key: everything, Linear ticked.
    const int rotation = RowOf(kRotationZ);
    Click(Cell(rotation, 10), 2);
    for (int what : interpItems)
        EXPECT_TRUE(menu->IsEnabled(what)) << what;
    EXPECT_TRUE(menu->IsChecked(MSG_TL_LINEAR));
    EXPECT_EQ(menu->FirstCheckedMsg(), MSG_TL_LINEAR);
    Send(MSG_TL_EASE_IN);
    EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(10), kInterpEaseIn);

    // An empty cell: only "Add Keyframe", which keys every sub-channel.
    const int translation = RowOf(kTranslation);
    Click(Cell(translation, 30), 2);
    for (int what : interpItems)
        EXPECT_FALSE(menu->IsEnabled(what)) << what;
    EXPECT_FALSE(menu->IsChecked(MSG_TL_LINEAR));
    Send(MSG_TL_ADD_KEY);
    EXPECT_TRUE(layer->fTranslation.HasKey(30));
    EXPECT_TRUE(view->CellFlags(translation, 30) & CELL_KEY);
}

// The menu ticks the interpolation of the key under the pointer as it is
// when the menu opens: after a command changed it, and in a row of several
// channels of which only some have a key there (the point motion row, one
// channel per point: the others have no key to compare).
TEST_F(TimelineMouseTest, TheKeyframesMenuTicksTheKeyAsItNowIs)
{
    UseLayer(kVectorLayer);
    T_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    mesh->AddLonePoint(KW_Vector2(0, 0), 0);
    mesh->AppendPoint(KW_Vector2(1, 0), 0);
    mesh->AppendPoint(KW_Vector2(1, 1), 0);
    AnimVec2& moved = mesh->GetPoint(1)->fAnimPos;
    moved.SetValue(10, KW_Vector2(1, 0.5f));
    moved.SetValue(20, KW_Vector2(1, 0.7f));
    mesh->GetPoint(2)->fAnimPos.SetValue(20, KW_Vector2(1, 1.5f));
    KeyInterp interp;
    moved.GetKeyInterp(20, interp);
    interp.kind = INTERP_LINEAR;
    moved.SetKeyInterp(20, interp);
    mesh->GetPoint(2)->fAnimPos.SetKeyInterp(20, interp);
    ASSERT_EQ(moved.GetKeyInterpType(10), INTERP_SMOOTH);
    Attach();
    const int row = RowOf(10020);
    ASSERT_GE(row, 0);
    ASSERT_EQ(view->Row(row).channelCount, 3);
    KW_Menu* menu = view->KeyframesMenu();
    struct Step {
        int frame;
        int choose; // 0: nothing
        int ticked;
    };
    const Step steps[] = {{10, MSG_TL_STEP, MSG_TL_SMOOTH},
                          {10, MSG_TL_EASE, MSG_TL_STEP},
                          {20, 0, MSG_TL_LINEAR},
                          {10, 0, MSG_TL_EASE}};
    for (const Step& s : steps) {
        Click(Cell(row, s.frame), 2);
        EXPECT_EQ(menu->FirstCheckedMsg(), s.ticked) << s.frame << " " << s.choose;
        if (menu->Window() != nullptr)
            menu->Close();
        if (s.choose != 0)
            Send(s.choose);
    }
    EXPECT_EQ(moved.GetKeyInterpType(10), INTERP_EASE);
}

TEST_F(TimelineMouseTest, TheKeyframesMenuCommandsSetInterpolationWithUndo)
{
    const int row = RotationKeys({10, 20});
    struct Case {
        int message;
        int kind;
    };
    const Case cases[] = {{MSG_TL_SMOOTH, INTERP_SMOOTH},  {MSG_TL_LINEAR, INTERP_LINEAR},
                          {MSG_TL_EASE, INTERP_EASE},      {MSG_TL_STEP, INTERP_STEP},
                          {MSG_TL_EASE_IN, kInterpEaseIn}, {MSG_TL_EASE_OUT, kInterpEaseOut}};
    for (const Case& c : cases) {
        Select(row, {10, 20}); // each command ends with a fresh selection
        Send(c.message);
        EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(10), c.kind) << c.message;
        EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(20), c.kind) << c.message;
    }
    Send(MSG_TL_STEP); // nothing selected: only the undo step
    doc->Undo();
    doc->Undo();
    EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(10), kInterpEaseIn);
}

TEST_F(TimelineMouseTest, ClickingTheVisibilityBarTogglesItFromThatFrame)
{
    UseLayer();
    Attach();
    const int row = RowOf(kVisibility);
    ASSERT_GE(row, 0);
    Click(Cell(row, 12));
    EXPECT_FALSE(layer->fVisibility.GetValue(12));
    EXPECT_FALSE(layer->fVisibility.GetValue(40));
    EXPECT_TRUE(layer->fVisibility.GetValue(11));
    EXPECT_TRUE(layer->fVisibility.HasKey(12));
    EXPECT_TRUE(view->CellFlags(row, 12) & CELL_KEY);
    EXPECT_FALSE(view->IsBandSelecting());
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_REDRAW_CANVAS, MSG_TL_REPAINT}));
    doc->Undo();
    EXPECT_FALSE(layer->fVisibility.HasKey(12));
}

TEST_F(TimelineMouseTest, TheRulerScrubsAndSetsLoopAndPlayRange)
{
    UseLayer();
    Attach();
    // Scrubbing.
    Down(Ruler(9));
    EXPECT_TRUE(view->IsScrubbing());
    EXPECT_EQ(doc->CurrentFrame(), 9);
    Move(Ruler(14));
    EXPECT_EQ(doc->CurrentFrame(), 14);
    Up(Ruler(14));
    EXPECT_FALSE(view->IsScrubbing());
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_STOP_PLAYBACK, MSG_TL_FRAME_CHANGED, MSG_TL_FRAME_CHANGED,
                                            MSG_TL_STOP_PLAYBACK, MSG_TL_REPAINT}));

    // The loop: Control with the left button sets the start, the right the
    // end; a click on either clears it; an end before the start clears it.
    Click(Ruler(10), 1, MOD_CONTROL);
    EXPECT_EQ(gLoopStart, 10);
    Click(Ruler(20), 2, MOD_CONTROL);
    EXPECT_EQ(gLoopEnd, 20);
    Click(Ruler(10), 2, MOD_CONTROL);
    EXPECT_EQ(gLoopStart, -1);
    EXPECT_EQ(gLoopEnd, 20);
    Click(Ruler(30), 1, MOD_CONTROL);
    EXPECT_EQ(gLoopStart, 30);
    EXPECT_EQ(gLoopEnd, -1); // the start beyond the end cleared the end
    Click(Ruler(40), 2, MOD_CONTROL);
    Click(Ruler(25), 2, MOD_CONTROL);
    EXPECT_EQ(gLoopEnd, 25);
    EXPECT_EQ(gLoopStart, -1);
    Click(Ruler(0), 1, MOD_CONTROL); // frames below 1 are refused
    EXPECT_EQ(gLoopStart, -1);

    // The play range with Alt.
    doc->SetStartFrame(10);
    doc->SetEndFrame(50);
    Click(Ruler(5), 2, MOD_ALT); // an end before the start moves the start
    EXPECT_EQ(doc->StartFrame(), 5);
    EXPECT_EQ(doc->EndFrame(), 50);
    Click(Ruler(60), 1, MOD_ALT); // a start beyond the end moves the end
    EXPECT_EQ(doc->StartFrame(), 5);
    EXPECT_EQ(doc->EndFrame(), 60);
    Click(Ruler(20), 1, MOD_ALT);
    EXPECT_EQ(doc->StartFrame(), 20);
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(TimelineMouseTest, TheOnionStripAddsRemovesAndDragsFrames)
{
    UseLayer();
    Attach();
    Click(Onion(12));
    EXPECT_EQ(gOnionFrames[0], 12);
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_REDRAW_CANVAS}));
    Down(Onion(12)); // a set frame is taken out and dragged
    EXPECT_EQ(gOnionFrames[0], kOnionEmpty);
    EXPECT_TRUE(view->IsDraggingOnion());
    Move(Onion(17));
    Up(Onion(17));
    EXPECT_EQ(gOnionFrames[0], 17);
    EXPECT_FALSE(view->IsDraggingOnion());
    Click(Onion(17)); // a click alone removes it
    EXPECT_EQ(gOnionFrames[0], kOnionEmpty);

    for (int i = 0; i < kOnionSlots; i++)
        gOnionFrames[i] = 30 + i;
    pane.codes.clear();
    Click(Onion(50)); // all slots set: nothing
    for (int i = 0; i < kOnionSlots; i++)
        EXPECT_EQ(gOnionFrames[i], 30 + i);
    EXPECT_TRUE(pane.codes.empty());
}

TEST_F(TimelineMouseTest, ABandTogglesTheCellsItCovers)
{
    const int row = RotationKeys({10, 12, 14});
    const int translation = RowOf(kTranslation);
    Select(translation, {0});
    // A band from an empty cell: the selection is cleared first.
    Down(Cell(row, 9));
    EXPECT_TRUE(view->IsBandSelecting());
    EXPECT_FALSE(Selected(translation, 0));
    Move(Cell(row, 13));
    Up(Cell(row, 13));
    EXPECT_FALSE(view->IsBandSelecting());
    EXPECT_TRUE(Selected(row, 10));
    EXPECT_TRUE(Selected(row, 12));
    EXPECT_FALSE(Selected(row, 14));
    EXPECT_EQ(pane.codes.back(), MSG_TL_REPAINT);

    // With Shift a band over selected keys deselects them.
    Down(Cell(row, 11), 1, MOD_SHIFT);
    Up(Cell(row, 14), 1, MOD_SHIFT);
    EXPECT_TRUE(Selected(row, 10));
    EXPECT_FALSE(Selected(row, 12));
    EXPECT_TRUE(Selected(row, 14));
}

TEST_F(TimelineMouseTest, TheIconColumnSelectsAndClearsARow)
{
    const int row = RotationKeys({10});
    const KW_Point icon(4, RowY(row));
    Click(icon);
    EXPECT_TRUE(Selected(row, 0));
    EXPECT_TRUE(Selected(row, 10));
    EXPECT_TRUE(Selected(row, 500));
    Click(icon);
    EXPECT_FALSE(Selected(row, 10));
}

TEST_F(TimelineMouseTest, WithoutADocumentTheMouseDoesNothing)
{
    Click(Ruler(5));
    Click(Onion(5));
    view->DispatchMouseWheel(-1.0f, Ruler(5), 0, nullptr);
    EXPECT_FALSE(view->IsScrubbing());
    EXPECT_EQ(gOnionFrames[0], kOnionEmpty);
    EXPECT_TRUE(pane.codes.empty());
}

TEST_F(TimelineMouseTest, TheOnionPopupClearsEveryFrame)
{
    UseLayer();
    Attach();
    OnionPopup popup(view);
    popup.TransferValues(false);
    EXPECT_FALSE(popup.ClearAllButton()->IsEnabled());
    gOnionFrames[3] = 8;
    gOnionRelative = true;
    popup.TransferValues(false);
    EXPECT_TRUE(popup.ClearAllButton()->IsEnabled());
    EXPECT_TRUE(popup.RelativeBox()->Value());

    KW_Message clear(MSG_ONION_CLEAR_ALL);
    popup.DispatchMessage(&clear);
    for (int slot : gOnionFrames)
        EXPECT_EQ(slot, -100000);
    EXPECT_FALSE(popup.ClearAllButton()->IsEnabled());
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_REDRAW_CANVAS}));

    pane.codes.clear();
    popup.SelectedOnlyBox()->SetValue(true);
    KW_Message selected(MSG_ONION_SELECTED_ONLY);
    popup.DispatchMessage(&selected);
    EXPECT_TRUE(gOnionSelectedLayerOnly);
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_REDRAW_CANVAS}));
    popup.RelativeBox()->SetValue(false);
    KW_Message relative(MSG_ONION_RELATIVE);
    popup.DispatchMessage(&relative);
    EXPECT_FALSE(gOnionRelative);
    gOnionSelectedLayerOnly = false;
}

} // namespace
