// Audio output: the process-wide start-up and shut-down of PortAudio, and
// the output seam that sound players play through.
//
// KW_AudioOutput opens output streams of interleaved 32-bit float samples;
// a stream calls its callback on the output's own audio thread with a
// buffer of n frames to fill, from Start until Stop. The default output is
// PortAudio's default output device (PortAudio v19: Pa_OpenDefaultStream at
// PortAudio's default latency for that device; v19 has no number of
// buffers). It is available only after InitAudio has succeeded. Tests give
// players an output of their own that calls the callback directly.
//
// Without a sound device InitAudio fails quietly: the sound libraries under
// PortAudio (ALSA, JACK) print nothing while PortAudio starts and stops,
// and players then load nothing and play nothing. Nothing waits for a
// device that is not there.
#ifndef TAVU_GRAPHICS_KW_AUDIO_OUTPUT_H
#define TAVU_GRAPHICS_KW_AUDIO_OUTPUT_H

#include <memory>

// Initialises PortAudio. 0 on success, when the audio-available flag is
// set; otherwise PortAudio's error code (paDeviceUnavailable when there is
// no default output device). A second call after a success answers 0.
// Called by the process-wide start-up.
int InitAudio();
// Terminates PortAudio when audio is available and clears the flag; every
// player must be gone before. Called by the process-wide clean-up.
void ShutdownAudio();
// The audio-available flag.
bool KW_AudioAvailable();

// Fills `frames` interleaved frames into out; called on the audio thread.
// Answers 0 (the stream keeps running until it is stopped).
using KW_AudioCallback = int (*)(float* out, unsigned long frames, void* user);

class KW_AudioStream {
public:
    virtual ~KW_AudioStream(); // closes the stream (stopped first if running)
    // Starts the callbacks; false when the output refuses.
    virtual bool Start() = 0;
    // Stops the callbacks, letting the buffers already filled play out; the
    // callback is not running any more when Stop returns.
    virtual void Stop() = 0;
};

class KW_AudioOutput {
public:
    virtual ~KW_AudioOutput();
    virtual bool IsAvailable() const = 0;
    // A stopped stream of `channels` float samples per frame at the sample
    // rate, calling callback(out, frames, user) with framesPerBuffer frames
    // at a time; null when it cannot be opened.
    virtual std::unique_ptr<KW_AudioStream> OpenStream(int channels, int sampleRate, int framesPerBuffer,
                                                       KW_AudioCallback callback, void* user) = 0;

    // PortAudio's default output device; available while the audio-available
    // flag is set.
    static KW_AudioOutput& Default();
};

#endif // TAVU_GRAPHICS_KW_AUDIO_OUTPUT_H
