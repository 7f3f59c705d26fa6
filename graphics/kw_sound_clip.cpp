/*
 * Loads one sound at construction and answers index and RMS-level queries over all of its samples.
 */
#include "graphics/kw_sound_clip.h"

KW_SoundClip::KW_SoundClip(const char* path)
{
    fSound.Load(path);
}

KW_SoundClip::~KW_SoundClip() = default;

int32_t KW_SoundClip::SampleIndex(float seconds) const
{
    return fSound.SampleIndex(seconds, fSound.SampleCount() - 1);
}

float KW_SoundClip::Level(float time, float window) const
{
    return fSound.Levels(time, window).rms;
}
