// Sound clips: WAV, AIFF and FLAC files made here load with their exact
// durations, samples, sample indexes and levels; files that cannot be read,
// are cut short or claim more frames than they hold leave the clip empty,
// answering 0 to everything, without taking memory for what they claim.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graphics/kw_sound.h"
#include "tests/test_support/temp_folder.h"
#include "graphics/kw_sound_clip.h"
#include "graphics/kw_sound_player.h"
#include "kw_image_test_util.h"
#include "sound_test_support.h"

using imgtest::Bytes;
using TempDir = test_support::TempFolder;
using soundtest::WriteFloats;
using soundtest::WriteShorts;

namespace {

const int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const int kAiff16 = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
const int kFlac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

// 16-bit sample values in eighths: v / 8 of full scale reads as v / 8.
int16_t Eighths(int v)
{
    return static_cast<int16_t>(v * 4096);
}

// One second of mono sound at 8 Hz: the sample of time t is sample 8t.
// Samples 0 and 1 (1/8, -7/8) have the RMS level 5/8 exactly; 2 and 3 are
// +-1/2.
std::vector<int16_t> EightHertzShorts()
{
    return {Eighths(1), Eighths(-7), Eighths(4), Eighths(-4), Eighths(2), Eighths(-2), Eighths(6), 0};
}

struct FormatCase {
    const char* name;
    int format;
};
const FormatCase kFormats[] = {{"wav", kWav16}, {"aiff", kAiff16}, {"flac", kFlac16}};

void ExpectEmpty(const KW_SoundClip& clip, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_FALSE(clip.IsLoaded());
    EXPECT_EQ(clip.Duration(), 0.0f);
    EXPECT_EQ(clip.SampleIndex(0.5f), 0);
    EXPECT_EQ(clip.SampleIndex(1e9f), 0);
    EXPECT_EQ(clip.Level(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clip.Level(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(clip.FramesRead(), 0);
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Puts a 36-bit total sample count into a FLAC file's stream information
// (the first metadata block, right after "fLaC" and its 4-byte header).
void SetFlacTotalSamples(Bytes& flac, uint64_t total)
{
    ASSERT_GE(flac.size(), 42u);
    ASSERT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
    const size_t at = 8 + 13; // low nibble of byte 13 of the stream information
    flac[at] = static_cast<uint8_t>((flac[at] & 0xF0) | ((total >> 32) & 0x0F));
    for (int i = 0; i < 4; i++)
        flac[at + 1 + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
}

} // namespace

TEST(SoundClip, LoadsEachFormatWithExactDurationAndSamples)
{
    TempDir dir;
    struct Case {
        const char* name;
        int format;
        int channels;
        int rate;
        int frames;
        float duration;
        int indexOfAnEighth; // the sample index of 1/8 s
    } cases[] = {
        {"mono.wav", kWav16, 1, 8000, 12000, 1.5f, 1000},
        {"stereo.aiff", kAiff16, 2, 44100, 22050, 0.5f, 11024}, // 11025 lowered to a frame start
        {"stereo.flac", kFlac16, 2, 48000, 12000, 0.25f, 12000},
        {"six.flac", kFlac16, 6, 16000, 4000, 0.25f, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sample i is (i mod 61 - 30) / 32 of full scale.
        std::vector<int16_t> shorts(static_cast<size_t>(c.frames) * c.channels);
        for (size_t i = 0; i < shorts.size(); i++)
            shorts[i] = static_cast<int16_t>((static_cast<int>(i % 61) - 30) * 1024);
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(WriteShorts(path, c.format, c.channels, c.rate, shorts));

        KW_SoundClip clip(path.c_str());
        ASSERT_TRUE(clip.IsLoaded());
        EXPECT_EQ(clip.Duration(), c.duration);
        EXPECT_EQ(clip.Info().frames, c.frames);
        EXPECT_EQ(clip.Info().channels, c.channels);
        EXPECT_EQ(clip.Info().samplerate, c.rate);
        EXPECT_EQ(clip.FramesRead(), c.frames);
        // One second is channels x rate samples; the last index is the
        // clip's last sample.
        EXPECT_EQ(clip.SampleIndex(0.125f), c.indexOfAnEighth);
        EXPECT_EQ(clip.SampleIndex(100.0f), c.frames * c.channels - 1);
        // A window of 0 measures the one sample at the time: every sample
        // arrived as written.
        for (int frame : {0, 1, 7, c.frames / 3, c.frames - 1}) {
            const float t = static_cast<float>(frame) / c.rate;
            const int index = clip.SampleIndex(t);
            ASSERT_EQ(index, frame * c.channels);
            EXPECT_EQ(clip.Level(t, 0.0f), std::fabs(shorts[static_cast<size_t>(index)] / 32768.0f))
                << "frame " << frame;
        }
    }
}

TEST(SoundClip, SampleIndexRoundsHalfAwayThenLowersToAFrameStartThenClamps)
{
    TempDir dir;
    const std::string mono = dir.File("mono.wav"), stereo = dir.File("stereo.wav");
    ASSERT_TRUE(WriteShorts(mono, kWav16, 1, 8, EightHertzShorts()));
    std::vector<int16_t> twice;
    for (int16_t s : EightHertzShorts())
        twice.insert(twice.end(), {s, s});
    ASSERT_TRUE(WriteShorts(stereo, kWav16, 2, 8, twice));
    KW_SoundClip m(mono.c_str()), s(stereo.c_str());
    ASSERT_TRUE(m.IsLoaded());
    ASSERT_TRUE(s.IsLoaded());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float seconds;
        int mono;   // 8 samples
        int stereo; // 16 samples, two per frame
    } cases[] = {
        {0.0f, 0, 0},   {0.0625f, 1, 0}, // x = 0.5 / 1: half rounds away; the odd index 1 lowers to 0
        {0.06f, 0, 0},                   // 0.48 rounds down
        {0.125f, 1, 2}, {0.1875f, 2, 2}, // 1.5 -> 2; 3 -> 2
        {0.5f, 4, 8},   {0.875f, 7, 14}, {0.9375f, 7, 14}, // 7.5 -> 8 clamps to 7; 15 lowers to 14
        {1.0f, 7, 15},                                     // past the end: the last sample, not a frame start
        {1e9f, 7, 15},  {inf, 7, 15},    {-0.0625f, 0, 0}, {-1e9f, 0, 0}, {-inf, 0, 0}, {nan, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.SampleIndex(c.seconds), c.mono) << c.seconds;
        EXPECT_EQ(s.SampleIndex(c.seconds), c.stereo) << c.seconds;
    }
}

TEST(SoundClip, LevelIsTheRmsOfTheStretchInEveryFormat)
{
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float time, window, level;
    } cases[] = {
        {0.0f, 0.125f, 0.625f}, // samples 0..1: sqrt((1/64 + 49/64) / 2)
        {0.25f, 0.125f, 0.5f},  // 2..3
        {0.25f, 0.0f, 0.5f},    // a window of 0: one sample
        {0.125f, 0.0f, 0.875f},
        {0.0f, 1.0f, std::sqrt(1.96875f / 8)},  // the whole clip
        {0.75f, 10.0f, std::sqrt(0.5625f / 2)}, // 6..7, the end clamped
        {0.875f, 10.0f, 0.0f},                  // the last sample alone
        {-5.0f, 5.0625f, 0.625f},               // start clamped to 0, end 0.5 -> 1
        {0.0f, -0.001f, 0.0f},                  // a negative window
        {0.0f, nan, 0.125f},                    // no number: index 0 alone
    };
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.File(std::string("eight.") + f.name);
        ASSERT_TRUE(WriteShorts(path, f.format, 1, 8, EightHertzShorts()));
        KW_SoundClip clip(path.c_str());
        ASSERT_TRUE(clip.IsLoaded());
        EXPECT_EQ(clip.Duration(), 1.0f);
        for (const Case& c : cases)
            EXPECT_FLOAT_EQ(clip.Level(c.time, c.window), c.level) << c.time << " + " << c.window;
    }
}

TEST(SoundClip, StereoLevelTakesTheFirstSampleOfTheEndFrame)
{
    TempDir dir;
    // Frames (1/8, 5/8), (7/8, 0): the stretch of frame 0 to frame 1 is the
    // samples 0..2, whose RMS is sqrt((1 + 25 + 49) / 64 / 3) = 5/8; the
    // silent fourth sample is not part of it.
    const std::string path = dir.File("stereo.wav");
    ASSERT_TRUE(WriteShorts(path, kWav16, 2, 8, {Eighths(1), Eighths(5), Eighths(-7), 0}));
    KW_SoundClip clip(path.c_str());
    ASSERT_TRUE(clip.IsLoaded());
    EXPECT_FLOAT_EQ(clip.Level(0.0f, 0.125f), 0.625f);
}

TEST(SoundClip, SamplesBeyondFullScaleAddNothingButStillCount)
{
    TempDir dir;
    const std::string loud = dir.File("loud.wav"), mixed = dir.File("mixed.wav");
    ASSERT_TRUE(WriteFloats(loud, 1, 8, std::vector<float>(8, 2.0f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(WriteFloats(mixed, 1, 8, {0.5f, -1.001f, -1.5f, nan, 0.5f, 0.0f, 0.0f, 0.0f}));
    KW_SoundClip a(loud.c_str()), b(mixed.c_str());
    ASSERT_TRUE(a.IsLoaded());
    ASSERT_TRUE(b.IsLoaded());
    EXPECT_EQ(a.Level(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(a.Level(0.5f, 0.0f), 0.0f);
    // 0.5 and -1.001 add, -1.5 and the value that is no number do not; all
    // four count: sqrt((0.25 + 1.001^2) / 4).
    EXPECT_FLOAT_EQ(b.Level(0.0f, 0.375f), static_cast<float>(std::sqrt((0.25 + 1.001f * 1.001f) / 4.0)));
    // Samples 1..5: the same two over five.
    EXPECT_FLOAT_EQ(b.Level(0.125f, 0.5f), static_cast<float>(std::sqrt((0.25 + 1.001f * 1.001f) / 5.0)));
}

TEST(SoundClip, UnreadableAndCutShortFilesLeaveTheClipEmpty)
{
    TempDir dir;
    std::vector<int16_t> shorts(2 * 4000);
    for (size_t i = 0; i < shorts.size(); i++)
        shorts[i] = static_cast<int16_t>(i * 7);
    const std::string wav = dir.File("whole.wav"), aiff = dir.File("whole.aiff"),
                      flac = dir.File("whole.flac");
    ASSERT_TRUE(WriteShorts(wav, kWav16, 2, 8000, shorts));
    ASSERT_TRUE(WriteShorts(aiff, kAiff16, 2, 8000, shorts));
    ASSERT_TRUE(WriteShorts(flac, kFlac16, 2, 8000, shorts));
    const Bytes wavBytes = imgtest::ReadFile(wav), aiffBytes = imgtest::ReadFile(aiff),
                flacBytes = imgtest::ReadFile(flac);
    ASSERT_GT(flacBytes.size(), 200u);
    const std::string emptyWav = dir.File("no-frames.wav");
    ASSERT_TRUE(WriteShorts(emptyWav, kWav16, 2, 8000, {}));

    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty.wav", {}},
        {"text.wav", Bytes{'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd', '\n'}},
        {"wav-header-cut.wav", Bytes(wavBytes.begin(), wavBytes.begin() + 30)},
        {"aiff-header-cut.aiff", Bytes(aiffBytes.begin(), aiffBytes.begin() + 40)},
        {"flac-header-cut.flac", Bytes(flacBytes.begin(), flacBytes.begin() + 20)},
        {"flac-data-cut.flac", Bytes(flacBytes.begin(), flacBytes.begin() + flacBytes.size() / 2)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(imgtest::WriteFile(path, c.bytes));
        ExpectEmpty(KW_SoundClip(path.c_str()), c.name);
    }
    ExpectEmpty(KW_SoundClip(emptyWav.c_str()), "a file without frames");
    ExpectEmpty(KW_SoundClip(dir.File("missing.wav").c_str()), "a missing file");
    ExpectEmpty(KW_SoundClip(dir.Path().c_str()), "a folder");
    ExpectEmpty(KW_SoundClip(""), "an empty path");
    ExpectEmpty(KW_SoundClip(nullptr), "no path");
}

TEST(SoundClip, AWavFileCutInItsDataHoldsTheFramesThatAreThere)
{
    // libsndfile measures a WAV file's data by the file when the header
    // claims more: the clip then holds exactly the whole frames present.
    TempDir dir;
    std::vector<int16_t> shorts(2 * 4000);
    for (size_t i = 0; i < shorts.size(); i++)
        shorts[i] = static_cast<int16_t>(i * 7);
    const std::string wav = dir.File("whole.wav"), cut = dir.File("cut.wav");
    ASSERT_TRUE(WriteShorts(wav, kWav16, 2, 8000, shorts));
    Bytes bytes = imgtest::ReadFile(wav);
    const size_t dataStart = bytes.size() - shorts.size() * 2;
    bytes.resize(dataStart + 1000 * 4 + 3); // 1000 frames and part of the next
    ASSERT_TRUE(imgtest::WriteFile(cut, bytes));
    KW_SoundClip clip(cut.c_str());
    ASSERT_TRUE(clip.IsLoaded());
    EXPECT_EQ(clip.FramesRead(), clip.Info().frames);
    EXPECT_EQ(clip.Info().frames, 1000);
    EXPECT_EQ(clip.Duration(), 0.125f);
    EXPECT_EQ(clip.SampleIndex(10.0f), 1999);
    EXPECT_EQ(clip.Level(0.124875f, 0.0f), std::fabs(shorts[1998] / 32768.0f));
}

TEST(SoundClip, HeadersClaimingHugeFrameCountsTakeNoMemoryForThem)
{
    TempDir dir;
    std::vector<int16_t> shorts(4096);
    for (size_t i = 0; i < shorts.size(); i++)
        shorts[i] = static_cast<int16_t>(i * 5);
    const std::string flac = dir.File("small.flac");
    ASSERT_TRUE(WriteShorts(flac, kFlac16, 1, 8000, shorts));
    const Bytes original = imgtest::ReadFile(flac);
    {
        KW_SoundClip clip(flac.c_str());
        ASSERT_TRUE(clip.IsLoaded());
        ASSERT_EQ(clip.Info().frames, 4096);
    }
    struct Case {
        const char* name;
        uint64_t frames;
    } cases[] = {
        {"beyond-the-limit.flac", uint64_t(1) << 35}, // 128 GiB of floats
        {"just-above.flac", uint64_t(KW_SoundData::kMaxSamples) + 1},
        {"at-the-limit.flac", uint64_t(KW_SoundData::kMaxSamples)}, // 1 GiB claimed, 16 KiB there
    };
    const long before = PeakResidentKiB();
    for (const Case& c : cases) {
        Bytes bytes = original;
        SetFlacTotalSamples(bytes, c.frames);
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(imgtest::WriteFile(path, bytes));
        ExpectEmpty(KW_SoundClip(path.c_str()), c.name);
        soundtest::FakeOutput output;
        EXPECT_FALSE(KW_SoundPlayer(path.c_str(), &output).IsLoaded()) << c.name;
    }
    // Reading what a claim of 1 GiB really holds took a few pieces, not the
    // claim (the peak would have risen by the gigabyte).
    EXPECT_LT(PeakResidentKiB() - before, 200 * 1024);
}
