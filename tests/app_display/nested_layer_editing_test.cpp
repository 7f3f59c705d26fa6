// Editing a layer that stands inside another, in the real main window with
// its layers panel, the application object and the tool scripts of the data
// folder, driven with real X input (xdotool) and read back from the screen:
// a drawing picked from the layers panel, Select Points and Ctrl+A show its
// four corner points in the selection colour wherever it stands - at the
// top level, inside a bone layer (whose bone is drawn with it), inside a
// switch layer whose keys show another child, inside a group inside a bone
// layer. And a layer of four separate filled squares: Delete with Select
// Points and Cut with the Rectangle tool remove all of their points, with
// nothing on the Lua console.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/mainlayer.h"
#include "app/panels/defaultstyleshape.h"
#include "app/panels/layerview.h"
#include "app/panels/layerwnd.h"
#include "app/scriptstartup.h"
#include "app/tavu.h"
#include "app/tavuview.h"
#include "app/tavuwnd.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "tests/ui/kw_widget_test_support.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_luaconsole.h"
#include "ui/kw_scrollview.h"

using namespace kwtest;
using render_test::AddSquareLayer;
using render_test::Rgba;

namespace {

// Generous: the waits end as soon as their condition holds, and a loaded
// machine may take long to show a window.
const int kWaitMs = 15000;
const float kHalfSide = 0.15f;

// The document: one blue square in each quarter of the frame, each at
// another place in the tree, and two bones below the right-hand squares.
struct Scene {
    std::string top, inBones, inSwitch, inGroup; // the squares' names
    KW_Vector2 upperBone;                        // the upper bone's middle
};

Scene WriteScene(const std::string& path)
{
    Scene s{"Top", "Arm", "Mouth", "Hand", KW_Vector2(0.75f, 0.2f)};
    const rgb_color blue = Rgba(0, 0, 255, 255);
    TavuDoc doc;
    doc.SetShape(320, 240);
    AddSquareLayer(&doc, nullptr, -0.75f, 0.55f, kHalfSide, blue, s.top.c_str());

    auto* bones = new BoneLayer();
    bones->SetName("Upper bones");
    bones->Expand(true);
    doc.AddLayer(bones);
    AddRestBone(*bones->Skeleton(), -1, KW_Vector2(0.35f, 0.2f), 0.0f, 0.8f); // along +x
    AddSquareLayer(&doc, bones, 0.75f, 0.55f, kHalfSide, blue, s.inBones.c_str());

    auto* mouths = new SwitchLayer();
    mouths->SetName("Mouths");
    mouths->Expand(true);
    doc.AddLayer(mouths);
    AddSquareLayer(&doc, mouths, -0.75f, -0.45f, kHalfSide, blue, s.inSwitch.c_str());
    AddSquareLayer(&doc, mouths, -0.3f, -0.85f, 0.05f, Rgba(0, 160, 0, 255), "Closed");
    mouths->SetValue(0, "Closed");

    auto* lower = new BoneLayer();
    lower->SetName("Lower bones");
    lower->Expand(true);
    doc.AddLayer(lower);
    AddRestBone(*lower->Skeleton(), -1, KW_Vector2(0.35f, -0.8f), 0.0f, 0.8f);
    auto* group = new GroupLayer();
    group->SetName("Group");
    group->Expand(true);
    lower->AddLayer(group);
    AddSquareLayer(&doc, group, 0.75f, -0.45f, kHalfSide, blue, s.inGroup.c_str());

    doc.SetPath(path.c_str());
    EXPECT_EQ(doc.Save(nullptr), 0);
    return s;
}

TavuLayer* FindLayer(TavuLayer* layer, const std::string& name)
{
    if (name == layer->Name())
        return layer;
    if (!layer->IsGroupType())
        return nullptr;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int i = 0; i < group->CountLayers(); i++) {
        if (TavuLayer* found = FindLayer(group->Layer(i), name))
            return found;
    }
    return nullptr;
}

class NestedLayerEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KW_REQUIRE_DISPLAY();
        if (!HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool not installed";
        ASSERT_TRUE(fFolder.Ok());
        fDisplayLock = std::make_unique<DisplayLock>();
        EnsureInterfaceFonts();
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        DefaultStyleShape = nullptr;
        fApp = std::make_unique<Tavu>();
        ASSERT_NE(nullptr, GetScriptHost());
        GetScriptHost()->SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        fWindow = new TavuWnd(nullptr);
        ASSERT_TRUE(
            PumpUntil([&] { return Pane() != nullptr && Doc() != nullptr && Panel() != nullptr; }, kWaitMs));
    }
    void TearDown() override
    {
        if (fWindow != nullptr && KW_Wnd::IsLive(fWindow)) {
            if (Doc() != nullptr)
                Doc()->SetPath(""); // nothing to ask about
            fWindow->Close();
        }
        PumpUntil([&] { return !KW_Wnd::IsLive(fWindow); }, kWaitMs);
        fApp.reset();
        DefaultStyleShape = nullptr;
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
    }

    MainLayer* Pane() const { return fWindow->MainPane(); }
    TavuDoc* Doc() const { return fWindow->Document(); }
    TavuView* Canvas() const { return Pane() != nullptr ? Pane()->CurrentCanvas() : nullptr; }
    LayerWnd* Panel() const { return dynamic_cast<LayerWnd*>(fWindow->ToolWindowOf(ToolWindow::Layers)); }

    static KW_Point OnScreen(KW_View* view, KW_Point p)
    {
        view->ConvertToWindow(p);
        return p + ScreenOrigin(view->Window());
    }
    // The screen pixel of a point of the document's plane, as the canvas
    // drew it last.
    KW_Point ScreenOf(KW_Vector2 v) const
    {
        KW_Point p;
        Canvas()->Graphics()->WorldToScreen(v, p);
        return OnScreen(Canvas(), p);
    }

    bool Xdo(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return RunWithLoop(all, kWaitMs);
    }
    // Keys typed into the main window.
    void Type(const std::vector<std::string>& keys)
    {
        ASSERT_TRUE(GiveKeyboard(fWindow));
        std::vector<std::string> args = {"key", "--delay", "20"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_TRUE(Xdo(args));
    }
    // A click on the layer's row in the layers panel, on its name's side;
    // the layer is then the document's current layer.
    void PickInPanel(TavuLayer* layer)
    {
        LayerWnd* panel = Panel();
        LayerView* list = panel->Content()->List();
        const KW_Rect row = list->RowRect(layer);
        ASSERT_GE(row.top, 0) << layer->Name() << " has no row";
        const KW_Rect shown = panel->Content()->Scroller()->ClipView()->Bounds();
        const int x = std::min(150, shown.Width() - 10);
        ASSERT_GT(x, 110) << "the panel is too narrow to click beside the pictures";
        const KW_Point at = OnScreen(list, KW_Point(x, (row.top + row.bottom) / 2));
        ASSERT_TRUE(GiveKeyboard(panel));
        // A synchronous move waits for the pointer to move: come from aside.
        ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(at.x + 5), std::to_string(at.y)}));
        ASSERT_TRUE(Xdo({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)}));
        ASSERT_TRUE(Xdo({"click", "1"}));
        ASSERT_TRUE(PumpUntil([&] { return Doc()->CurrentLayer() == layer; }, kWaitMs))
            << "the click did not select " << layer->Name();
    }

    // Pixels in the bones' object colour (teal, alone or blended into the
    // background) in the column through a bone's middle.
    int BoneInk(KW_Vector2 middle) const
    {
        const KW_Point p = ScreenOf(middle);
        int n = 0;
        for (int y = p.y - 12; y <= p.y + 12; y++) {
            const Rgb c = ScreenPixel(p.x, y);
            n += c.r < 200 && c.g >= c.r + 20 && c.b >= c.r + 20 ? 1 : 0;
        }
        return n;
    }

    test_support::TempFolder fFolder{"tavu_nested_editing"};
    std::unique_ptr<DisplayLock> fDisplayLock;
    std::unique_ptr<Tavu> fApp;
    TavuWnd* fWindow = nullptr;
};

TEST_F(NestedLayerEditingTest, TheSelectedPointsOfALayerInsideAnotherAreDrawnWithItsParentsBones)
{
    const std::string path = fFolder.Path("nested.tavu");
    const Scene scene = WriteScene(path);
    fWindow->OpenDocument(path.c_str());
    ASSERT_TRUE(PumpUntil([&] { return Doc() != nullptr && Canvas() != nullptr; }, kWaitMs));
    const Rgb selected = {gPrefs.TavuColSel.r, gPrefs.TavuColSel.g, gPrefs.TavuColSel.b};

    struct Case {
        std::string layer;
        KW_Vector2 centre;
        int boneShown; // 1 the upper bone is drawn, 0 it is not, -1 not looked at
    } cases[] = {
        {scene.top, KW_Vector2(-0.75f, 0.55f), 0}, // the control
        {scene.inBones, KW_Vector2(0.75f, 0.55f), 1},
        {scene.inSwitch, KW_Vector2(-0.75f, -0.45f), 0},
        {scene.inGroup, KW_Vector2(0.75f, -0.45f), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        TavuLayer* layer = nullptr;
        for (int i = 0; i < Doc()->CountLayers() && layer == nullptr; i++)
            layer = FindLayer(Doc()->Layer(i), c.layer);
        ASSERT_NE(nullptr, layer);
        ASSERT_EQ(LT_VECTOR, layer->LayerType());
        T_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        ASSERT_EQ(4, mesh->GetNumPoints());

        ASSERT_NO_FATAL_FAILURE(PickInPanel(layer));
        ASSERT_NO_FATAL_FAILURE(Type({"s", "ctrl+a"}));
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (int i = 0; i < mesh->GetNumPoints(); i++) {
                    if (!mesh->GetPoint(i)->fSelected)
                        return false;
                }
                return true;
            },
            kWaitMs))
            << "Ctrl+A did not select the points";
        ASSERT_STREQ("KW_SelectPoints", Doc()->CurrentToolName());

        BringToFront(fWindow);
        const float h = kHalfSide;
        const std::vector<KW_Vector2> corners = {
            KW_Vector2(c.centre.x - h, c.centre.y - h), KW_Vector2(c.centre.x + h, c.centre.y - h),
            KW_Vector2(c.centre.x + h, c.centre.y + h), KW_Vector2(c.centre.x - h, c.centre.y + h)};
        auto markers = [&] {
            int n = 0;
            for (const KW_Vector2& v : corners) {
                const KW_Point p = ScreenOf(v);
                n += ScreenPixel(p.x, p.y) == selected ? 1 : 0;
            }
            return n;
        };
        EXPECT_TRUE(PumpUntil([&] { return markers() == 4; }, kWaitMs))
            << markers() << " of the 4 corner markers are in the selection colour";
        if (c.boneShown == 1) {
            EXPECT_GE(BoneInk(scene.upperBone), 2) << "the parent's bone is not drawn";
        } else if (c.boneShown == 0) {
            EXPECT_EQ(0, BoneInk(scene.upperBone)) << "a bone is drawn for a layer outside its bone layer";
        }
    }
}

// Every selected point goes, however many curves the selection spans (each
// deletion can make the mesh remove more points), through the Delete key of
// a point tool and through Edit > Cut with a drawing tool current; each is
// one undo step, Cut copies first, and the console stays empty.
TEST_F(NestedLayerEditingTest, DeleteAndCutRemoveTheSelectedPointsOfSeveralCurves)
{
    const std::string path = fFolder.Path("squares.tavu");
    {
        TavuDoc doc;
        doc.SetShape(320, 240);
        MeshLayer* layer =
            AddSquareLayer(&doc, nullptr, -0.6f, 0.5f, kHalfSide, Rgba(0, 0, 255, 255), "Squares");
        for (const KW_Vector2& c :
             {KW_Vector2(0.6f, 0.5f), KW_Vector2(-0.6f, -0.5f), KW_Vector2(0.6f, -0.5f)})
            render_test::AddSquare(*layer->Mesh(), c.x, c.y, kHalfSide, Rgba(0, 0, 255, 255));
        doc.SetPath(path.c_str());
        ASSERT_EQ(doc.Save(nullptr), 0);
    }
    std::string console;
    const KW_ConsoleSink oldSink = KW_SetConsoleSink([&](const char* text, rgb_color) { console += text; });
    struct RestoreSink {
        const KW_ConsoleSink& sink;
        ~RestoreSink() { KW_SetConsoleSink(sink); }
    } restore{oldSink};

    fWindow->OpenDocument(path.c_str());
    ASSERT_TRUE(PumpUntil([&] { return Doc() != nullptr && Canvas() != nullptr; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(PickInPanel(Doc()->Layer(0)));
    auto points = [&] {
        TavuLayer* layer = Doc()->CurrentLayer();
        return layer != nullptr && layer->LayerType() == LT_VECTOR
                   ? static_cast<MeshLayer*>(layer)->Mesh()->GetNumPoints()
                   : -1;
    };
    ASSERT_EQ(16, points());

    struct Case {
        const char* tool; // its shortcut key
        const char* remove;
        const char* toolName;
    } cases[] = {{"s", "Delete", "KW_SelectPoints"}, {"q", "ctrl+x", "KW_Rectangle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        ASSERT_NO_FATAL_FAILURE(Type({c.tool, "ctrl+a", c.remove}));
        EXPECT_TRUE(PumpUntil([&] { return points() == 0; }, kWaitMs)) << points() << " points left";
        EXPECT_STREQ(c.toolName, Doc()->CurrentToolName());
        ASSERT_NO_FATAL_FAILURE(Type({"ctrl+z"}));
        EXPECT_TRUE(PumpUntil([&] { return points() == 16; }, kWaitMs))
            << "one undo step brings back " << points();
    }
    // What Cut took is on the point clipboard.
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+v"}));
    EXPECT_TRUE(PumpUntil([&] { return points() == 32; }, kWaitMs)) << points();
    EXPECT_EQ("", console);
}

} // namespace
