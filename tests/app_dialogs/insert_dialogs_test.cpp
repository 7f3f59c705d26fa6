// The Random Line Width and Insert Object dialogs run modally: their
// defaults, OK with one undo step (or the emptied history), Cancel, a
// maximum below the minimum, and the layer list with its preview.
#include <memory>
#include <string>

#include "app/dialogs/insertlayerdlog.h"
#include "app/dialogs/randomthickness.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_settings_prefs.h"
#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/kw_textfield.h"
#include "ui/kw_textlist.h"

using dialog_test::DialogOf;
using dialog_test::ModalScript;

namespace {

// Used both as the document height and as the factor that turns stored widths into pixels: a
// stored width of 2/240 reads back as 2.0 after multiplying by 240.
const int kDocHeight = 240;

// Each test gets a fresh document holding one mesh layer named "Drawing". That layer is current
// and holds two selected points.
class InsertDialogs : public dialog_test::DialogTest {
protected:
    void SetUp() override
    {
        dialog_test::DialogTest::SetUp();
        // When the base fixture skips, nothing is built, so doc stays empty and layer stays null.
        if (IsSkipped())
            return;
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, kDocHeight);
        layer = new MeshLayer();
        layer->SetName("Drawing");
        doc->AddLayer(layer);
        doc->SetCurrentLayer(layer);
        T_Mesh* mesh = layer->Mesh();
        // The points are 0.1 apart: one lone point, then one appended to it.
        mesh->AddLonePoint(KW_Vector2(0.0f, 0.0f), 0);
        mesh->AppendPoint(KW_Vector2(0.1f, 0.0f), 0);
        // Every point is selected so the dialog's change reaches both of them. The OK test checks
        // points 0 and 1.
        for (int i = 0; i < mesh->GetNumPoints(); i++)
            mesh->GetPoint(i)->fSelected = true;
    }
    // Reads point i's width through GetValue(0) on the layer pointer kept by SetUp. Before any
    // change this is -1, which several tests compare against.
    float Width(int i) { return layer->Mesh()->GetPoint(i)->fWidth.GetValue(0); }

    std::unique_ptr<TavuDoc> doc;
    // Only valid until Undo, which puts a copy of the layer in its place.
    MeshLayer* layer = nullptr;
};

// The fields are read before they are edited, so the defaults (1 and 4) are captured. The range
// 1.5 to 2.5 must then give exactly 2 pixels for both points.
TEST_F(InsertDialogs, RandomWidthOkKeysWholePixelsAsOneStep)
{
    std::string minimum, maximum;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<RandomThickness>(w);
            minimum = d->MinimumField()->Value();
            maximum = d->MaximumField()->Value();
            d->MinimumField()->SetValue("1.5");
            d->MaximumField()->SetValue("2.5");
            // Return acts as OK, so DoModal returns MSG_OK once this step has run.
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    auto* dialog = new RandomThickness(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());
    // Both defaults are read as text and converted, so "1" and "1.0" would both pass.
    EXPECT_FLOAT_EQ(std::stof(minimum), 1.0f);
    EXPECT_FLOAT_EQ(std::stof(maximum), 4.0f);
    for (int i = 0; i < 2; i++)
        EXPECT_NEAR(Width(i) * kDocHeight, 2.0f, 1e-4);
    // One Undo empties the history, so OK recorded exactly one step.
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_FALSE(doc->CanUndo());
    // Undo put back a copy of the layer: look it up again.
    auto* restored = static_cast<MeshLayer*>(doc->CurrentLayer());
    ASSERT_NE(restored, nullptr);
    // The restored copy has the width from before the dialog.
    EXPECT_FLOAT_EQ(restored->Mesh()->GetPoint(0)->fWidth.GetValue(0), -1.0f);
}

TEST_F(InsertDialogs, RandomWidthTypingGoesIntoTheMinimumAtOnce)
{
    std::string minimum;
    ModalScript script({
        [&](KW_Wnd* w) {
            w->KeyDown('2', 0); // the default was selected: replaced
            minimum = DialogOf<RandomThickness>(w)->MinimumField()->Value();
            // Escape cancels, so the typed "2" is read while the dialog is still open and never
            // applied.
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    auto* dialog = new RandomThickness(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(minimum, "2");
}

TEST_F(InsertDialogs, RandomWidthRefusesAMaximumBelowTheMinimumThenCancels)
{
    std::string maximumAfter;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<RandomThickness>(w);
            d->MinimumField()->SetValue("3");
            d->MaximumField()->SetValue("2");
            w->KeyDown(KEY_RETURN, 0); // refused: the maximum becomes the minimum
        },
        [&](KW_Wnd* w) {
            // The second step runs only if Return did not close the dialog, so reaching it shows
            // the refusal.
            maximumAfter = DialogOf<RandomThickness>(w)->MaximumField()->Value();
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    auto* dialog = new RandomThickness(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(script.Done());
    EXPECT_FLOAT_EQ(std::stof(maximumAfter), 3.0f);
    // After Cancel there is no history, no dirty flag and no width change.
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_FLOAT_EQ(Width(0), -1.0f);
}

TEST_F(InsertDialogs, InsertObjectListsTopFirstAndMovesTheChosenLayer)
{
    TavuDoc source;
    MeshLayer* lower = new MeshLayer();
    lower->SetName("Lower");
    MeshLayer* upper = new MeshLayer();
    upper->SetName("Upper");
    source.AddLayer(lower);
    source.AddLayer(upper);
    // The history gets one step before the dialog opens, so the CanUndo check after OK shows that
    // inserting emptied it.
    doc->PrepUndo(layer);
    std::string line0, line1;
    bool previewFollows = false;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<InsertLayerDlog>(w);
            line0 = d->List()->GetItem(0);
            line1 = d->List()->GetItem(1);
            // Upper was added last, so it is the top line, and the preview must start on it.
            const bool first = d->Preview()->Layer() == upper;
            d->List()->SetSelItem(1);
            KW_Message m;
            // The selection message is delivered straight to the dialog after SetSelItem, so the
            // preview is checked in the same step.
            m.fWhat = InsertLayerDlog::kMsgSelectionChanged;
            d->HandleMessage(&m);
            // This is true only if the preview was first on upper and then moved to lower.
            previewFollows = first && d->Preview()->Layer() == lower;
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    auto* dialog = new InsertLayerDlog(doc.get(), &source, nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(line0, "Upper");
    EXPECT_EQ(line1, "Lower");
    EXPECT_TRUE(previewFollows);
    EXPECT_EQ(doc->CountLayers(), 2);
    // The inserted layer sits at index 1, above "Drawing", and is the same object, not a copy.
    EXPECT_EQ(doc->Layer(1), lower);
    EXPECT_EQ(doc->CurrentLayer(), lower);
    EXPECT_FALSE(doc->CanUndo());
    // Source keeps one layer, so the chosen layer was moved out of it.
    EXPECT_EQ(source.CountLayers(), 1);
}

TEST_F(InsertDialogs, InsertObjectCancelAndAnEmptySourceChangeNothing)
{
    TavuDoc empty;
    doc->PrepUndo(layer);
    // Both closing keys are tried against an empty source. Neither may add a layer or clear the
    // earlier undo step.
    for (int key : {KEY_ESCAPE, KEY_RETURN}) {
        ModalScript script({kwtest::Key(key)});
        auto* dialog = new InsertLayerDlog(doc.get(), &empty, nullptr);
        // The return code is not checked here; only the document's state is.
        dialog->DoModal();
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(doc->CountLayers(), 1);
        // Streaming key labels a failure with the key that caused it.
        EXPECT_TRUE(doc->CanUndo()) << key;
    }
}

// A layer that notes the display quality it was drawn with.
class QualityProbe : public TavuLayer {
public:
    // fSeen points at the test's local, which Draw overwrites.
    explicit QualityProbe(int* seen) : fSeen(seen) {}
    // Records the global quality flags as they are at the moment of drawing.
    void Draw(TavuDoc*, XGraphics*, int*, TavuLayer*, RenderSettings*) override
    {
        *fSeen = gPrefs.QualityFlags;
    }

private:
    int* fSeen;
};

TEST_F(InsertDialogs, InsertObjectPreviewDrawsAtItsOwnQuality)
{
    TavuDoc source;
    int seen = -1;
    source.AddLayer(new QualityProbe(&seen));
    // Saved so the test can show the dialog puts the global back after drawing its preview.
    const int before = gPrefs.QualityFlags;
    ModalScript script({kwtest::Key(KEY_ESCAPE)});
    auto* dialog = new InsertLayerDlog(doc.get(), &source, nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_EQ(seen, LayerPreview::kPreviewQuality);
    EXPECT_EQ(seen, 0x1ec);
    // The preview's own quality does not outlive the dialog.
    EXPECT_EQ(gPrefs.QualityFlags, before);
    EXPECT_EQ(doc->CountLayers(), 1);
    EXPECT_EQ(source.CountLayers(), 1);
}

// A layer that counts its drawings.
class DrawCounter : public TavuLayer {
public:
    // Counts every call, so the test can tell which layer the preview drew.
    void Draw(TavuDoc*, XGraphics*, int*, TavuLayer*, RenderSettings*) override { draws++; }
    int draws = 0;
};

// Choosing another line, with the keyboard as with the mouse, shows that
// line's layer in the preview at once.
TEST_F(InsertDialogs, InsertObjectPreviewDrawsTheSelectedLine)
{
    TavuDoc source;
    auto* lower = new DrawCounter();
    auto* upper = new DrawCounter();
    source.AddLayer(lower);
    source.AddLayer(upper);
    // -1 stays in place if the script step never ran, so the later checks fail.
    int upperFirst = -1, lowerFirst = -1, lowerAfter = -1;
    TavuLayer* shown = nullptr;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<InsertLayerDlog>(w);
            // On opening, only the selected top line (upper) has been drawn.
            upperFirst = upper->draws;
            lowerFirst = lower->draws;
            // The key goes to the list, not to the window, and moves the selection to the second
            // line, lower.
            d->List()->KeyDown(KEY_DOWN, 0);
            lowerAfter = lower->draws;
            shown = d->Preview()->Layer();
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    auto* dialog = new InsertLayerDlog(doc.get(), &source, nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(script.Done());
    EXPECT_GT(upperFirst, 0);
    EXPECT_EQ(lowerFirst, 0);
    EXPECT_EQ(shown, lower);
    // lower was drawn after the key, within the same step.
    EXPECT_GT(lowerAfter, 0);
}

} // namespace
