// KW_SoundPlayer: a sound file loaded into memory as float samples and
// played through an audio output (PortAudio's default output device unless
// another is given) while the animation plays: the whole sound from the
// start, looping or not; a short stretch at a time, possibly slower, for
// scrubbing; from a sought time.
//
// A player is loaded or empty for its whole life: it loads only when its
// output is available (for the default output: InitAudio succeeded), and an
// empty player answers 0 or false to everything and plays nothing. The
// stream is opened on the first Play or PlayRange (256 frames per buffer)
// and kept until the player is destroyed; a stream that cannot be opened
// leaves the player silent, and nothing is reported.
//
// Threads: the output callback runs on the output's audio thread. It reads
// and advances the position and fraction and reads the range, rate, loop
// and stop-at-end values, which the caller's thread sets in Play, PlayRange,
// Seek, SetRate and Stop. No lock is taken: each of these values is one
// atomic, written whole, so the audio thread sees either the old or the new
// value; the range and position are set before the stream is started. The
// samples are only read once loaded. Everything else (playing, started, the
// stream) belongs to the caller's thread; one thread drives a player.
#ifndef TAVU_GRAPHICS_KW_SOUND_PLAYER_H
#define TAVU_GRAPHICS_KW_SOUND_PLAYER_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "graphics/kw_audio_output.h"
#include "graphics/kw_sound.h"

class KW_SoundPlayer {
public:
    // Frames in each buffer the output asks for: small, so that scrubbing
    // answers quickly.
    static constexpr int kFramesPerBuffer = 256;

    // Nothing playing, no stream, rate 1. Loads the file (see
    // KW_SoundData::Load) when the output is available; otherwise, or when
    // the file cannot be read, the player stays empty. A null output means
    // the default output, which must outlive the player as a given one must.
    explicit KW_SoundPlayer(const char* path, KW_AudioOutput* output = nullptr);
    // Stops and closes the stream, then frees the samples.
    ~KW_SoundPlayer();

    KW_SoundPlayer(const KW_SoundPlayer&) = delete;
    KW_SoundPlayer& operator=(const KW_SoundPlayer&) = delete;

    bool IsLoaded() const { return fSound.IsLoaded(); }
    // frames / sample rate in seconds.
    float Duration() const { return fSound.Duration(); }

    // Plays the whole sound from its start, looping or stopping (silence)
    // at its end. Opens the stream if needed; when it cannot be opened
    // nothing plays.
    void Play(bool loop);
    // Plays from the sample index of start to the sample index of start +
    // length (both clamped to 0..sample count - 1) at the rate, once, then
    // silence. Each mouse movement of a scrub plays the stretch under it.
    void PlayRange(float start, float length, float rate);
    // Moves the position to the sample index of the time, clamped to
    // 0..the start of the last frame; answers it.
    int32_t Seek(float seconds);
    // The playback rate: 1 normal; below 1 each frame is repeated (no
    // interpolation) and 0 or below holds the current frame; above 1 plays
    // at normal speed.
    void SetRate(float rate);
    // Stops the stream (the buffers already filled play out).
    void Stop();
    // Whether a play is going on: false when not playing; true while looping,
    // while not stopping at the end, or while the position is below the
    // range end; otherwise the play has finished, the stream is stopped as
    // by Stop and the answer is false.
    bool IsPlaying();
    // While playing: the time of the position; else 0.
    float CurrentTime() const;
    // The sample index of a time (clamped to 0..sample count - 1), and the
    // time of a sample index: index / (channels x sample rate).
    int32_t SampleIndex(float seconds) const;
    float SampleTime(int32_t index) const;
    // True when the output is available, the sound is loaded and a stream
    // exists or could be opened.
    bool OpenStream();

    // RMS, mean absolute and peak absolute value of the samples from time to
    // time + window (see KW_SoundData::Levels); 0 when window < 0.
    float Level(float time, float window) const;
    float MeanLevel(float time, float window) const;
    float PeakLevel(float time, float window) const;

    // The output callback: fills `frames` frames of interleaved samples into
    // out and advances the position; answers 0. `player` is the player.
    static int OutputCallback(float* out, unsigned long frames, void* player);

private:
    bool CanPlay() const { return IsLoaded() && fOutput->IsAvailable(); }
    void StartStream();
    void SetEndAction(bool loop); // loop, or stop at the range end
    void Render(float* out, unsigned long frames);

    KW_SoundData fSound;
    int32_t fSampleCount = 0; // channels x frames
    bool fPlaying = false;
    std::atomic<bool> fStopAtEnd{false};
    std::atomic<bool> fLoop{false};
    bool fStarted = false;
    std::atomic<int32_t> fPosition{0};   // next sample to play; a frame start
    std::atomic<int32_t> fRangeStart{0}; // where a loop resumes
    std::atomic<int32_t> fRangeEnd{0};   // exclusive
    std::atomic<float> fRate{1.0f};
    // The fractional position at rates below 1, in samples. Kept in double
    // precision: a float stops counting single samples past 2^24 (about three
    // minutes of stereo sound), which would freeze slow playback there.
    std::atomic<double> fFraction{0.0};
    KW_AudioOutput* const fOutput;
    std::unique_ptr<KW_AudioStream> fStream;
};

#endif // TAVU_GRAPHICS_KW_SOUND_PLAYER_H
