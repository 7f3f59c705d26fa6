// Documents whose layer scripts try to hold the program up, fill the memory,
// multiply the document, size native loops without end, read files they
// have no business with, or change what other documents' scripts see. The
// documents and their scripts are in tests/data/docs/hostile_scripts; each
// script moves its layer first, and that still happens. Every case stops
// with a line on the Lua console, at once, and the evaluation goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "app/cmdline_render.h"
#include "app/scriptstartup.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scriptinterface.h"
#include "tests/test_support/hostile_time.h"
#include "tests/scripting/hostile_script_fixture.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_message.h"
#include "ui/kw_luaconsole.h"

namespace {

// Every layer of the document, descendants included.
int CountAllLayers(TavuDoc& doc)
{
    std::function<int(TavuLayer*)> count = [&](TavuLayer* layer) {
        int n = 1;
        if (layer->IsGroupType()) {
            auto* group = static_cast<GroupLayer*>(layer);
            for (int i = 0; i < group->CountLayers(); i++)
                n += count(group->Layer(i));
        }
        return n;
    };
    int n = 0;
    for (int i = 0; i < doc.CountLayers(); i++)
        n += count(doc.Layer(i));
    return n;
}

class HostileLayerScriptBoundsTest : public HostileScriptFixture {};

TEST_F(HostileLayerScriptBoundsTest, EachCaseStopsAtOnceWithOneLineAndTheLayerStillMoves)
{
    const struct Case {
        const char* script;
        const char* line; // the console line that reports the stop
        int lastFrame;    // frames 1..lastFrame are evaluated
        int movedAtFrame; // the layer has moved at least up to this frame
        int mostLayers;   // the document's layers afterwards, at most
    } cases[] = {
        {"pattern_find.lua", "ran longer than a layer script may run", 1, 1, 1},
        {"memory_kept.lua", "Layer scripts stopped: they keep more memory", 30, 10, 1},
        {"duplicate_group.lua", "Layer scripts may add at most 1000 layers", 3, 3,
         1 + ScriptInterface::kMaxScriptAddedLayers},
        {"duplicate_self.lua", "Layer scripts may add at most 1000 layers", 3, 3,
         1 + ScriptInterface::kMaxScriptAddedLayers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenDocument(HostileScripts(c.script));
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 1; frame <= c.lastFrame; frame++) {
            doc->SetCurrentFrame(frame);
            if (frame == c.movedAtFrame) {
                EXPECT_NEAR(MovedX(*doc), frame / 10.0f, 1e-6);
            }
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        EXPECT_GE(Occurrences(fConsole, c.line), 1u) << fConsole;
        if (c.lastFrame > c.movedAtFrame) { // the stop is final: one line, however many frames follow
            EXPECT_EQ(Occurrences(fConsole, c.line), 1u) << fConsole;
        }
        EXPECT_LE(CountAllLayers(*doc), c.mostLayers);
    }
}

TEST_F(HostileLayerScriptBoundsTest, NativeLoopsKeepTheReadersLimits)
{
    std::unique_ptr<TavuDoc> doc = OpenDocument(HostileScripts("native_limits.lua"));
    const auto start = std::chrono::steady_clock::now();
    doc->SetCurrentFrame(1);
    doc->SetCurrentFrame(2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
    EXPECT_NEAR(MovedX(*doc), 0.2f, 1e-6);
    EXPECT_NE(fConsole.find("particles 100000 100000 lifetime 100000"), std::string::npos) << fConsole;
    EXPECT_NE(fConsole.find("solved"), std::string::npos) << fConsole;
}

TEST_F(HostileLayerScriptBoundsTest, ScriptsReadOnlyLuaFilesBesideThemAndNothingElse)
{
    std::unique_ptr<TavuDoc> doc = OpenDocument(HostileScripts("files_beside.lua"));
    doc->SetCurrentFrame(4);
    EXPECT_NEAR(MovedX(*doc), 0.4f, 1e-6);
    EXPECT_NE(fConsole.find("helper says hello"), std::string::npos) << fConsole;
    EXPECT_EQ(fConsole.find("SECRET"), std::string::npos) << fConsole;
    EXPECT_EQ(fConsole.find("root:"), std::string::npos) << fConsole;
    // (The vector layer runs its script twice per frame.)
    EXPECT_EQ(Occurrences(fConsole, "refused: true") % 8, 0u) << fConsole;
    EXPECT_GE(Occurrences(fConsole, "refused: true"), 8u) << fConsole;
    EXPECT_EQ(Occurrences(fConsole, "refused: false"), 0u) << fConsole;
    EXPECT_NE(fConsole.find("\"/dev/zero\" not read"), std::string::npos) << fConsole;

    // A document naming a device or a pipe as its layer script: refused at
    // once with one line; the document evaluates without the script.
    const std::string pipe = fFolder.Path("pipe.lua");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/stdin"), pipe}) {
        SCOPED_TRACE(path);
        fConsole.clear();
        std::unique_ptr<TavuDoc> named = OpenDocument(path);
        const auto start = std::chrono::steady_clock::now();
        named->SetCurrentFrame(3);
        named->SetCurrentFrame(4);
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        EXPECT_EQ(fConsole, "Layer script \"" + path + "\" not read: not a regular file.\n");
        EXPECT_EQ(MovedX(*named), 0.0f);
    }
}

TEST_F(HostileLayerScriptBoundsTest, ADocumentsScriptsCannotChangeWhatAnothersSee)
{
    std::unique_ptr<TavuDoc> writer = OpenDocument(HostileScripts("env_writer.lua"));
    std::unique_ptr<TavuDoc> reader = OpenDocument(HostileScripts("env_reader.lua"));
    writer->SetCurrentFrame(2);
    reader->SetCurrentFrame(3);
    EXPECT_NEAR(MovedX(*writer), 0.2f, 1e-6);
    EXPECT_NEAR(MovedX(*reader), 0.3f, 1e-6);
    const std::string line = "reader sees nil function 2\n";
    EXPECT_GE(Occurrences(fConsole, line), 1u) << fConsole;
    EXPECT_EQ(Occurrences(fConsole, line) * line.size(), fConsole.size()) << fConsole;
}

// Under "tavu -r" the stop goes to standard error and the frame is written.
TEST_F(HostileLayerScriptBoundsTest, CommandLineRenderReportsTheStopAndRenders)
{
    KW_SetConsoleSink(nullptr); // no display: standard error
    fSession.reset();
    fSession = StartScripting(&fSettings);
    if (CountImageWriters() == 0)
        InitImageCodecs();
    const std::string path = fFolder.Path("pattern.tavu");
    test_support::WriteWholeFile(path, DocumentText(HostileScripts("pattern_find.lua")));

    CommandLineRenderOptions options;
    options.inputPath = path.c_str();
    options.outputPath = fFolder.Path("frame.png").c_str();
    options.format = PngWriterIndex;
    options.startFrame = 2;
    options.endFrame = 2;
    KW_FileStream input;
    ASSERT_EQ(input.Open(path.c_str(), true), 0);
    FILE* printed = tmpfile();
    ASSERT_NE(printed, nullptr);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const int status = RenderDocumentFromCommandLine(options, &input, printed);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string errors = testing::internal::GetCapturedStderr();
    fclose(printed);
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, test_support::kHostileCaseTimeLimit);
    EXPECT_NE(errors.find("ran longer than a layer script may run"), std::string::npos) << errors;
    EXPECT_TRUE(test_support::ReadWholeFile(fFolder.Path("frame0002.png")).size() > 0);
}

} // namespace
