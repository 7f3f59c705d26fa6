// TimelineView: graph mode. The value scale of the key rows, the curves of
// the graphed rows and the keys of the current graph row, the icon clicks
// that choose them, the hit test, value drags and value band of that row's
// keys, auto zoom and the keyboard's pan and zoom.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "foundation/kw_numeric.h"
#include "graphics/kw_font.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_app.h"
#include "ui/kw_wnd.h"

namespace {

// Used as 180 / kPi to show radian values of angular rows in degrees, and inverted to turn a
// dragged degree delta back.
const float kPi = 3.1415927f;
// The visible window shows this much more than the range.
const float kScaleMargin = 1.1f;
// Zoom in shrinks the range to two thirds and zoom out grows it by 1.5, so one step each way
// restores the range unless SetGraphRange clamped it.
const float kZoomInFactor = 0.6666667f;
const float kZoomOutFactor = 1.5f;
// Page Up / Page Down with Shift move the centre by range / kPanDivisor.
const float kPanDivisor = 8.0f;
// A channel with fewer than two keys resets the auto zoom bounds to this band, which its key
// values can then widen.
const float kAutoLow = -3.0f;
const float kAutoHigh = 3.0f;
// The low bound starts high and the high bound starts low so the first value sets both; if no
// value is read, lo - hi gives -2000000, the offset becomes 0 and SetGraphRange raises the range
// to kMinGraphRange.
const float kAutoSeedLow = 1000000.0f;
const float kAutoSeedHigh = -1000000.0f;
// A key is hit when the pointer is closer than this to its height.
const int kHitReach = 5;
// Scale labels sit at x 2, their baseline 6 pixels below their line, and the lines start at x 32.
const int kLabelX = 2;
const int kLabelBaselineDrop = 6;
const int kScaleLineLeft = 32;
// Fractions of the range where scale lines go: centre, then plus and minus half and quarter; with
// kScaleMargin the half lines sit just inside the top and bottom edges.
const float kLabelFractions[] = {0.0f, 0.5f, -0.5f, 0.25f, -0.25f};
// The largest component count, for a vec3; value buffers are sized by it.
const int kMaxComponents = 3;

// The values a channel shows in graph mode at a frame (a boolean as 1 or
// 0); the count of components, 0 for colour and string channels.
int ChannelValues(AnimChannel* channel, int frame, float out[kMaxComponents])
{
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        out[0] = static_cast<AnimVal*>(channel)->GetValue(frame);
        return 1;
    case CHANNEL_VEC2: {
        const KW_Vector2 v = static_cast<AnimVec2*>(channel)->GetValue(frame);
        out[0] = v.x;
        out[1] = v.y;
        return 2;
    }
    case CHANNEL_BOOL:
        out[0] = static_cast<AnimBool*>(channel)->GetValue(frame) ? 1.0f : 0.0f;
        return 1;
    case CHANNEL_VEC3: {
        const KW_Vector3 v = static_cast<AnimVec3*>(channel)->GetValue(frame);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        return 3;
    }
    // Colour, string and other channels leave out untouched, so callers draw and hit nothing for
    // them.
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The value scale

int TimelineView::KeyRowsHeight() const
{
    return KeyRowsRect().Height();
}

// e is pixels per unit and negative, so larger values go up; with h 220 and range 10, e is -20,
// value 5 maps to y 10 and value 0 to 110, and an offset of 2 moves value 0 to 70.
int TimelineView::GraphY(float value) const
{
    const float h = static_cast<float>(KeyRowsHeight());
    const float e = (-h * 0.5f) / (fGraphRange * 0.5f * kScaleMargin);
    return KW_RoundHalfAway(h * 0.5f + e * (value + fGraphOffset));
}

// Inverse of GraphY without rounding: with h 220, range 10 and offset 0, y 10 gives (10 - 110) /
// -20 = 5.
float TimelineView::GraphValue(int y) const
{
    const float h = static_cast<float>(KeyRowsHeight());
    const float e = (-h * 0.5f) / (fGraphRange * 0.5f * kScaleMargin);
    return (static_cast<float>(y) - h * 0.5f) / e - fGraphOffset;
}

void TimelineView::SetGraphRange(float range)
{
    // The negated test also sends NaN to the minimum; the range divides in GraphY, so it must stay
    // above zero.
    if (!(range >= kMinGraphRange))
        range = kMinGraphRange;
    fGraphRange = std::min(range, kMaxGraphRange);
}

bool TimelineView::ShowsDegrees(int row) const
{
    return gPrefs.DegreesInTimeline && HasRow(row) && fRows[row].angular;
}

// The graph row is stored as an id; returns -1 when no id is set or no current row carries it.
int TimelineView::GraphRowIndex() const
{
    if (fGraphRowId < 0)
        return -1;
    for (int i = 0; i < fRowCount; i++) {
        if (fRows[i].id == fGraphRowId)
            return i;
    }
    return -1;
}

// Returns a default ChannelColor when no entry has the id.
TimelineView::ChannelColor TimelineView::ChannelColorOf(int id) const
{
    for (const ChannelColor& entry : fColors) {
        if (entry.id == id)
            return entry;
    }
    return ChannelColor();
}

// Sets only the first matching entry; an unknown id changes nothing.
void TimelineView::SetChannelGraphed(int id, bool on)
{
    for (ChannelColor& entry : fColors) {
        if (entry.id == id) {
            entry.graph = on;
            return;
        }
    }
}

void TimelineView::SetGraphMode(bool on)
{
    fGraphMode = on;
    RebuildRows(false);
    Redraw();
}

// ---------------------------------------------------------------------------
// Drawing

void TimelineView::DrawGraphOn(KW_Graphics* g, int width)
{
    // Without a layer neither the scale nor any curve is drawn.
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    const float h = static_cast<float>(KeyRowsHeight());
    const float e = (-h * 0.5f) / (fGraphRange * 0.5f * kScaleMargin);
    g->SetFont(KW_RegularFont());
    for (float k : kLabelFractions) {
        // Lines ignore the offset but labels subtract it, so with range 10 and offset 2 the half
        // line at y 10 reads 3.00, the value GraphValue gives there.
        const int y = KW_RoundHalfAway(h * 0.5f + e * fGraphRange * k);
        char text[64];
        std::snprintf(text, sizeof(text), "%0.2f", fGraphRange * k - fGraphOffset);
        g->SetColor(gColors.Dark2);
        g->MoveTo(kLabelX, y + kLabelBaselineDrop);
        g->DrawText(text, TEXT_RIGHT, TEXT_TOP);
        g->SetColor(gColors.Dark1);
        g->DrawHLine(kScaleLineLeft, width - 1, y);
    }

    // With 8 pixels per frame, first 10 and a 400 pixel area, frames 10 to 59 show, at x 8 to 400;
    // frame first lands at x p, not 0.
    const int p = fPixelsPerFrame;
    const int first = FirstVisibleFrame();
    const int last = first + RowsArea().Width() / p - 1;
    auto xOf = [&](int f) { return p * (f - first + 1); };
    const int graphRow = GraphRowIndex();
    for (int i = 0; i < fRowCount; i++) {
        const ChannelGroupInfo& row = fRows[i];
        // Only graphable single-channel rows whose colour entry is flagged graph get a curve.
        if (!row.graphable || row.channelCount != 1)
            continue;
        const ChannelColor entry = ChannelColorOf(row.id);
        if (!entry.graph)
            continue;
        AnimChannel* channel = layer->Channel(i, 0, fDocument);
        if (channel == nullptr)
            continue;
        // Only scalar value channels are converted to degrees; vector components are drawn raw.
        const bool degrees = ShowsDegrees(i) && channel->ChannelType() == CHANNEL_VAL;
        const float unit = degrees ? 180.0f / kPi : 1.0f;
        float values[kMaxComponents];
        const int count = ChannelValues(channel, first, values);
        g->SetColor(entry.color);
        g->SetSmoothing(true);
        for (int c = 0; c < count; c++) {
            // Components get pens 1, 2 and 3 pixels wide so x, y and z can be told apart; a single
            // component uses 1.
            g->SetPenWidth(count > 1 ? c + 1 : 1);
            // Each component is its own polyline that samples the channel at every visible frame,
            // so the work is components times frames.
            for (int f = first; f <= last; f++) {
                ChannelValues(channel, f, values);
                const float x = static_cast<float>(xOf(f));
                const float y = static_cast<float>(GraphY(values[c] * unit));
                if (f == first)
                    g->MoveTo(x, y);
                else
                    g->LineTo(x, y);
            }
        }
        // Pen and smoothing are reset before the key markers.
        g->SetPenWidth(1);
        g->SetSmoothing(false);

        // Key markers are drawn only for the current graph row.
        if (i != graphRow || count == 0 || channel->CountKeys() == 0)
            continue;
        const int lastKey = channel->GetKeyWhen(channel->CountKeys() - 1);
        // The loop stops at the last visible frame, the last key or the last cache cell, and
        // starts at frame 0 at the earliest, keeping the fFlags index inside its cells.
        const int end = std::min({last, lastKey, fCacheLength - 1});
        for (int f = std::max(first, 0); f <= end; f++) {
            if ((fFlags[i][f] & CELL_KEY) == 0)
                continue;
            ChannelValues(channel, f, values);
            // One marker per component, all at the same x.
            for (int c = 0; c < count; c++)
                DrawKey(g, xOf(f), GraphY(values[c] * unit), i, f);
        }
    }
}

// ---------------------------------------------------------------------------
// Mouse

void TimelineView::ClickGraphIcon(KW_Point point, KW_Message* message)
{
    const int r = RowAtY(point);
    if (!HasRow(r) || !fRows[r].graphable)
        return;
    const int id = fRows[r].id;
    for (ChannelColor& entry : fColors) {
        if (entry.id != id)
            continue;
        bool doubleClick = false;
        // A double click makes the row graphed and the graph row, and clears the selection in
        // every cell of every row.
        if (message != nullptr && message->FindBool("doubleclick", &doubleClick) && doubleClick) {
            entry.graph = true;
            fGraphRowId = id;
            for (int i = 0; i < kMaxRows; i++) {
                for (uint8_t& f : fFlags[i])
                    f &= ~CELL_SELECTED;
            }
        } else {
            const bool was = entry.graph;
            entry.graph = !was;
            // Hiding the current graph row also clears the graph row, so its keys are no longer
            // drawn or dragged.
            if (was && id == fGraphRowId)
                fGraphRowId = -1;
        }
        break;
    }
    // Redraws even when no colour entry matched.
    Redraw();
}

bool TimelineView::HitGraphKey(KW_Point point, int row, int frame)
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr || !HasRow(row) || fRows[row].channelCount != 1 ||
        (CellFlags(row, frame) & CELL_KEY) == 0)
        return false;
    AnimChannel* channel = layer->Channel(row, 0, fDocument);
    if (channel == nullptr)
        return false;
    float values[kMaxComponents];
    const int count = ChannelValues(channel, frame, values);
    const float unit = ShowsDegrees(row) && channel->ChannelType() == CHANNEL_VAL ? 180.0f / kPi : 1.0f;
    // GraphY is measured from the top of the key rows, so the pointer is moved into that frame.
    const int y = point.y - KeyRowsRect().top;
    bool hit = false;
    for (int c = 0; c < count; c++) {
        // A component is hit within 4 pixels; every hit overwrites the component flags, so when x
        // and z both hit, the later z wins.
        if (std::abs(y - GraphY(values[c] * unit)) >= kHitReach)
            continue;
        hit = true;
        if (count == 2) {
            // For two components y is chosen when fComponentX is false; for three, y is chosen
            // when both flags are false.
            fComponentX = c == 0;
        } else if (count == 3) {
            fComponentX = c == 0;
            fComponentZ = c == 2;
        }
    }
    return hit;
}

void TimelineView::DragGraphKeys(KW_Point point, int modifiers)
{
    float delta = 0.0f;
    const int r = GraphRowIndex();
    TavuLayer* layer = CurrentLayer();
    AnimChannel* channel = layer != nullptr && r >= 0 ? layer->Channel(r, 0, fDocument) : nullptr;
    if (channel != nullptr) {
        float values[kMaxComponents];
        // delta is the pointer's value minus the chosen component's value at the drag frame; it
        // stays 0 without a graph row or channel.
        const int count = ChannelValues(channel, fDragFrame, values);
        const bool degrees = ShowsDegrees(r) && channel->ChannelType() == CHANNEL_VAL;
        float current = 0.0f;
        if (count == 1)
            current = degrees ? values[0] * 180.0f / kPi : values[0];
        else if (count == 2)
            current = fComponentX ? values[0] : values[1];
        else if (count == 3)
            current = fComponentX ? values[0] : (fComponentZ ? values[2] : values[1]);
        if (count > 0) {
            delta = GraphValue(point.y - KeyRowsRect().top) - current;
            // Back to the channel's unit: from 90 degrees to a pointer at 100, delta 10 becomes
            // about 0.1745.
            if (degrees)
                delta = delta * kPi / 180.0f;
        }
    }
    // Control moves keys in time only, Alt changes values only, and no modifier does both.
    if ((modifiers & MOD_CONTROL) != 0)
        DragKeys(fDragFrame, FrameAtX(point), 0.0f);
    else if ((modifiers & MOD_ALT) != 0)
        DragKeys(fDragFrame, fDragFrame, delta);
    else
        DragKeys(fDragFrame, FrameAtX(point), delta);
    fBandCurrent = point;
}

void TimelineView::EndBandInGraph(KW_Point point)
{
    const int top = KeyRowsRect().top;
    // The band is normalised so it can be dragged in any direction.
    const KW_Rect band(std::min(fBandStart.x, point.x), std::min(fBandStart.y, point.y),
                       std::max(fBandStart.x, point.x), std::max(fBandStart.y, point.y));
    // y grows downward, so the band top gives the larger value, vt.
    const float vt = GraphValue(band.top - top);
    const float vb = GraphValue(band.bottom - top);
    const int r = GraphRowIndex();
    TavuLayer* layer = CurrentLayer();
    if (r >= 0 && layer != nullptr) {
        const int from = std::min(FrameAtX(KW_Point(band.left, band.top)), fCacheLength - 1);
        const int to = std::min(FrameAtX(KW_Point(band.right, band.top)), fCacheLength - 1);
        std::vector<AnimChannel*> channels;
        RowChannels(r, &channels);
        // Only frames carrying CELL_KEY are tested.
        for (int f = from; f <= to; f++) {
            if ((fFlags[r][f] & CELL_KEY) == 0)
                continue;
            bool inside = false;
            for (AnimChannel* channel : channels) {
                float values[kMaxComponents];
                const int count = ChannelValues(channel, f, values);
                const float unit =
                    ShowsDegrees(r) && channel->ChannelType() == CHANNEL_VAL ? 180.0f / kPi : 1.0f;
                for (int c = 0; c < count; c++) {
                    const float v = values[c] * unit;
                    // A key is inside when any component of any of the row's channels lies between
                    // the band's two values.
                    inside = inside || (v >= vb && v <= vt);
                }
            }
            if (inside)
                fFlags[r][f] ^= CELL_SELECTED;
        }
    }
    Draw();
    Refresh();
    PostMessage(MSG_TL_REPAINT);
}

// ---------------------------------------------------------------------------
// Commands

void TimelineView::AutoZoom()
{
    const int r = GraphRowIndex();
    TavuLayer* layer = CurrentLayer();
    // Without a graph row or layer, zoom falls back to the default range at offset 0.
    if (r < 0 || layer == nullptr) {
        fGraphRange = kDefaultGraphRange;
        fGraphOffset = 0.0f;
        return;
    }
    float lo = kAutoSeedLow;
    float hi = kAutoSeedHigh;
    std::vector<AnimChannel*> channels;
    layer->GroupChannels(r, fRows[r].channelCount, fDocument, &channels);
    for (AnimChannel* channel : channels) {
        if (channel == nullptr)
            continue;
        if (channel->CountKeys() < 2) {
            lo = kAutoLow;
            hi = kAutoHigh;
        }
        const float unit = ShowsDegrees(r) && channel->ChannelType() == CHANNEL_VAL ? 180.0f / kPi : 1.0f;
        // Only key values are gathered; the curve between keys is not sampled.
        for (int k = 0; k < channel->CountKeys(); k++) {
            float values[kMaxComponents];
            const int count = ChannelValues(channel, channel->GetKeyWhen(k), values);
            for (int c = 0; c < count; c++) {
                lo = std::min(lo, values[c] * unit);
                hi = std::max(hi, values[c] * unit);
            }
        }
    }
    // The offset moves the midpoint to the centre: keys at 2 and 8 give offset -5 and range 6,
    // showing 1.7 to 8.3 with the margin.
    fGraphOffset = -(lo + hi) / 2.0f;
    SetGraphRange(hi - lo);
}

void TimelineView::GraphCommand(int what)
{
    // Commands are ignored outside graph mode or without a document.
    if (!fGraphMode || fDocument == nullptr)
        return;
    switch (what) {
    case MSG_TL_AUTO_ZOOM:
    case MSG_TL_GRAPH_AUTO_ZOOM:
        AutoZoom();
        break;
    case MSG_TL_GRAPH_SHIFT_UP:
        // Raising the offset moves curves up on screen; with range 8 each press moves it by 1.
        fGraphOffset += fGraphRange / kPanDivisor;
        break;
    case MSG_TL_GRAPH_SHIFT_DOWN:
        fGraphOffset -= fGraphRange / kPanDivisor;
        break;
    case MSG_TL_GRAPH_ZOOM_IN:
        SetGraphRange(fGraphRange * kZoomInFactor);
        break;
    case MSG_TL_GRAPH_ZOOM_OUT:
        SetGraphRange(fGraphRange * kZoomOutFactor);
        break;
    default:
        // Unknown commands return without a redraw.
        return;
    }
    Redraw();
}
