// The BMP, GIF and Targa readers: files made by ImageMagick read with the
// right pixels, and hand-made files for the variants and the refusals.
#include <string>

#include "foundation/kw_bitmap.h"
#include "graphics/kw_image_codec.h"
#include "kw_image_test_util.h"

using namespace imgtest;

namespace {

class BmpGifTargaTest : public ::testing::Test {
protected:
    // Runs before each test, ahead of any LoadImage call.
    void SetUp() override { InitImageCodecs(); }

    // Writes the bytes to a file of that name and loads it.
    int Load(const std::string& name, const Bytes& data, KW_BaseImage* image)
    {
        // Each test writes into its own temporary folder; a failed write is reported but the load
        // is still tried, and LoadImage's result (0, -5 or -6 in these tests) is passed back.
        const std::string path = fDir.File(name);
        EXPECT_TRUE(WriteFile(path, data));
        return LoadImage(path.c_str(), image, 0);
    }

    TempFolder fDir;
};

struct Rgb {
    uint8_t r, g, b;
};

void ExpectPixel(const KW_BaseImage& image, int x, int y, Rgb want, const std::string& what)
{
    // Pixels are read as four bytes R, G, B, A; every format tested here must come out with alpha
    // 255.
    const uint8_t* p = image.PixelAddress(x, y);
    EXPECT_EQ(want.r, p[0]) << what << " at " << x << "," << y;
    EXPECT_EQ(want.g, p[1]) << what << " at " << x << "," << y;
    EXPECT_EQ(want.b, p[2]) << what << " at " << x << "," << y;
    EXPECT_EQ(255, p[3]) << what << " at " << x << "," << y;
}

// The flags byte of a GIF's first image descriptor (-1 when not found).
int GifImageFlags(const Bytes& b)
{
    // Signature (6 bytes) plus logical screen descriptor (7) put the first block at 13.
    size_t i = 13;
    if (b.size() < 13)
        return -1;
    // Byte 10 bit 0x80 marks a global colour map of 3 * (2 << n) bytes for size field n; for
    // example n = 3 gives 48 bytes.
    if (b[10] & 0x80)
        i += 3u * (2u << (b[10] & 7));
    while (i < b.size()) {
        // An image descriptor is ',' followed by four 16-bit fields, so its flags byte is 9 bytes
        // on.
        if (b[i] == ',')
            return i + 9 < b.size() ? b[i + 9] : -1;
        if (b[i] != '!')
            return -1;
        // An extension is '!' and a label, then sub-blocks, each led by its length, up to a
        // zero-length block, which the i++ steps past.
        i += 2;
        while (i < b.size() && b[i] != 0)
            i += b[i] + 1u;
        i++;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Files made by ImageMagick

TEST_F(BmpGifTargaTest, ImageMagickFilesReadWithTheirPixels)
{
    const Picture picture = TestPicture(13, 10);
    // Copy of the picture with its rows in reverse order, for Targa files that ImageMagick stores
    // upside down.
    Picture flipped = picture;
    for (int y = 0; y < picture.height; y++)
        memcpy(flipped.At(0, y), picture.At(0, picture.height - 1 - y), (size_t)picture.width * 4);
    const std::string src = fDir.File("src.ppm");
    ASSERT_TRUE(WriteNetpbm(src, picture, false));
    // ImageMagick stores a Targa's rows in its own order and marks the
    // origin; a file it marks bottom-left holds the picture upside down
    // (its own -auto-orient shows the same), the top-left one as is.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* out;
        const Picture* want;
    } cases[] = {
        {"24-bit BMP, 40-byte header", {}, "BMP3:a.bmp", &picture},
        {"8-bit BMP, 40-byte header", {"-type", "Palette", "-compress", "None"}, "BMP3:b.bmp", &picture},
        {"24-bit BMP, OS/2 12-byte header", {}, "BMP2:c.bmp", &picture},
        {"GIF", {}, "d.gif", &picture},
        {"interlaced GIF", {"-interlace", "GIF"}, "e.gif", &picture},
        {"GIF 87a", {}, "GIF87:f.gif", &picture},
        {"Targa, bottom-up", {}, "g.tga", &flipped},
        {"Targa, bottom-up, RLE", {"-compress", "RLE"}, "h.tga", &flipped},
        {"Targa, top-down", {"-orient", "TopLeft"}, "i.tga", &picture},
        {"Targa, top-down, RLE", {"-orient", "TopLeft", "-compress", "RLE"}, "j.tga", &picture},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{src};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string out = c.out;
        // A format prefix such as "BMP3:" must go in front of the full path for ImageMagick, while
        // the loader is given the bare path.
        const size_t colon = out.find(':');
        const std::string file = out.substr(colon == std::string::npos ? 0 : colon + 1);
        args.push_back(colon == std::string::npos ? fDir.File(file)
                                                  : out.substr(0, colon + 1) + fDir.File(file));
        ASSERT_TRUE(Convert(args)) << c.name;
        KW_BaseImage image;
        ASSERT_EQ(0, LoadImage(fDir.File(file).c_str(), &image, 0)) << c.name;
        // Every reader must give exactly the source pixels.
        EXPECT_EQ(0, MaxDifference(*c.want, FromImage(image), true)) << c.name;
    }
    // The variants are what they claim to be.
    const Bytes bmp8 = ReadFile(fDir.File("b.bmp"));
    // The BMP info header starts at byte 14, so bits per pixel is at 28 and compression at 30.
    EXPECT_EQ(8, bmp8[28]);
    EXPECT_EQ(0, bmp8[30]); // not compressed
    // Byte 14 is the info header size: 12 for the OS/2 layout.
    EXPECT_EQ(12, ReadFile(fDir.File("c.bmp"))[14]);
    EXPECT_EQ(0, memcmp("GIF87a", ReadFile(fDir.File("f.gif")).data(), 6));
    // Bit 0x40 of the image descriptor flags marks interlacing.
    EXPECT_EQ(0, GifImageFlags(ReadFile(fDir.File("d.gif"))) & 0x40);
    EXPECT_EQ(0x40, GifImageFlags(ReadFile(fDir.File("e.gif"))) & 0x40);
    // Targa byte 17 is the image descriptor; bit 0x20 means rows run from the top.
    EXPECT_EQ(0, ReadFile(fDir.File("g.tga"))[17] & 0x20);
    EXPECT_EQ(10, ReadFile(fDir.File("h.tga"))[2]); // RLE true colour
    EXPECT_EQ(0x20, ReadFile(fDir.File("i.tga"))[17] & 0x20);
}

TEST_F(BmpGifTargaTest, ImageMagickFilesTheReadersRefuse)
{
    const Picture picture = TestPicture(13, 10);
    const std::string src = fDir.File("src.ppm");
    ASSERT_TRUE(WriteNetpbm(src, picture, false));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {"RLE BMP", {"-type", "Palette", "-compress", "RLE"}, "BMP3:" + fDir.File("rle.bmp")},
        {"BMP with a 124-byte header", {}, "BMP:" + fDir.File("v5.bmp")},
        {"32-bit BMP", {"-alpha", "on", "-define", "bmp3:alpha=true"}, "BMP3:" + fDir.File("a.bmp")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{src};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.out);
        ASSERT_TRUE(Convert(args)) << c.name;
        KW_BaseImage image;
        // Each of these formats must be refused with -6.
        EXPECT_EQ(-6, LoadImage(c.out.substr(c.out.find(':') + 1).c_str(), &image, 0)) << c.name;
    }
}

// ---------------------------------------------------------------------------
// BMP

struct BmpSpec {
    // 12 selects the OS/2 layout with 16-bit size fields and 3-byte map entries; any other size is
    // padded with zeros to its length.
    int headerSize = 40;
    int32_t width = 2;
    int32_t height = 2;
    int bits = 24;
    int planes = 1;
    int compression = 0;
    int32_t colorsUsed = 0;
    // Written as given, whatever colorsUsed claims.
    int mapEntries = 0;  // entries written
    // A positive delta writes that many filler bytes; a negative one only moves the offset field
    // back into the map.
    int offsetDelta = 0; // added to the honest pixel data offset
    int rowsKept = -1;   // rows of pixel data written (-1 all)
    bool wrongMagic = false;
};

// Pixel (x, y) of the hand-made BMP images: 24-bit (x*40, y*50, 7), 8-bit
// index (x + y * 3) & 255 into a map whose entry i is (i, 255 - i, i / 2).
Bytes MakeBmp(const BmpSpec& s)
{
    Bytes b;
    const int entrySize = s.headerSize == 12 ? 3 : 4;
    const int mapSize = s.mapEntries * entrySize;
    const int64_t absHeight = s.height < 0 ? -(int64_t)s.height : s.height;
    // Rows are padded to a multiple of 4 bytes: a 3-pixel 24-bit row is 9 bytes, stored as 12.
    const int64_t rowSize = ((s.bits == 24 ? s.width * 3 : s.width) + 3) & ~3;
    b.push_back(s.wrongMagic ? 'X' : 'B');
    b.push_back('M');
    // File size field: both headers, the map and every row at full height.
    Put32LE(b, (uint32_t)(14 + s.headerSize + mapSize + rowSize * absHeight));
    Put32LE(b, 0);
    Put32LE(b, (uint32_t)(14 + s.headerSize + mapSize + s.offsetDelta));
    Put32LE(b, (uint32_t)s.headerSize);
    if (s.headerSize == 12) {
        Put16LE(b, (unsigned)s.width);
        Put16LE(b, (unsigned)s.height);
        Put16LE(b, (unsigned)s.planes);
        Put16LE(b, (unsigned)s.bits);
    } else {
        Put32LE(b, (uint32_t)s.width);
        Put32LE(b, (uint32_t)s.height);
        Put16LE(b, (unsigned)s.planes);
        Put16LE(b, (unsigned)s.bits);
        Put32LE(b, (uint32_t)s.compression);
        Put32LE(b, 0);
        Put32LE(b, 2835);
        Put32LE(b, 2835);
        Put32LE(b, (uint32_t)s.colorsUsed);
        Put32LE(b, 0);
        while ((int)b.size() < 14 + s.headerSize)
            b.push_back(0);
    }
    for (int i = 0; i < s.mapEntries; i++) {
        // Entries are stored blue, green, red (then a zero byte for 4-byte entries), so entry i
        // reads back as (i, 255 - i, i / 2).
        b.push_back((uint8_t)(i / 2));   // blue
        b.push_back((uint8_t)(255 - i)); // green
        b.push_back((uint8_t)i);         // red
        if (entrySize == 4)
            b.push_back(0);
    }
    // Filler between the map and the pixels, which the reader must skip by honouring the offset.
    for (int i = 0; i < s.offsetDelta; i++)
        b.push_back(0xEE);
    const int64_t rows = s.rowsKept < 0 ? absHeight : s.rowsKept;
    for (int64_t fileRow = 0; fileRow < rows; fileRow++) {
        // The first row written is the image's bottom row.
        const int64_t y = absHeight - 1 - fileRow; // bottom-up
        Bytes row;
        for (int x = 0; x < s.width; x++) {
            if (s.bits == 24) {
                // 24-bit pixels are stored blue, green, red.
                row.push_back(7);
                row.push_back((uint8_t)(y * 50));
                row.push_back((uint8_t)(x * 40));
            } else {
                row.push_back((uint8_t)((x + y * 3) & 255));
            }
        }
        while ((int64_t)row.size() < rowSize)
            row.push_back(0);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

TEST_F(BmpGifTargaTest, BmpVariantsRead)
{
    struct Case {
        const char* name;
        BmpSpec spec;
    } cases[] = {
        {"24-bit, odd width (row padding)",
         [] {
             BmpSpec s;
             s.width = 3;
             s.height = 4;
             return s;
         }()},
        {"24-bit, 64-byte header",
         [] {
             BmpSpec s;
             s.headerSize = 64;
             return s;
         }()},
        {"24-bit, 12-byte header",
         [] {
             BmpSpec s;
             s.headerSize = 12;
             s.width = 5;
             return s;
         }()},
        {"8-bit, colours used 0 reads 256 entries",
         [] {
             // 90 bytes per row pads to 92; indexes reach 89 + 6 = 95, all inside the 256-entry
             // map.
             BmpSpec s;
             s.bits = 8;
             s.width = 90;
             s.height = 3;
             s.mapEntries = 256;
             return s;
         }()},
        {"8-bit, 12-byte header, 256 entries of 3 bytes",
         [] {
             BmpSpec s;
             s.headerSize = 12;
             s.bits = 8;
             s.width = 3;
             s.mapEntries = 256;
             return s;
         }()},
        {"8-bit, 20 colours used",
         [] {
             BmpSpec s;
             s.bits = 8;
             s.width = 4;
             s.height = 4;
             s.colorsUsed = 20;
             s.mapEntries = 20;
             return s;
         }()},
        {"gap before the pixel data is skipped",
         [] {
             BmpSpec s;
             s.width = 3;
             s.offsetDelta = 10;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        KW_BaseImage image;
        ASSERT_EQ(0, Load("v.bmp", MakeBmp(c.spec), &image)) << c.name;
        ASSERT_EQ(c.spec.width, image.Width()) << c.name;
        ASSERT_EQ(c.spec.height, image.Height()) << c.name;
        for (int y = 0; y < c.spec.height; y++)
            for (int x = 0; x < c.spec.width; x++) {
                const int i = (x + y * 3) & 255;
                // Example for an 8-bit pixel (2, 1): index 5 gives (5, 250, 2).
                const Rgb want = c.spec.bits == 24 ? Rgb{(uint8_t)(x * 40), (uint8_t)(y * 50), 7}
                                                   : Rgb{(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i / 2)};
                ExpectPixel(image, x, y, want, c.name);
            }
    }
}

TEST_F(BmpGifTargaTest, BmpRefusals)
{
    struct Case {
        const char* name;
        BmpSpec spec;
        int result;
    } cases[] = {
        {"not BM",
         [] {
             BmpSpec s;
             s.wrongMagic = true;
             return s;
         }(),
         -6},
        {"header size 20",
         [] {
             BmpSpec s;
             s.headerSize = 20;
             return s;
         }(),
         -6},
        {"header size 108",
         [] {
             BmpSpec s;
             s.headerSize = 108;
             return s;
         }(),
         -6},
        {"16 bits",
         [] {
             BmpSpec s;
             s.bits = 16;
             return s;
         }(),
         -6},
        {"32 bits",
         [] {
             BmpSpec s;
             s.bits = 32;
             return s;
         }(),
         -6},
        {"4 bits, 12-byte header",
         [] {
             BmpSpec s;
             s.headerSize = 12;
             s.bits = 4;
             return s;
         }(),
         -6},
        {"2 planes",
         [] {
             BmpSpec s;
             s.planes = 2;
             return s;
         }(),
         -6},
        {"RLE compression",
         [] {
             BmpSpec s;
             s.compression = 1;
             return s;
         }(),
         -6},
        {"300 colours",
         [] {
             BmpSpec s;
             s.bits = 8;
             s.colorsUsed = 300;
             s.mapEntries = 300;
             return s;
         }(),
         -6},
        {"offset inside the colour map",
         [] {
             BmpSpec s;
             s.bits = 8;
             s.mapEntries = 256;
             s.offsetDelta = -4;
             return s;
         }(),
         -6},
        {"negative height (top-down)",
         [] {
             BmpSpec s;
             s.height = -2;
             return s;
         }(),
         -6},
        {"zero width",
         [] {
             BmpSpec s;
             s.width = 0;
             return s;
         }(),
         -6},
        {"negative width",
         [] {
             BmpSpec s;
             s.width = -3;
             return s;
         }(),
         -6},
        {"huge size",
         [] {
             // 100000 by 100000 is refused from the header alone, with no rows present, while 4000
             // by 4000 with no rows gets as far as reading rows and reports -5.
             BmpSpec s;
             s.width = 100000;
             s.height = 100000;
             s.rowsKept = 0;
             return s;
         }(),
         -6},
        {"rows missing",
         [] {
             // Missing rows give -5, not -6.
             BmpSpec s;
             s.height = 6;
             s.rowsKept = 5;
             return s;
         }(),
         -5},
        {"large image, no rows",
         [] {
             BmpSpec s;
             s.width = 4000;
             s.height = 4000;
             s.rowsKept = 0;
             return s;
         }(),
         -5},
    };
    for (const Case& c : cases) {
        KW_BaseImage image;
        EXPECT_EQ(c.result, Load("r.bmp", MakeBmp(c.spec), &image)) << c.name;
    }
    // Files cut inside the headers or the colour map.
    BmpSpec mapped;
    mapped.bits = 8;
    mapped.mapEntries = 256;
    const Bytes whole = MakeBmp(mapped);
    // Cuts at 0 and 1 fall in the signature, 10 and 14 in the file header, 16 and 30 in the info
    // header, 54 right after it and 300 inside the 1024-byte map.
    for (size_t cut : {0, 1, 10, 14, 16, 30, 54, 300}) {
        KW_BaseImage image;
        EXPECT_EQ(-6, Load("cut.bmp", Bytes(whole.begin(), whole.begin() + cut), &image)) << cut;
    }
}

// ---------------------------------------------------------------------------
// GIF

// Packs LZW codes least significant bit first into data sub-blocks.
class GifCodeWriter {
public:
    explicit GifCodeWriter(int codeSize) : fCodeSize(codeSize) {}
    void Code(int code, int size = 0)
    {
        // Codes go in least significant bit first, above the bits already waiting.
        fAccumulator |= (uint32_t)code << fBits;
        // A non-zero size writes this code at that width instead of the writer's own.
        fBits += size ? size : fCodeSize;
        // Whole bytes are moved out at once, so fewer than 8 bits wait between calls.
        while (fBits >= 8) {
            fData.push_back((uint8_t)fAccumulator);
            fAccumulator >>= 8;
            fBits -= 8;
        }
    }
    Bytes Blocks(bool terminate = true)
    {
        // A last partial byte is written with its unused high bits zero.
        if (fBits > 0)
            fData.push_back((uint8_t)fAccumulator);
        fBits = 0;
        Bytes out;
        // Data is split into sub-blocks of at most 255 bytes, each led by its length: 600 bytes
        // give blocks of 255, 255 and 90.
        for (size_t i = 0; i < fData.size(); i += 255) {
            const size_t n = std::min<size_t>(255, fData.size() - i);
            out.push_back((uint8_t)n);
            out.insert(out.end(), fData.begin() + i, fData.begin() + i + n);
        }
        // Leaving out the zero-length block lets a test end the data without it.
        if (terminate)
            out.push_back(0);
        return out;
    }

private:
    int fCodeSize;
    uint32_t fAccumulator = 0;
    int fBits = 0;
    Bytes fData;
};

// The image data of indexes with minimum code size m: only literal codes,
// with a clear code before the table would widen the codes.
Bytes LzwLiterals(const std::vector<int>& indexes, int m, bool endCode = true, bool terminate = true)
{
    // For m = 4 the clear code is 16, the end code 17 and codes are 5 bits; a decoder adds an
    // entry for each literal after the first, so 14 literals leave the next free code at 31 and
    // the width never has to grow.
    const int clear = 1 << m;
    GifCodeWriter w(m + 1);
    int sinceClear = clear; // forces a clear first
    for (int index : indexes) {
        if (sinceClear >= clear - 2) {
            w.Code(clear);
            sinceClear = 0;
        }
        w.Code(index);
        sinceClear++;
    }
    if (endCode)
        w.Code(clear + 1);
    // The minimum code size byte leads the image data.
    Bytes out{(uint8_t)m};
    Bytes blocks = w.Blocks(terminate);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

struct GifSpec {
    const char* version = "89a";
    int width = 4;
    int height = 3;
    // A 4-bit map has 1 << 4 = 16 entries.
    int globalMapBits = 4; // 1 << 4 = 16 entries; 0 for none
    bool interlaced = false;
    int localMapBits = -1; // -1 for no local map
    Bytes beforeImage;     // extensions, stray bytes
    Bytes imageData;       // code size byte and sub-blocks
    bool trailer = true;
};

// Map entry i: global (i * 10, 200 - i, 3), local (1, i, 250 - i).
Bytes MakeGif(const GifSpec& s)
{
    Bytes b;
    // Signature "GIF", then three version characters.
    for (const char* c : {"G", "I", "F"})
        b.push_back((uint8_t)c[0]);
    for (int i = 0; i < 3; i++)
        b.push_back((uint8_t)s.version[i]);
    Put16LE(b, (unsigned)s.width);
    Put16LE(b, (unsigned)s.height);
    // Packed field: 0x80 marks a global map and the low bits hold bits minus 1, so 4 is written as
    // 0x83.
    b.push_back((uint8_t)(s.globalMapBits ? 0x80 | (s.globalMapBits - 1) : 0));
    // Background colour index and aspect ratio, both 0.
    b.push_back(0);
    b.push_back(0);
    if (s.globalMapBits)
        for (int i = 0; i < 1 << s.globalMapBits; i++) {
            b.push_back((uint8_t)(i * 10));
            b.push_back((uint8_t)(200 - i));
            b.push_back(3);
        }
    b.insert(b.end(), s.beforeImage.begin(), s.beforeImage.end());
    // Image descriptor: placed at (0, 0) and covering the whole screen.
    b.push_back(',');
    Put16LE(b, 0);
    Put16LE(b, 0);
    Put16LE(b, (unsigned)s.width);
    Put16LE(b, (unsigned)s.height);
    uint8_t flags = s.interlaced ? 0x40 : 0;
    if (s.localMapBits > 0)
        flags |= (uint8_t)(0x80 | (s.localMapBits - 1));
    b.push_back(flags);
    if (s.localMapBits > 0)
        for (int i = 0; i < 1 << s.localMapBits; i++) {
            b.push_back(1);
            b.push_back((uint8_t)i);
            b.push_back((uint8_t)(250 - i));
        }
    b.insert(b.end(), s.imageData.begin(), s.imageData.end());
    if (s.trailer)
        b.push_back(';');
    return b;
}

Rgb GlobalColour(int i)
{
    return Rgb{(uint8_t)(i * 10), (uint8_t)(200 - i), 3};
}

std::vector<int> Indexes(int width, int height)
{
    std::vector<int> v;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            v.push_back((x + 3 * y) % 16);
    return v;
}

TEST_F(BmpGifTargaTest, GifVariantsRead)
{
    // Label 0xF9, a 4-byte block whose flags byte 0x01 turns transparency on for index 5, then the
    // terminator; the pixel with index 5 at (2, 1) must still read as its opaque global colour.
    const Bytes gce{'!', 0xF9, 4, 0x01, 0, 0, 5, 0}; // transparent index 5
    const Bytes comment{'!', 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};
    // Application extension: an 11-byte identifier block, a 3-byte sub-block and the terminator.
    const Bytes appExt{'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    struct Case {
        const char* name;
        GifSpec spec;
        bool local;
    } cases[] = {
        {"89a, graphic control extension with a transparent index",
         [&] {
             GifSpec s;
             s.beforeImage = gce;
             return s;
         }(),
         false},
        {"comment and application extensions skipped",
         [&] {
             GifSpec s;
             s.beforeImage = comment;
             s.beforeImage.insert(s.beforeImage.end(), appExt.begin(), appExt.end());
             return s;
         }(),
         false},
        {"stray bytes before the image are ignored",
         [&] {
             GifSpec s;
             // Neither ',' nor '!', so the reader must step over them to reach the image.
             s.beforeImage = {0x00, 'x'};
             return s;
         }(),
         false},
        {"unknown version is accepted",
         [&] {
             GifSpec s;
             s.version = "90z";
             return s;
         }(),
         false},
        {"local colour map",
         [&] {
             GifSpec s;
             s.localMapBits = 4;
             return s;
         }(),
         true},
        {"wider than one sub-block",
         [&] {
             GifSpec s;
             // 1200 literals, 86 clears and the end code are 1287 five-bit codes, 805 bytes, which
             // fill sub-blocks of 255, 255, 255 and 40.
             s.width = 300;
             s.height = 4;
             return s;
         }(),
         false},
    };
    for (Case& c : cases) {
        // The image data depends on each case's size, so it is built here; this is why the loop
        // takes the cases by non-const reference.
        c.spec.imageData = LzwLiterals(Indexes(c.spec.width, c.spec.height), 4);
        KW_BaseImage image;
        ASSERT_EQ(0, Load("v.gif", MakeGif(c.spec), &image)) << c.name;
        ASSERT_EQ(c.spec.width, image.Width());
        const std::vector<int> indexes = Indexes(c.spec.width, c.spec.height);
        for (int y = 0; y < c.spec.height; y++)
            for (int x = 0; x < c.spec.width; x++) {
                const int i = indexes[(size_t)y * c.spec.width + x];
                ExpectPixel(image, x, y, c.local ? Rgb{1, (uint8_t)i, (uint8_t)(250 - i)} : GlobalColour(i),
                            c.name);
            }
    }
}

TEST_F(BmpGifTargaTest, InterlacedGifRowsComeFromTheFourPasses)
{
    // File row b is all index b; a height of 10 shows rows 0, 5, 3, 6, 2, 7,
    // 4, 8, 1, 9 of the file.
    GifSpec spec;
    spec.width = 3;
    spec.height = 10;
    spec.interlaced = true;
    std::vector<int> indexes;
    for (int b = 0; b < 10; b++)
        for (int x = 0; x < 3; x++)
            indexes.push_back(b);
    spec.imageData = LzwLiterals(indexes, 4);
    KW_BaseImage image;
    ASSERT_EQ(0, Load("i.gif", MakeGif(spec), &image));
    // Interlaced rows arrive in four passes: rows 0 and 8, then row 4, then rows 2 and 6, then the
    // odd rows. So file row 1 lands on image row 8, and image row 1 shows file row 5.
    const int fileRow[10] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};
    for (int r = 0; r < 10; r++)
        ExpectPixel(image, 1, r, GlobalColour(fileRow[r]), "row " + std::to_string(r));
}

TEST_F(BmpGifTargaTest, GifLzwWithGrowingCodesDecodes)
{
    // A long run of one index makes the table grow through every code size
    // up to 12 bits and fill; ImageMagick's encoder does the same on its
    // own data. Checked against ImageMagick's reading of the same file.
    Picture stripes;
    // Red has 8 levels, green 3 and blue 4, so 96 colours fit a 256-entry GIF map and an exact
    // match is possible.
    stripes.width = 640;
    stripes.height = 100;
    stripes.rgba.resize((size_t)640 * 100 * 4);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 640; x++) {
            uint8_t* p = stripes.At(x, y);
            p[0] = (uint8_t)(x / 80 * 30);
            p[1] = (uint8_t)((y / 7) % 3 * 100);
            p[2] = (uint8_t)(((x * 7 + y * 3) / 50) % 4 * 80);
            p[3] = 255;
        }
    const std::string src = fDir.File("stripes.ppm");
    ASSERT_TRUE(WriteNetpbm(src, stripes, false));
    const std::string gif = fDir.File("stripes.gif");
    ASSERT_TRUE(Convert({src, gif}));
    KW_BaseImage image;
    ASSERT_EQ(0, LoadImage(gif.c_str(), &image, 0));
    EXPECT_EQ(0, MaxDifference(stripes, FromImage(image), true));
}

TEST_F(BmpGifTargaTest, DamagedGifData)
{
    const std::vector<int> indexes = Indexes(4, 3);
    struct Case {
        const char* name;
        Bytes data;
        int result;
        // Pixels past goodPixels must read as index 0, the global colour (0, 200, 3).
        int goodPixels; // pixels that keep their colours; the rest show index 0
    } cases[] = {
        {"no end code, blocks end early", LzwLiterals({indexes.begin(), indexes.begin() + 7}, 4, false), 0,
         7},
        {"end code before the image is complete", LzwLiterals({indexes.begin(), indexes.begin() + 5}, 4), 0,
         5},
        {"data ends without the terminating block", LzwLiterals(indexes, 4, true, false), 0, 12},
        {"code size 12",
         [&] {
             Bytes d = LzwLiterals(indexes, 4);
             // A code size of 12 and one of 1 must both be refused with -6.
             d[0] = 12;
             return d;
         }(),
         -6, 0},
        {"code size 1",
         [&] {
             Bytes d = LzwLiterals(indexes, 4);
             d[0] = 1;
             return d;
         }(),
         -6, 0},
        {"file ends inside the data",
         [&] {
             Bytes d = LzwLiterals(indexes, 4);
             // Keeps the code size byte, the block length and two data bytes only.
             d.resize(4);
             return d;
         }(),
         -5, 0},
    };
    for (Case& c : cases) {
        GifSpec spec;
        spec.imageData = c.data;
        // Refused files are written without a trailer, so the -5 case ends inside the data.
        spec.trailer = c.result == 0;
        KW_BaseImage image;
        ASSERT_EQ(c.result, Load("d.gif", MakeGif(spec), &image)) << c.name;
        if (c.result != 0)
            continue;
        for (int i = 0; i < 12; i++)
            ExpectPixel(image, i % 4, i / 4, GlobalColour(i < c.goodPixels ? indexes[i] : 0), c.name);
    }

    // A code beyond the next free code is bad data: reading goes on.
    GifCodeWriter w(5);
    // Width 5 with code size 4, so 16 is the clear code and 17 the end code.
    w.Code(16); // clear
    w.Code(3);
    // Right after a clear and one literal the next free code is 18, so 30 is out of range.
    w.Code(30); // far beyond the table
    for (int i = 0; i < 10; i++)
        w.Code(1);
    w.Code(17);
    GifSpec spec;
    // Code size byte, then the sub-blocks.
    spec.imageData = Bytes{4};
    const Bytes blocks = w.Blocks();
    spec.imageData.insert(spec.imageData.end(), blocks.begin(), blocks.end());
    KW_BaseImage image;
    EXPECT_EQ(0, Load("bad.gif", MakeGif(spec), &image));
    ExpectPixel(image, 0, 0, GlobalColour(3), "first literal");
}

TEST_F(BmpGifTargaTest, GifRefusals)
{
    GifSpec good;
    good.imageData = LzwLiterals(Indexes(4, 3), 4);
    const Bytes whole = MakeGif(good);
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"not GIF",
         [&] {
             Bytes d = whole;
             d[0] = 'J';
             return d;
         }()},
        {"fewer than 6 bytes", Bytes{'G', 'I', 'F', '8'}},
        {"trailer before any image",
         [&] {
             GifSpec s = good;
             s.beforeImage = {';'};
             return MakeGif(s);
         }()},
        {"zero width",
         [&] {
             GifSpec s = good;
             s.width = 0;
             return MakeGif(s);
         }()},
        {"cut in the screen descriptor", Bytes(whole.begin(), whole.begin() + 9)},
        {"cut in the colour map", Bytes(whole.begin(), whole.begin() + 20)},
        {"cut before the image", Bytes(whole.begin(), whole.begin() + 61)},
        {"cut in an extension",
         [&] {
             GifSpec s = good;
             // A comment extension claims 5 data bytes but carries one; at 65 bytes the file ends
             // inside that sub-block.
             s.beforeImage = {'!', 0xFE, 5, 'a'};
             Bytes d = MakeGif(s);
             d.resize(65);
             return d;
         }()},
    };
    for (const Case& c : cases) {
        KW_BaseImage image;
        EXPECT_EQ(-6, Load("r.gif", c.data, &image)) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Targa

struct TgaSpec {
    // Number of ID bytes written right after the 18-byte header.
    int idLength = 0;
    int mapType = 0;
    int type = 2;
    int mapFirst = 0;
    int mapLength = 0;
    int mapBits = 24;
    int width = 2;
    int height = 2;
    int bits = 24;
    // Bit 0x20 puts the first stored row on top; 0x40 is refused below, and 0x28 shows the low
    // bits may be set too.
    int descriptor = 0;
    Bytes map;    // entries as stored (B, G, R)
    Bytes pixels; // as stored
};

Bytes MakeTga(const TgaSpec& s)
{
    Bytes b{(uint8_t)s.idLength, (uint8_t)s.mapType, (uint8_t)s.type};
    // Colour map spec: first entry, entry count and bits per entry.
    Put16LE(b, (unsigned)s.mapFirst);
    Put16LE(b, (unsigned)s.mapLength);
    b.push_back((uint8_t)s.mapBits);
    // X and y origin, both 0.
    Put16LE(b, 0);
    Put16LE(b, 0);
    Put16LE(b, (unsigned)s.width);
    Put16LE(b, (unsigned)s.height);
    b.push_back((uint8_t)s.bits);
    b.push_back((uint8_t)s.descriptor);
    for (int i = 0; i < s.idLength; i++)
        b.push_back('i');
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

TEST_F(BmpGifTargaTest, TargaVariantsRead)
{
    // Stored blue, green, red: entry 0 reads (30, 20, 10), entry 1 (60, 50, 40), entry 2 (90, 80,
    // 70).
    const Bytes map3{10, 20, 30, 40, 50, 60, 70, 80, 90}; // entries B, G, R
    struct Case {
        const char* name;
        TgaSpec spec;
        std::vector<Rgb> want; // rows top first
    } cases[] = {
        {"24-bit, top-down (descriptor 0x20) as stored",
         [] {
             TgaSpec s;
             s.descriptor = 0x20;
             // Bytes 1, 2, 3 are blue, green, red, so the first pixel reads (3, 2, 1).
             s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
             return s;
         }(),
         {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}, {12, 11, 10}}},
        {"24-bit, bottom-up: the file's last row on top",
         [] {
             TgaSpec s;
             // Without 0x20 the first stored row becomes the bottom row.
             s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
             return s;
         }(),
         {{9, 8, 7}, {12, 11, 10}, {3, 2, 1}, {6, 5, 4}}},
        {"32-bit, the fourth byte ignored",
         [] {
             TgaSpec s;
             s.bits = 32;
             // 0x28 is top-down plus low bits of 8; the fourth byte is not used as alpha, which
             // stays 255.
             s.descriptor = 0x28;
             s.width = 1;
             s.height = 1;
             s.pixels = {1, 2, 3, 0};
             return s;
         }(),
         {{3, 2, 1}}},
        {"16-bit: 0x7FFF white, 0x0421 (8, 8, 8), 0x7C00 red, 0x001F blue",
         [] {
             TgaSpec s;
             s.bits = 16;
             s.descriptor = 0x20;
             // Little-endian 5-bit fields; 0x0421 is 1 in each field and 1 reads as 8, while 31
             // reads as 255.
             s.pixels = {0xFF, 0x7F, 0x21, 0x04, 0x00, 0x7C, 0x1F, 0x00};
             return s;
         }(),
         {{255, 255, 255}, {8, 8, 8}, {255, 0, 0}, {0, 0, 255}}},
        {"15 bits taken as 16",
         [] {
             TgaSpec s;
             s.bits = 15;
             s.descriptor = 0x20;
             s.width = 1;
             s.height = 1;
             // 0x03E0 is 31 in the green field only, so green reads 255.
             s.pixels = {0xE0, 0x03};
             return s;
         }(),
         {{0, 255, 0}}},
        {"grey",
         [] {
             TgaSpec s;
             s.type = 3;
             s.bits = 8;
             s.descriptor = 0x20;
             // Each grey byte is copied to red, green and blue.
             s.pixels = {0, 80, 160, 255};
             return s;
         }(),
         {{0, 0, 0}, {80, 80, 80}, {160, 160, 160}, {255, 255, 255}}},
        {"colour-mapped with an ID field",
         [&] {
             TgaSpec s;
             s.idLength = 5;
             s.type = 1;
             s.mapType = 1;
             s.mapLength = 3;
             s.bits = 8;
             s.descriptor = 0x20;
             s.map = map3;
             // The 5 ID bytes are skipped; index 2 reads (90, 80, 70).
             s.pixels = {2, 0, 1, 2};
             return s;
         }(),
         {{90, 80, 70}, {30, 20, 10}, {60, 50, 40}, {90, 80, 70}}},
        {"RLE: a run of 3 and a literal of 1, running across rows",
         [] {
             TgaSpec s;
             s.type = 10;
             s.descriptor = 0x20;
             // 0x82: high bit set, so a run of 2 + 1 = 3 copies; 0x00 is one raw pixel. The run
             // fills the first row and carries into the second.
             s.pixels = {0x82, 1, 2, 3, 0x00, 4, 5, 6};
             return s;
         }(),
         {{3, 2, 1}, {3, 2, 1}, {3, 2, 1}, {6, 5, 4}}},
        {"RLE grey, bottom-up",
         [] {
             TgaSpec s;
             s.type = 11;
             s.bits = 8;
             // Raw 2 pixels (10, 20), then a run of 2 of 30; bottom-up, so the 30s end up in the
             // top row.
             s.pixels = {0x01, 10, 20, 0x81, 30};
             return s;
         }(),
         {{30, 30, 30}, {30, 30, 30}, {10, 10, 10}, {20, 20, 20}}},
        {"RLE colour-mapped",
         [&] {
             TgaSpec s;
             s.type = 9;
             s.mapType = 1;
             s.mapLength = 3;
             s.bits = 8;
             s.descriptor = 0x20;
             s.map = map3;
             // One run of 4 covers all pixels with index 1, read as (60, 50, 40).
             s.pixels = {0x83, 1};
             return s;
         }(),
         {{60, 50, 40}, {60, 50, 40}, {60, 50, 40}, {60, 50, 40}}},
        {"plain pixels cut short read as 255",
         [] {
             TgaSpec s;
             s.descriptor = 0x20;
             // Only 4 of 12 bytes: the second pixel has blue 4, and its missing green and red read
             // as 255, as do all the later pixels; the load still returns 0.
             s.pixels = {1, 2, 3, 4};
             return s;
         }(),
         {{3, 2, 1}, {255, 255, 4}, {255, 255, 255}, {255, 255, 255}}},
    };
    for (const Case& c : cases) {
        KW_BaseImage image;
        ASSERT_EQ(0, Load("v.tga", MakeTga(c.spec), &image)) << c.name;
        ASSERT_EQ(c.spec.width, image.Width()) << c.name;
        ASSERT_EQ(c.spec.height, image.Height()) << c.name;
        for (size_t i = 0; i < c.want.size(); i++)
            ExpectPixel(image, (int)i % c.spec.width, (int)i / c.spec.width, c.want[i], c.name);
    }
}

TEST_F(BmpGifTargaTest, TargaRefusals)
{
    struct Case {
        const char* name;
        TgaSpec spec;
        int result;
    } cases[] = {
        {"colour-map type 2",
         [] {
             TgaSpec s;
             // Map type 2 is refused with -6.
             s.mapType = 2;
             return s;
         }(),
         -6},
        {"12 bits per pixel",
         [] {
             TgaSpec s;
             s.bits = 12;
             return s;
         }(),
         -6},
        {"40 bits per pixel",
         [] {
             TgaSpec s;
             s.bits = 40;
             return s;
         }(),
         -6},
        {"interlace bits",
         [] {
             TgaSpec s;
             // Bit 0x40 of the descriptor must be refused.
             s.descriptor = 0x40;
             return s;
         }(),
         -6},
        {"image type 0",
         [] {
             TgaSpec s;
             s.type = 0;
             return s;
         }(),
         -6},
        {"image type 4",
         [] {
             TgaSpec s;
             s.type = 4;
             return s;
         }(),
         -6},
        {"true colour with 1 byte",
         [] {
             // True colour needs more than 8 bits per pixel here.
             TgaSpec s;
             s.bits = 8;
             return s;
         }(),
         -6},
        {"grey with 2 bytes",
         [] {
             TgaSpec s;
             s.type = 3;
             s.bits = 16;
             return s;
         }(),
         -6},
        {"colour-mapped without a map",
         [] {
             TgaSpec s;
             s.type = 1;
             s.bits = 8;
             return s;
         }(),
         -6},
        {"colour-mapped, map type 1 but length 0",
         [] {
             TgaSpec s;
             s.type = 1;
             s.mapType = 1;
             s.bits = 8;
             return s;
         }(),
         -6},
        {"map of 300 entries",
         [] {
             TgaSpec s;
             s.type = 1;
             s.mapType = 1;
             s.mapLength = 300;
             s.bits = 8;
             return s;
         }(),
         -6},
        {"map starting at 1",
         [] {
             TgaSpec s;
             s.type = 1;
             s.mapType = 1;
             s.mapLength = 2;
             s.mapFirst = 1;
             s.bits = 8;
             return s;
         }(),
         -6},
        {"map of 16-bit entries",
         [] {
             TgaSpec s;
             s.type = 1;
             s.mapType = 1;
             s.mapLength = 2;
             // Only 24-bit map entries are accepted.
             s.mapBits = 16;
             s.bits = 8;
             return s;
         }(),
         -6},
        {"map cut short",
         [] {
             TgaSpec s;
             s.type = 1;
             s.mapType = 1;
             s.mapLength = 4;
             s.bits = 8;
             // Four 3-byte entries need 12 bytes; only 3 are present.
             s.map = {1, 2, 3};
             return s;
         }(),
         -6},
        {"zero height",
         [] {
             TgaSpec s;
             s.height = 0;
             return s;
         }(),
         -6},
        {"huge size",
         [] {
             TgaSpec s;
             // 65535 by 65535 is refused from the header alone.
             s.width = 65535;
             s.height = 65535;
             return s;
         }(),
         -6},
        {"RLE data cut short",
         [] {
             TgaSpec s;
             s.type = 10;
             // A run of 2 gives half the 4 pixels; with nothing after it, -5 comes back rather
             // than the 255 filling seen for plain data.
             s.pixels = {0x81, 1, 2, 3};
             return s;
         }(),
         -5},
    };
    for (const Case& c : cases) {
        KW_BaseImage image;
        EXPECT_EQ(c.result, Load("r.tga", MakeTga(c.spec), &image)) << c.name;
    }
    KW_BaseImage image;
    // 17 bytes, one short of the 18-byte header.
    EXPECT_EQ(-6, Load("short.tga", Bytes(17, 0), &image));
    TgaSpec withId;
    withId.idLength = 200;
    Bytes cut = MakeTga(withId);
    // The 200-byte ID field is cut after 100 bytes.
    cut.resize(18 + 100);
    EXPECT_EQ(-6, Load("id.tga", cut, &image)) << "ID field cut short";
}

} // namespace
