// The editing canvas driven by real X input (xdotool): right drags pan, zoom
// with Shift and rotate with Control (Shift snapping to eighth turns), the
// wheel zooms out, left and middle strokes reach the tool's callbacks with
// the mouse record and are followed by 1002 and 1000; the moved document
// frame is read back from the screen.
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/tavu.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/app/canvas_test_support.h"
#include "tests/app_display/canvas_window_support.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/core/kw_settings_prefs.h"

using namespace kwtest;

namespace {

const int kPaneWidth = 600;
const int kPaneHeight = 320;
// The canvas inside the pane: room on its left for drags that leave it.
const KW_Rect kCanvasFrame(100, 10, 499, 309);
const float kPi = 3.14159265f;

class CanvasInputTest : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        KW_REQUIRE_DISPLAY();
        if (!HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        displayLock = std::make_unique<DisplayLock>();
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        // The first paint fits the document frame.
        canvas_test::CanvasWindow screen;
        ASSERT_NO_FATAL_FAILURE(screen.Open(doc.get(), kPaneWidth, kPaneHeight, kCanvasFrame));
        window = screen.window;
        pane = screen.pane;
        view = screen.view;
        origin = screen.origin;
    }
    void TearDown() override
    {
        if (window != nullptr && KW_Wnd::IsLive(window))
            window->Close();
        Pump(10);
        doc.reset();
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
        AnimTest::TearDown();
    }
    void SetView(float zoom, float rotation) { canvas_test::SetView(view, zoom, 0.0f, 0.0f, rotation); }
    // Screen coordinates of a canvas pixel, as xdotool arguments.
    std::string X(int x) const { return std::to_string(origin.x + kCanvasFrame.left + x); }
    std::string Y(int y) const { return std::to_string(origin.y + kCanvasFrame.top + y); }
    bool MoveTo(int x, int y) { return RunWithLoop({"xdotool", "mousemove", "--sync", X(x), Y(y)}); }
    bool Xdo(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return RunWithLoop(all);
    }
    // Whether the document frame's colour is on screen within a pixel of the
    // canvas pixel.
    bool FrameNear(int x, int y)
    {
        const rgb_color frame = TavuView::kFrameColor;
        const int tolerance = gdk_visual_get_system()->depth < 24 ? 8 : 0; // dithered below 24 bits
        for (int dx = -1; dx <= 1; dx++) {
            const Rgb p = ScreenPixel(origin.x + kCanvasFrame.left + x + dx, origin.y + kCanvasFrame.top + y);
            if (std::abs(p.r - frame.r) <= tolerance && std::abs(p.g - frame.g) <= tolerance &&
                std::abs(p.b - frame.b) <= tolerance)
                return true;
        }
        return false;
    }

    std::unique_ptr<DisplayLock> displayLock;
    std::unique_ptr<TavuDoc> doc;
    KW_Wnd* window = nullptr;
    canvas_test::MessagePane* pane = nullptr;
    TavuView* view = nullptr;
    KW_Point origin;
};

TEST_F(CanvasInputTest, ARightDragPansTheDocumentOnScreen)
{
    // At the fit zoom 0.9 the frame's left side is 180 pixels left of the
    // centre.
    ASSERT_TRUE(PumpUntil([&] { return FrameNear(20, 150); }));
    ASSERT_TRUE(MoveTo(200, 150));
    ASSERT_TRUE(Xdo({"mousedown", "3"}));
    ASSERT_TRUE(MoveTo(215, 160));
    ASSERT_TRUE(MoveTo(230, 165));
    ASSERT_TRUE(Xdo({"mouseup", "3"}));
    ASSERT_TRUE(PumpUntil([&] { return FrameNear(50, 150); }));
    EXPECT_FALSE(FrameNear(20, 150));
    const float unit = 150.0f * 0.9f;
    EXPECT_NEAR(view->Graphics()->Pan().x, 30.0f / unit, 1e-4);
    EXPECT_NEAR(view->Graphics()->Pan().y, -15.0f / unit, 1e-4);
    EXPECT_FLOAT_EQ(view->Graphics()->Zoom(), 0.9f);
    EXPECT_TRUE(pane->messages.empty());
}

TEST_F(CanvasInputTest, ShiftRightDragsZoomAndTheWheelZoomsOut)
{
    struct Case {
        int from, to;
        float zoom;
    };
    // 100 pixels right in the 400-pixel canvas from zoom 1; 400 pixels
    // left, out of the canvas, stops at the smallest zoom.
    const Case cases[] = {{250, 350, 1.75f}, {390, -10, 0.01f}};
    for (const Case& c : cases) {
        SetView(1.0f, 0.0f);
        ASSERT_TRUE(MoveTo(c.from, 150));
        ASSERT_TRUE(Xdo({"keydown", "shift", "mousedown", "3"}));
        ASSERT_TRUE(MoveTo((c.from + c.to) / 2, 150));
        ASSERT_TRUE(MoveTo(c.to, 150));
        ASSERT_TRUE(Xdo({"mouseup", "3", "keyup", "shift"}));
        EXPECT_FLOAT_EQ(view->Graphics()->Zoom(), c.zoom) << c.from << " to " << c.to;
    }
    SetView(1.0f, 0.0f);
    ASSERT_TRUE(MoveTo(200, 150));
    ASSERT_TRUE(Xdo({"click", "4"}));
    ASSERT_TRUE(PumpUntil([&] { return view->Graphics()->Zoom() != 1.0f; }));
    EXPECT_FLOAT_EQ(view->Graphics()->Zoom(), 0.8f);
}

TEST_F(CanvasInputTest, ControlRightDragsRotateAndShiftSnaps)
{
    struct Case {
        float accumulated;
        float shown;
    };
    const Case cases[] = {{0.40f, kPi / 4}, {0.39f, 0.0f}};
    for (const Case& c : cases) {
        SetView(1.0f, c.accumulated);
        // Straight out from the centre: no angle swept, Shift snaps.
        ASSERT_TRUE(MoveTo(300, 150));
        ASSERT_TRUE(Xdo({"keydown", "ctrl", "mousedown", "3", "keyup", "ctrl", "keydown", "shift"}));
        ASSERT_TRUE(MoveTo(330, 150));
        EXPECT_NEAR(view->Graphics()->ViewRotation(), c.shown, 1e-5) << c.accumulated;
        ASSERT_TRUE(Xdo({"mouseup", "3", "keyup", "shift"}));
    }
    // A quarter turn about the centre, without Shift.
    SetView(1.0f, 0.0f);
    ASSERT_TRUE(MoveTo(300, 150));
    ASSERT_TRUE(Xdo({"keydown", "ctrl", "mousedown", "3"}));
    ASSERT_TRUE(MoveTo(280, 90));
    ASSERT_TRUE(MoveTo(200, 50));
    ASSERT_TRUE(Xdo({"mouseup", "3", "keyup", "ctrl"}));
    EXPECT_NEAR(std::fabs(view->Graphics()->ViewRotation()), kPi / 2, 1e-4);
}

TEST_F(CanvasInputTest, LeftAndMiddleStrokesReachTheTool)
{
    canvas_test::Scripts scripts;
    view->SetTool(scripts.RecordingTool());
    MeshLayer* layer = new MeshLayer();
    doc->AddLayer(layer);
    doc->SetCurrentLayer(layer);
    SetView(1.0f, 0.0f);

    ASSERT_TRUE(MoveTo(200, 150));
    ASSERT_TRUE(Xdo({"keydown", "shift", "mousedown", "1", "keyup", "shift"}));
    ASSERT_TRUE(MoveTo(230, 120));
    ASSERT_TRUE(MoveTo(260, 90));
    ASSERT_TRUE(Xdo({"mouseup", "1"}));
    ASSERT_TRUE(MoveTo(50, 75));
    ASSERT_TRUE(Xdo({"click", "2"}));
    ASSERT_TRUE(PumpUntil([&] { return pane->messages.size() >= 4; }));

    const std::vector<canvas_test::Call> calls = scripts.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front().name, "down");
    EXPECT_EQ(calls.front().pt, KW_Point(200, 150));
    EXPECT_TRUE(calls.front().shift);
    EXPECT_NEAR(calls.front().vec.x, 0.0f, 1e-2);
    const canvas_test::Call& up = calls[calls.size() - 3];
    EXPECT_EQ(up.name, "up");
    EXPECT_EQ(up.pt, KW_Point(260, 90));
    EXPECT_EQ(up.startPt, KW_Point(200, 150));
    EXPECT_NEAR(up.vec.x, 0.4f, 1e-2);
    EXPECT_NEAR(up.vec.y, 0.4f, 1e-2);
    EXPECT_FALSE(up.shift);
    EXPECT_TRUE(up.sameView);
    for (size_t i = 1; i + 3 < calls.size(); i++)
        EXPECT_EQ(calls[i].name, "moved") << i;
    // The middle button's stroke.
    EXPECT_EQ(calls[calls.size() - 2].name, "down");
    EXPECT_EQ(calls[calls.size() - 2].pt, KW_Point(50, 75));
    EXPECT_NEAR(calls[calls.size() - 2].vec.x, -1.0f, 1e-2);
    EXPECT_EQ(calls.back().name, "up");

    const std::vector<int> expected = {kMsgRedrawOthers, kMsgUpdate, kMsgRedrawOthers, kMsgUpdate};
    EXPECT_EQ(pane->messages, expected);
}

} // namespace
