// The bone tools of the data folder on a real canvas, driven by X input
// (xdotool): two bones added with the Add Bone tool, the drawing under the
// bone layer bound to the second with Bind Layer, the second bone turned at
// frame 10 with Rotate Bone; the saved document rendered by the program
// from the command line shows the drawing turned with the bone. The
// canvas picks the bones (TavuView::PickBone through the script class).
// The current layer and frame are set by the test, as the layers panel and
// the timeline would.
#include <gtk/gtk.h>
#include <sys/wait.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/tavu.h"
#include "app/tavuview.h"
#include "app/tavuview_package.h"
#include "foundation/kw_memstream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "scripting/scriptpackages.h"
#include "tests/app_display/canvas_window_support.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/test_support/program.h"
#include "tests/test_support/temp_folder.h"
#include "tests/ui/kw_ui_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"

using namespace kwtest;

namespace {

const int kPaneWidth = 600;
const int kPaneHeight = 320;
const KW_Rect kCanvasFrame(100, 10, 499, 309);
const int kDocWidth = 320;
const int kDocHeight = 240;
const rgb_color kRed = {220, 30, 30, 255};

class RigToolsOnCanvas : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        KW_REQUIRE_DISPLAY();
        if (!HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        if (CountImageWriters() == 0)
            InitImageCodecs();
        displayLock = std::make_unique<DisplayLock>();
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();

        KW_InstallScriptPackages();
        host = std::make_unique<ScriptHost>(&settings);
        OpenTavuViewPackage(host->State());
        host->SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        host->LoadAllScripts();

        // A bone layer holding a red square right of the origin.
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(kDocWidth, kDocHeight);
        doc->SetAllow3D(false);
        bones = new BoneLayer();
        bones->SetName("Bones");
        doc->AddLayer(bones);
        drawing = render_test::AddSquareLayer(doc.get(), bones, 0.45f, 0.0f, 0.1f, kRed, "Drawing");
        doc->SetCurrentLayer(bones);

        ASSERT_NO_FATAL_FAILURE(screen.Open(doc.get(), kPaneWidth, kPaneHeight, kCanvasFrame));
        view = screen.view;
        origin = screen.origin;
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->SetTool(nullptr);
        screen.Close();
        doc.reset();
        host.reset();
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
        AnimTest::TearDown();
    }

    void Use(const char* table)
    {
        for (int i = 0; i < host->CountToolScripts(); i++) {
            ToolScript* tool = host->ToolScriptAt(i);
            if (tool->fTableName == table) {
                view->SetTool(tool);
                doc->SetCurrentToolName(table);
                return;
            }
        }
        FAIL() << "no tool " << table;
    }

    // The screen pixel of a point of the document's plane, found through the
    // canvas's own conversion.
    KW_Point Screen(KW_Vector2 v)
    {
        KW_Matrix plane;
        const KW_Point c(200, 150);
        const KW_Vector2 a = view->Point2Vec(c, &plane);
        const KW_Vector2 right = view->Point2Vec(KW_Point(c.x + 100, c.y), &plane);
        const KW_Vector2 up = view->Point2Vec(KW_Point(c.x, c.y - 100), &plane);
        const float x = c.x + (v.x - a.x) * 100.0f / (right.x - a.x);
        const float y = c.y - (v.y - a.y) * 100.0f / (up.y - a.y);
        return KW_Point(origin.x + kCanvasFrame.left + static_cast<int>(std::lround(x)),
                        origin.y + kCanvasFrame.top + static_cast<int>(std::lround(y)));
    }
    bool MoveTo(KW_Point p)
    {
        return RunWithLoop({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)});
    }
    bool Xdo(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return RunWithLoop(all);
    }
    // A left-button drag between two points of the document's plane, as
    // the canvas shows them when the drag starts; from == to is a click.
    void Drag(KW_Vector2 from, KW_Vector2 to)
    {
        const KW_Point aside = Screen(KW_Vector2(from.x - 0.1f, from.y - 0.1f));
        const KW_Point start = Screen(from);
        const KW_Point middle = Screen(KW_Vector2((from.x + to.x) / 2, (from.y + to.y) / 2));
        const KW_Point end = Screen(to);
        // A synchronous move waits for the pointer to move: come from aside,
        // in case the last drag ended here.
        ASSERT_TRUE(MoveTo(aside));
        ASSERT_TRUE(MoveTo(start));
        ASSERT_TRUE(Xdo({"mousedown", "1"}));
        if (from.x != to.x || from.y != to.y) {
            ASSERT_TRUE(MoveTo(middle));
            ASSERT_TRUE(MoveTo(end));
        }
        ASSERT_TRUE(Xdo({"mouseup", "1"}));
        Pump(10);
    }

    std::unique_ptr<DisplayLock> displayLock;
    KW_Message settings;
    std::unique_ptr<ScriptHost> host;
    std::unique_ptr<TavuDoc> doc;
    BoneLayer* bones = nullptr;
    MeshLayer* drawing = nullptr;
    canvas_test::CanvasWindow screen;
    TavuView* view = nullptr;
    KW_Point origin;
};

extern "C" char** environ;

// Runs the program (no shell) in the folder, which is also its home so that
// its settings files stay there; true when it ended with status 0.
bool RenderWithProgram(const std::string& folder, const std::vector<std::string>& args)
{
    std::string program = test_support::ProgramPath();
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<gchar*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        const std::string kv(*e);
        if (kv.rfind("HOME=", 0) != 0)
            env.push_back(kv);
    }
    env.push_back("HOME=" + folder);
    std::vector<gchar*> envp;
    for (std::string& kv : env)
        envp.push_back(&kv[0]);
    envp.push_back(nullptr);
    gint status = -1;
    if (!g_spawn_sync(folder.c_str(), argv.data(), envp.data(), G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                      nullptr, nullptr, &status, nullptr))
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The colour of the rendered frame at a point of the document's plane.
rgb_color RenderedAt(const KW_BaseImage& image, KW_Vector2 v)
{
    const int x = static_cast<int>(std::lround(kDocWidth / 2 + v.x * kDocHeight / 2));
    const int y = static_cast<int>(std::lround(kDocHeight / 2 - v.y * kDocHeight / 2));
    const uint8_t* p = image.Bits() + y * image.BytesPerRow() + x * image.BytesPerPixel();
    return MakeColor(p[0], p[1], p[2], 255);
}

bool IsRed(rgb_color c)
{
    return c.r > 200 && c.g < 80 && c.b < 80;
}

TEST_F(RigToolsOnCanvas, TwoBonesTheLayerBoundAndTheSecondTurnedAtFrame10)
{
    Use("KW_AddBone");
    Drag(KW_Vector2(-0.6f, 0), KW_Vector2(0, 0));
    Drag(KW_Vector2(0, 0), KW_Vector2(0.6f, 0));
    T_Skeleton* skeleton = bones->Skeleton();
    ASSERT_EQ(skeleton->GetNumBones(), 2);
    EXPECT_EQ(skeleton->GetBone(1)->fParent, 0);

    doc->SetCurrentLayer(drawing);
    Use("KW_BindLayer");
    Drag(KW_Vector2(0.3f, 0), KW_Vector2(0.3f, 0)); // a click
    EXPECT_EQ(drawing->LayerParentBone(), 1);

    doc->SetCurrentLayer(bones);
    doc->SetCurrentFrame(10);
    view->DrawMe();
    Use("KW_RotateBone");
    // From the second bone's tip an eighth of a turn up around its base.
    Drag(KW_Vector2(0.6f, 0), KW_Vector2(0.3f, 0.3f));
    T_Bone* second = skeleton->GetBone(1);
    EXPECT_TRUE(second->fAnimAngle.HasKey(10));
    EXPECT_NEAR(second->fAnimAngle.GetValue(10) - second->fAnimAngle.GetValue(0), 3.14159265f / 4, 0.03f);

    test_support::TempFolder folder("tavu_rig_canvas");
    const std::string path = folder.Path("bones.tavu");
    doc->SetPath(path.c_str());
    ASSERT_EQ(doc->Save(nullptr), 0);
    const std::string out = folder.Path("frame.png");
    ASSERT_TRUE(
        RenderWithProgram(folder.Path(), {"-r", path, "-f", "png", "-o", out, "-start", "1", "-end", "10"}));

    KW_BaseImage first, tenth;
    ASSERT_EQ(LoadImage(folder.Path("frame0001.png").c_str(), &first, 0), 0);
    ASSERT_EQ(LoadImage(folder.Path("frame0010.png").c_str(), &tenth, 0), 0);
    const KW_Vector2 rest(0.45f, 0.0f);
    const KW_Vector2 turned(0.45f * 0.7071f, 0.45f * 0.7071f);
    EXPECT_TRUE(IsRed(RenderedAt(first, rest)));
    EXPECT_FALSE(IsRed(RenderedAt(first, turned)));
    EXPECT_TRUE(IsRed(RenderedAt(tenth, turned)));
    EXPECT_FALSE(IsRed(RenderedAt(tenth, rest)));
}

} // namespace

namespace {

// The view tools move the canvas's view and leave the document alone; the
// bone picking of Select Bone is the canvas's.
TEST_F(RigToolsOnCanvas, ViewToolsMoveTheViewAndSelectBonePicksOnTheCanvas)
{
    const std::string before = [&] {
        KW_MemStream s;
        s.OpenWrite(KW_MemStream::kDefaultCapacity);
        doc->WriteDocument(&s, nullptr);
        return std::string(s.Data(), s.Size());
    }();
    Use("KW_PanView");
    const KW_Vector2 pan = view->Graphics()->Pan();
    Drag(KW_Vector2(0, 0), KW_Vector2(0.4f, 0.2f));
    EXPECT_NEAR(view->Graphics()->Pan().x - pan.x, 0.4f, 0.02f);
    EXPECT_NEAR(view->Graphics()->Pan().y - pan.y, 0.2f, 0.02f);

    Use("KW_ZoomView");
    const float zoom = view->Graphics()->Zoom();
    Drag(KW_Vector2(-0.2f, 0), KW_Vector2(0.2f, 0));
    EXPECT_GT(view->Graphics()->Zoom(), zoom);
    KW_MemStream after;
    after.OpenWrite(KW_MemStream::kDefaultCapacity);
    doc->WriteDocument(&after, nullptr);
    EXPECT_TRUE(std::string(after.Data(), after.Size()) == before) << "the view tools changed the document";
    EXPECT_FALSE(doc->IsDirty());

    Use("KW_AddBone");
    Drag(KW_Vector2(-0.5f, -0.3f), KW_Vector2(0.5f, -0.3f));
    Drag(KW_Vector2(-0.5f, 0.3f), KW_Vector2(0.5f, 0.3f));
    T_Skeleton* skeleton = bones->Skeleton();
    ASSERT_EQ(skeleton->GetNumBones(), 2);
    Use("KW_SelectBone");
    Drag(KW_Vector2(0, -0.3f), KW_Vector2(0, -0.3f));
    EXPECT_TRUE(skeleton->GetBone(0)->fSelected);
    EXPECT_FALSE(skeleton->GetBone(1)->fSelected);
    Drag(KW_Vector2(0, -0.9f), KW_Vector2(0, -0.9f)); // beside both bones
    EXPECT_EQ(skeleton->SelectedBoneID(), -1);
}

} // namespace
