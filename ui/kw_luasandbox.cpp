#include "ui/kw_luasandbox.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <fstream>
#include <iterator>
#include <string>

namespace {

// First byte of a precompiled chunk: such chunks can crash the interpreter.
const char kBinaryChunkMark = '\033';

const char* const kBaseFunctions[] = {
    "assert", "error",    "ipairs",       "next",     "pairs",  "pcall",  "print",
    "select", "tonumber", "tostring",     "type",     "unpack", "xpcall", "rawequal",
    "rawget", "rawset",   "setmetatable", "_VERSION", "_ALERT",
};
const char* const kLibraries[] = {"string", "table", "math", "coroutine"};

// Loads text as a chunk whose environment is the table at upvalue 1 (or the
// given index); pushes the function, or nil and a message.
int LoadText(lua_State* L, const char* text, size_t length, const char* chunkName, int envIndex)
{
    if (length > 0 && text[0] == kBinaryChunkMark) {
        lua_pushnil(L);
        lua_pushstring(L, "precompiled chunks cannot be loaded by a layer script");
        return 2;
    }
    if (luaL_loadbuffer(L, text, length, chunkName) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushvalue(L, envIndex);
    lua_setfenv(L, -2);
    return 1;
}

bool ReadText(const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A first line starting with '#' is skipped, as the stand-alone interpreter does.
    if (!text->empty() && (*text)[0] == '#') {
        const size_t end = text->find('\n');
        text->replace(0, end == std::string::npos ? text->size() : end, "--");
    }
    return true;
}

int LoadFileIn(lua_State* L, const char* path, int envIndex)
{
    std::string text;
    if (!ReadText(path, &text)) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot open %s", path);
        return 2;
    }
    std::string chunkName = std::string("@") + path;
    return LoadText(L, text.data(), text.size(), chunkName.c_str(), envIndex);
}

int SandboxLoadString(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    return LoadText(L, text, length, name, lua_upvalueindex(1));
}

int SandboxLoadFile(lua_State* L)
{
    return LoadFileIn(L, luaL_checkstring(L, 1), lua_upvalueindex(1));
}

int SandboxDoFile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (LoadFileIn(L, path, lua_upvalueindex(1)) != 1)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// getmetatable for tables only: the shared metatable of strings would hand
// out the string library that the full environment uses.
int SandboxGetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (lua_type(L, 1) != LUA_TTABLE || !lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_getfield(L, -1, "__metatable");
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    return 1;
}

// Patterns longer than this are refused while a layer script runs: the
// matcher recurses once per pattern item on the C stack.
const size_t kMaxLayerPatternLength = 512;
const char* const kPatternFunctions[] = {"find", "match", "gmatch", "gsub"};

bool LayerScriptRunning(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return ud != nullptr && static_cast<KW_LuaHost*>(ud)->BudgetArmed();
}

// string.find, match, gmatch and gsub (the shared ones too, reached through
// the strings' metatable): the original, at upvalue 1, after the check.
int GuardedPatternFunction(lua_State* L)
{
    size_t length = 0;
    if (lua_type(L, 2) == LUA_TSTRING && (lua_tolstring(L, 2, &length), length > kMaxLayerPatternLength) &&
        LayerScriptRunning(L))
        return luaL_error(L, "pattern too long for a layer script (more than %d characters)",
                          static_cast<int>(kMaxLayerPatternLength));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// string.rep: an empty string or a count below 1 gives "" at once (the
// original would loop count times without running a Lua instruction).
int GuardedRep(lua_State* L)
{
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    if (length == 0 || count < 1) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Wraps the functions of the shared string library once per state (the
// wrappers answer as the originals do for tool scripts).
void GuardStringLibrary(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "tavu.stringGuarded");
    const bool done = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (done)
        return;
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    if (lua_istable(L, -1)) {
        for (const char* name : kPatternFunctions) {
            lua_getfield(L, -1, name);
            lua_pushcclosure(L, GuardedPatternFunction, 1);
            lua_setfield(L, -2, name);
        }
        lua_getfield(L, -1, "rep");
        lua_pushcclosure(L, GuardedRep, 1);
        lua_setfield(L, -2, "rep");
    }
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "tavu.stringGuarded");
}

// Copies the fields of the global table name into a new table at the top.
void PushLibraryCopy(lua_State* L, const char* name)
{
    lua_newtable(L);
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_settable(L, -5);
        }
    }
    lua_pop(L, 1);
}

} // namespace

KW_LuaSandbox::KW_LuaSandbox(KW_LuaHost& host, size_t memoryBudget, int64_t instructionBudget)
    : fHost(host),
      fMemoryBudget(memoryBudget),
      fInstructionBudget(instructionBudget)
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    lua_State* L = fHost.State();
    const int top = lua_gettop(L);
    GuardStringLibrary(L);
    lua_newtable(L);
    const int env = lua_gettop(L);
    for (const char* name : kBaseFunctions) {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        lua_setfield(L, env, name);
    }
    for (const char* name : kLibraries) {
        PushLibraryCopy(L, name);
        lua_setfield(L, env, name);
    }
    lua_pushcfunction(L, SandboxGetMetatable);
    lua_setfield(L, env, "getmetatable");
    const struct {
        const char* name;
        lua_CFunction function;
    } loaders[] = {
        {"loadstring", SandboxLoadString}, {"loadfile", SandboxLoadFile}, {"dofile", SandboxDoFile}};
    for (const auto& loader : loaders) {
        lua_pushvalue(L, env);
        lua_pushcclosure(L, loader.function, 1);
        lua_setfield(L, env, loader.name);
    }
    lua_pushvalue(L, env);
    lua_setfield(L, env, "_G");
    lua_pushvalue(L, env);
    fEnvRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
}

KW_LuaSandbox::~KW_LuaSandbox()
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    luaL_unref(fHost.State(), LUA_REGISTRYINDEX, fEnvRef);
}

void KW_LuaSandbox::PushEnvironment()
{
    lua_rawgeti(fHost.State(), LUA_REGISTRYINDEX, fEnvRef);
}

// Runs the loaded chunk on top of the stack (or reports the load error
// there) under the budget, then sets the stack back to top.
int KW_LuaSandbox::RunLoaded(int top)
{
    lua_State* L = fHost.State();
    int result = 0;
    if (lua_isnil(L, -2) && lua_gettop(L) == top + 2) {
        KW_LuaConsolePrintAlert(lua_tostring(L, -1));
        result = -5;
    } else {
        const bool arm = !fHost.fBudgetArmed;
        if (arm)
            fHost.ArmBudget(fMemoryBudget, fInstructionBudget);
        const int status = fHost.ProtectedCall(0, 0, 0);
        if (status != 0) {
            // A memory error has been reported by ProtectedCall.
            if (status != LUA_ERRMEM && lua_isstring(L, -1))
                KW_LuaConsolePrintAlert(lua_tostring(L, -1));
            result = -5;
        }
        if (arm)
            fHost.DisarmBudget();
    }
    lua_settop(L, top);
    return result;
}

int KW_LuaSandbox::RunFile(const char* path)
{
    if (path == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    lua_State* L = fHost.State();
    const int top = lua_gettop(L);
    PushEnvironment();
    LoadFileIn(L, path, top + 1);
    lua_remove(L, top + 1);
    return RunLoaded(top);
}

int KW_LuaSandbox::RunString(const char* chunk, const char* chunkName)
{
    if (chunk == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    lua_State* L = fHost.State();
    const int top = lua_gettop(L);
    PushEnvironment();
    LoadText(L, chunk, std::char_traits<char>::length(chunk), chunkName != nullptr ? chunkName : "=chunk",
             top + 1);
    lua_remove(L, top + 1);
    return RunLoaded(top);
}

int KW_LuaSandbox::CopyGlobal(const char* name, const char* newName)
{
    if (name == nullptr || newName == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    lua_State* L = fHost.State();
    const int top = lua_gettop(L);
    PushEnvironment();
    // Raw access: a metatable the script set on its environment never runs here.
    lua_pushstring(L, name);
    lua_rawget(L, top + 1);
    int result = 0;
    if (lua_isnil(L, -1)) {
        result = -4;
    } else {
        lua_pushstring(L, newName);
        lua_insert(L, -2);
        lua_rawset(L, top + 1);
    }
    lua_settop(L, top);
    return result;
}

int KW_LuaSandbox::BeginGlobalCall(const char* function)
{
    fHost.BeginCall();
    lua_State* L = fHost.State();
    PushEnvironment();
    lua_pushstring(L, function != nullptr ? function : "");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        fHost.EndCall();
        return -3;
    }
    return 0;
}

void KW_LuaSandbox::PushObject(void* object, const char* typeName)
{
    fHost.PushObject(object, typeName);
}

void KW_LuaSandbox::Call()
{
    const bool arm = !fHost.fBudgetArmed;
    if (arm)
        fHost.ArmBudget(fMemoryBudget, fInstructionBudget);
    fHost.ProtectedCall(fHost.fArgCount, 0, fHost.fErrorHandlerIndex);
    if (arm)
        fHost.DisarmBudget();
    fHost.EndCall();
}

void KW_LuaSandbox::CollectGarbage()
{
    fHost.CollectGarbage();
}
