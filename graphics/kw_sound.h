// KW_SoundData: a sound file read whole into memory as interleaved float
// samples through libsndfile, with the conversions and level measurements
// that KW_SoundClip and KW_SoundPlayer share.
//
// A frame is one sample per channel; samples are interleaved by frame, so
// sample index i belongs to frame i / channels. Integer formats read as
// floats in -1..1 (16-bit values v as v / 32768); float formats read as
// stored.
//
// Sound files come from outside, so nothing in a file's header decides how
// much memory is taken: a sound of more than kMaxSamples samples is refused
// before anything is allocated, and the samples are read in pieces, so a
// header that claims more frames than the file holds costs no more memory
// than the frames that are really there. A file that delivers fewer frames
// than its header claims is refused (the sound stays empty), so every
// sample of a loaded sound was read from the file.
#ifndef TAVU_GRAPHICS_KW_SOUND_H
#define TAVU_GRAPHICS_KW_SOUND_H

#include <cstdint>
#include <vector>

#include <sndfile.h>

// The three measurements of a stretch of samples.
struct KW_SoundLevels {
    float rms = 0.0f;  // square root of the mean square
    float mean = 0.0f; // mean absolute value
    float peak = 0.0f; // largest absolute value
};

class KW_SoundData {
public:
    // Largest sound held in memory: 2^28 samples (1 GiB of floats), about
    // 50 minutes of stereo sound at 44.1 kHz. Sample indexes are 32-bit.
    static constexpr int64_t kMaxSamples = int64_t(1) << 28;
    // Larger sound files are not opened (kMaxSamples of 32-bit samples take
    // 1 GiB; a compressed file is smaller still).
    static constexpr int64_t kMaxFileBytes = int64_t(2) << 30;
    // Samples whose magnitude lies above this are left out of the levels
    // (they still count in the divisor).
    static constexpr float kMaxLevelSample = 1.001f;
    // The peak of a stretch whose samples are all left out.
    static constexpr float kNoPeak = -1000000.0f;

    KW_SoundData(); // empty

    KW_SoundData(const KW_SoundData&) = delete;
    KW_SoundData& operator=(const KW_SoundData&) = delete;

    // Reads the file completely. False (and empty) when libsndfile cannot
    // open it, when it holds no frames or more than kMaxSamples samples, or
    // when fewer frames can be read than its header gives.
    bool Load(const char* path);

    bool IsLoaded() const { return !fSamples.empty(); }
    // libsndfile's record of the file (all zero when not loaded).
    const SF_INFO& Info() const { return fInfo; }
    int32_t Channels() const { return fInfo.channels; }
    int32_t SampleRate() const { return fInfo.samplerate; }
    int64_t FramesRead() const { return fFramesRead; }
    // channels x frames; 0 when not loaded.
    int32_t SampleCount() const { return static_cast<int32_t>(fSamples.size()); }
    const float* Samples() const { return fSamples.data(); }

    // frames / sample rate in seconds; 0 when not loaded.
    float Duration() const;
    // The sample index of a time: seconds x channels x sample rate rounded
    // half away from zero, lowered to a frame start, then clamped to
    // 0..maxIndex (a time that is not a number gives 0). 0 when not loaded.
    int32_t SampleIndex(double seconds, int32_t maxIndex) const;
    // The levels of the samples from the index of time to the index of
    // time + window, both ends included and clamped to 0..sample count - 1.
    // All zero when not loaded or window < 0.
    KW_SoundLevels Levels(float time, float window) const;

private:
    void Clear();

    SF_INFO fInfo;
    int64_t fFramesRead = 0;
    std::vector<float> fSamples;
};

#endif // TAVU_GRAPHICS_KW_SOUND_H
