// The timeline view without a window: the rows and the cell cache built
// from the current layer, the process-wide onion and loop state, the time
// axis (frame <-> x at the edges, rows by y with hidden rows and gaps), the
// time field's text, the cache growth and the soundtrack's levels.
#include <climits>
#include <cstdio>
#include <string>

#include "foundation/kw_numeric.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animval.h"
#include "tests/app/timeline_test_support.h"
#include "tests/graphics/sound_test_support.h"
#include "tests/test_support/temp_folder.h"

using namespace timeline_test;

namespace {

TEST_F(TimelineTest, ConstructionClearsTheSharedStateAndShowsNothing)
{
    gOnionFrames[3] = 12;
    gOnionRelative = true;
    gLoopStart = 5;
    pane.RemoveView(view);
    delete view;
    view = new TimelineView(KW_Rect(0, 0, kWidth - 1, kHeight - 1));
    pane.AddView(view);

    EXPECT_EQ(view->CacheLength(), 1024);
    EXPECT_EQ(view->RowCount(), 0);
    EXPECT_EQ(view->PixelsPerFrame(), 8);
    EXPECT_EQ(gOnionFrames[3], kOnionEmpty);
    EXPECT_FALSE(gOnionRelative);
    EXPECT_EQ(gLoopStart, -1);
    EXPECT_EQ(&OnionSkinFrames[0], &gOnionFrames[0]);
    EXPECT_EQ(&PlayRangeStart, &gLoopStart);
    EXPECT_EQ(view->Level(0), -1.0f);
    EXPECT_EQ(view->CellKind(0, 0), TimelineView::kNoKind);
    // Hidden by default: 3..7, 9..13, 22..29, 34..39, 62, 63.
    for (int i = 0; i < kChannelIdCount; i++) {
        const bool hidden = (i >= 3 && i <= 7) || (i >= 9 && i <= 13) || (i >= 22 && i <= 29) ||
                            (i >= 34 && i <= 39) || i == 62 || i == 63;
        EXPECT_EQ(gChannelShown[i], !hidden) << "channel " << i;
    }
}

TEST_F(TimelineTest, ChannelShownRoundsThroughTheSettingsKeys)
{
    KW_Message store;
    store.AddBool("channel_on_3", true);
    store.AddBool("channel_on_0", false);
    LoadChannelShown(store);
    EXPECT_TRUE(gChannelShown[3]);
    EXPECT_FALSE(gChannelShown[0]);
    EXPECT_FALSE(gChannelShown[4]); // absent: the default
    KW_Message out;
    SaveChannelShown(&out);
    EXPECT_EQ(out.CountFields(), kChannelIdCount);
    bool value = true;
    ASSERT_TRUE(out.FindBool("channel_on_0", &value));
    EXPECT_FALSE(value);
    LoadChannelShown(KW_Message());
}

TEST_F(TimelineTest, RowsFollowTheCurrentLayersChannelGroups)
{
    UseLayer(kGroupLayer);
    layer->fRotationZ.SetValue(10, 1.0f);
    layer->fRotationZ.SetValue(20, 2.0f);
    layer->fRotationZ.SetKeyInterp(20, INTERP_CYCLE, 1.0f, 4.0f);  // back to frame 4
    layer->fRotationZ.SetKeyInterp(10, INTERP_CYCLE, 3.0f, -1.0f); // back 3 frames
    Attach();

    ASSERT_EQ(view->RowCount(), layer->CountChannelGroups());
    const int row = RowOf(10002);
    ASSERT_GE(row, 0);
    EXPECT_EQ(KeyCells(row), Keys(layer->fRotationZ));
    EXPECT_EQ(view->CellKind(row, 0), INTERP_SMOOTH);
    EXPECT_EQ(view->CellFlags(row, 20), CELL_KEY | CELL_CYCLE);
    EXPECT_EQ(view->CellNumber(row, 20), -10004);
    EXPECT_EQ(view->CellNumber(row, 10), 7);
    EXPECT_EQ(view->CellKind(row, 11), TimelineView::kNoKind);

    // A group of six channels whose keys disagree in kind shows kind 1.
    layer->fShadowAngle.SetValue(30, 1.0f);
    layer->fShadowBlur.SetValue(30, 1.0f);
    layer->fShadowBlur.SetKeyInterp(30, INTERP_STEP, -1.0f, -1.0f);
    view->RebuildRows(false);
    EXPECT_EQ(view->CellKind(RowOf(10011), 30), INTERP_SMOOTH);

    // A document without a current layer: no rows.
    TavuDoc empty;
    view->SetDocument(&empty);
    EXPECT_EQ(view->RowCount(), 0);
    view->SetDocument(nullptr);
}

TEST_F(TimelineTest, DocumentNullDisablesAndClearsTheSharedState)
{
    UseLayer();
    Attach();
    EXPECT_TRUE(view->IsEnabled());
    gOnionFrames[0] = 4;
    gOnionSelectedLayerOnly = true;
    gLoopStart = 3;
    gLoopEnd = 9;

    view->SetDocument(nullptr);
    EXPECT_FALSE(view->IsEnabled());
    EXPECT_EQ(gOnionFrames[0], kOnionEmpty);
    EXPECT_FALSE(gOnionSelectedLayerOnly);
    EXPECT_EQ(gLoopStart, -1);
    EXPECT_EQ(gLoopEnd, -1);
    // Every operation is a no-op now.
    view->SetFrame(40, false);
    view->ShowNewKey(10000);
    view->PasteKeys();
    view->DeleteSelectedKeys();
    view->Draw();
    EXPECT_EQ(view->ShownFrame(), 0);
    EXPECT_TRUE(pane.codes.empty());
}

TEST_F(TimelineTest, AFrameBeyondTheCacheGrowsItBeforeAnyCellIsTouched)
{
    UseLayer();
    Attach();
    view->SetFrame(5000, false);
    EXPECT_EQ(view->CacheLength(), 5048);
    EXPECT_EQ(doc->CurrentFrame(), 5000);
    EXPECT_EQ(view->CellKind(0, 5047), TimelineView::kNoKind);
    EXPECT_EQ(view->CellFlags(0, 5047), 0);

    // Keys far out grow it too, up to its limit; frames past the limit are
    // not cached, and nothing overflows.
    layer->fRotationZ.SetValue(9000, 1.0f);
    view->RebuildRows(false);
    EXPECT_EQ(view->CacheLength(), 9048);
    EXPECT_TRUE(view->CellFlags(RowOf(10002), 9000) & CELL_KEY);
    layer->fRotationZ.SetValue(INT_MAX - 10, 1.0f);
    view->RebuildRows(false);
    EXPECT_EQ(view->CacheLength(), TimelineView::kMaxCacheLength);
    view->SetFrame(INT_MAX, false);
    EXPECT_EQ(view->CacheLength(), TimelineView::kMaxCacheLength);
    EXPECT_EQ(view->CellFlags(RowOf(10002), INT_MAX - 10), 0);
}

TEST_F(TimelineTest, SmpteTimesTable)
{
    struct Case {
        int frame;
        float fps;
        const char* text;
    } cases[] = {
        {86400, 24.0f, "01:00:00:00"}, {0, 24.0f, "00:00:00:00"},
        {26, 24.0f, "00:00:01:02"},    {23, 24.0f, "00:00:00:23"},
        {1440, 24.0f, "00:01:00:00"},  {90061, 25.0f, "01:00:02:11"},
        {36, 29.97f, "00:00:01:06"},   {17, 0.0f, "17"},
    };
    char text[64];
    for (const Case& c : cases) {
        TimelineView::FormatSmpte(c.frame, c.fps, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.frame << " at " << c.fps;
    }

    UseLayer();
    doc->SetFps(24.0f);
    Attach();
    gPrefs.SMPTE = true;
    view->SetFrame(86400, false);
    EXPECT_STREQ(view->TimeText(), "01:00:00:00");
    gPrefs.SMPTE = false;
    view->SetFrame(26, false);
    EXPECT_STREQ(view->TimeText(), "26");
}

TEST_F(TimelineTest, RelativeOnionFramesMoveWithTheCurrentFrame)
{
    UseLayer();
    Attach();
    view->SetFrame(10, false);
    gOnionFrames[0] = 8;
    gOnionFrames[2] = 0;
    gOnionFrames[5] = 20;
    gOnionRelative = true;
    view->SetFrame(13, false);
    EXPECT_EQ(gOnionFrames[0], 11);
    EXPECT_EQ(gOnionFrames[2], 3);
    EXPECT_EQ(gOnionFrames[5], 23);
    EXPECT_EQ(gOnionFrames[1], kOnionEmpty);
    view->SetFrame(7, true);
    EXPECT_EQ(gOnionFrames[0], 5);

    // Handing the view a document shows its frame without moving them.
    view->SetDocument(doc.get());
    EXPECT_EQ(gOnionFrames[0], 5);

    gOnionRelative = false;
    view->SetFrame(30, false);
    EXPECT_EQ(gOnionFrames[0], 5);
}

TEST_F(TimelineTest, FrameAndXConvertAtTheEdgesOfTheRowsArea)
{
    UseLayer();
    Attach();
    const KW_Rect rows = view->RowsArea();
    EXPECT_EQ(rows.left, 28);
    EXPECT_EQ(rows.right, kWidth - 1 - view->ScrollThickness());
    EXPECT_EQ(rows.bottom, kHeight - 1 - view->ScrollThickness());
    for (int p : {8, 4, 2, 1}) {
        while (view->PixelsPerFrame() > p)
            view->ZoomOut();
        ASSERT_EQ(view->PixelsPerFrame(), p);
        int first = -1, last = -1;
        view->VisibleFrames(&first, &last);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, rows.Width() / p - 1) << "p " << p;
        EXPECT_EQ(view->FrameX(first), 28 + p);
        // A frame's hit spans the p pixels from x + 1 - p / 2 to x + p / 2
        // (the span of its key symbol).
        for (int f : {first + 1, last - 1, last}) {
            const int left = view->FrameX(f) + 1 - p / 2;
            const int right = p == 1 ? left : view->FrameX(f) + p / 2;
            EXPECT_EQ(view->FrameAtX(KW_Point(left, 50)), f) << "p " << p << " frame " << f;
            EXPECT_EQ(view->FrameAtX(KW_Point(right, 50)), f) << "p " << p << " frame " << f;
            EXPECT_EQ(view->FrameAtX(KW_Point(left - 1, 50)), f - 1) << "p " << p << " frame " << f;
            EXPECT_EQ(view->FrameAtX(KW_Point(right + 1, 50)), f + 1) << "p " << p << " frame " << f;
        }
        // Left of frame 0 is frame 0.
        EXPECT_EQ(view->FrameAtX(KW_Point(0, 50)), 0);
    }
    // Zoom stays within 1..8.
    view->ZoomOut();
    EXPECT_EQ(view->PixelsPerFrame(), 1);
    for (int i = 0; i < 5; i++)
        view->ZoomIn();
    EXPECT_EQ(view->PixelsPerFrame(), 8);

    // The current frame is kept two frames before the right edge.
    int first = 0, last = 0;
    view->VisibleFrames(&first, &last);
    view->SetFrame(last + 10, false);
    int first2 = 0, last2 = 0;
    view->VisibleFrames(&first2, &last2);
    EXPECT_EQ(last2, last + 12);
    EXPECT_EQ(view->FirstVisibleFrame(), 12);
    EXPECT_EQ(view->FrameAtX(KW_Point(view->FrameX(last2), 0)), last2);
    // Going back before the first visible frame scrolls back to it.
    view->SetFrame(3, false);
    EXPECT_EQ(view->FirstVisibleFrame(), 3);
}

TEST_F(TimelineTest, RowsByYSkipHiddenRowsAndGaps)
{
    // A group layer's rows: 0..2 shown; 3..7 hidden, 7 with a gap after;
    // 8 shown; 9..13 hidden, 13 with a gap after; 14, 15 shown; 16, 17
    // hidden.
    UseLayer(kGroupLayer);
    Attach();
    const int top = view->RowsArea().top + view->SecondsLabelHeight();
    const int expected[] = {0, 1, 2, -1, 8, -1, 14, 15};
    for (int slot = 0; slot < 8; slot++) {
        for (int dy : {0, TimelineView::kSlotHeight - 1}) {
            const int y = top + slot * TimelineView::kSlotHeight + dy;
            EXPECT_EQ(view->RowAtY(KW_Point(100, y)), expected[slot]) << "slot " << slot;
        }
    }
    EXPECT_EQ(view->RowAtY(KW_Point(100, top - 1)), -1);
    // Past the last shown row: a row index at or beyond the count.
    EXPECT_GE(view->RowAtY(KW_Point(100, top + 9 * TimelineView::kSlotHeight)), view->RowCount());

    // Showing row 3 gives it slot 3; the gap follows row 7 still.
    gChannelShown[3] = true;
    EXPECT_EQ(view->RowAtY(KW_Point(100, top + 3 * TimelineView::kSlotHeight)), 3);
    EXPECT_EQ(view->RowAtY(KW_Point(100, top + 4 * TimelineView::kSlotHeight)), -1);
    EXPECT_EQ(view->RowAtY(KW_Point(100, top + 5 * TimelineView::kSlotHeight)), 8);
    gChannelShown[3] = false;
}

TEST_F(TimelineTest, ScrollBarsFollowTheCacheAndTheRows)
{
    UseLayer(kVectorLayer);
    Attach();
    // 28 rows need more height than the view has: the rows can scroll.
    EXPECT_EQ(view->RowCount(), 28);
    int first = 0, last = 0;
    view->VisibleFrames(&first, &last);
    view->SetFrame(5000, false);
    view->VisibleFrames(&first, &last);
    EXPECT_LE(last, view->CacheLength() - 1);
}

TEST_F(TimelineTest, SoundtrackLevelsStartAtTheStartFrame)
{
    test_support::TempFolder folder;
    const std::string path = folder.Path() + "/track.wav";
    // Half a second of silence, then half a second rising to full level, at
    // 1000 samples a second.
    std::vector<float> samples(1000, 0.0f);
    for (int i = 500; i < 1000; i++)
        samples[i] = (i - 500) / 500.0f * ((i % 2) ? 1.0f : -1.0f);
    ASSERT_TRUE(soundtest::WriteFloats(path, 1, 1000, samples));

    UseLayer();
    doc->SetFps(10.0f);
    doc->SetStartFrame(5);
    doc->SetSoundtrack(path.c_str());
    Attach();
    ASSERT_TRUE(view->SoundtrackLoaded());
    for (int f = 0; f < 10; f++)
        EXPECT_EQ(view->Level(f), 0.0f) << "frame " << f; // before the start, then silence
    float highest = 0.0f;
    for (int f = 10; f < 15; f++) {
        EXPECT_GT(view->Level(f), view->Level(f - 1)) << "frame " << f;
        highest = std::max(highest, view->Level(f));
    }
    EXPECT_NEAR(highest, 1.0f / 1.1f, 1e-5f);
    EXPECT_EQ(view->Level(15), 0.0f);

    // A sound longer than the cache is measured up to the cache only; a
    // start frame before 0 skips the sound's first frames.
    doc->SetFps(2000.0f);
    doc->SetStartFrame(-100);
    view->SetDocument(doc.get());
    EXPECT_EQ(view->CacheLength(), 1024);
    EXPECT_GT(view->Level(1023), 0.0f);

    // A file that cannot be read: no levels.
    doc->SetSoundtrack((folder.Path() + "/missing.wav").c_str());
    view->SetDocument(doc.get());
    EXPECT_FALSE(view->SoundtrackLoaded());
}

} // namespace
