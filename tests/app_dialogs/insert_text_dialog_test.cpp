// The Insert Text dialog runs modally on a fonts folder of its own (links to
// three of the system's DejaVu fonts): the fonts listed alphabetically, the
// preview following each key and each font change, OK storing the values and
// the chosen font, reopening as it was left (also with values of an earlier
// run read from the settings), Cancel storing nothing, and a font added to
// the folder during the run not listed.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/dialogs/inserttextdlog.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/previewwidgets.h"
#include "tests/app_dialogs/dialog_test_support.h"
#include "tests/test_support/font_folder.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_fontlist.h"
#include "ui/kw_textfield.h"
#include "ui/kw_textlist.h"

using dialog_test::DialogOf;
using dialog_test::ModalScript;

namespace {

const char* const kFontFiles[] = {"DejaVuSerif.ttf", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
const char* const kLaterFont = "DejaVuSans-Oblique.ttf";

// The program's fonts folder: links made before the font list is first read,
// removed at exit. Null when it could not be made.
test_support::TempFolder* FontFolder()
{
    static test_support::TempFolder* folder = [] {
        static test_support::TempFolder made("tavu_fonts");
        if (!made.Ok())
            return static_cast<test_support::TempFolder*>(nullptr);
        for (const char* file : kFontFiles) {
            const std::string from = std::string(test_support::kFontFolder) + "/" + file;
            if (symlink(from.c_str(), made.Path(file).c_str()) != 0)
                return static_cast<test_support::TempFolder*>(nullptr);
        }
        setenv("TAVU_FONTS", made.Path().c_str(), 1);
        KW_InitFreeType();
        return &made;
    }();
    return folder;
}

// A sum of the pixels of the view's area in its pane's image.
uint64_t AreaSum(KW_View* view)
{
    const KW_Rect r = view->FrameInLayer();
    uint64_t sum = 0;
    for (int y = r.top; y <= r.bottom; y++) {
        for (int x = r.left; x <= r.right; x++) {
            const uint8_t* p = view->Layer()->Image()->PixelAddress(x, y);
            sum = sum * 31 + p[0] + 3u * p[1] + 7u * p[2];
        }
    }
    return sum;
}

std::vector<std::string> Lines(KW_TextList* list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list->CountItems(); i++)
        lines.push_back(list->GetItem(i));
    return lines;
}

class InsertTextDialog : public dialog_test::DialogTest {
protected:
    void SetUp() override
    {
        dialog_test::DialogTest::SetUp();
        if (IsSkipped())
            return;
        if (FontFolder() == nullptr || CountFonts() != 3)
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        doc.SetShape(320, 240);
    }
    TavuDoc doc;
};

TEST_F(InsertTextDialog, FontsAreSortedAndThePreviewFollowsEachKeyAndFont)
{
    std::vector<std::string> lines;
    std::vector<std::string> texts;
    std::vector<std::string> fonts;
    bool redrawnEachTime = true;
    ModalScript script({
        [&](KW_Wnd* w) {
            auto* d = DialogOf<TextDlog>(w);
            lines = Lines(d->FontList());
            texts.push_back(d->Preview()->PreviewText());
            fonts.push_back(d->Preview()->FontName());
            uint64_t before = AreaSum(d->Preview());
            auto after = [&] {
                texts.push_back(d->Preview()->PreviewText());
                fonts.push_back(d->Preview()->FontName());
                const uint64_t now = AreaSum(d->Preview());
                redrawnEachTime = redrawnEachTime && now != before;
                before = now;
            };
            w->KeyDown('W', 0); // the whole text was selected: replaced
            after();
            w->KeyDown('i', 0);
            after();
            d->FontList()->KeyDown(KEY_DOWN, 0);
            after();
            w->KeyDown(KEY_BACKSPACE, 0);
            after();
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    auto* dialog = new TextDlog(&doc, nullptr);
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());

    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(lines, sorted);
    EXPECT_EQ(lines, (std::vector<std::string>{"DejaVu Sans Bold", "DejaVu Sans Book", "DejaVu Serif Book"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Text", "W", "Wi", "Wi", "W"}));
    EXPECT_EQ(fonts, (std::vector<std::string>{lines[0], lines[0], lines[0], lines[1], lines[1]}));
    EXPECT_TRUE(redrawnEachTime);
    EXPECT_STREQ(gPrefs.InsertTextText.Text(), "W");
    EXPECT_EQ(gPrefs.InsertTextFont, 1);
    EXPECT_STREQ(InsertTextFontName(), "DejaVu Sans Book");
}

TEST_F(InsertTextDialog, ReopensAsItWasLeftAndCancelStoresNothing)
{
    struct Seen {
        std::string text, preview, font;
        bool oneFill = false, center = false;
        int line = -1;
        int count = 0;
    };
    auto look = [](KW_Wnd* w, Seen& seen) {
        auto* d = DialogOf<TextDlog>(w);
        seen.text = d->TextField()->Value();
        seen.preview = d->Preview()->PreviewText();
        seen.font = d->Preview()->FontName();
        seen.oneFill = d->OneFillBox()->Value();
        seen.center = d->CenterBox()->Value();
        seen.line = d->FontList()->SelItem();
        seen.count = d->FontList()->CountItems();
    };

    // Values of an earlier run, read from the settings; an index past the
    // list takes its last line.
    gPrefs.InsertTextText.Set("Saved");
    gPrefs.InsertTextOneFill = false;
    gPrefs.InsertText_CenterH = true;
    gPrefs.InsertTextFont = 99;
    Seen first;
    ModalScript run1({
        [&](KW_Wnd* w) {
            look(w, first);
            auto* d = DialogOf<TextDlog>(w);
            d->TextField()->SetValue("Hello");
            d->OneFillBox()->SetValue(true);
            d->CenterBox()->SetValue(false);
            d->FontList()->SetSelItem(0);
            w->KeyDown(KEY_RETURN, 0);
        },
    });
    EXPECT_EQ((new TextDlog(&doc, nullptr))->DoModal(), MSG_OK);
    EXPECT_TRUE(run1.Done());
    EXPECT_EQ(first.text, "Saved");
    EXPECT_EQ(first.preview, "Saved");
    EXPECT_FALSE(first.oneFill);
    EXPECT_TRUE(first.center);
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(first.font, "DejaVu Serif Book");

    // A font added to the folder now is not listed until the next run.
    const std::string later = std::string(test_support::kFontFolder) + "/" + kLaterFont;
    ASSERT_EQ(symlink(later.c_str(), FontFolder()->Path(kLaterFont).c_str()), 0);

    Seen second;
    ModalScript run2({
        [&](KW_Wnd* w) {
            look(w, second);
            auto* d = DialogOf<TextDlog>(w);
            d->TextField()->SetValue("Changed");
            d->FontList()->SetSelItem(2);
            w->KeyDown(KEY_ESCAPE, 0);
        },
    });
    EXPECT_EQ((new TextDlog(&doc, nullptr))->DoModal(), MSG_CANCEL);
    EXPECT_TRUE(run2.Done());
    EXPECT_EQ(second.text, "Hello");
    EXPECT_EQ(second.preview, "Hello");
    EXPECT_TRUE(second.oneFill);
    EXPECT_FALSE(second.center);
    EXPECT_EQ(second.line, 0);
    EXPECT_EQ(second.font, "DejaVu Sans Bold");
    EXPECT_EQ(second.count, 3);
    EXPECT_STREQ(gPrefs.InsertTextText.Text(), "Hello");
    EXPECT_EQ(gPrefs.InsertTextFont, 0);
    EXPECT_STREQ(InsertTextFontName(), "DejaVu Sans Bold");
}

TEST_F(InsertTextDialog, TheChosenTextIsBuiltIntoTheLayer)
{
    gPrefs.InsertTextText.Set("Hi");
    gPrefs.InsertTextOneFill = true;
    ModalScript script({kwtest::Key(KEY_RETURN)});
    EXPECT_EQ((new TextDlog(&doc, nullptr))->DoModal(), MSG_OK);
    EXPECT_TRUE(script.Done());
    MeshLayer layer;
    BuildInsertedText(layer.Mesh(), 0, doc.Height(), nullptr);
    EXPECT_GT(layer.Mesh()->GetNumPoints(), 0);
    EXPECT_EQ(layer.Mesh()->GetNumShapes(), 1);
}

} // namespace
