// Window panes: the off-screen image, routing of mouse, keys and drops to
// top-level views, capture, hover and keyboard focus, resizing and fitting.
#include <atomic>
#include <thread>

#include "tests/ui/kw_ui_test_support.h"
#include "ui/core/kw_settings_colors.h"

using namespace kwtest;

namespace {

// A view that records what reaches it.
class Probe : public KW_View {
public:
    // KW_Rect is inclusive: (10, 10, 59, 59) gives a 50x50 view placed at (10, 10).
    explicit Probe(const char* name, KW_Rect frame, bool focusable = false, int follow = 0)
        : KW_View(follow),
          fName(name),
          fFocusable(focusable)
    {
        MoveTo(frame.left, frame.top);
        ResizeTo(frame.Width(), frame.Height());
        log.clear();
    }
    std::string fName;
    bool fFocusable;
    std::vector<std::string> log;
    std::vector<KW_Point> points;
    std::vector<int> keys;
    int attached = 0;
    int exposed = 0;

    // Log and points grow together, so points[i] is where log[i] happened, in the view's own
    // coordinates.
    void Note(const std::string& what, KW_Point p)
    {
        log.push_back(what);
        points.push_back(p);
    }
    void MouseDown(KW_Point p, int, int, KW_Message*) override { Note("down", p); }
    void MouseUp(KW_Point p, int, int, KW_Message*) override { Note("up", p); }
    // PaneWindow::Move passes 1 and so logs "move+"; a plain "move" marks the pane telling a view
    // it was left, with 0.
    void MouseMoved(KW_Point p, int m, KW_Message*) override { Note(m == 0 ? "move" : "move+", p); }
    void MouseWheel(float, KW_Point p, int, KW_Message*) override { Note("wheel", p); }
    void KeyDown(int key, int) override { keys.push_back(key); }
    void FileDropped(const char* path, KW_Point p, int) override { Note(std::string("drop ") + path, p); }
    void ViewDropped(KW_View*, KW_Point p, int) override { Note("viewdrop", p); }
    void AttachedToWindow() override { attached++; }
    void Exposed() override { exposed++; }
    bool TakesFocus() override { return fFocusable; }
    // Fills its bounds with red 10, which the resize test finds as the first byte of a pixel in
    // the pane's image.
    void Draw() override
    {
        KW_Graphics* g = GetGraphics();
        if (g == nullptr)
            return;
        g->SetColor(10, 20, 30, 255);
        KW_Rect r = Bounds();
        g->FillRect(r);
    }
};

// Counts exact matches, so "move" and "move+" are told apart.
int Count(const Probe* p, const std::string& what)
{
    int n = 0;
    for (const std::string& s : p->log)
        n += s == what;
    return n;
}

// A 200x150 window with one recording pane of the same size; it is never shown, and events are
// dispatched to it directly. The destructor closes it only if a test has not already.
struct PaneWindow {
    KW_Wnd* wnd;
    RecordingLayer* pane;
    PaneWindow()
    {
        wnd = new KW_Wnd("panes", KW_Rect(0, 0, 199, 149), false, WINDOW_PLAIN, nullptr);
        pane = new RecordingLayer();
        wnd->AddLayer(pane);
        pane->ResizeTo(200, 150);
    }
    ~PaneWindow()
    {
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
    }
    void Down(int x, int y, int button = MOUSE_LEFT)
    {
        KW_Message m;
        wnd->DispatchMouseDown(KW_Point(x, y), button, 0, &m);
    }
    void Up(int x, int y, int button = MOUSE_LEFT)
    {
        KW_Message m;
        wnd->DispatchMouseUp(KW_Point(x, y), button, 0, &m);
    }
    void Move(int x, int y)
    {
        KW_Message m;
        wnd->DispatchMouseMoved(KW_Point(x, y), 1, &m);
    }
};

TEST(Pane, NewPaneAndItsGraphics)
{
    KW_REQUIRE_DISPLAY();
    // The background colour is set before the pane is built and reset right after; the pixels
    // still holding 12, 34, 56 show the image was filled when the pane was made.
    gColors.BackCol = MakeColor(12, 34, 56, 255);
    KW_Layer pane(FOLLOW_RIGHT);
    KW_ResetInterfaceColors();
    EXPECT_EQ(pane.Frame().Width(), 32);
    EXPECT_EQ(pane.Frame().Height(), 32);
    EXPECT_EQ(pane.FollowFlags(), FOLLOW_RIGHT);
    ASSERT_EQ(pane.Image()->Width(), 32);
    ASSERT_EQ(pane.Image()->Depth(), 32);
    for (KW_Point p : {KW_Point(0, 0), KW_Point(31, 31), KW_Point(17, 3)}) {
        const uint8_t* px = pane.Image()->PixelAddress(p.x, p.y);
        EXPECT_EQ(px[0], 12);
        EXPECT_EQ(px[1], 34);
        EXPECT_EQ(px[2], 56);
    }
    EXPECT_EQ(pane.Window(), nullptr);
    // Without a window the pane cannot be locked, gives no device context, and drops posted
    // messages.
    EXPECT_FALSE(pane.Lock(0));
    EXPECT_EQ(pane.NewDC(), nullptr);
    pane.PostMessage(5); // dropped without window

    KW_Graphics* g = pane.GetGraphics();
    ASSERT_NE(g, nullptr);
    g->SetPan(5, 5);
    g->SetZoom(3);
    // Each GetGraphics call resets pan and zoom, so the settings of one caller do not carry over
    // to the next.
    g = pane.GetGraphics();
    EXPECT_EQ(g->Zoom(), 1.0f);
    EXPECT_EQ(g->Pan().x, 0.0f);
    EXPECT_EQ(g->Width(), 32);

    // A size that cannot be had leaves the image empty.
    pane.ResizeTo(0, 10);
    EXPECT_FALSE(pane.Image()->IsValid());
    EXPECT_EQ(pane.GetGraphics(), nullptr);
}

TEST(Pane, ResizeToTheSameSizeDoesNothingAndAttachedAgainOtherwise)
{
    KW_REQUIRE_DISPLAY();
    PaneWindow pw;
    Probe* view = new Probe("v", KW_Rect(0, 0, 9, 9));
    pw.pane->AddView(view);
    EXPECT_EQ(view->attached, 1);
    const int draws = pw.pane->draws;
    // The same size again neither redraws nor attaches the views anew; any other size redraws once
    // and calls AttachedToWindow again.
    pw.pane->ResizeTo(200, 150);
    EXPECT_EQ(pw.pane->draws, draws);
    EXPECT_EQ(view->attached, 1);
    pw.pane->ResizeTo(180, 150);
    EXPECT_EQ(pw.pane->draws, draws + 1);
    EXPECT_EQ(view->attached, 2);
    EXPECT_GE(view->exposed, 1);
    EXPECT_EQ(pw.pane->Image()->Width(), 180);
    // The view drew into the new image.
    EXPECT_EQ(pw.pane->Image()->PixelAddress(5, 5)[0], 10);
}

TEST(Pane, OverlappingViewsShareMotionButOnlyTheFirstGetsThePress)
{
    KW_REQUIRE_DISPLAY();
    PaneWindow pw;
    Probe* first = new Probe("first", KW_Rect(10, 10, 59, 59));
    Probe* second = new Probe("second", KW_Rect(30, 30, 89, 89));
    pw.pane->AddView(first);
    pw.pane->AddView(second);

    // Motion at (40, 40) reaches both views, each in its own coordinates: (40-30, 40-30) gives
    // (10, 10) for the second.
    pw.Move(40, 40);
    EXPECT_EQ(Count(first, "move+"), 1);
    EXPECT_EQ(Count(second, "move+"), 1);
    EXPECT_EQ(second->points.back(), KW_Point(10, 10));

    // The press goes only to the view added first, at (40-10, 40-10), so (30, 30).
    pw.Down(40, 40);
    pw.Up(40, 40);
    EXPECT_EQ(Count(first, "down"), 1);
    EXPECT_EQ(Count(second, "down"), 0);
    EXPECT_EQ(first->points.back(), KW_Point(30, 30));
}

TEST(Pane, CaptureLastsUntilTheLastButtonComesUp)
{
    KW_REQUIRE_DISPLAY();
    PaneWindow pw;
    Probe* a = new Probe("a", KW_Rect(0, 0, 49, 49));
    Probe* b = new Probe("b", KW_Rect(100, 0, 149, 49));
    pw.pane->AddView(a);
    pw.pane->AddView(b);

    pw.Down(10, 10, MOUSE_LEFT);
    // While a button is down the pressing view keeps the mouse: the right press over b still goes
    // to a.
    pw.Down(120, 10, MOUSE_RIGHT); // still a's press
    EXPECT_EQ(Count(a, "down"), 2);
    EXPECT_EQ(Count(b, "down"), 0);
    EXPECT_EQ(pw.pane->CaptureView(), a);
    pw.Move(130, 20); // outside a, still a's
    EXPECT_EQ(a->points.back(), KW_Point(130, 20));
    EXPECT_EQ(Count(b, "move+"), 0);
    pw.Up(130, 20, MOUSE_LEFT);
    EXPECT_EQ(pw.pane->CaptureView(), a);
    // Capture ends only when the last button held comes up, not with the first release.
    pw.Up(130, 20, MOUSE_RIGHT);
    EXPECT_EQ(pw.pane->CaptureView(), nullptr);
    EXPECT_EQ(Count(a, "up"), 2);
    pw.Move(130, 20); // now b's
    EXPECT_EQ(Count(b, "move+"), 1);
    // Leaving b for empty space tells b with modifiers 0.
    pw.Move(180, 120);
    EXPECT_EQ(Count(b, "move"), 1);
    EXPECT_EQ(pw.pane->HoverView(), nullptr);
}

TEST(Pane, FocusByPressAndRemoveView)
{
    KW_REQUIRE_DISPLAY();
    PaneWindow pw;
    Probe* field = new Probe("field", KW_Rect(0, 0, 49, 19), true);
    Probe* label = new Probe("label", KW_Rect(0, 30, 49, 49), false);
    Probe* other = new Probe("other", KW_Rect(0, 60, 49, 79), true);
    pw.pane->AddView(field);
    pw.pane->AddView(label);
    pw.pane->AddView(other);

    pw.Down(5, 5);
    pw.Up(5, 5);
    EXPECT_EQ(pw.pane->FocusView(), field);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_EQ(KW_Layer::ProcessFocusView(), field);
    // A press on a view that takes no focus leaves the focus where it was.
    pw.Down(5, 35); // a view without focus leaves it where it was
    pw.Up(5, 35);
    EXPECT_EQ(pw.pane->FocusView(), field);
    pw.Down(5, 65);
    pw.Up(5, 65);
    EXPECT_EQ(pw.pane->FocusView(), other);
    EXPECT_FALSE(field->IsFocused());

    // Keys go to the focus view.
    pw.pane->KeyDown('k', 0);
    EXPECT_EQ(other->keys, std::vector<int>{'k'});

    // Removing any view unfocuses the focus view.
    pw.pane->RemoveView(label);
    EXPECT_EQ(pw.pane->FocusView(), nullptr);
    EXPECT_FALSE(other->IsFocused());
    EXPECT_EQ(KW_Layer::ProcessFocusView(), nullptr);
    delete label;
}

class TabPane : public KW_Layer {
public:
    explicit TabPane(bool tabs) : KW_Layer(0), fTabs(tabs) {}
    bool UsesTabNavigation() override { return fTabs; }

private:
    bool fTabs;
};

TEST(Pane, TabMovesTheFocusAndWraps)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = new KW_Wnd("tabs", KW_Rect(0, 0, 199, 149), false, WINDOW_PLAIN, nullptr);
    TabPane* pane = new TabPane(true);
    w->AddLayer(pane);
    Probe* a = new Probe("a", KW_Rect(0, 0, 9, 9), true);
    Probe* skip = new Probe("skip", KW_Rect(0, 10, 9, 19), false);
    Probe* b = new Probe("b", KW_Rect(0, 20, 9, 29), true);
    Probe* c = new Probe("c", KW_Rect(0, 30, 9, 39), true);
    for (Probe* p : {a, skip, b, c})
        pane->AddView(p);

    // From no focus Tab goes to the first focusable view; views that take no focus, like skip, are
    // passed over.
    pane->KeyDown(KEY_TAB, 0);
    EXPECT_EQ(pane->FocusView(), a);
    pane->KeyDown(KEY_TAB, 0);
    EXPECT_EQ(pane->FocusView(), b);
    pane->KeyDown(KEY_TAB, 0);
    EXPECT_EQ(pane->FocusView(), c);
    pane->KeyDown(KEY_TAB, 0); // wraps to the first
    EXPECT_EQ(pane->FocusView(), a);
    EXPECT_FALSE(c->IsFocused());
    pane->KeyDown(KEY_TAB, MOD_SHIFT); // from the first back to the last
    EXPECT_EQ(pane->FocusView(), c);
    pane->KeyDown(KEY_TAB, MOD_SHIFT);
    EXPECT_EQ(pane->FocusView(), b);
    EXPECT_TRUE(b->keys.empty()); // Tab itself reached no view

    // Without tab navigation Tab is an ordinary key.
    TabPane* plain = new TabPane(false);
    // A second pane on the same window, this one without tab navigation.
    w->AddLayer(plain);
    Probe* d = new Probe("d", KW_Rect(0, 0, 9, 9), true);
    plain->AddView(d);
    plain->SetFocus(d);
    plain->KeyDown(KEY_TAB, 0);
    EXPECT_EQ(d->keys, std::vector<int>{KEY_TAB});
    w->Close();
}

TEST(Pane, MenuShortcutsAndTheFocusedTextField)
{
    KW_REQUIRE_DISPLAY();
    PaneWindow pw;
    Probe* bar = new Probe("bar", KW_Rect(0, 0, 99, 19));
    Probe* field = new Probe("field", KW_Rect(0, 30, 99, 49), true);
    pw.pane->SetMenuBar(bar);
    pw.pane->AddView(field);
    EXPECT_EQ(bar->Frame().Width(), 200); // the pane's width
    pw.pane->SetFocus(field);

    KW_Layer::sFocusedTextField = field;
    // While a text field is focused, Control+C goes only to the field, Control+S reaches both
    // field and bar, and Alt or plain keys stay with the field.
    pw.pane->KeyDown('c', MOD_CONTROL);
    pw.pane->KeyDown('s', MOD_CONTROL);
    pw.pane->KeyDown('x', MOD_ALT); // editing key, Alt does not open the bar anyway
    pw.pane->KeyDown('q', 0);       // no Control: not for the bar
    KW_Layer::sFocusedTextField = nullptr;
    // With no text field focused a Control key reaches the bar and also the focused view.
    pw.pane->KeyDown('v', MOD_CONTROL); // no text field focused: a shortcut
    EXPECT_EQ(bar->keys, (std::vector<int>{'s', 'v'}));
    EXPECT_EQ(field->keys, (std::vector<int>{'c', 's', 'x', 'q', 'v'}));
}

TEST(Pane, DropsFollowTheViewUnderThePoint)
{
    KW_REQUIRE_DISPLAY();
    PaneWindow pw;
    Probe* a = new Probe("a", KW_Rect(10, 10, 49, 49));
    pw.pane->AddView(a);
    // A drop at (20, 30) reaches a at (20-10, 30-10), so (10, 20), and the window keeps the
    // modifiers it came with.
    pw.wnd->FileDropped("/tmp/x.png", KW_Point(20, 30), MOD_SHIFT);
    ASSERT_EQ(a->log.size(), 1u);
    EXPECT_EQ(a->log[0], "drop /tmp/x.png");
    EXPECT_EQ(a->points[0], KW_Point(10, 20));
    EXPECT_EQ(pw.wnd->Modifiers(), MOD_SHIFT);
    pw.wnd->FileDropped("/tmp/y.png", KW_Point(100, 100), 0); // over no view
    EXPECT_EQ(a->log.size(), 1u);

    // A view drag ends with the release over the top pane.
    pw.wnd->StartViewDrag(a);
    pw.Move(30, 30);
    // The release over a at (30, 40) ends the drag as a view drop at (20, 30) in a's coordinates.
    pw.Up(30, 40);
    EXPECT_EQ(a->log.back(), "viewdrop");
    EXPECT_EQ(a->points.back(), KW_Point(20, 30));
    a->log.clear();
    pw.wnd->StartViewDrag(a);
    pw.Down(30, 40); // a press cancels a pending drag
    pw.Up(30, 40);
    EXPECT_EQ(Count(a, "viewdrop"), 0);
}

TEST(Pane, ViewsFollowThePaneAndFitting)
{
    KW_REQUIRE_DISPLAY();
    KW_Layer pane(0);
    pane.ResizeTo(100, 80);
    Probe* stretch = new Probe("s", KW_Rect(0, 0, 99, 19), false, FOLLOW_LEFT | FOLLOW_RIGHT);
    Probe* moving = new Probe("m", KW_Rect(80, 60, 99, 79), false, FOLLOW_RIGHT | FOLLOW_BOTTOM);
    Probe* fixed = new Probe("f", KW_Rect(0, 40, 9, 49), false, 0);
    pane.AddView(stretch);
    pane.AddView(moving);
    pane.AddView(fixed);
    // From 100x80 to 110x70, so 10 wider and 10 lower: a view following both sides grows 10 (right
    // 99 to 109), one following right and bottom moves by (+10, -10), and one following neither
    // keeps its place.
    pane.WindowResized(KW_Point(100, 80), KW_Point(110, 70));
    EXPECT_EQ(stretch->Frame().right, 109);
    EXPECT_EQ(moving->Frame().left, 90);
    EXPECT_EQ(moving->Frame().top, 50);
    EXPECT_EQ(fixed->Frame().left, 0);
    EXPECT_EQ(fixed->Frame().right, 9);

    // Fitting: one view sets the pane's size; a menu bar adds its height.
    KW_Layer one(0);
    Probe* content = new Probe("c", KW_Rect(5, 5, 44, 24));
    one.AddView(content);
    // The pane takes the size of its one view (40x20) and moves that view to its top-left.
    one.FitToContents();
    EXPECT_EQ(one.Frame().Width(), 40);
    EXPECT_EQ(one.Frame().Height(), 20);
    EXPECT_EQ(content->LeftTop(), KW_Point(0, 0));

    KW_Layer withBar(0);
    Probe* bar = new Probe("bar", KW_Rect(0, 0, 9, 14));
    Probe* body = new Probe("body", KW_Rect(0, 0, 59, 29));
    withBar.SetMenuBar(bar);
    withBar.AddView(body);
    // The bar is 15 high (0 to 14), so the 60x30 body moves down to y 15, the pane grows to 60x45,
    // and the bar is stretched to the pane's width.
    withBar.FitToContents();
    EXPECT_EQ(body->LeftTop(), KW_Point(0, 15));
    EXPECT_EQ(withBar.Frame().Width(), 60);
    EXPECT_EQ(withBar.Frame().Height(), 45);
    EXPECT_EQ(bar->Frame().Width(), 60);
    EXPECT_EQ(bar->Frame().Height(), 15);

    // FitToLayer of a window with exactly that pane.
    KW_Wnd* w = new KW_Wnd("fit", KW_Rect(0, 0, 199, 149), false, WINDOW_PLAIN, nullptr);
    KW_Layer* fitted = new KW_Layer(0);
    fitted->AddView(new Probe("c", KW_Rect(0, 0, 69, 49)));
    w->AddLayer(fitted);
    // The window takes the size of its single pane, 70x50, as WaitMapped then confirms.
    w->FitToLayer();
    w->Show();
    EXPECT_TRUE(WaitMapped(w, 70, 50));
    w->Close();
}

// Messages climb from a view to the application, which gets them under
// "App Lock".
class RecordingApp : public KW_App {
public:
    // Another thread tries Lock(0) and the handler joins it before reading the answer, so a failed
    // try shows the application lock is held by whoever is handling the message.
    RecordingApp() : KW_App("RouteTest", "5.4", false) {}
    void HandleMessage(KW_Message* m) override
    {
        codes.push_back(m->fWhat);
        // Another thread cannot have the lock meanwhile.
        bool free = false;
        std::thread t([&] {
            free = Lock(0);
            if (free)
                Unlock();
        });
        t.join();
        heldWhileHandling.push_back(!free);
    }
    std::vector<int> codes;
    std::vector<bool> heldWhileHandling;
};

TEST(Pane, MessagesClimbToTheApplication)
{
    KW_REQUIRE_DISPLAY();
    RecordingApp app;
    KW_Wnd* main = new KW_Wnd("main", KW_Rect(0, 0, 99, 99), false, WINDOW_PLAIN, nullptr);
    KW_Wnd* tool = new KW_Wnd("tool", KW_Rect(0, 0, 99, 99), false, WINDOW_TOOL, main);
    KW_Layer* pane = new KW_Layer(0);
    tool->AddLayer(pane);
    KW_View* parent = new KW_View(0);
    KW_View* child = new KW_View(0);
    parent->AddChild(child);
    pane->AddView(parent);
    child->PostMessage(1234); // view, view, pane, tool window, main window, application
    ASSERT_EQ(app.codes, std::vector<int>{1234});
    EXPECT_TRUE(app.heldWhileHandling[0]);
    // Once the message has been handled the lock can be taken again, so it was released.
    EXPECT_TRUE(app.Lock(0)); // and released afterwards
    app.Unlock();
    tool->Close();
    main->Close();
}

} // namespace
