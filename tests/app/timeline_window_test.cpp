// The timeline window on an X display: its first-start and saved
// placement, following the document's frame on screen, the keys it turns
// into commands, the Edit commands the main window forwards (with undo), the
// title with an active action, no document, and closing.
#include <string>
#include <vector>

#include "app/dialogs/timelinedialogs.h"
#include "app/panels/timelinewnd.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/meshlayer.h"
#include "tests/app/timeline_test_support.h"
#include "ui/kw_menu.h"
#include "ui/kw_platformimage.h"
#include "ui/kw_popupdialog.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_tooltip.h"

using namespace timeline_test;

// From GDK's X11 header, whose X11 names clash with the test framework's.
extern "C" unsigned long gdk_x11_drawable_get_xid(GdkDrawable* drawable);

namespace {

// The owner: a plain window that keeps the messages and keys that reach it.
class OwnerWnd : public KW_Wnd {
public:
    OwnerWnd() : KW_Wnd("owner", KW_Rect(0, 0, 99, 99), false, WINDOW_PLAIN, nullptr) {}
    void HandleMessage(KW_Message* message) override { codes.push_back(message->fWhat); }
    void KeyDown(int key, int) override { keys.push_back(key); }
    std::vector<int> codes;
    std::vector<int> keys;
};

// xdotool's "Position: x,y" and "Geometry: wxh" of the window.
bool WindowGeometry(KW_Wnd* w, KW_Rect* out)
{
    const std::string id = std::to_string(gdk_x11_drawable_get_xid(GTK_WIDGET(w->GtkWindow())->window));
    gchar* argv[] = {(gchar*)"xdotool", (gchar*)"getwindowgeometry", (gchar*)id.c_str(), nullptr};
    gchar* text = nullptr;
    gint status = -1;
    if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &text, nullptr, &status,
                      nullptr))
        return false;
    const std::string s = text != nullptr ? text : "";
    g_free(text);
    int x = 0, y = 0, width = 0, height = 0;
    const size_t p = s.find("Position:"), g = s.find("Geometry:");
    if (status != 0 || p == std::string::npos || g == std::string::npos ||
        std::sscanf(s.c_str() + p, "Position: %d,%d", &x, &y) != 2 ||
        std::sscanf(s.c_str() + g, "Geometry: %dx%d", &width, &height) != 2)
        return false;
    out->Set(x, y, x + width - 1, y + height - 1);
    return true;
}

class TimelineWindowTest : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        if (!kwtest::EnsureToolkit())
            GTEST_SKIP() << "no X display (DISPLAY not set)";
        // Every timeline window opens at the same place: one test process
        // at a time shows them.
        displayLock = std::make_unique<kwtest::DisplayLock>();
        kwtest::EnsureInterfaceFonts();
        gPrefs.SMPTE = false;
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        layer = TavuLayer::CreateLayer(kGroupLayer);
        doc->AddLayer(layer);
        doc->SetCurrentLayer(layer);
        owner = new OwnerWnd();
    }
    void TearDown() override
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        if (owner != nullptr)
            owner->Close();
        kwtest::Pump(20);
        doc.reset();
        displayLock.reset();
        AnimTest::TearDown();
    }
    void Open(TavuDoc* document)
    {
        window = new TimelineWnd(owner, document);
        const KW_Rect usable = UsableScreenRect();
        ASSERT_TRUE(kwtest::WaitMapped(window, usable.Width() - 256, 230));
        ASSERT_NE(window->View(), nullptr);
        owner->codes.clear();
    }
    TimelineView* View() { return window->View(); }
    int RowOf(int id)
    {
        for (int i = 0; i < View()->RowCount(); i++) {
            if (View()->Row(i).id == id)
                return i;
        }
        return -1;
    }

    std::unique_ptr<kwtest::DisplayLock> displayLock;
    std::unique_ptr<TavuDoc> doc;
    TavuLayer* layer = nullptr;
    OwnerWnd* owner = nullptr;
    TimelineWnd* window = nullptr;
};

TEST_F(TimelineWindowTest, FirstStartPlacesItAlongTheBottomOfTheScreen)
{
    Open(doc.get());
    const KW_Rect usable = UsableScreenRect();
    if (!kwtest::HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    KW_Rect geometry;
    ASSERT_TRUE(WindowGeometry(window, &geometry));
    EXPECT_EQ(geometry.left, usable.left + 3);
    EXPECT_EQ(geometry.top, usable.bottom - 262);
    EXPECT_EQ(geometry.Width(), usable.Width() - 256);
    EXPECT_EQ(geometry.Height(), 230);
    EXPECT_STREQ(gtk_window_get_title(window->GtkWindow()), "Timeline");
}

TEST_F(TimelineWindowTest, ASavedPlacementOverridesTheDefault)
{
    if (!kwtest::HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    KW_App app("TimelineTest", "1.0", false);
    app.UserSettings().AddPoint("TimelineWnd_location", KW_Point(100, 120));
    app.UserSettings().AddPoint("TimelineWnd_shape", KW_Point(500, 300));
    window = new TimelineWnd(owner, doc.get());
    ASSERT_TRUE(kwtest::WaitMapped(window, 500, 300));
    KW_Rect geometry;
    ASSERT_TRUE(WindowGeometry(window, &geometry));
    EXPECT_EQ(geometry.left, 100);
    EXPECT_EQ(geometry.top, 120);
    EXPECT_EQ(geometry.Width(), 500);
    EXPECT_EQ(geometry.Height(), 300);
    window->Close();
    window = nullptr;
    kwtest::Pump(20);
}

TEST_F(TimelineWindowTest, TheWindowFollowsTheDocumentsFrame)
{
    Open(doc.get());
    window->SetFrame(30, false);
    EXPECT_EQ(View()->ShownFrame(), 30);
    EXPECT_EQ(doc->CurrentFrame(), 30);
    const KW_Point origin = kwtest::ScreenOrigin(window);
    const int y = View()->KeyRowsRect().top + 3;
    const kwtest::Rgb red = {255, 0, 0};
    auto lineAt = [&](int frame) {
        return kwtest::ScreenPixel(origin.x + View()->FrameX(frame), origin.y + y) == red;
    };
    EXPECT_TRUE(kwtest::PumpUntil([&] { return lineAt(30); }));
    // Playback moves it with partial redraws.
    for (int f = 31; f <= 34; f++)
        window->SetFrame(f, true);
    EXPECT_TRUE(kwtest::PumpUntil([&] { return lineAt(34) && !lineAt(30); }));
}

TEST_F(TimelineWindowTest, KeysBecomeGraphCommandsAndReturnGivesTheKeyboardBack)
{
    Open(doc.get());
    struct Case {
        int key, modifiers;
    } cases[] = {
        {KEY_END, 0}, {KEY_PAGEUP, 0}, {KEY_PAGEUP, MOD_SHIFT}, {KEY_PAGEDOWN, 0}, {KEY_PAGEDOWN, MOD_SHIFT}};
    // The view takes them; outside graph mode they change nothing.
    for (const Case& c : cases) {
        owner->codes.clear();
        window->KeyDown(c.key, c.modifiers);
        EXPECT_TRUE(owner->codes.empty()) << "key " << c.key;
        EXPECT_FLOAT_EQ(View()->GraphRange(), TimelineView::kDefaultGraphRange) << "key " << c.key;
        EXPECT_FLOAT_EQ(View()->GraphOffset(), 0.0f) << "key " << c.key;
    }
    // In graph mode Page Down zooms out and Shift+Page Up pans.
    View()->SetGraphMode(true);
    window->KeyDown(KEY_PAGEDOWN, 0);
    window->KeyDown(KEY_PAGEDOWN, 0);
    EXPECT_FLOAT_EQ(View()->GraphRange(), 6.0f * 2.25f);
    window->KeyDown(KEY_PAGEUP, MOD_SHIFT);
    EXPECT_FLOAT_EQ(View()->GraphOffset(), 6.0f * 2.25f / 8.0f);
    window->KeyDown(KEY_END, 0); // no graph row: the default scale
    EXPECT_FLOAT_EQ(View()->GraphRange(), 6.0f);
    View()->SetGraphMode(false);
    // Return without a focused field goes the normal way (to the owner's
    // keys); with the time field focused it posts 1007.
    owner->codes.clear();
    window->KeyDown(KEY_RETURN, 0);
    EXPECT_TRUE(owner->codes.empty());
    EXPECT_EQ(owner->keys, std::vector<int>({KEY_RETURN}));
    window->ContentLayer()->SetFocus(View()->ChildAt(1));
    ASSERT_NE(window->ContentLayer()->FocusView(), nullptr);
    window->KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(owner->codes, std::vector<int>({MSG_TL_FOCUS_CANVAS}));
}

TEST_F(TimelineWindowTest, ForwardedEditCommandsCopyPasteAndDeleteWithUndo)
{
    layer->fRotationZ.SetValue(10, 1.0f);
    layer->fRotationZ.SetValue(12, 1.2f);
    Open(doc.get());
    const int row = RowOf(10002);
    View()->SetCellSelected(row, 10, true);
    View()->SetCellSelected(row, 12, true);
    KW_Message copy(MSG_TL_COPY), paste(MSG_TL_PASTE), all(MSG_TL_SELECT_ALL), del(MSG_TL_DELETE);
    window->HandleMessage(&copy);
    window->SetFrame(40, false);
    owner->codes.clear();
    window->HandleMessage(&paste);
    EXPECT_TRUE(layer->fRotationZ.HasKey(40));
    EXPECT_TRUE(layer->fRotationZ.HasKey(42));
    EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(42), 1.2f);
    EXPECT_EQ(owner->codes, std::vector<int>({MSG_TL_REDRAW_CANVAS, MSG_TL_REPAINT}));

    window->HandleMessage(&all);
    window->HandleMessage(&del);
    EXPECT_EQ(layer->fRotationZ.CountKeys(), 1);
    doc->Undo();
    EXPECT_EQ(layer->fRotationZ.CountKeys(), 5);
    doc->Undo();
    EXPECT_EQ(layer->fRotationZ.CountKeys(), 3);
    EXPECT_FALSE(doc->CanUndo());

    // 1006: the rows are built again from the channels.
    KW_Message changed(MSG_TL_DOCUMENT_CHANGED);
    window->HandleMessage(&changed);
    EXPECT_FALSE(View()->CellFlags(row, 40) & CELL_KEY);
    EXPECT_TRUE(View()->CellFlags(row, 12) & CELL_KEY);

    // A new key from a tool shows in its row.
    window->SetFrame(7, false);
    window->NewKeyframe(10002);
    EXPECT_TRUE(View()->CellFlags(row, 7) & CELL_KEY);
}

TEST_F(TimelineWindowTest, TheToolStripMenuPopUpsAndToolTipShowInTheWindow)
{
    layer->fRotationZ.SetValue(10, 1.0f);
    Open(doc.get());
    // The strip: label, field, the two pop-up buttons and six buttons, each
    // 4 pixels right of the one before.
    const int strip = 10;
    for (int i = 1; i < strip; i++) {
        const KW_Rect before = View()->ChildAt(i - 1)->Frame();
        const KW_Rect frame = View()->ChildAt(i)->Frame();
        EXPECT_EQ(frame.left, before.right + 1 + 4) << "control " << i;
        EXPECT_EQ(frame.top, 1) << "control " << i;
    }
    EXPECT_EQ(View()->ChildAt(0)->Frame().left, 24 + 4 + 2);

    // A click on "Onionskins" pops its panel up in the window.
    KW_Point button(4, 4);
    View()->OnionButton()->ConvertToWindow(button);
    window->DispatchMouseDown(button, MOUSE_LEFT, 0, nullptr);
    window->DispatchMouseUp(button, MOUSE_LEFT, 0, nullptr);
    ASSERT_NE(View()->OnionButton()->Dialog(), nullptr);
    EXPECT_EQ(View()->OnionButton()->Dialog()->Window(), window);
    static_cast<OnionPopup*>(View()->OnionButton()->Dialog())->Close();

    // A right click on a key opens the Keyframes menu there.
    const int row = RowOf(10002);
    KW_Point key(View()->FrameX(10), 0);
    for (int y = View()->KeyRowsRect().top; y < View()->KeyRowsRect().bottom; y++) {
        if (View()->RowAtY(KW_Point(0, y)) == row) {
            key.y = y + 8;
            break;
        }
    }
    KW_Point at = key;
    View()->ConvertToWindow(at);
    window->DispatchMouseDown(at, MOUSE_RIGHT, 0, nullptr);
    EXPECT_EQ(View()->KeyframesMenu()->Window(), window);
    EXPECT_TRUE(View()->CellFlags(row, 10) & CELL_SELECTED);
    View()->KeyframesMenu()->Close();
    window->DispatchMouseUp(at, MOUSE_RIGHT, 0, nullptr);

    // Resting over an icon names its row.
    KW_Point icon(4, key.y);
    View()->ConvertToWindow(icon);
    window->DispatchMouseMoved(icon, 0, nullptr);
    EXPECT_STREQ(View()->ToolTip()->Text(), View()->Row(row).name.Text());
}

// The icon column shows each row's picture on the screen: a vector layer's
// own groups and the base groups after them, slot by slot, the gaps kept.
TEST_F(TimelineWindowTest, EachRowShowsItsGroupsIconOnTheScreen)
{
    auto* vector = new MeshLayer();
    doc->AddLayer(vector);
    doc->SetCurrentLayer(vector);
    Open(doc.get());
    // Every group shown. The first view of the process loads the user's
    // choice, so this comes after it; the rows are rebuilt with it.
    struct AllShown {
        AllShown() : saved(std::begin(gChannelShown), std::end(gChannelShown))
        {
            std::fill(std::begin(gChannelShown), std::end(gChannelShown), true);
        }
        ~AllShown() { std::copy(saved.begin(), saved.end(), gChannelShown); }
        std::vector<bool> saved;
    } allShown;
    window->SetDocument(doc.get());
    kwtest::BringToFront(window);

    const KW_Rect column = View()->IconColumnRect();
    KW_Point top(column.left, column.top);
    View()->ConvertToWindow(top);
    const KW_Point origin = kwtest::ScreenOrigin(window);
    int slot = 0;
    std::vector<int> shown;
    for (int i = 0; i < View()->RowCount(); i++) {
        const ChannelGroupInfo& row = View()->Row(i);
        const int y = slot * TimelineView::kSlotHeight - View()->VerticalOffset();
        slot += row.gapAfter ? 2 : 1;
        if (y < 0 || y + TimelineView::kSlotHeight > column.Height())
            continue;
        ASSERT_NE(row.icon, nullptr) << row.name.Text();
        EXPECT_EQ(PictureMismatches(row.icon, origin.x + top.x, origin.y + top.y + y, &gColors.TabBackground),
                  0)
            << row.name.Text();
        shown.push_back(row.id);
    }
    // The window is high enough for the first rows at least.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], 10020); // "Point Motion"
}

TEST_F(TimelineWindowTest, TheTitleNamesTheActiveAction)
{
    Open(doc.get());
    EXPECT_STREQ(gtk_window_get_title(window->GtkWindow()), "Timeline");
    layer->ActivatePose("walk", true);
    KW_Message changed(MSG_TL_DOCUMENT_CHANGED);
    window->HandleMessage(&changed);
    EXPECT_STREQ(gtk_window_get_title(window->GtkWindow()), "Timeline : walk");
    window->SetDocument(doc.get());
    EXPECT_STREQ(gtk_window_get_title(window->GtkWindow()), "Timeline : walk");
}

TEST_F(TimelineWindowTest, WithoutADocumentTheWindowIgnoresItsCalls)
{
    Open(nullptr);
    EXPECT_FALSE(View()->IsEnabled());
    EXPECT_EQ(View()->RowCount(), 0);
    window->SetFrame(12, false);
    window->NewKeyframe(10000);
    window->UpdateSelectedChannels();
    EXPECT_EQ(View()->ShownFrame(), 0);
    window->SetDocument(doc.get());
    EXPECT_TRUE(View()->IsEnabled());
    EXPECT_EQ(View()->RowCount(), layer->CountChannelGroups());
    window->SetDocument(nullptr);
    EXPECT_EQ(View()->RowCount(), 0);
    EXPECT_EQ(window->Document(), nullptr);

    // Closing hides it and deletes it.
    window->Close();
    kwtest::PumpUntil([&] { return !KW_Wnd::IsLive(window); });
    EXPECT_FALSE(KW_Wnd::IsLive(window));
    window = nullptr;
}

} // namespace
