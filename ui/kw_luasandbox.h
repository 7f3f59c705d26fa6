// KW_LuaSandbox: the restricted environment in which a host runs layer
// scripts, the chunks that documents name (and so untrusted code).
//
// Every chunk it runs, and every chunk that such a chunk makes with
// loadstring, loadfile or dofile, gets one environment table of its own
// (kept in the state's registry for the sandbox's lifetime); the functions a
// file defines and the globals CopyGlobal binds live in that table, and
// BeginGlobalCall finds its functions there. The table offers: the base
// functions assert, error, ipairs, next, pairs, pcall, print, select,
// tonumber, tostring, type, unpack, xpcall, rawequal, rawget, rawset,
// setmetatable, getmetatable (tables only), _VERSION, _ALERT and _G (the
// table itself); copies of the string, table, math and coroutine libraries;
// loadstring, loadfile and dofile that refuse precompiled chunks. There is no
// io, os, package, require, module, loadlib, debug, getfenv, setfenv, load,
// collectgarbage or newproxy.
//
// The sandbox also wraps string.rep, find, match, gmatch and gsub of the
// shared string library (strings reach it through their metatable): an
// empty string or a count below 1 repeats to "" at once, and while a layer
// script runs a pattern longer than 512 characters is refused (the matcher
// recurses on the C stack once per pattern item). Tool scripts get the same
// results as before.
//
// Each run and call runs under a budget of instructions and of memory (bytes
// allocated beyond those in use when it starts): past either the chunk
// stops, a line goes to the Lua console, and the interpreter stays usable.
//
// Threads: every operation takes the host's lock (see kw_luahost.h).
#ifndef TAVU_UI_KW_LUASANDBOX_H
#define TAVU_UI_KW_LUASANDBOX_H

#include "ui/kw_luahost.h"

#include <cstddef>
#include <cstdint>

class KW_LuaSandbox {
public:
    static constexpr size_t kDefaultMemoryBudget = 32u * 1024u * 1024u;
    static constexpr int64_t kDefaultInstructionBudget = 20000000;

    explicit KW_LuaSandbox(KW_LuaHost& host, size_t memoryBudget = kDefaultMemoryBudget,
                           int64_t instructionBudget = kDefaultInstructionBudget);
    ~KW_LuaSandbox();

    KW_LuaSandbox(const KW_LuaSandbox&) = delete;
    KW_LuaSandbox& operator=(const KW_LuaSandbox&) = delete;

    KW_LuaHost& Host() const { return fHost; }

    // Runs a script file (text only) in the environment: 0, or -5 when it
    // cannot be loaded or fails (the message has gone to "_ALERT").
    int RunFile(const char* path);
    // The same for a chunk of text; the name appears in error messages.
    int RunString(const char* chunk, const char* chunkName);
    // Binds newName to the value of name, both in the environment: 0, -4 when
    // name is nil there, -5 on an error.
    int CopyGlobal(const char* name, const char* newName);
    // Prepares a call of a function of the environment: 0, or -3.
    int BeginGlobalCall(const char* function);
    void PushObject(void* object, const char* typeName);
    // Calls the prepared function under the budget, no result.
    void Call();
    void CollectGarbage();

    // Pushes the environment table (for callers that read its globals).
    void PushEnvironment();

private:
    int RunLoaded(int top);

    KW_LuaHost& fHost;
    size_t fMemoryBudget;
    int64_t fInstructionBudget;
    int fEnvRef = 0; // registry reference of the environment table
};

#endif
