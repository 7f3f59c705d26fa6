// The channel-group table of a layer, the walks over all its channels
// (duration, clear, reset), its actions and its layer script.
#include <cinttypes>
#include <cstdio>

#include "foundation/kw_services.h"
#include "lib_tavu/channelgroupicons.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"

namespace {

// One row per channel group; DescribeChannelGroup copies every field except name straight into
// ChannelGroupInfo, and channels is the count a caller passes to GroupChannels.
struct GroupRow {
    int id;
    const char* name;
    int channels;
    bool gapAfter;
    bool showsOnSpans;
    bool greenSpans;
    bool graphable;
    bool angular;
};

// The row index is the group number that Channel() switches on, so rows 0 to 10, the three
// six-channel rows 11 to 13 and the four camera rows 14 to 17 must keep this order. The id also
// serves as the key of the translated name, with name as the fallback text.
const GroupRow kGroups[TavuLayer::kBaseChannelGroups] = {
    {10000, "Layer Translation", 1, false, false, false, true, false},
    {10001, "Layer Scale", 1, false, false, false, true, false},
    {10002, "Layer Z Rotation", 1, false, false, false, true, true},
    {10003, "Layer Y Rotation", 1, false, false, false, true, true},
    {10004, "Layer X Rotation", 1, false, false, false, true, true},
    {10005, "Layer Horizontal Flip", 1, false, false, false, true, false},
    {10006, "Layer Vertical Flip", 1, false, false, false, true, false},
    {10007, "Layer Shear", 1, true, false, false, true, false},
    {10008, "Layer Visibility", 1, false, true, true, true, false},
    {10009, "Layer Blur", 1, false, false, false, true, false},
    {10010, "Layer Opacity", 1, false, false, false, true, false},
    {10011, "Layer Shadow", 6, false, true, false, false, false},
    {10012, "Layer Shading", 6, false, true, false, false, false},
    {10013, "Layer Motion Blur", 6, true, true, false, false, false},
    {10060, "Camera Tracking", 1, false, false, false, true, false},
    {10061, "Camera Zoom", 1, false, false, false, true, false},
    {10062, "Camera Roll", 1, false, false, false, true, true},
    {10063, "Camera Pan/Tilt", 1, false, false, false, true, true},
};

// Indexes into kGroups; they must match the rows whose channels field is 6 and the first "Camera"
// row.
const int kShadowGroup = 11;
const int kShadingGroup = 12;
const int kMotionBlurGroup = 13;
const int kFirstCameraGroup = 14;

// Followed by the layer's address in decimal, this forms the name of each layer's own global
// script function.
const char* const kScriptFunctionPrefix = "LS_";

} // namespace

// ---------------------------------------------------------------------------
// Channel groups

int TavuLayer::CountChannelGroups()
{
    // The count is the same for every layer, camera groups included, even though their channels
    // live on the document.
    return kBaseChannelGroups;
}

// The info is reset before the range check, so a null-safe call with an out-of-range group leaves
// out in its reset state.
void TavuLayer::DescribeChannelGroup(int group, ChannelGroupInfo* out)
{
    if (!out)
        return;
    out->Reset();
    if (group < 0 || group >= kBaseChannelGroups)
        return;
    const GroupRow& row = kGroups[group];
    out->id = row.id;
    out->name.Set(KW_GetServices().GetString(row.id, row.name));
    out->icon = ChannelGroupIcon(row.id);
    out->gapAfter = row.gapAfter;
    out->channelCount = row.channels;
    out->showsOnSpans = row.showsOnSpans;
    out->greenSpans = row.greenSpans;
    out->graphable = row.graphable;
    out->angular = row.angular;
}

// Groups 0 to 10 have one channel and ignore sub, so group 0 with sub 5 still gives fTranslation.
// Groups 11 to 13 pick by sub 0 to 5 (group 12, sub 4 gives fShadingContraction) and return null
// otherwise. Camera groups return the document's channels, or null without a document.
AnimChannel* TavuLayer::Channel(int group, int sub, TavuDoc* doc)
{
    switch (group) {
    case 0:
        return &fTranslation;
    case 1:
        return &fScale;
    case 2:
        return &fRotationZ;
    case 3:
        return &fRotationY;
    case 4:
        return &fRotationX;
    case 5:
        return &fFlipH;
    case 6:
        return &fFlipV;
    case 7:
        return &fShear;
    case 8:
        return &fVisibility;
    case 9:
        return &fBlur;
    case 10:
        return &fAlpha;
    default:
        break;
    }
    if (group == kShadowGroup) {
        AnimChannel* subs[6] = {&fLayerShadow, &fShadowAngle,     &fShadowOffset,
                                &fShadowBlur,  &fShadowExpansion, &fShadowColor};
        return sub >= 0 && sub < 6 ? subs[sub] : nullptr;
    }
    if (group == kShadingGroup) {
        AnimChannel* subs[6] = {&fLayerShading, &fShadingAngle,       &fShadingOffset,
                                &fShadingBlur,  &fShadingContraction, &fShadingColor};
        return sub >= 0 && sub < 6 ? subs[sub] : nullptr;
    }
    if (group == kMotionBlurGroup) {
        AnimChannel* subs[6] = {&fMotionBlur,           &fMotionBlurFrames,   &fMotionBlurSkip,
                                &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd, &fMotionBlurRadius};
        return sub >= 0 && sub < 6 ? subs[sub] : nullptr;
    }
    if (group >= kFirstCameraGroup && group < kBaseChannelGroups && doc) {
        switch (group - kFirstCameraGroup) {
        case 0:
            return &doc->fCameraTrack;
        case 1:
            return &doc->fCameraZoom;
        case 2:
            return &doc->fCameraRoll;
        default:
            // Only group 17 reaches this case, because the range check above stops at
            // kBaseChannelGroups.
            return &doc->fCameraPanTilt;
        }
    }
    return nullptr;
}

// out must be non-null; it receives exactly count entries, which can be null, and for one-channel
// groups every entry is the same channel.
void TavuLayer::GroupChannels(int group, int count, TavuDoc* doc, std::vector<AnimChannel*>* out)
{
    out->clear();
    for (int n = 0; n < count; n++)
        out->push_back(Channel(group, n, doc));
}

// ---------------------------------------------------------------------------
// Walks over every channel

int TavuLayer::CountChildren() const
{
    // Non-group layers report no children, which keeps Child's unchecked cast from ever running in
    // the loops below.
    return IsGroupType() ? static_cast<const GroupLayer*>(this)->CountLayers() : 0;
}

TavuLayer* TavuLayer::Child(int i) const
{
    return static_cast<const GroupLayer*>(this)->Layer(i);
}

// Only this layer's own channels count, not its children's; with no channel longer than zero the
// result is 0.
int TavuLayer::AnimDuration()
{
    int duration = 0;
    ForEachChannel([&duration](AnimChannel* c) {
        int d = c->Duration();
        if (d > duration)
            duration = d;
    });
    return duration;
}

void TavuLayer::ClearAnimation(bool recursive)
{
    ForEachChannel([](AnimChannel* c) { c->Clear(); });
    if (recursive) {
        for (int i = 0; i < CountChildren(); i++)
            Child(i)->ClearAnimation(true);
    }
}

void TavuLayer::ResetChannels(bool recursive)
{
    // Every channel is reset to the layer's current frame, read once before the walk.
    int frame = fCurFrame;
    ForEachChannel([frame](AnimChannel* c) { c->Reset(frame); });
    if (recursive) {
        for (int i = 0; i < CountChildren(); i++)
            Child(i)->ResetChannels(true);
    }
}

// ---------------------------------------------------------------------------
// Actions

int TavuLayer::FindPose(const char* name) const
{
    // Exact comparison, first match wins; -1 when the name is not a pose.
    for (int i = 0; i < fPoses.CountItems(); i++) {
        if (*fPoses.GetItem(i) == name)
            return i;
    }
    return -1;
}

const char* TavuLayer::PoseName(int i) const
{
    // Out-of-range indexes give null rather than failing.
    if (i < 0 || i >= fPoses.CountItems())
        return nullptr;
    return fPoses.GetItem(i)->Text();
}

void TavuLayer::ClearPoses()
{
    // Only the list and current name change; no channel or child is told.
    fPoses.DeleteAllItems();
    fCurrentPose.Set("");
}

void TavuLayer::ActivatePose(const char* name, bool create)
{
    bool changed;
    // A null or empty name deactivates any pose. An unknown name is added only when create is set;
    // otherwise nothing changes, children included.
    if (name && *name) {
        if (FindPose(name) < 0) {
            if (!create)
                return;
            fPoses.AddItem(new KW_String(name));
        }
        // Computed before fCurrentPose is overwritten, so channels hear of the pose only when it
        // really changes.
        changed = fCurrentPose != name;
    } else {
        changed = !fCurrentPose.IsEmpty();
    }
    fCurrentPose.Set(name);
    if (changed)
        ForEachChannel([name](AnimChannel* c) { c->ActivateAction(name); });
    // Children are always visited with create set, so a pose reaches children that did not have it
    // yet, even when this layer's pose did not change.
    for (int i = 0; i < CountChildren(); i++)
        Child(i)->ActivatePose(name, true);
}

void TavuLayer::InsertPose(const char* name, int frame, bool asReference)
{
    // Inserting the pose that is currently active into itself is refused here; each child checks
    // its own current pose.
    if (!name || fCurrentPose == name)
        return;
    ForEachChannel([=](AnimChannel* c) {
        if (asReference)
            c->InsertActionReference(name, frame);
        else
            c->InsertActionCopy(name, frame);
    });
    for (int i = 0; i < CountChildren(); i++)
        Child(i)->InsertPose(name, frame, asReference);
}

void TavuLayer::DeletePose(const char* name)
{
    if (!name)
        return;
    // A copy: the name may be the text of the entry removed here.
    KW_String doomed(name);
    int i = FindPose(doomed.Text());
    if (i >= 0)
        fPoses.DeleteItem(i);
    ForEachChannel([&doomed](AnimChannel* c) { c->DeleteAction(doomed.Text()); });
    for (int k = 0; k < CountChildren(); k++)
        Child(k)->DeletePose(doomed.Text());
    // Children have already handled their own current pose in their DeletePose; this deactivation
    // covers this layer and again walks the children.
    if (fCurrentPose == doomed)
        ActivatePose(nullptr, true);
}

void TavuLayer::RenamePose(const char* oldName, const char* newName)
{
    if (!oldName || !newName)
        return;
    // When this layer has no such pose, neither it nor its children are renamed. newName is not
    // checked against existing poses, so the list can then hold it twice and FindPose returns the
    // first.
    int i = FindPose(oldName);
    if (i < 0)
        return;
    // Copies: the names may be texts of this layer or of a child.
    KW_String from(oldName);
    KW_String to(newName);
    fPoses.GetItem(i)->Set(to);
    ForEachChannel([&](AnimChannel* c) { c->RenameAction(from.Text(), to.Text()); });
    for (int k = 0; k < CountChildren(); k++)
        Child(k)->RenamePose(from.Text(), to.Text());
    // Reactivating under the new name makes the channels switch to the renamed action.
    if (fCurrentPose == from)
        ActivatePose(to.Text(), true);
}

// ---------------------------------------------------------------------------
// Layer script

void TavuLayer::RunLayerScript()
{
    // Without a script, a script host or a document nothing runs, and the load below is not
    // attempted.
    if (fLayerScript.IsEmpty())
        return;
    KW_ScriptHostService* host = KW_GetServices().ScriptHost();
    if (!host)
        return;

    // The script runs in its document's environment, so it is loaded only
    // once the layer belongs to a document.
    if (!fDocument)
        return;
    // fScriptLoaded is set even when running the file or copying its LayerScript fails, so this
    // method does not retry a failed load.
    if (!fScriptLoaded) {
        fScriptFunction.Set("");
        if (host->RunFile(fDocument, fLayerScript.Text()) == 0) {
            char name[40];
            // Copying the script's LayerScript global under a per-layer name keeps it from being
            // replaced when another layer's script defines LayerScript in the same document
            // environment; 40 bytes hold the prefix and any 64-bit address.
            std::snprintf(name, sizeof(name), "%s%" PRIuPTR, kScriptFunctionPrefix,
                          reinterpret_cast<uintptr_t>(this));
            if (host->CopyGlobal(fDocument, "LayerScript", name) == 0)
                fScriptFunction.Set(name);
        }
        fScriptLoaded = true;
    }

    if (fScriptFunction.IsEmpty())
        return;
    // A failed call setup returns before the script interface is created.
    if (host->BeginGlobalCall(fDocument, fScriptFunction.Text()) != 0)
        return;
    // A new interface for this layer is pushed as the call's argument, and it is deleted only
    // after the call and a garbage collection.
    void* scriptInterface = host->NewScriptInterface(fDocument, this);
    host->PushObject(scriptInterface, "ScriptInterface");
    host->Call();
    host->CollectGarbage();
    host->DeleteScriptInterface(scriptInterface);
}
