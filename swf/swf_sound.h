// An MP3 sound stream for a movie's timeline. The file's MPEG audio layer III
// frames (ID3 tags and stray bytes skipped) are cut into one SoundStreamBlock
// per movie frame when the movie is written: each block holds the MP3 frames
// that start within that movie frame's time, so sound and pictures stay in
// step at the movie's rate. SWF streams MP3 at 44100, 22050 or 11025 Hz only.
#ifndef TAVU_SWF_SWF_SOUND_H
#define TAVU_SWF_SWF_SOUND_H

#include <cstddef>
#include <cstdint>
#include <memory>

struct SWF_SoundData;

class SWF_SoundStream {
public:
    ~SWF_SoundStream();

    // Null (SWF_LastError tells why) when the file cannot be read, holds no
    // MPEG layer III frame, changes its sample rate or channel count, or has
    // a sample rate SWF cannot stream.
    static SWF_SoundStream* FromMp3File(const char* path);
    static SWF_SoundStream* FromMp3Data(const uint8_t* data, size_t size);

    int SampleRate() const;
    int Channels() const;
    int SamplesPerFrame() const; // samples of one MP3 frame
    int FrameCount() const;      // MP3 frames
    const std::shared_ptr<SWF_SoundData>& Data() const { return fData; }

private:
    explicit SWF_SoundStream(std::shared_ptr<SWF_SoundData> data);
    SWF_SoundStream(const SWF_SoundStream&) = delete;
    SWF_SoundStream& operator=(const SWF_SoundStream&) = delete;

    std::shared_ptr<SWF_SoundData> fData;
};

#endif // TAVU_SWF_SWF_SOUND_H
