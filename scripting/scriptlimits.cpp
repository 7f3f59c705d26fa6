/*
 * Keeps the running totals that cap what layer scripts may add to a document. MeasureHoldings
 * walks the layer trees with an explicit stack, tallying layers, points, key bytes, shape edges
 * and action channels. The first BeginCall fixes a baseline, and each EndCall after a call that
 * added something measures again, so that content a script removes is given back to its budget.
 * The May and Charge checks compare a request with the room left and charge it on success. On
 * failure, Refuse alerts the console the first time for each kind and charges work. The limits of
 * the running call reach the bindings through a Lua registry entry.
 */
#include "scripting/scriptlimits.h"

#include "lib_tavu/animchannel.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "ui/kw_luahost.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Ties kKeySlotBytes to the frame int and KeyInterp each key stores, so the per-key charge follows
// those types if either changes.
static_assert(ScriptLimits::kKeySlotBytes == sizeof(int) + sizeof(KeyInterp), "a key slot");
static_assert(ScriptLimits::kMaxNesting == GroupLayer::kMaxNesting,
              "scripts nest groups as the reader reads them");

namespace {

// The registry entry naming the limits of the running layer-script call.
const char kLimitsKey[] = "tavu.scriptLimits";

// Adds what the channel holds - its keys, their texts, its actions - to the
// holdings.
void MeasureChannel(AnimChannel* channel, ScriptHoldings& holdings)
{
    // Curves without a curvature channel and layers whose Channel answers null pass null here, and
    // they add nothing.
    if (channel == nullptr)
        return;
    // The cost of one key is the slot plus the value size of this channel's type. Action channels
    // are charged with the same per-key size as the channel that owns them.
    const int64_t slot = static_cast<int64_t>(ScriptLimits::kKeySlotBytes + ScriptKeyValueBytes(channel));
    auto keys = [&](AnimChannel* c) {
        holdings.keys += c->CountKeys();
        holdings.keyBytes += c->CountKeys() * slot;
        // String keys also pay for their texts, on top of the fixed slot.
        if (c->ChannelType() == CHANNEL_STRING)
            holdings.keyBytes += static_cast<AnimString*>(c)->KeyTextBytes();
    };
    keys(channel);
    // Every action counts toward actionChannels, even one whose Action answers null; only non-null
    // actions add keys.
    holdings.actionChannels += channel->CountActions();
    for (int i = 0; i < channel->CountActions(); i++) {
        if (AnimChannel* action = channel->Action(i))
            keys(action);
    }
}

// The channels of a mesh, walked as the mesh holds them (the layer's
// channel groups look each curvature up from the first point).
void MeasureMesh(T_Mesh* mesh, ScriptHoldings& holdings)
{
    // Each point carries two channels, position and width, both counted here.
    holdings.points += mesh->GetNumPoints();
    for (int i = 0; i < mesh->GetNumPoints(); i++) {
        T_Point* p = mesh->GetPoint(i);
        MeasureChannel(&p->fAnimPos, holdings);
        MeasureChannel(&p->fWidth, holdings);
    }
    for (int c = 0; c < mesh->GetNumCurves(); c++) {
        T_Curve* curve = mesh->GetCurve(c);
        // Curvature is held per point of each curve, so a point shared by two curves is measured
        // once for each curve.
        for (int i = 0; i < curve->GetNumPoints(); i++)
            MeasureChannel(curve->CurvatureChannel(i), holdings);
    }
    for (int i = 0; i < mesh->GetNumShapes(); i++) {
        T_Shape* shape = mesh->GetShape(i);
        // Edges are summed over all shapes, to match what MayAddShapeEdges charges; the fill and
        // line colours are the shape's keyed channels.
        holdings.shapeEdges += shape->GetNumEdges();
        MeasureChannel(&shape->fMyStyle.fFillCol, holdings);
        MeasureChannel(&shape->fMyStyle.fLineCol, holdings);
    }
}

void MeasureLayer(TavuLayer* layer, ScriptHoldings& holdings)
{
    // Every layer counts as one, whatever its kind.
    holdings.layers++;
    auto* meshLayer = dynamic_cast<MeshLayer*>(layer);
    if (meshLayer != nullptr)
        MeasureMesh(meshLayer->Mesh(), holdings);
    // The groups that follow the selection show channels of the others.
    const int first = meshLayer != nullptr ? MeshLayer::kMeshChannelGroups : 0;
    ChannelGroupInfo info;
    for (int g = first; g < layer->CountChannelGroups(); g++) {
        layer->DescribeChannelGroup(g, &info);
        if (info.followsSelection)
            continue;
        for (int s = 0; s < info.channelCount; s++)
            MeasureChannel(layer->Channel(g, s, nullptr), holdings);
    }
}

} // namespace

// Any channel type not listed is charged the size of a KW_Vector3.
size_t ScriptKeyValueBytes(const AnimChannel* channel)
{
    switch (channel->ChannelType()) {
    case CHANNEL_VAL:
        return sizeof(float);
    case CHANNEL_VEC2:
        return sizeof(KW_Vector2);
    case CHANNEL_COLOR:
        return sizeof(KW_ColorVector);
    case CHANNEL_BOOL:
        return sizeof(bool);
    case CHANNEL_STRING:
        return sizeof(KW_String);
    default:
        return sizeof(KW_Vector3);
    }
}

namespace {

// Every layer of pending and its descendants once, without recursion per
// level.
ScriptHoldings MeasureLayers(std::vector<TavuLayer*> pending)
{
    // The stack is LIFO, so siblings are visited in reverse order; the order does not change the
    // sums.
    ScriptHoldings holdings;
    while (!pending.empty()) {
        TavuLayer* layer = pending.back();
        pending.pop_back();
        // Null entries are skipped, so MeasureHoldings(nullptr layer) answers all zeros.
        if (layer == nullptr)
            continue;
        MeasureLayer(layer, holdings);
        if (layer->IsGroupType()) {
            auto* group = static_cast<GroupLayer*>(layer);
            for (int i = 0; i < group->CountLayers(); i++)
                pending.push_back(group->Layer(i));
        }
    }
    return holdings;
}

} // namespace

ScriptHoldings MeasureHoldings(TavuDoc* doc)
{
    std::vector<TavuLayer*> layers;
    // A null document measures as empty, which gives a baseline of zero for every kind.
    if (doc != nullptr) {
        for (int i = 0; i < doc->CountLayers(); i++)
            layers.push_back(doc->Layer(i));
    }
    return MeasureLayers(std::move(layers));
}

ScriptHoldings MeasureHoldings(TavuLayer* layer)
{
    return MeasureLayers(std::vector<TavuLayer*>(1, layer));
}

// kKeys maps to key bytes, not to the key count, because the key budget is kept in bytes. Every
// kind not named here falls to actionChannels.
int64_t& ScriptLimits::Held(ScriptHoldings& holdings, Kind kind)
{
    switch (kind) {
    case kLayers:
        return holdings.layers;
    case kKeys:
        return holdings.keyBytes;
    case kPoints:
        return holdings.points;
    case kShapeEdges:
        return holdings.shapeEdges;
    default:
        return holdings.actionChannels;
    }
}

// fAdded is reset on every call, but the baseline is taken only once. fOwn is what the document
// held less what was already charged. For example, 10 layers held with nothing used gives an fOwn
// of 10 for the life of these limits.
void ScriptLimits::BeginCall(TavuDoc* doc)
{
    fAdded = false;
    if (fMeasured)
        return;
    fMeasured = true;
    ScriptHoldings holdings = MeasureHoldings(doc);
    for (Kind kind : kStanding)
        fOwn[kind] = Held(holdings, kind) - fUsed[kind];
}

void ScriptLimits::EndCall(TavuDoc* doc)
{
    // A call that added nothing leaves what it removed to the next call
    // that adds: measured then, it is given back then.
    if (!fAdded)
        return;
    ScriptHoldings holdings = MeasureHoldings(doc);
    for (Kind kind : kStanding)
        fUsed[kind] = std::max<int64_t>(0, Held(holdings, kind) - fOwn[kind]);
}

void ScriptLimits::Refuse(Kind kind, const char* what)
{
    // Only the first refusal of a kind is printed while its flag is clear; later ones stay silent.
    if (!fReported[kind]) {
        fReported[kind] = true;
        const std::string line = std::string("Layer script \"") + fScript.Text() + "\": " + what;
        KW_LuaConsolePrintAlert(line.c_str());
    }
    // Every refusal still costs kRefusalWork, so a loop retrying a refused call keeps spending the
    // instruction budget.
    ChargeWork(kRefusalWork);
}

bool ScriptLimits::MayAddLayers(int count)
{
    if (count <= kMaxAddedLayers - fUsed[kLayers]) {
        fUsed[kLayers] += count;
        fAdded = true;
        return true;
    }
    char what[160];
    std::snprintf(what, sizeof(what),
                  "Layer scripts may add at most %d layers to a document; no more are added.",
                  kMaxAddedLayers);
    Refuse(kLayers, what);
    return false;
}

bool ScriptLimits::MayKey(AnimChannel* channel, int frame, size_t valueBytes, size_t extraBytes)
{
    // Replacing a key at a frame that already has one adds no slot and is not charged.
    if (channel->HasKey(frame))
        return true;
    // Short-circuit: bytes are charged only when the channel itself still has room for one more
    // key.
    return ChannelHasRoom(channel->CountKeys(), 1, frame) &&
           ChargeKeys(1, kKeySlotBytes + valueBytes + extraBytes);
}

bool ScriptLimits::ChannelHasRoom(int keys, int64_t adding, int frame)
{
    if (adding <= kMaxChannelKeys - static_cast<int64_t>(keys))
        return true;
    char what[200];
    std::snprintf(what, sizeof(what), "a channel may hold at most %d keys; the keys at frame %d are refused.",
                  kMaxChannelKeys, frame);
    Refuse(kChannelKeys, what);
    return false;
}

bool ScriptLimits::ChargeKeys(int64_t keys, size_t keyBytes)
{
    // Nothing to charge when there are no keys or no bytes, and that counts as allowed.
    if (keys <= 0 || keyBytes == 0)
        return true;
    const int64_t room = kMaxAddedKeyBytes - fUsed[kKeys];
    // Dividing the room instead of multiplying keys by keyBytes keeps the test from overflowing.
    // With a room of 100 and 24 bytes a key, at most 4 keys pass (96 bytes).
    if (keyBytes <= static_cast<size_t>(room) && keys <= room / static_cast<int64_t>(keyBytes)) {
        fUsed[kKeys] += keys * static_cast<int64_t>(keyBytes);
        fAdded = true;
        return true;
    }
    char what[200];
    std::snprintf(what, sizeof(what),
                  "the layer scripts of a document may add at most %lld MiB of keys; no more keys are added.",
                  static_cast<long long>(kMaxAddedKeyBytes / (1024 * 1024)));
    Refuse(kKeys, what);
    return false;
}

bool ScriptLimits::MayAddPoints(int64_t count, const char* call)
{
    // This only checks: nothing is charged here. The caller reports the points it actually made
    // through ChargePoints afterwards.
    if (count <= kMaxAddedPoints - fUsed[kPoints]) {
        fAdded = true;
        return true;
    }
    char what[240];
    if (call != nullptr)
        std::snprintf(
            what, sizeof(what),
            "%s would add %lld points; the layer scripts of a document may add at most %lld points, "
            "and nothing is added.",
            call, static_cast<long long>(count), static_cast<long long>(kMaxAddedPoints));
    else
        std::snprintf(
            what, sizeof(what),
            "the layer scripts of a document may add at most %lld points; no more points are added.",
            static_cast<long long>(kMaxAddedPoints));
    Refuse(kPoints, what);
    return false;
}

void ScriptLimits::ChargePoints(int64_t count)
{
    // Counts of zero or less are ignored, so the charge never lowers what is used.
    if (count > 0)
        fUsed[kPoints] += count;
}

bool ScriptLimits::MayAddAction(TavuLayer* layer, int channels)
{
    char what[200];
    // The per-layer action cap counts the layer's existing poses and is not charged. Only the
    // channels are charged, against the document's budget.
    if (layer->CountPoses() >= kMaxLayerActions) {
        std::snprintf(what, sizeof(what), "a layer may have at most %d actions; no more are added.",
                      kMaxLayerActions);
        Refuse(kActions, what);
        return false;
    }
    if (channels > kMaxActionChannels - fUsed[kActions]) {
        std::snprintf(
            what, sizeof(what),
            "the layer scripts of a document may make at most %lld action channels; no more actions "
            "are added.",
            static_cast<long long>(kMaxActionChannels));
        Refuse(kActions, what);
        return false;
    }
    fUsed[kActions] += channels;
    fAdded = true;
    return true;
}

bool ScriptLimits::MayAddShapeEdges(int64_t edges)
{
    if (edges <= kMaxAddedShapeEdges - fUsed[kShapeEdges]) {
        // A negative edge count passes the test but charges nothing.
        fUsed[kShapeEdges] += std::max<int64_t>(0, edges);
        fAdded = true;
        return true;
    }
    char what[200];
    std::snprintf(what, sizeof(what),
                  "the layer scripts of a document may add shapes of at most %lld edges; no more shapes are "
                  "made.",
                  static_cast<long long>(kMaxAddedShapeEdges));
    Refuse(kShapeEdges, what);
    return false;
}

bool ScriptLimits::MayNestSwarms(long long steps, const char* call)
{
    // Only compares the step count with the particle layer's limit; nothing is charged against a
    // budget.
    if (steps <= ParticleLayer::kMaxStartSteps)
        return true;
    char what[400];
    std::snprintf(what, sizeof(what),
                  "%s would make nested particle layers cost more than %lld particle steps a frame (their "
                  "counts multiplied down the layers, times the longest lifetime), which no document may; "
                  "nothing is changed.",
                  call, static_cast<long long>(ParticleLayer::kMaxStartSteps));
    Refuse(kSwarms, what);
    return false;
}

bool ScriptLimits::MayInsertText(size_t bytes)
{
    // Only the byte length is checked here; the build's work is charged elsewhere.
    if (bytes <= static_cast<size_t>(kMaxInsertedTextBytes))
        return true;
    char what[200];
    std::snprintf(what, sizeof(what), "a text of %zu bytes is refused; InsertText builds at most %d.", bytes,
                  kMaxInsertedTextBytes);
    Refuse(kText, what);
    return false;
}

bool ScriptLimits::MayNest(TavuLayer* layer, TavuLayer* group)
{
    // The group's level, plus one for entering it, plus the height of the subtree moved. For
    // example, a group with two ancestors and a layer that is a group holding one child gives 2 +
    // 1 + 1 = 4.
    if (LayerLevel(group) + 1 + LayerHeight(layer) <= kMaxNesting)
        return true;
    char what[200];
    std::snprintf(what, sizeof(what), "groups nest at most %d levels deep; \"%s\" is not placed in \"%s\".",
                  kMaxNesting, layer->Name(), group->Name());
    Refuse(kNesting, what);
    return false;
}

bool ScriptLimits::ChargeWork(int64_t steps)
{
    // Counted, never raised here: the state kept is the script's main one,
    // and the refused call may come from one of its coroutines. Past the
    // budget the host stops the chunk, and whichever thread runs raises the
    // stop at its next instruction.
    KW_LuaHost* host = fState != nullptr ? KW_LuaHost::ArmedHost(fState) : nullptr;
    // Allowed when there is no Lua state, no armed host, or nothing to charge; otherwise the
    // host's answer decides.
    return host == nullptr || steps <= 0 || host->ChargeWork(fState, steps);
}

bool ScriptLimits::MayWork(int64_t steps, const char* call)
{
    if (ChargeWork(steps))
        return true;
    char what[200];
    std::snprintf(what, sizeof(what),
                  "%s would pass the instructions a layer-script call may run; nothing is done.", call);
    Refuse(kWork, what);
    return false;
}

bool ScriptLimits::MayAllocate(int64_t bytes, const char* call)
{
    KW_LuaHost* host = fState != nullptr ? KW_LuaHost::ArmedHost(fState) : nullptr;
    // The MiB in the message are rounded up, so a request of 1.5 MiB reads as 2.
    if (host == nullptr || bytes <= host->NativeRoom())
        return true;
    constexpr int64_t kMiB = 1024 * 1024;
    char what[300];
    std::snprintf(what, sizeof(what),
                  "%s would take %lld MiB; the layer scripts of a document may hold at most %lld MiB of "
                  "memory, and nothing is made.",
                  call, static_cast<long long>((bytes + kMiB - 1) / kMiB),
                  static_cast<long long>(host->NativeLimit() / kMiB));
    Refuse(kMemory, what);
    return false;
}

void ScriptLimits::RefuseFrameMove(int frame)
{
    char what[200];
    std::snprintf(what, sizeof(what),
                  "SetCurFrame(%d) does not move the document while its layers are evaluated; only the "
                  "script's frame changes.",
                  frame);
    Refuse(kFrame, what);
}

ScriptLimits* ScriptLimitsOf(lua_State* L)
{
    // Reads the registry entry and pops it, leaving the stack as it was. A missing or nil entry
    // yields null, meaning no limits are in force.
    lua_getfield(L, LUA_REGISTRYINDEX, kLimitsKey);
    auto* limits = static_cast<ScriptLimits*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return limits;
}

ScriptLimits* SetCurrentScriptLimits(lua_State* L, ScriptLimits* limits)
{
    // Answers the former limits so the caller can put them back when its call ends, which lets
    // calls nest.
    ScriptLimits* former = ScriptLimitsOf(L);
    if (limits != nullptr)
        lua_pushlightuserdata(L, limits);
    else
        lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kLimitsKey);
    return former;
}

bool ScriptChargeWork(lua_State* L, int64_t steps)
{
    // The stop is raised by the budget's hook at the script's next
    // instruction, once the binding has returned: a longjmp from here would
    // pass the C++ frames between the binding and this call.
    KW_LuaHost* host = KW_LuaHost::ArmedHost(L);
    return host == nullptr || steps <= 0 || host->ChargeWork(L, steps);
}

bool ScriptMayAllocate(lua_State* L, int64_t bytes, const char* call)
{
    // Without installed limits (tool and menu scripts), every allocation is allowed.
    ScriptLimits* limits = ScriptLimitsOf(L);
    return limits == nullptr || limits->MayAllocate(bytes, call);
}

int LayerLevel(const TavuLayer* layer)
{
    int level = 0;
    // The level is the number of enclosing groups, so a top-level layer is at 0.
    for (const GroupLayer* up = layer->Parent(); up != nullptr; up = up->Parent())
        level++;
    return level;
}

int64_t CountLayersIn(TavuLayer* layer, int64_t limit)
{
    std::vector<TavuLayer*> pending(1, layer);
    int64_t count = 0;
    // The walk stops once count passes limit, so the answer is exact up to limit and otherwise
    // limit + 1. For example, with a limit of 2 and five layers, it answers 3.
    while (!pending.empty() && count <= limit) {
        TavuLayer* l = pending.back();
        pending.pop_back();
        count++;
        if (!l->IsGroupType())
            continue;
        auto* group = static_cast<GroupLayer*>(l);
        for (int i = 0; i < group->CountLayers(); i++)
            pending.push_back(group->Layer(i));
    }
    return count;
}

int LayerHeight(TavuLayer* layer)
{
    // Depth-first with explicit levels: no recursion per level.
    std::vector<std::pair<TavuLayer*, int>> pending(1, {layer, 0});
    int height = 0;
    while (!pending.empty()) {
        const auto [l, level] = pending.back();
        pending.pop_back();
        // The height is the deepest level reached: a layer with no children is 0, and a group with
        // one child layer is 1.
        if (level > height)
            height = level;
        if (!l->IsGroupType())
            continue;
        auto* group = static_cast<GroupLayer*>(l);
        for (int i = 0; i < group->CountLayers(); i++)
            pending.emplace_back(group->Layer(i), level + 1);
    }
    return height;
}
