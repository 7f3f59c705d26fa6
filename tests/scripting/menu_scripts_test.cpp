// The menu scripts of the data folder, loaded by the application's script
// session as the program loads them and run as the Scripts menu runs them
// (a fresh script interface, no canvas) on small documents that are checked
// afterwards: what the Scripts menu lists, reversing and offsetting a
// layer's keys, distributing layers, centring a layer in the frame and
// baking a layer script's motion into keys. A command that cannot work says
// why and leaves the document as it was.
#include <gtest/gtest.h>

#include "app/mainlayer.h"
#include "app/scriptstartup.h"
#include "foundation/kw_services.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/t_point.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scripthost.h"
#include "scripting/scriptinterface.h"
#include "tests/scripting/script_session_fixture.h"
#include "tests/test_support/hostile_time.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_message.h"
#include "ui/kw_luaconsole.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class MenuServices : public QuietScriptServices {
public:
    int DefaultInterpKind() override { return INTERP_LINEAR; }
};

KW_Vector3 V3(float x, float y, float z = 0.0f)
{
    return KW_Vector3(x, y, z);
}

class MenuScriptsTest : public ScriptSessionFixture<MenuServices> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScriptSessionFixture::SetUp());
        fSession->Host().SetScriptRoot(KW_Path(TAVU_SOURCE_DIR "/data/scripts"));
        fSession->LoadAllScripts();
        script_test::RecordTimelineCalls(fSession->Host());
        fDoc = std::make_unique<TavuDoc>();
        fDoc->SetShape(640, 480);
        fDoc->SetAllow3D(false);
    }
    void TearDown() override
    {
        fDoc.reset();
        ScriptSessionFixture::TearDown();
    }

    MenuScript* Script(const char* table)
    {
        ScriptHost& host = fSession->Host();
        for (int i = 0; i < host.CountMenuScripts(); i++) {
            if (host.MenuScriptAt(i)->fTableName == table)
                return host.MenuScriptAt(i);
        }
        ADD_FAILURE() << "no menu script " << table;
        return nullptr;
    }
    // Runs the script as the Scripts menu does.
    void Run(const char* table)
    {
        MenuScript* script = Script(table);
        ASSERT_NE(script, nullptr);
        ScriptInterface si(fDoc.get(), nullptr);
        script->Run(&si);
    }
    // What the scripts told the timeline since the last time, in order.
    std::string Told() { return script_test::TimelineCallsTold(fSession->Host()); }
    // Runs Lua text in the host's interpreter.
    void Lua(const std::string& text)
    {
        lua_State* L = fSession->Host().State();
        ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
    }

    MeshLayer* AddVector(const char* name, GroupLayer* into = nullptr)
    {
        auto* layer = new MeshLayer();
        layer->SetName(name);
        if (into != nullptr)
            into->AddLayer(layer);
        else
            fDoc->AddLayer(layer);
        layer->SetDocument(fDoc.get());
        return layer;
    }
    static std::vector<int> Keys(const AnimChannel& c)
    {
        std::vector<int> frames;
        for (int i = 0; i < c.CountKeys(); i++)
            frames.push_back(c.GetKeyWhen(i));
        return frames;
    }
    // The command refused: it said why, and changed nothing (no undo step,
    // the document not dirty).
    void ExpectRefused(const char* table, const std::string& reason)
    {
        fConsole.clear();
        Told();
        const bool couldUndo = fDoc->CanUndo();
        Run(table);
        EXPECT_NE(fConsole.find(reason), std::string::npos) << fConsole;
        EXPECT_EQ(Told(), "");
        EXPECT_EQ(fDoc->CanUndo(), couldUndo);
        EXPECT_FALSE(fDoc->IsDirty());
    }

    std::unique_ptr<TavuDoc> fDoc;
};

TEST_F(MenuScriptsTest, TheScriptsMenuListsEveryShippedScriptInItsSubmenu)
{
    const std::set<std::pair<std::string, std::string>> expected = {
        {"Reverse Keys", "Keys"},        {"Offset Keys...", "Keys"},          {"Bake Layer Script", "Keys"},
        {"Distribute Layers", "Layers"}, {"Center Layer in Frame", "Layers"},
    };
    MenuScriptList& menu = GetMenuScriptList();
    std::set<std::pair<std::string, std::string>> listed;
    for (int i = 0; i < menu.CountScripts(); i++)
        listed.emplace(menu.Script(i)->label.Text(), menu.Script(i)->submenu.Text());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(fConsole, "") << "loading printed";

    // Each says what it does, and asks for a layer.
    TavuDoc empty;
    for (int i = 0; i < menu.CountScripts(); i++) {
        const MenuScript* script = fSession->Host().MenuScriptAt(i);
        EXPECT_FALSE(script->fDescription.IsEmpty()) << script->fUILabel.Text();
        EXPECT_STREQ(script->fCreator.Text(), "Tavu");
        EXPECT_FALSE(menu.IsEnabled(i, &empty, nullptr)) << script->fUILabel.Text();
    }
    AddVector("Drawing");
    fDoc->SetCurrentLayer(fDoc->Layer(0));
    for (int i = 0; i < menu.CountScripts(); i++)
        EXPECT_TRUE(menu.IsEnabled(i, fDoc.get(), nullptr)) << i;
}

TEST_F(MenuScriptsTest, ReverseKeysMirrorsTheKeysAfterFrameZeroAsOneUndoStep)
{
    MeshLayer* layer = AddVector("Drawing");
    layer->Mesh()->AddLonePoint(KW_Vector2(0, 0), 0);
    layer->Mesh()->AppendPoint(KW_Vector2(1, 0), 0);
    ASSERT_EQ(layer->Mesh()->GetNumPoints(), 2);
    T_Point* point = layer->Mesh()->GetPoint(0);
    layer->fTranslation.SetValue(0, V3(0, 0));
    layer->fTranslation.SetValue(10, V3(1, 0));
    layer->fTranslation.SetValue(30, V3(3, 0));
    layer->fRotationZ.SetValue(20, 0.5f);
    layer->fAlpha.SetValue(12, 0.25f);
    layer->fAlpha.SetValue(15, 0.75f);
    point->fAnimPos.SetValue(11, KW_Vector2(0.5f, 0));
    point->fAnimPos.SetValue(14, KW_Vector2(0.7f, 0));
    point->fAnimPos.SetValue(30, KW_Vector2(0.9f, 0));
    fDoc->SetCurrentLayer(layer);
    fDoc->SetCurrentFrame(5);
    ASSERT_EQ(Keys(layer->fTranslation), (std::vector<int>{0, 10, 30}));

    Run("KW_ReverseKeys");
    EXPECT_EQ(fConsole, "");
    // The timeline shows the moved keys at once.
    EXPECT_EQ(Told(), "rows");
    // The range is 10 .. 30: frame f goes to 40 - f.
    EXPECT_EQ(Keys(layer->fTranslation), (std::vector<int>{0, 10, 30}));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(0).x, 0.0f);
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(10).x, 3.0f);
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(30).x, 1.0f);
    EXPECT_EQ(Keys(layer->fRotationZ), (std::vector<int>{0, 20}));
    EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(20), 0.5f);
    EXPECT_EQ(Keys(layer->fAlpha), (std::vector<int>{0, 25, 28}));
    EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(25), 0.75f);
    EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(28), 0.25f);
    EXPECT_EQ(Keys(point->fAnimPos), (std::vector<int>{0, 10, 26, 29}));
    EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(10).x, 0.9f);
    EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(26).x, 0.7f);
    EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(29).x, 0.5f);
    EXPECT_TRUE(fDoc->IsDirty());

    // Twice is the animation as it was; one undo takes the second back.
    Run("KW_ReverseKeys");
    EXPECT_EQ(Keys(point->fAnimPos), (std::vector<int>{0, 11, 14, 30}));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(10).x, 1.0f);
    fDoc->Undo();
    layer = static_cast<MeshLayer*>(fDoc->Layer(0));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(10).x, 3.0f);
    EXPECT_EQ(Keys(layer->fAlpha), (std::vector<int>{0, 25, 28}));
}

TEST_F(MenuScriptsTest, ReverseKeysNeedsTwoKeyedFrames)
{
    ExpectRefused("KW_ReverseKeys", "no layer is selected");
    MeshLayer* layer = AddVector("Drawing");
    fDoc->SetCurrentLayer(layer);
    layer->fRotationZ.SetValue(8, 1.0f);
    layer->fAlpha.SetValue(8, 0.5f);
    ExpectRefused("KW_ReverseKeys", "fewer than two keyed frames after frame 0");
}

TEST_F(MenuScriptsTest, OffsetKeysMovesTheKeysFromTheCurrentFrameOn)
{
    struct Case {
        int frame;
        const char* answer; // what the dialog gives
        std::vector<int> keys;
        const char* refusal;
    } cases[] = {
        {10, "5", {0, 5, 15, 25}, nullptr},
        {10, "-4", {0, 5, 6, 16}, nullptr},
        {0, "3", {0, 8, 13, 23}, nullptr}, // frame 0 stays
        {10, "-5", {0, 5, 10, 20}, "at or before a key that stays at frame 5"},
        {3, "-5", {0, 5, 10, 20}, "at or before a key that stays at frame 0"},
        {10, "nil", {0, 5, 10, 20}, nullptr}, // cancelled
        {10, "0", {0, 5, 10, 20}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " by " + c.answer);
        fDoc = std::make_unique<TavuDoc>();
        MeshLayer* layer = AddVector("Drawing");
        for (int f : {0, 5, 10, 20})
            layer->fScale.SetValue(f, V3(1 + f / 10.0f, 1, 1));
        layer->fRotationZ.SetValue(10, 0.5f);
        fDoc->SetCurrentLayer(layer);
        fDoc->SetCurrentFrame(c.frame);
        Lua(std::string("function KW_OffsetKeys:AskFrames() return ") + c.answer + " end");
        fConsole.clear();
        Run("KW_OffsetKeys");
        EXPECT_EQ(Keys(layer->fScale), c.keys);
        if (c.refusal != nullptr) {
            EXPECT_NE(fConsole.find(c.refusal), std::string::npos) << fConsole;
            EXPECT_EQ(Told(), "");
            EXPECT_FALSE(fDoc->CanUndo());
            continue;
        }
        EXPECT_EQ(fConsole, "");
        // A change is shown on the timeline at once; nothing changed, nothing told.
        EXPECT_EQ(Told(), c.keys[2] != 10 ? "rows" : "");
        // The values went with their keys, the other channels too.
        const int was[] = {0, 5, 10, 20};
        for (size_t i = 0; i < c.keys.size(); i++)
            EXPECT_FLOAT_EQ(layer->fScale.GetValue(c.keys[i]).x, 1 + was[i] / 10.0f) << i;
        EXPECT_EQ(Keys(layer->fRotationZ).back(), c.keys[2]);
        EXPECT_EQ(fDoc->CanUndo(), c.keys[2] != 10);
    }
    // The last number given (not cancelled, not 0) is what the dialog
    // offers next time.
    lua_State* L = fSession->Host().State();
    Lua("last = KW_OffsetKeys.frames");
    lua_getglobal(L, "last");
    EXPECT_EQ(lua_tonumber(L, -1), -5);
    lua_pop(L, 1);
}

TEST_F(MenuScriptsTest, DistributeLayersSpreadsThemEvenlyBetweenTheOutermost)
{
    // Top-level layers, out of order; keyed at the current frame.
    const float xs[] = {-1.0f, 2.0f, 0.2f, 0.1f};
    std::vector<MeshLayer*> layers;
    for (float x : xs) {
        layers.push_back(AddVector("L"));
        layers.back()->fTranslation.SetValue(0, V3(x, x / 2, 0.25f));
    }
    fDoc->SetCurrentLayer(layers[2]);
    fDoc->SetCurrentFrame(12);
    Run("KW_DistributeLayers");
    EXPECT_EQ(fConsole, "");
    EXPECT_EQ(Told(), "rows");
    const float expected[] = {-1.0f, 2.0f, 1.0f, 0.0f};
    for (size_t i = 0; i < layers.size(); i++) {
        const KW_Vector3 at = layers[i]->fTranslation.GetValue(12);
        EXPECT_NEAR(at.x, expected[i], 1e-5) << i;
        EXPECT_FLOAT_EQ(at.y, xs[i] / 2) << i;
        EXPECT_FLOAT_EQ(at.z, 0.25f) << i;
        EXPECT_FLOAT_EQ(layers[i]->fTranslation.GetValue(0).x, xs[i]) << i;
    }
    EXPECT_TRUE(layers[2]->fTranslation.HasKey(12));
    EXPECT_FALSE(layers[0]->fTranslation.HasKey(12)); // the outermost stay

    // Inside a group: the group's children, one undo step for all.
    fDoc = std::make_unique<TavuDoc>();
    auto* group = new GroupLayer();
    fDoc->AddLayer(group);
    group->SetDocument(fDoc.get());
    std::vector<MeshLayer*> children;
    for (float x : {0.0f, 0.9f, 3.0f, 0.1f}) {
        children.push_back(AddVector("C", group));
        children.back()->fTranslation.SetValue(0, V3(x, 0));
    }
    fDoc->SetCurrentLayer(children[0]);
    Run("KW_DistributeLayers");
    auto* regrouped = static_cast<GroupLayer*>(fDoc->Layer(0));
    EXPECT_NEAR(regrouped->Layer(3)->fTranslation.GetValue(0).x, 1.0f, 1e-5);
    EXPECT_NEAR(regrouped->Layer(1)->fTranslation.GetValue(0).x, 2.0f, 1e-5);
    fDoc->Undo();
    regrouped = static_cast<GroupLayer*>(fDoc->Layer(0));
    EXPECT_FLOAT_EQ(regrouped->Layer(3)->fTranslation.GetValue(0).x, 0.1f);
    EXPECT_FLOAT_EQ(regrouped->Layer(1)->fTranslation.GetValue(0).x, 0.9f);
    EXPECT_FALSE(fDoc->CanUndo());

    // Two layers are not enough.
    fDoc = std::make_unique<TavuDoc>();
    AddVector("A");
    fDoc->SetCurrentLayer(AddVector("B"));
    ExpectRefused("KW_DistributeLayers", "it takes three layers side by side; there are 2");
}

TEST_F(MenuScriptsTest, CenterLayerBringsTheDrawingToTheMiddleOfTheFrame)
{
    struct Case {
        const char* name;
        bool perspective;
        bool inGroup;
    } cases[] = {{"flat camera, top level", false, false},
                 {"flat camera, turned and scaled group", false, true},
                 {"perspective camera, moved", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fDoc = std::make_unique<TavuDoc>();
        fDoc->SetShape(640, 480);
        fDoc->SetAllow3D(c.perspective);
        GroupLayer* group = nullptr;
        if (c.inGroup) {
            group = new GroupLayer();
            fDoc->AddLayer(group);
            group->SetDocument(fDoc.get());
            group->fRotationZ.SetValue(0, 0.6f);
            group->fScale.SetValue(0, V3(2, 1.5f, 1));
            group->fTranslation.SetValue(0, V3(0.3f, -0.2f));
        }
        if (c.perspective)
            fDoc->fCameraTrack.SetValue(0, V3(0.2f, 0.1f, fDoc->fCameraTrack.GetValue(0).z));
        MeshLayer* layer = AddVector("Drawing", group);
        T_Mesh* mesh = layer->Mesh();
        mesh->AddLonePoint(KW_Vector2(0.5f, 0.5f), 0);
        mesh->AppendPoint(KW_Vector2(0.7f, 0.9f), 0);
        mesh->AppendPoint(KW_Vector2(0.6f, 0.6f), 0);
        ASSERT_EQ(mesh->GetNumPoints(), 3);
        layer->fTranslation.SetValue(0, V3(0.1f, 0.1f));
        fDoc->SetCurrentLayer(layer);
        fDoc->SetCurrentFrame(7);
        Run("KW_CenterLayer");
        EXPECT_EQ(fConsole, "");
        EXPECT_EQ(Told(), "rows");
        fDoc->SetCurrentFrame(7);
        KW_Matrix m;
        layer->GetFullTransform(7, m, fDoc.get());
        KW_Vector2 middle(0.6f, 0.7f);
        m.Transform(middle);
        EXPECT_NEAR(middle.x, 0.0f, 1e-3);
        EXPECT_NEAR(middle.y, 0.0f, 1e-3);
        EXPECT_TRUE(layer->fTranslation.HasKey(7));
        EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(0).x, 0.1f);
        EXPECT_TRUE(fDoc->CanUndo());
    }
}

TEST_F(MenuScriptsTest, BakeLayerScriptKeysWhatTheScriptMoves)
{
    const std::string path = fFolder.Path("wobble.lua");
    std::ofstream(path) << "function LayerScript(si)\n"
                           "    local l = si.layer\n"
                           "    l.fRotationZ.value = si.frame / 10\n"
                           "    local t = l.fTranslation.value\n"
                           "    t.x = t.x + 1\n"
                           "    l.fTranslation.value = t\n"
                           "end\n";
    fDoc->SetStartFrame(1);
    fDoc->SetEndFrame(5);
    MeshLayer* layer = AddVector("Scripted");
    layer->fTranslation.SetValue(0, V3(0.5f, 0.25f));
    layer->fScale.SetValue(3, V3(2, 2, 1));
    layer->SetLayerScript(path.c_str());
    fDoc->SetCurrentLayer(layer);
    fDoc->SetCurrentFrame(2);
    Run("KW_BakeLayerScript");
    EXPECT_EQ(fConsole, "");
    EXPECT_EQ(Told(), "rows");
    EXPECT_EQ(Keys(layer->fRotationZ), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int f = 1; f <= 5; f++) {
        EXPECT_NEAR(layer->fRotationZ.GetValue(f), f / 10.0f, 1e-6) << f;
        EXPECT_NEAR(layer->fTranslation.GetValue(f).x, 1.5f, 1e-6) << f;
        EXPECT_NEAR(layer->fTranslation.GetValue(f).y, 0.25f, 1e-6) << f;
    }
    // The channels the script leaves alone keep their keys; the frame is
    // back where it was.
    EXPECT_EQ(Keys(layer->fScale), (std::vector<int>{0, 3}));
    EXPECT_EQ(fDoc->CurrentFrame(), 2);
    EXPECT_TRUE(fDoc->CanUndo());

    // Without a script there is nothing to bake.
    fDoc = std::make_unique<TavuDoc>();
    fDoc->SetCurrentLayer(AddVector("Plain"));
    ExpectRefused("KW_BakeLayerScript", "the layer has no script, or its script moves none of its channels");
}

// Baking a long range. Every frame baked evaluates the whole document, its
// layer scripts included: a run bakes from the start of the range up to a
// bounded number of frames and, when that is short of the end, says up to
// which frame it baked.
class BakeLongRangeTest : public MenuScriptsTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MenuScriptsTest::SetUp());
        std::ofstream(fScript) << "function LayerScript(si)\n"
                                  "    si.layer.fRotationZ.value = si.frame / 1000\n"
                                  "end\n";
    }
    // A new document with the range start .. end whose current layer, a
    // vector layer, turns by the frame through its script; the current
    // frame is 7.
    MeshLayer* ScriptedDocument(int start, int end, const std::string& script)
    {
        fDoc = std::make_unique<TavuDoc>();
        fDoc->SetStartFrame(start);
        fDoc->SetEndFrame(end);
        MeshLayer* layer = AddVector("Scripted");
        layer->SetLayerScript(script.c_str());
        fDoc->SetCurrentLayer(layer);
        fDoc->SetCurrentFrame(7);
        return layer;
    }
    // Runs the bake as the Scripts menu does; the seconds it took. The
    // console and the timeline's calls are those of this run.
    double TimedBake()
    {
        fConsole.clear();
        Told();
        const auto began = std::chrono::steady_clock::now();
        Run("KW_BakeLayerScript");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    // The longest a run may take.
    const double fSecondsAllowed = std::chrono::duration<double>(test_support::kHostileCaseTimeLimit).count();
    // What the run said it baked, "baked frames <first> to <last> of
    // <first> to <end>" ({0, 0, 0, 0} when it said no such thing).
    struct Said {
        int first = 0;
        int last = 0;
        int rangeFirst = 0;
        int rangeEnd = 0;
    };
    Said BakedSaid() const
    {
        Said said;
        const size_t at = fConsole.find("baked frames ");
        if (at == std::string::npos ||
            std::sscanf(fConsole.c_str() + at, "baked frames %d to %d of %d to %d", &said.first, &said.last,
                        &said.rangeFirst, &said.rangeEnd) != 4)
            return Said();
        return said;
    }
    // The layer's rotation is keyed at frame 0 and at every frame of
    // first .. last, none else, with what the script made of it.
    static void ExpectTurnBaked(AnimVal& rotation, int first, int last)
    {
        const std::vector<int> keys = Keys(rotation);
        ASSERT_EQ(keys.size(), static_cast<size_t>(last - first + 2));
        EXPECT_EQ(keys.front(), 0);
        EXPECT_EQ(keys[1], first);
        EXPECT_EQ(keys.back(), last);
        for (int f : {first, (first + last) / 2, last})
            EXPECT_FLOAT_EQ(rotation.GetValue(f), f / 1000.0f) << f;
    }

    const std::string fScript = fFolder.Path("turn.lua");
};

// The widest range a document may have is frames 0 to a million (the
// project settings' bounds).
TEST_F(BakeLongRangeTest, TheWidestRangeIsBakedInPartWithinSecondsAndTheRunSaysHowFar)
{
    const int kWidest = 1000000;
    struct Case {
        int start;
        int end;
    } cases[] = {{0, kWidest}, {kWidest / 2, kWidest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        MeshLayer* layer = ScriptedDocument(c.start, c.end, fScript);
        EXPECT_LT(TimedBake(), fSecondsAllowed);
        const Said said = BakedSaid();
        const int first = std::max(c.start, 1);
        ASSERT_EQ(said.first, first) << fConsole;
        EXPECT_EQ(said.rangeFirst, first);
        EXPECT_EQ(said.rangeEnd, c.end);
        EXPECT_GE(said.last, first + 999) << "too little baked to be of use";
        EXPECT_LT(said.last, c.end);
        ExpectTurnBaked(layer->fRotationZ, first, said.last);
        EXPECT_EQ(Told(), "rows");
        EXPECT_EQ(fDoc->CurrentFrame(), 7);

        // It tells how to bake on: from the next frame, as a start frame;
        // that run bakes on from there.
        const std::string next = std::to_string(said.last + 1);
        EXPECT_NE(fConsole.find("set the start frame to " + next + " and run it again"), std::string::npos)
            << fConsole;
        fDoc->SetStartFrame(said.last + 1);
        EXPECT_LT(TimedBake(), fSecondsAllowed);
        int bakedOn = c.end;
        if (fConsole != "") { // short of the end again
            const Said then = BakedSaid();
            EXPECT_EQ(then.first, said.last + 1) << fConsole;
            EXPECT_EQ(then.rangeEnd, c.end);
            EXPECT_EQ(then.last - then.first, said.last - said.first);
            bakedOn = then.last;
        }
        ExpectTurnBaked(layer->fRotationZ, first, bakedOn);

        // Each run is one undo step.
        fDoc->Undo();
        ExpectTurnBaked(fDoc->Layer(0)->fRotationZ, first, said.last);
        fDoc->Undo();
        EXPECT_EQ(Keys(fDoc->Layer(0)->fRotationZ), (std::vector<int>{0}));
        EXPECT_FALSE(fDoc->CanUndo());
    }
}

// Up to the most frames a run bakes, a range is baked whole and the run
// says nothing, as ever; one frame more and it stops one short of the end.
TEST_F(BakeLongRangeTest, ARangeUpToTheMostOneRunBakesIsBakedWholeWithoutAWord)
{
    ScriptedDocument(1, 1000000, fScript);
    TimedBake();
    const int most = BakedSaid().last;
    ASSERT_GT(most, 0) << fConsole;

    struct Case {
        int start;
        int end;
        int bakedTo; // up to where it says it baked; 0: it says nothing
    } cases[] = {
        {1, 300, 0}, {1, most, 0}, {40, most + 39, 0}, {1, most + 1, most}, {40, most + 40, most + 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        MeshLayer* layer = ScriptedDocument(c.start, c.end, fScript);
        TimedBake();
        const int first = std::max(c.start, 1);
        if (c.bakedTo == 0) {
            EXPECT_EQ(fConsole, "");
            ExpectTurnBaked(layer->fRotationZ, first, c.end);
        } else {
            const Said said = BakedSaid();
            EXPECT_EQ(said.first, first) << fConsole;
            EXPECT_EQ(said.last, c.bakedTo);
            EXPECT_EQ(said.rangeEnd, c.end);
            ExpectTurnBaked(layer->fRotationZ, first, c.bakedTo);
        }
        EXPECT_EQ(Told(), "rows");
    }

    // A script that moves nothing in the frames a run bakes: nothing is
    // baked, and the run says in which frames it looked.
    const std::string late = fFolder.Path("late.lua");
    std::ofstream(late) << "function LayerScript(si)\n"
                           "    if si.frame > "
                        << most
                        << " then si.layer.fRotationZ.value = 1 end\n"
                           "end\n";
    ScriptedDocument(1, most + 1, late);
    ExpectRefused("KW_BakeLayerScript",
                  "its script moves none of its channels in frames 1 to " + std::to_string(most));
    EXPECT_EQ(Keys(fDoc->Layer(0)->fRotationZ), (std::vector<int>{0}));
}

} // namespace
