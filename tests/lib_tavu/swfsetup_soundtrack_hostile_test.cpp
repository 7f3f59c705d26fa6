// An SWF export whose soundtrack cannot be streamed: the movie is made and
// saved without sound, and one console line names the soundtrack and why it
// was left out. A usable soundtrack says nothing.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_services.h"
#include "lib_tavu/rendersettings.h"
#include "lib_tavu/swfsetup.h"
#include "lib_tavu/tavudoc.h"
#include "swf/swf_api.h"
#include "tests/lib_tavu/anim_test_support.h"
#include "tests/swf/swf_test_reader.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace {

// Path of the test-data tone; each case below copies it, cuts it or stands another file beside it
// in a temporary folder.
const std::string kTone = std::string(TAVU_TEST_DATA) + "/swf/tone.mp3";
// The tone's ID3 tag, then its first MPEG audio frame (182 bytes).
const size_t kToneTagBytes = 45;

TEST(HostileSwfSoundtrack, AnUnusableSoundtrackIsNamedAndTheMovieHasNoSound)
{
    test_support::TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const std::string tone = test_support::ReadWholeFile(kTone);
    // The tone must be longer than its tag plus one 182-byte frame, so cutting it 16 bytes past
    // the tag is sure to leave only part of the first frame.
    ASSERT_GT(tone.size(), kToneTagBytes + 182);
    test_support::WriteWholeFile(tmp.Path("tone.mp3"), tone);
    // cut.mp3 keeps the 45-byte tag and 16 frame bytes, 61 bytes in all, too few for the 182-byte
    // frame, so the set-up finds no frame at all.
    test_support::WriteWholeFile(tmp.Path("cut.mp3"), tone.substr(0, kToneTagBytes + 16));
    test_support::WriteWholeFile(tmp.Path("text.mp3"), "not an mp3 file at all");
    // zero.mp3 is a symbolic link to a device, so it names something that is not a regular file;
    // gone.mp3 is never written, so it cannot be opened.
    ASSERT_EQ(symlink("/dev/zero", tmp.Path("zero.mp3").c_str()), 0);

    const struct {
        const char* file;
        const char* reason; // "" when the sound goes into the movie
    } cases[] = {
        {"tone.mp3", ""},
        {"cut.mp3", "no MPEG audio layer III frames found"},
        {"text.mp3", "no MPEG audio layer III frames found"},
        {"zero.mp3", "not a regular file"},
        {"gone.mp3", "cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string soundtrack = tmp.Path(c.file);
        const std::string output = tmp.Path("movie.swf");
        TavuDoc doc;
        doc.SetShape(64, 48);
        doc.SetSoundtrack(soundtrack.c_str());
        KW_BaseImage frame;
        ASSERT_EQ(frame.Allocate(64, 48, 32), 0);
        RenderSettings settings;
        settings.document = &doc;
        settings.frameImage = &frame;
        settings.startFrame = doc.StartFrame();
        settings.endFrame = doc.StartFrame() + 1;
        settings.outputPath.Set(output.c_str());

        // The capturing services are in place only around the set-up, so console.lines holds just
        // what SetUpSwfMovie reported; the old services come back before any expectation can end
        // the case.
        CaptureServices console;
        KW_Services* old = KW_SetServices(&console);
        SWF_SoundStream* stream = SetUpSwfMovie(&settings);
        KW_SetServices(old);

        // An empty reason marks the one usable file: it must yield a stream and no console line,
        // while every other case yields no stream and exactly one line with the full path and the
        // reason.
        const bool sound = c.reason[0] == '\0';
        EXPECT_EQ(stream != nullptr, sound);
        std::vector<std::string> expected;
        if (!sound)
            expected.push_back("Soundtrack \"" + soundtrack + "\" left out of the movie: " + c.reason + ".");
        EXPECT_EQ(console.lines, expected);

        ASSERT_NE(settings.swfMovie, nullptr);
        // Two frames are added by hand, and the saved file must report both whether or not a
        // stream was handed to the save.
        SWFMovie_nextFrame(settings.swfMovie);
        SWFMovie_nextFrame(settings.swfMovie);
        // A positive result is the number of bytes written; the file is then read back to count
        // frames and look for the stream head.
        ASSERT_GT(SaveSwfMovie(&settings, stream), 0);
        swftest::File movie;
        ASSERT_TRUE(swftest::ReadFile(swftest::ReadBytes(output), movie));
        EXPECT_EQ(movie.frames, 2u);
        // SoundStreamHead2 (45) announces the stream.
        EXPECT_EQ(swftest::TagsWithCode(movie.tags, 45).size(), sound ? 1u : 0u);
    }
}

} // namespace
