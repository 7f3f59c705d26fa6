// Documents whose layer scripts reach for the corners of the script library:
// a range of the whole int range for unpack, an error handler that spins, a
// native loop sized by a table's length, native work that takes long while
// running few instructions, and a file beside the script that is a symbolic
// link to one elsewhere. The scripts are in tests/data/docs/hostile_scripts
// (sandbox_*.lua); each moves its layer first, and that still happens.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/kw_filestream.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/test_support/hostile_time.h"
#include "tests/scripting/hostile_script_fixture.h"
#include "tests/test_support/files.h"
#include "ui/kw_luasandbox.h"

namespace {

class HostileLayerScriptSandboxTest : public HostileScriptFixture {};

// Each script is stopped or refused at once, with one line per call, and
// the layer still moves.
TEST_F(HostileLayerScriptSandboxTest, EachCaseEndsAtOnceAndTheLayerStillMoves)
{
    const struct Case {
        const char* script;
        const char* line; // what each call prints
        int lastFrame;    // frames 1..lastFrame are evaluated
    } cases[] = {
        {"sandbox_unpack.lua", "unpack false too many results to unpack", 2},
        {"sandbox_xpcall.lua", "ran longer than a layer script may run", 2},
        // Each call spends the whole instruction budget on moves.
        {"sandbox_table_loops.lua", "ran longer than a layer script may run", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenDocument(HostileScripts(c.script));
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 1; frame <= c.lastFrame; frame++)
            doc->SetCurrentFrame(frame);
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        EXPECT_NEAR(MovedX(*doc), c.lastFrame / 10.0f, 1e-6);
        EXPECT_GE(Occurrences(fConsole, c.line), static_cast<size_t>(c.lastFrame)) << fConsole;
        EXPECT_EQ(Occurrences(fConsole, "\n"), Occurrences(fConsole, c.line)) << fConsole;
    }
}

// A call that spends the time budget in native work stops with one line;
// the document goes on rendering without its scripts (the layer keeps the
// place its channels give it).
TEST_F(HostileLayerScriptSandboxTest, NativeWorkPastTheTimeBudgetStopsTheScriptsForGood)
{
    std::unique_ptr<TavuDoc> doc = OpenDocument(HostileScripts("sandbox_native_time.lua"));
    const auto start = std::chrono::steady_clock::now();
    doc->SetCurrentFrame(1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, KW_LuaSandbox::kDefaultTimeBudget);
    EXPECT_LT(took, KW_LuaSandbox::kDefaultTimeBudget + test_support::kHostileCaseTimeLimit);
    for (int frame = 2; frame <= 4; frame++)
        doc->SetCurrentFrame(frame);
    EXPECT_EQ(MovedX(*doc), 0.0f);
    EXPECT_EQ(fConsole, "Layer scripts stopped: a call took longer than a layer script may take.\n");
}

// loadfile and dofile do not follow a symbolic link beside the script to a
// file in another folder; one to a file in the same folder is read.
TEST_F(HostileLayerScriptSandboxTest, ALinkBesideTheScriptToAFileElsewhereIsNotRead)
{
    ASSERT_EQ(0, mkdir(fFolder.Path("scripts").c_str(), 0700));
    ASSERT_EQ(0, mkdir(fFolder.Path("elsewhere").c_str(), 0700));
    const std::string script = fFolder.Path("scripts/sandbox_symlink.lua");
    test_support::WriteWholeFile(script, test_support::ReadWholeFile(HostileScripts("sandbox_symlink.lua")));
    test_support::WriteWholeFile(fFolder.Path("scripts/helper.lua"),
                                 test_support::ReadWholeFile(HostileScripts("helper.lua")));
    test_support::WriteWholeFile(fFolder.Path("elsewhere/cfg.lua"), "print('the file elsewhere ran')");
    ASSERT_EQ(0, symlink("../elsewhere/cfg.lua", fFolder.Path("scripts/cfg.lua").c_str()));
    ASSERT_EQ(0, symlink("helper.lua", fFolder.Path("scripts/alias.lua").c_str()));

    std::unique_ptr<TavuDoc> doc = OpenDocument(script);
    doc->SetCurrentFrame(2);
    EXPECT_NEAR(MovedX(*doc), 0.2f, 1e-6);
    EXPECT_EQ(fConsole.find("elsewhere ran"), std::string::npos) << fConsole;
    const std::string refused = "\"cfg.lua\" not read: a layer script loads only Lua files beside it.";
    EXPECT_NE(fConsole.find("cfg nil " + refused), std::string::npos) << fConsole;
    EXPECT_NE(fConsole.find("dofile cfg false " + refused), std::string::npos) << fConsole;
    EXPECT_NE(fConsole.find("alias says hello"), std::string::npos) << fConsole;
}

} // namespace
