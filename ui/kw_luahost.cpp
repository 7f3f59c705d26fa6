#include "ui/kw_luahost.h"

#include "foundation/kw_memoryledger.h"
#include "foundation/kw_numeric.h"
#include "ui/core/kw_settings_colors.h"
#include "ui/kw_luaconsole.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const rgb_color kAlertColor = {128, 0, 0, 255};
// The budget's hook runs every KW_LuaHost::kInstructionStep instructions and reads the
// clock each time, so a loop of native calls (a few instructions a turn) is
// stopped a few hundred calls past the time budget at most. A hook at every
// call would stop it at once but doubles the time of code that calls small
// functions.
const int kBudgetHookMask = LUA_MASKCOUNT;
const char* const kInstructionStopMessage = "script stopped: it ran longer than a layer script may run";
const char* const kTimeStopMessage =
    "Layer scripts stopped: a call took longer than a layer script may take.";
// Stack slots a call set-up uses: handler, table, look-up function, key, method, self.
const int kCallSlots = 8;

KW_ArrayList& HostList()
{
    static KW_ArrayList* list = new KW_ArrayList(); // lives to process exit
    return *list;
}

KW_Wnd*& MainWindowSlot()
{
    static KW_Wnd* window = nullptr;
    return window;
}

KW_LuaPackageOpeners& Openers()
{
    static KW_LuaPackageOpeners openers;
    return openers;
}

// Protected look-ups: a metatable's __index or __newindex may raise an error,
// which must not escape to the host's caller.
int GetFieldProtected(lua_State* L)
{
    lua_gettable(L, 1); // (table, key) -> value
    return 1;
}

int SetFieldProtected(lua_State* L)
{
    lua_settable(L, 1); // (table, key, value)
    return 0;
}

bool IsIndexable(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

// Opens one standard library the 5.1 way (the opener is called as a function).
void OpenLibrary(lua_State* L, lua_CFunction opener, const char* name)
{
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Passes a message to the global "_ALERT" (what a failed chunk does).
void Alert(lua_State* L, const char* message)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, message != nullptr ? message : "(error object is not a string)");
        if (lua_pcall(L, 1, 0, 0) != 0)
            lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
    }
}

} // namespace

void KW_SetLuaPackageOpeners(const KW_LuaPackageOpeners& openers)
{
    Openers() = openers;
}

KW_LuaHost::KW_LuaHost()
{
    HostList().AddItem(this);
    fState = lua_newstate(&KW_LuaHost::Allocate, this);
    if (fState == nullptr)
        return;
    lua_State* L = fState;
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_debug, LUA_DBLIBNAME);
    OpenLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    lua_register(L, "_ALERT", KW_LuaAlert);
    lua_register(L, "print", KW_LuaPrint);
    lua_settop(L, 0);
    fGcThreshold = 2 * fBytesInUse;
}

KW_LuaHost::~KW_LuaHost()
{
    if (fState != nullptr)
        lua_close(fState);
    HostList().RemoveValue(this);
}

KW_LuaHost* KW_LuaHost::FromState(lua_State* state)
{
    KW_ArrayList& list = HostList();
    for (int32_t i = 0; i < list.CountItems(); ++i) {
        KW_LuaHost* host = static_cast<KW_LuaHost*>(list.GetItem(i));
        if (host->fState == state)
            return host;
    }
    return nullptr;
}

KW_LuaHost* KW_LuaHost::ArmedHost(lua_State* state)
{
    // Coroutines share the allocator, and so the host, of their state.
    void* ud = nullptr;
    lua_getallocf(state, &ud);
    auto* host = static_cast<KW_LuaHost*>(ud);
    return host != nullptr && host->fBudgetArmed ? host : nullptr;
}

bool KW_LuaHost::LayerScriptRunning(lua_State* state)
{
    if (state == nullptr)
        return false;
    // Coroutines share the allocator, and so the host, of their state.
    void* ud = nullptr;
    lua_getallocf(state, &ud);
    KW_ArrayList& list = HostList();
    for (int32_t i = 0; i < list.CountItems(); ++i) {
        if (list.GetItem(i) == ud)
            return static_cast<KW_LuaHost*>(ud)->fBudgetArmed;
    }
    return false;
}

bool KW_LuaHost::LayerScriptRunningHere()
{
    KW_ArrayList& list = HostList();
    for (int32_t i = 0; i < list.CountItems(); ++i) {
        KW_LuaHost* host = static_cast<KW_LuaHost*>(list.GetItem(i));
        // The budget is armed and disarmed under the lock; a thread running a
        // layer script holds it (recursively), any other thread cannot take it.
        if (!host->fLock.Lock(0))
            continue;
        const bool running = host->fBudgetArmed;
        host->fLock.Unlock();
        if (running)
            return true;
    }
    return false;
}

void KW_LuaHost::SetMainWindow(KW_Wnd* window)
{
    MainWindowSlot() = window;
}

KW_Wnd* KW_LuaHost::MainWindow()
{
    return MainWindowSlot();
}

void KW_LuaHost::OpenKWPackages()
{
    OpenKWPackage();
    OpenKWGUIPackages();
}

void KW_LuaHost::OpenKWPackage()
{
    KW_ScopedLock<KW_LuaHost> lock(this);
    if (Openers().openKWPackage != nullptr)
        Openers().openKWPackage(fState);
}

void KW_LuaHost::OpenKWGUIPackages()
{
    KW_ScopedLock<KW_LuaHost> lock(this);
    if (Openers().openKWGUIPackage != nullptr)
        Openers().openKWGUIPackage(fState);
    if (Openers().openSimpleDialogRegister != nullptr)
        Openers().openSimpleDialogRegister(fState);
}

void KW_LuaHost::SaveTop()
{
    Lock();
    if (fSavedCount < kMaxSavedPositions)
        fSavedPositions[fSavedCount++] = lua_gettop(fState);
}

void KW_LuaHost::RestoreTop()
{
    if (fSavedCount > 0)
        lua_settop(fState, fSavedPositions[--fSavedCount]);
    Unlock();
}

int KW_LuaHost::ProtectedCall(int nArgs, int nResults, int errorHandler)
{
    const int status = lua_pcall(fState, nArgs, nResults, errorHandler);
    if (status == LUA_ERRMEM) {
        // Lua raises a memory error without calling the error handler.
        if (fBudgetExceeded)
            KW_LuaConsolePrintAlert("Script stopped: it needed more memory than a layer script may use.");
        else
            KW_LuaConsolePrintAlert("Script stopped: not enough memory.");
    }
    return status;
}

int KW_LuaHost::RunFile(const char* path)
{
    if (path == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(this);
    const int top = lua_gettop(fState);
    int result = 0;
    if (luaL_loadfile(fState, path) != 0) {
        Alert(fState, lua_tostring(fState, -1));
        result = -5;
    } else if (ProtectedCall(0, 0, 0) != 0) {
        if (lua_isstring(fState, -1))
            Alert(fState, lua_tostring(fState, -1));
        result = -5;
    }
    lua_settop(fState, top);
    return result;
}

int KW_LuaHost::CollectGarbage()
{
    KW_ScopedLock<KW_LuaHost> lock(this);
    if (fBytesInUse >= fGcThreshold) {
        lua_gc(fState, LUA_GCCOLLECT, 0);
        fGcThreshold = 2 * fBytesInUse;
    }
    return 0;
}

// Pushes the global of that name (nil when reading it raised an error).
static void PushGlobal(lua_State* L, const char* name)
{
    lua_pushcfunction(L, GetFieldProtected);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name != nullptr ? name : "");
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

int KW_LuaHost::GetGlobalBool(const char* name, bool* out)
{
    KW_ScopedLock<KW_LuaHost> lock(this);
    PushGlobal(fState, name);
    int result = -4;
    bool value = false;
    if (lua_type(fState, -1) == LUA_TBOOLEAN) {
        value = lua_toboolean(fState, -1) != 0;
        result = 0;
    }
    lua_pop(fState, 1);
    if (out != nullptr)
        *out = value;
    return result;
}

int KW_LuaHost::GetGlobalInt(const char* name, int* out)
{
    KW_ScopedLock<KW_LuaHost> lock(this);
    PushGlobal(fState, name);
    int result = -4;
    int value = 0;
    if (lua_isnumber(fState, -1)) {
        value = KW_RoundHalfAway(static_cast<double>(lua_tonumber(fState, -1)));
        result = 0;
    }
    lua_pop(fState, 1);
    if (out != nullptr)
        *out = value;
    return result;
}

int KW_LuaHost::GetGlobalFloat(const char* name, float* out)
{
    KW_ScopedLock<KW_LuaHost> lock(this);
    PushGlobal(fState, name);
    int result = -4;
    float value = 0.0f;
    if (lua_isnumber(fState, -1)) {
        value = static_cast<float>(lua_tonumber(fState, -1));
        result = 0;
    }
    lua_pop(fState, 1);
    if (out != nullptr)
        *out = value;
    return result;
}

int KW_LuaHost::GetGlobalString(const char* name, KW_String& out)
{
    KW_ScopedLock<KW_LuaHost> lock(this);
    out = "";
    PushGlobal(fState, name);
    int result = -4;
    if (lua_isstring(fState, -1)) {
        out = lua_tostring(fState, -1);
        result = 0;
    }
    lua_pop(fState, 1);
    return result;
}

int KW_LuaHost::CopyGlobal(const char* name, const char* newName)
{
    if (newName == nullptr)
        return -5;
    KW_ScopedLock<KW_LuaHost> lock(this);
    const int top = lua_gettop(fState);
    PushGlobal(fState, name);
    if (lua_isnil(fState, -1)) {
        lua_settop(fState, top);
        return -4;
    }
    // The value is bound through the API (never by running built-up text).
    const int value = lua_gettop(fState);
    lua_pushcfunction(fState, SetFieldProtected);
    lua_pushvalue(fState, LUA_GLOBALSINDEX);
    lua_pushstring(fState, newName);
    lua_pushvalue(fState, value);
    int result = 0;
    if (ProtectedCall(3, 0, 0) != 0) {
        if (lua_isstring(fState, -1))
            Alert(fState, lua_tostring(fState, -1));
        result = -5;
    }
    lua_settop(fState, top);
    return result;
}

int KW_LuaHost::BeginCall()
{
    Lock();
    fArgCount = 0;
    fErrorHandlerIndex = 0;
    if (fSavedCount < kMaxSavedPositions)
        fSavedPositions[fSavedCount++] = lua_gettop(fState);
    lua_checkstack(fState, kCallSlots);
    lua_getfield(fState, LUA_GLOBALSINDEX, "_ALERT");
    if (lua_isfunction(fState, -1))
        fErrorHandlerIndex = lua_gettop(fState);
    return 0;
}

void KW_LuaHost::EndCall()
{
    RestoreTop(); // also lets go of the lock taken by the set-up
}

int KW_LuaHost::FindMethod(int tableIndex, const char* method)
{
    if (!IsIndexable(fState, tableIndex)) {
        EndCall();
        return -3;
    }
    lua_pushcfunction(fState, GetFieldProtected);
    lua_pushvalue(fState, tableIndex);
    lua_pushstring(fState, method != nullptr ? method : "");
    if (lua_pcall(fState, 2, 1, 0) != 0 || !lua_isfunction(fState, -1)) {
        EndCall();
        return -3;
    }
    lua_pushvalue(fState, tableIndex);
    fArgCount = 1;
    return 0;
}

int KW_LuaHost::BeginGlobalCall(const char* function)
{
    BeginCall();
    PushGlobal(fState, function);
    if (!lua_isfunction(fState, -1)) {
        EndCall();
        return -3;
    }
    return 0;
}

int KW_LuaHost::BeginMethodCall(const char* table, const char* method)
{
    BeginCall();
    PushGlobal(fState, table);
    return FindMethod(lua_gettop(fState), method);
}

int KW_LuaHost::BeginStackMethodCall(const char* method)
{
    Lock();
    const int tableIndex = lua_gettop(fState);
    BeginCall();
    Unlock(); // BeginCall took the lock a second time
    if (tableIndex == 0) {
        EndCall();
        return -3;
    }
    return FindMethod(tableIndex, method);
}

void KW_LuaHost::PushBool(bool value)
{
    lua_checkstack(fState, 1);
    lua_pushboolean(fState, value ? 1 : 0);
    ++fArgCount;
}

void KW_LuaHost::PushInt(int value)
{
    lua_checkstack(fState, 1);
    lua_pushnumber(fState, static_cast<lua_Number>(value));
    ++fArgCount;
}

void KW_LuaHost::PushFloat(float value)
{
    lua_checkstack(fState, 1);
    lua_pushnumber(fState, static_cast<lua_Number>(value));
    ++fArgCount;
}

void KW_LuaHost::PushString(const char* value)
{
    lua_checkstack(fState, 1);
    lua_pushstring(fState, value != nullptr ? value : "");
    ++fArgCount;
}

void KW_LuaHost::PushObject(void* object, const char* typeName)
{
    lua_checkstack(fState, 2);
    // A type no package has registered has no metatable; tolua++ would
    // index nil and crash, so such an object goes to the script as nil.
    luaL_getmetatable(fState, typeName != nullptr ? typeName : "");
    const bool registered = lua_istable(fState, -1);
    lua_pop(fState, 1);
    if (registered)
        tolua_pushusertype(fState, object, typeName);
    else
        lua_pushnil(fState);
    ++fArgCount;
}

void KW_LuaHost::Call()
{
    ProtectedCall(fArgCount, 0, fErrorHandlerIndex);
    EndCall();
}

int KW_LuaHost::CallForResult()
{
    return ProtectedCall(fArgCount, 1, fErrorHandlerIndex);
}

int KW_LuaHost::CallBool(bool* out)
{
    int result = -10;
    if (CallForResult() == 0 && lua_type(fState, -1) == LUA_TBOOLEAN) {
        if (out != nullptr)
            *out = lua_toboolean(fState, -1) != 0;
        result = 0;
    }
    EndCall();
    return result;
}

int KW_LuaHost::CallInt(int* out)
{
    int result = -10;
    if (CallForResult() == 0 && lua_isnumber(fState, -1)) {
        if (out != nullptr)
            *out = KW_RoundHalfAway(static_cast<double>(lua_tonumber(fState, -1)));
        result = 0;
    }
    EndCall();
    return result;
}

int KW_LuaHost::CallFloat(float* out)
{
    int result = -10;
    if (CallForResult() == 0 && lua_isnumber(fState, -1)) {
        if (out != nullptr)
            *out = static_cast<float>(lua_tonumber(fState, -1));
        result = 0;
    }
    EndCall();
    return result;
}

int KW_LuaHost::CallString(KW_String& out)
{
    int result = -10;
    if (CallForResult() == 0 && lua_isstring(fState, -1)) {
        out = lua_tostring(fState, -1);
        result = 0;
    }
    EndCall();
    return result;
}

void KW_LuaHost::ArmBudget(size_t maxBytes, int64_t maxInstructions, uint32_t account,
                           std::chrono::milliseconds maxTime)
{
    fByteLimit = fBytesInUse + maxBytes;
    fAccountLimit = maxBytes;
    fArmedAccount = account < fAccountBytes.size() ? account : kNoMemoryAccount;
    fInstructionLimit = maxInstructions;
    fInstructionCount = 0;
    fBudgetExceeded = false;
    fStop = Stop::kNone;
    fStopReported = false;
    const auto now = std::chrono::steady_clock::now();
    fDeadline = maxTime < std::chrono::steady_clock::time_point::max() - now
                    ? now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(maxTime)
                    : std::chrono::steady_clock::time_point::max();
    fBudgetArmed = true;
    fHookStep = kInstructionStep;
    lua_sethook(fState, &KW_LuaHost::CountHook, kBudgetHookMask, fHookStep);
}

void KW_LuaHost::DisarmBudget()
{
    fBudgetArmed = false;
    if (fNativeLedger != nullptr)
        fNativeLedger->Watch(0, nullptr, nullptr);
    fNativeLedger = nullptr;
    fArmedAccount = kNoMemoryAccount;
    lua_sethook(fState, nullptr, 0, 0);
}

void KW_LuaHost::ArmNativeBudget(KW_MemoryLedger* ledger, int64_t limit, const char* stopLine)
{
    fNativeLedger = ledger;
    fNativeLimit = limit;
    fNativeStopLine = stopLine != nullptr ? stopLine : "";
    fNativeCollected = false;
    if (ledger != nullptr)
        ledger->Watch(limit, &KW_LuaHost::NativeBoundPassed, this);
}

void KW_LuaHost::NativeBoundPassed(void* context)
{
    auto* host = static_cast<KW_LuaHost*>(context);
    if (host == nullptr || !host->fBudgetArmed || host->fStop != Stop::kNone)
        return;
    // Only fields of the state change here (as a signal handler may change
    // them): the hook then comes before the next instruction.
    host->fHookStep = 1;
    lua_sethook(host->fState, &KW_LuaHost::CountHook, kBudgetHookMask, host->fHookStep);
}

int64_t KW_LuaHost::NativeRoom() const
{
    if (fNativeLedger == nullptr)
        return INT64_MAX;
    return fNativeLimit - fNativeLedger->Bytes();
}

uint32_t KW_LuaHost::NewMemoryAccount()
{
    fAccountBytes.push_back(0);
    return static_cast<uint32_t>(fAccountBytes.size() - 1);
}

size_t KW_LuaHost::AccountBytes(uint32_t account) const
{
    return account < fAccountBytes.size() ? fAccountBytes[account] : 0;
}

namespace {

// Every block carries its memory account in front of what Lua sees; the
// header keeps the block's alignment.
struct alignas(std::max_align_t) BlockHeader {
    uint32_t account;
};

BlockHeader* HeaderOf(void* block)
{
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
}

} // namespace

void* KW_LuaHost::Allocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    KW_LuaHost* host = static_cast<KW_LuaHost*>(ud);
    if (block == nullptr)
        oldSize = 0;
    BlockHeader* header = block != nullptr ? HeaderOf(block) : nullptr;
    const uint32_t oldAccount = header != nullptr ? header->account : kNoMemoryAccount;
    if (newSize == 0) {
        if (header != nullptr) {
            host->fAccountBytes[oldAccount] -= oldSize;
            host->fBytesInUse -= oldSize;
            std::free(header);
        }
        return nullptr;
    }
    // A block grown during a restricted call is charged to that call's
    // account from then on.
    const bool growing = newSize > oldSize;
    const uint32_t account = host->fBudgetArmed && growing ? host->fArmedAccount : oldAccount;
    if (growing && host->fBudgetArmed) {
        const size_t charged = host->fAccountBytes[account] + newSize - (account == oldAccount ? oldSize : 0);
        if (host->fBytesInUse + (newSize - oldSize) > host->fByteLimit ||
            (account != kNoMemoryAccount && charged > host->fAccountLimit)) {
            host->fBudgetExceeded = true;
            return nullptr; // Lua raises a memory error
        }
    }
    if (newSize > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    void* grown = std::realloc(header, sizeof(BlockHeader) + newSize);
    if (grown == nullptr)
        return nullptr;
    header = static_cast<BlockHeader*>(grown);
    host->fAccountBytes[oldAccount] -= oldSize;
    host->fAccountBytes[account] += newSize;
    header->account = account;
    host->fBytesInUse = host->fBytesInUse - oldSize + newSize;
    return header + 1;
}

// Whether the running chunk has spent its instructions or its time; the
// first reason found stays.
bool KW_LuaHost::BudgetSpent()
{
    if (fStop != Stop::kNone)
        return true;
    if (fInstructionCount > fInstructionLimit)
        fStop = Stop::kInstructions;
    else if (std::chrono::steady_clock::now() > fDeadline)
        fStop = Stop::kTime;
    else if (fNativeLedger != nullptr && fNativeLedger->Bytes() > fNativeLimit)
        fStop = Stop::kNativeMemory;
    else
        return false;
    fBudgetExceeded = true;
    return true;
}

// From now on every instruction of the chunk raises the stop again: on the
// thread that found it, on the main thread, and (through HookThread) on
// every coroutine resumed later.
void KW_LuaHost::StopEveryThread(lua_State* L)
{
    fHookStep = 1;
    lua_sethook(L, &KW_LuaHost::CountHook, kBudgetHookMask, fHookStep);
    if (L != fState)
        lua_sethook(fState, &KW_LuaHost::CountHook, kBudgetHookMask, fHookStep);
}

void KW_LuaHost::HookThread(lua_State* thread)
{
    if (!fBudgetArmed || thread == nullptr)
        return;
    // Setting a hook starts its count afresh: leave one that is right alone.
    if (lua_gethook(thread) != &KW_LuaHost::CountHook || lua_gethookmask(thread) != kBudgetHookMask ||
        lua_gethookcount(thread) != fHookStep)
        lua_sethook(thread, &KW_LuaHost::CountHook, kBudgetHookMask, fHookStep);
}

bool KW_LuaHost::ChargeWork(lua_State* L, int64_t steps)
{
    if (!fBudgetArmed)
        return true;
    fInstructionCount += steps;
    if (!BudgetSpent())
        return true;
    StopEveryThread(L);
    return false;
}

int KW_LuaHost::RaiseStop(lua_State* L)
{
    // The stops of time and of native memory end every layer script of the
    // document: no position.
    if (fStop == Stop::kTime || fStop == Stop::kNativeMemory) {
        lua_pushstring(L, StopMessage());
        return lua_error(L);
    }
    return luaL_error(L, "%s", kInstructionStopMessage);
}

const char* KW_LuaHost::StopMessage() const
{
    switch (fStop) {
    case Stop::kTime:
        return kTimeStopMessage;
    case Stop::kNativeMemory:
        return fNativeStopLine;
    default:
        return kInstructionStopMessage;
    }
}

bool KW_LuaHost::ReportFailureNow()
{
    if (fStop == Stop::kNone)
        return true;
    const bool first = !fStopReported;
    fStopReported = true;
    return first;
}

void KW_LuaHost::CountHook(lua_State* state, lua_Debug* ar)
{
    // Coroutines share the allocator, and so the host, of their state.
    void* ud = nullptr;
    lua_getallocf(state, &ud);
    KW_LuaHost* host = static_cast<KW_LuaHost*>(ud);
    if (host == nullptr || !host->fBudgetArmed)
        return;
    // The count is the thread's own: a thread stopped once counts each
    // instruction.
    if (ar->event == LUA_HOOKCOUNT)
        host->fInstructionCount += lua_gethookcount(state);
    // The script's own objects that it dropped hold native memory until they
    // are collected: once in a run, that garbage goes before it counts.
    if (host->fStop == Stop::kNone && host->fNativeLedger != nullptr && !host->fNativeCollected &&
        host->fNativeLedger->Bytes() > host->fNativeLimit) {
        host->fNativeCollected = true;
        lua_gc(state, LUA_GCCOLLECT, 0);
    }
    if (!host->BudgetSpent()) {
        // A look the ledger's watch asked for, and the bound holds again
        // (the garbage went): back to the usual step.
        if (host->fHookStep != kInstructionStep) {
            host->fHookStep = kInstructionStep;
            lua_sethook(state, &KW_LuaHost::CountHook, kBudgetHookMask, host->fHookStep);
            if (state != host->fState)
                lua_sethook(host->fState, &KW_LuaHost::CountHook, kBudgetHookMask, host->fHookStep);
        }
        return;
    }
    host->StopEveryThread(state);
    host->RaiseStop(state);
}

KW_String KW_LuaPrintLine(lua_State* L)
{
    KW_String line;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        if (!lua_isstring(L, i))
            continue;
        if (i > 1)
            line.Append("\t");
        size_t length = 0;
        const char* text = lua_tolstring(L, i, &length);
        line.Append(text);
    }
    return line;
}

int KW_LuaPrint(lua_State* L)
{
    KW_String line = KW_LuaPrintLine(L);
    ConsolePrintDefault(line.Text());
    return 0;
}

int KW_LuaAlert(lua_State* L)
{
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        if (lua_type(L, i) == LUA_TSTRING)
            ConsolePrint(lua_tostring(L, i), kAlertColor);
    }
    return 0;
}

void KW_LuaConsolePrintAlert(const char* text)
{
    ConsolePrint(text, kAlertColor);
}

bool KW_RefuseWindowForLayerScript(const char* what)
{
    if (!KW_LuaHost::LayerScriptRunningHere())
        return false;
    KW_String line("A layer script cannot open windows: ");
    line.Append(what != nullptr ? what : "a window");
    line.Append(" was not shown.");
    KW_LuaConsolePrintAlert(line.Text());
    return true;
}
