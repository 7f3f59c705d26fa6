// Layer scripts that make things natively without end - keys, points,
// actions, text, nested groups - or move their document from inside its own
// evaluation. The scripts are in tests/data/docs/hostile_scripts (native_*);
// each moves its layer first, and that still happens. Every case ends at
// once with what the document's limits allow, one line on the Lua console
// naming the script and what was refused, and the evaluation going on.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptlimits.h"
#include "tests/test_support/hostile_time.h"
#include "tests/scripting/hostile_script_fixture.h"
#include "tests/test_support/files.h"
#include "tests/test_support/font_folder.h"

namespace {

// Levels of groups below the top level down to the deepest layer.
int DeepestLevel(TavuDoc& doc)
{
    int deepest = 0;
    for (int i = 0; i < doc.CountLayers(); i++) {
        const int height = LayerHeight(doc.Layer(i));
        if (height > deepest)
            deepest = height;
    }
    return deepest;
}

class HostileNativeLimitsTest : public HostileScriptFixture {
protected:
    // The test document running the script of that name.
    std::unique_ptr<TavuDoc> OpenScript(const std::string& script)
    {
        return OpenDocument(HostileScripts(script));
    }
    static MeshLayer* Moved(TavuDoc& doc) { return static_cast<MeshLayer*>(doc.LayerByName("Moved")); }
    // Evaluates frames 1..last within the time limit; the layer has moved.
    void Evaluate(TavuDoc& doc, int last)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 1; frame <= last; frame++)
            doc.SetCurrentFrame(frame);
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        ASSERT_NE(Moved(doc), nullptr);
        EXPECT_NEAR(Moved(doc)->fTranslation.value.x, last / 10.0f, 1e-6);
    }
    // The console holds the line exactly once, naming the script.
    void ExpectRefusal(const std::string& script, const std::string& what)
    {
        EXPECT_EQ(Occurrences(fConsole, "Layer script \"" + HostileScripts(script) + "\": " + what), 1u)
            << fConsole;
    }
};

TEST_F(HostileNativeLimitsTest, KeysStopAtTheChannelsAndTheDocumentsLimits)
{
    {
        SCOPED_TRACE("appended");
        std::unique_ptr<TavuDoc> doc = OpenScript("native_keys_appended.lua");
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 1));
        ExpectRefusal("native_keys_appended.lua", "a channel may hold at most 1000000 keys");
        EXPECT_EQ(Moved(*doc)->fAlpha.CountKeys(), ScriptLimits::kMaxChannelKeys);
    }
    {
        // Each key in front moves all the others: the moves are charged to
        // the script's instruction budget, which stops it.
        SCOPED_TRACE("in front");
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript("native_keys_in_front.lua");
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        EXPECT_GE(Occurrences(fConsole, "ran longer than a layer script may run"), 1u) << fConsole;
        EXPECT_GT(Moved(*doc)->fAlpha.CountKeys(), 1000);
        EXPECT_LT(Moved(*doc)->fAlpha.CountKeys(), 100000);
    }
    // A text key copies its text: a megabyte each, counted against the
    // document's key bytes, whether the script hands the text over each time
    // or has a key copied.
    for (const char* script : {"native_text_keys.lua", "native_text_copies.lua"}) {
        SCOPED_TRACE(script);
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript(script);
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        ExpectRefusal(script, "the layer scripts of a document may add at most 64 MiB of keys");
        TavuLayer* layer = doc->Layer(0) != Moved(*doc) ? doc->Layer(0) : doc->Layer(1);
        ASSERT_EQ(layer->LayerType(), LT_SWITCH);
        auto* switcher = static_cast<SwitchLayer*>(layer);
        EXPECT_LE(switcher->SwitchValues()->CountKeys(), 65);
        EXPECT_GE(switcher->SwitchValues()->CountKeys(), 50);
    }
}

TEST_F(HostileNativeLimitsTest, ActionsStopAtTheLayersLimitAndDoublingAtTheChannels)
{
    {
        SCOPED_TRACE("new names");
        std::unique_ptr<TavuDoc> doc = OpenScript("native_actions.lua");
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        ExpectRefusal("native_actions.lua", "a layer may have at most 1000 actions");
        EXPECT_EQ(Moved(*doc)->CountPoses(), ScriptLimits::kMaxLayerActions);
    }
    {
        SCOPED_TRACE("doubling");
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript("native_insert_action.lua");
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        ExpectRefusal("native_insert_action.lua", "a channel may hold at most 1000000 keys");
        AnimChannel& alpha = Moved(*doc)->fAlpha;
        for (int i = 0; i < alpha.CountActions(); i++)
            EXPECT_LE(alpha.Action(i)->CountKeys(), ScriptLimits::kMaxChannelKeys);
    }
}

TEST_F(HostileNativeLimitsTest, PointWorkIsChargedAndTextIsBounded)
{
    {
        // Every point added tidies the whole mesh: the work stops the
        // script long before the points run out.
        SCOPED_TRACE("appended");
        std::unique_ptr<TavuDoc> doc = OpenScript("native_points.lua");
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        EXPECT_GE(Occurrences(fConsole, "ran longer than a layer script may run"), 1u) << fConsole;
        EXPECT_GT(Moved(*doc)->Mesh()->GetNumPoints(), 1000);
        EXPECT_LT(Moved(*doc)->Mesh()->GetNumPoints(), ScriptLimits::kMaxAddedPoints);
    }
    {
        // A large mesh of the document's own: each selection walk is charged.
        SCOPED_TRACE("select all");
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript("native_select_all.lua");
        T_Mesh* mesh = Moved(*doc)->Mesh();
        mesh->EnableCleanUp(false);
        KW_Vector2 at(0.0f, 0.0f);
        for (int i = 0; i < 20000; i++)
            mesh->AddPoint(at, -1, 0);
        mesh->EnableCleanUp(true);
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        EXPECT_GE(Occurrences(fConsole, "ran longer than a layer script may run"), 1u) << fConsole;
    }
    {
        SCOPED_TRACE("text");
        test_support::UseFontFolder();
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript("native_insert_text.lua");
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        ExpectRefusal("native_insert_text.lua",
                      "a text of 90000 bytes is refused; InsertText builds at most 1024.");
        // The lines that follow are charged for the points they tidy.
        EXPECT_GE(Occurrences(fConsole, "ran longer than a layer script may run"), 1u) << fConsole;
        EXPECT_GT(Moved(*doc)->Mesh()->GetNumPoints(), 1000);
        EXPECT_LT(Moved(*doc)->Mesh()->GetNumPoints(), ScriptLimits::kMaxAddedPoints);
    }
}

TEST_F(HostileNativeLimitsTest, GroupsNestNoDeeperThanTheReaderReads)
{
    std::unique_ptr<TavuDoc> doc = OpenScript("native_nesting.lua");
    ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
    ExpectRefusal("native_nesting.lua", "groups nest at most 256 levels deep");
    EXPECT_EQ(DeepestLevel(*doc), GroupLayer::kMaxNesting);

    // The document reads back whole.
    KW_MemStream written;
    written.OpenWrite(0);
    ASSERT_EQ(doc->WriteDocument(&written, nullptr), 0);
    const std::string text(written.Data(), written.Size());
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    TavuDoc read;
    read.ReadDocument(&stream);
    EXPECT_FALSE(read.HasReadError()) << stream.Error().Text();
    EXPECT_EQ(DeepestLevel(read), GroupLayer::kMaxNesting);
}

TEST_F(HostileNativeLimitsTest, SetCurFrameMovesOnlyTheScriptsFrame)
{
    {
        // Four layers running the script: moving the document would run all
        // four again from inside each.
        SCOPED_TRACE("every layer");
        std::unique_ptr<TavuDoc> doc = OpenScript("native_set_frame.lua");
        for (int i = 0; i < 3; i++)
            doc->InsertLayer(CopyLayer(Moved(*doc), doc.get()).release(), nullptr, true);
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        EXPECT_EQ(doc->CurrentFrame(), 2);
        ExpectRefusal("native_set_frame.lua",
                      "SetCurFrame(1) does not move the document while its layers are evaluated");
        EXPECT_NE(fConsole.find("script frame 3\n"), std::string::npos) << fConsole;
        EXPECT_EQ(fConsole.find("script frame 4\n"), std::string::npos) << fConsole;
    }
    {
        SCOPED_TRACE("wound back");
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript("native_frame_wind_back.lua");
        ASSERT_NO_FATAL_FAILURE(Evaluate(*doc, 2));
        EXPECT_EQ(doc->CurrentFrame(), 2);
        ExpectRefusal("native_frame_wind_back.lua", "SetCurFrame(-2147483648) does not move the document");
    }
    {
        // Bringing its own group up to date evaluates the group's layers,
        // but runs no layer script of the document while one runs.
        SCOPED_TRACE("group brought up to date");
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript("native_reentry.lua");
        TavuLayer* moved = Moved(*doc);
        doc->RemoveLayer(moved);
        auto* group = new GroupLayer();
        doc->AddLayer(group);
        group->AddLayer(moved);
        for (int i = 0; i < 3; i++)
            group->AddLayer(CopyLayer(moved, doc.get()).release());
        fConsole.clear();
        const auto start = std::chrono::steady_clock::now();
        doc->SetCurrentFrame(1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        // (Each update sets the layers that moved before back to their keys;
        // the last one evaluated keeps its move.)
        EXPECT_NEAR(group->Layer(3)->fTranslation.value.x, 0.1f, 1e-6);
        // Each of the four ran (a vector layer may run its script twice for
        // one frame), none from inside another.
        EXPECT_GE(Occurrences(fConsole, "ran at 1\n"), 4u) << fConsole;
        EXPECT_LE(Occurrences(fConsole, "ran at 1\n"), 8u) << fConsole;
    }
    {
        // A tool or menu script (no limits) still moves the document.
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript("native_set_frame.lua");
        ScriptInterface si(doc.get(), nullptr);
        si.SetCurFrame(7);
        EXPECT_EQ(doc->CurrentFrame(), 7);
        EXPECT_EQ(si.fFrame, 7);
        EXPECT_NE(fConsole.find("script frame 8\n"), std::string::npos) << fConsole;
    }
}

} // namespace
