// Older documents (versions 8 to 10) converted to current document text:
// whole fixture documents against their expected text, the channel, layer,
// skeleton and document rules one by one, broken files, and the document
// reader opening older files through its converter.
#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "legacy_format/legacy_channels.h"
#include "legacy_format/legacy_doc.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/imagelayer.h"
#include "lib_tavu/legacy_seam.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/t_bone.h"
#include "lib_tavu/t_skeleton.h"
#include "lib_tavu/tavudoc.h"
#include "lib_tavu/tavulayer.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

// Convert returns this text when ConvertLegacyDocument refuses a document, so tests can tell
// refusal apart from any converted output.
const char* const kFailed = "<not converted>";
// Every document text starts with this line. Doc puts it first, the expected texts begin with it,
// and the reader test uses its length to find where the version line ends.
const std::string kHeader = "application/x-vnd.kw_tavudoc\n";

// Joins TAVU_TEST_DATA, "/legacy/" and the name. The fixtures and their expected ".converted"
// texts live there.
std::string LegacyData(const std::string& name)
{
    return std::string(TAVU_TEST_DATA) + "/legacy/" + name;
}

// Copies exactly Size() bytes from Data(), so the text may hold any byte and needs no terminator.
std::string StreamText(const KW_MemStream& stream)
{
    // Size is called through a const_cast because the helper takes the stream as const.
    return std::string(stream.Data(), (size_t) const_cast<KW_MemStream&>(stream).Size());
}

// Each test gets its own TempFolder. Convert always writes the document into it, so relative names
// in the document resolve against that folder.
class LegacyConvert : public ::testing::Test {
protected:
    // Writes text as doc.tavu in a fresh folder and converts it; the
    // converted text with the folder's path replaced by "@DIR@", or kFailed.
    std::string Convert(const std::string& text)
    {
        // Every call overwrites the same doc.tavu. A test may convert several texts in turn, and
        // LegacyOpen tests can reopen the last one written.
        const std::string path = fFolder.File("doc.tavu");
        WriteWholeFile(path, text);
        KW_MemStream out;
        // The output stream must be open for writing before conversion. A non-zero result only
        // records a test failure, and conversion still runs.
        EXPECT_EQ(0, out.OpenWrite(0));
        // On refusal the partial output is ignored and only kFailed is returned.
        if (!ConvertLegacyDocument(path.c_str(), &out))
            return kFailed;
        std::string converted = StreamText(out);
        // Each pass searches again from the start and replaces one occurrence of the folder path.
        // For example, "/tmp/x/tune.wav" becomes "@DIR@/tune.wav", which keeps expected texts
        // independent of where the temporary folder lies.
        for (size_t at; (at = converted.find(fFolder.Path())) != std::string::npos;)
            converted.replace(at, fFolder.Path().size(), "@DIR@");
        return converted;
    }

    // The block that follows "keyword " in text, up to its line's end.
    static std::string LineAfter(const std::string& text, const std::string& keyword)
    {
        // Finds only the first occurrence of the keyword followed by a space. Callers prefix "\t"
        // or "\n" to skip an earlier line holding the same word, as "\nimage" does to pass over
        // "hsv_image".
        const size_t at = text.find(keyword + " ");
        if (at == std::string::npos)
            return "<absent>";
        // The value starts just after the keyword and its space. When no line break follows, find
        // gives npos and substr clamps to the rest of the text.
        const size_t start = at + keyword.size() + 1;
        return text.substr(start, text.find('\n', start) - start);
    }

    // A fresh folder per test, so files written by one test never reach another.
    TempFolder fFolder;
};

// ---- whole documents ----

TEST_F(LegacyConvert, FixtureDocumentsConvertToTheirExpectedText)
{
    // These six fixture names are repeated in FixturesOpenAndSaveAsCurrentDocuments; a new fixture
    // belongs in both lists.
    for (const char* name :
         {"v8_layers", "v9_bones", "v10_document", "v10_vector", "v9_effects", "v10_switch"}) {
        // Labels any failure in this iteration with the fixture's name.
        SCOPED_TRACE(name);
        // The switch data file lies beside the document.
        WriteWholeFile(fFolder.File("voice.dat"), ReadWholeFile(LegacyData("voice.dat")));
        // The expected ".converted" texts therefore hold "@DIR@" wherever the document folder's
        // path was written.
        const std::string converted = Convert(ReadWholeFile(LegacyData(std::string(name) + ".tavu")));
        // With TAVU_LEGACY_DUMP set, the expected file is rewritten from the current output first,
        // so the comparison below passes for that run.
        if (getenv("TAVU_LEGACY_DUMP"))
            WriteWholeFile(LegacyData(std::string(name) + ".converted"), converted);
        // The whole converted text must match byte for byte.
        EXPECT_EQ(ReadWholeFile(LegacyData(std::string(name) + ".converted")), converted);
    }
}

// ---- the document level ----

// A version 10 document with its header, version line and more.
std::string Doc(const std::string& body, int version = 10)
{
    // Pass version 8 or 9 to test the older rules, or 11 to test that a newer document is refused.
    return kHeader + "version " + std::to_string(version) + "\n" + body;
}

// An old layer block of a kind with the given body.
std::string Layer(int kind, const std::string& body = "")
{
    // The kind is the number after "layer". The cases below use 1 for vector, 2 for image, 3 for
    // group, 4 for skeleton, 5 for switch and 6 for particle layers.
    return "layer " + std::to_string(kind) + "\n" + body + "end_layer\n";
}

// Every document line is written even when the old document gives none of them, always in version
// 11 form.
TEST_F(LegacyConvert, AHeaderAndVersionAloneGiveTheDefaults)
{
    // The empty body leaves every value at its default.
    const std::string text = Convert(Doc(""));
    EXPECT_EQ(kHeader +
                  "version 11\ndimensions 320 240\nframe_range 1 0\nfps 24\nback_color 255 255 255 255\n"
                  "noise_grain 0\nallow_3d true\ndepth_sort false\ndistance_sort false\ndepth_of_field \n"
                  "false 2 1 0.05\nsoundtrack \"\"\ncamera_track [ keys 1 0 1 -1 -1 0 0 1.7321 ]\n"
                  "camera_zoom [ keys 1 0 1 -1 -1 1 ]\ncamera_roll [ keys 1 0 1 -1 -1 0 ]\n"
                  "camera_pan_tilt [ keys 1 0 1 -1 -1 0 0 ]\n",
              text);
}

// Each check converts a small document and reads back a single line with LineAfter.
TEST_F(LegacyConvert, VersionRulesOfTheDocument)
{
    // Version 8 turns 3D and depth sorting off where its line stands.
    std::string text = Convert(Doc("", 8));
    // The default set by the version 8 line is written when no later line overrides it.
    EXPECT_EQ("false", LineAfter(text, "allow_3d"));
    EXPECT_EQ("false", LineAfter(text, "depth_sort"));
    // Version 9 keeps allow_3d on, and an explicit line after a version 8 line wins over the
    // version's default.
    EXPECT_EQ("true", LineAfter(Convert(Doc("", 9)), "allow_3d"));
    EXPECT_EQ("true", LineAfter(Convert(Doc("allow_3d true\n", 8)), "allow_3d"));
    // A version 10 camera position keeps x and y; a translation negates them.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 1 -1 2 ]",
              LineAfter(Convert(Doc("camera_position 1 0 0 1 1 -1 2\n")), "camera_track"));
    // The values 1 -1 2 come out as -1 1 2: x and y are negated and the third value is kept.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 -1 1 2 ]",
              LineAfter(Convert(Doc("camera_translation 1 0 0 1 1 -1 2\n")), "camera_track"));
    // In version 8 the key at frame 12 carries two values, 3 and -2. They come out negated as -3
    // 2, with the default 1.7321 as the third value, and the default key at frame 0 stays ahead of
    // it.
    EXPECT_EQ("[ keys 2 0 1 -1 -1 0 0 1.7321 12 2 -1 -1 -3 2 1.7321 ]",
              LineAfter(Convert(Doc("camera_translation 1 0 12 2 3 -2\n", 8)), "camera_track"));
    // An unknown keyword is passed over by itself, its values one by one.
    EXPECT_EQ("640 480", LineAfter(Convert(Doc("mystery 7 dimensions 640 480\n")), "dimensions"));
    // Colours are clamped.
    EXPECT_EQ("0 255 3 4", LineAfter(Convert(Doc("back_color -5 900 3 4\n")), "back_color"));
}

// The same path rules hold for the soundtrack, image and hsv_image names.
TEST_F(LegacyConvert, SoundtrackAndImageNamesAreFoundBesideTheDocument)
{
    // path is the name as written in the old document; written is the quoted text expected after
    // conversion.
    struct Case {
        const char* path;
        const char* written;
    } cases[] = {{"tune.wav", "\"@DIR@/tune.wav\""},
                 {"/music/tune.wav", "\"/music/tune.wav\""},
                 {"sub/tune.wav", "\"sub/tune.wav\""},
                 {"", "\"\""}};
    // A bare name is joined to the document's folder (shown as @DIR@). Absolute and subfolder
    // paths are kept, and an empty name stays empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string quoted = std::string("\"") + c.path + "\"";
        EXPECT_EQ(c.written, LineAfter(Convert(Doc("soundtrack " + quoted + "\n")), "soundtrack"));
        // "\nimage" makes the search skip the "hsv_image" line.
        EXPECT_EQ(c.written, LineAfter(Convert(Doc(Layer(2, "image " + quoted + "\n"))), "\nimage"));
        EXPECT_EQ(c.written, LineAfter(Convert(Doc(Layer(2, "hsv_image " + quoted + "\n"))), "hsv_image"));
    }
}

// The visible flag of each layer block, in order.
std::vector<std::string> VisibleFlags(std::string text)
{
    // Only lines written with a tab before "visible " count. After each match the text is cut past
    // the match's first character so the next find moves on. 9 is the length of "\tvisible ".
    std::vector<std::string> flags;
    for (size_t at; (at = text.find("\tvisible ")) != std::string::npos; text = text.substr(at + 1))
        flags.push_back(text.substr(at + 9, text.find('\n', at) - at - 9));
    return flags;
}

// The current layer is written visible and every other layer keeps its own flag.
TEST_F(LegacyConvert, TheCurrentLayerIsChosenAndWrittenVisible)
{
    // A layer with no visible line, which the cases below treat as shown.
    const std::string shown = Layer(2);
    const std::string hidden = Layer(2, "visible false\n");
    struct Case {
        std::string body;
        std::vector<std::string> flags;
    } cases[] = {
        {"selected_layer 5\n" + hidden + hidden + hidden, {"false", "false", "true"}},
        {"selected_layer 0\n" + hidden + hidden + hidden, {"true", "false", "false"}},
        {shown + hidden + hidden, {"true", "false", "false"}},
        {hidden + hidden + hidden, {"true", "false", "false"}},
        {hidden + shown + hidden, {"false", "true", "false"}},
        {shown + shown + shown, {"true", "true", "true"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.flags, VisibleFlags(Convert(Doc(c.body))));
    }
}

// Old mesh records: two points on one open curve.
const std::string kPointA = "1 0 0 1 0 0 -1 -1 1 0 0\n";
// The last three numbers are the count of curves the point lies on, the curve index and the
// position on that curve, as the broken-mesh cases vary them.
const std::string kPointB = "1 0 0 1 1 0 -1 -1 1 0 1\n";
// Two points follow the point count and a flag, each given by its point index and five more
// values.
const std::string kCurve = "2 false 0 1 0 0 1 0 1 1 0 0 1 0\n";

// An old shape record with one edge on segment 0 of curve 0; the first effect
// slot holds the type given (and its record).
std::string Shape(const std::string& name, int effect = -1, const std::string& effectRecord = "",
                  const std::string& edges = "1 0 0", bool fill = false)
{
    // The first word of edges is the edge count, written after the name; the rest goes after "-1
    // -1". An effect record is inserted after the effect type, with a space only when it is not
    // empty.
    return "\"" + name + "\" " + edges.substr(0, edges.find(' ')) + (fill ? " true" : " false") +
           " 1 0 0 1 0 0 0 255 0 1 0 0 1 0 0 0 255 " + std::to_string(effect) + " " + effectRecord +
           (effectRecord.empty() ? "" : " ") + "-1 -1 " + edges.substr(edges.find(' ') + 1) + "\n";
}

// An old mesh block with the given point, curve, shape and group records
// (one curve; one shape and one group when given).
std::string Mesh(const std::string& points, const std::string& curves, const std::string& shapes = "",
                 const std::string& groups = "")
{
    // A record's count is its number of line breaks, so each record must be one line; kPointA +
    // kPointB counts as 2.
    const auto count = [](const std::string& records) {
        return std::to_string(std::count(records.begin(), records.end(), '\n'));
    };
    // Blocks are written in the order points, curves, shapes, groups, then end_cMesh.
    return "cMesh\nnum_points " + count(points) + "\n" + points + "num_curves " + count(curves) + "\n" +
           curves + "num_shapes " + count(shapes) + "\n" + shapes + "num_groups " + count(groups) + "\n" +
           groups + "end_cMesh\n";
}

// The case names give the limits: 127 layers or children at one level pass and 128 fail. Names of
// 254 characters pass and 255 fail, and texture paths of 510 pass and 511 fail. A negative key
// count passes but a negative mesh count fails. A file may end after a complete value inside a
// layer, but not inside a value or after a comment with no line break.
TEST_F(LegacyConvert, BrokenDocumentsAreRefusedWithoutReadingPastTheirEnd)
{
    // The most layers accepted at one level; one more is refused.
    std::string layers127;
    for (int i = 0; i < 127; i++)
        layers127 += Layer(2);
    std::string nested;
    std::string nestedParticles;
    // 300 openings with no end_layer check that deep nesting without its end is refused for group
    // and particle layers alike.
    for (int i = 0; i < 300; i++) {
        nested += "layer 3\n";
        nestedParticles += "layer 6\n";
    }
    // what labels the case in the trace; converts says whether the text must be accepted.
    struct Case {
        const char* what;
        std::string text;
        bool converts;
    } cases[] = {
        {"not a document", "hello\n", false},
        {"empty file", "", false},
        {"newer version", Doc("", 11), false},
        {"version without number", kHeader + "version\n", false},
        {"last line a comment without line break", Doc("# the end"), false},
        {"comment with line break", Doc("# the end\n"), true},
        {"127 layers", Doc(layers127), true},
        {"128 layers", Doc(layers127 + Layer(2)), false},
        {"128 children", Doc("layer 3\n" + layers127 + Layer(2) + "end_layer\n"), false},
        {"127 children", Doc("layer 3\n" + layers127 + "end_layer\n"), true},
        {"file ends inside a layer", Doc("layer 3\nlayer 2\nname \"cut"), false},
        {"file ends after a value inside a layer", Doc("layer 3\nlayer 2\nname \"kept\"\n"), true},
        {"layer without kind", Doc("layer"), false},
        {"channel cut short", Doc(Layer(2, "alpha 3 0 0 1 255\n")), false},
        {"huge key count", Doc(Layer(2, "alpha 2000000000 0 0 1 255\n")), false},
        {"negative key count", Doc(Layer(2, "alpha -5 0\n")), true},
        {"groups nested without end", Doc(nested), false},
        {"bad boolean", Doc(Layer(2, "visible maybe\n")), false},
        {"vector layer", Doc(Layer(1)), true},
        {"mesh block cut off", Doc(Layer(1, "cMesh num_points 0\n")), false},
        {"file ends after a mesh block", Doc("layer 1\ncMesh num_points 0 end_cMesh\n"), true},
        {"mesh with a stray token", Doc(Layer(1, "cMesh points 0 end_cMesh\n")), false},
        {"mesh with a huge point count",
         Doc(Layer(1, "cMesh num_points 2000000000\n" + kPointA + "end_cMesh\n")), false},
        {"mesh with a negative count", Doc(Layer(1, "cMesh num_curves -1 end_cMesh\n")), false},
        {"mesh count given twice", Doc(Layer(1, "cMesh num_points 0 num_points 0 end_cMesh\n")), false},
        {"count larger than its records",
         Doc(Layer(1, "cMesh num_points 3\n" + kPointA + kPointB + "end_cMesh\n")), false},
        {"valid mesh", Doc(Layer(1, Mesh(kPointA + kPointB, kCurve))), true},
        {"curve names a point beyond the last",
         Doc(Layer(1, Mesh(kPointA + kPointB, "2 false 0 1 0 0 1 0 2 1 0 0 1 0\n"))), false},
        {"point names a curve that is not there",
         Doc(Layer(1, Mesh(kPointA + "1 0 0 1 1 0 -1 -1 1 4 1\n", kCurve))), false},
        {"point names a position beyond its curve",
         Doc(Layer(1, Mesh(kPointA + "1 0 0 1 1 0 -1 -1 1 0 -1\n", kCurve))), false},
        {"point and curve disagree", Doc(Layer(1, Mesh(kPointA + "1 0 0 1 1 0 -1 -1 1 0 0\n", kCurve))),
         false},
        {"curve position nobody claims", Doc(Layer(1, Mesh(kPointA + "1 0 0 1 1 0 -1 -1 0\n", kCurve))),
         false},
        {"shape name of 254 characters",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, Shape(std::string(254, 'n'))))), true},
        {"shape name of 255 characters",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, Shape(std::string(255, 'n'))))), false},
        {"effect type 9", Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, Shape("s", 9)))), false},
        {"effect record cut short", Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, Shape("s", 8, "0.5 zero")))),
         false},
        {"texture path of 511 characters",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, Shape("s", 6, "\"" + std::string(511, 'p') + "\" 0")))),
         false},
        {"texture path of 510 characters",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, Shape("s", 6, "\"" + std::string(510, 'p') + "\" 0")))),
         true},
        {"negative edge count",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve,
                           "\"s\" -1 false 1 0 0 1 0 0 0 255 0 1 0 0 1 0 0 0 255 -1 -1 -1\n"))),
         false},
        {"group name of 255 characters",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, "", "\"" + std::string(255, 'n') + "\" 1 0\n"))),
         false},
        {"negative group count", Doc(Layer(1, Mesh(kPointA + kPointB, kCurve, "", "\"g\" -1\n"))), false},
        // Indexes near the int limit in a second mesh block name nothing:
        // moved by the first block's records they do not wrap round.
        {"second block: curve names point 2147483647",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve) +
                          Mesh(kPointA + kPointB, "2 false 0 1 0 0 1 0 2147483647 1 0 0 1 0\n"))),
         false},
        {"second block: point names curve 2147483647",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve) +
                          Mesh(kPointA + "1 0 0 1 1 0 -1 -1 1 2147483647 1\n", kCurve))),
         false},
        {"second block: edge on curve 2147483647",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve) +
                          Mesh(kPointA + kPointB, kCurve, Shape("s", -1, "", "1 2147483647 0")))),
         true},
        {"second block: group names point 2147483647",
         Doc(Layer(1, Mesh(kPointA + kPointB, kCurve) +
                          Mesh(kPointA + kPointB, kCurve, "", "\"g\" 1 2147483647\n"))),
         true},
        {"switch layer", Doc(Layer(3, Layer(5))), true},
        {"particle layer", Doc(Layer(6)), true},
        {"switch path without quotes", Doc(Layer(5, "switch voice.dat\n")), false},
        {"switch keys cut short", Doc(Layer(5, "switch_keys 2 0 0 1 \"a\"\n")), false},
        {"switch child cut short", Doc(Layer(5, "layer 2\nname \"cut")), false},
        {"particle count not a number", Doc(Layer(6, "num_particles many\n")), false},
        {"particle activation cut short", Doc(Layer(6, "particle_activation 1 0 0\n")), false},
        {"particle layer ends with the file", Doc("layer 6\nseed 1\n"), true},
        {"particles nested without end", Doc(nestedParticles), false},
        {"skeleton without its end", Doc(Layer(4, "cSkeleton num_bones 0\n")), false},
        {"skeleton with a stray token", Doc(Layer(4, "cSkeleton bones 0 end_cSkeleton\n")), false},
        {"skeleton with a huge bone count", Doc(Layer(4, "cSkeleton num_bones 2000000000\n\"a\" -1\n")),
         false},
    };
    // Every case is written to the same doc.tavu in turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Convert(c.text);
        // Only acceptance is checked, not the text that was written.
        EXPECT_EQ(c.converts, text != kFailed);
    }
}

// An empty path and a file that does not exist are both refused before anything is written.
TEST_F(LegacyConvert, MissingFilesAndPathsFail)
{
    KW_MemStream out;
    ASSERT_EQ(0, out.OpenWrite(0));
    EXPECT_FALSE(ConvertLegacyDocument("", &out));
    EXPECT_FALSE(ConvertLegacyDocument(fFolder.File("absent.tavu").c_str(), &out));
    // Neither call left any bytes in the output stream.
    EXPECT_EQ(0, out.Size());
}

// ---- layers ----

TEST_F(LegacyConvert, CommonLayerChannelsAreConverted)
{
    // "surprise 1 2 3" is an unknown line between known ones; the name read after it shows that
    // parsing resumes.
    const std::string body =
        "alpha 2 0 0 1 255 10 0 51\n"
        "perspective 1 0 5 2 0.3 0.1\n"
        "translation 2 0 0 1 0 0 20 1 1 2\n"
        "depth 2 0 0 1 0 10 0 1\n"
        "shear 1 0 3 0 0.5 0.25\n"
        "layer_shadow 1 0 0 1 true 1 0 0 1 1 1 0 0 1 1 "
        "2 0 0 1 0.1 30 1 0.2 1 0 0 1 0 0 0 255\n"
        "surprise 1 2 3\nname \"after\"\n";
    // A layer of a kind outside 1 to 6 reads its values but writes only its kind.
    const std::string text = Convert(Doc(Layer(0, body), 9));
    // The document's frame range is extended to the latest key, 30 from the shadow block, even
    // though this layer's other lines are not written.
    EXPECT_NE(std::string::npos, text.find("frame_range 1 30\n"));
    // 13 is the length of "layer_type 0\n", which must be the last line of the output.
    EXPECT_EQ("layer_type 0\n", text.substr(text.size() - 13));

    // A version 9 shadow gets an expansion keyed where its blur is.
    const std::string image = Convert(Doc(Layer(2, body), 9));
    // Alpha values are divided by 255, so 255 becomes 1 and 51 becomes 0.2.
    EXPECT_EQ("[ keys 2 0 1 -1 -1 1 10 0 -1 -1 0.2 ]", LineAfter(image, "\talpha"));
    // Perspective's two values at frame 5 are split, 0.1 to rotation_x and 0.3 to rotation_y, and
    // each gets a key of 0 at frame 0.
    EXPECT_EQ("[ keys 2 0 1 -1 -1 0 5 2 -1 -1 0.1 ]", LineAfter(image, "rotation_x"));
    EXPECT_EQ("[ keys 2 0 1 -1 -1 0 5 2 -1 -1 0.3 ]", LineAfter(image, "rotation_y"));
    // Translation keys at 0 and 20 meet depth keys at 0 and 10.
    EXPECT_EQ("[ keys 3 0 1 -1 -1 0 0 0 10 1 -1 -1 0.5 1 1 20 1 -1 -1 1 2 1 ]",
              LineAfter(image, "\ttranslation"));
    // The key at frame 3 gets 0 as its third value, and a zero key is added at frame 0.
    EXPECT_EQ("[ keys 2 0 1 -1 -1 0 0 0 3 0 -1 -1 0.5 0.25 0 ]", LineAfter(image, "\tshear"));
    // The expansion channel gets zero keys at 0 and 30, the frames of the blur keys.
    EXPECT_EQ("[ keys 2 0 1 -1 -1 0 30 1 -1 -1 0 ]", LineAfter(image, "layer_shadow_expansion"));
    // The colour 0 0 0 255 is written scaled to 0 0 0 1.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 0 0 0 1 ]", LineAfter(image, "layer_shadow_color"));
    // The name after the unknown line was still read.
    EXPECT_EQ("\"after\"", LineAfter(image, "\tname"));
    // With no shape given, the layer's shape line carries -1 -1.
    EXPECT_EQ("-1 -1", LineAfter(image, "shape"));

    // Version 8 negates depth.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 0 0 -2 ]",
              LineAfter(Convert(Doc(Layer(2, "depth 1 0 0 1 2\n"), 8)), "\ttranslation"));
    // Version 9 keeps depth's sign.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 0 0 2 ]",
              LineAfter(Convert(Doc(Layer(2, "depth 1 0 0 1 2\n"), 9)), "\ttranslation"));
    // Before any version line a layer is read by the oldest rules.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 0 0 -2 ]",
              LineAfter(Convert(kHeader + Layer(2, "depth 1 0 0 1 2\n")), "\ttranslation"));
}

TEST_F(LegacyConvert, GroupMaskSwitchesBecomeMaskingModes)
{
    // mask false gives group_mask 0. Otherwise group_mask is 1 when reversed and 2 when not.
    // Invisible raises the first child's masking by 2, giving 3 or 5 reversed and 2 or 4 not.
    struct Case {
        const char* switches;
        const char* groupMask;
        const char* firstMasking;
    } cases[] = {{"mask false reversed_mask true invisible_mask true", "0", "0"},
                 {"mask true reversed_mask true invisible_mask false", "1", "3"},
                 {"mask true reversed_mask true invisible_mask true", "1", "5"},
                 {"mask true reversed_mask false invisible_mask false", "2", "2"},
                 {"mask true reversed_mask false invisible_mask true", "2", "4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const std::string text =
            Convert(Doc(Layer(3, std::string(c.switches) + "\n" + Layer(2) + Layer(2, "maskable false\n"))));
        EXPECT_EQ(c.groupMask, LineAfter(text, "group_mask"));
        // Searches from the first child so the group's own lines are not read as the child's.
        const size_t child = text.find("layer_type 2");
        EXPECT_EQ(c.firstMasking, LineAfter(text.substr(child), "masking"));
        EXPECT_EQ("1", LineAfter(text.substr(text.rfind("layer_type 2")), "masking"));
        // A group with no children still gets the same group_mask.
        EXPECT_EQ(c.groupMask,
                  LineAfter(Convert(Doc(Layer(3, std::string(c.switches) + "\n"))), "group_mask"));
    }
}

// ---- skeletons ----

TEST_F(LegacyConvert, PointGroupsFollowThePointsThatTheCleanUpDeletes)
{
    // Points 1, 2 and 4 lie on no curve; one curve runs through 0, 3 and 5.
    // Each deleted point takes the first group entry naming it; a second
    // entry stays at the same number, which then names the next point.
    const std::string points =
        "1 0 0 1 0 0 -1 -1 1 0 0\n"
        "1 0 0 1 1 0 -1 -1 0\n"
        "1 0 0 1 2 0 -1 -1 0\n"
        "1 0 0 1 3 0 -1 -1 1 0 1\n"
        "1 0 0 1 4 0 -1 -1 0\n"
        "1 0 0 1 5 0 -1 -1 1 0 2\n";
    // The curve names points 0, 3 and 5, so after the clean-up they are renumbered 0, 1 and 2.
    const std::string curve = "3 false 0 1 0 0 1 0 3 1 0 0 1 0 5 1 0 0 1 0\n";
    // For example, "c" holds 2 2 5. Deleting point 2 removes its first 2, and the second 2 now
    // names old point 3, written as 1, while 5 becomes 2. "e" loses both entries, and neither "e"
    // nor "f" is written.
    const std::string groups =
        "\"a\" 3 0 3 5\n\"b\" 3 2 1 3\n\"c\" 3 2 2 5\n\"d\" 2 4 4\n"
        "\"e\" 2 1 2\n\"f\" 1 7\n";
    const std::string text = Convert(Doc(Layer(1, Mesh(points, curve, "", groups))));
    const size_t at = text.find("groups ");
    ASSERT_NE(std::string::npos, at) << text;
    // Only four groups remain, each with its count and entries, followed by the mesh's closing
    // text.
    EXPECT_EQ("groups 4\n\t\"a\" 3 0 1 2 \n\t\"b\" 1 1 \n\t\"c\" 2 1 2 \n\t\"d\" 1 2 \n\n]\n}\n",
              text.substr(at));
    // The curve is written with three points, starting at point 0.
    EXPECT_NE(std::string::npos, text.find("\t3 false\n\t\t0 true [ keys 1 0 1 -1 -1 0 ]\n\t\t1 true"));
}

TEST_F(LegacyConvert, SkeletonBlocksJoinAndKeepTheirIndexes)
{
    // Version 8 bone record without name and parent; bone.substr(3) drops the leading "-1 " so "c"
    // can give 1 7 in its place.
    const std::string bone =
        "-1 1 -1 1 1 0.25 false -1 1 1 0 0 1 0 0 1 0 0 1 0 1 0 0 1 false 1 0 0 1 0 0 1 0 0 1 0\n";
    const std::string v8bone =
        "-1 1 -1 1 1 0.25 false -1 1 1 0 0 1 0 0 1 0 0 1 0 1 0 0 1 false 1 0 0 1 0 0 1 0 0 1 0\n";
    // A version 8 skeleton layer with two blocks, of two bones and one, followed by an image child
    // layer.
    const std::string text =
        Convert(Doc(Layer(4, "cSkeleton num_bones 2\n\"a\" -1 " + v8bone + "\"b\" 0 3 1 " +
                                 "-1 1 1 0.5 false -1 1 1 0 0 1 0 0 1 0 0 1 0 1 0 0 1 false "
                                 "1 0 0 1 0 0 1 0 0 1 0\nend_cSkeleton\n"
                                 "cSkeleton num_bones 1\n\"c\" 1 7 " +
                                 bone.substr(3) + "end_cSkeleton\n" + Layer(2)),
                    8));
    // The second block's parent is shifted by the first block's bones; its
    // control parent is not; version 8 bones get a new bone's scale values.
    EXPECT_NE(std::string::npos, text.find("bones 3\n\t\"a\" -1 -1 1 -1 1 1 -1 1 false 0.25 1\n0 0\n"))
        << text;
    // Bone "b" in the first block keeps parent 0 and control parent 3.
    EXPECT_NE(std::string::npos, text.find("\t\"b\" 0 3 1 -1 1 1 -1 1 false 0.5 1\n")) << text;
    // Parent 1 of the second block becomes 3, and control parent 7 is unchanged.
    EXPECT_NE(std::string::npos, text.find("\t\"c\" 3 7 1 -1 1 1 -1 1 false 0.25 1\n")) << text;
    // The skeleton line, here with nothing after it, is written before the child layer.
    EXPECT_LT(text.find("skeleton \n"), text.find("layer_type 2"));
    // A name of 254 characters is read; 255 fail the document.
    const std::string name254(254, 'n');
    // 254 characters is the longest name read.
    EXPECT_NE(kFailed, Convert(Doc(Layer(4, "cSkeleton num_bones 1\n\"" + name254 + "\" -1 " + v8bone +
                                                "end_cSkeleton\n"),
                                   8)));
    EXPECT_EQ(kFailed, Convert(Doc(Layer(4, "cSkeleton num_bones 1\n\"" + name254 + "n\" -1 " + v8bone +
                                                "end_cSkeleton\n"),
                                   8)));
}

// ---- channels ----

TEST(LegacyChannel, EvaluatesAndWritesAsTheCurrentFormatReadsIt)
{
    using tavu_v4::AnimColor;
    using tavu_v4::AnimVal;
    KW_MemStream out;
    ASSERT_EQ(0, out.OpenWrite(0));

    // Kind of a segment that starts at frame 0 is that of its second key.
    AnimVal first;
    // The default channel keeps its frame 0 key. The segment 0..10 takes its kind from the step
    // key at 10, so frame 5 still gives 0.
    first.SetValue(10, 1.0f);
    first.SetKeyInterp(0, tavu_v4::kInterpLinear);
    first.SetKeyInterp(10, tavu_v4::kInterpStep);
    EXPECT_EQ(0.0f, first.GetValue(5));
    // Linear from 0 at frame 2 to 1 at frame 12, frame 5 gives (5 - 2) / 10 = 0.3.
    AnimVal later(0.0f);
    later.DeleteKey(0);
    later.SetValue(2, 0.0f);
    later.SetValue(12, 1.0f);
    later.SetKeyInterp(2, tavu_v4::kInterpLinear);
    later.SetKeyInterp(12, tavu_v4::kInterpStep);
    EXPECT_FLOAT_EQ(0.3f, later.GetValue(5));
    // A loop repeats frames 1 to L.
    later.SetLoopLength(10);
    // Frame 20 maps to 10 and 21 wraps to 1; frame 0 stays 0 outside the loop.
    EXPECT_EQ(10, later.LoopFrame(20));
    EXPECT_EQ(1, later.LoopFrame(21));
    EXPECT_EQ(0, later.LoopFrame(0));

    AnimColor color;
    // 128 is written as 128 / 255, 0.501961.
    color.SetValue(0, rgb_color{128, 0, 255, 255});
    color.WriteCurrentFormat(&out);
    // A colour channel with no keys evaluates to 255 in red and writes "[ keys 0 ]".
    AnimColor empty;
    empty.DeleteKey(0);
    EXPECT_EQ(255, empty.GetValue(3).r);
    empty.WriteCurrentFormat(&out);
    // Both channels are written one after another, each on its own line.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 0.501961 0 1 1 ]\n[ keys 0 ]\n", StreamText(out));
}

TEST_F(LegacyConvert, OldChannelBlocksAreWrittenWithTheirLoopsAsCycleKeys)
{
    // old is the count, the loop length and then frame, kind and value per key, as the cases give
    // them. A loop is written as extra keys, keys keep the order they were read in, and a negative
    // loop is dropped.
    struct Case {
        const char* old;
        const char* current;
    } cases[] = {
        {"1 10 0 0 5", "[ keys 3 0 0 -1 1 5 10 1 -1 1 5 11 5 -1 1 5 ]"},
        {"0 0", "[ keys 0 ]"},
        {"2 0 24 0 1.5 0 1 0", "[ keys 2 24 0 -1 -1 1.5 0 1 -1 -1 0 ]"}, // order as read
        {"2 0 0 4 0 10 7 1", "[ keys 2 0 4 0.01 0.5 0 10 7 -1 -1 1 ]"},  // noisy and unknown kinds
        {"1 -3 0 1 2", "[ keys 1 0 1 -1 -1 2 ]"},                        // negative loop: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        EXPECT_EQ(c.current,
                  LineAfter(Convert(Doc(Layer(2, std::string("blur ") + c.old + "\n"))), "\tblur"));
    }
    // A boolean channel writes its value 1 as true.
    EXPECT_EQ("[ keys 1 0 1 -1 -1 true ]", LineAfter(Convert(Doc(Layer(2, "flip_h 1 0 0 1 1\n"))), "flip_h"));
}

// ---- the document reader opens older files through its converter ----

class LegacyOpen : public LegacyConvert {
protected:
    // With the converter installed, TavuDoc reads older files through it.
    void SetUp() override { InstallLegacyConverter(); }
    // Removes the converter so that later tests see the reader without it.
    void TearDown() override { SetTavuLegacyConverter(nullptr); }

    // The document is returned even when reading fails. Callers check HasReadError and the
    // stream's error text.
    std::unique_ptr<::TavuDoc> Open(const std::string& path, std::string* error)
    {
        KW_FileStream stream;
        // The stream must open, or the document below has nothing to read.
        EXPECT_EQ(0, stream.Open(path.c_str(), true));
        std::unique_ptr<::TavuDoc> doc(new ::TavuDoc(&stream));
        *error = stream.Error().Text();
        return doc;
    }
};

// Every fixture must open without an error and be saved with the version line of a new document.
TEST_F(LegacyOpen, FixturesOpenAndSaveAsCurrentDocuments)
{
    for (const char* name :
         {"v8_layers", "v9_bones", "v10_document", "v10_vector", "v9_effects", "v10_switch"}) {
        SCOPED_TRACE(name);
        std::string error;
        std::unique_ptr<::TavuDoc> doc = Open(LegacyData(std::string(name) + ".tavu"), &error);
        EXPECT_FALSE(doc->HasReadError()) << error;
        EXPECT_EQ("", error);
        KW_MemStream out;
        ASSERT_EQ(0, out.OpenWrite(0));
        doc->WriteDocument(&out, nullptr);
        // Saved as a current document is saved, in the current version.
        KW_MemStream fresh;
        ASSERT_EQ(0, fresh.OpenWrite(0));
        ::TavuDoc().WriteDocument(&fresh, nullptr);
        const std::string current = StreamText(fresh);
        // The header and the version line that follows it, taken from a freshly made document.
        const std::string versionLine = current.substr(0, current.find('\n', kHeader.size()) + 1);
        // The saved legacy document must start with the same two lines.
        EXPECT_EQ(versionLine, StreamText(out).substr(0, versionLine.size()));
    }
    std::string error;
    // v8_layers holds an image, a group of two children and a skeleton layer. Its relative image
    // name was resolved beside the fixture.
    std::unique_ptr<::TavuDoc> doc = Open(LegacyData("v8_layers.tavu"), &error);
    ASSERT_EQ(3, doc->CountLayers());
    EXPECT_EQ(2, doc->Layer(0)->LayerType());
    EXPECT_EQ(std::string(TAVU_TEST_DATA) + "/legacy/pic.png",
              static_cast<ImageLayer*>(doc->Layer(0))->SourceImage());
    GroupLayer* group = static_cast<GroupLayer*>(doc->Layer(1));
    ASSERT_EQ(2, group->CountLayers());
    EXPECT_EQ(4, group->Layer(0)->MaskingMode());
    EXPECT_EQ(1, group->Layer(1)->MaskingMode());
    // The third layer is the current one.
    EXPECT_EQ(doc->Layer(2), doc->CurrentLayer());
    T_Skeleton* skeleton = static_cast<BoneLayer*>(doc->Layer(2))->Skeleton();
    ASSERT_EQ(2, skeleton->GetNumBones());
    EXPECT_EQ(160, doc->Width());
    EXPECT_FLOAT_EQ(12.0f, doc->Fps());
}

// Each text is an older file that the converter refuses.
TEST_F(LegacyOpen, UnreadableOlderFilesGiveTheOneMessage)
{
    for (const std::string& text : {Doc(Layer(1, "cMesh num_points 0\n")), Doc("# cut"), Doc(Layer(0))}) {
        const std::string path = fFolder.File("old.tavu");
        WriteWholeFile(path, text);
        std::string error;
        std::unique_ptr<::TavuDoc> doc = Open(path, &error);
        EXPECT_TRUE(doc->HasReadError()) << text;
        // The layer of kind 0 is only checked for a read error, not for the message.
        if (text != Doc(Layer(0))) {
            // This single message is reported for every converter refusal shown here.
            EXPECT_EQ("This appears to be an older Tavu file, but it couldn't be opened.", error);
        }
    }
}

// The bone names parent 4 in a skeleton of one bone.
TEST_F(LegacyOpen, AParentOutsideTheSkeletonIsJudgedByTheCurrentReader)
{
    // The converter writes the index as read; the current reader refuses the
    // skeleton as it refuses the same record in a current file.
    const std::string bone =
        "\"a\" 4 -1 1 -1 1 1 0.25 false -1 1 1 0 0 1 0 0 1 0 0 1 0 1 0 0 1 false "
        "1 0 0 1 0 0 1 0 0 1 0\n";
    const std::string old = Doc(Layer(4, "cSkeleton num_bones 1\n" + bone + "end_cSkeleton\n"), 8);
    const std::string text = Convert(old);
    // The converter accepts the record and writes parent 4 unchanged.
    EXPECT_NE(std::string::npos, text.find("\t\"a\" 4 -1 1 -1 1 1 -1 1 false 0.25 1\n")) << text;
    std::string error;
    // Reopens the old text that Convert wrote, this time through the installed converter.
    std::unique_ptr<::TavuDoc> doc = Open(fFolder.File("doc.tavu"), &error);
    EXPECT_TRUE(doc->HasReadError());

    // A copy of the converted text is fed to the reader directly, without the converter.
    std::string converted = text;
    KW_MemStream in;
    ASSERT_EQ(0, in.OpenRead(converted.data(), (int32_t)converted.size()));
    ::TavuDoc direct;
    direct.ReadDocument(&in);
    EXPECT_TRUE(direct.HasReadError());
    // Both paths must report the same error text.
    EXPECT_EQ(in.Error().Text(), error);
}

} // namespace
