#include "scripting/limitedbindings.h"

#include "lib_tavu/animbool.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/scriptlimits.h"

#include <cstring>
#include <vector>

namespace {

// What an action takes besides its name in the layer and in each channel:
// the entry and an empty channel of keys, with room to spare.
const int64_t kActionEntryBytes = 256;

// The text a key of a text channel at the frame would copy: the current
// text at the current frame, else the text the keys give there.
size_t CopiedText(AnimChannel* channel, int frame)
{
    if (channel->ChannelType() != CHANNEL_STRING)
        return 0;
    auto* text = static_cast<AnimString*>(channel);
    if (frame == text->CurFrame())
        return static_cast<size_t>(text->value.Length());
    const char* at = text->GetValue(frame);
    return at != nullptr ? std::strlen(at) : 0;
}

// The texts of an action's keys (what copying them copies).
size_t ActionTexts(AnimChannel* action)
{
    if (action == nullptr || action->ChannelType() != CHANNEL_STRING)
        return 0;
    return static_cast<size_t>(static_cast<AnimString*>(action)->KeyTextBytes());
}

// The work of keying the channel at the frame: a look-up where a key
// stands, else the keys the new one moves.
int64_t KeyWork(AnimChannel* channel, int frame)
{
    if (channel->HasKey(frame))
        return 1;
    return 1 + channel->CountKeys() - channel->GetClosestKeyID(frame);
}

// Whether the running layer script may key the channel at the frame: the
// channel and the document have room, and the budget the work.
bool MayKey(lua_State* L, AnimChannel* channel, int frame, size_t extraBytes = 0)
{
    if (channel == nullptr)
        return true;
    ScriptLimits* limits = ScriptLimitsOf(L);
    if (limits == nullptr)
        return true;
    return ScriptChargeWork(L, KeyWork(channel, frame)) &&
           limits->MayKey(channel, frame, ScriptKeyValueBytes(channel), extraBytes);
}

// Calls f on every channel that the layer's action operations visit: its
// own channels and those of its descendants.
template <class F> void ForEachActionChannel(TavuLayer* layer, F f)
{
    std::vector<TavuLayer*> pending(1, layer);
    ChannelGroupInfo info;
    while (!pending.empty()) {
        TavuLayer* l = pending.back();
        pending.pop_back();
        for (int g = l->CountChannelGroups() - 1; g >= 0; g--) {
            l->DescribeChannelGroup(g, &info);
            for (int s = 0; s < info.channelCount; s++) {
                if (AnimChannel* c = l->Channel(g, s, nullptr))
                    f(c);
            }
        }
        if (l->IsGroupType()) {
            auto* group = static_cast<GroupLayer*>(l);
            for (int i = 0; i < group->CountLayers(); i++)
                pending.push_back(group->Layer(i));
        }
    }
}

AnimChannel* ActionNamed(const AnimChannel* channel, const char* name)
{
    for (int i = 0; i < channel->CountActions(); i++) {
        const char* n = channel->ActionName(i);
        if (n != nullptr && std::strcmp(n, name) == 0)
            return channel->Action(i);
    }
    return nullptr;
}

bool LayerListsAction(const TavuLayer* layer, const char* name)
{
    for (int i = 0; i < layer->CountPoses(); i++) {
        if (std::strcmp(layer->PoseName(i), name) == 0)
            return true;
    }
    return false;
}

// Whether the running layer script may add count points; the mesh's points
// are charged as work (adding a point tidies the whole mesh).
bool MayAddPoints(lua_State* L, T_Mesh* mesh, int count)
{
    ScriptLimits* limits = ScriptLimitsOf(L);
    if (limits == nullptr)
        return true;
    return ScriptChargeWork(L, 1 + mesh->GetNumPoints() + mesh->GetNumCurves()) &&
           limits->MayAddPoints(count);
}

// Runs the addition and counts the points it made.
template <class F> void AddPoints(lua_State* L, T_Mesh* mesh, int most, F add)
{
    if (!MayAddPoints(L, mesh, most))
        return;
    const int before = mesh->GetNumPoints();
    add();
    if (ScriptLimits* limits = ScriptLimitsOf(L))
        limits->ChargePoints(mesh->GetNumPoints() - before);
}

// Whether the running layer script's budget has room for a walk over the
// mesh's points.
bool MayWalkPoints(lua_State* L, T_Mesh* mesh)
{
    return ScriptLimitsOf(L) == nullptr || ScriptChargeWork(L, 1 + mesh->GetNumPoints());
}

} // namespace

void SetValue(AnimVal* self, lua_State* L, int frame, float value)
{
    if (MayKey(L, self, frame))
        self->SetValue(frame, value);
}

void SetValue(AnimVec2* self, lua_State* L, int frame, KW_Vector2 value)
{
    if (MayKey(L, self, frame))
        self->SetValue(frame, value);
}

void SetValue(AnimColor* self, lua_State* L, int frame, KW_ColorVector value)
{
    if (MayKey(L, self, frame))
        self->SetValue(frame, value);
}

void SetValue(AnimColor* self, lua_State* L, int frame, rgb_color value)
{
    if (MayKey(L, self, frame))
        self->SetValue(frame, value);
}

void SetValue(AnimBool* self, lua_State* L, int frame, bool value)
{
    if (MayKey(L, self, frame))
        self->SetValue(frame, value);
}

void SetValue(AnimString* self, lua_State* L, int frame, const char* value)
{
    if (MayKey(L, self, frame, value != nullptr ? std::strlen(value) : 0))
        self->SetValue(frame, value);
}

void SetValue(AnimVec3* self, lua_State* L, int frame, KW_Vector3 value)
{
    if (MayKey(L, self, frame))
        self->SetValue(frame, value);
}

void StoreValue(AnimChannel* self, lua_State* L)
{
    const int frame = self->CurFrame();
    if (MayKey(L, self, frame, CopiedText(self, frame)))
        self->StoreValue();
}

void AddKey(AnimChannel* self, lua_State* L, int frame)
{
    if (MayKey(L, self, frame, CopiedText(self, frame)))
        self->AddKey(frame);
}

void Reset(AnimChannel* self, lua_State* L, int frame)
{
    if (MayKey(L, self, frame, CopiedText(self, 0)))
        self->Reset(frame);
}

void SetValue(SwitchLayer* self, lua_State* L, int frame, const char* name)
{
    if (MayKey(L, self->SwitchValues(), frame, name != nullptr ? std::strlen(name) : 0))
        self->SetValue(frame, name);
}

void SetPos(T_Point* self, lua_State* L, KW_Vector2 pos, int frame)
{
    if (MayKey(L, &self->fAnimPos, frame))
        self->SetPos(pos, frame);
}

void SetCurvature(T_Point* self, lua_State* L, float curvature, int frame)
{
    if (ScriptLimits* limits = ScriptLimitsOf(L)) {
        // Every curve through the point gets its key, or none does: each
        // channel's room is looked at before the new keys are charged.
        int64_t newKeys = 0;
        size_t keyBytes = 0;
        int64_t work = 0;
        for (int i = 0; i < self->GetNumCurves(); i++) {
            int at = 0;
            T_Curve* curve = self->GetCurve(i, at);
            AnimChannel* channel = curve != nullptr ? curve->CurvatureChannel(at) : nullptr;
            if (channel == nullptr)
                continue;
            work += KeyWork(channel, frame);
            if (channel->HasKey(frame))
                continue;
            if (!limits->ChannelHasRoom(channel->CountKeys(), 1, frame))
                return;
            newKeys++;
            keyBytes = ScriptLimits::kKeySlotBytes + ScriptKeyValueBytes(channel);
        }
        if (!ScriptChargeWork(L, work) || !limits->ChargeKeys(newKeys, keyBytes))
            return;
    }
    self->SetCurvature(curvature, frame);
}

void SetCurvature(T_Curve* self, lua_State* L, int i, float curvature, int frame)
{
    if (MayKey(L, self->CurvatureChannel(i), frame))
        self->SetCurvature(i, curvature, frame);
}

void AddPoint(T_Mesh* self, lua_State* L, KW_Vector2& pos, int point, int frame)
{
    AddPoints(L, self, 2, [&] { self->AddPoint(pos, point, frame); });
}

void AddPoint(T_Mesh* self, lua_State* L, KW_Vector2 pos, int curve, int segment, int frame)
{
    AddPoints(L, self, 1, [&] { self->AddPoint(pos, curve, segment, frame); });
}

void AddLonePoint(T_Mesh* self, lua_State* L, KW_Vector2 pos, int frame)
{
    AddPoints(L, self, 1, [&] { self->AddLonePoint(pos, frame); });
}

void AppendPoint(T_Mesh* self, lua_State* L, KW_Vector2 pos, int frame)
{
    AddPoints(L, self, 2, [&] { self->AppendPoint(pos, frame); });
}

void SelectNone(T_Mesh* self, lua_State* L)
{
    if (MayWalkPoints(L, self))
        self->SelectNone();
}

void SelectAll(T_Mesh* self, lua_State* L)
{
    if (MayWalkPoints(L, self))
        self->SelectAll();
}

void SelectInverse(T_Mesh* self, lua_State* L)
{
    if (MayWalkPoints(L, self))
        self->SelectInverse();
}

void SelectConnected(T_Mesh* self, lua_State* L)
{
    if (MayWalkPoints(L, self))
        self->SelectConnected();
}

void ActivatePose(TavuLayer* self, lua_State* L, const char* name)
{
    if (ScriptLimits* limits = ScriptLimitsOf(L)) {
        int channels = 0;
        ForEachActionChannel(self, [&channels](AnimChannel*) { channels++; });
        // Each channel looks the name up among its actions.
        if (!ScriptChargeWork(L, static_cast<int64_t>(1 + channels) * (1 + self->CountPoses())))
            return;
        if (name != nullptr && *name != '\0' && !LayerListsAction(self, name)) {
            // A new action is an entry of the layer and of each channel,
            // each with its own copy of the name.
            const int64_t copies = static_cast<int64_t>(channels) + 1;
            const int64_t bytes = copies * (static_cast<int64_t>(std::strlen(name)) + kActionEntryBytes);
            if (!limits->MayAllocate(bytes, "ActivateAction") || !limits->MayAddAction(self, channels))
                return;
        }
    }
    self->ActivatePose(name, true);
}

void InsertPose(TavuLayer* self, lua_State* L, const char* name, int frame, bool asReference)
{
    if (name == nullptr || std::strcmp(self->CurrentPose(), name) == 0)
        return; // the layer adds nothing for its current action
    if (ScriptLimits* limits = ScriptLimitsOf(L)) {
        // The keys the call would add: a pose key per channel, or the
        // action's keys copied into each channel that has it.
        int64_t keys = 0;
        int64_t channels = 0;
        int fullest = 0; // keys of the channel with the least room
        int64_t mostAdded = 0;
        size_t widest = 0;
        size_t texts = 0; // the texts the copied keys of text channels copy
        ForEachActionChannel(self, [&](AnimChannel* c) {
            channels++;
            AnimChannel* action = asReference ? c : ActionNamed(c, name);
            const int adding = asReference ? 1 : (action != nullptr ? action->CountKeys() : 0);
            if (static_cast<int64_t>(c->CountKeys()) + adding > static_cast<int64_t>(fullest) + mostAdded) {
                fullest = c->CountKeys();
                mostAdded = adding;
            }
            keys += adding;
            if (ScriptKeyValueBytes(c) > widest)
                widest = ScriptKeyValueBytes(c);
            if (!asReference)
                texts += ActionTexts(action);
        });
        // The walk, then the keys copied: the whole call is charged before
        // anything is inserted. The keys and the texts they copy are counted
        // together: a refusal counts nothing.
        if (!ScriptChargeWork(L, 1 + channels) || !limits->ChannelHasRoom(fullest, mostAdded, frame) ||
            !ScriptChargeWork(L, keys))
            return;
        const size_t bytes = static_cast<size_t>(keys) * (ScriptLimits::kKeySlotBytes + widest) + texts;
        if (!limits->ChargeKeys(1, bytes))
            return;
    }
    self->InsertPose(name, frame, asReference);
}
