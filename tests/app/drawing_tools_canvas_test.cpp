// The drawing tools of data/scripts driven through the editing canvas
// without a window: pixel presses, drags and keys reach the tools as they do
// in the editor, so the tools pick, select and preview through the canvas.
// The document is 320 x 240 in a 400 x 300 canvas at zoom 1 (one document
// unit = 150 pixels).
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/tavu.h"
#include "app/tavuview.h"
#include "app/tavuview_package.h"
#include "foundation/kw_services.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/keyevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptpackages.h"
#include "tests/app/canvas_test_support.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_luaconsole.h"

namespace {

const int kWidth = 400;
const int kHeight = 300;
const float kUnit = 150.0f;

KW_Point Px(float x, float y)
{
    return KW_Point(kWidth / 2 + (int)std::lround(kUnit * x), kHeight / 2 - (int)std::lround(kUnit * y));
}

class DrawingToolsCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        fOldSink = KW_SetConsoleSink([this](const char* text, rgb_color) {
            console += text;
            console += "\n";
        });
        KW_InstallScriptPackages();
        host = std::make_unique<ScriptHost>(&settings);
        OpenTavuViewPackage(host->State());
        host->SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        host->LoadAllScripts();
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        layer = new MeshLayer();
        doc->AddLayer(layer);
        doc->SetCurrentLayer(layer);
        pane.ResizeTo(kWidth, kHeight);
        view = new TavuView(KW_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, false);
        pane.AddView(view);
        view->Draw();
        XGraphics* g = view->Graphics();
        g->SetZoom(1.0f);
        g->SetPan(0.0f, 0.0f);
        g->SetViewRotation(0.0f);
        view->DrawMe();
    }
    void TearDown() override
    {
        pane.RemoveView(view);
        delete view;
        doc.reset();
        host.reset();
        KW_SetConsoleSink(fOldSink);
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
    }

    void Use(const char* table)
    {
        ToolScript* tool = nullptr;
        for (int i = 0; i < host->CountToolScripts(); i++) {
            if (host->ToolScriptAt(i)->fTableName == table)
                tool = host->ToolScriptAt(i);
        }
        ASSERT_NE(tool, nullptr) << table;
        doc->SetCurrentToolName(table);
        view->SetTool(tool);
    }

    // A left drag through the pixels, with the modifier bits.
    void Drag(std::initializer_list<KW_Point> path, int modifiers = 0)
    {
        KW_Message m;
        auto it = path.begin();
        view->MouseDown(*it, MOUSE_LEFT, modifiers, &m);
        KW_Point last = *it;
        for (++it; it != path.end(); ++it) {
            view->MouseMoved(*it, modifiers, &m);
            last = *it;
        }
        view->MouseUp(last, MOUSE_LEFT, modifiers, &m);
    }
    void Click(KW_Point p, int modifiers = 0) { Drag({p}, modifiers); }

    void Key(int code, bool shift = false)
    {
        KeyEvent event;
        event.view = view;
        event.keyCode = code;
        event.shiftKey = shift;
        ScriptInterface si(doc.get(), view);
        view->Tool()->OnKeyDown(&si, &event);
    }

    T_Mesh* Mesh() { return layer->Mesh(); }

    std::set<int> Selected()
    {
        std::set<int> ids;
        for (int i = 0; i < Mesh()->GetNumPoints(); i++) {
            if (Mesh()->GetPoint(i)->fSelected)
                ids.insert(i);
        }
        return ids;
    }

    KW_Message settings;
    std::unique_ptr<ScriptHost> host;
    std::unique_ptr<TavuDoc> doc;
    MeshLayer* layer = nullptr;
    canvas_test::MessagePane pane;
    TavuView* view = nullptr;
    std::string console;

private:
    KW_ConsoleSink fOldSink;
};

void ExpectAt(T_Point* p, float x, float y, const char* what)
{
    ASSERT_NE(p, nullptr) << what;
    // A pixel is 1/150 of a unit.
    EXPECT_NEAR(p->fPos.x, x, 0.004f) << what;
    EXPECT_NEAR(p->fPos.y, y, 0.004f) << what;
}

TEST_F(DrawingToolsCanvasTest, DrawFillKeyAndMoveASquareThroughTheCanvas)
{
    // Four drags with the add-point tool, the last released on the first
    // point: a closed curve.
    Use("KW_AddPoint");
    Drag({Px(-0.5f, -0.5f), Px(0, -0.5f), Px(0.5f, -0.5f)});
    Drag({Px(0.5f, -0.5f), Px(0.5f, 0), Px(0.5f, 0.5f)});
    Drag({Px(0.5f, 0.5f), Px(-0.5f, 0.5f)});
    Drag({Px(-0.5f, 0.5f), Px(-0.5f, 0), Px(-0.5f, -0.49f)});
    ASSERT_EQ(Mesh()->GetNumPoints(), 4) << console;
    ASSERT_EQ(Mesh()->GetNumCurves(), 1);
    EXPECT_TRUE(Mesh()->GetCurve(0)->fClosed);

    // A click inside selects the points around the area; Space fills it.
    Use("KW_CreateShape");
    Click(Px(0, 0));
    EXPECT_EQ(Selected(), std::set<int>({0, 1, 2, 3}));
    Key(' ');
    ASSERT_EQ(Mesh()->GetNumShapes(), 1) << console;
    EXPECT_TRUE(Mesh()->GetShape(0)->fHasFill);

    // At frame 12 the translate tool moves two corners: the select tool
    // picks the first, Shift adds the second to the drag.
    doc->SetCurrentFrame(12);
    Use("KW_SelectPoints");
    Click(Px(0.5f, 0.5f));
    EXPECT_EQ(Selected(), std::set<int>({2}));
    Use("KW_TranslatePoints");
    Drag({Px(0.5f, -0.5f), Px(0.6f, -0.5f), Px(0.8f, -0.5f)}, MOD_SHIFT);
    EXPECT_EQ(Selected(), std::set<int>({1, 2}));
    ExpectAt(Mesh()->GetPoint(1), 0.8f, -0.5f, "moved");
    ExpectAt(Mesh()->GetPoint(2), 0.8f, 0.5f, "moved");
    EXPECT_TRUE(Mesh()->GetPoint(1)->fAnimPos.HasKey(12));
    EXPECT_NEAR(Mesh()->GetPoint(1)->fAnimPos.GetValue(0).x, 0.5f, 0.004f);
    EXPECT_EQ(console, "");
}

TEST_F(DrawingToolsCanvasTest, SelectionBoxesFollowATurnedView)
{
    // Points left, right, above and below the origin.
    T_Mesh* mesh = Mesh();
    mesh->AddLonePoint(KW_Vector2(-0.5f, 0), 0);
    mesh->AppendPoint(KW_Vector2(0.5f, 0), 0);
    mesh->AppendPoint(KW_Vector2(0, 0.5f), 0);
    mesh->AppendPoint(KW_Vector2(0, -0.5f), 0);
    mesh->SelectNone();
    Use("KW_SelectPoints");
    // A click picks the point under the pixel.
    Click(Px(0.5f, 0));
    EXPECT_EQ(Selected(), std::set<int>({1}));
    // The right half of the canvas holds the right point; in a view turned
    // a quarter it holds the point above or the one below instead.
    Drag({KW_Point(205, 5), KW_Point(300, 100), KW_Point(395, 295)});
    EXPECT_EQ(Selected(), std::set<int>({1}));
    view->Graphics()->SetViewRotation(3.14159265f / 2);
    view->DrawMe();
    Drag({KW_Point(205, 5), KW_Point(300, 100), KW_Point(395, 295)});
    const std::set<int> turned = Selected();
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_TRUE(turned.count(2) == 1 || turned.count(3) == 1);
    EXPECT_EQ(console, "");
}

TEST_F(DrawingToolsCanvasTest, ShapePicksAndSegmentPicksGoThroughTheCanvas)
{
    T_Mesh* mesh = Mesh();
    mesh->AddLonePoint(KW_Vector2(-0.5f, -0.5f), 0);
    mesh->AppendPoint(KW_Vector2(0.5f, -0.5f), 0);
    mesh->AppendPoint(KW_Vector2(0.5f, 0.5f), 0);
    mesh->AppendPoint(KW_Vector2(-0.5f, 0.5f), 0);
    mesh->GetCurve(0)->fClosed = true;
    mesh->SelectAll();
    ScriptInterface si(doc.get(), view);
    ASSERT_EQ(si.CreateShape(true, 0, false), 0);
    mesh->SelectNone();

    Use("KW_SelectShape");
    Click(Px(0, 0));
    EXPECT_TRUE(mesh->GetShape(0)->fSelected);
    Click(Px(0.9f, 0.9f));
    EXPECT_FALSE(mesh->GetShape(0)->fSelected);

    // A click on a segment with the add-point tool puts a point into it.
    Use("KW_AddPoint");
    const KW_Vector2 middle = mesh->GetCurve(0)->PointOnSegment(0, 0.5f);
    Click(Px(middle.x, middle.y));
    EXPECT_EQ(mesh->GetCurve(0)->GetNumPoints(), 5);
    EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 5);
    EXPECT_EQ(console, "");
}

TEST_F(DrawingToolsCanvasTest, BindPointsPicksTheBoneUnderTheMouse)
{
    // A bone layer with two bones along x, at heights 0 and 0.5, around a
    // vector layer with three points.
    auto* bones = new BoneLayer();
    doc->AddLayer(bones);
    T_Skeleton* skeleton = bones->Skeleton();
    for (int i = 0; i < 2; i++) {
        T_Bone* bone = skeleton->AddBone(0);
        bone->fAnimPos.SetValue(0, KW_Vector2(-0.5f, i * 0.5f));
        bone->fPos = KW_Vector2(-0.5f, i * 0.5f);
        bone->fAnimAngle.SetValue(0, 0);
        bone->fAngle = 0;
        bone->fLength = 1;
    }
    skeleton->UpdateBoneMatrix(-1);
    auto* inner = new MeshLayer();
    bones->AddLayer(inner);
    doc->SetCurrentLayer(inner);
    layer = inner;
    T_Mesh* mesh = Mesh();
    mesh->AddLonePoint(KW_Vector2(-0.3f, 0.3f), 0);
    mesh->AppendPoint(KW_Vector2(0.3f, 0.3f), 0);
    mesh->AppendPoint(KW_Vector2(0.3f, -0.3f), 0);
    mesh->SelectNone();
    view->DrawMe();

    Use("KW_BindPoints");
    Click(Px(0, 0.5f));
    EXPECT_EQ(skeleton->SelectedBoneID(), 1);
    Drag({Px(-0.45f, 0.38f), Px(0.4f, 0.2f)}); // a box around the upper two points
    EXPECT_EQ(Selected(), std::set<int>({0, 1}));
    Key(' ');
    EXPECT_EQ(mesh->GetPoint(0)->fParent, 1);
    EXPECT_EQ(mesh->GetPoint(1)->fParent, 1);
    EXPECT_EQ(mesh->GetPoint(2)->fParent, -2);
    EXPECT_EQ(console, "");
}

}
