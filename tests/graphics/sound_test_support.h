// Helpers of the sound tests: sound files written with libsndfile, and an
// audio output without a device whose streams hand the player's callback a
// buffer when the test asks (or, threaded, from a thread of their own as a
// device would).
#ifndef TAVU_TESTS_GRAPHICS_SOUND_TEST_SUPPORT_H
#define TAVU_TESTS_GRAPHICS_SOUND_TEST_SUPPORT_H

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "graphics/kw_audio_output.h"

namespace soundtest {

// Writes interleaved samples in the format: 16-bit ones read back as
// v / 32768, floats (in a float format) exactly.
template <typename Sample>
bool WriteSamples(const std::string& path, int format, int channels, int rate,
                  const std::vector<Sample>& samples,
                  sf_count_t (*write)(SNDFILE*, const Sample*, sf_count_t))
{
    SF_INFO info = SF_INFO();
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool ok = write(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}
inline bool WriteShorts(const std::string& path, int format, int channels, int rate,
                        const std::vector<int16_t>& samples)
{
    return WriteSamples<int16_t>(path, format, channels, rate, samples, sf_writef_short);
}
// A 32-bit float WAV file.
inline bool WriteFloats(const std::string& path, int channels, int rate, const std::vector<float>& samples)
{
    return WriteSamples<float>(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, samples,
                               sf_writef_float);
}

// Sample values that name their own index: sample i is (i + 1) / 4096, so
// 0 is silence and every sample of a sound up to 16 million samples is
// exact in a float.
inline float Numbered(int64_t index)
{
    return static_cast<float>(index + 1) / 4096.0f;
}
inline std::vector<float> NumberedSamples(int64_t count)
{
    std::vector<float> samples(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; i++)
        samples[static_cast<size_t>(i)] = Numbered(i);
    return samples;
}
// The frame numbers of a buffer of numbered samples, -1 for a silent
// frame, -2 for a frame whose samples do not belong together.
inline std::vector<int> FrameNumbers(const std::vector<float>& out, int channels)
{
    std::vector<int> frames;
    for (size_t at = 0; at + channels <= out.size(); at += channels) {
        bool silent = true;
        for (int j = 0; j < channels; j++)
            silent = silent && out[at + j] == 0.0f;
        if (silent) {
            frames.push_back(-1);
            continue;
        }
        const float first = out[at] * 4096.0f - 1.0f;
        int frame = first >= 0.0f && std::fmod(first, static_cast<float>(channels)) == 0.0f
                        ? static_cast<int>(first) / channels
                        : -2;
        for (int j = 1; j < channels && frame >= 0; j++) {
            if (out[at + j] != Numbered(static_cast<int64_t>(frame) * channels + j))
                frame = -2;
        }
        frames.push_back(frame);
    }
    return frames;
}

class FakeOutput;

class FakeStream : public KW_AudioStream {
public:
    FakeStream(FakeOutput* owner, int channels, KW_AudioCallback callback, void* user, bool threaded)
        : fOwner(owner),
          fChannels(channels),
          fCallback(callback),
          fUser(user),
          fThreaded(threaded)
    {}
    ~FakeStream() override;

    bool Start() override
    {
        starts++;
        running = true;
        if (fThreaded) {
            fQuit = false;
            fThread = std::thread([this] { Loop(); });
        }
        return true;
    }
    void Stop() override
    {
        stops++;
        running = false;
        if (fThread.joinable()) {
            fQuit = true;
            fThread.join();
        }
    }

    // One buffer, as the device asks for it.
    std::vector<float> Pull(unsigned long frames)
    {
        std::vector<float> out(frames * static_cast<size_t>(fChannels), -7.0f);
        callbackAnswers += fCallback(out.data(), frames, fUser);
        return out;
    }

    int starts = 0;
    int stops = 0;
    bool running = false;
    int callbackAnswers = 0; // sum of the callback's answers (always 0)
    // Threaded: buffers filled, and frames that were neither silence nor
    // one whole frame of the sound.
    std::atomic<int64_t> buffers{0};
    std::atomic<int64_t> badFrames{0};

private:
    void Loop()
    {
        while (!fQuit) {
            std::vector<float> out(256 * static_cast<size_t>(fChannels));
            if (fCallback(out.data(), 256, fUser) != 0)
                badFrames++;
            for (int frame : FrameNumbers(out, fChannels)) {
                if (frame == -2)
                    badFrames++;
            }
            buffers++;
        }
    }

    FakeOutput* fOwner;
    const int fChannels;
    const KW_AudioCallback fCallback;
    void* const fUser;
    const bool fThreaded;
    std::atomic<bool> fQuit{false};
    std::thread fThread;
};

class FakeOutput : public KW_AudioOutput {
public:
    explicit FakeOutput(bool threaded = false) : fThreaded(threaded) {}

    bool IsAvailable() const override { return available; }
    std::unique_ptr<KW_AudioStream> OpenStream(int channels, int sampleRate, int framesPerBuffer,
                                               KW_AudioCallback callback, void* user) override
    {
        opens++;
        lastChannels = channels;
        lastRate = sampleRate;
        lastFramesPerBuffer = framesPerBuffer;
        if (refuse)
            return nullptr;
        std::unique_ptr<FakeStream> made(new FakeStream(this, channels, callback, user, fThreaded));
        stream = made.get();
        return made;
    }

    bool available = true;
    bool refuse = false; // streams cannot be opened
    int opens = 0;
    int closes = 0;
    int lastChannels = 0;
    int lastRate = 0;
    int lastFramesPerBuffer = 0;
    FakeStream* stream = nullptr; // the open stream, null once closed

private:
    const bool fThreaded;
};

inline FakeStream::~FakeStream()
{
    if (fThread.joinable()) {
        fQuit = true;
        fThread.join();
    }
    fOwner->closes++;
    if (fOwner->stream == this)
        fOwner->stream = nullptr;
}

} // namespace soundtest

#endif // TAVU_TESTS_GRAPHICS_SOUND_TEST_SUPPORT_H
