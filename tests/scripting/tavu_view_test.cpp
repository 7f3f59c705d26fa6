// TAVU.TavuView: the canvas's script class - its methods, their argument
// checks, defaults and integer conversions, the two values of PickEdge, the
// canvas's graphics object - on a 400 x 300 canvas at zoom 1 (one document
// unit = 150 pixels).
#include <cmath>

#include "app/scriptstartup.h"
#include "app/tavuview.h"
#include "app/tavuview_package.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/lib_tavu/t_skeleton_test_support.h"
#include "tests/scripting/script_fixture.h"
#include "ui/core/kw_message.h"
#include "ui/core/kw_settings_prefs.h"
#include "ui/kw_layer.h"

namespace {

using render_test::AddPolygon;
using render_test::AddSquare;
using render_test::Rgba;

const int kWidth = 400;
const int kHeight = 300;
const float kUnit = 150.0f;

// "KW.Point:new_local()" set to the view pixel of a document position.
std::string PointAt(float x, float y)
{
    // Pixel rows grow downward while document y grows upward, so y is subtracted. For example,
    // PointAt(0.5, 0.25) gives px = 200 + 75 = 275 and py = 150 - lround(37.5) = 150 - 38 = 112,
    // since lround rounds halves away from zero.
    const int px = kWidth / 2 + (int)std::lround(kUnit * x);
    const int py = kHeight / 2 - (int)std::lround(kUnit * y);
    return "(function() local p = KW.Point:new_local() p:Set(" + std::to_string(px) + ", " +
           std::to_string(py) + ") return p end)()";
}

// Each test gets a fresh document shown in one canvas, and that canvas is exposed to scripts as
// the global "view".
class TavuViewScriptTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        OpenTavuViewPackage(L());
        // Preferences are reset here and again in TearDown, so settings changed by one test do not
        // reach the next.
        gPrefs.SetDefaults();
        doc.SetShape(320, 240);
        pane.ResizeTo(kWidth, kHeight);
        // The rectangle's right and bottom edges are inclusive, hence kWidth - 1 and kHeight - 1.
        view = new TavuView(KW_Rect(0, 0, kWidth - 1, kHeight - 1), &doc, 0, false);
        pane.AddView(view);
        view->Draw();
        // The zoom is fixed at 1 and the canvas redrawn, so that the pixel mapping PointAt assumes
        // holds in every test.
        view->Graphics()->SetZoom(1.0f);
        view->DrawMe();
        SetGlobalObject("view", view, "TavuView");
    }
    void TearDown() override
    {
        // The canvas leaves its pane before it is deleted, so the pane never keeps a pointer to a
        // freed view.
        pane.RemoveView(view);
        delete view;
        gPrefs.SetDefaults();
        ScriptFixture::TearDown();
    }
    // The layer is also made current because Point2Vec and PickEdge work on the current layer.
    MeshLayer* NewVectorLayer()
    {
        MeshLayer* layer = new MeshLayer();
        doc.AddLayer(layer);
        doc.SetCurrentLayer(layer);
        return layer;
    }

    // The document is declared before the canvas because the canvas is built with a pointer to it.
    TavuDoc doc;
    KW_Layer pane{0};
    TavuView* view = nullptr;
};

TEST_F(TavuViewScriptTest, TheClassHasItsMethodsAndNoLifecycle)
{
    // Comparing the full sorted list catches both added and missing methods.
    EXPECT_EQ(
        Text(SortedFunctionNames("TAVU.TavuView")),
        "DrawMe DrawPreviewShape FloodSelect Graphics OrbitDown OrbitMoved OrbitUp PanDown PanMoved PanUp "
        "PickBone PickEdge PickPoint PickShape Point2Vec Refresh ResetView RotateDown RotateMoved RotateUp "
        "ZoomDown ZoomMoved ZoomUp");
    // The record and the interface hand the same canvas value.
    EXPECT_EQ(Text("tolua.type(view)"), "TavuView");
    // The canvas's own graphics, a reference of the class registered under
    // KW_Graphics, the same value every time.
    EXPECT_EQ(Text("tolua.type(view:Graphics())"), "XGraphics");
    EXPECT_TRUE(Truth("rawequal(view:Graphics(), view:Graphics())"));
    EXPECT_EQ(GlobalAddress("view"), view);
    ASSERT_EQ(Run("g = view:Graphics()"), "");
    EXPECT_EQ(GlobalAddress("g"), view->Graphics());
    // The graphics object is not owned by the script, so garbage collection never frees the
    // canvas's own object.
    EXPECT_FALSE(IsScriptOwned(view->Graphics()));
    // Its methods are those of KW_Graphics, acting on the canvas's own object.
    ASSERT_EQ(Run("g:SetPenWidth(4)"), "");
    EXPECT_EQ(view->Graphics()->PenWidth(), 4);
    EXPECT_EQ(Number("g:Width()"), kWidth);

    // Argument positions count self as 1, so a method's first explicit argument is position 2.
    ExpectErrors({
        {"view:DrawMe(1)", ArgError("DrawMe", 2, "number", "[no object]")},
        {"view:PickPoint()", ArgError("PickPoint", 2, "[no object]", "KW_Point")},
        {"view:PickPoint(nil)", ArgError("PickPoint", 2, "nil", "KW_Point")},
        {"TAVU.TavuView.DrawMe(nil)", "invalid 'self' in function 'DrawMe'"},
        {"view:ResetView(nil)", ArgError("ResetView", 2, "nil", "number")},
    });
    EXPECT_TRUE(Truth("TAVU.TavuView.new == nil and TAVU.TavuView.delete == nil"));
}

TEST_F(TavuViewScriptTest, PointsBecomeLayerPositionsAsNewVectors)
{
    MeshLayer* layer = NewVectorLayer();
    // The layer is moved 0.5 right at frame 0. The point at (0.5, 0.25) therefore lands at x = 0.5
    // - 0.5 = 0 in layer space. With the identity matrix m it keeps x = 0.5.
    layer->fTranslation.SetValue(0, KW_Vector3(0.5f, 0.0f, 0.0f));
    const std::string pt = PointAt(0.5f, 0.25f);
    ASSERT_EQ(Run("v = view:Point2Vec(" + pt + ", nil) " + "m = KW.Matrix:new_local() w = view:Point2Vec(" +
                  pt + ", m)"),
              "");
    EXPECT_NEAR(Number("v.x"), 0.0, 1e-2); // through the current layer's transform
    EXPECT_NEAR(Number("v.y"), 0.25, 1e-2);
    EXPECT_NEAR(Number("w.x"), 0.5, 1e-2); // through the matrix given
    EXPECT_TRUE(IsScriptOwned(GlobalAddress("v")));
    EXPECT_FALSE(Truth("rawequal(view:Point2Vec(" + pt + ", nil), v)"));
}

TEST_F(TavuViewScriptTest, PickShapeWithoutStartSearchesEveryShape)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    // Three identical squares are stacked, so only the index shows which one was picked: the
    // topmost is 2.
    for (int i = 0; i < 3; i++)
        AddSquare(*mesh, 0.0f, 0.0f, 0.2f, Rgba(0, 0, 255, 255));
    const std::string pt = PointAt(0.0f, 0.0f);
    EXPECT_EQ(Number("view:PickShape(" + pt + ")"), 2);
    EXPECT_EQ(Number("view:PickShape(" + pt + ", -1)"), 2);
    // The start 1.9 is truncated to 1, and the search from there returns shape 1.
    EXPECT_EQ(Number("view:PickShape(" + pt + ", 1.9)"), 1);
    EXPECT_EQ(Number("view:PickShape(" + PointAt(0.5f, 0.5f) + ")"), -1);
    EXPECT_EQ(Number("view:PickPoint(" + PointAt(0.2f, 0.2f) + ")"), 2);
}

TEST_F(TavuViewScriptTest, PickEdgeTakesTwoNumbersAndGivesTwoBack)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    // There are three horizontal curves: curve 0 at y = 0.5, curve 1 at y = 0, and curve 2 two
    // pixels above y = 0. The picked point lies exactly on curve 1.
    AddPolygon(*mesh, {KW_Vector2(-0.5f, 0.5f), KW_Vector2(0.5f, 0.5f)}, false);
    AddPolygon(*mesh, {KW_Vector2(-0.5f, 0.0f), KW_Vector2(0.5f, 0.0f)}, false);
    AddPolygon(*mesh, {KW_Vector2(-0.5f, 2.0f / kUnit), KW_Vector2(0.5f, 2.0f / kUnit)}, false);
    const std::string pt = PointAt(0.25f, 0.0f);
    struct Case {
        const char* args;
        const char* result;
    };
    // Each result is "curve segment". The first number names a curve to leave out and is truncated
    // toward zero: 1.7 becomes 1, so curve 2, two pixels away, wins; -0.5 becomes 0, which leaves
    // curve 1 as the answer.
    const Case cases[] = {
        {"-1, -1", "1 0"},
        {"1.7, -1", "2 0"},  // curve 1 left out
        {"-0.5, -1", "1 0"}, // curve 0 left out
        {"2, 0", "1 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Text("(function(a, b) return a .. ' ' .. b end)(view:PickEdge(" + pt + ", " + c.args + "))"),
            c.result)
            << c.args;
    EXPECT_EQ(Run("view:PickEdge(" + pt + ", 1)"), ArgError("PickEdge", 4, "[no object]", "number"));

    // Without a vector current layer the numbers come back as given.
    GroupLayer* group = new GroupLayer();
    doc.AddLayer(group);
    doc.SetCurrentLayer(group);
    // The non-integer 5.5 still comes back truncated to 5.
    EXPECT_EQ(Text("(function(a, b) return a .. ' ' .. b end)(view:PickEdge(" + pt + ", 5.5, 7))"), "5 7");
}

TEST_F(TavuViewScriptTest, FloodSelectTruncatesTheRadius)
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
    auto linesReached = [&] {
        int n = 0;
        for (int k = 1; k <= 8; k++)
            n += mesh->GetCurve(k)->GetPoint(0)->fSelected ? 1 : 0;
        return n;
    };
    // This pixel maps to document x = (390 - 200) / 150, about 1.27, which is outside the square.
    const KW_Point outside(kWidth - 10, 10);
    view->FloodSelect(outside, 3);
    const int three = linesReached();
    view->FloodSelect(outside, 4);
    const int four = linesReached();
    // The radii 3 and 4 must give different counts; otherwise the 3.9 check below could not tell
    // truncation from rounding.
    ASSERT_NE(three, four);
    ASSERT_EQ(Run("p = KW.Point:new_local() p:Set(" + std::to_string(outside.x) + ", " +
                  std::to_string(outside.y) + ") view:FloodSelect(p, 3.9)"),
              "");
    EXPECT_EQ(linesReached(), three);
    EXPECT_EQ(Run("view:FloodSelect(p)"), ArgError("FloodSelect", 3, "[no object]", "number"));
}

TEST_F(TavuViewScriptTest, ResetViewFitsTheDocumentFrameByDefault)
{
    T_Mesh* mesh = NewVectorLayer()->Mesh();
    AddPolygon(*mesh, {KW_Vector2(0.1f, 0.1f), KW_Vector2(0.3f, 0.2f)}, false);
    const XGraphics* g = view->Graphics();
    // The argument 0.9 is truncated to mode 0, which centres on the points: pan x = -(0.1 + 0.3) /
    // 2 = -0.2.
    ASSERT_EQ(Run("view:ResetView(0.9)"), ""); // mode 0: the points
    EXPECT_NEAR(g->Pan().x, -0.2f, 1e-4);
    // With no argument the mode fits the document frame, giving zero pan and zoom 0.9 on this
    // canvas.
    ASSERT_EQ(Run("view:ResetView()"), "");
    EXPECT_FLOAT_EQ(g->Zoom(), 0.9f);
    EXPECT_FLOAT_EQ(g->Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(g->Pan().y, 0.0f);
}

TEST_F(TavuViewScriptTest, PickBoneNeedsAllFourArguments)
{
    BoneLayer* bones = new BoneLayer();
    doc.AddLayer(bones);
    // Both bones lie along the x axis with length 0.4. Bone 0 runs from x = -0.5 to -0.1 at y = 0,
    // and bone 1 from x = 0.2 to 0.6 at y = -0.3.
    AddRestBone(*bones->Skeleton(), -1, KW_Vector2(-0.5f, 0.0f), 0.0f, 0.4f);
    AddRestBone(*bones->Skeleton(), -1, KW_Vector2(0.2f, -0.3f), 0.0f, 0.4f);
    // Matrices are updated so that picking sees the rest positions just added.
    bones->Skeleton()->UpdateBoneMatrix();
    SetGlobalObject("bones", bones, "TavuLayer");
    // The point "miss" at (0, 0.8) is far from both bones. The vector "near" at (0.7, -0.2) lies
    // just past bone 1's tip.
    ASSERT_EQ(Run("miss = " + PointAt(0.0f, 0.8f) + " near = KW.Vector2:new_local() near:Set(0.7, -0.2)"),
              "");

    EXPECT_EQ(Run("view:PickBone(miss, near, bones)"), ArgError("PickBone", 5, "[no object]", "boolean"));
    // When the pick is not exact, the "near" vector is used and finds bone 1; an exact pick uses
    // only the pixel, which misses.
    EXPECT_EQ(Number("view:PickBone(miss, near, bones, nil)"), 1); // nil: not exact only
    EXPECT_EQ(Number("view:PickBone(miss, near, bones, false)"), 1);
    EXPECT_EQ(Number("view:PickBone(miss, near, bones, true)"), -1);
    EXPECT_EQ(Number("view:PickBone(" + PointAt(-0.3f, 0.0f) + ", near, bones, true)"), 0);
    EXPECT_EQ(Number("view:PickBone(miss, near, nil, false)"), -1);
    EXPECT_EQ(Run("view:PickBone(miss, nil, bones, false)"), ArgError("PickBone", 3, "nil", "KW_Vector2"));
    EXPECT_EQ(Run("view:PickBone(miss, near, bones, 1)"), ArgError("PickBone", 5, "number", "boolean"));
}

TEST_F(TavuViewScriptTest, NavigationTakesAPointEvenToEnd)
{
    const XGraphics* g = view->Graphics();
    // Both drags move 30 pixels to the right. The rotation gets only a down and an up, with no
    // move between them.
    ASSERT_EQ(Run("a = KW.Point:new_local() a:Set(100, 100) b = KW.Point:new_local() b:Set(130, 100) "
                  "view:PanDown(a) view:PanMoved(b) view:PanUp(b) "
                  "view:ZoomDown(a) view:ZoomMoved(b) view:ZoomUp(b) "
                  "view:RotateDown(a) view:RotateUp(a)"),
              "");
    // Panning shifts by the dragged distance in document units: 30 / 150 = 0.2.
    EXPECT_NEAR(g->Pan().x, 30.0f / kUnit, 1e-4);
    // Zooming scales by 3 times the drag as a fraction of the canvas width: 1 + 3 * 30 / 400 =
    // 1.225.
    EXPECT_NEAR(g->Zoom(), 1.0f + 3.0f * 30.0f / kWidth, 1e-5);
    EXPECT_EQ(Run("view:PanUp()"), ArgError("PanUp", 2, "[no object]", "KW_Point"));
    // Orbiting turns on the document's outside view.
    ASSERT_EQ(Run("view:OrbitDown(a) view:OrbitMoved(b) view:OrbitUp(a)"), "");
    EXPECT_TRUE(doc.IsOutsideViewEnabled());
    EXPECT_EQ(Run("view:Refresh() view:DrawMe() view:DrawPreviewShape()"), "");
}

} // namespace

namespace {

// The application's script session adds the class to its host's TAVU table.
TEST(TavuViewAtStartUp, TheSessionsHostKnowsTheCanvas)
{
    KW_Message settings;
    // A full scripting session is started from an empty settings message rather than from the
    // fixture.
    std::unique_ptr<ScriptSession> session = StartScripting(&settings);
    lua_State* L = session->Host().State();
    ASSERT_EQ(luaL_dostring(L,
                            "return TAVU.TavuView ~= nil and TAVU.TavuView.PickBone ~= nil "
                            "and TAVU.XGraphics ~= nil"),
              0);
    // The chunk's single result sits on top of the stack. It is popped afterwards so the stack is
    // left as it was found.
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

} // namespace
