// Layer scripts written to harm whoever opens their document: they reach for
// the binding runtime's internals, keep objects whose native side goes away,
// and ask questions that would open windows. Each is a small document with
// its script in tests/data/docs/layer_scripts. The script is stopped (or
// refused) with a line on the console and the document goes on evaluating;
// run under the sanitizers these tests also show that no freed or foreign
// memory is touched.
#include <gtest/gtest.h>

#include "app/cmdline_render.h"
#include "app/scriptstartup.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/meshlayer.h"
#include "lib_tavu/t_mesh.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "scripting/scripthost.h"
#include "tests/scripting/layer_script_docs.h"
#include "tests/scripting/script_session_fixture.h"
#include "tests/test_support/temp_folder.h"
#include "ui/core/kw_message.h"
#include "ui/kw_luaconsole.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

using layer_script_docs::CountOf;
using layer_script_docs::LayerScriptDoc;

class HostileLayerScriptTest : public ScriptSessionFixture<KW_Services> {
protected:
    std::unique_ptr<TavuDoc> Open(const std::string& name)
    {
        return layer_script_docs::OpenLayerScriptDoc(name);
    }

    // The scripted layer's translation: the script moves it to frame / 10.
    static float MovedTo(TavuDoc& doc)
    {
        TavuLayer* layer = doc.LayerByName("scripted");
        if (layer == nullptr)
            layer = doc.LayerByName("jumping square");
        return layer != nullptr ? layer->fTranslation.value.x : -1.0f;
    }

    // Runs Lua text in the full environment of the tool scripts.
    bool Trusted(const std::string& chunk)
    {
        const std::string path = fFolder.Path("trusted.lua");
        FILE* f = std::fopen(path.c_str(), "w");
        if (f == nullptr)
            return false;
        std::fputs(chunk.c_str(), f);
        std::fclose(f);
        bool ok = false;
        return fSession->Host().RunFile(path.c_str()) == 0 &&
               fSession->Host().GetGlobalBool("ok", &ok) == 0 && ok;
    }
};

TEST_F(HostileLayerScriptTest, AnOrdinaryScriptMovesItsLayer)
{
    std::unique_ptr<TavuDoc> doc = Open("moves");
    doc->SetCurrentFrame(1);
    EXPECT_NEAR(MovedTo(*doc), 0.1f, 1e-6);
    doc->SetCurrentFrame(2);
    EXPECT_NEAR(MovedTo(*doc), 0.2f, 1e-6);
    EXPECT_EQ(fConsole, "");
}

TEST_F(HostileLayerScriptTest, TheRuntimesInternalsAreRefusedAndTheBindingsStay)
{
    std::unique_ptr<TavuDoc> doc = Open("internals");
    fConsole.clear();
    doc->SetCurrentFrame(1);
    doc->SetCurrentFrame(2);
    EXPECT_NEAR(MovedTo(*doc), 0.2f, 1e-6);
    EXPECT_EQ(fConsole.find("reached"), std::string::npos) << fConsole;
    EXPECT_EQ(CountOf(fConsole, "layer scripted alpha 1 kept"), 2u) << fConsole;

    // The tool scripts keep the whole runtime, its tables unchanged.
    EXPECT_TRUE(
        Trusted("local l = TAVU.TavuLayer:new_local()\n"
                "ok = l[\".get\"].fAlpha ~= nil and l.fAlpha.value == 1 and type(l.delete) == 'function'\n"
                "  and type(TAVU.TavuLayer.new) == 'function' and l.tolua_ubox ~= nil\n"))
        << fConsole;
}

// The layer script's values live apart: a tool script's value of the same
// layer, with its script field, outlives the layer script's calls.
TEST_F(HostileLayerScriptTest, AToolScriptsValuesOutliveTheLayerScriptsCalls)
{
    std::unique_ptr<TavuDoc> doc = Open("moves");
    ASSERT_TRUE(Trusted("function Keep(layer) kept = layer kept.note = 'mine' end ok = true"));
    KW_LuaHost& host = fSession->Host();
    ASSERT_EQ(host.BeginGlobalCall("Keep"), 0);
    host.PushObject(doc->LayerByName("scripted"), "TavuLayer");
    host.Call();
    doc->SetCurrentFrame(1);
    doc->SetCurrentFrame(2);
    EXPECT_NEAR(MovedTo(*doc), 0.2f, 1e-6);
    EXPECT_TRUE(Trusted("ok = kept:Name() == 'scripted' and kept.note == 'mine'")) << fConsole;
}

TEST_F(HostileLayerScriptTest, ObjectsKeptFromAnEarlierCallAreForgotten)
{
    struct Case {
        const char* doc;
        const char* error;
        bool deleteOther; // the document deletes the other layer between the calls
    };
    const Case cases[] = {
        {"kept_interface", "invalid 'self' in accessing variable 'fLayer'", false},
        {"kept_layer", "invalid 'self' in function 'SetName'", true},
        // Within one call: the script deletes the point it holds.
        {"deleted_point", "invalid 'self' in accessing variable 'fSelected'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        std::unique_ptr<TavuDoc> doc = Open(c.doc);
        doc->SetCurrentFrame(1);
        if (c.deleteOther) {
            TavuLayer* other = doc->LayerByName("other");
            ASSERT_NE(other, nullptr);
            doc->RemoveLayer(other);
            delete other;
        }
        fConsole.clear();
        doc->SetCurrentFrame(2);
        EXPECT_NEAR(MovedTo(*doc), 0.2f, 1e-6);
        EXPECT_EQ(CountOf(fConsole, "invalid 'self'"), 1u) << fConsole;
        EXPECT_NE(fConsole.find(c.error), std::string::npos) << fConsole;
        EXPECT_EQ(doc->LayerByName("changed through a kept interface"), nullptr);
        EXPECT_EQ(doc->LayerByName("changed through a kept layer"), nullptr);
    }
}

TEST_F(HostileLayerScriptTest, AQuestionTakesItsDefaultAnswerWithoutAWindow)
{
    std::unique_ptr<TavuDoc> doc = Open("twin_shape");
    fConsole.clear();
    doc->SetCurrentFrame(1);
    EXPECT_NEAR(MovedTo(*doc), 0.1f, 1e-6);
    // "Yes": the older shape is kept and no second one is made.
    EXPECT_NE(fConsole.find("A layer script cannot open windows: an alert was not shown."), std::string::npos)
        << fConsole;
    EXPECT_NE(fConsole.find("shape 0"), std::string::npos) << fConsole;
    auto* layer = static_cast<MeshLayer*>(doc->LayerByName("jumping square"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Mesh()->GetNumShapes(), 1);
}

TEST_F(HostileLayerScriptTest, TheCommandLineRenderReportsOnStandardErrorAndFinishes)
{
    KW_SetConsoleSink(nullptr); // as under "tavu -r": no display, so standard error
    fSession.reset();
    fSession = StartScripting(&fSettings);
    if (CountImageWriters() == 0)
        InitImageCodecs();

    for (const char* name : {"twin_shape", "internals", "kept_interface"}) {
        SCOPED_TRACE(name);
        CommandLineRenderOptions options;
        options.inputPath = LayerScriptDoc(name).c_str();
        options.outputPath = fFolder.Path(std::string(name) + ".png").c_str();
        options.format = PngWriterIndex;
        options.startFrame = 1;
        options.endFrame = 2;
        KW_FileStream input;
        ASSERT_EQ(input.Open(LayerScriptDoc(name).c_str(), true), 0);
        FILE* printed = tmpfile();
        ASSERT_NE(printed, nullptr);
        testing::internal::CaptureStderr();
        const int status = RenderDocumentFromCommandLine(options, &input, printed);
        const std::string errors = testing::internal::GetCapturedStderr();
        fclose(printed);
        EXPECT_EQ(status, 0) << errors;
        EXPECT_EQ(errors.find("reached"), std::string::npos) << errors;
        if (std::string(name) == "twin_shape") {
            EXPECT_NE(errors.find("cannot open windows"), std::string::npos) << errors;
        }
    }
}

} // namespace
