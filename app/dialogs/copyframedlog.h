// CopyFrameDlog: the modal Copy Current Frame dialog. On OK every chosen
// channel's value at the document's current frame becomes a key at the
// target frame (an interpolated value too): the ticked channel groups of
// the current layer (one undo step for the layer), or with "Copy entire
// document" every channel of every layer, sub-layer and the camera, except
// the groups that follow the selection (the undo history is emptied).
//
// The document is not owned. Main thread, under the dialog window's lock.
#ifndef TAVU_APP_COPYFRAMEDLOG_H
#define TAVU_APP_COPYFRAMEDLOG_H

#include "app/dialogs/channelgroupdlog.h"

class KW_TextControl;

class CopyFrameDlog : public ChannelGroupDlog {
public:
    static constexpr int kMsgWholeDocument = 6701;
    static constexpr int kMaxFrame = 1000000;

    CopyFrameDlog(TavuDoc* document, KW_Wnd* owner);

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;
    bool OnValidate() override;

    KW_TextControl* TargetField() const { return fTarget; }

private:
    KW_TextControl* fTarget = nullptr; // owned by the view tree
};

// The chosen channels of the layer (see ChannelGroupDlog::ForEachLayerChannel)
// each get their value at the document's current frame as a key at target.
void CopyLayerFrame(CopyFrameDlog* dialog, TavuLayer* layer, int target, bool everything, bool withSubLayers);
// The channel's value at from becomes a key at target.
void CopyChannelFrame(AnimChannel* channel, int from, int target);

#endif
