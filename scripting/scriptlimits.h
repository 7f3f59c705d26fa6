// ScriptLimits: how much the layer scripts of one document may make
// natively - keys, points, actions, text, nesting, layers - and the
// native work their calls are charged for.
//
// A layer script's Lua instructions and memory are budgeted by the sandbox
// (ui/kw_luasandbox.h); what a binding makes in the document is not Lua
// memory, so the bindings that make things ask these limits first. A
// request past a limit is refused before anything is made: the binding
// makes nothing (and answers as when there is nothing to make), and the
// first refusal of each kind prints one line on the Lua console naming the
// script and what was refused; the script and the render go on. The limits
// are far beyond what an ordinary document's scripts make and the reader's
// own limits where there are some (nesting of groups).
//
// What the scripts added is counted as it stands: what the document holds
// beyond what it held when its scripts first ran. It is measured after
// each layer-script call that added something (EndCall), so that what a
// clear, a delete or a replace removed is given back; within a call each
// addition is counted as it is made. A script that rebuilds its shape, keys
// or text on every frame so runs for ever.
//
// Tool, menu and utility scripts (the user's own) have no limits: outside
// a layer-script call ScriptLimitsOf answers null and the bindings do as
// before.
//
// One object per document, owned by the layer-script service (scripthost)
// for the document's life; the service names it to the bindings for the
// length of each layer-script call (SetCurrentScriptLimits). Main thread /
// the thread evaluating the document, under the host's Lua lock.
#ifndef TAVU_SCRIPTING_SCRIPTLIMITS_H
#define TAVU_SCRIPTING_SCRIPTLIMITS_H

#include "foundation/kw_string.h"

#include <cstddef>
#include <cstdint>

struct lua_State;
class AnimChannel;
class TavuDoc;
class TavuLayer;

// What a document holds of the things layer scripts may add: layers, bytes
// of keys (actions' keys and texts included), points of meshes and action
// channels.
struct ScriptHoldings {
    int64_t layers = 0;
    int64_t keys = 0;
    int64_t keyBytes = 0;
    int64_t points = 0;
    int64_t actionChannels = 0;
    int64_t shapeEdges = 0; // over all shapes: what a frame's fills and outlines walk
};
ScriptHoldings MeasureHoldings(TavuDoc* doc);
// The same for a layer and its descendants.
ScriptHoldings MeasureHoldings(TavuLayer* layer);
// The bytes a key of the channel's kind holds for its value (a text key
// also holds its text).
size_t ScriptKeyValueBytes(const AnimChannel* channel);

class ScriptLimits {
public:
    // Layers the scripts of a document may add (CreateNewLayer,
    // DuplicateLayer with every layer it copies, ImportEPS), as they stand.
    static constexpr int kMaxAddedLayers = 1000;
    // Keys one channel may hold after a script added one.
    static constexpr int kMaxChannelKeys = 1000000;
    // Bytes of keys (frame, interpolation, value, text) the scripts of a
    // document may add over all channels, as they stand.
    static constexpr int64_t kMaxAddedKeyBytes = 64LL * 1024 * 1024;
    // Points the scripts of a document may add over all meshes (the points
    // of inserted text included), as they stand.
    static constexpr int64_t kMaxAddedPoints = 100000;
    // Actions one layer may list after a script added one, and action
    // channels (one per channel of the layer and its descendants for each
    // new action) the scripts of a document may make.
    static constexpr int kMaxLayerActions = 1000;
    static constexpr int64_t kMaxActionChannels = 1000000;
    // Edges of shapes the scripts of a document may add over all meshes, as
    // they stand: a frame draws each shape's edges, so shapes made again and
    // again over the same points cost every frame more.
    static constexpr int64_t kMaxAddedShapeEdges = 200000;
    // Bytes of text one InsertText may build.
    static constexpr int kMaxInsertedTextBytes = 1024;
    // Levels of groups below the top level, as the document reader takes
    // them (a layer inside 256 groups).
    static constexpr int kMaxNesting = 256;

    enum Kind {
        kLayers,
        kChannelKeys,
        kKeys,
        kPoints,
        kActions,
        kText,
        kNesting,
        kFrame,
        kWork,
        kMemory,
        kShapeEdges,
        kSwarms,
        kKindCount
    };

    ScriptLimits() = default;
    ScriptLimits(const ScriptLimits&) = delete;
    ScriptLimits& operator=(const ScriptLimits&) = delete;

    // What a refused request costs the script's instruction budget: a
    // script that goes on asking after a refusal (an endless loop) is
    // stopped after a thousand more, not after millions of calls that do
    // nothing.
    static constexpr int64_t kRefusalWork = 20000;

    // The script whose calls are charged now (its path names it in the
    // console lines) and the state it runs in (null: refusals charge
    // nothing).
    void SetScript(const char* path, lua_State* state)
    {
        fScript.Set(path != nullptr ? path : "");
        fState = state;
    }

    // Whether count more layers may be added; counts them when they may.
    bool MayAddLayers(int count);
    // Whether a key at the frame may be added to the channel (no new key
    // there, or room for one); counts its bytes (extraBytes: text it
    // copies) when it is new.
    bool MayKey(AnimChannel* channel, int frame, size_t valueBytes, size_t extraBytes);
    // Whether a channel holding keys may get adding more at the frame.
    bool ChannelHasRoom(int keys, int64_t adding, int frame);
    // Charges keys of keyBytes each that a call is about to add: false
    // (and nothing counted) when the document's key bytes have no room.
    bool ChargeKeys(int64_t keys, size_t keyBytes);
    // What a key slot holds besides its value: the frame and the
    // interpolation.
    static constexpr size_t kKeySlotBytes = sizeof(int) + 3 * sizeof(float);
    // Whether count more points may be added (ChargePoints counts what the
    // call then added); what names the call in the refusal's line.
    bool MayAddPoints(int64_t count, const char* what = nullptr);
    void ChargePoints(int64_t count);
    // Whether the layer may get the new action (it lists fewer than the
    // limit, and its channels fit in the document's action channels);
    // counts the channels when it may.
    bool MayAddAction(TavuLayer* layer, int channels);
    // Whether a shape of edges more edges may be made (CreateShape); counts
    // them when it may.
    bool MayAddShapeEdges(int64_t edges);
    // Whether a change (named by call) may leave particle layers nested so
    // that a frame costs steps particle steps: at most what the document
    // reader reads (ParticleLayer::kMaxStartSteps).
    bool MayNestSwarms(long long steps, const char* call);
    // Whether a text of that many bytes may be built (InsertText).
    bool MayInsertText(size_t bytes);
    // Whether layer (with what it holds) may go into group: its deepest
    // layer would sit at most kMaxNesting levels down.
    bool MayNest(TavuLayer* layer, TavuLayer* group);
    // Counts native work against the script's instruction budget: false
    // when that spends it (the caller then does not do the work; the script
    // stops at its next instruction, on whichever of its threads runs).
    // True without a state.
    bool ChargeWork(int64_t steps);
    // Whether the budget has room for the steps of work the call (named in
    // the refusal's line) would do; charges them when it has.
    bool MayWork(int64_t steps, const char* call);
    // Whether something of about bytes of native memory may be made: a
    // binding told a count, a size or a file decides before it allocates,
    // against the room that the native memory of the document's scripts
    // has left (KW_LuaSandbox::kDefaultNativeBudget); call names the binding
    // in the refusal's line. True without a state.
    bool MayAllocate(int64_t bytes, const char* call);
    // A layer script moving its document to another frame: always refused
    // (the document is being evaluated at its frame).
    void RefuseFrameMove(int frame);

    int64_t Used(Kind kind) const { return fUsed[kind]; }

    // Around each layer-script call of the document: the first measures
    // what the document holds of its own; after a call that added
    // something, what stands beyond that is the scripts'.
    void BeginCall(TavuDoc* doc);
    void EndCall(TavuDoc* doc);

private:
    // One line on the console for the first refusal of the kind; every
    // refusal is charged (kRefusalWork), which may stop the script there.
    void Refuse(Kind kind, const char* what);

    // The counters of what stands, by kind, and the document's holdings of
    // that kind.
    static int64_t& Held(ScriptHoldings& holdings, Kind kind);
    static constexpr Kind kStanding[] = {kLayers, kKeys, kPoints, kActions, kShapeEdges};

    KW_String fScript;
    lua_State* fState = nullptr;
    int64_t fUsed[kKindCount] = {};
    // What the document held of its own when its scripts first ran.
    int64_t fOwn[kKindCount] = {};
    bool fMeasured = false;
    bool fAdded = false; // the running call added something
    bool fReported[kKindCount] = {};
};

// The limits of the layer-script call running in the state (null outside
// one: tool and menu scripts).
ScriptLimits* ScriptLimitsOf(lua_State* L);
// Names the limits for the calls that follow (null: none); answers the
// former ones, which the caller puts back after its call.
ScriptLimits* SetCurrentScriptLimits(lua_State* L, ScriptLimits* limits);

// Charges native work that a layer script asks for against its instruction
// budget before it is done: false when the budget is spent, and the caller
// then leaves the work undone and returns to Lua, where the script stops at
// its next instruction. Never raises (no error passes a C++ frame). True
// outside a layer script.
bool ScriptChargeWork(lua_State* L, int64_t steps);

// ScriptLimits::MayAllocate of the running layer-script call (true outside
// one).
bool ScriptMayAllocate(lua_State* L, int64_t bytes, const char* call);

// Levels of groups above the layer (0 at the top level) and below it (0
// for a layer that holds none).
int LayerLevel(const TavuLayer* layer);
// The layer and its descendants, counted up to limit + 1 at most.
int64_t CountLayersIn(TavuLayer* layer, int64_t limit);
int LayerHeight(TavuLayer* layer);

#endif
