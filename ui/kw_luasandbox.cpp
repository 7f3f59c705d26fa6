#include "ui/kw_luasandbox.h"

#include "foundation/kw_namedfile.h"
#include "ui/kw_luapattern.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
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

// After a load that answered loaded (0 when the function is on the stack,
// else with its message there): pushes the function in the environment at
// envIndex, or nil and the message; for a precompiled chunk (nothing
// loaded), nil and why it is refused.
int LoadResult(lua_State* L, int loaded, bool binary, int envIndex)
{
    if (binary) {
        lua_pushnil(L);
        lua_pushstring(L, "precompiled chunks cannot be loaded by a layer script");
        return 2;
    }
    if (loaded != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushvalue(L, envIndex);
    lua_setfenv(L, -2);
    return 1;
}

// Loads text as a chunk whose environment is the table at upvalue 1 (or the
// given index); pushes the function, or nil and a message.
int LoadText(lua_State* L, const char* text, size_t length, const char* chunkName, int envIndex)
{
    const bool binary = length > 0 && text[0] == kBinaryChunkMark;
    const int loaded = binary ? 0 : luaL_loadbuffer(L, text, length, chunkName);
    return LoadResult(L, loaded, binary, envIndex);
}

// Layer scripts, and the Lua files they load, are read up to this size.
const int64_t kMaxScriptFileBytes = 4 * 1024 * 1024;

// Reads a script file (an ordinary file of at most kMaxScriptFileBytes) as a
// chunk in the environment at envIndex; pushes the function, or nil and a
// message that names the file as shownName and says why it was refused.
// (Lua errors unwind with longjmp: no C++ object lives across a call that can
// raise one.)
int LoadFileIn(lua_State* L, const char* path, const char* shownName, int envIndex)
{
    KW_NamedFileStatus status = KW_NamedFileStatus::kMissing;
    bool binary = false;
    int loaded = 0;
    {
        std::string text;
        status = KW_ReadNamedFile(path, kMaxScriptFileBytes, &text);
        binary = !text.empty() && text[0] == kBinaryChunkMark;
        if (status == KW_NamedFileStatus::kOpened && !binary) {
            // A first line starting with '#' is skipped, as the stand-alone
            // interpreter does.
            if (!text.empty() && text[0] == '#') {
                const size_t end = text.find('\n');
                text.replace(0, end == std::string::npos ? text.size() : end, "--");
            }
            const std::string chunkName = std::string("@") + path;
            loaded = luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()); // protected
        }
    }
    if (status != KW_NamedFileStatus::kOpened) {
        lua_pushnil(L);
        lua_pushfstring(L, "Layer script \"%s\" not read: %s.", shownName, KW_NamedFileReason(status));
        return 2;
    }
    return LoadResult(L, loaded, binary, envIndex);
}

// Pushes the path of a file that loadfile or dofile of a layer script may
// read: a Lua file ("name.lua", no folder) beside the file whose code makes
// the call. For anything else pushes nil and the reason, and answers false.
bool PushBesidePath(lua_State* L, const char* name)
{
    const size_t length = std::strlen(name);
    const bool plainName = length > 4 && std::strchr(name, '/') == nullptr && name[0] != '.' &&
                           std::strcmp(name + length - 4, ".lua") == 0;
    lua_Debug ar;
    const bool fromFile =
        lua_getstack(L, 1, &ar) && lua_getinfo(L, "S", &ar) && ar.source != nullptr && ar.source[0] == '@';
    if (!plainName || !fromFile) {
        lua_pushnil(L);
        lua_pushfstring(L, "\"%s\" not read: a layer script loads only Lua files beside it.", name);
        return false;
    }
    const char* file = ar.source + 1;
    const char* slash = std::strrchr(file, '/');
    lua_pushlstring(L, file, slash != nullptr ? static_cast<size_t>(slash - file + 1) : 0);
    lua_pushstring(L, name);
    lua_concat(L, 2);
    return true;
}

// loadfile and dofile: the name at index 1; pushes as LoadFileIn does.
int LoadBesideFile(lua_State* L)
{
    const char* name = lua_tostring(L, 1);
    if (!PushBesidePath(L, name))
        return 2;
    const int path = lua_gettop(L);
    const int results = LoadFileIn(L, lua_tostring(L, path), name, lua_upvalueindex(1));
    lua_remove(L, path);
    return results;
}

int SandboxLoadString(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    // A chunk name starting with '@' would pass the text off as a file of
    // some folder, whose neighbours it could then load.
    if (name[0] == '@') {
        lua_pushfstring(L, "=%s", name + 1);
        name = lua_tostring(L, -1);
    }
    return LoadText(L, text, length, name, lua_upvalueindex(1));
}

int SandboxLoadFile(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    return LoadBesideFile(L);
}

int SandboxDoFile(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (LoadBesideFile(L) != 1)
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
const struct {
    const char* name;
    lua_CFunction bounded;
} kPatternFunctions[] = {
    {"find", kw_luapattern::Find},
    {"match", kw_luapattern::Match},
    {"gmatch", kw_luapattern::GMatch},
    {"gsub", kw_luapattern::GSub},
};

bool LayerScriptRunning(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return ud != nullptr && static_cast<KW_LuaHost*>(ud)->BudgetArmed();
}

// string.find, match, gmatch and gsub (the shared ones too, reached through
// the strings' metatable): for a layer script, after the check, the version
// whose work counts against the script's budget (its index in
// kPatternFunctions at upvalue 2); otherwise the original (upvalue 1).
int GuardedPatternFunction(lua_State* L)
{
    if (LayerScriptRunning(L)) {
        size_t length = 0;
        if (lua_type(L, 2) == LUA_TSTRING && (lua_tolstring(L, 2, &length), length > kMaxLayerPatternLength))
            return luaL_error(L, "pattern too long for a layer script (more than %d characters)",
                              static_cast<int>(kMaxLayerPatternLength));
        return kPatternFunctions[lua_tointeger(L, lua_upvalueindex(2))].bounded(L);
    }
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
        for (size_t i = 0; i < sizeof(kPatternFunctions) / sizeof(kPatternFunctions[0]); i++) {
            lua_getfield(L, -1, kPatternFunctions[i].name);
            lua_pushinteger(L, static_cast<lua_Integer>(i));
            lua_pushcclosure(L, GuardedPatternFunction, 2);
            lua_setfield(L, -2, kPatternFunctions[i].name);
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

// Pushes a new environment table: the base functions, copies of the
// libraries, and loaders whose chunks get this same table.
void PushNewEnvironment(lua_State* L)
{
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
}

} // namespace

KW_LuaSandbox::KW_LuaSandbox(KW_LuaHost& host, size_t memoryBudget, int64_t instructionBudget)
    : fHost(host),
      fMemoryBudget(memoryBudget),
      fInstructionBudget(instructionBudget)
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    GuardStringLibrary(fHost.State());
}

KW_LuaSandbox::~KW_LuaSandbox()
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    for (const auto& entry : fDocuments)
        luaL_unref(fHost.State(), LUA_REGISTRYINDEX, entry.second.envRef);
}

KW_LuaSandbox::DocumentScripts& KW_LuaSandbox::ScriptsOf(const void* document)
{
    auto found = fDocuments.find(document);
    if (found != fDocuments.end())
        return found->second;
    lua_State* L = fHost.State();
    DocumentScripts scripts;
    PushNewEnvironment(L);
    scripts.envRef = luaL_ref(L, LUA_REGISTRYINDEX);
    scripts.account = fHost.NewMemoryAccount();
    return fDocuments.emplace(document, scripts).first->second;
}

void KW_LuaSandbox::ForgetDocument(const void* document)
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    auto found = fDocuments.find(document);
    if (found == fDocuments.end())
        return;
    luaL_unref(fHost.State(), LUA_REGISTRYINDEX, found->second.envRef);
    fDocuments.erase(found);
}

bool KW_LuaSandbox::Stopped(const void* document) const
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    auto found = fDocuments.find(document);
    return found != fDocuments.end() && found->second.stopped;
}

size_t KW_LuaSandbox::MemoryKept(const void* document) const
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    auto found = fDocuments.find(document);
    return found != fDocuments.end() ? fHost.AccountBytes(found->second.account) : 0;
}

void KW_LuaSandbox::PushEnvironment()
{
    PushEnvironment(nullptr);
}

void KW_LuaSandbox::PushEnvironment(const void* document)
{
    lua_rawgeti(fHost.State(), LUA_REGISTRYINDEX, ScriptsOf(document).envRef);
}

// Runs the function on top of the stack (nArgs arguments above it) for the
// document's scripts under the budget, with the error handler at
// errorHandler; reports a failure with one line (through the handler for a
// script error, here for a memory error). Scripts that keep more memory than
// the budget are stopped for good. Answers lua_pcall's status.
int KW_LuaSandbox::CallBudgeted(const void* document, int nArgs, int errorHandler)
{
    lua_State* L = fHost.State();
    DocumentScripts& scripts = ScriptsOf(document);
    // Garbage counts against the account until it is collected: collect
    // before a call that would start near the limit.
    if (fHost.AccountBytes(scripts.account) > fMemoryBudget / 2)
        lua_gc(L, LUA_GCCOLLECT, 0);
    const bool arm = !fHost.fBudgetArmed;
    if (arm)
        fHost.ArmBudget(fMemoryBudget, fInstructionBudget, scripts.account);
    const int status = lua_pcall(L, nArgs, 0, errorHandler);
    const bool overBudget = fHost.fBudgetExceeded;
    if (arm)
        fHost.DisarmBudget();
    if (status == LUA_ERRMEM) {
        // Lua raises a memory error without calling the handler. What the
        // scripts keep is measured once the garbage is gone.
        lua_gc(L, LUA_GCCOLLECT, 0);
        if (overBudget && fHost.AccountBytes(scripts.account) > fMemoryBudget / 2) {
            StopDocument(document);
            KW_LuaConsolePrintAlert(
                "Layer scripts stopped: they keep more memory than the layer scripts of "
                "a document may use.");
        } else if (overBudget) {
            KW_LuaConsolePrintAlert("Script stopped: it needed more memory than a layer script may use.");
        } else {
            KW_LuaConsolePrintAlert("Script stopped: not enough memory.");
        }
    }
    return status;
}

// The document's scripts run no more; their environment and what it holds go.
void KW_LuaSandbox::StopDocument(const void* document)
{
    DocumentScripts& scripts = ScriptsOf(document);
    if (scripts.stopped)
        return;
    scripts.stopped = true;
    lua_State* L = fHost.State();
    luaL_unref(L, LUA_REGISTRYINDEX, scripts.envRef);
    lua_newtable(L);
    scripts.envRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// Runs the loaded chunk on top of the stack (or reports the load error
// there) under the budget, then sets the stack back to top.
int KW_LuaSandbox::RunLoaded(const void* document, int top)
{
    lua_State* L = fHost.State();
    int result = 0;
    if (lua_isnil(L, -2) && lua_gettop(L) == top + 2) {
        KW_LuaConsolePrintAlert(lua_tostring(L, -1));
        result = -5;
    } else {
        const int status = CallBudgeted(document, 0, 0);
        if (status != 0) {
            // A memory error has been reported by CallBudgeted.
            if (status != LUA_ERRMEM && lua_isstring(L, -1))
                KW_LuaConsolePrintAlert(lua_tostring(L, -1));
            result = -5;
        }
    }
    lua_settop(L, top);
    return result;
}

int KW_LuaSandbox::RunFile(const char* path)
{
    return RunFile(nullptr, path);
}

int KW_LuaSandbox::RunFile(const void* document, const char* path)
{
    if (path == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    if (ScriptsOf(document).stopped)
        return -5;
    lua_State* L = fHost.State();
    const int top = lua_gettop(L);
    PushEnvironment(document);
    LoadFileIn(L, path, path, top + 1);
    lua_remove(L, top + 1);
    return RunLoaded(document, top);
}

int KW_LuaSandbox::RunString(const char* chunk, const char* chunkName)
{
    return RunString(nullptr, chunk, chunkName);
}

int KW_LuaSandbox::RunString(const void* document, const char* chunk, const char* chunkName)
{
    if (chunk == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    if (ScriptsOf(document).stopped)
        return -5;
    lua_State* L = fHost.State();
    const int top = lua_gettop(L);
    PushEnvironment(document);
    LoadText(L, chunk, std::char_traits<char>::length(chunk), chunkName != nullptr ? chunkName : "=chunk",
             top + 1);
    lua_remove(L, top + 1);
    return RunLoaded(document, top);
}

int KW_LuaSandbox::CopyGlobal(const char* name, const char* newName)
{
    return CopyGlobal(nullptr, name, newName);
}

int KW_LuaSandbox::CopyGlobal(const void* document, const char* name, const char* newName)
{
    if (name == nullptr || newName == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    lua_State* L = fHost.State();
    const int top = lua_gettop(L);
    PushEnvironment(document);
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
    return BeginGlobalCall(nullptr, function);
}

int KW_LuaSandbox::BeginGlobalCall(const void* document, const char* function)
{
    fHost.BeginCall();
    if (ScriptsOf(document).stopped) {
        fHost.EndCall();
        return -3;
    }
    lua_State* L = fHost.State();
    PushEnvironment(document);
    lua_pushstring(L, function != nullptr ? function : "");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        fHost.EndCall();
        return -3;
    }
    fCallDocument = document;
    return 0;
}

void KW_LuaSandbox::PushObject(void* object, const char* typeName)
{
    fHost.PushObject(object, typeName);
}

void KW_LuaSandbox::Call()
{
    CallBudgeted(fCallDocument, fHost.fArgCount, fHost.fErrorHandlerIndex);
    fCallDocument = nullptr;
    fHost.EndCall();
}

void KW_LuaSandbox::CollectGarbage()
{
    fHost.CollectGarbage();
}
