// Frames, display items, movie clips, the 16-bit limits and saving.
#include "swf/swf_api.h"
#include "tests/swf/swf_test_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include "tests/test_support/temp_folder.h"

using namespace swftest;

namespace {

// A 10 by 10 square drawn from (x, y), filled on its right side with opaque red and closed back at
// its start. The caller owns the returned shape.
SWF_Shape* Square(double x, double y)
{
    SWF_Shape* s = newSWFShape();
    SWF_Fill* f = SWFShape_addSolidFill(s, 255, 0, 0, 255);
    SWFShape_setRightFill(s, f);
    destroySWFFill(f);
    SWFShape_movePenTo(s, x, y);
    SWFShape_drawLineTo(s, x + 10, y);
    SWFShape_drawLineTo(s, x + 10, y + 10);
    SWFShape_drawLineTo(s, x, y + 10);
    SWFShape_drawLineTo(s, x, y);
    SWFShape_end(s);
    return s;
}

} // namespace

// Tag codes: 69 FileAttributes, 9 SetBackgroundColor, 32 DefineShape3, 26 PlaceObject2, 1
// ShowFrame, 28 RemoveObject2. Each frame adds two items, shows them and removes them, so the
// removals land in the next frame.
TEST(SwfTimeline, RenderJobPatternPlacesAndRemovesEachFrame)
{
    std::unique_ptr<SWF_Shape> a(Square(0, 0)), b(Square(20, 0));
    SWF_Movie movie;
    SWFMovie_setNumberOfFrames(&movie, 3);
    std::vector<SWF_DisplayItem*> items;
    for (int frame = 0; frame < 3; ++frame) {
        items.push_back(SWFMovie_add(&movie, a.get()));
        items.push_back(SWFMovie_add(&movie, b.get()));
        SWFMovie_nextFrame(&movie);
        for (SWF_DisplayItem* item : items)
            SWFMovie_remove(&movie, item);
        items.clear();
    }
    File f = Out(&movie);
    EXPECT_EQ(f.frames, 3u);
    // Shapes are defined once; the removals after the last frame show nothing
    // and are left out.
    EXPECT_EQ(Codes(f.tags), "69 9 32 26 32 26 1 28 28 26 26 1 28 28 26 26 1");
    auto places = TagsWithCode(f.tags, 26);
    ASSERT_EQ(places.size(), 6u);
    for (size_t i = 0; i < places.size(); ++i) {
        Place p = ReadPlace(*places[i]);
        // Even places are square a, and odd places are square b. Depth and character id match,
        // because a is defined first with id 1 and b second with id 2.
        EXPECT_EQ(p.depth, static_cast<int>(i % 2) + 1) << "depths start at 1 again each frame";
        EXPECT_EQ(p.character, static_cast<int>(i % 2) + 1);
        // Every placement is a new one, never a move of an item at an existing depth.
        EXPECT_EQ(p.flags & 0x01, 0u);
    }
}

TEST(SwfTimeline, FrameCountFromDeclaredAndShownFrames)
{
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    // Each case gives the declared count, the number of frames shown and whether an item is added
    // after the last one. In the second case, one shown frame leaves its removal for frame 2, and
    // ShowFrames pad the movie to the 3 declared. In the last case, two shown frames plus the add
    // after them make 3, beyond the declared 1.
    struct Case {
        int declared, shown;
        bool addAfterLast;
        unsigned frames;
        const char* codes;
    } cases[] = {
        {0, 0, true, 1, "69 9 32 26 1"},                 // added and saved: one frame
        {3, 1, false, 3, "69 9 32 26 1 28 1 1"},         // padded; the removal goes to frame 2
        {2, 2, false, 2, "69 9 32 26 1 28 26 1"},        // trailing removal left out
        {1, 2, true, 3, "69 9 32 26 1 28 26 1 28 26 1"}, // more frames than declared
    };
    for (const Case& c : cases) {
        SWF_Movie movie;
        movie.SetNumberOfFrames(c.declared);
        for (int i = 0; i < c.shown; ++i) {
            SWF_DisplayItem* item = movie.Add(a.get());
            movie.NextFrame();
            movie.Remove(item);
        }
        // A pending add with no NextFrame after it still makes a frame; with 0 declared and none
        // shown, this gives the one frame of the first case.
        if (c.addAfterLast)
            movie.Add(a.get());
        File f = Out(&movie);
        EXPECT_EQ(f.frames, c.frames) << c.declared << " " << c.shown;
        EXPECT_EQ(Codes(f.tags), c.codes) << c.declared << " " << c.shown;
    }
}

TEST(SwfTimeline, ItemStateIsFixedWhenTheFrameEnds)
{
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    SWF_Movie movie;
    SWF_DisplayItem* item = SWFMovie_add(&movie, a.get());
    // The test expects scale (2, 3) then the 90 degree turn to give a = 0, b = -2, c = 3, d = 0.
    // The position is in twips, 20 per pixel: 100.5 gives 2010 and -7 gives -140. An alpha of 0.5
    // gives 128 in 8.8.
    SWFDisplayItem_scaleTo(item, 2, 3);
    SWFDisplayItem_rotateTo(item, 90);
    SWFDisplayItem_moveTo(item, 100.5, -7);
    SWFDisplayItem_setColorMult(item, 1, 1, 1, 0.5f);
    SWFMovie_nextFrame(&movie);
    // A change after NextFrame goes out as a move (flag 0x01) at the same depth. The matrix is
    // rebuilt in full: rotation 0 leaves a at the x scale of 2, and tx at 10 * 20 = 200.
    SWFDisplayItem_moveTo(item, 10, 0); // a later frame: a move of the same item
    SWFDisplayItem_rotateTo(item, 0);
    SWFMovie_nextFrame(&movie);
    // This frame changes nothing, so it adds only a ShowFrame.
    SWFMovie_nextFrame(&movie); // unchanged: nothing
    File f = Out(&movie);
    ASSERT_EQ(Codes(f.tags), "69 9 32 26 1 26 1 1");

    // tags[3] is the first placement and tags[5] the change in frame 2, as the code list above
    // fixes them.
    Place first = ReadPlace(f.tags[3]);
    EXPECT_EQ(first.flags, 0x02u | 0x04u | 0x08u);
    EXPECT_EQ(first.depth, 1);
    EXPECT_EQ(first.character, 1);
    // Scale (2, 3), then a quarter turn counter-clockwise on screen.
    EXPECT_NEAR(first.matrix.a, 0, 1e-4);
    EXPECT_NEAR(first.matrix.b, -2, 1e-4);
    EXPECT_NEAR(first.matrix.c, 3, 1e-4);
    EXPECT_NEAR(first.matrix.d, 0, 1e-4);
    EXPECT_EQ(first.matrix.tx, 2010);
    EXPECT_EQ(first.matrix.ty, -140);
    EXPECT_TRUE(first.hasColor);
    EXPECT_EQ(first.mult[3], 128);
    EXPECT_EQ(first.mult[0], 256);

    Place moved = ReadPlace(f.tags[5]);
    EXPECT_EQ(moved.flags & 0x03, 0x01u) << "a move, without a character";
    EXPECT_EQ(moved.depth, 1);
    EXPECT_EQ(moved.matrix.tx, 200);
    EXPECT_NEAR(moved.matrix.a, 2, 1e-4);
}

// A new item goes one depth above the current topmost item, not into a free lower depth. Once the
// movie is empty, depths start again at 1.
TEST(SwfTimeline, NewItemsGoAboveTheTopmost)
{
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    SWF_Movie movie, other;
    SWF_DisplayItem* i1 = movie.Add(a.get());
    SWF_DisplayItem* i2 = movie.Add(a.get());
    EXPECT_EQ(i1->Depth(), 1);
    EXPECT_EQ(i2->Depth(), 2);
    EXPECT_TRUE(movie.Remove(i1));
    SWF_DisplayItem* i3 = movie.Add(a.get());
    EXPECT_EQ(i3->Depth(), 3) << "above the item still at depth 2";
    SWF_DisplayItem* foreign = other.Add(a.get());
    EXPECT_FALSE(movie.Remove(foreign)) << "an item of another movie";
    EXPECT_TRUE(movie.Remove(i2));
    EXPECT_TRUE(movie.Remove(i3));
    EXPECT_EQ(movie.Add(a.get())->Depth(), 1);
}

// The clip is defined as a sprite holding its own placement, FrameLabel (43) and ShowFrame tags.
// It takes id 2 because the shape it uses is defined before it with id 1.
TEST(SwfTimeline, MovieClipWithLabelledFrame)
{
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    std::unique_ptr<SWF_MovieClip> clip(newSWFMovieClip());
    SWFMovieClip_setNumberOfFrames(clip.get(), 1);
    SWFMovieClip_add(clip.get(), a.get());
    SWFMovieClip_labelFrame(clip.get(), "walk cycle");
    SWFMovieClip_nextFrame(clip.get());

    SWF_Movie movie;
    SWF_DisplayItem* item = SWFMovie_add(&movie, clip.get());
    SWFDisplayItem_setColorMult(item, 1, 1, 1, 0.25f);
    File f = Out(&movie);
    ASSERT_EQ(Codes(f.tags), "69 9 32 39 26 1");
    const Tag& sprite = f.tags[3];
    EXPECT_EQ(sprite.body[0] | (sprite.body[1] << 8), 2); // id after the shape's
    EXPECT_EQ(sprite.body[2] | (sprite.body[3] << 8), 1); // one frame
    ASSERT_EQ(Codes(sprite.sprite), "26 43 1");
    // The label body holds the 10 characters plus a terminating zero, 11 bytes in all.
    EXPECT_EQ(std::string(sprite.sprite[1].body.begin(), sprite.sprite[1].body.end()),
              std::string("walk cycle", 11));
    EXPECT_EQ(ReadPlace(sprite.sprite[0]).character, 1);
    EXPECT_EQ(ReadPlace(f.tags[4]).character, 2);
    // An alpha of 0.25 gives 64 in 8.8.
    EXPECT_EQ(ReadPlace(f.tags[4]).mult[3], 64);
}

TEST(SwfTimeline, ClipFrameCounts)
{
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    struct Case {
        int declared, nextFrames;
        bool trailingPlace;
        int frames;
        const char* codes;
    } cases[] = {
        {1, 3, false, 3, "26 1 1 1"},
        {4, 1, false, 4, "26 1 1 1 1"},
        {1, 0, true, 1, "26 1"},
        {2, 1, true, 2, "26 1 26 1"},
    };
    for (const Case& c : cases) {
        SWF_MovieClip clip;
        clip.SetNumberOfFrames(c.declared);
        clip.Add(a.get());
        for (int i = 0; i < c.nextFrames; ++i)
            clip.NextFrame();
        // A trailing add needs a frame already shown. With no NextFrame the single add makes the
        // only frame, and a second add would fall in that same frame.
        if (c.trailingPlace && c.nextFrames > 0)
            clip.Add(a.get());
        SWF_Movie movie;
        movie.Add(&clip);
        File f = Out(&movie);
        auto sprites = TagsWithCode(f.tags, 39);
        ASSERT_EQ(sprites.size(), 1u);
        // Bytes 2 and 3 of the sprite body are its frame count: the frames shown, or the declared
        // count when that is larger.
        EXPECT_EQ(sprites[0]->body[2] | (sprites[0]->body[3] << 8), c.frames) << c.declared;
        EXPECT_EQ(Codes(sprites[0]->sprite), c.codes) << c.declared;
    }
}

// The same nested clips go into two movies. Ids are given per movie: in the second movie the empty
// shape is defined and placed first, so every later id shifts by one.
TEST(SwfTimeline, OneClipServesSeveralMovies)
{
    // A flat layer's clip is built once and placed in every later export.
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    SWF_MovieClip inner, outer;
    inner.Add(a.get());
    inner.NextFrame();
    outer.Add(&inner);
    outer.NextFrame();
    for (int m = 0; m < 2; ++m) {
        SWF_Movie movie;
        SWF_Shape other;
        if (m == 1)
            movie.Add(&other); // shifts the ids of the second movie
        movie.Add(&outer);
        movie.Add(&outer); // defined once per movie
        File f = Out(&movie);
        // outer is placed twice but defined once. Its definition brings the square and inner
        // before it, in that order.
        EXPECT_EQ(Codes(f.tags), m == 0 ? "69 9 32 39 39 26 26 1" : "69 9 32 26 32 39 39 26 26 1");
        auto sprites = TagsWithCode(f.tags, 39);
        ASSERT_EQ(sprites.size(), 2u);
        // The first sprite is inner; the placement inside outer must refer to its id in the
        // current movie.
        int innerId = sprites[0]->body[0] | (sprites[0]->body[1] << 8);
        EXPECT_EQ(ReadPlace(sprites[1]->sprite[0]).character, innerId) << "inner clip defined first";
    }
}

TEST(SwfTimeline, ClipCannotContainItself)
{
    SWF_MovieClip a, b;
    EXPECT_EQ(a.Add(&a), nullptr);
    ASSERT_NE(a.Add(&b), nullptr);
    // Adding a into b would close a loop, a in b in a, so it is refused like a direct self-add.
    EXPECT_EQ(b.Add(&a), nullptr) << "b is inside a";
    EXPECT_NE(std::string(SWF_LastError()).find("contain itself"), std::string::npos);
    SWF_Movie movie;
    EXPECT_NE(movie.Add(&a), nullptr);
    EXPECT_EQ(Out(&movie).signature, "CWS");
}

// Each shape is removed right after it is added, so every placement reuses depth 1 and only the
// character id limit is reached.
TEST(SwfLimits, CharacterIdsStopAt65535)
{
    SWF_Movie movie;
    std::vector<std::unique_ptr<SWF_Shape>> shapes;
    for (int i = 0; i < 65536; ++i)
        shapes.emplace_back(new SWF_Shape());
    for (int i = 0; i < 65535; ++i) {
        SWF_DisplayItem* item = movie.Add(shapes[i].get());
        ASSERT_NE(item, nullptr) << i;
        movie.Remove(item);
    }
    EXPECT_STREQ(movie.Error(), "");
    EXPECT_EQ(movie.Add(shapes[65535].get()), nullptr);
    EXPECT_NE(std::string(movie.Error()).find("65535"), std::string::npos) << movie.Error();
    // After the failure the movie refuses even a shape it has already defined.
    EXPECT_EQ(movie.Add(shapes[0].get()), nullptr) << "the movie takes nothing more";

    test_support::TempFolder dir("tavu_swf");
    ASSERT_TRUE(dir.Ok());
    std::string path = dir.Path("big.swf");
    EXPECT_EQ(movie.Save(path.c_str(), 9), -1);
    EXPECT_NE(std::string(SWF_LastError()).find("65535"), std::string::npos);
    // A failed save leaves the folder empty.
    EXPECT_TRUE(dir.Files().empty()) << "no file, not even a partial one";
}

TEST(SwfLimits, DepthsStopAt65535)
{
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    SWF_Movie movie;
    // One shape placed 65535 times without removals takes depths 1 to 65535, and the next add has
    // no depth left.
    for (int i = 0; i < 65535; ++i)
        ASSERT_NE(movie.Add(a.get()), nullptr) << i;
    EXPECT_EQ(movie.Add(a.get()), nullptr);
    EXPECT_NE(std::string(movie.Error()).find("depth"), std::string::npos) << movie.Error();
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(movie.Output(9, bytes));

    SWF_MovieClip clip;
    for (int i = 0; i < 65535; ++i)
        clip.Add(a.get());
    EXPECT_EQ(clip.Add(a.get()), nullptr);
    SWF_Movie other;
    // The clip's failed add marks the clip itself, and placing that clip fails in the movie that
    // takes it.
    EXPECT_EQ(other.Add(&clip), nullptr) << "a clip that failed cannot be placed";
    EXPECT_NE(std::string(other.Error()).find("movie clip"), std::string::npos) << other.Error();
}

TEST(SwfLimits, FramesStopAt65535)
{
    SWF_Movie movie;
    for (int i = 0; i < 65535; ++i)
        movie.NextFrame();
    File f = Out(&movie);
    EXPECT_EQ(f.frames, 65535u);
    // The 65536th frame passes the 16-bit frame count, so Output fails and reports it.
    movie.NextFrame();
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(movie.Output(9, bytes));
    EXPECT_NE(std::string(movie.Error()).find("frames"), std::string::npos);

    SWF_Movie declared;
    // A declared count above 65535 fails as well, even with no frame shown.
    declared.SetNumberOfFrames(70000);
    EXPECT_FALSE(declared.Output(9, bytes));
}

TEST(SwfSave, WritesWholeFilesOnly)
{
    test_support::TempFolder dir("tavu_swf");
    ASSERT_TRUE(dir.Ok());
    std::string path = dir.Path("movie.swf");
    std::unique_ptr<SWF_Shape> a(Square(0, 0));
    SWF_Movie movie;
    movie.Add(a.get());
    // The returned size is the number of bytes written, which matches the file read back.
    long size = SWFMovie_save(&movie, path.c_str(), 9);
    ASSERT_GT(size, 0) << SWF_LastError();
    std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(static_cast<long>(bytes.size()), size);
    File f;
    ASSERT_TRUE(ReadFile(bytes, f));
    EXPECT_EQ(f.signature, "CWS");

    // Uncompressed on request.
    long plainSize = SWFMovie_save(&movie, path.c_str(), -1);
    // Compression -1 writes an uncompressed FWS file, whose header length equals the saved size.
    ASSERT_TRUE(ReadFile(ReadBytes(path), f));
    EXPECT_EQ(f.signature, "FWS");
    EXPECT_EQ(static_cast<long>(f.fileLength), plainSize);

    // A movie that cannot be written leaves the existing file as it was.
    std::vector<uint8_t> before = ReadBytes(path);
    // A rate of 0 makes the movie fail to write, and the test checks that the old file keeps its
    // bytes.
    movie.SetRate(0);
    EXPECT_EQ(SWFMovie_save(&movie, path.c_str(), 9), -1);
    EXPECT_EQ(ReadBytes(path), before);

    // A folder that does not exist: reported with the path.
    movie.SetRate(12);
    // The error in SWF_LastError and in the movie both name the full path.
    std::string missing = dir.Path("no/such/dir/movie.swf");
    EXPECT_EQ(SWFMovie_save(&movie, missing.c_str(), 9), -1);
    EXPECT_NE(std::string(SWF_LastError()).find(missing), std::string::npos) << SWF_LastError();
    EXPECT_NE(std::string(movie.Error()).find(missing), std::string::npos);

    // A path that is a folder cannot be replaced; no temporary file is left.
    std::string folder = dir.Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(SWFMovie_save(&movie, folder.c_str(), 9), -1);
    // Only the folder and the first saved file remain.
    EXPECT_EQ(dir.Files(), std::vector<std::string>({"folder", "movie.swf"})) << "no temporary file";

    // The movie still saves after the failures.
    EXPECT_GT(SWFMovie_save(&movie, path.c_str(), 9), 0);
}
