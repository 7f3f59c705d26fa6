// Brush images: settings from file names, the render and view images made
// from the picture, loading a folder and finding brushes by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_color.h"
#include "graphics/kw_image_codec.h"
#include "lib_tavu/t_brush.h"
#include "tests/test_support/temp_folder.h"

namespace {

// Each test gets its own temporary folder. SetUp registers the image codecs before any picture is
// saved or loaded, and TearDown empties the global brush list so brushes loaded by one test do not
// appear in the next.
class BrushTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitImageCodecs();
        ASSERT_TRUE(fFolder.Ok());
    }

    void TearDown() override { FreeBrushes(); }

    std::string PathOf(const char* name) { return fFolder.Path(name); }

    // A 3 x 1 PNG of the three test pixels, or of one grey pixel.
    std::string WritePicture(const char* name, bool testPixels = true)
    {
        KW_BaseImage image;
        // Allocate returns 0 on success. At 32 bits per pixel, each pixel has the four bytes
        // written below in r, g, b, a order.
        EXPECT_EQ(image.Allocate(testPixels ? 3 : 1, 1, 32), 0);
        const rgb_color pixels[3] = {MakeColor(0, 0, 0, 255), MakeColor(255, 255, 255, 255),
                                     MakeColor(200, 10, 10, 255)};
        for (int x = 0; x < image.Width(); x++) {
            uint8_t* p = image.PixelAddress(x, 0);
            rgb_color c = testPixels ? pixels[x] : MakeColor(128, 128, 128, 255);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
        std::string path = PathOf(name);
        EXPECT_EQ(SaveImage(path.c_str(), &image, PngWriterIndex, 90), 0);
        return path;
    }

    std::string WriteText(const char* name, const char* text)
    {
        std::string path = PathOf(name);
        FILE* f = fopen(path.c_str(), "wb");
        fputs(text, f);
        fclose(f);
        return path;
    }

    test_support::TempFolder fFolder{"tavu_brushes"};
};

} // namespace

TEST_F(BrushTest, SettingsComeFromTheFileName)
{
    // A name of the form name_a_j_s turns on alignment when a is non-zero, reads j as a jitter in
    // degrees (30 gives 0.5236 rad), and reads s as a spacing in percent (50 gives 0.5). Names
    // without three numbers keep the defaults: no alignment, a jitter of 2π and a spacing of 0.25.
    const struct {
        const char* name;
        bool align;
        float jitter;
        float spacing;
    } cases[] = {
        {"chalk_1_30_50.png", true, 0.5235988f, 0.5f}, {"chalk_0_90_100.png", false, 1.5707964f, 1.0f},
        {"chalk_7_0_5.png", true, 0.0f, 0.05f},        {"chalk.png", false, 6.2831855f, 0.25f},
        {"chalk_x.png", false, 6.2831855f, 0.25f},     {"chalk_1_30.png", false, 6.2831855f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One grey pixel is enough here, because only the settings taken from the name are
        // checked.
        std::string path = WritePicture(c.name, false);
        BrushImage brush;
        ASSERT_TRUE(brush.Load(path.c_str()));
        EXPECT_EQ(std::string(brush.fName.Text()), c.name);
        EXPECT_EQ(brush.fAlign, c.align);
        EXPECT_NEAR(brush.fJitter, c.jitter, 1e-6);
        EXPECT_NEAR(brush.fSpacing, c.spacing, 1e-6);
    }
}

TEST_F(BrushTest, DarkPartsOfThePictureBecomeTheBrush)
{
    std::string path = WritePicture("ink.png");
    BrushImage brush;
    ASSERT_TRUE(brush.Load(path.c_str()));
    ASSERT_EQ(brush.fPicture.Width(), 3);
    ASSERT_EQ(brush.fRenderImage.Depth(), 32);
    ASSERT_EQ(brush.fViewImage.Depth(), 32);
    // The render colour is white and darker pixels become more opaque: black gives alpha 255,
    // white gives 0 and the pixel (200, 10, 10) gives 55.
    const int alphas[3] = {255, 0, 55};
    for (int x = 0; x < 3; x++) {
        SCOPED_TRACE(x);
        const uint8_t* r = brush.fRenderImage.PixelAddress(x, 0);
        const uint8_t* v = brush.fViewImage.PixelAddress(x, 0);
        EXPECT_EQ(r[0], 255);
        EXPECT_EQ(r[1], 255);
        EXPECT_EQ(r[2], 255);
        EXPECT_EQ(r[3], alphas[x]);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(v[k], r[k]);
    }
    // The view image is a copy, not the same pixels.
    EXPECT_NE(brush.fViewImage.Bits(), brush.fRenderImage.Bits());
}

TEST_F(BrushTest, UnreadableFilesFailToLoad)
{
    BrushImage brush;
    // Even when loading fails, the name and the alignment flag are still taken from the file name,
    // but no render image is made.
    EXPECT_FALSE(brush.Load(PathOf("missing_1_2_3.png").c_str()));
    // The name and settings are taken before the picture is read.
    EXPECT_EQ(std::string(brush.fName.Text()), "missing_1_2_3.png");
    EXPECT_TRUE(brush.fAlign);
    EXPECT_FALSE(brush.fRenderImage.IsValid());

    std::string bad = WriteText("bad.png", "this is no picture");
    // A file that is not a picture also fails to load and leaves both the picture and the render
    // image invalid.
    EXPECT_FALSE(brush.Load(bad.c_str()));
    EXPECT_FALSE(brush.fPicture.IsValid());
    EXPECT_FALSE(brush.fRenderImage.IsValid());
}

TEST_F(BrushTest, FolderLoadsImageFilesFoundByExactName)
{
    WritePicture("chalk_1_30_50.png");
    WritePicture("soft.png", false);
    WriteText("readme.txt", "not a brush");
    WriteText("broken.png", "not a picture either");

    // Only the two readable PNG files are counted and added to the list. The text file and the
    // broken PNG are skipped.
    EXPECT_EQ(LoadBrushesFrom(fFolder.Path().c_str()), 2);
    EXPECT_EQ(BrushList().CountItems(), 2);

    BrushImage* chalk = FindBrush("chalk_1_30_50.png");
    ASSERT_NE(chalk, nullptr);
    EXPECT_TRUE(chalk->fAlign);
    EXPECT_EQ(chalk->fRenderImage.Width(), 3);
    ASSERT_NE(FindBrush("soft.png"), nullptr);
    // FindBrush matches the whole file name, extension included, and is case-sensitive.
    EXPECT_EQ(FindBrush("Chalk_1_30_50.png"), nullptr);
    EXPECT_EQ(FindBrush("chalk_1_30_50"), nullptr);
    EXPECT_EQ(FindBrush("readme.txt"), nullptr);
    EXPECT_EQ(FindBrush("broken.png"), nullptr);
    EXPECT_EQ(FindBrush(nullptr), nullptr);

    FreeBrushes();
    EXPECT_EQ(BrushList().CountItems(), 0);
    EXPECT_EQ(FindBrush("soft.png"), nullptr);

    // A missing folder or a null path loads nothing and returns 0.
    EXPECT_EQ(LoadBrushesFrom(PathOf("no such folder").c_str()), 0);
    EXPECT_EQ(LoadBrushesFrom(nullptr), 0);
}
