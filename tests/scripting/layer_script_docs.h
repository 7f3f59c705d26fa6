// The documents of the layer-script tests (one document per case, with its
// script beside it, in tests/data/docs/layer_scripts): their paths, opening
// one as the program reads it, and counting what the console shows.
#ifndef TAVU_TESTS_SCRIPTING_LAYER_SCRIPT_DOCS_H
#define TAVU_TESTS_SCRIPTING_LAYER_SCRIPT_DOCS_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/kw_filestream.h"
#include "lib_tavu/tavudoc.h"

namespace layer_script_docs {

inline std::string LayerScriptDoc(const std::string& name)
{
    return std::string(TAVU_TEST_DATA) + "/docs/layer_scripts/" + name + ".tavu";
}

// The document read from its file; a read error fails the test.
inline std::unique_ptr<TavuDoc> OpenLayerScriptDoc(const std::string& name)
{
    KW_FileStream stream;
    EXPECT_EQ(stream.Open(LayerScriptDoc(name).c_str(), true), 0);
    auto doc = std::make_unique<TavuDoc>(&stream);
    EXPECT_STREQ(stream.Error().Text(), "");
    return doc;
}

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace layer_script_docs

#endif
