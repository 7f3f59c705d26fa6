// The JPEG and PNG modules: decoder scaling, colour variants made by
// ImageMagick, truncated files, and what our writers produce.
#include <string>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_jpeg.h"
#include "graphics/kw_png.h"
#include "kw_image_test_util.h"

#include <zlib.h>

using namespace imgtest;

namespace {

// Each test gets the codecs set up and a fresh temporary folder. Source writes a picture into that
// folder as a netpbm file, which ImageMagick's convert then turns into the JPEG or PNG under test.
class JpegPngTest : public ::testing::Test {
protected:
    // Runs before every test body, so the JpegCodec, PngCodec, LoadImage and SaveImage calls below
    // always find the codecs set up.
    void SetUp() override { InitImageCodecs(); }

    // The test picture as a netpbm file for convert.
    std::string Source(const Picture& p, bool alpha, const char* name = "src")
    {
        // The extension follows the alpha flag: .pam keeps an alpha channel and .ppm has none.
        // Passing a name lets several sources live in one folder, as PngVariantsExpandToRgba does
        // with one source per case.
        const std::string path = fDir.File(std::string(name) + (alpha ? ".pam" : ".ppm"));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(WriteNetpbm(path, p, alpha));
        return path;
    }

    // Test files go here; each test gets its own folder.
    TempFolder fDir;
};

// A smooth picture that JPEG keeps close.
Picture SmoothPicture(int w, int h)
{
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* q = p.At(x, y);
            // Each channel ramps linearly and never wraps. Red runs from 40 towards 200 across x,
            // green from 200 down towards 50 over y, and blue from 90 towards 150 along the
            // diagonal. For w = 48, x = 24 gives red 40 + 3840/48 = 120.
            q[0] = (uint8_t)(40 + x * 160 / w);
            q[1] = (uint8_t)(200 - y * 150 / h);
            q[2] = (uint8_t)(90 + (x + y) * 60 / (w + h));
            q[3] = 255;
        }
    return p;
}

// Copies red into green and blue and leaves alpha alone. The tests use it to build grey sources,
// and to check that a decoded image is already grey by comparing it with Grey of itself.
Picture Grey(const Picture& p)
{
    Picture g = p;
    for (size_t i = 0; i < g.rgba.size(); i += 4)
        g.rgba[i + 1] = g.rgba[i + 2] = g.rgba[i];
    return g;
}

TEST_F(JpegPngTest, JpegDecodesAtAnEighthQuarterOrHalfBeforeShrinking)
{
    const std::string jpg = fDir.File("big.jpg");
    // One flat colour, so neither down-scaling nor quality 50 moves the centre pixel far from
    // rgb(30,120,220); the checks below allow 3.
    ASSERT_TRUE(Convert({"-size", "4000x3000", "xc:rgb(30,120,220)", "-quality", "50", jpg}));
    // The decoder picks the smallest of 1/8, 1/4, 1/2 or full scale whose sides still reach
    // maxSize; LoadImage then shrinks the result to fit. For 400, 4000/8 = 500 reaches it, so
    // 500x375 is decoded and scaled to 400x300. For 1000, 1/8 gives 500, which is too small, so
    // 1/4 gives 1000x750 with no shrink. For 3999 only full scale reaches it, and 3000 × 3999/4000
    // ends as 2999. A maxSize of 0 means no limit.
    struct Case {
        int maxSize;
        int decodedW, decodedH;
        int finalW, finalH;
    } cases[] = {
        {400, 500, 375, 400, 300},      {1000, 1000, 750, 1000, 750},   {1500, 2000, 1500, 1500, 1125},
        {3999, 4000, 3000, 3999, 2999}, {4000, 4000, 3000, 4000, 3000}, {0, 4000, 3000, 4000, 3000},
    };
    for (const Case& c : cases) {
        void* handle = nullptr;
        int w = 0, h = 0;
        // Starts true, so the EXPECT_FALSE below proves that JpegCodecOpen writes the flag.
        bool alpha = true;
        ASSERT_TRUE(JpegCodecOpen(0, jpg.c_str(), c.maxSize, &handle, &w, &h, &alpha));
        EXPECT_EQ(c.decodedW, w) << c.maxSize;
        EXPECT_EQ(c.decodedH, h) << c.maxSize;
        EXPECT_FALSE(alpha);
        // The handle was opened only to learn the decoded size, so it is released without reading
        // any rows.
        JpegCodecAbort(0, handle);

        KW_BaseImage image;
        ASSERT_EQ(0, LoadImage(jpg.c_str(), &image, c.maxSize)) << c.maxSize;
        EXPECT_EQ(c.finalW, image.Width()) << c.maxSize;
        EXPECT_EQ(c.finalH, image.Height()) << c.maxSize;
        // The centre pixel, read in R, G, B, A byte order.
        const uint8_t* p = image.PixelAddress(image.Width() / 2, image.Height() / 2);
        EXPECT_NEAR(30, p[0], 3);
        EXPECT_NEAR(120, p[1], 3);
        EXPECT_NEAR(220, p[2], 3);
        EXPECT_EQ(255, p[3]);
    }
}

TEST_F(JpegPngTest, JpegColourVariantsMatchImageMagick)
{
    // A small, smooth picture keeps the compression differences small, so two decoders of the same
    // file agree within 2.
    const Picture smooth = SmoothPicture(48, 32);
    const std::string src = Source(smooth, false);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool grey;
    } cases[] = {
        {"rgb.jpg", {"-quality", "90"}, false},
        {"progressive.jpg", {"-interlace", "Plane", "-quality", "90"}, false},
        {"grey.jpg", {"-colorspace", "Gray"}, true},
    };
    // Each case runs convert with the source, then the case's options, then the output path.
    for (const Case& c : cases) {
        const std::string path = fDir.File(c.name);
        std::vector<std::string> args{src};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        ASSERT_TRUE(Convert(args)) << c.name;
        Picture magick;
        ASSERT_TRUE(MagickPixels(path, &magick)) << c.name;
        KW_BaseImage image;
        ASSERT_EQ(0, LoadImage(path.c_str(), &image, 0)) << c.name;
        const Picture ours = FromImage(image);
        // Our decode is compared with ImageMagick's decode of the same file, not with the source,
        // because JPEG itself changes the pixels.
        EXPECT_LE(MaxDifference(magick, ours, false), 2) << c.name;
        // JPEG carries no alpha, so every decoded pixel must be opaque.
        EXPECT_TRUE(AllAlpha(image, 255)) << c.name;
        // A greyscale file must come back with R, G and B equal in every pixel.
        if (c.grey) {
            EXPECT_EQ(0, MaxDifference(Grey(ours), ours, false)) << "R = G = B";
        }
    }
}

TEST_F(JpegPngTest, CmykJpegUsesTheInvertedAdobeFormula)
{
    // White in CMYK is stored inverted: every sample 255.
    const std::string path = fDir.File("cmyk.jpg");
    // ImageMagick stores white in CMYK form. The decoder's conversion turns those samples into the
    // unequal R, G and B values checked below, not into pure white.
    ASSERT_TRUE(Convert({"-size", "8x8", "xc:white", "-colorspace", "CMYK", path}));
    KW_BaseImage image;
    ASSERT_EQ(0, LoadImage(path.c_str(), &image, 0));
    const uint8_t* p = image.PixelAddress(3, 3);
    EXPECT_EQ(255, p[0]); // 255 x 1.17 clamped
    EXPECT_EQ(237, p[1]); // 255 x 0.933
    EXPECT_EQ(234, p[2]); // 255 x 0.921
    EXPECT_EQ(255, p[3]);
}

TEST_F(JpegPngTest, TruncatedJpegStillDecodes)
{
    Picture noisy = SmoothPicture(64, 64);
    // Each colour sample is XORed with the top byte of a hash of its byte index, which spreads
    // detail over the whole picture; alpha bytes are skipped.
    for (size_t i = 0; i < noisy.rgba.size(); i++)
        if (i % 4 != 3)
            noisy.rgba[i] = (uint8_t)(noisy.rgba[i] ^ (i * 2654435761u >> 24));
    KW_BaseImage image;
    ToImage(noisy, &image);
    const std::string path = fDir.File("cut.jpg");
    ASSERT_EQ(0, SaveImage(path.c_str(), &image, JpegWriterIndex, 90));
    Bytes data = ReadFile(path);
    // Keeps only the first half of the compressed file.
    data.resize(data.size() / 2);
    ASSERT_TRUE(WriteFile(path, data));
    KW_BaseImage back;
    // A cut in the scan data still loads: the result is 0 and the full width.
    EXPECT_EQ(0, LoadImage(path.c_str(), &back, 0));
    EXPECT_EQ(64, back.Width());
    // A header cut short is an open failure.
    data.resize(40);
    ASSERT_TRUE(WriteFile(path, data));
    // Only 40 bytes remain, too few for the headers, so LoadImage gives -6.
    EXPECT_EQ(-6, LoadImage(path.c_str(), &back, 0));
}

TEST_F(JpegPngTest, JpegWrittenAtQuality95ReadsBackClose)
{
    const Picture smooth = SmoothPicture(33, 17);
    KW_BaseImage image;
    ToImage(smooth, &image);
    // Clears alpha in every pixel, addressing each by its row stride: index i falls in row i/33
    // and column i%33. For example, i = 40 is row 1, column 7, at byte 3 of that pixel.
    for (int i = 0; i < 33 * 17; i++)
        image.Bits()[(i / 33) * image.BytesPerRow() + (i % 33) * 4 + 3] = 0; // alpha dropped
    const std::string path = fDir.File("q95.jpg");
    ASSERT_EQ(0, SaveImage(path.c_str(), &image, JpegWriterIndex, 95));
    KW_BaseImage back;
    ASSERT_EQ(0, LoadImage(path.c_str(), &back, 0));
    EXPECT_EQ(33, back.Width());
    EXPECT_EQ(17, back.Height());
    // The JPEG writer drops alpha, so the file reads back opaque even though every alpha was 0.
    EXPECT_TRUE(AllAlpha(back, 255));
    EXPECT_LE(MaxDifference(smooth, FromImage(back), false), 8);
    Picture magick;
    ASSERT_TRUE(MagickPixels(path, &magick));
    // Our reader and ImageMagick's agree within 2 on the file we wrote, while each may be up to 8
    // away from the source.
    EXPECT_LE(MaxDifference(magick, FromImage(back), false), 2);
    EXPECT_LE(MaxDifference(smooth, magick, false), 8);
}

TEST_F(JpegPngTest, PngVariantsExpandToRgba)
{
    const Picture colour = TestPicture(11, 9, true);
    Picture opaque = colour;
    // An opaque copy of the test picture, for the formats that have no alpha.
    for (size_t i = 3; i < opaque.rgba.size(); i += 4)
        opaque.rgba[i] = 255;
    Picture binaryAlpha = colour; // alpha 0 or 255, as a palette's tRNS keeps it
    for (size_t i = 3; i < binaryAlpha.rgba.size(); i += 4)
        binaryAlpha.rgba[i] = binaryAlpha.rgba[i] ? 255 : 0;
    const Picture grey = Grey(opaque);
    Picture greyAlpha = Grey(colour);
    Picture bilevel = opaque;
    for (size_t i = 0; i < bilevel.rgba.size(); i += 4)
        bilevel.rgba[i] = bilevel.rgba[i + 1] = bilevel.rgba[i + 2] = bilevel.rgba[i] > 100 ? 255 : 0;
    Picture greyQuarter = opaque; // grey levels a 2-bit file holds
    for (size_t i = 0; i < greyQuarter.rgba.size(); i += 4)
        greyQuarter.rgba[i] = greyQuarter.rgba[i + 1] = greyQuarter.rgba[i + 2] =
            (uint8_t)(greyQuarter.rgba[i] / 64 * 85);

    // The prefix forces ImageMagick's output format. bitDepth and colourType are the header bytes
    // the file must hold. reportsAlpha is the flag PngCodecOpen must return.
    struct Case {
        const char* name;
        const Picture* picture;
        bool alphaSource;
        std::vector<std::string> options;
        const char* prefix;
        int bitDepth, colourType;
        bool reportsAlpha;
    } cases[] = {
        {"rgb8", &opaque, false, {}, "PNG24:", 8, 2, false},
        {"rgba8", &colour, true, {}, "PNG32:", 8, 6, true},
        {"rgb16", &opaque, false, {}, "PNG48:", 16, 2, false},
        {"rgba16", &colour, true, {}, "PNG64:", 16, 6, true},
        {"palette", &opaque, false, {}, "PNG8:", 8, 3, false},
        {"palette_trns", &binaryAlpha, true, {}, "PNG8:", 8, 3, false},
        {"palette_2bit", &bilevel, false, {"-define", "png:bit-depth=2"}, "PNG8:", 2, 3, false},
        {"grey8", &grey, false, {"-colorspace", "Gray"}, "PNG:", 8, 0, false},
        {"grey16",
         &grey,
         false,
         {"-colorspace", "Gray", "-depth", "16", "-define", "png:bit-depth=16"},
         "PNG:",
         16,
         0,
         false},
        {"grey2", &greyQuarter, false, {"-colorspace", "Gray", "-depth", "2"}, "PNG:", 2, 0, false},
        {"grey1", &bilevel, false, {"-type", "Bilevel"}, "PNG:", 1, 0, false},
        {"grey_alpha",
         &greyAlpha,
         true,
         {"-colorspace", "Gray", "-define", "png:color-type=4"},
         "PNG:",
         8,
         4,
         true},
        {"interlaced", &colour, true, {"-interlace", "PNG"}, "PNG32:", 8, 6, true},
    };
    for (const Case& c : cases) {
        const std::string src = Source(*c.picture, c.alphaSource, c.name);
        const std::string path = fDir.File(std::string(c.name) + ".png");
        std::vector<std::string> args{src};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The format prefix goes in front of the output path, as in "PNG32:" plus the path.
        args.push_back(c.prefix + path);
        ASSERT_TRUE(Convert(args)) << c.name;
        const Bytes file = ReadFile(path);
        // The 8-byte signature, the IHDR length and type, and the width and height put bit depth
        // at byte 24 and colour type at byte 25.
        ASSERT_GT(file.size(), 29u);
        EXPECT_EQ(c.bitDepth, file[24]) << c.name;
        EXPECT_EQ(c.colourType, file[25]) << c.name;

        void* handle = nullptr;
        int w = 0, h = 0;
        bool alpha = false;
        // Open on its own reports alpha for each variant; the handle is then aborted without
        // reading.
        ASSERT_TRUE(PngCodecOpen(0, path.c_str(), 0, &handle, &w, &h, &alpha)) << c.name;
        EXPECT_EQ(c.reportsAlpha, alpha) << c.name;
        PngCodecAbort(0, handle);

        KW_BaseImage image;
        ASSERT_EQ(0, LoadImage(path.c_str(), &image, 0)) << c.name;
        const Picture ours = FromImage(image);
        Picture magick;
        ASSERT_TRUE(MagickPixels(path, &magick)) << c.name;
        // Every variant must decode to exactly ImageMagick's pixels, with no tolerance.
        EXPECT_EQ(0, MaxDifference(magick, ours, true)) << c.name;
        // The source's pixels, apart from the colour of fully transparent
        // ones (a palette file keeps one colour for all of them).
        Picture expected = *c.picture;
        for (size_t i = 0; i < expected.rgba.size(); i += 4)
            if (expected.rgba[i + 3] == 0)
                memcpy(&expected.rgba[i], &ours.rgba[i], 3);
        EXPECT_EQ(0, MaxDifference(expected, ours, true)) << c.name;
    }
}

TEST_F(JpegPngTest, TruncatedPngLoadsTheRowsBeforeTheCut)
{
    // Noise compresses badly, so half of the file holds about half the rows.
    Picture noise;
    noise.width = 64;
    noise.height = 64;
    noise.rgba.resize(64 * 64 * 4);
    // A linear congruential generator fills every byte, alpha included, so the rows share no
    // pattern.
    uint32_t seed = 12345;
    for (auto& b : noise.rgba) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    KW_BaseImage image;
    ToImage(noise, &image);
    const std::string path = fDir.File("cut.png");
    // Written with our PNG writer; 0 is the value these tests pass as quality for PNG.
    ASSERT_EQ(0, SaveImage(path.c_str(), &image, PngWriterIndex, 0));
    Bytes data = ReadFile(path);
    data.resize(data.size() / 2);
    ASSERT_TRUE(WriteFile(path, data));

    // An image of the right size keeps what it held below the cut.
    KW_BaseImage kept;
    // A 64x64, 32-bit image is filled with 0x5A, so any row the loader leaves untouched can be
    // spotted.
    ASSERT_EQ(0, kept.Allocate(64, 64, 32));
    memset(kept.Bits(), 0x5A, (size_t)kept.BytesPerRow() * 64);
    ASSERT_EQ(0, LoadImage(path.c_str(), &kept, 0));
    // Rows 0 and 10 lie in the half that was kept and match the source byte for byte.
    EXPECT_EQ(0, memcmp(kept.RowAddress(0), noise.At(0, 0), 64 * 4));
    EXPECT_EQ(0, memcmp(kept.RowAddress(10), noise.At(0, 10), 64 * 4));
    const uint8_t* last = kept.RowAddress(63);
    // Row 63 lies past the cut, so it still holds the 0x5A fill.
    for (int i = 0; i < 64 * 4; i++)
        ASSERT_EQ(0x5A, last[i]) << i;

    // A new image gets transparent black below the cut, not stale memory.
    KW_BaseImage fresh;
    ASSERT_EQ(0, LoadImage(path.c_str(), &fresh, 0));
    EXPECT_EQ(0, memcmp(fresh.RowAddress(10), noise.At(0, 10), 64 * 4));
    last = fresh.RowAddress(63);
    for (int i = 0; i < 64 * 4; i++)
        ASSERT_EQ(0, last[i]) << i;
}

// The PNG writer keeps every byte of flat areas, gradients, noise and
// transparent pixels with colour, at an odd size; the header keeps the
// standard compression and filter methods, no interlacing.
TEST_F(JpegPngTest, PngWriterKeepsEveryByte)
{
    Picture p = SmoothPicture(37, 23);
    uint32_t seed = 99;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            uint8_t* q = p.At(x, y);
            // The seed advances for every pixel, even where it is not used, so the noise in a row
            // depends on the pixel's position.
            seed = seed * 1103515245u + 12345u;
            // Rows 0 to 5 are flat red, and rows 17 to 22 are noise with any alpha. In rows 6 to
            // 16, the first five columns become fully transparent but keep their gradient colour;
            // the rest stay as SmoothPicture made them.
            if (y < 6) {
                q[0] = 200, q[1] = 10, q[2] = 10, q[3] = 255; // flat
            } else if (y > 16) {
                q[0] = (uint8_t)(seed >> 16), q[1] = (uint8_t)(seed >> 8), q[2] = (uint8_t)(seed >> 24);
                q[3] = (uint8_t)(seed >> 12); // noise, any alpha
            } else if (x < 5) {
                q[3] = 0; // transparent, colour kept
            }
        }
    KW_BaseImage image;
    ToImage(p, &image);
    const std::string path = fDir.File("exact.png");
    ASSERT_EQ(0, SaveImage(path.c_str(), &image, PngWriterIndex, 0));
    KW_BaseImage back;
    ASSERT_EQ(0, LoadImage(path.c_str(), &back, 0));
    ASSERT_EQ(37, back.Width());
    ASSERT_EQ(23, back.Height());
    for (int y = 0; y < 23; y++)
        ASSERT_EQ(0, memcmp(back.RowAddress(y), p.At(0, y), 37 * 4)) << y;

    const Bytes data = ReadFile(path);
    // The IHDR data ends at byte 28 and its CRC fills bytes 29 to 32, so the header checks need
    // more than 33 bytes.
    ASSERT_GT(data.size(), 33u);
    EXPECT_EQ(0, memcmp(&data[12], "IHDR", 4));
    EXPECT_EQ(8, data[24]); // bit depth
    EXPECT_EQ(6, data[25]); // RGBA
    EXPECT_EQ(0, data[26]); // deflate
    EXPECT_EQ(0, data[27]); // adaptive filtering method
    EXPECT_EQ(0, data[28]); // not interlaced
}

// Files from outside that declare enormous pictures are refused at once,
// without the memory they would need.
TEST_F(JpegPngTest, HugeDeclaredSizesAreRefused)
{
    // A progressive JPEG whose frame header claims 60000 x 60000: even at
    // 1/8 the decoder would need its whole coefficient buffer (about 20 GB).
    const Picture smooth = SmoothPicture(16, 16);
    const std::string src = Source(smooth, false);
    const std::string jpg = fDir.File("huge.jpg");
    // Progressive, so the frame marker is 0xC2, the one the search below looks for.
    ASSERT_TRUE(Convert({src, "-interlace", "Plane", jpg}));
    Bytes data = ReadFile(jpg);
    size_t sof = 0;
    // In SOF2 the marker takes 2 bytes, the length 2 and the precision 1, so height is at +5 and
    // width at +7. The loop bound keeps sof + 8 inside the data.
    for (size_t i = 0; i + 9 < data.size(); i++)
        if (data[i] == 0xFF && data[i + 1] == 0xC2) {
            sof = i;
            break;
        }
    // A frame marker can never be at offset 0, so 0 means none was found.
    ASSERT_NE(0u, sof);
    // 0xEA60 is 60000, written big-endian.
    data[sof + 5] = 0xEA; // height 60000
    data[sof + 6] = 0x60;
    data[sof + 7] = 0xEA; // width 60000
    data[sof + 8] = 0x60;
    ASSERT_TRUE(WriteFile(jpg, data));
    for (int maxSize : {0, 100}) {
        KW_BaseImage image;
        const int result = LoadImage(jpg.c_str(), &image, maxSize);
        // Either refusal code is accepted, with and without a size limit.
        EXPECT_TRUE(result == -6 || result == -5) << maxSize << ": " << result;
    }

    // A PNG whose header claims 50000 x 50000 (2.5 billion pixels).
    const std::string png = fDir.File("huge.png");
    KW_BaseImage small;
    ToImage(smooth, &small);
    ASSERT_EQ(0, SaveImage(png.c_str(), &small, PngWriterIndex, 0));
    data = ReadFile(png);
    // 0xC350 is 50000, written as big-endian width and height at bytes 16 to 23.
    const uint8_t size[8] = {0, 0, 0xC3, 0x50, 0, 0, 0xC3, 0x50};
    memcpy(&data[16], size, 8);
    // The CRC covers the 4-byte type and the 13 data bytes and is stored big-endian after them, so
    // the size is the only thing wrong with the header.
    const uLong crc = crc32(0, &data[12], 17); // the IHDR chunk's type and data
    data[29] = (uint8_t)(crc >> 24);
    data[30] = (uint8_t)(crc >> 16);
    data[31] = (uint8_t)(crc >> 8);
    data[32] = (uint8_t)crc;
    ASSERT_TRUE(WriteFile(png, data));
    KW_BaseImage image;
    // Refused with -6, as LoadImage's open failure.
    EXPECT_EQ(-6, LoadImage(png.c_str(), &image, 0));
}

TEST_F(JpegPngTest, ReadersAndWritersRefuseImagesThatAreNot32Bit)
{
    const std::string path = fDir.File("a.png");
    KW_BaseImage image;
    ToImage(TestPicture(5, 5), &image);
    ASSERT_EQ(0, SaveImage(path.c_str(), &image, PngWriterIndex, 0));

    KW_BaseImage rgb;
    // A 24-bit target, the only difference from the file's size and format.
    ASSERT_EQ(0, rgb.Allocate(5, 5, 24));
    void* handle = nullptr;
    int w = 0, h = 0;
    bool alpha = false;
    ASSERT_TRUE(PngCodecOpen(0, path.c_str(), 0, &handle, &w, &h, &alpha));
    // A 24-bit target is refused.
    EXPECT_FALSE(PngCodecReadRows(0, handle, rgb.BitmapInfo())); // and releases the handle
    // A target of another size is refused as well.
    KW_BaseImage small;
    ASSERT_EQ(0, small.Allocate(4, 5, 32));
    // The failed read released the handle, so it is opened again for the next check.
    ASSERT_TRUE(PngCodecOpen(0, path.c_str(), 0, &handle, &w, &h, &alpha));
    EXPECT_FALSE(PngCodecReadRows(0, handle, small.BitmapInfo()));

    // Both writers refuse 24-bit input, and the checks below show that neither leaves a file
    // behind.
    EXPECT_FALSE(KW_WritePngFile(fDir.File("b.png").c_str(), rgb.BitmapInfo()));
    EXPECT_FALSE(KW_WriteJpegFile(fDir.File("b.jpg").c_str(), rgb.BitmapInfo(), 90));
    EXPECT_FALSE(FileExists(fDir.File("b.png")));
    EXPECT_FALSE(FileExists(fDir.File("b.jpg")));
}

} // namespace
