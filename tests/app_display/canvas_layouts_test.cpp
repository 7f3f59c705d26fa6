// The main pane's canvases and playback: the four layouts and their
// geometry, divider drags and their limits, the current canvas, keeping the
// canvases usable when the window shrinks, the divider pixels; playback on
// an injected clock (timer periods, pacing, play range, frame skipping, the
// soundtrack through an output without a device) and the playback buttons;
// dropped files.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_drawing.h"
#include "app/mainlayer.h"
#include "app/panels/defaultstyleshape.h"
#include "app/panels/layerwnd.h"
#include "app/panels/timelinestate.h"
#include "app/tavu.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "graphics/kw_png.h"
#include "graphics/kw_sound_player.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/graphics/sound_test_support.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_button.h"
#include "ui/kw_cursor.h"
#include "ui/kw_slider.h"

using namespace kwtest;

namespace {

// The default window size; the layout expectations below use 500 as the full width, so the canvas
// area runs from column 0 to 499.
const int kWidth = 500;
const int kHeight = 400;

// A window that notes the codes its pane passes up, with their "path".
class RecordingWindow : public KW_Wnd {
public:
    RecordingWindow(int width = kWidth, int height = kHeight)
        : KW_Wnd("Canvases", KW_Rect(0, 0, width - 1, height - 1), true, WINDOW_PLAIN, nullptr)
    {}
    // Records every code that reaches the window, and also any "path" string it carries. Because
    // codes without a path add nothing to paths, an index into paths does not match the same index
    // into got.
    void HandleMessage(KW_Message* message) override
    {
        got.push_back(message->fWhat);
        const char* path = nullptr;
        if (message->FindString("path", &path))
            paths.push_back(path);
    }
    // Counts how many times the code was received, which lets a test check that a message went up
    // exactly once or not at all.
    int Count(int32_t code) const
    {
        int n = 0;
        for (int32_t c : got)
            n += c == code;
        return n;
    }
    std::vector<int32_t> got;
    std::vector<std::string> paths;
};

// Timers and a clock that the test drives: nothing sleeps, nothing ticks by
// itself.
struct TimingLog {
    // Fields that FakeTiming fills in: the period of each timer added, how many times timer 7 was
    // removed, the fake clock's current and start readings, and each requested sleep in
    // milliseconds.
    std::vector<float> periods;
    int removed = 0;
    float now = 0.0f;
    float start = 0.0f;
    std::vector<int> sleeps;
    // Seconds each read of the clock moves it on (drawing that takes time).
    float costPerRead = 0.0f;
};

class FakeTiming : public MainLayer::PlaybackTiming {
public:
    explicit FakeTiming(TimingLog* log) : fLog(log) {}
    // Logs the requested period and always returns id 7. RemoveTimer counts only that id, so
    // removed counts the removals of the timer handed out here.
    int AddTimer(KW_Wnd*, float seconds, KW_Handler*, int) override
    {
        fLog->periods.push_back(seconds);
        return 7;
    }
    void RemoveTimer(KW_Wnd*, int id) override { fLog->removed += id == 7; }
    // Elapsed is measured from the clock's reading at this point, so each playback run starts from
    // zero no matter how far now has already advanced.
    void StartClock() override { fLog->start = fLog->now; }
    void StopClock() override {}
    // Each read moves the clock forward by costPerRead before returning. A tick that reads the
    // clock three times at 0.001 therefore measures 2 ms between its first read and its last.
    float Elapsed() override
    {
        fLog->now += fLog->costPerRead;
        return fLog->now - fLog->start;
    }
    void Sleep(int milliseconds) override { fLog->sleeps.push_back(milliseconds); }

private:
    TimingLog* fLog;
};

class CanvasPaneTest : public ::testing::Test {
protected:
    // Saves the run settings and the quality preference because tests change FrameSkipping,
    // MuteSoundtrack and QualityFlags. Setting both range globals to -1 means no play range.
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        fSavedSettings = gRunSettings;
        fSavedQuality = gPrefs.QualityFlags;
        PlayRangeStart = -1;
        PlayRangeEnd = -1;
    }
    // The loop tests call this in the middle of a test and gtest calls it again at the end, so it
    // must handle a pane and window that are already gone. Nulling the pointers makes the second
    // call do nothing but pump and restore.
    void TearDown() override
    {
        // Detaches the document before the window closes, because fDocument is owned by the
        // fixture and not by the pane.
        if (fPane != nullptr)
            fPane->ClearDocument();
        if (fWindow != nullptr)
            fWindow->Close();
        fPane = nullptr;
        fWindow = nullptr;
        // Lets the close finish before the globals are restored.
        Pump(10);
        gRunSettings = fSavedSettings;
        gPrefs.QualityFlags = fSavedQuality;
        PlayRangeStart = -1;
        PlayRangeEnd = -1;
    }
    // The pane in a window of its own, on a document of one vector layer.
    void Open(int width = kWidth, int height = kHeight, float fps = 24.0f)
    {
        fWindow = new RecordingWindow(width, height);
        fPane = new MainLayer(fWindow->Bounds());
        fWindow->AddLayer(fPane);
        fPane->SetPlaybackTiming(std::make_unique<FakeTiming>(&fTiming));
        fDocument = std::make_unique<TavuDoc>();
        fDocument->SetFps(fps);
        fDocument->SetStartFrame(0);
        fDocument->SetEndFrame(48);
        auto layer = std::make_unique<MeshLayer>();
        layer->SetName("Layer 1");
        fLayer = layer.get();
        fDocument->AddLayer(layer.release());
        fDocument->SetCurrentLayer(fLayer);
        fPane->SetDocument(fDocument.get());
        fWindow->got.clear();
    }
    // A missing canvas yields -1,-1,-1,-1, so a comparison through Text fails with readable output
    // instead of dereferencing null.
    KW_Rect Frame(int entry) const
    {
        TavuView* canvas = fPane->Canvas(entry);
        return canvas != nullptr ? canvas->Frame() : KW_Rect(-1, -1, -1, -1);
    }
    // A frame as text, so that failures show it.
    static std::string Text(const KW_Rect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    // A drag is a single move between the press and the release, so the pane sees only the start
    // and end points.
    void Drag(KW_Point from, KW_Point to)
    {
        fPane->MouseDown(from, 1, 0, nullptr);
        fPane->MouseMoved(to, 0, nullptr);
        fPane->MouseUp(to, 1, 0, nullptr);
    }
    // Ticks until the frames seen reach the count.
    std::vector<int> Frames(int ticks)
    {
        std::vector<int> frames;
        for (int i = 0; i < ticks; i++) {
            fPane->PostMessage(1106);
            frames.push_back(fDocument->CurrentFrame());
        }
        return frames;
    }

    std::unique_ptr<DisplayLock> fDisplayLock;
    TavuRunSettings fSavedSettings;
    int fSavedQuality = 0;
    RecordingWindow* fWindow = nullptr;
    MainLayer* fPane = nullptr;
    std::unique_ptr<TavuDoc> fDocument;
    MeshLayer* fLayer = nullptr;
    TimingLog fTiming;
};

// --- Layouts ------------------------------------------------------------------------------------

TEST_F(CanvasPaneTest, EachLayoutSplitsTheCanvasAreaWithFivePixelGaps)
{
    Open();
    // The canvas area covers the full width and fills the space between the tool options strip and
    // the control strip.
    const KW_Rect a = fPane->CanvasArea();
    ASSERT_EQ(0, a.left);
    ASSERT_EQ(kWidth - 1, a.right);
    EXPECT_EQ(fPane->ToolOptionsStrip()->Frame().bottom + 1, a.top);
    EXPECT_EQ(fPane->ControlStrip()->Frame().top - 1, a.bottom);
    // y is the last row of the upper canvases: two rows above the middle, which leaves rows y+1 to
    // y+5 as the five-pixel gap and starts the lower canvases at y+6.
    const int y = a.top + a.Height() / 2 - 2;

    struct Case {
        int layout;
        std::vector<KW_Rect> frames;
    };
    // In the side-by-side layouts the left canvas covers columns 0 to 248 (249 wide), the gap
    // covers 249 to 253, and the right canvas covers 254 to 499 (246 wide).
    const Case cases[] = {
        {1, {a}},
        {2, {KW_Rect(0, a.top, 248, a.bottom), KW_Rect(254, a.top, 499, a.bottom)}},
        {3, {KW_Rect(0, a.top, 499, y), KW_Rect(0, y + 6, 499, a.bottom)}},
        {4,
         {KW_Rect(0, a.top, 248, y), KW_Rect(254, a.top, 499, y), KW_Rect(0, y + 6, 248, a.bottom),
          KW_Rect(254, y + 6, 499, a.bottom)}},
    };
    for (const Case& c : cases) {
        fPane->PostMessage(3000 + c.layout); // the layout button
        EXPECT_EQ(c.layout, fPane->ViewLayout());
        // Entries beyond the layout's count must be null, so switching to fewer canvases removes
        // the extra ones instead of hiding them.
        for (int i = 0; i < MainLayer::kMaxCanvases; i++) {
            SCOPED_TRACE("layout " + std::to_string(c.layout) + " entry " + std::to_string(i));
            if (i < (int)c.frames.size()) {
                EXPECT_EQ(Text(c.frames[i]), Text(Frame(i)));
                EXPECT_EQ(fDocument.get(), fPane->Canvas(i)->Document());
            } else {
                EXPECT_EQ(nullptr, fPane->Canvas(i));
            }
        }
        // After every layout change the first canvas is current and focused.
        EXPECT_EQ(fPane->Canvas(0), fPane->CurrentCanvas());
        EXPECT_TRUE(fPane->Canvas(0)->IsFocused());
    }
}

TEST_F(CanvasPaneTest, DividersDrawTheirFiveLinesBetweenTheCanvases)
{
    Open();
    fPane->PostMessage(3002);
    KW_PlatformImage* image = fPane->Image();
    // The row is 20 pixels into the area, which is inside both side-by-side canvases and clear of
    // any horizontal divider.
    const int row = fPane->CanvasArea().top + 20;
    auto at = [&](int x) {
        const uint8_t* p = image->PixelAddress(x, row);
        return Rgb{p[0], p[1], p[2]};
    };
    auto rgb = [](const rgb_color& c) { return Rgb{c.r, c.g, c.b}; };
    // The five gap columns 249 to 253 are drawn, in order, as outline, highlight, fill, shadow and
    // outline.
    EXPECT_EQ(rgb(gColors.WidgetOutline), at(249));
    EXPECT_EQ(rgb(gColors.WidgetHighlight), at(250));
    EXPECT_EQ(rgb(gColors.WidgetFill), at(251));
    EXPECT_EQ(rgb(gColors.WidgetShadow), at(252));
    EXPECT_EQ(rgb(gColors.WidgetOutline), at(253));

    // Without a document the area is plain grey, also after a layout
    // button, which only keeps the layout.
    fPane->ClearDocument();
    // Column 251 is the middle of the former gap, so the grey there shows that the divider is no
    // longer drawn.
    EXPECT_EQ((Rgb{119, 119, 119}), at(251));
    fPane->PostMessage(3004);
    EXPECT_EQ(4, fPane->ViewLayout());
    EXPECT_EQ((Rgb{119, 119, 119}), at(251));
    EXPECT_EQ(nullptr, fPane->Canvas(0));
    EXPECT_EQ(nullptr, fPane->CurrentCanvas());
}

TEST_F(CanvasPaneTest, DraggedDividersLeaveEveryCanvasAtLeast62Pixels)
{
    Open();
    const KW_Rect a = fPane->CanvasArea();
    const int middleY = (a.top + a.bottom) / 2;
    fPane->PostMessage(3002);
    // DividersAt returns 1 on the vertical divider, 2 on the horizontal one, 3 where they cross,
    // and 0 off any divider: column 248 is the left canvas's last column.
    ASSERT_EQ(1, fPane->DividersAt(KW_Point(251, middleY)));
    EXPECT_EQ(0, fPane->DividersAt(KW_Point(248, middleY)));

    // Dragging to column 3 clamps the left canvas to 62 pixels (0 to 61), so the gap is 62 to 66
    // and the right canvas starts at 67.
    Drag(KW_Point(251, middleY), KW_Point(3, middleY));
    EXPECT_EQ(62, Frame(0).Width());
    EXPECT_EQ(67, Frame(1).left);
    EXPECT_EQ(a.right, Frame(1).right);

    // Column 64 is the middle of the 62 to 66 gap. Past the window's edge, the right canvas clamps
    // to 62 pixels (438 to 499), so the left one ends at 432.
    Drag(KW_Point(64, middleY), KW_Point(kWidth + 40, middleY));
    EXPECT_EQ(62, Frame(1).Width());
    EXPECT_EQ(Frame(0).right + 6, Frame(1).left);

    // An ordinary drag puts the pointer on the gap's middle column.
    Drag(KW_Point(Frame(0).right + 3, middleY), KW_Point(300, middleY));
    // With the pointer at 300 on the middle column, the gap covers 298 to 302.
    EXPECT_EQ(297, Frame(0).right);
    EXPECT_EQ(303, Frame(1).left);
    // A vertical divider drag leaves the heights untouched.
    EXPECT_EQ(a.Height(), Frame(0).Height());

    // Over-under: the horizontal divider, clamped at the bottom.
    fPane->PostMessage(3003);
    // gapY is the gap's first row, so gapY+2 is its middle row, where DividersAt reports the
    // horizontal divider.
    const int gapY = Frame(0).bottom + 1;
    ASSERT_EQ(2, fPane->DividersAt(KW_Point(100, gapY + 2)));
    Drag(KW_Point(100, gapY + 2), KW_Point(100, a.bottom + 50));
    EXPECT_EQ(62, Frame(1).Height());
    EXPECT_EQ(a.bottom, Frame(1).bottom);
    EXPECT_EQ(a.Width(), Frame(0).Width());
}

TEST_F(CanvasPaneTest, WhereTheFourWayDividersMeetBothFollowAndTheFourWayCursorShows)
{
    Open();
    fWindow->Show();
    ASSERT_TRUE(WaitMapped(fWindow, kWidth, kHeight));
    fPane->PostMessage(3004);
    // Three pixels past each canvas edge is the middle of both gaps, which is where they cross.
    const KW_Point meet(Frame(0).right + 3, Frame(0).bottom + 3);
    ASSERT_EQ(3, fPane->DividersAt(meet));

    // Each move is expected to set a different window cursor: one at the crossing, one on the
    // vertical divider only, and one on the horizontal divider only.
    fPane->MouseMoved(meet, 0, nullptr);
    KW_Cursor* fourWay = fWindow->CurrentCursor();
    ASSERT_NE(nullptr, fourWay);
    fPane->MouseMoved(KW_Point(meet.x, Frame(0).top + 10), 0, nullptr);
    KW_Cursor* leftRight = fWindow->CurrentCursor();
    fPane->MouseMoved(KW_Point(Frame(0).left + 10, meet.y), 0, nullptr);
    KW_Cursor* upDown = fWindow->CurrentCursor();
    EXPECT_NE(fourWay, leftRight);
    EXPECT_NE(fourWay, upDown);
    EXPECT_NE(leftRight, upDown);

    // Both dividers follow a single drag. Column 150 is the middle of gap 148 to 152, and row
    // top+100 is the middle of gap top+98 to top+102, so the upper canvases end at top+97 and the
    // lower ones start at top+103.
    Drag(meet, KW_Point(150, fPane->CanvasArea().top + 100));
    EXPECT_EQ(147, Frame(0).right);
    EXPECT_EQ(147, Frame(2).right);
    EXPECT_EQ(153, Frame(1).left);
    EXPECT_EQ(153, Frame(3).left);
    const int gy = fPane->CanvasArea().top + 98;
    EXPECT_EQ(gy - 1, Frame(0).bottom);
    EXPECT_EQ(gy - 1, Frame(1).bottom);
    EXPECT_EQ(gy + 5, Frame(2).top);
    EXPECT_EQ(gy + 5, Frame(3).top);
}

TEST_F(CanvasPaneTest, AClickIntoAnotherCanvasMakesItCurrent)
{
    Open();
    fPane->PostMessage(3002);
    const KW_Rect right = Frame(1);
    const KW_Point inside((right.left + right.right) / 2, (right.top + right.bottom) / 2);
    // A full click inside the right canvas is what moves the current canvas and the focus away
    // from the default canvas 0.
    fPane->MouseDown(inside, 1, 0, nullptr);
    fPane->MouseUp(inside, 1, 0, nullptr);
    EXPECT_EQ(fPane->Canvas(1), fPane->CurrentCanvas());
    EXPECT_TRUE(fPane->Canvas(1)->IsFocused());
    EXPECT_FALSE(fPane->Canvas(0)->IsFocused());
}

TEST_F(CanvasPaneTest, AShrinkingWindowKeepsTheAbsorbingCanvasUsable)
{
    Open(800, kHeight);
    fPane->PostMessage(3002);
    const int middleY = (fPane->CanvasArea().top + fPane->CanvasArea().bottom) / 2;
    // In the 800-wide window the gap is 698 to 702, so the right canvas covers 703 to 799.
    Drag(KW_Point(Frame(0).right + 3, middleY), KW_Point(700, middleY));
    ASSERT_EQ(697, Frame(0).right);

    // The window shrinks to 600: the right canvas would be cut to nothing.
    fPane->ResizeTo(600, kHeight);
    // Both the resize and the notification are called directly. Without them the right canvas
    // would start at 703, past the new last column 599.
    fPane->WindowResized(KW_Point(800, kHeight), KW_Point(600, kHeight));
    // After the resize the canvases end a slider's thickness above the control strip, not directly
    // on it.
    const int bottom = fPane->ControlStrip()->Frame().top - 1 - KW_Slider::Thickness();
    // 600-1-64-2 is 533, so the left canvas ends at 532, the gap is 533 to 537, and the right
    // canvas covers 538 to 599, which is 62 wide.
    EXPECT_EQ(600 - 1 - 64 - 2, Frame(0).right + 1);
    EXPECT_EQ(599, Frame(1).right);
    EXPECT_GE(Frame(1).Width(), 62);
    EXPECT_EQ(bottom, Frame(0).bottom);
    EXPECT_EQ(bottom, Frame(1).bottom);
}

// --- Display quality of the current canvas -------------------------------------------------------

TEST_F(CanvasPaneTest, QualityBitsGoToTheCurrentCanvasAndToThePreferenceInTheSingleView)
{
    Open();
    // The preference starts at a different value, so the next check proves it was overwritten.
    gPrefs.QualityFlags = 0x05E;
    fPane->SetQualityFlags(0x016);
    EXPECT_EQ(0x016, fPane->Canvas(0)->QualityFlags());
    EXPECT_EQ(0x016, gPrefs.QualityFlags);

    fPane->PostMessage(3002);
    // With two canvases, only the current canvas takes the bits; the preference keeps the
    // single-view value.
    fPane->SetQualityFlags(0x002);
    EXPECT_EQ(0x002, fPane->QualityFlags());
    EXPECT_EQ(0x016, gPrefs.QualityFlags);

    fPane->ClearDocument();
    // Without a canvas the bits still reach the preference, and the pane reports that value.
    fPane->SetQualityFlags(0x0EE);
    EXPECT_EQ(0x0EE, gPrefs.QualityFlags);
    EXPECT_EQ(0x0EE, fPane->QualityFlags());
}

// --- Playback -----------------------------------------------------------------------------------

TEST_F(CanvasPaneTest, TheTimerRunsAtTwiceTheRateAbove11FpsAndSleepsOnlyThere)
{
    struct Case {
        float fps;
        float period;
        bool sleeps;
    };
    // Above 11 fps the timer period is half a frame: 1/48 s at 24 fps and 1/24 s at 12 fps. At 10
    // and 11 fps it is a whole frame.
    const Case cases[] = {{24.0f, 1.0f / 48.0f, true},
                          {10.0f, 0.1f, false},
                          {12.0f, 1.0f / 24.0f, true},
                          {11.0f, 1.0f / 11.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        // Each case starts a fresh pane; fTiming is reset after the old pane is gone, because the
        // new FakeTiming writes into the same log.
        TearDown();
        fTiming = TimingLog();
        Open(kWidth, kHeight, c.fps);
        fPane->PostMessage(1103);
        ASSERT_TRUE(fPane->IsPlaying());
        ASSERT_EQ(1u, fTiming.periods.size());
        EXPECT_FLOAT_EQ(c.period, fTiming.periods[0]);
        // Drawing is quick (the tick reads the clock at its start and twice
        // at its end: 2 ms): the rest of the frame is slept.
        fTiming.costPerRead = 0.001f;
        Frames(3);
        if (c.sleeps) {
            ASSERT_EQ(3u, fTiming.sleeps.size());
            // The sleep is the frame time minus the 2 ms of drawing, truncated. At 24 fps that is
            // (int)(41.67-2) = 39, and at 12 fps it is (int)(83.33-2) = 81.
            EXPECT_EQ((int)(1000.0f / c.fps - 2.0f), fTiming.sleeps[0]);
        } else {
            EXPECT_TRUE(fTiming.sleeps.empty());
        }
        fPane->PostMessage(1102);
        EXPECT_FALSE(fPane->IsPlaying());
        // Stopping removes the single timer that playback added.
        EXPECT_EQ(1, fTiming.removed);
    }
}

TEST_F(CanvasPaneTest, APlayRangeStartsAtItsFirstFrameAndLoops)
{
    Open();
    PlayRangeStart = 10;
    PlayRangeEnd = 20;
    // Frame 5 lies outside the range, so playback jumps to the range's first frame, and after 20
    // it goes back to 10.
    fDocument->SetCurrentFrame(5);
    fPane->PostMessage(1103);
    const std::vector<int> frames = Frames(14);
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 10, 11, 12}), frames);

    // Without a range it runs to the end frame and starts over at the start.
    PlayRangeStart = -1;
    PlayRangeEnd = -1;
    // The end frame 48 is played; the next tick returns to the start frame, 2, not to 0.
    fDocument->SetStartFrame(2);
    fDocument->SetCurrentFrame(47);
    EXPECT_EQ((std::vector<int>{48, 2, 3}), Frames(3));
}

TEST_F(CanvasPaneTest, FramesAreSkippedOnlyWhenAllowedAndDrawingIsLate)
{
    // Each tick's drawing costs 0.1 s at 24 fps: about 1.4 frames late.
    for (bool skipping : {false, true}) {
        SCOPED_TRACE(skipping);
        TearDown();
        fTiming = TimingLog();
        Open();
        gRunSettings.FrameSkipping = skipping;
        fPane->PostMessage(1103);
        // Three reads at 0.05 s measure 0.1 s per tick, while a frame at 24 fps lasts 1/24 (about
        // 0.042) s. Each tick is therefore about 2.4 frames long, roughly 1.4 frames late.
        fTiming.costPerRead = 0.05f;
        const std::vector<int> frames = Frames(4);
        if (skipping) {
            // The first tick still advances by exactly one frame, and the skipping shows up only
            // from the second tick on.
            EXPECT_EQ(1, frames[0]);
            EXPECT_GT(frames[1] - frames[0], 1);
            EXPECT_GT(frames[3], 4);
        } else {
            EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), frames);
        }
        // A late tick has nothing left to sleep, whether or not it skips frames.
        EXPECT_TRUE(fTiming.sleeps.empty());
        EXPECT_LT(fPane->MeasuredRate(), 24.0f);
    }
}

TEST_F(CanvasPaneTest, ThePlaybackButtonsMoveTheFrameAndStopPlayback)
{
    Open();
    // Step Back at 0 does nothing; Step Forward to 1 says the document changed.
    fPane->PostMessage(1101);
    // 1006 is counted as the notice that the document changed; a step back that cannot move sends
    // none.
    EXPECT_EQ(0, fDocument->CurrentFrame());
    EXPECT_EQ(0, fWindow->Count(1006));
    fPane->PostMessage(1104);
    EXPECT_EQ(1, fDocument->CurrentFrame());
    EXPECT_EQ(1, fWindow->Count(1006));
    fPane->PostMessage(1101);
    EXPECT_EQ(0, fDocument->CurrentFrame());
    EXPECT_EQ(2, fWindow->Count(1006));

    // Step Forward past the end keeps counting.
    fDocument->SetCurrentFrame(48);
    // Stepping forward from 48 reaches 49, past the document's end frame. Message 1105 then sets
    // the frame back to the end frame, 48, and 1100 sets it to the start frame, 0.
    fPane->PostMessage(1104);
    EXPECT_EQ(49, fDocument->CurrentFrame());
    fPane->PostMessage(1105);
    EXPECT_EQ(48, fDocument->CurrentFrame());
    fPane->PostMessage(1100);
    EXPECT_EQ(0, fDocument->CurrentFrame());

    // Playing: only Rewind, Stop and Jump To End are enabled; any of the
    // others stops first.
    fPane->PostMessage(1103);
    // Indexed by button; the true entries are expected to be the three buttons that the comment
    // above names.
    const bool enabled[] = {true, false, true, false, false, true};
    for (int i = 0; i < MainLayer::kPlaybackButtons; i++)
        EXPECT_EQ(enabled[i], fPane->PlaybackButton(i)->IsEnabled()) << i;
    // A second play request while playing adds no timer, so the period log still holds one entry.
    fPane->PostMessage(1103); // already playing: no second timer
    EXPECT_EQ(1u, fTiming.periods.size());
    fPane->PostMessage(1104);
    EXPECT_FALSE(fPane->IsPlaying());
    EXPECT_EQ(1, fTiming.removed);
    // The clock never advanced during this run, and the rate reported afterwards is expected to
    // equal the document's 24 fps.
    EXPECT_FLOAT_EQ(24.0f, fPane->MeasuredRate());

    // Without a document nothing moves and nothing plays.
    fPane->ClearDocument();
    fPane->PostMessage(1103);
    fPane->PostMessage(1104);
    EXPECT_FALSE(fPane->IsPlaying());
}

TEST_F(CanvasPaneTest, TheSoundtrackFollowsPlaybackAndScrubbingAndMutingSilencesIt)
{
    test_support::TempFolder folder;
    const std::string wav = folder.Path() + "/track.wav";
    // At 1000 samples per second and 10 fps each frame covers 100 samples, so frame 3 starts at
    // sample 300. NumberedSamples makes each sample's value its own index, which FrameNumbers
    // reads back.
    const int rate = 1000;
    ASSERT_TRUE(soundtest::WriteFloats(wav, 1, rate, soundtest::NumberedSamples(rate * 4)));
    soundtest::FakeOutput output;
    Open(kWidth, kHeight, 10.0f);
    fPane->SetSoundtrackPlayer(std::make_unique<KW_SoundPlayer>(wav.c_str(), &output));
    ASSERT_TRUE(fPane->SoundtrackPlayer()->IsLoaded());
    // Pulls one mono frame from the fake output's stream and returns its number, giving the
    // position the player has reached.
    auto nextSoundFrame = [&] { return soundtest::FrameNumbers(output.stream->Pull(1), 1)[0]; };

    // A frame change while stopped plays that frame's slice.
    fDocument->SetCurrentFrame(3);
    // 1004 is posted after the frame is set, and the player answers it by seeking.
    fPane->PostMessage(1004);
    ASSERT_NE(nullptr, output.stream);
    EXPECT_EQ(300, nextSoundFrame());

    // Playing from 3: each tick seeks to its frame's time.
    fPane->PostMessage(1103);
    EXPECT_TRUE(output.stream->running);
    EXPECT_EQ(300, nextSoundFrame());
    Frames(1);
    // One tick moves to frame 4, so the next sample is 400.
    EXPECT_EQ(400, nextSoundFrame());
    fPane->PostMessage(1102);
    EXPECT_FALSE(output.stream->running);

    // Muted, neither playback nor scrubbing touches it.
    gRunSettings.MuteSoundtrack = true;
    // Compared after the muted run: neither play, ticks, stop nor a step may start the stream
    // again.
    const int starts = output.stream->starts;
    fPane->PostMessage(1103);
    Frames(2);
    fPane->PostMessage(1102);
    fPane->PostMessage(1104);
    EXPECT_EQ(starts, output.stream->starts);
    // The player holds a pointer to output, which is a local, so the player is removed while
    // output still exists.
    fPane->SetSoundtrackPlayer(nullptr); // before the output goes
}

TEST_F(CanvasPaneTest, ASoundtrackThatDoesNotLoadLeavesPlaybackSilentButWorking)
{
    Open();
    fDocument->SetSoundtrack("/nonexistent/track.wav");
    // Clearing and setting the document again makes the pane read the soundtrack path, which
    // cannot be loaded.
    fPane->ClearDocument();
    fPane->SetDocument(fDocument.get());
    EXPECT_EQ(nullptr, fPane->SoundtrackPlayer());
    fPane->PostMessage(1103);
    // Playback advances one frame per tick even without a player.
    EXPECT_EQ((std::vector<int>{1, 2}), Frames(2));
}

// --- Dropped files ------------------------------------------------------------------------------

TEST_F(CanvasPaneTest, AnObjFileDroppedOnADocumentGoesToTheImportCommand)
{
    Open();
    // The upper-case extension still counts as OBJ. The pane handles nothing itself and only
    // passes 3127 up with the path.
    fPane->FileDropped("/models/teapot.OBJ", KW_Point(50, 50), 0);
    ASSERT_EQ(1, fWindow->Count(3127));
    ASSERT_EQ(1u, fWindow->paths.size());
    EXPECT_EQ("/models/teapot.OBJ", fWindow->paths[0]);
}

// Writes a small PNG picture.
bool WritePicture(const std::string& path)
{
    // An 8 by 8 opaque fill, which is enough for a real PNG that an importer can open.
    PixelCanvas picture(8, 8);
    picture.Fill(0, 0, 7, 7, PixelRgba{200, 30, 30, 255});
    return KW_WritePngFile(path.c_str(), picture.Info());
}

// The real main window with its tool windows; alerts are answered from
// inside their loops.
class DroppedFilesTest : public ::testing::Test {
protected:
    // The preferences and DefaultStyleShape are reset on both sides of each test so that the main
    // window is built from defaults. Pump lets the new window finish building before its pane and
    // initial document are checked.
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        gPrefs.SetDefaults();
        DefaultStyleShape = nullptr;
        fWindow = new TavuWnd(nullptr);
        Pump(20);
        fPane = fWindow->MainPane();
        ASSERT_NE(nullptr, fPane);
        ASSERT_NE(nullptr, fWindow->Document());
    }
    void TearDown() override
    {
        if (fWindow != nullptr)
            fWindow->Close();
        Pump(20);
        gPrefs.SetDefaults();
        DefaultStyleShape = nullptr;
    }
    // ModalScript answers, in order, the alerts that open during the drop. Done confirms that
    // every answer was used, so an empty list passes only if the drop needs no answer.
    void Drop(const std::string& path, std::vector<ModalScript::Step> answers)
    {
        ModalScript script(std::move(answers));
        fPane->FileDropped(path.c_str(), KW_Point(100, 100), 0);
        EXPECT_TRUE(script.Done());
    }

    std::unique_ptr<DisplayLock> fDisplayLock;
    TavuWnd* fWindow = nullptr;
    MainLayer* fPane = nullptr;
    test_support::TempFolder fFolder;
};

TEST_F(DroppedFilesTest, ADroppedImageIsAskedAboutAndUsedAsChosen)
{
    const std::string png = fFolder.Path() + "/sketch.png";
    ASSERT_TRUE(WritePicture(png));
    TavuDoc* document = fWindow->Document();
    const int layers = document->CountLayers();

    // Cancel leaves both the current canvas and the layer list as they were.
    Drop(png, {Key('c')}); // Cancel
    EXPECT_FALSE(fPane->CurrentCanvas()->HasTracingImage());
    EXPECT_EQ(layers, document->CountLayers());

    Drop(png, {Key('t')}); // Tracing Image
    EXPECT_TRUE(fPane->CurrentCanvas()->HasTracingImage());
    EXPECT_EQ(layers, document->CountLayers());

    // A new image layer is added to the open document, which stays the same object.
    Drop(png, {Key('n')}); // New Image Layer
    EXPECT_EQ(layers + 1, document->CountLayers());
    EXPECT_EQ(document, fWindow->Document());

    // A movie becomes an image layer without a question.
    Drop(fFolder.Path() + "/walk.mov", {});
    EXPECT_EQ(layers + 2, document->CountLayers());
    EXPECT_EQ(document, fWindow->Document());
}

TEST_F(DroppedFilesTest, OtherFilesOpenAsDocumentsAndAFileThatIsNoneFailsWithAnAlert)
{
    // A saved document opens in place of the new one.
    const std::string saved = fFolder.Path() + "/scene.tavu";
    // Save returns 0 on success; the document is then closed, so the drop has to open the file
    // itself.
    fWindow->Document()->SetPath(saved.c_str());
    ASSERT_EQ(0, fWindow->Document()->Save("a test document"));
    fWindow->CloseDocument();
    ASSERT_EQ(nullptr, fWindow->Document());
    Drop(saved, {});
    ASSERT_NE(nullptr, fWindow->Document());
    EXPECT_STREQ(saved.c_str(), fWindow->Document()->Path());
    EXPECT_NE(nullptr, fPane->CurrentCanvas());

    // A text file is no document: the alert, and no document afterwards.
    const std::string notes = fFolder.Path() + "/notes.txt";
    FILE* file = std::fopen(notes.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fputs("not a document\n", file);
    std::fclose(file);
    // Return dismisses the failure alert; afterwards there is neither a document nor a current
    // canvas.
    Drop(notes, {Key(KEY_RETURN)});
    EXPECT_EQ(nullptr, fWindow->Document());
    EXPECT_EQ(nullptr, fPane->CurrentCanvas());

    // With no document a picture is tried as a document too.
    const std::string png = fFolder.Path() + "/sketch.png";
    ASSERT_TRUE(WritePicture(png));
    // The PNG that becomes a tracing image or a layer in the test above here goes through the
    // document path instead, and it fails with an alert.
    Drop(png, {Key(KEY_RETURN)});
    EXPECT_EQ(nullptr, fWindow->Document());
}

} // namespace
