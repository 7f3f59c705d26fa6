// Shared helpers of the layer and document tests: console capture, layer
// blocks in and out of memory and files, a temporary folder, and matrix
// checks.
#ifndef TAVU_TESTS_LIB_TAVU_LAYER_TEST_SUPPORT_H
#define TAVU_TESTS_LIB_TAVU_LAYER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/kw_filestream.h"
#include "foundation/kw_matrix.h"
#include "foundation/kw_memstream.h"
#include "foundation/kw_services.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace layer_test {

// Installs capturing services for each test and restores the old ones.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { fOld = KW_SetServices(&services); }
    void TearDown() override { KW_SetServices(fOld); }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        out.swap(services.lines);
        return out;
    }

    ::CaptureServices services;

private:
    KW_Services* fOld = nullptr;
};

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

// A layer block as every kind writes it: "{", the generic values, "}".
inline void WriteGenericBlock(TavuLayer& layer, KW_IoStream* stream)
{
    stream->WriteIndent();
    stream->Write("{");
    stream->WriteNewline();
    stream->Indent();
    layer.WriteGenericValues(stream);
    stream->Unindent();
    stream->WriteIndent();
    stream->Write("}");
    stream->WriteNewline();
}

inline std::string BlockToMemory(TavuLayer& layer)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    WriteGenericBlock(layer, &stream);
    return std::string(stream.Data(), stream.Size());
}

inline std::string BlockToFile(TavuLayer& layer, const std::string& path)
{
    KW_FileStream stream;
    if (stream.Open(path.c_str(), false) != 0)
        return "<cannot open " + path + ">";
    WriteGenericBlock(layer, &stream);
    stream.Close();
    return ReadWholeFile(path);
}

// Reads a layer block from text; error receives the stream's error text.
inline bool BlockFromMemory(TavuLayer& layer, const std::string& text, std::string* error = nullptr)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    bool ok = layer.Read(&stream);
    if (error)
        *error = stream.Error().Text();
    return ok;
}

inline bool BlockFromFile(TavuLayer& layer, const std::string& path, std::string* error = nullptr)
{
    KW_FileStream stream;
    if (stream.Open(path.c_str(), true) != 0)
        return false;
    bool ok = layer.Read(&stream);
    if (error)
        *error = stream.Error().Text();
    return ok;
}

inline KW_Vector3 Apply(const KW_Matrix& m, float x, float y, float z = 0.0f)
{
    KW_Vector3 v(x, y, z);
    m.Transform(v);
    return v;
}

// The point through the matrix, divided by w.
inline KW_Vector3 Project(const KW_Matrix& m, float x, float y, float z = 0.0f)
{
    float p[4] = {x, y, z, 1.0f};
    m.TransformHomo(p);
    return KW_Vector3(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
}

inline void ExpectMatrixNear(const KW_Matrix& a, const KW_Matrix& b, float tol)
{
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "row " << r << " col " << c;
    }
}

#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tol)                                                                 \
    do {                                                                                                     \
        KW_Vector3 v_ = (v);                                                                                 \
        EXPECT_NEAR(v_.x, (ex), (tol));                                                                      \
        EXPECT_NEAR(v_.y, (ey), (tol));                                                                      \
        EXPECT_NEAR(v_.z, (ez), (tol));                                                                      \
    } while (0)

// A layer's block as written to a memory stream.
inline std::string WriteToMemory(TavuLayer& layer)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    layer.Write(&stream);
    return std::string(stream.Data(), stream.Size());
}

// Reads a block text into the layer at the given format version; error
// receives the stream's first error text.
inline bool ReadFromMemory(TavuLayer& layer, const std::string& text, std::string* error = nullptr,
                           int version = TavuDoc::kFormatVersion)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    stream.SetVersion(version);
    bool ok = layer.Read(&stream);
    if (error)
        *error = stream.Error().Text();
    return ok;
}

} // namespace layer_test

#endif
