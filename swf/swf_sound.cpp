/*
 * Turns raw MP3 bytes into an SWF_SoundStream: FromMp3Data skips leading ID3v2 tags and a trailing
 * ID3v1 tag, then walks the data with ParseHeader, sliding one byte at a time over junk until a
 * layer III frame header is confirmed. Every accepted frame must match the first one's version,
 * sample rate and channel count. The frame bytes are then packed into SWF_SoundData, and the
 * accessors read from it. FromMp3File reads a whole file and puts its path before any error
 * message.
 */
#include "swf/swf_sound.h"

#include "swf/swf_error.h"
#include "swf/swf_internal.h"

#include <cstring>
#include <string>

namespace {

struct Mp3Header {
    int version; // 1 = MPEG-1, 2 = MPEG-2, 25 = MPEG-2.5
    int sampleRate;
    int channels;
    int samples;   // per frame
    size_t length; // bytes, header included
};

// Decodes a layer III frame header; false for anything else.
bool ParseHeader(const uint8_t* p, Mp3Header& h)
{
    // The four bytes are read big-endian, and the top 11 bits must all be set for a frame sync.
    uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    if ((v >> 21) != 0x7FF)
        return false;
    int versionBits = (v >> 19) & 3;
    int layerBits = (v >> 17) & 3;
    int bitrateIndex = (v >> 12) & 15;
    int rateIndex = (v >> 10) & 3;
    int padding = (v >> 9) & 1;
    int mode = (v >> 6) & 3;
    // Rejects version code 1, any layer but III, bitrate indexes 0 and 15, and rate index 3.
    if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int kRates1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kSampleRates[3] = {44100, 48000, 32000};
    bool mpeg1 = versionBits == 3;
    h.version = mpeg1 ? 1 : versionBits == 2 ? 2 : 25;
    // MPEG-2 halves the table rate and MPEG-2.5 quarters it, so index 0 gives 44100, 22050 or
    // 11025 Hz.
    h.sampleRate = kSampleRates[rateIndex] / (mpeg1 ? 1 : versionBits == 2 ? 2 : 4);
    h.channels = mode == 3 ? 1 : 2;
    h.samples = mpeg1 ? 1152 : 576;
    int kbps = mpeg1 ? kRates1[bitrateIndex] : kRates2[bitrateIndex];
    // Example: MPEG-1 at 128 kbps and 44100 Hz with no padding gives 144000*128/44100 = 417 bytes.
    h.length = static_cast<size_t>((mpeg1 ? 144000 : 72000) * kbps / h.sampleRate + padding);
    // Requiring more than the 4 header bytes means every accepted frame moves the scan forward.
    return h.length > 4;
}

bool SameStream(const Mp3Header& a, const Mp3Header& b)
{
    return a.version == b.version && a.sampleRate == b.sampleRate && a.channels == b.channels;
}

} // namespace

SWF_SoundStream::SWF_SoundStream(std::shared_ptr<SWF_SoundData> data) : fData(std::move(data)) {}

SWF_SoundStream::~SWF_SoundStream() = default;

int SWF_SoundStream::SampleRate() const
{
    return fData->sampleRate;
}

int SWF_SoundStream::Channels() const
{
    return fData->channels;
}

int SWF_SoundStream::SamplesPerFrame() const
{
    return fData->samplesPerFrame;
}

int SWF_SoundStream::FrameCount() const
{
    return static_cast<int>(fData->frames.size());
}

SWF_SoundStream* SWF_SoundStream::FromMp3Data(const uint8_t* data, size_t size)
{
    // Null data is treated as empty, so the scan finds nothing and reports that no frames were
    // found.
    static const uint8_t kNothing = 0;
    if (!data) {
        data = &kNothing;
        size = 0;
    }
    size_t pos = 0;
    // ID3v2 tags at the start: "ID3", version, flags, a 28-bit size.
    while (pos + 10 <= size && std::memcmp(data + pos, "ID3", 3) == 0) {
        const uint8_t* t = data + pos;
        size_t tagSize = (size_t(t[6] & 0x7F) << 21) | (size_t(t[7] & 0x7F) << 14) |
                         (size_t(t[8] & 0x7F) << 7) | size_t(t[9] & 0x7F);
        // Flag bit 0x10 adds a 10-byte footer. Tags may follow one another.
        pos += 10 + tagSize + ((t[5] & 0x10) ? 10 : 0);
    }
    size_t end = size;
    // Only strips the trailing tag when it lies past the skipped ID3v2 region.
    if (end >= pos + 128 && std::memcmp(data + end - 128, "TAG", 3) == 0)
        end -= 128; // ID3v1 tag

    auto d = std::make_shared<SWF_SoundData>();
    Mp3Header first{};
    // While this is false, a header is only accepted after the checks below.
    bool synced = false; // pos is where the previous frame ended
    while (pos + 4 <= end) {
        Mp3Header h;
        bool valid = ParseHeader(data + pos, h) && pos + h.length <= end;
        if (valid && !synced && !d->frames.empty() && !SameStream(first, h))
            valid = false; // a stray sync pattern in junk
        if (valid && !synced) {
            // After junk, trust a header only when another one follows it.
            size_t next = pos + h.length;
            Mp3Header h2;
            // A header with no room after it for another one is accepted unconfirmed.
            if (next + 4 <= end && !(ParseHeader(data + next, h2) && SameStream(h, h2)))
                valid = false;
        }
        if (!valid) {
            // Inside a run of frames, a header that runs past the end stops the scan instead of
            // sliding byte by byte through the tail.
            if (synced && pos + 4 <= end && ParseHeader(data + pos, h) && pos + h.length > end)
                break; // a truncated last frame
            synced = false;
            ++pos;
            continue;
        }
        if (d->frames.empty()) {
            first = h;
        } else if (!SameStream(first, h)) {
            SwfSetLastError("the MP3 data changes its sample rate or channel count");
            return nullptr;
        }
        d->frames.push_back({pos, h.length});
        pos += h.length;
        synced = true;
    }
    if (d->frames.empty()) {
        SwfSetLastError("no MPEG audio layer III frames found");
        return nullptr;
    }
    // Only these three rates pass. For example, a 48000 Hz MPEG-1 file is refused here.
    if (first.sampleRate != 44100 && first.sampleRate != 22050 && first.sampleRate != 11025) {
        SwfSetLastError("MP3 sample rate " + std::to_string(first.sampleRate) +
                        " Hz cannot be streamed in SWF (44100, 22050 or 11025 Hz only)");
        return nullptr;
    }
    d->sampleRate = first.sampleRate;
    d->channels = first.channels;
    d->samplesPerFrame = first.samples;
    // Keep only the frames' bytes.
    std::vector<uint8_t> bytes;
    // Each offset is rebased into the packed buffer, so after the swap, frames index d->bytes and
    // not the caller's data.
    for (auto& f : d->frames) {
        size_t offset = bytes.size();
        bytes.insert(bytes.end(), data + f.offset, data + f.offset + f.size);
        f.offset = offset;
    }
    d->bytes.swap(bytes);
    return new SWF_SoundStream(d);
}

SWF_SoundStream* SWF_SoundStream::FromMp3File(const char* path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SwfReadWholeFile(path, bytes, error)) {
        SwfSetLastError(error);
        return nullptr;
    }
    SWF_SoundStream* stream = FromMp3Data(bytes.data(), bytes.size());
    if (!stream) {
        // Copied first, because the new message is built from the old one.
        std::string why = SWF_LastError();
        SwfSetLastError(std::string(path) + ": " + why);
    }
    return stream;
}
