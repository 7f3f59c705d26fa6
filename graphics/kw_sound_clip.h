// KW_SoundClip: a sound file held in memory as float samples for level
// queries (the timeline's waveform, the scripts' audio levels). It is loaded
// or empty for its whole life; an empty clip answers 0 to every query.
// Clips are never touched by the audio thread.
#ifndef TAVU_GRAPHICS_KW_SOUND_CLIP_H
#define TAVU_GRAPHICS_KW_SOUND_CLIP_H

#include <cstdint>

#include "graphics/kw_sound.h"

class KW_SoundClip {
public:
    // Reads the whole file (see KW_SoundData::Load); a file that cannot be
    // read leaves the clip empty.
    explicit KW_SoundClip(const char* path);
    ~KW_SoundClip();

    KW_SoundClip(const KW_SoundClip&) = delete;
    KW_SoundClip& operator=(const KW_SoundClip&) = delete;

    bool IsLoaded() const { return fSound.IsLoaded(); }
    // frames / sample rate in seconds.
    float Duration() const { return fSound.Duration(); }
    // The sample index of a time, clamped to 0..channels x frames - 1.
    int32_t SampleIndex(float seconds) const;
    // The RMS level of the samples from time to time + window (both ends'
    // samples included); 0 when window < 0. A window of 0 measures one
    // sample.
    float Level(float time, float window) const;

    // libsndfile's record of the file and the frames read.
    const SF_INFO& Info() const { return fSound.Info(); }
    int64_t FramesRead() const { return fSound.FramesRead(); }

private:
    KW_SoundData fSound;
};

#endif // TAVU_GRAPHICS_KW_SOUND_CLIP_H
