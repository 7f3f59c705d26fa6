// Top-level windows: panes in the stack, routing of presses and keys,
// resizing by follow flags, placements in the user settings, timers, the
// modal loop and closing.
#include <atomic>

#include "tests/ui/kw_ui_test_support.h"

using namespace kwtest;

namespace {

// Builds a window from a width and height; the frame's right and bottom are the last pixel, so a
// 200 x 150 window gets KW_Rect(0, 0, 199, 149), the frame the tests later pass to AddPane for a
// full-size pane.
KW_Wnd* NewWindow(int width = 200, int height = 150, int kind = WINDOW_PLAIN, KW_Wnd* owner = nullptr,
                  bool resizable = false)
{
    return new KW_Wnd("test", KW_Rect(0, 0, width - 1, height - 1), resizable, kind, owner);
}

// Attaches the pane before moving and resizing it, then clears its record, so the setup's own
// moves and resizes never show up in a test's expectations and each test sees only the events it
// causes.
RecordingLayer* AddPane(KW_Wnd* w, KW_Rect frame, int follow = 0, bool blocks = true)
{
    RecordingLayer* p = new RecordingLayer(follow, blocks);
    p->recordMoves = true;
    w->AddLayer(p);
    p->MoveTo(frame.left, frame.top);
    p->ResizeTo(frame.Width(), frame.Height());
    p->events.clear();
    return p;
}

void Close(KW_Wnd* w)
{
    // A window may already be gone by now (a delete event, a timer or EndModal with destroy can
    // remove it), so it is closed only while still live; the few pumps then let the main loop run
    // what the close started.
    if (KW_Wnd::IsLive(w))
        w->Close();
    Pump(5);
}

TEST(WndPanes, StackOfSixteenAndRemoval)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = NewWindow();
    std::vector<KW_Layer*> panes;
    for (int i = 0; i < KW_Wnd::kMaxLayers; i++) {
        panes.push_back(new KW_Layer(0));
        ASSERT_TRUE(w->AddLayer(panes.back()));
        EXPECT_EQ(panes.back()->Window(), w);
        EXPECT_TRUE(panes.back()->IsAttached());
    }
    // The stack is full at kMaxLayers (16, as CountLayers shows), so this extra pane is refused
    // and stays unattached; it can live on the stack because the window never took it.
    KW_Layer extra(0);
    EXPECT_FALSE(w->AddLayer(&extra));
    EXPECT_EQ(extra.Window(), nullptr);
    EXPECT_EQ(w->CountLayers(), 16);

    // Removal closes the gap: every pane above the removed one moves down one index, so panes[4]
    // is now at index 3.
    w->RemoveLayer(panes[3]);
    EXPECT_EQ(w->CountLayers(), 15);
    EXPECT_EQ(w->LayerAt(3), panes[4]);
    EXPECT_EQ(panes[3]->Window(), nullptr);
    EXPECT_FALSE(panes[3]->IsAttached());
    delete panes[3]; // a removed pane is the caller's
    Close(w);
}

TEST(WndPanes, PressOutsideTheTopPaneGoesToTheUppermostPaneBelow)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = NewWindow();
    RecordingLayer* bottom = AddPane(w, KW_Rect(0, 0, 199, 149));
    RecordingLayer* middle = AddPane(w, KW_Rect(50, 50, 149, 129));
    RecordingLayer* top = AddPane(w, KW_Rect(10, 10, 39, 39));

    KW_Message m;
    // The press at window point (60, 70) misses the top pane at (10, 10)-(39, 39), which gets
    // "outside" in its own coordinates (60 - 10, 70 - 10) = (50, 60); the middle pane at (50, 50)
    // contains it and gets "down" at (10, 20); the bottom pane gets nothing.
    w->DispatchMouseDown(KW_Point(60, 70), MOUSE_LEFT, 0, &m);
    ASSERT_EQ(top->Of("outside").size(), 1u);
    EXPECT_EQ(top->Of("outside")[0].point, KW_Point(50, 60));
    ASSERT_EQ(middle->Of("down").size(), 1u);
    EXPECT_EQ(middle->Of("down")[0].point, KW_Point(10, 20));
    EXPECT_TRUE(bottom->Of("down").empty());

    // The release goes to the pane that took the press, then motion runs
    // from the top down to the first pane under the pointer.
    KW_Message u;
    w->DispatchMouseUp(KW_Point(5, 5), MOUSE_LEFT, 0, &u);
    ASSERT_EQ(middle->Of("up").size(), 1u);
    // The release point stays in the coordinates of the pane that took the press, even outside it:
    // (5, 5) minus that pane's origin (50, 50) gives (-45, -45).
    EXPECT_EQ(middle->Of("up")[0].point, KW_Point(-45, -45));
    KW_Message mv;
    w->DispatchMouseMoved(KW_Point(60, 70), 0, &mv);
    EXPECT_EQ(top->Of("move").size(), 1u);
    EXPECT_EQ(middle->Of("move").size(), 1u);
    EXPECT_TRUE(bottom->Of("move").empty());
    Close(w);
}

TEST(WndPanes, PressInAnOwnedWindowFirstClicksTheOwner)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* owner = NewWindow();
    RecordingLayer* ownerPane = AddPane(owner, KW_Rect(0, 0, 199, 149));
    KW_Wnd* tool = NewWindow(100, 100, WINDOW_TOOL, owner);
    RecordingLayer* toolPane = AddPane(tool, KW_Rect(0, 0, 99, 99));

    KW_Message m;
    // Before the tool window's own pane sees the right press, the owner's top pane gets a
    // left-button "outside" at (-100, -100) and then an "up" with no modifiers, so the owner is
    // left with no button down.
    tool->DispatchMouseDown(KW_Point(5, 6), MOUSE_RIGHT, MOD_SHIFT, &m);
    ASSERT_EQ(ownerPane->events.size(), 2u);
    EXPECT_EQ(ownerPane->events[0].kind, "outside");
    EXPECT_EQ(ownerPane->events[0].point, KW_Point(-100, -100));
    EXPECT_EQ(ownerPane->events[0].button, MOUSE_LEFT);
    EXPECT_EQ(ownerPane->events[1].kind, "up");
    EXPECT_EQ(ownerPane->events[1].modifiers, 0);
    EXPECT_FALSE(owner->IsMouseDown(0));
    ASSERT_EQ(toolPane->Of("down").size(), 1u);
    EXPECT_EQ(toolPane->Of("down")[0].button, MOUSE_RIGHT);
    Close(tool);
    Close(owner);
}

// A view that takes the keyboard focus and records keys.
class FocusView : public KW_View {
public:
    // Takes the keyboard focus and records each key code in order, dropping the modifiers.
    FocusView() : KW_View(0) {}
    bool TakesFocus() override { return true; }
    void KeyDown(int key, int) override { keys.push_back(key); }
    std::vector<int> keys;
};

class KeyWindow : public KW_Wnd {
public:
    // Records each key with its modifiers and then runs the base routing, so the owner's record
    // shows exactly which keys its owned windows passed on.
    KeyWindow(int kind, KW_Wnd* owner) : KW_Wnd("keys", KW_Rect(0, 0, 99, 99), false, kind, owner) {}
    void KeyDown(int key, int modifiers) override
    {
        keys.push_back({key, modifiers});
        KW_Wnd::KeyDown(key, modifiers);
    }
    std::vector<std::pair<int, int>> keys;
};

TEST(WndKeys, ToolWindowsPassKeysToTheirOwner)
{
    KW_REQUIRE_DISPLAY();
    KeyWindow* owner = new KeyWindow(WINDOW_PLAIN, nullptr);
    owner->AddLayer(new KW_Layer(0));
    KeyWindow* tool = new KeyWindow(WINDOW_TOOL, owner);
    KW_Layer* pane = new KW_Layer(0);
    tool->AddLayer(pane);

    // Without a focus view every key goes on to the owner.
    tool->KeyDown('q', 0);
    ASSERT_EQ(owner->keys.size(), 1u);
    EXPECT_EQ(owner->keys[0], std::make_pair((int)'q', 0));

    FocusView* view = new FocusView();
    pane->AddView(view);
    pane->SetFocus(view);
    owner->keys.clear();
    // With a focus view, every key reaches the view; only Ctrl+S and Alt+F3 also reach the owner,
    // while the plain key and Ctrl+C stay in the tool window.
    tool->KeyDown('q', 0);           // plain key: stays
    tool->KeyDown('c', MOD_CONTROL); // copy: stays
    tool->KeyDown('s', MOD_CONTROL); // shortcut: also to the owner
    tool->KeyDown(KEY_F3, MOD_ALT);  // shortcut: also to the owner
    EXPECT_EQ(view->keys, (std::vector<int>{'q', 'c', 's', KEY_F3}));
    ASSERT_EQ(owner->keys.size(), 2u);
    EXPECT_EQ(owner->keys[0], std::make_pair((int)'s', (int)MOD_CONTROL));
    EXPECT_EQ(owner->keys[1], std::make_pair((int)KEY_F3, (int)MOD_ALT));

    // A plain window keeps its keys.
    KeyWindow* plain = new KeyWindow(WINDOW_PLAIN, owner);
    plain->AddLayer(new KW_Layer(0));
    owner->keys.clear();
    plain->KeyDown('s', MOD_CONTROL);
    EXPECT_TRUE(owner->keys.empty());
    Close(plain);
    Close(tool);
    Close(owner);
}

// A pane whose key handler closes itself (as a dialog pane does).
class ClosingPane : public KW_Layer {
public:
    // Its key handler removes the pane from the window and deletes it, so the window must not
    // touch the pane after the call returns.
    ClosingPane() : KW_Layer(0) {}
    void KeyDown(int, int) override
    {
        KW_Wnd* w = Window();
        w->RemoveLayer(this);
        delete this;
    }
};

TEST(WndKeys, APaneThatClosesItselfKeepsTheKeyFromTheOwner)
{
    KW_REQUIRE_DISPLAY();
    KeyWindow* owner = new KeyWindow(WINDOW_PLAIN, nullptr);
    KeyWindow* palette = new KeyWindow(WINDOW_PALETTE, owner);
    palette->AddLayer(new KW_Layer(0));
    palette->AddLayer(new ClosingPane());
    // Escape goes to the ClosingPane, which deletes itself: the palette is left with its first
    // pane, and the key that pane took is not passed on to the owner.
    palette->KeyDown(KEY_ESCAPE, 0);
    EXPECT_EQ(palette->CountLayers(), 1);
    EXPECT_TRUE(owner->keys.empty());
    Close(palette);
    Close(owner);
}

TEST(WndResize, PanesFollowTheirFlags)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = NewWindow(200, 150, WINDOW_PLAIN, nullptr, true);
    struct Case {
        int follow;
        KW_Rect before;
        KW_Rect after;
    };
    // The window grows by 60 x 40.
    const Case cases[] = {
        {0, KW_Rect(10, 10, 49, 29), KW_Rect(10, 10, 49, 29)},
        {FOLLOW_LEFT | FOLLOW_TOP, KW_Rect(10, 10, 49, 29), KW_Rect(10, 10, 49, 29)},
        {FOLLOW_RIGHT, KW_Rect(150, 10, 189, 29), KW_Rect(210, 10, 249, 29)},
        {FOLLOW_LEFT | FOLLOW_RIGHT, KW_Rect(0, 0, 199, 19), KW_Rect(0, 0, 259, 19)},
        {FOLLOW_BOTTOM, KW_Rect(0, 130, 99, 149), KW_Rect(0, 170, 99, 189)},
        {FOLLOW_TOP | FOLLOW_BOTTOM | FOLLOW_RIGHT, KW_Rect(180, 20, 199, 139), KW_Rect(240, 20, 259, 179)},
    };
    std::vector<RecordingLayer*> panes;
    for (const Case& c : cases)
        panes.push_back(AddPane(w, c.before, c.follow));
    // The counts are reset after setup, so a count of at least one below shows that each pane was
    // redrawn by the resize itself.
    for (RecordingLayer* p : panes)
        p->draws = 0;
    w->Bounds(); // the size before the change, as GTK reports it
    // From 200 x 150 to 260 x 190, a growth of 60 x 40: a FOLLOW_RIGHT pane at 150..189 moves to
    // 210..249, FOLLOW_LEFT | FOLLOW_RIGHT stretches its right edge from 199 to 259, FOLLOW_BOTTOM
    // moves top 130 to 170, and no flag or LEFT | TOP stays put.
    w->Resized(KW_Point(200, 150), KW_Point(260, 190));
    for (size_t i = 0; i < panes.size(); i++) {
        const KW_Rect f = panes[i]->Frame();
        const KW_Rect e = cases[i].after;
        EXPECT_TRUE(f.left == e.left && f.top == e.top && f.right == e.right && f.bottom == e.bottom)
            << "case " << i << ": " << f.left << "," << f.top << "," << f.right << "," << f.bottom;
        // The pane's image is resized to the pane's new width, not only its frame.
        EXPECT_EQ(panes[i]->Image()->Width(), e.Width()) << i;
        EXPECT_GE(panes[i]->draws, 1) << i;
    }

    // The same through GTK: the real window grows and the configure event
    // moves the panes.
    w->Show();
    ASSERT_TRUE(WaitMapped(w, 200, 150));
    // The opposite change puts every pane back on its starting frame, so the GTK step below grows
    // from 200 x 150 again.
    w->Resized(KW_Point(260, 190), KW_Point(200, 150)); // back to the start
    // A growth of 30 x 20 through GTK: panes[2] moves its left edge from 150 to 180, panes[3]
    // stretches its right edge from 199 to 229, and panes[4] moves its top from 130 to 150.
    w->ResizeTo(230, 170);
    ASSERT_TRUE(WaitMapped(w, 230, 170));
    EXPECT_EQ(panes[2]->Frame().left, 180);
    EXPECT_EQ(panes[3]->Frame().right, 229);
    EXPECT_EQ(panes[4]->Frame().top, 150);
    EXPECT_EQ(w->LastBounds().right, 229);
    Close(w);
}

TEST(WndClose, OkToCloseAndTheWindowManagersCloseButton)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = NewWindow();
    AddPane(w, KW_Rect(0, 0, 199, 149)); // the bottom pane never blocks
    RecordingLayer* over = AddPane(w, KW_Rect(0, 0, 9, 9), 0, false);
    // The pane above the bottom one does not block, so closing is allowed; one blocking pane
    // anywhere above the bottom is enough to refuse it.
    EXPECT_TRUE(w->OkToClose());
    RecordingLayer* blocking = AddPane(w, KW_Rect(0, 0, 9, 9), 0, true);
    EXPECT_FALSE(w->OkToClose());
    (void)over;

    w->Show();
    ASSERT_TRUE(WaitMapped(w, 200, 150));
    // Sends the window manager's close request straight to GTK's event handling for this window.
    auto deleteEvent = [&] {
        GdkEvent* e = gdk_event_new(GDK_DELETE);
        // The event is given its own reference to the GDK window, because gdk_event_free releases
        // the window the event holds.
        e->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(w->GtkWindow())->window));
        gtk_main_do_event(e);
        gdk_event_free(e);
    };
    deleteEvent();
    ASSERT_TRUE(KW_Wnd::IsLive(w));
    w->RemoveLayer(blocking);
    delete blocking;
    deleteEvent(); // now the window goes, and with it the object
    EXPECT_FALSE(KW_Wnd::IsLive(w));
}

class ClosedWindow : public KW_Wnd {
public:
    // The counters live with the test, because the window object deletes itself on close and its
    // own fields cannot be read afterwards.
    ClosedWindow(int* closed, int* created)
        : KW_Wnd("closing", KW_Rect(0, 0, 99, 99), true, WINDOW_PLAIN, nullptr),
          fClosed(closed),
          fCreated(created)
    {}
    // Runs when the GTK window is created, and with the window's lock already held, as the check
    // shows.
    void WindowCreated() override
    {
        ++*fCreated;
        EXPECT_TRUE(HoldsLock());
    }
    void WindowClosed() override { ++*fClosed; }

private:
    int* fClosed;
    int* fCreated;
};

TEST(WndClose, CloseFromInsideAHandlerDeletesOnlyWhenTheHandlerIsDone)
{
    KW_REQUIRE_DISPLAY();
    int closed = 0, created = 0;
    ClosedWindow* w = new ClosedWindow(&closed, &created);
    w->Show();
    w->Show();
    // Showing twice creates the window only once.
    EXPECT_EQ(created, 1);
    // Closing while the lock is held runs WindowClosed at once and drops the GTK window and the
    // drawing context, but the object stays live until the matching Unlock, which deletes it.
    ASSERT_TRUE(w->Lock(-1)); // as an event handler holds it
    w->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(KW_Wnd::IsLive(w));
    EXPECT_EQ(w->GtkWindow(), nullptr);
    EXPECT_EQ(w->NewDC(nullptr), nullptr);
    w->Unlock();
    EXPECT_FALSE(KW_Wnd::IsLive(w));
}

// --- Placement ---------------------------------------------------------------------

TEST(WndPlacement, SavedAndRestoredInTheUserSettings)
{
    KW_REQUIRE_DISPLAY();
    KW_App app("PlacementTest", "5.4", false);
    // The user settings store placements as pairs named after the key with "_shape" and
    // "_location" appended.
    KW_Message& store = app.UserSettings();

    // Without stored pairs the window keeps its frame.
    KW_Wnd* plain = NewWindow(180, 110, WINDOW_PLAIN, nullptr, true);
    plain->SetLocationKey("Plain");
    plain->SetSizeKey("Plain");
    plain->Show();
    ASSERT_TRUE(WaitMapped(plain, 180, 110));
    const char* text = nullptr;
    ASSERT_TRUE(store.FindString("Plain_shape", &text));
    // The shape is stored as text, width then height.
    EXPECT_STREQ(text, "180 110");
    // Placed at screen x 0 (the default without a window manager): no location.
    EXPECT_FALSE(store.FindString("Plain_location", &text));
    Close(plain);

    // Stored pairs override the frame the window was built with: the 100 x 80 window opens at
    // (150, 120) with size 220 x 160.
    store.AddPoint("Doc_location", KW_Point(150, 120));
    store.AddPoint("Doc_shape", KW_Point(220, 160));
    KW_Wnd* w = NewWindow(100, 80, WINDOW_PLAIN, nullptr, true);
    w->SetLocationKey("Doc");
    w->SetSizeKey("Doc");
    w->Show();
    ASSERT_TRUE(WaitMapped(w, 220, 160));
    gint x = 0, y = 0;
    gtk_window_get_position(w->GtkWindow(), &x, &y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 120);

    // Moves and resizes are recorded as GTK reports them.
    w->ResizeTo(240, 170);
    ASSERT_TRUE(WaitMapped(w, 240, 170));
    w->MoveTo(210, 190);
    // The location pair is written only when GTK reports the move, so the test pumps until it
    // appears.
    ASSERT_TRUE(PumpUntil([&] {
        KW_Point p;
        return store.FindPoint("Doc_location", &p) && p == KW_Point(210, 190);
    }));
    KW_Point shape;
    ASSERT_TRUE(store.FindPoint("Doc_shape", &shape));
    EXPECT_EQ(shape, KW_Point(240, 170));
    Close(w);
}

// --- Timers -----------------------------------------------------------------------

TEST(WndTimers, IdsFireAndRemoval)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = NewWindow();
    CountingHandler h;
    const int a = w->AddTimer(10.0f, &h, 11);
    const int b = w->AddTimer(10.0f, &h, 12);
    const int c = w->AddTimer(10.0f, &h, 13);
    // Timer ids start at 1 and count up per window.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    w->RemoveTimer(b);
    EXPECT_EQ(w->AddTimer(10.0f, &h, 14), 4); // ids 1 and 3 in use: the largest + 1
    w->RemoveTimer(0);                        // ignored
    // Ids 1, 3 and 4 remain.
    EXPECT_EQ(w->CountTimers(), 3);
    // FireTimer delivers that timer's code to its handler at once, without the main loop.
    w->FireTimer(c);
    EXPECT_EQ(h.codes, std::vector<int>{13});

    // A short timer fires again and again on the main loop, under the lock.
    h.codes.clear();
    bool locked = true;
    // Each expiry checks that the window's lock is held while the handler runs.
    h.onMessage = [&](int) { locked = locked && w->HoldsLock(); };
    const int fast = w->AddTimer(0.01f, &h, 99);
    ASSERT_TRUE(PumpUntil([&] { return h.codes.size() >= 3; }, 2000));
    EXPECT_TRUE(locked);
    w->RemoveTimer(fast);
    const size_t count = h.codes.size();
    // After removal, sixty more pumps must add no expiry.
    Pump(60);
    EXPECT_EQ(h.codes.size(), count);
    Close(w);
}

TEST(WndTimers, ATimerThatClosesItsWindow)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = NewWindow();
    CountingHandler h;
    h.onMessage = [&](int) { w->Close(); };
    w->AddTimer(0.01f, &h, 5);
    // The handler closes the window on the first expiry; the test waits until the object is gone.
    ASSERT_TRUE(PumpUntil([&] { return !KW_Wnd::IsLive(w); }, 2000));
    Pump(50); // no further expiry reaches the deleted window
    EXPECT_EQ(h.codes.size(), 1u);
}

// --- Modal loop ---------------------------------------------------------------------

TEST(WndModal, EndModalReturnsTheResult)
{
    KW_REQUIRE_DISPLAY();
    // Ended with destroy: the window goes.
    KW_Wnd* dialog = NewWindow(120, 80, WINDOW_MODAL);
    CountingHandler h;
    h.onMessage = [&](int) {
        EXPECT_TRUE(dialog->IsModal());
        EXPECT_EQ(KW_Wnd::CurrentModalWindow(), dialog);
        // The timer fires inside DoModal's loop; ending with destroy makes DoModal return 7 and
        // deletes the window.
        dialog->EndModal(7, true);
    };
    dialog->AddTimer(0.02f, &h, 1);
    EXPECT_EQ(dialog->DoModal(), 7);
    EXPECT_FALSE(KW_Wnd::IsLive(dialog));
    EXPECT_EQ(KW_Wnd::CurrentModalWindow(), nullptr);

    // Ended without destroy: the window stays, no longer modal.
    KW_Wnd* kept = NewWindow(120, 80, WINDOW_MODAL);
    CountingHandler k;
    int timer = 0;
    k.onMessage = [&](int) {
        // The timer removes itself first, because the window outlives the loop and would otherwise
        // keep ending a loop that is no longer running.
        kept->RemoveTimer(timer);
        kept->EndModal(3, false);
    };
    timer = kept->AddTimer(0.02f, &k, 1);
    EXPECT_EQ(kept->DoModal(), 3);
    ASSERT_TRUE(KW_Wnd::IsLive(kept));
    EXPECT_FALSE(kept->IsModal());
    // Ending without destroy clears the modal state on the GTK window too.
    EXPECT_FALSE(gtk_window_get_modal(kept->GtkWindow()));
    Close(kept);
}

TEST(WndModal, OwnerLockIsFreeWhileTheLoopRunsAndCloseIsRefused)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* owner = NewWindow();
    AddPane(owner, KW_Rect(0, 0, 199, 149));
    KW_Wnd* dialog = NewWindow(120, 80, WINDOW_MODAL, owner);
    AddPane(dialog, KW_Rect(0, 0, 119, 79));

    // The owner's timer needs the owner's lock: it runs only because the
    // loop released it. A worker gets it too while the loop waits.
    CountingHandler ownerTicks;
    owner->AddTimer(0.01f, &ownerTicks, 1);
    std::atomic<int> worker{0}; // 1 started, 2 got the lock, 3 gave up
    KW_ThreadId thread = 0;
    CountingHandler steps;
    int step = 0;
    // Each tick of the dialog's timer is one step of the script below, about every 10 ms.
    steps.onMessage = [&](int) {
        step++;
        if (step == 3) {
            worker = 1;
            // On step 3 a worker tries to take the owner's lock for up to three seconds; it can
            // succeed only because the modal loop has released the owner's lock.
            thread = KW_SpawnThread(
                [](void* arg) -> int {
                    // The spawned function gets only a pointer, so the window and the result slot
                    // travel in a heap pair that the worker deletes once it has stored its result.
                    auto* pair = static_cast<std::pair<KW_Wnd*, std::atomic<int>*>*>(arg);
                    const bool got = pair->first->Lock(3000);
                    if (got)
                        pair->first->Unlock();
                    pair->second->store(got ? 2 : 3);
                    delete pair;
                    return 0;
                },
                new std::pair<KW_Wnd*, std::atomic<int>*>(owner, &worker), 0, "test");
        } else if (step == 5) {
            // The window manager's close button is refused while modal.
            GdkEvent* e = gdk_event_new(GDK_DELETE);
            e->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(dialog->GtkWindow())->window));
            gtk_main_do_event(e);
            gdk_event_free(e);
        } else if (step >= 8 && (worker >= 2 || step > 300)) {
            dialog->EndModal(2, true);
        }
    };
    dialog->AddTimer(0.01f, &steps, 1);

    // DoModal lets go of this lock while its loop runs and holds it again when it returns, as
    // HoldsLock below shows.
    ASSERT_TRUE(owner->Lock(-1)); // as the owner's event handler would
    const int result = dialog->DoModal();
    EXPECT_TRUE(owner->HoldsLock());
    owner->Unlock();
    // Joined only after DoModal returns, when the worker has finished.
    KW_JoinThread(thread);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(KW_Wnd::IsLive(dialog));
    // At least two owner ticks show the owner's timers ran under the owner's lock during the modal
    // loop.
    EXPECT_GE(ownerTicks.codes.size(), 2u);
    EXPECT_EQ(worker.load(), 2);
    Close(owner);
}

TEST(WndModal, WindowDestroyedWhileItsLoopRuns)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* dialog = NewWindow(120, 80, WINDOW_MODAL);
    CountingHandler h;
    h.onMessage = [&](int) { dialog->Close(); };
    dialog->AddTimer(0.02f, &h, 1);
    // The timer closes and deletes the dialog inside its own loop; DoModal still returns, and the
    // current modal window is cleared.
    dialog->DoModal(); // ends; the deleted window is not touched
    EXPECT_FALSE(KW_Wnd::IsLive(dialog));
    EXPECT_EQ(KW_Wnd::CurrentModalWindow(), nullptr);
}

} // namespace
