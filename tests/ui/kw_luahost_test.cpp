// The Lua host: print, globals, calls and their result codes, the stack
// height after every path, the thread lock, and the restricted environment
// of layer scripts against hostile chunks. Headless: the console goes to a
// capturing sink.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"
#include "ui/kw_alert.h"
#include "ui/kw_app.h"
#include "ui/kw_dialog.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_luahost.h"
#include "ui/kw_luasandbox.h"

namespace {

struct Line {
    std::string text;
    rgb_color colour;
};

class LuaHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fPrevious = KW_SetConsoleSink([this](const char* text, rgb_color colour) {
            fLines.push_back(Line{text, colour});
        });
    }
    void TearDown() override { KW_SetConsoleSink(fPrevious); }

    // Runs a chunk in the full environment.
    void Run(const char* chunk)
    {
        test_support::WriteWholeFile(fFolder.Path("chunk.lua"), chunk);
        ASSERT_EQ(0, fHost.RunFile(fFolder.Path("chunk.lua").c_str())) << chunk;
    }
    bool AnyLineContains(const char* text) const
    {
        for (const Line& line : fLines) {
            if (line.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    KW_ConsoleSink fPrevious;
    std::vector<Line> fLines;
    test_support::TempFolder fFolder{"luahost"};
    KW_LuaHost fHost;
};

bool IsDarkRed(rgb_color c)
{
    return c.r == 128 && c.g == 0 && c.b == 0 && c.a == 255;
}

TEST_F(LuaHostTest, PrintJoinsStringsAndNumbersWithTabs)
{
    Run("print('a', 1, true, 'b')\nprint(nil, 's')\nprint()");
    ASSERT_EQ(3u, fLines.size());
    EXPECT_EQ("a\t1\tb", fLines[0].text);
    EXPECT_EQ("\ts", fLines[1].text);
    EXPECT_EQ("", fLines[2].text);
}

TEST_F(LuaHostTest, GlobalsOfEachKind)
{
    Run("half = 2.5 minus = -2.5 text = '7' t = {} yes = true name = 'x' num = 12");
    const struct {
        const char* name;
        int code;
        int value;
    } ints[] = {{"half", 0, 3}, {"minus", 0, -3}, {"text", 0, 7}, {"t", -4, 0}, {"missing", -4, 0}};
    for (const auto& c : ints) {
        int out = 99;
        EXPECT_EQ(c.code, fHost.GetGlobalInt(c.name, &out)) << c.name;
        EXPECT_EQ(c.value, out) << c.name;
    }
    bool b = true;
    EXPECT_EQ(-4, fHost.GetGlobalBool("num", &b));
    EXPECT_FALSE(b);
    EXPECT_EQ(0, fHost.GetGlobalBool("yes", &b));
    EXPECT_TRUE(b);
    float f = 1.0f;
    EXPECT_EQ(0, fHost.GetGlobalFloat("half", &f));
    EXPECT_FLOAT_EQ(2.5f, f);
    EXPECT_EQ(-4, fHost.GetGlobalFloat("t", &f));
    EXPECT_EQ(0.0f, f);
    KW_String s("old");
    EXPECT_EQ(0, fHost.GetGlobalString("num", s));
    EXPECT_STREQ("12", s.Text());
    EXPECT_EQ(-4, fHost.GetGlobalString("t", s));
    EXPECT_STREQ("", s.Text());
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

TEST_F(LuaHostTest, ReadingAGlobalThatRaisesIsMissing)
{
    Run("setmetatable(_G, {__index = function() error('no') end})");
    int out = 5;
    EXPECT_EQ(-4, fHost.GetGlobalInt("anything", &out));
    EXPECT_EQ(0, out);
    EXPECT_EQ(-3, fHost.BeginGlobalCall("anything"));
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

TEST_F(LuaHostTest, CopyGlobalBindsTheSameValueThroughTheApi)
{
    Run("t = {}");
    EXPECT_EQ(-4, fHost.CopyGlobal("undefined", "u"));
    EXPECT_EQ(0, fHost.CopyGlobal("t", "u"));
    Run("same = (t == u)");
    bool same = false;
    EXPECT_EQ(0, fHost.GetGlobalBool("same", &same));
    EXPECT_TRUE(same);
    // A name that would be code if pasted into a chunk is only a name.
    EXPECT_EQ(0, fHost.CopyGlobal("t", "x = 1 os.exit() --"));
    int x = 0;
    EXPECT_EQ(-4, fHost.GetGlobalInt("x", &x));
    // A global table that refuses new names: the error is reported, -5.
    Run("setmetatable(_G, {__newindex = function() error('read-only') end})");
    EXPECT_EQ(-5, fHost.CopyGlobal("t", "fresh"));
    EXPECT_TRUE(AnyLineContains("read-only"));
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

TEST_F(LuaHostTest, CallsAnswerTheirCodesAndRestoreTheStack)
{
    Run("function twice(x) return x * 2 end\n"
        "function fail() error('broken') end\n"
        "function name(a, b) return a .. b end\n"
        "obj = {n = 4}\n"
        "function obj:get(k) return self.n + k end\n"
        "function obj:bad() error('bad method') end\n");
    lua_State* L = fHost.State();
    int i = 0;
    ASSERT_EQ(0, fHost.BeginGlobalCall("twice"));
    fHost.PushFloat(1.25f);
    EXPECT_EQ(0, fHost.CallInt(&i));
    EXPECT_EQ(3, i); // 2.5 rounds away from zero
    EXPECT_EQ(0, lua_gettop(L));

    KW_String s;
    ASSERT_EQ(0, fHost.BeginGlobalCall("name"));
    fHost.PushString("ab");
    fHost.PushInt(3);
    EXPECT_EQ(0, fHost.CallString(s));
    EXPECT_STREQ("ab3", s.Text());

    ASSERT_EQ(0, fHost.BeginMethodCall("obj", "get"));
    fHost.PushInt(1);
    EXPECT_EQ(0, fHost.CallInt(&i));
    EXPECT_EQ(5, i);

    EXPECT_EQ(-3, fHost.BeginMethodCall("obj", "nothing"));
    EXPECT_EQ(-3, fHost.BeginMethodCall("nothing", "get"));
    EXPECT_EQ(-3, fHost.BeginGlobalCall("obj"));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(0, fHost.SavedCount());

    bool b = true;
    fLines.clear();
    ASSERT_EQ(0, fHost.BeginMethodCall("obj", "bad"));
    EXPECT_EQ(-10, fHost.CallBool(&b));
    EXPECT_TRUE(b); // unchanged
    ASSERT_FALSE(fLines.empty());
    EXPECT_TRUE(IsDarkRed(fLines[0].colour));
    EXPECT_NE(std::string::npos, fLines[0].text.find("bad method"));
    EXPECT_EQ(0, lua_gettop(L));

    ASSERT_EQ(0, fHost.BeginGlobalCall("fail"));
    fHost.Call();
    float f = 7.0f;
    ASSERT_EQ(0, fHost.BeginGlobalCall("twice"));
    fHost.PushString("not a number");
    EXPECT_EQ(-10, fHost.CallFloat(&f));
    EXPECT_EQ(7.0f, f);
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaHostTest, StackMethodCallKeepsTheObjectBelow)
{
    Run("obj = {} function obj:one() return 1 end");
    lua_State* L = fHost.State();
    lua_getfield(L, LUA_GLOBALSINDEX, "obj");
    int i = 0;
    ASSERT_EQ(0, fHost.BeginStackMethodCall("one"));
    EXPECT_EQ(0, fHost.CallInt(&i));
    EXPECT_EQ(1, i);
    EXPECT_EQ(1, lua_gettop(L));
    EXPECT_EQ(-3, fHost.BeginStackMethodCall("two"));
    EXPECT_EQ(1, lua_gettop(L));
    lua_pop(L, 1);
    lua_pushnumber(L, 3); // not indexable: no error escapes
    EXPECT_EQ(-3, fHost.BeginStackMethodCall("one"));
    lua_settop(L, 0);
    EXPECT_EQ(-3, fHost.BeginStackMethodCall("one"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaHostTest, SavedPositionsStopAtSixtyFour)
{
    lua_State* L = fHost.State();
    ASSERT_TRUE(lua_checkstack(L, 80));
    for (int i = 0; i < 70; ++i) {
        fHost.SaveTop();
        lua_pushnumber(L, i);
    }
    EXPECT_EQ(64, fHost.SavedCount());
    for (int i = 0; i < 70; ++i)
        fHost.RestoreTop();
    EXPECT_EQ(0, fHost.SavedCount());
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaHostTest, RunFileFailuresAnswerMinusFive)
{
    EXPECT_EQ(-5, fHost.RunFile(fFolder.Path("absent.lua").c_str()));
    test_support::WriteWholeFile(fFolder.Path("syntax.lua"), "x = = 1");
    EXPECT_EQ(-5, fHost.RunFile(fFolder.Path("syntax.lua").c_str()));
    test_support::WriteWholeFile(fFolder.Path("raise.lua"), "error('at run')");
    EXPECT_EQ(-5, fHost.RunFile(fFolder.Path("raise.lua").c_str()));
    EXPECT_TRUE(AnyLineContains("at run"));
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

TEST_F(LuaHostTest, FromStateAndFullLibraries)
{
    EXPECT_EQ(&fHost, KW_LuaHost::FromState(fHost.State()));
    EXPECT_EQ(nullptr, KW_LuaHost::FromState(nullptr));
    // Tool scripts keep every library.
    Run("ok = type(io.open) == 'function' and type(os.time) == 'function'"
        " and type(debug.getinfo) == 'function' and type(package.loadlib) == 'function'");
    bool ok = false;
    EXPECT_EQ(0, fHost.GetGlobalBool("ok", &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, fHost.CollectGarbage());
}

TEST_F(LuaHostTest, OneThreadAtATime)
{
    Run("function add(n) total = (total or 0) + n return total end");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 500; ++i) {
                int out = 0;
                if (fHost.BeginGlobalCall("add") == 0) {
                    fHost.PushInt(1);
                    fHost.CallInt(&out);
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    int total = 0;
    EXPECT_EQ(0, fHost.GetGlobalInt("total", &total));
    EXPECT_EQ(2000, total);
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

// A document never opens a window: on the thread that runs a layer script
// (the host's lock held, the budget armed) alerts, dialogs and file choosers
// answer at once without one; other threads, and the same thread after the
// script, are not affected.
TEST_F(LuaHostTest, WindowsAreRefusedOnlyOnTheThreadRunningALayerScript)
{
    EXPECT_FALSE(KW_LuaHost::LayerScriptRunningHere());
    ASSERT_TRUE(fHost.Lock());
    fHost.ArmBudget(1u << 20, 1000000);
    bool elsewhere = true;
    std::thread([&] { elsewhere = KW_LuaHost::LayerScriptRunningHere(); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(KW_LuaHost::LayerScriptRunning(fHost.State()));

    // The question's default: its first button. Nothing is shown, so no
    // display is needed and the calls return at once.
    EXPECT_EQ(0, Alert(nullptr, ALERT_QUESTION, "Keep it?", nullptr, nullptr, "Yes", "No", nullptr));
    EXPECT_EQ(MSG_CANCEL, (new KW_Dialog("Settings", nullptr, 0))->DoModal());
    (new KW_Dialog("Panel", nullptr, 0))->DoModeless();
    KW_App::OpenFileDialog(nullptr, "Open", nullptr, 1);
    fHost.DisarmBudget();
    fHost.Unlock();
    EXPECT_FALSE(KW_LuaHost::LayerScriptRunningHere());

    const char* const expected[] = {"an alert", "a dialog", "a dialog", "a file chooser"};
    ASSERT_EQ(fLines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fLines[i].text,
                  std::string("A layer script cannot open windows: ") + expected[i] + " was not shown.");
        EXPECT_TRUE(IsDarkRed(fLines[i].colour));
    }
}

// Layer scripts: each hostile chunk is refused or stopped with a console
// line, and the host (both environments) works afterwards.
class LuaSandboxTest : public LuaHostTest {
protected:
    KW_LuaSandbox fSandbox{fHost, 4u * 1024u * 1024u, 2000000};

    int RunLayer(const std::string& chunk) { return fSandbox.RunString(chunk.c_str(), "=layer"); }
    void ExpectUsable()
    {
        EXPECT_EQ(0, lua_gettop(fHost.State()));
        EXPECT_EQ(0, RunLayer("function f(x) return x + 1 end"));
        ASSERT_EQ(0, fSandbox.BeginGlobalCall("f"));
        fSandbox.PushObject(nullptr, "nothing");
        fSandbox.Call();
        Run("full_ok = type(os.time()) == 'number'");
        bool ok = false;
        EXPECT_EQ(0, fHost.GetGlobalBool("full_ok", &ok));
        EXPECT_TRUE(ok);
    }
};

TEST_F(LuaSandboxTest, HostileChunksAreRefusedOrStopped)
{
    const std::string out = fFolder.Path("written.txt");
    const struct {
        const char* what;
        std::string chunk;
    } cases[] = {
        {"os.execute", "os.execute('touch " + out + "')"},
        {"io.open for writing", "io.open('" + out + "', 'w'):write('x')"},
        {"loadlib", "loadlib('libc.so.6', 'system')"},
        {"package.loadlib", "package.loadlib('libc.so.6', 'system')"},
        {"require", "require('os')"},
        {"debug", "debug.getregistry()"},
        {"getfenv escape", "getfenv(0).os.execute('touch " + out + "')"},
        {"setfenv escape", "setfenv(1, {})"},
        {"string metatable", "getmetatable('').__index.rep = nil"},
        {"loadstring into full env", "loadstring('os.execute(\"touch " + out + "\")')()"},
        {"precompiled chunk", "assert(loadstring(string.dump(function() end)))"},
        {"memory bomb", "local s = string.rep('x', 64 * 1024 * 1024)"},
        {"growing bomb", "local t = {} local s = 'xxxxxxxx' while true do s = s .. s t[#t + 1] = s end"},
        {"table bomb", "local t = {} for i = 1, 1e9 do t[i] = i end"},
        {"endless loop", "while true do end"},
        {"empty string repeated for ever",
         "local s = ('x'):rep(0) .. string.rep('', 1e15) .. (''):rep(1e15)"
         " assert(s == '') while true do end"},
        {"deep pattern", "local p = ('a?'):rep(100000) string.find('a', p)"},
        {"deep pattern through the metatable", "local p = ('a*'):rep(100000) ('a'):match(p)"},
        {"loop catching its stop", "while true do pcall(function() while true do end end) end"},
        {"endless coroutine", "coroutine.wrap(function() while true do end end)()"},
        {"endless recursion by tail call", "local function f() return f() end f()"},
    };
    for (const auto& c : cases) {
        fLines.clear();
        EXPECT_EQ(-5, RunLayer(c.chunk)) << c.what;
        EXPECT_FALSE(fLines.empty()) << c.what;
        EXPECT_EQ(0, lua_gettop(fHost.State())) << c.what;
    }
    EXPECT_TRUE(test_support::FolderEntries(fFolder.Path()).empty());
    // The shared string library answers tool scripts as before.
    Run("rep_ok = string.rep('a', 2) == 'aa' and string.rep('', 5) == '' and ('ab'):rep(0) == ''"
        " and select(2, string.find('xaab', 'a+')) == 3 and #(('a?'):rep(600)) == 1200"
        " and string.find('', ('a?'):rep(600)) == 1 and string.gsub('aa', 'a', 'b') == 'bb'");
    bool ok = false;
    EXPECT_EQ(0, fHost.GetGlobalBool("rep_ok", &ok));
    EXPECT_TRUE(ok);
    ExpectUsable();
}

TEST_F(LuaSandboxTest, AStoppedCallReportsAndLeavesTheHostUsable)
{
    ASSERT_EQ(0, RunLayer("function spin() while true do end end"
                          " function grab() local t = {} for i = 1, 1e9 do t[i] = {} end end"));
    for (const char* name : {"spin", "grab"}) {
        fLines.clear();
        ASSERT_EQ(0, fSandbox.BeginGlobalCall(name));
        fSandbox.Call();
        EXPECT_FALSE(fLines.empty()) << name;
        EXPECT_TRUE(IsDarkRed(fLines[0].colour)) << name;
    }
    ExpectUsable();
    // A tool script may use more than a layer script's budget.
    Run("big = #string.rep('x', 8 * 1024 * 1024)");
    int big = 0;
    EXPECT_EQ(0, fHost.GetGlobalInt("big", &big));
    EXPECT_EQ(8 * 1024 * 1024, big);
}

TEST_F(LuaSandboxTest, LayerGlobalsStayInTheirEnvironment)
{
    ASSERT_EQ(0, RunLayer("layer_value = 3 function frame() return layer_value end"
                          " local f = loadstring('inner = 5') f()"));
    int value = 0;
    EXPECT_EQ(-4, fHost.GetGlobalInt("layer_value", &value));
    EXPECT_EQ(-4, fHost.GetGlobalInt("inner", &value));
    EXPECT_EQ(-3, fHost.BeginGlobalCall("frame"));
    EXPECT_EQ(-4, fSandbox.CopyGlobal("undefined", "x"));
    EXPECT_EQ(0, fSandbox.CopyGlobal("frame", "renamed"));
    EXPECT_EQ(0, fSandbox.BeginGlobalCall("renamed"));
    fSandbox.Call();
    EXPECT_EQ(0, RunLayer("assert(inner == 5 and _G.inner == 5)"
                          " assert(getfenv == nil and setfenv == nil and io == nil and os == nil)"));
    test_support::WriteWholeFile(fFolder.Path("layer.lua"), "from_file = math.floor(2.5)");
    EXPECT_EQ(0, fSandbox.RunFile(fFolder.Path("layer.lua").c_str()));
    EXPECT_EQ(-5, fSandbox.RunFile(fFolder.Path("absent.lua").c_str()));
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

} // namespace
