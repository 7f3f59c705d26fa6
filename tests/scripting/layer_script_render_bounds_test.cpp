// Documents whose layer scripts make the document hold more on every frame,
// each through a binding that no bound of its own counts, rendered by the
// real program from the command line as a person who was sent the document
// would render it. What the scripts made is one measure, the native memory
// it holds: past its bound the scripts stop with one line naming the script
// and the bound, the render goes on to the document's last frame with what
// stands, and the program never holds much more than the bound.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/scripting/layer_script_docs.h"
#include "tests/test_support/files.h"
#include "tests/test_support/program.h"
#include "tests/test_support/temp_folder.h"

extern char** environ;

namespace {

// What the render of one case may take: the bound (128 MiB), the program
// itself and what it draws, far below what the scripts asked for
// (gigabytes).
constexpr long kPeakLimitKiB = 512L * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kRenderTimeLimit(240);
#else
constexpr std::chrono::seconds kRenderTimeLimit(60);
#endif

struct Render {
    bool ended = false; // by itself, within the time limit
    int status = -1;
    long peakKiB = 0; // the largest resident size the program had
    std::string out;
    std::string err;
};

// The largest resident size the running process has had (VmHWM), 0 when it
// has ended.
long PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Renders the document's frames to PNG files in its folder with the real
// program (no display), and measures its peak memory.
Render RenderDocument(const test_support::TempFolder& folder, const std::string& document)
{
    std::vector<std::string> args = {
        test_support::ProgramPath(), "-r", document, "-f", "png", "-o", "frame.png"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; e++) {
        const std::string kv(*e);
        if (kv.rfind("DISPLAY=", 0) != 0)
            envText.push_back(kv);
    }
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);

    const std::string outPath = folder.Path("stdout.txt");
    const std::string errPath = folder.Path("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    Render r;
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0)
        return r;
    const auto deadline = std::chrono::steady_clock::now() + kRenderTimeLimit;
    int wstatus = 0;
    for (;;) {
        // The high-water mark of the program's own memory, read while it
        // runs (the rusage of a child counts what its parent had when it was
        // started).
        r.peakKiB = std::max(r.peakKiB, PeakResidentKiB(pid));
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            r.ended = true;
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (r.ended && WIFEXITED(wstatus))
        r.status = WEXITSTATUS(wstatus);
    r.out = test_support::ReadWholeFile(outPath);
    r.err = test_support::ReadWholeFile(errPath);
    return r;
}

// A document of frames 1..frames with one layer of the type running the
// script.
void WriteDocument(const test_support::TempFolder& folder, int layerType, int frames,
                   const std::string& script)
{
    test_support::WriteWholeFile(folder.Path("case.lua"), script);
    test_support::WriteWholeFile(folder.Path("case.tavu"),
                                 "application/x-vnd.kw_tavudoc\n"
                                 "version 14\n"
                                 "dimensions 64 48\n"
                                 "frame_range 1 " +
                                     std::to_string(frames) +
                                     "\n"
                                     "layer_type " +
                                     std::to_string(layerType) +
                                     "\n"
                                     "{\n"
                                     "\tname \"scripted\"\n"
                                     "\tlayer_script \"case.lua\"\n"
                                     "}\n");
}

// The file of frame n of the render.
std::string FrameFile(const test_support::TempFolder& folder, int n)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", n);
    return folder.Path(name);
}

const char kMemoryStop[] =
    "the layer scripts of a document may hold at most 128 MiB of memory; they are stopped.";

struct Case {
    const char* name;
    int layerType;    // 1 vector, 4 bone, 8 3D
    int frames;       // enough to cross the bound
    const char* body; // the layer script's function body, run on every frame
    const char* line; // the one line that stops or refuses it
};

// Each body makes the document (or the script's own objects) hold more on
// every frame; left alone it takes gigabytes, or makes each frame slower.
const Case kCases[] = {
    {"3D points, texture points and faces", 8, 14,
     "local m = si:Mesh3D()\n"
     "local p = si.layer.fTranslation.value\n"
     "local t = si.document.fCameraPanTilt:GetValue(0)\n"
     "local n = m:CountPoints()\n"
     "for i = 1, 100000 do m:AddPoint(p); m:AddTexturePoint(t) end\n"
     "for i = 1, 100000 do m:AddFace(n, n + 1, n + 2) end\n",
     kMemoryStop},
    {"3D materials", 8, 14, "local m = si:Mesh3D()\nfor i = 1, 100000 do m:CreateNewMaterial() end\n",
     kMemoryStop},
    {"bones", 4, 16, "local s = si:Skeleton()\nfor i = 1, 5000 do s:AddBone(0) end\n", kMemoryStop},
    {"bone locks at new frames", 4, 24,
     "local s = si:Skeleton()\n"
     "if s:CountBones() == 0 then s:AddBone(0); s:AddBone(0); s:Bone(1).fParent = 0 end\n"
     "for i = 1, 100000 do s:LockBone(1, si.frame * 100000 + i) end\n",
     kMemoryStop},
    {"bone names", 4, 20,
     "local s = si:Skeleton()\n"
     "local name = string.rep('b', 4 * 1024 * 1024) .. si.frame\n"
     "for i = 1, 2 do s:AddBone(0):SetName(name) end\n",
     kMemoryStop},
    {"point groups with long names", 1, 20,
     "local m = si:Mesh()\n"
     "if m:CountPoints() == 0 then m:AddPoint(si.document.fCameraPanTilt:GetValue(0), -1, 0) end\n"
     "m:SelectAll()\n"
     "local name = string.rep('g', 4 * 1024 * 1024)\n"
     "for i = 1, 2 do m:AddGroup(name .. si.frame .. '_' .. i) end\n",
     kMemoryStop},
    {"layer names", 1, 36, "si:CreateNewLayer(1):SetName(string.rep('n', 4 * 1024 * 1024) .. si.frame)\n",
     kMemoryStop},
    {"text keys that stand given longer texts", 1, 12,
     "local made = si.document:LayerByName('texts')\n"
     "if made == nil then\n"
     "  made = si:CreateNewLayer(5); made:SetName('texts')\n"
     "  local v = si:LayerAsSwitch(made):SwitchValues()\n"
     "  for k = 1, 1000 do v:SetValue(k, 'a') end\n"
     "end\n"
     "local v = si:LayerAsSwitch(made):SwitchValues()\n"
     "local text = string.rep('t', 4 * 1024 * 1024) .. si.frame\n"
     "for k = 1, 4 do v:SetValue((si.frame * 4 + k) % 1000 + 1, text) end\n",
     kMemoryStop},
    {"action names", 1, 4,
     "si.layer:ActivateAction(string.rep('a', 4 * 1024 * 1024) .. si.frame)\nsi.layer:ActivateAction('')\n",
     "ActivateAction would take "},
    {"shapes over the same points", 1, 4,
     "local m = si:Mesh()\n"
     "local p = si.document.fCameraPanTilt:GetValue(0)\n"
     "if m:CountPoints() == 0 then\n"
     "  m:AddPoint(p, -1, 0)\n"
     "  for i = 1, 99 do p.x = math.cos(i / 15); p.y = math.sin(i / 15); m:AppendPoint(p, 0) end\n"
     "end\n"
     "m:SelectAll()\n"
     "for i = 1, 2000 do si:CreateShape(false, 0, false) end\n",
     "the layer scripts of a document may add shapes of at most 200000 edges"},
};

class LayerScriptRenderBoundsTest : public ::testing::Test {};

TEST_F(LayerScriptRenderBoundsTest, WhatScriptsMakeStopsAtTheBoundAndTheRenderEnds)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test_support::TempFolder folder("tavu_render");
        WriteDocument(folder, c.layerType, c.frames,
                      std::string("function LayerScript(si)\n") + c.body + "end\n");
        const Render r = RenderDocument(folder, "case.tavu");
        ASSERT_TRUE(r.ended) << "no end within the limit; peak " << r.peakKiB << " KiB\n" << r.err;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // The whole range, and nothing past it.
        EXPECT_EQ(access(FrameFile(folder, c.frames).c_str(), F_OK), 0) << r.out;
        EXPECT_NE(access(FrameFile(folder, c.frames + 1).c_str(), F_OK), 0);
        // One line, naming the script and the bound.
        EXPECT_EQ(layer_script_docs::CountOf(r.err, c.line), 1u) << r.err;
        EXPECT_NE(r.err.find("Layer script \"case.lua\""), std::string::npos) << r.err;
#if !defined(__SANITIZE_ADDRESS__)
        // (The sanitizer's own bookkeeping and quarantine take more.)
        EXPECT_LT(r.peakKiB, kPeakLimitKiB);
#endif
    }
}

// Ordinary procedural scripts - a shape or text keys rebuilt on every frame -
// render thousands of frames as before: what each frame replaces is given
// back, so nothing is refused or stopped and the memory stays flat.
TEST_F(LayerScriptRenderBoundsTest, OrdinaryScriptsRenderEveryFrameWithoutALine)
{
    const struct Ordinary {
        const char* script; // of tests/data/docs/hostile_scripts
        int frames;
    } cases[] = {{"frame_wave.lua", 2000}, {"frame_text_keys.lua", 500}};
    for (const Ordinary& c : cases) {
        SCOPED_TRACE(c.script);
        test_support::TempFolder folder("tavu_render");
        std::string text = test_support::ReadWholeFile(std::string(TAVU_TEST_DATA) +
                                                       "/docs/hostile_scripts/scripted_layer.tavu");
        const std::string range = "frame_range 0 60";
        ASSERT_NE(text.find(range), std::string::npos);
        text.replace(text.find(range), range.size(), "frame_range 1 " + std::to_string(c.frames));
        text.replace(text.find("SCRIPT_PATH"), 11,
                     std::string(TAVU_TEST_DATA) + "/docs/hostile_scripts/" + c.script);
        test_support::WriteWholeFile(folder.Path("case.tavu"), text);
        const Render r = RenderDocument(folder, "case.tavu");
        ASSERT_TRUE(r.ended) << r.err;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(access(FrameFile(folder, c.frames).c_str(), F_OK), 0);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(r.peakKiB, 128L * 1024);
#endif
    }
}

} // namespace
