// What a user sees right after working with the tools, in the real main
// window with its tool windows, the application object and the tool scripts
// of the data folder, driven with real X input (xdotool) and read back from
// the screen: a translate stroke at frame 24 shows its key on the timeline
// at once; an oval drawn at frame 10 is round at once; Return in the style
// palette's line-width field sets the width and keeps the shape selected;
// a tool without a cursor of its own shows the plus cursor on the canvas.
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_drawing.h"
#include "app/mainlayer.h"
#include "app/panels/defaultstyleshape.h"
#include "app/panels/stylewnd.h"
#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "app/panels/timelinewnd.h"
#include "app/scriptstartup.h"
#include "app/tavu.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_cursor.h"
#include "ui/kw_textfield.h"

using namespace kwtest;

namespace {

const Rgb kKeyFill = {154, 175, 194}; // an unselected key's icon on the timeline

class EditorFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        if (!HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool not installed";
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        DefaultStyleShape = nullptr;
        fApp = std::make_unique<Tavu>();
        ASSERT_NE(nullptr, GetScriptHost());
        GetScriptHost()->SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        fWindow = new TavuWnd(nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Pane() != nullptr && Doc() != nullptr && Canvas() != nullptr; }));
        ASSERT_GT(GetScriptHost()->CountToolScripts(), 20);
        ASSERT_NE(nullptr, Timeline());
        ASSERT_NE(nullptr, Palette());
        Pump(100);
        // A click on the canvas gives it the keyboard; the arrow tool of
        // the pan kind changes nothing.
        ASSERT_NO_FATAL_FAILURE(Type({"7"}));
        Click(0, 150);
    }
    void TearDown() override
    {
        if (fWindow != nullptr && KW_Wnd::IsLive(fWindow)) {
            if (Doc() != nullptr)
                Doc()->SetPath(""); // nothing to ask about
            fWindow->Close();
        }
        Pump(20);
        fApp.reset();
        DefaultStyleShape = nullptr;
        gPrefs.SetDefaults();
    }

    MainLayer* Pane() const { return fWindow->MainPane(); }
    TavuDoc* Doc() const { return fWindow->Document(); }
    TavuView* Canvas() const { return Pane() != nullptr ? Pane()->CurrentCanvas() : nullptr; }
    T_Mesh* Mesh() const { return static_cast<MeshLayer*>(Doc()->CurrentLayer())->Mesh(); }
    TimelineWnd* Timeline() const
    {
        return dynamic_cast<TimelineWnd*>(fWindow->ToolWindowOf(ToolWindow::Timeline));
    }
    StyleWnd* Palette() const { return dynamic_cast<StyleWnd*>(fWindow->ToolWindowOf(ToolWindow::Style)); }

    // The screen point of a view's point.
    static KW_Point OnScreen(KW_View* view, KW_Point p)
    {
        view->ConvertToWindow(p);
        return p + ScreenOrigin(view->Window());
    }
    // The screen point at (dx, dy) from the canvas's centre.
    KW_Point CanvasPoint(int dx, int dy) const
    {
        const KW_Rect b = Canvas()->Bounds();
        return OnScreen(Canvas(), KW_Point(b.Width() / 2 + dx, b.Height() / 2 + dy));
    }

    bool Xdo(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return RunWithLoop(all);
    }
    void MoveTo(KW_Point p) { ASSERT_TRUE(Xdo({"mousemove", std::to_string(p.x), std::to_string(p.y)})); }
    // Keys typed into a window (the main window by default).
    void Type(const std::vector<std::string>& keys, KW_Wnd* window = nullptr)
    {
        GtkWidget* top = GTK_WIDGET((window != nullptr ? window : fWindow)->GtkWindow());
        gdk_window_raise(top->window);
        gdk_window_focus(top->window, GDK_CURRENT_TIME);
        gdk_flush();
        Pump(50);
        std::vector<std::string> args = {"key", "--delay", "20"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_TRUE(Xdo(args));
        Pump(50);
    }
    // A left drag on the canvas through points given from its centre.
    void Drag(const std::vector<std::pair<int, int>>& path)
    {
        for (size_t i = 0; i < path.size(); i++) {
            ASSERT_NO_FATAL_FAILURE(MoveTo(CanvasPoint(path[i].first, path[i].second)));
            Pump(40);
            if (i == 0) {
                ASSERT_TRUE(Xdo({"mousedown", "1"}));
                Pump(40);
            }
        }
        ASSERT_TRUE(Xdo({"mouseup", "1"}));
        Pump(80);
    }
    void Click(int dx, int dy) { Drag({{dx, dy}}); }
    void StepFrames(int n)
    {
        ASSERT_NO_FATAL_FAILURE(Type({"--repeat", std::to_string(n), "Right"}));
        ASSERT_EQ(n, Doc()->CurrentFrame());
    }
    // A filled rectangle of half side s around the canvas's centre, drawn
    // with the rectangle tool.
    void DrawRectangle(int s)
    {
        ASSERT_NO_FATAL_FAILURE(Type({"q"}));
        Drag({{-s, -s}, {0, 0}, {s, s}});
        ASSERT_EQ(1, Mesh()->GetNumShapes());
    }

    std::unique_ptr<DisplayLock> fDisplayLock;
    std::unique_ptr<Tavu> fApp;
    TavuWnd* fWindow = nullptr;
};

TEST_F(EditorFeedbackTest, ATranslateStrokeShowsItsKeyOnTheTimelineAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(DrawRectangle(60));
    ASSERT_NO_FATAL_FAILURE(StepFrames(24));
    // The row of the selected points' motion follows the selection at
    // once: a click beside the rectangle empties it, a box round it fills
    // it with every point.
    TimelineView* view = Timeline()->View();
    auto selectedPoints = [&] {
        for (int row = 0; row < view->RowCount(); row++) {
            if (view->Row(row).id == 10021)
                return view->Row(row).channelCount;
        }
        return -1;
    };
    ASSERT_NO_FATAL_FAILURE(Type({"s"}));
    Click(150, 150);
    EXPECT_EQ(0, selectedPoints());
    Drag({{-90, -90}, {0, 0}, {90, 90}});
    EXPECT_EQ(4, selectedPoints());
    // Then moved with translate.
    ASSERT_NO_FATAL_FAILURE(Type({"t"}));
    Drag({{0, 0}, {20, 5}, {40, 10}});
    ASSERT_TRUE(Mesh()->GetPoint(0)->fAnimPos.HasKey(24));

    // The rows of every point's motion and of the selected points' hold the
    // key: no frame change, play or undo came in between.
    int rows = 0;
    for (int row = 0; row < view->RowCount(); row++) {
        const int id = view->Row(row).id;
        if (id == 10020 || id == 10021) {
            rows++;
            EXPECT_TRUE(view->CellFlags(row, 24) & CELL_KEY) << "row " << id;
        }
    }
    EXPECT_EQ(2, rows);
    // And the window shows it: the key icon's fill in the column of frame
    // 24, none in the column of frame 23.
    gdk_window_raise(GTK_WIDGET(Timeline()->GtkWindow())->window);
    Pump(100);
    auto keyPixels = [&](int frame) {
        const KW_Rect r = view->KeyRowsRect();
        int n = 0;
        for (int y = r.top; y <= r.bottom; y++) {
            const KW_Point p = OnScreen(view, KW_Point(view->FrameX(frame) + 1, y));
            n += ScreenPixel(p.x, p.y) == kKeyFill ? 1 : 0;
        }
        return n;
    };
    EXPECT_GT(keyPixels(24), 0);
    EXPECT_EQ(0, keyPixels(23));
}

TEST_F(EditorFeedbackTest, AnOvalDrawnAtALaterFrameIsRoundAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StepFrames(10));
    ASSERT_NO_FATAL_FAILURE(Type({"o"}));
    const int r = 60;
    Drag({{-r, -r}, {0, 0}, {r, r}});
    ASSERT_EQ(1, Mesh()->GetNumShapes());
    Pump(100);

    // Inside the circle but outside the diamond through the same four
    // points (|x| + |y| > r), on all four diagonals: the fill of the centre.
    // Beyond the circle: not.
    // (The layer's origin marker sits at the centre itself.)
    const KW_Point c = CanvasPoint(12, 7);
    const Rgb fill = ScreenPixel(c.x, c.y);
    for (const auto& d : std::vector<std::pair<int, int>>{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        const KW_Point round = CanvasPoint(d.first * 36, d.second * 36);
        EXPECT_EQ(fill, ScreenPixel(round.x, round.y)) << d.first << ", " << d.second;
        const KW_Point outside = CanvasPoint(d.first * 52, d.second * 52);
        EXPECT_FALSE(fill == ScreenPixel(outside.x, outside.y)) << d.first << ", " << d.second;
    }
}

TEST_F(EditorFeedbackTest, ReturnInThePaletteWidthFieldKeepsTheShapeSelected)
{
    ASSERT_NO_FATAL_FAILURE(DrawRectangle(60));
    ASSERT_NO_FATAL_FAILURE(Type({"h"}));
    Click(0, 0);
    T_Shape* shape = Mesh()->GetShape(0);
    ASSERT_TRUE(shape->fSelected);
    StyleWnd* palette = Palette();
    ASSERT_EQ(shape, palette->ShownShape());

    // A click into the width field, a new width and Return.
    KW_TextControl* field = palette->WidthField();
    const KW_Rect b = field->Bounds();
    const KW_Point at = OnScreen(field, KW_Point(b.left + b.Width() / 2, b.top + b.Height() / 2));
    GtkWidget* top = GTK_WIDGET(palette->GtkWindow());
    gdk_window_raise(top->window);
    gdk_window_focus(top->window, GDK_CURRENT_TIME);
    // The raise reaches the server before the pointer's click does.
    gdk_flush();
    ASSERT_NO_FATAL_FAILURE(MoveTo(at));
    ASSERT_TRUE(Xdo({"click", "1"}));
    // The click reaches the field once the server has raised the palette.
    ASSERT_TRUE(PumpUntil([&] { return field->IsFocused(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+a", "5", "Return"}, palette));

    EXPECT_FLOAT_EQ(5.0f / static_cast<float>(Doc()->Height()), shape->fMyStyle.fLineWidth);
    EXPECT_TRUE(shape->fSelected);
    EXPECT_EQ(shape, palette->ShownShape());
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(EditorFeedbackTest, AToolWithoutACursorOfItsOwnShowsThePlusCursor)
{
    KW_Cursor* plus = fApp->PlusCursor();
    ASSERT_NE(nullptr, plus);
    ASSERT_NE(nullptr, plus->GdkCursor());
    auto shown = [&] { return gdk_window_get_cursor(GTK_WIDGET(fWindow->GtkWindow())->window); };

    // Select Points has no cursor picture: over the canvas the plus shows.
    ASSERT_NO_FATAL_FAILURE(Type({"s"}));
    ASSERT_EQ(nullptr, Pane()->Tool()->fCursor.get());
    EXPECT_EQ(plus, Canvas()->Cursor());
    ASSERT_NO_FATAL_FAILURE(MoveTo(CanvasPoint(10, 10)));
    ASSERT_NO_FATAL_FAILURE(MoveTo(CanvasPoint(20, 20)));
    Pump(50);
    EXPECT_EQ(plus, fWindow->CurrentCursor());
    EXPECT_EQ(plus->GdkCursor(), shown());

    // Freehand has its own, which wins.
    ASSERT_NO_FATAL_FAILURE(Type({"f"}));
    KW_Cursor* own = Pane()->Tool()->fCursor.get();
    ASSERT_NE(nullptr, own);
    ASSERT_NO_FATAL_FAILURE(MoveTo(CanvasPoint(30, 30)));
    Pump(50);
    EXPECT_EQ(own, fWindow->CurrentCursor());
    EXPECT_EQ(own->GdkCursor(), shown());
}

// The plus cursor's picture: four bars with a white outline pointing away
// from the hot spot, which stays empty.
TEST(PlusCursorPicture, FourOutlinedBarsAroundAnEmptyHotSpot)
{
    unsigned char shape[32];
    unsigned char colour[32];
    ASSERT_TRUE(KW_CursorMasks(DrawPlusCursor()->Info(), shape, colour));
    auto bit = [](const unsigned char* mask, int x, int y) { return (mask[y * 2 + x / 8] >> (x % 8)) & 1; };
    const int c = kPlusCursorHot;
    EXPECT_EQ(0, bit(shape, c, c)) << "the hot spot is empty";
    for (int d = 2; d <= 6; d++) {
        for (const auto& p :
             std::vector<std::pair<int, int>>{{c, c - d}, {c, c + d}, {c - d, c}, {c + d, c}}) {
            EXPECT_EQ(1, bit(shape, p.first, p.second)) << p.first << ", " << p.second;
            EXPECT_EQ(1, bit(colour, p.first, p.second)) << "black at " << p.first << ", " << p.second;
        }
    }
    // The outline: white beside the bars, nothing far off them.
    EXPECT_EQ(1, bit(shape, c + 1, c - 4));
    EXPECT_EQ(0, bit(colour, c + 1, c - 4));
    EXPECT_EQ(0, bit(shape, c + 4, c - 4));
    EXPECT_EQ(0, bit(shape, 0, 0));
}

} // namespace
