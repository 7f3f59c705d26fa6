// Value controls without a window: sliders (the value at a point, range and
// value clamping, zero ranges, drags posting on every event), progress bars
// (the filled part, the pulse), radio groups, dividers, dynamic texts and tab
// views (hit rectangles, clamped selection, page placement), text lists and
// angle knobs with their number field.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_divider.h"
#include "ui/kw_dynamictext.h"
#include "ui/kw_progressbar.h"
#include "ui/kw_radiobutton.h"
#include "ui/kw_angleknob.h"
#include "ui/kw_slider.h"
#include "ui/kw_textfield.h"
#include "ui/kw_tabview.h"
#include "ui/kw_textlist.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_wnd.h"
#include "ui/kw_layout.h"
#include "ui/kw_app.h"

using namespace kwtest;

namespace {

// --- Sliders ------------------------------------------------------------------------

TEST(Slider, SizeAndTheValueAtAPointAlongTheTrack)
{
    // With a length of 100 and the vertical flag off, the slider is 100 long and Thickness() deep;
    // with it on, the two sizes swap. A new slider holds 1 within a range of 1 to 10.
    EnsureInterfaceFonts();
    KW_Slider across(100, false, true, 7, 3);
    KW_Slider down(100, true, false, 7, 3);
    const int t = KW_Slider::Thickness();
    EXPECT_EQ(across.Size(), KW_Point(100, t));
    EXPECT_EQ(down.Size(), KW_Point(t, 100));
    EXPECT_EQ(across.Value(), 1);
    EXPECT_EQ(across.Minimum(), 1);
    EXPECT_EQ(across.Maximum(), 10);
    // The table below only holds for a thickness of 16. Then the thumb centre runs from 8 to 91
    // (99 - 8), giving 83 pixels for 9 steps, rounded to the nearest value. For example, 50 gives
    // (50 - 8) * 9 / 83 = 4.55, plus 1, so 6; 49 gives 4.44 + 1, so 5. Points before 8 or past 91
    // clamp to 1 and 10.
    if (t != 16)
        return; // the cases below assume the built-in font
    const struct {
        int at;
        int value;
    } cases[] = {{8, 1}, {91, 10}, {50, 6}, {0, 1}, {-30, 1}, {99, 10}, {400, 10}, {49, 5}};
    for (const auto& c : cases) {
        // Only the coordinate along the track counts, so the same table serves both orientations;
        // the other coordinate, 5, lies inside the thickness.
        EXPECT_EQ(across.ValueAtPoint(KW_Point(c.at, 5)), c.value) << "x = " << c.at;
        EXPECT_EQ(down.ValueAtPoint(KW_Point(5, c.at)), c.value) << "y = " << c.at;
    }
}

TEST(Slider, RangeAndValueAreClampedWithoutMessages)
{
    EnsureInterfaceFonts();
    OnPane<KW_Slider> p(new KW_Slider(100, false, true, 7, 3));
    KW_Slider* s = p.control;
    // Narrowing the range pulls the old value 1 up to the new minimum.
    s->SetRange(5, 8);
    EXPECT_EQ(s->Value(), 5);
    s->SetValue(20);
    EXPECT_EQ(s->Value(), 8);
    s->SetValue(-3);
    EXPECT_EQ(s->Value(), 5);
    // SetRange and SetValue clamp silently; only mouse input posts.
    EXPECT_TRUE(p.posted.codes.empty());
}

TEST(Slider, AZeroRangeOrAShortSliderGivesTheMinimumWithTheThumbAtTheStart)
{
    EnsureInterfaceFonts();
    OnPane<KW_Slider> p(new KW_Slider(100, false, true, 7, 3));
    KW_Slider* s = p.control;
    // With minimum equal to maximum, every point maps to that value and the thumb rests at its
    // first position, Thickness() / 2.
    s->SetRange(4, 4);
    EXPECT_EQ(s->Value(), 4);
    EXPECT_EQ(s->ValueAtPoint(KW_Point(90, 3)), 4);
    EXPECT_EQ(s->ThumbCentre(), KW_Slider::Thickness() / 2);
    // The press also has to leave the value at 4.
    p.Down(90, 3); // draws ticks and the thumb with the empty range
    p.Up(90, 3);
    EXPECT_EQ(s->Value(), 4);

    // A slider only as long as it is thick leaves no travel between the two end positions of the
    // thumb centre, so even a range of 0 to 100 yields the minimum.
    KW_Slider shortOne(KW_Slider::Thickness(), false, true, 7, 3);
    shortOne.SetRange(0, 100);
    EXPECT_EQ(shortOne.ValueAtPoint(KW_Point(5, 3)), 0);
}

TEST(Slider, EveryPressAndDragEventPostsAndADisabledSliderIgnoresTheMouse)
{
    EnsureInterfaceFonts();
    OnPane<KW_Slider> p(new KW_Slider(100, false, false, 7, 3));
    KW_Slider* s = p.control;
    std::vector<int> seen;
    // Each posted message records the value at that moment, so seen shows what a listener would
    // read on every post.
    p.posted.onMessage = [&](int) { seen.push_back(s->Value()); };
    // This is the thumb centre's position at the right end, which maps to the maximum, 10.
    const int end = 99 - KW_Slider::Thickness() / 2;
    p.Down(end, 3);
    p.Move(end + 5, 3); // no change, still posts
    p.Move(-20, 3);
    p.Up(-20, 3);
    p.Move(end, 3); // no button down: nothing
    // The press posts 10, the move past the end posts a clamped 10 again, and the move to -20
    // posts 1. Neither the release nor the move without a button adds an entry.
    EXPECT_EQ(seen, (std::vector<int>{10, 10, 1}));

    s->Enable(false);
    p.Down(end, 3);
    p.Up(end, 3);
    EXPECT_EQ(s->Value(), 1);
    // While disabled, a press at the far end changes nothing and posts nothing, so the count stays
    // at the three earlier posts.
    EXPECT_EQ(p.posted.codes.size(), 3u);
}

TEST(Slider, TheThumbMovesWithTheValue)
{
    EnsureInterfaceFonts();
    OnPane<KW_Slider> p(new KW_Slider(100, false, false, 7, 3));
    KW_Slider* s = p.control;
    // h is the thumb centre at the minimum, and 99 - h is its centre at the maximum.
    const int h = KW_Slider::Thickness() / 2;
    EXPECT_EQ(s->ThumbCentre(), h);
    s->SetValue(10);
    EXPECT_EQ(s->ThumbCentre(), 99 - h);
    // The thumb's gradient now covers the right end, not the left.
    const int y = 10 + KW_Slider::Thickness() / 2;
    // Reads the red channel of the pane pixel under the slider. The control sits at 10, 10 in the
    // pane, and the row is 3 below the track's middle.
    auto red = [&](int x) { return p.pane.Image()->PixelAddress(10 + x, y + 3)[0]; };
    // Both ends are sampled while the thumb is at the right. Moving it to the left must swap the
    // two readings.
    const uint8_t leftNow = red(h), rightNow = red(99 - h);
    s->SetValue(1);
    EXPECT_EQ(red(99 - h), leftNow);
    EXPECT_EQ(red(h), rightNow);
}

} // namespace

namespace {

// --- Progress bars, radio buttons, dividers, dynamic texts ----------------------------

TEST(ProgressBar, TheFilledPartFollowsTheValueAndStaysInsideTheBar)
{
    EnsureInterfaceFonts();
    OnPane<KW_ProgressBar> p(new KW_ProgressBar(100, 3));
    KW_ProgressBar* bar = p.control;
    EXPECT_EQ(bar->Size(), KW_Point(100, KW_BaseWidget::StandardHeight()));
    const struct {
        float value;
        int right;
    } cases[] = {{0.0f, 0}, {0.5f, 50}, {-0.2f, 0}, {1.0f, 99}, {1.5f, 99}, {0.25f, 25}};
    for (const auto& c : cases) {
        bar->SetValue(c.value);
        EXPECT_EQ(bar->FilledRight(), c.right) << c.value;
    }
    // A NaN value fills nothing.
    bar->SetValue(std::nanf(""));
    EXPECT_EQ(bar->FilledRight(), 0);
}

TEST(ProgressBar, ThePulseRunsFromTheSecondBackgroundToTheFirstAndBackEveryTwoSeconds)
{
    EnsureInterfaceFonts();
    // The colour vectors allow arithmetic, so the mean of the two backgrounds serves as the
    // expected midpoint colour.
    const KW_ColorVector one(gColors.ProgressBackground1), two(gColors.ProgressBackground2);
    const rgb_color mean = (one + two) * 0.5f;
    // Each colour channel may differ by 1 for rounding; alpha must match exactly.
    auto same = [](rgb_color a, rgb_color b) {
        return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 && a.a == b.a;
    };
    // The cycle is two seconds long. At 0 s it shows background 2, at 1 s background 1, and at 2 s
    // background 2 again; 0.5 s and 1.5 s give the mean, and 3 s repeats 1 s.
    EXPECT_TRUE(same(KW_ProgressBar::PulseColorAt(0.0f), gColors.ProgressBackground2));
    EXPECT_TRUE(same(KW_ProgressBar::PulseColorAt(0.5f), mean));
    EXPECT_TRUE(same(KW_ProgressBar::PulseColorAt(1.0f), gColors.ProgressBackground1));
    EXPECT_TRUE(same(KW_ProgressBar::PulseColorAt(1.5f), mean));
    EXPECT_TRUE(same(KW_ProgressBar::PulseColorAt(2.0f), gColors.ProgressBackground2));
    EXPECT_TRUE(same(KW_ProgressBar::PulseColorAt(3.0f), gColors.ProgressBackground1));
}

// Three radio buttons in one group (children of one view), their messages
// recorded by a target.
struct RadioGroup {
    KW_Layer pane{0};
    // Radio buttons clear only their siblings within one parent, so all three share this view.
    KW_View* group = new KW_View(3);
    KW_RadioButton* buttons[3];
    CountingHandler posted;

    RadioGroup()
    {
        pane.ResizeTo(400, 100);
        group->ResizeTo(400, 100);
        pane.AddView(group);
        for (int i = 0; i < 3; i++) {
            // The message codes are 20, 21 and 22, so a posted code tells which button was
            // clicked.
            buttons[i] = new KW_RadioButton("Choice", 20 + i, 3);
            // The buttons sit 100 pixels apart, so a point 3 pixels into one cannot touch another.
            buttons[i]->MoveTo(10 + 100 * i, 10);
            buttons[i]->SetMessageTarget(&posted);
            group->AddChild(buttons[i]);
        }
        // The pane is drawn once before any click, so presses meet laid-out, painted controls.
        pane.Draw();
    }
    // Presses 3 pixels into button i, then moves and releases dx pixels from its left edge. A
    // large dx releases the button away from its own area.
    void Click(int i, int dx = 3)
    {
        PaneDown(&pane, 10 + 100 * i + 3, 15);
        PaneMove(&pane, 10 + 100 * i + dx, 15);
        PaneUp(&pane, 10 + 100 * i + dx, 15);
    }
    std::vector<bool> Values() const
    {
        return {buttons[0]->Value(), buttons[1]->Value(), buttons[2]->Value()};
    }
};

TEST(RadioButton, SettingOneClearsTheOthersAndOnlyClicksPost)
{
    EnsureInterfaceFonts();
    RadioGroup g;
    const int h = KW_BaseWidget::StandardHeight();
    // The mark is h / 2 + h / 6 across; a height of 20 gives 10 + 3 = 13.
    EXPECT_EQ(g.buttons[0]->MarkSize(), h / 2 + h / 6);
    EXPECT_EQ(g.buttons[0]->Size().y, h);
    // The width is the mark, then the label in the regular font, then 8 more pixels.
    EXPECT_EQ(g.buttons[0]->Size().x, g.buttons[0]->MarkSize() + KW_RegularFont()->StringWidth("Choice") + 8);

    // Setting a value from code clears the siblings but posts nothing; the click on button 1 then
    // clears button 0 and posts 21.
    g.buttons[0]->SetValue(true);
    g.Click(1);
    EXPECT_EQ(g.Values(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(g.posted.codes, std::vector<int>{21});

    g.buttons[2]->SetValue(true);
    EXPECT_EQ(g.Values(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(g.posted.codes.size(), 1u);

    // Clicking a button that is already set still posts its code.
    g.Click(2); // already set: posts again
    EXPECT_EQ(g.posted.codes, (std::vector<int>{21, 22}));

    // The button is released 250 pixels from its left edge, away from its area, so the value, the
    // pressed state and the post count all stay as they were.
    g.Click(0, 250); // released outside
    EXPECT_EQ(g.Values(), (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(g.buttons[0]->IsPressed());
    EXPECT_EQ(g.posted.codes.size(), 2u);

    // A disabled button ignores the click and stays clear.
    g.buttons[0]->Enable(false);
    g.Click(0);
    EXPECT_FALSE(g.buttons[0]->Value());
}

TEST(RadioButton, WithoutAParentNobodyIsCleared)
{
    EnsureInterfaceFonts();
    // With no parent there are no siblings, so setting and clearing affect only this button.
    KW_RadioButton alone("Only", 5, 3);
    alone.SetValue(true);
    EXPECT_TRUE(alone.Value());
    alone.SetValue(false);
    EXPECT_FALSE(alone.Value());
}

TEST(Divider, SizesAndTheEngravedLineStopsEightPixelsFromEachEnd)
{
    EnsureInterfaceFonts();
    // The first argument chooses the vertical form, 2 wide and 32 tall; false gives the horizontal
    // 32 by 2.
    OnPane<KW_Divider> p(new KW_Divider(true, 3));
    EXPECT_EQ(p.control->Size(), KW_Point(2, 32));
    EXPECT_EQ(KW_Divider(false, 3).Size(), KW_Point(32, 2));
    // The highlight column is x = 1 of the divider, placed at 10, 10.
    auto at = [&](int y) { return p.pane.Image()->PixelAddress(11, 10 + y); };
    // The highlight runs from y = 8 to y = 23, which is 32 - 1 - 8, eight pixels in from each end.
    for (int y : {8, 15, 23})
        EXPECT_EQ(at(y)[0], gColors.WidgetHighlight.r) << y;
    auto shadowAt = [&](int y) { return p.pane.Image()->PixelAddress(10, 10 + y)[0]; };
    EXPECT_EQ(shadowAt(8), gColors.WidgetShadow.r);
    EXPECT_EQ(shadowAt(23), gColors.WidgetShadow.r);
    // The ends are only checked when the shadow colour differs from the pane background at 200,
    // 90, a point away from the divider. Otherwise an unpainted pixel would look the same as a
    // painted one.
    if (gColors.WidgetShadow.r != p.pane.Image()->PixelAddress(200, 90)[0]) {
        EXPECT_NE(shadowAt(7), gColors.WidgetShadow.r);
        EXPECT_NE(shadowAt(24), gColors.WidgetShadow.r);
    }
}

TEST(DynamicText, KeepsItsWidthAndPrintsNumbers)
{
    EnsureInterfaceFonts();
    // The width given, 120, becomes the control's width, and the height is the standard one.
    OnPane<KW_DynamicText> p(new KW_DynamicText("Frame", 120, TEXT_LEFT, 3));
    KW_DynamicText* t = p.control;
    EXPECT_EQ(t->Size(), KW_Point(120, KW_BaseWidget::StandardHeight()));
    // A longer text keeps the width; it does not grow the control.
    t->SetValue("A much longer text than the label held at first, wider than it");
    EXPECT_EQ(t->Size().x, 120);
    // Floats print with two decimals and integers with none.
    t->SetValue(2.5f);
    EXPECT_STREQ(t->Text(), "2.50");
    t->SetValue(7);
    EXPECT_STREQ(t->Text(), "7");
    // A width narrower than the label grows to the label's width plus 4.
    KW_DynamicText wide("Frame", 3, TEXT_CENTER, 3);
    EXPECT_EQ(wide.Size().x, KW_RegularFont()->StringWidth("Frame") + 4);
    EXPECT_TRUE(p.posted.codes.empty());
}

} // namespace

namespace {

// --- Tab views ------------------------------------------------------------------------

KW_LayoutView* PageOf(int width, int height)
{
    // The preferred size and the actual size are set to the same value, so the tab view's layout
    // and preferred-size sums see exactly width by height.
    auto* page = new KW_LayoutView(1, DEFAULT_PADDING, KW_Point(0, 0), 3);
    page->SetPreferredSize(width, height);
    page->ResizeTo(width, height);
    return page;
}

TEST(TabView, TabsOverlapByTwoAndPressesHitOnlyTheirInside)
{
    EnsureInterfaceFonts();
    KW_Layer pane(0);
    pane.ResizeTo(400, 300);
    auto* tabs = new KW_TabView(3);
    tabs->AddTab("General", PageOf(100, 50));
    tabs->AddTab("Drawing", PageOf(100, 50));
    pane.AddView(tabs);
    tabs->ResizeTo(300, 200);
    // Each tab is its bold label plus 16 wide. Tabs start at x = 8, and each next tab begins 2
    // pixels before the previous one ends.
    const int w0 = tabs->TabWidth(0), w1 = tabs->TabWidth(1);
    EXPECT_EQ(w0, KW_BoldFont()->StringWidth("General") + 16);
    // The strip is twice the bold font's ascent tall.
    EXPECT_EQ(tabs->StripHeight(), 2 * KW_BoldFont()->Ascent());
    EXPECT_EQ(tabs->TabLeft(0), 8);
    EXPECT_EQ(tabs->TabLeft(1), 8 + w0 - 2);
    const struct {
        int x;
        int tab;
    } cases[] = {{8, -1},
                 {9, -1},
                 {10, 0},
                 {8 + w0 - 2, 0},
                 {8 + w0 - 1, -1},
                 {8 + w0, 1},
                 {8 + w0 - 2 + w1 - 2, 1},
                 {8 + w0 - 2 + w1 - 1, -1},
                 {399, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(tabs->TabAt(KW_Point(c.x, 3)), c.tab) << "x = " << c.x;
    // A y equal to StripHeight is the first row below the strip, and -1 is above it; both miss
    // every tab.
    EXPECT_EQ(tabs->TabAt(KW_Point(20, tabs->StripHeight())), -1);
    EXPECT_EQ(tabs->TabAt(KW_Point(20, -1)), -1);

    tabs->SelectTab(0);
    // Only the selected page is a child of the tab view, so switching tabs swaps that single
    // child.
    PaneDown(&pane, 8 + w0, 3);
    PaneUp(&pane, 8 + w0, 3);
    EXPECT_EQ(tabs->Selected(), 1);
    EXPECT_EQ(tabs->CountChildren(), 1);
    EXPECT_EQ(tabs->ChildAt(0), tabs->Page(1));
    PaneDown(&pane, 9, 3); // on the tab's edge: nothing
    PaneUp(&pane, 9, 3);
    EXPECT_EQ(tabs->Selected(), 1);
}

TEST(TabView, SelectionIsClampedAndPagesAreCentredUnderTheStrip)
{
    EnsureInterfaceFonts();
    KW_Layer pane(0);
    pane.ResizeTo(400, 300);
    auto* tabs = new KW_TabView(3);
    // With no tabs, selecting leaves the selection at 0.
    tabs->SelectTab(2); // no tabs: nothing
    EXPECT_EQ(tabs->Selected(), 0);
    tabs->AddTab("A", PageOf(100, 50));
    tabs->AddTab("B", PageOf(500, 50));
    tabs->AddTab("C", PageOf(60, 80));
    pane.AddView(tabs);
    tabs->ResizeTo(300, 200);
    // Pages only become children once a tab is selected.
    EXPECT_EQ(tabs->CountChildren(), 0); // not shown before SelectTab

    // An index past the end clamps to the last tab, and a negative one clamps to 0.
    tabs->SelectTab(20);
    EXPECT_EQ(tabs->Selected(), 2);
    // Area 8 .. 291 wide (284), the page of 60 centred in it.
    EXPECT_EQ(tabs->Page(2)->LeftTop(), KW_Point(8 + (284 - 60) / 2, 8 + tabs->StripHeight()));
    tabs->SelectTab(-4);
    EXPECT_EQ(tabs->Selected(), 0);
    tabs->SelectTab(1);
    // A page wider than the area, here 500 against 284, is not centred but starts at the area's
    // left edge, 8.
    EXPECT_EQ(tabs->Page(1)->LeftTop(), KW_Point(8, 8 + tabs->StripHeight()));
    EXPECT_EQ(tabs->CountChildren(), 1);

    // The preferred width is the widest page plus 16, and the preferred height is the tallest page
    // plus the strip plus 16.
    EXPECT_EQ(tabs->PreferredSize(), KW_Point(500 + 16, 80 + tabs->StripHeight() + 16));
    tabs->SizeToPreferred();
    EXPECT_EQ(tabs->Size(), KW_Point(500 + 16, 80 + tabs->StripHeight() + 16));
    // Resizing keeps the current selection.
    EXPECT_EQ(tabs->Selected(), 1);

    // Fifteen tabs are added in all, yet the count stops at kMaxTabs, so later tabs are dropped.
    for (int i = 0; i < 12; i++)
        tabs->AddTab("More", PageOf(10, 10));
    EXPECT_EQ(tabs->CountTabs(), KW_TabView::kMaxTabs);

    KW_TabView empty(3);
    // With no pages, the preferred size is that of a 1 by 1 page: 1 + 16 across, and 1 + strip +
    // 16 down.
    EXPECT_EQ(empty.PreferredSize(), KW_Point(17, 1 + empty.StripHeight() + 16));
}

} // namespace

namespace {

// --- Text lists -----------------------------------------------------------------------

struct ListOnPane : OnPane<KW_TextList> {
    // 9 is the code the list posts, which the click tests below check.
    explicit ListOnPane(int height = 80) : OnPane<KW_TextList>(new KW_TextList(9, 3))
    {
        // The list is 200 wide, so its scroll bar lies against x = 199.
        control->ResizeTo(200, height);
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < control->CountItems(); i++)
            out.push_back(control->GetItem(i));
        return out;
    }
};

TEST(TextList, AddingSelectsTheFirstLineAndAlphabeticalInsertionIsByteWise)
{
    EnsureInterfaceFonts();
    ListOnPane p;
    KW_TextList* list = p.control;
    // An empty list selects nothing: index -1 and a null label.
    EXPECT_EQ(list->SelItem(), -1);
    EXPECT_EQ(list->SelItemLabel(), nullptr);
    // The first line added becomes the selection; later additions leave it.
    list->AddItem("a");
    EXPECT_EQ(list->SelItem(), 0);
    list->AddItem("c");
    EXPECT_EQ(list->SelItem(), 0);
    list->AddItemAlphabetically("b");
    list->AddItemAlphabetically("B");
    list->AddItemAlphabetically("z");
    // Ordering compares bytes, so "B" (0x42) sorts before "a" (0x61).
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"B", "a", "b", "c", "z"}));
    EXPECT_EQ(list->SelItem(), 0); // keeps its number, not its line
    // Indices outside 0..count-1 return null.
    EXPECT_EQ(list->GetItem(5), nullptr);
    EXPECT_EQ(list->GetItem(-1), nullptr);
    list->SetItemLabel(1, "A");
    // Relabelling an index past the end is ignored.
    list->SetItemLabel(9, "nothing");
    EXPECT_STREQ(list->GetItem(1), "A");
    EXPECT_TRUE(p.posted.codes.empty());
}

TEST(TextList, SelectionIsClampedAndFollowsRemovals)
{
    EnsureInterfaceFonts();
    ListOnPane p;
    KW_TextList* list = p.control;
    // Selecting in an empty list keeps -1.
    list->SetSelItem(3);
    EXPECT_EQ(list->SelItem(), -1); // empty
    for (const char* s : {"one", "two", "three"})
        list->AddItem(s);
    // Selection clamps to 0..count-1: 100 gives 2, and -5 gives 0.
    list->SetSelItem(100);
    EXPECT_EQ(list->SelItem(), 2);
    list->SetSelItem(-5);
    EXPECT_EQ(list->SelItem(), 0);
    EXPECT_TRUE(list->SetSelItem("three"));
    // A label that is not found returns false and leaves the selection on "three".
    EXPECT_FALSE(list->SetSelItem("four"));
    EXPECT_STREQ(list->SelItemLabel(), "three");

    // Removing the selected last line moves the selection to the new last line.
    list->RemoveItem(2); // the selected last line
    EXPECT_EQ(list->SelItem(), 1);
    // Removing a line above the selection shifts its index down by one, so it stays on "two".
    list->RemoveItem(0); // above the selection
    EXPECT_EQ(list->SelItem(), 0);
    EXPECT_STREQ(list->SelItemLabel(), "two");
    // Removing an index that does not exist does nothing. Removing the only line then leaves the
    // list empty with no selection.
    list->RemoveItem(7);
    list->RemoveItem(0);
    EXPECT_EQ(list->SelItem(), -1);
    EXPECT_EQ(list->CountItems(), 0);
    EXPECT_TRUE(p.posted.codes.empty());
}

TEST(TextList, ClicksAndArrowKeysSelectAndPost)
{
    EnsureInterfaceFonts();
    ListOnPane p;
    KW_TextList* list = p.control;
    for (const char* s : {"one", "two", "three"})
        list->AddItem(s);
    const int lineH = list->LineHeight();
    const int top = list->TextArea().top;
    p.Down(20, top + lineH + 1);
    EXPECT_EQ(list->SelItem(), 1);
    p.Down(20, top + lineH + 1);     // again: posts again
    p.Down(20, top + 3 * lineH + 2); // below the last line
    EXPECT_EQ(list->SelItem(), 1);
    p.Down(200 - 3, top + 1); // on the bar's strip
    EXPECT_EQ(list->SelItem(), 1);
    EXPECT_EQ(p.posted.codes, (std::vector<int>{9, 9}));

    // The second KEY_DOWN is clamped at the last line, 2.
    list->KeyDown(KEY_DOWN, 0);
    list->KeyDown(KEY_DOWN, 0);
    EXPECT_EQ(list->SelItem(), 2);
    list->KeyDown('x', 0);
    EXPECT_EQ(p.posted.codes.size(), 4u);

    // The sequence of adds and removals on this list exercises how the selection resets and is
    // taken again. Whenever the list empties it reads -1, and the first line added afterwards is
    // selected.
    ListOnPane fresh;
    fresh.control->AddItem("only");
    fresh.control->RemoveItem(0);
    fresh.control->AddItem("x");
    fresh.control->AddItem("y");
    fresh.control->RemoveItem(0);
    fresh.control->RemoveItem(0);
    fresh.control->AddItem("a");
    fresh.control->AddItem("b");
    EXPECT_EQ(fresh.control->SelItem(), 0);
    fresh.control->RemoveItem(0);
    fresh.control->RemoveItem(0);
    EXPECT_EQ(fresh.control->SelItem(), -1);
    fresh.control->AddItem("a");
    fresh.control->AddItem("b");
    fresh.control->RemoveItem(0);
    EXPECT_EQ(fresh.control->SelItem(), 0);
    fresh.control->KeyDown(KEY_UP, 0);
    EXPECT_EQ(fresh.control->SelItem(), 0);
}

TEST(TextList, LongListsScrollTheSelectionIntoViewAndShortOnesKeepTheBarOff)
{
    EnsureInterfaceFonts();
    ListOnPane p(80);
    KW_TextList* list = p.control;
    KW_ScrollBar* bar = list->ScrollBar();
    // The bar runs along the right edge, for the list's full height.
    EXPECT_EQ(bar->Frame().left, 200 - KW_ScrollBar::Thickness());
    EXPECT_EQ(bar->Size().y, 80);
    list->AddItem("one");
    // One line fits, so the bar is disabled and the wheel cannot scroll.
    EXPECT_FALSE(bar->IsEnabled());
    list->MouseWheel(-1.0f, KW_Point(5, 5), 0, nullptr);
    EXPECT_EQ(list->ScrollOffset(), 0);

    for (int i = 0; i < 20; i++)
        list->AddItem("more");
    const int lineH = list->LineHeight();
    EXPECT_TRUE(bar->IsEnabled());
    // The maximum scroll is the text height minus the visible height, which is 8 less than the
    // list's 80. With lineH = 16, that is 336 - 72 = 264.
    EXPECT_EQ(list->MaximumScroll(), 21 * lineH - 80 + 8);
    EXPECT_EQ(bar->Maximum(), list->MaximumScroll());

    list->SetSelItem(20);
    EXPECT_EQ(list->ScrollOffset(), list->MaximumScroll());
    EXPECT_EQ(bar->Value(), list->ScrollOffset());
    list->SetSelItem(0);
    EXPECT_EQ(list->ScrollOffset(), 0);
    list->SetSelItem(10);
    const KW_Rect t = list->TextArea();
    EXPECT_EQ(list->ScrollOffset(), 11 * lineH - t.Height());

    // One wheel step up scrolls back two lines. Repeated steps down stop at the maximum.
    list->MouseWheel(1.0f, KW_Point(5, 5), 0, nullptr);
    EXPECT_EQ(list->ScrollOffset(), 11 * lineH - t.Height() - 2 * lineH);
    for (int i = 0; i < 30; i++)
        list->MouseWheel(-1.0f, KW_Point(5, 5), 0, nullptr);
    EXPECT_EQ(list->ScrollOffset(), list->MaximumScroll());

    bar->SetValue(5);
    // The bar's own message makes the list read the bar's value. It is not passed on to the list's
    // target, so codes stay empty.
    bar->PostMessage(KW_TextList::kBarMessage);
    EXPECT_EQ(list->ScrollOffset(), 5);
    EXPECT_TRUE(p.posted.codes.empty());
}

TEST(TextList, TextSitsOnTheBaselineHalfTheAscentBelowTheRowsMiddle)
{
    EnsureInterfaceFonts();
    for (KW_Font* font : {KW_RegularFont(), KW_BoldFont()}) {
        // The depth the ink of "HH" reaches below the baseline is measured per font, so the check
        // does not rest on glyph shapes.
        const int inkBelowBaseline = InkBelowBaseline(font, "HH");

        ListOnPane p;
        KW_TextList* list = p.control;
        list->SetFont(font);
        list->AddItem("selected");
        list->AddItem("HH");
        p.pane.Draw();
        const KW_Rect t = list->TextArea();
        const int lineH = list->LineHeight();
        const int rowTop = 10 + t.top + lineH; // the second line, in the pane
        // The baseline is the row's middle plus half the ascent. For example, lineH 16 and ascent
        // 11 give rowTop + 8 + 5.
        const int baseline = rowTop + lineH / 2 + font->Ascent() / 2;
        // Text starts 2 pixels into the text area, and the list sits at 10, 10 in the pane.
        const int left = 10 + t.left + 2;
        EXPECT_EQ(baseline + inkBelowBaseline,
                  LowestInkRow(p.pane.Image(), left, left + font->StringWidth("HH") - 1, rowTop,
                               rowTop + lineH - 1))
            << "line height " << lineH << ", ascent " << font->Ascent();
    }
}

} // namespace

namespace {

// --- Angle knobs ----------------------------------------------------------------------

const double kDegree = 3.14159265358979 / 180.0;

TEST(AngleKnob, PressesGiveTheAngleAroundTheCentreAndShiftSnapsTo45Degrees)
{
    EnsureInterfaceFonts();
    // 4 is the code each press, move and release posts, three in all here.
    OnPane<KW_AngleKnob> p(new KW_AngleKnob(true, 4, 3));
    KW_AngleKnob* knob = p.control;
    const int size = KW_AngleKnob::KnobSize();
    EXPECT_EQ(knob->Size(), KW_Point(size, size));
    if (KW_RegularFont()->Ascent() == 11) {
        EXPECT_EQ(size, 30);
    }
    // Far points make the half-pixel centre negligible.
    const int c = size / 2;
    const int cx = c;
    // Angles count counter-clockwise with y up, so the top edge gives about pi/2.
    p.Down(cx, 0); // above the centre (half a pixel right of it)
    EXPECT_NEAR(knob->StoredAngle(), M_PI / 2, 0.05);
    p.Move(cx, size - 1);
    p.Up(cx, size - 1); // below it
    // StoredAngle keeps -pi/2, while Angle reports it brought into 0..2pi, which is 3pi/2.
    EXPECT_NEAR(knob->StoredAngle(), -M_PI / 2, 0.05);
    EXPECT_NEAR(knob->Angle(), 3 * M_PI / 2, 0.05);
    EXPECT_EQ(p.posted.codes, (std::vector<int>{4, 4, 4}));

    const struct {
        int dx, dy;
        double snapped;
    } cases[] = {{1000, 1192, 45}, {1000, 404, 0}, {1000, 424, 45}, {-1000, 1, 180}, {1000, -1192, -45}};
    for (const auto& k : cases) {
        // dy is subtracted from the centre because screen y grows downward.
        const float a = knob->AngleAtPoint(KW_Point((int)c + k.dx, (int)c - k.dy), MOD_SHIFT);
        EXPECT_NEAR(a, k.snapped * kDegree, 1e-5) << k.dx << ", " << k.dy;
    }
}

TEST(AngleKnob, WheelStepsAndNormalisation)
{
    EnsureInterfaceFonts();
    OnPane<KW_AngleKnob> p(new KW_AngleKnob(false, 4, 3));
    KW_AngleKnob* knob = p.control;
    knob->SetAngle((float)(1 * kDegree));
    // One wheel step is 5 degrees, and results wrap into 0..360: 1 - 5 = -4 becomes 356.
    knob->MouseWheel(-1.0f, KW_Point(5, 5), 0, nullptr);
    EXPECT_NEAR(knob->Angle(), 356 * kDegree, 1e-5);
    knob->SetAngle(0);
    // Control makes a step 2.5 degrees, and control with shift makes it 10, so 2.5 + 10 = 12.5.
    knob->MouseWheel(1.0f, KW_Point(5, 5), MOD_CONTROL, nullptr);
    EXPECT_NEAR(knob->Angle(), 2.5 * kDegree, 1e-5);
    knob->MouseWheel(1.0f, KW_Point(5, 5), MOD_CONTROL | MOD_SHIFT, nullptr);
    EXPECT_NEAR(knob->Angle(), 12.5 * kDegree, 1e-5);
    EXPECT_EQ(p.posted.codes.size(), 3u);

    // SetAngle normalises into 0..2pi, turns NaN into 0, and posts nothing.
    knob->SetAngle(-0.5f);
    EXPECT_NEAR(knob->Angle(), KW_AngleKnob::kTwoPi - 0.5f, 1e-5);
    knob->SetAngle(20.0f);
    EXPECT_GE(knob->Angle(), 0.0f);
    EXPECT_LT(knob->Angle(), KW_AngleKnob::kTwoPi);
    knob->SetAngle(std::nanf(""));
    EXPECT_EQ(knob->Angle(), 0.0f);
    EXPECT_EQ(p.posted.codes.size(), 3u);

    // While disabled, neither a press nor the wheel changes the angle or posts.
    knob->Enable(false);
    p.Down(0, 0);
    knob->MouseWheel(1.0f, KW_Point(5, 5), 0, nullptr);
    EXPECT_EQ(knob->Angle(), 0.0f);
    EXPECT_EQ(p.posted.codes.size(), 3u);
}

TEST(AngleWidget, KnobAndFieldStayInStep)
{
    EnsureInterfaceFonts();
    OnPane<KW_AngleWidget> p(new KW_AngleWidget(8, true, 3));
    KW_AngleWidget* w = p.control;
    // The number field is twice the knob's width.
    EXPECT_EQ(w->Field()->Size().x, 2 * KW_AngleKnob::KnobSize());
    EXPECT_STREQ(w->Field()->Value(), "0.00");

    w->SetValue(-0.5f);
    EXPECT_NEAR(w->Value(), KW_AngleKnob::kTwoPi - 0.5f, 1e-5);
    // The field shows degrees with the sign kept, -0.5 * 180 / pi = -28.65, while the knob holds
    // the normalised angle.
    EXPECT_NEAR(w->Field()->FloatValue(), -28.65f, 0.01f);
    EXPECT_TRUE(p.posted.codes.empty());

    // The knob turned by the user: the field follows, the widget posts.
    w->Knob()->SetAngle((float)(90 * kDegree));
    w->Knob()->PostMessage(KW_AngleWidget::kKnobMessage);
    // After the knob's message, the field shows "90" and the widget posts its own code, 8.
    EXPECT_STREQ(w->Field()->Value(), "90");
    EXPECT_EQ(p.posted.codes, std::vector<int>{8});

    // A typed 400 degrees turns the knob to 40 while the field keeps 400.
    w->Field()->SetValue(400);
    w->Field()->PostMessage(KW_AngleWidget::kFieldMessage);
    // The knob wraps 400 degrees to 40, while the field keeps the text as typed.
    EXPECT_NEAR(w->Value(), 40 * kDegree, 1e-4);
    EXPECT_STREQ(w->Field()->Value(), "400");
    EXPECT_EQ(p.posted.codes, (std::vector<int>{8, 8}));
}

} // namespace
