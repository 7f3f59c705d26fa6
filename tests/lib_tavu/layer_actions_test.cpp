// The channel-group table of a layer, the walks over all its channels,
// actions on every channel of a layer and its descendants, and the layer
// script through the script host seam.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/kw_services.h"
#include "lib_tavu/channelgroupicons.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/layer_test_support.h"

using namespace layer_test;

namespace {

// Every channel of a layer (camera groups excluded).
std::vector<AnimChannel*> AllChannels(TavuLayer& l)
{
    std::vector<AnimChannel*> out;
    ChannelGroupInfo info;
    for (int g = 0; g < l.CountChannelGroups(); g++) {
        l.DescribeChannelGroup(g, &info);
        for (int s = 0; s < info.channelCount; s++) {
            if (AnimChannel* c = l.Channel(g, s, nullptr))
                out.push_back(c);
        }
    }
    return out;
}

std::string ActiveAction(AnimChannel* c)
{
    const char* a = c->CurrentAction();
    return a ? a : "";
}

// Every channel of the layer is on the named action ("" the main timeline).
void ExpectAllOn(TavuLayer& l, const std::string& action)
{
    for (AnimChannel* c : AllChannels(l))
        EXPECT_EQ(action, ActiveAction(c));
}

bool ListsPose(TavuLayer& l, const char* name)
{
    for (int i = 0; i < l.CountPoses(); i++) {
        if (std::string(l.PoseName(i)) == name)
            return true;
    }
    return false;
}

// A group holding a layer and a sub-group holding one more layer.
struct Tree {
    Tree()
    {
        top.AddLayer(leaf);
        top.AddLayer(sub);
        sub->AddLayer(deep);
    }
    GroupLayer top;
    TavuLayer* leaf = new TavuLayer();
    GroupLayer* sub = new GroupLayer();
    TavuLayer* deep = new TavuLayer();
};

} // namespace

// ---------------------------------------------------------------------------
// Channel groups

class LayerChannelGroups : public LayerTest {};

TEST_F(LayerChannelGroups, EachGroupIsDescribedByItsChannels)
{
    // Names come from the string table under the group's id.
    struct Strings : CaptureServices {
        const char* GetString(int id, const char*) override
        {
            text = "#" + std::to_string(id);
            return text.c_str();
        }
        std::string text;
    } strings;
    KW_Services* old = KW_SetServices(&strings);

    TavuDoc doc;
    TavuLayer l;
    ASSERT_EQ(18, l.CountChannelGroups());
    const std::set<AnimChannel*> angles = {&l.fRotationZ, &l.fRotationY, &l.fRotationX, &doc.fCameraRoll,
                                           &doc.fCameraPanTilt};
    std::set<int> ids;
    std::vector<int> gaps, green;
    ChannelGroupInfo info;
    for (int g = 0; g < 18; g++) {
        SCOPED_TRACE(g);
        info.id = -1;
        info.followsSelection = true; // reset first
        l.DescribeChannelGroup(g, &info);
        EXPECT_TRUE(ids.insert(info.id).second) << "ids are distinct";
        EXPECT_EQ("#" + std::to_string(info.id), info.name.Text());

        std::set<AnimChannel*> channels;
        for (int sub = 0; sub < 8; sub++) {
            if (AnimChannel* c = l.Channel(g, sub, &doc))
                channels.insert(c);
        }
        EXPECT_EQ((size_t)info.channelCount, channels.size());
        // A group of several channels is shown on the spans and not graphed.
        EXPECT_EQ(info.graphable, info.channelCount == 1);
        if (info.channelCount > 1) {
            EXPECT_TRUE(info.showsOnSpans);
        }
        EXPECT_EQ(info.angular, angles.count(*channels.begin()) == 1);
        EXPECT_FALSE(info.followsSelection);
        if (info.gapAfter)
            gaps.push_back(g);
        if (info.greenSpans)
            green.push_back(g);
    }
    KW_SetServices(old);

    // The visibility alone has green spans and shows them as a single channel;
    // gaps end the transforms (after the shear) and the layer's own groups.
    const int visibility = 8;
    ASSERT_EQ(&l.fVisibility, l.Channel(visibility, 0, &doc));
    EXPECT_EQ(green, std::vector<int>{visibility});
    l.DescribeChannelGroup(visibility, &info);
    EXPECT_TRUE(info.showsOnSpans);
    EXPECT_EQ(&l.fShear, l.Channel(gaps.at(0), 0, &doc));
    EXPECT_EQ(&l.fMotionBlur, l.Channel(gaps.at(1), 0, &doc));
    EXPECT_EQ(&doc.fCameraTrack, l.Channel(gaps.at(1) + 1, 0, &doc));
    EXPECT_EQ(gaps.size(), 2u);
    for (int g : {18, -1}) {
        info.id = 5;
        info.channelCount = 4;
        info.graphable = false;
        l.DescribeChannelGroup(g, &info);
        EXPECT_EQ(0, info.id);
        EXPECT_EQ(1, info.channelCount);
        EXPECT_TRUE(info.graphable);
        EXPECT_STREQ("", info.name.Text());
    }
}

// Every group of every kind has a picture of its own, the same one wherever
// the group appears (a bone layer's base groups are the plain layer's), and
// an id without a group has none.
TEST_F(LayerChannelGroups, EveryGroupOfEveryKindHasItsOwnIcon)
{
    std::map<int, const KW_BitmapInfo*> iconOf;
    std::set<std::vector<uint8_t>> pictures;
    for (int type = LT_VECTOR; type <= LT_3D; type++) {
        std::unique_ptr<TavuLayer> layer(TavuLayer::CreateLayer(type));
        ChannelGroupInfo info;
        for (int g = 0; g < layer->CountChannelGroups(); g++) {
            layer->DescribeChannelGroup(g, &info);
            SCOPED_TRACE(std::to_string(type) + " " + info.name.Text());
            const KW_BitmapInfo* icon = info.icon;
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon, ChannelGroupIcon(info.id));
            auto known = iconOf.emplace(info.id, icon);
            EXPECT_EQ(known.first->second, icon);
            if (!known.second)
                continue;
            ASSERT_EQ(icon->width, 24);
            ASSERT_EQ(icon->height, 17);
            ASSERT_EQ(icon->depth, 32);
            std::vector<uint8_t> pixels;
            int painted = 0, clear = 0;
            for (int y = 0; y < icon->height; y++) {
                const uint8_t* row = icon->bits + y * icon->bytesPerRow;
                pixels.insert(pixels.end(), row, row + icon->width * 4);
                for (int x = 0; x < icon->width; x++) {
                    painted += row[x * 4 + 3] != 0;
                    clear += row[x * 4 + 3] == 0;
                }
            }
            // A picture on a transparent ground, not an empty or a full box.
            EXPECT_GT(painted, 40);
            EXPECT_GT(clear, 40);
            EXPECT_TRUE(pictures.insert(pixels).second) << "the same picture as another group";
        }
    }
    // 18 base groups, 10 of the vector layer, 10 of the bone layer, the
    // switch and the particle groups.
    EXPECT_EQ(iconOf.size(), 40u);
    for (int id : {0, 9999, 10014, 10041, 10064})
        EXPECT_EQ(ChannelGroupIcon(id), nullptr) << id;
}

TEST_F(LayerChannelGroups, NamesComeFromTheStringTable)
{
    struct Strings : CaptureServices {
        const char* GetString(int id, const char* fallback) override
        {
            return id == 10010 ? "Deckkraft" : fallback;
        }
    } strings;
    KW_Services* old = KW_SetServices(&strings);
    TavuLayer l;
    ChannelGroupInfo info;
    l.DescribeChannelGroup(10, &info);
    EXPECT_STREQ("Deckkraft", info.name.Text());
    // Without a text in the table the group keeps its own name.
    l.DescribeChannelGroup(9, &info);
    EXPECT_STREQ("Layer Blur", info.name.Text());
    KW_SetServices(old);
}

TEST_F(LayerChannelGroups, ChannelsByGroupAndSub)
{
    TavuDoc doc;
    TavuLayer l;
    EXPECT_EQ(&l.fTranslation, l.Channel(0, 0, nullptr));
    EXPECT_EQ(&l.fRotationZ, l.Channel(2, 3, nullptr)); // sub ignored
    EXPECT_EQ(&l.fRotationX, l.Channel(4, 0, nullptr));
    EXPECT_EQ(&l.fAlpha, l.Channel(10, 0, nullptr));
    EXPECT_EQ(&l.fLayerShadow, l.Channel(11, 0, nullptr));
    EXPECT_EQ(&l.fShadowColor, l.Channel(11, 5, nullptr));
    EXPECT_EQ(&l.fShadingContraction, l.Channel(12, 4, nullptr));
    EXPECT_EQ(&l.fMotionBlurRadius, l.Channel(13, 5, nullptr));
    EXPECT_EQ(nullptr, l.Channel(11, 6, &doc));
    EXPECT_EQ(nullptr, l.Channel(13, -1, &doc));
    EXPECT_EQ(nullptr, l.Channel(14, 0, nullptr));
    EXPECT_EQ(nullptr, l.Channel(15, 0, nullptr));
    EXPECT_EQ(&doc.fCameraTrack, l.Channel(14, 0, &doc));
    EXPECT_EQ(&doc.fCameraZoom, l.Channel(15, 0, &doc));
    EXPECT_EQ(&doc.fCameraRoll, l.Channel(16, 0, &doc));
    EXPECT_EQ(&doc.fCameraPanTilt, l.Channel(17, 0, &doc));
    EXPECT_EQ(nullptr, l.Channel(18, 0, &doc));
    EXPECT_EQ(nullptr, l.Channel(-1, 0, &doc));

    // 29 distinct channels, each once.
    std::vector<AnimChannel*> all = AllChannels(l);
    EXPECT_EQ(29u, all.size());
    EXPECT_EQ(29u, std::set<AnimChannel*>(all.begin(), all.end()).size());
}

// ---------------------------------------------------------------------------
// Walks over every channel

TEST_F(LayerChannelGroups, DurationSpansEveryChannelButTheCamera)
{
    TavuDoc doc;
    TavuLayer* l = new TavuLayer();
    doc.AddLayer(l);
    EXPECT_EQ(0, l->AnimDuration());
    l->fShadowColor.SetValue(30, MakeColor(1, 2, 3, 4));
    l->fMotionBlurRadius.SetValue(12, 0.1f);
    doc.fCameraZoom.SetValue(50, 2.0f);
    EXPECT_EQ(30, l->AnimDuration());
    EXPECT_EQ(50, doc.AnimDuration());

    Tree t;
    t.deep->fFlipV.SetValue(44, true);
    EXPECT_EQ(44, t.top.AnimDuration());
    EXPECT_EQ(0, t.leaf->AnimDuration());
}

TEST_F(LayerChannelGroups, ClearAndResetReachDescendantsOnlyWhenAsked)
{
    Tree t;
    for (TavuLayer* l : {static_cast<TavuLayer*>(&t.top), t.leaf, t.deep}) {
        l->fAlpha.SetValue(0, 0.5f);
        l->fAlpha.SetValue(10, 0.25f);
        l->fShadingColor.SetValue(20, MakeColor(9, 9, 9, 9));
    }
    t.top.ClearAnimation(false);
    EXPECT_EQ(1, t.top.fAlpha.CountKeys());
    EXPECT_EQ(1, t.top.fShadingColor.CountKeys());
    EXPECT_FLOAT_EQ(0.5f, t.top.fAlpha.GetValue(10));
    EXPECT_EQ(2, t.deep->fAlpha.CountKeys());
    t.top.ClearAnimation(true);
    EXPECT_EQ(1, t.leaf->fAlpha.CountKeys());
    EXPECT_EQ(1, t.deep->fShadingColor.CountKeys());

    // Reset keys the current frame with the frame-0 value.
    t.top.SetCurFrame(7);
    t.top.ResetChannels(false);
    EXPECT_TRUE(t.top.fTranslation.HasKey(7));
    EXPECT_TRUE(t.top.fMotionBlur.HasKey(7));
    EXPECT_FLOAT_EQ(0.5f, t.top.fAlpha.GetValue(7));
    EXPECT_FALSE(t.deep->fAlpha.HasKey(7));
    t.top.ResetChannels(true);
    EXPECT_TRUE(t.deep->fAlpha.HasKey(7));
    EXPECT_TRUE(t.leaf->fShadowColor.HasKey(7));
}

// ---------------------------------------------------------------------------
// Actions

class LayerActions : public LayerTest {};

TEST_F(LayerActions, ActivateWithoutCreateIgnoresUnknownNames)
{
    Tree t;
    t.top.ActivatePose("walk", false);
    EXPECT_EQ(0, t.top.CountPoses());
    EXPECT_STREQ("", t.top.CurrentPose());
    EXPECT_EQ(0, t.top.fAlpha.CountActions());
    EXPECT_EQ(0, t.deep->CountPoses());
}

TEST_F(LayerActions, ActivateWithCreateReachesEveryChannelAndDescendant)
{
    Tree t;
    t.top.ActivatePose("walk", true);
    for (TavuLayer* l : {static_cast<TavuLayer*>(&t.top), t.leaf, static_cast<TavuLayer*>(t.sub), t.deep}) {
        EXPECT_TRUE(ListsPose(*l, "walk"));
        EXPECT_STREQ("walk", l->CurrentPose());
        ExpectAllOn(*l, "walk");
    }
    // Keys go to the action; the main timeline keeps its value.
    t.deep->fAlpha.SetValue(10, 0.2f);
    t.top.ActivatePose(nullptr, true);
    ExpectAllOn(*t.deep, "");
    EXPECT_FLOAT_EQ(1.0f, t.deep->fAlpha.GetValue(10));
    t.top.ActivatePose("walk", false);
    EXPECT_FLOAT_EQ(0.2f, t.deep->fAlpha.GetValue(10));
    EXPECT_EQ(1, t.top.CountPoses()); // listed once
    // An empty name is the main timeline too.
    t.top.ActivatePose("", false);
    EXPECT_STREQ("", t.deep->CurrentPose());
}

TEST_F(LayerActions, ReturningToTheMainTimelineStillVisitsChildren)
{
    Tree t;
    t.deep->ActivatePose("run", true);
    // The group is on its main timeline: its own channels are left alone
    // (here one was put on an action directly), its children are reset.
    t.top.fAlpha.ActivateAction("run");
    t.top.ActivatePose(nullptr, true);
    EXPECT_EQ("run", ActiveAction(&t.top.fAlpha));
    EXPECT_STREQ("", t.deep->CurrentPose());
    ExpectAllOn(*t.deep, "");
}

TEST_F(LayerActions, InsertCopiesOrReferencesTheActionEverywhere)
{
    Tree t;
    t.top.ActivatePose("wave", true);
    t.top.fRotationZ.SetValue(4, 1.0f);
    t.deep->fRotationZ.SetValue(6, 2.0f);
    t.top.ActivatePose(nullptr, true);

    // A copy: the action's frame k lands at 20 + k - 1.
    t.top.InsertPose("wave", 20, false);
    EXPECT_TRUE(t.top.fRotationZ.HasKey(23));
    EXPECT_FLOAT_EQ(1.0f, t.top.fRotationZ.GetValue(23));
    EXPECT_TRUE(t.deep->fRotationZ.HasKey(25));
    EXPECT_FLOAT_EQ(2.0f, t.deep->fRotationZ.GetValue(25));
    EXPECT_NE(INTERP_POSE, t.top.fRotationZ.GetKeyInterpType(20));
    // Channels whose action holds only its frame-0 key are left alone.
    EXPECT_EQ(1, t.deep->fAlpha.CountKeys());

    // A reference: a pose key that plays the action.
    t.top.InsertPose("wave", 40, true);
    EXPECT_EQ(INTERP_POSE, t.top.fRotationZ.GetKeyInterpType(40));
    EXPECT_EQ(INTERP_POSE, t.deep->fRotationZ.GetKeyInterpType(40));
    EXPECT_FLOAT_EQ(2.0f, t.deep->fRotationZ.GetValue(45));
    EXPECT_FALSE(t.deep->fAlpha.HasKey(40));

    t.top.InsertPose(nullptr, 60, true);
    EXPECT_FALSE(t.top.fRotationZ.HasKey(60));
}

TEST_F(LayerActions, AnActionIsNeverInsertedIntoItself)
{
    Tree t;
    t.top.ActivatePose("wave", true);
    t.deep->fAlpha.SetValue(3, 0.5f);
    int keys = t.deep->fAlpha.CountKeys();
    t.top.InsertPose("wave", 10, true);
    // Nothing at all, the children included (they are on it too).
    EXPECT_FALSE(t.top.fAlpha.HasKey(10));
    EXPECT_EQ(keys, t.deep->fAlpha.CountKeys());

    // A child on the main timeline under a parent on the action is reached
    // only through the parent, which refuses.
    t.deep->ActivatePose(nullptr, true);
    t.top.InsertPose("wave", 12, true);
    EXPECT_FALSE(t.deep->fAlpha.HasKey(12));
}

TEST_F(LayerActions, DeleteRemovesTheActionFromChannelsAndChildren)
{
    Tree t;
    t.top.ActivatePose("walk", true);
    t.top.ActivatePose("jump", true);
    t.deep->fAlpha.SetValue(10, 0.2f);
    t.top.DeletePose("jump"); // the active one: back to the main timeline
    EXPECT_FALSE(ListsPose(t.top, "jump"));
    EXPECT_FALSE(ListsPose(*t.deep, "jump"));
    EXPECT_TRUE(ListsPose(*t.deep, "walk"));
    EXPECT_STREQ("", t.top.CurrentPose());
    EXPECT_STREQ("", t.deep->CurrentPose());
    ExpectAllOn(*t.deep, "");
    EXPECT_EQ(1, t.deep->fAlpha.CountActions());
    EXPECT_STREQ("walk", t.deep->fAlpha.ActionName(0));

    // The channels lose the action even where the layer does not list it.
    t.leaf->fBlur.ActivateAction("stray");
    t.leaf->fBlur.ActivateAction(nullptr);
    ASSERT_EQ(2, t.leaf->fBlur.CountActions());
    t.top.DeletePose("stray");
    ASSERT_EQ(1, t.leaf->fBlur.CountActions());
    EXPECT_STREQ("walk", t.leaf->fBlur.ActionName(0));

    t.top.DeletePose(t.top.PoseName(0)); // a name owned by the list itself
    EXPECT_EQ(0, t.top.CountPoses());
    t.top.DeletePose(nullptr);
}

TEST_F(LayerActions, RenameFollowsTheListOfTheLayer)
{
    Tree t;
    t.deep->ActivatePose("walk", true);
    t.deep->ActivatePose(nullptr, true);
    // The group does not list "walk": nothing happens, not even below it.
    t.top.RenamePose("walk", "stroll");
    EXPECT_TRUE(ListsPose(*t.deep, "walk"));
    EXPECT_STREQ("walk", t.deep->fAlpha.ActionName(0));

    t.top.ActivatePose("walk", true);
    t.deep->fAlpha.SetValue(10, 0.2f);
    t.top.RenamePose("walk", "stroll");
    for (TavuLayer* l : {static_cast<TavuLayer*>(&t.top), t.leaf, t.deep}) {
        EXPECT_TRUE(ListsPose(*l, "stroll"));
        EXPECT_FALSE(ListsPose(*l, "walk"));
        EXPECT_STREQ("stroll", l->CurrentPose());
        ExpectAllOn(*l, "stroll");
    }
    EXPECT_FLOAT_EQ(0.2f, t.deep->fAlpha.GetValue(10));
    EXPECT_EQ(1, t.top.CountPoses());
}

TEST_F(LayerActions, ClearPosesForgetsTheNames)
{
    TavuLayer l;
    l.ActivatePose("a", true);
    l.ActivatePose("b", true);
    l.ClearPoses();
    EXPECT_EQ(0, l.CountPoses());
    EXPECT_STREQ("", l.CurrentPose());
    EXPECT_EQ(nullptr, l.PoseName(0));
}

// ---------------------------------------------------------------------------
// Layer scripts through the script host seam

namespace {

// A script host that records what the layers ask of it.
class FakeHost : public KW_ScriptHostService {
public:
    int RunFile(TavuDoc* doc, const char* path) override
    {
        runDoc = doc;
        runs.push_back(path);
        return runResult;
    }
    int CopyGlobal(TavuDoc*, const char* name, const char* newName) override
    {
        copies.push_back(std::string(name) + "->" + newName);
        return copyResult;
    }
    int BeginGlobalCall(TavuDoc*, const char* name) override
    {
        calls.push_back(name);
        return beginResult;
    }
    void PushObject(void* object, const char* typeName) override
    {
        pushed = object;
        pushedType = typeName;
    }
    void Call() override { called++; }
    void CollectGarbage() override { collected++; }
    void* NewScriptInterface(TavuDoc* doc, TavuLayer* layer) override
    {
        interfaceDoc = doc;
        interfaceLayer = layer;
        live++;
        return &live;
    }
    void DeleteScriptInterface(void* scriptInterface) override
    {
        if (scriptInterface == &live)
            live--;
    }
    void ForgetDocument(TavuDoc* doc) override { forgotten.push_back(doc); }

    int runResult = 0;
    int copyResult = 0;
    int beginResult = 0;
    std::vector<std::string> runs, copies, calls;
    void* pushed = nullptr;
    std::string pushedType;
    int called = 0;
    int collected = 0;
    int live = 0;
    TavuDoc* interfaceDoc = nullptr;
    TavuLayer* interfaceLayer = nullptr;
    TavuDoc* runDoc = nullptr;
    std::vector<TavuDoc*> forgotten;
};

class HostServices : public CaptureServices {
public:
    KW_ScriptHostService* ScriptHost() override { return host; }
    KW_ScriptHostService* host = nullptr;
};

class LayerScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.host = &host;
        fOld = KW_SetServices(&services);
    }
    void TearDown() override { KW_SetServices(fOld); }

    FakeHost host;
    HostServices services;

private:
    KW_Services* fOld = nullptr;
};

} // namespace

TEST_F(LayerScript, RunsOncePerLayerAndCallsItsOwnFunction)
{
    TavuDoc doc;
    TavuLayer* a = new TavuLayer();
    TavuLayer* b = new TavuLayer();
    a->SetLayerScript("/scripts/wobble.lua");
    b->SetLayerScript("/scripts/wobble.lua");
    doc.AddLayer(a);
    doc.AddLayer(b);
    for (int i = 0; i < 3; i++) {
        a->RunLayerScript();
        b->RunLayerScript();
    }
    // Each layer runs the file once and gets a function name of its own.
    ASSERT_EQ(2u, host.runs.size());
    EXPECT_EQ("/scripts/wobble.lua", host.runs[0]);
    ASSERT_EQ(2u, host.copies.size());
    EXPECT_EQ(0u, host.copies[0].find("LayerScript->LS_"));
    EXPECT_NE(host.copies[0], host.copies[1]);
    ASSERT_EQ(6u, host.calls.size());
    EXPECT_EQ("LayerScript->" + host.calls[0], host.copies[0]);
    EXPECT_EQ("LayerScript->" + host.calls[1], host.copies[1]);
    EXPECT_EQ(host.calls[0], host.calls[2]);

    // The interface sees the evaluated layer, not the current one, and goes
    // after the call.
    EXPECT_EQ(&doc, host.interfaceDoc);
    EXPECT_EQ(b, host.interfaceLayer);
    EXPECT_EQ("ScriptInterface", host.pushedType);
    EXPECT_EQ(6, host.called);
    EXPECT_EQ(6, host.collected);
    EXPECT_EQ(0, host.live);

    // Setting the path again runs the file again.
    a->SetLayerScript("/scripts/other.lua");
    a->RunLayerScript();
    ASSERT_EQ(3u, host.runs.size());
    EXPECT_EQ("/scripts/other.lua", host.runs[2]);
}

TEST_F(LayerScript, KindsRunTheScriptWhenSetToAFrame)
{
    TavuDoc doc;
    for (int type = 1; type <= 8; type++) {
        TavuLayer* l = TavuLayer::CreateLayer(type);
        l->SetLayerScript("/s.lua");
        doc.AddLayer(l);
    }
    host.calls.clear();
    doc.SetCurrentFrame(3);
    EXPECT_EQ(8u, host.calls.size());
    TavuLayer plain;
    plain.SetLayerScript("/s.lua");
    plain.SetCurFrame(2); // the base evaluation alone runs no script
    EXPECT_EQ(8u, host.calls.size());
}

TEST_F(LayerScript, FailuresLeaveTheLayerWithoutAFunctionUntilThePathChanges)
{
    TavuDoc doc;
    TavuLayer* l = new TavuLayer();
    doc.AddLayer(l);
    l->SetLayerScript("/broken.lua");
    host.runResult = -5;
    l->RunLayerScript();
    l->RunLayerScript();
    EXPECT_EQ(1u, host.runs.size());
    EXPECT_TRUE(host.copies.empty());
    EXPECT_TRUE(host.calls.empty());

    host.runResult = 0;
    host.copyResult = -4; // no global "LayerScript"
    l->SetLayerScript("/nofunction.lua");
    l->RunLayerScript();
    l->RunLayerScript();
    EXPECT_EQ(2u, host.runs.size());
    EXPECT_EQ(1u, host.copies.size());
    EXPECT_TRUE(host.calls.empty());

    host.copyResult = 0;
    host.beginResult = -3;
    l->SetLayerScript("/ok.lua");
    l->RunLayerScript();
    EXPECT_EQ(1u, host.calls.size());
    EXPECT_EQ(0, host.called);
    EXPECT_EQ(0, host.live);
}

TEST_F(LayerScript, NothingRunsWithoutAPathADocumentOrAHost)
{
    // The script runs in its document's environment: a layer without a
    // document neither loads nor calls it.
    TavuLayer alone;
    alone.SetLayerScript("/s.lua");
    alone.RunLayerScript();
    EXPECT_TRUE(host.runs.empty());
    EXPECT_TRUE(host.calls.empty());

    TavuDoc doc;
    TavuLayer* scripted = new TavuLayer();
    scripted->SetLayerScript("/s.lua");
    doc.AddLayer(scripted);
    scripted->RunLayerScript();
    EXPECT_EQ(1u, host.runs.size());
    EXPECT_EQ(&doc, host.runDoc);

    TavuLayer* none = new TavuLayer();
    doc.AddLayer(none);
    none->RunLayerScript();
    EXPECT_EQ(1u, host.runs.size());

    services.host = nullptr; // the default: no script host
    TavuLayer* l = new TavuLayer();
    l->SetLayerScript("/s.lua");
    doc.AddLayer(l);
    l->RunLayerScript();
    EXPECT_EQ(1u, host.runs.size());
}

TEST_F(LayerScript, ADocumentThatGoesIsForgottenByTheHost)
{
    auto doc = std::make_unique<TavuDoc>();
    // Only the address is compared: the document is gone when the host is told.
    const auto gone = reinterpret_cast<std::uintptr_t>(doc.get());
    doc.reset();
    ASSERT_EQ(1u, host.forgotten.size());
    EXPECT_EQ(gone, reinterpret_cast<std::uintptr_t>(host.forgotten[0]));
}
