// Scroll bars (parts, stepping with the repeat timer on a manual clock, the
// thumb drag) and scrolling views (bars fitted to the content) in a shown
// window, events dispatched straight into the pane.
#include <algorithm>
#include <vector>

#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_scrollview.h"

using namespace kwtest;

namespace {

const int kBarMessage = 77;

class RecordingPane : public KW_Layer {
public:
    RecordingPane() : KW_Layer(15) {}
    void HandleMessage(KW_Message* message) override
    {
        if (message != nullptr)
            got.push_back(message->fWhat);
    }
    std::vector<int32_t> got;
};

struct BarWindow {
    DisplayLock displayLock;
    KW_Wnd* wnd = nullptr;
    RecordingPane* pane = nullptr;
    ManualClock clock;
    bool ready = false;

    BarWindow()
    {
        EnsureInterfaceFonts();
        wnd = new KW_Wnd("scroll", KW_Rect(0, 0, 399, 299), false, WINDOW_PLAIN, nullptr);
        pane = new RecordingPane();
        wnd->AddLayer(pane);
        pane->ResizeTo(400, 300);
        wnd->MoveTo(500, 420);
        wnd->Show();
        ready = WaitMapped(wnd, 400, 300);
        Pump(20);
    }
    ~BarWindow()
    {
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
        Pump(10);
    }
    KW_ScrollBar* AddBar(int length, bool vertical)
    {
        auto* bar = new KW_ScrollBar(length, vertical, kBarMessage, 3);
        bar->MoveTo(10, 10);
        bar->SetClock(&clock);
        pane->AddView(bar);
        return bar;
    }
    int Posted() const { return (int)std::count(pane->got.begin(), pane->got.end(), kBarMessage); }
};

TEST(ScrollBar, PartsAndValuesAlongTheBar)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    BarWindow w;
    ASSERT_TRUE(w.ready);
    KW_ScrollBar* bar = w.AddBar(200, false);
    const int t = KW_ScrollBar::Thickness();
    const KW_Rect b = bar->Bounds();
    const int y = t / 2;
    EXPECT_EQ(KW_ScrollBar::PART_FIRST_ARROW, bar->HitTest(KW_Point(0, y)));
    EXPECT_EQ(KW_ScrollBar::PART_LAST_ARROW, bar->HitTest(KW_Point(b.right, y)));
    EXPECT_EQ(KW_ScrollBar::PART_NONE, bar->HitTest(KW_Point(b.right + 1, y)));
    // At the minimum the thumb touches the first arrow, at the maximum the last.
    int first = 0, last = 0;
    bar->ThumbSpan(&first, &last);
    EXPECT_EQ(t, first);
    EXPECT_EQ(KW_ScrollBar::PART_THUMB, bar->HitTest(KW_Point(first, y)));
    EXPECT_EQ(KW_ScrollBar::PART_TROUGH_AFTER, bar->HitTest(KW_Point(last + 1, y)));
    bar->SetValue(1000); // clamped, no message
    EXPECT_EQ(100, bar->Value());
    bar->ThumbSpan(&first, &last);
    EXPECT_EQ(b.right - t, last);
    EXPECT_EQ(KW_ScrollBar::PART_TROUGH_BEFORE, bar->HitTest(KW_Point(first - 1, y)));
    bar->SetRange(0, 50);
    EXPECT_EQ(50, bar->Value());
    EXPECT_EQ(0, w.Posted());

    // Degenerate bars: the thumb at the track's start, every point the minimum.
    bar->SetRange(7, 7);
    bar->ThumbSpan(&first, &last);
    EXPECT_EQ(t, first);
    EXPECT_EQ(7, bar->ValueAtPoint(KW_Point(150, y)));
    KW_ScrollBar* tiny = w.AddBar(3 * t, true);
    EXPECT_EQ(0, tiny->ValueAtPoint(KW_Point(1, 2 * t)));
}

TEST(ScrollBar, HeldArrowStepsAndRepeatsAtTheLimit)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    BarWindow w;
    ASSERT_TRUE(w.ready);
    KW_ScrollBar* bar = w.AddBar(200, false);
    bar->SetValue(98);
    const int y = KW_ScrollBar::Thickness() / 2;
    const KW_Point lastArrow(bar->Bounds().right - 1, y);
    PaneDown(w.pane, 10 + lastArrow.x, 10 + y);
    EXPECT_EQ(100, bar->Value());
    EXPECT_EQ(1, w.Posted());
    EXPECT_TRUE(bar->IsRepeating());
    w.clock.Advance(0.33); // three repeats, each posting at the limit
    EXPECT_EQ(100, bar->Value());
    EXPECT_EQ(4, w.Posted());
    // Off the arrow the repeat pauses and the arrow shows unpressed.
    PaneMove(w.pane, 10 + 100, 10 + y);
    bar->SetValue(50);
    w.clock.Advance(0.22);
    EXPECT_EQ(50, bar->Value());
    EXPECT_NE(bar->PressedPart(), bar->HotPart());
    PaneMove(w.pane, 10 + lastArrow.x, 10 + y);
    w.clock.Advance(0.11);
    EXPECT_EQ(55, bar->Value());
    PaneUp(w.pane, 10 + lastArrow.x, 10 + y);
    EXPECT_FALSE(bar->IsRepeating());
    w.clock.Advance(1.0);
    EXPECT_EQ(55, bar->Value());
}

TEST(ScrollBar, TroughPressStopsUnderTheThumbAndThumbDragsClamp)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    BarWindow w;
    ASSERT_TRUE(w.ready);
    KW_ScrollBar* bar = w.AddBar(300, false);
    bar->SetSteps(5, 10);
    const int y = KW_ScrollBar::Thickness() / 2;
    const int x = 200;
    PaneDown(w.pane, 10 + x, 10 + y);
    w.clock.Advance(2.0);
    // Stepping ended with the thumb under the pointer.
    EXPECT_EQ(KW_ScrollBar::PART_THUMB, bar->HitTest(KW_Point(x, y)));
    const int reached = bar->Value();
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 100);
    PaneUp(w.pane, 10 + x, 10 + y);

    int first = 0, last = 0;
    bar->ThumbSpan(&first, &last);
    PaneDown(w.pane, 10 + first + 2, 10 + y);
    EXPECT_EQ(KW_ScrollBar::PART_THUMB, bar->PressedPart());
    const int before = w.Posted();
    PaneMove(w.pane, 10 - 500, 10 + y);
    EXPECT_EQ(0, bar->Value());
    PaneMove(w.pane, 10 + 900, 10 + y);
    EXPECT_EQ(100, bar->Value());
    EXPECT_EQ(before + 2, w.Posted());
    PaneUp(w.pane, 10 + 900, 10 + y);
}

TEST(ScrollingView, BarsFollowTheContent)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    BarWindow w;
    ASSERT_TRUE(w.ready);
    auto* view = new KW_ScrollingView(200, 150, 3);
    w.pane->AddView(view);
    EXPECT_FALSE(view->HorizontalScrollBar()->IsEnabled());
    EXPECT_FALSE(view->VerticalScrollBar()->IsEnabled());
    const KW_Rect visible = view->VisibleBounds();

    auto* content = new KW_View(3);
    content->ResizeTo(visible.Width() + 100, visible.Height() + 300);
    view->SetContentView(content);
    view->UpdateScrollBars();
    EXPECT_TRUE(view->HorizontalScrollBar()->IsEnabled());
    EXPECT_EQ(100, view->HorizontalScrollBar()->Maximum());
    EXPECT_EQ(300, view->VerticalScrollBar()->Maximum());

    // The wheel and the vertical bar's message scroll the content.
    KW_Message m;
    view->MouseWheel(-1.0f, KW_Point(5, 5), 0, &m);
    EXPECT_EQ(32, view->VerticalScrollBar()->Value());
    EXPECT_EQ(-32, content->LeftTop().y);
    view->VerticalScrollBar()->SetValue(300);
    view->PostMessage(KW_ScrollingView::kVerticalMessage);
    view->HorizontalScrollBar()->SetValue(100);
    view->PostMessage(KW_ScrollingView::kHorizontalMessage);
    EXPECT_EQ(KW_Point(-100, -300), content->LeftTop());

    // A smaller content is pulled back: no empty space at its right or bottom.
    content->ResizeTo(visible.Width() + 10, visible.Height() + 20);
    view->UpdateScrollBars();
    EXPECT_EQ(KW_Point(-10, -20), content->LeftTop());
    // A narrower one disables the horizontal bar and goes back to x = 0.
    content->ResizeTo(visible.Width() - 5, visible.Height() + 20);
    view->UpdateScrollBars();
    EXPECT_FALSE(view->HorizontalScrollBar()->IsEnabled());
    EXPECT_EQ(0, content->LeftTop().x);
    // Keys only with the focus taken (the pane hands them on); directly here.
    view->VerticalScrollBar()->SetValue(0);
    view->KeyDown(KEY_DOWN, 0);
    EXPECT_EQ(20, view->VerticalScrollBar()->Value());
    EXPECT_EQ(-20, content->LeftTop().y);
}

} // namespace
