#include "graphics/kw_sound.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/kw_namedfile.h"

namespace {

// Frames read with one call while loading.
const int64_t kReadChunkFrames = 65536;
// Room taken at once before the first frame is read; beyond it the buffer
// grows with what the file really delivers.
const int64_t kInitialReserveSamples = int64_t(1) << 24;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

} // namespace

KW_SoundData::KW_SoundData()
{
    Clear();
}

void KW_SoundData::Clear()
{
    fInfo = SF_INFO();
    fFramesRead = 0;
    std::vector<float>().swap(fSamples);
}

bool KW_SoundData::Load(const char* path)
{
    Clear();
    if (!path || !path[0])
        return false;
    // Only an ordinary file of a sensible size is read: a document may name
    // a device or a pipe.
    KW_NamedFile named = KW_OpenNamedFile(path, kMaxFileBytes);
    if (named.status != KW_NamedFileStatus::kOpened) {
        KW_ReportRefusedFile("Sound file", path, named.status);
        return false;
    }
    SF_INFO info = SF_INFO();
    SndfilePtr file(sf_open_fd(fileno(named.file.get()), SFM_READ, &info, 0));
    if (!file)
        return false;
    // Checked before anything is allocated: the header's numbers are the
    // file's word only.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0 ||
        info.frames > kMaxSamples / info.channels)
        return false;
    const int64_t channels = info.channels;
    const int64_t total = info.frames * channels;

    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(std::min(total, kInitialReserveSamples)));
    int64_t framesRead = 0;
    while (framesRead < info.frames) {
        const int64_t want = std::min(kReadChunkFrames, info.frames - framesRead);
        const size_t at = samples.size();
        const size_t needed = at + static_cast<size_t>(want * channels);
        if (needed > samples.capacity())
            samples.reserve(std::min(static_cast<size_t>(total), std::max(needed, 2 * samples.capacity())));
        samples.resize(needed);
        const sf_count_t got = sf_readf_float(file.get(), samples.data() + at, want);
        if (got <= 0)
            break;
        framesRead += got;
        samples.resize(at + static_cast<size_t>(got * channels));
        if (got < want)
            break;
    }
    if (framesRead != info.frames)
        return false; // cut short: the header promised more than the file holds

    fInfo = info;
    fFramesRead = framesRead;
    fSamples.swap(samples);
    return true;
}

float KW_SoundData::Duration() const
{
    if (!IsLoaded())
        return 0.0f;
    return static_cast<float>(static_cast<double>(fInfo.frames) / fInfo.samplerate);
}

int32_t KW_SoundData::SampleIndex(double seconds, int32_t maxIndex) const
{
    if (!IsLoaded() || maxIndex <= 0)
        return 0;
    const double x = seconds * fInfo.channels * fInfo.samplerate;
    if (!(x > 0.0))
        return 0; // rounds to 0 or below (or is not a number)
    // Anything at or past maxIndex + channels clamps to maxIndex; below that
    // the value fits comfortably into 64 bits.
    const double limit = static_cast<double>(maxIndex) + fInfo.channels;
    const int64_t rounded =
        x >= limit ? static_cast<int64_t>(limit) : static_cast<int64_t>(std::trunc(x + 0.5));
    const int64_t frameStart = rounded - rounded % fInfo.channels;
    return static_cast<int32_t>(std::min<int64_t>(frameStart, maxIndex));
}

KW_SoundLevels KW_SoundData::Levels(float time, float window) const
{
    KW_SoundLevels levels;
    if (!IsLoaded() || window < 0.0f)
        return levels;
    const int32_t last = SampleCount() - 1;
    const int32_t start = SampleIndex(time, last);
    const int32_t end = SampleIndex(static_cast<double>(time) + window, last);
    if (end < start)
        return levels;
    double sumSquares = 0.0;
    double sum = 0.0;
    float peak = kNoPeak;
    for (int32_t i = start; i <= end; i++) {
        const float m = std::fabs(fSamples[static_cast<size_t>(i)]);
        if (!(m <= kMaxLevelSample))
            continue; // out of range, or not a number: no level
        sumSquares += static_cast<double>(m) * m;
        sum += m;
        peak = std::max(peak, m);
    }
    const double count = static_cast<double>(end) - start + 1.0;
    levels.rms = static_cast<float>(std::sqrt(sumSquares / count));
    levels.mean = static_cast<float>(sum / count);
    levels.peak = peak;
    return levels;
}
