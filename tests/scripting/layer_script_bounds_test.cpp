// Ordinary procedural animation under the bounds of layer scripts: what a
// script clears, deletes or replaces is given back, so a script that
// rebuilds its shape, keys or text on every frame runs through any number
// of frames and playback loops; a key given a new value costs a look-up; a
// caption is inserted whole, in an empty layer and in a large one. The
// scripts are in tests/data/docs/hostile_scripts (frame_*).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "lib_tavu/animstring.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/switchlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavudoc.h"
#include "tests/scripting/hostile_script_fixture.h"
#include "tests/test_support/font_folder.h"

namespace {

class LayerScriptBoundsTest : public HostileScriptFixture {};

MeshLayer* Moved(TavuDoc& doc)
{
    return static_cast<MeshLayer*>(doc.LayerByName("Moved"));
}

int Points(TavuDoc& doc)
{
    return Moved(doc)->Mesh()->GetNumPoints();
}

// The switch layer the script made.
SwitchLayer* MadeSwitch(TavuDoc& doc)
{
    for (int i = 0; i < doc.CountLayers(); i++) {
        if (doc.Layer(i)->LayerType() == LT_SWITCH)
            return static_cast<SwitchLayer*>(doc.Layer(i));
    }
    return nullptr;
}

// The caption came at the first frame, and once.
void CaptionOnce(TavuDoc& doc, int before, int first)
{
    EXPECT_GT(first, before + 100);
    EXPECT_EQ(Points(doc), first);
}

// 20,000 curves of two points each: a layer of 40,000 points.
void AddLonePoints(TavuDoc& doc)
{
    T_Mesh* mesh = Moved(doc)->Mesh();
    mesh->EnableCleanUp(false);
    KW_Vector2 at(0.0f, 0.0f);
    for (int i = 0; i < 20000; i++)
        mesh->AddPoint(at, -1, 0);
    mesh->EnableCleanUp(true);
}

TEST_F(LayerScriptBoundsTest, WorkRebuiltOnEveryFrameIsNeverRefused)
{
    test_support::UseFontFolder();
    struct Case {
        const char* script;
        int frames;                          // evaluated in turn, the range 1..60 over and over
        std::function<void(TavuDoc&)> setUp; // before the first frame (may be empty)
        std::function<void(TavuDoc&, int, int)>
            check; // after each frame: the points before the first frame and after it
    };
    const Case cases[] = {
        // 501 points a frame (a curve's first call makes two): the
        // document's 100,000 were gone at frame 200.
        {"frame_wave.lua", 260, nullptr, [](TavuDoc& doc, int, int) { ASSERT_EQ(Points(doc), 501); }},
        // 2 MiB of text keys a frame: the 128 MiB were gone at frame 64.
        {"frame_text_keys.lua", 80, nullptr,
         [](TavuDoc& doc, int, int) {
             SwitchLayer* made = MadeSwitch(doc);
             ASSERT_NE(made, nullptr);
             EXPECT_TRUE(made->SwitchValues()->HasKey(8));
             EXPECT_EQ(std::string(made->SwitchValues()->GetValue(8)).size(), 256u * 1024u);
         }},
        // 8000 keys refreshed a frame: charged as moves, they spent the
        // budget on the first refresh.
        {"frame_key_refresh.lua", 4, nullptr,
         [](TavuDoc& doc, int, int) {
             AnimVal& rotation = Moved(doc)->fRotationZ;
             EXPECT_GE(rotation.CountKeys(), 8000);
             EXPECT_FLOAT_EQ(rotation.GetValue(8000), static_cast<float>(doc.CurrentFrame()));
         }},
        // A caption inserted once, its flag set: it was inserted again on
        // every frame (the stop came after the text was built).
        {"frame_caption.lua", 5, nullptr, CaptionOnce},
        // The same in a layer of 40,000 points of the document's own.
        {"frame_caption.lua", 5, AddLonePoints, CaptionOnce},
        // A shape a letter in a layer of 40,000 points: each letter's fill
        // walked the whole mesh, and the caption was refused.
        {"frame_caption_letters.lua", 3, AddLonePoints, CaptionOnce},
        // The most text one call builds, in an empty layer.
        {"frame_caption_long.lua", 3, nullptr, CaptionOnce},
        // A caption rebuilt on every frame.
        {"frame_text_rebuilt.lua", 150, nullptr, [](TavuDoc& doc, int, int) { EXPECT_GT(Points(doc), 100); }},
    };
    // Each case on its own: a failed frame ends only its case.
    auto run = [this](const Case& c) {
        fConsole.clear();
        std::unique_ptr<TavuDoc> doc = OpenDocument(HostileScripts(c.script));
        ASSERT_NE(Moved(*doc), nullptr);
        if (c.setUp)
            c.setUp(*doc);
        const int before = Points(*doc);
        int first = 0;
        for (int i = 0; i < c.frames; i++) {
            const int frame = 1 + i % 60;
            doc->SetCurrentFrame(frame);
            ASSERT_NEAR(Moved(*doc)->fTranslation.value.x, frame / 10.0f, 1e-6) << "frame " << i + 1;
            if (i == 0)
                first = Points(*doc);
            ASSERT_NO_FATAL_FAILURE(c.check(*doc, before, first)) << "frame " << i + 1;
            // Neither refused nor stopped.
            ASSERT_EQ(fConsole, "") << "frame " << i + 1;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run(c);
    }
}

} // namespace
