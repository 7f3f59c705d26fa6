// Bitmaps (JPEG, PNG) and the MP3 sound stream.
#include "swf/swf_api.h"
#include "tests/swf/swf_test_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include "tests/test_support/temp_folder.h"

using namespace swftest;

namespace {

// Matches a fragment only, so each test can check the part of SWF_LastError that matters without
// fixing its full wording.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A JPEG stream with a JFIF header, a Huffman table segment and one frame header.
std::vector<uint8_t> Jpeg(int sof, int precision, int width, int height, int components)
{
    // SOI, then a 16-byte APP0 segment: its length field 0x0010 counts itself plus the 14 bytes
    // after it.
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',
                              0,    1,    1,    0,    0,    1,    0,   1,   0,   0};
    // A DHT segment of length 3 holding one byte; its marker 0xC4 lies among the C0 to CF
    // frame-header codes but is not one, so the expected sizes only come out if it is passed over.
    j.insert(j.end(), {0xFF, 0xC4, 0x00, 0x03, 0x00});
    // Frame header length is 2 length bytes, precision, height (2), width (2) and the component
    // count, making 8, plus 3 per component; 3 components give 17.
    int length = 8 + 3 * components;
    // sof picks the coding process; height and width go in big-endian, so 65535 becomes two 0xFF
    // bytes.
    j.insert(j.end(), {0xFF, static_cast<uint8_t>(sof), 0, static_cast<uint8_t>(length),
                       static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8),
                       static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                       static_cast<uint8_t>(width), static_cast<uint8_t>(components)});
    // Components get ids from 1, sampling 0x11 and table 0; no scan follows, only EOI, so only
    // header parsing is exercised.
    for (int c = 0; c < components; ++c)
        j.insert(j.end(), {static_cast<uint8_t>(c + 1), 0x11, 0});
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

// Inflates into a buffer of exactly expected bytes, and uncompress reports in n how many it wrote;
// callers pass the size the pixels should have, such as 32 × 32 × 4 for a 32 by 32 ARGB bitmap.
std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, size_t expected)
{
    std::vector<uint8_t> out(expected);
    uLongf n = static_cast<uLongf>(expected);
    if (uncompress(out.data(), &n, data, static_cast<uLong>(size)) != Z_OK)
        out.clear();
    out.resize(n);
    return out;
}

// The DefineBitsLossless2 tag of a bitmap placed through a shape.
Tag LosslessTag(SWF_Bitmap* bitmap)
{
    // The fill is owned here and outlives Out; if no tag with code 36 was written an empty Tag
    // comes back, which fails the caller's size check.
    SWF_Shape shape;
    std::unique_ptr<SWF_Fill> fill(shape.AddBitmapFill(bitmap, 0x41));
    SWF_Movie movie;
    movie.Add(&shape);
    File f = Out(&movie);
    auto tags = TagsWithCode(f.tags, 36);
    return tags.empty() ? Tag() : *tags[0];
}

// MPEG audio layer III frames with zero payload.
struct Mp3Kind {
    // The three ints are raw header field values; length is the whole frame in bytes, header
    // included, and must be worked out by the caller from bitrate and rate.
    int versionBits, rateIndex, bitrateIndex;
    bool mono, padding;
    size_t length;
};

// Each frame is a 4-byte header followed by zeros up to k.length bytes; layerBits 1 selects layer
// III, other values build frames of another layer.
std::vector<uint8_t> Mp3Frames(const Mp3Kind& k, int count, int layerBits = 1)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        // 11 sync bits, version at bit 19, layer at 17, bit 16 set for no CRC, then bitrate and
        // rate indices, the padding bit and channel mode at bit 6, where 3 means mono.
        uint32_t h = 0xFFE00000u | (uint32_t(k.versionBits) << 19) | (uint32_t(layerBits) << 17) |
                     (1u << 16) | (uint32_t(k.bitrateIndex) << 12) | (uint32_t(k.rateIndex) << 10) |
                     (uint32_t(k.padding) << 9) | (uint32_t(k.mono ? 3 : 0) << 6);
        size_t start = out.size();
        out.resize(start + k.length, 0);
        // The header is stored big-endian, top byte first.
        for (int b = 0; b < 4; ++b)
            out[start + b] = static_cast<uint8_t>(h >> (24 - 8 * b));
        out[start + 4] = static_cast<uint8_t>(i); // tells the frames apart
    }
    return out;
}

const Mp3Kind kMpeg1 = {3, 0, 9, false, false, 417}; // 44100 Hz stereo 128 kbit/s
const Mp3Kind kMpeg2 = {2, 0, 4, true, false, 104};  // 22050 Hz mono 32 kbit/s
const Mp3Kind kMpeg25 = {0, 0, 2, true, false, 104}; // 11025 Hz mono 16 kbit/s

// A null result means the data was refused, with the reason left in SWF_LastError.
std::unique_ptr<SWF_SoundStream> Stream(const std::vector<uint8_t>& bytes)
{
    return std::unique_ptr<SWF_SoundStream>(SWF_SoundStream::FromMp3Data(bytes.data(), bytes.size()));
}

} // namespace

TEST(SwfJpeg, FrameHeaderDecidesWhatIsAccepted)
{
    // Accepted: 0xC0, 0xC1 at the 16-bit height limit, 0xC2. Refused: the 0xC9 and 0xC3 codings, 4
    // components, 12-bit precision, zero width, a PNG signature, a lone scan segment, and an APP0
    // whose length 0x0100 runs past the end.
    struct Case {
        std::vector<uint8_t> data;
        int width, height; // 0: refused
        const char* error;
    } cases[] = {
        {Jpeg(0xC0, 8, 40, 30, 3), 40, 30, ""},
        {Jpeg(0xC1, 8, 1, 65535, 3), 1, 65535, ""},
        {Jpeg(0xC2, 8, 7, 9, 1), 7, 9, ""}, // progressive grey
        {Jpeg(0xC9, 8, 7, 9, 3), 0, 0, "unsupported JPEG coding"},
        {Jpeg(0xC3, 8, 7, 9, 3), 0, 0, "unsupported JPEG coding"},
        {Jpeg(0xC0, 8, 7, 9, 4), 0, 0, "colour"},
        {Jpeg(0xC0, 12, 7, 9, 3), 0, 0, "precision"},
        {Jpeg(0xC0, 8, 0, 9, 3), 0, 0, "size"},
        {{0x89, 'P', 'N', 'G', 0, 0}, 0, 0, "not a JPEG"},
        {{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9}, 0, 0, "no frame header"},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0x00, 0x00}, 0, 0, "truncated"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SWF_Bitmap> b(SWF_Bitmap::FromJpegData(c.data.data(), c.data.size()));
        if (c.width) {
            ASSERT_TRUE(b) << SWF_LastError();
            EXPECT_EQ(b->Width(), c.width);
            EXPECT_EQ(b->Height(), c.height);
        } else {
            EXPECT_FALSE(b);
            EXPECT_TRUE(Contains(SWF_LastError(), c.error)) << SWF_LastError();
        }
    }
}

TEST(SwfJpeg, FileStoredUnchanged)
{
    std::string path = TAVU_TEST_DATA "/swf/blue.jpg";
    std::unique_ptr<SWF_Bitmap> b(newSWFJpegBitmap_fromPath(path.c_str()));
    ASSERT_TRUE(b) << SWF_LastError();
    EXPECT_EQ(b->Width(), 64);
    EXPECT_EQ(b->Height(), 48);
    EXPECT_FALSE(b->IsLossless());
    SWF_Shape shape;
    std::unique_ptr<SWF_Fill> fill(shape.AddBitmapFill(b.get(), 0x41));
    SWF_Movie movie;
    movie.Add(&shape);
    File f = Out(&movie);
    // Tag 21 carries the JPEG: after a 2-byte character id its body must equal the file byte for
    // byte.
    auto tags = TagsWithCode(f.tags, 21);
    ASSERT_EQ(tags.size(), 1u);
    std::vector<uint8_t> file = ReadBytes(path);
    EXPECT_EQ(std::vector<uint8_t>(tags[0]->body.begin() + 2, tags[0]->body.end()), file);

    // A missing file and a PNG both give null, and the error text names the file.
    EXPECT_EQ(newSWFJpegBitmap_fromPath(TAVU_TEST_DATA "/swf/missing.jpg"), nullptr);
    EXPECT_TRUE(Contains(SWF_LastError(), "missing.jpg")) << SWF_LastError();
    EXPECT_EQ(newSWFJpegBitmap_fromPath(TAVU_TEST_DATA "/swf/alpha.png"), nullptr);
    EXPECT_TRUE(Contains(SWF_LastError(), "alpha.png: not a JPEG")) << SWF_LastError();
}

TEST(SwfPng, DecodedToPremultipliedArgb)
{
    std::unique_ptr<SWF_Bitmap> b(newSWFDBLBitmapData_fromPngFile(TAVU_TEST_DATA "/swf/alpha.png"));
    ASSERT_TRUE(b) << SWF_LastError();
    EXPECT_TRUE(b->IsLossless());
    Tag t = LosslessTag(b.get());
    // Body layout: 2-byte id, format byte, little-endian width and height, then zlib data from
    // offset 7.
    ASSERT_GT(t.body.size(), 7u);
    EXPECT_EQ(t.body[2], 5); // 32-bit ARGB
    EXPECT_EQ(t.body[3] | (t.body[4] << 8), 32);
    EXPECT_EQ(t.body[5] | (t.body[6] << 8), 32);
    std::vector<uint8_t> argb = Inflate(t.body.data() + 7, t.body.size() - 7, 32 * 32 * 4);
    ASSERT_EQ(argb.size(), 32u * 32 * 4);
    // Left half opaque red; right half green at alpha 128, premultiplied.
    EXPECT_EQ(std::vector<uint8_t>(argb.begin(), argb.begin() + 4), (std::vector<uint8_t>{255, 255, 0, 0}));
    // Row 5, column 31 lies in the right half; full green premultiplied at alpha near 128 gives a
    // green byte about equal to alpha, with red and blue 0.
    const uint8_t* right = argb.data() + (5 * 32 + 31) * 4;
    EXPECT_NEAR(right[0], 128, 1);
    EXPECT_EQ(right[1], 0);
    EXPECT_NEAR(right[2], right[0], 1);
    EXPECT_EQ(right[3], 0);
}

TEST(SwfPng, OtherLayoutsAndFailures)
{
    test_support::TempFolder dir("tavu_swf_png");
    ASSERT_TRUE(dir.Ok());
    // Writes through libpng's simplified API; row stride 0 means packed rows, as pixels holds
    // exactly width × channels bytes per row.
    auto write = [&](const char* name, int format, int width, int height,
                     const std::vector<uint8_t>& pixels) {
        std::string path = dir.Path(name);
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = format;
        EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
        return path;
    };
    struct Case {
        const char* name;
        int format;
        std::vector<uint8_t> pixels; // two pixels
        std::vector<uint8_t> argb;
    } cases[] = {
        {"grey.png", PNG_FORMAT_GRAY, {0, 200}, {255, 0, 0, 0, 255, 200, 200, 200}},
        {"grey_alpha.png", PNG_FORMAT_GA, {100, 0, 100, 255}, {0, 0, 0, 0, 255, 100, 100, 100}},
        {"rgb.png", PNG_FORMAT_RGB, {1, 2, 3, 250, 251, 252}, {255, 1, 2, 3, 255, 250, 251, 252}},
    };
    // Each case is 2 pixels, so 8 ARGB bytes: grey 0 becomes opaque black, grey 100 at alpha 0
    // premultiplies to all zeros, and RGB pixels get alpha 255.
    for (const Case& c : cases) {
        std::string path = write(c.name, c.format, 2, 1, c.pixels);
        std::unique_ptr<SWF_Bitmap> b(SWF_Bitmap::FromPngFile(path.c_str()));
        ASSERT_TRUE(b) << SWF_LastError();
        Tag t = LosslessTag(b.get());
        ASSERT_GT(t.body.size(), 7u);
        EXPECT_EQ(Inflate(t.body.data() + 7, t.body.size() - 7, 8), c.argb) << c.name;
        unlink(path.c_str());
    }

    // 70000 pixels is more than the 65535 a 16-bit width field holds, so the file must be refused.
    std::string wide = write("wide.png", PNG_FORMAT_GRAY, 70000, 1, std::vector<uint8_t>(70000, 9));
    EXPECT_EQ(SWF_Bitmap::FromPngFile(wide.c_str()), nullptr);
    EXPECT_TRUE(Contains(SWF_LastError(), "too large")) << SWF_LastError();

    // A JPEG given as PNG is refused with its name in the error, and so is an empty path.
    EXPECT_EQ(SWF_Bitmap::FromPngFile(TAVU_TEST_DATA "/swf/blue.jpg"), nullptr);
    EXPECT_TRUE(Contains(SWF_LastError(), "blue.jpg")) << SWF_LastError();
    EXPECT_EQ(SWF_Bitmap::FromPngFile(""), nullptr);
}

TEST(SwfMp3, FrameHeadersAndSampleRates)
{
    // Refused lengths follow the same rule: 144 × 128000 / 48000 = 384, / 32000 = 576, and 72 ×
    // 32000 / 24000 = 96, / 16000 = 144.
    struct Case {
        Mp3Kind kind;
        int rate, channels, samples; // rate 0: refused
    } cases[] = {
        {kMpeg1, 44100, 2, 1152},
        {{3, 0, 9, false, true, 418}, 44100, 2, 1152}, // padded frames are a byte longer
        {kMpeg2, 22050, 1, 576},
        {kMpeg25, 11025, 1, 576},
        {{3, 1, 9, false, false, 384}, 0, 0, 0}, // 48000 Hz
        {{3, 2, 9, false, false, 576}, 0, 0, 0}, // 32000 Hz
        {{2, 1, 4, true, false, 96}, 0, 0, 0},   // 24000 Hz
        {{2, 2, 4, true, false, 144}, 0, 0, 0},  // 16000 Hz
    };
    for (const Case& c : cases) {
        auto bytes = Mp3Frames(c.kind, 6);
        auto s = Stream(bytes);
        if (!c.rate) {
            EXPECT_FALSE(s);
            EXPECT_TRUE(Contains(SWF_LastError(), "Hz cannot be streamed")) << SWF_LastError();
            continue;
        }
        ASSERT_TRUE(s) << SWF_LastError();
        EXPECT_EQ(s->SampleRate(), c.rate);
        EXPECT_EQ(s->Channels(), c.channels);
        EXPECT_EQ(s->SamplesPerFrame(), c.samples);
        // Six frames come out only if the reader steps by the computed length, padding byte
        // included.
        EXPECT_EQ(s->FrameCount(), 6) << "frame length " << c.kind.length;
    }
}

TEST(SwfMp3, TagsJunkAndDamage)
{
    std::vector<uint8_t> frames = Mp3Frames(kMpeg2, 5);
    std::vector<uint8_t> frame(frames.begin(), frames.begin() + 104);

    // ID3v2 with a footer before, ID3v1 after.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 20};
    // The skipped bytes are 0xFF, so anything that looked for sync bits inside them instead of
    // using the size would find false frames.
    tagged.resize(tagged.size() + 20 + 10, 0xFF);
    tagged.insert(tagged.end(), frames.begin(), frames.end());
    // A 128-byte ID3v1 tag starting with TAG, also filled with 0xFF, must not count as a frame.
    std::vector<uint8_t> v1(128, 0xFF);
    std::memcpy(v1.data(), "TAG", 3);
    tagged.insert(tagged.end(), v1.begin(), v1.end());

    // Junk between frames, with a stray sync pattern in it.
    std::vector<uint8_t> junk(frames.begin(), frames.begin() + 208);
    const uint8_t stray[] = {'x', 0xFF, 0xF3, 0x40, 0xC4, 'y', 'z'};
    junk.insert(junk.end(), stray, stray + sizeof stray);
    junk.insert(junk.end(), frames.begin() + 208, frames.end());

    // Dropping 10 bytes leaves the fifth frame incomplete, so four whole frames remain.
    std::vector<uint8_t> cut(frames.begin(), frames.end() - 10);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int frames;
    } cases[] = {{"tagged", tagged, 5}, {"junk", junk, 5}, {"truncated", cut, 4}};
    for (const Case& c : cases) {
        auto s = Stream(c.bytes);
        ASSERT_TRUE(s) << c.name << ": " << SWF_LastError();
        EXPECT_EQ(s->FrameCount(), c.frames) << c.name;
        // Only whole frames reach the stream, byte for byte.
        EXPECT_EQ(s->Data()->bytes, std::vector<uint8_t>(frames.begin(), frames.begin() + 104 * c.frames))
            << c.name;
    }

    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } bad[] = {
        {"stereo after mono",
         [&] {
             // Three mono frames followed by three stereo ones at the same rate must be refused.
             auto b = Mp3Frames(kMpeg2, 3);
             auto s = Mp3Frames({2, 0, 4, false, false, 104}, 3);
             b.insert(b.end(), s.begin(), s.end());
             return b;
         }(),
         "changes its sample rate or channel count"},
        {"layer II", Mp3Frames(kMpeg2, 4, 2), "no MPEG audio layer III"},
        {"empty", {}, "no MPEG audio layer III"},
    };
    // Layer II frames and empty input both report that no layer III frame was found; a missing
    // file names its path.
    for (const Bad& b : bad) {
        EXPECT_FALSE(Stream(b.bytes)) << b.name;
        EXPECT_TRUE(Contains(SWF_LastError(), b.error)) << b.name << ": " << SWF_LastError();
    }
    EXPECT_EQ(newSWFSoundStreamFromPath(TAVU_TEST_DATA "/swf/none.mp3"), nullptr);
    EXPECT_TRUE(Contains(SWF_LastError(), "none.mp3")) << SWF_LastError();
}

TEST(SwfMp3, FixtureFile)
{
    std::unique_ptr<SWF_SoundStream> s(newSWFSoundStreamFromPath(TAVU_TEST_DATA "/swf/tone.mp3"));
    ASSERT_TRUE(s) << SWF_LastError();
    EXPECT_EQ(s->SampleRate(), 22050);
    EXPECT_EQ(s->Channels(), 1);
    // At 22050 Hz and 576 samples per frame, one second is 22050 / 576 ≈ 38.3 frames.
    EXPECT_GE(s->FrameCount(), 39); // one second, plus the encoder's information frame
    EXPECT_LE(s->FrameCount(), 42);
}

TEST(SwfSoundStream, OneBlockPerFrameInStepWithThePictures)
{
    // head0 and head1 depend only on the MP3 kind, as the two kMpeg1 cases at different rates
    // share them.
    struct Case {
        Mp3Kind kind;
        float fps;
        int mp3Frames, movieFrames;
        unsigned head0, head1; // SoundStreamHead2's first two bytes
    } cases[] = {
        {kMpeg2, 12, 60, 10, 0x0A, 0x2A},
        {kMpeg1, 30, 80, 40, 0x0F, 0x2F},
        {kMpeg1, 23.976f, 80, 40, 0x0F, 0x2F},
        {kMpeg25, 25, 30, 20, 0x06, 0x26}, // under one MP3 frame per movie frame
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Mp3Frames(c.kind, c.mp3Frames);
        auto stream = Stream(bytes);
        ASSERT_TRUE(stream);
        SWF_Movie movie;
        movie.SetRate(c.fps);
        ASSERT_TRUE(movie.SetSoundStream(stream.get()));
        EXPECT_FALSE(movie.SetSoundStream(stream.get())) << "one stream per movie";
        stream.reset(); // the movie keeps what it needs
        for (int i = 0; i < c.movieFrames; ++i)
            movie.NextFrame();
        File f = Out(&movie);
        // The stream is attached before any frame, so its head must follow the first two tags
        // directly.
        ASSERT_EQ(f.tags[2].code, 45);
        const auto& head = f.tags[2].body;
        ASSERT_EQ(head.size(), 6u);
        EXPECT_EQ(head[0], c.head0);
        EXPECT_EQ(head[1], c.head1);
        int rate = c.kind.versionBits == 3 ? 44100 : c.kind.versionBits == 2 ? 22050 : 11025;
        int n = c.kind.versionBits == 3 ? 1152 : 576;
        // The movie rate is rounded to 1/256: 23.976 × 256 = 6137.856 rounds to 6138, giving
        // 23.9765625 fps and 44100 / 23.9765625 ≈ 1839.3, so 1839; at 12 fps 22050 / 12 = 1837.5
        // rounds to 1838.
        double perFrame = rate / (std::round(c.fps * 256) / 256);
        EXPECT_EQ(head[2] | (head[3] << 8), std::lround(perFrame));
        EXPECT_EQ(head[4] | head[5], 0);

        // Walk the frames: after movie frame g the blocks hold the audio up to
        // the end of that frame and less than one MP3 frame beyond it.
        long samples = 0;
        int frame = 0, emptyFrames = 0;
        bool blockInFrame = false;
        std::vector<uint8_t> payload;
        for (const Tag& t : f.tags) {
            // Code 19 is a sound block: a 2-byte sample count, 2 more bytes, then whole MP3
            // frames, count / n of them.
            if (t.code == 19) {
                EXPECT_FALSE(blockInFrame) << "one block per frame";
                blockInFrame = true;
                int count = t.body[0] | (t.body[1] << 8);
                EXPECT_EQ(count % n, 0);
                EXPECT_EQ(static_cast<long>(t.body.size() - 4), count / n * static_cast<long>(c.kind.length));
                samples += count;
                payload.insert(payload.end(), t.body.begin() + 4, t.body.end());
            } else if (t.code == 1) {
                double end = (frame + 1) * perFrame;
                if (samples < long(bytes.size() / c.kind.length) * n) {
                    EXPECT_GE(samples, end) << "frame " << frame << " at " << c.fps;
                    EXPECT_LT(samples, end + n) << "frame " << frame << " at " << c.fps;
                }
                emptyFrames += blockInFrame ? 0 : 1;
                blockInFrame = false;
                ++frame;
            }
        }
        EXPECT_EQ(frame, c.movieFrames);
        // Blockless frames must occur exactly when a movie frame is shorter than one MP3 frame, as
        // for kMpeg25 at 25 fps, where 441 < 576.
        EXPECT_EQ(emptyFrames > 0, perFrame < n) << c.fps;
        // The blocks together must form an unbroken prefix of the input.
        EXPECT_EQ(payload, std::vector<uint8_t>(bytes.begin(), bytes.begin() + payload.size()));
    }
}

TEST(SwfSoundStream, StartsWhereAttachedAndEndsWithTheAudio)
{
    auto stream = Stream(Mp3Frames(kMpeg2, 8)); // 4608 samples: under 3 frames at 12 fps
    SWF_Movie movie;
    movie.SetRate(12);
    movie.NextFrame();
    movie.NextFrame();
    // Attached after two frames, so the head and first block belong to the third.
    movie.SetSoundStream(stream.get());
    for (int i = 0; i < 6; ++i)
        movie.NextFrame();
    File f = Out(&movie);
    // Blocks of 4, 3 and 1 MP3 frames reach past 1837.5 and 3675 samples and then use up the 4608;
    // the last three movie frames get no block.
    EXPECT_EQ(Codes(f.tags), "69 9 1 1 45 19 1 19 1 19 1 1 1 1");
    // Tag 5 is the first block, with the 4 frames needed to pass 1837.5 samples.
    EXPECT_EQ(f.tags[5].body[0] | (f.tags[5].body[1] << 8), 4 * 576);
}
