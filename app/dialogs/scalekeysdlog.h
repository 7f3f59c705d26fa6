// ScaleKeysDlog: the modal Rescale Keyframes dialog. On OK the keys of the
// chosen channels inside the old frame range move in proportion into the
// new range and the keys after it follow: the ticked channel groups of the
// current layer (one undo step for the layer), or with "Rescale entire
// document" every channel of every layer, sub-layer and the camera, except
// the groups that follow the selection (the undo history is emptied).
//
// The document is not owned. Main thread, under the dialog window's lock.
#ifndef TAVU_APP_SCALEKEYSDLOG_H
#define TAVU_APP_SCALEKEYSDLOG_H

#include "app/dialogs/channelgroupdlog.h"

class KW_TextControl;

// A range of frames, both ends included.
struct FrameRange {
    int first;
    int last;
};

class ScaleKeysDlog : public ChannelGroupDlog {
public:
    static constexpr int kMsgWholeDocument = 6801;
    static constexpr int kMaxFrame = 1000000;

    ScaleKeysDlog(TavuDoc* document, KW_Wnd* owner);

    void HandleMessage(KW_Message* message) override;
    void TransferValues(bool ok) override;
    bool OnValidate() override;

    KW_TextControl* StartField() const { return fStart; }
    KW_TextControl* NewStartField() const { return fNewStart; }
    KW_TextControl* EndField() const { return fEnd; }
    KW_TextControl* NewEndField() const { return fNewEnd; }

private:
    // The last key frame of the document (whole document) or of the layer.
    int Duration();
    // End and new end frame: max(2, Duration()).
    void ProposeEnd();

    KW_TextControl* fStart = nullptr; // the four fields are owned by the view tree
    KW_TextControl* fNewStart = nullptr;
    KW_TextControl* fEnd = nullptr;
    KW_TextControl* fNewEnd = nullptr;
};

// The new frame of a key at frame f inside the old range: s * (f - a0 + 1)
// + b0 - 1 rounded half away from zero, s = (b1 - b0 + 1) / (a1 - a0 + 1).
int RescaledFrame(int f, FrameRange from, FrameRange to);
// Moves the channel's keys of the range from into to, and (unless the
// length stays) the keys after from by to.last - from.last. The key at
// frame 0 never moves; a key landing on frame 0 or before is deleted; where
// two keys land on one frame the later moved one stays (the range's keys
// move after the later keys when growing, from the first up when
// shrinking). Every key moves at most once. Nothing for an empty range.
void RescaleChannelKeys(AnimChannel* channel, FrameRange from, FrameRange to);
void RescaleLayerKeys(ScaleKeysDlog* dialog, TavuLayer* layer, FrameRange from, FrameRange to,
                      bool everything, bool withSubLayers);

#endif
