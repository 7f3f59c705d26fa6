#include "graphics/kw_audio_output.h"

#include <atomic>

#include <portaudio.h>

#ifdef TAVU_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef TAVU_HAVE_JACK
#include <jack/jack.h>
#endif

namespace {

std::atomic<bool> sAudioAvailable{false};

#ifdef TAVU_HAVE_ALSA
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif
#ifdef TAVU_HAVE_JACK
void IgnoreJackText(const char*) {}
#endif

// While it lives, ALSA and JACK print nothing: PortAudio probes every
// device and sound server when it starts and stops, and each one that is
// missing would otherwise put lines on standard error. The libraries' own
// handlers come back when it ends. Used on the main thread at start-up and
// clean-up only, when no stream is running.
class QuietSoundLibraries {
public:
    QuietSoundLibraries()
    {
#ifdef TAVU_HAVE_ALSA
        fAlsaHandler = snd_lib_error;
        snd_lib_error_set_handler(IgnoreAlsaError);
#endif
#ifdef TAVU_HAVE_JACK
        fJackError = jack_error_callback;
        fJackInfo = jack_info_callback;
        jack_set_error_function(IgnoreJackText);
        jack_set_info_function(IgnoreJackText);
#endif
    }
    ~QuietSoundLibraries()
    {
#ifdef TAVU_HAVE_ALSA
        snd_lib_error_set_handler(fAlsaHandler);
#endif
#ifdef TAVU_HAVE_JACK
        jack_set_error_function(fJackError);
        jack_set_info_function(fJackInfo);
#endif
    }
    QuietSoundLibraries(const QuietSoundLibraries&) = delete;
    QuietSoundLibraries& operator=(const QuietSoundLibraries&) = delete;

private:
#ifdef TAVU_HAVE_ALSA
    snd_lib_error_handler_t fAlsaHandler = nullptr;
#endif
#ifdef TAVU_HAVE_JACK
    void (*fJackError)(const char*) = nullptr;
    void (*fJackInfo)(const char*) = nullptr;
#endif
};

class PortAudioStream final : public KW_AudioStream {
public:
    PortAudioStream(KW_AudioCallback callback, void* user) : fCallback(callback), fUser(user) {}
    ~PortAudioStream() override
    {
        if (fStream)
            Pa_CloseStream(fStream);
    }

    bool Open(int channels, int sampleRate, int framesPerBuffer)
    {
        // No input; the device's default latency (PortAudio chooses the
        // number and size of its own buffers).
        return Pa_OpenDefaultStream(&fStream, 0, channels, paFloat32, sampleRate,
                                    static_cast<unsigned long>(framesPerBuffer), &PortAudioStream::Callback,
                                    this) == paNoError &&
               fStream;
    }
    bool Start() override { return Pa_StartStream(fStream) == paNoError; }
    void Stop() override { Pa_StopStream(fStream); }

private:
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        PortAudioStream* stream = static_cast<PortAudioStream*>(self);
        stream->fCallback(static_cast<float*>(output), frames, stream->fUser);
        return paContinue;
    }

    PaStream* fStream = nullptr;
    const KW_AudioCallback fCallback;
    void* const fUser;
};

class PortAudioOutput final : public KW_AudioOutput {
public:
    bool IsAvailable() const override { return KW_AudioAvailable(); }
    std::unique_ptr<KW_AudioStream> OpenStream(int channels, int sampleRate, int framesPerBuffer,
                                               KW_AudioCallback callback, void* user) override
    {
        if (!IsAvailable() || !callback || channels <= 0 || sampleRate <= 0 || framesPerBuffer <= 0)
            return nullptr;
        std::unique_ptr<PortAudioStream> stream(new PortAudioStream(callback, user));
        if (!stream->Open(channels, sampleRate, framesPerBuffer))
            return nullptr;
        return stream;
    }
};

} // namespace

int InitAudio()
{
    if (sAudioAvailable)
        return paNoError;
    QuietSoundLibraries quiet;
    const PaError error = Pa_Initialize();
    if (error != paNoError)
        return error;
    if (Pa_GetDefaultOutputDevice() == paNoDevice) {
        // Nothing to play on: as if PortAudio had not started.
        Pa_Terminate();
        return paDeviceUnavailable;
    }
    sAudioAvailable = true;
    return paNoError;
}

void ShutdownAudio()
{
    if (!sAudioAvailable.exchange(false))
        return;
    QuietSoundLibraries quiet;
    Pa_Terminate();
}

bool KW_AudioAvailable()
{
    return sAudioAvailable;
}

KW_AudioStream::~KW_AudioStream() = default;

KW_AudioOutput::~KW_AudioOutput() = default;

KW_AudioOutput& KW_AudioOutput::Default()
{
    static PortAudioOutput output;
    return output;
}
