// The Lua host: print, globals, calls and their result codes, the stack
// height after every path, the thread lock, and the restricted environment
// of layer scripts against hostile chunks. Headless: the console goes to a
// capturing sink.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// A Line holds one console line caught by the test sink, with its colour.
struct Line {
    std::string text;
    rgb_color colour;
};

class LuaHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink records every console line in fLines and keeps the previous sink. TearDown puts
        // that previous sink back.
        fPrevious = KW_SetConsoleSink([this](const char* text, rgb_color colour) {
            fLines.push_back(Line{text, colour});
        });
    }
    void TearDown() override { KW_SetConsoleSink(fPrevious); }

    // Runs a chunk in the full environment.
    void Run(const char* chunk)
    {
        // The chunk is written to a file and run through RunFile, so it runs in the full
        // environment and must answer 0.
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
    // Dark red, 128, 0, 0 at full alpha, is the colour the host reports script errors in.
    return c.r == 128 && c.g == 0 && c.b == 0 && c.a == 255;
}

TEST_F(LuaHostTest, PrintJoinsStringsAndNumbersWithTabs)
{
    // A boolean leaves neither a field nor a tab. A nil leaves an empty field before its tab.
    // print() with no arguments gives an empty line.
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
    // A number is not a boolean: the call answers -4 and writes false.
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
    // A number is turned into text; a table answers -4 and empties the string.
    EXPECT_EQ(0, fHost.GetGlobalString("num", s));
    EXPECT_STREQ("12", s.Text());
    EXPECT_EQ(-4, fHost.GetGlobalString("t", s));
    EXPECT_STREQ("", s.Text());
    // None of the reads leave anything on the Lua stack.
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

TEST_F(LuaHostTest, ReadingAGlobalThatRaisesIsMissing)
{
    Run("setmetatable(_G, {__index = function() error('no') end})");
    int out = 5;
    // When _G's __index raises, the read counts as a missing name (-4, out set to 0). A call to
    // that name answers -3.
    EXPECT_EQ(-4, fHost.GetGlobalInt("anything", &out));
    EXPECT_EQ(0, out);
    EXPECT_EQ(-3, fHost.BeginGlobalCall("anything"));
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

TEST_F(LuaHostTest, CopyGlobalBindsTheSameValueThroughTheApi)
{
    Run("t = {}");
    EXPECT_EQ(-4, fHost.CopyGlobal("undefined", "u"));
    // After the copy, u and t hold the same table, so the chunk's comparison is true.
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
    // When _G's __newindex raises, CopyGlobal answers -5 and prints the error.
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
    // BeginGlobalCall pushes the function and the Push calls add its arguments. The Call variant
    // runs it, converts the result and empties the stack. Here 1.25 * 2 = 2.5 rounds to 3.
    ASSERT_EQ(0, fHost.BeginGlobalCall("twice"));
    fHost.PushFloat(1.25f);
    EXPECT_EQ(0, fHost.CallInt(&i));
    EXPECT_EQ(3, i); // 2.5 rounds away from zero
    EXPECT_EQ(0, lua_gettop(L));

    KW_String s;
    // 'ab' .. 3 gives "ab3".
    ASSERT_EQ(0, fHost.BeginGlobalCall("name"));
    fHost.PushString("ab");
    fHost.PushInt(3);
    EXPECT_EQ(0, fHost.CallString(s));
    EXPECT_STREQ("ab3", s.Text());

    // BeginMethodCall pushes obj.get with obj as self, so the result is 4 + 1 = 5.
    ASSERT_EQ(0, fHost.BeginMethodCall("obj", "get"));
    fHost.PushInt(1);
    EXPECT_EQ(0, fHost.CallInt(&i));
    EXPECT_EQ(5, i);

    // A missing method, a missing object, or a global that is not a function answers -3 and leaves
    // the stack and the saved positions as they were.
    EXPECT_EQ(-3, fHost.BeginMethodCall("obj", "nothing"));
    EXPECT_EQ(-3, fHost.BeginMethodCall("nothing", "get"));
    EXPECT_EQ(-3, fHost.BeginGlobalCall("obj"));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(0, fHost.SavedCount());

    bool b = true;
    fLines.clear();
    ASSERT_EQ(0, fHost.BeginMethodCall("obj", "bad"));
    // An error in the called function answers -10 and leaves the output untouched. The error is
    // printed in dark red.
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
    // Doubling a string raises, so this also answers -10 and f keeps 7.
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
    // BeginStackMethodCall uses the value already on top as self. After the call that object is
    // still on the stack, at height 1.
    ASSERT_EQ(0, fHost.BeginStackMethodCall("one"));
    EXPECT_EQ(0, fHost.CallInt(&i));
    EXPECT_EQ(1, i);
    EXPECT_EQ(1, lua_gettop(L));
    EXPECT_EQ(-3, fHost.BeginStackMethodCall("two"));
    EXPECT_EQ(1, lua_gettop(L));
    lua_pop(L, 1);
    // Indexing a number for the method fails without raising, as does an empty stack; both answer
    // -3.
    lua_pushnumber(L, 3); // not indexable: no error escapes
    EXPECT_EQ(-3, fHost.BeginStackMethodCall("one"));
    lua_settop(L, 0);
    EXPECT_EQ(-3, fHost.BeginStackMethodCall("one"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaHostTest, SavedPositionsStopAtSixtyFour)
{
    lua_State* L = fHost.State();
    // Room for 70 values is reserved before pushing them.
    ASSERT_TRUE(lua_checkstack(L, 80));
    for (int i = 0; i < 70; ++i) {
        fHost.SaveTop();
        lua_pushnumber(L, i);
    }
    // SaveTop records at most 64 positions; later saves are not kept.
    EXPECT_EQ(64, fHost.SavedCount());
    for (int i = 0; i < 70; ++i)
        fHost.RestoreTop();
    EXPECT_EQ(0, fHost.SavedCount());
    // Restores beyond the saved positions do nothing. The earliest saved height, 0, is the one
    // that remains.
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaHostTest, RunFileFailuresAnswerMinusFive)
{
    // A missing file, a syntax error and a runtime error all answer -5. The runtime error is
    // printed and the stack is emptied.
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
    // FromState maps a state back to its host; null gives null.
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
    // Four threads each add 1 five hundred times. The exact total of 2000 holds only if each
    // Begin, Push and Call sequence runs without another thread's steps in between.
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
    // Holding the host's lock with the budget armed marks this thread as running a layer script.
    // Another thread still asks false.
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
    // Disarming and unlocking clear the mark for this thread.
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
    // The sandbox shares fHost's state and gets a 4 MiB memory budget.
    KW_LuaSandbox fSandbox{fHost, 4u * 1024u * 1024u, 2000000};

    // The chunk runs in the layer environment under the name "=layer".
    int RunLayer(const std::string& chunk) { return fSandbox.RunString(chunk.c_str(), "=layer"); }
    // This checks that the host still works after a sandbox run. The stack must be empty, the
    // sandbox must still define and call a function, and a tool script must still reach os.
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
    // Every hostile chunk answers -5, prints at least one line and leaves the stack empty.
    for (const auto& c : cases) {
        fLines.clear();
        EXPECT_EQ(-5, RunLayer(c.chunk)) << c.what;
        EXPECT_FALSE(fLines.empty()) << c.what;
        EXPECT_EQ(0, lua_gettop(fHost.State())) << c.what;
    }
    // No case managed to create a file in the folder.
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
    // Defining the functions is allowed. Calling them is what gets stopped: spin by the time
    // budget and grab by the memory budget.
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

// A native function that keeps a block of the size asked for in the vector
// of its upvalue and answers how many it keeps; with no size it frees them.
int KeepBlock(lua_State* L)
{
    // Upvalue 1 is a pointer to the test's vector. A number argument allocates a block of that
    // size, and any other argument frees all blocks.
    auto* kept = static_cast<std::vector<std::unique_ptr<char[]>>*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (lua_isnumber(L, 1))
        kept->emplace_back(new char[static_cast<size_t>(lua_tointeger(L, 1))]);
    else
        kept->clear();
    lua_pushinteger(L, static_cast<lua_Integer>(kept->size()));
    return 1;
}

// What the natives that a document's layer scripts call allocate is the
// document's, as it stands: what they free is given back, and the allocation
// that passes the bound stops the scripts before their next instruction,
// however few instructions a loop of large allocations takes.
TEST_F(LuaSandboxTest, NativeMemoryIsBoundedWhateverNativeMakesIt)
{
    const int64_t kBound = 1024 * 1024;
    // Native memory for each document is bounded at kBound, 1 MiB.
    KW_LuaSandbox sandbox(fHost, 4u * 1024u * 1024u, 2000000, KW_LuaSandbox::kDefaultTimeBudget, kBound);
    std::vector<std::unique_ptr<char[]>> kept;
    int documents[2];
    // Each document is keyed by an address. keep is bound into that document's environment table,
    // and the table is then popped.
    for (const int& document : documents) {
        sandbox.PushEnvironment(&document);
        lua_pushlightuserdata(fHost.State(), &kept);
        lua_pushcclosure(fHost.State(), KeepBlock, 1);
        lua_setfield(fHost.State(), -2, "keep");
        lua_pop(fHost.State(), 1);
    }

    // Made and freed again, over and over: never more than a block stands.
    EXPECT_EQ(0, sandbox.RunString(&documents[0], "for i = 1, 50 do keep(500000) keep() end", "=given back"));
    EXPECT_TRUE(fLines.empty());
    EXPECT_LT(sandbox.NativeMemoryKept(&documents[0]), 1024);

    // Kept: eleven blocks pass the bound, and the twelfth is never made (a
    // hundred such calls take some 400 instructions, fewer than the count
    // between two looks at the budget).
    EXPECT_EQ(-5, sandbox.RunString(&documents[1], "for i = 1, 100 do keep(100000) end", "=kept"));
    // Ten 100000-byte blocks make 1000000 bytes, under 1048576. The eleventh makes 1100000, over
    // the bound, and the script stops before a twelfth.
    EXPECT_EQ(kept.size(), 11u);
    ASSERT_EQ(fLines.size(), 1u);
    EXPECT_EQ(fLines[0].text,
              "Layer script \"kept\": the layer scripts of a document may hold at most 1 MiB of "
              "memory; they are stopped.");
    // For good: their later runs make nothing; what they made stays theirs
    // until it is freed.
    EXPECT_TRUE(sandbox.Stopped(&documents[1]));
    // A stopped document stays stopped, so its later runs answer -5 and add no block.
    EXPECT_EQ(-5, sandbox.RunString(&documents[1], "keep(100000)", "=kept"));
    EXPECT_EQ(kept.size(), 11u);
    EXPECT_GT(sandbox.NativeMemoryKept(&documents[1]), kBound);
    // Freeing the blocks lowers the document's count, even though it is stopped.
    kept.clear();
    EXPECT_LT(sandbox.NativeMemoryKept(&documents[1]), 1024);
    // Another document's scripts run on.
    EXPECT_EQ(0, sandbox.RunString(&documents[0], "keep(100000) keep()", "=given back"));
    // ForgetDocument drops each document's environment and counts.
    sandbox.ForgetDocument(&documents[0]);
    sandbox.ForgetDocument(&documents[1]);
}

TEST_F(LuaSandboxTest, LayerGlobalsStayInTheirEnvironment)
{
    // A layer's globals, including those set by a chunk it loads itself, go into its environment.
    // The host's globals never see them.
    ASSERT_EQ(0, RunLayer("layer_value = 3 function frame() return layer_value end"
                          " local f = loadstring('inner = 5') f()"));
    int value = 0;
    EXPECT_EQ(-4, fHost.GetGlobalInt("layer_value", &value));
    EXPECT_EQ(-4, fHost.GetGlobalInt("inner", &value));
    EXPECT_EQ(-3, fHost.BeginGlobalCall("frame"));
    EXPECT_EQ(-4, fSandbox.CopyGlobal("undefined", "x"));
    // The sandbox's CopyGlobal and BeginGlobalCall work in the layer environment, where frame
    // exists.
    EXPECT_EQ(0, fSandbox.CopyGlobal("frame", "renamed"));
    EXPECT_EQ(0, fSandbox.BeginGlobalCall("renamed"));
    fSandbox.Call();
    // Inside the layer environment, _G is that environment. getfenv, setfenv, io and os are
    // absent.
    EXPECT_EQ(0, RunLayer("assert(inner == 5 and _G.inner == 5)"
                          " assert(getfenv == nil and setfenv == nil and io == nil and os == nil)"));
    test_support::WriteWholeFile(fFolder.Path("layer.lua"), "from_file = math.floor(2.5)");
    EXPECT_EQ(0, fSandbox.RunFile(fFolder.Path("layer.lua").c_str()));
    EXPECT_EQ(-5, fSandbox.RunFile(fFolder.Path("absent.lua").c_str()));
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

// The matcher layer scripts get answers as the library does.
TEST_F(LuaSandboxTest, BoundedPatternMatchingAnswersAsTheLibraryDoes)
{
    // Each expression's results, joined into one text.
    const char* const expressions[] = {
        "string.find('hello world', 'o w')",
        "string.find('hello world', 'l+')",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'xyz', 1, true)",
        "string.find('a.b', '.', 1, true)",
        "string.find('hello', '', 10)",
        "string.find('  key = value', '^%s*(%w+)%s*=%s*(%w+)$')",
        "string.find('THE (quick) fox', '%((%a+)%)')",
        "string.find('abc', '()b()')",
        "string.match('2024-01-15', '(%d+)-(%d+)-(%d+)')",
        "string.match('f(a(b)c)d', '%b()')",
        "string.match('THE quick', '%f[%a]%a+', 4)",
        "string.match('[x]', '[%[]x[]]')",
        "string.match('abcabc', '(abc)%1')",
        "string.match('aaa', 'a-b')",
        "string.match('aaab', 'a-b')",
        "string.match('x = 10', '^(%w+)%s*=%s*(%d+)$')",
        "string.match('caf\\233', '[^%z\\1-\\127]')",
        "string.match('end', '$')",
        "string.match('a$b', 'a$b')",
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello', '', '-')",
        "string.gsub('abc', '%w', '%0%0', 2)",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
        "string.gsub('a b c', '%a', function(c) if c ~= 'b' then return c:upper() end end)",
        "string.gsub('abc', '^a', 'x')",
        "string.gsub('100%', '%%', ' percent')",
        "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do"
        " t[#t + 1] = k .. v end return table.concat(t, ',') end)()",
        "(function() local n = 0 for w in ('one two'):gmatch('%a*') do n = n + 1 end return n end)()",
        "('x'):rep(3):find('xx', 2)",
        "pcall(string.find, 'a', '[a')",
        "pcall(string.find, 'a', '%')",
        "pcall(string.match, 'a', '(()')",
        "pcall(string.gsub, 'a', '(a)', '%2')",
        "pcall(string.gsub, 'a', 'a', true)",
        "pcall(string.find, 'a', '%f')",
        "pcall(string.match, 'a', '%1')",
    };
    // all turns every result into text, nils included, and joins the texts with spaces. The
    // parentheses around select keep only the i-th value.
    std::string chunk =
        "local function all(...) local t = {} for i = 1, select('#', ...) do"
        " t[#t + 1] = tostring((select(i, ...))) end return table.concat(t, ' ') end\n"
        "results = {}\n";
    for (const char* e : expressions)
        chunk += std::string("results[#results + 1] = all(") + e + ")\n";
    chunk += "joined = table.concat(results, '\\n')\n";
    // The library's answers, from a tool script.
    Run(chunk.c_str());
    KW_String expected;
    ASSERT_EQ(0, fHost.GetGlobalString("joined", expected));
    // The same expressions in a layer script.
    ASSERT_EQ(0, RunLayer(chunk + "print(joined)"));
    ASSERT_FALSE(fLines.empty());
    std::string printed;
    // Lines are joined with line feeds, so the text matches whether print delivered one line or
    // one per line feed.
    for (const Line& line : fLines)
        printed += (printed.empty() ? "" : "\n") + line.text;
    EXPECT_EQ(std::string(expected.Text()), printed);
}

// Patterns that backtrack for ever stop within the budget, whichever way
// the script reaches the matcher.
TEST_F(LuaSandboxTest, BacktrackingPatternsStopWithinTheBudget)
{
    // These patterns backtrack so long that they cannot end within the time budget. They reach the
    // matcher through find, match, gsub, gmatch, a method call, pcall and a coroutine. The last
    // two chunks are long plain and balanced searches over a million characters.
    const char* const chunks[] = {
        "string.find(('a'):rep(60), ('a*'):rep(14) .. 'b')",
        "string.match(('a'):rep(60), ('a-'):rep(14) .. 'b')",
        "string.gsub(('a'):rep(60), ('(a*)'):rep(9) .. 'b', '%1')",
        "for w in string.gmatch(('a'):rep(60), ('a*'):rep(14) .. 'b') do end",
        "local s = ('a'):rep(60) s:find(('a*'):rep(14) .. 'b')",
        "local s = ('a'):rep(60) local ok = pcall(s.find, s, ('a*'):rep(14) .. 'b') while true do end",
        "coroutine.wrap(function() string.find(('a'):rep(60), ('a*'):rep(14) .. 'b') end)()",
        "string.find(('a'):rep(1000000), ('a'):rep(500) .. 'b', 1, true)",
        "string.find(('a'):rep(1000000), '%b' .. 'ab')",
    };
    for (const char* chunk : chunks) {
        SCOPED_TRACE(chunk);
        fLines.clear();
        const auto start = std::chrono::steady_clock::now();
        // Each chunk answers -5 in under two seconds, with one line saying it ran too long.
        EXPECT_EQ(-5, RunLayer(chunk));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        ASSERT_EQ(1u, fLines.size());
        EXPECT_NE(fLines[0].text.find("ran longer than a layer script may run"), std::string::npos);
    }
    ExpectUsable();
}

// What a document's scripts keep from call to call counts against one
// budget; past it they stop for good, and other documents' scripts go on.
TEST_F(LuaSandboxTest, MemoryKeptAcrossCallsIsBounded)
{
    int greedy = 0;
    int modest = 0;
    // greedy keeps another 256 KiB string on each call, while modest only counts its calls. The
    // two take turns until greedy is stopped or 100 calls pass.
    ASSERT_EQ(0, fSandbox.RunString(&greedy,
                                    "kept = {} function grow()"
                                    " kept[#kept + 1] = string.rep('x', 256 * 1024) .. #kept end",
                                    "=greedy"));
    ASSERT_EQ(0, fSandbox.RunString(&modest, "count = 0 function step() count = count + 1 end", "=modest"));
    int calls = 0;
    while (calls < 100 && !fSandbox.Stopped(&greedy)) {
        ASSERT_EQ(0, fSandbox.BeginGlobalCall(&greedy, "grow"));
        fSandbox.Call();
        calls++;
        ASSERT_EQ(0, fSandbox.BeginGlobalCall(&modest, "step"));
        fSandbox.Call();
    }
    EXPECT_TRUE(fSandbox.Stopped(&greedy));
    // 4 MiB of budget: at most 16 quarter megabytes are kept.
    EXPECT_LE(calls, 17);
    EXPECT_GE(calls, 8);
    ASSERT_EQ(1u, fLines.size()) << fLines[0].text;
    EXPECT_NE(fLines[0].text.find("Layer scripts stopped"), std::string::npos);
    EXPECT_TRUE(IsDarkRed(fLines[0].colour));
    // Stopped: nothing runs, and what the scripts kept is gone.
    EXPECT_EQ(-3, fSandbox.BeginGlobalCall(&greedy, "grow"));
    EXPECT_EQ(-5, fSandbox.RunString(&greedy, "x = 1", "=again"));
    EXPECT_LT(fSandbox.MemoryKept(&greedy), 64u * 1024u);
    ASSERT_EQ(0, fSandbox.BeginGlobalCall(&modest, "step"));
    fSandbox.Call();
    EXPECT_EQ(0, fSandbox.RunString(&modest, ("assert(count == " + std::to_string(calls + 1) + ")").c_str(),
                                    "=check"));
    // A call that allocates much but keeps nothing stops alone.
    fLines.clear();
    // burst allocates 8 MiB within one call but keeps nothing, so only that call is stopped and
    // the document is not.
    ASSERT_EQ(0, fSandbox.RunString(
                     &modest, "function burst() local s = string.rep('x', 8 * 1024 * 1024) end", "=burst"));
    ASSERT_EQ(0, fSandbox.BeginGlobalCall(&modest, "burst"));
    fSandbox.Call();
    EXPECT_EQ(1u, fLines.size());
    EXPECT_FALSE(fSandbox.Stopped(&modest));
    ExpectUsable();
}

// One document's scripts cannot see or change what another's see.
TEST_F(LuaSandboxTest, EachDocumentHasAnEnvironmentOfItsOwn)
{
    int first = 0;
    int second = 0;
    // first removes and replaces library functions in its own environment. second must still see
    // the usual ones, including through the string metatable.
    ASSERT_EQ(0, fSandbox.RunString(&first,
                                    "shared = 'first' string.find = nil math.floor = function() return 42 end"
                                    " _G.print = nil getmetatable('') ",
                                    "=first"));
    ASSERT_EQ(0, fSandbox.RunString(&second,
                                    "assert(shared == nil) assert(type(string.find) == 'function')"
                                    " assert(math.floor(2.5) == 2) assert(print ~= nil)"
                                    " assert(('abc'):find('b') == 2)",
                                    "=second"));
    ASSERT_EQ(0, fSandbox.RunString(&first, "assert(shared == 'first' and string.find == nil)", "=again"));
    // A function bound in one document is not found from the other.
    ASSERT_EQ(0, fSandbox.RunString(&first, "function LayerScript() end", "=fn"));
    // A function defined in first can be copied only within first, and calling its copy from
    // second answers -3.
    EXPECT_EQ(0, fSandbox.CopyGlobal(&first, "LayerScript", "LS_1"));
    EXPECT_EQ(-4, fSandbox.CopyGlobal(&second, "LayerScript", "LS_2"));
    EXPECT_EQ(-3, fSandbox.BeginGlobalCall(&second, "LS_1"));
    // A forgotten document starts afresh.
    fSandbox.ForgetDocument(&first);
    // After ForgetDocument, first gets a new environment with none of its changes.
    ASSERT_EQ(0, fSandbox.RunString(&first, "assert(shared == nil and string.find ~= nil)", "=fresh"));
    EXPECT_EQ(0, lua_gettop(fHost.State()));
}

// Script files: only ordinary files are read; loadfile and dofile reach only
// Lua files beside the script, and never show another file's content.
TEST_F(LuaSandboxTest, ScriptFilesAreOrdinaryLuaFilesBesideTheScript)
{
    // A pipe, a folder and two devices are refused quickly, in under a second, as not regular
    // files.
    ASSERT_EQ(0, mkfifo(fFolder.Path("pipe.lua").c_str(), 0600));
    ASSERT_EQ(0, mkdir(fFolder.Path("sub").c_str(), 0700));
    test_support::WriteWholeFile(fFolder.Path("helper.lua"), "return 'helped'");
    test_support::WriteWholeFile(fFolder.Path("notes.txt"), "PRIVATE words of a text file");
    test_support::WriteWholeFile(fFolder.Path("sub/inner.lua"), "return 'inner'");
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/stdin"),
                                    fFolder.Path("pipe.lua"), fFolder.Path("sub")}) {
        SCOPED_TRACE(path);
        fLines.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(-5, fSandbox.RunFile(path.c_str()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_EQ(1u, fLines.size());
        EXPECT_EQ("Layer script \"" + path + "\" not read: not a regular file.", fLines[0].text);
    }

    // loadfile and dofile read helper.lua beside the script. Each name in the list is refused:
    // loadfile answers nil with a message and dofile raises. The list covers a text file, an
    // absolute path, a parent or sub-folder path, a pipe, a bare '.lua' and a missing file. A
    // chunk named as if it were a file beside the script, and loadfile called through pcall, both
    // get nil.
    test_support::WriteWholeFile(
        fFolder.Path("main.lua"),
        "assert(loadfile('helper.lua')() == 'helped') assert(dofile('helper.lua') == 'helped')\n"
        "results = {}\n"
        "for _, name in ipairs({'notes.txt', '" +
            fFolder.Path("helper.lua") +
            "', '../helper.lua', 'sub/inner.lua', 'pipe.lua', '.lua', 'absent.lua'}) do\n"
            "  local f, message = loadfile(name)\n"
            "  assert(f == nil, name)\n"
            "  results[#results + 1] = message\n"
            "  local ok, err = pcall(dofile, name)\n"
            "  assert(not ok, name)\n"
            "  results[#results + 1] = err\n"
            "end\n"
            "local disguised = loadstring(\"return loadfile('helper.lua')\", '@" +
            fFolder.Path("x.lua") +
            "')\n"
            "assert(disguised() == nil)\n"
            "assert(pcall(loadfile, 'helper.lua') == true and select(2, pcall(loadfile, 'helper.lua')) == "
            "nil)\n"
            "print(table.concat(results, '|'))\n");
    fLines.clear();
    ASSERT_EQ(0, fSandbox.RunFile(fFolder.Path("main.lua").c_str()));
    ASSERT_EQ(1u, fLines.size());
    // The refusal messages must never carry the text file's content.
    EXPECT_EQ(fLines[0].text.find("PRIVATE"), std::string::npos) << fLines[0].text;
    EXPECT_NE(fLines[0].text.find("\"notes.txt\" not read: a layer script loads only Lua files beside it."),
              std::string::npos)
        << fLines[0].text;
    EXPECT_NE(fLines[0].text.find("\"pipe.lua\" not read: not a regular file."), std::string::npos)
        << fLines[0].text;
    ExpectUsable();
}

} // namespace
