// Preparing a document for SWF output and the movie an SWF export starts
// with: the stage fitting, the particle preparation, the movie's header
// values and soundtrack, and saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/bonelayer.h"
#include "lib_tavu/grouplayer.h"
#include "lib_tavu/particlelayer.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/tavudoc.h"
#include "swf/swf_api.h"
#include "tests/lib_tavu/layer_test_support.h"
#include "tests/swf/swf_test_reader.h"

namespace {

using layer_test::TempFolder;

// A document and an export record over it, with a frame image of the
// document's size as the export windows allocate it.
struct SwfExport {
    TavuDoc doc;
    KW_BaseImage frame;
    RenderSettings settings;

    // The background 10, 20, 30 is what the header and fitting tests read back, and the export
    // range is the document's whole range.
    SwfExport(int width, int height)
    {
        doc.SetShape(width, height);
        doc.SetBackColor(MakeColor(10, 20, 30, 255));
        frame.Allocate(width, height, 32);
        settings.document = &doc;
        settings.frameImage = &frame;
        settings.startFrame = doc.StartFrame();
        settings.endFrame = doc.EndFrame();
    }
    // Only a movie still held in the settings is freed here; tests that save or destroy the movie
    // themselves leave swfMovie null, so it is not freed twice.
    ~SwfExport()
    {
        if (settings.swfMovie)
            destroySWFMovie(settings.swfMovie);
    }
};

// Gives the three bytes of the single tag with code 9 as "r,g,b", the stage background colour;
// "none" when that tag is missing, repeated or not exactly three bytes long.
std::string Background(const swftest::File& f)
{
    auto tags = swftest::TagsWithCode(f.tags, 9);
    if (tags.size() != 1 || tags[0]->body.size() != 3)
        return "none";
    const auto& b = tags[0]->body;
    return std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]);
}

// Copies a file byte for byte; false when the source reads as empty, the target cannot be opened,
// or the write or the close fails.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::vector<uint8_t> bytes = swftest::ReadBytes(from);
    FILE* fp = std::fopen(to.c_str(), "wb");
    if (!fp || bytes.empty())
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    return std::fclose(fp) == 0 && ok;
}

const std::string kTone = std::string(TAVU_TEST_DATA) + "/swf/tone.mp3";

} // namespace

// The longer side is scaled to 1024 and the shorter one in proportion, rounded half away from
// zero: 3000 x 10 gives 10 * 1024 / 3000 = 3.41, so 3. Sides already at or below 1024 stay as they
// are.
TEST(SwfFitting, LongerSideBecomes1024)
{
    struct Case {
        int w, h;
        int fitW, fitH;
    };
    const Case cases[] = {
        {2048, 1536, 1024, 768},  {1536, 2048, 768, 1024}, {1920, 1080, 1024, 576},
        {1025, 1025, 1024, 1024}, {2048, 1025, 1024, 513}, // 512.5 rounds away from zero
        {1025, 2048, 513, 1024},  {3000, 10, 1024, 3},     // 3.41
        {1024, 1024, 1024, 1024}, {1024, 600, 1024, 600},  {640, 480, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        SwfExport e(c.w, c.h);
        // The pixel address before fitting, to tell whether fitting replaced the frame image.
        uint8_t* before = e.frame.Bits();
        FitDocumentForSWF(&e.settings, nullptr);
        EXPECT_EQ(e.doc.Width(), c.fitW);
        EXPECT_EQ(e.doc.Height(), c.fitH);
        EXPECT_EQ(e.frame.Width(), c.fitW);
        EXPECT_EQ(e.frame.Height(), c.fitH);
        EXPECT_EQ(e.frame.Depth(), 32);
        if (c.w == c.fitW && c.h == c.fitH) {
            EXPECT_EQ(e.frame.Bits(), before) << "a document that fits keeps its frame image";
        } else {
            // The new frame image shows the background colour everywhere.
            const uint8_t* corner = e.frame.Bits() + (c.fitH - 1) * e.frame.BytesPerRow() + (c.fitW - 1) * 4;
            // The first pixel's byte 0 and the last pixel's bytes 1 and 2 are checked, so the fill
            // must reach both ends of the image.
            EXPECT_EQ(e.frame.Bits()[0], 10);
            EXPECT_EQ(corner[1], 20);
            EXPECT_EQ(corner[2], 30);
        }
    }
}

// Null settings and settings without a document must return without effect; without a frame image
// the document is still scaled, 2000 x 1000 becoming 1024 x 512.
TEST(SwfFitting, WithoutDocumentOrFrameImage)
{
    FitDocumentForSWF(nullptr, nullptr);
    RenderSettings none;
    FitDocumentForSWF(&none, nullptr); // no document: nothing to do

    SwfExport e(2000, 1000);
    e.settings.frameImage = nullptr;
    FitDocumentForSWF(&e.settings, nullptr);
    EXPECT_EQ(e.doc.Width(), 1024);
    EXPECT_EQ(e.doc.Height(), 512);
}

// A particle layer inside a group inside a bone layer restarts at frame 0 for
// the export (its simulation then runs with every particle), unless the
// export asks for reduced particles; other layers keep their frame. A
// particle layer's own children are visited too.
TEST(SwfFitting, ParticleLayersRestartUnlessReduced)
{
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced particles" : "all particles");
        SwfExport e(320, 240);
        e.settings.reducedParticles = reduced;
        BoneLayer* bones = new BoneLayer;
        GroupLayer* group = new GroupLayer;
        ParticleLayer* particles = new ParticleLayer;
        ParticleLayer* inner = new ParticleLayer;
        particles->AddLayer(inner);
        group->AddLayer(particles);
        bones->AddLayer(group);
        e.doc.AddLayer(bones);
        // Frame 5 is set on the document and reaches the nested layers, so a restart to 0 shows up
        // as a change.
        e.doc.SetCurrentFrame(5);
        ASSERT_EQ(particles->CurrentFrame(), 5);

        FitDocumentForSWF(&e.settings, nullptr);
        EXPECT_EQ(particles->CurrentFrame(), reduced ? 5 : 0);
        EXPECT_EQ(inner->CurrentFrame(), reduced ? 5 : 0);
        EXPECT_EQ(group->CurrentFrame(), 5);
        EXPECT_EQ(bones->CurrentFrame(), 5);
    }
}

// With all particles the preview count is raised to the full count, 10 becoming 100; with reduced
// particles the preview count stays at 10, and the full count stays at 100 either way.
TEST(SwfFitting, ParticlePreviewCountRaisedUnlessReduced)
{
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced particles" : "all particles");
        SwfExport e(320, 240);
        e.settings.reducedParticles = reduced;
        GroupLayer* group = new GroupLayer;
        ParticleLayer* particles = new ParticleLayer;
        group->AddLayer(particles);
        e.doc.AddLayer(group);
        particles->SetNumParticles(100, 10);
        FitDocumentForSWF(&e.settings, nullptr);
        int count = 0, preview = 0;
        particles->GetNumParticles(&count, &preview);
        EXPECT_EQ(count, 100);
        EXPECT_EQ(preview, reduced ? 10 : 100);
    }
}

// The stage is in twips, 20 per pixel, and the rate is 8.8 fixed point: 12.5 fps gives 12 * 256 +
// 128. The frame count is end - start + 1, so 10 to 19 gives 10; half frame rate halves rate and
// count, the count toward zero: 1 to 5 is 5 frames, halved to 2.
TEST(SwfMovieSetUp, HeaderValues)
{
    struct Case {
        const char* name;
        int w, h;
        float fps;
        int start, end;
        bool half;
        int stageW, stageH;
        unsigned rate; // 8.8 fixed point
        unsigned frames;
    };
    const Case cases[] = {
        {"fitted 1920 x 1080", 1920, 1080, 24.0f, 1, 72, false, 1024, 576, 24 * 256, 72},
        {"half frame rate", 640, 480, 24.0f, 1, 72, true, 640, 480, 12 * 256, 36},
        {"odd count halved toward zero", 640, 480, 30.0f, 1, 5, true, 640, 480, 15 * 256, 2},
        {"later range", 320, 240, 12.5f, 10, 19, false, 320, 240, 12 * 256 + 128, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfExport e(c.w, c.h);
        e.doc.SetFps(c.fps);
        e.settings.startFrame = c.start;
        e.settings.endFrame = c.end;
        e.settings.halfFrameRate = c.half;
        SWF_SoundStream* stream = SetUpSwfMovie(&e.settings);
        // No soundtrack is set in these cases, so no stream comes back; the document is fitted
        // during set-up, as the stage width shows.
        EXPECT_EQ(stream, nullptr);
        ASSERT_NE(e.settings.swfMovie, nullptr);
        EXPECT_EQ(e.doc.Width(), c.stageW);

        // The movie is written out in memory and parsed; CWS is the compressed SWF signature.
        swftest::File f = swftest::Out(e.settings.swfMovie);
        ASSERT_EQ(f.signature, "CWS");
        EXPECT_EQ(f.stage.xmin, 0);
        EXPECT_EQ(f.stage.ymin, 0);
        EXPECT_EQ(f.stage.xmax, c.stageW * 20);
        EXPECT_EQ(f.stage.ymax, c.stageH * 20);
        EXPECT_EQ(f.rate, c.rate);
        EXPECT_EQ(f.frames, c.frames);
        EXPECT_EQ(Background(f), "10,20,30");
    }
}

// The stage follows the frame image (the command line halves it for half
// size before the set-up); without one, the document.
TEST(SwfMovieSetUp, StageIsTheFrameImage)
{
    SwfExport e(960, 540);
    // The frame image is reallocated to half the document's size, and the stage must take the
    // image's size rather than the document's.
    e.frame.Allocate(480, 270, 32);
    SetUpSwfMovie(&e.settings);
    swftest::File f = swftest::Out(e.settings.swfMovie);
    EXPECT_EQ(f.stage.xmax, 480 * 20);
    EXPECT_EQ(f.stage.ymax, 270 * 20);

    SwfExport n(800, 600);
    n.settings.frameImage = nullptr;
    SetUpSwfMovie(&n.settings);
    f = swftest::Out(n.settings.swfMovie);
    EXPECT_EQ(f.stage.xmax, 800 * 20);
    EXPECT_EQ(f.stage.ymax, 600 * 20);

    // Null settings yield no stream.
    EXPECT_EQ(SetUpSwfMovie(nullptr), nullptr);
}

// A stream comes only when the export starts at the document's first frame and the soundtrack is
// an MP3 or has an MP3 of the same name beside it: voice.wav is streamed through voice.mp3, while
// lone.wav, a text file named .mp3, a later start and an empty soundtrack give none.
TEST(SwfMovieSetUp, SoundtrackOnlyFromTheFirstFrameAndOnlyMp3)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const std::string mp3 = tmp.File("music.mp3");
    ASSERT_TRUE(CopyFile(kTone, mp3));
    // A sound file with an MP3 companion beside it, and one without.
    const std::string wav = tmp.File("voice.wav");
    layer_test::WriteWholeFile(wav, "RIFF");
    const std::string companion = tmp.File("voice.mp3");
    ASSERT_TRUE(CopyFile(kTone, companion));
    const std::string lone = tmp.File("lone.wav");
    layer_test::WriteWholeFile(lone, "RIFF");
    const std::string fake = tmp.File("noise.mp3");
    layer_test::WriteWholeFile(fake, "not an mp3 file at all");

    struct Case {
        const char* name;
        std::string soundtrack;
        int startOffset; // export start - document start
        bool sound;
    };
    const Case cases[] = {
        {"mp3 from the first frame", mp3, 0, true}, {"one frame later", mp3, 1, false},
        {"mp3 companion preferred", wav, 0, true},  {"another type", lone, 0, false},
        {"unusable mp3", fake, 0, false},           {"no soundtrack", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfExport e(320, 240);
        e.doc.SetSoundtrack(c.soundtrack.c_str());
        e.settings.startFrame = e.doc.StartFrame() + c.startOffset;
        SWF_SoundStream* stream = SetUpSwfMovie(&e.settings);
        EXPECT_EQ(stream != nullptr, c.sound);
        swftest::File f = swftest::Out(e.settings.swfMovie);
        ASSERT_EQ(f.signature, "CWS");
        // The stream head tag (45) is present exactly when a stream was returned; on failure every
        // tag code is printed.
        EXPECT_EQ(swftest::TagsWithCode(f.tags, 45).size(), c.sound ? 1u : 0u) << swftest::Codes(f.tags);
        // Movie and stream are freed in each case and swfMovie is cleared, so the fixture's
        // destructor has nothing left to free.
        destroySWFMovie(e.settings.swfMovie);
        e.settings.swfMovie = nullptr;
        destroySWFSoundStream(stream);
    }
}

TEST(SwfMovieSave, WritesFreesAndClears)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const std::string mp3 = tmp.File("music.mp3");
    ASSERT_TRUE(CopyFile(kTone, mp3));
    const std::string out = tmp.File("scene.swf");

    // 1920 x 1080 is fitted to 1024 x 576 during set-up, which the saved stage confirms.
    SwfExport e(1920, 1080);
    e.doc.SetSoundtrack(mp3.c_str());
    e.settings.outputPath.Set(out.c_str());
    SWF_SoundStream* stream = SetUpSwfMovie(&e.settings);
    ASSERT_NE(stream, nullptr);
    SWFMovie_nextFrame(e.settings.swfMovie);
    // The result equals the written file's size, and the settings no longer hold the movie
    // afterwards.
    long bytes = SaveSwfMovie(&e.settings, stream);
    EXPECT_EQ(e.settings.swfMovie, nullptr);

    std::vector<uint8_t> file = swftest::ReadBytes(out);
    EXPECT_EQ(bytes, static_cast<long>(file.size()));
    swftest::File f;
    ASSERT_TRUE(swftest::ReadFile(file, f));
    EXPECT_EQ(f.signature, "CWS");
    EXPECT_EQ(f.stage.xmax, 1024 * 20);
    EXPECT_EQ(f.stage.ymax, 576 * 20);
    // The header keeps the frame count set at set-up from the document's range, though only one
    // frame was added before saving.
    EXPECT_EQ(f.frames, 72u);
    EXPECT_EQ(swftest::TagsWithCode(f.tags, 45).size(), 1u);
}

// An output path that cannot be written is reported (-1) rather than passed
// over; the movie is freed all the same.
TEST(SwfMovieSave, FailuresAreReported)
{
    SwfExport e(320, 240);
    e.settings.outputPath.Set("/nonexistent-folder/for/sure/scene.swf");
    SetUpSwfMovie(&e.settings);
    // An unwritable path gives -1 and leaves a message in SWF_LastError, and the movie is still
    // freed and cleared.
    EXPECT_EQ(SaveSwfMovie(&e.settings, nullptr), -1);
    EXPECT_EQ(e.settings.swfMovie, nullptr);
    EXPECT_STRNE(SWF_LastError(), "");

    // Nothing to save: -1, and a stream handed over is still freed.
    SWF_SoundStream* stream = newSWFSoundStreamFromPath(kTone.c_str());
    ASSERT_NE(stream, nullptr);
    // swfMovie was cleared by the failed save, so this save has no movie to write.
    EXPECT_EQ(SaveSwfMovie(&e.settings, stream), -1);
    EXPECT_EQ(SaveSwfMovie(nullptr, nullptr), -1);
}

TEST(SwfFormat, IndexesAtOrAboveTheWritersExceptLayered)
{
    // The codecs are set up first so that CountImageWriters counts the registered writers.
    InitImageCodecs();
    const int writers = CountImageWriters();
    ASSERT_GT(writers, 0);
    // Indexes below the writer count are image formats; any index from the count upward means SWF,
    // except PsdFormatIndex.
    EXPECT_FALSE(IsSwfFormat(0));
    EXPECT_FALSE(IsSwfFormat(writers - 1));
    EXPECT_TRUE(IsSwfFormat(writers));
    EXPECT_TRUE(IsSwfFormat(writers + 100));
    EXPECT_FALSE(IsSwfFormat(PsdFormatIndex));
}
