// Layer scripts that size particle swarms, nest them, or copy layers on
// every frame. A request past what the document's scripts may still make
// - the native memory, nested swarms beyond what the reader reads, the key
// bytes, the work a call may do - is refused before anything is made, with
// one line on the Lua console naming the call; the script and the
// evaluation go on, and every case ends quickly. Ordinary swarms and copies
// are made as before. The scripts are written by each test beside its
// document.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_tavu/animstring.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/tavudoc.h"
#include "scripting/limitedbindings_layers.h"
#include "scripting/scriptinterface.h"
#include "scripting/scriptlimits.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/scripting/hostile_script_fixture.h"
#include "tests/test_support/files.h"
#include "tests/test_support/hostile_time.h"
#include "ui/kw_luasandbox.h"

namespace {

// Every script moves its layer first, keeps that layer as "home" (the
// interface's layer follows the layers the script makes) and has "make"
// for a new layer of the kind, named, at the top level or in a group.
const char kPrelude[] = R"(local function move(si)
    local v = si.layer.fTranslation.value
    v.x = si.frame / 10
    si.layer.fTranslation.value = v
end

local function make(si, home, kind, name, group)
    si:SetSelLayer(home)
    local made = si:CreateNewLayer(kind)
    if made == nil then
        return nil
    end
    made:SetName(name)
    if group ~= nil then
        si:PlaceLayerInGroup(made, group)
    end
    return made
end

local done = false
)";

void ForEachLayer(TavuDoc& doc, const std::function<void(TavuLayer*)>& f)
{
    std::vector<TavuLayer*> pending;
    for (int i = 0; i < doc.CountLayers(); i++)
        pending.push_back(doc.Layer(i));
    while (!pending.empty()) {
        TavuLayer* layer = pending.back();
        pending.pop_back();
        f(layer);
        if (layer->IsGroupType()) {
            auto* group = static_cast<GroupLayer*>(layer);
            for (int i = 0; i < group->CountLayers(); i++)
                pending.push_back(group->Layer(i));
        }
    }
}

int Count(const ParticleLayer* swarm)
{
    int count = 0;
    int preview = 0;
    swarm->GetNumParticles(&count, &preview);
    return count;
}

ParticleLayer* Swarm(TavuDoc& doc, const char* name)
{
    TavuLayer* layer = nullptr;
    ForEachLayer(doc, [&](TavuLayer* l) {
        if (std::string(l->Name()) == name)
            layer = l;
    });
    return layer != nullptr && layer->LayerType() == LT_PARTICLE ? static_cast<ParticleLayer*>(layer)
                                                                 : nullptr;
}

// The reader's measure of the swarms nested down from layer: the largest
// product of the particle counts on a path times the longest lifetime on
// it.
long long NestedSteps(const TavuLayer* layer, long long counts = 1, long long lifetime = 1)
{
    if (layer->LayerType() == LT_PARTICLE) {
        const auto* swarm = static_cast<const ParticleLayer*>(layer);
        counts *= Count(swarm);
        lifetime = std::max<long long>(lifetime, swarm->Lifetime());
    }
    long long worst = counts * lifetime;
    if (layer->IsGroupType()) {
        const auto* group = static_cast<const GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); i++)
            worst = std::max(worst, NestedSteps(group->Layer(i), counts, lifetime));
    }
    return worst;
}

int CountSwarms(const TavuLayer* layer)
{
    int swarms = layer->LayerType() == LT_PARTICLE;
    if (layer->IsGroupType()) {
        const auto* group = static_cast<const GroupLayer*>(layer);
        for (int i = 0; i < group->CountLayers(); i++)
            swarms += CountSwarms(group->Layer(i));
    }
    return swarms;
}

// The worst of the document's trees in which swarms nest.
long long WorstNesting(TavuDoc& doc)
{
    long long worst = 0;
    for (int i = 0; i < doc.CountLayers(); i++) {
        if (CountSwarms(doc.Layer(i)) > 1)
            worst = std::max(worst, NestedSteps(doc.Layer(i)));
    }
    return worst;
}

const int64_t kMiB = 1024 * 1024;

class LayerScriptNativeTest : public HostileScriptFixture {
protected:
    // The test document running a script of the prelude and body, which
    // LayerScript runs after moving its layer.
    std::unique_ptr<TavuDoc> OpenScript(const std::string& name, const std::string& body)
    {
        fScript = fFolder.Path(name + ".lua");
        test_support::WriteWholeFile(fScript, kPrelude +
                                                  std::string("\nfunction LayerScript(si)\n    move(si)\n") +
                                                  "    local home = si.layer\n" + body + "\nend\n");
        return OpenDocument(fScript);
    }
    // How often the console says what, for the script.
    size_t Lines(const std::string& what) const
    {
        return Occurrences(fConsole, "Layer script \"" + fScript + "\": " + what);
    }

    std::string fScript;
};

// The line of the native memory's bound for a request of that many bytes.
std::string MemoryLine(const char* call, int64_t bytes)
{
    return std::string(call) + " would take " + std::to_string((bytes + kMiB - 1) / kMiB) +
           " MiB; the layer scripts of a document may hold at most " +
           std::to_string(KW_LuaSandbox::kDefaultNativeBudget / kMiB) +
           " MiB of memory, and nothing is made.";
}

const char kSwarmLine[] =
    " would make nested particle layers cost more than 100000000 particle steps a frame";

TEST_F(LayerScriptNativeTest, WhatAScriptMakesOnEveryFrameIsRefusedInTime)
{
    struct Case {
        const char* name;
        const char* body;
        int frames;                          // evaluated 1..frames
        std::function<void(TavuDoc&)> setUp; // before the first frame (may be empty)
        std::string line;                    // said once, after the script's path
        std::function<void(TavuDoc&)> check; // afterwards
    };
    const int64_t swarmPool = 100000 * static_cast<int64_t>(sizeof(ParticleRecord));
    const Case cases[] = {
        // Five new swarms of 100,000 a frame: the pools went on to gigabytes.
        {"five_swarms",
         R"(    for i = 1, 5 do
        local swarm = si:LayerAsParticle(si:CreateNewLayer(6))
        swarm:SetNumParticles(100000, 100)
    end)",
         6, nullptr, MemoryLine("SetNumParticles", swarmPool),
         [&](TavuDoc& doc) {
             int full = 0;
             int refused = 0;
             ForEachLayer(doc, [&](TavuLayer* l) {
                 if (l->LayerType() == LT_PARTICLE)
                     (Count(static_cast<ParticleLayer*>(l)) == 100000 ? full : refused)++;
             });
             EXPECT_GE(full, 5);
             EXPECT_LE(full * swarmPool, KW_LuaSandbox::kDefaultNativeBudget);
             EXPECT_GT(refused, 0);
         }},
        // A swarm of 100,000 in a swarm of 100,000: no frame in minutes.
        // (Asked again on every frame: one line.)
        {"swarm_of_swarms",
         R"(    if not done then
        done = true
        local outer = si:LayerAsParticle(make(si, home, 6, "outer"))
        local inner = si:LayerAsParticle(make(si, home, 6, "inner", outer))
        make(si, home, 1, "spark", inner)
    end
    local outer = si:LayerAsParticle(si.document:LayerByName("outer"))
    local inner = si:LayerAsParticle(si:LayerAsGroup(outer):LayerByName("inner"))
    outer:SetNumParticles(100000, 100)
    inner:SetNumParticles(100000, 100))",
         3, nullptr, std::string("SetNumParticles(100000)") + kSwarmLine,
         [](TavuDoc& doc) {
             ASSERT_NE(Swarm(doc, "outer"), nullptr);
             ASSERT_NE(Swarm(doc, "inner"), nullptr);
             EXPECT_EQ(Swarm(doc, "inner")->Parent(), Swarm(doc, "outer"));
             EXPECT_EQ(Count(Swarm(doc, "outer")), ParticleLayer::kDefaultCount);
             EXPECT_EQ(Count(Swarm(doc, "inner")), ParticleLayer::kDefaultCount);
             ASSERT_LE(WorstNesting(doc), ParticleLayer::kMaxStartSteps);
             // The frame renders, the inner swarm run for every particle of
             // the outer one.
             render_test::Render r(&doc);
             r.settings.startFrame = r.settings.endFrame = doc.CurrentFrame();
             r.Run();
         }},
        // Four copies a frame of a layer of 500,000 keys: each copy takes
        // longer than a call may run.
        {"copies_of_keys", R"(    for i = 1, 4 do
        si:DuplicateLayer(si.document:LayerByName("keys"))
    end)",
         3,
         [](TavuDoc& doc) {
             auto* keys = new MeshLayer();
             keys->SetName("keys");
             for (int frame = 1; frame <= 500000; frame++)
                 keys->fAlpha.SetValue(frame, 0.5f);
             doc.AddLayer(keys);
         },
         "DuplicateLayer would pass the instructions a layer-script call may run; nothing is done.",
         [](TavuDoc& doc) { EXPECT_EQ(doc.CountLayers(), 2); }},
        // Copies of a layer holding a text of a megabyte: each is within a
        // call's work, and they stop at the document's key bytes, before the
        // memory its scripts may hold is gone.
        {"copies_of_text", R"(    for i = 1, 8 do
        si:DuplicateLayer(si.document:LayerByName("texts"))
    end)",
         24,
         [](TavuDoc& doc) {
             auto* texts = new SwitchLayer();
             texts->SetName("texts");
             texts->SwitchValues()->SetValue(1, std::string(kMiB, 'x').c_str());
             doc.AddLayer(texts);
         },
         "the layer scripts of a document may add at most 64 MiB of keys",
         [](TavuDoc& doc) {
             EXPECT_GE(doc.CountLayers(), 2 + 10);
             EXPECT_LE(doc.CountLayers(), 2 + ScriptLimits::kMaxAddedKeyBytes / kMiB);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenScript(c.name, c.body);
        if (c.setUp)
            c.setUp(*doc);
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 1; frame <= c.frames; frame++) {
            doc->SetCurrentFrame(frame);
            EXPECT_NEAR(MovedX(*doc), frame / 10.0f, 1e-6) << "frame " << frame;
        }
        c.check(*doc);
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        EXPECT_EQ(Lines(c.line), 1u) << fConsole;
        // Refused, not stopped.
        EXPECT_EQ(Occurrences(fConsole, "they are stopped"), 0u) << fConsole;
    }
}

// Every change that can nest swarms deeper is refused where the reader would
// refuse the document, and made up to there. The swarms are made of the
// defaults (100 particles, a lifetime of 24) unless the case says more.
TEST_F(LayerScriptNativeTest, SwarmsNestNoDeeperThanTheReaderReads)
{
    // Two levels: "outer" holding "inner".
    const std::string kTwo = R"(    local outer = si:LayerAsParticle(make(si, home, 6, "outer"))
    local inner = si:LayerAsParticle(make(si, home, 6, "inner", outer))
)";
    // A third level, "innermost", with a vector layer "leaf" in it.
    const std::string kThree =
        kTwo + R"(    local innermost = si:LayerAsParticle(make(si, home, 6, "innermost", inner))
    local leaf = make(si, home, 1, "leaf", innermost)
)";
    struct Case {
        const char* name;
        std::string body;
        const char* refused; // the call in the refusal's line; null: none
        std::function<void(TavuDoc&)> check;
    };
    const Case cases[] = {
        // 100 x 41,666 x 24 = 99,998,400 particle steps; one more particle
        // passes 100,000,000.
        {"count at the bound", kTwo + "    inner:SetNumParticles(41666, 10)\n", nullptr,
         [](TavuDoc& doc) { EXPECT_EQ(Count(Swarm(doc, "inner")), 41666); }},
        {"count past the bound", kTwo + "    inner:SetNumParticles(41667, 10)\n", "SetNumParticles(41667)",
         [](TavuDoc& doc) { EXPECT_EQ(Count(Swarm(doc, "inner")), ParticleLayer::kDefaultCount); }},
        // The outer swarm's count multiplies the inner one's too.
        {"outer count past the bound", kTwo + "    outer:SetNumParticles(41667, 10)\n",
         "SetNumParticles(41667)",
         [](TavuDoc& doc) { EXPECT_EQ(Count(Swarm(doc, "outer")), ParticleLayer::kDefaultCount); }},
        // 100 x 100 x 10,000 is the bound itself.
        {"lifetime at the bound", kTwo + "    inner:SetLifetime(10000)\n", nullptr,
         [](TavuDoc& doc) { EXPECT_EQ(Swarm(doc, "inner")->Lifetime(), 10000); }},
        {"lifetime past the bound", kTwo + "    outer:SetLifetime(10001)\n", "SetLifetime(10001)",
         [](TavuDoc& doc) { EXPECT_EQ(Swarm(doc, "outer")->Lifetime(), ParticleLayer::kDefaultLifetime); }},
        // Three levels of 100 (24,000,000) are read; a fourth is not.
        {"fourth level created in place", kThree + R"(    si:SetSelLayer(leaf)
    print("fourth " .. tostring(si:CreateNewLayer(6)))
)",
         "CreateNewLayer",
         [this](TavuDoc& doc) {
             EXPECT_NE(Swarm(doc, "innermost"), nullptr);
             EXPECT_NE(fConsole.find("fourth nil\n"), std::string::npos) << fConsole;
         }},
        {"fourth level placed in",
         kThree + "    si:PlaceLayerInGroup(make(si, home, 6, \"fourth\"), innermost)\n", "PlaceLayerInGroup",
         [](TavuDoc& doc) { EXPECT_EQ(Swarm(doc, "fourth")->Parent(), nullptr); }},
        {"swarm placed behind a nested layer",
         kThree + "    si:PlaceLayerBehindAnother(make(si, home, 6, \"fourth\"), leaf)\n",
         "PlaceLayerBehindAnother", [](TavuDoc& doc) { EXPECT_EQ(Swarm(doc, "fourth")->Parent(), nullptr); }},
        // A group holding a swarm, moved into a swarm: its swarm nests too.
        {"group of a large swarm placed in a swarm", kTwo + R"(    local group = make(si, home, 3, "group")
    local large = si:LayerAsParticle(make(si, home, 6, "large", group))
    large:SetNumParticles(20000, 10)
    si:PlaceLayerInGroup(group, inner)
)",
         "PlaceLayerInGroup", [](TavuDoc& doc) { EXPECT_EQ(Count(Swarm(doc, "large")), 20000); }},
        // A swarm alone keeps the limits its setters keep: its start is
        // bounded by the simulation, as before.
        {"a swarm alone", R"(    local alone = si:LayerAsParticle(make(si, home, 6, "alone"))
    alone:SetNumParticles(100000, 100)
    alone:SetLifetime(100000)
)",
         nullptr,
         [](TavuDoc& doc) {
             EXPECT_EQ(Count(Swarm(doc, "alone")), 100000);
             EXPECT_EQ(Swarm(doc, "alone")->Lifetime(), 100000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc =
            OpenScript("nesting", "    if done then\n        return\n    end\n    done = true\n" + c.body);
        const auto start = std::chrono::steady_clock::now();
        doc->SetCurrentFrame(1);
        doc->SetCurrentFrame(2);
        EXPECT_LT(std::chrono::steady_clock::now() - start, test_support::kHostileCaseTimeLimit);
        EXPECT_NEAR(MovedX(*doc), 0.2f, 1e-6);
        if (c.refused != nullptr) {
            EXPECT_EQ(Lines(std::string(c.refused) + kSwarmLine), 1u) << fConsole;
        } else {
            EXPECT_EQ(Occurrences(fConsole, kSwarmLine), 0u) << fConsole;
        }
        EXPECT_LE(WorstNesting(*doc), ParticleLayer::kMaxStartSteps);
        c.check(*doc);
    }
}

// A copy is decided before it is made: its layers, points and key bytes -
// measured as the limits measure the document - each against the room the
// document's scripts have left, a byte, a point or a layer short and just
// enough. (The bindings called as the script calls them, with limits that
// have no budget of their own: only the counts decide.)
TEST_F(LayerScriptNativeTest, ACopyIsMadeOnlyWhenAllOfItFits)
{
    // A group holding a square with keys: two layers.
    TavuDoc doc;
    auto* group = new GroupLayer();
    group->SetName("group");
    doc.AddLayer(group);
    MeshLayer* square =
        render_test::AddSquareLayer(&doc, group, 0.0f, 0.0f, 0.2f, render_test::Rgba(0, 0, 200, 255));
    for (int frame = 1; frame <= 100; frame++)
        square->fAlpha.SetValue(frame, frame / 100.0f);
    const ScriptHoldings copy = MeasureHoldings(&doc);
    ASSERT_EQ(copy.layers, 2);
    ASSERT_GT(copy.points, 0);
    ASSERT_GT(copy.keyBytes, 100 * static_cast<int64_t>(ScriptLimits::kKeySlotBytes));

    lua_State* L = fSession->Host().State();
    struct Case {
        const char* name;
        std::function<void(ScriptLimits&, int64_t short_)> fill; // leaves the room short by short_ (0 or 1)
        std::string line;
    };
    const Case cases[] = {
        {"layers",
         [&](ScriptLimits& limits, int64_t s) {
             ASSERT_TRUE(
                 limits.MayAddLayers(ScriptLimits::kMaxAddedLayers - static_cast<int>(copy.layers - s)));
         },
         "Layer scripts may add at most 1000 layers to a document; no more are added."},
        {"points",
         [&](ScriptLimits& limits, int64_t s) {
             limits.ChargePoints(ScriptLimits::kMaxAddedPoints - copy.points + s);
         },
         "DuplicateLayer would add " + std::to_string(copy.points) +
             " points; the layer scripts of a document may add at most 100000 points, and nothing is added."},
        {"key bytes",
         [&](ScriptLimits& limits, int64_t s) {
             ASSERT_TRUE(limits.ChargeKeys(
                 1, static_cast<size_t>(ScriptLimits::kMaxAddedKeyBytes - copy.keyBytes + s)));
         },
         "the layer scripts of a document may add at most 64 MiB of keys; no more keys are added."},
    };
    for (const Case& c : cases) {
        for (const int64_t shortBy : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (shortBy ? ": short" : ": enough"));
            fConsole.clear();
            ScriptLimits limits;
            limits.SetScript("copier.lua", nullptr);
            limits.BeginCall(&doc);
            ScriptLimits* former = SetCurrentScriptLimits(L, &limits);
            ScriptInterface si(&doc, nullptr);
            si.fLimits = &limits;
            c.fill(limits, shortBy);
            const int64_t keysBefore = limits.Used(ScriptLimits::kKeys);
            const int64_t pointsBefore = limits.Used(ScriptLimits::kPoints);
            TavuLayer* made = DuplicateLayer(&si, L, group);
            SetCurrentScriptLimits(L, former);
            if (shortBy != 0) {
                EXPECT_EQ(made, nullptr);
                EXPECT_EQ(doc.CountLayers(), 1);
                EXPECT_EQ(fConsole, "Layer script \"copier.lua\": " + c.line + "\n");
            } else {
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(doc.CountLayers(), 2);
                EXPECT_EQ(fConsole, "");
                // What it added is counted at once.
                EXPECT_EQ(limits.Used(ScriptLimits::kKeys), keysBefore + copy.keyBytes);
                EXPECT_EQ(limits.Used(ScriptLimits::kPoints), pointsBefore + copy.points);
                doc.SetCurrentLayer(group);
                doc.RemoveLayer(made);
                delete made;
            }
        }
    }

    // Outside a layer script (a tool or menu script) the copy is made as
    // before.
    ScriptInterface si(&doc, nullptr);
    ASSERT_EQ(ScriptLimitsOf(L), nullptr);
    TavuLayer* made = DuplicateLayer(&si, L, group);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(doc.CountLayers(), 2);
    EXPECT_EQ(fConsole, "");
}

// Ordinary swarms and copies made by a script on every frame: nothing is
// refused, however many frames go by.
TEST_F(LayerScriptNativeTest, OrdinarySwarmsAndCopiesAreMadeAsBefore)
{
    {
        // A swarm of 1,000 particles of a red square.
        SCOPED_TRACE("swarm");
        std::unique_ptr<TavuDoc> doc = OpenScript("sparks", R"(    if done then
        return
    end
    done = true
    local sparks = si:LayerAsParticle(make(si, home, 6, "sparks"))
    sparks:SetRandomSeed(5)
    sparks:SetNumParticles(1000, 100)
    sparks:SetLifetime(48)
    sparks:FinalizeSettings())");
        doc->SetCurrentFrame(1);
        ParticleLayer* sparks = Swarm(*doc, "sparks");
        ASSERT_NE(sparks, nullptr);
        render_test::AddSquareLayer(doc.get(), sparks, 0.0f, 0.0f, 0.1f, render_test::Rgba(220, 30, 30, 255),
                                    "spark");
        sparks->FinalizeSettings();
        for (int frame = 2; frame <= 30; frame++)
            doc->SetCurrentFrame(frame);
        EXPECT_EQ(Count(sparks), 1000);
        EXPECT_EQ(sparks->Lifetime(), 48);
        render_test::Render r(doc);
        r.settings.startFrame = r.settings.endFrame = 30;
        r.Run();
        int red = 0;
        for (int y = 0; y < r.frame.Height(); y++) {
            for (int x = 0; x < r.frame.Width(); x++)
                red += r.Pixel(x, y).r > 150;
        }
        EXPECT_GT(red, 0);
        EXPECT_EQ(fConsole, "");
    }
    {
        // A small layer copied on every frame and the copy deleted: more
        // copies than a document's scripts may add at once.
        SCOPED_TRACE("copies");
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc =
            OpenScript("copies", R"(    local copy = si:DuplicateLayer(si.document:LayerByName("small"))
    if copy ~= nil then
        copy:SetName("copy")
    end)");
        MeshLayer* small = render_test::AddSquareLayer(doc.get(), nullptr, 0.0f, 0.0f, 0.2f,
                                                       render_test::Rgba(0, 0, 200, 255), "small");
        for (int frame = 0; frame <= 60; frame++)
            small->fRotationZ.SetValue(frame, frame * 0.1f);
        const int rounds = ScriptLimits::kMaxAddedLayers + 100;
        for (int i = 0; i < rounds; i++) {
            const int frame = 1 + i % 60;
            doc->SetCurrentFrame(frame);
            ASSERT_NEAR(MovedX(*doc), frame / 10.0f, 1e-6) << "round " << i;
            int copies = 0;
            doc->SetCurrentLayer(doc->LayerByName("Moved")); // (the copy was)
            while (TavuLayer* copy = doc->LayerByName("copy")) {
                ASSERT_EQ(copy->fRotationZ.CountKeys(), 61);
                doc->RemoveLayer(copy);
                delete copy;
                copies++;
            }
            ASSERT_GE(copies, 1) << "round " << i;
            ASSERT_EQ(fConsole, "") << "round " << i;
        }
    }
}

} // namespace
