#include "scripting/scriptbinding.h"

#include "foundation/kw_numeric.h"
#include "foundation/kw_partsgeneration.h"
#include "ui/kw_luahost.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstring>
#include <new>

namespace {

// Registry tables of the binding runtime.
const char kOwnedObjectsTable[] = "tolua_gc";
const char kIdentityTable[] = "tolua_ubox";

// Pushes the identity table of the value at index (its class family's, else
// the runtime's common one); nil when there is none.
void PushIdentityTable(lua_State* L, int index)
{
    if (lua_getmetatable(L, index)) {
        lua_pushstring(L, kIdentityTable);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_isnil(L, -1))
            return;
        lua_pop(L, 1);
    }
    lua_pushstring(L, kIdentityTable);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

const char kInvalidOperand[] = "Attempt to perform operation on an invalid operand";

// An operator event: the entry op of the left operand's class or of a class
// above it, called with both operands; none raises the invalid-operand error.
int CallOperator(lua_State* L, const char* op)
{
    if (lua_isuserdata(L, 1)) {
        lua_pushvalue(L, 1);
        while (lua_getmetatable(L, -1)) {
            lua_remove(L, -2);
            lua_pushstring(L, op);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            lua_pop(L, 1);
        }
    }
    lua_pushstring(L, kInvalidOperand);
    return lua_error(L);
}

int AddEvent(lua_State* L)
{
    return CallOperator(L, ".add");
}
int SubEvent(lua_State* L)
{
    return CallOperator(L, ".sub");
}
int MulEvent(lua_State* L)
{
    return CallOperator(L, ".mul");
}
int DivEvent(lua_State* L)
{
    return CallOperator(L, ".div");
}
int LessEvent(lua_State* L)
{
    return CallOperator(L, ".lt");
}
int LessEqualEvent(lua_State* L)
{
    return CallOperator(L, ".le");
}
// The interpreter calls == only for two distinct values whose classes share
// this event; each class gets an event of its own, so that is one class.
int EqualEvent(lua_State* L)
{
    return CallOperator(L, ".eq");
}

const struct {
    const char* name;
    lua_CFunction event;
} kOperatorEvents[] = {
    {"__add", AddEvent}, {"__sub", SubEvent},      {"__mul", MulEvent},  {"__div", DivEvent},
    {"__lt", LessEvent}, {"__le", LessEqualEvent}, {"__eq", EqualEvent},
};

// Registry entry of ours: the state and the lists of the layer scope.
const char kLayerScopeKey[] = "tavu.layerScope";
const char kClassIdentityKey[] = "tolua_ubox";

// Whether the key at index names a part of the runtime rather than a bound
// method or field.
bool IsInternalName(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    const char* name = lua_tostring(L, index);
    return name[0] == '.' || std::strncmp(name, "__", 2) == 0 || std::strncmp(name, "tolua_", 6) == 0 ||
           std::strcmp(name, "delete") == 0 || std::strcmp(name, "new") == 0 ||
           std::strcmp(name, "new_local") == 0;
}

// Calls the original event (upvalue 1) with the event's arguments.
int CallOriginalEvent(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int GuardedIndexEvent(lua_State* L)
{
    if (IsInternalName(L, 2) && KW_LuaHost::LayerScriptRunning(L))
        return luaL_error(L, "a layer script cannot use '%s' of a script object", lua_tostring(L, 2));
    return CallOriginalEvent(L);
}

int GuardedNewIndexEvent(lua_State* L)
{
    // A table here is a class table (or a package table under it).
    if ((lua_istable(L, 1) || IsInternalName(L, 2)) && KW_LuaHost::LayerScriptRunning(L)) {
        if (lua_istable(L, 1))
            return luaL_error(L, "a layer script cannot change the script classes");
        return luaL_error(L, "a layer script cannot set '%s' of a script object", lua_tostring(L, 2));
    }
    return CallOriginalEvent(L);
}

// Wraps the event of the class table at index in the guard, once.
void GuardEvent(lua_State* L, int classTable, const char* event, lua_CFunction guard)
{
    lua_pushstring(L, event);
    lua_rawget(L, classTable);
    if (!lua_isfunction(L, -1) || lua_tocfunction(L, -1) == guard) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, guard, 1);
    lua_pushstring(L, event);
    lua_insert(L, -2);
    lua_rawset(L, classTable);
}

// Calls fn(L, classTableIndex) for every class table of the runtime (the
// registry maps each type name to its class table and back).
template <class Fn> void ForEachRegisteredClass(lua_State* L, Fn fn)
{
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (isClass)
                fn(L, lua_gettop(L));
        }
        lua_pop(L, 1);
    }
}

// Pushes our registry table under key, made empty when missing.
void PushRegistryTable(lua_State* L, const char* key)
{
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}

// Pushes field name of the table at index, made an empty table when missing.
void PushSubTable(lua_State* L, int table, const char* name)
{
    lua_getfield(L, table, name);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, table, name);
}

bool IsScriptOwned(lua_State* L, void* object)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kOwnedObjectsTable);
    bool owned = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        owned = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return owned;
}

// Every reference in the identity table at index forgets its object; the
// table is emptied.
void ForgetReferencesIn(lua_State* L, int box)
{
    lua_pushnil(L);
    while (lua_next(L, box) != 0) {
        if (lua_isuserdata(L, -1) && !lua_islightuserdata(L, -1)) {
            void** slot = static_cast<void**>(lua_touserdata(L, -1));
            if (*slot != nullptr && !IsScriptOwned(L, *slot))
                *slot = nullptr;
        }
        lua_pop(L, 1);
        // Clearing the field being visited keeps the traversal valid.
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, box);
    }
}

} // namespace

void KW_ScriptError(lua_State* L, const char* msg, tolua_Error* err)
{
    if (msg == nullptr)
        msg = "";
    if (msg[0] == '#' && (msg[1] == 'f' || msg[1] == 'v') && err != nullptr) {
        const char* expected = err->type != nullptr ? err->type : "";
        const char* provided = tolua_typename(L, err->index);
        if (msg[1] == 'f') {
            lua_pushfstring(L,
                            err->array ? "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n"
                                       : "%s\n     argument #%d is '%s'; '%s' expected.\n",
                            msg + 2, err->index, provided, expected);
        } else {
            lua_pushfstring(L,
                            err->array ? "%s\n     value is array of '%s'; array of '%s' expected.\n"
                                       : "%s\n     value is '%s'; '%s' expected.\n",
                            msg + 2, provided, expected);
        }
    } else {
        lua_pushstring(L, msg);
    }
    lua_error(L);
}

void KW_ScriptInstallOperators(lua_State* L)
{
    ForEachRegisteredClass(L, [](lua_State* state, int classTable) {
        for (const auto& e : kOperatorEvents) {
            lua_pushstring(state, e.name);
            lua_pushcfunction(state, e.event);
            lua_rawset(state, classTable);
        }
    });
    KW_ScriptGuardClassInternals(L);
}

int KW_ScriptIntArg(lua_State* L, int index, lua_Number def)
{
    return KW_SaturateToInt(static_cast<double>(tolua_tonumber(L, index, def)));
}

unsigned char KW_ScriptByteArg(lua_State* L, int index, lua_Number def)
{
    const unsigned int bits = static_cast<unsigned int>(KW_ScriptIntArg(L, index, def));
    return static_cast<unsigned char>(bits & 0xFFu);
}

int KW_ScriptIsValue(lua_State* L, int index, const char* type, tolua_Error* err)
{
    // The class check comes first: only an object of a registered class is
    // known to hold an address.
    if (lua_isuserdata(L, index) && !lua_islightuserdata(L, index) &&
        tolua_isusertype(L, index, type, 0, err) && KW_ScriptToObject(L, index, nullptr) != nullptr)
        return 1;
    err->index = index;
    err->array = 0;
    err->type = type;
    return 0;
}

void KW_ScriptForgetObject(lua_State* L, int index)
{
    if (!lua_isuserdata(L, index) || lua_islightuserdata(L, index))
        return;
    const int value = index > 0 ? index : lua_gettop(L) + index + 1;
    void** slot = static_cast<void**>(lua_touserdata(L, value));
    void* object = *slot;
    if (object == nullptr)
        return;

    // Out of the script-owned objects: the collector must not run for it.
    KW_ScriptDisown(L, object);

    // Out of the identity table, when this value is the one it holds.
    PushIdentityTable(L, value);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        const bool same = lua_rawequal(L, -1, value) != 0;
        lua_pop(L, 1);
        if (same) {
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);

    *slot = nullptr;
}

void KW_ScriptForgetAddress(lua_State* L, void* object, const char* type)
{
    if (object == nullptr)
        return;
    lua_checkstack(L, 4);
    luaL_getmetatable(L, type != nullptr ? type : "");
    const int metatable = lua_gettop(L);
    lua_pushstring(L, kIdentityTable);
    if (lua_istable(L, metatable))
        lua_rawget(L, metatable);
    else
        lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, kIdentityTable);
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    bool forgotten = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        if (lua_isuserdata(L, -1) && !lua_islightuserdata(L, -1)) {
            KW_ScriptForgetObject(L, -1);
            forgotten = true;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, metatable - 1);
    // No value left (or the collector is destroying it): still no second
    // destruction.
    if (!forgotten)
        KW_ScriptDisown(L, object);
}

void KW_ScriptDisown(lua_State* L, void* object)
{
    if (object == nullptr)
        return;
    lua_checkstack(L, 3);
    lua_pushstring(L, kOwnedObjectsTable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void KW_ScriptGuardClassInternals(lua_State* L)
{
    lua_checkstack(L, 12);
    const int top = lua_gettop(L);
    // The scope's lists, rebuilt over every class registered so far: the
    // class tables, their own identity tables and the layer scope's ones
    // (one per family, kept in "boxes": own table -> layer table), and the
    // distinct layer tables ("families").
    PushRegistryTable(L, kLayerScopeKey);
    const int scope = lua_gettop(L);
    lua_getfield(L, scope, "depth");
    // Inside a layer scope the classes hold the scope's tables: no rebuild.
    const bool inScope = lua_tointeger(L, -1) > 0;
    lua_pop(L, 1);
    PushSubTable(L, scope, "boxes");
    const int boxes = lua_gettop(L);
    lua_newtable(L);
    const int classes = lua_gettop(L);
    lua_newtable(L);
    const int trusted = lua_gettop(L);
    lua_newtable(L);
    const int layer = lua_gettop(L);
    lua_newtable(L);
    const int families = lua_gettop(L);
    int count = 0;
    int familyCount = 0;
    ForEachRegisteredClass(L, [&](lua_State* state, int classTable) {
        GuardEvent(state, classTable, "__index", GuardedIndexEvent);
        GuardEvent(state, classTable, "__newindex", GuardedNewIndexEvent);
        if (inScope)
            return;
        lua_pushstring(state, kClassIdentityKey);
        lua_rawget(state, classTable);
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            return;
        }
        lua_pushvalue(state, -1);
        lua_rawget(state, boxes);
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            // Weak values, as the runtime's own tables have.
            lua_newtable(state);
            lua_newtable(state);
            lua_pushliteral(state, "v");
            lua_setfield(state, -2, "__mode");
            lua_setmetatable(state, -2);
            lua_pushvalue(state, -2);
            lua_pushvalue(state, -2);
            lua_rawset(state, boxes);
        }
        ++count;
        lua_pushvalue(state, classTable);
        lua_rawseti(state, classes, count);
        lua_rawseti(state, layer, count);   // the layer table
        lua_rawseti(state, trusted, count); // the class's own table
    });
    if (inScope) {
        lua_settop(L, top);
        return;
    }
    // Every layer table once.
    lua_pushnil(L);
    while (lua_next(L, boxes) != 0)
        lua_rawseti(L, families, ++familyCount);
    lua_setfield(L, scope, "families");
    lua_setfield(L, scope, "layer");
    lua_setfield(L, scope, "trusted");
    lua_setfield(L, scope, "classes");
    lua_settop(L, top);
}

namespace {

// Sets the identity table of every class to the entry of list ("layer" or
// "trusted") of the scope table at index.
void SetIdentityTables(lua_State* L, int scope, const char* list)
{
    lua_getfield(L, scope, "classes");
    const int classes = lua_gettop(L);
    lua_getfield(L, scope, list);
    const int tables = lua_gettop(L);
    if (lua_istable(L, classes) && lua_istable(L, tables)) {
        lua_pushstring(L, kClassIdentityKey);
        const int key = lua_gettop(L);
        const int n = static_cast<int>(lua_objlen(L, classes));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, classes, i);
            lua_pushvalue(L, key);
            lua_rawgeti(L, tables, i);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
    }
    lua_settop(L, classes - 1);
}

// The depth of nested layer scopes; the scope table is pushed.
int PushScope(lua_State* L)
{
    PushRegistryTable(L, kLayerScopeKey);
    lua_getfield(L, -1, "depth");
    const int depth = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return depth;
}

void SetDepth(lua_State* L, int scope, int depth)
{
    lua_pushinteger(L, depth);
    lua_setfield(L, scope, "depth");
}

// Forgets the references in every layer identity table.
void ForgetLayerReferences(lua_State* L, int scope)
{
    lua_getfield(L, scope, "families");
    const int families = lua_gettop(L);
    const int n = lua_istable(L, families) ? static_cast<int>(lua_objlen(L, families)) : 0;
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, families, i);
        if (lua_istable(L, -1))
            ForgetReferencesIn(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace

void KW_ScriptBeginLayerScope(lua_State* L)
{
    lua_checkstack(L, 10);
    const int top = lua_gettop(L);
    const int depth = PushScope(L);
    SetDepth(L, top + 1, depth + 1);
    if (depth == 0)
        SetIdentityTables(L, top + 1, "layer");
    lua_settop(L, top);
}

void KW_ScriptEndLayerScope(lua_State* L)
{
    lua_checkstack(L, 10);
    const int top = lua_gettop(L);
    const int depth = PushScope(L);
    SetDepth(L, top + 1, depth > 0 ? depth - 1 : 0);
    if (depth == 1) {
        ForgetLayerReferences(L, top + 1);
        SetIdentityTables(L, top + 1, "trusted");
    }
    lua_settop(L, top);
}

namespace {

// Registry keys of the part references: the stamps (a table from script
// value to stamp, weak keys) and the containers (class table -> the
// function that answers an object's parts generation).
const char kStampsKey = 0;
const char kPartsOwnersKey = 0;
const char kStampClass[] = "tavu.partsStamp";

using Stamp = KW_PartsGeneration::Stamp;

int CollectStamp(lua_State* L)
{
    static_cast<Stamp*>(lua_touserdata(L, 1))->~Stamp();
    return 0;
}

// Pushes the registry table under the address key, made (with the given
// mode of its metatable, or none) when missing.
void PushKeyedTable(lua_State* L, const void* key, const char* mode)
{
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (mode != nullptr) {
        lua_newtable(L);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Whether a layer script is being called (KW_ScriptBeginLayerScope).
bool InLayerScope(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kLayerScopeKey);
    bool in = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "depth");
        in = lua_tointeger(L, -1) > 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return in;
}

// The stamp the value at index hands on to what is read from it: its own,
// or a new one of its container's generation when it is a registered
// container. False when it hands on none.
bool SourceStamp(lua_State* L, int index, Stamp* out)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return false;
    bool found = false;
    PushKeyedTable(L, &kStampsKey, "k");
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        *out = *static_cast<const Stamp*>(lua_touserdata(L, -1));
        found = true;
    }
    lua_pop(L, 2);
    if (found || !lua_getmetatable(L, index))
        return found;
    PushKeyedTable(L, &kPartsOwnersKey, nullptr);
    lua_insert(L, -2);
    lua_rawget(L, -2);
    void* container = *static_cast<void**>(lua_touserdata(L, index));
    if (lua_type(L, -1) == LUA_TUSERDATA && container != nullptr) {
        const KW_ScriptPartsOf partsOf = *static_cast<const KW_ScriptPartsOf*>(lua_touserdata(L, -1));
        if (const KW_PartsGeneration* parts = partsOf(container)) {
            *out = parts->Current();
            found = true;
        }
    }
    lua_pop(L, 2);
    return found;
}

// Gives the value at index the stamp (nullptr: none).
void SetStamp(lua_State* L, int index, const Stamp* stamp)
{
    PushKeyedTable(L, &kStampsKey, "k");
    lua_pushvalue(L, index);
    if (stamp == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        const bool same =
            lua_type(L, -1) == LUA_TUSERDATA && *static_cast<const Stamp*>(lua_touserdata(L, -1)) == *stamp;
        lua_pop(L, 1);
        if (same) {
            lua_pop(L, 2);
            return;
        }
        new (lua_newuserdata(L, sizeof(Stamp))) Stamp(*stamp);
        if (luaL_newmetatable(L, kStampClass)) {
            lua_pushcfunction(L, CollectStamp);
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace

void KW_ScriptRegisterPartsOwner(lua_State* L, const char* type, KW_ScriptPartsOf partsOf)
{
    lua_checkstack(L, 4);
    PushKeyedTable(L, &kPartsOwnersKey, nullptr);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        *static_cast<KW_ScriptPartsOf*>(lua_newuserdata(L, sizeof(KW_ScriptPartsOf))) = partsOf;
        lua_rawset(L, -3);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void KW_ScriptPushReference(lua_State* L, void* object, const char* type)
{
    tolua_pushusertype(L, object, type);
    if (object == nullptr || !lua_checkstack(L, 6) || !InLayerScope(L))
        return;
    const int value = lua_gettop(L);
    Stamp stamp;
    const bool stamped = SourceStamp(L, 1, &stamp);
    SetStamp(L, value, stamped ? &stamp : nullptr);
}

void KW_ScriptPushCopy(lua_State* L, void* object, const char* type)
{
    tolua_pushusertype(L, object, type);
    if (object != nullptr && lua_checkstack(L, 4))
        SetStamp(L, lua_gettop(L), nullptr);
}

void* KW_ScriptToObject(lua_State* L, int index, void* def)
{
    if (lua_type(L, index) == LUA_TUSERDATA && lua_checkstack(L, 4)) {
        const int value = index > 0 ? index : lua_gettop(L) + index + 1;
        lua_pushlightuserdata(L, const_cast<char*>(&kStampsKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, value);
            lua_rawget(L, -2);
            const bool stale = lua_type(L, -1) == LUA_TUSERDATA &&
                               !static_cast<const Stamp*>(lua_touserdata(L, -1))->IsCurrent();
            lua_pop(L, 1);
            if (stale) {
                lua_pushvalue(L, value);
                lua_pushnil(L);
                lua_rawset(L, -3);
                KW_ScriptForgetObject(L, value);
            }
        }
        lua_pop(L, 1);
    }
    return tolua_tousertype(L, index, def);
}
