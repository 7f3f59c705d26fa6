// The image codec registry, LoadImage / LoadImageInto / SaveImage, and the
// files our writers produce as ImageMagick reads them.
#include "graphics/kw_image_codec.h"

#include <thread>

#include "foundation/kw_bitmap.h"
#include "kw_image_test_util.h"
#include "tests/test_support/files.h"

using namespace imgtest;

namespace {

// Fixture for every test below: the codec registry is rebuilt before each test, and fDir is a
// per-test temporary folder that holds every file the test writes.
class ImageCodecTest : public ::testing::Test {
protected:
    // Some tests tear the registry down with FreeImageCodecs, so each test rebuilds it; the
    // registry test shows that a second InitImageCodecs does not add duplicate entries.
    void SetUp() override { InitImageCodecs(); }
    TempFolder fDir;
};

// A uniform picture written as PNG through our writer.
std::string WriteUniformPng(const TempFolder& dir, const char* name, int w, int h)
{
    KW_BaseImage image;
    // Allocate returns 0 on success, and depth 32 gives four bytes per pixel; every pixel is then
    // set to 200,100,50,255, so later checks compare channels against these constants.
    EXPECT_EQ(0, image.Allocate(w, h, 32));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = 200;
            p[1] = 100;
            p[2] = 50;
            p[3] = 255;
        }
    std::string path = dir.File(name);
    // SaveImage also returns 0 on success; the file name under fDir is returned so callers can
    // load it back.
    EXPECT_EQ(0, SaveImage(path.c_str(), &image, PngWriterIndex, 0));
    return path;
}

TEST_F(ImageCodecTest, RegistryListsModulesWritersAndPatterns)
{
    // There are two reader modules: the first lists four MIME types with image/x-targa fourth, and
    // the second lists image/png first.
    ASSERT_EQ(2, ImageCodecRegistry.moduleCount);
    EXPECT_EQ(4, ImageCodecRegistry.modules[0].readerCount);
    EXPECT_STREQ("image/x-targa", ImageCodecRegistry.modules[0].readerTypes[3]);
    EXPECT_STREQ("image/png", ImageCodecRegistry.modules[1].readerTypes[0]);

    // Writer indices run 0..3 in the order JPEG, BMP, Targa, PNG; the named index constants
    // checked below must match this order.
    EXPECT_EQ(4, CountImageWriters());
    const char* names[] = {"JPEG", "BMP", "Targa", "PNG"};
    const char* exts[] = {"jpg", "bmp", "tga", "png"};
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(names[i], ImageWriterName(i)) << i;
        EXPECT_STREQ(exts[i], ImageWriterExtension(i)) << i;
    }
    // An index that is negative or at or past the writer count yields an empty string rather than
    // failing.
    for (int bad : {-1, 4, 1000}) {
        EXPECT_STREQ("", ImageWriterName(bad)) << bad;
        EXPECT_STREQ("", ImageWriterExtension(bad)) << bad;
    }
    EXPECT_EQ(0, JpegWriterIndex);
    EXPECT_EQ(1, BmpWriterIndex);
    EXPECT_EQ(2, TargaWriterIndex);
    EXPECT_EQ(3, PngWriterIndex);
    // PsdFormatIndex lies far outside 0..3, so SaveImage rejects it as an unknown writer, as the
    // save test shows.
    EXPECT_EQ(4096, PsdFormatIndex);
    // The patterns cover every readable extension: gif, which has no writer, is included, and jpeg
    // comes last.
    EXPECT_STREQ("*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg", ImageFilePatterns.Text());

    // The buffer is 200 characters, which is enough for the longer open-filter string asserted
    // below.
    char buffer[200];
    ImageOpenFilter(buffer);
    // The open filter lists five patterns without *.jpeg, and the save filter lists only the four
    // writers with short labels.
    EXPECT_STREQ("Image Files|*.jpg;*.bmp;*.gif;*.tga;*.png|All Files (*.*)|*.*||", buffer);
    ImageSaveFilter(buffer);
    EXPECT_STREQ("JPG|*.jpg|BMP|*.bmp|TGA|*.tga|PNG|*.png||", buffer);

    // Building the registry again gives the same table, not a doubled one.
    InitImageCodecs();
    EXPECT_EQ(2, ImageCodecRegistry.moduleCount);
    EXPECT_EQ(4, CountImageWriters());
    EXPECT_STREQ("*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg", ImageFilePatterns.Text());
}

TEST_F(ImageCodecTest, ReadableAndWritableByExtension)
{
    // Each case gives a path and whether CanReadImageFile and CanWriteImageFile should accept it,
    // judged only by the extension of the last path component.
    struct Case {
        const char* path;
        bool read;
        bool write;
    } cases[] = {
        {"/a/b.jpg", true, true},   {"/a/B.JPG", true, true},    {"x.gif", true, false},
        {"x.Tga", true, true},      {"x.png", true, true},       {"x.bmp", true, true},
        {"x.jpeg", false, false},   {"x.png.txt", false, false}, {"noextension", false, false},
        {"/a.png/b", false, false}, {"", false, false},
    };
    // Matching ignores case (B.JPG, x.Tga), so gif is readable but not writable. A .png that
    // appears only in a folder name or before another extension does not count.
    for (const Case& c : cases) {
        EXPECT_EQ(c.read, CanReadImageFile(c.path)) << c.path;
        EXPECT_EQ(c.write, CanWriteImageFile(c.path)) << c.path;
    }
}

TEST_F(ImageCodecTest, EmptyRegistryHasNoReadersOrWriters)
{
    // The PNG is written before the registry is freed, so the later load fails for lack of a codec
    // and not for lack of a file.
    const std::string png = WriteUniformPng(fDir, "a.png", 4, 4);
    FreeImageCodecs();
    EXPECT_EQ(0, ImageCodecRegistry.moduleCount);
    EXPECT_EQ(0, CountImageWriters());
    EXPECT_STREQ("", ImageWriterName(0));
    KW_BaseImage image;
    // With no modules loaded, both LoadImage and SaveImage report -8, the same code used for an
    // unknown writer or a file type no reader takes.
    EXPECT_EQ(-8, LoadImage(png.c_str(), &image, 0));
    ASSERT_EQ(0, image.Allocate(2, 2, 32));
    EXPECT_EQ(-8, SaveImage(fDir.File("b.png").c_str(), &image, 0, 90));
    // Rebuilding the registry restores reading, and the same file then loads with result 0.
    InitImageCodecs();
    EXPECT_EQ(0, LoadImage(png.c_str(), &image, 0));
}

TEST_F(ImageCodecTest, LoadResultCodesForPathsAndBrokenFiles)
{
    // 100 bytes of 0x42 match no real format, and the zero-byte gif tests an empty input.
    ASSERT_TRUE(WriteFile(fDir.File("junk.png"), Bytes(100, 0x42)));
    ASSERT_TRUE(WriteFile(fDir.File("junk.jpg"), Bytes(100, 0x42)));
    ASSERT_TRUE(WriteFile(fDir.File("empty.gif"), Bytes()));
    ASSERT_TRUE(WriteFile(fDir.File("notes.txt"), Bytes(10, 'a')));
    struct Case {
        std::string path;
        int result;
    } cases[] = {
        {fDir.File("notes.txt"), -8},                                    // no reader takes text/plain
        {fDir.File("noextension"), -8},                                  // before any file is opened
        {fDir.File("missing.png"), -6}, {fDir.File("missing.jpeg"), -6}, // .jpeg goes to the JPEG reader
        {fDir.File("missing.TGA"), -6}, {fDir.File("junk.png"), -6},
        {fDir.File("junk.jpg"), -6},    {fDir.File("empty.gif"), -6},
    };
    // -8 comes back when the extension maps to no reader, before any file is opened. -6 comes back
    // for a missing file or undecodable content, and in every case the image stays invalid.
    for (const Case& c : cases) {
        KW_BaseImage image;
        EXPECT_EQ(c.result, LoadImage(c.path.c_str(), &image, 0)) << c.path;
        EXPECT_FALSE(image.IsValid()) << c.path;
    }
    KW_BaseImage image;
    // A null path gives -8. A null image gives -3 even for the missing file cases[2], so the
    // argument is rejected before the file is tried.
    EXPECT_EQ(-8, LoadImage(nullptr, &image, 0));
    EXPECT_EQ(-3, LoadImage(cases[2].path.c_str(), nullptr, 0));
}

TEST_F(ImageCodecTest, MaxSizeShrinksTheLargerSide)
{
    // Worked cases: 150x99 with max 100 scales by 100/150, giving 100x66. 3x1000 gives 0.3 for the
    // width, which is kept at 1. 80x60 already fits and is unchanged, and maxSize 0 or negative
    // applies no limit.
    struct Case {
        int w, h, maxSize, wantW, wantH;
    } cases[] = {
        {1000, 500, 100, 100, 50}, {500, 1000, 100, 50, 100}, {3, 1000, 100, 1, 100},
        {1000, 3, 100, 100, 1},    {300, 300, 100, 100, 100}, {150, 99, 100, 100, 66},
        {80, 60, 100, 80, 60},     {1000, 500, 0, 1000, 500}, {1000, 500, -5, 1000, 500},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        const std::string path = WriteUniformPng(fDir, name.c_str(), c.w, c.h);
        KW_BaseImage image;
        ASSERT_EQ(0, LoadImage(path.c_str(), &image, c.maxSize)) << name;
        EXPECT_EQ(c.wantW, image.Width()) << name << " max " << c.maxSize;
        EXPECT_EQ(c.wantH, image.Height()) << name << " max " << c.maxSize;
        EXPECT_EQ(32, image.Depth());
        // A uniform picture stays uniform through the smooth shrink (the
        // blend of two equal pixels may lose 1 to the table rounding).
        const uint8_t* p = image.PixelAddress(image.Width() - 1, image.Height() - 1);
        EXPECT_NEAR(200, p[0], 1);
        EXPECT_NEAR(100, p[1], 1);
        EXPECT_NEAR(50, p[2], 1);
        EXPECT_NEAR(255, p[3], 1);

        // LoadImageInto must give the same size for the same limit; its (0,0) pixel is compared
        // exactly.
        KW_BaseImage into;
        ASSERT_EQ(0, LoadImageInto(path.c_str(), &into, c.maxSize)) << name;
        EXPECT_EQ(c.wantW, into.Width());
        EXPECT_EQ(c.wantH, into.Height());
        EXPECT_EQ(200, into.PixelAddress(0, 0)[0]);
    }
}

TEST_F(ImageCodecTest, LoadKeepsAMatchingImageAndReplacesOthers)
{
    const std::string path = WriteUniformPng(fDir, "a.png", 6, 5);
    KW_BaseImage image;
    ASSERT_EQ(0, image.Allocate(6, 5, 32));
    // The buffer address is kept to show that LoadImage reuses the storage of an image whose size
    // and depth already match the file.
    uint8_t* const buffer = image.Bits();
    ASSERT_EQ(0, LoadImage(path.c_str(), &image, 0));
    EXPECT_EQ(buffer, image.Bits());
    EXPECT_EQ(200, image.PixelAddress(5, 4)[0]);

    // A 24-bit image of the same size is replaced, because loads always deliver depth 32.
    KW_BaseImage other;
    ASSERT_EQ(0, other.Allocate(6, 5, 24));
    ASSERT_EQ(0, LoadImage(path.c_str(), &other, 0));
    EXPECT_EQ(32, other.Depth());
    EXPECT_EQ(6, other.Width());
}

TEST_F(ImageCodecTest, SaveRefusesUnknownWritersAndOtherDepths)
{
    KW_BaseImage image;
    ASSERT_EQ(0, image.Allocate(4, 4, 32));
    // The pixels are zeroed so that the only reason to refuse is the writer index: 4, -1 and
    // PsdFormatIndex all give -8.
    memset(image.Bits(), 0, (size_t)image.BytesPerRow() * 4);
    for (int writer : {4, -1, 4096})
        EXPECT_EQ(-8, SaveImage(fDir.File("x.png").c_str(), &image, writer, 90)) << writer;

    KW_BaseImage rgb;
    ASSERT_EQ(0, rgb.Allocate(4, 4, 24));
    KW_BaseImage empty;
    // Every writer refuses a 24-bit image and an unallocated one with -7, and creates no file.
    for (int writer = 0; writer < 4; writer++) {
        const std::string path = fDir.File("d" + std::to_string(writer) + "." + ImageWriterExtension(writer));
        EXPECT_EQ(-7, SaveImage(path.c_str(), &rgb, writer, 90)) << writer;
        EXPECT_EQ(-7, SaveImage(path.c_str(), &empty, writer, 90)) << writer;
        EXPECT_FALSE(FileExists(path)) << path;
    }
}

// Writes that fail report -7: a folder that does not exist, a full device,
// a folder without write permission.
TEST_F(ImageCodecTest, FailedWritesReportWriteFailure)
{
    const Picture picture = TestPicture(64, 64);
    KW_BaseImage image;
    ToImage(picture, &image);
    const std::string readOnly = fDir.File("ro");
    // Mode 0500 lets the owner list the folder but not create files in it; root ignores this,
    // hence the geteuid check.
    ASSERT_EQ(0, mkdir(readOnly.c_str(), 0500));
    for (int writer = 0; writer < 4; writer++) {
        const std::string ext = ImageWriterExtension(writer);
        const std::string missing = fDir.File("nofolder/a." + ext);
        EXPECT_EQ(-7, SaveImage(missing.c_str(), &image, writer, 90)) << ext;
        EXPECT_FALSE(FileExists(missing));
        // On Linux, /dev/full opens but every write fails for lack of space, so the error must
        // surface from inside the writer.
        EXPECT_EQ(-7, SaveImage("/dev/full", &image, writer, 90)) << ext;
        if (geteuid() != 0) { // root writes anywhere
            const std::string denied = readOnly + "/a." + ext;
            EXPECT_EQ(-7, SaveImage(denied.c_str(), &image, writer, 90)) << ext;
        }
    }
}

// A write that fails part-way leaves no file behind, and an older file
// whole; a device written to stays.
TEST_F(ImageCodecTest, FailedWritesLeaveNoPartialFile)
{
    const Picture picture = TestPicture(64, 64);
    KW_BaseImage image;
    ToImage(picture, &image);
    for (int writer = 0; writer < 4; writer++) {
        const std::string ext = ImageWriterExtension(writer);
        SCOPED_TRACE(ext);
        const std::string fresh = fDir.File("fresh." + ext);
        const std::string older = fDir.File("older." + ext);
        test_support::WriteWholeFile(older, "an older file");
        {
            // The helper is scoped so the simulated full disk ends before the checks and before
            // the /dev/full write below; Active confirms it took effect.
            test_support::FullDiskAfter full(200);
            ASSERT_TRUE(full.Active());
            EXPECT_EQ(-7, SaveImage(fresh.c_str(), &image, writer, 90));
            EXPECT_EQ(-7, SaveImage(older.c_str(), &image, writer, 90));
        }
        EXPECT_FALSE(FileExists(fresh));
        EXPECT_EQ("an older file", test_support::ReadWholeFile(older));
        // Only the older file remains in fDir, so a failed write leaves no partial or temporary
        // file beside it.
        EXPECT_EQ(std::vector<std::string>{"older." + ext}, fDir.Files());
        std::remove(older.c_str());
        EXPECT_EQ(-7, SaveImage("/dev/full", &image, writer, 90));
        // Unlike a regular file, the device is not removed after the failed write.
        EXPECT_TRUE(FileExists("/dev/full"));
    }
}

TEST_F(ImageCodecTest, WrittenFilesReadBackByImageMagickAndByUs)
{
    // The 13x7 picture has an odd width and carries alpha, so row padding and the alpha channel
    // are both exercised.
    const Picture withAlpha = TestPicture(13, 7, true);
    KW_BaseImage image;
    ToImage(withAlpha, &image);
    // The Targa file stores alpha, but our reader (like the BMP reader)
    // delivers alpha 255. JPEG, being lossy, is checked with the JPEG reader.
    struct Case {
        // fileKeepsAlpha says whether alpha is compared against ImageMagick's reading of the file,
        // and readKeepsAlpha whether it is compared against our own loader.
        int writer;
        bool fileKeepsAlpha;
        bool readKeepsAlpha;
    } cases[] = {
        {PngWriterIndex, true, true}, {TargaWriterIndex, true, false}, {BmpWriterIndex, false, false}};
    for (const Case& c : cases) {
        const std::string path = fDir.File(std::string("out.") + ImageWriterExtension(c.writer));
        ASSERT_EQ(0, SaveImage(path.c_str(), &image, c.writer, 95)) << path;
        Picture magick;
        ASSERT_TRUE(MagickPixels(path, &magick)) << path;
        EXPECT_EQ(0, MaxDifference(withAlpha, magick, c.fileKeepsAlpha)) << path;

        KW_BaseImage back;
        ASSERT_EQ(0, LoadImage(path.c_str(), &back, 0)) << path;
        EXPECT_EQ(0, MaxDifference(withAlpha, FromImage(back), c.readKeepsAlpha)) << path;
        if (!c.readKeepsAlpha) {
            // When our loader drops alpha, every pixel must come back with alpha exactly 255.
            EXPECT_TRUE(AllAlpha(back, 255)) << path;
        }
    }
}

TEST_F(ImageCodecTest, WrittenBmpAndTargaLayout)
{
    // Width 1: rows of 3 pixel bytes and 1 pad byte, bottom row first.
    Picture column = TestPicture(1, 5);
    KW_BaseImage image;
    ToImage(column, &image);
    const std::string bmp = fDir.File("col.bmp");
    ASSERT_EQ(0, SaveImage(bmp.c_str(), &image, BmpWriterIndex, 0));
    Bytes data = ReadFile(bmp);
    // 24-bit BMP rows of 3 bytes are padded to 4, giving 54 header bytes plus 5×4 = 74; this size
    // is stored little-endian at offset 2.
    ASSERT_EQ(54u + 4 * 5, data.size());
    EXPECT_EQ('B', data[0]);
    EXPECT_EQ('M', data[1]);
    EXPECT_EQ(54u + 20, data[2] | data[3] << 8);
    // Per the BMP format, the pixel data starts at 54, the info header is 40 bytes, and offset 28
    // holds the 24 bits per pixel.
    EXPECT_EQ(54, data[10]);
    EXPECT_EQ(40, data[14]);
    EXPECT_EQ(24, data[28]);
    // The first stored row is the bottom one (y = 4), with the first three channels in reverse
    // order.
    const uint8_t* bottom = column.At(0, 4);
    EXPECT_EQ(bottom[2], data[54]);
    EXPECT_EQ(bottom[1], data[55]);
    EXPECT_EQ(bottom[0], data[56]);

    const std::string tga = fDir.File("col.tga");
    ASSERT_EQ(0, SaveImage(tga.c_str(), &image, TargaWriterIndex, 0));
    data = ReadFile(tga);
    // Targa rows are 4 bytes per pixel with no padding: 18 + 4×5 = 38 bytes.
    ASSERT_EQ(18u + 4 * 5, data.size());
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 0, 32, 0x20};
    EXPECT_EQ(0, memcmp(header, data.data(), 18));
    // Targa stores the top row first: the first three channels are reversed, and alpha is kept as
    // the fourth byte.
    const uint8_t* top = column.At(0, 0);
    EXPECT_EQ(top[2], data[18]);
    EXPECT_EQ(top[0], data[20]);
    EXPECT_EQ(top[3], data[21]);

    // A side beyond the header's 16 bits cannot be described: refused
    // rather than written with a wrapped width.
    KW_BaseImage wide;
    // A width of 70000 exceeds the largest value a 16-bit field holds, which is 65535.
    ASSERT_EQ(0, wide.Allocate(70000, 1, 32));
    memset(wide.Bits(), 7, (size_t)wide.BytesPerRow());
    const std::string wideTga = fDir.File("wide.tga");
    EXPECT_EQ(-7, SaveImage(wideTga.c_str(), &wide, TargaWriterIndex, 0));
    EXPECT_FALSE(FileExists(wideTga));
}

TEST_F(ImageCodecTest, LoadsAndSavesOnSeveralThreadsAtOnce)
{
    // Each thread uses its own picture width (40 + t) and its own file names, so only the codec
    // registry is shared between threads.
    const int kThreads = 4;
    std::vector<std::thread> threads;
    // Each thread increments only failures[t], so the counters are never written by two threads at
    // once.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            const Picture picture = TestPicture(40 + t, 30, true);
            KW_BaseImage image;
            image.Allocate(picture.width, picture.height, 32);
            for (int y = 0; y < picture.height; y++)
                memcpy(image.RowAddress(y), picture.At(0, y), (size_t)picture.width * 4);
            for (int round = 0; round < 10; round++) {
                for (int writer : {PngWriterIndex, TargaWriterIndex, JpegWriterIndex}) {
                    const std::string path =
                        fDir.File("t" + std::to_string(t) + "." + ImageWriterExtension(writer));
                    KW_BaseImage back;
                    // A failed save, a failed load or a wrong width counts as one failure and
                    // skips the pixel comparison.
                    if (SaveImage(path.c_str(), &image, writer, 90) != 0 ||
                        LoadImage(path.c_str(), &back, 0) != 0 || back.Width() != picture.width) {
                        failures[t]++;
                        continue;
                    }
                    // JPEG is lossy, so only its size is checked; Targa is compared without alpha,
                    // because our loader returns 255.
                    if (writer != JpegWriterIndex &&
                        MaxDifference(picture, FromImage(back), writer == PngWriterIndex) != 0)
                        failures[t]++;
                }
            }
        });
    }
    // All threads are joined before the counters are read.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(0, failures[t]) << "thread " << t;
}

} // namespace
