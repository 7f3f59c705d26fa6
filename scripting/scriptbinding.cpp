#include "scripting/scriptbinding.h"

#include "foundation/kw_numeric.h"

extern "C" {
#include <lauxlib.h>
}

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
    // The registry maps each type name to its class table and back.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (isClass) {
                for (const auto& e : kOperatorEvents) {
                    lua_pushstring(L, e.name);
                    lua_pushcfunction(L, e.event);
                    lua_rawset(L, -3);
                }
            }
        }
        lua_pop(L, 1);
    }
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
        tolua_isusertype(L, index, type, 0, err) && *static_cast<void**>(lua_touserdata(L, index)) != nullptr)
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
