/*
 * Tests for KW_Path, a path that is a KW_String and can be deleted through a KW_String pointer.
 * The tests cover joining names with one separator, splitting into leaf, parent and extension,
 * looking up the MIME type from the extension regardless of case, and the assignment and equality
 * forms with C strings, characters and KW_String.
 */
#include "foundation/kw_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(KW_PathTest, NewPathIsEmpty)
{
    KW_Path p;
    EXPECT_STREQ(p.Text(), "");
    // A new path starts with a capacity of 32.
    EXPECT_EQ(p.Capacity(), 32);
}

TEST(KW_PathTest, Append)
{
    struct Case {
        const char* path;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/a", "b.png", "/a/b.png"},
        {"/a/", "b.png", "/a/b.png"},
        {"", "b.png", "b.png"},
        {"/a", "/b.png", "/a/b.png"},
        {"/", "b", "/b"},
        {"a", "b/c", "a/b/c"},
    };
    // Append joins with exactly one '/', dropping a second slash from either side, and an empty
    // path takes the name alone.
    for (const Case& c : cases) {
        KW_Path p;
        p = c.path;
        p.Append(c.name);
        EXPECT_STREQ(p.Text(), c.expected) << c.path << " + " << c.name;
    }
    KW_Path p;
    p = "/a";
    // A null name leaves the path unchanged; Append returns the path, so calls can be chained.
    p.Append(static_cast<const char*>(nullptr));
    EXPECT_STREQ(p.Text(), "/a");
    p.Append(KW_String("b")).Append("c");
    EXPECT_STREQ(p.Text(), "/a/b/c");
    // A path appended to itself reads its own text before growing.
    KW_Path self;
    self = "x";
    self.Append(self);
    EXPECT_STREQ(self.Text(), "x/x");
}

TEST(KW_PathTest, LeafParentExtension)
{
    struct Case {
        const char* path;
        const char* leaf;
        const char* parent;
        const char* extension;
    } cases[] = {
        {"/a/b/c.png", "c.png", "/a/b", "png"},
        {"c.png", "", "", "png"},
        {"/c.png", "c.png", "", "png"},
        {"/a/B.JPG", "B.JPG", "/a", "jpg"},
        {"/a/b", "b", "/a", ""},
        {"/a.d/b", "b", "/a.d", "d/b"},
        {"/a/", "", "/a", ""},
        {"", "", "", ""},
    };
    // Without a slash, leaf and parent are both empty ("c.png"). The extension is the lowercased
    // text after the last dot anywhere in the path, so "/a.d/b" gives "d/b". A trailing slash
    // leaves the leaf empty.
    for (const Case& c : cases) {
        KW_Path p;
        p = c.path;
        EXPECT_STREQ(p.Leaf().Text(), c.leaf) << c.path;
        EXPECT_STREQ(p.Parent().Text(), c.parent) << c.path;
        EXPECT_STREQ(p.Extension().Text(), c.extension) << c.path;
    }
}

TEST(KW_PathTest, MimeTypes)
{
    struct Case {
        const char* name;
        const char* mime;
    } cases[] = {
        {"a.txt", "text/plain"},
        {"a.tavu", "application/x-vnd.kw_tavudoc"},
        {"a.GIF", "image/gif"},
        {"a.jpg", "image/jpeg"},
        {"x.JPEG", "image/jpeg"},
        {"a.png", "image/png"},
        {"a.tga", "image/x-targa"},
        {"a.bmp", "image/x-bmp"},
        {"a.mov", "video/quicktime"},
        {"a.qt", "video/quicktime"},
        {"a.mpg", "video/mpeg"},
        {"a.mpeg", "video/mpeg"},
        {"a.avi", "video/x-msvideo"},
        {"a.wav", "audio/x-wav"},
        {"a.Mp3", "audio/mpeg"},
        {"a.b.png", "image/png"},
        {"a.pngx", "application/octet-stream"},
        {"noext", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"/a.d/b", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        // The free function and the member must agree; a match needs the whole extension, so
        // "pngx", no extension, a trailing dot and an empty name all give
        // application/octet-stream.
        EXPECT_STREQ(MimeTypeOf(KW_String(c.name)).Text(), c.mime) << c.name;
        KW_Path p;
        p = c.name;
        EXPECT_STREQ(p.MimeType().Text(), c.mime) << c.name;
    }

    KW_Path jpeg;
    jpeg = "x.JPEG";
    // The supertype is the part of the MIME type before the slash.
    EXPECT_STREQ(jpeg.MimeSupertype().Text(), "image");
    KW_Path doc;
    doc = "x.tavu";
    EXPECT_STREQ(doc.MimeSupertype().Text(), "application");
    KW_Path sound;
    sound = "/s/x.wav";
    EXPECT_STREQ(sound.MimeSupertype().Text(), "audio");
    sound.SetMimeType("audio/x-wav"); // no effect on this platform
    EXPECT_STREQ(sound.Text(), "/s/x.wav");
}

TEST(KW_PathTest, AssignmentAndEquality)
{
    KW_Path p;
    p = "/x/y";
    EXPECT_TRUE(p == "/x/y");
    EXPECT_TRUE("/x/y" == p);
    KW_String s("/x/y");
    EXPECT_TRUE(p == s);
    EXPECT_TRUE(s == p);
    KW_Path q;
    q = p;
    EXPECT_TRUE(q == p);
    q = s;
    EXPECT_TRUE(q == "/x/y");
    // Assigning a null pointer gives an empty path.
    q = static_cast<const char*>(nullptr);
    EXPECT_STREQ(q.Text(), "");
    q = 'c';
    EXPECT_STREQ(q.Text(), "c");
    EXPECT_EQ(q.Length(), 1);

    // Assignment follows the string's exact growth.
    KW_Path big;
    big = KW_String(std::string(40, 'p').c_str());
    // 40 characters plus the terminator give exactly 41, not a rounded-up size and not the default
    // 32.
    EXPECT_EQ(big.Capacity(), 41);

    q = "/a/b";
    q.ConvertSeparators();
    // A path that already uses '/' is unchanged by ConvertSeparators.
    EXPECT_STREQ(q.Text(), "/a/b");
}

TEST(KW_PathTest, DestroyedThroughStringPointer)
{
    // The path is built from a KW_String and deleted through a unique_ptr to KW_String.
    std::unique_ptr<KW_String> s(new KW_Path(KW_String("/tmp/a.png")));
    EXPECT_STREQ(s->Text(), "/tmp/a.png");
}
