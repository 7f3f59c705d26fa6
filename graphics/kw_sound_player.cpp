/*
 * Loads the sound at construction and plays it through one output stream, opened once and kept,
 * whose callback calls Render to copy a frame per output frame at the atomic position and then
 * advance it. Play, PlayRange and Seek store the range, end action, position and fraction, then
 * start the stream. At rates above kNormalRate the position steps a whole frame; below it the
 * double fraction grows by rate × channels and the position follows once the fraction passes the
 * next frame start. IsPlaying calls Stop once a stop-at-end play has reached its range end.
 */
#include "graphics/kw_sound_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rates above this play at normal speed.
const float kNormalRate = 0.999999f;

// The audio thread never waits for a lock.
static_assert(std::atomic<int32_t>::is_always_lock_free, "position must be lock-free");
static_assert(std::atomic<float>::is_always_lock_free, "rate must be lock-free");
static_assert(std::atomic<double>::is_always_lock_free, "fraction must be lock-free");
static_assert(std::atomic<bool>::is_always_lock_free, "flags must be lock-free");

} // namespace

KW_SoundPlayer::KW_SoundPlayer(const char* path, KW_AudioOutput* output)
    : fOutput(output ? output : &KW_AudioOutput::Default())
{
    // Without an available output the file is never read, so the player stays empty; fSampleCount
    // stays 0 when loading fails.
    if (fOutput->IsAvailable() && fSound.Load(path))
        fSampleCount = fSound.SampleCount();
}

KW_SoundPlayer::~KW_SoundPlayer()
{
    Stop();
    fStream.reset(); // closed before the samples go
}

bool KW_SoundPlayer::OpenStream()
{
    if (!CanPlay())
        return false;
    // A failed open leaves fStream null, so the next Play or PlayRange tries again.
    if (!fStream)
        fStream = fOutput->OpenStream(fSound.Channels(), fSound.SampleRate(), kFramesPerBuffer,
                                      &KW_SoundPlayer::OutputCallback, this);
    return fStream != nullptr;
}

void KW_SoundPlayer::StartStream()
{
    // fStarted holds Start's answer, so a failed start is retried on the next play and Stop skips
    // a stream that never started.
    if (!fStarted)
        fStarted = fStream->Start();
}

// Stop-at-end is set first, so that a running callback never sees neither
// value set and runs past the range end.
void KW_SoundPlayer::SetEndAction(bool loop)
{
    // Going through true first means fStopAtEnd is never false while fLoop is still false,
    // whichever way loop changes.
    fStopAtEnd = true;
    fLoop = loop;
    fStopAtEnd = !loop;
}

void KW_SoundPlayer::Play(bool loop)
{
    if (!OpenStream())
        return;
    // The rate is not touched, so a rate set earlier by SetRate or PlayRange still applies to the
    // whole sound.
    fRangeStart = 0;
    fRangeEnd = fSampleCount;
    SetEndAction(loop);
    fPlaying = true;
    fPosition = 0;
    fFraction = 0.0;
    StartStream();
}

void KW_SoundPlayer::PlayRange(float start, float length, float rate)
{
    if (!OpenStream())
        return;
    const int32_t rangeStart = SampleIndex(start);
    fRangeStart = rangeStart;
    fRangeEnd = SampleIndex(start + length);
    fRate = rate;
    SetEndAction(false);
    fPlaying = true;
    fPosition = rangeStart;
    // The fraction restarts at the range start too; otherwise slow playback would go on counting
    // from the previous play.
    fFraction = rangeStart;
    StartStream();
}

int32_t KW_SoundPlayer::Seek(float seconds)
{
    if (!IsLoaded())
        return 0;
    // The limit is the start of the last frame: for stereo with 1000 frames, fSampleCount 2000
    // gives at most 1998, so a whole frame follows the position.
    const int32_t position = fSound.SampleIndex(seconds, fSampleCount - fSound.Channels());
    fPosition = position;
    fFraction = position;
    return position;
}

void KW_SoundPlayer::SetRate(float rate)
{
    if (IsLoaded())
        fRate = rate;
}

void KW_SoundPlayer::Stop()
{
    if (!IsLoaded())
        return;
    if (fStarted && fStream)
        fStream->Stop();
    fPlaying = false;
    fStopAtEnd = false;
    fStarted = false;
}

bool KW_SoundPlayer::IsPlaying()
{
    if (!fPlaying)
        return false;
    // A stop-at-end play whose position has reached fRangeEnd is over, because Render no longer
    // advances it.
    if (fLoop || !fStopAtEnd || fPosition < fRangeEnd)
        return true;
    Stop();
    return false;
}

float KW_SoundPlayer::CurrentTime() const
{
    if (!IsLoaded() || !fPlaying)
        return 0.0f;
    return SampleTime(fPosition);
}

int32_t KW_SoundPlayer::SampleIndex(float seconds) const
{
    return fSound.SampleIndex(seconds, fSampleCount - 1);
}

float KW_SoundPlayer::SampleTime(int32_t index) const
{
    if (!IsLoaded())
        return 0.0f;
    // For stereo at 44100 Hz, index 88200 gives 88200 / 88200 = 1.0 second.
    return static_cast<float>(static_cast<double>(index) /
                              (static_cast<double>(fSound.Channels()) * fSound.SampleRate()));
}

float KW_SoundPlayer::Level(float time, float window) const
{
    return fSound.Levels(time, window).rms;
}

float KW_SoundPlayer::MeanLevel(float time, float window) const
{
    return fSound.Levels(time, window).mean;
}

float KW_SoundPlayer::PeakLevel(float time, float window) const
{
    return fSound.Levels(time, window).peak;
}

int KW_SoundPlayer::OutputCallback(float* out, unsigned long frames, void* player)
{
    // Always answers 0; the end of a play is written as silence by Render, and the stream stops
    // only through Stop.
    static_cast<KW_SoundPlayer*>(player)->Render(out, frames);
    return 0;
}

// Audio thread. Each shared value is read once per frame; whatever the
// caller's thread writes meanwhile, a frame is copied only when it lies
// wholly inside the samples.
void KW_SoundPlayer::Render(float* out, unsigned long frames)
{
    const int32_t channels = fSound.Channels();
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(channels);
    const float* samples = fSound.Samples();
    const auto relaxed = std::memory_order_relaxed;
    for (unsigned long f = 0; f < frames; f++, out += channels) {
        int32_t position = fPosition.load(relaxed);
        const int32_t rangeEnd = fRangeEnd.load(relaxed);
        // A loop jumps back to the range start and brings the fraction along, so slow playback
        // resumes from there.
        if (position >= rangeEnd && fLoop.load(relaxed)) {
            position = fRangeStart.load(relaxed);
            fPosition.store(position, relaxed);
            fFraction.store(position, relaxed);
        }
        // A frame is copied only when it starts at or after 0, before the range end, and has all
        // of its channels inside the samples.
        if (position >= 0 && position < rangeEnd && position <= fSampleCount - channels)
            std::memcpy(out, samples + position, frameBytes);
        else
            std::memset(out, 0, frameBytes);

        if (fStopAtEnd.load(relaxed) && position >= rangeEnd)
            continue; // the position stays; silence from here on
        const float rate = fRate.load(relaxed);
        // Every rate above kNormalRate steps exactly one frame, so rates above 1 play at normal
        // speed.
        if (rate > kNormalRate) {
            position += channels;
            // Kept in step, so that a change to a slower rate goes on from here.
            fFraction.store(position, relaxed);
        } else {
            // Stereo at rate 0.5 from position 100: the first frame leaves the fraction at 101
            // (below 102, position stays); the second brings it to 102, so the position moves to
            // 102 and each frame plays twice. At a rate of 0 or below the fraction never reaches
            // the next frame and the position holds.
            const double fraction = fFraction.load(relaxed) + static_cast<double>(rate) * channels;
            fFraction.store(fraction, relaxed);
            if (fraction >= static_cast<double>(position) + channels) {
                // Clamping to fSampleCount lets the position reach the end of the samples, where
                // the copy test above gives silence.
                const int32_t whole = static_cast<int32_t>(std::min<double>(fraction, fSampleCount));
                position = std::max(0, whole - whole % channels);
            }
        }
        fPosition.store(position, relaxed);
    }
}
