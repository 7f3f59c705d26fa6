// Reading the options of a command-line render, and its frame lines.
#include "app/cmdline_render.h"

#include "graphics/kw_image_codec.h"
#include "lib_tavu/swfsetup.h"
#include "ui/core/kw_cmdline.h"

#include <gtest/gtest.h>

#include <cstdio>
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

} // namespace
