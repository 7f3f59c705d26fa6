// The document's undo history: scripted edits undone and redone, compared
// as the saved text of the layer and the camera; the 32-step limit, redo
// steps discarded by a new step, the reset by a null layer, steps of layers
// inside a restored group, and the active action kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kw_memstream.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/lib_tavu/render_test_support.h"

namespace {

class UndoTest : public AnimTest {};

// The layer block and the four camera channels as the document saves them.
std::string State(TavuDoc* doc, TavuLayer* layer)
{
    KW_MemStream s;
    s.OpenWrite(0);
    s.SetVersion(TavuDoc::kFormatVersion);
    layer->Write(&s);
    doc->fCameraTrack.Write(&s, true);
    doc->fCameraZoom.Write(&s, true);
    doc->fCameraRoll.Write(&s, true);
    doc->fCameraPanTilt.Write(&s, true);
    return std::string(s.Data(), (size_t)s.Size());
}

// One edit of the layer and the camera, different for each k.
void Edit(TavuDoc* doc, TavuLayer* layer, int k)
{
    layer->fTranslation.SetValue(k, KW_Vector3(0.1f * k, -0.05f * k, 0.0f));
    layer->SetName(("edit " + std::to_string(k)).c_str());
    doc->fCameraZoom.SetValue(k, 1.0f + 0.1f * k);
    doc->fCameraTrack.SetValue(0, KW_Vector3(0.01f * k, 0.0f, 1.7321f));
}

MeshLayer* VectorLayer(TavuDoc* doc, const char* name)
{
    MeshLayer* layer =
        render_test::AddSquareLayer(doc, nullptr, 0.0f, 0.0f, 0.3f, render_test::Rgba(0, 0, 255, 255), name);
    return layer;
}

// A group holding one vector layer, added to the document.
GroupLayer* GroupWithChild(TavuDoc* doc, MeshLayer** child)
{
    GroupLayer* group = new GroupLayer();
    doc->AddLayer(group);
    *child =
        render_test::AddSquareLayer(doc, group, 0.0f, 0.0f, 0.2f, render_test::Rgba(255, 0, 0, 255), "child");
    return group;
}

TEST_F(UndoTest, ScriptedEditsUndoAndRedoToTheExactSavedText)
{
    TavuDoc doc;
    MeshLayer* a = VectorLayer(&doc, "a");
    MeshLayer* b = VectorLayer(&doc, "b");
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.CanRedo());

    TavuLayer* steps[] = {a, b, a, a};
    std::vector<std::string> before, after;
    for (int k = 0; k < 4; k++) {
        before.push_back(State(&doc, steps[k]));
        doc.PrepUndo(steps[k]);
        Edit(&doc, steps[k], k + 1);
        after.push_back(State(&doc, steps[k]));
    }

    for (int k = 3; k >= 0; k--) {
        ASSERT_TRUE(doc.CanUndo());
        doc.SetCurrentLayer(steps[k] == a ? (TavuLayer*)b : (TavuLayer*)a);
        doc.Undo();
        EXPECT_EQ(State(&doc, steps[k]), before[k]) << "undo of step " << k;
        EXPECT_EQ(doc.CurrentLayer(), steps[k]);
        EXPECT_TRUE(doc.IsDirty());
        EXPECT_TRUE(doc.CanRedo());
    }
    EXPECT_FALSE(doc.CanUndo());
    doc.Undo(); // nothing left: no change
    EXPECT_EQ(State(&doc, a), before[0]);

    for (int k = 0; k < 4; k++) {
        ASSERT_TRUE(doc.CanRedo());
        doc.Redo();
        EXPECT_EQ(State(&doc, steps[k]), after[k]) << "redo of step " << k;
    }
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_TRUE(doc.CanUndo());

    // Undo and redo of the same step toggle it in place.
    doc.Undo();
    doc.Redo();
    doc.Undo();
    EXPECT_EQ(State(&doc, a), before[3]);
}

TEST_F(UndoTest, OnlyTheLast32StepsCanBeUndone)
{
    TavuDoc doc;
    MeshLayer* a = VectorLayer(&doc, "a");
    std::vector<std::string> before;
    for (int k = 0; k < 33; k++) {
        before.push_back(State(&doc, a));
        doc.PrepUndo(a);
        Edit(&doc, a, k + 1);
    }
    EXPECT_FALSE(doc.CanRedo());
    int undone = 0;
    while (doc.CanUndo() && undone < 40) {
        doc.Undo();
        undone++;
        ASSERT_EQ(State(&doc, a), before[33 - undone]) << undone;
    }
    EXPECT_EQ(undone, 32);
    EXPECT_NE(State(&doc, a), before[0]);
}

TEST_F(UndoTest, NewStepDiscardsRedoAndNullEmptiesTheHistory)
{
    TavuDoc doc;
    MeshLayer* a = VectorLayer(&doc, "a");
    for (int k = 1; k <= 3; k++) {
        doc.PrepUndo(a);
        Edit(&doc, a, k);
    }
    doc.Undo();
    doc.Undo();
    EXPECT_TRUE(doc.CanRedo());
    doc.PrepUndo(a);
    Edit(&doc, a, 9);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_TRUE(doc.CanUndo());

    doc.Undo();
    EXPECT_TRUE(doc.CanRedo());
    doc.PrepUndo(nullptr);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.CanRedo());
    doc.Redo(); // nothing to redo
    doc.Undo();
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(UndoTest, RestoringAGroupDropsTheStepsOfItsChildren)
{
    // Older steps of a child go, and with them every older step.
    {
        TavuDoc doc;
        MeshLayer* other = VectorLayer(&doc, "other");
        MeshLayer* child = nullptr;
        GroupLayer* group = GroupWithChild(&doc, &child);
        doc.PrepUndo(other);
        Edit(&doc, other, 1);
        doc.PrepUndo(child);
        Edit(&doc, child, 2);
        const std::string groupBefore = State(&doc, group);
        doc.PrepUndo(group);
        Edit(&doc, group, 3);
        const std::string groupAfter = State(&doc, group);

        doc.Undo();
        EXPECT_EQ(State(&doc, group), groupBefore);
        EXPECT_EQ(group->CountLayers(), 1);
        EXPECT_FALSE(doc.CanUndo());
        ASSERT_TRUE(doc.CanRedo());
        doc.Redo();
        EXPECT_EQ(State(&doc, group), groupAfter);
        EXPECT_FALSE(doc.CanRedo());
    }
    // Newer steps of a child are discarded as redo steps.
    {
        TavuDoc doc;
        MeshLayer* child = nullptr;
        GroupLayer* group = GroupWithChild(&doc, &child);
        doc.PrepUndo(group);
        Edit(&doc, group, 1);
        doc.PrepUndo(child);
        Edit(&doc, child, 2);
        doc.Undo();
        doc.Undo();
        ASSERT_TRUE(doc.CanRedo());
        doc.Redo();
        EXPECT_FALSE(doc.CanRedo());
    }
}

TEST_F(UndoTest, TheActiveActionStaysActive)
{
    TavuDoc doc;
    MeshLayer* a = VectorLayer(&doc, "a");
    a->ActivatePose("walk", true);
    ASSERT_STREQ(a->CurrentPose(), "walk");
    doc.PrepUndo(a);
    Edit(&doc, a, 4);
    doc.Undo();
    EXPECT_STREQ(a->CurrentPose(), "walk");
    doc.Redo();
    EXPECT_STREQ(a->CurrentPose(), "walk");
}

} // namespace
