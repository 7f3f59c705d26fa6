// Layer scripts that keep a reference into storage the model frees or
// replaces under them: parts of a 3D mesh reloaded from its file, a point
// group replaced by one of the same name, and a particle pool grown by a
// child's script while the particle layer places that child. Each is a
// small document with its script in tests/data/docs/layer_scripts. What the
// script held reads as gone (the nil-self error, or no object), the pool
// stays where the placement holds it, and the document goes on evaluating
// and rendering; under the sanitizers these tests also show that no freed
// memory is touched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/kw_services.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/tavudoc.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/scripting/layer_script_docs.h"
#include "tests/scripting/script_session_fixture.h"

namespace {

using layer_script_docs::CountOf;
using layer_script_docs::OpenLayerScriptDoc;

class HostileLayerScriptMemoryTest : public ScriptSessionFixture<KW_Services> {
protected:
    // The layer the script moves to frame / 10.
    static float MovedTo(TavuDoc& doc, const char* name)
    {
        TavuLayer* layer = doc.LayerByName(name);
        return layer != nullptr ? layer->fTranslation.value.x : -1.0f;
    }
};

// Each script holds parts, has its container free them, and uses them: every
// use is told the part is gone, and what it asks for afterwards is the
// container's own.
TEST_F(HostileLayerScriptMemoryTest, PartsFreedUnderAScriptAreGoneForIt)
{
    const struct Case {
        const char* doc;
        const char* layer;
        std::vector<std::string> lines; // printed by the script, in order, at each frame
        size_t gone;                    // how many of them are nil-self errors
    } cases[] = {
        {"memory_mesh_reload",
         "scripted",
         {"faces 2 materials 2", "use 1: invalid 'self' in accessing variable 'p1'",
          "use 2: invalid 'self' in accessing variable 'p1'",
          "use 3: invalid 'self' in accessing variable 'color'",
          "use 4: invalid 'self' in accessing variable 'color'",
          "use 5: invalid 'self' in accessing variable 'r'",
          // A material that is gone is no object: nothing is added.
          "use 6: done", "materials 2", "new face 3 colour 255"},
         5},
        {"memory_group_replaced",
         "jumping square",
         {"groups 1", "use 1: invalid 'self' in function 'GroupName'",
          "use 2: invalid 'self' in function 'GetPoint'",
          // The point is not freed, but it belongs to a mesh that freed a
          // part since it was handed out.
          "use 3: invalid 'self' in accessing variable 'fSelected'", "new group held of 4"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        std::unique_ptr<TavuDoc> doc = OpenLayerScriptDoc(c.doc);
        for (int frame : {1, 2}) {
            fConsole.clear();
            doc->SetCurrentFrame(frame);
            EXPECT_NEAR(MovedTo(*doc, c.layer), frame / 10.0f, 1e-6);
            size_t at = 0;
            for (const std::string& line : c.lines) {
                const size_t found = fConsole.find(line + "\n", at);
                EXPECT_NE(found, std::string::npos) << line << "\n" << fConsole;
                if (found != std::string::npos)
                    at = found + line.size();
            }
            EXPECT_EQ(CountOf(fConsole, "invalid 'self'"), c.gone) << fConsole;
        }
    }
}

// The children's scripts grow the pool while the layer places them, in the
// render item and in the editing view's drawing (draft frames): the pool
// the placement holds stays until it ends, and the larger count is applied
// then.
TEST_F(HostileLayerScriptMemoryTest, AChildsScriptGrowsTheParticlePoolOnlyAfterThePlacement)
{
    for (const bool draft : {false, true}) {
        SCOPED_TRACE(draft ? "draft frames" : "rendered frames");
        std::unique_ptr<TavuDoc> doc = OpenLayerScriptDoc("memory_particle_count");
        auto* swarm = static_cast<ParticleLayer*>(doc->LayerByName("swarm"));
        ASSERT_NE(swarm, nullptr);
        ASSERT_EQ(swarm->LayerType(), LT_PARTICLE);
        int count = 0;
        int preview = 0;
        swarm->GetNumParticles(&count, &preview);
        ASSERT_EQ(count, 100);

        fConsole.clear();
        for (int frame : {1, 2}) {
            doc->SetCurrentFrame(frame);
            render_test::Render r(doc);
            r.settings.startFrame = frame;
            r.settings.endFrame = frame;
            r.settings.draftMode = draft;
            r.Run();
        }
        EXPECT_EQ(fConsole, "");
        int grown = 0;
        swarm->GetNumParticles(&grown, &preview);
        // At least one placement asked for one more; each placement applies
        // its last request once it ends.
        EXPECT_GT(grown, 100);
        EXPECT_LE(grown, 104);
        EXPECT_EQ(swarm->CountParticles(), grown);
    }
}

} // namespace
