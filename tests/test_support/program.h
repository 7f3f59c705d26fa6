// Where the test programs find the built program, and how they run other
// programs; ProgramDriver drives the started program with real X input.
#ifndef TAVU_TESTS_TEST_SUPPORT_PROGRAM_H
#define TAVU_TESTS_TEST_SUPPORT_PROGRAM_H

#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/ui/kw_ui_test_support.h"

extern char** environ;

namespace test_support {

// The program beside the running test program's folder: <build>/app/tavu
// for a test program in <build>/tests; "" when the test program's own path
// cannot be read.
inline std::string ProgramPath()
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

// Runs a command (no shell) and gives its standard output; empty on failure.
inline std::string CommandOutput(const std::vector<std::string>& args)
{
    std::vector<gchar*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = -1;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                      &status, nullptr))
        return "";
    std::string text = out != nullptr ? out : "";
    g_free(out);
    return status == 0 ? text : "";
}

// The "KEY=value" lines of xdotool's --shell output.
inline std::map<std::string, int> ShellValues(const std::string& text)
{
    std::map<std::string, int> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return values;
}

// Starts the program as a user would, in the home folder (its settings go
// there) with the data folder of the sources; false when it could not start.
inline bool StartProgram(const std::string& home, GPid* pid)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        const std::string kv(*e);
        if (kv.rfind("HOME=", 0) != 0 && kv.rfind("TAVU_LOCATION=", 0) != 0)
            env.push_back(kv);
    }
    env.push_back("HOME=" + home);
    env.push_back(std::string("TAVU_LOCATION=") + TAVU_SOURCE_DIR + "/data/");
    std::vector<gchar*> envp;
    for (std::string& kv : env)
        envp.push_back(&kv[0]);
    envp.push_back(nullptr);
    std::string program = ProgramPath();
    gchar* argv[] = {&program[0], nullptr};
    return g_spawn_async(home.c_str(), argv, envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, pid,
                         nullptr);
}

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The program under test, started with its own home folder and the data
// folder of the sources; killed when the test ends without closing it.
class Program {
public:
    explicit Program(const std::string& home) : fStarted(StartProgram(home, &fPid)) {}
    ~Program()
    {
        if (fStarted) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
            g_spawn_close_pid(fPid);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool Started() const { return fStarted; }

private:
    GPid fPid = 0;
    bool fStarted = false;
};

// Pixels that differ by more than a little between two images of the same
// size; -1 when the sizes differ.
inline int DifferingPixels(const KW_BaseImage& a, const KW_BaseImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    const int kMinDifference = 48; // summed over red, green and blue
    int n = 0;
    const int bytes = a.Depth() / 8;
    for (int y = 0; y < a.Height(); y++) {
        const uint8_t* p = a.Bits() + y * a.BytesPerRow();
        const uint8_t* q = b.Bits() + y * b.BytesPerRow();
        for (int x = 0; x < a.Width(); x++) {
            int d = 0;
            for (int c = 0; c < 3; c++)
                d += std::abs(p[x * bytes + c] - q[x * bytes + c]);
            n += d > kMinDifference ? 1 : 0;
        }
    }
    return n;
}

// A test of the started program driven by xdotool: keys, clicks and drags
// relative to the centre of its main window.
class ProgramDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        if (!kwtest::HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool not installed";
        ASSERT_EQ(0, access(ProgramPath().c_str(), X_OK)) << "build the program first: " << ProgramPath();
        if (CountImageWriters() == 0)
            InitImageCodecs();
    }

    bool Do(const std::vector<std::string>& args)
    {
        std::vector<std::string> full = {"xdotool"};
        full.insert(full.end(), args.begin(), args.end());
        return kwtest::RunWithLoop(full);
    }
    // A key (xdotool's key names) to the focused window, then a pause for
    // the program to take it.
    void Key(const std::string& key)
    {
        ASSERT_TRUE(Do({"key", key}));
        kwtest::Pump(80);
    }
    // A left drag through screen points given relative to the centre.
    void Drag(const std::vector<std::pair<int, int>>& path, const std::string& modifier = "")
    {
        if (!modifier.empty()) {
            ASSERT_TRUE(Do({"keydown", modifier}));
        }
        // The modifier and the button are let go however the drag ends: held,
        // they would stay held on the display for every later test.
        struct Release {
            ProgramDriver* driver;
            std::string modifier;
            bool down = false;
            ~Release()
            {
                if (down)
                    driver->Do({"mouseup", "1"});
                if (!modifier.empty())
                    driver->Do({"keyup", modifier});
            }
        } release{this, modifier};
        for (size_t i = 0; i < path.size(); i++) {
            ASSERT_TRUE(Do({"mousemove", std::to_string(fCentreX + path[i].first),
                            std::to_string(fCentreY + path[i].second)}));
            kwtest::Pump(40);
            if (i == 0) {
                release.down = true;
                ASSERT_TRUE(Do({"mousedown", "1"}));
                kwtest::Pump(40);
            }
        }
        release.down = false;
        ASSERT_TRUE(Do({"mouseup", "1"}));
        kwtest::Pump(80);
        if (!modifier.empty()) {
            release.modifier.clear();
            ASSERT_TRUE(Do({"keyup", modifier}));
        }
    }
    void Click(int dx, int dy) { Drag({{dx, dy}}); }

    // The first visible window whose title matches the pattern, waited for;
    // "" when none came.
    std::string WaitForWindow(const std::string& titlePattern)
    {
        std::string found;
        kwtest::PumpUntil(
            [&] {
                found = CommandOutput({"xdotool", "search", "--onlyvisible", "--name", titlePattern});
                return !found.empty();
            },
            15000);
        return found.substr(0, found.find('\n'));
    }
    // Gives the main window the keyboard again.
    void FocusMainWindow()
    {
        ASSERT_TRUE(Do({"windowraise", fMainWindow}));
        ASSERT_TRUE(Do({"windowfocus", fMainWindow}));
    }
    // Waits for the main window (of a new document by default), takes its
    // centre and gives it the keyboard.
    void FindMainWindow(const std::string& titlePattern = "^Untitled\\.tavu - Tavu$")
    {
        fMainWindow = WaitForWindow(titlePattern);
        ASSERT_FALSE(fMainWindow.empty()) << "no main window";
        const auto geometry =
            ShellValues(CommandOutput({"xdotool", "getwindowgeometry", "--shell", fMainWindow}));
        fCentreX = geometry.at("X") + geometry.at("WIDTH") / 2;
        fCentreY = geometry.at("Y") + geometry.at("HEIGHT") / 2;
        ASSERT_NO_FATAL_FAILURE(FocusMainWindow());
        kwtest::Pump(300);
        // A click on the canvas gives it the keyboard.
        Click(-200, 150);
    }

    // A filled square of half side s around a point given relative to the
    // centre: four drags of the add-point tool, the last released on the
    // first corner, then a click inside with the create-shape tool and Space.
    void DrawFilledSquare(int x, int y, int s)
    {
        ASSERT_NO_FATAL_FAILURE(Key("a"));
        Drag({{x - s, y + s}, {x, y + s}, {x + s, y + s}});
        Drag({{x + s, y + s}, {x + s, y}, {x + s, y - s}});
        Drag({{x + s, y - s}, {x, y - s}, {x - s, y - s}});
        Drag({{x - s, y - s}, {x - s, y}, {x - s, y + s - 1}});
        ASSERT_NO_FATAL_FAILURE(Key("p"));
        Click(x, y);
        ASSERT_NO_FATAL_FAILURE(Key("space"));
    }

    // Opens a document through the Open dialog, typing its path, and waits
    // for the main window to show its name.
    void OpenThroughDialog(const std::string& path, const std::string& titlePattern)
    {
        ASSERT_NO_FATAL_FAILURE(Key("ctrl+o"));
        ASSERT_FALSE(WaitForWindow("^Open$").empty()) << "no Open dialog";
        kwtest::Pump(300);
        ASSERT_TRUE(Do({"type", "--delay", "20", path}));
        ASSERT_NO_FATAL_FAILURE(Key("Return"));
        fMainWindow = WaitForWindow(titlePattern);
        ASSERT_FALSE(fMainWindow.empty()) << "the document was not opened";
        ASSERT_NO_FATAL_FAILURE(FocusMainWindow());
        kwtest::Pump(300);
    }

    // Reads a saved document; null when it cannot be read (yet).
    static std::unique_ptr<TavuDoc> ReadDocument(const std::string& path)
    {
        KW_FileStream in;
        if (in.Open(path.c_str(), true) != 0)
            return nullptr;
        auto doc = std::make_unique<TavuDoc>(&in);
        return doc->HasReadError() ? nullptr : std::move(doc);
    }

    // Saves a new document under the path through Save As and reads the
    // file back.
    void SaveAndRead(const std::string& path, std::unique_ptr<TavuDoc>& doc)
    {
        ASSERT_NO_FATAL_FAILURE(Key("ctrl+s"));
        // Keys typed before the dialog holds the keyboard would reach the
        // canvas as tool keys.
        ASSERT_FALSE(WaitForWindow("^Save As$").empty()) << "no Save As dialog";
        Key("ctrl+a"); // the proposed name goes
        ASSERT_TRUE(Do({"type", "--delay", "20", path}));
        Key("Return");
        ASSERT_TRUE(kwtest::PumpUntil([&] { return FileExists(path); }, 10000))
            << "the document was not saved";
        kwtest::Pump(300);
        doc = ReadDocument(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_GE(doc->CountLayers(), 1);
        ASSERT_EQ(doc->Layer(0)->LayerType(), 1);
    }

    std::string fMainWindow;
    int fCentreX = 0;
    int fCentreY = 0;
};

} // namespace test_support

#endif
