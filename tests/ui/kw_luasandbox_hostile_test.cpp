// Layer-script chunks that reach for the corners of the library: ranges at
// the ends of the integer range, native loops sized by a table's length,
// error handlers and coroutines that would run past the budget, native work
// that takes long without running many instructions, and files reached
// through symbolic links. Headless: the console goes to a capturing sink.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <lua.h>
}

#include "tests/test_support/hostile_time.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_luahost.h"
#include "ui/kw_luasandbox.h"

namespace {

// A table whose length (#t) is 2^29 though it holds 30 keys: the keys are
// the powers of two, stored from the largest down so that none of them
// lands in the table's array part.
const char* const kLongTable = "local long = {} for k = 29, 0, -1 do long[2 ^ k] = true end\n";

class LuaSandboxHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fPrevious = KW_SetConsoleSink([this](const char* text, rgb_color) { fLines.push_back(text); });
    }
    void TearDown() override { KW_SetConsoleSink(fPrevious); }

    // Every layer chunk runs under the chunk name "=layer", and the sandbox's return code comes
    // back unchanged. These tests expect 0 for a chunk that finishes and -5 for a stopped one.
    int RunLayer(const std::string& chunk) { return fSandbox.RunString(chunk.c_str(), "=layer"); }
    // Joins the captured lines with newlines and adds none at the end, so the result compares
    // directly with expected strings built the same way. The lines "a" and "b" give "a\nb".
    std::string Printed() const
    {
        std::string printed;
        for (const std::string& line : fLines)
            printed += (printed.empty() ? "" : "\n") + line;
        return printed;
    }
    // The chunk fails at once, with one line: the instruction budget's stop.
    void ExpectStoppedWithOneLine(const std::string& chunk)
    {
        // Names the chunk in any failure message, since callers run many chunks through this one
        // helper in a loop.
        SCOPED_TRACE(chunk);
        // Clears earlier output so that the one-line check sees only what this chunk printed.
        fLines.clear();
        // The elapsed time is checked against kHostileCaseTimeLimit, so a stop that comes only
        // after long work fails the test instead of passing slowly.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(-5, RunLayer(chunk));
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        // ASSERT rather than EXPECT, so that fLines[0] below is never read when nothing was
        // printed. Printed() shows the extra lines when there are too many.
        ASSERT_EQ(1u, fLines.size()) << Printed();
        // Matches only a fragment of the stop message, so wording around it may vary.
        EXPECT_NE(fLines[0].find("ran longer than a layer script may run"), std::string::npos) << fLines[0];
    }
    // An ordinary chunk and call still work.
    void ExpectUsable()
    {
        // After a stopped case the host's stack must be empty. A leftover value would mean a stop
        // path left something behind.
        EXPECT_EQ(0, lua_gettop(fHost.State()));
        EXPECT_EQ(0, RunLayer("function f(x) return x + 1 end"));
        // BeginGlobalCall then Call is the two-step call order used throughout. The ASSERT keeps
        // Call from running when the begin step failed. Call's outcome is judged by the stack
        // returning to empty.
        ASSERT_EQ(0, fSandbox.BeginGlobalCall("f"));
        fSandbox.Call();
        EXPECT_EQ(0, lua_gettop(fHost.State()));
    }

    KW_ConsoleSink fPrevious;
    std::vector<std::string> fLines;
    // A temporary folder is made for each test. It holds the files that RunFile, loadfile and
    // dofile read.
    test_support::TempFolder fFolder{"luasandbox"};
    KW_LuaHost fHost;
    // Declared after fHost because members are built in declaration order and the sandbox is
    // constructed from the host. The two numbers are the limits these tests run under.
    KW_LuaSandbox fSandbox{fHost, 4u * 1024u * 1024u, 2000000};
};

// Counts built from two integers (a range's ends) at the ends of the integer
// range: refused with the library's message or answered, never past the
// stack or the table.
TEST_F(LuaSandboxHostileTest, CountsFromTwoIntegersStayInRange)
{
    // Each expression is wrapped in all(...) below, and its answer is every result turned into a
    // string and joined by spaces. An empty answer means the call returned nothing.
    const struct {
        const char* expression;
        const char* answer;
    } cases[] = {
        {"pcall(unpack, {}, -2^31, 2^31 - 1)", "false too many results to unpack"},
        {"pcall(unpack, {}, 1, 2^31 - 1)", "false too many results to unpack"},
        {"pcall(unpack, {}, -2^31, 0)", "false too many results to unpack"},
        {"pcall(unpack, {}, -2^63, 2^63)", "false too many results to unpack"},
        {"pcall(unpack, {}, 1, 1/0)", "false too many results to unpack"},
        {"pcall(unpack, {}, 1, 8001)", "false too many results to unpack"},
        {"select('#', unpack({}, 1, 7000))", "7000"},
        {"unpack({'a'}, 2^31 - 1, 2^31 - 1)", "nil"},
        {"unpack({'a'}, 2^31, 2^31 - 1)", ""},
        {"unpack({[2^40] = 'far', [2^40 + 1] = 'farther'}, 2^40, 2^40 + 1)", "far farther"},
        {"unpack({'a', 'b'}, 0/0, 1)", "nil a"},
        {"pcall(table.concat, {}, '', -2^31, 2^31 - 1)",
         "false invalid value (nil) at index -2147483648 in table for 'concat'"},
        {"table.concat({'a', 'b'}, ',', 2^31 - 1, 2^31 - 2)", ""},
        {"table.remove({'a'}, -2^31)", ""},
        {"table.remove({'a'}, 2^31 - 1)", ""},
        {"(function() local t = {'a'} table.insert(t, 2^31 - 1, 'z') return t[2^31 - 1], #t end)()", "z 1"},
        {"pcall(select, -2^31, 'a')", "false bad argument #1 to '?' (index out of range)"},
        {"select(2^31 - 1, 'a', 'b')", ""},
        {"#string.rep('ab', -2^31)", "0"},
        {"string.sub('abc', -2^31, 2^31 - 1)", "abc"},
        {"string.sub('abc', 2^31 - 1, -2^31)", ""},
        {"string.byte('abc', -2^31, 2^31 - 1)", "97 98 99"},
        {"pcall(string.byte, string.rep('x', 9000), 1, -1)", "false stack overflow (string slice too long)"},
        {"pcall(string.char, 2^31)", "false bad argument #1 to '?' (invalid value)"},
        {"pcall(string.format, '%100d', 1)", "false invalid format (width or precision too long)"},
        {"#string.format('%99.99f', -1e308)", "410"},
        {"string.find('abc', 'b', -2^31)", "2 2"},
        {"string.find('abc', 'b', 2^31 - 1)", "nil"},
        {"string.gsub('abc', '%w', '-', 2^31 - 1)", "--- 3"},
        {"pcall(math.random, 2^31)", "false bad argument #1 to '?' (interval is empty)"},
        {"pcall(math.random, 2^31 - 1, -2^31)", "false bad argument #2 to '?' (interval is empty)"},
        // The width of the interval is 2^32: an int count wraps to 0 and
        // every draw gives the lower end.
        {"(function() for i = 1, 20 do local r = math.random(-2^31, 2^31 - 1)"
         " if r ~= -2^31 then return r >= -2^31 and r <= 2^31 - 1 and r == math.floor(r) end end end)()",
         "true"},
        {"(function() local r = math.random(2^31 - 2, 2^31 - 1) return r == 2^31 - 2 or r == 2^31 - 1 end)()",
         "true"},
    };
    // all() counts results with select('#') rather than #, so nil results, trailing ones included,
    // still print. For example, unpack({'a'}, 2^31 - 1, 2^31 - 1) gives one nil and prints "nil".
    std::string chunk =
        "local function all(...) local t = {} for i = 1, select('#', ...) do"
        " t[#t + 1] = tostring((select(i, ...))) end return table.concat(t, ' ') end\n";
    std::string expected;
    for (const auto& c : cases) {
        // One print per case, so the i-th printed line is the i-th answer and a mismatch shows
        // which case moved.
        chunk += std::string("print(all(") + c.expression + "))\n";
        expected += (expected.empty() ? "" : "\n") + std::string(c.answer);
    }
    // All cases run as one chunk: an error in any of them fails the run, and Printed() shows how
    // far it got.
    ASSERT_EQ(0, RunLayer(chunk)) << Printed();
    EXPECT_EQ(expected, Printed());
    // The extreme arguments must leave the sandbox able to run and call ordinary code.
    ExpectUsable();
}

// For every range the library handles, the sandbox's versions answer as the
// library's functions do in a tool script: the same file is run in both.
TEST_F(LuaSandboxHostileTest, BoundedLibraryFunctionsAnswerAsTheLibraryDoes)
{
    // Ordinary and bad arguments to the bounded functions, plus xpcall handler and coroutine
    // paths. Here the answers are not written out: they come from running the library itself.
    const char* const expressions[] = {
        "unpack({1, 2, 3})",
        "unpack({1, 2, 3}, 2)",
        "unpack({1, 2, 3}, -1, 2)",
        "unpack({1, 2, 3}, 1.9, 3.9)",
        "unpack({1, 2, 3}, 3, 1)",
        "unpack({1, nil, 3}, 1, 3)",
        "unpack({n = 1, 'x'}, '1', '2')",
        "pcall(unpack, 'x')",
        "pcall(unpack, {}, 'a')",
        "(function() local t = {'a', 'b'} table.insert(t, 'c') return unpack(t) end)()",
        "(function() local t = {'a', 'b'} table.insert(t, 1, 'c') return unpack(t) end)()",
        "(function() local t = {'a', 'b'} table.insert(t, 5, 'c') return t[5], #t end)()",
        "(function() local t = {'a', 'b'} table.insert(t, 0, 'c') return t[0], t[1], t[2], t[3] end)()",
        "(function() local t = {'a', 'b'} table.insert(t, -1, 'c') return t[-1], t[0], t[1], t[2], t[3] "
        "end)()",
        "pcall(table.insert, {}, 1, 2, 3)",
        "pcall(table.insert, {})",
        "pcall(table.insert, nil, 1)",
        "(function() local t = {'a', 'b', 'c'} return table.remove(t), unpack(t) end)()",
        "(function() local t = {'a', 'b', 'c'} return table.remove(t, 1), unpack(t) end)()",
        "(function() local t = {'a', 'b', 'c'} return table.remove(t, 4), table.remove(t, 0), #t end)()",
        "(function() local t = {} return table.remove(t), #t end)()",
        "table.foreachi({'a', 'b', 'c'}, function(i, v) if v == 'b' then return i end end)",
        "table.foreachi({'a', 'b'}, function() end)",
        "pcall(table.foreachi, {}, 1)",
        "(function() local t = {3, 1, 2} table.sort(t) return unpack(t) end)()",
        "(function() local t = {'b', 'c', 'a'} table.sort(t, function(x, y) return x > y end) return "
        "unpack(t) end)()",
        "pcall(table.sort, {3, 'a', 1})",
        "pcall(table.sort, 'x')",
        "(function() math.randomseed(7) return math.random(), math.random(10), math.random(-5, 5) end)()",
        "pcall(math.random, 1, 2, 3)",
        "pcall(math.random, 0)",
        "pcall(math.random, 3, 2)",
        "xpcall(function() return 1, 2, 3 end, print)",
        "xpcall(function() error('boom', 0) end, function(m) return 'handled ' .. m end)",
        "xpcall(function() error({}) end, function(m) return type(m) end)",
        "xpcall(function() error('boom', 0) end, nil)",
        "xpcall(function() error('boom', 0) end, function(m) error('again', 0) end)",
        "xpcall(function() error('boom', 0) end, function(m) return 1, 2 end)",
        "pcall(xpcall, function() end)",
        "xpcall(error, function(m) return m end)",
        "(function() local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b)"
        " return c * 2 end) return coroutine.resume(co, 1, 2), coroutine.resume(co, 5),"
        " coroutine.resume(co), coroutine.status(co) end)()",
        "pcall(coroutine.resume, 1)",
        "pcall(coroutine.create, print)",
        "(function() local f = coroutine.wrap(function(a) while true do a = coroutine.yield(a * 2) end end)"
        " return f(1), f(2), f(3) end)()",
        "pcall(coroutine.wrap(function() error('boom', 0) end))",
        "(function() local f = coroutine.wrap(function() end) f() return pcall(f) end)()",
        "pcall(coroutine.wrap(function() error({}) end))",
    };
    // Tables print as 'table' because tostring on a table gives an address that differs between
    // the two runs. math.randomseed(7) in one case keeps the random draws equal across runs.
    std::string chunk =
        "local function all(...) local t = {} for i = 1, select('#', ...) do"
        " local v = select(i, ...) t[#t + 1] = type(v) == 'table' and 'table' or tostring(v) end"
        " return table.concat(t, ' ') end\n"
        "results = {}\n";
    for (const char* e : expressions)
        chunk += std::string("results[#results + 1] = all(") + e + ")\n";
    // The results are gathered into a global so the host side can read them back with
    // GetGlobalString.
    chunk += "joined = table.concat(results, '\\n')\n";
    const std::string path = fFolder.Path("same.lua");
    test_support::WriteWholeFile(path, chunk);
    // The first run goes through the host directly, not the sandbox, and gives the library's own
    // answers.
    ASSERT_EQ(0, fHost.RunFile(path.c_str()));
    KW_String expected;
    ASSERT_EQ(0, fHost.GetGlobalString("joined", expected));
    fLines.clear();
    // The same path is rewritten with a trailing print, so the sandbox loads the file exactly as
    // the host did and reports through the console.
    test_support::WriteWholeFile(path, chunk + "print(joined)\n");
    ASSERT_EQ(0, fSandbox.RunFile(path.c_str()));
    // Printed() joins lines with newlines just as joined does, so equal answers give equal
    // strings.
    EXPECT_EQ(std::string(expected.Text()), Printed());
}

// Native loops that a short table, a far position or a native function
// (which runs no instruction) would make endless count against the budget.
TEST_F(LuaSandboxHostileTest, NativeLoopsStopWithinTheBudget)
{
    // With kLongTable, #long is 2^29, so a native loop from 1 to #long would run about half a
    // billion steps without any Lua instruction unless the budget counts it. The pcall case still
    // expects one line overall, whatever pcall does with the sort's stop, because the loop after
    // it keeps running.
    const std::string chunks[] = {
        "table.insert({}, -2^31, 'x')",
        std::string(kLongTable) + "table.insert(long, 1, 'x')",
        std::string(kLongTable) + "table.remove(long, 1)",
        std::string(kLongTable) + "table.foreachi(long, math.randomseed)",
        std::string(kLongTable) + "table.sort(long, rawequal)",
        std::string(kLongTable) + "pcall(table.sort, long, rawequal) while true do end",
        // Each coroutine starts its instruction count afresh.
        "while true do coroutine.wrap(function() for i = 1, 300 do end end)() end",
        "while true do coroutine.resume(coroutine.create(function() for i = 1, 300 do end end)) end",
    };
    // Each chunk must stop quickly with one line. The same sandbox is reused, so a case that left
    // state behind would disturb the next.
    for (const std::string& chunk : chunks)
        ExpectStoppedWithOneLine(chunk);
    ExpectUsable();
}

// The budget holds on every path: error handlers, pcall and xpcall, coroutines
// and metamethods; each case stops with one line.
TEST_F(LuaSandboxHostileTest, NoHandlerCoroutineOrMetamethodEscapesTheBudget)
{
    // Handlers that loop, rethrow or nest another xpcall, coroutines resumed forever, and
    // metamethods and callbacks called from native code. Each is a way for a run to go on after
    // its main function stops.
    const char* const chunks[] = {
        "xpcall(function() while true do end end, function() while true do end end)",
        "xpcall(function() while true do end end, function(m) while true do pcall(error, m) end end)",
        "xpcall(function() while true do end end, function(m) return xpcall(function() while true do end end,"
        " function() while true do end end) end)",
        "while true do xpcall(function() while true do end end, function() end) end",
        "xpcall(error, function() while true do end end)",
        "coroutine.wrap(function() xpcall(function() while true do end end, function() while true do end end)"
        " end)()",
        "local co = coroutine.create(function() while true do end end)"
        " while true do coroutine.resume(co) end",
        "local co = coroutine.wrap(function() while true do for i = 1, 900 do end coroutine.yield() end end)"
        " while true do co() end",
        "local t = setmetatable({}, {__index = function() while true do end end}) return t.x",
        "tostring(setmetatable({}, {__tostring = function() while true do end end}))",
        "table.sort({3, 2, 1}, function() while true do end end)",
        "string.gsub('abc', '%w', function() while true do end end)",
        "while true do pcall(string.gsub, 'abc', '%w', function() while true do end end) end",
    };
    // Every case must give -5 and exactly one line: a handler that printed a second message would
    // fail here.
    for (const char* chunk : chunks)
        ExpectStoppedWithOneLine(chunk);
    ExpectUsable();
}

// Native work that runs few instructions (a long string.rep per turn) is
// bounded by the clock: the call stops with one line, the document's scripts
// stop for good and other documents' go on.
TEST_F(LuaSandboxHostileTest, ACallPastTheTimeBudgetStopsTheDocumentsScripts)
{
    // A sandbox with the same limits plus a 300 ms call time. Its documents are keyed by the
    // address of an int passed to each call.
    KW_LuaSandbox quick(fHost, 4u * 1024u * 1024u, 2000000, std::chrono::milliseconds(300));
    const char* const spins[] = {
        "while true do local s = ('x'):rep(20000) end",
        "while true do pcall(string.rep, 'x', 20000) end",
        "while true do pcall(function() while true do local s = ('x'):rep(20000) end end) end",
        "xpcall(function() while true do local s = ('x'):rep(20000) end end, function() while true do end "
        "end)",
        "coroutine.wrap(function() while true do local s = ('x'):rep(20000) end end)()",
    };
    // The int's address is the document key; its value is never read.
    int other = 0;
    // A second document with its own globals. Its step function must still run after each spin
    // document is stopped.
    ASSERT_EQ(0, quick.RunString(&other, "count = 0 function step() count = count + 1 end", "=other"));
    for (const char* spin : spins) {
        SCOPED_TRACE(spin);
        int document = 0;
        // Defining spin is quick; the spinning starts only at the call below.
        ASSERT_EQ(
            0, quick.RunString(&document, (std::string("function spin() ") + spin + " end").c_str(), "=doc"));
        fLines.clear();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(0, quick.BeginGlobalCall(&document, "spin"));
        quick.Call();
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        ASSERT_EQ(1u, fLines.size()) << Printed();
        // The time stop has its own exact message, unlike the instruction stop's fragment checked
        // above.
        EXPECT_EQ("Layer scripts stopped: a call took longer than a layer script may take.", fLines[0]);
        // Once stopped, the document stays stopped: beginning a call gives -3 and running a chunk
        // gives -5.
        EXPECT_TRUE(quick.Stopped(&document));
        EXPECT_EQ(-3, quick.BeginGlobalCall(&document, "spin"));
        EXPECT_EQ(-5, quick.RunString(&document, "x = 1", "=again"));
        // The other document is still callable, and each of the five spin cases adds one to its
        // count.
        ASSERT_EQ(0, quick.BeginGlobalCall(&other, "step"));
        quick.Call();
        // Drops the stopped state for this key, since the next iteration's local may sit at the
        // same address and must start out unstopped.
        quick.ForgetDocument(&document);
    }
    // fLines was cleared before each spin call and step prints nothing, so only the last case's
    // stop line remains.
    EXPECT_EQ(1u, fLines.size()) << Printed();
    // Five spin cases, one step each, give count == 5. The assert raises an error if any step was
    // lost.
    EXPECT_EQ(0, quick.RunString(&other, "assert(count == 5)", "=check"));
    // A chunk run (what loads a layer's script file) stops the same way.
    int loading = 0;
    fLines.clear();
    // A stopped chunk run returns -5 and marks its own document as stopped, as a stopped call
    // does.
    EXPECT_EQ(-5, quick.RunString(&loading, "while true do local s = ('x'):rep(20000) end", "=load"));
    ASSERT_EQ(1u, fLines.size()) << Printed();
    EXPECT_TRUE(quick.Stopped(&loading));
    ExpectUsable();
}

// loadfile and dofile read a file beside the calling one through a symbolic
// link only when the link resolves to a file in that same folder.
TEST_F(LuaSandboxHostileTest, SymbolicLinksBesideTheScriptStayInItsFolder)
{
    // Layout: scripts holds the main file, helper.lua and the sub folder with inner.lua, and
    // elsewhere sits beside scripts.
    ASSERT_EQ(0, mkdir(fFolder.Path("scripts").c_str(), 0700));
    ASSERT_EQ(0, mkdir(fFolder.Path("scripts/sub").c_str(), 0700));
    ASSERT_EQ(0, mkdir(fFolder.Path("elsewhere").c_str(), 0700));
    test_support::WriteWholeFile(fFolder.Path("scripts/helper.lua"), "return 'helped'");
    test_support::WriteWholeFile(fFolder.Path("scripts/sub/inner.lua"), "reached = 'inner' return 'inner'");
    test_support::WriteWholeFile(fFolder.Path("elsewhere/cfg.lua"),
                                 "reached = 'elsewhere' return 'elsewhere'");
    // read tells whether both loadfile and dofile should reach helper.lua. Relative, dotted,
    // absolute, roundabout and chained links all resolve into scripts. The others resolve
    // elsewhere, into sub, to a folder, to themselves or to nothing.
    const struct {
        const char* name;
        std::string target;
        bool read;
    } links[] = {
        {"alias.lua", "helper.lua", true},
        {"dotted.lua", "./helper.lua", true},
        {"absolute.lua", fFolder.Path("scripts/helper.lua"), true},
        {"roundabout.lua", "../scripts/helper.lua", true},
        {"chain.lua", "alias.lua", true},
        {"cfg.lua", "../elsewhere/cfg.lua", false},
        {"outside.lua", fFolder.Path("elsewhere/cfg.lua"), false},
        {"down.lua", "sub/inner.lua", false},
        {"through_outside.lua", "outside.lua", false},
        {"folder.lua", "sub", false},
        {"self.lua", "self.lua", false},
        {"dangling.lua", "absent.lua", false},
    };
    // Each link's line: what loadfile gives and what dofile gives.
    std::string chunk;
    for (const auto& link : links) {
        // Links are created inside scripts, so each relative target is resolved from that folder.
        // For example, "../scripts/helper.lua" comes back to helper.lua.
        ASSERT_EQ(0, symlink(link.target.c_str(), fFolder.Path(std::string("scripts/") + link.name).c_str()));
        // For each link, loadfile's function is called or its message kept, and dofile runs under
        // pcall so a refusal becomes its message. A readable link prints "name helped helped".
        chunk += std::string("do local f, m = loadfile('") + link.name +
                 "')"
                 " local ok, d = pcall(function() return dofile('" +
                 link.name +
                 "') end)"
                 " print('" +
                 link.name + " ' .. (f and f() or m) .. ' ' .. d) end\n";
    }
    // Only inner.lua and elsewhere/cfg.lua set reached, so a final "nil" shows neither ran even if
    // its refusal message looked right.
    chunk += "print(tostring(reached))\n";
    test_support::WriteWholeFile(fFolder.Path("scripts/main.lua"), chunk);
    // Through a linked folder, the script's neighbours are still beside it.
    ASSERT_EQ(0, symlink(fFolder.Path("scripts").c_str(), fFolder.Path("linked").c_str()));
    for (const std::string& main : {fFolder.Path("scripts/main.lua"), fFolder.Path("linked/main.lua")}) {
        SCOPED_TRACE(main);
        fLines.clear();
        ASSERT_EQ(0, fSandbox.RunFile(main.c_str())) << Printed();
        // One line per link plus the reached line.
        ASSERT_EQ(sizeof(links) / sizeof(links[0]) + 1, fLines.size()) << Printed();
        for (size_t i = 0; i < sizeof(links) / sizeof(links[0]); i++) {
            const std::string name = links[i].name;
            if (links[i].read) {
                EXPECT_EQ(name + " helped helped", fLines[i]);
                continue;
            }
            // loadfile's message and dofile's error are the same text, so a refused link repeats
            // it twice on its line.
            std::string refused = "\"" + name + "\" not read: a layer script loads only Lua files beside it.";
            // A link to a folder, a link to itself and a link to nothing fail before the folder
            // check, each with its own message.
            if (name == "folder.lua")
                refused = "Layer script \"folder.lua\" not read: not a regular file.";
            else if (name == "self.lua" || name == "dangling.lua")
                refused = "Layer script \"" + name + "\" not read: cannot be opened.";
            EXPECT_EQ(name + " " + refused + " " + refused, fLines[i]);
        }
        EXPECT_EQ("nil", fLines.back());
    }
    // After the refusals, the sandbox still runs and calls an ordinary chunk.
    ExpectUsable();
}

} // namespace
