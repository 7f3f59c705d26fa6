// The Project Settings dialog: filling from the document, OK and Cancel,
// the number checks, the presets and enabling rules, and the project
// defaults buttons.
#include "app/dialogs/projdlog.h"

#include <memory>
#include <string>

#include "lib_tavu/tavudoc.h"
#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_colorpicker.h"
#include "ui/kw_textfield.h"

using dialog_test::Click;
using dialog_test::DialogOf;
using dialog_test::ModalScript;
using dialog_test::SameColor;

namespace {

// Adds nothing to dialog_test::DialogTest, so every TEST_F here shares that fixture's set-up and
// tear-down under one suite name.
class ProjDlogTest : public dialog_test::DialogTest {};

// A document with settings unlike every default.
std::unique_ptr<TavuDoc> NewDoc()
{
    auto doc = std::make_unique<TavuDoc>();
    doc->SetShape(640, 360);
    doc->SetFps(25.0f);
    // Start frame 5 is the bound in the range table below: an end of 4 is refused and raised to 5,
    // while 5 itself is accepted.
    doc->SetStartFrame(5);
    // An end frame of 0 is shown as "0" and passes the check, as the "end zero" case confirms.
    doc->SetEndFrame(0);
    doc->SetBackColor(rgb_color{10, 20, 30, 255});
    doc->SetDepthOfField(true, 3.5f, 0.25f, 0.1f); // 36 pixels at 360
    doc->SetAllow3D(true);
    doc->SetDepthSort(false);
    doc->SetDistanceSort(true);
    doc->SetNoiseGrain(7);
    doc->SetStereoSeparation(0.2f);
    doc->SetExtraSwfFrame(true);
    return doc;
}

TEST_F(ProjDlogTest, FillsFromTheDocumentAndOkWritesItBack)
{
    auto doc = NewDoc();
    // The field texts are copied inside the script step, while DoModal is still running; the
    // checks after DoModal read only these copies.
    std::string shown[8];
    bool distanceEnabled = true;
    bool blurEnabled = false;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<ProjDlog>(w);
            shown[0] = d->WidthField()->Value();
            shown[1] = d->HeightField()->Value();
            shown[2] = d->EndField()->Value();
            shown[3] = d->MaxBlurField()->Value();
            shown[4] = d->StereoField()->Value();
            shown[5] = d->NoiseField()->Value();
            distanceEnabled = d->DistanceSortBox()->IsEnabled();
            blurEnabled = d->MaxBlurField()->IsEnabled();
            // The max blur radius goes back with the height typed here.
            d->HeightField()->SetValue("480");
            // The blur goes back with the typed height, so 24 pixels over 480 rows is stored as 24
            // / 480 = 0.05.
            d->MaxBlurField()->SetValue("24");
            d->FpsField()->SetValue("30");
            d->StartField()->SetValue("2");
            d->EndField()->SetValue("90");
            d->BackgroundSwatch()->SetValue(rgb_color{200, 100, 50, 255});
            // Depth sorting starts off in NewDoc, so this click turns it on; the check of
            // DoesDepthSort below depends on it.
            Click(w, d->DepthSortBox());
            // The extra SWF frame starts on, so this click turns it off.
            Click(w, d->ExtraSwfBox());
            d->NoiseField()->SetValue("0");
            // Return presses OK. Every field is in range, so the check passes and DoModal returns
            // MSG_OK.
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    auto* dialog = new ProjDlog(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());

    EXPECT_EQ(shown[0], "640");
    EXPECT_EQ(shown[1], "360");
    EXPECT_EQ(shown[2], "0");
    // The stored blur is a fraction of the height, shown in pixels: 0.1 × 360 = 36.
    EXPECT_EQ(shown[3], "36");
    // The stereo text is compared as a number, so the number of decimals the field prints does not
    // matter.
    EXPECT_EQ(std::stof(shown[4]), 0.2f);
    EXPECT_EQ(shown[5], "7");
    // The distance sort box is disabled while depth sorting is off.
    EXPECT_FALSE(distanceEnabled); // depth sorting was off
    EXPECT_TRUE(blurEnabled);

    int width = 0;
    int height = 0;
    doc->GetShape(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_FLOAT_EQ(doc->Fps(), 30.0f);
    EXPECT_EQ(doc->StartFrame(), 2);
    EXPECT_EQ(doc->StoredEndFrame(), 90);
    EXPECT_TRUE(SameColor(doc->BackColor(), rgb_color{200, 100, 50, 255}));
    float distance = 0.0f;
    float range = 0.0f;
    float blur = 0.0f;
    EXPECT_TRUE(doc->GetDepthOfField(&distance, &range, &blur));
    EXPECT_FLOAT_EQ(distance, 3.5f);
    EXPECT_FLOAT_EQ(range, 0.25f);
    EXPECT_FLOAT_EQ(blur, 24.0f / 480.0f);
    EXPECT_TRUE(doc->DoesDepthSort());
    // Distance sorting stays true although its box was disabled when the dialog opened.
    EXPECT_TRUE(doc->DoesDistanceSort());
    EXPECT_EQ(doc->NoiseGrain(), 0);
    EXPECT_FLOAT_EQ(doc->StereoSeparation(), 0.2f);
    EXPECT_FALSE(doc->HasExtraSwfFrame());
    EXPECT_TRUE(doc->IsDirty());
}

TEST_F(ProjDlogTest, CancelLeavesTheDocumentAlone)
{
    auto doc = NewDoc();
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<ProjDlog>(w);
            d->WidthField()->SetValue("100");
            // Both boxes start checked, so these clicks turn 3D and depth of field off. The checks
            // after Escape show that neither change reached the document.
            Click(w, d->Enable3DBox());
            Click(w, d->DofBox());
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    auto* dialog = new ProjDlog(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    int width = 0;
    int height = 0;
    doc->GetShape(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_TRUE(doc->Is3DAllowed());
    float distance, range, blur;
    EXPECT_TRUE(doc->GetDepthOfField(&distance, &range, &blur));
    EXPECT_FLOAT_EQ(doc->StereoSeparation(), 0.2f);
    // Cancel leaves the document unmarked as well as unchanged.
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(ProjDlogTest, OutOfRangeFieldsShowTheirBoundAndRefuseOk)
{
    struct Case {
        const char* name;
        // The field is named by a pointer to the member getter, so one table can cover every text
        // control.
        KW_TextControl* (ProjDlog::*field)() const;
        const char* typed;
        // Only a prefix of this length is compared at the end of the loop. For example, "1" for
        // fps matches whatever decimals the field adds.
        const char* shown; // after the check
        bool valid;
    };
    const Case cases[] = {
        {"width small", &ProjDlog::WidthField, "7", "8", false},
        {"width empty", &ProjDlog::WidthField, "", "8", false},
        {"width large", &ProjDlog::WidthField, "9001", "9000", false},
        {"width edge", &ProjDlog::WidthField, "9000", "9000", true},
        {"height small", &ProjDlog::HeightField, "0", "8", false},
        {"end zero", &ProjDlog::EndField, "0", "0", true},
        {"end empty", &ProjDlog::EndField, "", "", true},
        {"end below start", &ProjDlog::EndField, "4", "5", false},
        {"end at start", &ProjDlog::EndField, "5", "5", true},
        {"blur zero", &ProjDlog::MaxBlurField, "0", "1", false},
        {"blur large", &ProjDlog::MaxBlurField, "300", "256", false},
        {"noise large", &ProjDlog::NoiseField, "129", "128", false},
        {"noise edge", &ProjDlog::NoiseField, "128", "128", true},
        {"fps empty", &ProjDlog::FpsField, "", "1", false},
        {"fps large", &ProjDlog::FpsField, "121", "120", false},
        {"distance unchecked", &ProjDlog::FocusDistanceField, "", "", true},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc();
        auto dialog = std::make_unique<ProjDlog>(doc.get(), nullptr);
        // This fills the controls from the document without a modal loop. The true direction, used
        // elsewhere, writes them back.
        dialog->TransferValues(false);
        KW_TextControl* field = ((*dialog).*c.field)();
        field->SetValue(c.typed);
        // OnValidate returns whether all fields are in range and rewrites an offending field to
        // its nearest bound. For example, a width of 7 becomes 8 and 9001 becomes 9000. An empty
        // end stays empty and is valid.
        EXPECT_EQ(dialog->OnValidate(), c.valid) << c.name;
        EXPECT_EQ(std::string(field->Value()).substr(0, std::string(c.shown).size()), c.shown) << c.name;
    }
}

TEST_F(ProjDlogTest, EveryFieldIsCheckedAndARefusedOkKeepsTheDialogOpen)
{
    auto doc = NewDoc();
    KW_Wnd* first = nullptr;
    bool stillOpen = false;
    std::string width, noise;
    ModalScript script({
        [&](KW_Wnd* w) {
            first = w;
            auto* d = DialogOf<ProjDlog>(w);
            // Two fields are out of range at once, so the single refused OK must correct both.
            d->WidthField()->SetValue("2");
            d->NoiseField()->SetValue("500");
            // OK is refused, the dialog stays open, and the script's second step runs on the same
            // window.
            w->KeyDown(KEY_RETURN, 0);
        },
        [&](KW_Wnd* w) {
            stillOpen = w == first && w->IsModal();
            auto* d = DialogOf<ProjDlog>(w);
            width = d->WidthField()->Value();
            noise = d->NoiseField()->Value();
            // Both fields now hold their bounds, 8 and 128, so this OK passes.
            w->KeyDown(KEY_RETURN, 0); // now in range
        },
    });
    auto* dialog = new ProjDlog(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(width, "8");
    EXPECT_EQ(noise, "128");
    int w = 0, h = 0;
    doc->GetShape(&w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(doc->NoiseGrain(), 128);
}

TEST_F(ProjDlogTest, PresetsSetOnlyTheFrameSize)
{
    const struct {
        int message;
        const char* width;
        const char* height;
    } presets[] = {
        {4301, "720", "540"},  {4302, "960", "540"}, {4303, "768", "576"},
        {4304, "1024", "576"}, {4305, "320", "240"}, {4306, "426", "240"},
    };
    auto doc = NewDoc();
    auto dialog = std::make_unique<ProjDlog>(doc.get(), nullptr);
    dialog->TransferValues(false);
    for (const auto& p : presets) {
        // The fields are checked right after the message is posted, so it is handled before
        // PostMessage returns. Each preset changes only the width and height.
        dialog->PostMessage(p.message);
        EXPECT_STREQ(dialog->WidthField()->Value(), p.width);
        EXPECT_STREQ(dialog->HeightField()->Value(), p.height);
        EXPECT_STREQ(dialog->StartField()->Value(), "5");
        EXPECT_STREQ(dialog->EndField()->Value(), "0");
        EXPECT_EQ(dialog->FpsField()->FloatValue(), 25.0f);
    }
}

TEST_F(ProjDlogTest, StereoFollowsThe3DCamera)
{
    auto doc = NewDoc();
    // A negative separation opens with the stereo box unchecked and the field empty and disabled.
    doc->SetStereoSeparation(-1.0f);
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<ProjDlog>(w);
            EXPECT_FALSE(d->StereoBox()->Value());
            EXPECT_FALSE(d->StereoField()->IsEnabled());
            EXPECT_STREQ(d->StereoField()->Value(), "");
            // Checking starts at 0.08, whatever was typed before.
            Click(w, d->StereoBox());
            EXPECT_TRUE(d->StereoField()->IsEnabled());
            EXPECT_FLOAT_EQ(d->StereoField()->FloatValue(), 0.08f);
            d->StereoField()->SetValue("0.5");
            Click(w, d->StereoBox());
            // The box is unchecked and then checked again. The field resets to 0.08 and the typed
            // 0.5 is lost.
            Click(w, d->StereoBox());
            EXPECT_FLOAT_EQ(d->StereoField()->FloatValue(), 0.08f);
            // 3D off unchecks and disables stereo.
            Click(w, d->Enable3DBox());
            EXPECT_FALSE(d->StereoBox()->Value());
            EXPECT_FALSE(d->StereoBox()->IsEnabled());
            EXPECT_FALSE(d->StereoField()->IsEnabled());
            EXPECT_STREQ(d->StereoField()->Value(), "");
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    auto* dialog = new ProjDlog(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(doc->Is3DAllowed());
    // With stereo unchecked, OK stores the separation as -1.
    EXPECT_FLOAT_EQ(doc->StereoSeparation(), -1.0f);
}

TEST_F(ProjDlogTest, AStoredSeparationWithout3DShowsAsOffAndDisabled)
{
    auto doc = NewDoc();
    // The document keeps its stored 0.2 separation, but 3D is off.
    doc->SetAllow3D(false);
    auto dialog = std::make_unique<ProjDlog>(doc.get(), nullptr);
    dialog->TransferValues(false);
    EXPECT_FALSE(dialog->StereoBox()->Value());
    EXPECT_FALSE(dialog->StereoBox()->IsEnabled());
    EXPECT_FALSE(dialog->StereoField()->IsEnabled());
    dialog->TransferValues(true);
    // Writing back drops the stored 0.2 and stores -1, because the stereo box was shown unchecked.
    EXPECT_FLOAT_EQ(doc->StereoSeparation(), -1.0f);
}

TEST_F(ProjDlogTest, DepthOfFieldAndSortingEnableTheirControls)
{
    auto doc = NewDoc();
    auto dialog = std::make_unique<ProjDlog>(doc.get(), nullptr);
    dialog->TransferValues(false);
    // Going false then true sets each box against its NewDoc value at least once: depth of field
    // starts on and depth sorting starts off.
    for (bool on : {false, true}) {
        dialog->DofBox()->SetValue(on);
        // Setting the box alone changes nothing; the enabling rule runs only when this message
        // arrives.
        dialog->PostMessage(ProjDlog::kDofMessage);
        EXPECT_EQ(dialog->FocusDistanceField()->IsEnabled(), on);
        EXPECT_EQ(dialog->FocusRangeField()->IsEnabled(), on);
        EXPECT_EQ(dialog->MaxBlurField()->IsEnabled(), on);
        dialog->DepthSortBox()->SetValue(on);
        dialog->PostMessage(ProjDlog::kDepthSortMessage);
        EXPECT_EQ(dialog->DistanceSortBox()->IsEnabled(), on);
    }
}

TEST_F(ProjDlogTest, SaveAsDefaultsConvertsTheBlurWithTheTypedHeight)
{
    auto doc = NewDoc();
    auto dialog = std::make_unique<ProjDlog>(doc.get(), nullptr);
    dialog->TransferValues(false);
    dialog->HeightField()->SetValue("480");
    dialog->MaxBlurField()->SetValue("24");
    // A width below 8 is raised to 8 before the defaults are stored, and the field shows the
    // corrected text.
    dialog->WidthField()->SetValue("3"); // clamped on the way
    dialog->PostMessage(ProjDlog::kSaveDefaultsMessage);
    EXPECT_STREQ(dialog->WidthField()->Value(), "8");
    EXPECT_EQ(gPrefs.ProjWidth, 8);
    EXPECT_EQ(gPrefs.ProjHeight, 480);
    // The blur is saved as a fraction of the typed height: 24 / 480 = 0.05. The fields not typed
    // here keep their NewDoc values.
    EXPECT_FLOAT_EQ(gPrefs.ProjDofBlur, 0.05f);
    EXPECT_FLOAT_EQ(gPrefs.ProjFPS, 25.0f);
    EXPECT_EQ(gPrefs.ProjStart, 5);
    EXPECT_EQ(gPrefs.ProjEnd, 0);
    EXPECT_TRUE(SameColor(gPrefs.ProjBackCol, rgb_color{10, 20, 30, 255}));
    EXPECT_TRUE(gPrefs.ProjDofEnabled);
    EXPECT_FLOAT_EQ(gPrefs.ProjDofDistance, 3.5f);
    EXPECT_FLOAT_EQ(gPrefs.ProjDofRange, 0.25f);
    EXPECT_TRUE(gPrefs.ProjEnable3D);
    EXPECT_FALSE(gPrefs.ProjDepthSort);
    EXPECT_TRUE(gPrefs.ProjDistanceSort);
    EXPECT_EQ(gPrefs.ProjNoise, 7);
    // The document itself is untouched until OK.
    int w = 0, h = 0;
    doc->GetShape(&w, &h);
    // The height of 480 typed in the dialog went only to the preferences.
    EXPECT_EQ(h, 360);
}

TEST_F(ProjDlogTest, RestoreDefaultsThenCancelKeepsTheBuiltInDefaults)
{
    // These preferences differ from the built-in values, so the checks below show that Restore
    // overwrote them.
    gPrefs.ProjWidth = 999;
    gPrefs.ProjFPS = 60.0f;
    gPrefs.ProjDofBlur = 0.5f;
    gPrefs.ProjEnable3D = false;
    auto doc = NewDoc();
    bool distanceEnabled = true;
    std::string blur;
    bool stereo = false;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<ProjDlog>(w);
            // Depth sorting is checked before Restore, which turns it off again and disables
            // distance sorting.
            d->DepthSortBox()->SetValue(true);
            d->PostMessage(ProjDlog::kRestoreDefaultsMessage);
            blur = d->MaxBlurField()->Value();
            distanceEnabled = d->DistanceSortBox()->IsEnabled();
            stereo = d->StereoBox()->Value();
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    auto* dialog = new ProjDlog(doc.get(), nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    // The built-in blur 0.05 is shown in pixels of the built-in height 240: 0.05 × 240 = 12.
    EXPECT_EQ(blur, "12");
    EXPECT_FALSE(distanceEnabled);
    EXPECT_TRUE(stereo); // kept
    // Restore writes gPrefs at once, and the later Cancel does not undo that.
    EXPECT_EQ(gPrefs.ProjWidth, 320);
    EXPECT_EQ(gPrefs.ProjHeight, 240);
    EXPECT_FLOAT_EQ(gPrefs.ProjFPS, 24.0f);
    EXPECT_EQ(gPrefs.ProjStart, 1);
    EXPECT_EQ(gPrefs.ProjEnd, 72);
    EXPECT_TRUE(SameColor(gPrefs.ProjBackCol, rgb_color{234, 234, 234, 255}));
    EXPECT_FLOAT_EQ(gPrefs.ProjDofBlur, 0.05f);
    EXPECT_TRUE(gPrefs.ProjEnable3D);
    int w = 0, h = 0;
    doc->GetShape(&w, &h);
    EXPECT_EQ(w, 640);
}

} // namespace
