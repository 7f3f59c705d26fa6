// The Export Animation dialog: the settings it remembers per document and
// their defaults, the choices turned into render settings, its validation
// and enabling, and a whole modal run that ends with the chosen file.
#include "app/dialogs/animdlog.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kw_thread.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/swfsetup.h"
#include "tests/app_display/export_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupmenu.h"
#include "ui/kw_textfield.h"

using namespace export_test;

namespace {

int gBeeps = 0;

// The dialog with the save-file dialog replaced: it records the proposed
// name and, when an answer is set, answers with it as the file dialog does.
class TestDlog : public AnimDlog {
public:
    using AnimDlog::AnimDlog;

    std::vector<std::string> proposed;
    std::string answer;

protected:
    void ChooseOutputFile(const char* name) override
    {
        proposed.push_back(name);
        if (answer.empty())
            return;
        KW_Message reply(MSG_OK);
        reply.AddString("path", answer.c_str());
        HandleMessage(&reply);
    }
};

struct Export {
    std::unique_ptr<TavuDoc> doc;
    RenderSettings settings;
    std::unique_ptr<TestDlog> dlog;

    // A dialog on a fresh record, filled into its controls as DoModal does.
    void Open(TavuDoc* d)
    {
        settings = RenderSettings();
        dlog = std::make_unique<TestDlog>(d, &settings, nullptr);
        dlog->TransferValues(false);
    }
    void Choose(int item)
    {
        KW_Menu* menu = dlog->FormatPopup()->Menu();
        menu->UncheckAll();
        menu->SetChecked(MSG_EXPORT_FORMAT_FIRST + item, true);
        dlog->PostMessage(MSG_EXPORT_FORMAT_FIRST + item);
    }
    void Ok() { dlog->PostMessage(MSG_OK); }
    std::vector<bool> Switches() const
    {
        std::vector<bool> v;
        for (int i = 0; i < AnimDlog::kSwitchCount; i++)
            v.push_back(dlog->SwitchBox(i)->Value());
        return v;
    }
    std::vector<bool> Enabled() const
    {
        std::vector<bool> v;
        for (int i = 0; i < AnimDlog::kSwitchCount; i++)
            v.push_back(dlog->SwitchBox(i)->IsEnabled());
        return v;
    }
};

const std::vector<bool> kDefaultSwitches = {true,  true,  true,  false, false,
                                            false, false, false, false, false};

class AnimDlogTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        if (IsSkipped())
            return;
        gBeeps = 0;
        KW_SetBeepFunction([] { gBeeps++; });
    }
    void TearDown() override { KW_SetBeepFunction(nullptr); }
};

TEST_F(AnimDlogTest, FirstExportStartsFromTheDefaultsAndTheDocumentsRange)
{
    Export e;
    e.doc = MovingSquareDoc(64, 48, 72);
    e.Open(e.doc.get());
    EXPECT_STREQ("1", e.dlog->StartField()->Value());
    EXPECT_STREQ("72", e.dlog->EndField()->Value());
    EXPECT_EQ(0, e.dlog->FormatPopup()->Menu()->FirstChecked());
    EXPECT_EQ(kDefaultSwitches, e.Switches());
    EXPECT_EQ(1, e.settings.startFrame);
    EXPECT_EQ(72, e.settings.endFrame);
    EXPECT_EQ(e.doc.get(), gLastExportDocument);

    // The format items: the writers, PSD, SWF, with their messages.
    KW_Menu* menu = e.dlog->FormatPopup()->Menu();
    ASSERT_EQ(CountImageWriters() + 2, menu->CountItems());
    EXPECT_TRUE(menu->IsEnabled(MSG_EXPORT_FORMAT_FIRST + CountImageWriters() + 1));
    EXPECT_STREQ("Format", menu->Title());
}

TEST_F(AnimDlogTest, SameDocumentAgainKeepsTheChoicesAndFollowsItsEnd)
{
    Export e;
    e.doc = MovingSquareDoc(64, 48, 72);
    e.Open(e.doc.get());
    e.dlog->StartField()->SetValue(5);
    e.dlog->SwitchBox(0)->SetValue(false);
    e.dlog->SwitchBox(5)->SetValue(true);
    e.Choose(PngWriterIndex);
    e.dlog->TransferValues(true);
    EXPECT_TRUE(gExportEndFollowsDocument);

    // The document grew: the end field follows it.
    e.doc->SetEndFrame(96);
    e.Open(e.doc.get());
    EXPECT_STREQ("5", e.dlog->StartField()->Value());
    EXPECT_STREQ("96", e.dlog->EndField()->Value());
    EXPECT_EQ(96, e.settings.endFrame);
    EXPECT_EQ(PngWriterIndex, e.dlog->FormatPopup()->Menu()->FirstChecked());
    EXPECT_EQ(std::vector<bool>({false, true, true, false, false, true, false, false, false, false}),
              e.Switches());

    // An end set apart from the document's stays where it was put.
    e.dlog->EndField()->SetValue(40);
    e.dlog->TransferValues(true);
    EXPECT_FALSE(gExportEndFollowsDocument);
    e.doc->SetEndFrame(120);
    e.Open(e.doc.get());
    EXPECT_STREQ("40", e.dlog->EndField()->Value());
}

TEST_F(AnimDlogTest, AnotherDocumentResetsAllButTheFormat)
{
    Export e;
    e.doc = MovingSquareDoc(64, 48, 72);
    e.Open(e.doc.get());
    e.dlog->StartField()->SetValue(10);
    e.dlog->SwitchBox(8)->SetValue(true);
    e.Choose(CountImageWriters()); // PSD
    e.dlog->TransferValues(true);

    auto other = MovingSquareDoc(32, 32, 24);
    other->SetStartFrame(3);
    e.Open(other.get());
    EXPECT_STREQ("3", e.dlog->StartField()->Value());
    EXPECT_STREQ("24", e.dlog->EndField()->Value());
    EXPECT_EQ(kDefaultSwitches, e.Switches());
    EXPECT_EQ(CountImageWriters(), e.dlog->FormatPopup()->Menu()->FirstChecked());

    // An end frame before the start: the range starts and ends there
    // (unless the end follows the document's, which the OK button checks).
    gExportEndFollowsDocument = false;
    auto backwards = MovingSquareDoc(32, 32, 24);
    backwards->SetStartFrame(50);
    e.Open(backwards.get());
    EXPECT_STREQ("50", e.dlog->EndField()->Value());
}

TEST_F(AnimDlogTest, ForgottenDocumentStartsFromTheDefaults)
{
    Export e;
    e.doc = MovingSquareDoc(64, 48, 72);
    e.Open(e.doc.get());
    e.dlog->StartField()->SetValue(9);
    e.dlog->SwitchBox(2)->SetValue(false);
    e.dlog->TransferValues(true);

    // The main window closed the document; a new one at the same address
    // must not inherit its settings.
    AnimDlog::ForgetDocument();
    EXPECT_EQ(nullptr, gLastExportDocument);
    e.Open(e.doc.get());
    EXPECT_STREQ("1", e.dlog->StartField()->Value());
    EXPECT_EQ(kDefaultSwitches, e.Switches());
}

TEST_F(AnimDlogTest, ChoicesBecomeRenderSettings)
{
    const int writers = CountImageWriters();
    struct Case {
        int item;
        int32_t format;
        bool swf;
    };
    const std::vector<Case> cases = {
        {JpegWriterIndex, JpegWriterIndex, false},
        {PngWriterIndex, PngWriterIndex, false},
        {writers, PsdFormatIndex, false},
        {writers + 1, writers, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Export e;
        e.doc = MovingSquareDoc(64, 48, 72);
        e.Open(e.doc.get());
        e.Choose(c.item);
        e.dlog->StartField()->SetValue(2);
        e.dlog->EndField()->SetValue(30);
        for (int i = 0; i < AnimDlog::kSwitchCount; i++)
            e.dlog->SwitchBox(i)->SetValue(i % 2 == 1);
        e.dlog->TransferValues(true);

        EXPECT_EQ(c.format, e.settings.format);
        EXPECT_EQ(c.swf, IsSwfFormat(e.settings.format));
        EXPECT_EQ(c.item, gLastExportFormatItem);
        EXPECT_EQ(2, e.settings.startFrame);
        EXPECT_EQ(30, e.settings.endFrame);
        EXPECT_TRUE(!e.settings.antialias && e.settings.shapeEffects && !e.settings.layerEffects &&
                    e.settings.variableWidths && !e.settings.halfSize && e.settings.halfFrameRate &&
                    !e.settings.reducedParticles && e.settings.extraSmooth && !e.settings.ntscSafe &&
                    e.settings.noPremultiply);
        // The whole record is remembered.
        EXPECT_EQ(c.format, gLastExportSettings.format);
        EXPECT_TRUE(gLastExportSettings.halfFrameRate);
        EXPECT_EQ(30, gLastExportSettings.endFrame);
    }
}

TEST_F(AnimDlogTest, SwfEnablesOnlyTheSwitchesThatApply)
{
    Export e;
    e.doc = MovingSquareDoc(64, 48, 72);
    e.Open(e.doc.get());
    const std::vector<bool> images = {true, true, true, false, true, true, true, true, true, true};
    const std::vector<bool> swf = {false, false, false, true, true, true, true, false, false, false};
    EXPECT_EQ(images, e.Enabled());
    e.Choose(CountImageWriters() + 1);
    EXPECT_EQ(swf, e.Enabled());
    e.Choose(CountImageWriters());
    EXPECT_EQ(images, e.Enabled());

    // A remembered SWF choice shows disabled boxes at once.
    e.Choose(CountImageWriters() + 1);
    e.dlog->TransferValues(true);
    e.Open(e.doc.get());
    EXPECT_EQ(swf, e.Enabled());
}

TEST_F(AnimDlogTest, RangeIsValidatedBeforeTheFileIsAskedFor)
{
    struct Case {
        int start, end;
        const char* shownStart;
        const char* shownEnd;
        bool valid;
    };
    const Case cases[] = {
        {5, 3, "5", "5", false},                        // end before the start: set to the start
        {4, 4, "4", "4", true},                         // one frame
        {0, 0, "0", "0", true},                         // frame 0 is allowed
        {1000000, 1000000, "1000000", "1000000", true}, // the last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Export e;
        e.doc = MovingSquareDoc(64, 48, 72);
        e.Open(e.doc.get());
        e.dlog->StartField()->SetValue(c.start);
        e.dlog->EndField()->SetValue(c.end);
        gBeeps = 0;
        e.Ok();
        EXPECT_STREQ(c.shownStart, e.dlog->StartField()->Value());
        EXPECT_STREQ(c.shownEnd, e.dlog->EndField()->Value());
        EXPECT_EQ(c.valid ? 0 : 1, gBeeps);
        EXPECT_EQ(c.valid ? 1u : 0u, e.dlog->proposed.size());
    }
}

TEST_F(AnimDlogTest, ProposedFileNames)
{
    const int swf = CountImageWriters() + 1;
    const int psd = CountImageWriters();
    struct Case {
        const char* name;
        int item;
        const char* proposed;
    };
    const Case cases[] = {
        {"walk.tavu", PngWriterIndex, "walk.png"},
        {"walk.tavu", JpegWriterIndex, "walk.jpg"},
        {"walk.tavu", psd, "walk.psd"},
        {"walk.tavu", swf, "walk.swf"},
        {"my.walk.tavu", TargaWriterIndex, "my.walk.tga"},
        {"walk", PngWriterIndex, "walk.png"}, // no extension: the whole name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Export e;
        e.doc = MovingSquareDoc(64, 48, 72);
        e.doc->SetName(c.name);
        e.Open(e.doc.get());
        e.Choose(c.item);
        e.Ok();
        ASSERT_EQ(1u, e.dlog->proposed.size());
        EXPECT_EQ(c.proposed, e.dlog->proposed[0]);
    }
}

TEST_F(AnimDlogTest, EntireAnimationButton)
{
    Export e;
    e.doc = MovingSquareDoc(64, 48, 72);
    e.Open(e.doc.get());
    e.dlog->StartField()->SetValue(30);
    e.dlog->EndField()->SetValue(31);
    e.dlog->PostMessage(MSG_EXPORT_ENTIRE_ANIMATION);
    EXPECT_STREQ("1", e.dlog->StartField()->Value());
    EXPECT_STREQ("72", e.dlog->EndField()->Value());
    // The whole start field is selected.
    EXPECT_EQ(1, std::abs(e.dlog->StartField()->Caret() - e.dlog->StartField()->Anchor()));
}

// A modal run: OK asks for the file, whose answer ends the dialog with the
// record complete; Cancel of the file dialog leaves it open.
TEST_F(AnimDlogTest, ModalRunEndsWithTheChosenFile)
{
    auto doc = MovingSquareDoc(64, 48, 72);
    doc->SetName("walk.tavu");
    RenderSettings settings;
    auto* dlog = new TestDlog(doc.get(), &settings, nullptr); // owned by its window once shown
    gLastExportFormatItem = PngWriterIndex;
    // Steps run from a timeout of the modal loop, on the dialog's window.
    struct Script {
        TestDlog* dlog;
        int step = 0;
    } script{dlog};
    const guint source = gdk_threads_add_timeout(
        20,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Script*>(data);
            KW_Wnd* w = KW_Wnd::CurrentModalWindow();
            if (w == nullptr)
                return TRUE;
            if (s->step == 0) {
                // The file dialog is cancelled: nothing comes back.
                s->dlog->EndField()->SetValue(12);
            } else {
                s->dlog->answer = "/tmp/out/walk.png";
            }
            s->dlog->PostMessage(MSG_OK);
            s->step++;
            return s->step < 2;
        },
        &script);
    const int result = dlog->DoModal();
    EXPECT_EQ(MSG_OK, result);
    EXPECT_EQ(2, script.step);
    if (script.step < 2)
        g_source_remove(source);
    EXPECT_STREQ("/tmp/out/walk.png", settings.outputPath.Text());
    EXPECT_EQ(PngWriterIndex, settings.format);
    EXPECT_EQ(1, settings.startFrame);
    EXPECT_EQ(12, settings.endFrame);
    EXPECT_STREQ("/tmp/out/walk.png", gLastExportSettings.outputPath.Text());
}

} // namespace
