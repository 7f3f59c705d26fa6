// The layered PSD writer: PackBits rows, the file's structure as parsed back,
// ImageMagick's listing and reading of the layers, and write failures.
#include "graphics/kw_psd.h"

#include <memory>
#include <string>

#include "foundation/kw_bitmap.h"
#include "kw_image_test_util.h"
#include "tests/test_support/files.h"

using namespace imgtest;

namespace {

Bytes Encode(const Bytes& row)
{
    // The buffer is sized from PackBitsMaxSize plus one spare byte, then trimmed to the count that
    // PackBitsEncodeRow returns.
    Bytes out((size_t)PackBitsMaxSize((int)row.size()) + 1);
    const int n = PackBitsEncodeRow(row.data(), (int)row.size(), out.data());
    out.resize((size_t)n);
    return out;
}

// PackBits decoding, for checking the encoder.
Bytes Decode(const Bytes& in)
{
    Bytes out;
    for (size_t i = 0; i < in.size();) {
        // The header byte is read as signed. 0 to 127 copy header + 1 literal bytes. -1 to -127
        // repeat the next byte 1 − header times; for example, 0xFD is -3, which gives 4 copies.
        // -128 is skipped with no data.
        const int header = (int8_t)in[i++];
        if (header >= 0) {
            out.insert(out.end(), in.begin() + i, in.begin() + i + header + 1);
            i += header + 1;
        } else if (header != -128) {
            out.insert(out.end(), (size_t)(1 - header), in[i++]);
        }
    }
    return out;
}

Bytes Repeat(uint8_t v, size_t n)
{
    // A row of n copies of v.
    return Bytes(n, v);
}

TEST(PackBits, RowsEncodeAsRunsAndLiterals)
{
    // A run is only written for four or more equal bytes inside a row, or for three at the end of
    // a literal that they would otherwise extend. Runs and literals both stop at 128 bytes. 300
    // equal bytes become 0x81 (128 copies) twice, then 0xD5 (44 copies). 130 equal bytes leave 2
    // over, which become a literal; 131 leave 3, also a literal; 132 leave 4, which become a run.
    struct Case {
        const char* name;
        Bytes row;
        Bytes encoded;
    } cases[] = {
        {"empty row", {}, {}},
        {"one byte", {9}, {0, 9}},
        {"two bytes", {9, 9}, {1, 9, 9}},
        {"three equal bytes stay a literal at the end", {5, 5, 5}, {2, 5, 5, 5}},
        {"four equal bytes", {5, 5, 5, 5}, {0xFD, 5}},
        {"literal, run, literal", {1, 2, 3, 3, 3, 3, 4}, {1, 1, 2, 0xFD, 3, 0, 4}},
        {"300 equal bytes", Repeat(7, 300), {0x81, 7, 0x81, 7, 0xD5, 7}},
        {"130 equal bytes", Repeat(7, 130), {0x81, 7, 1, 7, 7}},
        {"131 equal bytes", Repeat(7, 131), {0x81, 7, 2, 7, 7, 7}},
        {"132 equal bytes", Repeat(7, 132), {0x81, 7, 0xFD, 7}},
        {"two equal bytes do not start a run", {1, 1, 2, 2, 3, 3, 4, 4}, {7, 1, 1, 2, 2, 3, 3, 4, 4}},
        {"run after a literal", {1, 2, 6, 6, 6, 6, 6}, {1, 1, 2, 0xFC, 6}},
        {"three equal bytes at the end cut a literal", {1, 2, 6, 6, 6}, {1, 1, 2, 2, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.encoded, Encode(c.row)) << c.name;
        // Decoding the encoder's output must give back the row, which checks the decoder as well.
        EXPECT_EQ(c.row, Decode(Encode(c.row))) << c.name;
    }
    // Literals are cut at 128 bytes.
    Bytes distinct;
    // Multiplying by 7, which is odd, makes all 200 values distinct, so the whole row is literal.
    for (int i = 0; i < 200; i++)
        distinct.push_back((uint8_t)(i * 7));
    const Bytes encoded = Encode(distinct);
    // The first literal is 128 bytes (header 127). The second header, at byte 129, is 71, for the
    // remaining 72 bytes. That makes 200 data bytes plus 2 headers.
    EXPECT_EQ(127, encoded[0]);
    EXPECT_EQ(71, encoded[129]);
    EXPECT_EQ(200u + 2, encoded.size());
}

TEST(PackBits, RandomRowsRoundTripWithinTheSizeBound)
{
    uint32_t seed = 99;
    for (int round = 0; round < 2000; round++) {
        // Another linear congruential generator. Row lengths range from 0 to 699, so empty rows
        // are covered.
        seed = seed * 1664525u + 1013904223u;
        const size_t n = seed % 700;
        Bytes row;
        uint8_t value = 0;
        for (size_t i = 0; i < n; i++) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits are below 6 in 6 of 16 draws. Only then is a new value in 0 to 3
            // picked, which mixes long runs with short literals.
            if ((seed >> 28) < 6) // mostly repeats, sometimes a new value
                value = (uint8_t)(seed >> 8) & 3;
            row.push_back(value);
        }
        const Bytes encoded = Encode(row);
        // The encoded size must never exceed PackBitsMaxSize for the row's length.
        ASSERT_LE(encoded.size(), (size_t)PackBitsMaxSize((int)n));
        ASSERT_EQ(row, Decode(encoded)) << "round " << round;
    }
}

// Reading the big-endian fields of a written file.
struct Reader {
    const Bytes& b;
    size_t at = 0;
    uint32_t U8() { return b.at(at++); }
    uint32_t U16()
    {
        const uint32_t v = U8() << 8;
        return v | U8();
    }
    uint32_t U32()
    {
        const uint32_t v = U16() << 16;
        return v | U16();
    }
    std::string Text(size_t n)
    {
        std::string s(b.begin() + at, b.begin() + at + n);
        at += n;
        return s;
    }
};

struct LayerRecord {
    // The layer's bounds, its four channel ids with their stored lengths, the blend key, the
    // opacity and the extra-data length.
    uint32_t top, left, bottom, right;
    int channelIds[4];
    uint32_t channelLengths[4];
    std::string blendKey;
    int opacity;
    uint32_t extraLength;
    std::string name;
};

struct ParsedPsd {
    uint32_t width = 0, height = 0;
    uint32_t sectionLength = 0, layerInfoLength = 0;
    std::vector<LayerRecord> layers;
    // The layer's channel bytes, decoded and joined across its rows.
    std::vector<std::vector<Bytes>> channels; // per layer, per channel: decoded rows joined
    Bytes merged;                             // decoded, R rows then G then B
    // The offset where parsing stopped, checked against the file size.
    size_t end = 0;
};

Bytes ReadPackedChannel(Reader& r, uint32_t width, uint32_t height, uint32_t* length)
{
    // Compression 1 comes first, then one 16-bit byte count per row, then the packed rows. Each
    // row must decode to exactly width bytes.
    const size_t start = r.at;
    EXPECT_EQ(1u, r.U16());
    std::vector<uint32_t> counts;
    for (uint32_t y = 0; y < height; y++)
        counts.push_back(r.U16());
    Bytes pixels;
    for (uint32_t y = 0; y < height; y++) {
        Bytes packed(r.b.begin() + r.at, r.b.begin() + r.at + counts[y]);
        r.at += counts[y];
        const Bytes row = Decode(packed);
        EXPECT_EQ(width, row.size());
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    if (length)
        *length = (uint32_t)(r.at - start);
    return pixels;
}

ParsedPsd Parse(const Bytes& b)
{
    ParsedPsd p;
    Reader r{b};
    // Signature, version 1 and six reserved bytes come first. Then channel count 3, height before
    // width, depth 8 and mode 3, followed by two zero section lengths.
    EXPECT_EQ("8BPS", r.Text(4));
    EXPECT_EQ(1u, r.U16());
    r.at += 6;
    EXPECT_EQ(3u, r.U16());
    p.height = r.U32();
    p.width = r.U32();
    EXPECT_EQ(8u, r.U16());
    EXPECT_EQ(3u, r.U16());
    EXPECT_EQ(0u, r.U32());
    EXPECT_EQ(0u, r.U32());
    p.sectionLength = r.U32();
    p.layerInfoLength = r.U32();
    const size_t count = r.U16();
    for (size_t i = 0; i < count; i++) {
        LayerRecord l;
        l.top = r.U32();
        l.left = r.U32();
        l.bottom = r.U32();
        l.right = r.U32();
        // Every layer declares four channels. Ids are read as signed 16-bit, so alpha shows up as
        // -1.
        EXPECT_EQ(4u, r.U16());
        for (int c = 0; c < 4; c++) {
            l.channelIds[c] = (int16_t)r.U16();
            l.channelLengths[c] = r.U32();
        }
        EXPECT_EQ("8BIM", r.Text(4));
        l.blendKey = r.Text(4);
        l.opacity = (int)r.U8();
        // The three bytes after opacity must all be zero.
        EXPECT_EQ(0u, r.U8());
        EXPECT_EQ(0u, r.U8());
        EXPECT_EQ(0u, r.U8());
        // extraLength covers the two empty 4-byte lengths that follow plus the padded name field,
        // so subtracting 8 skips straight past the padding.
        l.extraLength = r.U32();
        EXPECT_EQ(0u, r.U32());
        EXPECT_EQ(0u, r.U32());
        const size_t nameStart = r.at;
        const size_t nameLength = r.U8();
        l.name = r.Text(nameLength);
        r.at = nameStart + (l.extraLength - 8);
        p.layers.push_back(l);
    }
    // Channel data follows all the records, layer by layer in record order. Each channel has its
    // own compression field and count table.
    for (LayerRecord& l : p.layers) {
        std::vector<Bytes> channels;
        for (int c = 0; c < 4; c++) {
            uint32_t length = 0;
            channels.push_back(ReadPackedChannel(r, p.width, p.height, &length));
            EXPECT_EQ(l.channelLengths[c], length) << "channel " << c;
        }
        p.channels.push_back(channels);
    }
    EXPECT_EQ(0u, r.U32()); // global layer mask
    const size_t afterMask = r.at;
    // The section length field ends at byte 38 and the layer info length field at byte 42. Both
    // lengths reach to the end of the zero global mask length.
    EXPECT_EQ(afterMask - 38, p.sectionLength);
    EXPECT_EQ(afterMask - 42, p.layerInfoLength);
    // The merged picture stores its R, G and B planes under one compression field and one count
    // table, hence height × 3 rows.
    p.merged = ReadPackedChannel(r, p.width, p.height * 3, nullptr);
    p.end = r.at;
    return p;
}

class PsdWriterTest : public ::testing::Test {
protected:
    TempFolder fDir;
};

TEST_F(PsdWriterTest, LayeredFileParsesBackWithItsPixels)
{
    const Picture first = TestPicture(37, 21, true);
    Picture second = TestPicture(37, 21, true);
    // The second layer is the first inverted byte by byte, so the two layers' data differ
    // everywhere.
    for (size_t i = 0; i < second.rgba.size(); i++)
        second.rgba[i] = (uint8_t)(255 - second.rgba[i]);
    KW_BaseImage a, b;
    ToImage(first, &a);
    ToImage(second, &b);

    const std::string path = fDir.File("frame.psd");
    PsdWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    writer.WriteHeader(37, 21);
    writer.AddLayer("Background", "norm", 255);
    // The blend key is cut to its first four characters, giving "muli".
    writer.AddLayer("Shadows", "mulitply-is-cut", 128);
    writer.WriteLayerPixels(a.BitmapInfo());
    writer.WriteLayerPixels(b.BitmapInfo());
    writer.WriteLayerPixels(a.BitmapInfo()); // beyond the added layers: ignored
    EXPECT_EQ(0, writer.Finish());

    const Bytes data = ReadFile(path);
    const ParsedPsd p = Parse(data);
    // Parsing must end exactly at the end of the file.
    EXPECT_EQ(data.size(), p.end);
    EXPECT_EQ(37u, p.width);
    EXPECT_EQ(21u, p.height);
    ASSERT_EQ(2u, p.layers.size());
    EXPECT_EQ("Background", p.layers[0].name);
    EXPECT_EQ("norm", p.layers[0].blendKey);
    EXPECT_EQ(255, p.layers[0].opacity);
    EXPECT_EQ("Shadows", p.layers[1].name);
    EXPECT_EQ("muli", p.layers[1].blendKey);
    EXPECT_EQ(128, p.layers[1].opacity);
    for (const LayerRecord& l : p.layers) {
        EXPECT_EQ(0u, l.top);
        EXPECT_EQ(0u, l.left);
        EXPECT_EQ(21u, l.bottom);
        EXPECT_EQ(37u, l.right);
        EXPECT_EQ(-1, l.channelIds[0]);
        EXPECT_EQ(2, l.channelIds[3]);
    }
    const Picture* sources[2] = {&first, &second};
    for (int layer = 0; layer < 2; layer++)
        for (int c = 0; c < 4; c++) {
            // Channels are stored as alpha, red, green, blue, which are bytes 3, 0, 1 and 2 of
            // each RGBA pixel.
            const int byte = c == 0 ? 3 : c - 1; // alpha, red, green, blue
            Bytes want;
            for (size_t i = byte; i < sources[layer]->rgba.size(); i += 4)
                want.push_back(sources[layer]->rgba[i]);
            EXPECT_EQ(want, p.channels[layer][c]) << "layer " << layer << " channel " << c;
        }
    // The merged image is all white, whatever the layers hold.
    EXPECT_EQ(Bytes((size_t)37 * 21 * 3, 255), p.merged);
}

TEST_F(PsdWriterTest, ImageMagickListsAndReadsTheLayers)
{
    const Picture picture = TestPicture(23, 17, true);
    KW_BaseImage image;
    ToImage(picture, &image);
    const std::string path = fDir.File("frame.psd");
    PsdWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    writer.WriteHeader(23, 17);
    writer.AddLayer("one", "norm", 255);
    writer.AddLayer("two", "norm", 200);
    writer.WriteLayerPixels(image.BitmapInfo());
    writer.WriteLayerPixels(image.BitmapInfo());
    ASSERT_EQ(0, writer.Finish());

    Bytes listing;
    // identify prints one entry for the merged image and one for each layer. Each entry gives
    // size, page size and offset.
    const char* argv[] = {kIdentify, "-format", "%w %h %W %H %X %Y|", path.c_str(), nullptr};
    ASSERT_EQ(0, RunProgram(argv, &listing));
    EXPECT_EQ("23 17 23 17 +0 +0|23 17 23 17 +0 +0|23 17 23 17 +0 +0|",
              std::string(listing.begin(), listing.end()));

    Picture merged;
    ASSERT_TRUE(MagickPixels(path, &merged));
    for (size_t i = 0; i < merged.rgba.size(); i += 4)
        ASSERT_EQ(255, merged.rgba[i]) << "white composite";
    // Layer 1 (index 1 in ImageMagick's list) carries the picture's pixels
    // where it is opaque enough to keep its colours exactly.
    Picture layer;
    ASSERT_TRUE(MagickPixels(path + "[1]", &layer));
    ASSERT_EQ(picture.rgba.size(), layer.rgba.size());
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        EXPECT_EQ(picture.rgba[i + 3], layer.rgba[i + 3]) << "alpha at " << i / 4;
        // Colour is compared only in fully opaque pixels, as the comment above says.
        if (picture.rgba[i + 3] == 255) {
            EXPECT_EQ(0, memcmp(&picture.rgba[i], &layer.rgba[i], 3)) << "colour at " << i / 4;
        }
    }
}

TEST_F(PsdWriterTest, FrameWithoutLayersGetsATransparentEmptyLayer)
{
    const std::string path = fDir.File("empty.psd");
    PsdWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    writer.WriteHeader(5, 3);
    ASSERT_EQ(0, writer.Finish());
    const ParsedPsd p = Parse(ReadFile(path));
    ASSERT_EQ(1u, p.layers.size());
    EXPECT_EQ("Empty Layer", p.layers[0].name);
    EXPECT_EQ("norm", p.layers[0].blendKey);
    EXPECT_EQ(255, p.layers[0].opacity);
    // A 5x3 frame holds 15 pixels per channel, all zero. The merged image is 45 samples of white.
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(Bytes(15, 0), p.channels[0][c]) << c;
    EXPECT_EQ(Bytes(45, 255), p.merged);
}

TEST_F(PsdWriterTest, LayersWithoutPixelsAreWrittenTransparent)
{
    const std::string path = fDir.File("partial.psd");
    KW_BaseImage image;
    ToImage(TestPicture(4, 4, true), &image);
    PsdWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    writer.WriteHeader(4, 4);
    writer.AddLayer("a", "norm", 255);
    writer.AddLayer("b", "norm", 255);
    writer.WriteLayerPixels(image.BitmapInfo());
    writer.AddLayer("late", "norm", 255); // after pixel data began: ignored
    ASSERT_EQ(0, writer.Finish());
    const ParsedPsd p = Parse(ReadFile(path));
    ASSERT_EQ(2u, p.layers.size());
    // Layer b never got pixels, so its alpha channel is all zero. The late layer was not added, so
    // there are still two layers.
    EXPECT_EQ(Bytes(16, 0), p.channels[1][0]);
}

TEST_F(PsdWriterTest, LayerNameFieldsArePaddedToFourBytes)
{
    // The name field is one length byte plus the name, padded to a multiple of four. "" takes 1
    // byte, padded to 4. "abcd" takes 5, padded to 8. 254 characters take 255, padded to 256. 300
    // characters are cut to 255 and also take 256.
    struct Case {
        std::string name;
        size_t kept;
        uint32_t fieldLength;
    } cases[] = {
        {"", 0, 4},
        {"abc", 3, 4},
        {"abcd", 4, 8},
        {"abcdefg", 7, 8},
        {std::string(254, 'n'), 254, 256},
        {std::string(300, 'n'), 255, 256},
    };
    for (const Case& c : cases) {
        const std::string path = fDir.File("names.psd");
        PsdWriter writer;
        ASSERT_EQ(0, writer.Open(path.c_str()));
        writer.WriteHeader(2, 2);
        writer.AddLayer(c.name.c_str(), "norm", 255);
        ASSERT_EQ(0, writer.Finish());
        const ParsedPsd p = Parse(ReadFile(path));
        ASSERT_EQ(1u, p.layers.size());
        EXPECT_EQ(8 + c.fieldLength, p.layers[0].extraLength) << c.name.size();
        EXPECT_EQ(c.name.substr(0, c.kept), p.layers[0].name);
    }
}

TEST_F(PsdWriterTest, AtMost256Layers)
{
    const std::string path = fDir.File("many.psd");
    PsdWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    writer.WriteHeader(2, 1);
    // Past the cap, later layers are dropped: L0 to L255 are kept and L256 onwards are not.
    for (int i = 0; i < 300; i++)
        writer.AddLayer(("L" + std::to_string(i)).c_str(), "norm", 255);
    ASSERT_EQ(0, writer.Finish());
    const ParsedPsd p = Parse(ReadFile(path));
    ASSERT_EQ(256u, p.layers.size());
    EXPECT_EQ("L255", p.layers[255].name);
}

TEST_F(PsdWriterTest, FailuresAreReported)
{
    PsdWriter writer;
    // Opening inside a missing folder gives -5, and the folder is not created.
    EXPECT_EQ(-5, writer.Open(fDir.File("missing/frame.psd").c_str()));
    EXPECT_FALSE(FileExists(fDir.File("missing")));
    EXPECT_EQ(-7, writer.Finish()); // no file

    // A full device: the writes fail and Finish says so.
    KW_BaseImage image;
    ToImage(TestPicture(300, 200, true), &image);
    PsdWriter full;
    // Every write to /dev/full fails, so Finish reports -7. The device itself is not removed.
    ASSERT_EQ(0, full.Open("/dev/full"));
    full.WriteHeader(300, 200);
    full.AddLayer("a", "norm", 255);
    full.WriteLayerPixels(image.BitmapInfo());
    EXPECT_EQ(-7, full.Finish());
    EXPECT_TRUE(FileExists("/dev/full"));

    // Sides beyond the format's 30000 are refused.
    PsdWriter huge;
    ASSERT_EQ(0, huge.Open(fDir.File("huge.psd").c_str()));
    huge.WriteHeader(40000, 10);
    huge.AddLayer("a", "norm", 255);
    // 40000 is beyond the 30000 limit, so Finish gives -3.
    EXPECT_EQ(-3, huge.Finish());
}

// A layered file that fails, or that is never finished, is removed: no
// partly written file is left behind.
TEST_F(PsdWriterTest, FailedOrUnfinishedFilesAreRemoved)
{
    KW_BaseImage image;
    ToImage(TestPicture(300, 200, true), &image);
    const std::string diskFull = fDir.File("full.psd");
    {
        PsdWriter writer;
        ASSERT_EQ(0, writer.Open(diskFull.c_str()));
        // Set up after Open has already succeeded. Active must hold, or the test stops here.
        test_support::FullDiskAfter full(1000);
        ASSERT_TRUE(full.Active());
        writer.WriteHeader(300, 200);
        writer.AddLayer("a", "norm", 255);
        writer.WriteLayerPixels(image.BitmapInfo());
        // The writer is destroyed at the end of this block, before the file's absence is checked.
        EXPECT_EQ(-7, writer.Finish());
    }
    EXPECT_FALSE(FileExists(diskFull));

    const std::string huge = fDir.File("huge.psd");
    PsdWriter badSize;
    ASSERT_EQ(0, badSize.Open(huge.c_str()));
    badSize.WriteHeader(40000, 10);
    EXPECT_EQ(-3, badSize.Finish());
    EXPECT_FALSE(FileExists(huge));

    const std::string unfinished = fDir.File("unfinished.psd");
    {
        PsdWriter writer;
        ASSERT_EQ(0, writer.Open(unfinished.c_str()));
        writer.WriteHeader(300, 200);
        writer.AddLayer("a", "norm", 255);
    }
    EXPECT_FALSE(FileExists(unfinished));
}

// A layered file replaces the file that was there only once it is whole:
// a full disk, a bad size or an unfinished file leave the old file as it
// was and nothing beside it.
TEST_F(PsdWriterTest, TheOldFileStaysUntilTheNewOneIsWhole)
{
    KW_BaseImage image;
    ToImage(TestPicture(300, 200, true), &image);
    const std::string path = fDir.File("frame.psd");
    const Bytes old = {'o', 'l', 'd'};
    enum class Ending {
        DiskFull,
        BadSize,
        Unfinished,
        Finished
    };
    for (Ending ending : {Ending::DiskFull, Ending::BadSize, Ending::Unfinished, Ending::Finished}) {
        ASSERT_TRUE(WriteFile(path, old));
        {
            PsdWriter writer;
            ASSERT_EQ(0, writer.Open(path.c_str()));
            // Held in a pointer, so the full-disk state exists only in the DiskFull round and ends
            // with the inner block.
            std::unique_ptr<test_support::FullDiskAfter> full;
            if (ending == Ending::DiskFull)
                full = std::make_unique<test_support::FullDiskAfter>(1000);
            if (ending == Ending::BadSize)
                writer.WriteHeader(40000, 10);
            else
                writer.WriteHeader(300, 200);
            writer.AddLayer("a", "norm", 255);
            writer.WriteLayerPixels(image.BitmapInfo());
            // Before Finish the old file is untouched.
            EXPECT_EQ(old, ReadFile(path));
            // Indexed in enum order. The Unfinished entry is never compared, because Finish is not
            // called in that round.
            const int expected[] = {-7, -3, 1, 0}; // by ending; 1: not finished
            if (ending != Ending::Unfinished) {
                EXPECT_EQ(expected[(int)ending], writer.Finish());
            }
        }
        // The folder holds only frame.psd, so no partial or temporary file is left beside it.
        EXPECT_EQ(std::vector<std::string>{"frame.psd"}, fDir.Files()) << (int)ending;
        const Bytes now = ReadFile(path);
        if (ending == Ending::Finished) {
            // Only a finished write replaces the old bytes with a file that parses back.
            EXPECT_EQ(300u, Parse(now).width);
        } else {
            EXPECT_EQ(old, now) << (int)ending;
        }
    }
}

} // namespace
