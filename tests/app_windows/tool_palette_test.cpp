// The tool palette: groups of tool scripts as grids of cells, tool-tips,
// the cell pictures of every state, and the enable states with a document,
// without one and when the current tool becomes unusable.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/panels/toolwnd.h"
#include "graphics/kw_font.h"
#include "tests/app_windows/app_window_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_toolbar.h"

using namespace apptest;
using namespace kwtest;

namespace {

class FakeToolList : public ToolScriptList {
public:
    int CountTools() const override { return static_cast<int>(tools.size()); }
    const ToolScriptEntry* Tool(int index) const override
    {
        return index >= 0 && index < CountTools() ? &tools[static_cast<size_t>(index)] : nullptr;
    }
    bool IsEnabled(int index, TavuDoc*) override
    {
        return index >= static_cast<int>(enabled.size()) || enabled[static_cast<size_t>(index)];
    }

    void Add(const char* label, const char* group, char shortcut = 0, bool button = false)
    {
        ToolScriptEntry e;
        e.label = label;
        e.group = group;
        e.shortcut = shortcut;
        e.button = button;
        e.color = {100, 150, 200, 255};
        tools.push_back(e);
    }
    void AddSpacer(const char* group)
    {
        Add("", group);
        tools.back().spacer = true;
    }

    std::vector<ToolScriptEntry> tools;
    std::vector<bool> enabled;
};

rgb_color PixelAt(const KW_BaseImage& image, int x, int y)
{
    const uint8_t* p = image.Bits() + y * image.BytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool Same(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class ToolPalette : public ::testing::Test {
protected:
    // It shows windows (see DisplayLock).
    const kwtest::DisplayLock shown{kwtest::DisplayLock::kShared};

    void SetUp() override
    {
        if (!EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        EnsureInterfaceFonts();
        previous = SetToolScriptList(&tools);
        doc = NewDoc();
    }

    void TearDown() override
    {
        if (palette != nullptr)
            palette->Close();
        if (owner != nullptr)
            owner->Close();
        Pump(10);
        SetToolScriptList(previous);
    }

    void Open()
    {
        owner = new LoggingOwner();
        palette = new ToolWnd(owner, doc.get());
        content = palette->Content();
    }

    FakeToolList tools;
    ToolScriptList* previous = nullptr;
    std::unique_ptr<TavuDoc> doc;
    LoggingOwner* owner = nullptr;
    ToolWnd* palette = nullptr;
    ToolLayer* content = nullptr;
};

TEST_F(ToolPalette, GroupsBecomeGridsOfFourColumns)
{
    for (const char* name : {"Select", "Translate", "Scale", "Rotate", "Shear"})
        tools.Add(name, "Points");
    tools.Add("Add", "Draw");
    tools.AddSpacer("Draw");
    tools.Add("Freehand", "Draw");
    tools.Add("Again", "Points"); // a name that comes back starts a new block
    Open();
    ASSERT_EQ(content->CountToolBars(), 3);
    EXPECT_STREQ(content->GroupName(0), "Points");
    EXPECT_STREQ(content->GroupName(2), "Points");

    // Five tools: two rows; the three empty cells show the background and
    // have no button.
    KW_ToolBar* points = content->ToolBar(0);
    EXPECT_EQ(points->Rows(), 2);
    EXPECT_EQ(points->Size(), KW_Point(100, 42));
    EXPECT_TRUE(points->HasButton(3504));
    EXPECT_EQ(points->ButtonAt(KW_Point(12, 21 + 10)), 4);
    EXPECT_EQ(points->ButtonAt(KW_Point(25 + 12, 21 + 10)), -1);
    EXPECT_FALSE(points->HasButton(3505));
    EXPECT_TRUE(Same(PixelAt(content->Picture(0, 0), 2 * 25 + 12, 21 + 10), gColors.DialogBackground));

    // A spacer leaves its cell empty and keeps the next tool in its column.
    KW_ToolBar* draw = content->ToolBar(1);
    EXPECT_TRUE(draw->HasButton(3507));
    EXPECT_FALSE(draw->HasButton(3506));
    EXPECT_EQ(draw->ButtonAt(KW_Point(25 + 12, 10)), -1);
    EXPECT_EQ(draw->ButtonAt(KW_Point(2 * 25 + 12, 10)), 2);
    EXPECT_TRUE(Same(PixelAt(content->Picture(1, 0), 25 + 12, 10), gColors.DialogBackground));

    // Each bar sits under its label strip; the layer holds them all.
    const int label = KW_InterfaceFontSlot(kFontSmallRegular)->LineHeight();
    EXPECT_EQ(points->Frame().top, label + 2);
    EXPECT_EQ(draw->Frame().top, points->Frame().bottom + 1 + label + 2);
    const KW_Rect last = content->ToolBar(2)->Frame();
    EXPECT_EQ(content->Size(), KW_Point(last.right + 2, last.bottom + 2));
}

TEST_F(ToolPalette, ToolTipsNameTheShortcut)
{
    ToolScriptEntry e;
    e.label = "Add Point";
    e.shortcut = 'e';
    EXPECT_STREQ(ToolTipText(e).Text(), "Add Point (E)");
    e.shortcut = 0;
    EXPECT_STREQ(ToolTipText(e).Text(), "Add Point");
}

TEST_F(ToolPalette, CellPicturesTintWhiteIconsAndMarkMissingOnes)
{
    KW_BaseImage white;
    white.Allocate(10, 10, 32);
    std::memset(white.Bits(), 255, static_cast<size_t>(white.BytesPerRow()) * 10);
    tools.Add("With icon", "G");
    tools.tools.back().icon = &white;
    tools.Add("Without", "G");
    Open();
    const rgb_color tinted = {125, 188, 250, 255}; // the colour x 1.25
    EXPECT_TRUE(Same(PixelAt(content->Picture(0, 0), 5, 5), tinted));
    EXPECT_TRUE(Same(PixelAt(content->Picture(0, 3), 5, 5), tinted)); // highlighted
    // Pressed: the icon moves one pixel; the fill around it is pale yellow.
    EXPECT_TRUE(Same(PixelAt(content->Picture(0, 1), 6, 6), tinted));
    EXPECT_TRUE(Same(PixelAt(content->Picture(0, 1), 18, 15), {255, 255, 102, 255}));
    // Disabled: faded over the flat colour, not tinted.
    const rgb_color disabled = PixelAt(content->Picture(0, 2), 5, 5);
    EXPECT_FALSE(Same(disabled, tinted));
    EXPECT_GT(disabled.r, 100);

    // Without an icon: red diagonals and a black mark in the inset square.
    int red = 0, black = 0;
    for (int y = 6; y <= 14; y++) {
        for (int x = 25 + 6; x <= 25 + 18; x++) {
            const rgb_color p = PixelAt(content->Picture(0, 0), x, y);
            red += p.r > 200 && p.g < 60 && p.b < 60;
            black += p.r < 40 && p.g < 40 && p.b < 40;
        }
    }
    EXPECT_GT(red, 4);
    EXPECT_GT(black, 4);
}

TEST_F(ToolPalette, StatesFollowTheDocumentAndTheEnableQueries)
{
    tools.Add("Select", "Points", 's');
    tools.Add("Translate", "Points", 't');
    tools.Add("Run once", "Draw", 0, true);
    tools.Add("Freehand", "Draw", 'f');
    Open();
    EXPECT_EQ(palette->Kind(), WINDOW_PALETTE);
    KW_ToolBar* points = content->ToolBar(0);
    KW_ToolBar* draw = content->ToolBar(1);

    // Choosing a tool selects only its cell and passes the message on.
    palette->PostMessage(3501);
    EXPECT_TRUE(points->IsSelected(3501));
    EXPECT_TRUE(owner->Received(3501));
    palette->PostMessage(3503);
    EXPECT_FALSE(points->IsSelected(3501));
    EXPECT_TRUE(draw->IsSelected(3503));
    // A button script does not change the selection.
    palette->PostMessage(3502);
    EXPECT_TRUE(draw->IsSelected(3503));
    EXPECT_TRUE(owner->Received(3502));

    // Without a document nothing is usable.
    palette->SetDocument(nullptr);
    palette->UpdateToolStates();
    for (int m = 3500; m <= 3503; m++)
        EXPECT_FALSE((m < 3502 ? points : draw)->IsButtonEnabled(m)) << m;

    // The current tool's query turns false: the first usable tool takes over.
    palette->SetDocument(doc.get());
    tools.enabled = {false, true, true, false};
    owner->messages.clear();
    palette->UpdateToolStates();
    EXPECT_FALSE(points->IsButtonEnabled(3500));
    EXPECT_TRUE(points->IsButtonEnabled(3501));
    EXPECT_FALSE(draw->IsButtonEnabled(3503));
    EXPECT_TRUE(points->IsSelected(3501));
    EXPECT_FALSE(draw->IsSelected(3503));
    EXPECT_TRUE(owner->Received(3501));

    // While the current tool stays usable nothing moves.
    owner->messages.clear();
    palette->UpdateToolStates();
    EXPECT_TRUE(owner->messages.empty());
}

TEST_F(ToolPalette, WithoutToolsThePaletteIsSmallAndEmpty)
{
    Open();
    EXPECT_EQ(content->CountToolBars(), 0);
    EXPECT_EQ(content->Size(), KW_Point(32, 32));
    palette->UpdateToolStates();
    palette->PostMessage(3500); // no such tool: passed on, nothing selected
    EXPECT_TRUE(owner->Received(3500));
}

} // namespace
