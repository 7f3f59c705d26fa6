// Documents made to hurt: numbers no drawing can use, numbers far beyond
// any pixel coordinate, frames at the end of the int range, files that
// cannot be written. The documents are in tests/data/docs/hostile; run
// under the sanitizers these tests also show that nothing overflows.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/renderjob.h"
#include "lib_tavu/rendersettings.h"
#include "tests/lib_tavu/render_test_support.h"
#include "tests/test_support/files.h"

using namespace render_test;

namespace {

std::string Hostile(const std::string& name)
{
    return std::string(TAVU_TEST_DATA) + "/docs/hostile/" + name;
}

// Reads the text from a file, as the program reads documents.
std::unique_ptr<TavuDoc> ReadText(const std::string& text, std::string* error)
{
    TempFolder folder;
    const std::string path = folder.Path("doc.tavu");
    test_support::WriteWholeFile(path, text);
    KW_FileStream stream;
    EXPECT_EQ(stream.Open(path.c_str(), true), 0);
    auto doc = std::make_unique<TavuDoc>(&stream);
    *error = stream.Error().Text();
    return doc;
}

std::unique_ptr<TavuDoc> OpenHostile(const std::string& name)
{
    KW_FileStream stream;
    EXPECT_EQ(stream.Open(Hostile(name).c_str(), true), 0) << name;
    auto doc = std::make_unique<TavuDoc>(&stream);
    EXPECT_FALSE(doc->HasReadError()) << name << ": " << stream.Error().Text();
    return doc;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class HostileDocumentTest : public RenderTest {};

// NaN and the infinities are refused where they are read, with the same
// read error as a value that is not a number at all.
TEST_F(HostileDocumentTest, NonFiniteNumbersAreRefusedLikeMalformedOnes)
{
    const std::string base = test_support::ReadWholeFile(Hostile("translation_huge.tavu"));
    const std::string key = "2 0 0.1 0.5 1e12 -1e12 0";
    const std::string style = "\t\t\t\t\ttrue 0\n";
    struct Case {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"translation", key, "2 0 0.1 0.5 nan 0 0"},
        {"translation", key, "2 0 0.1 0.5 1 -inf 0"},
        {"interpolation parameter", key, "2 0 nan 0.5 1 0 0"},
        {"interpolation parameter", key, "2 0 0.1 inf 1 0 0"},
        {"point width", "0 0 0.1 0.5 -1\n", "0 0 0.1 0.5 nan\n"},
        {"line width", style, "\t\t\t\t\ttrue inf\n"},
        {"frames per second", "back_color", "fps nan\nback_color"},
        {"stereo separation", "back_color", "stereo_separation -inf\nback_color"},
        {"depth of field", "back_color", "depth_of_field true 1 nan 1\nback_color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.to);
        std::string bad = base;
        Replace(bad, c.from, c.to);
        std::string malformed = base;
        std::string word = c.to;
        for (const char* n : {"nan", "-inf", "inf"}) {
            const size_t at = word.find(n);
            if (at != std::string::npos) {
                word.replace(at, std::strlen(n), "abc");
                break;
            }
        }
        Replace(malformed, c.from, word);

        std::string badError, malformedError;
        auto doc = ReadText(bad, &badError);
        EXPECT_TRUE(doc->HasReadError());
        ReadText(malformed, &malformedError);
        EXPECT_FALSE(badError.empty());
        EXPECT_EQ(badError, malformedError);
    }
    // The unchanged document reads.
    std::string error;
    EXPECT_FALSE(ReadText(base, &error)->HasReadError()) << error;
}

// Finite numbers far beyond any pixel coordinate render: the conversions to
// pixels saturate instead of overflowing (a layer moved 1e12 units away,
// an alpha of -3e38, an outline 3.4e38 times as wide as usual).
TEST_F(HostileDocumentTest, HugeFiniteNumbersRender)
{
    struct Case {
        const char* document;
        bool squareShown;     // the square's red is in the middle of its place
        bool onlyWithEffects; // the check holds with the layer effects on
    } cases[] = {
        {"translation_huge.tavu", false, false},
        {"alpha_huge.tavu", false, true},
        {"point_width_huge.tavu", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        for (bool effects : {false, true}) {
            SCOPED_TRACE(effects ? "with effects" : "without effects");
            auto doc = OpenHostile(c.document);
            Render r(doc);
            r.settings.startFrame = 2;
            r.settings.endFrame = 2;
            r.settings.shapeEffects = effects;
            r.settings.layerEffects = effects;
            r.settings.antialias = true;
            EXPECT_GT(r.Run(), 0);
            // The square of frame 2 is one unit right of the middle: x 150.
            const rgb_color middle = r.Pixel(150, 50);
            if (c.onlyWithEffects && !effects)
                continue;
            EXPECT_EQ(c.squareShown, middle.r > 200 && middle.g < 50) << Str(middle);
        }
    }
}

// A frame file that fails to be written (the disk full) ends the job with
// the failure and is not left behind half written, in any image format.
TEST_F(HostileDocumentTest, FrameFilesThatFailAreRemoved)
{
    for (int format : {PngWriterIndex, TargaWriterIndex, kLayeredImageFormat}) {
        SCOPED_TRACE(format);
        TempFolder folder;
        auto doc = OpenHostile("translation_huge.tavu");
        Render r(doc);
        r.settings.format = format;
        r.settings.startFrame = 1;
        r.settings.endFrame = 2;
        r.settings.outputPath = folder.Path("frame.x").c_str();
        RenderJob job;
        job.SetSettings(&r.settings);
        {
            test_support::FullDiskAfter full(300);
            ASSERT_TRUE(full.Active());
            while (job.RenderStep()) {}
        }
        EXPECT_EQ(job.WriteError(), -7);
        EXPECT_EQ(folder.Files(), std::vector<std::string>());
    }
}

} // namespace
