// The timeline's drawing, probed in the pane's image (no window needed):
// frame numbers by zoom, the tinted rows of an active action, invisible
// frames, the key icons and key symbols, the soundtrack's level bars, the
// seconds grid, and the playback redraw, which must leave exactly the
// picture a full redraw gives.
#include <string>
#include <vector>

#include "lib_tavu/animbool.h"
#include "lib_tavu/animval.h"
#include "tests/app/timeline_test_support.h"
#include "tests/graphics/sound_test_support.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_settings_colors.h"

using namespace timeline_test;

namespace {

// The fill of a selected key icon, also the colour of the current-frame line and of frame 0's
// number, and the red share of the invisible-frame pink.
const rgb_color kRed = {255, 0, 0, 255};
// The fill the tests expect in an unselected key icon or key dot.
const rgb_color kPale = {154, 175, 194, 255};
// The rim and figure colour the tests expect in every key icon.
const rgb_color kRim = {23, 47, 90, 255};

// Weighted average of two colours, divided by the weight sum so weights need not add to 1: Mix(a,
// 1, b, 3) is a quarter a and three quarters b.
rgb_color Mix(rgb_color a, float wa, rgb_color b, float wb)
{
    KW_ColorVector v = (KW_ColorVector(a) * wa + KW_ColorVector(b) * wb) / (wa + wb);
    return v.AsColorStruct();
}

class TimelineDrawTest : public TimelineTest {
protected:
    void SetUp() override
    {
        TimelineTest::SetUp();
        for (bool& shown : saved)
            shown = false;
        // Snapshot of which channel rows are shown, so HideAllRows in one test does not carry into
        // the next; TearDown copies it back.
        std::copy(std::begin(gChannelShown), std::end(gChannelShown), std::begin(saved));
    }
    void TearDown() override
    {
        std::copy(std::begin(saved), std::end(saved), std::begin(gChannelShown));
        TimelineTest::TearDown();
    }
    // With every channel row hidden, the rows area holds only the background, visibility columns,
    // sound bars and grid lines, so single pixels can be probed there.
    void HideAllRows()
    {
        for (bool& shown : gChannelShown)
            shown = false;
    }
    // Steps the zoom out, then in, until PixelsPerFrame equals p; these tests use 8, 4, 2 and 1.
    void Zoom(int p)
    {
        while (view->PixelsPerFrame() > p)
            view->ZoomOut();
        while (view->PixelsPerFrame() < p)
            view->ZoomIn();
    }
    // The left edge of a frame's column in the rows area.
    int ColumnLeft(int frame) const
    {
        // Frame 0's column starts half a frame plus one pixel in from the rows area's left edge:
        // at 8 pixels a frame, with frame 0 first visible, frame 10 starts at left + 4 + 1 + 80.
        const int p = view->PixelsPerFrame();
        return view->RowsArea().left + p / 2 + 1 + (frame - view->FirstVisibleFrame()) * p;
    }
    // The centre line of the key row in slot s.
    int SlotY(int s) const { return view->KeyRowsRect().top + s * TimelineView::kSlotHeight + 8; }

    // Filled by SetUp and restored by TearDown, one entry per channel id.
    bool saved[kChannelIdCount];
};

TEST_F(TimelineDrawTest, FramesAreNumberedEverySixthToEveryFortyEighth)
{
    UseLayer();
    Attach();
    const KW_Rect ruler = view->RulerRect();
    struct Case {
        int p, numbered, current;
    } cases[] = {{8, 6, 80}, {4, 12, 150}, {2, 24, 300}, {1, 48, 600}};
    // At 8, 4, 2 and 1 pixels a frame, a tall tick must mark every 6th, 12th, 24th and 48th frame
    // and no other, checked over at most four numbered frames and only while they are visible.
    for (const Case& c : cases) {
        Zoom(c.p);
        view->SetFrame(c.current, false);
        view->Draw();
        int first = 0, last = 0;
        view->VisibleFrames(&first, &last);
        for (int f = 1; f < std::min(last, 4 * c.numbered); f++) {
            // A tall tick is recognised by the outline colour two pixels above the ruler's bottom,
            // which shorter ticks do not reach.
            const bool tall = SameRgb(Pixel(view->FrameX(f), ruler.bottom - 2), gColors.WidgetOutline);
            EXPECT_EQ(tall, f % c.numbered == 0) << "p " << c.p << " frame " << f;
        }
    }
    // Frame 0's number is red.
    Zoom(8);
    view->SetFrame(0, false);
    // Moving the current frame to 60 takes its red line far from frame 0's column, so red found
    // near x0 comes from the number itself.
    view->SetFrame(60, false);
    const int x0 = view->FrameX(0);
    int red = 0;
    for (int y = ruler.top + 1; y < ruler.bottom - 3; y++) {
        for (int x = std::max(0, x0 - 16); x <= x0 + 16; x++) {
            const rgb_color c = Pixel(x, y);
            // Counts clearly red pixels rather than one exact colour, so anti-aliased edges of the
            // number's glyphs still count.
            red += c.r > 160 && c.g < 100 && c.b < 100;
        }
    }
    EXPECT_GT(red, 0);
}

TEST_F(TimelineDrawTest, AnActiveActionTintsTheRowsWithADoubleOutline)
{
    UseLayer();
    Attach();
    const KW_Rect rows = view->RowsArea();
    const int x = view->FrameX(10) + 3;
    EXPECT_TRUE(SameRgb(Pixel(x, rows.top + 3), gColors.DialogBackground));
    EXPECT_TRUE(SameRgb(Pixel(rows.left, rows.top + 5), gColors.DialogBackground));

    // A pose only tints the rows once the rows are rebuilt and the view is redrawn.
    layer->ActivatePose("walk", true);
    view->RebuildRows(false);
    view->Draw();
    // The tint is one quarter shadow, three quarters dialog background.
    const rgb_color tint = Mix(gColors.WidgetShadow, 1.0f, gColors.DialogBackground, 3.0f);
    EXPECT_TRUE(SameRgb(Pixel(x, rows.top + 3), tint)) << Str(Pixel(x, rows.top + 3));
    // The left edge gets two outline pixels, then the tint starts at the third.
    EXPECT_TRUE(SameRgb(Pixel(rows.left, rows.top + 5), gColors.WidgetOutline));
    EXPECT_TRUE(SameRgb(Pixel(rows.left + 1, rows.top + 5), gColors.WidgetOutline));
    EXPECT_TRUE(SameRgb(Pixel(rows.left + 2, rows.top + 5), tint));
    EXPECT_TRUE(SameRgb(Pixel(x, rows.bottom - 1), gColors.WidgetOutline));
}

TEST_F(TimelineDrawTest, InvisibleFramesArePinkColumns)
{
    // A vector layer's own groups come first; its empty mesh must not be
    // asked for points while the visibility columns are drawn.
    for (int kind : {kGroupLayer, kVectorLayer}) {
        SCOPED_TRACE(kind);
        UseLayer(kind);
        // Frame 25 lies after the false key at 20 and frame 10 before it, so only frame 25's
        // column should turn pink.
        layer->fVisibility.SetValue(0, true);
        layer->fVisibility.SetValue(20, false);
        HideAllRows();
        // Any line reported while drawing, such as a query to the empty mesh, would land here and
        // fail the check below.
        services.lines.clear();
        Attach();
        const KW_Rect rows = view->RowsArea();
        // One fifth red, four fifths background.
        const rgb_color pink = Mix(kRed, 1.0f, gColors.DialogBackground, 4.0f);
        for (int y : {rows.top + 1, rows.bottom - 1}) {
            EXPECT_TRUE(SameRgb(Pixel(ColumnLeft(25) + 2, y), pink)) << Str(Pixel(ColumnLeft(25) + 2, y));
            EXPECT_TRUE(SameRgb(Pixel(ColumnLeft(10) + 2, y), gColors.DialogBackground));
        }
        EXPECT_TRUE(services.lines.empty()) << services.lines.front();
    }
}

TEST_F(TimelineDrawTest, KeyIconsHaveTheRimAndFillColours)
{
    // Kinds above 8 are taken as unknown and must draw a plain icon with no figure.
    for (int kind = 0; kind <= 9; kind++) {
        for (bool selected : {false, true}) {
            const KW_BitmapInfo* icon = TimelineView::KeyIcon(kind, selected);
            ASSERT_NE(icon, nullptr);
            ASSERT_EQ(icon->depth, 32);
            const rgb_color fill = selected ? kRed : kPale;
            auto at = [&](int x, int y) {
                const uint8_t* p = icon->bits + y * icon->bytesPerRow + x * 4;
                return rgb_color{p[0], p[1], p[2], p[3]};
            };
            std::string what = "kind " + std::to_string(kind) + (selected ? " selected" : "");
            // Cycle and pose icons are 8 by 10 mirror images: for cycle the empty tip corner is at
            // x 0 and the opaque rim base at x 7; pose swaps the two sides.
            if (kind == INTERP_CYCLE || kind == INTERP_POSE) {
                EXPECT_EQ(icon->width, 8) << what;
                EXPECT_EQ(icon->height, 10) << what;
                const bool left = kind == INTERP_CYCLE;
                // The base is opaque rim, the tip's corners are empty.
                EXPECT_EQ(at(left ? 0 : 7, 0).a, 0) << what;
                EXPECT_EQ(at(left ? 7 : 0, 5).a, 255) << what;
                EXPECT_TRUE(SameRgb(at(left ? 7 : 0, 5), kRim)) << what;
                EXPECT_TRUE(SameRgb(at(left ? 5 : 2, 5), fill)) << what;
                continue;
            }
            EXPECT_EQ(icon->width, 8) << what;
            EXPECT_EQ(icon->height, 8) << what;
            EXPECT_TRUE(SameRgb(at(4, 2), fill)) << what << " " << Str(at(4, 2));
            EXPECT_EQ(at(0, 0).a, 0) << what;
            EXPECT_TRUE(SameRgb(at(0, 4), kRim)) << what;
            EXPECT_EQ(at(0, 4).a, 255) << what;
            // Every kind but smooth (and unknown kinds) has a dark figure.
            int figure = 0;
            for (int y = 2; y <= 5; y++) {
                for (int x = 1; x <= 6; x++)
                    figure += SameRgb(at(x, y), kRim) && at(x, y).a == 255;
            }
            const bool plain = kind == INTERP_SMOOTH || kind > 8;
            EXPECT_EQ(figure == 0, plain) << what;
        }
    }
    // The figures differ from kind to kind.
    const int kinds[] = {0, 2, 3, 4, 7, 8};
    for (int a : kinds) {
        for (int b : kinds) {
            if (a >= b)
                continue;
            const KW_BitmapInfo* ia = TimelineView::KeyIcon(a, false);
            const KW_BitmapInfo* ib = TimelineView::KeyIcon(b, false);
            EXPECT_NE(std::string((const char*)ia->bits, 8 * ia->bytesPerRow),
                      std::string((const char*)ib->bits, 8 * ib->bytesPerRow))
                << a << " and " << b;
        }
    }
}

TEST_F(TimelineDrawTest, KeysAreIconsAtFullZoomAndDotsBelowIt)
{
    UseLayer();
    // A linear key at 10 and a key at 20, so the icons at the two frames differ in kind.
    layer->fRotationZ.SetValue(10, 1.0f);
    layer->fRotationZ.SetKeyInterp(10, INTERP_LINEAR, -1.0f, -1.0f);
    layer->fRotationZ.SetValue(20, 1.0f);
    Attach();
    const int row = RowOf(10002);
    const int y = SlotY(2); // rows 0, 1 and 2 of a group layer are shown
    // Selecting the cell at frame 10 draws that key in the selected fill and leaves the key at 20
    // unselected.
    view->SetCellSelected(row, 10, true);
    view->Draw();
    // At 8 pixels a frame the icons sit at x - 3, y - 3.
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(10) + 1, y - 1), kRed));
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(20) + 1, y - 1), kPale));
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(10) - 3, y + 1), kRim));
    // The icon of the cell's kind: linear's dotted line in the middle.
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(10) - 2, y), kRim));
    // Below 8 pixels a frame: filled ellipses.
    Zoom(4);
    view->Draw();
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(10) + 1, y + 1), kRed)) << Str(Pixel(view->FrameX(10) + 1, y + 1));
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(20) + 1, y + 1), kPale));
    // The row line runs from frame 1.
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(5), y), gColors.WidgetShadow));
    EXPECT_FALSE(SameRgb(Pixel(view->FrameX(1) - 2, y), gColors.WidgetShadow));
}

TEST_F(TimelineDrawTest, TheSoundtrackShowsLevelBars)
{
    test_support::TempFolder folder;
    const std::string path = folder.Path("track.wav");
    std::vector<float> samples(1000);
    for (int i = 0; i < 1000; i++)
        samples[i] = (i % 2 ? 1.0f : -1.0f) * (i < 500 ? 0.25f : 1.0f);
    ASSERT_TRUE(soundtest::WriteFloats(path, 1, 1000, samples));
    UseLayer();
    doc->SetFps(10.0f);
    doc->SetSoundtrack(path.c_str());
    HideAllRows();
    Attach();
    ASSERT_TRUE(view->SoundtrackLoaded());
    const KW_Rect rows = view->RowsArea();
    // Bars are symmetric about the middle of the rows area.
    const int middle = rows.top + rows.Height() / 2;
    // Half shadow, half background.
    const rgb_color bar = Mix(gColors.WidgetShadow, 1.0f, gColors.DialogBackground, 1.0f);
    // Loud frames reach 1 / 1.1 of half the height, quiet ones a quarter of that.
    const int loud = KW_RoundHalfAway(rows.Height() * 0.5f * view->Level(7));
    const int quiet = KW_RoundHalfAway(rows.Height() * 0.5f * view->Level(2));
    EXPECT_LT(quiet, loud / 2);
    const int x7 = ColumnLeft(7) + 1, x2 = ColumnLeft(2) + 1;
    EXPECT_TRUE(SameRgb(Pixel(x7, middle - loud), bar));
    EXPECT_TRUE(SameRgb(Pixel(x7, middle + loud), bar));
    // The background just past the bar's end pins its length exactly.
    EXPECT_TRUE(SameRgb(Pixel(x7, middle - loud - 1), gColors.DialogBackground));
    EXPECT_TRUE(SameRgb(Pixel(x2, middle + quiet), bar));
    EXPECT_TRUE(SameRgb(Pixel(x2, middle + quiet + 1), gColors.DialogBackground));
    // After the sound: nothing.
    EXPECT_TRUE(SameRgb(Pixel(ColumnLeft(12) + 1, middle), gColors.DialogBackground));
}

TEST_F(TimelineDrawTest, SecondsGridLinesAndCurrentFrameLine)
{
    UseLayer();
    // At 24 frames a second, frame 24 is a seconds line (shadow with a highlight beside it) and
    // frame 12 is not.
    doc->SetFps(24.0f);
    HideAllRows();
    Attach();
    view->SetFrame(30, false);
    const int y = view->KeyRowsRect().top + 40;
    const int x = view->FrameX(24);
    EXPECT_TRUE(SameRgb(Pixel(x, y), gColors.WidgetShadow));
    EXPECT_TRUE(SameRgb(Pixel(x + 1, y), gColors.WidgetHighlight));
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(12), y), gColors.DialogBackground));
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(30), y), kRed));
    // Through the onion strip too.
    EXPECT_TRUE(SameRgb(Pixel(view->FrameX(30), view->OnionStripRect().top + 1), kRed));
}

TEST_F(TimelineDrawTest, PlaybackRedrawsLeaveTheFullPicture)
{
    UseLayer();
    // Keys, an invisible frame at 13, an onion frame at 11 and a loop start at 12 all sit where
    // the playback redraw has to repaint them.
    for (int f : {10, 11, 12, 14})
        layer->fRotationZ.SetValue(f, 1.0f);
    layer->fVisibility.SetValue(13, false);
    gOnionFrames[0] = 11;
    gLoopStart = 12;
    Attach();
    const KW_Rect rows = view->RowsArea();
    for (int p : {8, 2}) {
        Zoom(p);
        // Each SetFrame(f, true) takes the playback path, which repaints only part of the view.
        view->SetFrame(9, false);
        for (int f = 10; f <= 14; f++)
            view->SetFrame(f, true);
        // The old lines and markers are gone.
        const int y = view->KeyRowsRect().top + 5;
        EXPECT_FALSE(SameRgb(Pixel(view->FrameX(12), y), kRed)) << "p " << p;
        EXPECT_TRUE(SameRgb(Pixel(view->FrameX(14), y), kRed)) << "p " << p;

        // Captures the picture the playback redraws leave, before a full Draw repaints the same
        // area.
        std::vector<rgb_color> partial;
        for (int yy = view->RulerRect().top; yy <= rows.bottom; yy++) {
            for (int xx = rows.left; xx <= rows.right; xx++)
                partial.push_back(Pixel(xx, yy));
        }
        view->Draw();
        size_t i = 0;
        int differ = 0;
        for (int yy = view->RulerRect().top; yy <= rows.bottom; yy++) {
            for (int xx = rows.left; xx <= rows.right; xx++, i++) {
                // Every difference is counted, but only the first five are reported.
                if (!SameRgb(partial[i], Pixel(xx, yy)) && differ++ < 5)
                    ADD_FAILURE() << "p " << p << " pixel " << xx << ", " << yy << ": " << Str(partial[i])
                                  << " after playback, " << Str(Pixel(xx, yy)) << " redrawn";
            }
        }
        EXPECT_EQ(differ, 0) << "p " << p;
    }
}

} // namespace
