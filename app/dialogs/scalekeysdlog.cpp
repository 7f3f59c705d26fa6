/*
 * Rescales keyframes from one frame range onto a new range, for the chosen channels of one layer,
 * or for every layer and the camera. It also provides the dialog that asks for the four frame
 * numbers. Keys inside the old range are mapped proportionally. Keys after it shift by the change
 * of the end frame, but only when the length changes; keys at frame 0 or before the range stay.
 * The dialog proposes start 1 and an end from the duration, validates the fields, confirms a
 * whole-document change, prepares undo and posts 1006 after the change.
 */
#include "app/dialogs/scalekeysdlog.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "app/dialogs/dlog_common.h"
#include "foundation/kw_numeric.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/core/kw_message.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_statictext.h"
#include "ui/kw_textfield.h"

namespace {

const int kFieldWidth = 48;
const int kMsgDocumentChanged = 1006;
// The shortest end frame proposed.
const int kMinProposedEnd = 2;

// One key on its way: where it was, where it goes, what it holds.
struct KeyMove {
    int from;
    int to;
    ChannelValue value;
    KeyInterp interp;
};

long Clamped(long v)
{
    // Clamps a long into the int range, so sums of two ints cannot overflow when narrowed back.
    return std::max<long>(INT_MIN, std::min<long>(INT_MAX, v));
}

} // namespace

int RescaledFrame(int f, FrameRange from, FrameRange to)
{
    // Frames count from 1 within the range: the scale is new length over old length. Frame f maps
    // to its position times the scale plus to.first - 1, rounded half away from zero. Example:
    // 1..10 onto 1..20 gives s = 2; f = 10 maps to 20, f = 5 to 10 and f = 1 to 2.
    const float s = static_cast<float>(static_cast<long>(to.last) - to.first + 1) /
                    static_cast<float>(static_cast<long>(from.last) - from.first + 1);
    return KW_RoundHalfAway(s * static_cast<float>(static_cast<long>(f) - from.first + 1) +
                            static_cast<float>(to.first) - 1.0f);
}

// The keys are gathered, read and taken out first and then written at their
// new frames in the order below, so that a key that lands where another one
// still waits to move never carries that one's value onward, and the keys
// after the range are met once (ranges with different starts included).
void RescaleChannelKeys(AnimChannel* channel, FrameRange from, FrameRange to)
{
    // Empty or reversed ranges and a null channel change nothing.
    if (channel == nullptr || from.last < from.first || to.last < to.first)
        return;
    const long oldLength = static_cast<long>(from.last) - from.first + 1;
    const long newLength = static_cast<long>(to.last) - to.first + 1;
    // Keys after the range move by the end's shift, clamped to int: with 1..10 onto 1..20, a key
    // at 15 moves to 25.
    const int shift = static_cast<int>(Clamped(static_cast<long>(to.last) - from.last));

    std::vector<int> inside;
    std::vector<int> after;
    for (int k = 0; k < channel->CountKeys(); k++) {
        const int f = channel->GetKeyWhen(k);
        // Keys at frame 0 are never moved.
        if (f == 0)
            continue;
        if (f >= from.first && f <= from.last)
            inside.push_back(f);
        else if (f > from.last && newLength != oldLength)
            after.push_back(f);
    }
    std::vector<int> order;
    // Growing writes the farthest keys first and shrinking the nearest first. When two keys land
    // on one frame the later write wins: the lower original frame when growing, the higher one
    // when shrinking.
    if (newLength > oldLength) {
        order.assign(after.rbegin(), after.rend());
        order.insert(order.end(), inside.rbegin(), inside.rend());
    } else {
        order = inside;
        order.insert(order.end(), after.begin(), after.end());
    }
    // Nothing to do when no key sits inside the range and none after it needs to move.
    if (order.empty())
        return;

    std::vector<KeyMove> moves;
    moves.reserve(order.size());
    for (int f : order) {
        KeyMove m;
        m.from = f;
        m.to = f <= from.last ? RescaledFrame(f, from, to)
                              : static_cast<int>(Clamped(static_cast<long>(f) + shift));
        // Value and interpolation are read while every key still exists, so each move carries its
        // own key's data.
        m.value = ChannelValue::Read(channel, f);
        channel->GetKeyInterp(f, m.interp);
        moves.push_back(std::move(m));
    }
    for (const KeyMove& m : moves)
        channel->DeleteKey(m.from);
    for (const KeyMove& m : moves) {
        if (m.to <= 0)
            continue; // keys that would land on frame 0 or before are dropped
        m.value.Write(channel, m.to);
        channel->SetKeyInterp(m.to, m.interp);
    }
}

void RescaleLayerKeys(ScaleKeysDlog* dialog, TavuLayer* layer, FrameRange from, FrameRange to,
                      bool everything, bool withSubLayers)
{
    // Both ranges are captured by value; everything and withSubLayers pass straight to the
    // dialog's channel walk.
    dialog->ForEachLayerChannel(layer, everything, withSubLayers,
                                [from, to](AnimChannel* c) { RescaleChannelKeys(c, from, to); });
}

ScaleKeysDlog::ScaleKeysDlog(TavuDoc* document, KW_Wnd* owner)
    : ChannelGroupDlog(AppString(6800, "Rescale Keyframes"), document, owner)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    AddWholeDocumentBox(layout, AppString(6801, "Rescale entire document"), kMsgWholeDocument);

    fStart = new KW_TextControl(kFieldWidth, "", 0, FIELD_UINT, 3);
    fNewStart = new KW_TextControl(kFieldWidth, "", 0, FIELD_UINT, 3);
    fEnd = new KW_TextControl(kFieldWidth, "", 0, FIELD_UINT, 3);
    fNewEnd = new KW_TextControl(kFieldWidth, "", 0, FIELD_UINT, 3);
    // One row of four columns: the start labels and fields, then the end labels and fields.
    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->PushV2(ALIGN_RIGHT, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(6802, "Start frame"), TEXT_LEFT, 3), ALIGN_RIGHT, 0);
    layout->AddChild(new KW_StaticText(AppString(6803, "New start frame"), TEXT_LEFT, 3), ALIGN_RIGHT, 0);
    layout->Pop();
    layout->PushV2(ALIGN_LEFT, kDialogPadding);
    layout->AddChild(fStart, ALIGN_LEFT, 0);
    layout->AddChild(fNewStart, ALIGN_LEFT, 0);
    layout->Pop();
    layout->PushV2(ALIGN_RIGHT, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(6804, "End frame"), TEXT_LEFT, 3), ALIGN_RIGHT, 0);
    layout->AddChild(new KW_StaticText(AppString(6805, "New end frame"), TEXT_LEFT, 3), ALIGN_RIGHT, 0);
    layout->Pop();
    layout->PushV2(ALIGN_LEFT, kDialogPadding);
    layout->AddChild(fEnd, ALIGN_LEFT, 0);
    layout->AddChild(fNewEnd, ALIGN_LEFT, 0);
    layout->Pop();
    layout->Pop();

    layout->AddChild(new KW_StaticText(AppString(6806, "Rescale the following channels:"), TEXT_LEFT, 3),
                     ALIGN_LEFT, 0);
    AddGroupColumns(layout);
    AddOkCancelRow(layout);
    AddView(layout);
}

int ScaleKeysDlog::Duration()
{
    // The document's animation length in whole-document mode, else the selected layer's; 0 when
    // that is missing.
    if (WholeDocument())
        return Document() != nullptr ? Document()->AnimDuration() : 0;
    return Layer() != nullptr ? Layer()->AnimDuration() : 0;
}

void ScaleKeysDlog::ProposeEnd()
{
    // At least 2, so that start 1 still leaves an end above it; the new end starts equal to the
    // end.
    const int end = std::max(kMinProposedEnd, Duration());
    fEnd->SetValue(end);
    fNewEnd->SetValue(fEnd->Value());
}

void ScaleKeysDlog::HandleMessage(KW_Message* message)
{
    if (message->fWhat == kMsgWholeDocument) {
        // Switching scope re-proposes the end from the new duration; the group boxes are disabled
        // for the whole document.
        ProposeEnd();
        EnableGroupBoxes(!WholeDocument());
        return;
    }
    ChannelGroupDlog::HandleMessage(message);
}

bool ScaleKeysDlog::OnValidate()
{
    // Every check runs, so that each field shows the bound it crossed.
    bool ok = ValidateInt(fStart, 1, Duration());
    // The end must exceed the start and the new end the new start, so neither range is empty or
    // reversed when it reaches the rescale.
    ok = ValidateInt(fEnd, static_cast<int>(fStart->IntValue()) + 1, kMaxFrame) && ok;
    ok = ValidateInt(fNewEnd, static_cast<int>(fNewStart->IntValue()) + 1, kMaxFrame) && ok;
    if (!ok)
        return false;
    // Only the whole-document rescale asks for confirmation.
    if (WholeDocument())
        return ConfirmWholeDocument(
            AppString(6807, "Are you sure you want to rescale all animation in the document?"),
            AppString(6808, "This action cannot be undone."));
    return true;
}

void ScaleKeysDlog::TransferValues(bool ok)
{
    // The false direction resets the fields: start and new start become 1 and both ends are
    // proposed from the duration.
    if (!ok) {
        fStart->SetValue("1");
        fNewStart->SetValue(fStart->Value());
        ProposeEnd();
        fStart->SelectAll();
        SetInitialFocus(fStart);
        return;
    }
    TavuDoc* doc = Document();
    if (doc == nullptr)
        return;
    const FrameRange from = {static_cast<int>(fStart->IntValue()), static_cast<int>(fEnd->IntValue())};
    const FrameRange to = {static_cast<int>(fNewStart->IntValue()), static_cast<int>(fNewEnd->IntValue())};
    if (WholeDocument()) {
        // Undo is prepared before any key moves: with no layer for the whole document, or with the
        // one layer.
        doc->PrepUndo(nullptr);
        doc->SetDirty();
        for (int i = 0; i < doc->CountLayers(); i++)
            RescaleLayerKeys(this, doc->Layer(i), from, to, true, true);
        // Camera channels are rescaled only in whole-document mode.
        ForEachCameraChannel(doc, [from, to](AnimChannel* c) { RescaleChannelKeys(c, from, to); });
    } else if (Layer() != nullptr) {
        doc->PrepUndo(Layer());
        doc->SetDirty();
        RescaleLayerKeys(this, Layer(), from, to, false, false);
    } else {
        return;
    }
    // Sets the current frame to itself once the keys have moved, then posts 1006.
    doc->SetCurrentFrame(doc->CurrentFrame());
    PostMessage(kMsgDocumentChanged);
}
