// Reading the options of a command-line render, its frame lines, and the
// range and size a render keeps whatever the document's layer scripts do.
#include "app/cmdline_render.h"

#include "foundation/kw_bitmap.h"
#include "foundation/kw_filestream.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/swfsetup.h"
#include "tests/scripting/script_session_fixture.h"
#include "tests/test_support/files.h"
#include "tests/test_support/hostile_time.h"
#include "ui/core/kw_cmdline.h"

#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class RenderOptions : public ::testing::Test {
protected:
    void SetUp() override { InitImageCodecs(); }
    void TearDown() override { FreeImageCodecs(); }

    // Reads the options of "tavu -r <args>" after "-r" has been taken; the
    // printed text goes to printed.
    bool Read(std::vector<const char*> args, CommandLineRenderOptions* options, std::string* printed)
    {
        args.insert(args.begin(), {"tavu", "-r"});
        KW_SetCommandLine((int)args.size(), args.data());
        EXPECT_EQ(KW_String("-r"), NextCommandLineToken());
        FILE* out = tmpfile();
        const bool ok = ReadRenderOptions(options, out);
        printed->assign((size_t)ftell(out), '\0');
        rewind(out);
        if (!printed->empty()) {
            EXPECT_EQ(printed->size(), fread(&(*printed)[0], 1, printed->size(), out));
        }
        fclose(out);
        return ok;
    }
};

TEST_F(RenderOptions, DefaultsAreThoseOfTheExportSettings)
{
    CommandLineRenderOptions o;
    std::string printed;
    ASSERT_TRUE(Read({"scene.tavu"}, &o, &printed));
    EXPECT_EQ("", printed);
    EXPECT_STREQ("scene.tavu", o.inputPath.Text());
    EXPECT_STREQ("", o.outputPath.Text());
    EXPECT_EQ(JpegWriterIndex, o.format);
    EXPECT_FALSE(o.verbose);
    EXPECT_EQ(-1, o.startFrame);
    EXPECT_EQ(-1, o.endFrame);
    EXPECT_TRUE(o.antialiasedEdges && o.shapeEffects && o.layerEffects);
    EXPECT_FALSE(o.variableLineWidths || o.halfSize || o.halfFrameRate || o.reducedParticles ||
                 o.extraSmooth || o.ntscSafe || o.noPremultiply);
}

TEST_F(RenderOptions, OptionsAndTheirArguments)
{
    using Check = std::function<void(const CommandLineRenderOptions&)>;
    struct Case {
        std::vector<const char*> args;
        Check check;
    };
    const Case cases[] = {
        // Option and format words in any letter case; paths keep theirs.
        {{"-F", "PNG", "-O", "Out/Frame.PNG", "My Scene.TAVU", "-V"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_EQ(PngWriterIndex, o.format);
             EXPECT_STREQ("Out/Frame.PNG", o.outputPath.Text());
             EXPECT_STREQ("My Scene.TAVU", o.inputPath.Text());
             EXPECT_TRUE(o.verbose);
         }},
        {{"-f", "bmp", "a.tavu"},
         [](const CommandLineRenderOptions& o) { EXPECT_EQ(BmpWriterIndex, o.format); }},
        {{"-f", "tga", "a.tavu"},
         [](const CommandLineRenderOptions& o) { EXPECT_EQ(TargaWriterIndex, o.format); }},
        {{"-f", "png", "-f", "jpeg", "a.tavu"},
         [](const CommandLineRenderOptions& o) { EXPECT_EQ(JpegWriterIndex, o.format); }},
        {{"-f", "psd", "a.tavu"},
         [](const CommandLineRenderOptions& o) { EXPECT_EQ(PsdFormatIndex, o.format); }},
        {{"-f", "swf", "a.tavu"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_EQ(CountImageWriters() + 100, o.format);
             EXPECT_TRUE(IsSwfFormat(o.format));
         }},
        // An unknown format word leaves the format as it was.
        {{"-f", "png", "-f", "gif", "a.tavu"},
         [](const CommandLineRenderOptions& o) { EXPECT_EQ(PngWriterIndex, o.format); }},
        // Frames: passed on even when the start lies after the end; text
        // that is no number leaves the frame unchanged.
        {{"-start", "5", "-end", "3", "a.tavu"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_EQ(5, o.startFrame);
             EXPECT_EQ(3, o.endFrame);
         }},
        {{"-start", "x", "-END", "12abc", "a.tavu"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_EQ(-1, o.startFrame);
             EXPECT_EQ(12, o.endFrame);
         }},
        // Switches: "yes" in any case turns on, any other word off.
        {{"-aa", "no", "-shapefx", "off", "-layerfx", "YES", "-halfsize", "Yes", "-halffps", "yes",
          "-fewparticles", "yes", "-extrasmooth", "yes", "-ntscsafe", "yes", "-variablewidths", "yes",
          "a.tavu"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_FALSE(o.antialiasedEdges);
             EXPECT_FALSE(o.shapeEffects);
             EXPECT_TRUE(o.layerEffects && o.halfSize && o.halfFrameRate && o.reducedParticles &&
                         o.extraSmooth && o.ntscSafe && o.variableLineWidths);
         }},
        {{"-premultiply", "no", "a.tavu"},
         [](const CommandLineRenderOptions& o) { EXPECT_TRUE(o.noPremultiply); }},
        {{"-premultiply", "YES", "a.tavu"},
         [](const CommandLineRenderOptions& o) { EXPECT_FALSE(o.noPremultiply); }},
        // The word after an option is consumed even when it looks like one.
        {{"-halfsize", "-v", "a.tavu"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_FALSE(o.verbose);
             EXPECT_FALSE(o.halfSize);
         }},
        {{"-o", "-f", "a.tavu"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_STREQ("-f", o.outputPath.Text());
             EXPECT_EQ(JpegWriterIndex, o.format);
         }},
        // A stray -r is ignored; a missing last argument ends the list.
        {{"-r", "a.tavu", "-o"},
         [](const CommandLineRenderOptions& o) {
             EXPECT_STREQ("a.tavu", o.inputPath.Text());
             EXPECT_STREQ("", o.outputPath.Text());
         }},
        {{}, [](const CommandLineRenderOptions& o) { EXPECT_STREQ("", o.inputPath.Text()); }},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        SCOPED_TRACE(line);
        CommandLineRenderOptions o;
        std::string printed;
        ASSERT_TRUE(Read(c.args, &o, &printed));
        EXPECT_EQ("", printed);
        c.check(o);
    }
}

TEST_F(RenderOptions, WordsThatEndTheRun)
{
    struct Case {
        std::vector<const char*> args;
        const char* printed;
    };
    const Case cases[] = {
        {{"notes.txt"}, "Unrecognized argument: notes.txt\n"},
        {{"a.tavu", "b.tavu"}, "Unrecognized argument: b.tavu\n"},
        {{"a.tavu", "-X"}, "Unrecognized argument: -X\n"},
        {{"Scene.TAVU.bak"}, "Unrecognized argument: Scene.TAVU.bak\n"},
        {{"-f", "QT", "a.tavu"}, "QuickTime output is not available on this system.\n"},
        {{"a.tavu", "-f", "qt"}, "QuickTime output is not available on this system.\n"},
        // The first word that ends the run wins.
        {{"x.doc", "-f", "qt"}, "Unrecognized argument: x.doc\n"},
    };
    for (const Case& c : cases) {
        CommandLineRenderOptions o;
        std::string printed;
        EXPECT_FALSE(Read(c.args, &o, &printed));
        EXPECT_EQ(c.printed, printed);
    }
}

TEST_F(RenderOptions, ExtensionsOfTheFormats)
{
    EXPECT_STREQ(".jpg", FormatExtension(JpegWriterIndex));
    EXPECT_STREQ(".bmp", FormatExtension(BmpWriterIndex));
    EXPECT_STREQ(".tga", FormatExtension(TargaWriterIndex));
    EXPECT_STREQ(".png", FormatExtension(PngWriterIndex));
    EXPECT_STREQ(".psd", FormatExtension(PsdFormatIndex));
    EXPECT_STREQ(".swf", FormatExtension(SwfFormatIndex()));
    EXPECT_FALSE(IsSwfFormat(PsdFormatIndex));
    EXPECT_FALSE(IsSwfFormat(PngWriterIndex));
    EXPECT_TRUE(IsSwfFormat(CountImageWriters()));
}

std::string Progress(int start, int end, const std::vector<std::pair<int, float>>& steps)
{
    FILE* out = tmpfile();
    CommandLineRenderProgress progress(start, end, out);
    for (const auto& s : steps)
        progress.Step(s.first, s.second);
    std::string text((size_t)ftell(out), '\0');
    rewind(out);
    if (!text.empty()) {
        EXPECT_EQ(text.size(), fread(&text[0], 1, text.size(), out));
    }
    fclose(out);
    return text;
}

TEST(RenderProgress, OneLinePerFrameWithTimesAfterTheFirst)
{
    EXPECT_EQ(
        "Frame 1 (1/3)\n"
        "Frame 2 (2/3)\t0.50 secs/frame\t1.00 secs remaining\n"
        "Frame 3 (3/3)\t0.75 secs/frame\t0.75 secs remaining\n",
        Progress(1, 3, {{1, 0.1f}, {1, 0.3f}, {2, 0.5f}, {2, 0.9f}, {3, 1.5f}}));
    // Start after end: passed on as it is.
    EXPECT_EQ("Frame 5 (1/-1)\n", Progress(5, 3, {{5, 0.0f}}));
}

// The widest ranges count their frames without overflowing.
TEST(RenderProgress, RangesOfEveryIntCount)
{
    EXPECT_EQ(
        "Frame -2147483648 (1/4294967296)\n"
        "Frame -2147483647 (2/4294967296)\t1.00 secs/frame\t4294967296.00 secs remaining\n",
        Progress(INT_MIN, INT_MAX, {{INT_MIN, 0.0f}, {INT_MIN + 1, 1.0f}}));
    EXPECT_EQ("Frame 2147483647 (1/1)\n", Progress(INT_MAX, INT_MAX, {{INT_MAX, 0.0f}}));
    EXPECT_EQ("Frame 2147483647 (1/-4294967294)\n", Progress(INT_MAX, INT_MIN, {{INT_MAX, 0.0f}}));
}

// A document whose layer script moves its start or end frame or changes its
// size, rendered from the command line with the program's script session:
// tests/data/docs/cmdline/scripted_settings.tavu, 64 x 48 pixels, frames 1
// to 3, a red square in the middle and an empty layer running the script.
class ScriptedDocumentRender : public ScriptSessionFixture<QuietScriptServices> {
protected:
    void SetUp() override
    {
        ScriptSessionFixture::SetUp();
        InitImageCodecs();
    }
    void TearDown() override
    {
        FreeImageCodecs();
        ScriptSessionFixture::TearDown();
    }

    struct Rendered {
        int status = -1;
        std::string printed;
        std::chrono::steady_clock::duration took{};
        std::vector<std::string> files; // the regular files written, sorted
    };

    // Renders the document running the script (Lua text) as PNG frames
    // "out.png" into a folder of its own, named name, inside the test's
    // folder. Folders stand in the place of frames 0 and 4, just outside
    // the document's range: a render that strays past the range fails
    // there at once instead of going on to the end of the int range.
    Rendered Render(const std::string& name, const std::string& script, CommandLineRenderOptions options)
    {
        const std::string folder = fFolder.Path(name);
        Rendered r;
        if (mkdir(folder.c_str(), 0700) != 0 || mkdir((folder + "/out0000.png").c_str(), 0700) != 0 ||
            mkdir((folder + "/out0004.png").c_str(), 0700) != 0) {
            ADD_FAILURE() << "cannot make " << folder;
            return r;
        }
        const std::string scriptPath = folder + "/script.lua";
        test_support::WriteWholeFile(scriptPath, script);
        std::string text =
            test_support::ReadWholeFile(std::string(TAVU_TEST_DATA) + "/docs/cmdline/scripted_settings.tavu");
        const size_t at = text.find("SCRIPT_PATH");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no SCRIPT_PATH in the document";
            return r;
        }
        text.replace(at, std::strlen("SCRIPT_PATH"), scriptPath);
        const std::string docPath = folder + "/scene.tavu";
        test_support::WriteWholeFile(docPath, text);

        options.inputPath = docPath.c_str();
        options.outputPath = (folder + "/out.png").c_str();
        options.format = PngWriterIndex;
        KW_FileStream input;
        if (input.Open(docPath.c_str(), true) != 0) {
            ADD_FAILURE() << "cannot open " << docPath;
            return r;
        }
        FILE* out = tmpfile();
        const auto start = std::chrono::steady_clock::now();
        r.status = RenderDocumentFromCommandLine(options, &input, out);
        r.took = std::chrono::steady_clock::now() - start;
        r.printed.assign((size_t)ftell(out), '\0');
        rewind(out);
        if (!r.printed.empty()) {
            EXPECT_EQ(r.printed.size(), fread(&r.printed[0], 1, r.printed.size(), out));
        }
        fclose(out);
        for (const std::string& entry : test_support::FolderEntries(folder)) {
            struct stat st;
            if (entry.rfind("out", 0) == 0 && stat((folder + "/" + entry).c_str(), &st) == 0 &&
                S_ISREG(st.st_mode))
                r.files.push_back(entry);
        }
        return r;
    }

    // The frame file has the size and the pixels of the reference's, which
    // shows the red square in its middle.
    static void ExpectFrameOfReference(const std::string& path, const std::string& referencePath, int width,
                                       int height)
    {
        KW_BaseImage expected;
        KW_BaseImage frame;
        ASSERT_EQ(LoadImage(referencePath.c_str(), &expected, 0), 0);
        ASSERT_EQ(LoadImage(path.c_str(), &frame, 0), 0);
        ASSERT_EQ(expected.Width(), width);
        ASSERT_EQ(expected.Height(), height);
        const uint8_t* middle = expected.PixelAddress(width / 2, height / 2);
        EXPECT_EQ((std::vector<int>{middle[0], middle[1], middle[2], middle[3]}),
                  (std::vector<int>{255, 0, 0, 255}));
        ASSERT_EQ(frame.Width(), width);
        ASSERT_EQ(frame.Height(), height);
        int rowsDiffering = 0;
        for (int y = 0; y < height; y++)
            rowsDiffering += std::memcmp(frame.RowAddress(y), expected.RowAddress(y), (size_t)width * 4) != 0;
        EXPECT_EQ(rowsDiffering, 0);
    }
};

// The scripts run in every evaluation of the square's layer. Each first
// puts the square in the middle while the document shows the range and the
// shape it was saved with (any size of the saved proportions: -halfsize
// halves it), else one unit to the right; then it moves the range or
// changes the size in its first call (made once the document is read,
// before the render takes its range) or in its calls at frame 2, which the
// render reaches after it has started.
std::string Script(const std::string& when, const std::string& change)
{
    const std::string place =
        "local function place(si)\n"
        "    local d = si.document\n"
        "    local saved = d:StartFrame() == 1 and d:EndFrame() == 3 and\n"
        "                  d:Width() * 3 == d:Height() * 4\n"
        "    local v = si.layer.fTranslation.value\n"
        "    v.x = saved and 0 or 1\n"
        "    si.layer.fTranslation.value = v\n"
        "end\n";
    return place + "function LayerScript(si)\n    place(si)\n    if " + when +
           " then\n        changed = true\n" + change + "    end\nend\n";
}
const char* const kFirstCall = "not changed";
const char* const kAtFrame2 = "si.frame == 2";
const char* const kMoveRange = "si.document:SetEndFrame(2147483647) si.document:SetStartFrame(-2147483648)\n";
const char* const kResize = "si.document:SetShape(20, 10)\n";

// Which frames are written, at which size and with which pixels: those of
// the same document whose script does nothing, rendered with the same
// options; -start and -end still choose the frames.
TEST_F(ScriptedDocumentRender, ScriptsMoveNeitherTheRangeNorTheSizeOfTheRender)
{
    using Files = std::vector<std::string>;
    const Files all = {"out0001.png", "out0002.png", "out0003.png"};
    const Files from2 = {"out0002.png", "out0003.png"};
    const Files to2 = {"out0001.png", "out0002.png"};
    const Files only2 = {"out0002.png"};
    const Files only3 = {"out0003.png"};
    const std::string rangeFirst = Script(kFirstCall, kMoveRange);
    const std::string sizeFirst = Script(kFirstCall, kResize);
    const std::string rangeAt2 = Script(kAtFrame2, kMoveRange);
    const std::string sizeAt2 = Script(kAtFrame2, kResize);
    struct Case {
        const char* what;
        const std::string& script;
        int start; // -1: no -start
        int end;   // -1: no -end
        bool halfSize;
        Files files;
        int width;
        int height;
    };
    const Case cases[] = {
        {"range to the int limits, first call", rangeFirst, -1, -1, false, all, 64, 48},
        {"range to the int limits, first call, -start", rangeFirst, 2, -1, false, from2, 64, 48},
        {"range to the int limits, first call, -end", rangeFirst, -1, 2, false, to2, 64, 48},
        {"range to the int limits, first call, -start and -end", rangeFirst, 2, 2, false, only2, 64, 48},
        {"size, first call", sizeFirst, -1, -1, false, all, 64, 48},
        {"size, first call, half size", sizeFirst, -1, -1, true, all, 32, 24},
        {"range at frame 2", rangeAt2, -1, -1, false, all, 64, 48},
        {"range at frame 2, -start", rangeAt2, 2, -1, false, from2, 64, 48},
        {"size at frame 2", sizeAt2, -1, -1, false, all, 64, 48},
        {"size at frame 2, -start and -end after it", sizeAt2, 3, 3, false, only3, 64, 48},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandLineRenderOptions options;
        options.startFrame = c.start;
        options.endFrame = c.end;
        options.halfSize = c.halfSize;
        const std::string name = "case" + std::to_string(n++);
        const Rendered reference = Render(name + "_reference", Script("false", ""), options);
        ASSERT_EQ(reference.status, 0) << reference.printed;
        ASSERT_EQ(reference.files, c.files);
        const Rendered r = Render(name, c.script, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.printed, "");
        EXPECT_LT(r.took, test_support::kHostileCaseTimeLimit);
        EXPECT_EQ(r.files, c.files);
        for (const std::string& file : r.files) {
            SCOPED_TRACE(file);
            ExpectFrameOfReference(fFolder.Path(name + "/" + file), fFolder.Path(name + "_reference/" + file),
                                   c.width, c.height);
        }
    }
}

} // namespace
