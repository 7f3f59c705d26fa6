// TimelineView: the tool strip's controls, the Keyframes menu, the typed
// time, the modal dialogs of the commands, and the mouse: the icon column,
// the ruler (scrubbing, loop and play range), the onion strip, the rows
// (selection, key and cycle-target drags, band selection, on/off bars) and
// the wheel.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app_strings.h"
#include "app/dialogs/hidechannelsdlog.h"
#include "app/dialogs/timelinedialogs.h"
#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/tavudoc.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_layer.h"
#include "ui/kw_menu.h"
#include "ui/kw_popupdialog.h"
#include "ui/kw_scrollbar.h"
#include "ui/kw_shortbutton.h"
#include "ui/kw_textfield.h"
#include "ui/kw_tooltip.h"
#include "ui/kw_wnd.h"

namespace {

// The gap left between neighbouring tool-strip controls.
const int kStripGap = 4;
const int kStripTop = 1;
// Button numbers as the mouse handlers receive them. ClickRuler and ClickRows compare against
// these.
const int kRightButton = 2;
const int kLeftButton = 1;
const int kSecondsPerHour = 3600;
const int kSecondsPerMinute = 60;

// The interpolation items of the Keyframes menu and their kinds, in the
// order of the menu.
struct MenuKind {
    int message;
    int kind;
};
// OpenKeyMenu walks this table to enable, disable and check the interpolation items. Add Keyframe
// is not listed here and is enabled separately.
const MenuKind kMenuKinds[] = {
    {MSG_TL_SMOOTH, INTERP_SMOOTH},  {MSG_TL_LINEAR, INTERP_LINEAR},    {MSG_TL_EASE, INTERP_EASE},
    {MSG_TL_EASE_IN, kInterpEaseIn}, {MSG_TL_EASE_OUT, kInterpEaseOut}, {MSG_TL_STEP, INTERP_STEP},
    {MSG_TL_NOISY, INTERP_NOISY},    {MSG_TL_CYCLE, INTERP_CYCLE},
};

// The rectangle of two corners, normalised.
KW_Rect Band(KW_Point a, KW_Point b)
{
    // Either corner may be the start, so a band dragged up or to the left still gives a proper
    // rectangle.
    return KW_Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

} // namespace

// ---------------------------------------------------------------------------
// The tool strip and the Keyframes menu

void TimelineView::BuildToolStrip()
{
    const int follow = FOLLOW_LEFT | FOLLOW_TOP;
    // The strip starts just right of the time field. place puts each control at x, adds it as a
    // child and moves x past it plus kStripGap, so the order of the calls is the left-to-right
    // order.
    int x = fTimeField->Frame().right + 1 + kStripGap;
    auto place = [&](KW_View* control) {
        control->MoveTo(x, kStripTop);
        AddChild(control);
        x = control->Frame().right + 1 + kStripGap;
    };
    fOnionButton = new KW_PopupDialog(AppString(7203, "Onionskins"), false, 0, 0, follow);
    place(fOnionButton);
    fOnionPopup = new OnionPopup(this);
    fOnionButton->SetDialog(fOnionPopup);
    fGraphButton = new KW_PopupDialog(AppString(7207, "Graph Mode"), false, 0, 0, follow);
    place(fGraphButton);
    fGraphPopup = new GraphPopup(this);
    fGraphButton->SetDialog(fGraphPopup);
    place(new KW_ShortButton(AppString(7212, "Delete"), MSG_TL_DELETE, 0, follow));
    place(new KW_ShortButton(AppString(7213, "Copy"), MSG_TL_COPY, 0, follow));
    place(new KW_ShortButton(AppString(7214, "Paste"), MSG_TL_PASTE, 0, follow));
    place(new KW_ShortButton(AppString(7215, "Settings..."), MSG_TL_SETTINGS, 0, follow));
    place(new KW_ShortButton("-", MSG_TL_ZOOM_OUT, 0, follow));
    place(new KW_ShortButton("+", MSG_TL_ZOOM_IN, 0, follow));

    fKeyMenu = std::make_unique<KW_Menu>("Keyframes");
    fKeyMenu->AddItem(AppString(7221, "Add Keyframe"), 0, MSG_TL_ADD_KEY);
    fKeyMenu->AddItem("", 0, 0);
    fKeyMenu->AddItem(AppString(7222, "Smooth"), 0, MSG_TL_SMOOTH);
    fKeyMenu->AddItem(AppString(7224, "Linear"), 0, MSG_TL_LINEAR);
    fKeyMenu->AddItem(AppString(7223, "Ease In/Out"), 0, MSG_TL_EASE);
    fKeyMenu->AddItem(AppString(7228, "Ease In"), 0, MSG_TL_EASE_IN);
    fKeyMenu->AddItem(AppString(7229, "Ease Out"), 0, MSG_TL_EASE_OUT);
    fKeyMenu->AddItem(AppString(7225, "Step"), 0, MSG_TL_STEP);
    fKeyMenu->AddItem(AppString(7226, "Noisy..."), 0, MSG_TL_NOISY);
    fKeyMenu->AddItem(AppString(7227, "Cycle..."), 0, MSG_TL_CYCLE);
    fKeyMenu->SetOwner(this);
    fToolTip = std::make_unique<KW_ToolTip>();
}

// Sets which Keyframes items can be used for the clicked cell and stores the row and frame for the
// chosen command. It then pops the menu up at point, converted to window coordinates.
void TimelineView::OpenKeyMenu(int row, int frame, KW_Point point, bool onKey)
{
    KW_Menu* menu = fKeyMenu.get();
    menu->UncheckAll();
    // Off a key, every interpolation item is disabled and only Add Keyframe stays usable.
    if (!onKey) {
        for (const MenuKind& item : kMenuKinds)
            menu->SetEnabled(item.message, false);
    } else {
        AnimChannel* only = nullptr;
        TavuLayer* layer = CurrentLayer();
        // Only a row with exactly one channel is checked for type. A row with several channels
        // takes the general branch.
        if (layer != nullptr && HasRow(row) && fRows[row].channelCount == 1)
            only = layer->Channel(row, 0, fDocument);
        const bool onOffOrText =
            only != nullptr && (only->ChannelType() == CHANNEL_BOOL || only->ChannelType() == CHANNEL_STRING);
        // For an on/off or text channel only Step and Cycle are offered.
        if (onOffOrText) {
            for (const MenuKind& item : kMenuKinds)
                menu->SetEnabled(item.message, item.kind == INTERP_STEP || item.kind == INTERP_CYCLE);
        } else {
            // Otherwise every item is enabled, and the one matching the selection's common kind is
            // checked. Mixed kinds give -1, which matches no item, so none is checked.
            const int common = CommonInterpolation();
            for (const MenuKind& item : kMenuKinds) {
                menu->SetEnabled(item.message, true);
                if (item.kind == common)
                    menu->SetChecked(item.message, true);
            }
        }
    }
    // The row and frame are kept for the command the menu then sends.
    fMenuRow = row;
    fMenuFrame = frame;
    menu->SetEnabled(MSG_TL_ADD_KEY, true);
    ConvertToWindow(point);
    menu->PopUp(Window(), point);
}

// ---------------------------------------------------------------------------
// The typed time

int TimelineView::TypedFrame(const char* text, float fps, int current)
{
    int64_t frame = current;
    {
        std::string blanked(text != nullptr ? text : "");
        // Colons become spaces, so 1:02:10 and 1 2 10 read the same way.
        std::replace(blanked.begin(), blanked.end(), ':', ' ');
        long n[4] = {0, 0, 0, 0};
        long hours = 0, minutes = 0, seconds = 0, frames = 0;
        bool read = true;
        // The longest form is tried first. 1:02:10 yields only three numbers, so it reads as 1
        // minute, 2 seconds and 10 frames.
        if (std::sscanf(blanked.c_str(), "%ld %ld %ld %ld", &n[0], &n[1], &n[2], &n[3]) == 4) {
            hours = n[0], minutes = n[1], seconds = n[2], frames = n[3];
        } else if (std::sscanf(blanked.c_str(), "%ld %ld %ld", &n[0], &n[1], &n[2]) == 3) {
            minutes = n[0], seconds = n[1], frames = n[2];
        } else if (std::sscanf(blanked.c_str(), "%ld %ld", &n[0], &n[1]) == 2) {
            seconds = n[0], frames = n[1];
        } else if (std::sscanf(blanked.c_str(), "%ld", &n[0]) == 1) {
            frames = n[0];
        } else {
            read = false;
        }
        // A negative frame count drops the whole entry. Negative hours, minutes or seconds are
        // still used, but a negative total leaves current in place.
        if (read && frames >= 0) {
            const double seconds_total = static_cast<double>(hours) * kSecondsPerHour +
                                         static_cast<double>(minutes) * kSecondsPerMinute + seconds;
            // At 24 fps, 1:02:10 is 62 seconds, and 62 × 24 + 10 gives frame 1498. A fractional
            // fps is rounded by KW_RoundHalfAway.
            const int64_t f = KW_RoundHalfAway(static_cast<double>(fps) * seconds_total + frames);
            if (f >= 0)
                frame = f;
        }
    }
    // The 64-bit value lets the clamp catch totals larger than an int.
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(frame, 0), kMaxTypedFrame));
}

void TimelineView::GoToTypedTime()
{
    if (fDocument == nullptr || fTimeField == nullptr)
        return;
    // With the SMPTE preference off, the field is read as a plain frame number and clamped the
    // same way.
    const int frame =
        gPrefs.SMPTE
            ? TypedFrame(fTimeField->Value(), fDocument->Fps(), fDocument->CurrentFrame())
            : static_cast<int>(std::min<long>(std::max<long>(fTimeField->IntValue(), 0), kMaxTypedFrame));
    fDocument->SetCurrentFrame(frame);
    PostMessage(MSG_TL_FRAME_CHANGED);
    PostMessage(MSG_TL_REPAINT);
}

// ---------------------------------------------------------------------------
// The commands' dialogs

void TimelineView::RunNoiseDialog()
{
    if (fDocument == nullptr)
        return;
    float amplitude = 0.0f;
    float scale = 0.0f;
    AverageNoise(&amplitude, &scale);
    // The window owns the dialog once it runs.
    auto* dialog = new NoiseDlog(Window(), &amplitude, &scale);
    // amplitude and scale start from the selection's averaged noise and are passed by address.
    // Only OK applies their values as p1 and p2 to the selected keys.
    if (dialog->DoModal() == MSG_OK)
        SetKeyInterpolation(INTERP_NOISY, amplitude, scale);
}

void TimelineView::RunCycleDialog()
{
    if (fDocument == nullptr)
        return;
    // The cycle dialog starts from -1 and 1. After OK, relative becomes p1 and absolute becomes
    // p2. MoveCycleTargets leaves a negative parameter unchanged.
    int relative = -1;
    int absolute = 1;
    auto* dialog = new CycleDlog(Window(), &relative, &absolute);
    if (dialog->DoModal() == MSG_OK)
        SetKeyInterpolation(INTERP_CYCLE, static_cast<float>(relative), static_cast<float>(absolute));
}

void TimelineView::RunSettingsDialog()
{
    if (fDocument == nullptr)
        return;
    auto* dialog = new HideChannelsDlog(fDocument, Window());
    if (dialog->DoModal() == MSG_OK) {
        // After OK the rows are rebuilt, so channels the dialog hid or showed appear or disappear.
        RebuildRows(false);
        Redraw();
    }
}

// ---------------------------------------------------------------------------
// Mouse down

void TimelineView::MouseDown(KW_Point point, int button, int modifiers, KW_Message* message)
{
    // The base class handles the press first. Each row's description is then refreshed from the
    // layer before the hit test, so the handlers below see current row data.
    KW_View::MouseDown(point, button, modifiers, message);
    TavuLayer* layer = CurrentLayer();
    if (fDocument == nullptr)
        return;
    if (layer != nullptr) {
        for (int i = 0; i < fRowCount; i++)
            layer->DescribeChannelGroup(i, &fRows[i]);
    }
    // The areas are tried in this order. A point outside all four does nothing.
    if (IconColumnRect().Contains(point)) {
        ClickIconColumn(point, message);
    } else if (RulerRect().Contains(point)) {
        ClickRuler(point, button, modifiers);
    } else if (OnionStripRect().Contains(point)) {
        ClickOnionStrip(point);
    } else if (RowsArea().Contains(point)) {
        ClickRows(point, button, modifiers);
    }
}

// In key mode this toggles the whole row, and frame 0's selected bit decides the direction. A
// partly selected row whose frame 0 is clear becomes fully selected.
void TimelineView::ClickIconColumn(KW_Point point, KW_Message* message)
{
    if (fGraphMode) {
        ClickGraphIcon(point, message);
        return;
    }
    const int r = RowAtY(point);
    if (!HasRow(r))
        return;
    const bool selected = (fFlags[r][0] & CELL_SELECTED) != 0;
    for (uint8_t& f : fFlags[r]) {
        if (selected)
            f &= ~CELL_SELECTED;
        else
            f |= CELL_SELECTED;
    }
    Redraw();
}

void TimelineView::ClickRuler(KW_Point point, int button, int modifiers)
{
    // Control-click edits the loop. Clicking the current start or end clears that mark; otherwise
    // the left button sets the start and the right sets the end. Frames below 1 are ignored.
    if ((modifiers & MOD_CONTROL) != 0) {
        const int f = FrameAtX(point);
        if (f < 1)
            return;
        bool setStart = false;
        bool setEnd = false;
        if (f == gLoopStart) {
            gLoopStart = kNoLoopFrame;
        } else if (f == gLoopEnd) {
            gLoopEnd = kNoLoopFrame;
        } else if (button == kLeftButton) {
            gLoopStart = f;
            setStart = true;
        } else if (button == kRightButton) {
            gLoopEnd = f;
            setEnd = true;
        }
        // If the new mark puts the end before the start, the other mark is cleared. With a loop
        // from 10 to 20, a left click at 25 sets the start to 25 and clears the end.
        if (gLoopStart >= 1 && gLoopEnd >= 1 && gLoopEnd < gLoopStart) {
            if (setStart)
                gLoopEnd = kNoLoopFrame;
            else if (setEnd)
                gLoopStart = kNoLoopFrame;
        }
        Redraw();
        return;
    }
    // Alt-click sets the document's play range: the left button moves the start, the right moves
    // the end.
    if ((modifiers & MOD_ALT) != 0) {
        const int f = FrameAtX(point);
        const int oldStart = fDocument->StartFrame();
        const int oldEnd = fDocument->EndFrame();
        int start = oldStart;
        int end = oldEnd;
        if (button == kLeftButton)
            start = f;
        else if (button == kRightButton)
            end = f;
        // With a range from 10 to 20, a left click at 30 would invert it. Instead the start stays
        // at 10 and the end becomes 30.
        if (end < start) {
            // The other end moves instead.
            if (button == kLeftButton) {
                start = oldStart;
                end = f;
            } else {
                end = oldEnd;
                start = f;
            }
        }
        fDocument->SetStartFrame(start);
        fDocument->SetEndFrame(end);
        fDocument->SetDirty();
        Redraw();
        return;
    }
    // A plain click starts scrubbing. It posts a stop-playback message, clears the layer's focus
    // and jumps to the clicked frame. MouseMoved follows the pointer until MouseUp.
    fScrubbing = true;
    PostMessage(MSG_TL_STOP_PLAYBACK);
    if (Layer() != nullptr)
        Layer()->SetFocus(nullptr);
    fDocument->SetCurrentFrame(FrameAtX(point));
    PostMessage(MSG_TL_FRAME_CHANGED);
}

// Clicking a frame that already holds an onion mark frees that slot and starts dragging it.
// Otherwise the first free (negative) slot takes the frame. With every slot full and no match,
// nothing happens.
void TimelineView::ClickOnionStrip(KW_Point point)
{
    const int f = FrameAtX(point);
    int slot = -1;
    for (int i = 0; i < kOnionSlots && slot < 0; i++) {
        if (gOnionFrames[i] == f) {
            gOnionFrames[i] = kOnionEmpty;
            slot = i;
        }
    }
    for (int i = 0; i < kOnionSlots && slot < 0; i++) {
        if (gOnionFrames[i] < 0) {
            gOnionFrames[i] = f;
            slot = i;
        }
    }
    if (slot < 0)
        return;
    fDraggingOnion = true;
    fOnionDragIndex = slot;
    Redraw();
    PostMessage(MSG_TL_REDRAW_CANVAS);
}

void TimelineView::ClickRows(KW_Point point, int button, int modifiers)
{
    int r = -1;
    int k = FrameAtX(point);
    bool hit = false;
    if (fGraphMode) {
        // In graph mode the row is always the graph row, and the hit test uses the drawn key
        // points. In key mode the row under the pointer and its cell's key bit decide.
        r = GraphRowIndex();
        if (r < 0)
            return;
        hit = HitGraphKey(point, r, k);
    } else {
        r = RowAtY(point);
        hit = HasRow(r) && (CellFlags(r, k) & CELL_KEY) != 0;
    }
    // A key-mode click below the last row but above the horizontal scroll bar starts a band.
    if (!HasRow(r)) {
        if (!fGraphMode && point.y < fHScroll->Frame().top)
            StartBand(point, modifiers);
        return;
    }
    const bool shift = (modifiers & MOD_SHIFT) != 0;
    const bool control = (modifiers & MOD_CONTROL) != 0;
    if (hit) {
        uint8_t& cell = fFlags[r][k];
        // Shift toggles just this key. A plain click on an unselected key makes it the only
        // selection. A click on a selected key keeps the selection, so the whole group can be
        // dragged.
        if (shift) {
            cell ^= CELL_SELECTED;
        } else if ((cell & CELL_SELECTED) == 0) {
            for (int i = 0; i < kMaxRows; i++) {
                for (uint8_t& f : fFlags[i])
                    f &= ~CELL_SELECTED;
            }
            cell |= CELL_SELECTED;
        }
        const bool cycle = (cell & CELL_CYCLE) != 0;
        // Control on a cycle key keeps it selected even if Shift just toggled it off, because
        // MoveCycleTargets acts only on selected keys.
        if (control && cycle)
            cell |= CELL_SELECTED;
        Redraw();
        // The right button opens the menu, and Control on a cycle key drags its targets. Otherwise
        // the selected keys start to drag from the clicked frame.
        if (button == kRightButton)
            OpenKeyMenu(r, k, point, true);
        else if (control && cycle)
            StartCycleTargetDrag(k);
        else
            StartKeyDrag(FrameAtX(point));
        return;
    }
    // On an empty cell the right button opens the menu with interpolation disabled. In key mode,
    // rows with greenSpans toggle their on/off value, and other rows start a band.
    if (button == kRightButton) {
        OpenKeyMenu(r, k, point, false);
    } else if (!fRows[r].greenSpans || fGraphMode) {
        StartBand(point, modifiers);
    } else {
        ToggleBar(r, k);
    }
}

// Without Shift the old selection is cleared. Because the band later toggles cells, Shift lets it
// add to or remove from the selection.
void TimelineView::StartBand(KW_Point point, int modifiers)
{
    if ((modifiers & MOD_SHIFT) == 0) {
        for (int i = 0; i < kMaxRows; i++) {
            for (uint8_t& f : fFlags[i])
                f &= ~CELL_SELECTED;
        }
    }
    fBandStart = point;
    fBandCurrent = point;
    fBandSelecting = true;
    Redraw();
    DrawBandOutline(fBandStart, fBandCurrent);
}

void TimelineView::DrawBandOutline(KW_Point from, KW_Point to)
{
    KW_Graphics* g = GetGraphics();
    if (g != nullptr)
        g->SelectionRect(Band(from, to));
}

// Flips every boolean channel of the row at frame, which writes a key there; other channel types
// are left alone. The key bit is set by hand, since RebuildRows is not called.
void TimelineView::ToggleBar(int row, int frame)
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr || !InCache(frame))
        return;
    BeginEdit(layer);
    std::vector<AnimChannel*> channels;
    RowChannels(row, &channels);
    for (AnimChannel* channel : channels) {
        if (channel->ChannelType() != CHANNEL_BOOL)
            continue;
        auto* onOff = static_cast<AnimBool*>(channel);
        onOff->SetValue(frame, !onOff->GetValue(frame));
    }
    fFlags[row][frame] |= CELL_KEY;
    ReevaluateLayer();
    Redraw();
    PostMessage(MSG_TL_REDRAW_CANVAS);
    PostMessage(MSG_TL_REPAINT);
}

// ---------------------------------------------------------------------------
// Mouse moved and up, the wheel

void TimelineView::MouseMoved(KW_Point point, int modifiers, KW_Message* message)
{
    KW_View::MouseMoved(point, modifiers, message);
    if (fDocument == nullptr)
        return;
    // The row-name tooltip shows only while no button is held.
    if (!IsMouseDown(0) && IconColumnRect().Contains(point)) {
        const int r = RowAtY(point);
        if (HasRow(r)) {
            KW_Point at = point;
            ConvertToWindow(at);
            fToolTip->Show(Window(), at, fRows[r].name.Text());
        }
    }
    if (fScrubbing) {
        const int f = FrameAtX(point);
        if (f != fDocument->CurrentFrame()) {
            fDocument->SetCurrentFrame(f);
            PostMessage(MSG_TL_FRAME_CHANGED);
        }
    }
    if (fDraggingOnion) {
        const int f = FrameAtX(point);
        gOnionFrames[fOnionDragIndex] = f;
        ScrollToFrame(f, false);
        Redraw();
        PostMessage(MSG_TL_REDRAW_CANVAS);
    }
    if (fBandSelecting) {
        // The outline at the previous corner is drawn again before the new one is drawn.
        DrawBandOutline(fBandStart, fBandCurrent);
        DrawBandOutline(fBandStart, point);
        fBandCurrent = point;
        Refresh();
    }
    // Key drags pass fDragFrame, which DragKeys updates only when a move is accepted. Each move is
    // therefore relative to the last accepted frame.
    if (fDraggingKeys) {
        if (fGraphMode)
            DragGraphKeys(point, modifiers);
        else
            DragKeys(fDragFrame, FrameAtX(point), 0.0f);
    }
    if (fDraggingCycleTargets)
        MoveCycleTargets(FrameAtX(point));
}

void TimelineView::MouseUp(KW_Point point, int button, int modifiers, KW_Message* message)
{
    KW_View::MouseUp(point, button, modifiers, message);
    if (fDocument == nullptr)
        return;
    if (fScrubbing) {
        PostMessage(MSG_TL_STOP_PLAYBACK);
        fScrubbing = false;
        PostMessage(MSG_TL_REPAINT);
    }
    // Every drag state is ended here whatever started it. EndKeyDrag returns at once when no key
    // drag is running.
    fDraggingOnion = false;
    EndCycleTargetDrag();
    if (fBandSelecting) {
        fBandSelecting = false;
        if (fGraphMode)
            EndBandInGraph(point);
        else
            EndBandInKeys(point);
    }
    if (fDraggingKeys)
        EndKeyDrag();
}

// Finds the first and last rows the band covers, then toggles the selected bit of every cell in
// those rows between the band's left and right frames.
void TimelineView::EndBandInKeys(KW_Point point)
{
    const KW_Rect band = Band(fBandStart, point);
    const KW_Rect b = Bounds();
    KW_Point corner(band.left, band.top);
    int first = RowAtY(corner);
    // A top corner above the rows, such as on the ruler, steps down one unit at a time until
    // RowAtY finds a row or the bounds end. The bottom corner steps up the same way.
    while (first < 0 && corner.y < b.bottom) {
        corner.y++;
        first = RowAtY(corner);
    }
    corner.Set(band.right, band.bottom);
    int last = RowAtY(corner);
    while (last < 0 && corner.y > b.top) {
        corner.y--;
        last = RowAtY(corner);
    }
    if (first >= 0 && last >= 0 && first < fRowCount && last >= first) {
        // Both frames are capped at the last cached frame.
        const int from = std::min(FrameAtX(KW_Point(band.left, band.top)), fCacheLength - 1);
        const int to = std::min(FrameAtX(KW_Point(band.right, band.top)), fCacheLength - 1);
        for (int i = std::max(first, 0); i <= std::min(last, fRowCount - 1); i++) {
            for (int f = from; f <= to; f++)
                fFlags[i][f] ^= CELL_SELECTED;
        }
    }
    Draw();
    Refresh();
    PostMessage(MSG_TL_REPAINT);
}

// Each wheel event moves the current frame one step, whatever the size of distance. A positive
// distance steps back and a negative one steps forward, never below 0.
void TimelineView::MouseWheel(float distance, KW_Point point, int modifiers, KW_Message* message)
{
    KW_View::MouseWheel(distance, point, modifiers, message);
    if (fDocument == nullptr || distance == 0.0f)
        return;
    const int step = distance > 0.0f ? -1 : 1;
    PostMessage(MSG_TL_STOP_PLAYBACK);
    const int current = fDocument->CurrentFrame();
    const int next = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(current) + step));
    if (Layer() != nullptr)
        Layer()->SetFocus(nullptr);
    if (next != current) {
        fDocument->SetCurrentFrame(next);
        PostMessage(MSG_TL_FRAME_CHANGED);
        // An extra repaint is posted only when the frame leaves or reaches 0.
        if (current == 0 || next == 0)
            PostMessage(MSG_TL_REPAINT);
    }
}
