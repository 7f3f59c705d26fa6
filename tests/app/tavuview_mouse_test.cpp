// The editing canvas's mouse without a window: navigation drags and the
// wheel, the routing of presses to navigation or to the tool's callbacks
// with the mouse record and the messages after a stroke, the pickers, the
// flood selection and the shape preview, each against a small document in
// a 400 x 300 canvas at zoom 1 (one document unit = 150 pixels).
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "app/tavu.h"
#include "app/tavumessages.h"
#include "app/tavuview.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "tests/app/canvas_test_support.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_wnd.h"

namespace {

using render_test::AddCurveShape;
using render_test::AddPolygon;
using render_test::AddSquare;
using render_test::Rgba;

const int kWidth = 400;
const int kHeight = 300;
const float kUnit = 150.0f; // pixels per document unit at zoom 1
const float kPi = 3.14159265f;

// The view pixel of a document position at zoom 1, no pan, no rotation.
KW_Point Px(float x, float y)
{
    return KW_Point(kWidth / 2 + (int)std::lround(kUnit * x), kHeight / 2 - (int)std::lround(kUnit * y));
}

class CanvasMouseTest : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        gPrefs.SetDefaults();
        gRunSettings = TavuRunSettings();
        doc = std::make_unique<TavuDoc>();
        doc->SetShape(320, 240);
        pane.ResizeTo(kWidth, kHeight);
        view = new TavuView(KW_Rect(0, 0, kWidth - 1, kHeight - 1), doc.get(), 0, false);
        pane.AddView(view);
        view->Draw();
        SetView(1.0f, 0.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        pane.RemoveView(view);
        delete view;
        doc.reset();
        gRunSettings = TavuRunSettings();
        gPrefs.SetDefaults();
        AnimTest::TearDown();
    }
    void SetView(float zoom, float panX, float panY, float rotation)
    {
        canvas_test::SetView(view, zoom, panX, panY, rotation);
    }
    MeshLayer* NewVectorLayer()
    {
        MeshLayer* layer = new MeshLayer();
        doc->AddLayer(layer);
        doc->SetCurrentLayer(layer);
        return layer;
    }
    rgb_color Pixel(int x, int y)
    {
        const uint8_t* p = pane.Image()->PixelAddress(x, y);
        return rgb_color{p[0], p[1], p[2], p[3]};
    }
    std::set<int> SelectedPoints(T_Mesh* mesh)
    {
        std::set<int> out;
        for (int i = 0; i < mesh->GetNumPoints(); i++) {
            if (mesh->GetPoint(i)->fSelected)
                out.insert(i);
        }
        return out;
    }
    void Press(KW_Point p, int button, int modifiers)
    {
        KW_Message m;
        view->MouseDown(p, button, modifiers, &m);
    }
    void Move(KW_Point p, int modifiers)
    {
        KW_Message m;
        view->MouseMoved(p, modifiers, &m);
    }
    void Release(KW_Point p, int button, int modifiers)
    {
        KW_Message m;
        view->MouseUp(p, button, modifiers, &m);
    }

    std::unique_ptr<TavuDoc> doc;
    canvas_test::MessagePane pane;
    TavuView* view = nullptr;
};

// --- Navigation -----------------------------------------------------------------------

TEST_F(CanvasMouseTest, RightDragsPanZoomAndRotateByTheirModifiers)
{
    const XGraphics* g = view->Graphics();
    // Plain: pan by the drag in document units (y up).
    Press(KW_Point(100, 100), MOUSE_RIGHT, 0);
    Move(KW_Point(130, 115), 0);
    Move(KW_Point(160, 130), 0);
    Release(KW_Point(160, 130), MOUSE_RIGHT, 0);
    EXPECT_NEAR(g->Pan().x, 60.0f / kUnit, 1e-4);
    EXPECT_NEAR(g->Pan().y, -30.0f / kUnit, 1e-4);
    EXPECT_FLOAT_EQ(g->Zoom(), 1.0f);

    // Shift and Control: Shift wins, the drag zooms.
    SetView(1.0f, 0.0f, 0.0f, 0.0f);
    Press(KW_Point(100, 100), MOUSE_RIGHT, MOD_SHIFT | MOD_CONTROL);
    Move(KW_Point(200, 140), MOD_SHIFT | MOD_CONTROL);
    Release(KW_Point(200, 140), MOUSE_RIGHT, 0);
    EXPECT_FLOAT_EQ(g->Zoom(), 1.75f);
    EXPECT_FLOAT_EQ(g->ViewRotation(), 0.0f);
    EXPECT_FLOAT_EQ(g->Pan().x, 0.0f);

    // Control: a quarter turn about the view centre.
    Press(KW_Point(300, 150), MOUSE_RIGHT, MOD_CONTROL);
    Move(KW_Point(200, 50), MOD_CONTROL);
    Release(KW_Point(200, 50), MOUSE_RIGHT, 0);
    EXPECT_NEAR(std::fabs(g->ViewRotation()), kPi / 2, 1e-4);
    EXPECT_FLOAT_EQ(g->Zoom(), 1.75f);
    EXPECT_TRUE(pane.messages.empty());
}

TEST_F(CanvasMouseTest, DragZoomAndWheelKeepTheZoomAboveItsFloor)
{
    const XGraphics* g = view->Graphics();
    struct Case {
        float from;
        int dx;
        float zoom;
    };
    const Case drags[] = {{1.0f, 100, 1.75f}, {1.0f, -400, 0.01f}, {2.0f, -100, 1.25f}, {1.0f, 0, 1.0f}};
    for (const Case& c : drags) {
        SetView(c.from, 0.0f, 0.0f, 0.0f);
        view->ZoomDown(KW_Point(200, 150));
        view->ZoomMoved(KW_Point(200 + c.dx, 150));
        view->ZoomUp();
        EXPECT_FLOAT_EQ(g->Zoom(), c.zoom) << c.from << " by " << c.dx;
    }
    const Case wheels[] = {{1.0f, 1, 0.8f}, {1.0f, -1, 1.2f}, {0.0105f, 1, 0.01f}, {1.0f, 2, 0.6f}};
    for (const Case& c : wheels) {
        SetView(c.from, 0.0f, 0.0f, 0.0f);
        KW_Message m;
        view->MouseWheel((float)c.dx, KW_Point(10, 10), 0, &m);
        EXPECT_FLOAT_EQ(g->Zoom(), c.zoom) << c.from << " by " << c.dx << " notches";
    }
}

TEST_F(CanvasMouseTest, ZoomBoxFitsTheDraggedBox)
{
    gPrefs.ZoomBox = true;
    const XGraphics* g = view->Graphics();
    // A box without extent: the largest zoom.
    view->ZoomDown(KW_Point(120, 80));
    view->ZoomUp();
    EXPECT_FLOAT_EQ(g->Zoom(), 10000.0f);

    // A box of 3/4 x 1/2 of the view around a point right of the centre:
    // its diagonal spans the view height, its centre the view's.
    SetView(1.0f, 0.0f, 0.0f, 0.0f);
    Press(KW_Point(200, 75), MOUSE_RIGHT, MOD_SHIFT);
    Move(KW_Point(260, 100), MOD_SHIFT);
    // While dragged the box is only drawn, dotted; a moved box leaves no
    // trace of its earlier place.
    const rgb_color back = gPrefs.TavuColBack;
    auto dotsInRow = [&](int y, int from, int to) {
        int dots = 0;
        for (int x = from; x <= to; x++)
            dots += Pixel(x, y).r != back.r ? 1 : 0;
        return dots;
    };
    EXPECT_NEAR(dotsInRow(100, 202, 258), 57 / 2, 1);
    Move(KW_Point(350, 225), MOD_SHIFT);
    EXPECT_EQ(dotsInRow(100, 202, 258), 0);
    EXPECT_NEAR(dotsInRow(225, 202, 348), 147 / 2, 1);
    EXPECT_FLOAT_EQ(g->Zoom(), 1.0f);
    Release(KW_Point(350, 225), MOUSE_RIGHT, MOD_SHIFT);
    const KW_Vector2 a(0.0f, 0.5f), b(1.0f, -0.5f);
    EXPECT_NEAR(g->Zoom(), 2.0f / (b - a).Mag(), 1e-3);
    EXPECT_NEAR(g->Pan().x, -0.5f, 1e-3);
    EXPECT_NEAR(g->Pan().y, 0.0f, 1e-3);
}

TEST_F(CanvasMouseTest, ShiftSnapsTheRotationToEighthTurns)
{
    const XGraphics* g = view->Graphics();
    struct Case {
        float accumulated;
        float shown;
    };
    const Case cases[] = {{0.40f, kPi / 4}, {0.39f, 0.0f}, {-0.40f, -kPi / 4}, {1.2f, kPi / 2}};
    for (const Case& c : cases) {
        SetView(1.0f, 0.0f, 0.0f, c.accumulated);
        // Moving straight out from the centre sweeps no angle.
        Press(KW_Point(300, 150), MOUSE_RIGHT, MOD_CONTROL);
        Move(KW_Point(320, 150), MOD_SHIFT);
        EXPECT_NEAR(g->ViewRotation(), c.shown, 1e-5) << c.accumulated;
        // Without Shift the unsnapped accumulation shows again.
        Move(KW_Point(330, 150), 0);
        EXPECT_NEAR(g->ViewRotation(), c.accumulated, 1e-5) << c.accumulated;
        Release(KW_Point(330, 150), MOUSE_RIGHT, 0);
    }
}

TEST_F(CanvasMouseTest, OrbitTurnsOrMovesTheEyeOfTheOutsideView)
{
    const XGraphics* g = view->Graphics();
    SetView(2.0f, 0.3f, 0.0f, 0.0f);
    view->OrbitDown(KW_Point(200, 0));
    EXPECT_TRUE(doc->IsOutsideViewEnabled());
    EXPECT_FLOAT_EQ(g->Zoom(), 1.0f);
    EXPECT_FLOAT_EQ(g->Pan().x, 0.0f);
    float rx0 = 0, ry0 = 0, d0 = 0;
    doc->GetOutsideView(&rx0, &ry0, &d0, nullptr);

    // Down by the full height: -pi, held at the pole; left by a quarter of
    // the width: a half turn about y.
    view->OrbitMoved(KW_Point(100, kHeight));
    float rx = 0, ry = 0, d = 0;
    doc->GetOutsideView(&rx, &ry, &d, nullptr);
    EXPECT_NEAR(rx, std::max(-1.5607964f, rx0 - kPi), 1e-5);
    EXPECT_NEAR(ry, ry0 + kPi / 2, 1e-5);
    EXPECT_FLOAT_EQ(d, d0);
    view->OrbitUp();

    // With Alt, up by half the height moves the eye half its distance away.
    Press(KW_Point(0, 0), MOUSE_LEFT, MOD_ALT); // stores the modifiers
    Release(KW_Point(0, 0), MOUSE_LEFT, MOD_ALT);
    view->OrbitDown(KW_Point(200, 200));
    view->OrbitMoved(KW_Point(250, 50));
    float rx2 = 0, ry2 = 0, d2 = 0;
    doc->GetOutsideView(&rx2, &ry2, &d2, nullptr);
    EXPECT_FLOAT_EQ(rx2, rx);
    EXPECT_FLOAT_EQ(ry2, ry);
    EXPECT_NEAR(d2, d * 1.5f, 1e-4);
}

// --- Tool routing -----------------------------------------------------------------------

TEST_F(CanvasMouseTest, LeftAndMiddleStrokesReachTheToolWithTheMouseRecord)
{
    canvas_test::Scripts scripts;
    view->SetTool(scripts.RecordingTool());
    MeshLayer* layer = NewVectorLayer();
    layer->fTranslation.SetValue(0, KW_Vector3(0.5f, 0.0f, 0.0f));
    doc->SetCurrentFrame(0);

    KW_Message pressure;
    pressure.AddFloat("pressure", 0.25f);
    view->MouseDown(Px(0.5f, 0.0f), MOUSE_LEFT, MOD_SHIFT, &pressure);
    Move(Px(1.0f, 0.5f), MOD_CONTROL | MOD_ALT);
    Release(Px(1.0f, -0.5f), MOUSE_LEFT, 0);
    Press(Px(0.0f, 0.0f), MOUSE_MIDDLE, 0);
    Release(Px(0.0f, 0.0f), MOUSE_MIDDLE, 0);
    // Motion with no button down reaches no tool.
    Move(Px(0.2f, 0.2f), 0);

    const std::vector<canvas_test::Call> calls = scripts.Calls();
    ASSERT_EQ(calls.size(), 5u);
    const char* names[] = {"down", "moved", "up", "down", "up"};
    for (size_t i = 0; i < calls.size(); i++) {
        EXPECT_EQ(calls[i].name, names[i]) << i;
        EXPECT_TRUE(calls[i].sameView) << i;
    }
    // Positions in the current layer's coordinates; the start stays.
    EXPECT_EQ(calls[0].pt, Px(0.5f, 0.0f));
    EXPECT_NEAR(calls[0].vec.x, 0.0f, 1e-2);
    EXPECT_TRUE(calls[0].shift && !calls[0].ctrl && !calls[0].alt);
    EXPECT_FLOAT_EQ(calls[0].pressure, 0.25f);
    EXPECT_EQ(calls[1].pt, Px(1.0f, 0.5f));
    EXPECT_EQ(calls[1].startPt, Px(0.5f, 0.0f));
    EXPECT_NEAR(calls[1].vec.x, 0.5f, 1e-2);
    EXPECT_NEAR(calls[1].vec.y, 0.5f, 1e-2);
    EXPECT_NEAR(calls[1].startVec.x, 0.0f, 1e-2);
    EXPECT_TRUE(!calls[1].shift && calls[1].ctrl && calls[1].alt);
    EXPECT_FLOAT_EQ(calls[1].pressure, 0.0f);
    EXPECT_NEAR(calls[2].vec.y, -0.5f, 1e-2);
    EXPECT_EQ(calls[3].startPt, Px(0.0f, 0.0f));
    EXPECT_NEAR(calls[3].startVec.x, -0.5f, 1e-2);

    // After each release: 1002, then 1000; nothing while dragging.
    const std::vector<int> expected = {kMsgRedrawOthers, kMsgUpdate, kMsgRedrawOthers, kMsgUpdate};
    EXPECT_EQ(pane.messages, expected);
}

TEST_F(CanvasMouseTest, ARightDragDuringAStrokeEndsAtTheNextRelease)
{
    canvas_test::Scripts scripts;
    view->SetTool(scripts.RecordingTool());
    const XGraphics* g = view->Graphics();
    Press(KW_Point(100, 100), MOUSE_LEFT, 0);
    Press(KW_Point(100, 100), MOUSE_RIGHT, 0);
    Move(KW_Point(130, 100), 0); // pans, the tool sees nothing
    Release(KW_Point(130, 100), MOUSE_LEFT, 0);
    EXPECT_NEAR(g->Pan().x, 30.0f / kUnit, 1e-4);
    EXPECT_TRUE(pane.messages.empty());
    Move(KW_Point(140, 100), 0); // the stroke goes on
    Release(KW_Point(140, 100), MOUSE_RIGHT, 0);
    EXPECT_NEAR(g->Pan().x, 30.0f / kUnit, 1e-4);

    std::vector<std::string> names;
    for (const canvas_test::Call& c : scripts.Calls())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"down", "moved", "up"}));
    EXPECT_EQ(pane.messages.size(), 2u);

    // Without a tool a stroke posts nothing.
    view->SetTool(nullptr);
    Press(KW_Point(10, 10), MOUSE_LEFT, 0);
    Release(KW_Point(10, 10), MOUSE_LEFT, 0);
    EXPECT_EQ(pane.messages.size(), 2u);
}

// --- Picking ---------------------------------------------------------------------------

TEST_F(CanvasMouseTest, PickPointFindsTheFirstMarkerTouchingTheWindow)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    // Points 0 and 1 are 6 pixels apart; 2 is alone.
    AddPolygon(*mesh, {KW_Vector2(0.0f, 0.0f), KW_Vector2(6.0f / kUnit, 0.0f), KW_Vector2(0.5f, 0.5f)},
               false);
    struct Case {
        KW_Point at;
        int point;
    };
    const Case cases[] = {
        {Px(0.0f, 0.0f), 0},
        {Px(3.0f / kUnit, 0.0f), 0}, // both touch: the first wins
        {Px(6.0f / kUnit, 0.0f), 1},
        {Px(11.0f / kUnit, 0.0f), 1}, // 5 pixels from point 1
        {Px(12.0f / kUnit, 0.0f), -1},
        {Px(0.5f, 0.5f - 5.0f / kUnit), 2},
        {Px(0.5f, 0.5f - 6.0f / kUnit), -1},
        {KW_Point(-20, 10), -1}, // outside the picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->PickPoint(c.at), c.point) << c.at.x << "," << c.at.y;

    // Only a vector current layer is searched.
    GroupLayer* group = new GroupLayer();
    doc->AddLayer(group);
    doc->SetCurrentLayer(group);
    EXPECT_EQ(view->PickPoint(Px(0.0f, 0.0f)), -1);
}

TEST_F(CanvasMouseTest, PickEdgeLeavesOutTheEdgeOrCurveGiven)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    AddPolygon(*mesh, {KW_Vector2(-0.5f, 0.5f), KW_Vector2(0.5f, 0.5f)}, false);
    AddPolygon(*mesh, {KW_Vector2(-0.5f, 0.0f), KW_Vector2(0.0f, 0.0f), KW_Vector2(0.5f, 0.0f)}, false);
    AddPolygon(*mesh, {KW_Vector2(-0.5f, 2.0f / kUnit), KW_Vector2(0.5f, 2.0f / kUnit)}, false);
    struct Case {
        KW_Point at;
        int curveIn, segmentIn;
        int curve, segment;
    };
    const KW_Point both = Px(0.25f, 0.0f);
    const Case cases[] = {
        {both, -1, -1, 1, 1},
        {both, 1, 1, 2, 0},
        {both, 1, -1, 2, 0},
        {both, 1, 0, 1, 1},
        {both, 2, 0, 1, 1},
        {both, 0, -1, 1, 1},
        {Px(0.2f, 0.5f), -1, -1, 0, 0},
        {Px(0.25f, -0.5f), -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        int curve = c.curveIn, segment = c.segmentIn;
        view->PickEdge(c.at, curve, segment);
        EXPECT_EQ(curve, c.curve) << "leaving out " << c.curveIn << "/" << c.segmentIn;
        EXPECT_EQ(segment, c.segment) << "leaving out " << c.curveIn << "/" << c.segmentIn;
    }
    // Without a vector current layer the values come back as given.
    GroupLayer* group = new GroupLayer();
    doc->AddLayer(group);
    doc->SetCurrentLayer(group);
    int curve = 5, segment = 7;
    view->PickEdge(both, curve, segment);
    EXPECT_EQ(curve, 5);
    EXPECT_EQ(segment, 7);
}

TEST_F(CanvasMouseTest, PickShapeGivesTheTopmostShapeNotAboveStart)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    for (int i = 0; i < 4; i++)
        AddSquare(*mesh, 0.1f * i, 0.0f, 0.2f, Rgba(0, 0, 255, 255));
    // An outline only, far off; and a shape of no fill and no outline.
    const int ring =
        AddPolygon(*mesh, {KW_Vector2(0.6f, 0.6f), KW_Vector2(0.9f, 0.6f), KW_Vector2(0.9f, 0.9f)});
    AddCurveShape(*mesh, ring, false, Rgba(0, 0, 0, 255), true, Rgba(10, 20, 30, 255), 0.01f);
    T_Shape* hidden = AddSquare(*mesh, -0.6f, -0.6f, 0.1f, Rgba(0, 0, 0, 255));
    hidden->fHasFill = false;

    struct Case {
        KW_Point at;
        int start;
        int shape;
    };
    const KW_Point all = Px(0.15f, 0.0f); // inside shapes 0 to 3
    const Case cases[] = {
        {all, -1, 3},
        {all, 10, 3},
        {all, 5, 3},
        {all, 2, 2},
        {all, 0, 0},
        {Px(-0.15f, 0.0f), -1, 0},  // shape 0 alone
        {Px(0.9f, 0.75f), -1, 4},   // on the outline
        {Px(0.8f, 0.7f), -1, -1},   // inside, no fill
        {Px(-0.6f, -0.6f), -1, -1}, // nothing drawn there
        {Px(0.0f, -0.9f), -1, -1},
    };
    // The picker's own colours and the selection are put back.
    T_Shape* s1 = mesh->GetShape(1);
    s1->fSelected = true;
    s1->fMyStyle.fDefineFillCol = false;
    for (const Case& c : cases)
        EXPECT_EQ(view->PickShape(c.at, c.start), c.shape) << c.at.x << "," << c.at.y << " start " << c.start;
    EXPECT_TRUE(s1->fSelected);
    EXPECT_FALSE(s1->fMyStyle.fDefineFillCol);
    EXPECT_EQ(s1->fMyStyle.fFillCol.value.b, 255);
    EXPECT_EQ(mesh->GetShape(4)->fMyStyle.fLineCol.value.g, 20);
}

TEST_F(CanvasMouseTest, PickBoneHitsTheGlyphElseTheNearestBone)
{
    BoneLayer* bones = new BoneLayer();
    doc->AddLayer(bones);
    doc->SetCurrentLayer(bones);
    T_Skeleton* skeleton = bones->Skeleton();
    // Bone 0 rests at (-0.5, 0) and has been moved up to (-0.5, 0.4); bone 1
    // lies at (0.2, -0.3); both point along +x for 0.4.
    T_Bone* b0 = AddRestBone(*skeleton, -1, KW_Vector2(-0.5f, 0.0f), 0.0f, 0.4f);
    AddRestBone(*skeleton, -1, KW_Vector2(0.2f, -0.3f), 0.0f, 0.4f);
    b0->fPos = KW_Vector2(-0.5f, 0.4f);
    skeleton->UpdateBoneMatrix();

    struct Case {
        const char* tool;
        KW_Point at;
        KW_Vector2 position;
        bool exactOnly;
        int bone;
    };
    const KW_Vector2 nearOne(0.7f, -0.2f);
    const Case cases[] = {
        {"", Px(-0.3f, 0.0f), KW_Vector2(), true, 0}, // the rest pose at frame 0
        {"", Px(-0.3f, 0.4f), KW_Vector2(), true, -1},
        {"KW_ManipulateBones", Px(-0.3f, 0.4f), KW_Vector2(), true, 0}, // posing tools: the moved pose
        {"KW_OffsetBone", Px(-0.3f, 0.4f), KW_Vector2(), true, 0},
        {"KW_OffsetBone", Px(-0.3f, 0.0f), KW_Vector2(), true, -1},
        {"", Px(0.4f, -0.3f), KW_Vector2(), true, 1},
        {"", Px(0.0f, 0.8f), nearOne, true, -1},                 // a miss
        {"", Px(0.0f, 0.8f), nearOne, false, 1},                 // beyond bone 1's tip
        {"", Px(0.0f, 0.8f), KW_Vector2(-0.4f, 0.1f), false, 0}, // beside bone 0's shaft
        {"", Px(0.0f, 0.8f), KW_Vector2(-0.6f, 0.0f), false, 0}, // behind its base
    };
    for (const Case& c : cases) {
        doc->SetCurrentToolName(c.tool);
        EXPECT_EQ(view->PickBone(c.at, c.position, bones, c.exactOnly), c.bone)
            << c.tool << " at " << c.at.x << "," << c.at.y;
    }
    doc->SetCurrentToolName("");
    // Only bone and switch layers have bones.
    MeshLayer* vector = NewVectorLayer();
    EXPECT_EQ(view->PickBone(Px(-0.3f, 0.0f), KW_Vector2(), vector, false), -1);
    EXPECT_EQ(view->PickBone(Px(-0.3f, 0.0f), KW_Vector2(), nullptr, false), -1);

    // Controlled bones are passed over after frame 0 while they are hidden.
    skeleton->GetBone(0)->fAngleControlParent = 1;
    doc->SetCurrentFrame(1);
    const KW_Point onZero = Px(-0.3f, 0.0f);
    EXPECT_EQ(view->PickBone(onZero, KW_Vector2(-0.3f, 0.0f), bones, false), 0);
    gRunSettings.HideControlledBones = true;
    EXPECT_EQ(view->PickBone(onZero, KW_Vector2(-0.3f, 0.0f), bones, false), 1);
    doc->SetCurrentFrame(0);
    EXPECT_EQ(view->PickBone(onZero, KW_Vector2(-0.3f, 0.0f), bones, false), 0);
}

// --- Flood selection and shape preview ---------------------------------------------------

TEST_F(CanvasMouseTest, FloodSelectTakesTheSegmentsAroundTheFloodedArea)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    // A: a closed square (points 0-3; segment 3 closes it from point 3 to 0).
    AddPolygon(*mesh, {KW_Vector2(-0.3f, -0.3f), KW_Vector2(0.3f, -0.3f), KW_Vector2(0.3f, 0.3f),
                       KW_Vector2(-0.3f, 0.3f)});
    // B: a closed box (points 4-7) across A's left side.
    AddPolygon(*mesh, {KW_Vector2(-0.5f, -0.1f), KW_Vector2(-0.1f, -0.1f), KW_Vector2(-0.1f, 0.1f),
                       KW_Vector2(-0.5f, 0.1f)});
    // C: an open line inside A (points 8-9).
    AddPolygon(*mesh, {KW_Vector2(0.0f, 0.2f), KW_Vector2(0.2f, 0.2f)}, false);

    struct Case {
        const char* where;
        KW_Point from;
        int radius;
        std::set<int> selected;
    };
    const Case cases[] = {
        // B's part left of A: bounded by A's closing segment (its first
        // point only), B's left (closing), bottom and top segments.
        {"left part of B", Px(-0.4f, 0.0f), 3, {3, 4, 5, 6, 7}},
        // Inside A and outside B: every segment of A and B borders it, and
        // C lies in it.
        {"inside A", Px(0.1f, -0.2f), 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // Outside: A's sides but its closing one (inside B), B's sides
        // but its right one (inside A).
        {"outside", Px(0.8f, 0.8f), 3, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"off the picture", KW_Point(-5, 10), 3, {}},
    };
    for (const Case& c : cases) {
        mesh->GetPoint(9)->fSelected = true; // a selection from before goes
        view->FloodSelect(c.from, c.radius);
        EXPECT_EQ(SelectedPoints(mesh), c.selected) << c.where;
    }
}

TEST_F(CanvasMouseTest, TheRadiusIsCountedInPixelsFromTheSegmentsMidpoint)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    AddPolygon(*mesh, {KW_Vector2(-0.3f, -0.3f), KW_Vector2(0.3f, -0.3f), KW_Vector2(0.3f, 0.3f),
                       KW_Vector2(-0.3f, 0.3f)});
    // Short lines inside the square, k pixels above its bottom side.
    for (int k = 1; k <= 8; k++)
        AddPolygon(*mesh,
                   {KW_Vector2(-0.2f + 0.04f * k, -0.3f + k / kUnit),
                    KW_Vector2(-0.18f + 0.04f * k, -0.3f + k / kUnit)},
                   false);
    std::vector<int> lines;
    for (int radius = 1; radius <= 6; radius++) {
        view->FloodSelect(Px(0.8f, 0.8f), radius);
        int n = 0;
        for (int k = 1; k <= 8; k++)
            n += mesh->GetCurve(k)->GetPoint(0)->fSelected ? 1 : 0;
        lines.push_back(n);
    }
    // Each pixel of radius reaches one line further.
    EXPECT_LE(lines[0], 1);
    for (size_t i = 1; i < lines.size(); i++)
        EXPECT_EQ(lines[i], lines[i - 1] + 1) << "radius " << i + 1;
}

TEST_F(CanvasMouseTest, ThePreviewFillsTheSelectedOutlineStippled)
{
    const rgb_color preview = Rgba(0, 200, 90, 255);
    gPrefs.TavuColSel = preview;
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    AddPolygon(*mesh, {KW_Vector2(-0.3f, -0.3f), KW_Vector2(0.3f, -0.3f), KW_Vector2(0.3f, 0.3f),
                       KW_Vector2(-0.3f, 0.3f)});
    AddPolygon(*mesh, {KW_Vector2(0.5f, -0.3f), KW_Vector2(0.8f, -0.3f), KW_Vector2(0.8f, 0.3f)}, false);
    // Pixels that the preview turned into its colour, in the 8 x 8 square
    // around a pixel or (no centre) anywhere.
    std::vector<rgb_color> before;
    auto snapshot = [&] {
        view->DrawMe();
        before.clear();
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++)
                before.push_back(Pixel(x, y));
        }
    };
    auto changed = [&](int x, int y) {
        const rgb_color c = Pixel(x, y), o = before[(size_t)y * kWidth + x];
        const bool same = c.r == o.r && c.g == o.g && c.b == o.b;
        return !same && c.r == preview.r && c.g == preview.g && c.b == preview.b;
    };
    auto previewIn = [&](KW_Point centre) {
        int n = 0;
        for (int y = centre.y - 4; y < centre.y + 4; y++) {
            for (int x = centre.x - 4; x < centre.x + 4; x++)
                n += changed(x, y) ? 1 : 0;
        }
        return n;
    };

    // Nothing selected: nothing drawn.
    mesh->SelectNone();
    snapshot();
    view->DrawPreviewShape();
    int anywhere = 0;
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++)
            anywhere += changed(x, y) ? 1 : 0;
    }
    EXPECT_EQ(anywhere, 0);

    for (int i = 0; i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = true;
    snapshot();
    view->DrawPreviewShape();
    // Inside the square: a checker of 4 x 4 blocks, half the pixels; its
    // sides and the open line's (dangling) segments drawn thicker than the
    // overlay's; the open line's hull not filled.
    EXPECT_EQ(previewIn(Px(0.0f, 0.0f)), 32);
    EXPECT_GE(previewIn(Px(0.3f, 0.0f)), 16 + 8);
    EXPECT_GE(previewIn(Px(0.8f, 0.0f)), 8);
    EXPECT_EQ(previewIn(Px(0.75f, -0.2f)), 0);
    // The dangling flags are left as the mesh's own reckoning.
    EXPECT_TRUE(mesh->GetPoint(4)->fDangling);
    EXPECT_FALSE(mesh->GetPoint(0)->fDangling);
}

} // namespace
