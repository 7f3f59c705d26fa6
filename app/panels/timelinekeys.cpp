// TimelineView: the operations that change keys (add, interpolate, delete,
// copy, paste, select all, drag, cycle targets) and the ones that read the
// selection (common interpolation, averaged noise).
#include <algorithm>
#include <vector>

#include "app/panels/timelinestate.h"
#include "app/panels/timelineview.h"
#include "foundation/kw_numeric.h"
#include "foundation/kw_string.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"
#include "lib_tavu/tavudoc.h"

namespace {

// Rows whose id lies in this inclusive range are skipped by SelectAllKeys.
const int kFirstCameraId = 10060;
const int kLastCameraId = 10063;
// A cell counts as a selected key only when both bits are set. The drag checks compare the masked
// flags against CELL_KEY alone to find keys that are not selected.
const uint8_t kKeySelected = CELL_KEY | CELL_SELECTED;

bool IsSelectedKey(uint8_t flags)
{
    return (flags & kKeySelected) == kKeySelected;
}

// Writes the value the typed channel shows at from as a key at to.
template <class C> void CopyTypedValue(AnimChannel* channel, int from, int to)
{
    // The static cast relies on the caller having matched C to the channel's real type, as
    // CopyValue does through ChannelType.
    C* c = static_cast<C*>(channel);
    c->SetValue(to, c->GetValue(from));
}

// Writes the value the channel shows at from as a key at to (a key at the
// same frame keeps its interpolation).
void CopyValue(AnimChannel* channel, int from, int to)
{
    // Channel types not listed here fall to default and get no key.
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        CopyTypedValue<AnimVal>(channel, from, to);
        break;
    case CHANNEL_VEC2:
        CopyTypedValue<AnimVec2>(channel, from, to);
        break;
    case CHANNEL_COLOR:
        CopyTypedValue<AnimColor>(channel, from, to);
        break;
    case CHANNEL_BOOL:
        CopyTypedValue<AnimBool>(channel, from, to);
        break;
    case CHANNEL_STRING: {
        AnimString* c = static_cast<AnimString*>(channel);
        // AddKeyframe calls this with from equal to to, so the source and target key can be the
        // same one.
        const KW_String text(c->GetValue(from)); // the key's own text may move
        c->SetValue(to, text.Text());
        break;
    }
    case CHANNEL_VEC3:
        CopyTypedValue<AnimVec3>(channel, from, to);
        break;
    default:
        break;
    }
}

// Graph mode: the key's value at frame moves by delta (2D: x or y; 3D: x, z
// or y; booleans switch at one half; colours and texts stay).
void NudgeValue(AnimChannel* channel, int frame, float delta, bool componentX, bool componentZ)
{
    // Colour, string and unlisted channel types fall to default and keep their value.
    switch (channel->ChannelType()) {
    case CHANNEL_VAL: {
        AnimVal* c = static_cast<AnimVal*>(channel);
        c->SetValue(frame, c->GetValue(frame) + delta);
        break;
    }
    case CHANNEL_VEC2: {
        AnimVec2* c = static_cast<AnimVec2*>(channel);
        KW_Vector2 v = c->GetValue(frame);
        if (componentX)
            v.x += delta;
        else
            v.y += delta;
        c->SetValue(frame, v);
        break;
    }
    case CHANNEL_BOOL: {
        AnimBool* c = static_cast<AnimBool*>(channel);
        // The bool becomes 0 or 1, is shifted by delta and compared with one half. True with delta
        // -0.6 gives 0.4, so false. False with delta 0.5 gives 0.5, so true.
        c->SetValue(frame, (c->GetValue(frame) ? 1.0f : 0.0f) + delta >= 0.5f);
        break;
    }
    case CHANNEL_VEC3: {
        AnimVec3* c = static_cast<AnimVec3*>(channel);
        KW_Vector3 v = c->GetValue(frame);
        // componentX takes precedence over componentZ. With neither set, y moves.
        if (componentX)
            v.x += delta;
        else if (componentZ)
            v.z += delta;
        else
            v.y += delta;
        c->SetValue(frame, v);
        break;
    }
    default:
        break;
    }
}

// The index of the channel's key at the frame, -1 when none.
int KeyIndexAt(const AnimChannel* channel, int frame)
{
    // GetClosestKeyID may answer a key at another frame. The id is therefore checked for range and
    // for an exact frame match before it is used.
    const int id = channel->GetClosestKeyID(frame);
    return id >= 0 && id < channel->CountKeys() && channel->GetKeyWhen(id) == frame ? id : -1;
}

} // namespace

// ---------------------------------------------------------------------------
// The edit protocol

void TimelineView::ReevaluateLayer()
{
    // Stepping the layer to frame 0 first means the second SetCurFrame names a different frame,
    // unless the current frame is itself 0.
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDocument->CurrentFrame());
}

void TimelineView::BeginEdit(TavuLayer* layer)
{
    // The undo snapshot is taken before any channel changes, so every operation calls this before
    // touching keys.
    fDocument->PrepUndo(layer);
    fDocument->SetDirty();
}

void TimelineView::FinishEdit()
{
    // Each edit operation calls this last. It redraws this view and posts the canvas-redraw and
    // repaint messages.
    Draw();
    Refresh();
    PostMessage(MSG_TL_REDRAW_CANVAS);
    PostMessage(MSG_TL_REPAINT);
}

// ---------------------------------------------------------------------------
// Operations

void TimelineView::ShowNewKey(int id)
{
    // Clears the selection in every row up to kMaxRows. It then sets the key bit at the current
    // frame for the row with this id, and for its paired row when PairedChannelId gives a nonzero
    // id.
    if (fDocument == nullptr)
        return;
    for (int i = 0; i < kMaxRows; i++) {
        for (uint8_t& f : fFlags[i])
            f &= ~CELL_SELECTED;
    }
    const int frame = fDocument->CurrentFrame();
    // EnsureFrame is asked to cover the current frame first. The flag is written only if the frame
    // then lies in the cache.
    EnsureFrame(frame);
    if (InCache(frame)) {
        const int paired = PairedChannelId(id);
        for (int i = 0; i < fRowCount; i++) {
            if (fRows[i].id == id || (paired != 0 && fRows[i].id == paired))
                fFlags[i][frame] |= CELL_KEY;
        }
    }
    Redraw();
}

// Keys every channel of the row at frame with the value it already shows there, so the animation
// looks the same. A key already at that frame keeps its interpolation.
void TimelineView::AddKeyframe(int row, int frame)
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr || !HasRow(row) || frame < 0)
        return;
    BeginEdit(layer);
    std::vector<AnimChannel*> channels;
    RowChannels(row, &channels);
    for (AnimChannel* channel : channels)
        CopyValue(channel, frame, frame);
    ReevaluateLayer();
    RebuildRows(false);
    FinishEdit();
}

// This tests only CELL_SELECTED, not CELL_KEY, so selected empty cells are passed to SetKeyInterp
// as well. Every channel of the row gets the same kind, p1 and p2.
void TimelineView::SetKeyInterpolation(int kind, float p1, float p2)
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    BeginEdit(layer);
    std::vector<AnimChannel*> channels;
    for (int i = 0; i < fRowCount; i++) {
        RowChannels(i, &channels);
        for (int f = 0; f < fCacheLength; f++) {
            if ((fFlags[i][f] & CELL_SELECTED) == 0)
                continue;
            for (AnimChannel* channel : channels)
                channel->SetKeyInterp(f, kind, p1, p2);
            // The kind is kept in a byte, clamped to 0..254. A kind of 300 is stored as 254, and
            // -3 as 0.
            fKinds[i][f] = static_cast<uint8_t>(std::min(std::max(kind, 0), 254));
        }
    }
    ReevaluateLayer();
    RebuildRows(false);
    FinishEdit();
}

void TimelineView::DeleteSelectedKeys()
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    BeginEdit(layer);
    std::vector<AnimChannel*> channels;
    std::vector<int> frames;
    for (int i = 0; i < fRowCount; i++) {
        // Frame 0's key stays; the channel itself keeps its last key.
        frames.clear();
        for (int f = 1; f < fCacheLength; f++) {
            // Only cells with both the key and selected bits are collected. A row's frames are
            // gathered once and then applied to each of its channels.
            if (IsSelectedKey(fFlags[i][f]))
                frames.push_back(f);
        }
        if (frames.empty())
            continue;
        RowChannels(i, &channels);
        for (AnimChannel* channel : channels) {
            if (channel->CountKeys() <= 1)
                continue;
            for (int f : frames)
                channel->DeleteKey(f);
        }
    }
    ReevaluateLayer();
    RebuildRows(false);
    FinishEdit();
}

// Copy only marks cells. Each selected key in every row up to kMaxRows gets CELL_COPIED, and every
// other cell loses it. PasteKeys reads the values from the channels at paste time.
void TimelineView::CopyKeys()
{
    for (int i = 0; i < kMaxRows; i++) {
        for (uint8_t& f : fFlags[i]) {
            if (IsSelectedKey(f))
                f |= CELL_COPIED;
            else
                f &= ~CELL_COPIED;
        }
    }
}

void TimelineView::PasteKeys()
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    // Finds the lowest and highest frame that holds a copied key in any row. The pasted block
    // keeps that spacing.
    int lowest = -1, highest = -1;
    for (int i = 0; i < kMaxRows; i++) {
        for (int f = 0; f < fCacheLength; f++) {
            if ((fFlags[i][f] & (CELL_KEY | CELL_COPIED)) == (CELL_KEY | CELL_COPIED)) {
                if (lowest < 0 || f < lowest)
                    lowest = f;
                highest = std::max(highest, f);
            }
        }
    }
    // With nothing copied, this returns before BeginEdit, so no undo step is made.
    if (lowest < 0)
        return;
    BeginEdit(layer);
    const int current = fDocument->CurrentFrame();
    // The span is computed in 64 bits so current + span cannot overflow. Copied keys at frames 4
    // and 9 with current frame 20 need the cache to reach frame 25.
    const int64_t span = highest - lowest;
    if (static_cast<int64_t>(current) + span >= fCacheLength)
        EnsureFrame(static_cast<int64_t>(current) + span);
    std::vector<AnimChannel*> channels[kMaxRows];
    for (int i = 0; i < fRowCount; i++)
        RowChannels(i, &channels[i]);
    // Each source frame s lands at current + (s - lowest). With lowest 4 and current 20, frame 9
    // goes to 25. Targets outside the cache are skipped.
    for (int s = lowest; s <= highest; s++) {
        const int64_t d64 = static_cast<int64_t>(current) + (s - lowest);
        if (d64 < 0 || d64 >= fCacheLength)
            continue;
        const int d = static_cast<int>(d64);
        for (int i = 0; i < fRowCount; i++) {
            const uint8_t source = fFlags[i][s];
            if ((source & (CELL_KEY | CELL_COPIED)) != (CELL_KEY | CELL_COPIED))
                continue;
            // The target cell takes the source's flags minus the selected and copied bits. Pasted
            // keys are therefore neither selected nor marked for the next paste.
            fFlags[i][d] = source & ~(CELL_SELECTED | CELL_COPIED);
            int32_t number = fNumbers[i][s];
            // For cycle cells whose number is at or above kFixedTargetBelow, and for pose cells,
            // the number moves by the same distance as the key, capped at INT32_MAX. For example,
            // 12 copied from frame 9 to frame 25 becomes 28.
            if (((source & CELL_CYCLE) != 0 && number >= kFixedTargetBelow) || (source & CELL_POSE) != 0)
                number = static_cast<int32_t>(
                    std::min<int64_t>(INT32_MAX, static_cast<int64_t>(number) + (d - s)));
            fNumbers[i][d] = number;
            fKinds[i][d] = fKinds[i][s];
            for (AnimChannel* channel : channels[i]) {
                // The interpolation is read before CopyValue writes the target and is then set on
                // it. A pasted key therefore carries the source's interpolation rather than the
                // one of any key already at d.
                KeyInterp interp;
                channel->GetKeyInterp(s, interp);
                CopyValue(channel, s, d);
                channel->SetKeyInterp(d, interp);
            }
        }
    }
    // Paste does not call RebuildRows, unlike the other edits. The cache cells were written by
    // hand above.
    ReevaluateLayer();
    FinishEdit();
}

// Selects every cell of each row, keyed or not. Rows in the camera id range are skipped. In graph
// mode only the row whose id is fGraphRowId is selected.
void TimelineView::SelectAllKeys()
{
    for (int i = 0; i < fRowCount; i++) {
        const int id = fRows[i].id;
        if (id >= kFirstCameraId && id <= kLastCameraId)
            continue;
        if (fGraphMode && id != fGraphRowId)
            continue;
        for (uint8_t& f : fFlags[i])
            f |= CELL_SELECTED;
    }
}

// Moves every selected key by to - from, with to raised to at least 1. Either every checked key
// may move or the call returns with nothing changed. MouseMoved calls it with fDragFrame as from.
void TimelineView::DragKeys(int from, int to, float delta)
{
    to = std::max(to, 1);
    const int64_t m = static_cast<int64_t>(to) - from;
    // In graph mode a drag with no frame change still runs, so that delta can nudge the values.
    if (m == 0 && !fGraphMode)
        return;
    ScrollToFrame(to, false);
    if (m != 0) {
        // Every selected key must be able to move past nothing but
        // selected keys, stay at frame 1 or later and inside the cache.
        for (int i = 0; i < fRowCount; i++) {
            const std::vector<uint8_t>& flags = fFlags[i];
            for (int f = 1; f < fCacheLength; f++) {
                if (!IsSelectedKey(flags[f]))
                    continue;
                if (m > 0) {
                    // Moving right, f + m + 1 must stay below fCacheLength. With a 100-frame
                    // cache, a key at 95 may move by at most 3.
                    if (f + m + 1 >= fCacheLength)
                        return;
                    for (int64_t j = f + 1; j <= f + m; j++) {
                        // An unselected key anywhere on the path blocks the whole move. Selected
                        // keys in the way are allowed, since they move too.
                        if ((flags[j] & kKeySelected) == CELL_KEY)
                            return;
                    }
                } else {
                    // Moving left may reach frame 1 but never frame 0.
                    if (f + m < 1)
                        return;
                    for (int64_t j = f - 1; j >= f + m; j--) {
                        if ((flags[j] & kKeySelected) == CELL_KEY)
                            return;
                    }
                }
            }
        }
    }
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    fDragFrame = to;
    // The undo snapshot and dirty mark are taken once per drag, at the first call that passes the
    // checks. StartKeyDrag arms fUndoPending.
    if (fUndoPending) {
        fUndoPending = false;
        fDocument->SetDirty();
        fDocument->PrepUndo(layer);
        PostMessage(MSG_TL_REPAINT);
    }
    std::vector<AnimChannel*> channels[kMaxRows];
    for (int i = 0; i < fRowCount; i++)
        RowChannels(i, &channels[i]);
    // Cells are walked against the move direction: from the end when moving right, from 0 when
    // moving left. A key is thus moved before a key behind it lands on its cell. With keys at 5
    // and 6 moved by +1, 6 goes to 7 first, then 5 to 6.
    const int step = m < 0 ? 1 : -1;
    const int start = m < 0 ? 0 : fCacheLength - 1;
    const int move = static_cast<int>(m);
    for (int f = start; f >= 0 && f < fCacheLength; f += step) {
        for (int i = 0; i < fRowCount; i++) {
            if (!IsSelectedKey(fFlags[i][f]))
                continue;
            for (AnimChannel* channel : channels[i]) {
                const int key = KeyIndexAt(channel, f);
                if (key < 0)
                    continue;
                if (fGraphMode)
                    NudgeValue(channel, f, delta, fComponentX, fComponentZ);
                // The key at frame 0 can be nudged in graph mode, but its frame never changes.
                if (f != 0)
                    channel->SetKeyWhen(key, f + move);
            }
            if (f != 0 && move != 0) {
                const int d = f + move;
                fFlags[i][d] = fFlags[i][f];
                int32_t number = fNumbers[i][f];
                // The row's number follows the key when it is at or above kFixedTargetBelow,
                // capped at INT32_MAX.
                if (number >= kFixedTargetBelow)
                    number = static_cast<int32_t>(
                        std::min<int64_t>(INT32_MAX, static_cast<int64_t>(number) + move));
                fNumbers[i][d] = number;
                fKinds[i][d] = fKinds[i][f];
                fFlags[i][f] = 0;
            }
        }
    }
    // No RebuildRows here. The cache is patched in place while dragging and rebuilt once in
    // EndKeyDrag.
    ReevaluateLayer();
    Redraw();
    PostMessage(MSG_TL_REDRAW_CANVAS);
}

void TimelineView::StartKeyDrag(int frame)
{
    fDraggingKeys = true;
    fUndoPending = true;
    fDragFrame = frame;
}

// Acts only while a key drag is running. It clears fUndoPending, so a drag that never moved leaves
// no undo step. It then rebuilds the rows from the channels.
void TimelineView::EndKeyDrag()
{
    if (!fDraggingKeys)
        return;
    fDraggingKeys = false;
    fUndoPending = false;
    RebuildRows(true);
    Draw();
    Refresh();
    PostMessage(MSG_TL_REPAINT);
}

// Unlike key drags, the undo snapshot is taken at once, on mouse down.
void TimelineView::StartCycleTargetDrag(int frame)
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    BeginEdit(layer);
    fDraggingCycleTargets = true;
    fCycleDragFrame = frame;
}

void TimelineView::MoveCycleTargets(int frame)
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return;
    // shift is the previous frame minus the new one. Dragging right from 30 to 33 gives -3.
    const int64_t shift = static_cast<int64_t>(fCycleDragFrame) - frame;
    std::vector<AnimChannel*> channels;
    for (int i = 0; i < fRowCount; i++) {
        RowChannels(i, &channels);
        for (int f = 1; f < fCacheLength; f++) {
            const uint8_t flags = fFlags[i][f];
            if (!IsSelectedKey(flags) || (flags & CELL_CYCLE) == 0)
                continue;
            for (AnimChannel* channel : channels) {
                if (!channel->HasKey(f) || channel->GetKeyInterpType(f) != INTERP_CYCLE)
                    continue;
                KeyInterp interp;
                channel->GetKeyInterp(f, interp);
                // A negative parameter is left alone. p1 moves by shift but stays at least 1, and
                // p2 moves the other way but stays at least 0. With p1 5, p2 2 and shift -3, p1
                // becomes 2 and p2 becomes 5.
                if (interp.p1 >= 0.0f)
                    interp.p1 = std::max(1.0f, static_cast<float>(interp.p1 + shift));
                if (interp.p2 >= 0.0f)
                    interp.p2 = std::max(0.0f, static_cast<float>(interp.p2 - shift));
                channel->SetKeyInterp(f, interp);
                // The cell's number is recomputed from the new parameters.
                fNumbers[i][f] = CycleNumber(f, interp.p1, interp.p2);
            }
        }
    }
    // Storing the frame makes each call's shift relative to the previous call.
    fCycleDragFrame = frame;
    Redraw();
    PostMessage(MSG_TL_REDRAW_CANVAS);
}

// Returns the one kind shared by every keyed channel at every selected key. It returns -1 when two
// kinds differ or no selected key is found, and INTERP_POSE when there is no layer.
int TimelineView::CommonInterpolation()
{
    TavuLayer* layer = CurrentLayer();
    if (layer == nullptr)
        return INTERP_POSE;
    int result = -1;
    bool found = false;
    std::vector<AnimChannel*> channels;
    for (int i = 0; i < fRowCount; i++) {
        RowChannels(i, &channels);
        for (int f = 0; f < fCacheLength; f++) {
            if (!IsSelectedKey(fFlags[i][f]))
                continue;
            for (AnimChannel* channel : channels) {
                // A channel of the row without a key here has no kind of its
                // own (it would answer the default one).
                if (!channel->HasKey(f))
                    continue;
                const int kind = channel->GetKeyInterpType(f);
                if (!found) {
                    found = true;
                    result = kind;
                } else if (kind != result) {
                    return -1;
                }
            }
        }
    }
    return result;
}

// Fills in the start values for the noise dialog. The defaults are 0.1 and 2.0. When the
// selection's common kind is noisy, amplitude is the mean p1 of the noisy keys and scale is their
// count divided by the sum of p2.
void TimelineView::AverageNoise(float* amplitude, float* scale)
{
    const float kDefaultAmplitude = 0.1f;
    const float kDefaultScale = 2.0f;
    float a = kDefaultAmplitude;
    float s = kDefaultScale;
    if (CurrentLayer() != nullptr && CommonInterpolation() == INTERP_NOISY) {
        int n = 0;
        double sumP1 = 0.0, sumP2 = 0.0;
        std::vector<AnimChannel*> channels;
        for (int i = 0; i < fRowCount; i++) {
            RowChannels(i, &channels);
            for (int f = 0; f < fCacheLength; f++) {
                if (!IsSelectedKey(fFlags[i][f]))
                    continue;
                for (AnimChannel* channel : channels) {
                    KeyInterp interp;
                    channel->GetKeyInterp(f, interp);
                    if (interp.kind != INTERP_NOISY)
                        continue;
                    n++;
                    sumP1 += interp.p1;
                    sumP2 += interp.p2;
                }
            }
        }
        if (n > 0) {
            a = static_cast<float>(sumP1 / n);
            // Scale is the reciprocal of the mean p2: p2 values of 0.5 and 1.0 give 2 / 1.5, about
            // 1.33. A zero sum keeps the default 2.0.
            if (sumP2 != 0.0)
                s = static_cast<float>(n / sumP2);
        }
    }
    // Either pointer may be null to skip that output.
    if (amplitude != nullptr)
        *amplitude = a;
    if (scale != nullptr)
        *scale = s;
}
