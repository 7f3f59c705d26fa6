// Value controls without a window: sliders (the value at a point, range and
// value clamping, zero ranges, drags posting on every event).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_slider.h"

using namespace kwtest;

namespace {

// --- Sliders ------------------------------------------------------------------------

TEST(Slider, SizeAndTheValueAtAPointAlongTheTrack)
{
    EnsureInterfaceFonts();
    KW_Slider across(100, false, true, 7, 3);
    KW_Slider down(100, true, false, 7, 3);
    const int t = KW_Slider::Thickness();
    EXPECT_EQ(across.Size(), KW_Point(100, t));
    EXPECT_EQ(down.Size(), KW_Point(t, 100));
    EXPECT_EQ(across.Value(), 1);
    EXPECT_EQ(across.Minimum(), 1);
    EXPECT_EQ(across.Maximum(), 10);
    if (t != 16)
        return; // the cases below assume the built-in font
    const struct {
        int at;
        int value;
    } cases[] = {{8, 1}, {91, 10}, {50, 6}, {0, 1}, {-30, 1}, {99, 10}, {400, 10}, {49, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(across.ValueAtPoint(KW_Point(c.at, 5)), c.value) << "x = " << c.at;
        EXPECT_EQ(down.ValueAtPoint(KW_Point(5, c.at)), c.value) << "y = " << c.at;
    }
}

TEST(Slider, RangeAndValueAreClampedWithoutMessages)
{
    EnsureInterfaceFonts();
    OnPane<KW_Slider> p(new KW_Slider(100, false, true, 7, 3));
    KW_Slider* s = p.control;
    s->SetRange(5, 8);
    EXPECT_EQ(s->Value(), 5);
    s->SetValue(20);
    EXPECT_EQ(s->Value(), 8);
    s->SetValue(-3);
    EXPECT_EQ(s->Value(), 5);
    EXPECT_TRUE(p.posted.codes.empty());
}

TEST(Slider, AZeroRangeOrAShortSliderGivesTheMinimumWithTheThumbAtTheStart)
{
    EnsureInterfaceFonts();
    OnPane<KW_Slider> p(new KW_Slider(100, false, true, 7, 3));
    KW_Slider* s = p.control;
    s->SetRange(4, 4);
    EXPECT_EQ(s->Value(), 4);
    EXPECT_EQ(s->ValueAtPoint(KW_Point(90, 3)), 4);
    EXPECT_EQ(s->ThumbCentre(), KW_Slider::Thickness() / 2);
    p.Down(90, 3); // draws ticks and the thumb with the empty range
    p.Up(90, 3);
    EXPECT_EQ(s->Value(), 4);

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
    p.posted.onMessage = [&](int) { seen.push_back(s->Value()); };
    const int end = 99 - KW_Slider::Thickness() / 2;
    p.Down(end, 3);
    p.Move(end + 5, 3); // no change, still posts
    p.Move(-20, 3);
    p.Up(-20, 3);
    p.Move(end, 3); // no button down: nothing
    EXPECT_EQ(seen, (std::vector<int>{10, 10, 1}));

    s->Enable(false);
    p.Down(end, 3);
    p.Up(end, 3);
    EXPECT_EQ(s->Value(), 1);
    EXPECT_EQ(p.posted.codes.size(), 3u);
}

TEST(Slider, TheThumbMovesWithTheValue)
{
    EnsureInterfaceFonts();
    OnPane<KW_Slider> p(new KW_Slider(100, false, false, 7, 3));
    KW_Slider* s = p.control;
    const int h = KW_Slider::Thickness() / 2;
    EXPECT_EQ(s->ThumbCentre(), h);
    s->SetValue(10);
    EXPECT_EQ(s->ThumbCentre(), 99 - h);
    // The thumb's gradient now covers the right end, not the left.
    const int y = 10 + KW_Slider::Thickness() / 2;
    auto red = [&](int x) { return p.pane.Image()->PixelAddress(10 + x, y + 3)[0]; };
    const uint8_t leftNow = red(h), rightNow = red(99 - h);
    s->SetValue(1);
    EXPECT_EQ(red(99 - h), leftNow);
    EXPECT_EQ(red(h), rightNow);
}

} // namespace
