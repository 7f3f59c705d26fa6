// The Rescale Keyframes and Copy Current Frame dialogs run modally: their
// layout for a layer with many channel groups, the whole-document box with
// a whole-document run, and Cancel.
#include <memory>
#include <string>

#include "app/dialogs/copyframedlog.h"
#include "app/dialogs/scalekeysdlog.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_textfield.h"

using dialog_test::Click;
using dialog_test::DialogOf;
using dialog_test::ModalScript;

namespace {

// Type codes handed to TavuLayer::CreateLayer.
const int kVectorLayer = 1;
const int kGroupLayer = 3;

class KeyframeDialogs : public dialog_test::DialogTest {
protected:
    void SetUp() override
    {
        dialog_test::DialogTest::SetUp();
        if (IsSkipped())
            return;
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        vector = TavuLayer::CreateLayer(kVectorLayer);
        other = TavuLayer::CreateLayer(kGroupLayer);
        doc->AddLayer(vector);
        doc->AddLayer(other);
        // Keys at frames 10 and 6. The current layer's key at 10 becomes the proposed end frame.
        vector->fAlpha.SetValue(10, 0.5f);
        other->fAlpha.SetValue(6, 0.5f);
        // The dialog reads its end value from the current layer.
        doc->SetCurrentLayer(vector);
    }

    std::unique_ptr<TavuDoc> doc;
    TavuLayer* vector = nullptr;
    TavuLayer* other = nullptr;
};

// The whole-document question answered "Yes" by the test.
class YesScaleKeysDlog : public ScaleKeysDlog {
public:
    // Passes a null parent to ScaleKeysDlog and keeps a pointer to the test's counter.
    YesScaleKeysDlog(TavuDoc* doc, int* questions) : ScaleKeysDlog(doc, nullptr), fQuestions(questions) {}

protected:
    // Counts each question and always answers yes, so no real question box blocks the run.
    bool ConfirmWholeDocument(const char*, const char*) override
    {
        (*fQuestions)++;
        return true;
    }

private:
    int* fQuestions;
};

TEST_F(KeyframeDialogs, WholeDocumentRescaleFromTheDialog)
{
    std::string endBefore;
    std::string endWhole;
    bool groupsDisabled = false;
    int questions = 0;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<ScaleKeysDlog>(w);
            endBefore = d->EndField()->Value();
            d->EndField()->SetValue("3");
            Click(w, d->WholeDocumentBox());
            endWhole = d->EndField()->Value(); // proposed again
            // Both the first and the last checked group boxes must be disabled for this to be
            // true.
            groupsDisabled = !d->GroupBox(0)->IsEnabled() && !d->GroupBox(27)->IsEnabled();
            // Scaling end 10 to 20 doubles every key: 10 goes to 20 and 6 goes to 12, on both
            // layers.
            d->NewEndField()->SetValue("20");
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    auto* dialog = new YesScaleKeysDlog(doc.get(), &questions);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(endBefore, "10");
    EXPECT_EQ(endWhole, "10");
    EXPECT_TRUE(groupsDisabled);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(vector->fAlpha.HasKey(20));
    // The other layer's key moved from 6 to 12, so the whole document was scaled, not just the
    // current layer.
    EXPECT_TRUE(other->fAlpha.HasKey(12));
    // A whole-document rescale leaves no undo step.
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(KeyframeDialogs, CopyCancelWritesNothing)
{
    // The frame that Copy would copy from.
    doc->SetCurrentFrame(4);
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<CopyFrameDlog>(w);
            Click(w, d->GroupBox(20)); // the base opacity group after the vector layer's ten
            d->TargetField()->SetValue("30");
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    auto* dialog = new CopyFrameDlog(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(script.Done());
    // Cancel writes no key at the target frame 30 and leaves the document clean.
    EXPECT_FALSE(vector->fAlpha.HasKey(30));
    EXPECT_FALSE(doc->IsDirty());
}

} // namespace
