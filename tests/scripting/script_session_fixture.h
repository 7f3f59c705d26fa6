// The application's script session as the program starts it, under the
// test's own services and with the Lua console's lines collected; and a
// recorder of what scripts tell the timeline, which a test has no window of.
#ifndef TAVU_TESTS_SCRIPTING_SCRIPT_SESSION_FIXTURE_H
#define TAVU_TESTS_SCRIPTING_SCRIPT_SESSION_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/scriptstartup.h"
#include "foundation/kw_services.h"
#include "foundation/kw_string.h"
#include "scripting/scripthost.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_message.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_luahost.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// Services that keep the red console lines of the model's checks off the
// test's output: the tests read the console itself.
class QuietScriptServices : public KW_Services {
public:
    void ConsolePrintError(const char*) override {}
};

// A test with StartScripting's session (fSession): the services of type
// Services are in place and every console line lands in fConsole, one line
// each, from SetUp to TearDown; fFolder is the test's own temporary folder.
template <class Services> class ScriptSessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fFolder.Ok());
        fOldServices = KW_SetServices(&fServices);
        fSession = StartScripting(&fSettings);
        // Start-up without a display sends the console to standard error;
        // the test reads it from its own sink instead.
        fOldSink = KW_SetConsoleSink([this](const char* text, rgb_color) {
            fConsole += text;
            fConsole += "\n";
        });
    }
    void TearDown() override
    {
        KW_SetConsoleSink(fOldSink);
        fSession.reset();
        KW_SetServices(fOldServices);
    }

    test_support::TempFolder fFolder{"tavu_script_session"};
    Services fServices;
    KW_Services* fOldServices = nullptr;
    KW_Message fSettings; // the scripts' preferences: outlives the session
    std::unique_ptr<ScriptSession> fSession;
    KW_ConsoleSink fOldSink;
    std::string fConsole;
};

namespace script_test {

// Runs the chunk in the host's interpreter; fails the test with Lua's
// message when it does not run.
inline void RunLua(KW_LuaHost& host, const std::string& chunk)
{
    lua_State* L = host.State();
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

// From now on the script interface's NewKeyframe, UpdateSelectedChannels and
// UpdateUI only note their calls in the host: "key <id>", "selection" and
// "rows".
inline void RecordTimelineCalls(KW_LuaHost& host)
{
    RunLua(host,
           "told = {}\n"
           "TAVU.ScriptInterface.NewKeyframe = function(self, id) told[#told + 1] = 'key ' .. id end\n"
           "TAVU.ScriptInterface.UpdateSelectedChannels = function(self) told[#told + 1] = 'selection' end\n"
           "TAVU.ScriptInterface.UpdateUI = function(self) told[#told + 1] = 'rows' end\n");
}

// The calls noted since the last time, in order, separated by ", ".
inline std::string TimelineCallsTold(KW_LuaHost& host)
{
    RunLua(host, "toldText = table.concat(told, ', ')\ntold = {}\n");
    KW_String text;
    return host.GetGlobalString("toldText", text) == 0 ? text.Text() : "?";
}

} // namespace script_test

#endif
