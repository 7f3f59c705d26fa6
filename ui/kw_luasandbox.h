// KW_LuaSandbox: the restricted environment in which a host runs layer
// scripts, the chunks that documents name (and so untrusted code).
//
// Each document's scripts (layers pass their document as the key; calls
// without one use a key of their own) get one environment table of their own
// (kept in the state's registry until ForgetDocument or the sandbox's end):
// the chunks they run and the chunks that these make with loadstring,
// loadfile or dofile all see that table, the functions a file defines and
// the globals CopyGlobal binds live in it, and BeginGlobalCall finds its
// functions there. One document's scripts cannot see or change another's.
// The table offers: the base functions assert, error, ipairs, next, pairs,
// pcall, print, select, tonumber, tostring, type, unpack, xpcall, rawequal,
// rawget, rawset, setmetatable, getmetatable (tables only), _VERSION, _ALERT
// and _G (the table itself); copies of the string, table, math and coroutine
// libraries; loadstring, loadfile and dofile that refuse precompiled chunks.
// There is no io, os, package, require, module, loadlib, debug, getfenv,
// setfenv, load, collectgarbage or newproxy.
//
// Files: a script file is read only when it is an ordinary file of at most
// 4 MiB (a device, a pipe or a folder is refused at once, with one line).
// loadfile and dofile read only Lua files ("name.lua", no folder) beside the
// file whose code calls them, under the same rules; a symbolic link there is
// followed only to a file in that same folder (the file read is checked to be
// that folder's entry). Their messages never show the content of a file
// that is not such a Lua file.
//
// The sandbox also wraps string.rep, find, match, gmatch and gsub of the
// shared string library (strings reach it through their metatable): an
// empty string or a count below 1 repeats to "" at once, and while a layer
// script runs a pattern longer than 512 characters is refused (the matcher
// recurses on the C stack once per pattern item) and the matching itself
// counts its steps against the instruction budget (kw_luapattern.h). Tool
// scripts get the same results as before. In the environment's own copies,
// unpack and math.random take their counts without int overflow, and the
// loops of table.insert, remove, foreachi and sort count against the
// instruction budget; xpcall runs its handler under the budget, and
// coroutine.create, resume and wrap keep every coroutine under it. They
// answer as the library's functions do for every range those handle.
//
// Each run and call runs under a budget of instructions (pattern-matching
// steps and the native loops above included), of time (kDefaultTimeBudget,
// native work included) and of memory: a call may not allocate more than the
// memory budget, and the memory that a document's scripts hold, counted
// across all their calls, may not pass it either. Past a budget the chunk
// stops with one line on the Lua console (through error handlers, pcall,
// xpcall and coroutines alike) and the interpreter stays usable; scripts
// that keep more than the memory budget from call to call, or whose call
// takes longer than the time budget, are stopped for good (their
// environment is emptied, later runs and calls do nothing).
//
// The native work of a document's runs and calls - what the bindings make,
// in the document or in objects of the script's own, whatever binding it is
// - is charged to the document's KW_MemoryLedger (kw_memoryledger.h) and
// handed back when it is freed. Once that holds more than the native budget
// (kDefaultNativeBudget), looked at with the instruction count and after each
// run or call (the script's garbage collected first), the document's scripts
// are stopped for good with one line naming the script and the bound; what
// they made stays. Bindings that are told a size can ask the host for the
// room first (KW_LuaHost::NativeRoom).
//
// Threads: every operation takes the host's lock (see kw_luahost.h).
#ifndef TAVU_UI_KW_LUASANDBOX_H
#define TAVU_UI_KW_LUASANDBOX_H

#include "ui/kw_luahost.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class KW_MemoryLedger;

class KW_LuaSandbox {
public:
    static constexpr size_t kDefaultMemoryBudget = 32u * 1024u * 1024u;
    static constexpr int64_t kDefaultInstructionBudget = 20000000;
    // The longest a run or call may take, native work included. The
    // instruction budget ends a script's own loops in well under a second;
    // this bounds the native work it asks for (a loop of slow native calls),
    // with room for a build with sanitizers, several times slower, on a
    // loaded machine.
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build runs our native code (Debug, instrumented) many
    // times slower than the interpreter: the instruction budget must still
    // come first where it comes first in the program.
    static constexpr std::chrono::milliseconds kDefaultTimeBudget = std::chrono::seconds(40);
#else
    static constexpr std::chrono::milliseconds kDefaultTimeBudget = std::chrono::seconds(10);
#endif

    // The native memory (kw_memoryledger.h) that what a document's scripts
    // made may hold - in the document, in objects of their own, in caches -
    // counted across all their runs and calls as it stands.
    static constexpr int64_t kDefaultNativeBudget = 128LL * 1024 * 1024;

    explicit KW_LuaSandbox(KW_LuaHost& host, size_t memoryBudget = kDefaultMemoryBudget,
                           int64_t instructionBudget = kDefaultInstructionBudget,
                           std::chrono::milliseconds timeBudget = kDefaultTimeBudget,
                           int64_t nativeBudget = kDefaultNativeBudget);
    ~KW_LuaSandbox();

    KW_LuaSandbox(const KW_LuaSandbox&) = delete;
    KW_LuaSandbox& operator=(const KW_LuaSandbox&) = delete;

    KW_LuaHost& Host() const
    {
        return fHost;
    }

    // Runs a script file (text only) in the document's environment: 0, or
    // -5 when it cannot be loaded or fails (the message has gone to
    // "_ALERT"), or the document's scripts are stopped.
    int RunFile(const void* document, const char* path);
    // The same for a chunk of text; the name appears in error messages.
    int RunString(const void* document, const char* chunk, const char* chunkName);
    // Binds newName to the value of name, both in the document's
    // environment: 0, -4 when name is nil there, -5 on an error.
    int CopyGlobal(const void* document, const char* name, const char* newName);
    // Prepares a call of a function of the document's environment: 0, or -3
    // (also when the document's scripts are stopped).
    int BeginGlobalCall(const void* document, const char* function);
    // The same with the key of no document.
    int RunFile(const char* path);
    int RunString(const char* chunk, const char* chunkName);
    int CopyGlobal(const char* name, const char* newName);
    int BeginGlobalCall(const char* function);

    void PushObject(void* object, const char* typeName);
    // Calls the prepared function under the budget, no result.
    void Call();
    void CollectGarbage();

    // Drops the document's environment (its scripts are loaded afresh if the
    // key is used again); called when a document goes.
    void ForgetDocument(const void* document);
    // Whether the document's scripts were stopped for the memory they keep.
    bool Stopped(const void* document) const;
    // Bytes held by what the document's scripts allocated.
    size_t MemoryKept(const void* document) const;
    // Native bytes held by what the document's scripts made.
    int64_t NativeMemoryKept(const void* document) const;

    // Pushes the environment table of no document (for callers that read its
    // globals), or of the document.
    void PushEnvironment();
    void PushEnvironment(const void* document);

private:
    struct DocumentScripts {
        int envRef = 0; // registry reference of the environment table
        uint32_t account = KW_LuaHost::kNoMemoryAccount;
        // What the native work of the scripts' runs and calls made.
        std::unique_ptr<KW_MemoryLedger> native;
        bool stopped = false;
    };

    DocumentScripts& ScriptsOf(const void* document);
    int CallBudgeted(const void* document, int nArgs, int errorHandler);
    void StopDocument(const void* document);
    int RunLoaded(const void* document, int top);
    void NameNativeStop(lua_State* L, int nArgs);

    KW_LuaHost& fHost;
    size_t fMemoryBudget;
    int64_t fInstructionBudget;
    std::chrono::milliseconds fTimeBudget;
    int64_t fNativeBudget;
    std::string fNativeStopLine;   // of the armed run or call
    std::string fNativeStopSource; // the script the line names
    std::map<const void*, DocumentScripts> fDocuments;
    const void* fCallDocument = nullptr; // of the prepared call
};

#endif
