// Widgets without a window: the base widget's messages, sizes and cached
// background, tool-bar cells and clicks, static text, static pictures and
// short buttons.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/kw_font.h"
#include "graphics/kw_graphics.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_basewidget.h"
#include "ui/kw_layer.h"
#include "ui/kw_shortbutton.h"
#include "ui/kw_staticpicture.h"
#include "ui/kw_statictext.h"
#include "ui/kw_toolbar.h"

using namespace kwtest;

namespace {

class Widget : public KW_BaseWidget {
public:
    explicit Widget(bool buffered) : KW_BaseWidget(buffered, 0) {}
    void HandleMessage(KW_Message* m) override
    {
        seen.push_back(m->fWhat);
        KW_BaseWidget::HandleMessage(m);
    }
    void DrawWidget(KW_Graphics*) override { draws++; }
    std::vector<int> seen;
    int draws = 0;
};

class CatchingPane : public KW_Layer {
public:
    CatchingPane() : KW_Layer(0) {}
    void HandleMessage(KW_Message* m) override { codes.push_back(m->fWhat); }
    std::vector<int> codes;
};

KW_Point Px(KW_Layer& pane, int x, int y)
{
    const uint8_t* p = pane.Image()->PixelAddress(x, y);
    return KW_Point(p[0], p[1]);
}

TEST(BaseWidget, SizesFollowTheRegularFontsAscent)
{
    EnsureInterfaceFonts();
    ASSERT_NE(KW_RegularFont(), nullptr);
    const float a = (float)KW_RegularFont()->Ascent();
    struct Case {
        int value;
        float design;
    };
    const Case cases[] = {
        {KW_BaseWidget::StandardHeight(), 18},
        {KW_BaseWidget::CornerRadius(), 6},
        {KW_BaseWidget::ButtonCornerRadius(), 5},
        {KW_BaseWidget::SmallCornerRadius(), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, (int)std::floor(a / 11.0f * c.design + 0.5f)) << "ascent " << a;
    EXPECT_EQ(KW_StaticText::StandardHeight(), KW_BaseWidget::StandardHeight());
    EXPECT_EQ(KW_ShortButton::StandardHeight(), KW_BaseWidget::StandardHeight());
    EXPECT_EQ(Widget(false).Font(), KW_RegularFont());
}

TEST(BaseWidget, MessagesGoToTheTargetOnlyOrUpTheTree)
{
    CatchingPane pane;
    KW_View* parent = new KW_View(0);
    Widget* w = new Widget(false);
    parent->AddChild(w);
    pane.AddView(parent);

    w->PostMessage(5); // its own HandleMessage first, then up to the pane
    EXPECT_EQ(w->seen, std::vector<int>{5});
    EXPECT_EQ(pane.codes, std::vector<int>{5});

    CountingHandler target;
    w->SetMessageTarget(&target);
    w->PostMessage(6);
    KW_Message m(7);
    w->DispatchMessage(&m);
    EXPECT_EQ(target.codes, (std::vector<int>{6, 7}));
    EXPECT_EQ(w->seen.size(), 1u);
    EXPECT_EQ(pane.codes.size(), 1u);
}

TEST(BaseWidget, ACachedBackgroundKeepsOnlyTheVisiblePartAtItsOffset)
{
    KW_Layer pane(0);
    pane.ResizeTo(60, 60);
    // Every pane pixel names its place: red = x, green = y.
    for (int y = 0; y < 60; y++) {
        for (int x = 0; x < 60; x++) {
            uint8_t* p = pane.Image()->PixelAddress(x, y);
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
        }
    }
    KW_View* parent = new KW_View(0);
    parent->MoveTo(10, 10);
    parent->ResizeTo(40, 40);
    Widget* w = new Widget(true);
    w->MoveTo(-5, -8); // sticks out over the parent's left and top edges
    w->ResizeTo(20, 20);
    parent->AddChild(w);
    pane.AddView(parent);

    EXPECT_FALSE(w->CachedImage().IsValid());
    pane.Draw();
    ASSERT_TRUE(w->CachedImage().IsValid());
    EXPECT_EQ(w->CachedImage().Width(), 20);
    EXPECT_EQ(w->draws, 1);
    // The visible part (pane 10..24 by 10..21) lands at 5, 8 of the cache.
    const KW_BaseImage& cache = w->CachedImage();
    EXPECT_EQ(cache.PixelAddress(5, 8)[0], 10);
    EXPECT_EQ(cache.PixelAddress(5, 8)[1], 10);
    EXPECT_EQ(cache.PixelAddress(19, 19)[0], 24);
    EXPECT_EQ(cache.PixelAddress(19, 19)[1], 21);

    // Redraw restores the background before the control paints.
    for (int y = 10; y < 22; y++)
        pane.Image()->PixelAddress(12, y)[0] = 250;
    w->Redraw(false);
    EXPECT_EQ(pane.Image()->PixelAddress(12, 15)[0], 12);

    // A new size re-allocates the cache; the next Draw refills it.
    w->ResizeTo(30, 10);
    EXPECT_EQ(w->CachedImage().Width(), 30);
    EXPECT_EQ(w->CachedImage().Height(), 10);
}

TEST(BaseWidget, DisablingRedrawsALeafControlButNotOneWithChildren)
{
    KW_Layer pane(0);
    Widget* leaf = new Widget(false);
    Widget* holder = new Widget(false);
    holder->MoveTo(0, 0);
    holder->AddChild(new KW_View(0));
    pane.AddView(leaf);
    pane.AddView(holder);
    leaf->Enable(false);
    holder->Enable(false);
    EXPECT_EQ(leaf->draws, 1);
    EXPECT_EQ(holder->draws, 0);
}

// --- Tool bars --------------------------------------------------------------------

struct BarPictures {
    // 3 x 2 cells of 16 x 16; the red channel names the picture.
    SolidPicture normal{48, 32, 10, 0, 0};
    SolidPicture pressed{48, 32, 20, 0, 0};
    SolidPicture disabled{48, 32, 30, 0, 0};
    SolidPicture highlighted{48, 32, 40, 0, 0};
};

enum {
    kPush = 101,
    kRadioA = 102,
    kRadioB = 103,
    kToggle = 104,
    kSecondPush = 105
};

struct BarPane {
    BarPictures pictures;
    KW_Layer pane{0};
    KW_ToolBar* bar;
    CountingHandler posted;

    BarPane()
    {
        bar = new KW_ToolBar(pictures.normal.Info(), pictures.pressed.Info(), pictures.disabled.Info(),
                             pictures.highlighted.Info(), 0);
        bar->SetGrid(3, 2);
        bar->SetButton(0, 0, kPush, "Push", TOOL_PUSH);
        bar->SetButton(1, 0, kRadioA, "Radio A", TOOL_RADIO);
        bar->SetButton(2, 0, kRadioB, "", TOOL_RADIO);
        bar->SetButton(0, 1, kToggle, "Toggle", TOOL_TOGGLE);
        bar->SetButton(1, 1, kSecondPush, "", TOOL_PUSH);
        // cell 5 (2, 1) stays empty
        bar->SetMessageTarget(&posted);
        pane.ResizeTo(48, 32);
        pane.AddView(bar);
        pane.Draw();
    }
    void Click(KW_Point at) { Click(at, at); }
    void Click(KW_Point down, KW_Point up)
    {
        PaneDown(&pane, down.x, down.y);
        PaneMove(&pane, up.x, up.y);
        PaneUp(&pane, up.x, up.y);
    }
    int Shown(int cell) { return pane.Image()->PixelAddress((cell % 3) * 16 + 8, (cell / 3) * 16 + 8)[0]; }
};

TEST(ToolBar, CellsAndTheirRectangles)
{
    BarPictures p;
    KW_ToolBar bar(p.normal.Info(), p.pressed.Info(), p.disabled.Info(), nullptr, 0);
    EXPECT_EQ(Str(bar.Size()), Str(KW_Point(48, 32)));
    EXPECT_EQ(Str(bar.PreferredSize()), Str(KW_Point(48, 32)));
    bar.SetGrid(3, 2);
    EXPECT_EQ(Str(bar.CellSize()), Str(KW_Point(16, 16)));
    EXPECT_EQ(Str(bar.CellRect(4)), Str(KW_Rect(16, 16, 31, 31)));
    bar.SetButton(1, 1, 7, "", TOOL_PUSH);
    EXPECT_EQ(bar.ButtonAt(KW_Point(20, 20)), 4);
    EXPECT_EQ(bar.ButtonAt(KW_Point(5, 5)), -1);   // no message there
    EXPECT_EQ(bar.ButtonAt(KW_Point(20, 40)), -1); // outside the bar
    bar.SetButton(2, 10, 9, "", TOOL_PUSH);        // index 32: ignored
    EXPECT_FALSE(bar.HasButton(9));

    // A picture a little wider than the grid gives cells the odd pixel.
    SolidPicture wide(50, 16, 0, 0, 0);
    KW_ToolBar odd(wide.Info(), nullptr, nullptr, nullptr, 0);
    odd.SetGrid(3, 1);
    EXPECT_EQ(Str(odd.CellRect(0)), Str(KW_Rect(0, 0, 16, 15)));
    EXPECT_EQ(Str(odd.CellRect(2)), Str(KW_Rect(32, 0, 48, 15)));

    // Grids without cells or with more than 32 are refused.
    for (KW_Point grid : {KW_Point(0, 2), KW_Point(3, 0), KW_Point(11, 3)}) {
        odd.SetGrid(grid.x, grid.y);
        EXPECT_EQ(odd.Columns() * odd.Rows(), 0);
    }
    odd.SetGrid(8, 4);
    EXPECT_EQ(odd.Columns(), 8);
}

TEST(ToolBar, PushRadioAndToggleCells)
{
    BarPane b;
    const KW_Point push(8, 8), radioA(24, 8), radioB(40, 8), toggle(8, 24), empty(40, 24);

    b.Click(push);
    b.Click(empty); // message 0: never reacts
    EXPECT_EQ(b.bar->PressedCell(), -1);
    b.Click(radioA);
    b.Click(radioA); // already selected: nothing
    b.Click(toggle);
    b.Click(radioB);
    EXPECT_EQ(b.posted.codes, (std::vector<int>{kPush, kRadioA, kToggle, kRadioB}));
    EXPECT_FALSE(b.bar->IsSelected(kRadioA));
    EXPECT_TRUE(b.bar->IsSelected(kRadioB));
    EXPECT_TRUE(b.bar->IsSelected(kToggle));
    EXPECT_EQ(b.Shown(2), 20); // a selected radio cell shows pressed
    EXPECT_EQ(b.Shown(1), 10);
    EXPECT_EQ(b.Shown(3), 20); // so does a toggle that is on

    // Pressing, leaving the cell and releasing elsewhere posts nothing and
    // shows the cell unpressed while the pointer is away; coming back first
    // posts.
    b.posted.codes.clear();
    PaneDown(&b.pane, push.x, push.y);
    EXPECT_EQ(b.Shown(0), 20);
    PaneMove(&b.pane, 24, 24);
    EXPECT_EQ(b.Shown(0), 10);
    PaneUp(&b.pane, 24, 24);
    EXPECT_TRUE(b.posted.codes.empty());
    b.Click(push, KW_Point(30, 30));
    EXPECT_TRUE(b.posted.codes.empty());
    PaneDown(&b.pane, push.x, push.y);
    PaneMove(&b.pane, 30, 30);
    PaneMove(&b.pane, 9, 9);
    PaneUp(&b.pane, 9, 9);
    EXPECT_EQ(b.posted.codes, std::vector<int>{kPush});

    // Disabled cells never react and show the disabled picture.
    b.posted.codes.clear();
    b.bar->SetEnabled(kPush, false);
    EXPECT_EQ(b.Shown(0), 30);
    EXPECT_FALSE(b.bar->IsButtonEnabled(kPush));
    b.Click(push);
    EXPECT_TRUE(b.posted.codes.empty());
    // A disabled bar ignores every press.
    b.bar->Enable(false);
    b.Click(toggle);
    EXPECT_TRUE(b.posted.codes.empty());
}

TEST(ToolBar, ActOnPress)
{
    BarPane b;
    b.bar->SetActOnPress(true);
    PaneDown(&b.pane, 8, 24); // the toggle flips and posts on the press
    EXPECT_EQ(b.posted.codes, std::vector<int>{kToggle});
    EXPECT_TRUE(b.bar->IsSelected(kToggle));
    PaneMove(&b.pane, 40, 24);
    PaneUp(&b.pane, 40, 24); // the release elsewhere changes nothing
    EXPECT_EQ(b.posted.codes, std::vector<int>{kToggle});
    EXPECT_TRUE(b.bar->IsSelected(kToggle));

    PaneDown(&b.pane, 24, 8);
    PaneUp(&b.pane, 24, 8);
    PaneDown(&b.pane, 8, 8); // push: shows pressed for a moment, then posts
    PaneUp(&b.pane, 8, 8);
    EXPECT_EQ(b.posted.codes, (std::vector<int>{kToggle, kRadioA, kPush}));
    EXPECT_EQ(b.Shown(0), 10);
}

TEST(ToolBar, StatesSetByTheProgramPostNothing)
{
    BarPane b;
    b.bar->SelectRadio(kRadioB);
    EXPECT_TRUE(b.bar->IsSelected(kRadioB));
    b.bar->SetSelected(kToggle, true);
    EXPECT_TRUE(b.posted.codes.empty());
    EXPECT_TRUE(b.bar->IsSelectionEnabled());
    EXPECT_TRUE(b.bar->HasButton(kSecondPush));
    EXPECT_FALSE(b.bar->HasButton(999));
    EXPECT_FALSE(b.bar->HasButton(0));
    EXPECT_FALSE(b.bar->IsButtonEnabled(999));

    // The first enabled radio cell is selected, and that one posts.
    b.bar->SetEnabled(kRadioA, false);
    EXPECT_TRUE(b.bar->SelectFirstEnabled());
    EXPECT_EQ(b.posted.codes, std::vector<int>{kRadioB});
    b.bar->DisableAll();
    EXPECT_FALSE(b.bar->IsSelectionEnabled());
    EXPECT_FALSE(b.bar->SelectFirstEnabled());
    EXPECT_EQ(b.Shown(4), 30);
}

// --- Static text, static pictures, short buttons -------------------------------

TEST(StaticWidgets, AStaticTextIsItsTextsWidthPlusFourWhateverItsAlignment)
{
    EnsureInterfaceFonts();
    const int w = KW_RegularFont()->StringWidth("Frames per second");
    for (int align : {TEXT_LEFT, TEXT_RIGHT, TEXT_CENTER}) {
        KW_StaticText text("Frames per second", align, FOLLOW_LEFT | FOLLOW_TOP);
        EXPECT_EQ(Str(text.PreferredSize()), Str(KW_Point(w + 4, KW_BaseWidget::StandardHeight())));
        EXPECT_EQ(text.TextAlignment(), align);
        EXPECT_FALSE(text.IsBuffered());
    }

    // Drawn in "Text", also when disabled, placed by the alignment.
    for (int align : {TEXT_LEFT, TEXT_RIGHT}) {
        KW_Layer pane(0);
        pane.ResizeTo(200, 30);
        pane.Image()->Fill(gColors.BackCol);
        KW_StaticText* text = new KW_StaticText("III", align, 0);
        text->ResizeTo(200, text->Size().y);
        pane.AddView(text);
        text->Enable(false);
        pane.Draw();
        int first = -1, last = -1;
        for (int x = 0; x < 200; x++) {
            for (int y = 0; y < text->Size().y; y++) {
                // Text ink: well towards "Text" from the background.
                if (Px(pane, x, y).x < (gColors.BackCol.r + gColors.Text.r) / 2 + 40) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
        }
        ASSERT_GE(first, 0) << "align " << align;
        if (align == TEXT_LEFT)
            EXPECT_LT(last, 40);
        else
            EXPECT_GT(first, 160);
    }
}

TEST(StaticWidgets, StaticPictures)
{
    // A missing file: 1 x 1 and nothing drawn.
    KW_Layer pane(0);
    pane.ResizeTo(40, 40);
    KW_StaticPicture* missing = new KW_StaticPicture("no/such/picture.png", "", 0);
    EXPECT_EQ(Str(missing->Size()), Str(KW_Point(1, 1)));
    EXPECT_EQ(missing->Picture(), nullptr);
    pane.AddView(missing);
    pane.Image()->Fill(MakeColor(1, 2, 3, 255));
    pane.Draw();
    EXPECT_EQ(Px(pane, 0, 0).x, 1);

    // A given picture is alpha-blended at the view's top-left.
    SolidPicture half(10, 6, 201, 0, 0, 128);
    KW_StaticPicture* shown = new KW_StaticPicture(half.Info(), "Tip", 0);
    shown->MoveTo(5, 5);
    EXPECT_EQ(Str(shown->Size()), Str(KW_Point(10, 6)));
    EXPECT_EQ(shown->ToolTip().Delay(), 0.0f);
    pane.AddView(shown);
    pane.Draw();
    const int red = Px(pane, 7, 7).x;
    EXPECT_GT(red, 90);
    EXPECT_LT(red, 110);
    EXPECT_EQ(Px(pane, 4, 7).x, 1);
    EXPECT_EQ(Px(pane, 15, 7).x, 1);
    // Without a window no tool tip shows.
    PaneMove(&pane, 7, 7);
    EXPECT_FALSE(shown->ToolTip().IsVisible());
}

TEST(StaticWidgets, ShortButtons)
{
    EnsureInterfaceFonts();
    const int h = KW_BaseWidget::StandardHeight();
    const int label = KW_BoldFont()->StringWidth("Go");
    EXPECT_EQ(Str(KW_ShortButton("Go", 1, 0, 0).Size()), Str(KW_Point(label + h, h)));
    EXPECT_EQ(KW_ShortButton("Go", 1, 100, 0).Size().x, 100);
    EXPECT_EQ(KW_ShortButton("Go", 1, 5, 0).Size().x, label + h);
    EXPECT_EQ(KW_ShortButton("Go", 1, 0, 0).Font(), KW_BoldFont());

    KW_Layer pane(0);
    pane.ResizeTo(100, 40);
    KW_ShortButton* button = new KW_ShortButton("Go", 77, 60, 0);
    CountingHandler posted;
    button->SetMessageTarget(&posted);
    pane.AddView(button);
    pane.Draw();
    const int idle = Px(pane, 5, 3).y;

    PaneDown(&pane, 30, 9);
    EXPECT_TRUE(button->IsPressedInside());
    EXPECT_LT(Px(pane, 5, 3).y, idle); // the gradient turns round while pressed
    PaneMove(&pane, 80, 30);
    EXPECT_FALSE(button->IsPressedInside());
    EXPECT_EQ(Px(pane, 5, 3).y, idle);
    PaneUp(&pane, 80, 30); // released outside: nothing
    EXPECT_TRUE(posted.codes.empty());

    PaneDown(&pane, 30, 9);
    PaneMove(&pane, 80, 30);
    PaneMove(&pane, 31, 10); // back over it before the release
    PaneUp(&pane, 31, 10);
    EXPECT_EQ(posted.codes, std::vector<int>{77});

    button->SetLabel("Stop");
    EXPECT_STREQ(button->Label(), "Stop");
    EXPECT_EQ(button->Size().x, 60);
    button->Enable(false);
    PaneDown(&pane, 30, 9);
    PaneUp(&pane, 30, 9);
    EXPECT_EQ(posted.codes.size(), 1u);
    EXPECT_FALSE(button->IsPressedInside());
}

} // namespace
