// Input reaching a window: key, modifier and button translation, events
// synthesised in the process, real events injected through the X server
// (xdotool), and dropped files.
#include <gdk/gdkkeysyms.h>

#include "tests/ui/kw_ui_test_support.h"

using namespace kwtest;

namespace {

// Checks KW_TranslateKey against a table of GDK keyvals. Both Return keys give KEY_RETURN and both
// Tab forms give KEY_TAB. F1 to F12 give the consecutive codes -20 to -31. Keypad digits give
// their ASCII digits, and plain characters are returned as they are. Any keyval outside the table,
// such as GDK_F13, comes back unchanged as its own value.
TEST(WndTranslate, KeysOfTheTable)
{
    struct Case {
        guint keyval;
        int code;
    };
    const Case cases[] = {
        {GDK_Return, KEY_RETURN},
        {GDK_KP_Enter, KEY_RETURN},
        {GDK_Escape, KEY_ESCAPE},
        {GDK_Tab, KEY_TAB},
        {GDK_ISO_Left_Tab, KEY_TAB},
        {GDK_BackSpace, KEY_BACKSPACE},
        {GDK_Delete, KEY_DELETE},
        {GDK_Home, KEY_HOME},
        {GDK_End, KEY_END},
        {GDK_Page_Up, KEY_PAGEUP},
        {GDK_Page_Down, KEY_PAGEDOWN},
        {GDK_Left, KEY_LEFT},
        {GDK_Up, KEY_UP},
        {GDK_Right, KEY_RIGHT},
        {GDK_Down, KEY_DOWN},
        {GDK_F1, -20},
        {GDK_F2, -21},
        {GDK_F9, -28},
        {GDK_F10, -29},
        {GDK_F11, -30},
        {GDK_F12, -31},
        {GDK_KP_0, '0'},
        {GDK_KP_5, '5'},
        {GDK_KP_9, '9'},
        {'a', 'a'},
        {'Z', 'Z'},
        {' ', ' '},
        // Keys outside the table keep their GDK value.
        {GDK_KP_Home, (int)GDK_KP_Home},
        {GDK_Insert, (int)GDK_Insert},
        {GDK_F13, (int)GDK_F13},
    };
    // The table has no index, so the failure message prints the keyval in hex to name the failing
    // row.
    for (const Case& c : cases)
        EXPECT_EQ(KW_TranslateKey(c.keyval), c.code) << "keyval 0x" << std::hex << c.keyval;
}

// Modifier masks are packed as shift 1, control 2 and alt (MOD1) 4, so all three together give 7.
TEST(WndTranslate, ModifiersAndButtons)
{
    EXPECT_EQ(KW_TranslateModifiers(0), 0);
    EXPECT_EQ(KW_TranslateModifiers(GDK_SHIFT_MASK), 1);
    EXPECT_EQ(KW_TranslateModifiers(GDK_CONTROL_MASK), 2);
    EXPECT_EQ(KW_TranslateModifiers(GDK_MOD1_MASK), 4);
    EXPECT_EQ(KW_TranslateModifiers(GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK), 7);
    // Other bits (Caps Lock, Num Lock, Super, buttons) are dropped.
    EXPECT_EQ(KW_TranslateModifiers(GDK_LOCK_MASK | GDK_MOD2_MASK | GDK_MOD4_MASK | GDK_BUTTON1_MASK), 0);

    // Buttons 1 to 3 map to left, middle and right; an unknown number such as 8 is expected to
    // fall back to MOUSE_LEFT.
    EXPECT_EQ(KW_TranslateButton(1), MOUSE_LEFT);
    EXPECT_EQ(KW_TranslateButton(2), MOUSE_MIDDLE);
    EXPECT_EQ(KW_TranslateButton(3), MOUSE_RIGHT);
    EXPECT_EQ(KW_TranslateButton(8), MOUSE_LEFT);
}

// A shown window with one recording pane over the whole drawing area.
struct InputWindow {
    KW_Wnd* wnd;
    RecordingLayer* pane;

    // The window rectangle is inclusive, so 0..width-1 by 0..height-1. The pane is sized to the
    // full drawing area so that every point in the area reaches it.
    InputWindow(int x, int y, int width, int height)
    {
        wnd = new KW_Wnd("input", KW_Rect(0, 0, width - 1, height - 1), false, WINDOW_PLAIN, nullptr);
        pane = new RecordingLayer();
        // Moves are not recorded, so pointer motion during the tests adds nothing to the event
        // lists the tests count.
        pane->recordMoves = false;
        wnd->AddLayer(pane);
        pane->ResizeTo(width, height);
        wnd->MoveTo(x, y);
        wnd->Show();
        // ready tells whether the window got mapped at the asked size, and each test asserts it
        // before sending input; the clear drops whatever the pane recorded while the window was
        // being shown.
        ready = WaitMapped(wnd, width, height);
        pane->events.clear();
    }
    ~InputWindow()
    {
        // Only a window that is still live is closed; the loop is then pumped so the close is
        // handled before the next test starts.
        if (KW_Wnd::IsLive(wnd))
            wnd->Close();
        Pump(10);
    }
    bool ready = false;
};

// Builds a key press flagged as sent by a client and aimed at the GDK window of the top-level. The
// window is referenced because gdk_event_free releases that reference.
GdkEvent* NewKey(KW_Wnd* w, guint keyval, guint state)
{
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    e->key.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(w->GtkWindow())->window));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    e->key.state = state;
    return e;
}

// Button events are aimed at the drawing area's GDK window, so x and y are area coordinates, and
// they carry the core pointer as their device.
GdkEvent* NewButton(KW_Wnd* w, GdkEventType type, double x, double y, guint button, guint state)
{
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(w->DrawingArea()->window));
    e->button.send_event = TRUE;
    e->button.x = x;
    e->button.y = y;
    e->button.button = button;
    e->button.state = state;
    e->button.device = gdk_device_get_core_pointer();
    return e;
}

// gtk_main_do_event dispatches at once, so the pane has already recorded the event when this
// returns; the event is freed only afterwards.
void Deliver(GdkEvent* e)
{
    gtk_main_do_event(e);
    gdk_event_free(e);
}

TEST(WndInput, SynthesisedKeysReachTheTopPaneTranslated)
{
    KW_REQUIRE_DISPLAY();
    InputWindow iw(40, 40, 120, 90);
    ASSERT_TRUE(iw.ready);
    struct Case {
        guint keyval;
        guint state;
        int key;
        int modifiers;
    };
    // The last row holds Caps Lock with control; the lock bit must vanish and leave modifiers 2.
    const Case cases[] = {
        {GDK_KP_5, 0, '5', 0},
        {GDK_KP_Enter, 0, KEY_RETURN, 0},
        {GDK_ISO_Left_Tab, GDK_SHIFT_MASK, KEY_TAB, 1},
        {GDK_F12, GDK_CONTROL_MASK | GDK_MOD1_MASK, KEY_F12, 6},
        {GDK_Page_Down, 0, KEY_PAGEDOWN, 0},
        {'s', GDK_CONTROL_MASK | GDK_LOCK_MASK, 's', 2},
    };
    for (const Case& c : cases)
        Deliver(NewKey(iw.wnd, c.keyval, c.state));
    const auto keys = iw.pane->Of("key");
    ASSERT_EQ(keys.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < keys.size(); i++) {
        EXPECT_EQ(keys[i].key, cases[i].key) << i;
        EXPECT_EQ(keys[i].modifiers, cases[i].modifiers) << i;
    }
    // The window keeps the modifiers of the last key it saw, here ctrl+s, which gives 2.
    EXPECT_EQ(iw.wnd->Modifiers(), 2);
}

TEST(WndInput, SynthesisedButtonsRoundAndIgnoreGtkDoubleClicks)
{
    KW_REQUIRE_DISPLAY();
    InputWindow iw(40, 40, 120, 90);
    ASSERT_TRUE(iw.ready);
    // A right press at 10.5, 20.4 with shift; the recorded point is expected rounded to 11, 20.
    Deliver(NewButton(iw.wnd, GDK_BUTTON_PRESS, 10.5, 20.4, 3, GDK_SHIFT_MASK));
    EXPECT_TRUE(iw.wnd->IsMouseDown(MOUSE_RIGHT));
    // Button 0 asks whether any button is down at all.
    EXPECT_TRUE(iw.wnd->IsMouseDown(0));
    EXPECT_FALSE(iw.wnd->IsMouseDown(MOUSE_LEFT));
    // GTK's own double-click event is not a press of its own.
    Deliver(NewButton(iw.wnd, GDK_2BUTTON_PRESS, 10.5, 20.4, 3, GDK_SHIFT_MASK));
    Deliver(NewButton(iw.wnd, GDK_BUTTON_RELEASE, 10.5, 20.4, 3, 0));
    EXPECT_FALSE(iw.wnd->IsMouseDown(0));
    const auto downs = iw.pane->Of("down");
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].point, KW_Point(11, 20));
    EXPECT_EQ(downs[0].button, MOUSE_RIGHT);
    EXPECT_EQ(downs[0].modifiers, MOD_SHIFT);
    // The press carries a doubleclick field, and that field is false; GTK's 2BUTTON event must add
    // neither a second down nor a double click.
    EXPECT_TRUE(downs[0].hasDoubleClick);
    EXPECT_FALSE(downs[0].doubleClick);
    ASSERT_EQ(iw.pane->Of("up").size(), 1u);
    // After the release the window still reports the last button point as the mouse position.
    EXPECT_EQ(iw.wnd->MousePosition(), KW_Point(11, 20));
}

// Drives the window's dispatch directly, without showing it, and waits with Snooze in
// milliseconds. A press counts as a double click within 0.4 s and 2 pixels on each axis, but not
// at 3 pixels or after 0.52 s.
TEST(WndInput, DoubleClickNeedsShortTimeAndDistance)
{
    KW_REQUIRE_DISPLAY();
    KW_Wnd* w = new KW_Wnd("dbl", KW_Rect(0, 0, 99, 99), false, WINDOW_PLAIN, nullptr);
    RecordingLayer* pane = new RecordingLayer();
    w->AddLayer(pane);
    pane->ResizeTo(100, 100);
    // Returns the doubleclick flag of the down message, and expects the flag to be present on
    // every press.
    auto press = [&](int x, int y) {
        KW_Message m;
        w->DispatchMouseDown(KW_Point(x, y), MOUSE_LEFT, 0, &m);
        KW_Message u;
        w->DispatchMouseUp(KW_Point(x, y), MOUSE_LEFT, 0, &u);
        bool dbl = false;
        EXPECT_TRUE(m.FindBool("doubleclick", &dbl));
        return dbl;
    };
    EXPECT_FALSE(press(5, 5)); // the first press of a window
    Snooze(400);
    EXPECT_TRUE(press(7, 7)); // 0.4 s, 2 pixels
    Snooze(400);
    // From 7, 7 to 10, 7 is 3 pixels in x.
    EXPECT_FALSE(press(10, 7)); // 3 pixels in x
    Snooze(400);
    EXPECT_FALSE(press(10, 10)); // 3 pixels in y
    Snooze(520);
    // 520 ms at the same spot is too late; the immediate press after it then pairs with it.
    EXPECT_FALSE(press(10, 10)); // 0.5 s
    EXPECT_TRUE(press(10, 10));
    w->Close();
}

TEST(WndInput, DroppedFileLines)
{
    KW_REQUIRE_DISPLAY();
    InputWindow iw(40, 40, 120, 90);
    ASSERT_TRUE(iw.ready);
    GtkWidget* area = iw.wnd->DrawingArea();
    // Builds the selection data by hand, pointing at the string without copying it. It emits
    // drag-data-received on the drawing area at 30, 40, with info 42 and time 0.
    auto drop = [&](const std::string& text, gint format) {
        GdkDragContext* context = gdk_drag_context_new();
        context->protocol = GDK_DRAG_PROTO_NONE;
        GtkSelectionData data = {};
        data.selection = gdk_atom_intern("XdndSelection", FALSE);
        data.target = gdk_atom_intern("text/plain", FALSE);
        data.type = data.target;
        data.format = format;
        data.data = reinterpret_cast<guchar*>(const_cast<char*>(text.c_str()));
        data.length = (gint)text.size();
        g_signal_emit_by_name(area, "drag-data-received", context, 30, 40, &data, 42u, 0u);
        g_object_unref(context);
    };
    // Five lines with CRLF or LF endings, surrounding blanks and a percent sequence. The http line
    // is skipped, the blanks are trimmed, and the final line without an ending gives no drop,
    // which leaves three.
    drop(
        "file:///tmp/one.png\r\nhttp://example.invalid/two\r\n  file:///tmp/with blank.tavu  \n"
        "file:///tmp/%20kept\nfile:///tmp/last-line-without-end",
        8);
    const auto drops = iw.pane->Of("drop");
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0].path, "/tmp/one.png");
    EXPECT_EQ(drops[1].path, "/tmp/with blank.tavu");
    EXPECT_EQ(drops[2].path, "/tmp/%20kept"); // nothing is decoded
    EXPECT_EQ(drops[0].point, KW_Point(30, 40));
    EXPECT_EQ(drops[0].modifiers, 0);

    iw.pane->events.clear();
    // Format 16 is not 8-bit text, so the whole drop is refused.
    drop("file:///tmp/wide.png\n", 16);                                // not 8-bit text: refused
    // A 300-character line ends the reading, so the file line after it gives nothing either.
    drop(std::string(300, 'x') + "\nfile:///tmp/after-long.png\n", 8); // reading stops at the long line
    EXPECT_TRUE(iw.pane->Of("drop").empty());
}

// Real events through the X server: the pointer and keyboard are moved
// with xdotool (XTest), GTK reads them like a user's.
TEST(WndInput, RealPointerKeysAndWheelThroughTheServer)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    DisplayLock displayLock;
    InputWindow iw(500, 400, 160, 120);
    ASSERT_TRUE(iw.ready);
    // The window must hold the keyboard focus, or xdotool's keys would go elsewhere.
    ASSERT_TRUE(GiveKeyboard(iw.wnd));
    // The clicks target window point 20, 30, which is turned into screen coordinates from the
    // window's screen origin.
    const KW_Point o = ScreenOrigin(iw.wnd);
    const std::string x = std::to_string(o.x + 20), y = std::to_string(o.y + 30);

    // A synchronous move waits for the pointer to move: start elsewhere, since
    // an earlier run on the same server may have left it on the target.
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "0", "0"}));
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "--sync", x, y}));
    // Five clicks follow: left, right, middle, shift+left and ctrl+alt+left.
    ASSERT_TRUE(RunWithLoop({"xdotool", "click", "1"}));
    ASSERT_TRUE(RunWithLoop({"xdotool", "click", "3"}));
    ASSERT_TRUE(RunWithLoop({"xdotool", "click", "2"}));
    ASSERT_TRUE(RunWithLoop({"xdotool", "keydown", "shift", "click", "1", "keyup", "shift"}));
    ASSERT_TRUE(RunWithLoop(
        {"xdotool", "keydown", "ctrl", "keydown", "alt", "click", "1", "keyup", "alt", "keyup", "ctrl"}));
    // X buttons 4 and 5 are the wheel; they are sent last, so waiting for both wheel events covers
    // the earlier clicks too.
    ASSERT_TRUE(RunWithLoop({"xdotool", "click", "4"}));
    ASSERT_TRUE(RunWithLoop({"xdotool", "click", "5"}));
    ASSERT_TRUE(PumpUntil([&] { return iw.pane->Of("wheel").size() >= 2; }));

    const auto downs = iw.pane->Of("down");
    ASSERT_EQ(downs.size(), 5u);
    const int buttons[] = {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE, MOUSE_LEFT, MOUSE_LEFT};
    const int modifiers[] = {0, 0, 0, MOD_SHIFT, MOD_CONTROL | MOD_ALT};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(downs[i].point, KW_Point(20, 30)) << i;
        EXPECT_EQ(downs[i].button, buttons[i]) << i;
        EXPECT_EQ(downs[i].modifiers, modifiers[i]) << i;
    }
    EXPECT_EQ(iw.pane->Of("up").size(), 5u);
    const auto wheels = iw.pane->Of("wheel");
    ASSERT_EQ(wheels.size(), 2u);
    // Button 4 gives a distance of +1, button 5 gives -1.
    EXPECT_EQ(wheels[0].distance, 1.0f);
    EXPECT_EQ(wheels[1].distance, -1.0f);
    EXPECT_EQ(wheels[0].point, KW_Point(20, 30));

    // A real double click: the second press of the pair says so.
    iw.pane->events.clear();
    // The 600 ms pause keeps the pair from counting against the earlier clicks at the same spot.
    Snooze(600);
    // Two clicks 80 ms apart, well inside the double-click time.
    ASSERT_TRUE(RunWithLoop({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(PumpUntil([&] { return iw.pane->Of("down").size() >= 2; }));
    const auto pair = iw.pane->Of("down");
    EXPECT_FALSE(pair[0].doubleClick);
    EXPECT_TRUE(pair[1].doubleClick);

    // Keys: special keys, a modified letter, and the keypad with Num Lock on.
    iw.pane->events.clear();
    ASSERT_TRUE(RunWithLoop({"xdotool", "key", "Return", "Escape", "shift+F5", "ctrl+s", "Left", "Delete"}));
    ASSERT_TRUE(RunWithLoop({"xdotool", "key", "Num_Lock", "KP_5", "KP_0", "Num_Lock"}));
    ASSERT_TRUE(PumpUntil([&] { return iw.pane->Of("key").size() >= 8; }));
    std::vector<std::pair<int, int>> got;
    for (const Event& e : iw.pane->Of("key")) {
        // Presses of Num Lock, Shift and Control arrive as their own GDK keyvals; they are left
        // out so that only the eight keys are compared.
        if (e.key == (int)GDK_Num_Lock || e.key == (int)GDK_Shift_L || e.key == (int)GDK_Control_L)
            continue;
        got.push_back({e.key, e.modifiers});
    }
    const std::vector<std::pair<int, int>> expected = {
        {KEY_RETURN, 0},    {KEY_ESCAPE, 0}, {KEY_F5, MOD_SHIFT},
        {'s', MOD_CONTROL}, {KEY_LEFT, 0},   {KEY_DELETE, 0},
        {'5', 0},           {'0', 0},
    };
    EXPECT_EQ(got, expected);
}

// A real drag and drop between two windows of this process, carried by the
// X server's pointer: the drop arrives as "file://" lines.
TEST(WndInput, RealDropFromAnotherWindow)
{
    KW_REQUIRE_DISPLAY();
    if (!HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    DisplayLock displayLock;
    InputWindow target(600, 300, 160, 120);
    ASSERT_TRUE(target.ready);

    // A plain GTK top-level with an 80 by 80 event box acts as a drag source. It offers text/plain
    // for copy with button 1.
    GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_event_box_new();
    gtk_widget_set_size_request(box, 80, 80);
    gtk_container_add(GTK_CONTAINER(source), box);
    gtk_window_move(GTK_WINDOW(source), 300, 300);
    static const GtkTargetEntry kTargets[] = {{const_cast<gchar*>("text/plain"), 0, 1}};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, kTargets, 1, GDK_ACTION_COPY);
    g_signal_connect(
        box, "drag-data-get",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
            const char text[] = "file:///tmp/dropped%20name.png\r\nnot a file\r\n";
            // The length leaves out the terminating zero; the "not a file" line must not become a
            // drop.
            gtk_selection_data_set(data, data->target, 8, (const guchar*)text, (gint)sizeof text - 1);
        }),
        nullptr);
    gtk_widget_show_all(source);
    // The box must be viewable before its screen origin is read.
    ASSERT_TRUE(PumpUntil([&] { return box->window != nullptr && gdk_window_is_viewable(box->window); }));
    gdk_window_raise(source->window);
    gdk_window_raise(GTK_WIDGET(target.wnd->GtkWindow())->window);
    gint sx, sy;
    gdk_window_get_origin(box->window, &sx, &sy);
    const KW_Point to = ScreenOrigin(target.wnd);

    auto s = [](int v) { return std::to_string(v); };
    // The drag looks at every top-level window of the display, also those of
    // other test programs, which may vanish meanwhile: such X errors are not
    // ours.
    gdk_error_trap_push();
    // Pops the error trap on every exit from the test, including a failed ASSERT that returns
    // early.
    struct PopTrap {
        ~PopTrap() { gdk_error_trap_pop(); }
    } popTrap;
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "0", "0"}));
    // Presses button 1 at the middle of the box, 40, 40 inside it.
    ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", "--sync", s(sx + 40), s(sy + 40), "mousedown", "1"}));
    for (int i = 1; i <= 8; i++) {
        // The path is split into eight linear steps from the box middle to window point 50, 60, so
        // step 8 lands exactly on it. The loop is pumped between steps so GTK sees the motion.
        const int px = sx + 40 + (to.x + 50 - sx - 40) * i / 8;
        const int py = sy + 40 + (to.y + 60 - sy - 40) * i / 8;
        ASSERT_TRUE(RunWithLoop({"xdotool", "mousemove", s(px), s(py)}));
        Pump(20);
    }
    ASSERT_TRUE(RunWithLoop({"xdotool", "mouseup", "1"}));
    const bool dropped = PumpUntil([&] { return !target.pane->Of("drop").empty(); }, 3000);
    // The source is destroyed before the assert, so a failed drop does not leave it open.
    gtk_widget_destroy(source);
    ASSERT_TRUE(dropped);
    // The extra pump lets a second data request, if any, show up as a second drop.
    Pump(100);
    const auto drops = target.pane->Of("drop");
    ASSERT_EQ(drops.size(), 1u); // once, although GTK could ask for the data twice
    EXPECT_EQ(drops[0].path, "/tmp/dropped%20name.png");
    EXPECT_EQ(drops[0].point, KW_Point(50, 60));
}

} // namespace
