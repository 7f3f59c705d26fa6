// Sound players without a sound device: the output callback is fed buffers
// directly (positions, the end of a play, loops, ranges at slower rates,
// seeking, several players at once), the stream's life (opened once, 256
// frames per buffer, started, stopped, closed), levels, the empty player,
// the default output on a machine without a device, and a player driven
// from the caller's thread while a thread of its own plays it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/test_support/temp_folder.h"
#include "graphics/kw_audio_output.h"
#include "graphics/kw_sound_player.h"
#include "kw_image_test_util.h"
#include "sound_test_support.h"

using TempDir = test_support::TempFolder;
using soundtest::FakeOutput;
using soundtest::FakeStream;
using soundtest::FrameNumbers;

namespace {

const int kRate = 1000;   // 1 ms per frame
const int kFrames = 1000; // one second

// A stereo sound whose samples name their index (see Numbered).
class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fPath = fDir.File("numbered.wav");
        ASSERT_TRUE(soundtest::WriteFloats(fPath, 2, kRate, soundtest::NumberedSamples(2 * kFrames)));
    }

    // The frame numbers of the next `frames` frames the output asks for.
    std::vector<int> Pull(unsigned long frames)
    {
        EXPECT_NE(fOutput.stream, nullptr);
        if (!fOutput.stream)
            return {};
        return FrameNumbers(fOutput.stream->Pull(frames), 2);
    }

    TempDir fDir;
    std::string fPath;
    FakeOutput fOutput;
};

std::vector<int> Frames(int from, int to, int repeat = 1) // from..to - 1, each `repeat` times
{
    std::vector<int> frames;
    for (int f = from; f < to; f++)
        frames.insert(frames.end(), static_cast<size_t>(repeat), f);
    return frames;
}

std::vector<int> Then(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(SoundPlayerTest, PlaysTheWholeSoundThenSilenceAndFinishes)
{
    KW_SoundPlayer player(fPath.c_str(), &fOutput);
    ASSERT_TRUE(player.IsLoaded());
    EXPECT_EQ(player.Duration(), 1.0f);
    EXPECT_EQ(fOutput.opens, 0); // not before the first play

    player.Play(false);
    ASSERT_EQ(fOutput.opens, 1);
    EXPECT_EQ(fOutput.lastChannels, 2);
    EXPECT_EQ(fOutput.lastRate, kRate);
    EXPECT_EQ(fOutput.lastFramesPerBuffer, 256);
    EXPECT_EQ(fOutput.stream->starts, 1);
    EXPECT_TRUE(player.IsPlaying());

    EXPECT_EQ(Pull(256), Frames(0, 256));
    EXPECT_FLOAT_EQ(player.CurrentTime(), 0.256f);
    EXPECT_EQ(Pull(256), Frames(256, 512));
    EXPECT_EQ(Pull(256), Frames(512, 768));
    EXPECT_TRUE(player.IsPlaying());
    // The last 232 frames, then silence; the position stays at the end.
    EXPECT_EQ(Pull(256), Then(Frames(768, 1000), std::vector<int>(24, -1)));
    EXPECT_EQ(Pull(256), std::vector<int>(256, -1));
    EXPECT_FLOAT_EQ(player.CurrentTime(), 1.0f);
    EXPECT_EQ(fOutput.stream->callbackAnswers, 0);

    // The play has finished: noticing it stops the stream.
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(fOutput.stream->stops, 1);
    EXPECT_EQ(player.CurrentTime(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(fOutput.stream->stops, 1);

    // Played again on the same stream, started once more.
    player.Play(false);
    EXPECT_EQ(fOutput.opens, 1);
    EXPECT_EQ(fOutput.stream->starts, 2);
    EXPECT_EQ(Pull(3), Frames(0, 3));
}

TEST_F(SoundPlayerTest, ALoopGoesBackToTheStartWithoutEnding)
{
    KW_SoundPlayer player(fPath.c_str(), &fOutput);
    player.Play(true);
    std::vector<int> heard;
    for (int i = 0; i < 9; i++) { // 2304 frames
        const std::vector<int> buffer = Pull(256);
        heard.insert(heard.end(), buffer.begin(), buffer.end());
    }
    EXPECT_EQ(heard, Then(Then(Frames(0, 1000), Frames(0, 1000)), Frames(0, 304)));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(fOutput.stream->stops, 0);
}

TEST_F(SoundPlayerTest, PlayRangePlaysTheStretchOnceAtItsRate)
{
    struct Case {
        float rate;
        int repeat; // each frame is heard this often
    } cases[] = {{1.0f, 1}, {0.5f, 2}, {0.25f, 4}, {2.0f, 1}, {0.9999995f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        FakeOutput output;
        KW_SoundPlayer player(fPath.c_str(), &output);
        // 0.1 s to 0.15 s: frames 100 to 149.
        player.PlayRange(0.1f, 0.05f, c.rate);
        ASSERT_NE(output.stream, nullptr);
        const int heard = 50 * c.repeat;
        EXPECT_EQ(FrameNumbers(output.stream->Pull(heard + 10), 2),
                  Then(Frames(100, 150, c.repeat), std::vector<int>(10, -1)));
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(output.stream->stops, 1);
    }
}

TEST_F(SoundPlayerTest, ARateOfZeroOrBelowHoldsTheFrame)
{
    for (float rate : {0.0f, -1.0f}) {
        FakeOutput output;
        KW_SoundPlayer player(fPath.c_str(), &output);
        player.PlayRange(0.2f, 0.1f, rate);
        EXPECT_EQ(FrameNumbers(output.stream->Pull(300), 2), std::vector<int>(300, 200)) << rate;
        EXPECT_TRUE(player.IsPlaying());
    }
}

TEST_F(SoundPlayerTest, RangesAreClampedToTheSound)
{
    KW_SoundPlayer player(fPath.c_str(), &fOutput);
    // The end clamps to the last sample: the last whole frame before it is
    // the last one heard.
    player.PlayRange(0.99f, 5.0f, 1.0f);
    EXPECT_EQ(Pull(12), Then(Frames(990, 1000), std::vector<int>(2, -1)));
    // A start before the sound plays from its start.
    player.PlayRange(-3.0f, 3.002f, 1.0f);
    EXPECT_EQ(Pull(4), Then(Frames(0, 2), std::vector<int>(2, -1)));
    // A start past the end, or a negative length, plays nothing.
    player.PlayRange(7.0f, 1.0f, 1.0f);
    EXPECT_EQ(Pull(3), std::vector<int>(3, -1));
    player.PlayRange(0.5f, -0.1f, 1.0f);
    EXPECT_EQ(Pull(3), std::vector<int>(3, -1));
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SoundPlayerTest, SeekMovesThePlayToAFrameStart)
{
    KW_SoundPlayer player(fPath.c_str(), &fOutput);
    player.Play(false);
    EXPECT_EQ(Pull(2), Frames(0, 2));
    EXPECT_EQ(player.Seek(0.5f), 1000);
    EXPECT_EQ(Pull(2), Frames(500, 502));
    EXPECT_FLOAT_EQ(player.CurrentTime(), 0.502f);
    EXPECT_EQ(player.Seek(0.0005f), 0); // index 1 lowered to the frame start
    EXPECT_EQ(Pull(1), Frames(0, 1));
    // Past the end: the last frame's start; the play ends after that frame.
    EXPECT_EQ(player.Seek(30.0f), 1998);
    EXPECT_EQ(Pull(3), Then(Frames(999, 1000), std::vector<int>(2, -1)));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Seek(-1.0f), 0);
    EXPECT_EQ(player.Seek(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(SoundPlayer, SeekInStereoAt44100Hz)
{
    TempDir dir;
    const std::string path = dir.File("cd.wav");
    ASSERT_TRUE(soundtest::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                       std::vector<int16_t>(2 * 44100 * 2, 1000)));
    FakeOutput output;
    KW_SoundPlayer player(path.c_str(), &output);
    ASSERT_TRUE(player.IsLoaded());
    EXPECT_EQ(player.Seek(1.0f), 2 * 44100);
    EXPECT_EQ(player.Seek(88201.0f / 88200.0f), 88200); // 88201 lowered
    EXPECT_EQ(player.Seek(88203.4f / 88200.0f), 88202); // 88203 lowered
    EXPECT_EQ(player.Seek(88203.6f / 88200.0f), 88204); // rounds to 88204
    EXPECT_EQ(player.Seek(99.0f), 4 * 44100 - 2);
    EXPECT_EQ(player.SampleIndex(99.0f), 4 * 44100 - 1);
    EXPECT_FLOAT_EQ(player.SampleTime(88200), 1.0f);
    EXPECT_FLOAT_EQ(player.SampleTime(44100), 0.5f);
}

TEST_F(SoundPlayerTest, ASlowerRateSetWhilePlayingGoesOnFromThePosition)
{
    KW_SoundPlayer player(fPath.c_str(), &fOutput);
    player.Play(false);
    EXPECT_EQ(Pull(100), Frames(0, 100));
    player.SetRate(0.5f);
    EXPECT_EQ(Pull(20), Frames(100, 110, 2));
    player.SetRate(1.0f);
    EXPECT_EQ(Pull(5), Frames(110, 115));
    // Seeking sets the slow position too.
    player.SetRate(0.5f);
    player.Seek(0.3f);
    EXPECT_EQ(Pull(6), Frames(300, 303, 2));
}

TEST(SoundPlayer, SlowPlaybackKeepsCountingDeepIntoALongSound)
{
    // Past 2^24 samples a float position stops counting by ones; this sound
    // is 2^24 + 48000 samples long (mono, 48 kHz, about six minutes).
    TempDir dir;
    const std::string path = dir.File("long.wav");
    const int64_t count = (int64_t(1) << 24) + 48000;
    std::vector<int16_t> shorts(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; i++)
        shorts[static_cast<size_t>(i)] = static_cast<int16_t>(i % 30000 + 1);
    ASSERT_TRUE(soundtest::WriteShorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, shorts));
    FakeOutput output;
    KW_SoundPlayer player(path.c_str(), &output);
    ASSERT_TRUE(player.IsLoaded());
    const float start = 350.5f;
    const int first = player.SampleIndex(start);
    ASSERT_GT(first, 1 << 24);
    player.PlayRange(start, 0.1f, 0.5f);
    const std::vector<float> out = output.stream->Pull(40);
    for (int i = 0; i < 40; i++) {
        const int index = first + i / 2;
        EXPECT_EQ(out[static_cast<size_t>(i)], static_cast<float>(index % 30000 + 1) / 32768.0f) << i;
    }
}

TEST(SoundPlayer, SeveralPlayersPlayTheirOwnSoundsSideBySide)
{
    TempDir dir;
    const std::string a = dir.File("a.wav"), b = dir.File("b.wav");
    ASSERT_TRUE(soundtest::WriteFloats(a, 1, 100, soundtest::NumberedSamples(100)));
    ASSERT_TRUE(soundtest::WriteFloats(b, 2, 200, soundtest::NumberedSamples(400)));
    FakeOutput outA, outB;
    KW_SoundPlayer first(a.c_str(), &outA), second(b.c_str(), &outB);
    first.Play(true);
    second.PlayRange(0.5f, 0.25f, 0.5f); // frames 100..149, each twice
    ASSERT_NE(outA.stream, nullptr);
    ASSERT_NE(outB.stream, nullptr);
    EXPECT_EQ(outA.lastChannels, 1);
    EXPECT_EQ(outB.lastRate, 200);
    std::vector<int> heardA, heardB;
    for (int i = 0; i < 5; i++) {
        for (int f : FrameNumbers(outA.stream->Pull(50), 1))
            heardA.push_back(f);
        for (int f : FrameNumbers(outB.stream->Pull(30), 2))
            heardB.push_back(f);
    }
    EXPECT_EQ(heardA, Then(Then(Frames(0, 100), Frames(0, 100)), Frames(0, 50)));
    EXPECT_EQ(heardB, Then(Frames(100, 150, 2), std::vector<int>(50, -1)));
    second.Stop();
    EXPECT_FALSE(second.IsPlaying());
    EXPECT_TRUE(first.IsPlaying());
    EXPECT_EQ(FrameNumbers(outA.stream->Pull(2), 1), Frames(50, 52));
}

TEST_F(SoundPlayerTest, TheStreamIsStoppedAndClosedWithThePlayer)
{
    {
        KW_SoundPlayer player(fPath.c_str(), &fOutput);
        player.Play(false);
        ASSERT_NE(fOutput.stream, nullptr);
        FakeStream* stream = fOutput.stream;
        player.Stop();
        EXPECT_EQ(stream->stops, 1);
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(player.CurrentTime(), 0.0f);
        player.Stop(); // not started: nothing to stop
        EXPECT_EQ(stream->stops, 1);
        player.Play(false);
        EXPECT_EQ(stream->starts, 2);
        EXPECT_EQ(fOutput.closes, 0);
    }
    EXPECT_EQ(fOutput.opens, 1);
    EXPECT_EQ(fOutput.closes, 1);
    EXPECT_EQ(fOutput.stream, nullptr);
}

TEST_F(SoundPlayerTest, AStreamThatCannotBeOpenedLeavesThePlayerSilent)
{
    fOutput.refuse = true;
    KW_SoundPlayer player(fPath.c_str(), &fOutput);
    ASSERT_TRUE(player.IsLoaded());
    EXPECT_FALSE(player.OpenStream());
    player.Play(true);
    player.PlayRange(0.0f, 1.0f, 1.0f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.CurrentTime(), 0.0f);
    EXPECT_EQ(player.Seek(0.5f), 1000); // still answers
    EXPECT_EQ(fOutput.opens, 3);        // asked again each time
}

TEST(SoundPlayer, LevelsOfAStretch)
{
    TempDir dir;
    const std::string path = dir.File("levels.wav"), loud = dir.File("loud.wav");
    // Mono at 8 Hz: 1/8, -7/8, 1/2, -1/2, 1/4, 0, 0, 0.
    ASSERT_TRUE(soundtest::WriteFloats(path, 1, 8, {0.125f, -0.875f, 0.5f, -0.5f, 0.25f, 0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(soundtest::WriteFloats(loud, 1, 8, std::vector<float>(8, 2.0f)));
    FakeOutput output;
    KW_SoundPlayer player(path.c_str(), &output), tooLoud(loud.c_str(), &output);
    ASSERT_TRUE(player.IsLoaded());
    struct Case {
        float time, window, rms, mean, peak;
    } cases[] = {
        {0.0f, 0.125f, 0.625f, 0.5f, 0.875f}, {0.25f, 0.125f, 0.5f, 0.5f, 0.5f},
        {0.5f, 0.0f, 0.25f, 0.25f, 0.25f},    {0.625f, 5.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, -1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_FLOAT_EQ(player.Level(c.time, c.window), c.rms);
        EXPECT_FLOAT_EQ(player.MeanLevel(c.time, c.window), c.mean);
        EXPECT_FLOAT_EQ(player.PeakLevel(c.time, c.window), c.peak);
    }
    // Every sample out of range: nothing adds, and the peak keeps its start.
    EXPECT_EQ(tooLoud.Level(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(tooLoud.MeanLevel(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(tooLoud.PeakLevel(0.0f, 1.0f), -1000000.0f);
}

TEST_F(SoundPlayerTest, WithoutAnAvailableOutputThePlayerIsEmptyAndDoesNothing)
{
    fOutput.available = false;
    for (const char* path : {fPath.c_str(), "/nonexistent/sound.wav"}) {
        KW_SoundPlayer player(path, &fOutput);
        EXPECT_FALSE(player.IsLoaded());
        EXPECT_FALSE(player.OpenStream());
        player.Play(true);
        player.PlayRange(0.0f, 1.0f, 0.5f);
        player.SetRate(0.5f);
        EXPECT_EQ(player.Seek(0.5f), 0);
        EXPECT_FALSE(player.IsPlaying());
        player.Stop();
        EXPECT_EQ(player.Duration(), 0.0f);
        EXPECT_EQ(player.CurrentTime(), 0.0f);
        EXPECT_EQ(player.SampleIndex(0.5f), 0);
        EXPECT_EQ(player.SampleTime(500), 0.0f);
        EXPECT_EQ(player.Level(0.0f, 1.0f), 0.0f);
        EXPECT_EQ(player.MeanLevel(0.0f, 1.0f), 0.0f);
        EXPECT_EQ(player.PeakLevel(0.0f, 1.0f), 0.0f);
    }
    EXPECT_EQ(fOutput.opens, 0);
    // Available, but the file is missing.
    fOutput.available = true;
    KW_SoundPlayer missing("/nonexistent/sound.wav", &fOutput);
    EXPECT_FALSE(missing.IsLoaded());
    missing.Play(false);
    EXPECT_EQ(fOutput.opens, 0);
}

TEST_F(SoundPlayerTest, TheDefaultOutputStartsQuietlyAndQuicklyWithOrWithoutADevice)
{
    ASSERT_FALSE(KW_AudioAvailable());
    const auto before = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    const int result = InitAudio();
    const std::string printed = testing::internal::GetCapturedStderr();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(printed, "");
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(KW_AudioAvailable(), result == 0);
    {
        // With no device (as on the build machines) nothing loads; with one
        // the sound loads but is not played here.
        KW_SoundPlayer player(fPath.c_str());
        EXPECT_EQ(player.IsLoaded(), result == 0);
        if (result != 0) {
            player.Play(false);
            EXPECT_FALSE(player.IsPlaying());
        }
    }
    testing::internal::CaptureStderr();
    ShutdownAudio();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(KW_AudioAvailable());
    ShutdownAudio(); // a second time does nothing
}

// The player driven from this thread while a thread of the output plays it,
// as a device's audio thread would: run under ThreadSanitizer, this checks
// that the callback and the caller share only what they may; every frame
// heard is silence or one whole frame of the sound.
TEST_F(SoundPlayerTest, DrivenWhileTheAudioThreadPlays)
{
    FakeOutput threaded(true);
    KW_SoundPlayer player(fPath.c_str(), &threaded);
    ASSERT_TRUE(player.IsLoaded());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int step = 0;
    while (std::chrono::steady_clock::now() < until || step < 200) {
        switch (step++ % 8) {
        case 0:
            player.Play(step % 3 == 0);
            break;
        case 1:
            player.Seek(static_cast<float>(step % 1200) / 1000.0f);
            break;
        case 2:
            player.SetRate(static_cast<float>(step % 5) / 4.0f);
            break;
        case 3:
            player.PlayRange(static_cast<float>(step % 900) / 1000.0f, 0.2f, 0.5f);
            break;
        case 4:
            player.IsPlaying();
            break;
        case 5:
            player.CurrentTime();
            break;
        case 6:
            player.PlayRange(1.5f, 0.2f, 1.0f);
            break; // clamped to the end
        default:
            if (step % 16 == 7)
                player.Stop();
            break;
        }
        std::this_thread::yield();
    }
    player.Stop();
    ASSERT_NE(threaded.stream, nullptr);
    EXPECT_GT(threaded.stream->buffers.load(), 0);
    EXPECT_EQ(threaded.stream->badFrames.load(), 0);
}
