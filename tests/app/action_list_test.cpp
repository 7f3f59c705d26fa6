// The action list without a window: its rows for the current layer, the
// selection (clamping, scrolling, removal), clicks, double clicks and right
// clicks with the messages they post, and the active row's badge.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/panels/actionlist.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_layer.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_wnd.h"

namespace {

const int kGroupLayer = 3;

// A pane that keeps the codes of the messages that reach it.
class RecordingPane : public KW_Layer {
public:
    RecordingPane() : KW_Layer(0) {}
    void HandleMessage(KW_Message* message) override { codes.push_back(message->fWhat); }
    std::vector<int> codes;
};

class ActionListTest : public AnimTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 200;

    void SetUp() override
    {
        AnimTest::SetUp();
        kwtest::EnsureInterfaceFonts();
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        layer = TavuLayer::CreateLayer(kGroupLayer);
        doc->AddLayer(layer);
        doc->SetCurrentLayer(layer);
        pane.ResizeTo(kWidth, kHeight);
        list = new ActionList();
        list->ResizeTo(kWidth, kHeight);
        pane.AddView(list);
    }
    void TearDown() override
    {
        pane.RemoveView(list);
        delete list;
        doc.reset();
        AnimTest::TearDown();
    }

    // Two actions, the mainline active again.
    void AddWalkAndRun()
    {
        layer->ActivatePose("Walk", true);
        layer->ActivatePose("Run", true);
        layer->ActivatePose(nullptr, true);
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->CountItems(); i++)
            out.push_back(list->ItemText(i));
        return out;
    }
    int RowY(int i) const { return list->ListArea().top + 4 + i * list->RowHeight() + list->RowHeight() / 2; }
    void Press(int y, int button = MOUSE_LEFT) { list->MouseDown(KW_Point(20, y), button, 0, nullptr); }
    void Release(int y, int button = MOUSE_LEFT) { list->MouseUp(KW_Point(20, y), button, 0, nullptr); }
    void Click(int y, int button = MOUSE_LEFT)
    {
        Press(y, button);
        Release(y, button);
    }

    std::unique_ptr<TavuDoc> doc;
    TavuLayer* layer = nullptr;
    RecordingPane pane;
    ActionList* list = nullptr;
};

TEST_F(ActionListTest, RowsAreTheMainlineAndTheLayersActionsWithTheActiveOneSelected)
{
    list->SetDocument(nullptr);
    EXPECT_EQ(list->CountItems(), 0);
    EXPECT_EQ(list->SelectedText(), nullptr);

    AddWalkAndRun();
    list->SetDocument(doc.get());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"--- Mainline ---", "Walk", "Run"}));
    EXPECT_EQ(list->SelectedIndex(), 0);

    layer->ActivatePose("Run", true);
    list->Rebuild();
    EXPECT_STREQ(list->SelectedText(), "Run");
    layer->ActivatePose(nullptr, true);
    list->Rebuild();
    EXPECT_EQ(list->SelectedIndex(), 0);

    // A text that matches no row keeps the selection.
    list->SelectItem(1);
    EXPECT_FALSE(list->SelectItemByText("Jump"));
    EXPECT_EQ(list->SelectedIndex(), 1);
}

TEST_F(ActionListTest, SelectionClampsScrollsAndFollowsRemovals)
{
    list->ResizeTo(kWidth, 3 * list->RowHeight());
    for (int i = 0; i < 12; i++)
        list->AddItem(("row " + std::to_string(i)).c_str(), false);
    EXPECT_EQ(list->SelectedIndex(), 0); // the first item added
    EXPECT_TRUE(list->ScrollBar()->IsEnabled());

    list->SelectItem(40);
    EXPECT_EQ(list->SelectedIndex(), 11);
    EXPECT_GT(list->ScrollOffset(), 0);
    EXPECT_LE(list->ScrollOffset(), list->MaximumScroll());
    EXPECT_EQ(list->ScrollBar()->Value(), list->ScrollOffset());
    list->SelectItem(-5);
    EXPECT_EQ(list->SelectedIndex(), 0);
    EXPECT_EQ(list->ScrollOffset(), 0);

    struct Case {
        int selected;
        int removed;
        int after;
    };
    const Case cases[] = {
        {5, 2, 4},    // an item above: the selection moves up
        {5, 5, 5},    // the selected item: the next one takes its place
        {5, 8, 5},    // an item below
        {11, 11, 10}, // the selected last item
        {5, 40, 5},   // out of range: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        list->Clear();
        for (int i = 0; i < 12; i++)
            list->AddItem("x", false);
        list->SelectItem(c.selected);
        list->RemoveItem(c.removed);
        EXPECT_EQ(list->SelectedIndex(), c.after);
    }
    // Clear keeps the selection.
    list->Clear();
    EXPECT_EQ(list->SelectedIndex(), 5);
    list->SetItemText(3, "ignored");
    EXPECT_EQ(list->CountItems(), 0);
}

TEST_F(ActionListTest, ClicksSelectAndASecondClickOnTheSelectedRowIsADoubleClick)
{
    AddWalkAndRun();
    list->SetDocument(doc.get());
    pane.codes.clear();

    Click(RowY(1));
    EXPECT_EQ(list->SelectedIndex(), 1);
    EXPECT_EQ(pane.codes, std::vector<int>{ActionList::kMsgSelectionChanged});

    // The second click: no selection message, 5205 on release.
    pane.codes.clear();
    Press(RowY(1));
    EXPECT_TRUE(pane.codes.empty());
    Release(RowY(1));
    EXPECT_EQ(pane.codes, std::vector<int>{ActionList::kMsgMakeActive});

    // A click on another row soon after is never a double click.
    pane.codes.clear();
    Click(RowY(2));
    EXPECT_EQ(pane.codes, std::vector<int>{ActionList::kMsgSelectionChanged});

    // A right click on the selected row within the time is a double click
    // and shows no menu; on another row it selects and asks for the menu.
    pane.codes.clear();
    Click(RowY(2), MOUSE_RIGHT);
    EXPECT_EQ(pane.codes, std::vector<int>{ActionList::kMsgMakeActive});
    pane.codes.clear();
    Click(RowY(0), MOUSE_RIGHT);
    EXPECT_EQ(pane.codes, (std::vector<int>{ActionList::kMsgSelectionChanged, ActionList::kMsgOptionsMenu}));
}

TEST_F(ActionListTest, ASlowSecondClickSelectsAgain)
{
    AddWalkAndRun();
    list->SetDocument(doc.get());
    Click(RowY(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    pane.codes.clear();
    Click(RowY(1));
    EXPECT_EQ(pane.codes, std::vector<int>{ActionList::kMsgSelectionChanged});
}

TEST_F(ActionListTest, ClicksBelowTheRowsInTheMarginOrWhileDisabled)
{
    AddWalkAndRun();
    list->SetDocument(doc.get());
    list->SelectItem(2);
    pane.codes.clear();
    Click(RowY(5));
    EXPECT_TRUE(pane.codes.empty());
    EXPECT_EQ(list->SelectedIndex(), 2);

    Click(list->ListArea().top + 1); // the top margin is row 0
    EXPECT_EQ(list->SelectedIndex(), 0);

    list->Enable(false);
    pane.codes.clear();
    Click(RowY(1));
    EXPECT_TRUE(pane.codes.empty());
    EXPECT_EQ(list->SelectedIndex(), 0);
}

TEST_F(ActionListTest, TheActiveRowCarriesTheBadge)
{
    AddWalkAndRun();
    layer->ActivatePose("Walk", true);
    list->SetDocument(doc.get());
    list->SelectItem(0); // the badge row is not highlighted
    pane.Draw();
    auto redIn = [this](int row) {
        const KW_Rect a = list->ListArea();
        const int top = a.top + 4 + row * list->RowHeight();
        for (int y = top; y < top + list->RowHeight(); y++) {
            for (int x = a.left + 6; x < a.left + 15; x++) {
                const uint8_t* p = pane.Image()->PixelAddress(x, y);
                if (p[0] > 150 && p[1] < 90 && p[2] < 90)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(redIn(1));
    EXPECT_FALSE(redIn(0));
    EXPECT_FALSE(redIn(2));
}

} // namespace
