// The timeline's key operations on a document without a window: delete,
// copy and paste, drag, interpolation, add, new keys from tools, select all,
// cycle targets, the selection queries, and one undo step per operation
// with 1001 and 1000 posted.
#include <vector>

#include "lib_tavu/animbool.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec3.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_point.h"
#include "tests/app/timeline_test_support.h"
#include "tests/lib_tavu/render_test_support.h"

using namespace timeline_test;

namespace {

class TimelineKeysTest : public TimelineTest {
protected:
    // Z rotation keys at the frames (value = frame / 10), with the view
    // attached; returns the row.
    int RotationKeys(const std::vector<int>& frames)
    {
        UseLayer();
        for (int f : frames)
            layer->fRotationZ.SetValue(f, f / 10.0f);
        Attach();
        return RowOf(10002);
    }
    std::vector<int> Rotation() const { return Keys(layer->fRotationZ); }
    float RotationAt(int frame) const { return layer->fRotationZ.GetValue(frame); }

    const std::vector<int> kEdited = {MSG_TL_REDRAW_CANVAS, MSG_TL_REPAINT};
};

TEST_F(TimelineKeysTest, DeleteKeepsFrameZeroAndEachChannelsLastKey)
{
    const int row = RotationKeys({10, 20});
    layer->fRotationY.SetValue(30, 1.0f);
    layer->fRotationY.DeleteKey(0); // a channel with its one key at 30
    view->RebuildRows(false);
    Select(row, {0, 10, 20});
    Select(RowOf(10003), {30});

    view->DeleteSelectedKeys();
    EXPECT_EQ(Rotation(), std::vector<int>({0}));
    EXPECT_EQ(Keys(layer->fRotationY), std::vector<int>({30}));
    EXPECT_EQ(KeyCells(row), std::vector<int>({0}));
    EXPECT_EQ(view->CellFlags(row, 0) & CELL_SELECTED, 0); // the selection is gone
    EXPECT_EQ(pane.codes, kEdited);
    EXPECT_TRUE(doc->IsDirty());

    // One undo step brings both keys back.
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_EQ(Rotation(), std::vector<int>({0, 10, 20}));
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineKeysTest, PasteAtAnOverlappingFrameSkipsOverwrittenSources)
{
    const int row = RotationKeys({10, 12, 15, 18, 20});
    Select(row, {10, 12, 15, 18, 20});
    view->CopyKeys();
    EXPECT_TRUE(pane.codes.empty()); // copying changes nothing
    view->SetFrame(15, false);
    pane.codes.clear();

    view->PasteKeys();
    // 10 -> 15 overwrites the copied 15 and 12 -> 17; 15 and 17 are then no
    // longer sources, so 20 (from 15) is not written and 18 -> 23, 20 -> 25.
    EXPECT_EQ(Rotation(), std::vector<int>({0, 10, 12, 15, 17, 18, 20, 23, 25}));
    EXPECT_FLOAT_EQ(RotationAt(15), 1.0f);
    EXPECT_FLOAT_EQ(RotationAt(17), 1.2f);
    EXPECT_FLOAT_EQ(RotationAt(20), 2.0f);
    EXPECT_FLOAT_EQ(RotationAt(23), 1.8f);
    EXPECT_FLOAT_EQ(RotationAt(25), 2.0f);
    EXPECT_EQ(KeyCells(row), Rotation());
    // The sources keep their selection; what was written is not selected.
    EXPECT_EQ(view->CellFlags(row, 18), CELL_KEY | CELL_SELECTED | CELL_COPIED);
    EXPECT_EQ(view->CellFlags(row, 23), CELL_KEY);
    EXPECT_EQ(pane.codes, kEdited);

    doc->Undo();
    EXPECT_EQ(Rotation(), std::vector<int>({0, 10, 12, 15, 18, 20}));
    EXPECT_FLOAT_EQ(RotationAt(15), 1.5f);
    EXPECT_FALSE(doc->CanUndo());

    // Nothing copied: nothing happens, no undo step.
    view->RebuildRows(false);
    view->PasteKeys();
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineKeysTest, PastedCycleTargetsMoveOnlyWhenRelative)
{
    const int row = RotationKeys({10, 20});
    layer->fRotationZ.SetKeyInterp(10, INTERP_CYCLE, 4.0f, -1.0f); // back 4 frames
    layer->fRotationZ.SetKeyInterp(20, INTERP_CYCLE, 1.0f, 2.0f);  // back to frame 2
    view->RebuildRows(false);
    Select(row, {10, 20});
    view->CopyKeys();
    view->SetFrame(30, false);
    view->PasteKeys();
    EXPECT_EQ(view->CellNumber(row, 30), 26);
    EXPECT_EQ(view->CellNumber(row, 40), -10002);
    KeyInterp interp;
    layer->fRotationZ.GetKeyInterp(40, interp);
    EXPECT_EQ(interp.kind, INTERP_CYCLE);
    EXPECT_FLOAT_EQ(interp.p2, 2.0f);
}

TEST_F(TimelineKeysTest, DragStepsAreTestedAsAWholeAndMakeOneUndoStep)
{
    const int row = RotationKeys({10, 11, 20, 1010});
    Select(row, {10, 11});
    view->StartKeyDrag(10);

    struct Step {
        int from, to;
        std::vector<int> keys;
    } steps[] = {
        {10, 13, {0, 13, 14, 20, 1010}}, // two selected neighbours move together
        {13, 20, {0, 13, 14, 20, 1010}}, // onto or past the unselected 20: refused
        {13, 16, {0, 16, 17, 20, 1010}}, {17, 1, {0, 16, 17, 20, 1010}}, // 16 would land on frame 0: refused
        {16, -50, {0, 1, 2, 20, 1010}}, // left onto frame 0 and beyond: stops at 1
        {1, 0, {0, 1, 2, 20, 1010}},    // to 0 is to 1: no move
    };
    for (const Step& s : steps) {
        view->DragKeys(s.from, s.to, 0.0f);
        EXPECT_EQ(Rotation(), s.keys) << s.from << " -> " << s.to;
        EXPECT_EQ(KeyCells(row), s.keys) << s.from << " -> " << s.to;
    }
    EXPECT_TRUE(view->CellFlags(row, 1) & CELL_SELECTED);
    view->EndKeyDrag();
    EXPECT_TRUE(view->CellFlags(row, 2) & CELL_SELECTED); // the selection stays

    // The whole drag is one undo step.
    doc->Undo();
    EXPECT_EQ(Rotation(), std::vector<int>({0, 10, 11, 20, 1010}));
    EXPECT_FALSE(doc->CanUndo());

    // Past the end of the cache: refused; a frame that has no selected key
    // drags nothing, and a click without a move prepares no undo step.
    view->RebuildRows(false);
    Select(row, {1010});
    view->StartKeyDrag(1010);
    view->DragKeys(1010, 1023, 0.0f);
    EXPECT_EQ(Rotation(), std::vector<int>({0, 10, 11, 20, 1010}));
    view->EndKeyDrag();
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineKeysTest, DraggedCycleTargetsMoveOnlyWhenRelative)
{
    const int row = RotationKeys({10, 20});
    layer->fRotationZ.SetKeyInterp(10, INTERP_CYCLE, 4.0f, -1.0f);
    layer->fRotationZ.SetKeyInterp(20, INTERP_CYCLE, 1.0f, 2.0f);
    view->RebuildRows(false);
    Select(row, {10, 20});
    view->StartKeyDrag(10);
    view->DragKeys(10, 15, 0.0f);
    EXPECT_EQ(view->CellNumber(row, 15), 11);
    EXPECT_EQ(view->CellNumber(row, 25), -10002);
    view->EndKeyDrag();
    EXPECT_EQ(view->CellNumber(row, 15), 11);
    EXPECT_EQ(view->CellNumber(row, 25), -10002);
}

TEST_F(TimelineKeysTest, MovingCycleTargetsKeepsThemInRange)
{
    const int row = RotationKeys({10, 20});
    layer->fRotationZ.SetKeyInterp(10, INTERP_CYCLE, 2.0f, -1.0f); // back 2 frames
    layer->fRotationZ.SetKeyInterp(20, INTERP_CYCLE, 1.0f, 3.0f);  // back to frame 3
    view->RebuildRows(false);
    Select(row, {10, 20});
    // Started at frame 8, dragged right to 12: distances shrink by 4,
    // targets move right by 4; then far left and far right.
    struct Step {
        int start, to;
        float relative, absolute;
    } steps[] = {{8, 12, 1.0f, 7.0f}, {12, 2, 11.0f, 0.0f}, {5, 30, 1.0f, 25.0f}};
    for (const Step& s : steps) {
        view->StartCycleTargetDrag(s.start);
        view->MoveCycleTargets(s.to);
        view->EndCycleTargetDrag();
        KeyInterp a, b;
        layer->fRotationZ.GetKeyInterp(10, a);
        layer->fRotationZ.GetKeyInterp(20, b);
        EXPECT_FLOAT_EQ(a.p1, s.relative) << s.start << " -> " << s.to;
        EXPECT_FLOAT_EQ(b.p2, s.absolute) << s.start << " -> " << s.to;
        EXPECT_EQ(view->CellNumber(row, 10), 10 - (int)s.relative);
        EXPECT_EQ(view->CellNumber(row, 20), -10000 - (int)s.absolute);
    }
    // Each drag was one undo step.
    for (int i = 0; i < 3; i++)
        doc->Undo();
    EXPECT_FALSE(doc->CanUndo());
    KeyInterp a;
    layer->fRotationZ.GetKeyInterp(10, a);
    EXPECT_FLOAT_EQ(a.p1, 2.0f);
}

TEST_F(TimelineKeysTest, SettingAnInterpolationClearsTheSelection)
{
    const int row = RotationKeys({10, 20});
    layer->fTranslation.SetValue(10, KW_Vector3(1.0f, 0.0f, 0.0f));
    view->RebuildRows(false);
    Select(row, {10, 15});
    Select(RowOf(10000), {10});
    EXPECT_EQ(view->CommonInterpolation(), INTERP_SMOOTH); // frame 15 has no key: not counted

    view->SetKeyInterpolation(INTERP_STEP, -1.0f, -1.0f);
    EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(10), INTERP_STEP);
    EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(20), INTERP_SMOOTH);
    EXPECT_EQ(layer->fTranslation.GetKeyInterpType(10), INTERP_STEP);
    EXPECT_EQ(view->CellKind(row, 10), INTERP_STEP);
    EXPECT_EQ(view->CellFlags(row, 10), CELL_KEY);
    EXPECT_EQ(pane.codes, kEdited);
    EXPECT_EQ(view->CommonInterpolation(), -1); // nothing selected
    doc->Undo();
    EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(10), INTERP_SMOOTH);
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineKeysTest, CommonInterpolationAndAveragedNoise)
{
    const int row = RotationKeys({10, 20, 30});
    layer->fRotationZ.SetKeyInterp(10, INTERP_NOISY, 0.2f, 0.5f);
    layer->fRotationZ.SetKeyInterp(20, INTERP_NOISY, 0.4f, 0.25f);
    view->RebuildRows(false);
    float amplitude = 0.0f, scale = 0.0f;
    view->AverageNoise(&amplitude, &scale);
    EXPECT_FLOAT_EQ(amplitude, 0.1f); // nothing selected: the defaults
    EXPECT_FLOAT_EQ(scale, 2.0f);

    Select(row, {10, 20});
    EXPECT_EQ(view->CommonInterpolation(), INTERP_NOISY);
    view->AverageNoise(&amplitude, &scale);
    EXPECT_FLOAT_EQ(amplitude, 0.3f);
    EXPECT_NEAR(scale, 2.0f / 0.75f, 1e-5f);

    Select(row, {30});
    EXPECT_EQ(view->CommonInterpolation(), -1);
    view->AverageNoise(&amplitude, &scale);
    EXPECT_FLOAT_EQ(amplitude, 0.1f);

    view->SetDocument(nullptr);
    EXPECT_EQ(view->CommonInterpolation(), INTERP_POSE);
}

TEST_F(TimelineKeysTest, AddKeyframeKeysEverySubChannelWithItsValue)
{
    UseLayer();
    layer->fShadowOffset.SetValue(0, 0.25f);
    Attach();
    const int row = RowOf(10011); // "Layer Shadow": six channels
    view->AddKeyframe(row, 12);
    EXPECT_TRUE(layer->fLayerShadow.HasKey(12));
    EXPECT_TRUE(layer->fShadowColor.HasKey(12));
    EXPECT_TRUE(layer->fShadowOffset.HasKey(12));
    EXPECT_FLOAT_EQ(layer->fShadowOffset.GetValue(12), 0.25f);
    EXPECT_TRUE(view->CellFlags(row, 12) & CELL_KEY);
    EXPECT_EQ(pane.codes, kEdited);
    doc->Undo();
    EXPECT_FALSE(layer->fShadowOffset.HasKey(12));
}

TEST_F(TimelineKeysTest, NewKeysShowInTheirRowAndItsPair)
{
    UseLayer(kVectorLayer);
    Attach();
    view->SetFrame(7, false);
    const int motion = RowOf(10020), selected = RowOf(10021);
    const int width = RowOf(10028), selectedWidth = RowOf(10029);
    ASSERT_GE(motion, 0);
    ASSERT_GE(selectedWidth, 0);
    view->SetCellSelected(motion, 3, true);

    view->ShowNewKey(10020);
    EXPECT_TRUE(view->CellFlags(motion, 7) & CELL_KEY);
    EXPECT_TRUE(view->CellFlags(selected, 7) & CELL_KEY);
    EXPECT_EQ(view->CellFlags(motion, 3), 0); // the selection is cleared
    view->ShowNewKey(10028);
    EXPECT_TRUE(view->CellFlags(width, 7) & CELL_KEY);
    EXPECT_FALSE(view->CellFlags(selectedWidth, 7) & CELL_KEY);
    EXPECT_FALSE(doc->CanUndo()); // nothing in the document changed
}

TEST_F(TimelineKeysTest, SelectAllLeavesTheCameraRowsAlone)
{
    UseLayer();
    Attach();
    view->SelectAllKeys();
    for (int i = 0; i < view->RowCount(); i++) {
        const int id = view->Row(i).id;
        const bool camera = id >= 10060 && id <= 10063;
        EXPECT_EQ((view->CellFlags(i, 0) & CELL_SELECTED) != 0, !camera) << "id " << id;
        EXPECT_EQ((view->CellFlags(i, view->CacheLength() - 1) & CELL_SELECTED) != 0, !camera);
    }
    // Deleting everything selected keeps every channel's frame-0 key.
    view->DeleteSelectedKeys();
    EXPECT_EQ(Keys(layer->fTranslation), std::vector<int>({0}));
}

TEST_F(TimelineKeysTest, RowsWithoutChannelsAreSkipped)
{
    UseLayer(kVectorLayer); // no point selected: "Selected Point Motion" has none
    Attach();
    const int row = RowOf(10021);
    ASSERT_GE(row, 0);
    EXPECT_EQ(view->Row(row).channelCount, 0);
    view->SelectAllKeys();
    view->CopyKeys();
    view->AddKeyframe(row, 5);
    view->SetKeyInterpolation(INTERP_LINEAR, -1.0f, -1.0f);
    view->DeleteSelectedKeys();
    view->PasteKeys();
    EXPECT_EQ(KeyCells(row), std::vector<int>());
}

TEST_F(TimelineKeysTest, CommandMessagesReachTheOperations)
{
    const int row = RotationKeys({10});
    Select(row, {10});
    KW_Message copy(MSG_TL_COPY);
    view->DispatchMessage(&copy);
    EXPECT_TRUE(view->CellFlags(row, 10) & CELL_COPIED);
    view->SetFrame(30, false);
    KW_Message paste(MSG_TL_PASTE);
    view->DispatchMessage(&paste);
    EXPECT_TRUE(layer->fRotationZ.HasKey(30));
    KW_Message linear(MSG_TL_LINEAR);
    view->DispatchMessage(&linear);
    EXPECT_EQ(layer->fRotationZ.GetKeyInterpType(10), INTERP_LINEAR);
    KW_Message all(MSG_TL_SELECT_ALL);
    view->DispatchMessage(&all);
    KW_Message del(MSG_TL_DELETE);
    view->DispatchMessage(&del);
    EXPECT_EQ(Rotation(), std::vector<int>({0}));
    KW_Message zoom(MSG_TL_ZOOM_OUT);
    view->DispatchMessage(&zoom);
    EXPECT_EQ(view->PixelsPerFrame(), 4);
    // Messages the view does not take go up to its pane.
    pane.codes.clear();
    KW_Message other(MSG_TL_FOCUS_CANVAS);
    view->DispatchMessage(&other);
    EXPECT_EQ(pane.codes, std::vector<int>({MSG_TL_FOCUS_CANVAS}));
}

} // namespace

namespace {

TEST_F(TimelineKeysTest, SelectionRowsFollowTheSelectedPoints)
{
    MeshLayer* mesh =
        render_test::AddSquareLayer(doc.get(), nullptr, 0.0f, 0.0f, 0.3f, render_test::Rgba(0, 0, 255, 255));
    layer = mesh;
    doc->SetCurrentLayer(mesh);
    for (int i = 0; i < mesh->Mesh()->GetNumPoints(); i++)
        mesh->Mesh()->GetPoint(i)->fSelected = false;
    T_Point* point = mesh->Mesh()->GetPoint(1);
    point->fAnimPos.SetValue(9, KW_Vector2(0.5f, 0.5f));
    Attach();
    const int selected = RowOf(10021);
    ASSERT_GE(selected, 0);
    EXPECT_TRUE(view->Row(selected).followsSelection);
    EXPECT_EQ(view->Row(selected).channelCount, 0);
    EXPECT_TRUE(view->CellFlags(RowOf(10020), 9) & CELL_KEY);
    EXPECT_FALSE(view->CellFlags(selected, 9) & CELL_KEY);

    point->fSelected = true;
    KW_Message changed(MSG_TL_SELECTION_CHANGED);
    view->DispatchMessage(&changed);
    EXPECT_EQ(view->Row(selected).channelCount, 1);
    EXPECT_TRUE(view->CellFlags(selected, 9) & CELL_KEY);

    point->fSelected = false;
    view->RefreshSelectionRows();
    EXPECT_EQ(view->Row(selected).channelCount, 0);
    EXPECT_FALSE(view->CellFlags(selected, 9) & CELL_KEY);
}

} // namespace
