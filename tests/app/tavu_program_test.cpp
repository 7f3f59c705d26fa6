// The real program, run as a user runs it: the command-line render's
// messages and exit status, no display needed, and the settings it leaves.
#include "tests/ui_core/kw_settings_test_support.h"
#include "ui/core/kw_message.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using settings_test::ReadFile;
using settings_test::TempFolder;
using settings_test::WriteFile;

namespace {

// The program beside this test program's folder: <build>/app/tavu.
std::string ProgramPath()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/app/tavu";
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments; env adds or, with an empty value,
// removes environment variables.
Result RunProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const TempFolder& scratch)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; e++) {
        const std::string kv(*e);
        const size_t eq = kv.find('=');
        if (eq != std::string::npos)
            vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& kv : env) {
        if (kv.second.empty())
            vars.erase(kv.first);
        else
            vars[kv.first] = kv.second;
    }
    std::vector<std::string> envText;
    for (const auto& kv : vars)
        envText.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);

    const std::string program = ProgramPath();
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argText)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);

    const std::string outPath = scratch.File("stdout.txt");
    const std::string errPath = scratch.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, scratch.Path().c_str());

    Result r;
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
            r.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, access(ProgramPath().c_str(), X_OK))
            << "build the program first: " << ProgramPath();
    }

    // Without a display, home and program folders in temporary folders.
    Result Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {})
    {
        env.emplace("DISPLAY", "");
        env.emplace("HOME", fHome.Path());
        env.emplace("TAVU_LOCATION", fProgram.Path() + "/tavu");
        return RunProgram(args, env, fWork);
    }

    TempFolder fHome;
    TempFolder fProgram;
    TempFolder fWork; // the current folder of the program
};

TEST_F(Program, RenderMessagesThatNeedNoDocument)
{
    const std::string existing = fWork.File("scene.tavu");
    WriteFile(existing, "");
    const std::string spaced = fWork.File("my scene.tavu");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"-r"}, "No input file specified.\n"},
        {{"-r", "-v", "-f", "png", "-o", "x.png"}, "No input file specified.\n"},
        {{"-r", "notes.txt"}, "Unrecognized argument: notes.txt\n"},
        {{"-r", "a.tavu", "B.tavu"}, "Unrecognized argument: B.tavu\n"},
        {{"-r", "-F", "QT", existing}, "QuickTime output is not available on this system.\n"},
        {{"-r", spaced, "-O", "Out.PNG", "-F", "PNG", "-START", "2", "-V"},
         "File could not be opened: " + spaced + "\n"},
        {{"-r", "missing.tavu"}, "File could not be opened: missing.tavu\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = Run(c.args);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(std::string::npos, r.err.find("display")) << r.err;
    }
}

TEST_F(Program, ARenderThatCannotRunYetFailsPlainly)
{
    WriteFile(fWork.File("scene.tavu"), "");
    const Result r = Run({"-r", "scene.tavu"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("not available")) << r.out;
}

TEST_F(Program, WithoutRenderModeTheEditorNeedsADisplay)
{
    const Result r = Run({"-R", "scene.tavu"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find("cannot open the X display")) << r.err;
}

TEST_F(Program, WithADisplayItSaysTheEditorIsNotAvailableYet)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "needs an X display";
    const Result r = Run({}, {{"DISPLAY", display}});
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.err.find("editor window is not available yet")) << r.err;
}

TEST_F(Program, SettingsAreWrittenBackInTheCNumericLocale)
{
    const std::string user = fHome.File(".Tavu.user.settings");
    WriteFile(user,
              "\"QualityFlags\"\t\"1023\"\n\"GapFilling\"\t\"true\"\n\"ProjDofBlur\"\t\"0.25\"\n"
              "\"CurrentDirectory\"\t\"/kept\"\n\"Light1\"\t\"1 2 3 0\"\n");
    const Result r = Run({"-r"}, {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(1, r.status);

    KW_Message stored;
    stored.LoadFromFile(user.c_str());
    auto value = [&](const char* key) {
        const char* v = nullptr;
        return stored.FindString(key, &v) ? std::string(v) : std::string("<absent>");
    };
    EXPECT_EQ("254", value("QualityFlags"));
    EXPECT_EQ("FALSE", value("GapFilling"));
    EXPECT_EQ("0.250000", value("ProjDofBlur"));
    EXPECT_EQ("24.000000", value("ProjFPS"));
    EXPECT_EQ("/kept", value("CurrentDirectory"));
    EXPECT_EQ("1 2 3 255", value("Light1"));
    // The application settings store stayed empty: no file.
    EXPECT_TRUE(fProgram.Entries().empty());
    // Nothing but the settings file in the home folder.
    EXPECT_EQ(std::vector<std::string>{".Tavu.user.settings"}, fHome.Entries());
}

} // namespace
