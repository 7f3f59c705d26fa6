/*
 * Copies channel values from the document's current frame to a target frame. CopyChannelFrame
 * reads one channel's value and writes it back at the target, and CopyLayerFrame does this for
 * every channel that the dialog's group walk selects. The dialog asks for the target frame;
 * OnValidate checks its range and confirms a whole-document copy. TransferValues(true) then marks
 * an undo point, walks the layers (and the camera for the whole document) and posts a change
 * message.
 */
#include "app/dialogs/copyframedlog.h"

#include "app/dialogs/dlog_common.h"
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

} // namespace

void CopyChannelFrame(AnimChannel* channel, int from, int target)
{
    // Reading and writing the same channel keeps the kinds equal, so Write never skips for a
    // mismatch; a null channel reads as kind 0 and writes nothing. Copying a frame onto itself
    // turns an interpolated value there into a key.
    ChannelValue::Read(channel, from).Write(channel, target);
}

void CopyLayerFrame(CopyFrameDlog* dialog, TavuLayer* layer, int target, bool everything, bool withSubLayers)
{
    TavuDoc* doc = dialog->Document();
    if (doc == nullptr)
        return;
    // The source frame is the current frame at the time of the call, and it is the same for every
    // channel.
    const int from = doc->CurrentFrame();
    dialog->ForEachLayerChannel(layer, everything, withSubLayers,
                                [from, target](AnimChannel* c) { CopyChannelFrame(c, from, target); });
}

CopyFrameDlog::CopyFrameDlog(TavuDoc* document, KW_Wnd* owner)
    : ChannelGroupDlog(AppString(6700, "Copy Current Frame"), document, owner)
{
    auto* layout = new KW_LayoutView(1, kDialogPadding, KW_Point(kDialogPadding, kDialogPadding), 3);
    AddWholeDocumentBox(layout, AppString(6701, "Copy entire document"), kMsgWholeDocument);
    layout->PushH2(ALIGN_CENTER, kDialogPadding);
    layout->AddChild(new KW_StaticText(AppString(6702, "Copy to frame"), TEXT_LEFT, 3), ALIGN_CENTER, 0);
    fTarget = new KW_TextControl(kFieldWidth, "0", 0, FIELD_UINT, 3);
    layout->AddChild(fTarget, ALIGN_CENTER, 0);
    layout->Pop();
    layout->AddChild(new KW_StaticText(AppString(6703, "Copy the following channels:"), TEXT_LEFT, 3),
                     ALIGN_LEFT, 0);
    AddGroupColumns(layout);
    AddOkCancelRow(layout);
    AddView(layout);
}

void CopyFrameDlog::HandleMessage(KW_Message* message)
{
    if (message->fWhat == kMsgWholeDocument) {
        // The group boxes are ignored while the whole document is chosen, so they are disabled
        // along with that choice.
        EnableGroupBoxes(!WholeDocument());
        return;
    }
    ChannelGroupDlog::HandleMessage(message);
}

void CopyFrameDlog::TransferValues(bool ok)
{
    // With false, the field is reset to frame 0, selected and given the first focus, ready for
    // typing.
    if (!ok) {
        fTarget->SetValue(0);
        fTarget->SelectAll();
        SetInitialFocus(fTarget);
        return;
    }
    TavuDoc* doc = Document();
    if (doc == nullptr)
        return;
    const int target = static_cast<int>(fTarget->IntValue());
    if (WholeDocument()) {
        // A whole-document copy passes no layer to PrepUndo, while a single-layer copy passes that
        // layer.
        doc->PrepUndo(nullptr);
        doc->SetDirty();
        for (int i = 0; i < doc->CountLayers(); i++)
            CopyLayerFrame(this, doc->Layer(i), target, true, true);
        const int from = doc->CurrentFrame();
        ForEachCameraChannel(doc, [from, target](AnimChannel* c) { CopyChannelFrame(c, from, target); });
    } else if (Layer() != nullptr) {
        doc->PrepUndo(Layer());
        doc->SetDirty();
        CopyLayerFrame(this, Layer(), target, false, false);
    } else {
        // Without a layer nothing is copied, the document is not marked dirty and no message is
        // posted.
        return;
    }
    doc->SetCurrentFrame(doc->CurrentFrame());
    PostMessage(kMsgDocumentChanged);
}

bool CopyFrameDlog::OnValidate()
{
    // Frames from 0 to 1000000 are accepted. The confirmation is asked only after the number
    // passes, and a No answer makes validation fail.
    if (!ValidateInt(fTarget, 0, kMaxFrame))
        return false;
    if (WholeDocument())
        return ConfirmWholeDocument(
            AppString(6704, "Are you sure you want to copy this frame for the entire document?"),
            AppString(6705, "This action cannot be undone."));
    return true;
}
