#include "scripting/limitedbindings_layers.h"

#include "lib_tavu/grouplayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptlimits.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Whether the change may leave the document's swarms costing steps particle
// steps a frame (ScriptLimits::MayNestSwarms); true outside a layer script.
bool MayNestSwarms(lua_State* L, long long steps, const char* call)
{
    ScriptLimits* limits = ScriptLimitsOf(L);
    return limits == nullptr || limits->MayNestSwarms(steps, call);
}

// The particle layer that holds layer, if one does.
ParticleLayer* ParticleParent(TavuLayer* layer)
{
    GroupLayer* parent = layer->Parent();
    return parent != nullptr && parent->LayerType() == LT_PARTICLE ? static_cast<ParticleLayer*>(parent)
                                                                   : nullptr;
}

// ---------------------------------------------------------------------------
// Copies

// What copying a layer costs, measured in a Lua loop of the sandbox's
// instructions (about 4 ns each) and in bytes, from copies made through the
// memory stream as DuplicateLayer makes them: a layer (some sixty channels
// and its settings written out, read back and made anew) about 100 us and
// 7 KiB, and 2.5 KiB of text; a point of a mesh with its channels about
// 8 us and 1.1 KiB, and 190 bytes of text; a key about 600 ns - 1 us and
// 30 - 50 bytes of text, more for more bytes (text keys: 3.4 ns a byte of
// their text). A particle step of the swarms' simulation about 30 ns.
const int64_t kCopyStepsPerLayer = 25000;
const int64_t kCopyStepsPerPoint = 2000;
const int64_t kCopyStepsPerKey = 150;
const int64_t kCopyStepsPerKeyByte = 2;
const int64_t kStepsPerParticleStep = 8;
const int64_t kCopyBytesPerLayer = 8192;
const int64_t kCopyBytesPerPoint = 1100;
const int64_t kCopyTextPerLayer = 2560;
const int64_t kCopyTextPerPoint = 192;
const int64_t kCopyTextPerKey = 32; // besides the key's own bytes
// The stream the copy goes through doubles as it fills.
const int64_t kStreamBytesPerText = 2;

// What a copy of a layer (with its descendants) holds and costs.
struct CopyMeasure {
    ScriptHoldings holds;      // layers, keys, key bytes (texts included), points
    int64_t poolBytes = 0;     // the particle pools
    int64_t particleSteps = 0; // the simulation of its swarms
    int64_t visits = 0;        // what the measure looked at
};

// The particle steps that bring a swarm from its start to the frame, as a
// copy or a re-evaluation does: the start (full speed: a lifetime, at most
// kMaxStartSteps) and the frames up to the current one.
int64_t SwarmSteps(const ParticleLayer* swarm, int frame)
{
    int count = 0;
    int preview = 0;
    swarm->GetNumParticles(&count, &preview);
    if (count <= 0)
        return 0;
    const int64_t start =
        std::min<int64_t>(std::max(swarm->Lifetime(), 1), ParticleLayer::kMaxStartSteps / count);
    return static_cast<int64_t>(count) * (start + std::max(frame, 0));
}

// The layer and its descendants; frame is the document's, which the copy
// is brought to.
CopyMeasure MeasureCopy(TavuLayer* layer, int frame)
{
    CopyMeasure m;
    m.holds = MeasureHoldings(layer);
    // The measure looks at each layer's channels (some sixty), each point's
    // three and each key of a text.
    m.visits = m.holds.layers * 64 + m.holds.points * 3 + m.holds.keys;
    std::vector<TavuLayer*> pending(1, layer);
    while (!pending.empty()) {
        TavuLayer* l = pending.back();
        pending.pop_back();
        if (l->LayerType() == LT_PARTICLE) {
            auto* swarm = static_cast<ParticleLayer*>(l);
            m.poolBytes += swarm->PoolBytes();
            // Read, then brought to frame 0 and to the document's frame.
            m.particleSteps += SwarmSteps(swarm, 0) + SwarmSteps(swarm, frame);
        }
        if (l->IsGroupType()) {
            auto* group = static_cast<GroupLayer*>(l);
            for (int i = 0; i < group->CountLayers(); i++)
                pending.push_back(group->Layer(i));
        }
    }
    return m;
}

int64_t CopySteps(const CopyMeasure& m)
{
    return m.holds.layers * kCopyStepsPerLayer + m.holds.points * kCopyStepsPerPoint +
           m.holds.keys * kCopyStepsPerKey + m.holds.keyBytes * kCopyStepsPerKeyByte +
           m.particleSteps * kStepsPerParticleStep;
}

// What the copy holds and, while it is read, the stream it is read from.
int64_t CopyBytes(const CopyMeasure& m)
{
    const ScriptHoldings& h = m.holds;
    const int64_t text =
        h.layers * kCopyTextPerLayer + h.points * kCopyTextPerPoint + h.keys * kCopyTextPerKey + h.keyBytes;
    return h.layers * kCopyBytesPerLayer + h.points * kCopyBytesPerPoint + h.keyBytes + m.poolBytes +
           text * kStreamBytesPerText;
}

} // namespace

void SetNumParticles(ParticleLayer* self, lua_State* L, int count, int preview)
{
    if (ScriptLimitsOf(L) != nullptr) {
        char call[48];
        std::snprintf(call, sizeof(call), "SetNumParticles(%d)", count);
        if (!MayNestSwarms(L, ParticleLayer::NestedStepsThrough(self, self->Parent(), count), call))
            return;
        const int64_t pool = self->NewPoolBytes(count);
        if (pool > 0 && !ScriptMayAllocate(L, pool, "SetNumParticles"))
            return;
    }
    self->SetNumParticles(count, preview);
}

void SetLifetime(ParticleLayer* self, lua_State* L, int frames)
{
    if (ScriptLimitsOf(L) != nullptr) {
        char call[48];
        std::snprintf(call, sizeof(call), "SetLifetime(%d)", frames);
        if (!MayNestSwarms(L, ParticleLayer::NestedStepsThrough(self, self->Parent(), std::nullopt, frames),
                           call))
            return;
    }
    self->SetLifetime(frames);
}

TavuLayer* CreateNewLayer(ScriptInterface* self, lua_State* L, int type)
{
    // The new layer goes beside the current one.
    if (type == LT_PARTICLE && ScriptLimitsOf(L) != nullptr && self->fDoc != nullptr) {
        TavuLayer* current = self->fDoc->CurrentLayer();
        GroupLayer* parent = current != nullptr ? current->Parent() : nullptr;
        if (!MayNestSwarms(L, ParticleLayer::NestedStepsThrough(nullptr, parent), "CreateNewLayer"))
            return nullptr;
    }
    return self->CreateNewLayer(type);
}

void PlaceLayerInGroup(ScriptInterface* self, lua_State* L, TavuLayer* layer, TavuLayer* group, bool atTop)
{
    // (A layer is never placed in itself or its own descendant.)
    if (ScriptLimitsOf(L) != nullptr && layer != nullptr && group != nullptr && group->IsGroupType() &&
        group != layer && !layer->ContainsLayer(group) &&
        !MayNestSwarms(L, ParticleLayer::NestedStepsThrough(layer, static_cast<GroupLayer*>(group)),
                       "PlaceLayerInGroup"))
        return;
    self->PlaceLayerInGroup(layer, group, atTop);
}

void PlaceLayerBehindAnother(ScriptInterface* self, lua_State* L, TavuLayer* layer, TavuLayer* other)
{
    if (ScriptLimitsOf(L) != nullptr && layer != nullptr && other != nullptr && other->Parent() != nullptr) {
        bool inside = false; // other is layer itself or lies inside it
        for (TavuLayer* walk = other; walk != nullptr && !inside; walk = walk->Parent())
            inside = walk == layer;
        if (!inside && !MayNestSwarms(L, ParticleLayer::NestedStepsThrough(layer, other->Parent()),
                                      "PlaceLayerBehindAnother"))
            return;
    }
    self->PlaceLayerBehindAnother(layer, other);
}

TavuLayer* DuplicateLayer(ScriptInterface* self, lua_State* L, TavuLayer* layer)
{
    ScriptLimits* limits = ScriptLimitsOf(L);
    if (limits == nullptr || layer == nullptr || self->fDoc == nullptr)
        return self->DuplicateLayer(layer);
    // A copy of more layers than the scripts may still add is refused by
    // the copy itself, before anything is measured.
    const int64_t room = ScriptLimits::kMaxAddedLayers - limits->Used(ScriptLimits::kLayers);
    if (CountLayersIn(layer, room) > room)
        return self->DuplicateLayer(layer);

    const int frame = self->fDoc->CurrentFrame();
    CopyMeasure m = MeasureCopy(layer, frame);
    // A copy beside a swarm has the swarm evaluated again.
    if (const ParticleLayer* swarm = ParticleParent(layer))
        m.particleSteps += SwarmSteps(swarm, 0) + SwarmSteps(swarm, frame);
    // The measure, then the copy: all charged before anything is copied.
    // Keys are counted as they are charged: a later refusal has them given
    // back when the call ends.
    if (!ScriptChargeWork(L, m.visits) || !limits->MayAddPoints(m.holds.points, "DuplicateLayer") ||
        !ScriptMayAllocate(L, CopyBytes(m), "DuplicateLayer") ||
        !limits->ChargeKeys(1, static_cast<size_t>(m.holds.keyBytes)) ||
        !limits->MayWork(CopySteps(m), "DuplicateLayer"))
        return nullptr;
    TavuLayer* copy = self->DuplicateLayer(layer);
    if (copy != nullptr)
        limits->ChargePoints(m.holds.points);
    return copy;
}
