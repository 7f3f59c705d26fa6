// The layer, bone, camera and view tools of the data folder, driven through
// the script host as the canvas drives them: a press, a motion and a release
// with the mouse record filled the canvas's way, on small documents that are
// checked afterwards. Without a canvas the tools pick bones themselves and
// take 480 / 2 pixels per document unit, as the view of a document 480
// pixels high shows it.
#include <gtest/gtest.h>

#include "app/panels/toolwnd.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/mouseevent.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptpackages.h"
#include "tests/scripting/script_session_fixture.h"
#include "ui/core/kw_message.h"
#include "ui/kw_luaconsole.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const float kPi = 3.14159265f;
const int kDocWidth = 640;
const int kDocHeight = 480;
// Pixels per document unit without a canvas: half the document height.
const float kPixelsPerUnit = kDocHeight / 2.0f;

class QuietServices : public KW_Services {
public:
    void ConsolePrintError(const char*) override {}
    int DefaultInterpKind() override { return 0; }
};

KW_Vector2 V(float x, float y)
{
    return KW_Vector2(x, y);
}

KW_Vector2 Through(const KW_Matrix& m, KW_Vector2 v)
{
    m.Transform(v);
    return v;
}

#define EXPECT_VEC_NEAR(a, b, tolerance)                                                                     \
    do {                                                                                                     \
        EXPECT_NEAR((a).x, (b).x, tolerance);                                                                \
        EXPECT_NEAR((a).y, (b).y, tolerance);                                                                \
    } while (0)

// The modifier keys held during a drag.
struct Keys {
    bool shift = false;
    bool alt = false;
};

class RigToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (CountImageWriters() == 0)
            InitImageCodecs();
        fOldServices = KW_SetServices(&fServices);
        fOldSink = KW_SetConsoleSink([this](const char* text, rgb_color) {
            fConsole += text;
            fConsole += "\n";
        });
        KW_InstallScriptPackages();
        fHost = std::make_unique<ScriptHost>(&fSettings);
        fHost->SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        fHost->LoadAllScripts();
        NewDoc();
    }

    // Records what the tools tell the timeline (see RecordTimelineCalls).
    void RecordTimelineCalls() { script_test::RecordTimelineCalls(*fHost); }
    // The calls recorded since the last time, in order.
    std::string Told() { return script_test::TimelineCallsTold(*fHost); }
    void RunLua(const std::string& chunk)
    {
        lua_State* L = fHost->State();
        ASSERT_EQ(0, luaL_loadbuffer(L, chunk.data(), chunk.size(), "test") || lua_pcall(L, 0, 0, 0))
            << lua_tostring(L, -1);
    }
    void TearDown() override
    {
        fHost.reset();
        KW_SetConsoleSink(fOldSink);
        KW_SetServices(fOldServices);
    }

    ToolScript* Tool(const char* table)
    {
        for (int i = 0; i < fHost->CountToolScripts(); i++) {
            ToolScript* tool = fHost->ToolScriptAt(i);
            if (tool->fTableName == table)
                return tool;
        }
        ADD_FAILURE() << "no tool " << table;
        return nullptr;
    }

    // The pixel of a point of the view's plane, and the point the canvas
    // hands the tool for it: in the current layer's coordinates at the
    // document's frame, through the layer's transform as it is now.
    static KW_Point Pixel(KW_Vector2 world)
    {
        return KW_Point(static_cast<int>(std::lround(world.x * kPixelsPerUnit)),
                        static_cast<int>(std::lround(-world.y * kPixelsPerUnit)));
    }
    KW_Vector2 LayerVec(KW_Vector2 world)
    {
        KW_Matrix m;
        if (fDoc->CurrentLayer() != nullptr)
            fDoc->CurrentLayer()->GetFullTransform(fDoc->CurrentFrame(), m, fDoc.get());
        m.Invert();
        return Through(m, world);
    }

    // A press at from, one motion half-way, the release at to, all in the
    // view's plane; a fresh script interface for each callback.
    void Drag(const char* table, KW_Vector2 from, KW_Vector2 to, Keys keys = Keys())
    {
        ToolScript* tool = Tool(table);
        ASSERT_NE(tool, nullptr);
        MouseEvent event;
        event.shiftKey = keys.shift;
        event.altKey = keys.alt;
        event.pt = event.startPt = Pixel(from);
        event.vec = event.startVec = LayerVec(from);
        {
            ScriptInterface si(fDoc.get(), nullptr);
            tool->OnMouseDown(&si, &event);
        }
        const KW_Vector2 middle((from.x + to.x) / 2, (from.y + to.y) / 2);
        for (KW_Vector2 at : {middle, to}) {
            event.pt = Pixel(at);
            event.vec = LayerVec(at);
            ScriptInterface si(fDoc.get(), nullptr);
            if (at.x == to.x && at.y == to.y)
                tool->OnMouseUp(&si, &event);
            else
                tool->OnMouseMoved(&si, &event);
        }
    }
    void Click(const char* table, KW_Vector2 at, Keys keys = Keys()) { Drag(table, at, at, keys); }

    // The document as its file holds it.
    std::string Saved()
    {
        KW_MemStream stream;
        stream.OpenWrite(KW_MemStream::kDefaultCapacity);
        EXPECT_EQ(fDoc->WriteDocument(&stream, "test"), 0);
        return std::string(stream.Data(), stream.Size());
    }

    void NewDoc()
    {
        fDoc = std::make_unique<TavuDoc>();
        fDoc->SetShape(kDocWidth, kDocHeight);
        // The flat camera: the view's plane is the document's.
        fDoc->SetAllow3D(false);
    }
    // The document written and read back into a new one (clean, with an
    // empty undo history); the current layer is the same top-level layer
    // (or its first child) and the frame the same.
    void Reload(bool child = false)
    {
        const int frame = fDoc->CurrentFrame();
        const int layer = fDoc->CurrentLayer() != nullptr ? fDoc->LayerID(fDoc->CurrentLayer()) : -1;
        const std::string text = Saved();
        KW_MemStream in;
        ASSERT_EQ(in.OpenRead(text.data(), static_cast<int32_t>(text.size())), 0);
        fDoc = std::make_unique<TavuDoc>();
        fDoc->ReadDocument(&in);
        ASSERT_FALSE(fDoc->HasReadError()) << in.Error().Text();
        TavuLayer* current = layer >= 0 ? fDoc->Layer(layer) : nullptr;
        if (current != nullptr && child)
            current = static_cast<GroupLayer*>(current)->Layer(0);
        fDoc->SetCurrentLayer(current);
        fDoc->SetCurrentFrame(frame);
    }

    MeshLayer* AddVector(TavuLayer* into = nullptr)
    {
        auto* layer = new MeshLayer();
        layer->SetName("Drawing");
        if (into != nullptr)
            static_cast<GroupLayer*>(into)->AddLayer(layer);
        else
            fDoc->AddLayer(layer);
        layer->SetDocument(fDoc.get());
        return layer;
    }
    BoneLayer* AddBones()
    {
        auto* bones = new BoneLayer();
        bones->SetName("Bones");
        fDoc->AddLayer(bones);
        bones->SetDocument(fDoc.get());
        return bones;
    }
    // A bone layer with an arm along x from the origin (bone 0) and a
    // forearm up from its tip (bone 1), made with the Add Bone tool.
    BoneLayer* AddArm()
    {
        BoneLayer* bones = AddBones();
        fDoc->SetCurrentLayer(bones);
        fDoc->SetCurrentFrame(0);
        Drag("KW_AddBone", V(0, 0), V(0.5f, 0));
        Drag("KW_AddBone", V(0.5f, 0), V(0.5f, 0.5f));
        return bones;
    }
    void GoTo(int frame) { fDoc->SetCurrentFrame(frame); }
    static KW_Vector2 Base(const KW_Matrix& m) { return Through(m, V(0, 0)); }
    static KW_Vector2 Tip(T_Bone* b, const KW_Matrix& m) { return Through(m, V(b->fLength, 0)); }

    std::string fConsole;
    std::unique_ptr<TavuDoc> fDoc = std::make_unique<TavuDoc>();
    KW_Message fSettings; // the host's user settings: outlives it
    std::unique_ptr<ScriptHost> fHost;

private:
    QuietServices fServices;
    KW_Services* fOldServices = nullptr;
    KW_ConsoleSink fOldSink;
};

TEST_F(RigToolsTest, EveryToolOfTheListLoadsWithItsShortcutIconAndCursor)
{
    const char* const tables[] = {
        "KW_TranslateLayer", "KW_ScaleLayer",    "KW_RotateLayer",  "KW_AddBone",
        "KW_SelectBone",     "KW_TranslateBone", "KW_RotateBone",   "KW_ManipulateBones",
        "KW_OffsetBone",     "KW_BindLayer",     "KW_BoneStrength", "KW_TrackCamera",
        "KW_ZoomCamera",     "KW_RollCamera",    "KW_PanView",      "KW_ZoomView"};
    std::vector<int> shortcuts;
    for (const char* table : tables) {
        ToolScript* tool = Tool(table);
        ASSERT_NE(tool, nullptr);
        EXPECT_NE(tool->fUILabel, "<No Label>") << table;
        EXPECT_FALSE(tool->fDescription.IsEmpty()) << table;
        EXPECT_NE(tool->fGroup, "Other") << table << " is missing from the tool list";
        EXPECT_NE(tool->fShortcut, 0) << table;
        // The icon fills one palette cell (drawn from its top-left); the cursor's pointer tip is its hot spot.
        EXPECT_EQ(tool->fIcon.Width(), int{ToolLayer::kCellWidth}) << table;
        EXPECT_EQ(tool->fIcon.Height(), int{ToolLayer::kCellHeight}) << table;
        EXPECT_TRUE(tool->fCursorImage.IsValid()) << table;
    }
    // A shortcut reaches only the first tool that has it: every tool of the
    // palette has its own.
    for (int i = 0; i < fHost->CountToolScripts(); i++) {
        const ToolScript* tool = fHost->ToolScriptAt(i);
        for (int other : shortcuts)
            EXPECT_TRUE(tool->fShortcut == 0 || tool->fShortcut != other)
                << tool->fTableName.Text() << " shares its shortcut " << static_cast<char>(other);
        shortcuts.push_back(tool->fShortcut);
    }
    EXPECT_EQ(fConsole, "");
}

// The images shipped beside the scripts: brushes whose file names carry
// their settings, and swatch pictures the style palette can load.
TEST_F(RigToolsTest, ShippedBrushesAndSwatchesLoad)
{
    struct Case {
        const char* name;
        bool align;
        float jitterDegrees;
        float spacing;
    };
    const Case cases[] = {
        {"soft-round_0_0_15.png", false, 0, 0.15f},  {"hard-round_0_0_10.png", false, 0, 0.1f},
        {"chalk_1_20_30.png", true, 20, 0.3f},       {"pencil_1_5_10.png", true, 5, 0.1f},
        {"splatter_0_360_60.png", false, 360, 0.6f}, {"flat_1_0_8.png", true, 0, 0.08f},
        {"dry-brush_1_3_12.png", true, 3, 0.12f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrushImage brush;
        ASSERT_TRUE(brush.Load((std::string(TAVU_SOURCE_DIR "/data/brushes/") + c.name).c_str()));
        EXPECT_EQ(brush.fAlign, c.align);
        EXPECT_NEAR(brush.fJitter, c.jitterDegrees * kPi / 180, 1e-5);
        EXPECT_NEAR(brush.fSpacing, c.spacing, 1e-6);
        // Light parts of the picture are no paint: the corners are clear.
        const KW_BitmapInfo* info = brush.fRenderImage.BitmapInfo();
        const uint8_t* corner = info->bits;
        EXPECT_EQ(corner[3], 0);
    }
    for (const char* name :
         {"Basic.png", "Spectrum.png", "Greys.png", "Pastels.png", "Earth.png", "Skin_and_Hair.png"}) {
        KW_BaseImage swatch;
        EXPECT_EQ(LoadImage((std::string(TAVU_SOURCE_DIR "/data/swatches/") + name).c_str(), &swatch, 0), 0)
            << name;
    }
}

// Each tool, given a state it cannot work in, says why and leaves the
// document as it was: no change, no undo step, not dirty.
TEST_F(RigToolsTest, ToolsRefuseStatesTheyCannotWorkIn)
{
    enum Setup {
        kNoLayer,
        kVectorLayer,
        kEmptyBones,
        kArmAtFrame0,
        kArmAtFrame3,
        kTopLevelVector
    };
    struct Case {
        const char* tool;
        Setup setup;
        const char* reason;
    };
    const Case cases[] = {
        {"KW_TranslateLayer", kNoLayer, "no layer is selected"},
        {"KW_ScaleLayer", kNoLayer, "no layer is selected"},
        {"KW_RotateLayer", kNoLayer, "no layer is selected"},
        {"KW_AddBone", kVectorLayer, "the current layer is not a bone layer"},
        {"KW_AddBone", kArmAtFrame3, "bones are added at frame 0"},
        {"KW_SelectBone", kNoLayer, "no layer is selected"},
        {"KW_TranslateBone", kEmptyBones, "the bone layer has no bones"},
        {"KW_TranslateBone", kArmAtFrame0, "no bone is under the mouse and no bone is selected"},
        {"KW_RotateBone", kVectorLayer, "the current layer is not a bone layer"},
        {"KW_ManipulateBones", kArmAtFrame0, "frame 0 is the rest pose"},
        {"KW_OffsetBone", kEmptyBones, "the bone layer has no bones"},
        {"KW_BoneStrength", kVectorLayer, "the current layer is not a bone layer"},
        {"KW_BindLayer", kTopLevelVector, "the current layer is not inside a bone layer"},
        {"KW_BindLayer", kArmAtFrame0, "the current layer is not inside a bone layer"},
        {"KW_PanView", kVectorLayer, "there is no editing canvas"},
        {"KW_ZoomView", kVectorLayer, "there is no editing canvas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        NewDoc();
        switch (c.setup) {
        case kNoLayer:
            break;
        case kVectorLayer:
        case kTopLevelVector:
            fDoc->SetCurrentLayer(AddVector());
            break;
        case kEmptyBones:
            fDoc->SetCurrentLayer(AddBones());
            break;
        case kArmAtFrame0:
        case kArmAtFrame3:
            AddArm();
            static_cast<BoneLayer*>(fDoc->CurrentLayer())->Skeleton()->SelectNone();
            GoTo(c.setup == kArmAtFrame3 ? 3 : 0);
            break;
        }
        Reload();
        const std::string before = Saved();
        fConsole.clear();
        Drag(c.tool, V(0.9f, -0.9f), V(0.7f, -0.6f));
        EXPECT_NE(fConsole.find(c.reason), std::string::npos) << fConsole;
        EXPECT_TRUE(Saved() == before) << "the document changed";
        EXPECT_FALSE(fDoc->CanUndo());
        EXPECT_FALSE(fDoc->IsDirty());
    }
}

// The layer tools keep the point of the layer that was grabbed under the
// mouse, key the current frame only and make one undo step.
TEST_F(RigToolsTest, LayerToolsKeepTheGrabbedPointUnderTheMouse)
{
    struct Case {
        const char* tool;
        KW_Vector2 from, to; // in the view's plane; the layer's origin lies at (0.25, 0)
    };
    const Case cases[] = {
        {"KW_TranslateLayer", V(0.5f, 0.25f), V(-0.25f, 0.5f)},
        {"KW_ScaleLayer", V(0.5f, 0), V(1.0f, 0)},
        {"KW_ScaleLayer", V(0.25f, 0.5f), V(0.25f, 0.125f)},
        {"KW_RotateLayer", V(0.75f, 0), V(0.25f, 0.5f)},
        {"KW_RotateLayer", V(0.75f, 0), V(0.25f, -0.5f)},
    };
    const int frame = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " to " + std::to_string(c.to.x) + ", " + std::to_string(c.to.y));
        NewDoc();
        MeshLayer* drawing = AddVector();
        drawing->SetOrigin(V(0.25f, 0));
        fDoc->SetCurrentLayer(drawing);
        GoTo(frame);
        Reload();
        TavuLayer* layer = fDoc->CurrentLayer();
        const std::string before = Saved();
        const KW_Vector2 grabbed = LayerVec(c.from);

        Drag(c.tool, c.from, c.to);
        EXPECT_EQ(fConsole, "");
        KW_Matrix m;
        layer->GetFullTransform(frame, m, fDoc.get());
        EXPECT_VEC_NEAR(Through(m, grabbed), c.to, 1e-4);
        KW_Matrix rest;
        layer->GetFullTransform(0, rest, fDoc.get());
        EXPECT_VEC_NEAR(Through(rest, grabbed), c.from, 1e-4); // frame 0 keeps its key
        EXPECT_TRUE(fDoc->IsDirty());

        fDoc->Undo();
        EXPECT_FALSE(fDoc->CanUndo()) << "one undo step per drag";
        EXPECT_TRUE(Saved() == before) << "the document changed";
    }
}

// What lies between a layer and the view turns and scales a drag: the
// camera of a top-level layer, the bone a layer is bound to.
TEST_F(RigToolsTest, TranslateLayerFollowsTheMouseThroughCameraAndBone)
{
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound to a turned bone" : "zoomed and rolled camera");
        NewDoc();
        MeshLayer* layer = nullptr;
        if (bound) {
            BoneLayer* bones = AddArm();
            layer = AddVector(bones);
            layer->SetLayerParentBone(1);
            GoTo(5);
            bones->Skeleton()->GetBone(1)->fAnimAngle.SetValue(5, 1.2f * kPi);
            bones->Skeleton()->GetBone(1)->fAnimScale.SetValue(5, 1.5f);
        } else {
            layer = AddVector();
            fDoc->fCameraZoom.SetValue(0, 2.0f);
            fDoc->fCameraRoll.SetValue(0, 0.5f);
        }
        fDoc->SetCurrentLayer(layer);
        GoTo(5);
        const KW_Vector2 grabbed = LayerVec(V(0.25f, 0.25f));
        Drag("KW_TranslateLayer", V(0.25f, 0.25f), V(-0.5f, 0.125f));
        EXPECT_EQ(fConsole, "");
        KW_Matrix m;
        layer->GetFullTransform(5, m, fDoc.get());
        EXPECT_VEC_NEAR(Through(m, grabbed), V(-0.5f, 0.125f), 1e-4);
    }
}

TEST_F(RigToolsTest, AddBoneGrowsAChainInTheRestPose)
{
    BoneLayer* bones = AddArm();
    T_Skeleton* s = bones->Skeleton();
    ASSERT_EQ(s->GetNumBones(), 2);
    T_Bone* arm = s->GetBone(0);
    T_Bone* forearm = s->GetBone(1);
    EXPECT_EQ(arm->fParent, -1);
    EXPECT_EQ(forearm->fParent, 0);
    EXPECT_VEC_NEAR(Base(arm->fRestMatrix), V(0, 0), 1e-5);
    EXPECT_VEC_NEAR(Tip(arm, arm->fRestMatrix), V(0.5f, 0), 1e-5);
    EXPECT_VEC_NEAR(Base(forearm->fRestMatrix), V(0.5f, 0), 1e-5);
    EXPECT_VEC_NEAR(Tip(forearm, forearm->fRestMatrix), V(0.5f, 0.5f), 1e-5);
    EXPECT_TRUE(forearm->fSelected);
    EXPECT_FALSE(arm->fSelected);
    EXPECT_TRUE(fDoc->IsDirty());

    // Shift starts a new root bone; a click without a drag keeps the
    // default length.
    Click("KW_AddBone", V(-0.5f, 0), {true, false});
    ASSERT_EQ(s->GetNumBones(), 3);
    EXPECT_EQ(s->GetBone(2)->fParent, -1);
    EXPECT_FLOAT_EQ(s->GetBone(2)->fLength, 0.25f);

    fDoc->Undo();
    fDoc->Undo();
    EXPECT_EQ(static_cast<BoneLayer*>(fDoc->Layer(0))->Skeleton()->GetNumBones(), 1);
}

TEST_F(RigToolsTest, SelectBonePicksTogglesAndClears)
{
    AddArm();
    Reload();
    T_Skeleton* s = static_cast<BoneLayer*>(fDoc->CurrentLayer())->Skeleton();
    Click("KW_SelectBone", V(0.25f, 0.01f));
    EXPECT_TRUE(s->GetBone(0)->fSelected);
    EXPECT_FALSE(s->GetBone(1)->fSelected);
    Click("KW_SelectBone", V(0.49f, 0.3f), {true, false});
    EXPECT_TRUE(s->GetBone(0)->fSelected);
    EXPECT_TRUE(s->GetBone(1)->fSelected);
    Click("KW_SelectBone", V(0.25f, 0), {true, false});
    EXPECT_FALSE(s->GetBone(0)->fSelected);
    Click("KW_SelectBone", V(-0.5f, -0.5f));
    EXPECT_EQ(s->SelectedBoneID(), -1);
    EXPECT_FALSE(fDoc->CanUndo()) << "selecting is no edit";
    EXPECT_FALSE(fDoc->IsDirty());
}

// The bone scene: two bones, the drawing bound to the second, the
// second bone turned at frame 10; the drawing turns with it at frame 10 and
// rests at frame 0, also after the document is saved and read back.
TEST_F(RigToolsTest, BoundLayerFollowsTheBoneTurnedAtFrame10)
{
    BoneLayer* bones = AddArm();
    MeshLayer* drawing = AddVector(bones);
    drawing->Mesh()->AddLonePoint(V(0.5f, 0.25f), 0);
    fDoc->SetCurrentLayer(drawing);
    Click("KW_BindLayer", V(0.5f, 0.3f));
    EXPECT_EQ(drawing->LayerParentBone(), 1);
    EXPECT_EQ(fConsole, "");

    fDoc->SetCurrentLayer(bones);
    GoTo(10);
    // Around the forearm's base at (0.5, 0): from straight up to 45 degrees left.
    Drag("KW_RotateBone", V(0.5f, 0.5f), V(0.0f, 0.5f));
    T_Bone* forearm = bones->Skeleton()->GetBone(1);
    EXPECT_TRUE(forearm->fAnimAngle.HasKey(10));
    EXPECT_NEAR(forearm->fAnimAngle.GetValue(10), 0.75f * kPi, 1e-4);
    EXPECT_NEAR(forearm->fAnimAngle.GetValue(0), 0.5f * kPi, 1e-4);

    const KW_Vector2 expected(0.5f - 0.25f * std::sqrt(0.5f), 0.25f * std::sqrt(0.5f));
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "edited" : "read back");
        TavuLayer* layer = fDoc->Layer(0);
        TavuLayer* child = static_cast<GroupLayer*>(layer)->Layer(0);
        KW_Matrix m;
        GoTo(10);
        child->GetFullTransform(10, m, fDoc.get());
        EXPECT_VEC_NEAR(Through(m, V(0.5f, 0.25f)), expected, 1e-4);
        GoTo(0);
        child->GetFullTransform(0, m, fDoc.get());
        EXPECT_VEC_NEAR(Through(m, V(0.5f, 0.25f)), V(0.5f, 0.25f), 1e-4);

        Reload();
    }

    // Alt-click releases the drawing: a vector layer's points follow
    // their own binding again.
    fDoc->SetCurrentLayer(static_cast<GroupLayer*>(fDoc->Layer(0))->Layer(0));
    Click("KW_BindLayer", V(2, 2), {false, true});
    EXPECT_EQ(fDoc->CurrentLayer()->LayerParentBone(), -1);
}

TEST_F(RigToolsTest, TranslateBoneMovesTheRestPoseAtFrame0AndKeysLaterFrames)
{
    BoneLayer* bones = AddArm();
    T_Skeleton* s = bones->Skeleton();
    Drag("KW_TranslateBone", V(0.5f, 0.25f), V(0.75f, 0.25f)); // the forearm, grabbed in its middle
    EXPECT_VEC_NEAR(Base(s->GetBone(1)->fRestMatrix), V(0.75f, 0), 1e-5);
    EXPECT_EQ(s->GetBone(1)->fAnimPos.CountKeys(), 1);

    GoTo(6);
    Drag("KW_TranslateBone", V(0.25f, 0), V(0.25f, -0.5f)); // the arm, with the forearm
    EXPECT_VEC_NEAR(Base(s->GetBone(0)->fMovedMatrix), V(0, -0.5f), 1e-5);
    EXPECT_VEC_NEAR(Base(s->GetBone(1)->fMovedMatrix), V(0.75f, -0.5f), 1e-5);
    EXPECT_VEC_NEAR(Base(s->GetBone(0)->fRestMatrix), V(0, 0), 1e-5);
    EXPECT_TRUE(s->GetBone(0)->fAnimPos.HasKey(6));
}

TEST_F(RigToolsTest, ManipulateBonesPosesTheChainAtTheFrame)
{
    BoneLayer* bones = AddArm();
    T_Skeleton* s = bones->Skeleton();
    GoTo(5);
    // The forearm's tip pulled down and left: the solver turns both bones.
    const KW_Vector2 target(0.25f, -0.5f);
    Drag("KW_ManipulateBones", V(0.5f, 0.45f), target);
    T_Bone* forearm = s->GetBone(1);
    EXPECT_LT((Tip(forearm, forearm->fMovedMatrix) - target).Mag(), 0.05f);
    EXPECT_TRUE(s->GetBone(0)->fAnimAngle.HasKey(5));
    EXPECT_TRUE(forearm->fAnimAngle.HasKey(5));
    EXPECT_NEAR(forearm->fAnimAngle.GetValue(0), 0.5f * kPi, 1e-5);

    // A root bone is moved, not turned.
    GoTo(8);
    Drag("KW_ManipulateBones", V(0.1f, 0), V(0.1f, 0.25f));
    EXPECT_VEC_NEAR(Base(s->GetBone(0)->fMovedMatrix), V(0, 0.25f), 1e-5);
}

TEST_F(RigToolsTest, OffsetBoneMovesTheBoneAtEveryFrameWithoutKeys)
{
    BoneLayer* bones = AddArm();
    T_Skeleton* s = bones->Skeleton();
    GoTo(10);
    Drag("KW_RotateBone", V(0.5f, 0.5f), V(0.0f, 0.5f));
    const int keys = s->GetBone(1)->fAnimPos.CountKeys() + s->GetBone(1)->fAnimAngle.CountKeys();
    GoTo(3);
    Drag("KW_OffsetBone", V(0.5f, 0.25f), V(0.5f, 0.5f));
    EXPECT_VEC_NEAR(s->GetBone(1)->fOffset, V(0, 0.25f), 1e-5);
    EXPECT_EQ(s->GetBone(1)->fAnimPos.CountKeys() + s->GetBone(1)->fAnimAngle.CountKeys(), keys);
    GoTo(10);
    EXPECT_VEC_NEAR(Base(s->GetBone(1)->fMovedMatrix), V(0.5f, 0.25f), 1e-5);
}

TEST_F(RigToolsTest, BoneStrengthDoublesPerHundredPixels)
{
    BoneLayer* bones = AddArm();
    const float perPixel = 1.0f / kPixelsPerUnit;
    Drag("KW_BoneStrength", V(0.25f, 0), V(0.25f + 100 * perPixel, 0));
    EXPECT_NEAR(bones->Skeleton()->GetBone(0)->fStrength, 2.0f, 1e-4);
    Drag("KW_BoneStrength", V(0.25f, 0), V(0.25f - 200 * perPixel, 0));
    EXPECT_NEAR(bones->Skeleton()->GetBone(0)->fStrength, 0.5f, 1e-4);
}

TEST_F(RigToolsTest, CameraToolsKeyTheCameraAtTheFrameInOneUndoStep)
{
    struct Case {
        const char* tool;
        KW_Vector2 from, to;
        bool shift;
        KW_Vector3 track;
        float zoom, roll;
    };
    const float z = fDoc->fCameraTrack.GetValue(0).z;
    const Case cases[] = {
        {"KW_TrackCamera", V(0, 0), V(0.25f, -0.5f), false, KW_Vector3(0.25f, -0.5f, z), 1, 0},
        {"KW_TrackCamera", V(0, 0), V(0.5f, 0.25f), true, KW_Vector3(0, 0, z - 0.25f), 1, 0},
        {"KW_ZoomCamera", V(0, 0), V(0, 100 / kPixelsPerUnit), false, KW_Vector3(0, 0, z), 2, 0},
        {"KW_RollCamera", V(0, 0), V(90 / kPixelsPerUnit, 0), false, KW_Vector3(0, 0, z), 1, kPi / 4},
        {"KW_RollCamera", V(0, 0), V(40 / kPixelsPerUnit, 0), true, KW_Vector3(0, 0, z), 1, kPi / 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        NewDoc();
        fDoc->SetCurrentLayer(AddVector());
        GoTo(12);
        Reload();
        const std::string before = Saved();
        Drag(c.tool, c.from, c.to, {c.shift, false});
        const KW_Vector3 track = fDoc->fCameraTrack.GetValue(12);
        EXPECT_NEAR(track.x, c.track.x, 1e-4);
        EXPECT_NEAR(track.y, c.track.y, 1e-4);
        EXPECT_NEAR(track.z, c.track.z, 1e-4);
        EXPECT_NEAR(fDoc->fCameraZoom.GetValue(12), c.zoom, 1e-4);
        EXPECT_NEAR(fDoc->fCameraRoll.GetValue(12), c.roll, 1e-4);
        EXPECT_NEAR(fDoc->fCameraZoom.GetValue(0), 1, 1e-6);
        EXPECT_TRUE(fDoc->IsDirty());
        fDoc->Undo();
        EXPECT_FALSE(fDoc->CanUndo());
        EXPECT_TRUE(Saved() == before) << "the document changed";
    }
}

// After a drag that changed something, the timeline hears which rows got a
// key at the frame; bone tools first say that the bone selection changed;
// a new bone rebuilds the rows. Drags that key nothing say nothing more.
TEST_F(RigToolsTest, DragsTellTheTimelineWhatTheyKeyed)
{
    struct Case {
        const char* tool;
        bool onBones; // the arm's bone layer, else a vector layer
        int frame;
        KW_Vector2 from, to;
        const char* told;
    };
    const float px = 1.0f / kPixelsPerUnit;
    const Case cases[] = {
        {"KW_TranslateLayer", false, 12, V(0.25f, 0.25f), V(-0.5f, 0.125f), "key 10000"},
        {"KW_ScaleLayer", false, 12, V(0.5f, 0.5f), V(1, 1), "key 10001"},
        {"KW_RotateLayer", false, 12, V(0.5f, 0), V(0, 0.5f), "key 10002"},
        {"KW_TrackCamera", false, 12, V(0, 0), V(0.25f, -0.5f), "key 10060"},
        {"KW_ZoomCamera", false, 12, V(0, 0), V(0, 100 * px), "key 10061"},
        {"KW_RollCamera", false, 12, V(0, 0), V(90 * px, 0), "key 10062"},
        {"KW_TranslateLayer", false, 12, V(0.25f, 0.25f), V(0.25f, 0.25f), ""},
        {"KW_PanView", false, 12, V(0, 0), V(0.5f, 0), ""},
        {"KW_AddBone", true, 0, V(0, -0.5f), V(0.5f, -0.5f), "rows"},
        {"KW_SelectBone", true, 0, V(0.25f, 0.01f), V(0.25f, 0.01f), "selection"},
        {"KW_RotateBone", true, 10, V(0.5f, 0.5f), V(0, 0.5f), "selection, key 10030"},
        {"KW_TranslateBone", true, 10, V(0.5f, 0.25f), V(0.75f, 0.25f), "selection, key 10032"},
        {"KW_ManipulateBones", true, 10, V(0.5f, 0.45f), V(0.2f, 0.6f), "selection, key 10030"},
        {"KW_ManipulateBones", true, 10, V(0.1f, 0), V(0.1f, 0.25f), "selection, key 10032"},
        {"KW_OffsetBone", true, 10, V(0.5f, 0.25f), V(0.5f, 0.5f), "selection"},
        {"KW_BoneStrength", true, 0, V(0.25f, 0), V(0.5f, 0), "selection"},
    };
    RecordTimelineCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " at frame " + std::to_string(c.frame));
        NewDoc();
        if (c.onBones)
            AddArm();
        else
            fDoc->SetCurrentLayer(AddVector());
        GoTo(c.frame);
        Told();
        Drag(c.tool, c.from, c.to);
        EXPECT_EQ(c.told, Told());
    }

    // A press that the tool refuses after a drag that keyed: nothing, not
    // the last drag's news again.
    NewDoc();
    MeshLayer* drawing = AddVector();
    AddArm();
    GoTo(10);
    Told();
    Drag("KW_RotateBone", V(0.5f, 0.5f), V(0, 0.5f));
    EXPECT_EQ("selection, key 10030", Told());
    fDoc->SetCurrentLayer(drawing);
    Drag("KW_RotateBone", V(0.5f, 0.5f), V(0, 0.5f));
    EXPECT_EQ("", Told());
}

} // namespace
