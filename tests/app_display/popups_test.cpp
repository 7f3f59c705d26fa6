// The control strip's pop-ups: display quality presets and single bits on
// the current canvas and the preference, and the current layer's settings
// applied when the pop-up is dismissed (one undo step, a visibility key at
// the current frame, nothing changed when nothing was).
#include <memory>
#include <string>
#include <vector>

#include "app/mainlayer.h"
#include "app/popups.h"
#include "app/tavuview.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_textfield.h"

using namespace kwtest;

namespace {

// Each test builds a plain window holding a main pane, can give the pane a one-layer document,
// pops a control-strip dialog up in that window, changes its boxes or posts its messages directly,
// and then dismisses it with a click outside. The window records every nonzero message code in
// arrival order, so the tests compare the exact sequence of codes that was posted. SetUp saves the
// quality preference and TearDown puts it back, because both presets and boxes write into it.
const int kWidth = 700;
const int kHeight = 500;

// got is compared as a whole vector, so both the order and any repeated codes count.
class RecordingWindow : public KW_Wnd {
public:
    RecordingWindow()
        : KW_Wnd("Pop-ups", KW_Rect(0, 0, kWidth - 1, kHeight - 1), false, WINDOW_PLAIN, nullptr)
    {}
    // The pop-up buttons have no message of their own (code 0).
    void HandleMessage(KW_Message* message) override
    {
        if (message->fWhat != 0)
            got.push_back(message->fWhat);
    }
    std::vector<int32_t> got;
};

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        fSavedQuality = gPrefs.QualityFlags;
        fWindow = new RecordingWindow();
        fPane = new MainLayer(fWindow->Bounds());
        fWindow->AddLayer(fPane);
    }
    void TearDown() override
    {
        // A skipped test built nothing and saved nothing.
        if (fPane == nullptr)
            return;
        // The pane drops its document first, because fDocument is owned by the fixture and is
        // freed only after TearDown.
        fPane->ClearDocument();
        fWindow->Close();
        // The short pump lets the loop process the close before the preference is restored.
        Pump(10);
        gPrefs.QualityFlags = fSavedQuality;
    }
    void OpenDocument()
    {
        fDocument = std::make_unique<TavuDoc>();
        // The document takes ownership through release(); fLayer stays a non-owning pointer that
        // is valid only while fDocument lives.
        auto layer = std::make_unique<MeshLayer>();
        layer->SetName("Arm");
        fLayer = layer.get();
        fDocument->AddLayer(layer.release());
        fDocument->SetCurrentLayer(fLayer);
        fPane->SetDocument(fDocument.get());
    }
    DisplayPopup* Display() const
    {
        // The pane's pop-up is a KW_PopupDialog, and the DisplayPopup is the dialog it shows.
        return static_cast<DisplayPopup*>(static_cast<KW_PopupDialog*>(fPane->QualityPopup())->Dialog());
    }
    LayerPopup* Layer() const
    {
        return static_cast<LayerPopup*>(static_cast<KW_PopupDialog*>(fPane->LayerPopup())->Dialog());
    }
    // Pops the dialog up in the window (filling it) and forgets what was
    // posted so far.
    void PopUp(KW_Dialog* dialog)
    {
        dialog->PopUp(fWindow, KW_Point(10, 10), false);
        ASSERT_EQ(fWindow, dialog->Window());
        // This clearing happens after PopUp, so later checks see only what the test itself caused.
        fWindow->got.clear();
    }
    // A click outside: the values are applied and the pop-up closes.
    void Dismiss(KW_Dialog* dialog)
    {
        dialog->MouseDownOutside(KW_Point(kWidth - 5, kHeight - 5), 1, 0, nullptr);
        // A closed dialog no longer has a window.
        EXPECT_EQ(nullptr, dialog->Window());
    }
    int Ticked(DisplayPopup* popup) const
    {
        // The ticked boxes are folded into one mask through BoxBit, so the result can be compared
        // directly with the flag masks.
        int bits = 0;
        for (int i = 0; i < kQualityBoxes; i++) {
            if (popup->Box(i)->Value())
                bits |= DisplayPopup::BoxBit(i);
        }
        return bits;
    }

    std::unique_ptr<DisplayLock> fDisplayLock;
    int fSavedQuality = 0;
    RecordingWindow* fWindow = nullptr;
    MainLayer* fPane = nullptr;
    std::unique_ptr<TavuDoc> fDocument;
    MeshLayer* fLayer = nullptr;
};

TEST_F(PopupTest, APresetSetsTheCanvasBitsAndClearsTheFastBuffer)
{
    OpenDocument();
    struct Case {
        int32_t message;
        int bits;
    };
    // Each pair is a preset's message code and the exact mask it must leave on the pane and its
    // canvas.
    const Case presets[] = {{4001, 0x002}, {4002, 0x016}, {4003, 0x05E}, {4004, 0x0EE}, {4005, 0x2EC}};
    DisplayPopup* popup = Display();
    for (const Case& c : presets) {
        SCOPED_TRACE(c.message);
        // The preference starts as 0x201, so every case checks that the preset clears bit 0x001
        // there.
        gPrefs.QualityFlags = 0x001 | 0x200;
        PopUp(popup);
        popup->PostMessage(c.message);
        EXPECT_EQ(c.bits, fPane->QualityFlags());
        EXPECT_EQ(c.bits, fPane->CurrentCanvas()->QualityFlags());
        EXPECT_EQ(0, gPrefs.QualityFlags & 0x001);
        EXPECT_EQ(c.bits, Ticked(popup)); // the boxes show exactly the preset
        EXPECT_EQ(0, c.bits & kQualityAntialiasing);
        // Each preset posts exactly one message to the window.
        EXPECT_EQ((std::vector<int32_t>{1003}), fWindow->got);
        Dismiss(popup);
    }
    // The single view passes the bits on to the preference.
    EXPECT_EQ(0x2EC, gPrefs.QualityFlags);
}

TEST_F(PopupTest, EachBoxSetsItsOwnBitAndFastBufferGoesToThePreferenceToo)
{
    OpenDocument();
    fPane->PostMessage(3002); // two canvases: the preference keeps its own bits
    gPrefs.QualityFlags = 0x05E;
    // The canvas starts with mask 0x05E and box 0 unticked.
    fPane->SetQualityFlags(0x05E);
    DisplayPopup* popup = Display();
    PopUp(popup);
    ASSERT_FALSE(popup->Box(0)->Value());

    popup->Box(0)->SetValue(true);  // Fast buffer
    popup->Box(9)->SetValue(true);  // Antialiasing: 0x100
    popup->Box(6)->SetValue(false); // Masking
    popup->PostMessage(DisplayPopup::kMsgDetail);
    // 0x05E + 0x001 + 0x100 - 0x040 = 0x11F on the canvas. With two canvases, the preference only
    // gains the fast-buffer bit, giving 0x05F.
    EXPECT_EQ(0x05E + 0x001 + 0x100 - 0x040, fPane->QualityFlags());
    EXPECT_EQ(0x05E | 0x001, gPrefs.QualityFlags);
    EXPECT_EQ((std::vector<int32_t>{1003}), fWindow->got);

    // Dismissing applies nothing more; the next showing reads the canvas.
    Dismiss(popup);
    EXPECT_EQ((std::vector<int32_t>{1003}), fWindow->got);
    fPane->SetQualityFlags(0x002);
    PopUp(popup);
    // The canvas now holds 0x002, but box 0 still reflects the preference's 0x001, so the boxes
    // read 0x003.
    EXPECT_EQ(0x002 | 0x001, Ticked(popup));
    popup->PostMessage(4003);
    // Like every preset above, 4003 clears the fast-buffer box.
    EXPECT_FALSE(popup->Box(0)->Value());
    Dismiss(popup);
}

TEST_F(PopupTest, DismissingTheLayerPopupUnchangedPostsRedrawsButAddsNoUndoStep)
{
    OpenDocument();
    LayerPopup* popup = Layer();
    fLayer->SetQualityFlags(0x0EE);
    PopUp(popup);
    EXPECT_STREQ("Arm", popup->NameField()->Value());
    EXPECT_EQ(fLayer->fVisibility.value, popup->VisibleBox()->Value());
    EXPECT_TRUE(popup->Detail(4)->Value());  // Smooth images
    EXPECT_FALSE(popup->Detail(3)->Value()); // Images
    Dismiss(popup);
    // Dismissing the layer pop-up always posts these two codes, even when nothing was changed.
    EXPECT_EQ((std::vector<int32_t>{1001, 1006}), fWindow->got);
    EXPECT_FALSE(fDocument->CanUndo());
    EXPECT_FALSE(fDocument->IsDirty());
    // With nothing changed, the layer keeps its mask and the document gets no undo step and is not
    // dirty.
    EXPECT_EQ(0x0EE, fLayer->QualityFlags());
}

TEST_F(PopupTest, UntickingVisibleKeysTheVisibilityAtTheCurrentFrame)
{
    OpenDocument();
    fLayer->fVisibility.SetValue(0, true);
    // Frame 12 has no visibility key yet, so unticking Visible must create one there while frame 0
    // stays true.
    fDocument->SetCurrentFrame(12);
    ASSERT_TRUE(fLayer->fVisibility.value);
    ASSERT_FALSE(fLayer->fVisibility.HasKey(12));
    LayerPopup* popup = Layer();
    PopUp(popup);
    ASSERT_TRUE(popup->VisibleBox()->Value());
    popup->VisibleBox()->SetValue(false);
    popup->DontRenderBox()->SetValue(true);
    popup->NameField()->SetValue("Left \"arm\"");
    popup->Detail(0)->SetValue(true); // Construction curves
    Dismiss(popup);

    EXPECT_TRUE(fLayer->fVisibility.HasKey(12));
    EXPECT_FALSE(fLayer->fVisibility.GetValue(12));
    EXPECT_TRUE(fLayer->fVisibility.GetValue(0));
    EXPECT_TRUE(fLayer->IsEditOnly());
    EXPECT_FALSE(fLayer->IsRenderOnly());
    // The quotes typed into the name field are dropped: Left "arm" becomes Left arm.
    EXPECT_STREQ("Left arm", fLayer->Name());
    EXPECT_EQ(kQualityConstructionCurves, fLayer->QualityFlags() & kQualityConstructionCurves);
    // All the edits together make a single undo step and mark the document dirty.
    EXPECT_TRUE(fDocument->CanUndo());
    EXPECT_TRUE(fDocument->IsDirty());
    EXPECT_EQ((std::vector<int32_t>{1001, 1006}), fWindow->got);
}

TEST_F(PopupTest, WithoutADocumentTheLayerPopupIsEmptyAndPostsNothing)
{
    // No document has been opened here, so the values left in the fields must be cleared when the
    // pop-up is shown.
    LayerPopup* popup = Layer();
    popup->NameField()->SetValue("left over");
    popup->VisibleBox()->SetValue(true);
    PopUp(popup);
    EXPECT_STREQ("", popup->NameField()->Value());
    EXPECT_FALSE(popup->VisibleBox()->Value());
    EXPECT_FALSE(popup->HiddenInEditingBox()->Value());
    EXPECT_FALSE(popup->DontRenderBox()->Value());
    for (int i = 0; i < kLayerDetailBoxes; i++)
        EXPECT_FALSE(popup->Detail(i)->Value()) << i;
    Dismiss(popup);
    // Without a layer, dismissing the pop-up posts nothing at all.
    EXPECT_TRUE(fWindow->got.empty());
}

} // namespace
