// The timeline's graph mode without a window: the value scale and its
// labels' lines, the curves' pixels, the icon column choosing the current
// graph row, auto zoom, the keyboard's pan and zoom, key hits in degrees,
// value and time drags, the value band, and the graph pop-up.
#include <cmath>
#include <vector>

#include "app/dialogs/timelinedialogs.h"
#include "lib_tavu/animval.h"
#include "tests/app/timeline_test_support.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_button.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_textfield.h"

using namespace timeline_test;

namespace {

const int kRotationZ = 10002;
const float kQuarterTurn = 1.5708f;

// Whether an (anti-aliased) curve pixel leans to the curve's colour: the
// Z rotation curve is blue, the background nearly grey.
bool Tinted(const rgb_color& pixel, const rgb_color& curve)
{
    const int kLean = 40;
    return curve.b > curve.r && pixel.b > pixel.r + kLean && pixel.b > pixel.g + kLean;
}

class TimelineGraphTest : public TimelineTest {
protected:
    void SetUp() override
    {
        TimelineTest::SetUp();
        gPrefs.DegreesInTimeline = false;
    }
    void TearDown() override
    {
        gPrefs.DegreesInTimeline = false;
        TimelineTest::TearDown();
    }
    // A group layer with Z rotation keys (frame: value), in graph mode.
    int GraphOfRotation(const std::vector<std::pair<int, float>>& keys)
    {
        UseLayer();
        for (const auto& k : keys)
            layer->fRotationZ.SetValue(k.first, k.second);
        Attach();
        view->SetGraphMode(true);
        pane.codes.clear();
        return RowOf(kRotationZ);
    }
    int RowY(int row) const
    {
        const KW_Rect keys = view->KeyRowsRect();
        for (int y = keys.top; y <= keys.bottom; y++) {
            if (view->RowAtY(KW_Point(0, y)) == row)
                return y + TimelineView::kSlotHeight / 2;
        }
        ADD_FAILURE() << "row " << row << " not shown";
        return 0;
    }
    // Makes the row the current graph row by a double click on its icon.
    void DoubleClickIcon(int row)
    {
        KW_Message message;
        message.AddBool("doubleclick", true);
        view->DispatchMouseDown(KW_Point(4, RowY(row)), 1, 0, &message);
        view->DispatchMouseUp(KW_Point(4, RowY(row)), 1, 0, nullptr);
    }
    void Send(int what)
    {
        KW_Message message(what);
        view->DispatchMessage(&message);
    }
    // A point at a frame and a value of the scale, view coordinates.
    KW_Point At(int frame, float value) const
    {
        return KW_Point(view->FrameX(frame), view->KeyRowsRect().top + view->GraphY(value));
    }
};

TEST_F(TimelineGraphTest, TheScaleMapsValuesAndBack)
{
    GraphOfRotation({});
    const int h = view->KeyRowsRect().Height();
    EXPECT_EQ(view->GraphY(0.0f), std::lround(h * 0.5f));
    // The window shows 1.1 x the range: +3 lies above the centre by
    // h / 2 / 1.1.
    EXPECT_NEAR(view->GraphY(3.0f), h * 0.5f - h * 0.5f / 1.1f, 0.5f);
    EXPECT_LT(view->GraphY(1.0f), view->GraphY(0.0f)); // values grow upward
    for (float v : {-3.0f, -1.5f, 0.0f, 2.25f}) {
        EXPECT_NEAR(view->GraphValue(view->GraphY(v)), v, 6.0f * 1.1f / h) << v;
    }
    view->SetGraphOffset(-2.0f); // centre 2
    EXPECT_EQ(view->GraphY(2.0f), std::lround(h * 0.5f));
    view->SetGraphRange(0.0f);
    EXPECT_FLOAT_EQ(view->GraphRange(), TimelineView::kMinGraphRange);
    view->SetGraphRange(1.0e9f);
    EXPECT_FLOAT_EQ(view->GraphRange(), TimelineView::kMaxGraphRange);
}

TEST_F(TimelineGraphTest, TheCurvesAndScaleLinesArePainted)
{
    const int row = GraphOfRotation({{0, 0.0f}, {40, 2.0f}});
    ASSERT_GE(row, 0);
    const rgb_color curve = view->ChannelColorOf(kRotationZ).color;
    const KW_Rect keys = view->KeyRowsRect();
    // The scale line of +1.5 (k = 0.25) between the labels and the curves.
    const int lineY = keys.top + view->GraphY(1.5f);
    EXPECT_TRUE(SameRgb(Pixel(keys.left + 40, lineY), gColors.Dark1)) << Str(Pixel(keys.left + 40, lineY));
    // The Z rotation curve passes its key value at frame 40 (interpolated
    // values in between).
    bool found = false;
    const KW_Point p(view->FrameX(40), keys.top + view->GraphY(layer->fRotationZ.GetValue(40)));
    for (int dy = -1; dy <= 1 && !found; dy++)
        found = Tinted(Pixel(p.x, p.y + dy), curve);
    EXPECT_TRUE(found) << Str(Pixel(p.x, p.y));

    // A curve switched off in the colour table is gone.
    view->SetChannelGraphed(kRotationZ, false);
    view->DrawTimeline(false);
    for (int dy = -1; dy <= 1; dy++)
        EXPECT_FALSE(Tinted(Pixel(p.x, p.y + dy), curve));
}

// The graph's pixels at three zooms compared, as digests of the key rows,
// with those drawn when these figures were taken: a Z rotation that swings
// past the top and bottom of the scale, a three-component translation
// (drawn with pens of one to three pixels) and the visibility steps, every
// row graphed. Speed work on the graph must leave every byte as it is.
TEST_F(TimelineGraphTest, TheGraphKeepsItsPixelsAtEveryZoom)
{
    UseLayer();
    for (int f = 0; f < 400; f += 1 + f % 3) {
        layer->fRotationZ.SetValue(f, static_cast<float>((f * 5) % 11) - 4.0f);
        layer->fTranslation.SetValue(f, KW_Vector3(0.1f * (f % 13), -0.5f * (f % 5), 1.5f - 0.25f * (f % 4)));
        layer->fVisibility.SetValue(f, f % 4 != 0);
    }
    Attach();
    view->SetGraphMode(true);
    for (int id = 10000; id < 10064; id++)
        view->SetChannelGraphed(id, true);
    view->SetFrame(150, false);
    const uint64_t expected[] = {0xdb2cdb55b22847c5ull, 0x92e74711ee77ca25ull, 0xdb2c2e382872cfceull};
    // Right of the value labels, whose glyphs depend on the installed fonts.
    const int kLabelsWidth = 64;
    const KW_Rect keys = view->KeyRowsRect();
    for (int z = 0; z < 3; z++) {
        while (view->PixelsPerFrame() > (z == 0 ? 8 : z == 1 ? 2 : 1))
            view->ZoomOut();
        view->DrawTimeline(false);
        uint64_t h = 14695981039346656037ull; // FNV-1a
        for (int y = keys.top; y <= keys.bottom; y++) {
            for (int x = keys.left + kLabelsWidth; x <= keys.right; x++) {
                const rgb_color c = Pixel(x, y);
                for (uint8_t byte : {c.r, c.g, c.b, c.a}) {
                    h ^= byte;
                    h *= 1099511628211ull;
                }
            }
        }
        EXPECT_EQ(h, expected[z]) << view->PixelsPerFrame() << " pixels per frame, now 0x" << std::hex << h;
    }
}

TEST_F(TimelineGraphTest, DegreesPutAQuarterTurnAtNinety)
{
    gPrefs.DegreesInTimeline = true;
    const int row = GraphOfRotation({{10, kQuarterTurn}});
    DoubleClickIcon(row);
    view->SetGraphRange(200.0f);
    view->DrawTimeline(false);
    const KW_Point key = At(10, 90.0f);
    // Past its last key the curve stays at 90.
    const rgb_color curve = view->ChannelColorOf(kRotationZ).color;
    const KW_Point later = At(30, 90.0f);
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; dy++)
        found = Tinted(Pixel(later.x, later.y + dy), curve);
    EXPECT_TRUE(found) << Str(Pixel(later.x, later.y));
    // The key is hit at the height of 90, not at that of 1.57.
    view->DispatchMouseDown(At(10, 1.5708f), 1, 0, nullptr);
    view->DispatchMouseUp(At(10, 1.5708f), 1, 0, nullptr);
    EXPECT_FALSE(view->CellFlags(row, 10) & CELL_SELECTED);
    view->DispatchMouseDown(key, 1, 0, nullptr);
    view->DispatchMouseUp(key, 1, 0, nullptr);
    EXPECT_TRUE(view->CellFlags(row, 10) & CELL_SELECTED);
}

TEST_F(TimelineGraphTest, IconClicksChooseTheCurrentGraphRow)
{
    const int row = GraphOfRotation({{10, 1.0f}});
    view->SetCellSelected(row, 10, true);
    DoubleClickIcon(row);
    EXPECT_EQ(view->GraphRowId(), kRotationZ);
    EXPECT_TRUE(view->ChannelColorOf(kRotationZ).graph);
    EXPECT_FALSE(view->CellFlags(row, 10) & CELL_SELECTED); // the selection is cleared

    // A single click on it hides its curve and leaves no graph row.
    view->DispatchMouseDown(KW_Point(4, RowY(row)), 1, 0, nullptr);
    EXPECT_FALSE(view->ChannelColorOf(kRotationZ).graph);
    EXPECT_EQ(view->GraphRowId(), -1);
    // Another click shows it again.
    view->DispatchMouseDown(KW_Point(4, RowY(row)), 1, 0, nullptr);
    EXPECT_TRUE(view->ChannelColorOf(kRotationZ).graph);
}

TEST_F(TimelineGraphTest, AutoZoomFitsTheGraphRow)
{
    const int row = GraphOfRotation({});
    layer->fRotationZ.SetValue(0, 10.0f); // a single key at 10
    view->RebuildRows(false);
    Send(MSG_TL_GRAPH_AUTO_ZOOM); // no graph row yet: the default scale
    EXPECT_FLOAT_EQ(view->GraphRange(), 6.0f);
    EXPECT_FLOAT_EQ(view->GraphOffset(), 0.0f);
    DoubleClickIcon(row);
    Send(MSG_TL_AUTO_ZOOM);
    EXPECT_FLOAT_EQ(view->GraphOffset(), -3.5f);
    EXPECT_FLOAT_EQ(view->GraphRange(), 13.0f);

    // Two keys: exactly their span.
    layer->fRotationZ.SetValue(20, -4.0f);
    Send(MSG_TL_GRAPH_AUTO_ZOOM);
    EXPECT_FLOAT_EQ(view->GraphOffset(), -3.0f);
    EXPECT_FLOAT_EQ(view->GraphRange(), 14.0f);
}

TEST_F(TimelineGraphTest, PageKeysPanAndZoomOnlyInGraphMode)
{
    GraphOfRotation({});
    Send(MSG_TL_GRAPH_ZOOM_OUT);
    Send(MSG_TL_GRAPH_ZOOM_OUT);
    EXPECT_FLOAT_EQ(view->GraphRange(), 6.0f * 2.25f);
    Send(MSG_TL_GRAPH_ZOOM_IN);
    EXPECT_NEAR(view->GraphRange(), 9.0f, 1e-5f);
    Send(MSG_TL_GRAPH_SHIFT_UP); // the centre moves down by range / 8
    EXPECT_NEAR(view->GraphOffset(), 9.0f / 8.0f, 1e-5f);
    Send(MSG_TL_GRAPH_SHIFT_DOWN);
    EXPECT_NEAR(view->GraphOffset(), 0.0f, 1e-5f);
    for (int i = 0; i < 60; i++)
        Send(MSG_TL_GRAPH_ZOOM_IN);
    EXPECT_FLOAT_EQ(view->GraphRange(), TimelineView::kMinGraphRange);

    view->SetGraphMode(false);
    const float range = view->GraphRange();
    Send(MSG_TL_GRAPH_ZOOM_OUT);
    Send(MSG_TL_GRAPH_SHIFT_UP);
    EXPECT_FLOAT_EQ(view->GraphRange(), range);
    EXPECT_NEAR(view->GraphOffset(), 0.0f, 1e-5f);
}

TEST_F(TimelineGraphTest, AltDragsValuesAndControlDragsTime)
{
    const int row = GraphOfRotation({{10, 1.0f}});
    DoubleClickIcon(row);
    // Alt: the value follows the pointer, the frame stays.
    view->DispatchMouseDown(At(10, 1.0f), 1, 0, nullptr);
    EXPECT_TRUE(view->IsDraggingKeys());
    view->DispatchMouseMoved(At(14, 2.0f), MOD_ALT, nullptr);
    view->DispatchMouseUp(At(14, 2.0f), 1, MOD_ALT, nullptr);
    EXPECT_EQ(Keys(layer->fRotationZ), std::vector<int>({0, 10}));
    EXPECT_NEAR(layer->fRotationZ.GetValue(10), 2.0f, 0.05f);
    ASSERT_TRUE(doc->CanUndo());

    // Control: the frame follows, the value stays.
    const float value = layer->fRotationZ.GetValue(10);
    view->DispatchMouseDown(At(10, value), 1, 0, nullptr);
    view->DispatchMouseMoved(At(14, -2.0f), MOD_CONTROL, nullptr);
    view->DispatchMouseUp(At(14, -2.0f), 1, MOD_CONTROL, nullptr);
    EXPECT_EQ(Keys(layer->fRotationZ), std::vector<int>({0, 14}));
    EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(14), value);
    doc->Undo();
    doc->Undo();
    EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(10), 1.0f);
}

TEST_F(TimelineGraphTest, ABandSelectsKeysByValue)
{
    const int row = GraphOfRotation({{10, 1.0f}, {12, -2.0f}, {14, 1.2f}});
    DoubleClickIcon(row);
    // From an empty spot above the curve down to 0.5, over frames 9..15.
    view->DispatchMouseDown(At(9, 2.8f), 1, 0, nullptr);
    EXPECT_TRUE(view->IsBandSelecting());
    view->DispatchMouseMoved(At(15, 0.5f), 0, nullptr);
    view->DispatchMouseUp(At(15, 0.5f), 1, 0, nullptr);
    EXPECT_TRUE(view->CellFlags(row, 10) & CELL_SELECTED);
    EXPECT_FALSE(view->CellFlags(row, 12) & CELL_SELECTED);
    EXPECT_TRUE(view->CellFlags(row, 14) & CELL_SELECTED);
    EXPECT_EQ(pane.codes.back(), MSG_TL_REPAINT);
}

TEST_F(TimelineGraphTest, WithoutAGraphRowTheRowsIgnoreClicks)
{
    const int row = GraphOfRotation({{10, 1.0f}});
    view->DispatchMouseDown(At(10, 1.0f), 1, 0, nullptr);
    view->DispatchMouseUp(At(10, 1.0f), 1, 0, nullptr);
    EXPECT_FALSE(view->IsBandSelecting());
    EXPECT_FALSE(view->CellFlags(row, 10) & CELL_SELECTED);
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(TimelineGraphTest, TheGraphPopupFollowsAndSetsTheScale)
{
    GraphOfRotation({});
    view->SetGraphMode(false);
    GraphPopup popup(view);
    popup.TransferValues(false);
    EXPECT_FALSE(popup.EnableBox()->Value());
    EXPECT_FALSE(popup.ScaleField()->IsEnabled());
    EXPECT_FALSE(popup.AutoZoomButton()->IsEnabled());

    popup.EnableBox()->SetValue(true);
    KW_Message enable(MSG_GRAPH_ENABLE);
    popup.DispatchMessage(&enable);
    EXPECT_TRUE(view->IsGraphMode());
    EXPECT_TRUE(popup.ScaleField()->IsEnabled());
    EXPECT_FALSE(popup.AutoZoomButton()->IsEnabled()); // no graph row yet

    popup.ScaleField()->SetValue("20000");
    KW_Message scale(MSG_GRAPH_SCALE);
    popup.DispatchMessage(&scale);
    EXPECT_FLOAT_EQ(view->GraphRange(), 10000.0f);
    EXPECT_STREQ(popup.ScaleField()->Value(), "10000");

    popup.CenterField()->SetValue("2.5");
    KW_Message center(MSG_GRAPH_CENTER);
    popup.DispatchMessage(&center);
    EXPECT_FLOAT_EQ(view->GraphOffset(), -2.5f);

    KW_Message zoom(MSG_GRAPH_AUTO_ZOOM);
    popup.DispatchMessage(&zoom); // no graph row: the default scale
    EXPECT_FLOAT_EQ(view->GraphRange(), 6.0f);
    EXPECT_STREQ(popup.ScaleField()->Value(), "6");
    EXPECT_STREQ(popup.CenterField()->Value(), "0");
}

} // namespace
