// The drawing tools in the running program, driven by real X input
// (xdotool): a closed curve of four points drawn with the add-point tool,
// filled with the create-shape tool, two of its corners moved at frame 12
// with the translate tool, the document saved through the file dialog; the
// saved file holds the shape and the key, and rendering it from the command
// line gives frames whose pixels show the shape moving.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "tests/test_support/program.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"

using namespace kwtest;

namespace {

using test_support::CommandOutput;
using test_support::ProgramPath;
using test_support::ShellValues;
using test_support::StartProgram;

bool Exists(const std::string& path)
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
    bool Started() const { return fStarted; }

private:
    GPid fPid = 0;
    bool fStarted = false;
};

class DrawingToolsProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        if (!HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool not installed";
        ASSERT_EQ(0, access(ProgramPath().c_str(), X_OK)) << "build the program first: " << ProgramPath();
        if (CountImageWriters() == 0)
            InitImageCodecs();
    }

    bool Do(const std::vector<std::string>& args)
    {
        std::vector<std::string> full = {"xdotool"};
        full.insert(full.end(), args.begin(), args.end());
        return RunWithLoop(full);
    }
    // A key (xdotool's key names) to the focused window, then a pause for
    // the program to take it.
    void Key(const std::string& key)
    {
        ASSERT_TRUE(Do({"key", key}));
        Pump(80);
    }
    // A left drag through screen points given relative to the centre.
    void Drag(const std::vector<std::pair<int, int>>& path, const std::string& modifier = "")
    {
        if (!modifier.empty()) {
            ASSERT_TRUE(Do({"keydown", modifier}));
        }
        for (size_t i = 0; i < path.size(); i++) {
            ASSERT_TRUE(Do({"mousemove", std::to_string(fCentreX + path[i].first),
                            std::to_string(fCentreY + path[i].second)}));
            Pump(40);
            if (i == 0) {
                ASSERT_TRUE(Do({"mousedown", "1"}));
                Pump(40);
            }
        }
        ASSERT_TRUE(Do({"mouseup", "1"}));
        Pump(80);
        if (!modifier.empty()) {
            ASSERT_TRUE(Do({"keyup", modifier}));
        }
    }
    void Click(int dx, int dy) { Drag({{dx, dy}}); }

    // Waits for the main window of a new document, takes its centre and
    // gives it the keyboard.
    void FindMainWindow()
    {
        std::string found;
        PumpUntil(
            [&] {
                found = CommandOutput(
                    {"xdotool", "search", "--onlyvisible", "--name", "^Untitled\\.tavu - Tavu$"});
                return !found.empty();
            },
            15000);
        ASSERT_FALSE(found.empty()) << "no main window";
        const std::string window = found.substr(0, found.find('\n'));
        const auto geometry = ShellValues(CommandOutput({"xdotool", "getwindowgeometry", "--shell", window}));
        fCentreX = geometry.at("X") + geometry.at("WIDTH") / 2;
        fCentreY = geometry.at("Y") + geometry.at("HEIGHT") / 2;
        ASSERT_TRUE(Do({"windowraise", window}));
        ASSERT_TRUE(Do({"windowfocus", window}));
        Pump(300);
        // A click on the canvas gives it the keyboard.
        Click(-200, 150);
    }

    // Saves under the path through Save As and reads the file back.
    void SaveAndRead(const std::string& path, std::unique_ptr<TavuDoc>& doc)
    {
        Key("ctrl+s");
        Pump(800);
        Key("ctrl+a"); // the proposed name goes
        ASSERT_TRUE(Do({"type", "--delay", "20", path}));
        Key("Return");
        ASSERT_TRUE(PumpUntil([&] { return Exists(path); }, 10000)) << "the document was not saved";
        Pump(300);
        KW_FileStream in;
        ASSERT_EQ(in.Open(path.c_str(), true), 0);
        doc = std::make_unique<TavuDoc>(&in);
        ASSERT_FALSE(doc->HasReadError());
        ASSERT_GE(doc->CountLayers(), 1);
        ASSERT_EQ(doc->Layer(0)->LayerType(), 1);
    }

    int fCentreX = 0;
    int fCentreY = 0;
};

// Pixels that differ by more than a little between two frames.
int DifferingPixels(const KW_BaseImage& a, const KW_BaseImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    int n = 0;
    const int bytes = a.Depth() / 8;
    for (int y = 0; y < a.Height(); y++) {
        const uint8_t* p = a.Bits() + y * a.BytesPerRow();
        const uint8_t* q = b.Bits() + y * b.BytesPerRow();
        for (int x = 0; x < a.Width(); x++) {
            int d = 0;
            for (int c = 0; c < 3; c++)
                d += std::abs(p[x * bytes + c] - q[x * bytes + c]);
            n += d > 48 ? 1 : 0;
        }
    }
    return n;
}

TEST_F(DrawingToolsProgramTest, DrawFillMoveSaveAndRenderASquare)
{
    DisplayLock displayLock;
    test_support::TempFolder home;
    Program program(home.Path());
    ASSERT_TRUE(program.Started());

    ASSERT_NO_FATAL_FAILURE(FindMainWindow());

    // The square: four drags, the last released on the first corner.
    const int s = 60;
    Key("a");
    Drag({{-s, s}, {0, s}, {s, s}});
    Drag({{s, s}, {s, 0}, {s, -s}});
    Drag({{s, -s}, {0, -s}, {-s, -s}});
    Drag({{-s, -s}, {-s, 0}, {-s, s - 1}});
    // Fill it: a click inside, then Space.
    Key("p");
    Click(0, 0);
    Key("space");
    // Frame 12, then the two right corners moved to the right.
    for (int i = 0; i < 12; i++)
        Key("Right");
    Key("s");
    Click(s, -s);
    Key("t");
    Drag({{s, s}, {s + 20, s}, {s + 40, s}}, "shift");

    std::unique_ptr<TavuDoc> doc;
    const std::string saved = home.Path("square.tavu");
    ASSERT_NO_FATAL_FAILURE(SaveAndRead(saved, doc));
    T_Mesh* mesh = static_cast<MeshLayer*>(doc->Layer(0))->Mesh();
    ASSERT_EQ(mesh->GetNumPoints(), 4);
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_TRUE(mesh->GetShape(0)->fHasFill);
    int keyed = 0;
    for (int i = 0; i < 4; i++)
        keyed += mesh->GetPoint(i)->fAnimPos.HasKey(12) ? 1 : 0;
    EXPECT_EQ(keyed, 2);

    // Rendered from the command line, frame 12 differs from frame 0 where
    // the shape moved, and frame 0 shows the shape at all.
    const std::string frames = home.Path("frame.png");
    CommandOutput({ProgramPath(), "-r", saved, "-o", frames, "-f", "png", "-start", "0", "-end", "12"});
    KW_BaseImage first, last;
    ASSERT_EQ(LoadImage(home.Path("frame0000.png").c_str(), &first, 0), 0);
    ASSERT_EQ(LoadImage(home.Path("frame0012.png").c_str(), &last, 0), 0);
    const int moved = DifferingPixels(first, last);
    EXPECT_GT(moved, 100) << "the shape did not move between frames 0 and 12";
}

TEST_F(DrawingToolsProgramTest, FiguresFreehandShapesAndPointEditsReachTheSavedFile)
{
    DisplayLock displayLock;
    test_support::TempFolder home;
    Program program(home.Path());
    ASSERT_TRUE(program.Started());
    ASSERT_NO_FATAL_FAILURE(FindMainWindow());

    // A rectangle, an oval and a freehand stroke: three shapes.
    Key("q");
    Drag({{-250, -150}, {-190, -100}, {-130, -60}});
    Key("o");
    Drag({{100, -150}, {160, -100}, {220, -50}});
    Key("f");
    Drag({{-200, 120}, {-180, 125}, {-160, 130}, {-140, 125}, {-120, 120}, {-100, 125}});
    // The oval's shape selected and deleted (its curve stays).
    Key("h");
    Click(160, -100);
    Key("Delete");
    // The rectangle's points boxed, scaled by one and a half about their
    // centre, then turned a quarter.
    Key("s");
    Drag({{-270, -170}, {-200, -100}, {-110, -40}});
    Key("e");
    Drag({{-130, -105}, {-115, -105}, {-100, -105}});
    Key("r");
    Drag({{-130, -105}, {-150, -60}, {-190, -45}});
    // The stroke's first point 100 pixels wider, then sharper.
    Key("w");
    Drag({{-200, 120}, {-150, 120}, {-100, 120}});
    Key("c");
    Drag({{-200, 120}, {-225, 120}, {-250, 120}});

    std::unique_ptr<TavuDoc> doc;
    ASSERT_NO_FATAL_FAILURE(SaveAndRead(home.Path("figures.tavu"), doc));
    T_Mesh* mesh = static_cast<MeshLayer*>(doc->Layer(0))->Mesh();
    ASSERT_EQ(mesh->GetNumShapes(), 2);
    EXPECT_TRUE(mesh->GetShape(0)->fHasFill);  // the rectangle
    EXPECT_FALSE(mesh->GetShape(1)->fHasFill); // the stroke's outline
    ASSERT_GE(mesh->GetNumPoints(), 10);
    // The rectangle was wider than high; turned, it is higher than wide.
    KW_Vector2 lo(1e6f, 1e6f), hi(-1e6f, -1e6f);
    for (int i = 0; i < 4; i++) {
        const KW_Vector2 p = mesh->GetPoint(i)->fPos;
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    EXPECT_GT(hi.y - lo.y, 1.2f * (hi.x - lo.x));
    // The stroke's first point: 4 pixels of width plus 10, curvature 0.1.
    T_Point* first = mesh->GetPoint(8);
    EXPECT_NEAR(first->fWidth.GetValue(0) * doc->Height(), 14.0f, 0.6f);
    int where = 0;
    T_Curve* curve = first->GetCurve(0, where);
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(curve->GetCurvature(where, 0), 0.1f, 0.02f);
}

} // namespace
