// The Installed Scripts dialog: the rows its list shows for the host's
// scripts (groups, spacers, empty fields), the list's size and drawing, and
// its one button.
#include "app/dialogs/aboutscripts.h"

#include <string>
#include <vector>

#include "graphics/kw_font.h"
#include "tests/app_dialogs/dialog_test_support.h"
#include "ui/kw_app.h"
#include "ui/kw_scrollview.h"

using dialog_test::DialogOf;
using dialog_test::ModalScript;

namespace {

class AboutScriptsTest : public dialog_test::DialogTest {};

// Each listing built here has the same version, creator and description. A non-spacer script
// therefore expands to the rows Details lists: its name, then the creator and description as "D:"
// rows. The version has no row of its own.
ScriptListing Script(const char* name, const char* group, bool spacer = false)
{
    ScriptListing s;
    s.name = name;
    s.version = "1.0";
    s.creator = "by someone";
    s.description = "does things";
    s.group = group;
    s.spacer = spacer;
    return s;
}

// The rows in short: "H:text", "S:group", "N:name", "D:text".
std::vector<std::string> Short(const std::vector<ScriptListRow>& rows)
{
    std::vector<std::string> out;
    for (const ScriptListRow& r : rows) {
        // The row kind indexes this string, so kind 0 is a heading, 1 a group separator, 2 a name
        // and 3 a detail line.
        const char* kinds = "HSND";
        out.push_back(std::string(1, kinds[r.kind]) + ":" + r.text.Text());
    }
    return out;
}

// These are the three rows expected for a script made by Script: name, creator, description.
std::vector<std::string> Details(const char* name)
{
    return {std::string("N:") + name, "D:by someone", "D:does things"};
}

// Concatenates expected row lists in order, so a case can be written as headings plus Details
// blocks.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ScriptListRows, GroupsSeparatorsAndSpacers)
{
    struct Case {
        const char* name;
        std::vector<ScriptListing> tools;
        std::vector<ScriptListing> menus;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> none;
    // In case two, A's empty group follows the heading directly, while D's empty group after
    // "Draw" gets an "S:" separator. In case three the spacers give no rows, "Bones" holds only a
    // spacer so it has no separator, and B shares A's group. In case four the menu section starts
    // from the empty group, so M has no separator and O's "Draw" gets one again.
    const Case cases[] = {
        {"nothing loaded", {}, {}, {"H:Tool Scripts", "H:Menu Scripts"}},
        {"a leading empty group has no separator; after a named one it has one",
         {Script("A", ""), Script("B", "Draw"), Script("C", "Draw"), Script("D", "")},
         {},
         Join({{"H:Tool Scripts"},
               Details("A"),
               {"S:Draw"},
               Details("B"),
               Details("C"),
               {"S:"},
               Details("D"),
               {"H:Menu Scripts"}})},
        {"spacers are skipped; a group of spacers only has no separator",
         {Script("A", "Draw"), Script("-", "Draw", true), Script("-", "Bones", true), Script("B", "Draw")},
         {},
         Join({{"H:Tool Scripts", "S:Draw"}, Details("A"), Details("B"), {"H:Menu Scripts"}})},
        {"menus start again from the empty group",
         {Script("A", "Draw")},
         {Script("M", ""), Script("N", "Export"), Script("O", "Draw")},
         Join({{"H:Tool Scripts", "S:Draw"},
               Details("A"),
               {"H:Menu Scripts"},
               Details("M"),
               {"S:Export"},
               Details("N"),
               {"S:Draw"},
               Details("O")})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Short(ScriptListRows(c.tools, c.menus)), c.rows) << c.name;
}

TEST(ScriptListRows, EmptyFieldsKeepTheirPlacesAndEmptyIconsAreNone)
{
    // Only the name is set; the icon points to a bitmap info that has no pixels.
    ScriptListing bare;
    bare.name = "Bare";
    KW_BitmapInfo noPixels;
    bare.icon = &noPixels;
    const auto rows = ScriptListRows({bare}, {});
    // The creator and description rows stay as empty "D:" rows, so the rows after them keep their
    // positions.
    ASSERT_EQ(Short(rows),
              (std::vector<std::string>{"H:Tool Scripts", "N:Bare", "D:", "D:", "H:Menu Scripts"}));
    EXPECT_STREQ(rows[1].version.Text(), "");
    // Row 1 is Bare's name row; it carries the version and icon fields.
    EXPECT_EQ(rows[1].icon, nullptr);
}

// Stands in for the host's scripts. SetInstalledScripts installs it and returns the previous one,
// which is put back at the end of the test.
class FakeScripts : public InstalledScripts {
public:
    std::vector<ScriptListing> tools;
    std::vector<ScriptListing> menus;
    std::vector<ScriptListing> ToolScripts() const override { return tools; }
    std::vector<ScriptListing> MenuScripts() const override { return menus; }
};

TEST_F(AboutScriptsTest, ListsTheHostsScriptsAndClosesWithEitherKey)
{
    FakeScripts fake;
    // Pen's empty group gives no separator, Bone brings "S:Bones", the spacer adds nothing, and
    // Export brings "S:File".
    fake.tools = {Script("Pen", ""), Script("Bone", "Bones"), Script("-", "Bones", true)};
    fake.menus = {Script("Export", "File")};
    InstalledScripts* previous = SetInstalledScripts(&fake);
    const int regular = KW_RegularFont()->LineHeight();
    const int large = KW_InterfaceFontSlot(kFontLargeBold)->LineHeight();

    // The same dialog is run twice; both Return and Escape must end DoModal with MSG_OK.
    for (int key : {KEY_RETURN, KEY_ESCAPE}) {
        KW_Point listSize;
        int visibleWidth = 0;
        KW_Point scrollSize;
        rgb_color heading{}, separator{}, separatorMiddle{};
        // Runs inside the modal loop. It records the sizes, draws the dialog into its image,
        // samples pixels, and only then sends the key that closes it.
        ModalScript script({[&](KW_Wnd* w) {
            auto* d = DialogOf<AboutScripts>(w);
            KW_ScrollingView* scroll = d->ScrollView();
            scrollSize = scroll->Size();
            visibleWidth = scroll->VisibleBounds().Width();
            KW_View* list = scroll->ContentView();
            listSize = list->Size();
            d->Draw();
            // Pixels of the pane image in the list's rows.
            const KW_Rect at = list->FrameInLayer();
            KW_BaseImage* image = d->Image();
            auto pixel = [&](int x, int y) {
                // The image has four bytes per pixel and a row stride of BytesPerRow. The list's
                // frame in the layer is added, so x and y are list coordinates; the first three
                // bytes are read as r, g, b, with alpha forced to 255.
                const uint8_t* p = image->Bits() + (at.top + y) * image->BytesPerRow() + (at.left + x) * 4;
                return rgb_color{p[0], p[1], p[2], 255};
            };
            heading = pixel(2, 1);
            // Tool heading, then Pen's three rows, then the "Bones" separator.
            const int middle = large + 3 * regular + regular / 2;
            // x = 20 is left of the centred group name, on the separator line.
            separator = pixel(20, middle);
            // The name's box covers the line just inside its left end.
            const int box = KW_BoldFont()->StringWidth("Bones  ");
            // The bold "Bones" plus two spaces is centred; (width − box) / 2 + 1 is one pixel
            // inside its left end. For example, width 680 and box 60 give x = 311, where the
            // background should hide the line.
            separatorMiddle = pixel((at.Width() - box) / 2 + 1, middle);
            w->KeyDown(key, 0);
        }});
        auto* dialog = new AboutScripts(nullptr);
        EXPECT_EQ(dialog->DoModal(), MSG_OK);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(scrollSize.x, 700);
        EXPECT_EQ(scrollSize.y, 300);
        // The list is as wide as the scroll view's visible area.
        EXPECT_EQ(listSize.x, visibleWidth);
        EXPECT_EQ(listSize.y, (4 + 16) * 3 * regular + 2 * large);
        EXPECT_TRUE(dialog_test::SameColor(heading, gColors.TextHighlight));
        EXPECT_TRUE(dialog_test::SameColor(separator, gColors.TextHighlight));
        EXPECT_TRUE(dialog_test::SameColor(separatorMiddle, gColors.DialogBackground));
    }
    SetInstalledScripts(previous);
}

} // namespace
