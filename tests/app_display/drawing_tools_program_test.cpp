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
using test_support::DifferingPixels;
using test_support::Program;
using test_support::ProgramPath;

class DrawingToolsProgramTest : public test_support::ProgramDriver {};

TEST_F(DrawingToolsProgramTest, DrawFillMoveSaveAndRenderASquare)
{
    DisplayLock displayLock;
    test_support::TempFolder home;
    Program program(home.Path());
    ASSERT_TRUE(program.Started());

    ASSERT_NO_FATAL_FAILURE(FindMainWindow());

    const int s = 60;
    ASSERT_NO_FATAL_FAILURE(DrawFilledSquare(0, 0, s));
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
