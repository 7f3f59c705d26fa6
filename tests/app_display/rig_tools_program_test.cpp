// The bone tools in the running program, driven by real X input (xdotool)
// as a user works: a document holding a bone layer with an empty vector
// layer in it is opened through the Open dialog, a filled square drawn in the vector layer, two
// bones added to the bone layer with the Add Bone tool, the vector layer
// bound to the second bone with Bind Layer, the second bone turned at frame
// 10 with Rotate Bone; the layers are picked in the Layers panel and the
// frame is reached with the arrow keys. The document saved with Ctrl+S and
// rendered from the command line gives frames whose pixels show the square
// turned with the bone.
#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/panels/layerview.h"
#include "app/panels/layerwnd.h"
#include "foundation/kw_bitmap.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "tests/test_support/program.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/kw_button.h"

using namespace kwtest;

namespace {

using test_support::CommandOutput;
using test_support::DifferingPixels;
using test_support::Program;
using test_support::ProgramPath;
using test_support::ShellValues;

// The rows of the Layers panel for the document written below: the bone
// layer, expanded, above the vector layer it holds.
const int kBonesRow = 0;
const int kDrawingRow = 1;

class RigToolsProgramTest : public test_support::ProgramDriver {
protected:
    // Writes the document the user opens: a bone layer, expanded, holding
    // an empty vector layer.
    static void WriteStartDocument(const std::string& path)
    {
        TavuDoc doc;
        auto* bones = new BoneLayer();
        bones->SetName("Bones");
        bones->Expand(true);
        doc.AddLayer(bones);
        auto* drawing = new MeshLayer();
        drawing->SetName("Drawing");
        bones->AddLayer(drawing);
        doc.SetCurrentLayer(drawing);
        doc.SetPath(path.c_str());
        doc.SetName("rig.tavu");
        ASSERT_EQ(doc.Save(nullptr), 0);
        ASSERT_NE(ReadDocument(path), nullptr) << "the start document cannot be read back";
    }

    // Makes the layer of a row of the Layers panel current with a click in
    // the middle of the row, then gives the canvas the keyboard again with a
    // click of the pan tool (which changes nothing) on it. The rows' pitch
    // is measured on the screen, from the highlight of the first row once it
    // is current: the program's font sets it.
    void PickLayerRow(int row)
    {
        const std::string panel = WaitForWindow("^Layers$");
        ASSERT_FALSE(panel.empty()) << "no Layers panel";
        const auto geometry = ShellValues(CommandOutput({"xdotool", "getwindowgeometry", "--shell", panel}));
        const int x = geometry.at("X") + geometry.at("WIDTH") / 2;
        // The panel's buttons above the list of rows: a point just below
        // them belongs to the first row.
        LayerLayer measures;
        const int listTop = geometry.at("Y") + measures.NewButton()->Frame().bottom + 1;
        if (row > 0 && fRowPitch == 0) {
            ASSERT_NO_FATAL_FAILURE(ClickAt(x, listTop + kFirstRowInset));
            const Rgb background = ScreenPixel(x, geometry.at("Y") + geometry.at("HEIGHT") - kEmptyListInset);
            ASSERT_TRUE(PumpUntil([&] { return MeasureFirstRow(x, listTop, background); }, 5000))
                << "no highlighted first row in the Layers panel";
        }
        ASSERT_NO_FATAL_FAILURE(
            ClickAt(x, row == 0 ? listTop + kFirstRowInset : fFirstRowCentre + row * fRowPitch));
        ASSERT_NO_FATAL_FAILURE(FocusMainWindow());
        Pump(100);
        ASSERT_NO_FATAL_FAILURE(Key("7"));
        Click(-200, 150);
    }

    void ClickAt(int x, int y)
    {
        ASSERT_TRUE(Do({"mousemove", std::to_string(x), std::to_string(y)}));
        Pump(40);
        ASSERT_TRUE(Do({"click", "1"}));
        Pump(200);
    }

    // The highlight of the current first row: the first run of one colour
    // other than the empty list's below the list's top; its middle is the
    // row's centre and, with the row's two border lines, its length the
    // rows' pitch.
    bool MeasureFirstRow(int x, int listTop, const Rgb& background)
    {
        const int kMinRun = 6;
        const int kScan = 80;
        int start = listTop;
        Rgb colour = ScreenPixel(x, start);
        for (int y = listTop + 1; y <= listTop + kScan; y++) {
            const Rgb c = ScreenPixel(x, y);
            if (c == colour)
                continue;
            if (y - start >= kMinRun && !(colour == background)) {
                fFirstRowCentre = (start + y - 1) / 2;
                fRowPitch = y - start + 2;
                return true;
            }
            start = y;
            colour = c;
        }
        return false;
    }

    static constexpr int kFirstRowInset = 4;
    static constexpr int kEmptyListInset = 30;
    int fFirstRowCentre = 0;
    int fRowPitch = 0;
};

bool IsBoneLayer(TavuLayer* layer)
{
    return layer != nullptr && layer->LayerType() == LT_BONE;
}

TEST_F(RigToolsProgramTest, TwoBonesTheLayerBoundAndTheSecondTurnedAtFrame10)
{
    DisplayLock displayLock;
    test_support::TempFolder home;
    const std::string path = home.Path("rig.tavu");
    ASSERT_NO_FATAL_FAILURE(WriteStartDocument(path));
    Program program(home.Path());
    ASSERT_TRUE(program.Started());
    ASSERT_NO_FATAL_FAILURE(FindMainWindow());
    ASSERT_NO_FATAL_FAILURE(OpenThroughDialog(path, "^rig\\.tavu - Tavu$"));

    // A square right of the centre, in the vector layer.
    ASSERT_NO_FATAL_FAILURE(PickLayerRow(kDrawingRow));
    ASSERT_NO_FATAL_FAILURE(DrawFilledSquare(90, 0, 50));
    // A chain of two bones, the second through the square.
    ASSERT_NO_FATAL_FAILURE(PickLayerRow(kBonesRow));
    ASSERT_NO_FATAL_FAILURE(Key("b"));
    Drag({{-150, 0}, {-75, 0}, {0, 0}});
    Drag({{0, 0}, {90, 0}, {180, 0}});
    // The vector layer bound to the second bone: a click on it.
    ASSERT_NO_FATAL_FAILURE(PickLayerRow(kDrawingRow));
    ASSERT_NO_FATAL_FAILURE(Key("g"));
    Click(120, 0);
    // Frame 10, then the second bone turned a quarter up from its tip.
    ASSERT_NO_FATAL_FAILURE(PickLayerRow(kBonesRow));
    for (int i = 0; i < 10; i++)
        ASSERT_NO_FATAL_FAILURE(Key("Right"));
    ASSERT_NO_FATAL_FAILURE(Key("n"));
    Drag({{180, 0}, {170, -60}, {127, -127}, {60, -170}, {0, -180}});

    // Ctrl+S saves the opened document in place.
    ASSERT_NO_FATAL_FAILURE(Key("ctrl+s"));
    std::unique_ptr<TavuDoc> doc;
    const bool saved = PumpUntil(
        [&] {
            doc = ReadDocument(path);
            if (doc == nullptr || doc->CountLayers() != 1 || !IsBoneLayer(doc->Layer(0)))
                return false;
            T_Skeleton* skeleton = static_cast<BoneLayer*>(doc->Layer(0))->Skeleton();
            return skeleton->GetNumBones() == 2 && skeleton->GetBone(1)->fAnimAngle.HasKey(10);
        },
        10000);
    ASSERT_TRUE(saved) << "no saved document with two bones and a key at frame 10";
    auto* bones = static_cast<BoneLayer*>(doc->Layer(0));
    T_Skeleton* skeleton = bones->Skeleton();
    EXPECT_EQ(skeleton->GetBone(1)->fParent, 0);
    const float turn =
        skeleton->GetBone(1)->fAnimAngle.GetValue(10) - skeleton->GetBone(1)->fAnimAngle.GetValue(0);
    EXPECT_NEAR(std::fabs(turn), 3.14159265f / 2, 0.1f);
    EXPECT_FALSE(skeleton->GetBone(0)->fAnimAngle.HasKey(10)) << "the first bone moved";
    ASSERT_EQ(bones->CountLayers(), 1);
    ASSERT_EQ(bones->Layer(0)->LayerType(), LT_VECTOR);
    auto* drawing = static_cast<MeshLayer*>(bones->Layer(0));
    EXPECT_EQ(drawing->LayerParentBone(), 1);
    ASSERT_EQ(drawing->Mesh()->GetNumShapes(), 1);
    EXPECT_TRUE(drawing->Mesh()->GetShape(0)->fHasFill);

    // Rendered from the command line, frame 10 differs from frame 1 where
    // the square turned away and where it turned to.
    const std::string frames = home.Path("frame.png");
    CommandOutput({ProgramPath(), "-r", path, "-o", frames, "-f", "png", "-start", "1", "-end", "10"});
    KW_BaseImage first, tenth;
    ASSERT_EQ(LoadImage(home.Path("frame0001.png").c_str(), &first, 0), 0);
    ASSERT_EQ(LoadImage(home.Path("frame0010.png").c_str(), &tenth, 0), 0);
    EXPECT_GT(DifferingPixels(first, tenth), 400) << "the bound square did not turn between frames 1 and 10";
}

} // namespace
