#include "ui/kw_luasandbox.h"

#include "foundation/kw_memoryledger.h"
#include "foundation/kw_namedfile.h"
#include "ui/kw_luapattern.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>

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

// Whether the opened file at path, a name in the folder that is path's first
// folderLength characters (none: the current folder), stays in that folder:
// the name is an ordinary file there, or a symbolic link that resolves to
// one, and the file opened is that entry.
bool StaysInFolder(const char* path, size_t folderLength, std::FILE* opened)
{
    const std::string folder = folderLength > 0 ? std::string(path, folderLength) : std::string(".");
    char* realFolder = realpath(folder.c_str(), nullptr);
    char* realFile = realpath(path, nullptr);
    bool stays = false;
    if (realFolder != nullptr && realFile != nullptr) {
        const char* slash = std::strrchr(realFile, '/');
        const std::string parent(realFile, slash != nullptr ? static_cast<size_t>(slash - realFile) : 0);
        struct stat entry;
        struct stat file;
        stays = slash != nullptr &&
                (parent == realFolder || (parent.empty() && std::strcmp(realFolder, "/") == 0)) &&
                lstat(realFile, &entry) == 0 && fstat(fileno(opened), &file) == 0 && S_ISREG(entry.st_mode) &&
                entry.st_dev == file.st_dev && entry.st_ino == file.st_ino;
    }
    std::free(realFolder);
    std::free(realFile);
    return stays;
}

// Reads a script file (an ordinary file of at most kMaxScriptFileBytes) as a
// chunk in the environment at envIndex; pushes the function, or nil and a
// message that names the file as shownName and says why it was refused. With
// a folder length (loadfile and dofile), the file must stay in the folder
// (StaysInFolder).
// (Lua errors unwind with longjmp: no C++ object lives across a call that can
// raise one.)
const size_t kAnyFolder = static_cast<size_t>(-1);
int LoadFileIn(lua_State* L, const char* path, const char* shownName, int envIndex,
               size_t folderLength = kAnyFolder)
{
    KW_NamedFileStatus status = KW_NamedFileStatus::kMissing;
    bool outside = false;
    bool binary = false;
    int loaded = 0;
    {
        KW_NamedFile named = KW_OpenNamedFile(path, kMaxScriptFileBytes);
        status = named.status;
        std::string text;
        if (status == KW_NamedFileStatus::kOpened) {
            outside = folderLength != kAnyFolder && !StaysInFolder(path, folderLength, named.file.get());
            if (!outside) {
                text.resize(static_cast<size_t>(named.size));
                text.resize(std::fread(&text[0], 1, text.size(), named.file.get()));
            }
        }
        binary = !text.empty() && text[0] == kBinaryChunkMark;
        if (status == KW_NamedFileStatus::kOpened && !outside && !binary) {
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
    if (outside) {
        lua_pushnil(L);
        lua_pushfstring(L, "\"%s\" not read: a layer script loads only Lua files beside it.", shownName);
        return 2;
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
    const char* besidePath = lua_tostring(L, path);
    const int results =
        LoadFileIn(L, besidePath, name, lua_upvalueindex(1), std::strlen(besidePath) - std::strlen(name));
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

// Calls the library's own function (upvalue 1) with the arguments of this
// call for nResults results (LUA_MULTRET: all); answers how many are left.
int CallLibraryFunction(lua_State* L, int nResults)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, nResults);
    return lua_gettop(L);
}

// string.find, match, gmatch and gsub (the shared ones too, reached through
// the strings' metatable): for a layer script, after the check, the version
// whose work counts against the script's budget (its index in
// kPatternFunctions at upvalue 2); otherwise the original (upvalue 1).
int GuardedPatternFunction(lua_State* L)
{
    if (KW_LuaHost::ArmedHost(L) != nullptr) {
        size_t length = 0;
        if (lua_type(L, 2) == LUA_TSTRING && (lua_tolstring(L, 2, &length), length > kMaxLayerPatternLength))
            return luaL_error(L, "pattern too long for a layer script (more than %d characters)",
                              static_cast<int>(kMaxLayerPatternLength));
        return kPatternFunctions[lua_tointeger(L, lua_upvalueindex(2))].bounded(L);
    }
    return CallLibraryFunction(L, LUA_MULTRET);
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
    return CallLibraryFunction(L, LUA_MULTRET);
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

// Native loops hand their steps to the budget in batches of this many.
const int64_t kWorkBatch = 1024;
// Steps charged for each element a table function moves or visits: about
// the instructions the same loop takes in Lua.
const int64_t kElementSteps = 4;

// Counts the steps of a native loop against the running layer script's
// budget and raises the stop once it is spent; Finish charges what is left
// (every normal way out calls it). Trivially destructible: the stop unwinds
// through the frame that holds it.
struct WorkMeter {
    lua_State* L;
    KW_LuaHost* host; // null when no budget is armed
    int64_t pending;

    explicit WorkMeter(lua_State* state) : L(state), host(KW_LuaHost::ArmedHost(state)), pending(0) {}
    void Charge(int64_t steps)
    {
        pending += steps;
        if (pending >= kWorkBatch)
            Finish();
    }
    void Finish()
    {
        const int64_t charged = pending;
        pending = 0;
        if (host != nullptr && charged > 0 && !host->ChargeWork(L, charged))
            host->RaiseStop(L);
    }
};

// A table's length as the table functions take it (luaL_getn); lengths
// beyond the int range (which no table this budget allows can reach) are
// refused.
int TableLength(lua_State* L, int index)
{
    luaL_checktype(L, index, LUA_TTABLE);
    const size_t length = lua_objlen(L, index);
    if (length >= static_cast<size_t>(INT_MAX))
        luaL_error(L, "table too long");
    return static_cast<int>(length);
}

// An integer argument as unpack takes it, truncated toward zero but kept
// whole beyond the int range; NaN gives 0.
lua_Number WholeArgument(lua_State* L, int index, lua_Number absent)
{
    if (lua_isnoneornil(L, index))
        return absent;
    const lua_Number value = luaL_checknumber(L, index);
    return value == value ? std::trunc(value) : 0;
}

// unpack: the library's version counts its results in an int (e - i + 1),
// which overflows for ranges such as -2^31 .. 2^31 - 1 and then pushes past
// the stack. Here the count is taken in floating point and checked against
// the stack before anything is pushed.
int SandboxUnpack(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Number first = WholeArgument(L, 2, 1);
    const lua_Number last = WholeArgument(L, 3, static_cast<lua_Number>(lua_objlen(L, 1)));
    if (first > last)
        return 0;
    const lua_Number count = last - first + 1;
    if (!(count <= LUAI_MAXCSTACK) || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    const int n = static_cast<int>(count);
    for (int k = 0; k < n; k++) {
        const lua_Number key = first + k;
        if (key >= INT_MIN && key <= INT_MAX) {
            lua_rawgeti(L, 1, static_cast<int>(key));
        } else {
            lua_pushnumber(L, key);
            lua_rawget(L, 1);
        }
    }
    return n;
}

// table.insert, table.remove and table.foreachi as the library has them, with
// their loops counted against the budget: they run from a position the
// script names to the table's length, and a length (#t) can be made far
// larger than the table with a few keys at powers of two.
int SandboxTableInsert(lua_State* L)
{
    int e = TableLength(L, 1) + 1; // first empty element
    int pos = e;
    switch (lua_gettop(L)) {
    case 2:
        break;
    case 3: {
        pos = luaL_checkint(L, 2);
        if (pos > e)
            e = pos; // the table grows to it
        WorkMeter meter(L);
        for (int i = e; i > pos; i--) { // move the elements up
            meter.Charge(kElementSteps);
            lua_rawgeti(L, 1, i - 1);
            lua_rawseti(L, 1, i);
        }
        meter.Finish();
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments to " LUA_QL("insert"));
    }
    lua_rawseti(L, 1, pos);
    return 0;
}

int SandboxTableRemove(lua_State* L)
{
    const int e = TableLength(L, 1);
    int pos = luaL_optint(L, 2, e);
    if (!(1 <= pos && pos <= e))
        return 0; // nothing to remove
    lua_rawgeti(L, 1, pos);
    WorkMeter meter(L);
    for (; pos < e; pos++) {
        meter.Charge(kElementSteps);
        lua_rawgeti(L, 1, pos + 1);
        lua_rawseti(L, 1, pos);
    }
    meter.Finish();
    lua_pushnil(L);
    lua_rawseti(L, 1, e);
    return 1;
}

int SandboxTableForeachi(lua_State* L)
{
    const int n = TableLength(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    WorkMeter meter(L);
    for (int i = 1; i <= n; i++) {
        meter.Charge(kElementSteps);
        lua_pushvalue(L, 2);
        lua_pushinteger(L, i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) {
            meter.Finish();
            return 1;
        }
        lua_pop(L, 1);
    }
    meter.Finish();
    return 0;
}

// table.sort (the library's, upvalue 1): its work, n log n comparisons for a
// length n, is charged before it starts; a native comparison function runs
// no instruction the budget would count.
int SandboxTableSort(lua_State* L)
{
    const int n = TableLength(L, 1);
    WorkMeter meter(L);
    meter.Charge(static_cast<int64_t>(n) * static_cast<int64_t>(std::ceil(std::log2(n + 1.0))) + n);
    meter.Finish();
    return CallLibraryFunction(L, 0);
}

// math.random: the library's version takes the width of an interval as
// u - l + 1 in an int, which overflows for wide ones. Here it is taken in
// floating point; the random number is the library's (upvalue 1), drawn first
// as it draws it.
int SandboxRandom(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    const lua_Number r = lua_tonumber(L, -1);
    lua_pop(L, 1);
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        const int u = luaL_checkint(L, 1);
        luaL_argcheck(L, 1 <= u, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * u) + 1);
        break;
    }
    case 2: {
        const int l = luaL_checkint(L, 1);
        const int u = luaL_checkint(L, 2);
        luaL_argcheck(L, l <= u, 2, "interval is empty");
        lua_pushnumber(L, std::floor(r * (static_cast<lua_Number>(u) - l + 1)) + l);
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

// xpcall: the library's version runs the handler where the error was raised,
// and an error that the budget raises is raised from its hook, where hooks
// are off - a handler would run unbudgeted. Here the handler runs after the
// function has unwound, under the budget, and a stop of the budget goes on up
// without it. What the script sees is the same: true and the results, or
// false and what the handler answers ("error in error handling" when it
// fails or is not a function; a memory error is not handed to it).
int SandboxXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    KW_LuaHost* host = KW_LuaHost::ArmedHost(L);
    if (status != 0 && host != nullptr && host->RunStopped())
        return lua_error(L);
    if (!lua_checkstack(L, 2))
        return luaL_error(L, "stack overflow");
    if (status == 0) {
        lua_pushboolean(L, 1);
        lua_replace(L, 1);
        lua_remove(L, 2);
        return lua_gettop(L);
    }
    if (status == LUA_ERRRUN) {
        if (lua_isfunction(L, 2)) {
            lua_pushvalue(L, 2);
            lua_insert(L, -2);
            const int handled = lua_pcall(L, 1, 1, 0);
            if (handled != 0 && host != nullptr && host->RunStopped())
                return lua_error(L);
            if (handled != 0 && handled != LUA_ERRMEM) {
                lua_pop(L, 1);
                lua_pushliteral(L, "error in error handling");
            }
        } else {
            lua_pop(L, 1);
            lua_pushliteral(L, "error in error handling");
        }
    }
    lua_pushboolean(L, 0);
    lua_replace(L, 1);
    lua_remove(L, 2);
    return 2;
}

// coroutine.resume (the library's at upvalue 1): the coroutine gets the
// budget's hook as it stands first (each thread has a hook of its own, and
// one made in an earlier call keeps the one it had then).
int SandboxResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    KW_LuaHost* host = KW_LuaHost::ArmedHost(L);
    if (host != nullptr)
        host->HookThread(co);
    return CallLibraryFunction(L, LUA_MULTRET);
}

// coroutine.create (the library's at upvalue 1): a new thread's count starts
// afresh, leaving up to one step of the budget's instructions uncounted, so
// each costs that many.
const int64_t kThreadCharge = KW_LuaHost::kInstructionStep;
int SandboxCreate(lua_State* L)
{
    WorkMeter meter(L);
    meter.Charge(kThreadCharge);
    meter.Finish();
    return CallLibraryFunction(L, 1);
}

// The function coroutine.wrap makes: resumes its coroutine (upvalue 1)
// through the sandbox's resume (upvalue 2) and raises its error, with the
// caller's position in front of a text, as the library's does.
int SandboxWrapped(lua_State* L)
{
    luaL_checkstack(L, 2, "too many arguments to resume");
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1)) {
        KW_LuaHost* host = KW_LuaHost::ArmedHost(L);
        // A stop of the budget goes on up as it was raised.
        if (lua_isstring(L, -1) && (host == nullptr || !host->RunStopped())) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    lua_remove(L, 1);
    return lua_gettop(L);
}

// coroutine.wrap: a coroutine made by the sandbox's create (upvalue 1),
// resumed by its resume (upvalue 2).
int SandboxWrap(lua_State* L)
{
    CallLibraryFunction(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushcclosure(L, SandboxWrapped, 2);
    return 1;
}

// Replaces field name of the table at index by function, which gets the
// original field as its upvalue when it wraps it.
void ReplaceField(lua_State* L, int table, const char* name, lua_CFunction function, bool wraps)
{
    table = table < 0 ? lua_gettop(L) + table + 1 : table;
    if (wraps) {
        lua_getfield(L, table, name);
        lua_pushcclosure(L, function, 1);
    } else {
        lua_pushcfunction(L, function);
    }
    lua_setfield(L, table, name);
}

// The environment's copies of the library functions whose counts or loops
// the sandbox bounds (see above), in the environment table at env.
void BoundLibraryFunctions(lua_State* L, int env)
{
    ReplaceField(L, env, "unpack", SandboxUnpack, false);
    ReplaceField(L, env, "xpcall", SandboxXpcall, false);
    lua_getfield(L, env, "table");
    ReplaceField(L, -1, "insert", SandboxTableInsert, false);
    ReplaceField(L, -1, "remove", SandboxTableRemove, false);
    ReplaceField(L, -1, "foreachi", SandboxTableForeachi, false);
    ReplaceField(L, -1, "sort", SandboxTableSort, true);
    lua_pop(L, 1);
    lua_getfield(L, env, "math");
    ReplaceField(L, -1, "random", SandboxRandom, true);
    lua_pop(L, 1);
    lua_getfield(L, env, "coroutine");
    ReplaceField(L, -1, "resume", SandboxResume, true);
    ReplaceField(L, -1, "create", SandboxCreate, true);
    lua_getfield(L, -1, "create");
    lua_getfield(L, -2, "resume");
    lua_pushcclosure(L, SandboxWrap, 2);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);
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
    BoundLibraryFunctions(L, env);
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

// The error handler of layer-script runs and calls: one line for a script
// error, as "_ALERT" prints it, and one for a stop of the budget however
// many calls it unwinds. It is the host's own: a handler that runs Lua code
// would run unbudgeted when the error comes from the budget's hook.
int ReportLayerScriptError(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    KW_LuaHost* host = static_cast<KW_LuaHost*>(ud);
    if (host != nullptr && !host->ReportFailureNow())
        return 0;
    if (lua_type(L, 1) == LUA_TSTRING)
        KW_LuaConsolePrintAlert(lua_tostring(L, 1));
    else if (host != nullptr && host->RunStopped())
        KW_LuaConsolePrintAlert(host->StopMessage());
    return 0;
}

} // namespace

KW_LuaSandbox::KW_LuaSandbox(KW_LuaHost& host, size_t memoryBudget, int64_t instructionBudget,
                             std::chrono::milliseconds timeBudget, int64_t nativeBudget)
    : fHost(host),
      fMemoryBudget(memoryBudget),
      fInstructionBudget(instructionBudget),
      fTimeBudget(timeBudget),
      fNativeBudget(nativeBudget)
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
    scripts.native = std::make_unique<KW_MemoryLedger>();
    return fDocuments.emplace(document, std::move(scripts)).first->second;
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

int64_t KW_LuaSandbox::NativeMemoryKept(const void* document) const
{
    KW_ScopedLock<KW_LuaHost> lock(&fHost);
    auto found = fDocuments.find(document);
    return found != fDocuments.end() ? found->second.native->Bytes() : 0;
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
// script error, here for a memory error or a stop the handler did not see).
// Scripts that keep more memory than the budget, or whose call ran out of
// time, are stopped for good. Answers lua_pcall's status.
int KW_LuaSandbox::CallBudgeted(const void* document, int nArgs, int errorHandler)
{
    lua_State* L = fHost.State();
    DocumentScripts& scripts = ScriptsOf(document);
    const bool arm = !fHost.fBudgetArmed;
    if (!arm && fHost.RunStopped()) {
        // Called from a native function of a script that is being stopped.
        lua_pop(L, nArgs + 1);
        lua_pushnil(L);
        return LUA_ERRRUN;
    }
    // Garbage counts against the account until it is collected: collect
    // before a call that would start near the limit.
    if (fHost.AccountBytes(scripts.account) > fMemoryBudget / 2)
        lua_gc(L, LUA_GCCOLLECT, 0);
    if (arm) {
        fHost.ArmBudget(fMemoryBudget, fInstructionBudget, scripts.account, fTimeBudget);
        NameNativeStop(L, nArgs);
        fHost.ArmNativeBudget(scripts.native.get(), fNativeBudget, fNativeStopLine.c_str());
    }
    int status;
    {
        KW_MemoryCharge charge(scripts.native.get());
        status = lua_pcall(L, nArgs, 0, errorHandler);
    }
    const bool overBudget = fHost.fBudgetExceeded;
    const bool outOfTime = fHost.RanOutOfTime();
    const bool outOfNativeMemory = fHost.RanOutOfNativeMemory();
    if (arm) {
        if (fHost.RunStopped() && fHost.ReportFailureNow())
            KW_LuaConsolePrintAlert(fHost.StopMessage());
        fHost.DisarmBudget();
    }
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
    if (arm && outOfTime)
        StopDocument(document);
    if (arm && !scripts.stopped && (outOfNativeMemory || scripts.native->Bytes() > fNativeBudget)) {
        // What only the script's garbage held is given back first.
        lua_gc(L, LUA_GCCOLLECT, 0);
        if (outOfNativeMemory || scripts.native->Bytes() > fNativeBudget) {
            if (!outOfNativeMemory)
                KW_LuaConsolePrintAlert(fNativeStopLine.c_str());
            StopDocument(document);
        }
    }
    return status;
}

// The line that stops a document's scripts for the native memory they hold,
// naming the script of the function below nArgs arguments on the stack;
// made again only when that script is another than the last call's.
void KW_LuaSandbox::NameNativeStop(lua_State* L, int nArgs)
{
    const char* source = "?";
    lua_Debug ar;
    lua_pushvalue(L, -(nArgs + 1));
    if (lua_isfunction(L, -1) && lua_getinfo(L, ">S", &ar) != 0) {
        // A file's chunks are named "@path"; a string's by its text.
        source = ar.source != nullptr && ar.source[0] == '@' ? ar.source + 1 : ar.short_src;
    } else {
        lua_pop(L, 1);
    }
    if (!fNativeStopLine.empty() && fNativeStopSource == source)
        return;
    fNativeStopSource = source;
    std::string script = source;
    const size_t kMaxNameBytes = 512;
    if (script.size() > kMaxNameBytes)
        script = "..." + script.substr(script.size() - kMaxNameBytes);
    char bound[200];
    std::snprintf(
        bound, sizeof(bound),
        "\": the layer scripts of a document may hold at most %lld MiB of memory; they are stopped.",
        static_cast<long long>(fNativeBudget / (1024 * 1024)));
    fNativeStopLine = "Layer script \"" + script + bound;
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
        lua_pushcfunction(L, ReportLayerScriptError);
        lua_insert(L, -2);
        // The handler reports a script error; CallBudgeted the others.
        if (CallBudgeted(document, 0, lua_gettop(L) - 1) != 0)
            result = -5;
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
    // The host's set-up left the handler's slot on top.
    lua_pushcfunction(L, ReportLayerScriptError);
    lua_replace(L, -2);
    fHost.fErrorHandlerIndex = lua_gettop(L);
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
