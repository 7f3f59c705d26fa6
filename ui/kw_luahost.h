// KW_LuaHost: the owner of one Lua interpreter state and a small protected
// calling interface over its stack.
//
// Calling order: one of the three Begin... set-ups; on 0 any number of Push...
// in argument order; then exactly one of Call, CallBool, CallInt, CallFloat or
// CallString. A set-up that answers -3 has already restored the stack and
// nothing may follow. SaveTop and RestoreTop bracket other direct use of the
// state and are used in pairs.
//
// Result codes: 0 done; -3 no such function, table or method; -4 no such
// global or not of the kind asked for; -5 the script file or chunk failed;
// -10 the call's result is not of the kind asked for (also after an error).
//
// Script errors go to the global "_ALERT" (dark red lines in the Lua console);
// "print" prints to the console in the interface text colour.
//
// Two environments share the one state:
//  - the full one (globals of the state, every library opened): the user's
//    installed tool, menu and utility scripts, called with BeginGlobalCall,
//    BeginMethodCall, RunFile, CopyGlobal;
//  - the restricted one of layer scripts (KW_LuaSandbox, kw_luasandbox.h):
//    chunks named inside documents, which run under an instruction and a
//    memory budget.
//
// Threads: the state is used by one thread at a time. Each set-up, SaveTop,
// RunFile, CopyGlobal and GetGlobal* takes the host's lock (a recursive
// KW_Locker, so script callbacks on the same thread may re-enter); the lock
// is held from a set-up until its Call... (or its failed set-up), and from
// SaveTop until RestoreTop. Lock order: the Lua lock is taken last, after the
// GDK lock, a window's lock and the application lock; a thread holding the
// GDK lock or a window lock may take it, but code that runs under the Lua lock
// off the main thread takes none of those. Hosts are built and destroyed on
// the main thread.
#ifndef TAVU_UI_KW_LUAHOST_H
#define TAVU_UI_KW_LUAHOST_H

#include "foundation/kw_arraylist.h"
#include "foundation/kw_locker.h"
#include "foundation/kw_string.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

struct lua_State;
class KW_MemoryLedger;
class KW_Wnd;

// The openers of the class library's script packages. The scripting library
// installs them once at start-up (before any host is built); until then the
// OpenKW... calls do nothing.
struct KW_LuaPackageOpeners {
    int (*openKWPackage)(lua_State*) = nullptr;
    int (*openKWGUIPackage)(lua_State*) = nullptr;
    void (*openSimpleDialogRegister)(lua_State*) = nullptr;
};
void KW_SetLuaPackageOpeners(const KW_LuaPackageOpeners& openers);

class KW_LuaHost {
public:
    static constexpr int32_t kMaxSavedPositions = 64;
    // Instructions between two looks at the budget of restricted chunks.
    static constexpr int kInstructionStep = 1000;

    KW_LuaHost();
    ~KW_LuaHost();

    KW_LuaHost(const KW_LuaHost&) = delete;
    KW_LuaHost& operator=(const KW_LuaHost&) = delete;

    lua_State* State() const { return fState; }
    static KW_LuaHost* FromState(lua_State* state);
    // The host of a state a host made (or of one of its coroutines) while
    // a budget is armed in it; null otherwise. Called from inside a script.
    static KW_LuaHost* ArmedHost(lua_State* state);
    static void SetMainWindow(KW_Wnd* window);
    static KW_Wnd* MainWindow();

    // Whether a layer script (a chunk run under the budget) is running in
    // the host of this state or of one of its coroutines; false for a state
    // no host made. Called from the state's own thread, inside a script.
    static bool LayerScriptRunning(lua_State* state);
    // Whether the calling thread is running a layer script in any host
    // (windows are refused then). Safe from any thread: a host whose lock
    // another thread holds is not running one on this thread.
    static bool LayerScriptRunningHere();

    void OpenKWPackages();
    void OpenKWPackage();
    void OpenKWGUIPackages();

    void SaveTop();
    void RestoreTop();

    int RunFile(const char* path);
    int CollectGarbage();

    int GetGlobalBool(const char* name, bool* out);
    int GetGlobalInt(const char* name, int* out);
    int GetGlobalFloat(const char* name, float* out);
    int GetGlobalString(const char* name, KW_String& out);
    int CopyGlobal(const char* name, const char* newName);

    int BeginGlobalCall(const char* function);
    int BeginMethodCall(const char* table, const char* method);
    int BeginStackMethodCall(const char* method);

    void PushBool(bool value);
    void PushInt(int value);
    void PushFloat(float value);
    void PushString(const char* value);
    // An object of a type that no open package registers is pushed as nil.
    void PushObject(void* object, const char* typeName);

    void Call();
    int CallBool(bool* out);
    int CallInt(int* out);
    int CallFloat(float* out);
    int CallString(KW_String& out);

    // Number of saved stack positions held (0..64).
    int32_t SavedCount() const { return fSavedCount; }

    // The host's lock (recursive); held by the set-ups until their call.
    bool Lock(int ms = -1) { return fLock.Lock(ms); }
    void Unlock() { fLock.Unlock(); }

    // The memory, instruction and time budget of restricted chunks. While a
    // budget is armed, allocations beyond the bytes in use at arming +
    // maxBytes fail (a Lua memory error) and every kInstructionStep
    // instructions are counted; beyond maxInstructions, or once maxTime has
    // passed since arming (native work included: the clock is read at every
    // count), the running chunk stops with an error. From then on every further instruction of the chunk, in any of
    // its coroutines, raises that error again, so that no pcall in the script
    // can catch the stop and carry on. Used by KW_LuaSandbox around each
    // restricted run or call; not nested.
    //
    // With a memory account (NewMemoryAccount), the bytes that the account
    // holds may not pass maxBytes either: every block is charged to the
    // account armed when it was allocated or last grown, and handed back when
    // it is freed, whenever that is. So what a document's scripts keep from
    // one call to the next counts against the same budget.
    void ArmBudget(size_t maxBytes, int64_t maxInstructions, uint32_t account = kNoMemoryAccount,
                   std::chrono::milliseconds maxTime = kNoTimeLimit);
    static constexpr uint32_t kNoMemoryAccount = 0;
    static constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::hours(24 * 365);
    uint32_t NewMemoryAccount();
    // Bytes held by blocks charged to the account.
    size_t AccountBytes(uint32_t account) const;
    void DisarmBudget();
    // The native memory bound of the running restricted chunk, armed after
    // ArmBudget until DisarmBudget: once the ledger (kw_memoryledger.h) holds
    // more than limit bytes, the chunk stops as past its instructions, with
    // stopLine (kept by the caller until the disarm) as its one line. Looked
    // at with the instructions (every kInstructionStep of them and at every
    // ChargeWork) and, through the ledger's watch, before the instruction
    // after the allocation that passes the bound.
    void ArmNativeBudget(KW_MemoryLedger* ledger, int64_t limit, const char* stopLine);
    // The bytes the armed ledger may still take (negative past the bound);
    // INT64_MAX without one.
    int64_t NativeRoom() const;
    int64_t NativeLimit() const { return fNativeLimit; }
    // Counts steps of native work done for the running restricted chunk
    // (pattern matching, the loops of the table functions) on the thread L
    // against its instruction budget, and looks at the clock: false when the
    // budget is spent; the chunk then stops at its next instruction, and the
    // caller should raise the stop at once (RaiseStop).
    bool ChargeWork(lua_State* L, int64_t steps);
    // Raises the error that stops the running restricted chunk (after
    // ChargeWork answered false).
    int RaiseStop(lua_State* L);
    // Gives a coroutine of the running restricted chunk the budget's hook as
    // it stands (each thread has its own); called before it is resumed.
    void HookThread(lua_State* thread);
    bool BudgetExceeded() const { return fBudgetExceeded; }
    bool BudgetArmed() const { return fBudgetArmed; }
    // Whether the running restricted chunk has spent its instructions or its
    // time (and so stops at every instruction).
    bool RunStopped() const { return fStop != Stop::kNone; }
    bool RanOutOfTime() const { return fStop == Stop::kTime; }
    bool RanOutOfNativeMemory() const { return fStop == Stop::kNativeMemory; }
    // The line that reports the stop.
    const char* StopMessage() const;
    // Whether a failure of the running restricted chunk gets its line on the
    // console: every failure does, except that a stop of the budget gets one
    // line however many calls it unwinds (the first to ask hears true).
    bool ReportFailureNow();
    size_t BytesInUse() const { return fBytesInUse; }

    // Calls the function below nArgs arguments on top of the stack with the
    // error handler at errorHandler (0: none), for nResults results. A memory
    // error, which Lua raises without calling the handler, is reported on the
    // console here. Answers lua_pcall's status.
    int ProtectedCall(int nArgs, int nResults, int errorHandler);

private:
    friend class KW_LuaSandbox;
    int BeginCall();
    int FindMethod(int tableIndex, const char* method);
    int CallForResult();
    void EndCall();
    static void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize);
    static void CountHook(lua_State* state, struct lua_Debug* ar);
    // The ledger's watch (KW_MemoryLedger::Watch) while the native bound is
    // armed: the budget's hook runs before the chunk's next instruction.
    static void NativeBoundPassed(void* host);
    bool BudgetSpent();
    void StopEveryThread(lua_State* L);

    lua_State* fState = nullptr;
    int32_t fSavedCount = 0;
    int32_t fSavedPositions[kMaxSavedPositions] = {};
    int32_t fArgCount = 0;
    int32_t fErrorHandlerIndex = 0;

    KW_Locker fLock;
    size_t fBytesInUse = 0;
    size_t fByteLimit = 0; // 0: no budget armed
    size_t fAccountLimit = 0;
    int64_t fInstructionLimit = 0;
    int64_t fInstructionCount = 0;
    size_t fGcThreshold = 0;
    // Bytes held per memory account, by number; [0] is kNoMemoryAccount.
    std::vector<size_t> fAccountBytes = std::vector<size_t>(1, 0);
    uint32_t fArmedAccount = kNoMemoryAccount;
    bool fBudgetArmed = false;
    bool fBudgetExceeded = false;
    enum class Stop {
        kNone,
        kInstructions,
        kTime,
        kNativeMemory
    };
    Stop fStop = Stop::kNone;
    bool fStopReported = false; // the stop's line is on the console
    int fHookStep = 0;          // instructions between two counts on every thread
    std::chrono::steady_clock::time_point fDeadline;
    KW_MemoryLedger* fNativeLedger = nullptr; // not owned; armed with the budget
    int64_t fNativeLimit = 0;
    const char* fNativeStopLine = "";
    bool fNativeCollected = false; // the garbage went once past the bound
};

// The script functions "print" and "_ALERT".
int KW_LuaPrint(lua_State* state);
int KW_LuaAlert(lua_State* state);

// One line in dark red on the Lua console (as "_ALERT" prints).
void KW_LuaConsolePrintAlert(const char* text);

// The seam of alerts, dialogs and file choosers: true, after one console
// line naming what was refused, when the calling thread runs a layer script
// (a document never opens a window; the caller then takes the default
// answer without showing anything); false otherwise.
bool KW_RefuseWindowForLayerScript(const char* what);

// The line "print" makes of its arguments (strings and numbers joined by
// TABs; other kinds add nothing). Used by KW_LuaPrint.
KW_String KW_LuaPrintLine(lua_State* state);

#endif
