// TimelineView: construction, the rows and the cell cache, the time axis,
// the current frame, the document and its soundtrack, and the commands.
#include "app/panels/timelineview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/dialogs/timelinedialogs.h"
#include "app/panels/timelinestate.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_services.h"
#include "graphics/kw_font.h"
#include "graphics/kw_sound_clip.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_app.h"
#include "ui/kw_layout.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"
#include "ui/kw_tooltip.h"
#include "ui/kw_wnd.h"

namespace {

// The window title is looked up under this string id, with kTitleDefault as the fallback.
// SetWindowTitle then appends kActionSeparator and the layer's current pose.
const int kTitleString = 7200;
const char* const kTitleDefault = "Timeline";
const char* const kActionSeparator = " : ";
// The SMPTE preference chooses this label; otherwise kFrameLabelString is used. The field's width
// and type follow the same choice.
const int kTimeLabelString = 7201;
const int kFrameLabelString = 7202;
const int kSmpteFieldWidth = 84;
const int kFrameFieldWidth = 48;
const int kStripGap = 4;
// This is the vertical scroll bar's page step in pixels; its line step is kSlotHeight.
const int kVerticalPageStep = 51;
// Rows beyond this count get a second spare slot at the bottom.
const int kManyRows = 12;
// SetDocument forces SetFrame with this shown frame.
const int kForcedShownFrame = -123;
// This is the upper bound for ZoomIn. Doubling from 1 gives 1, 2, 4 and then 8 pixels per frame.
const int kMaxZoom = 8;
const float kSilentLevel = 0.000001f;
// LoadSoundtrack divides every level by the peak times this factor, so the loudest frame ends at
// about 0.91.
const float kLevelHeadroom = 1.1f;

// This flag is shared by all views. Only the first view constructed loads gChannelShown from the
// user settings, and later views keep whatever earlier views changed.
bool gChannelShownLoaded = false;

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi)
{
    return std::min(std::max(v, lo), hi);
}

int ToInt(int64_t v)
{
    // Values outside the int range saturate; for example, 3000000000 becomes INT32_MAX. Frame sums
    // done in 64 bits therefore cannot wrap when narrowed.
    return static_cast<int>(Clamp64(v, INT32_MIN, INT32_MAX));
}

KW_Message* UserSettingsStore()
{
    // This returns null when there is no application object. LoadChannelShown then reads an empty
    // message, and SaveChannelShown writes nothing.
    KW_App* app = KW_Application();
    return app != nullptr ? &app->UserSettings() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TimelineView::TimelineView(KW_Rect frame) : KW_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    MoveTo(frame.left, frame.top);
    KW_View::ResizeTo(frame.Width(), frame.Height());

    KW_Font* font = KW_RegularFont();
    // Heights come from the regular font's ascent, with 11 used when there is no font. For
    // example, an ascent of 12 gives an 18-pixel ruler and a 14-pixel seconds band.
    const int ascent = font != nullptr ? font->Ascent() : 11;
    fScrollThickness = KW_ScrollBar::Thickness();
    fToolStripHeight = KW_BaseWidget::StandardHeight() + 2;
    fRulerHeight = ascent + ascent / 2;
    fSecondsHeight = ascent + 2;

    // Each row's cells start at fCacheLength with no flags, zero numbers and kNoKind. fLevels
    // starts at -1, the same value Level returns outside the cache.
    for (int i = 0; i < kMaxRows; i++) {
        fFlags[i].assign(fCacheLength, 0);
        fNumbers[i].assign(fCacheLength, 0);
        fKinds[i].assign(fCacheLength, kNoKind);
    }
    fLevels.assign(fCacheLength, -1.0f);

    int kinds = 0;
    const TimelineChannelKind* table = TimelineChannelKinds(&kinds);
    // Row colours are copied from the group table by position, and at most kMaxRows entries are
    // copied.
    for (int i = 0; i < kinds && i < kMaxRows; i++) {
        fColors[i].id = table[i].id;
        fColors[i].graph = table[i].graph;
        fColors[i].color = table[i].color;
    }

    if (!gChannelShownLoaded) {
        gChannelShownLoaded = true;
        KW_Message* store = UserSettingsStore();
        LoadChannelShown(store != nullptr ? *store : KW_Message());
    }
    // Every new view empties the process-wide onion slots and loop range, which also affects views
    // that are already open.
    ClearOnionSkins();
    gLoopStart = kNoLoopFrame;
    gLoopEnd = kNoLoopFrame;

    // The tool strip starts with the time label and field; the other
    // controls follow them to the right.
    const int w = frame.Width();
    const int h = frame.Height();
    KW_Services& services = KW_GetServices();
    fTimeLabel = new KW_StaticText(gPrefs.SMPTE ? services.GetString(kTimeLabelString, "Time")
                                                : services.GetString(kFrameLabelString, "Frame"),
                                   ALIGN_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    fTimeLabel->MoveTo(kIconColumnWidth + 4 + 2, 1);
    AddChild(fTimeLabel);
    fTimeField = gPrefs.SMPTE ? new KW_TextControl(kSmpteFieldWidth, "00:00:00:00", MSG_TL_TIME_FIELD,
                                                   FIELD_TEXT, FOLLOW_LEFT | FOLLOW_TOP)
                              : new KW_TextControl(kFrameFieldWidth, "0", MSG_TL_TIME_FIELD, FIELD_UINT,
                                                   FOLLOW_LEFT | FOLLOW_TOP);
    // The field sits right of the label with kStripGap between them. BuildToolStrip then places
    // the remaining controls after both.
    fTimeField->MoveTo(fTimeLabel->Frame().right + 1 + kStripGap, 1);
    AddChild(fTimeField);
    // fTimeText copies the field's starting text so that TimeText has a value before the first
    // ShowTime.
    fTimeText.Set(fTimeField->Value());
    BuildToolStrip();

    fHScroll = new KW_ScrollBar(w - kIconColumnWidth - fScrollThickness - 4, false, MSG_TL_HSCROLL,
                                FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fHScroll->MoveTo(kIconColumnWidth + 4, h - fScrollThickness);
    AddChild(fHScroll);
    fVScroll = new KW_ScrollBar(h - fToolStripHeight - fScrollThickness, true, MSG_TL_VSCROLL,
                                FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fVScroll->MoveTo(w - fScrollThickness, fToolStripHeight);
    AddChild(fVScroll);
    int first = 0, last = 0;
    VisibleFrames(&first, &last);
    // The horizontal page step is the visible frame count minus 12, with a minimum of 1.
    // VisibleFrames also grows the cache so it covers the last visible frame.
    fHScroll->SetSteps(1, std::max(1, last - first - 12));
    fVScroll->SetSteps(kSlotHeight, kVerticalPageStep);

    RebuildRows(false);
}

TimelineView::~TimelineView()
{
    // Every destruction writes gChannelShown back, so the last view destroyed decides what is
    // stored. The loop range is reset here, but the onion slots are left as they are.
    SaveChannelShown(UserSettingsStore());
    gLoopStart = kNoLoopFrame;
    gLoopEnd = kNoLoopFrame;
}

// ---------------------------------------------------------------------------
// Small helpers

TavuLayer* TimelineView::CurrentLayer() const
{
    return fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
}

bool TimelineView::RowTakesSlot(int row) const
{
    // In graph mode, a shown row takes a slot only when its group is graphable. RowAtY skips rows
    // for which this is false.
    return ChannelIdShown(fRows[row].id) && (!fGraphMode || fRows[row].graphable);
}

uint8_t TimelineView::CellFlags(int row, int frame) const
{
    // Out-of-range rows or frames read as empty cells (0 or kNoKind) instead of indexing past the
    // arrays.
    return HasRow(row) && InCache(frame) ? fFlags[row][frame] : 0;
}

int32_t TimelineView::CellNumber(int row, int frame) const
{
    return HasRow(row) && InCache(frame) ? fNumbers[row][frame] : 0;
}

uint8_t TimelineView::CellKind(int row, int frame) const
{
    return HasRow(row) && InCache(frame) ? fKinds[row][frame] : kNoKind;
}

void TimelineView::SetCellSelected(int row, int frame, bool selected)
{
    // Writes that fall outside the rows or the cache are silently dropped.
    if (!HasRow(row) || !InCache(frame))
        return;
    if (selected)
        fFlags[row][frame] |= CELL_SELECTED;
    else
        fFlags[row][frame] &= ~CELL_SELECTED;
}

float TimelineView::Level(int frame) const
{
    return InCache(frame) ? fLevels[frame] : -1.0f;
}

int TimelineView::FirstVisibleFrame() const
{
    // The horizontal scroll value is the first visible frame, and 0 before the bar exists.
    return fHScroll != nullptr ? fHScroll->Value() : 0;
}

const char* TimelineView::TimeText() const
{
    return fTimeText.Text();
}

void TimelineView::EnsureFrame(int64_t frame)
{
    // The cache grows to kCacheMargin frames past the requested frame, so stepping forward does
    // not regrow it on every frame. GrowCache caps the length, so a frame past kMaxCacheLength
    // stays outside the cache.
    if (frame >= fCacheLength)
        GrowCache(ToInt(frame + kCacheMargin));
}

void TimelineView::RowChannels(int row, std::vector<AnimChannel*>* out)
{
    out->clear();
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr || !HasRow(row))
        return;
    layer->GroupChannels(row, fRows[row].channelCount, fDocument, out);
    // Null channels are removed so that callers can use every entry directly.
    out->erase(std::remove(out->begin(), out->end(), nullptr), out->end());
}

int32_t TimelineView::CycleNumber(int frame, float p1, float p2)
{
    // A non-negative p2 numbers the cell from kFixedTargetBase minus round(p2). Otherwise the
    // number is the key frame minus round(p1); for example, frame 40 with p1 10 gives 30.
    if (p2 >= 0.0f)
        return ToInt(static_cast<int64_t>(kFixedTargetBase) - KW_RoundHalfAway(p2));
    return ToInt(static_cast<int64_t>(frame) - KW_RoundHalfAway(p1));
}

// ---------------------------------------------------------------------------
// The cache

void TimelineView::GrowCache(int length)
{
    // The cache never shrinks and never exceeds kMaxCacheLength. New cells start empty and new
    // levels start at 0. The scroll range is then recomputed because it depends on the cache
    // length.
    length = std::min(length, kMaxCacheLength);
    if (length <= fCacheLength)
        return;
    for (int i = 0; i < kMaxRows; i++) {
        fFlags[i].resize(length, 0);
        fNumbers[i].resize(length, 0);
        fKinds[i].resize(length, kNoKind);
    }
    fLevels.resize(length, 0.0f);
    fCacheLength = length;
    UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Rows

void TimelineView::SetWindowTitle()
{
    KW_Wnd* window = Window();
    if (window == nullptr)
        return;
    KW_String title(KW_GetServices().GetString(kTitleString, kTitleDefault));
    TavuLayer* layer = CurrentLayer();
    // The separator and pose are appended only when the pose string is non-null and non-empty.
    if (layer != nullptr && layer->CurrentPose() != nullptr && layer->CurrentPose()[0] != 0) {
        title.Append(kActionSeparator);
        title.Append(layer->CurrentPose());
    }
    window->SetTitle(title.Text());
}

void TimelineView::RebuildRows(bool keepSelection)
{
    if (fDocument == nullptr)
        return;
    // Only a full rebuild renames the window. Rebuilds that keep the selection leave the title
    // alone.
    if (!keepSelection)
        SetWindowTitle();
    fRowCount = 0;
    // When keepSelection is set, the selected and copied bits survive while every other bit is
    // cleared for FillRow to set again. Kinds are always reset.
    const uint8_t keep = keepSelection ? (CELL_SELECTED | CELL_COPIED) : 0;
    for (int i = 0; i < kMaxRows; i++) {
        for (uint8_t& f : fFlags[i])
            f &= keep;
        std::fill(fKinds[i].begin(), fKinds[i].end(), kNoKind);
    }
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    // The layer's group count is clamped to 0..kMaxRows. With no layer, the count stays 0 after
    // the flags have been cleared.
    fRowCount = std::min(std::max(layer->CountChannelGroups(), 0), kMaxRows);
    std::vector<AnimChannel*> channels;
    for (int i = 0; i < fRowCount; i++) {
        // The description is refreshed first because its channelCount tells GroupChannels how many
        // channels to fetch.
        layer->DescribeChannelGroup(i, &fRows[i]);
        layer->GroupChannels(i, fRows[i].channelCount, fDocument, &channels);
        for (AnimChannel* channel : channels)
            FillRow(i, channel);
    }
    UpdateScrollBars();
}

void TimelineView::FillRow(int row, AnimChannel* channel)
{
    if (channel == nullptr || !HasRow(row))
        return;
    const int duration = channel->Duration();
    // The cache grows to the channel's duration plus the margin so its keys fit. Keys beyond the
    // capped length are skipped by InCache.
    if (duration >= fCacheLength)
        GrowCache(ToInt(static_cast<int64_t>(duration) + kCacheMargin));
    std::vector<uint8_t>& flags = fFlags[row];
    std::vector<uint8_t>& kinds = fKinds[row];
    const int count = channel->CountKeys();
    for (int k = 0; k < count; k++) {
        const int f = channel->GetKeyWhen(k);
        if (!InCache(f))
            continue;
        flags[f] |= CELL_KEY;
        KeyInterp interp;
        channel->GetKeyInterpByID(k, interp);
        // The first key at a frame sets the cell's kind, clamped to 0..254. A later key at the
        // same frame with a different kind turns the cell into INTERP_SMOOTH.
        if (kinds[f] == kNoKind)
            kinds[f] = static_cast<uint8_t>(std::min(std::max(interp.kind, 0), 254));
        else if (kinds[f] != interp.kind)
            kinds[f] = INTERP_SMOOTH;
        if (interp.kind == INTERP_CYCLE) {
            flags[f] |= CELL_CYCLE;
            fNumbers[row][f] = CycleNumber(f, interp.p1, interp.p2);
        } else if (interp.kind == INTERP_POSE) {
            flags[f] |= CELL_POSE;
            // A pose cell's number is the last frame the action covers. For example, a key at 10
            // with a 24-frame action gives 33. If no action is found, the number is the key's own
            // frame.
            AnimChannel* action = channel->Action(KW_RoundHalfAway(interp.p1));
            fNumbers[row][f] =
                action != nullptr ? ToInt(static_cast<int64_t>(f) + action->Duration() - 1) : f;
        }
    }
}

void TimelineView::RefreshSelectionRows()
{
    // Only rows that follow the selection are wiped, selection bits included. A second pass
    // refills them, and with no current layer they stay empty.
    bool refresh[kMaxRows] = {};
    for (int i = 0; i < fRowCount; i++) {
        if (!fRows[i].followsSelection)
            continue;
        refresh[i] = true;
        std::fill(fFlags[i].begin(), fFlags[i].end(), 0);
        std::fill(fKinds[i].begin(), fKinds[i].end(), kNoKind);
    }
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    std::vector<AnimChannel*> channels;
    for (int i = 0; i < fRowCount; i++) {
        if (!refresh[i])
            continue;
        layer->DescribeChannelGroup(i, &fRows[i]);
        layer->GroupChannels(i, fRows[i].channelCount, fDocument, &channels);
        for (AnimChannel* channel : channels)
            FillRow(i, channel);
    }
}

// ---------------------------------------------------------------------------
// The time axis

KW_Rect TimelineView::RulerRect() const
{
    const KW_Rect b = Bounds();
    const int top = b.top + fToolStripHeight;
    // The ruler starts kIconColumnWidth + 4 from the left, below the tool strip, and ends at the
    // vertical scroll bar. The onion strip and the rows area stack beneath it in that order.
    return KW_Rect(b.left + kIconColumnWidth + 4, top, b.right - fScrollThickness, top + fRulerHeight - 1);
}

KW_Rect TimelineView::OnionStripRect() const
{
    const KW_Rect ruler = RulerRect();
    return KW_Rect(ruler.left, ruler.bottom + 1, ruler.right, ruler.bottom + fOnionHeight);
}

KW_Rect TimelineView::RowsArea() const
{
    const KW_Rect onion = OnionStripRect();
    return KW_Rect(onion.left, onion.bottom + 1, onion.right, Bounds().bottom - fScrollThickness);
}

KW_Rect TimelineView::KeyRowsRect() const
{
    KW_Rect rows = RowsArea();
    // Key rows begin below the seconds band at the top of the rows area. IconColumnRect uses the
    // same top so that icons line up with the rows.
    rows.top += fSecondsHeight;
    return rows;
}

KW_Rect TimelineView::IconColumnRect() const
{
    const KW_Rect b = Bounds();
    return KW_Rect(b.left, RowsArea().top + fSecondsHeight, b.left + kIconColumnWidth + 1,
                   b.bottom - fScrollThickness);
}

int TimelineView::FrameX(int64_t frame) const
{
    // The frame is converted from its distance to the first visible frame, plus one frame width.
    // For example, ruler left 60, 4 pixels per frame, first 10 and frame 12 give 72.
    const int64_t x = static_cast<int64_t>(RulerRect().left) +
                      static_cast<int64_t>(fPixelsPerFrame) * (frame - FirstVisibleFrame() + 1);
    return ToInt(x);
}

int TimelineView::FrameAtX(KW_Point point) const
{
    const int p = fPixelsPerFrame;
    // The x position is measured from one pixel right of the ruler's left edge plus one frame
    // width. The result is rounded half away from zero and never drops below 0.
    const double f =
        static_cast<double>(point.x - (Bounds().left + kIconColumnWidth + 5 + p)) / p + FirstVisibleFrame();
    return std::max(0, KW_RoundHalfAway(f));
}

void TimelineView::VisibleFrames(int* first, int* last)
{
    const int f = FirstVisibleFrame();
    // With a width of 400, 4 pixels per frame and first 0, the last visible frame is 99. The cache
    // is then grown to cover it.
    const int l = ToInt(static_cast<int64_t>(f) + RowsArea().Width() / fPixelsPerFrame - 1);
    if (first != nullptr)
        *first = f;
    if (last != nullptr)
        *last = l;
    EnsureFrame(l);
}

void TimelineView::ScrollToFrame(int frame, bool page)
{
    if (fHScroll == nullptr)
        return;
    if (frame == -1)
        frame = fDocument != nullptr ? fDocument->CurrentFrame() : 0;
    int first = 0, last = 0;
    VisibleFrames(&first, &last);
    int64_t value = fHScroll->Value();
    // A frame before the view becomes the first frame, and frames up to last - 3 cause no
    // scrolling. Otherwise, paging places the frame 2 from the left, while stepping scrolls just
    // enough to leave it at last - 2. For example, first 0, last 99 and frame 120 give value 23.
    if (frame < first)
        value = frame;
    else if (frame < last - 2)
        return;
    else if (page)
        value = static_cast<int64_t>(frame) - 2;
    else
        value += static_cast<int64_t>(frame) - last + 2;
    fHScroll->SetValue(ToInt(value));
}

void TimelineView::UpdateScrollBars()
{
    if (fHScroll == nullptr || fVScroll == nullptr)
        return;
    int first = 0, last = 0;
    VisibleFrames(&first, &last);
    // The maximum scroll value is the cache length minus the visible span (last - first).
    fHScroll->SetRange(0, std::max(0, ToInt(static_cast<int64_t>(fCacheLength) + first - last)));
    if (fRowCount == 0) {
        fVScroll->Enable(false);
        return;
    }
    // One spare slot sits below the rows, or two when there are more than kManyRows rows. For
    // example, 14 rows give 16 slots; one more slot and every fixed band are then added to the
    // content height.
    const int slots = fRowCount + (fRowCount > kManyRows ? 2 : 1);
    const int content = slots * kSlotHeight + kSlotHeight + fRulerHeight + fToolStripHeight + fOnionHeight +
                        fSecondsHeight + fScrollThickness;
    const int top = std::max(0, content - Bounds().Height());
    fVScroll->SetRange(0, top);
    fVScroll->Enable(top > 0);
    // When the content shrinks, the offset is pulled back into the new range.
    if (fVerticalOffset > top)
        fVerticalOffset = top;
    fVScroll->SetSteps(kSlotHeight, kVerticalPageStep);
}

int TimelineView::RowAtY(KW_Point point) const
{
    const int slotsTop = RowsArea().top + fSecondsHeight;
    const int offset = point.y + fVerticalOffset - slotsTop;
    // The slot is counted from the top of the key rows, including the vertical offset. Points
    // above that top give -1.
    int s = offset < 0 ? -1 : offset / kSlotHeight;
    // Each hidden row before the slot pushes the index on by one. The slot right after a gapAfter
    // row is blank (-1), and later slots shift back one. For example, if row 0 has gapAfter, slot
    // 2 maps to row 1. The result may be fRowCount or more for the spare slots.
    for (int i = 0; i < fRowCount; i++) {
        if (!RowTakesSlot(i) && s >= i)
            s++;
        if (fRows[i].gapAfter) {
            if (s == i + 1)
                s = -1;
            else if (s > i)
                s--;
        }
    }
    return s;
}

void TimelineView::ZoomIn()
{
    SetPixelsPerFrame(std::min(fPixelsPerFrame * 2, kMaxZoom));
}

void TimelineView::ZoomOut()
{
    SetPixelsPerFrame(std::max(fPixelsPerFrame / 2, 1));
}

void TimelineView::SetPixelsPerFrame(int pixels)
{
    fPixelsPerFrame = pixels;
    // The current frame is brought back into view at the new scale before the range is recomputed
    // and the view redrawn.
    ScrollToFrame(-1, false);
    UpdateScrollBars();
    Draw();
    Refresh();
}

// ---------------------------------------------------------------------------
// The current frame

void TimelineView::FormatSmpte(int frame, float fps, char* out, int size)
{
    // Non-positive, NaN or infinite fps values fall back to the plain frame number.
    if (!(fps > 0.0f) || !std::isfinite(fps)) {
        std::snprintf(out, size, "%d", frame);
        return;
    }
    // Seconds are rounded and the remaining frames counted; if rounding overshot, one second is
    // taken back. At 24 fps, frame 100 gives 00:00:04:04. Frame 90 first gives remainder -6, so it
    // becomes 00:00:03:18. Frame 86400 gives 01:00:00:00.
    int64_t s = KW_RoundHalfAway(frame / fps);
    int64_t r = frame - static_cast<int64_t>(KW_RoundHalfAway(fps * s));
    if (r < 0) {
        s -= 1;
        r = frame - static_cast<int64_t>(KW_RoundHalfAway(fps * s));
    }
    int64_t minutes = s / 60;
    int64_t hours = 0;
    if (minutes >= 1) {
        hours = s / 3600;
        s = s % 60;
        if (hours > 0)
            minutes -= 60 * hours;
    }
    std::snprintf(out, size, "%02ld:%02ld:%02ld:%02ld", static_cast<long>(hours), static_cast<long>(minutes),
                  static_cast<long>(s), static_cast<long>(r));
}

void TimelineView::ShowTime(int frame)
{
    char text[64];
    // SMPTE text needs the document's fps. Without a document, the plain number is shown.
    if (gPrefs.SMPTE && fDocument != nullptr)
        FormatSmpte(frame, fDocument->Fps(), text, sizeof(text));
    else
        std::snprintf(text, sizeof(text), "%d", frame);
    fTimeText.Set(text);
    if (fTimeField != nullptr)
        fTimeField->SetValue(text);
}

void TimelineView::SetFrame(int frame, bool partial)
{
    SetFrameInternal(frame, partial, true);
}

void TimelineView::SetFrameInternal(int frame, bool partial, bool moveOnions)
{
    const int previous = fShownFrame;
    // The previous frame is recorded even when the frame is unchanged or there is no document.
    fPreviousShownFrame = previous;
    if (fDocument == nullptr || frame == previous)
        return;
    // Relative onion slots move by the step; for example, slot 10 becomes 15 when the frame goes
    // from 20 to 25. Empty slots stay empty.
    if (gOnionRelative && moveOnions) {
        for (int& slot : gOnionFrames) {
            if (OnionSlotIsSet(slot))
                slot = ToInt(static_cast<int64_t>(slot) + frame - previous);
        }
    }
    EnsureFrame(frame);
    fShownFrame = frame;
    // The document is told only when its frame actually differs.
    if (fDocument->CurrentFrame() != frame)
        fDocument->SetCurrentFrame(frame);
    ShowTime(frame);

    const int scrollBefore = FirstVisibleFrame();
    ScrollToFrame(-1, partial);
    // Only forward scrolling counts as scrolled here.
    const bool scrolled = FirstVisibleFrame() > scrollBefore;
    // A partial update that scrolled redraws everything and then refreshes the whole view below. A
    // full update redraws and refreshes at once.
    if (partial && scrolled) {
        DrawTimeline(false);
    } else {
        DrawTimeline(partial);
        if (!partial) {
            Refresh();
            return;
        }
    }
    KW_Layer* layer = Layer();
    // Backward moves, scrolls and a missing layer refresh the whole view.
    if (frame <= previous || scrolled || layer == nullptr) {
        Refresh();
        return;
    }
    // Only the strip between the old and the new current-frame line, with
    // the ruler's frame marker, changed.
    const KW_Rect ruler = RulerRect();
    KW_Rect strip(FrameX(previous) - kMarkerHalfWidth, ruler.bottom - 4, FrameX(frame) + kMarkerHalfWidth,
                  RowsArea().bottom);
    if (!Bounds().Clip(strip)) {
        Refresh();
        return;
    }
    KW_Point topLeft(strip.left, strip.top);
    // The strip is in view coordinates, and the layer's Refresh needs layer coordinates.
    ConvertToLayer(topLeft);
    strip.Offset(topLeft.x - strip.left, topLeft.y - strip.top);
    layer->Refresh(strip);
}

// ---------------------------------------------------------------------------
// The document

void TimelineView::SetDocument(TavuDoc* document)
{
    fDocument = document;
    fShownFrame = 0;
    fSoundLoaded = false;
    fSoundPath.Set("");
    fColumnFrame = -1;
    if (fDocument != nullptr) {
        Enable(true);
        fShownFrame = fDocument->CurrentFrame();
        RebuildRows(false);
        // kForcedShownFrame stops SetFrameInternal from returning early on an unchanged frame.
        // Passing false for moveOnions keeps relative onion slots from shifting by the jump away
        // from this value.
        fShownFrame = kForcedShownFrame;
        SetFrameInternal(fDocument->CurrentFrame(), false, false);
        fShownFrame = fDocument->CurrentFrame();
        LoadSoundtrack();
    } else {
        // Without a document, the loop range and onion slots are cleared, the rows are dropped and
        // the view is disabled.
        gLoopEnd = kNoLoopFrame;
        gLoopStart = kNoLoopFrame;
        ClearOnionSkins();
        fRowCount = 0;
        Enable(false);
    }
    KW_Layer* layer = Layer();
    if (layer != nullptr) {
        layer->Draw();
        layer->Refresh();
    }
}

void TimelineView::LoadSoundtrack()
{
    // The path is kept even if the clip fails to load. Levels are zeroed and fSoundLoaded is set
    // only after a successful load.
    fSoundPath.Set(fDocument->Soundtrack(false));
    if (fSoundPath.IsEmpty())
        return;
    KW_SoundClip clip(fSoundPath.Text());
    if (!clip.IsLoaded())
        return;
    std::fill(fLevels.begin(), fLevels.end(), 0.0f);
    fSoundLoaded = true;
    const float fps = fDocument->Fps();
    const float duration = clip.Duration();
    // If the clip loaded but fps or duration is unusable, the levels stay at zero.
    if (!(fps > 0.0f) || !std::isfinite(fps) || !(duration > 0.0f))
        return;
    const double step = 1.0 / fps;
    // Cell f receives the k-th frame's level. With start frame -3, the first three frames of sound
    // are measured by nothing. Each frame reads a window one frame long, starting at its time.
    int64_t f = fDocument->StartFrame();
    float highest = -1.0f;
    // The time of the k-th frame is k / fps (not a running sum, whose
    // rounding would measure one frame past the end). Frames before frame 0
    // have no cell: their stretch of the sound is passed over.
    for (int64_t k = 0; f < fCacheLength; k++, f++) {
        const double t = k / static_cast<double>(fps);
        if (t >= duration)
            break;
        if (f >= 0) {
            fLevels[f] += clip.Level(static_cast<float>(t), static_cast<float>(step));
            highest = std::max(highest, fLevels[f]);
        }
    }
    // All-silent sound is left unscaled, which avoids dividing by zero.
    if (highest <= 0.0f)
        return;
    // For example, a peak of 2.2 gives a scale of 2.42, so the peak becomes about 0.909.
    const float scale = highest * kLevelHeadroom;
    for (int64_t i = 0; i < f && i < fCacheLength; i++)
        fLevels[i] /= scale;
}

// ---------------------------------------------------------------------------
// Commands

void TimelineView::HandleMessage(KW_Message* message)
{
    switch (message->fWhat) {
    case MSG_TL_DOCUMENT_CHANGED:
        RebuildRows(false);
        Draw();
        Refresh();
        break;
    case MSG_TL_SELECTION_CHANGED:
        // A selection change refills only the rows that follow the selection, not all rows.
        RefreshSelectionRows();
        Redraw();
        break;
    case MSG_TL_COPY:
        CopyKeys();
        break;
    case MSG_TL_PASTE:
        PasteKeys();
        break;
    case MSG_TL_DELETE:
        DeleteSelectedKeys();
        break;
    case MSG_TL_SELECT_ALL:
        SelectAllKeys();
        Redraw();
        break;
    case MSG_TL_HSCROLL:
        Redraw();
        break;
    case MSG_TL_VSCROLL:
        // The offset is read from the bar before drawing, because RowAtY and the row layout use
        // it.
        if (fVScroll != nullptr)
            fVerticalOffset = fVScroll->Value();
        Redraw();
        break;
    case MSG_TL_ZOOM_OUT:
        ZoomOut();
        break;
    case MSG_TL_ZOOM_IN:
        ZoomIn();
        break;
    case MSG_TL_ADD_KEY:
        // The key is added at the row and frame held in fMenuRow and fMenuFrame.
        AddKeyframe(fMenuRow, fMenuFrame);
        break;
    case MSG_TL_SMOOTH:
        // Every interpolation command passes -1 for both parameters.
        SetKeyInterpolation(INTERP_SMOOTH, -1.0f, -1.0f);
        break;
    case MSG_TL_EASE:
        SetKeyInterpolation(INTERP_EASE, -1.0f, -1.0f);
        break;
    case MSG_TL_LINEAR:
        SetKeyInterpolation(INTERP_LINEAR, -1.0f, -1.0f);
        break;
    case MSG_TL_STEP:
        SetKeyInterpolation(INTERP_STEP, -1.0f, -1.0f);
        break;
    case MSG_TL_EASE_IN:
        SetKeyInterpolation(kInterpEaseIn, -1.0f, -1.0f);
        break;
    case MSG_TL_EASE_OUT:
        SetKeyInterpolation(kInterpEaseOut, -1.0f, -1.0f);
        break;
    case MSG_TL_TIME_FIELD:
        GoToTypedTime();
        break;
    case MSG_TL_SETTINGS:
        RunSettingsDialog();
        break;
    case MSG_TL_NOISY:
        RunNoiseDialog();
        break;
    case MSG_TL_CYCLE:
        RunCycleDialog();
        break;
    case MSG_TL_AUTO_ZOOM:
    case MSG_TL_GRAPH_SHIFT_UP:
    case MSG_TL_GRAPH_SHIFT_DOWN:
    case MSG_TL_GRAPH_ZOOM_IN:
    case MSG_TL_GRAPH_ZOOM_OUT:
    case MSG_TL_GRAPH_AUTO_ZOOM:
        // Graph commands are forwarded with their message code, so GraphCommand picks the action.
        GraphCommand(message->fWhat);
        break;
    default:
        // Unhandled messages go to KW_View.
        KW_View::HandleMessage(message);
        break;
    }
}

void TimelineView::Redraw()
{
    // Redraw always draws the full timeline (no partial draw) before refreshing.
    DrawTimeline(false);
    Refresh();
}
