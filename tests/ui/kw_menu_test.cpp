// Menus and the menu bar: the column layout, the item operations, Ctrl
// shortcuts, and choosing from the bar and from pop-up buttons in a shown
// window (events dispatched through the window; the open timer runs on a
// manual clock and the blink does not pause).
#include <string>
#include <vector>

#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/kw_menu.h"
#include "ui/kw_menubar.h"
#include "ui/kw_dialog.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_popupmenu.h"

using namespace kwtest;

namespace {

class Recorder : public KW_Handler {
public:
    void PostMessage(int32_t what) override { posted.push_back(what); }
    std::vector<int32_t> posted;
};

// A pane that records the messages that reach it.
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

TEST(MenuLayout, ColumnsFitTheWindow)
{
    const struct {
        int items, lineHeight, widest, windowHeight;
        int perColumn, columns, width, height;
    } cases[] = {
        {30, 16, 100, 400, 24, 2, 280, 388}, // 24 x 16 = 384 <= 392
        {24, 16, 100, 400, 24, 1, 140, 388},
        {25, 16, 10, 400, 24, 2, 100, 388},
        {3, 16, 8, 400, 3, 1, 48, 52},
        {5, 16, 8, 23, 1, 5, 240, 20}, // lower than one item + 8: one per column
        {5, 16, 8, 0, 1, 5, 240, 20},
        {0, 16, 8, 400, 0, 1, 48, 4},
    };
    for (const auto& c : cases) {
        const KW_MenuLayout l = KW_ComputeMenuLayout(c.items, c.lineHeight, c.widest, c.windowHeight);
        EXPECT_EQ(c.perColumn, l.itemsPerColumn) << c.items << " in " << c.windowHeight;
        EXPECT_EQ(c.columns, l.columnCount) << c.items << " in " << c.windowHeight;
        EXPECT_EQ(c.width, l.paneSize.x) << c.items << " in " << c.windowHeight;
        EXPECT_EQ(c.height, l.paneSize.y) << c.items << " in " << c.windowHeight;
    }
}

TEST(MenuItems, OrderStatesAndLookups)
{
    EnsureInterfaceFonts();
    KW_Menu menu("Fruit");
    menu.AddItem("Apple", 0, 1);
    menu.AddItem("Cherry", 0, 3);
    menu.AddItemAlphabetically("Banana", 0, 2);
    menu.AddItemAlphabetically("Banana", 'B', 4);
    ASSERT_EQ(4, menu.CountItems());
    EXPECT_STREQ("Banana", menu.ItemLabelAt(1));
    EXPECT_EQ(2, menu.ItemMessage(1));
    EXPECT_EQ(4, menu.ItemMessage(2)); // equal labels: after the existing one
    EXPECT_STREQ("Cherry", menu.ItemLabelAt(3));

    EXPECT_STREQ("", menu.FirstCheckedLabel());
    EXPECT_EQ(-1, menu.FirstChecked());
    EXPECT_EQ(-1, menu.FirstCheckedMsg());

    auto* sub = new KW_Menu("More");
    auto* deeper = new KW_Menu("Deeper");
    menu.AddSubmenu("More", sub);
    sub->AddItem("Sub cherry", 0, 3);
    sub->AddSubmenu("Deeper", deeper);
    deeper->AddItem("Deep cherry", 0, 3);
    EXPECT_EQ(&menu, sub->Parent());
    EXPECT_EQ(sub, menu.FindSubmenu("More"));
    EXPECT_EQ(nullptr, menu.FindSubmenu("Apple"));
    EXPECT_EQ(nullptr, menu.FindSubmenu("None"));

    menu.SetChecked(3, true);
    EXPECT_TRUE(menu.IsChecked(3));
    EXPECT_TRUE(deeper->IsChecked(3));
    EXPECT_STREQ("Cherry", menu.FirstCheckedLabel());
    menu.UncheckAll();
    EXPECT_FALSE(menu.IsChecked(3));
    EXPECT_TRUE(sub->IsChecked(3)); // submenus keep theirs
    menu.SetEnabled(3, false);
    EXPECT_FALSE(deeper->IsEnabled(3));
    menu.SetCheckedLabel("Deep cherry", false);
    EXPECT_FALSE(deeper->IsChecked(3));
    EXPECT_FALSE(menu.IsEnabled(99));
    EXPECT_STREQ("", menu.ItemLabel(99));
    EXPECT_STREQ("Apple", menu.ItemLabel(1));

    menu.RemoveAllItems(); // deletes the submenus
    EXPECT_EQ(0, menu.CountItems());
}

TEST(MenuItems, ShortcutsFireEveryEnabledMatch)
{
    EnsureInterfaceFonts();
    Recorder owner;
    KW_Menu menu("File");
    menu.SetOwner(&owner);
    menu.AddItem("New", 'N', 10);
    menu.AddItem("New window", 'N', 11);
    menu.AddItem("New disabled", 'N', 12);
    menu.AddItem("lower", 'n', 13);
    menu.SetEnabled(12, false);
    menu.HandleShortcut('n');
    EXPECT_EQ((std::vector<int32_t>{10, 11}), owner.posted);
    owner.posted.clear();
    menu.HandleShortcut('x');
    menu.HandleShortcut(KEY_LEFT);
    EXPECT_TRUE(owner.posted.empty());
}

TEST(MenuBar, HoldsTwelveMenus)
{
    EnsureInterfaceFonts();
    KW_MenuBar bar;
    for (int i = 0; i < KW_MenuBar::kMaxMenus; ++i)
        EXPECT_TRUE(bar.AddMenu(new KW_Menu("M")));
    KW_Menu extra("Extra");
    EXPECT_FALSE(bar.AddMenu(&extra)); // refused: the caller keeps it
    EXPECT_EQ(12, bar.CountMenus());
    EXPECT_EQ(nullptr, bar.Menu(12));
    EXPECT_EQ(nullptr, bar.Menu(-1));
    // Title rectangles follow each other.
    EXPECT_EQ(bar.TitleRect(0).right + 1, bar.TitleRect(1).left);
    EXPECT_EQ(1, bar.MenuAt(KW_Point(bar.TitleRect(1).left, 2)));
}

// A window with a pane, a menu bar of two menus and a pop-up button.
struct MenuWindow {
    DisplayLock displayLock;
    KW_Wnd* wnd = nullptr;
    RecordingPane* pane = nullptr;
    KW_MenuBar* bar = nullptr;
    KW_Menu* file = nullptr;
    KW_Menu* edit = nullptr;
    KW_Menu* sub = nullptr;
    KW_Menu* other = nullptr;
    ManualClock clock;
    bool ready = false;

    MenuWindow(int width, int height)
    {
        EnsureInterfaceFonts();
        wnd = new KW_Wnd("menus", KW_Rect(0, 0, width - 1, height - 1), false, WINDOW_PLAIN, nullptr);
        pane = new RecordingPane();
        wnd->AddLayer(pane);
        pane->ResizeTo(width, height);
        bar = new KW_MenuBar();
        file = new KW_Menu("File");
        edit = new KW_Menu("Edit");
        bar->AddMenu(file);
        bar->AddMenu(edit);
        file->AddItem("Open", 'O', 100);
        file->AddItem("", 0, 0);
        file->AddItem("Save", 'S', 101);
        sub = new KW_Menu("Recent");
        file->AddSubmenu("Recent", sub);
        sub->AddItem("One", 0, 110);
        other = new KW_Menu("Export");
        file->AddSubmenu("Export", other);
        other->AddItem("Movie", 0, 120);
        edit->AddItem("Undo", 'Z', 200);
        for (KW_Menu* m : {file, edit, sub, other}) {
            m->SetClock(&clock);
            m->SetBlinkMs(0);
        }
        pane->SetMenuBar(bar);
        wnd->MoveTo(60, 420);
        wnd->Show();
        ready = WaitMapped(wnd, width, height);
        Pump(20);
    }
    ~MenuWindow()
    {
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
        Pump(10);
    }
    KW_Point TitleCenter(int i) const
    {
        const KW_Rect r = bar->TitleRect(i);
        return KW_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The centre of item i of the menu, in window coordinates.
    KW_Point ItemCenter(KW_Menu* menu, int i) const
    {
        const KW_Rect r = menu->ItemRect(i);
        return menu->LayerToWindow(KW_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    void Down(KW_Point p)
    {
        KW_Message m;
        wnd->DispatchMouseDown(p, MOUSE_LEFT, 0, &m);
    }
    void Move(KW_Point p)
    {
        KW_Message m;
        wnd->DispatchMouseMoved(p, 0, &m);
    }
    void Up(KW_Point p)
    {
        KW_Message m;
        wnd->DispatchMouseUp(p, MOUSE_LEFT, 0, &m);
    }
};

TEST(MenuBarOnScreen, PressDragReleaseChoosesTheItem)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    w.Down(w.TitleCenter(0));
    ASSERT_NE(nullptr, w.file->Window());
    EXPECT_TRUE(w.bar->IsTracking());
    EXPECT_EQ(0, w.bar->OpenMenu());
    // The menu opens under its title, in the bold font.
    const KW_Rect title = w.bar->TitleRect(0);
    EXPECT_EQ(title.left, w.file->Frame().left);
    EXPECT_EQ(title.bottom, w.file->Frame().top);

    const KW_Point save = w.ItemCenter(w.file, 2);
    w.Move(save);
    EXPECT_EQ(2, w.file->HighlightedItem());
    w.Up(save);
    EXPECT_EQ(nullptr, w.file->Window());
    EXPECT_FALSE(w.bar->IsTracking());
    EXPECT_EQ(-1, w.bar->OpenMenu());
    EXPECT_EQ((std::vector<int32_t>{101}), w.pane->got);
}

TEST(MenuBarOnScreen, AClickLeavesTheMenuOpenAndALateReleaseOutsideClosesIt)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    w.Down(w.TitleCenter(0));
    w.clock.Advance(0.1);
    w.Up(w.TitleCenter(0));
    EXPECT_NE(nullptr, w.file->Window());
    // Sliding onto the next title switches menus while tracking.
    w.Move(w.TitleCenter(1));
    EXPECT_EQ(nullptr, w.file->Window());
    EXPECT_NE(nullptr, w.edit->Window());
    // Separators are not items.
    EXPECT_EQ(-1, w.file->ItemAt(w.file->ItemRect(1).TopLeft()));
    // A release over no item long after the opening closes the menu.
    w.clock.Advance(1.0);
    const KW_Point below = w.edit->LayerToWindow(KW_Point(2, w.edit->Size().y + 40));
    w.Up(below);
    EXPECT_EQ(nullptr, w.edit->Window());
    EXPECT_FALSE(w.bar->IsTracking());
    EXPECT_TRUE(w.pane->got.empty());
}

TEST(MenuBarOnScreen, SubmenusOpenAtTheItemAndChooseFromTheInnermost)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    w.Down(w.TitleCenter(0));
    w.Move(w.ItemCenter(w.file, 3));
    ASSERT_NE(nullptr, w.sub->Window());
    const KW_Rect r = w.file->ItemRect(3);
    EXPECT_EQ(w.file->LayerToWindow(KW_Point(r.right, r.top)), w.sub->Frame().TopLeft());
    // Off the items the submenu stays; onto another item it closes.
    w.Move(w.file->LayerToWindow(KW_Point(-30, -30)));
    EXPECT_NE(nullptr, w.sub->Window());
    w.Move(w.ItemCenter(w.file, 0));
    EXPECT_EQ(nullptr, w.sub->Window());
    w.Move(w.ItemCenter(w.file, 3));
    ASSERT_NE(nullptr, w.sub->Window());
    const KW_Point one = w.ItemCenter(w.sub, 0);
    w.Move(one);
    w.Up(one);
    EXPECT_EQ(nullptr, w.sub->Window());
    EXPECT_EQ(nullptr, w.file->Window());
    EXPECT_FALSE(w.bar->IsTracking());
    EXPECT_EQ((std::vector<int32_t>{110}), w.pane->got);
}

// A press outside an open menu while the bar tracks it: on another title
// it opens that menu with the bar tracking it, also with a submenu open; on
// the same title the menu opens again.
TEST(MenuBarOnScreen, APressOnATitleWhileAMenuIsOpenOpensThatMenu)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    const struct {
        bool withSubmenu;
        int title;
        KW_Menu* opened;
    } cases[] = {{false, 1, w.edit}, {true, 1, w.edit}, {false, 0, w.file}, {true, 0, w.file}};
    for (const auto& c : cases) {
        w.clock.Advance(1.0);
        w.Down(w.TitleCenter(0));
        w.Up(w.TitleCenter(0));
        ASSERT_NE(nullptr, w.file->Window());
        if (c.withSubmenu) {
            w.Move(w.ItemCenter(w.file, 3));
            ASSERT_NE(nullptr, w.sub->Window());
        }
        w.clock.Advance(1.0);
        w.Down(w.TitleCenter(c.title));
        EXPECT_NE(nullptr, c.opened->Window()) << c.title << c.withSubmenu;
        EXPECT_EQ(nullptr, w.sub->Window()) << c.title << c.withSubmenu;
        EXPECT_TRUE(w.bar->IsTracking()) << c.title << c.withSubmenu;
        EXPECT_EQ(c.title, w.bar->OpenMenu()) << c.title << c.withSubmenu;
        if (c.title != 0) {
            EXPECT_EQ(nullptr, w.file->Window());
        }
        w.Up(w.TitleCenter(c.title));
        // A late release outside the items closes it, and the bar with it.
        w.clock.Advance(1.0);
        w.Up(KW_Point(300, 220));
        EXPECT_EQ(nullptr, c.opened->Window());
        EXPECT_FALSE(w.bar->IsTracking());
    }
    EXPECT_TRUE(w.pane->got.empty());
}

TEST(MenuBarOnScreen, CtrlShortcutsReachThePane)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    w.pane->KeyDown('s', MOD_CONTROL);
    w.pane->KeyDown('z', MOD_CONTROL);
    w.pane->KeyDown('o', 0); // without Ctrl the bar never sees it
    EXPECT_EQ((std::vector<int32_t>{101, 200}), w.pane->got);
}

TEST(MenuOnScreen, ManyItemsInALowWindowStayInside)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(300, 12); // lower than one item plus 8 pixels
    ASSERT_TRUE(w.ready);
    KW_Menu menu("Many");
    for (int i = 0; i < 30; ++i)
        menu.AddItem("Item", 0, i);
    menu.PopUp(w.wnd, KW_Point(250, 5));
    ASSERT_NE(nullptr, menu.Window());
    EXPECT_EQ(1, menu.Layout().itemsPerColumn);
    EXPECT_EQ(30, menu.Layout().columnCount);
    EXPECT_LE(menu.Frame().right, w.wnd->Bounds().right);
    menu.Close();
    EXPECT_EQ(nullptr, menu.Window());
}

TEST(PopupMenuOnScreen, RadioModeChecksTheChosenItemAndPassesItsMessageUp)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    const bool radios[] = {true, false};
    for (bool radio : radios) {
        w.pane->got.clear();
        auto* button = new KW_PopupMenu(120, radio, 3);
        auto* menu = new KW_Menu("Size");
        menu->AddItem("Small", 0, 1);
        menu->AddItem("Large", 0, 2);
        menu->SetChecked(1, true);
        menu->SetClock(&w.clock);
        menu->SetBlinkMs(0);
        button->SetMenu(menu);
        button->MoveTo(20, 100);
        w.pane->AddView(button);
        w.Down(KW_Point(30, 105));
        ASSERT_TRUE(button->IsOpen());
        ASSERT_NE(nullptr, menu->Window());
        const KW_Point large = w.ItemCenter(menu, 1);
        w.Move(large);
        w.Up(large);
        EXPECT_FALSE(button->IsOpen());
        EXPECT_EQ(nullptr, menu->Window());
        EXPECT_EQ((std::vector<int32_t>{2}), w.pane->got);
        if (radio) {
            EXPECT_FALSE(menu->IsChecked(1));
            EXPECT_STREQ("Large", menu->FirstCheckedLabel());
        } else {
            EXPECT_TRUE(menu->IsChecked(1));
        }
        w.pane->RemoveView(button);
        delete button;
    }
}

// A click on an item that has a submenu shows the submenu and leaves the
// menus open; the submenu's item is then chosen. A click on an item of the
// open submenu's parent that has none still chooses it.
TEST(MenuBarOnScreen, AClickOnASubmenusItemKeepsTheMenusOpen)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    w.Down(w.TitleCenter(0));
    w.Up(w.TitleCenter(0));
    const KW_Point recent = w.ItemCenter(w.file, 3);
    for (bool hoveredFirst : {true, false}) {
        w.clock.Advance(1.0);
        if (hoveredFirst) {
            w.Move(recent);
            ASSERT_NE(nullptr, w.sub->Window());
        }
        w.Down(recent);
        w.clock.Advance(1.0);
        w.Up(recent);
        EXPECT_NE(nullptr, w.file->Window()) << hoveredFirst;
        EXPECT_NE(nullptr, w.sub->Window()) << hoveredFirst;
        EXPECT_EQ(w.file->OpenSubmenu(), w.sub) << hoveredFirst;
        EXPECT_TRUE(w.bar->IsTracking()) << hoveredFirst;
        EXPECT_TRUE(w.pane->got.empty()) << hoveredFirst;
        // Off the items: the next round starts with the submenu unhovered.
        if (hoveredFirst) {
            w.Move(w.ItemCenter(w.file, 0));
            ASSERT_EQ(nullptr, w.sub->Window());
        }
    }
    // A click straight on the next submenu's item (no motion before it)
    // swaps the submenus.
    w.Down(w.ItemCenter(w.file, 4));
    w.Up(w.ItemCenter(w.file, 4));
    EXPECT_EQ(nullptr, w.sub->Window());
    EXPECT_NE(nullptr, w.other->Window());
    EXPECT_NE(nullptr, w.file->Window());
    w.Down(recent);
    w.Up(recent);
    ASSERT_NE(nullptr, w.sub->Window());
    EXPECT_EQ(nullptr, w.other->Window());
    const KW_Point one = w.ItemCenter(w.sub, 0);
    w.Move(one);
    w.Down(one);
    w.Up(one);
    EXPECT_EQ(nullptr, w.sub->Window());
    EXPECT_EQ(nullptr, w.file->Window());
    EXPECT_FALSE(w.bar->IsTracking());
    EXPECT_EQ((std::vector<int32_t>{110}), w.pane->got);
}

// A pop-up button near the window's bottom: its menu opens over it, so the
// press lies on an item. The click (press and release there, however slow)
// only opens the list; a second click on an item, or a press on the button
// dragged onto another item and released there, chooses.
TEST(PopupMenuOnScreen, AClickOpensTheListOverTheButtonAndLeavesItOpen)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    auto* button = new KW_PopupMenu(120, true, 3);
    auto* menu = new KW_Menu("Format");
    menu->AddItem("JPEG", 0, 1);
    menu->AddItem("PNG", 0, 2);
    menu->AddItem("Targa", 0, 3);
    menu->SetChecked(1, true);
    menu->SetClock(&w.clock);
    menu->SetBlinkMs(0);
    button->SetMenu(menu);
    button->MoveTo(20, 240 - button->Size().y - 4);
    w.pane->AddView(button);
    const KW_Point press = button->Frame().TopLeft() + KW_Point(40, button->Size().y / 2);

    struct Case {
        bool dragToOther; // else a click, then a second click on PNG
        double holdSeconds;
    };
    const Case cases[] = {{false, 0.1}, {false, 1.0}, {true, 1.0}};
    for (const Case& c : cases) {
        w.pane->got.clear();
        w.Down(press);
        ASSERT_NE(nullptr, menu->Window());
        const int pressed = menu->ItemAt(menu->WindowToLayer(press));
        ASSERT_GE(pressed, 0) << "the menu does not lie over the press";
        const int other = pressed == 1 ? 0 : 1;
        w.Move(press);
        w.clock.Advance(c.holdSeconds);
        if (c.dragToOther) {
            const KW_Point to = w.ItemCenter(menu, other);
            w.Move(to);
            w.Up(to);
            EXPECT_EQ(nullptr, menu->Window()) << c.holdSeconds;
            EXPECT_EQ((std::vector<int32_t>{menu->ItemMessage(other)}), w.pane->got);
            continue;
        }
        w.Up(press);
        EXPECT_NE(nullptr, menu->Window()) << c.holdSeconds;
        EXPECT_TRUE(button->IsOpen()) << c.holdSeconds;
        EXPECT_TRUE(w.pane->got.empty()) << c.holdSeconds;
        EXPECT_STREQ("JPEG", menu->FirstCheckedLabel());
        const KW_Point png = w.ItemCenter(menu, 1);
        w.Move(png);
        w.Down(png);
        w.Up(png);
        EXPECT_EQ(nullptr, menu->Window()) << c.holdSeconds;
        EXPECT_FALSE(button->IsOpen()) << c.holdSeconds;
        EXPECT_EQ((std::vector<int32_t>{2}), w.pane->got);
        EXPECT_STREQ("PNG", menu->FirstCheckedLabel());
        menu->SetChecked(2, false);
        menu->SetChecked(1, true);
    }
    w.pane->RemoveView(button);
    delete button;
}

// A window with a recording pane under the real pointer: presses come
// through the X server (xdotool).
struct RealClickWindow {
    DisplayLock displayLock;
    KW_Wnd* wnd = nullptr;
    RecordingLayer* pane = nullptr;
    bool ready = false;

    RealClickWindow()
    {
        EnsureInterfaceFonts();
        wnd = new KW_Wnd("clicks", KW_Rect(0, 0, 299, 199), false, WINDOW_PLAIN, nullptr);
        pane = new RecordingLayer();
        pane->recordMoves = false;
        wnd->AddLayer(pane);
        pane->ResizeTo(300, 200);
        wnd->MoveTo(520, 380);
        wnd->Show();
        ready = WaitMapped(wnd, 300, 200);
        gdk_window_raise(GTK_WIDGET(wnd->GtkWindow())->window);
        Pump(20);
        pane->events.clear();
    }
    ~RealClickWindow()
    {
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
        Pump(10);
    }
    // A press and release at the window point; true once the pane has seen
    // the release.
    bool Click(KW_Point p)
    {
        const size_t ups = pane->Of("up").size();
        const KW_Point o = ScreenOrigin(wnd);
        // A synchronous move waits for the pointer to move: start elsewhere.
        return RunWithLoop({"xdotool", "mousemove", "0", "0", "mousemove", "--sync",
                            std::to_string(o.x + p.x), std::to_string(o.y + p.y), "click", "1"}) &&
               PumpUntil([&] { return pane->Of("up").size() > ups; });
    }
};

TEST(MenuOnScreen, ARealPressOutsideAnOpenMenuReachesThePaneOnceAsASingleClick)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    RealClickWindow w;
    ASSERT_TRUE(w.ready);
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "0", "0"}));
    KW_Menu menu("Tools");
    menu.AddItem("Pen", 0, 1);
    menu.AddItem("Brush", 0, 2);
    menu.PopUp(w.wnd, KW_Point(10, 10));
    ASSERT_NE(nullptr, menu.Window());

    ASSERT_TRUE(w.Click(KW_Point(250, 160)));
    Pump(50);
    EXPECT_EQ(nullptr, menu.Window());
    const auto downs = w.pane->Of("down");
    ASSERT_EQ(1u, downs.size());
    EXPECT_EQ(KW_Point(250, 160), downs[0].point);
    EXPECT_TRUE(downs[0].hasDoubleClick);
    EXPECT_FALSE(downs[0].doubleClick);
    EXPECT_EQ(1u, w.pane->Of("up").size());
}

TEST(PopupMenuOnScreen, RealPressesOnTheButtonOpenAndCloseItsMenu)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    ManualClock clock; // a release never closes the menu by its timer
    RealClickWindow w;
    ASSERT_TRUE(w.ready);
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "0", "0"}));
    auto* button = new KW_PopupMenu(120, true, 3);
    auto* menu = new KW_Menu("Size");
    menu->AddItem("Small", 0, 1);
    menu->AddItem("Large", 0, 2);
    menu->SetClock(&clock);
    button->SetMenu(menu);
    button->MoveTo(20, 20);
    w.pane->AddView(button);
    const KW_Point onButton(40, 25);

    const bool openAfter[] = {true, false, true, false};
    for (size_t i = 0; i < sizeof openAfter / sizeof openAfter[0]; i++) {
        ASSERT_TRUE(w.Click(onButton)) << "click " << i;
        Pump(30);
        EXPECT_EQ(openAfter[i], button->IsOpen()) << "click " << i;
        EXPECT_EQ(openAfter[i], menu->Window() != nullptr) << "click " << i;
    }
    // A press elsewhere closes an open menu too.
    ASSERT_TRUE(w.Click(onButton));
    ASSERT_TRUE(button->IsOpen());
    ASSERT_TRUE(w.Click(KW_Point(250, 20)));
    Pump(30);
    EXPECT_FALSE(button->IsOpen());
    EXPECT_EQ(nullptr, menu->Window());
}

// A real click on a pop-up button whose list opens over it (the button near
// the window's bottom) leaves the list open with nothing chosen; a second
// real click on an item chooses it.
TEST(PopupMenuOnScreen, ARealClickOnAButtonWhoseListCoversItChoosesNothing)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    RealClickWindow w;
    ASSERT_TRUE(w.ready);
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "0", "0"}));
    auto* button = new KW_PopupMenu(120, true, 3);
    auto* menu = new KW_Menu("Save As");
    for (const char* format : {"JPEG", "PNG", "BMP", "Targa"})
        menu->AddItem(format, 0, 1 + menu->CountItems());
    menu->SetChecked(1, true);
    menu->SetBlinkMs(0);
    button->SetMenu(menu);
    button->MoveTo(20, 200 - button->Size().y - 4);
    w.pane->AddView(button);
    const KW_Point onButton(60, button->Frame().top + button->Size().y / 2);

    // Click returns once the button's pane has seen the release.
    ASSERT_TRUE(w.Click(onButton));
    ASSERT_NE(nullptr, menu->Window());
    const int pressed = menu->ItemAt(menu->WindowToLayer(onButton));
    ASSERT_GE(pressed, 0) << "the list does not cover the button";
    EXPECT_TRUE(button->IsOpen());
    EXPECT_STREQ("JPEG", menu->FirstCheckedLabel());

    // The second click (elsewhere: the pointer must move) reaches the list.
    const int other = pressed == 1 ? 2 : 1;
    const KW_Rect r = menu->ItemRect(other);
    const KW_Point at = menu->LayerToWindow(KW_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    const KW_Point o = ScreenOrigin(w.wnd);
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "--sync", std::to_string(o.x + at.x),
                             std::to_string(o.y + at.y), "click", "1"}));
    EXPECT_TRUE(PumpUntil([&] { return menu->Window() == nullptr; }));
    EXPECT_FALSE(button->IsOpen());
    EXPECT_STREQ(menu->ItemLabelAt(other), menu->FirstCheckedLabel());
}

TEST(PopupDialogOnScreen, PostsItsMessageWhenTheDialogOpensAndWhenItCloses)
{
    if (!EnsureToolkit())
        GTEST_SKIP() << "no display";
    MenuWindow w(320, 240);
    ASSERT_TRUE(w.ready);
    auto* empty = new KW_PopupDialog("", false, 55, 0, 3);
    const int h = KW_PopupDialog::StandardHeight();
    EXPECT_EQ(h + (3 * h) / 4, empty->Size().x);
    delete empty;

    auto* button = new KW_PopupDialog("Display", false, 55, 0, 3);
    button->SetDialog(new KW_Dialog("Display", w.wnd, 3));
    button->MoveTo(20, 100);
    w.pane->AddView(button);
    w.Down(KW_Point(25, 105));
    EXPECT_TRUE(button->IsOpen());
    ASSERT_NE(nullptr, button->Dialog()->Window());
    EXPECT_EQ((std::vector<int32_t>{55}), w.pane->got);
    button->Dialog()->Close();
    EXPECT_FALSE(button->IsOpen());
    EXPECT_EQ((std::vector<int32_t>{55, 55}), w.pane->got);
    // A press on a button without a dialog only clears the open state.
    button->DetachDialog();
    w.Down(KW_Point(25, 105));
    EXPECT_FALSE(button->IsOpen());
    EXPECT_EQ(2u, w.pane->got.size());
}

// Presses on the button open and close its dialog in turn, whether the dialog
// closes on a press outside it or stays; each opening and closing posts the
// button's message once. A press elsewhere closes only the first kind.
TEST(PopupDialogOnScreen, PressesOnTheButtonOpenAndCloseItsDialog)
{
    KW_REQUIRE_DISPLAY();
    for (const bool stayOpen : {false, true}) {
        SCOPED_TRACE(stayOpen ? "stays open" : "closes outside");
        MenuWindow w(320, 240);
        ASSERT_TRUE(w.ready);
        auto* button = new KW_PopupDialog("Display", stayOpen, 55, 0, 3);
        button->SetDialog(new KW_Dialog("Display", w.wnd, 3));
        button->MoveTo(20, 100);
        w.pane->AddView(button);
        const KW_Point onButton(25, 105);

        const bool openAfter[] = {true, false, true, false};
        for (size_t i = 0; i < sizeof openAfter / sizeof openAfter[0]; i++) {
            w.Down(onButton);
            w.Up(onButton);
            EXPECT_EQ(openAfter[i], button->IsOpen()) << "press " << i;
            EXPECT_EQ(openAfter[i], button->Dialog()->Window() != nullptr) << "press " << i;
            EXPECT_EQ(i + 1, w.pane->got.size()) << "press " << i;
        }
        w.Down(onButton);
        w.Up(onButton);
        ASSERT_TRUE(button->IsOpen());
        const KW_Point elsewhere(300, 20);
        w.Down(elsewhere);
        w.Up(elsewhere);
        EXPECT_EQ(stayOpen, button->IsOpen());
        EXPECT_EQ(stayOpen, button->Dialog()->Window() != nullptr);
    }
}

} // namespace
