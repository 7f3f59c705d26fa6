// The fixture of the hostile layer-script tests: the program's script
// session under quiet services, and the test document (one vector layer
// "Moved") naming a script of tests/data/docs/hostile_scripts, read from a
// file as the program reads it. Each script moves that layer first.
#ifndef TAVU_TESTS_SCRIPTING_HOSTILE_SCRIPT_FIXTURE_H
#define TAVU_TESTS_SCRIPTING_HOSTILE_SCRIPT_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/scripting/layer_script_docs.h"
#include "tests/scripting/script_session_fixture.h"
#include "tests/test_support/files.h"

class HostileScriptFixture : public ScriptSessionFixture<QuietScriptServices> {
protected:
    static std::string HostileScripts(const std::string& name)
    {
        return std::string(TAVU_TEST_DATA) + "/docs/hostile_scripts/" + name;
    }
    // The test document's text naming the script.
    static std::string DocumentText(const std::string& scriptPath)
    {
        std::string text = test_support::ReadWholeFile(HostileScripts("scripted_layer.tavu"));
        const std::string mark = "SCRIPT_PATH";
        const size_t at = text.find(mark);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            text.replace(at, mark.size(), scriptPath);
        return text;
    }
    // The test document naming the script, written to a file of its own and
    // read back; a read error fails the test.
    std::unique_ptr<TavuDoc> OpenDocument(const std::string& scriptPath)
    {
        const std::string path = fFolder.Path("doc" + std::to_string(fDocuments++) + ".tavu");
        test_support::WriteWholeFile(path, DocumentText(scriptPath));
        return render_test::ReadDocument(path);
    }
    static float MovedX(TavuDoc& doc)
    {
        TavuLayer* moved = doc.LayerByName("Moved");
        return moved != nullptr ? moved->fTranslation.value.x : -1.0f;
    }
    static size_t Occurrences(const std::string& text, const std::string& part)
    {
        return layer_script_docs::CountOf(text, part);
    }

private:
    int fDocuments = 0;
};

#endif
