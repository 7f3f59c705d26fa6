// The drawing tools supplied in data/scripts: the tool list, and each tool
// driven through the script host's callbacks on small documents, the way
// the canvas drives them (a callback run without a canvas picks from the
// geometry with the canvas's tolerance).
#include <gtest/gtest.h>

#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_curve.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/t_shape.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptpackages.h"
#include "tests/scripting/script_session_fixture.h"
#include "ui/core/kw_message.h"
#include "ui/kw_layout.h"
#include "ui/kw_luaconsole.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The document is 640 x 480 pixels: a canvas at zoom 1 shows one unit as
// 240 pixels, the origin at its centre.
const int kWidth = 640;
const int kHeight = 480;
const float kPixelsPerUnit = kHeight / 2.0f;

// Maps document units to canvas pixels with y flipped, since units grow upward and pixel rows grow
// downward; e.g. (0.5, 0.25) gives (320 + 120, 240 - 60) = (440, 180). lround rounds halves away
// from zero.
KW_Point ToPixels(KW_Vector2 v)
{
    return KW_Point(static_cast<int>(std::lround(kWidth / 2 + v.x * kPixelsPerUnit)),
                    static_cast<int>(std::lround(kHeight / 2 - v.y * kPixelsPerUnit)));
}

// Modifier keys for a synthetic event; as an aggregate, Mods{true} sets only Shift and Mods{false,
// true} only Ctrl, which is how the cases below pick them.
struct Mods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Each test gets its own services, a console sink collecting into fConsole, a host loaded with
// every tool under data/scripts, and an empty 640 x 480 document; the tools' callbacks are then
// called directly.
class DrawingToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous services and sink are kept so TearDown can put them back and later tests
        // see the global state unchanged.
        fOldServices = KW_SetServices(&fServices);
        // Each console line is appended with a newline and its colour dropped, so tests can search
        // fConsole for a tool's refusal or expect it to be empty.
        fOldSink = KW_SetConsoleSink([this](const char* text, rgb_color) {
            fConsole += text;
            fConsole += "\n";
        });
        KW_InstallScriptPackages();
        fHost = std::make_unique<ScriptHost>(&fSettings);
        fHost->SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        // Fills the host's tool list, which Tool() searches by table name.
        fHost->LoadAllScripts();
        NewDocument();
    }
    // Replaces the document; the old one is destroyed, so meshes and layers fetched from it must
    // not be used after this call.
    void NewDocument()
    {
        fDocument = std::make_unique<TavuDoc>();
        fDocument->SetShape(kWidth, kHeight);
    }
    void TearDown() override
    {
        // The host goes first, while the fixture's sink and services are still installed, and the
        // two globals are restored in the reverse order of SetUp.
        fHost.reset();
        KW_SetConsoleSink(fOldSink);
        KW_SetServices(fOldServices);
    }

    // Linear search over the loaded tools; an unknown name records a non-fatal failure and yields
    // nullptr, so a loop over cases keeps going.
    ToolScript* Tool(const char* table)
    {
        for (int i = 0; i < fHost->CountToolScripts(); i++) {
            if (fHost->ToolScriptAt(i)->fTableName == table)
                return fHost->ToolScriptAt(i);
        }
        ADD_FAILURE() << "no tool " << table;
        return nullptr;
    }

    // The new layer goes into parent when one is given, which the cast requires to be a group
    // layer, as the bone layer below is; otherwise it goes to the top level. It becomes current so
    // the tool callbacks act on it.
    MeshLayer* AddVector(TavuLayer* parent = nullptr)
    {
        auto* layer = new MeshLayer();
        if (parent)
            static_cast<GroupLayer*>(parent)->AddLayer(layer);
        else
            fDocument->AddLayer(layer);
        fDocument->SetCurrentLayer(layer);
        return layer;
    }

    // The closed square (0,0) (1,0) (1,1) (0,1) on a new current vector
    // layer, its first `selected` points selected.
    T_Mesh* Square(int selected = 4)
    {
        // AddLonePoint starts curve 0 and each AppendPoint extends it, so points 0..3 are also the
        // curve's points 0..3 in order.
        T_Mesh* mesh = AddVector()->Mesh();
        mesh->AddLonePoint(KW_Vector2(0, 0), 0);
        mesh->AppendPoint(KW_Vector2(1, 0), 0);
        mesh->AppendPoint(KW_Vector2(1, 1), 0);
        mesh->AppendPoint(KW_Vector2(0, 1), 0);
        // Closing adds the fourth segment, from point 3 back to point 0.
        mesh->GetCurve(0)->fClosed = true;
        // Square(2) selects points 0 and 1, Square(0) none.
        for (int i = 0; i < 4; i++)
            mesh->GetPoint(i)->fSelected = i < selected;
        return mesh;
    }

    // A press at the first position, motions through the others, the
    // release at the last; pressure per position when given.
    void Drag(ToolScript* tool, const std::vector<KW_Vector2>& path, Mods mods = {},
              const std::vector<float>& pressure = {})
    {
        // One event object serves the whole drag, so what is set at the press (startPt, startVec,
        // modifiers) stays in every later motion and in the release.
        MouseEvent event;
        event.shiftKey = mods.shift;
        event.ctrlKey = mods.ctrl;
        event.altKey = mods.alt;
        // A one-position path is a press and a release at the same spot, which is what Click
        // relies on; an empty path would send only a release with a default position.
        for (size_t i = 0; i < path.size(); i++) {
            event.pt = ToPixels(path[i]);
            event.vec = path[i];
            if (i == 0) {
                event.startPt = event.pt;
                event.startVec = event.vec;
            }
            // Positions without a given pressure get 0, which the freehand checks treat as a mouse
            // rather than a pen.
            event.penPressure = i < pressure.size() ? pressure[i] : 0.0f;
            // A fresh interface, with no canvas, for each callback.
            ScriptInterface si(fDocument.get(), nullptr);
            if (i == 0)
                tool->OnMouseDown(&si, &event);
            else
                tool->OnMouseMoved(&si, &event);
        }
        // The release reuses the last position, so the drag ends where the path ends.
        ScriptInterface si(fDocument.get(), nullptr);
        tool->OnMouseUp(&si, &event);
    }
    void Click(ToolScript* tool, KW_Vector2 at, Mods mods = {}) { Drag(tool, {at}, mods); }

    // Only Shift is passed on; Ctrl and Alt in mods are ignored for keys. The cases use -5 for
    // Delete (Action::kDelete) and -4 alongside it as the other deleting key.
    void Key(ToolScript* tool, int code, Mods mods = {})
    {
        KeyEvent event;
        event.keyCode = code;
        event.shiftKey = mods.shift;
        ScriptInterface si(fDocument.get(), nullptr);
        tool->OnKeyDown(&si, &event);
    }
    // Message numbers count up from -10000, so offset 1 is the first message of a tool's option
    // strip and Message(tool, 2) sends -9998.
    void Message(ToolScript* tool, int offset)
    {
        ScriptInterface si(fDocument.get(), nullptr);
        tool->HandleMessage(&si, nullptr, -10000 + offset);
    }
    // Runs Lua with the global si bound to a fresh interface.
    void Lua(const std::string& body)
    {
        ScriptInterface si(fDocument.get(), nullptr);
        // The body is wrapped in a global function taking si, which is then called with the
        // interface pushed as a ScriptInterface object.
        const std::string chunk = "function __Body(si) " + body + " end";
        lua_State* L = fHost->State();
        // The || skips lua_pcall when loading fails, and either failure makes the expression 1; a
        // failed ASSERT only leaves this helper, not the calling test.
        ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") || lua_pcall(L, 0, 0, 0), 0);
        ASSERT_EQ(fHost->BeginGlobalCall("__Body"), 0);
        fHost->PushObject(&si, "ScriptInterface");
        // The result of Call is not checked here; a failing body shows only through its effects or
        // the console.
        fHost->Call();
    }

    // Records what the tools tell the timeline (see RecordTimelineCalls).
    void RecordTimelineCalls() { script_test::RecordTimelineCalls(*fHost); }
    // The calls recorded since the last time, in order.
    std::string Told() { return script_test::TimelineCallsTold(*fHost); }
    void RunLua(const std::string& chunk)
    {
        lua_State* L = fHost->State();
        // Same load-and-run as in Lua, but the error message on top of the Lua stack is streamed;
        // gtest evaluates it only when the assertion fails.
        ASSERT_EQ(0, luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") || lua_pcall(L, 0, 0, 0))
            << lua_tostring(L, -1);
    }

    // The current layer as the document file keeps it.
    std::string LayerText()
    {
        TavuLayer* layer = fDocument->CurrentLayer();
        if (!layer)
            return "";
        KW_MemStream stream;
        stream.OpenWrite(0);
        layer->Write(&stream);
        return std::string(stream.Data(), stream.Size());
    }

    // The undo steps recorded (undoing them all).
    int UndoSteps()
    {
        int n = 0;
        while (fDocument->CanUndo()) {
            fDocument->Undo();
            n++;
        }
        return n;
    }

    // Indices of the selected points in mesh order, compared against std::set literals in the
    // tests.
    static std::set<int> Selected(T_Mesh* mesh)
    {
        std::set<int> ids;
        for (int i = 0; i < mesh->GetNumPoints(); i++) {
            if (mesh->GetPoint(i)->fSelected)
                ids.insert(i);
        }
        return ids;
    }

    // Settings handed to the script host when it is built.
    KW_Message fSettings;
    std::unique_ptr<TavuDoc> fDocument;
    std::unique_ptr<ScriptHost> fHost;
    std::string fConsole;

private:
    KW_Services fServices;
    KW_Services* fOldServices = nullptr;
    KW_ConsoleSink fOldSink;
};

// ASSERT_NE returns only from this helper, so a missing point gives one failure and skips the
// coordinate checks; coordinates match within 1e-4.
void ExpectAt(T_Point* p, float x, float y, const std::string& what)
{
    ASSERT_NE(p, nullptr) << what;
    EXPECT_NEAR(p->fPos.x, x, 1e-4) << what;
    EXPECT_NEAR(p->fPos.y, y, 1e-4) << what;
}

TEST_F(DrawingToolsTest, TheListLoadsEveryToolWithItsShortcutAndGroup)
{
    // Loading the folder printed nothing, so every script loaded without complaint.
    EXPECT_EQ(fConsole, "");
    struct Entry {
        const char* table;
        char shortcut;
        const char* group;
    };
    // Each tool's table name, keyboard shortcut and the group its button is listed under.
    const Entry entries[] = {
        {"KW_AddPoint", 'a', "Draw"},       {"KW_Freehand", 'f', "Draw"},
        {"KW_Rectangle", 'q', "Draw"},      {"KW_Oval", 'o', "Draw"},
        {"KW_CreateShape", 'p', "Shapes"},  {"KW_SelectShape", 'h', "Shapes"},
        {"KW_LineWidth", 'w', "Shapes"},    {"KW_Curvature", 'c', "Shapes"},
        {"KW_SelectPoints", 's', "Points"}, {"KW_TranslatePoints", 't', "Points"},
        {"KW_ScalePoints", 'e', "Points"},  {"KW_RotatePoints", 'r', "Points"},
        {"KW_BindPoints", 'i', "Points"},
    };
    std::set<int> shortcuts;
    for (const Entry& e : entries) {
        ToolScript* tool = Tool(e.table);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->fShortcut, e.shortcut) << e.table;
        EXPECT_STREQ(tool->fGroup.Text(), e.group) << e.table;
        // The label must come from the script, not the host's fallback text.
        EXPECT_STRNE(tool->fUILabel.Text(), "<No Label>") << e.table;
        EXPECT_FALSE(tool->fDescription.IsEmpty()) << e.table;
    }
    // Every tool of the folder is in the list (none falls to "Other"), and
    // no two share a shortcut.
    for (int i = 0; i < fHost->CountToolScripts(); i++) {
        ToolScript* tool = fHost->ToolScriptAt(i);
        EXPECT_STRNE(tool->fGroup.Text(), "Other") << tool->fPath.Text();
        // A shortcut of 0 means none and is left out of the uniqueness check.
        if (tool->fShortcut != 0) {
            EXPECT_TRUE(shortcuts.insert(tool->fShortcut).second) << tool->fPath.Text();
        }
    }
}

// What a tool is given and what it must refuse.
enum class State {
    kNoLayer,
    kBoneLayer,
    kNothingSelected,
    kNoSkeleton,
    kOpenCurveSelected
};
// What the tool is then asked to do.
enum class Action {
    kDragOnEmpty,
    kDragOnPoint,
    kSpace,
    kDelete,
    kFirstMessage
};

TEST_F(DrawingToolsTest, AToolThatCannotWorkChangesNothingAndSaysWhy)
{
    // said may be only the start of a message; it is searched for anywhere in the console output.
    struct Case {
        const char* table;
        State state;
        Action action;
        const char* said;
    };
    const Case cases[] = {
        {"KW_AddPoint", State::kNoLayer, Action::kDragOnEmpty, "Add Points: no layer is selected."},
        {"KW_Freehand", State::kBoneLayer, Action::kDragOnEmpty,
         "Freehand: the current layer is not a vector layer."},
        {"KW_Rectangle", State::kBoneLayer, Action::kDragOnEmpty,
         "Rectangle: the current layer is not a vector layer."},
        {"KW_Oval", State::kNoLayer, Action::kDragOnEmpty, "Oval: no layer is selected."},
        {"KW_SelectPoints", State::kBoneLayer, Action::kDragOnEmpty,
         "Select Points: the current layer is not"},
        {"KW_TranslatePoints", State::kNothingSelected, Action::kDragOnEmpty,
         "Translate Points: no points are selected."},
        {"KW_TranslatePoints", State::kNothingSelected, Action::kDelete,
         "Translate Points: no points are selected."},
        {"KW_ScalePoints", State::kNothingSelected, Action::kDragOnPoint,
         "Scale Points: no points are selected."},
        {"KW_RotatePoints", State::kNothingSelected, Action::kDragOnPoint,
         "Rotate Points: no points are selected."},
        {"KW_CreateShape", State::kNothingSelected, Action::kSpace,
         "Create Shape: no curve segments are selected."},
        {"KW_CreateShape", State::kBoneLayer, Action::kSpace,
         "Create Shape: the current layer is not a vector layer."},
        {"KW_CreateShape", State::kOpenCurveSelected, Action::kSpace, "Create Shape: a filled shape needs"},
        {"KW_SelectShape", State::kNothingSelected, Action::kDelete, "Select Shape: no shape is selected."},
        {"KW_LineWidth", State::kNothingSelected, Action::kDragOnEmpty,
         "Line Width: no points are selected."},
        {"KW_Curvature", State::kNothingSelected, Action::kFirstMessage,
         "Curvature: no points are selected."},
        {"KW_BindPoints", State::kNoSkeleton, Action::kSpace,
         "Bind Points: the current layer is not inside a bone layer."},
        {"KW_BindPoints", State::kNothingSelected, Action::kDragOnEmpty,
         "Bind Points: the current layer is not inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        NewDocument();
        switch (c.state) {
        case State::kNoLayer:
            break;
        case State::kBoneLayer: {
            auto* bones = new BoneLayer();
            fDocument->AddLayer(bones);
            fDocument->SetCurrentLayer(bones);
            break;
        }
        case State::kNothingSelected:
        case State::kNoSkeleton: {
            // Both states give a square with nothing selected and one shape on curve 0; the layer
            // is also outside any bone layer, which is what the kNoSkeleton case relies on.
            T_Mesh* mesh = Square(0);
            mesh->AddShape(new T_Shape(0));
            break;
        }
        case State::kOpenCurveSelected:
            Square(4)->GetCurve(0)->fClosed = false; // three segments, none closed
            break;
        }
        fDocument->PrepUndo(nullptr);
        // Taken after the setup, so only the tool's own effect could change it.
        const std::string before = LayerText();
        fConsole.clear();
        ToolScript* tool = Tool(c.table);
        switch (c.action) {
        case Action::kDragOnEmpty:
            // The press at (-0.5, -0.5) lies outside the square, which spans 0..1, so nothing is
            // under the cursor.
            Drag(tool, {KW_Vector2(-0.5f, -0.5f), KW_Vector2(-0.3f, -0.2f), KW_Vector2(0.4f, 0.3f)});
            break;
        case Action::kDragOnPoint:
            // Pressed on corner (1, 1), point 2 of the square.
            Drag(tool, {KW_Vector2(1, 1), KW_Vector2(1.3f, 1.2f)});
            break;
        case Action::kSpace:
            Key(tool, ' ');
            break;
        case Action::kDelete:
            Key(tool, -5);
            break;
        case Action::kFirstMessage:
            Message(tool, 1);
            break;
        }
        // The message must appear and nothing else may change: same layer bytes, no dirty flag, no
        // undo step.
        EXPECT_NE(fConsole.find(c.said), std::string::npos) << fConsole;
        EXPECT_EQ(LayerText(), before);
        EXPECT_FALSE(fDocument->IsDirty());
        EXPECT_FALSE(fDocument->CanUndo());
    }
}

TEST_F(DrawingToolsTest, AddPointsDrawsAClosedCurveOneUndoStepPerDrag)
{
    T_Mesh* mesh = AddVector()->Mesh();
    ToolScript* tool = Tool("KW_AddPoint");
    // Corners of a half-unit square, counterclockwise from the origin.
    const KW_Vector2 a(0, 0), b(0.5f, 0), c(0.5f, 0.5f), d(0, 0.5f);
    // Each drag starts on the previous drag's end point, so the three drags extend one curve
    // through a, b, c and d.
    Drag(tool, {a, KW_Vector2(0.2f, 0), b});
    Drag(tool, {b, KW_Vector2(0.5f, 0.2f), c});
    Drag(tool, {c, d});
    ASSERT_EQ(mesh->GetNumCurves(), 1);
    EXPECT_FALSE(mesh->GetCurve(0)->fClosed);
    // (0.004, -0.003) is 0.96 by 0.72 pixels from a, about 1.2 pixels, close enough to land on a,
    // so the curve closes instead of gaining a fifth point.
    Drag(tool, {d, KW_Vector2(0, 0.2f), KW_Vector2(0.004f, -0.003f)}); // released on a: welded
    EXPECT_EQ(fConsole, "");
    ASSERT_EQ(mesh->GetNumPoints(), 4);
    ASSERT_EQ(mesh->GetNumCurves(), 1);
    T_Curve* curve = mesh->GetCurve(0);
    EXPECT_TRUE(curve->fClosed);
    EXPECT_EQ(curve->GetNumSegments(), 4);
    const KW_Vector2 corners[] = {a, b, c, d};
    for (int i = 0; i < 4; i++)
        ExpectAt(curve->GetPoint(i), corners[i].x, corners[i].y, "corner " + std::to_string(i));
    EXPECT_TRUE(fDocument->IsDirty());

    // A click on a segment puts a point into it; a click on empty space or
    // on a point adds nothing.
    Click(tool, curve->PointOnSegment(0, 0.5f));
    EXPECT_EQ(mesh->GetNumPoints(), 5);
    EXPECT_EQ(curve->GetNumPoints(), 5);
    Click(tool, KW_Vector2(-0.7f, -0.7f));
    // Clicking c leaves point 2 as the only selected point.
    Click(tool, c);
    EXPECT_EQ(mesh->GetNumPoints(), 5);
    EXPECT_EQ(Selected(mesh), std::set<int>({2}));

    // Five edits, five steps; the last one undone reopens nothing but the
    // inserted point goes.
    fDocument->Undo();
    // The mesh is fetched again from the current layer after the undo rather than used through
    // mesh.
    EXPECT_EQ(static_cast<MeshLayer*>(fDocument->CurrentLayer())->Mesh()->GetNumPoints(), 4);
    EXPECT_EQ(UndoSteps(), 4);
}

TEST_F(DrawingToolsTest, NewPointsSnapToTheGridAndAreKeyedAtTheFrame)
{
    // 24 pixels at 240 pixels per unit is 0.1 unit, so (0.21, 0.08) snaps to (0.2, 0.1) and (0.48,
    // 0.33) to (0.5, 0.3).
    ScriptGridSource previous = SetScriptGridSource([] {
        ScriptGrid grid;
        grid.on = true;
        grid.size = 24; // a tenth of a unit
        return grid;
    });
    T_Mesh* mesh = AddVector()->Mesh();
    fDocument->SetCurrentFrame(5);
    Drag(Tool("KW_AddPoint"), {KW_Vector2(0.21f, 0.08f), KW_Vector2(0.48f, 0.33f)});
    // Restored before the assertions, which may return early, so no later test inherits the grid.
    SetScriptGridSource(previous);
    ASSERT_EQ(mesh->GetNumPoints(), 2);
    ExpectAt(mesh->GetPoint(0), 0.2f, 0.1f, "start");
    ExpectAt(mesh->GetPoint(1), 0.5f, 0.3f, "end");
    // The new point gets a key at the current frame, 5.
    EXPECT_TRUE(mesh->GetPoint(1)->fAnimPos.HasKey(5));
}

TEST_F(DrawingToolsTest, CreateShapeFillsOrOutlinesTheSelectedSegments)
{
    T_Mesh* mesh = Square(4);
    ToolScript* tool = Tool("KW_CreateShape");
    // All four points selected: the closed square yields four edges with both fill and outline.
    Key(tool, ' ');
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_TRUE(mesh->GetShape(0)->fHasFill);
    EXPECT_TRUE(mesh->GetShape(0)->fHasOutline);
    EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 4);

    // Two selected points: one segment, which only makes an outline; asked
    // to fill it the tool refuses.
    for (int i = 0; i < 4; i++)
        mesh->GetPoint(i)->fSelected = i < 2;
    fConsole.clear();
    Key(tool, ' ');
    EXPECT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_NE(fConsole.find("Create Shape: a filled shape needs"), std::string::npos) << fConsole;
    // Shift asks for an outline only, for which one segment is enough.
    Key(tool, ' ', Mods{true});
    ASSERT_EQ(mesh->GetNumShapes(), 2);
    EXPECT_FALSE(mesh->GetShape(1)->fHasFill);
    EXPECT_EQ(mesh->GetShape(1)->GetNumEdges(), 1);
    EXPECT_TRUE(fDocument->IsDirty());
    // Two shapes made, two steps; the refusal recorded none.
    EXPECT_EQ(UndoSteps(), 2);
}

TEST_F(DrawingToolsTest, TranslateMovesAndKeysTheSelectedPointsAtTheFrame)
{
    T_Mesh* mesh = Square(0);
    fDocument->SetCurrentFrame(12);
    ToolScript* tool = Tool("KW_TranslatePoints");
    // Nothing is selected yet, so the click on (1, 0) picks point 1.
    Click(tool, KW_Vector2(1, 0)); // selects point 1
    // The press lands on point 2; with Shift it joins the selection and both move by the drag's
    // (0.1, 0.2), taking point 1 from (1, 0) to (1.1, 0.2).
    Drag(tool,
         {KW_Vector2(1, 1), KW_Vector2(1.05f, 1.1f), // Shift adds point 2 and drags both
          KW_Vector2(1.1f, 1.2f)},
         Mods{true});
    EXPECT_EQ(fConsole, "");
    EXPECT_EQ(Selected(mesh), std::set<int>({1, 2}));
    ExpectAt(mesh->GetPoint(1), 1.1f, 0.2f, "moved 1");
    ExpectAt(mesh->GetPoint(2), 1.1f, 1.2f, "moved 2");
    ExpectAt(mesh->GetPoint(0), 0, 0, "kept 0");
    for (int i : {1, 2}) {
        EXPECT_TRUE(mesh->GetPoint(i)->fAnimPos.HasKey(12)) << i;
        // The frame-0 value still holds the old x of 1, so the move is a key at frame 12 only.
        EXPECT_NEAR(mesh->GetPoint(i)->fAnimPos.GetValue(0).x, 1.0f, 1e-5) << i;
    }
    EXPECT_FALSE(mesh->GetPoint(0)->fAnimPos.HasKey(12));
    EXPECT_EQ(UndoSteps(), 1); // the selecting click recorded none

    // Delete removes the selected points in one step.
    mesh = Square(2);
    Key(tool, -5);
    EXPECT_EQ(mesh->GetNumPoints(), 2);
    EXPECT_EQ(UndoSteps(), 1);
}

// Delete and Backspace remove every selected point in one undo step, with
// nothing on the console, whichever point or drawing tool takes the key -
// also when each deletion makes the mesh remove more (a closed curve left
// with one point, an open curve below two points, and the points then on
// no curve), so that the later point numbers no longer exist.
TEST_F(DrawingToolsTest, DeleteRemovesEverySelectedPointHoweverTheMeshRepairs)
{
    // One curve built by the loop below: up to four corners of a unit square, shifted right per
    // curve.
    struct Curve {
        bool closed;
        int points;
        unsigned selected; // bit i: point i of the curve
    };
    struct Case {
        const char* table;
        int key;
        std::vector<Curve> curves;
        int pointsLeft;
        int curvesLeft;
    };
    // Every bit set, selecting all points of a curve.
    const unsigned kAll = ~0u;
    const Case cases[] = {
        {"KW_SelectPoints", -5, {{true, 4, kAll}, {true, 4, kAll}}, 0, 0},
        {"KW_Rectangle", -5, {{true, 4, kAll}, {true, 4, kAll}, {true, 4, kAll}}, 0, 0},
        {"KW_Oval", -4, {{true, 4, kAll}, {true, 4, kAll}, {true, 4, kAll}, {true, 4, kAll}}, 0, 0},
        {"KW_Freehand", -5, {{true, 4, kAll}, {true, 4, 0}, {true, 4, kAll}}, 4, 1},
        // Two of an open curve's three points: its last point goes with it.
        {"KW_AddPoint", -4, {{true, 4, 0}, {false, 3, 0x5}}, 4, 1},
        // Three of a square's four, two of the next: one open curve of two.
        {"KW_TranslatePoints", -5, {{true, 4, 0x7}, {true, 4, 0x3}, {false, 3, kAll}}, 2, 1},
    };
    for (const Case& c : cases) {
        NewDocument();
        T_Mesh* mesh = AddVector()->Mesh();
        float x = 0;
        for (const Curve& curve : c.curves) {
            const int first = mesh->GetNumPoints();
            mesh->AddLonePoint(KW_Vector2(x, 0), 0);
            // Point i sits at corner i of a unit square, (x, 0), (x + 1, 0), (x + 1, 1), (x, 1);
            // curves are 2 units apart, so no two points share a spot.
            for (int i = 1; i < curve.points; i++)
                mesh->AppendPoint(KW_Vector2(x + (i == 1 || i == 2 ? 1.0f : 0.0f), i >= 2 ? 1.0f : 0.0f), 0);
            mesh->GetCurve(mesh->GetNumCurves() - 1)->fClosed = curve.closed;
            for (int i = 0; i < curve.points; i++)
                mesh->GetPoint(first + i)->fSelected = (curve.selected >> i) & 1u;
            x += 2;
        }
        // Taken with the selection in place; after the single undo the layer must match byte for
        // byte.
        const std::string before = LayerText();
        fConsole.clear();
        Key(Tool(c.table), c.key);
        EXPECT_EQ(fConsole, "") << c.table;
        EXPECT_EQ(mesh->GetNumPoints(), c.pointsLeft) << c.table;
        EXPECT_EQ(mesh->GetNumCurves(), c.curvesLeft) << c.table;
        // Nothing is left selected, also on the curves that survive.
        EXPECT_TRUE(Selected(mesh).empty()) << c.table;
        EXPECT_EQ(UndoSteps(), 1) << c.table;
        EXPECT_EQ(LayerText(), before) << c.table;
    }
}

TEST_F(DrawingToolsTest, ScaleAndRotateTurnAboutTheSelectionsCentre)
{
    struct Case {
        const char* table;
        KW_Vector2 from, to;
        bool shift;
        KW_Vector2 first; // where point (0, 0) ends
        KW_Vector2 third; // where point (1, 1) ends
    };
    // The selection's centre is (0.5, 0.5). Scaling from (1, 0.5) to (1.5, 0.5) moves the cursor
    // from 0.5 to 1 unit off it, a factor of 2: (0, 0) goes to (-0.5, -0.5). With Shift from (1,
    // 1) to (1.5, 1) the expected corners have x doubled and y kept. Rotating from (1, 0.5) to
    // (0.5, 1) is a quarter turn counterclockwise: (0, 0) goes to (1, 0).
    const Case cases[] = {
        {"KW_ScalePoints", {1, 0.5f}, {1.5f, 0.5f}, false, {-0.5f, -0.5f}, {1.5f, 1.5f}},
        {"KW_ScalePoints", {1, 1}, {1.5f, 1}, true, {-0.5f, 0}, {1.5f, 1}},
        {"KW_ScalePoints", {0.5f, 0.5f}, {1, 1}, false, {0, 0}, {1, 1}}, // from the centre: nothing
        {"KW_RotatePoints", {1, 0.5f}, {0.5f, 1}, false, {1, 0}, {0, 1}},
        {"KW_RotatePoints", {1, 0.5f}, {0.621f, 0.985f}, true, {1, 0}, {0, 1}}, // 76 degrees snaps to 75
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        NewDocument();
        T_Mesh* mesh = Square(4);
        Drag(Tool(c.table), {c.from, c.to}, Mods{c.shift});
        // The snapped case's first and third fields are not read; its end (0.621, 0.985) lies at
        // atan2(0.485, 0.121), about 76 degrees from the start direction.
        if (std::string(c.table) == "KW_RotatePoints" && c.shift) {
            // 75 degrees: check the angle instead of the corners.
            const KW_Vector2 p = mesh->GetPoint(0)->fPos;
            // Point 0 starts at -135 degrees about the centre and after +75 sits at -60, so the
            // difference of the two atan2 results needs no wrapping.
            EXPECT_NEAR(std::atan2(p.y - 0.5f, p.x - 0.5f) - std::atan2(-0.5f, -0.5f), 75 * M_PI / 180, 1e-4);
            continue;
        }
        ExpectAt(mesh->GetPoint(0), c.first.x, c.first.y, "first");
        ExpectAt(mesh->GetPoint(2), c.third.x, c.third.y, "third");
    }
}

TEST_F(DrawingToolsTest, SelectPointsByClickBoxAndLasso)
{
    struct Case {
        const char* what;
        std::vector<KW_Vector2> path;
        Mods mods;
        std::set<int> before, after;
    };
    // Corners are 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1). Shift adds or toggles, Ctrl removes, Alt
    // draws a lasso. The box from (-0.1, -0.1) to (0.5, 1.1) holds points 0 and 3; the lasso
    // triangle reaches only up to y 0.6, so it holds points 0 and 1 but not 2 or 3.
    const Case cases[] = {
        {"click", {{1, 1}}, {}, {0, 1}, {2}},
        {"shift click toggles", {{1, 1}}, {true}, {1, 2}, {1}},
        {"click on empty space", {{2, 2}}, {}, {0, 3}, {}},
        {"box", {{-0.1f, -0.1f}, {0.3f, 0.5f}, {0.5f, 1.1f}}, {}, {1}, {0, 3}},
        {"box adds", {{0.9f, -0.1f}, {1.1f, 0.1f}}, {true}, {0}, {0, 1}},
        {"box removes", {{-0.1f, -0.1f}, {1.1f, 0.1f}}, {false, true}, {0, 1, 2}, {2}},
        {"lasso", {{-0.2f, -0.2f}, {1.2f, -0.2f}, {0.5f, 0.6f}}, {false, false, true}, {3}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDocument();
        T_Mesh* mesh = Square(0);
        for (int i : c.before)
            mesh->GetPoint(i)->fSelected = true;
        Drag(Tool("KW_SelectPoints"), c.path, c.mods);
        EXPECT_EQ(Selected(mesh), c.after);
        // Changing the selection alone records no undo step.
        EXPECT_FALSE(fDocument->CanUndo());
    }
}

TEST_F(DrawingToolsTest, FreehandWidthsFollowThePenPressure)
{
    T_Mesh* mesh = AddVector()->Mesh();
    ToolScript* tool = Tool("KW_Freehand");
    // Samples 0.1 apart (24 pixels); the 0.01 step in between is too short.
    Drag(tool, {{0, 0}, {0.01f, 0}, {0.1f, 0}, {0.2f, 0.05f}, {0.3f, 0}}, {},
         {0.5f, 0.5f, 1.0f, 0.25f, 0.75f});
    // Five positions give four points: the 0.01 step is dropped with its pressure, leaving the
    // widths of the other four samples.
    ASSERT_EQ(mesh->GetNumPoints(), 4);
    const float widths[] = {0.5f, 1.0f, 0.25f, 0.75f};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(mesh->GetPoint(i)->fWidth.GetValue(0), 4 * widths[i] / kHeight, 1e-6) << i;
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_FALSE(mesh->GetShape(0)->fHasFill);
    EXPECT_TRUE(mesh->GetShape(0)->fHasOutline);
    // One open curve of four points: an outline of three edges, no fill.
    EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 3);

    // Without pressure (a mouse) every point gets the Width option.
    Drag(tool, {{0, 0.5f}, {0.2f, 0.5f}, {0.4f, 0.5f}});
    ASSERT_EQ(mesh->GetNumPoints(), 7);
    for (int i = 4; i < 7; i++)
        EXPECT_NEAR(mesh->GetPoint(i)->fWidth.GetValue(0), 4.0f / kHeight, 1e-6) << i;
    // The new stroke's points take over the selection.
    EXPECT_EQ(Selected(mesh), std::set<int>({4, 5, 6}));

    // A click draws nothing.
    Click(tool, KW_Vector2(-0.5f, 0));
    EXPECT_EQ(mesh->GetNumPoints(), 7);
    // Two strokes, two steps; the click recorded none.
    EXPECT_EQ(UndoSteps(), 2);
}

TEST_F(DrawingToolsTest, RectangleAndOvalMakeFilledClosedShapes)
{
    struct Case {
        const char* table;
        KW_Vector2 from, to;
        bool shift;
        std::vector<KW_Vector2> points;
        float curvature;
    };
    // About 0.3905, the curvature each oval point is expected to carry.
    const float round = 0.5523f / std::sqrt(2.0f);
    // Rectangle corners carry curvature 0.001. With Shift the drag to (-0.5, 0.25) keeps each
    // direction's sign but uses the larger extent, 0.5, for both sides. The oval's points are the
    // midpoints of the box's sides, counterclockwise from the right; its last drag spans only 0.48
    // pixels.
    const Case cases[] = {
        {"KW_Rectangle",
         {0, 0},
         {0.5f, 0.25f},
         false,
         {{0, 0}, {0.5f, 0}, {0.5f, 0.25f}, {0, 0.25f}},
         0.001f},
        {"KW_Rectangle",
         {0, 0},
         {-0.5f, 0.25f},
         true,
         {{0, 0}, {-0.5f, 0}, {-0.5f, 0.5f}, {0, 0.5f}},
         0.001f},
        {"KW_Oval", {-1, -0.5f}, {1, 0.5f}, false, {{1, 0}, {0, 0.5f}, {-1, 0}, {0, -0.5f}}, round},
        {"KW_Oval", {0, 0}, {0.002f, 0.002f}, false, {}, 0}, // too small: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        NewDocument();
        T_Mesh* mesh = AddVector()->Mesh();
        Drag(Tool(c.table), {c.from, c.to}, Mods{c.shift});
        ASSERT_EQ(mesh->GetNumPoints(), static_cast<int>(c.points.size()));
        if (c.points.empty()) {
            // The refused tiny drag leaves no undo step either.
            EXPECT_FALSE(fDocument->CanUndo());
            continue;
        }
        T_Curve* curve = mesh->GetCurve(0);
        EXPECT_TRUE(curve->fClosed);
        for (size_t i = 0; i < c.points.size(); i++) {
            ExpectAt(curve->GetPoint(static_cast<int>(i)), c.points[i].x, c.points[i].y, std::to_string(i));
            EXPECT_NEAR(curve->GetCurvature(static_cast<int>(i), 0), c.curvature, 1e-5);
        }
        ASSERT_EQ(mesh->GetNumShapes(), 1);
        EXPECT_TRUE(mesh->GetShape(0)->fHasFill);
        EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 4);
        EXPECT_EQ(UndoSteps(), 1);
    }
}

TEST_F(DrawingToolsTest, LineWidthAndCurvatureFollowTheDrag)
{
    T_Mesh* mesh = Square(0);
    // Width and curvature are read at frame 3, where the drags key them.
    fDocument->SetCurrentFrame(3);
    // 100 pixels right from the width of new shapes (1 pixel) gives 11.
    Drag(Tool("KW_LineWidth"), {{1, 0}, {1 + 100 / kPixelsPerUnit, 0}});
    EXPECT_NEAR(mesh->GetPoint(1)->fWidth.GetValue(3), 11.0f / kHeight, 1e-6);
    // Point 0 is not touched and keeps its negative width.
    EXPECT_LT(mesh->GetPoint(0)->fWidth.GetValue(3), 0.0f);

    // 50 pixels left from 0.3 gives 0.1; far left stops at a corner.
    ToolScript* curvature = Tool("KW_Curvature");
    // Pressed on (1, 1), point 2 of the curve.
    Drag(curvature, {{1, 1}, {1 - 50 / kPixelsPerUnit, 1}});
    EXPECT_NEAR(mesh->GetCurve(0)->GetCurvature(2, 3), 0.1f, 1e-5);
    // From x 1 to x -1 is 480 pixels left, far past what reaches the 0.001 floor.
    Drag(curvature, {{1, 1}, {-1, 1}});
    EXPECT_NEAR(mesh->GetCurve(0)->GetCurvature(2, 3), 0.001f, 1e-6);
    // The Smooth button sets every selected point.
    mesh->GetPoint(3)->fSelected = true;
    Message(curvature, 2);
    EXPECT_NEAR(mesh->GetCurve(0)->GetCurvature(2, 3), 0.3f, 1e-6);
    EXPECT_NEAR(mesh->GetCurve(0)->GetCurvature(3, 3), 0.3f, 1e-6);
    // One step each for the width drag, both curvature drags and the button.
    EXPECT_EQ(UndoSteps(), 4);
}

TEST_F(DrawingToolsTest, SelectShapeReachesLowerShapesAndDeletes)
{
    T_Mesh* mesh = Square(4);
    ScriptInterface si(fDocument.get(), nullptr);
    // A filled shape from all four selected points, shape 0 at the bottom.
    ASSERT_EQ(si.CreateShape(true, 0, false), 0);
    mesh->GetPoint(0)->fSelected = false; // the outline of three edges on top
    ASSERT_EQ(si.CreateShape(false, 0, false), 1);
    ToolScript* tool = Tool("KW_SelectShape");
    const KW_Vector2 inside(0.5f, 0.5f);
    // The first click at a spot takes the topmost shape under it, shape 1.
    Click(tool, inside);
    EXPECT_TRUE(mesh->GetShape(1)->fSelected);
    EXPECT_FALSE(mesh->GetShape(0)->fSelected);
    Click(tool, inside); // the same spot again: the shape below
    EXPECT_TRUE(mesh->GetShape(0)->fSelected);
    EXPECT_FALSE(mesh->GetShape(1)->fSelected);
    // A click on empty space clears the shape selection.
    Click(tool, KW_Vector2(2, 2));
    EXPECT_FALSE(mesh->GetShape(0)->fSelected);

    // With nothing selected the click takes the top shape, 1, again.
    Click(tool, inside);
    // Calls the tool's SetFill from Lua; it acts on the selected shape, here shape 1.
    Lua("KW_SelectShape:SetFill(si, nil, false)");
    EXPECT_FALSE(mesh->GetShape(1)->fHasFill);
    // Delete removes the selected shape; shape 0 remains.
    Key(tool, -5);
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_EQ(mesh->GetNumPoints(), 4); // the curve stays
    // Two steps: the fill change and the delete.
    EXPECT_EQ(UndoSteps(), 2);
}

TEST_F(DrawingToolsTest, BindPointsTiesTheSelectedPointsToTheClickedBone)
{
    // The bone layer holds the skeleton; it is not made current, the vector layer inside it is.
    auto* bones = new BoneLayer();
    fDocument->AddLayer(bones);
    T_Skeleton* skeleton = bones->Skeleton();
    // Bone 0 lies along x from (0, 0) and bone 1 from (0, 0.5), each one unit long; both the
    // animated and the current values are set.
    for (int i = 0; i < 2; i++) {
        T_Bone* bone = skeleton->AddBone(0);
        bone->fAnimPos.SetValue(0, KW_Vector2(0, i * 0.5f));
        bone->fPos = KW_Vector2(0, i * 0.5f);
        bone->fAnimAngle.SetValue(0, 0); // both lie along x
        bone->fAngle = 0;
        bone->fLength = 1;
    }
    // Recomputes the bone matrices after the direct edits, before any tool reads the skeleton.
    skeleton->UpdateBoneMatrix(-1);
    // Inside the bone layer, so Bind Points has a skeleton to bind to.
    MeshLayer* layer = AddVector(bones);
    T_Mesh* mesh = layer->Mesh();
    mesh->AddLonePoint(KW_Vector2(0.2f, 0.4f), 0);
    mesh->AppendPoint(KW_Vector2(0.8f, 0.4f), 0);
    mesh->AppendPoint(KW_Vector2(0.8f, 0.9f), 0);
    mesh->SelectNone();

    ToolScript* tool = Tool("KW_BindPoints");
    // (0.5, 0.5) lies on bone 1's line y = 0.5, so it becomes the selected bone.
    Click(tool, KW_Vector2(0.5f, 0.5f)); // on the second bone
    EXPECT_EQ(skeleton->SelectedBoneID(), 1);
    fConsole.clear();
    Key(tool, ' ');
    EXPECT_NE(fConsole.find("Bind Points: no points are selected."), std::string::npos) << fConsole;
    EXPECT_FALSE(fDocument->CanUndo());

    // The box from (0.1, 0.3) to (0.9, 0.45) holds the two points at y 0.4; point 2 at y 0.9 stays
    // out.
    Drag(tool, {{0.1f, 0.3f}, {0.9f, 0.45f}}); // a box around the two lower points
    EXPECT_EQ(Selected(mesh), std::set<int>({0, 1}));
    Key(tool, ' ');
    EXPECT_EQ(mesh->GetPoint(0)->fParent, 1);
    EXPECT_EQ(mesh->GetPoint(1)->fParent, 1);
    // The unbound point keeps -2.
    EXPECT_EQ(mesh->GetPoint(2)->fParent, -2);

    // Clicking the bone again shows the points bound to it.
    mesh->SelectNone();
    // Selecting the bone again selects the points bound to it.
    Click(tool, KW_Vector2(0.5f, 0.5f));
    EXPECT_EQ(Selected(mesh), std::set<int>({0, 1}));
    // Only the binding recorded a step.
    EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(DrawingToolsTest, OptionStripsSetWhatTheToolsDo)
{
    T_Mesh* mesh = Square(4);
    ScriptInterface si(fDocument.get(), nullptr);
    ASSERT_EQ(si.CreateShape(true, 0, false), 0);
    // A layout strip for the tools to place their option widgets in.
    KW_LayoutView strip(0, 8, KW_Point(0, 0), 3);

    // Freehand: the width field and the pressure box.
    ToolScript* freehand = Tool("KW_Freehand");
    // DoLayout creates the tool's widgets, which makes fields such as widthField reachable from
    // Lua.
    freehand->DoLayout(&si, &strip);
    freehand->UpdateWidgets(&si);
    Lua("KW_Freehand.widthField:SetValue(10) KW_Freehand.pressureBox:SetValue(false)");
    // Messages 1 and 2 follow the widget changes; the stroke below shows both took effect.
    Message(freehand, 1);
    Message(freehand, 2);
    // With pressure off, the 0.5 pen pressure is ignored and the point gets the full 10 pixels.
    Drag(freehand, {{0, -0.5f}, {0.2f, -0.5f}}, {}, {0.5f, 0.5f});
    // The stroke goes into the square's mesh, the current layer, so its points come last.
    EXPECT_NEAR(mesh->GetPoint(mesh->GetNumPoints() - 1)->fWidth.GetValue(0), 10.0f / kHeight, 1e-6);

    // Select Shape: the boxes show the selected shape and switch its fill.
    ToolScript* shapes = Tool("KW_SelectShape");
    shapes->DoLayout(&si, &strip);
    Click(shapes, KW_Vector2(0.5f, 0.5f));
    // The box's value is copied to a Lua global so it can be read back through the C API.
    Lua("FILLED = KW_SelectShape.fillBox:Value()");
    lua_getglobal(fHost->State(), "FILLED");
    EXPECT_TRUE(lua_toboolean(fHost->State(), -1));
    // Pops FILLED to leave the Lua stack as it was.
    lua_pop(fHost->State(), 1);
    Lua("KW_SelectShape.fillBox:SetValue(false)");
    // Message 1 applies the box to the selected shape.
    Message(shapes, 1);
    EXPECT_FALSE(mesh->GetShape(0)->fHasFill);

    // Line Width: the Set button gives the selected points the field's width.
    ToolScript* width = Tool("KW_LineWidth");
    width->DoLayout(&si, &strip);
    // Only point 0 is selected, so the Set button must leave point 1's width alone.
    mesh->SelectNone();
    mesh->GetPoint(0)->fSelected = true;
    Lua("KW_LineWidth.widthField:SetValue(6)");
    Message(width, 1);
    EXPECT_NEAR(mesh->GetPoint(0)->fWidth.GetValue(0), 6.0f / kHeight, 1e-6);
    EXPECT_LT(mesh->GetPoint(1)->fWidth.GetValue(0), 0.0f);
    EXPECT_EQ(fConsole, "");
}

// After a stroke or a command the timeline hears what changed: the rows
// that got a key at the frame, that the selection changed (the rows of the
// selected points follow it), or, when points or shapes came or went, that
// every row is to be built again. A click that changes nothing says nothing.
TEST_F(DrawingToolsTest, StrokesTellTheTimelineWhatChanged)
{
    // told is the expected record of timeline calls, in order and comma-separated: "key" with a
    // number, "selection" or "rows".
    struct Case {
        const char* what;
        int selected; // points of the square selected before
        std::function<void()> act;
        const char* told;
    };
    const KW_Vector2 inside(0.5f, 0.5f);
    // A translate grab of an unselected point reports one selection before its key; curvature and
    // line width grabs report two.
    const Case cases[] = {
        {"translate the selection", 4,
         [&] {
             Drag(Tool("KW_TranslatePoints"), {inside, {0.7f, 0.5f}});
         },
         "key 10020"},
        {"translate a grabbed point", 0,
         [&] {
             Drag(Tool("KW_TranslatePoints"), {{1, 1}, {1.2f, 1}});
         },
         "selection, key 10020"},
        {"rotate the selection", 4,
         [&] {
             Drag(Tool("KW_RotatePoints"), {{1, 0.5f}, {0.5f, 1}});
         },
         "key 10020"},
        {"click without a move", 4, [&] { Click(Tool("KW_TranslatePoints"), inside); }, ""},
        {"box selection", 0,
         [&] {
             Drag(Tool("KW_SelectPoints"), {{-0.1f, -0.1f}, {0.5f, 0.5f}});
         },
         "selection"},
        {"click on a point", 0,
         [&] {
             Click(Tool("KW_SelectPoints"), {1, 0});
         },
         "selection"},
        {"curvature drag", 0,
         [&] {
             Drag(Tool("KW_Curvature"), {{1, 1}, {0.8f, 1}});
         },
         "selection, selection, key 10022"},
        {"line width drag", 0,
         [&] {
             Drag(Tool("KW_LineWidth"), {{1, 0}, {1.2f, 0}});
         },
         "selection, selection, key 10028"},
        {"Smooth button", 4, [&] { Message(Tool("KW_Curvature"), 2); }, "selection, key 10022"},
        {"rectangle", 0,
         [&] {
             Drag(Tool("KW_Rectangle"), {{2, 2}, {3, 3}});
         },
         "rows"},
        {"new curve", 0,
         [&] {
             Drag(Tool("KW_AddPoint"), {{2, 2}, {2.5f, 2}});
         },
         "rows"},
        {"freehand", 0,
         [&] {
             Drag(Tool("KW_Freehand"), {{2, 2}, {2.2f, 2.1f}, {2.4f, 2}});
         },
         "rows"},
        {"shape made", 4, [&] { Key(Tool("KW_CreateShape"), 32); }, "rows"},
        {"shape picked", 4,
         [&] {
             // The shape is made first and its own calls drained, so only the click's report
             // remains.
             ScriptInterface si(fDocument.get(), nullptr);
             // A failure here leaves only the lambda.
             ASSERT_EQ(0, si.CreateShape(true, 5, false));
             Told();
             Click(Tool("KW_SelectShape"), inside);
         },
         "selection"},
        {"points deleted", 2, [&] { Key(Tool("KW_SelectPoints"), -5); }, "rows"},
    };
    // Recording starts once; each case drains what its setup told before acting.
    RecordTimelineCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDocument();
        Square(c.selected);
        fDocument->SetCurrentFrame(5);
        Told();
        c.act();
        // Expected string first, so a mismatch shows the recorded calls as the actual value.
        EXPECT_EQ(c.told, Told());
    }
    // None of the cases printed anything.
    EXPECT_EQ(fConsole, "");
}

} // namespace
