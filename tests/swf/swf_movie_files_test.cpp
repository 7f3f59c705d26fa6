// A whole movie read back by other programs: Debian's yaswfp parser (through
// check_swf.py, with Debian's own Python) and ffprobe. The same movie is the
// one the player test (player_test.sh) shows in a browser; with
// TAVU_SWF_DEMO_OUT set the movie is written there and kept.
#include "swf/swf_api.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "tests/test_support/temp_folder.h"

namespace {

void Rectangle(SWF_Shape* s, double x0, double y0, double x1, double y1)
{
    SWFShape_movePenTo(s, x0, y0);
    SWFShape_drawLineTo(s, x1, y0);
    SWFShape_drawLineTo(s, x1, y1);
    SWFShape_drawLineTo(s, x0, y1);
    SWFShape_drawLineTo(s, x0, y0);
}

// Runs a command; its standard output and exit status.
int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        output.append(buffer, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The demo movie: 400 x 300 pixels, white, 12 frames per second, 3 frames.
// Every frame places, at the same places, a solid red rectangle
// (20..120, 20..100), a blue-to-yellow linear gradient (160..360, 20..100),
// a green outline 6 pixels wide (20..120, 140..240), an orange-to-navy radial
// gradient disc (centre 350, 190, radius 30), the PNG bitmap (160..192,
// 140..172) and a movie clip labelled "photo" holding the JPEG bitmap centred
// on (260, 190); after each frame all six are removed again, as the render
// job does. The MP3 tone streams along.
long WriteDemoMovie(const std::string& path, int compression)
{
    SWF_Movie* movie = newSWFMovie();
    SWFMovie_setRate(movie, 12);
    SWFMovie_setDimension(movie, 400, 300);
    SWFMovie_setNumberOfFrames(movie, 3);
    SWFMovie_setBackground(movie, 255, 255, 255);
    SWF_SoundStream* sound = newSWFSoundStreamFromPath(TAVU_TEST_DATA "/swf/tone.mp3");
    EXPECT_NE(sound, nullptr) << SWF_LastError();
    SWFMovie_setSoundStream(movie, sound);

    SWF_Shape* solid = newSWFShape();
    SWF_Fill* red = SWFShape_addSolidFill(solid, 220, 30, 30, 255);
    SWFShape_setRightFill(solid, red);
    Rectangle(solid, 20, 20, 120, 100);
    SWFShape_end(solid);

    const double square = 32768 / 20.0; // the gradient square in pixels
    SWF_Shape* linear = newSWFShape();
    SWF_Gradient* blueYellow = newSWFGradient();
    SWFGradient_addEntry(blueYellow, 0, 0, 0, 255, 255);
    SWFGradient_addEntry(blueYellow, 1, 255, 255, 0, 255);
    SWF_Fill* ramp = SWFShape_addGradientFill(linear, blueYellow, 0x10);
    SWFFill_scaleXY(ramp, 200 / square, 200 / square);
    SWFFill_moveTo(ramp, 260, 60);
    SWFShape_setRightFill(linear, ramp);
    Rectangle(linear, 160, 20, 360, 100);
    SWFShape_end(linear);

    SWF_Shape* outline = newSWFShape();
    SWFShape_setLine(outline, 6, 0, 160, 0, 255);
    Rectangle(outline, 20, 140, 120, 240);
    SWFShape_end(outline);

    SWF_Shape* disc = newSWFShape();
    SWF_Gradient* glow = newSWFGradient();
    SWFGradient_addEntry(glow, 0, 255, 128, 0, 255);
    SWFGradient_addEntry(glow, 1, 0, 0, 128, 255);
    SWF_Fill* radial = SWFShape_addGradientFill(disc, glow, 0x12);
    SWFFill_scaleXY(radial, 60 / square, 60 / square);
    SWFFill_moveTo(radial, 350, 190);
    SWFShape_setRightFill(disc, radial);
    const double cx = 350, cy = 190, r = 30, step = M_PI / 4;
    SWFShape_movePenTo(disc, cx + r, cy);
    for (int i = 0; i < 8; ++i) {
        double mid = (i + 0.5) * step, end = (i + 1) * step, rc = r / std::cos(step / 2);
        SWFShape_drawCurveTo(disc, cx + rc * std::cos(mid), cy + rc * std::sin(mid), cx + r * std::cos(end),
                             cy + r * std::sin(end));
    }
    SWFShape_end(disc);

    SWF_Bitmap* png = newSWFDBLBitmapData_fromPngFile(TAVU_TEST_DATA "/swf/alpha.png");
    EXPECT_NE(png, nullptr) << SWF_LastError();
    SWF_Shape* pngShape = newSWFShape();
    SWF_Fill* pngFill = SWFShape_addBitmapFill(pngShape, png, 0x41);
    SWFFill_moveTo(pngFill, 160, 140);
    SWFShape_setRightFill(pngShape, pngFill);
    Rectangle(pngShape, 160, 140, 192, 172);
    SWFShape_end(pngShape);

    // The clip as an image layer builds it: a bitmap-filled rectangle centred
    // on the clip's origin, one labelled frame.
    SWF_Bitmap* jpeg = newSWFJpegBitmap_fromPath(TAVU_TEST_DATA "/swf/blue.jpg");
    EXPECT_NE(jpeg, nullptr) << SWF_LastError();
    SWF_MovieClip* clip = newSWFMovieClip();
    SWFMovieClip_setNumberOfFrames(clip, 1);
    SWF_Shape* photo = newSWFShape();
    SWF_Fill* photoFill = SWFShape_addBitmapFill(photo, jpeg, 0x41);
    SWFFill_moveTo(photoFill, -32, -24);
    SWFShape_setRightFill(photo, photoFill);
    Rectangle(photo, -32, -24, 32, 24);
    SWFShape_end(photo);
    SWFMovieClip_add(clip, photo);
    SWFMovieClip_labelFrame(clip, "photo");
    SWFMovieClip_nextFrame(clip);

    for (int frame = 0; frame < 3; ++frame) {
        SWF_DisplayItem* items[6];
        items[0] = SWFMovie_add(movie, solid);
        items[1] = SWFMovie_add(movie, linear);
        items[2] = SWFMovie_add(movie, outline);
        items[3] = SWFMovie_add(movie, disc);
        items[4] = SWFMovie_add(movie, pngShape);
        items[5] = SWFMovie_add(movie, clip);
        SWFDisplayItem_scaleTo(items[5], 1, 1);
        SWFDisplayItem_rotateTo(items[5], 0);
        SWFDisplayItem_moveTo(items[5], 260, 190);
        SWFDisplayItem_setColorMult(items[5], 1, 1, 1, 1);
        SWFMovie_nextFrame(movie);
        for (SWF_DisplayItem* item : items)
            SWFMovie_remove(movie, item);
    }
    long size = SWFMovie_save(movie, path.c_str(), compression);
    EXPECT_GT(size, 0) << SWF_LastError();

    destroySWFMovie(movie);
    destroySWFSoundStream(sound);
    destroySWFMovieClip(clip);
    for (SWF_Shape* s : {solid, linear, outline, disc, pngShape, photo})
        destroySWFShape(s);
    for (SWF_Fill* f : {red, ramp, radial, pngFill, photoFill})
        destroySWFFill(f);
    destroySWFGradient(blueYellow);
    destroySWFGradient(glow);
    destroySWFBitmap(png);
    destroySWFBitmap(jpeg);
    return size;
}

} // namespace

TEST(SwfMovieFiles, DemoMovieReadByIndependentParsers)
{
    const char* keep = std::getenv("TAVU_SWF_DEMO_OUT");
    test_support::TempFolder dir("tavu_swf_demo");
    std::string path;
    if (keep && *keep) {
        path = keep;
    } else {
        ASSERT_TRUE(dir.Ok());
        path = dir.Path("demo.swf");
    }
    ASSERT_GT(WriteDemoMovie(path, 9), 0);
    // ffprobe 5.1 drops the output of its last inflate call, so it reads a
    // compressed movie smaller than 4 KiB as empty: it gets the same movie
    // uncompressed.
    std::string plain = path + ".fws.swf";
    ASSERT_GT(WriteDemoMovie(plain, -1), 0);

    // Debian's own Python: the yaswfp package lives there, whatever python3
    // comes first on PATH.
    std::string out;
    int status = RunCommand(
        "/usr/bin/python3 " + Quote(TAVU_SOURCE_DIR "/tests/swf/check_swf.py") + " " + Quote(path), out);
    EXPECT_EQ(status, 0) << out << "(needs Debian's python3-yaswfp)";
    EXPECT_NE(out.find("check_swf: ok"), std::string::npos) << out;

    status = RunCommand(
        "ffprobe -v error -show_entries stream=codec_type,codec_name,sample_rate,channels -of compact " +
            Quote(plain),
        out);
    EXPECT_EQ(status, 0) << out << "(needs Debian's ffmpeg)";
    EXPECT_NE(out.find("codec_name=mp3|codec_type=audio|sample_rate=22050|channels=1"), std::string::npos)
        << out;

    if (keep && *keep)
        unlink(plain.c_str());
}
