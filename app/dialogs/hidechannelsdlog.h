// HideChannelsDlog: the Timeline Settings dialog. It sets the default
// interpolation of new keys (gPrefs.DefaultInterp) and which channel groups
// of the document's current layer the timeline shows (gChannelShown, by
// channel id, so the choice carries over to every layer with the same
// groups). Both change only in the OK transfer; ids the layer does not
// describe are never touched. The timeline runs it modally and rebuilds its
// rows after OK.
//
// Main thread only; the document is not owned.
#ifndef TAVU_APP_HIDECHANNELSDLOG_H
#define TAVU_APP_HIDECHANNELSDLOG_H

#include "app/panels/timelinestate.h"
#include "ui/kw_dialog.h"

class KW_CheckBox;
class KW_PopupMenu;
class TavuDoc;
class TavuLayer;

enum {
    MSG_CHANNELS_ALL = 6901,
    MSG_CHANNELS_NONE = 6902,
    MSG_INTERP_SMOOTH = 6903,
    MSG_INTERP_LINEAR = 6904,
    MSG_INTERP_STEP = 6905,
    MSG_INTERP_EASE = 6906,
    MSG_INTERP_NOISY = 6907,
    MSG_INTERP_EASE_IN = 6908,
    MSG_INTERP_EASE_OUT = 6909
};

class HideChannelsDlog : public KW_Dialog {
public:
    HideChannelsDlog(TavuDoc* document, KW_Wnd* owner);
    void TransferValues(bool fromDialog) override;
    void HandleMessage(KW_Message* message) override;

    KW_PopupMenu* InterpolationPopup() const { return fInterpolation; }
    // The box of the layer's i-th channel group; null beyond them.
    KW_CheckBox* GroupBox(int i) const { return i >= 0 && i < kChannelIdCount ? fBoxes[i] : nullptr; }
    int GroupId(int i) const { return i >= 0 && i < kChannelIdCount ? fIds[i] : 0; }

private:
    TavuDoc* fDocument;
    TavuLayer* fLayer;
    KW_PopupMenu* fInterpolation = nullptr;
    KW_CheckBox* fBoxes[kChannelIdCount] = {};
    int fIds[kChannelIdCount] = {};
};

#endif
