// Widgets in shown windows: tool tips (their delay and their 3 s, on a
// clock the tests advance), animated widgets ticking at their rate, and
// static text and pictures on screen where the box layout puts them.
#include <cstdlib>
#include <vector>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_animatedwidget.h"
#include "ui/kw_layout.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_statictext.h"
#include "ui/kw_toolbar.h"
#include "ui/kw_tooltip.h"

using namespace kwtest;

namespace {

// A window with one pane over all of it, away from the other tests'
// windows. It holds the display lock while it lives, so that no test that
// moves the real pointer or reads the screen runs meanwhile.
struct Shown {
    DisplayLock displayLock;
    KW_Wnd* wnd;
    KW_Layer* pane;
    bool ready;

    Shown(int width, int height, int x = 800, int y = 600)
    {
        EnsureInterfaceFonts();
        wnd = new KW_Wnd("widgets", KW_Rect(0, 0, width - 1, height - 1), false, WINDOW_PLAIN, nullptr);
        pane = new KW_Layer(15);
        wnd->AddLayer(pane);
        pane->ResizeTo(width, height);
        wnd->MoveTo(x, y);
        wnd->Show();
        ready = WaitMapped(wnd, width, height);
        gdk_window_raise(GTK_WIDGET(wnd->GtkWindow())->window);
        Pump(20);
    }
    ~Shown()
    {
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
        Pump(10);
    }
    void Move(int x, int y)
    {
        KW_Message m;
        wnd->DispatchMouseMoved(KW_Point(x, y), 0, &m);
    }
    void Click(int x, int y)
    {
        KW_Message down;
        wnd->DispatchMouseDown(KW_Point(x, y), MOUSE_LEFT, 0, &down);
        KW_Message up;
        wnd->DispatchMouseUp(KW_Point(x, y), MOUSE_LEFT, 0, &up);
    }
    // On top of every other window, repainted.
    void Raise()
    {
        gdk_window_raise(GTK_WIDGET(wnd->GtkWindow())->window);
        Pump(30);
    }
    Rgb At(int x, int y)
    {
        const KW_Point o = ScreenOrigin(wnd);
        return ScreenPixel(o.x + x, o.y + y);
    }
};

// A view that records presses and keys.
class Target : public KW_View {
public:
    Target() : KW_View(0) {}
    void MouseDown(KW_Point p, int, int, KW_Message*) override { downs.push_back(p); }
    void KeyDown(int key, int) override { keys.push_back(key); }
    bool TakesFocus() override { return true; }
    std::vector<KW_Point> downs;
    std::vector<int> keys;
};

// --- Tool tips ---------------------------------------------------------------------

TEST(ToolTips, AppearAfterTheDelayAndHideAfterThreeSeconds)
{
    KW_REQUIRE_DISPLAY();
    ManualClock clock; // outlives the window and its widgets
    Shown s(300, 200);
    ASSERT_TRUE(s.ready);
    SolidPicture normal(64, 32, 200, 200, 200);
    KW_ToolBar* bar = new KW_ToolBar(normal.Info(), normal.Info(), normal.Info(), nullptr, 0);
    bar->SetGrid(2, 1);
    bar->SetButton(0, 0, 11, "Select points", TOOL_RADIO);
    bar->SetButton(1, 0, 12, "", TOOL_RADIO);
    bar->MoveTo(10, 10);
    s.pane->AddView(bar);
    KW_ToolTip& tip = bar->ToolTip();
    tip.SetClock(&clock);

    s.Move(20, 20);
    ASSERT_EQ(clock.Count(), 1);
    EXPECT_FLOAT_EQ(clock.IntervalOf(clock.Entries()[0].id), 0.75f);
    clock.Advance(0.70);
    s.Move(22, 21); // resting: the delay starts again from here
    clock.Advance(0.70);
    EXPECT_FALSE(tip.IsVisible());
    clock.Advance(0.06);
    ASSERT_TRUE(tip.IsVisible());
    EXPECT_EQ(KW_ToolTip::sCurrent, &tip);
    EXPECT_EQ(s.wnd->TopLayer(), &tip);
    EXPECT_EQ(Str(tip.LeftTop()), Str(KW_Point(22, 41)));
    EXPECT_FALSE(tip.IsTwoLines());
    KW_Font* font = KW_RegularFont();
    EXPECT_EQ(Str(tip.Size()),
              Str(KW_Point(font->StringWidth("Select points") + 14, font->LineHeight() + 4)));

    // On screen: a frame in "Text" around "ToolTipBackground".
    {
        s.Raise();
        const rgb_color bg = gColors.ToolTipBackground;
        EXPECT_EQ(s.At(23, 42), (Rgb{bg.r, bg.g, bg.b}));
        EXPECT_EQ(s.At(22, 41), (Rgb{gColors.Text.r, gColors.Text.g, gColors.Text.b}));
    }

    s.Move(25, 24); // small moves keep it
    clock.Advance(2.9);
    EXPECT_TRUE(tip.IsVisible());
    clock.Advance(0.2);
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_EQ(KW_ToolTip::sCurrent, nullptr);
    EXPECT_EQ(s.wnd->TopLayer(), s.pane);
    EXPECT_EQ(clock.Count(), 0);

    // A cell without a text shows nothing; leaving before the delay ends
    // shows nothing either.
    s.Move(50, 20);
    EXPECT_EQ(clock.Count(), 0);
    s.Move(20, 20);
    s.Move(150, 150);
    clock.Advance(1.0);
    EXPECT_FALSE(tip.IsVisible());
}

TEST(ToolTips, ClicksKeysAndMovesHideThem)
{
    KW_REQUIRE_DISPLAY();
    ManualClock clock; // outlives the window and its widgets
    Shown s(300, 200);
    ASSERT_TRUE(s.ready);
    Target* under = new Target();
    under->ResizeTo(300, 200);
    s.pane->AddView(under);
    s.pane->SetFocus(under);
    KW_ToolTip tip;
    tip.SetClock(&clock);
    auto showAt = [&](int x, int y) {
        s.Move(x, y);
        tip.Show(s.wnd, KW_Point(x, y), "Tip");
        clock.Advance(0.8);
        return tip.IsVisible();
    };

    ASSERT_TRUE(showAt(50, 50));
    const KW_Point inside = tip.LeftTop() + KW_Point(2, 2);
    s.Click(inside.x, inside.y); // hides, and the press reaches the view below
    EXPECT_FALSE(tip.IsVisible());
    ASSERT_EQ(under->downs.size(), 1u);
    EXPECT_EQ(Str(under->downs[0]), Str(inside));

    ASSERT_TRUE(showAt(50, 50));
    s.Click(200, 150); // outside the tip
    EXPECT_FALSE(tip.IsVisible());

    ASSERT_TRUE(showAt(50, 50));
    s.wnd->KeyDown('q', 0);
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_EQ(under->keys, std::vector<int>{'q'});

    ASSERT_TRUE(showAt(50, 50));
    s.Move(58, 58);
    EXPECT_TRUE(tip.IsVisible());
    s.Move(61, 50); // more than 10 pixels away
    EXPECT_FALSE(tip.IsVisible());

    // Shown while visible: the same text changes nothing, another one
    // replaces it and restarts the 3 s.
    ASSERT_TRUE(showAt(50, 50));
    clock.Advance(2.0);
    tip.Show(s.wnd, KW_Point(52, 50), "Tip");
    tip.Show(s.wnd, KW_Point(52, 50), "A longer tip");
    EXPECT_STREQ(tip.Text(), "A longer tip");
    clock.Advance(2.0);
    EXPECT_TRUE(tip.IsVisible());
    clock.Advance(1.1);
    EXPECT_FALSE(tip.IsVisible());
}

TEST(ToolTips, ASecondTipHidesTheFirst)
{
    KW_REQUIRE_DISPLAY();
    ManualClock clock; // outlives the window and its widgets
    Shown s(300, 200);
    ASSERT_TRUE(s.ready);
    KW_ToolTip first, second;
    first.SetClock(&clock);
    second.SetClock(&clock);
    s.Move(40, 40);
    first.Show(s.wnd, KW_Point(40, 40), "First");
    clock.Advance(0.8);
    ASSERT_TRUE(first.IsVisible());
    second.Show(s.wnd, KW_Point(40, 40), "Second");
    clock.Advance(0.8);
    EXPECT_TRUE(second.IsVisible());
    EXPECT_FALSE(first.IsVisible());
    EXPECT_EQ(KW_ToolTip::sCurrent, &second);
    EXPECT_EQ(s.wnd->CountLayers(), 2);
    second.Hide();
    EXPECT_EQ(KW_ToolTip::sCurrent, nullptr);
}

TEST(ToolTips, LongTextsBreakAtTheirFirstBlankAndTipsStayInTheWindow)
{
    KW_REQUIRE_DISPLAY();
    EnsureInterfaceFonts();
    KW_Font* font = KW_RegularFont();
    const int oneLine = font->StringWidth("Select points") + 14;
    ManualClock clock; // outlives the window and its widgets
    Shown s(std::max(oneLine - 10, 40), 120);
    ASSERT_TRUE(s.ready);
    const KW_Rect w = s.wnd->Bounds();
    ASSERT_LT(w.Width(), oneLine);
    KW_ToolTip tip;
    tip.SetClock(&clock);

    tip.Show(s.wnd, KW_Point(5, 5), "Select points");
    EXPECT_TRUE(tip.IsTwoLines());
    EXPECT_STREQ(tip.FirstLine(), "Select");
    EXPECT_STREQ(tip.SecondLine(), "points");
    const int lines = std::max(font->StringWidth("Select"), font->StringWidth("points")) + 14;
    EXPECT_EQ(Str(tip.Size()), Str(KW_Point(lines, 2 * font->LineHeight() + 4)));
    EXPECT_EQ(tip.LeftTop().y, 25);

    tip.Show(s.wnd, KW_Point(5, 5), "Selection"); // no blank: one line
    EXPECT_FALSE(tip.IsTwoLines());
    // Too wide for the window: moved left, but never left of 0.
    EXPECT_EQ(tip.LeftTop().x, std::max(0, w.right - 6 - (tip.Size().x - 1)));

    // Near the bottom the tip goes above the pointer.
    tip.Show(s.wnd, KW_Point(5, 110), "Tip");
    EXPECT_EQ(tip.LeftTop().y, 90);
    EXPECT_EQ(tip.LeftTop().x, 5);
}

TEST(ToolTips, StaticPicturesShowTheirsAtOnceAndATipOutlivesItsWindow)
{
    KW_REQUIRE_DISPLAY();
    ManualClock clock;
    SolidPicture red(20, 20, 255, 0, 0);
    KW_ToolTip survivor;
    survivor.SetClock(&clock);
    {
        Shown s(200, 100);
        ASSERT_TRUE(s.ready);
        KW_StaticPicture* silent = new KW_StaticPicture(red.Info(), "", 0);
        KW_StaticPicture* helpful = new KW_StaticPicture(red.Info(), "Red", 0);
        helpful->MoveTo(50, 0);
        helpful->ToolTip().SetClock(&clock);
        s.pane->AddView(silent);
        s.pane->AddView(helpful);
        s.Move(5, 5);
        EXPECT_EQ(clock.Count(), 0); // no text, no tip
        s.Move(55, 5);
        ASSERT_EQ(clock.Count(), 1);
        EXPECT_FLOAT_EQ(clock.IntervalOf(clock.Entries()[0].id), 0.0f);
        clock.Advance(0.001);
        EXPECT_TRUE(helpful->ToolTip().IsVisible());

        s.Move(100, 80);
        survivor.Show(s.wnd, KW_Point(100, 80), "Still waiting");
        ASSERT_EQ(clock.Count(), 2); // its show timer and the visible tip's hide timer
        // The window closes with the tip's show timer pending.
        s.wnd->Close();
        Pump(10);
    }
    // Neither the tip nor its clean-up touch the deleted window.
    survivor.Hide();
    EXPECT_FALSE(survivor.IsVisible());
}

// --- Animated widgets ------------------------------------------------------------

class Counter : public KW_AnimatedWidget {
public:
    Counter(float fps, bool startWhenAttached, bool ownImage, bool blend)
        : KW_AnimatedWidget(fps, startWhenAttached, ownImage, blend, 0)
    {}
    void AnimationStarted(KW_Graphics*) override { started++; }
    void AnimationStopped(KW_Graphics*) override { stopped++; }
    void AnimateFrame(KW_Graphics* g, int frame, float seconds, float rate) override
    {
        frames.push_back(frame);
        times.push_back(seconds);
        rates.push_back(rate);
        lastWidth = g != nullptr ? g->Width() : -1;
        // The frame's pixels are set as they are, alpha included.
        for (int y = 0; g != nullptr && y < g->Height(); y++) {
            for (int x = 0; x < g->Width(); x++) {
                uint8_t* p = g->PixelAddress(x, y);
                p[0] = paint.r;
                p[1] = paint.g;
                p[2] = paint.b;
                p[3] = paint.a;
            }
        }
    }
    int started = 0;
    int stopped = 0;
    int lastWidth = 0;
    rgb_color paint = MakeColor(0, 0, 255, 255);
    std::vector<int> frames;
    std::vector<float> times;
    std::vector<float> rates;
};

TEST(AnimatedWidgets, TickAtTheirRateAndMeasureIt)
{
    KW_REQUIRE_DISPLAY();
    ManualClock clock; // outlives the window and its widgets
    Shown s(200, 100);
    ASSERT_TRUE(s.ready);
    Counter* c = new Counter(10.0f, true, false, false);
    c->SetClock(&clock);
    c->MoveTo(10, 10);
    c->ResizeTo(20, 20);
    s.pane->AddView(c); // attached: starts
    ASSERT_TRUE(c->IsRunning());
    EXPECT_EQ(c->started, 1);
    ASSERT_EQ(clock.Count(), 1);
    const int id = clock.Entries()[0].id;
    EXPECT_FLOAT_EQ(clock.IntervalOf(id), 0.1f);
    c->Start(); // once is enough
    EXPECT_EQ(clock.Count(), 1);
    EXPECT_EQ(s.wnd->CountTimers(), 1);

    clock.Advance(1.0001);
    EXPECT_EQ(c->FrameCount(), 10);
    EXPECT_EQ(c->frames.front(), 0);
    EXPECT_FLOAT_EQ(c->rates.front(), 10.0f); // the nominal rate before the first tick
    EXPECT_NEAR(c->times.back(), 1.0f, 1e-4);

    // 50 ticks that took 5.2 s: the next frame is told about 9.6 frames/s.
    Counter* slow = new Counter(10.0f, false, false, false);
    slow->SetClock(&clock);
    s.pane->AddView(slow);
    slow->Start();
    const int slowId = clock.Entries().back().id;
    for (int i = 0; i < 50; i++) {
        clock.Jump(0.104);
        s.wnd->FireTimer(slowId);
    }
    clock.Jump(0.1);
    s.wnd->FireTimer(slowId);
    EXPECT_NEAR(slow->rates.back(), 50.0f / 5.2f, 0.01f);
    EXPECT_EQ(slow->frames.back(), 50);

    // Drawn straight into the pane and copied to the screen.
    {
        s.Raise();
        EXPECT_EQ(s.At(15, 15), (Rgb{0, 0, 255}));
    }

    // The tick is consumed: it never climbs to the window.
    // Removing the pane from the window stops both.
    s.wnd->RemoveLayer(s.pane);
    EXPECT_FALSE(c->IsRunning());
    EXPECT_FALSE(slow->IsRunning());
    EXPECT_EQ(c->stopped, 1);
    EXPECT_EQ(clock.Count(), 0);
    EXPECT_EQ(s.wnd->CountTimers(), 0);
    s.wnd->AddLayer(s.pane); // attached again: the one that starts by itself runs
    EXPECT_TRUE(c->IsRunning());
    EXPECT_FALSE(slow->IsRunning());
}

TEST(AnimatedWidgets, AnOwnImageWaitsForItsFirstSizeAndIsCopiedOrBlended)
{
    KW_REQUIRE_DISPLAY();
    ManualClock clock; // outlives the window and its widgets
    Shown s(200, 100);
    ASSERT_TRUE(s.ready);
    s.pane->Image()->Fill(MakeColor(0, 0, 0, 255));
    Counter* copied = new Counter(25.0f, true, true, false);
    copied->SetClock(&clock);
    s.pane->AddView(copied);
    EXPECT_FALSE(copied->IsRunning()); // no image yet
    copied->MoveTo(0, 0);
    copied->ResizeTo(30, 10);
    EXPECT_TRUE(copied->AnimationImage().IsValid());
    copied->Start();
    ASSERT_TRUE(copied->IsRunning());

    Counter* blended = new Counter(25.0f, false, true, true);
    blended->SetClock(&clock);
    blended->paint = MakeColor(255, 0, 0, 128);
    blended->MoveTo(0, 50);
    blended->ResizeTo(30, 10);
    s.pane->AddView(blended);
    s.pane->Draw(); // fills the cached background of the blended one
    blended->Start();
    EXPECT_TRUE(blended->IsBuffered());

    clock.Advance(0.04);
    EXPECT_EQ(copied->lastWidth, 30); // painted into its own image
    const uint8_t* px = s.pane->Image()->PixelAddress(5, 5);
    EXPECT_EQ(px[2], 255);
    const uint8_t* mixed = s.pane->Image()->PixelAddress(5, 55);
    EXPECT_NEAR(mixed[0], 128, 2); // half red over black
    EXPECT_EQ(mixed[2], 0);

    // Deleted while running: its timer goes with it.
    s.pane->RemoveView(blended);
    delete blended;
    EXPECT_EQ(clock.Count(), 1);
    clock.Advance(0.2);
}

TEST(AnimatedWidgets, RealTimersTickRoughlyAtTheRate)
{
    KW_REQUIRE_DISPLAY();
    Shown s(100, 60);
    ASSERT_TRUE(s.ready);
    Counter* c = new Counter(50.0f, true, false, false);
    c->ResizeTo(10, 10);
    s.pane->AddView(c);
    ASSERT_TRUE(c->IsRunning());
    Pump(500);
    // 25 ticks in half a second; a busy machine may lose some.
    EXPECT_GE(c->FrameCount(), 8);
    EXPECT_LE(c->FrameCount(), 30);
    EXPECT_GT(c->MeasuredRate(), 10.0f);
    EXPECT_LT(c->MeasuredRate(), 60.0f);
}

// --- Static text and pictures on screen ---------------------------------------------

TEST(StaticWidgetsOnScreen, TextAndPicturesWhereTheLayoutPutsThem)
{
    KW_REQUIRE_DISPLAY();
    Shown s(240, 120);
    ASSERT_TRUE(s.ready);
    gColors.BackCol = MakeColor(216, 216, 216, 255);
    s.pane->Image()->Fill(gColors.BackCol);
    SolidPicture green(30, 20, 0, 200, 0);
    KW_LayoutView* column = new KW_LayoutView(1, 8, KW_Point(10, 12), 3);
    KW_StaticPicture* picture = new KW_StaticPicture(green.Info(), "", 3);
    KW_StaticText* text = new KW_StaticText("Hello", TEXT_LEFT, 3);
    column->AddChild(picture, ALIGN_RIGHT, 0);
    column->AddChild(text, ALIGN_LEFT, 0);
    column->SizeToPreferred();
    s.pane->AddView(column);
    const int tw = text->Size().x;
    const int width = std::max(tw, 30);
    ASSERT_EQ(Str(picture->Frame()), Str(KW_Rect(10 + width - 30, 12, 10 + width - 1, 31)));
    ASSERT_EQ(Str(text->Frame()),
              Str(KW_Rect(10, 40, 10 + tw - 1, 40 + KW_BaseWidget::StandardHeight() - 1)));
    s.pane->Draw();
    s.pane->Refresh();

    s.Raise();
    const Rgb back{216, 216, 216};
    const KW_Rect pf = picture->Frame();
    EXPECT_EQ(s.At(pf.left, pf.top), (Rgb{0, 200, 0}));
    EXPECT_EQ(s.At(pf.right, pf.bottom), (Rgb{0, 200, 0}));
    EXPECT_EQ(s.At(pf.left - 1, pf.top), back);
    EXPECT_EQ(s.At(pf.right, pf.bottom + 1), back);

    // The text's ink lies inside its frame, and nothing is drawn around it.
    const KW_Rect tf = text->Frame();
    int ink = 0;
    for (int y = tf.top - 3; y <= tf.bottom + 3; y++) {
        for (int x = tf.left - 3; x <= tf.right + 6; x++) {
            const Rgb c = s.At(x, y);
            if (c == back)
                continue;
            EXPECT_TRUE(tf.Contains(KW_Point(x, y))) << x << ", " << y << " " << c;
            ink++;
        }
    }
    EXPECT_GT(ink, 10);
}

} // namespace
