// ChannelGroupDlog: what the Copy Current Frame and Rescale Keyframes dialogs
// share. Both act either on the ticked channel groups of the document's
// current layer or, with their whole-document box ticked, on every channel
// of every layer, sub-layer and the camera.
//
// The base holds the document and the layer (neither owned), the
// whole-document box and one box per channel group (64 slots, null beyond
// the layer's groups; the views are owned by the dialog's view tree). It
// builds the rows of group boxes, decides which groups take part and walks
// their channels. ChannelValue reads and writes one key value of any channel
// kind; colours pass through 8 bits.
//
// Main thread, under the dialog window's lock.
#ifndef TAVU_APP_CHANNELGROUPDLOG_H
#define TAVU_APP_CHANNELGROUPDLOG_H

#include <algorithm>
#include <functional>

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_string.h"
#include "ui/kw_dialog.h"

class AnimChannel;
struct ChannelGroupInfo;
class KW_CheckBox;
class KW_LayoutView;
class TavuDoc;
class TavuLayer;

// The value of one channel at one frame, by the channel's kind.
struct ChannelValue {
    int kind = 0; // CHANNEL_*; 0 when the channel kind has no values
    float number = 0.0f;
    KW_Vector2 vec2;
    KW_Vector3 vec3;
    bool flag = false;
    rgb_color color = {0, 0, 0, 255};
    KW_String text;

    // The channel's value at the frame (a key's own or an interpolated one).
    static ChannelValue Read(AnimChannel* channel, int frame);
    // Sets the value at the frame: a key there keeps its interpolation,
    // otherwise one is inserted. Nothing for a channel of another kind.
    void Write(AnimChannel* channel, int frame) const;
};

class ChannelGroupDlog : public KW_Dialog {
public:
    static constexpr int kMaxGroups = 64;

    // The camera channels of a document, in their fixed order.
    static void ForEachCameraChannel(TavuDoc* doc, const std::function<void(AnimChannel*)>& visit);

    TavuLayer* Layer() const { return fLayer; }
    TavuDoc* Document() const { return fDocument; }
    KW_CheckBox* WholeDocumentBox() const { return fWholeDocument; }
    // Null outside the layer's groups.
    KW_CheckBox* GroupBox(int group) const;
    bool WholeDocument() const;

    // Every channel of the layer's taking groups (see GroupTakesPart); with
    // everything the camera groups are left to the caller, with sub-layers
    // also every child of a group kind, with the same flags.
    void ForEachLayerChannel(TavuLayer* layer, bool everything, bool withSubLayers,
                             const std::function<void(AnimChannel*)>& visit);
    // Whether group i (described by info) takes part.
    bool GroupTakesPart(int group, const ChannelGroupInfo& info, bool everything) const;

protected:
    ChannelGroupDlog(const char* title, TavuDoc* document, KW_Wnd* owner);

    // The centred whole-document box.
    void AddWholeDocumentBox(KW_LayoutView* layout, const char* label, int message);
    // The centred row of columns of group pictures and boxes.
    void AddGroupColumns(KW_LayoutView* layout);
    void EnableGroupBoxes(bool enabled);
    // The whole-document question with its warning line ("Yes" answers
    // true). Tests replace it.
    virtual bool ConfirmWholeDocument(const char* question, const char* warning);

private:
    TavuDoc* fDocument; // not owned
    TavuLayer* fLayer;  // not owned; the current layer when built
    KW_CheckBox* fWholeDocument = nullptr;
    KW_CheckBox* fGroupBoxes[kMaxGroups] = {};
};

#endif
