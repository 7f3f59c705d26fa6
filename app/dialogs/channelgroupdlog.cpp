/*
 * Reads and writes a channel's value at one frame through ChannelValue, which holds one field per
 * channel kind and tags the live one, and gives the Copy Frame and Rescale dialogs their shared
 * group handling. The dialog builds a row of picture-and-box columns for the current layer's
 * groups and keeps the boxes in fGroupBoxes by group index. GroupTakesPart reads those boxes, and
 * ForEachLayerChannel uses it to hand each taking group's channels to a visitor, going down into
 * group layers when asked. The layer is the document's current layer at construction, so the boxes
 * describe that layer.
 */
#include "app/dialogs/channelgroupdlog.h"

#include "app/dialogs/dlog_common.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animchannel.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/kw_alert.h"
#include "ui/kw_checkbox.h"
#include "ui/kw_layout.h"
#include "ui/kw_staticpicture.h"

namespace {

const int kColumnSpacing = 24;

} // namespace

// --- ChannelValue ---------------------------------------------------------------

ChannelValue ChannelValue::Read(AnimChannel* channel, int frame)
{
    // A null channel gives kind 0 with every field at its default, and Write then ignores that
    // value.
    ChannelValue v;
    if (channel == nullptr)
        return v;
    v.kind = channel->ChannelType();
    switch (v.kind) {
    case CHANNEL_VAL:
        v.number = static_cast<AnimVal*>(channel)->GetValue(frame);
        break;
    case CHANNEL_VEC2:
        v.vec2 = static_cast<AnimVec2*>(channel)->GetValue(frame);
        break;
    case CHANNEL_VEC3:
        v.vec3 = static_cast<AnimVec3*>(channel)->GetValue(frame);
        break;
    case CHANNEL_BOOL:
        v.flag = static_cast<AnimBool*>(channel)->GetValue(frame);
        break;
    case CHANNEL_STRING:
        v.text = static_cast<AnimString*>(channel)->GetValue(frame);
        break;
    case CHANNEL_COLOR:
        v.color = static_cast<AnimColor*>(channel)->GetValue(frame).AsColorStruct();
        break;
    default:
        // An unrecognised kind is stored as 0 as well, so such a value is never written back into
        // any channel.
        v.kind = 0;
        break;
    }
    return v;
}

void ChannelValue::Write(AnimChannel* channel, int frame) const
{
    // The kind check turns a value read from one channel into a no-op on a channel of another
    // kind; a kind-0 value is written nowhere.
    if (channel == nullptr || channel->ChannelType() != kind)
        return;
    switch (kind) {
    case CHANNEL_VAL:
        static_cast<AnimVal*>(channel)->SetValue(frame, number);
        break;
    case CHANNEL_VEC2:
        static_cast<AnimVec2*>(channel)->SetValue(frame, vec2);
        break;
    case CHANNEL_VEC3:
        static_cast<AnimVec3*>(channel)->SetValue(frame, vec3);
        break;
    case CHANNEL_BOOL:
        static_cast<AnimBool*>(channel)->SetValue(frame, flag);
        break;
    case CHANNEL_STRING:
        static_cast<AnimString*>(channel)->SetValue(frame, text.Text());
        break;
    case CHANNEL_COLOR:
        static_cast<AnimColor*>(channel)->SetValue(frame, color);
        break;
    default:
        break;
    }
}

// --- ChannelGroupDlog -------------------------------------------------------------

ChannelGroupDlog::ChannelGroupDlog(const char* title, TavuDoc* document, KW_Wnd* owner)
    : KW_Dialog(title, owner, FOLLOW_LEFT | FOLLOW_TOP),
      fDocument(document),
      fLayer(document != nullptr ? document->CurrentLayer() : nullptr)
{}

void ChannelGroupDlog::ForEachCameraChannel(TavuDoc* doc, const std::function<void(AnimChannel*)>& visit)
{
    if (doc == nullptr)
        return;
    visit(&doc->fCameraTrack);
    visit(&doc->fCameraZoom);
    visit(&doc->fCameraRoll);
    visit(&doc->fCameraPanTilt);
}

KW_CheckBox* ChannelGroupDlog::GroupBox(int group) const
{
    // Indexes outside 0..63 give null instead of reading past the array; slots past the layer's
    // group count are null too.
    return group >= 0 && group < kMaxGroups ? fGroupBoxes[group] : nullptr;
}

bool ChannelGroupDlog::WholeDocument() const
{
    return fWholeDocument != nullptr && fWholeDocument->Value();
}

void ChannelGroupDlog::AddWholeDocumentBox(KW_LayoutView* layout, const char* label, int message)
{
    fWholeDocument = new KW_CheckBox(label, message, FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fWholeDocument, ALIGN_CENTER, 0);
}

void ChannelGroupDlog::AddGroupColumns(KW_LayoutView* layout)
{
    // The outer row is pushed even without a layer and popped at once, so in that case the layout
    // holds an empty row.
    layout->PushH2(ALIGN_CENTER, kColumnSpacing);
    if (fLayer == nullptr) {
        layout->Pop();
        return;
    }
    // The count is capped at kMaxGroups so that i always indexes fGroupBoxes; groups past 64 get
    // no box, and unless everything is set they never take part.
    const int count = std::min(fLayer->CountChannelGroups(), static_cast<int>(kMaxGroups));
    ChannelGroupInfo info;
    layout->PushV2(ALIGN_LEFT, kDialogPadding);
    for (int i = 0; i < count; i++) {
        fLayer->DescribeChannelGroup(i, &info);
        layout->PushH2(ALIGN_LEFT, kDialogPadding);
        // The picture only reads its image.
        auto* picture = new KW_StaticPicture(const_cast<KW_BitmapInfo*>(info.icon), info.name.Text(),
                                             FOLLOW_LEFT | FOLLOW_TOP);
        layout->AddChild(picture, ALIGN_CENTER, 0);
        // The boxes post no message; their ticks are read later, when GroupTakesPart asks for
        // them.
        fGroupBoxes[i] = new KW_CheckBox("", 0, FOLLOW_LEFT | FOLLOW_TOP);
        layout->AddChild(fGroupBoxes[i], ALIGN_CENTER, 0);
        layout->Pop();
        // A gap closes the current column and opens a new one, except after the last group. For
        // example, five groups with a gap after group 1 give the columns {0, 1} and {2, 3, 4}.
        if (info.gapAfter && i < count - 1) {
            layout->Pop();
            layout->PushV2(ALIGN_LEFT, kDialogPadding);
        }
    }
    // These two pops close the last column and then the outer row pushed at the start.
    layout->Pop();
    layout->Pop();
}

void ChannelGroupDlog::EnableGroupBoxes(bool enabled)
{
    // Null slots, the ones beyond the layer's groups, are skipped.
    for (KW_CheckBox* box : fGroupBoxes) {
        if (box != nullptr)
            box->Enable(enabled);
    }
}

bool ChannelGroupDlog::ConfirmWholeDocument(const char* question, const char* warning)
{
    const int answer = Alert(Owner(), ALERT_WARNING, question, warning, nullptr, AppString(102, "Yes"),
                             AppString(103, "No"), nullptr);
    // Button 0 is "Yes", so any other index counts as No.
    return answer == 0;
}

bool ChannelGroupDlog::GroupTakesPart(int group, const ChannelGroupInfo& info, bool everything) const
{
    auto ticked = [this](int i) {
        KW_CheckBox* box = GroupBox(i);
        return box != nullptr && box->Value();
    };
    // Without everything a group needs its own box ticked, and with everything the boxes are not
    // read at all. Example: group 3 follows the selection; with boxes 2 and 3 ticked only group 2
    // takes part, with only box 3 ticked group 3 does. The group > 0 test keeps group 0 from
    // looking before the first box.
    if (!everything && !ticked(group))
        return false;
    // A selection group covers the channels of the group before it.
    if (info.followsSelection && (everything || (group > 0 && ticked(group - 1))))
        return false;
    // A group with no channels never takes part, whatever its box says.
    return info.channelCount > 0;
}

void ChannelGroupDlog::ForEachLayerChannel(TavuLayer* layer, bool everything, bool withSubLayers,
                                           const std::function<void(AnimChannel*)>& visit)
{
    if (layer == nullptr)
        return;
    ChannelGroupInfo info;
    std::vector<AnimChannel*> channels;
    const int count = layer->CountChannelGroups();
    for (int i = 0; i < count; i++) {
        layer->DescribeChannelGroup(i, &info);
        if (!GroupTakesPart(i, info, everything))
            continue;
        // The document is passed to GroupChannels only for ticked groups; a whole-document walk
        // passes null.
        layer->GroupChannels(i, info.channelCount, everything ? nullptr : fDocument, &channels);
        for (AnimChannel* channel : channels) {
            // Null entries in the channel list are skipped.
            if (channel != nullptr)
                visit(channel);
        }
    }
    // Sub-layers are walked after the layer's own channels, depth first, with the same everything
    // flag; deeper levels follow because withSubLayers stays true.
    if (withSubLayers && layer->IsGroupType()) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); i++)
            ForEachLayerChannel(group->Layer(i), everything, true, visit);
    }
}
