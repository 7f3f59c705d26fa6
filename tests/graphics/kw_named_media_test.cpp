// Images and sounds named by documents: a device or a pipe under a media
// name is refused at once with one line, never read.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/kw_bitmap.h"
#include "foundation/kw_services.h"
#include "graphics/kw_image_codec.h"
#include "graphics/kw_sound.h"
#include "tests/test_support/temp_folder.h"

namespace {

// Services that keep each error line the loaders print, so the test can require exactly one
// message per refused name.
class Recording : public KW_Services {
public:
    std::vector<std::string> lines;
    void ConsolePrintError(const char* text) override { lines.push_back(text); }
};

TEST(HostileMediaName, DevicesAndPipesUnderMediaNamesAreRefusedAtOnce)
{
    test_support::TempFolder folder("tavu_media");
    ASSERT_TRUE(folder.Ok());
    // Each name carries a media extension but is a FIFO or a symlink to /dev/zero; reading either
    // would block or never end, so the one-second bound shows the file type is checked before any
    // read.
    ASSERT_EQ(mkfifo(folder.Path("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.Path("pipe.wav").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", folder.Path("zero.png").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", folder.Path("zero.wav").c_str()), 0);
    // Codecs are set up once per process; a nonzero writer count means an earlier test already did
    // it.
    if (CountImageWriters() == 0)
        InitImageCodecs();

    Recording rec;
    // Until the old services are restored at the end, every error printed lands in rec.lines.
    KW_Services* old = KW_SetServices(&rec);
    for (const char* name : {"pipe.png", "zero.png"}) {
        SCOPED_TRACE(name);
        rec.lines.clear();
        const auto start = std::chrono::steady_clock::now();
        KW_BaseImage image;
        EXPECT_NE(LoadImage(folder.Path(name).c_str(), &image, 0), 0);
        EXPECT_FALSE(image.IsValid());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_EQ(rec.lines.size(), 1u);
        EXPECT_EQ(rec.lines[0], "Image \"" + folder.Path(name) + "\" not read: not a regular file.");
    }
    // Sounds also try /dev/zero named directly, and the message must quote the path exactly as
    // passed.
    for (const std::string& path :
         {folder.Path("pipe.wav"), folder.Path("zero.wav"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        rec.lines.clear();
        const auto start = std::chrono::steady_clock::now();
        KW_SoundData sound;
        EXPECT_FALSE(sound.Load(path.c_str()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_EQ(rec.lines.size(), 1u);
        EXPECT_EQ(rec.lines[0], "Sound file \"" + path + "\" not read: not a regular file.");
    }
    KW_SetServices(old);
}

} // namespace
