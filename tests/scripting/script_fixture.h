// A Lua host with the KW and TAVU packages open, its console captured, and
// helpers that run script text and read results back.
#ifndef TAVU_TESTS_SCRIPTING_SCRIPT_FIXTURE_H
#define TAVU_TESTS_SCRIPTING_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>

#include "foundation/kw_services.h"
#include "scripting/kwpackage.h"
#include "scripting/scriptpackages.h"
#include "scripting/tavupackage.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_luahost.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

// Captures the red console lines of the model's index checks.
class ScriptTestServices : public KW_Services {
public:
    std::vector<std::string> errors;
    void ConsolePrintError(const char* text) override { errors.push_back(text); }
    int DefaultInterpKind() override { return 0; } // new keys interpolate linearly
};

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fOldServices = KW_SetServices(&fServices);
        fPreviousSink = KW_SetConsoleSink([this](const char* text, rgb_color) {
            fConsole += text;
            fConsole += "\n";
        });
        KW_InstallScriptPackages();
        fHost = std::make_unique<KW_LuaHost>();
        fHost->OpenKWPackages();
        OpenTavuPackage(L());
    }

    void TearDown() override
    {
        fHost.reset();
        KW_SetConsoleSink(fPreviousSink);
        KW_SetServices(fOldServices);
    }

    lua_State* L() const { return fHost->State(); }

    // Runs the chunk: "" when it ran, else the error message.
    std::string Run(const std::string& chunk)
    {
        std::string error;
        if (luaL_loadbuffer(L(), chunk.data(), chunk.size(), "test") != 0 || lua_pcall(L(), 0, 0, 0) != 0) {
            error = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "(no message)";
            lua_pop(L(), 1);
        }
        return error;
    }

    // The expression's value: number, text (tostring) and truth.
    double Number(const std::string& expr)
    {
        const std::string error = Run("__result = " + expr);
        EXPECT_EQ(error, "") << expr;
        lua_getglobal(L(), "__result");
        EXPECT_EQ(lua_type(L(), -1), LUA_TNUMBER) << expr;
        const double value = lua_tonumber(L(), -1);
        lua_pop(L(), 1);
        return value;
    }
    std::string Text(const std::string& expr)
    {
        const std::string error = Run("__result = tostring(" + expr + ")");
        EXPECT_EQ(error, "") << expr;
        lua_getglobal(L(), "__result");
        const std::string value = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return value;
    }
    bool Truth(const std::string& expr) { return Text(expr) == "true"; }

    // Makes a program object a script global (a reference, not owned).
    void SetGlobalObject(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }

    // The object address a script global holds (null for a deleted value).
    void* GlobalAddress(const char* name)
    {
        lua_getglobal(L(), name);
        void* address = lua_isuserdata(L(), -1) ? *static_cast<void**>(lua_touserdata(L(), -1)) : nullptr;
        lua_pop(L(), 1);
        return address;
    }

    // Whether the runtime holds the address among the script-owned objects.
    bool IsScriptOwned(void* address)
    {
        lua_pushstring(L(), "tolua_gc");
        lua_rawget(L(), LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L(), address);
        lua_rawget(L(), -2);
        const bool owned = !lua_isnil(L(), -1);
        lua_pop(L(), 2);
        return owned;
    }

    void CollectAll() { lua_gc(L(), LUA_GCCOLLECT, 0); }

    // Each chunk raises exactly its error text.
    struct ErrorCase {
        const char* chunk;
        std::string error;
    };
    void ExpectErrors(const std::vector<ErrorCase>& cases)
    {
        for (const ErrorCase& c : cases)
            EXPECT_EQ(Run(c.chunk), c.error) << c.chunk;
    }

    // The console lines of index errors since the last call, one string.
    std::string TakeErrors()
    {
        std::string all;
        for (const std::string& line : fServices.errors)
            all += line + "\n";
        fServices.errors.clear();
        return all;
    }

    std::string fConsole;

private:
    KW_ConsoleSink fPreviousSink;
    ScriptTestServices fServices;
    KW_Services* fOldServices = nullptr;
    std::unique_ptr<KW_LuaHost> fHost;
};

// The argument error text for argument n of function fn.
inline std::string ArgError(const std::string& fn, int n, const std::string& given, const std::string& asked)
{
    return "error in function '" + fn + "'.\n     argument #" + std::to_string(n) + " is '" + given + "'; '" +
           asked + "' expected.\n";
}

inline std::string AssignError(const std::string& given, const std::string& asked)
{
    return "invalid type in variable assignment.\n     value is '" + given + "'; '" + asked + "' expected.\n";
}

// A script expression: the names of the functions in the table that the
// expression gives (a class's methods, or its '.get' / '.set' accessors),
// sorted and joined by blanks; internal names ("." or "_" first) left out.
inline std::string SortedFunctionNames(const std::string& table)
{
    return "(function(t) local n = {} for k, v in pairs(t or {}) do "
           "if type(v) == 'function' and not k:find('^[_.]') then n[#n + 1] = k end end "
           "table.sort(n) return table.concat(n, ' ') end)(" +
           table + ")";
}

#endif
