// Styles: the style block (exact text, round trips through memory and file
// streams, read failures), frame evaluation, the effect slots, deep copies
// and brush look-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/kw_filestream.h"
#include "foundation/kw_memstream.h"
#include "lib_tavu/ss_gradient.h"
#include "lib_tavu/ss_shaded.h"
#include "lib_tavu/ss_sketchy.h"
#include "lib_tavu/ss_soft.h"
#include "lib_tavu/ss_texture.h"
#include "lib_tavu/t_brush.h"
#include "lib_tavu/t_style.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace {

using test_support::TempFolder;

// Writes the style into a fresh memory stream and returns its bytes. Each Indent call before the
// write deepens the level the whole block starts at, so depth 1 adds one tab to every line, as the
// default-block test checks.
std::string WriteStyle(T_Style& style, int depth = 0)
{
    KW_MemStream stream;
    stream.OpenWrite(0);
    for (int i = 0; i < depth; i++)
        stream.Indent();
    style.Write(&stream);
    return std::string(stream.Data(), stream.Size());
}

// Parses the text through a memory stream with no format version set and returns only the result
// of Read. Whatever the style held before stays as the caller built it until Read replaces it.
bool ReadStyle(T_Style& style, const std::string& text)
{
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    return style.Read(&stream);
}

// The exact text that a style made at frame 0 writes with no indent: the quoted empty name, nested
// values one tab deeper, and one "\t-1\n" line for each of the three empty effect slots. Two tests
// cut those last 12 bytes off and append their own slot lines, so the block must keep ending with
// them.
const char kNewStyleBlock[] =
    "\"\"\n"
    "\ttrue\n"
    "\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 1 1 1 1\n\t]\n"
    "\ttrue 0.004167\n"
    "\ttrue\n"
    "\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 0 0 0 1\n\t]\n"
    "\t\"\"\n"
    "\tfalse\n"
    "\t6.283185\n"
    "\t0.25\n"
    "\ttrue\n"
    "\t-1\n"
    "\t-1\n"
    "\t-1\n";

// A style that uses every kind of field: animated colours, a brush, and
// effects in all three slots, one of them animated.
void FillStyle(T_Style& style)
{
    style.fName = "Ink";
    style.fDefineFillCol = false;
    // The fill key at frame 12 and the gradient key at frame 24 make the style animated. The
    // gradient key is the latest key, so the round trip expects a duration of 24.
    style.fFillCol.SetValue(12, MakeColor(10, 20, 30, 40));
    // The define flag is off while the width is set, which checks that the width is written and
    // read back even when it is not defined.
    style.fDefineLineWidth = false;
    style.fLineWidth = 0.02f;
    // fDefineLineCol keeps its default here, and the round trip reads it back as true.
    style.fLineCol.SetValue(0, MakeColor(200, 0, 0, 255));
    style.fBrushName = "chalk_1_30_50.png";
    style.fBrushAlign = true;
    style.fBrushJitter = 0.5f;
    style.fBrushSpacing = 0.75f;
    style.fBrushSteady = false;
    // Every slot is filled: gradient, texture and sketchy in slots 0, 1 and 2. The round trip
    // expects these to read back with the type numbers 5, 6 and 7.
    SS_Gradient* gradient = new SS_Gradient();
    gradient->fColor1.SetValue(24, MakeColor(0, 255, 0, 255));
    style.fEffects[0] = gradient;
    style.fEffects[1] = new SS_Texture();
    style.fEffects[2] = new SS_Sketchy();
}

} // namespace

TEST(StyleBlock, NewStyleWritesTheDefaultBlock)
{
    // A style built at frame 0 with nothing changed must write kNewStyleBlock byte for byte.
    T_Style style(0);
    EXPECT_EQ(WriteStyle(style), kNewStyleBlock);

    // The block starts at the writer's level.
    std::string indented = WriteStyle(style, 1);
    // The first 11 bytes are the name line with one tab and the first flag with two. This shows
    // the indent applies to every line of the block, not only the first.
    EXPECT_EQ(indented.substr(0, 11), "\t\"\"\n\t\ttrue\n");
}

TEST(StyleBlock, PresentEffectsWriteTypeAndValueLines)
{
    T_Style style(0);
    // On a fresh style, SetShading puts a shaded effect into slot 0. Slot 1 stays empty and slot 2
    // is given a soft effect by hand.
    style.SetShading(1.0f, 0.5f, 0.25f, MakeColor(1, 2, 3, 4));
    style.fEffects[2] = new SS_Soft();
    std::string text = WriteStyle(style);
    // A present slot writes its type on one line and its values one tab deeper, each value
    // followed by a space. The empty middle slot writes -1. The shading colour is written as four
    // integers, followed by its false flag.
    std::string tail = "\t0\n\t\t1 0.5 0.25 1 2 3 4 false \n\t-1\n\t2\n\t\t0.016667 \n";
    // Keeps substr from throwing std::out_of_range if the text is shorter than the expected tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(StyleBlock, RoundTripsByteForByteThroughMemory)
{
    T_Style style(0);
    FillStyle(style);
    // Written at depth 2, so the reader must accept indented input. Writing the read-back style at
    // the same depth must give identical bytes.
    std::string text = WriteStyle(style, 2);

    T_Style back(0);
    KW_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(back.Read(&stream));
    EXPECT_EQ(std::string(back.fName.Text()), "Ink");
    EXPECT_FALSE(back.fDefineFillCol);
    EXPECT_FALSE(back.fDefineLineWidth);
    EXPECT_FLOAT_EQ(back.fLineWidth, 0.02f);
    EXPECT_TRUE(back.fDefineLineCol);
    EXPECT_EQ(back.fLineCol.value.r, 200);
    EXPECT_EQ(std::string(back.fBrushName.Text()), "chalk_1_30_50.png");
    EXPECT_TRUE(back.fBrushAlign);
    EXPECT_FLOAT_EQ(back.fBrushJitter, 0.5f);
    EXPECT_FLOAT_EQ(back.fBrushSpacing, 0.75f);
    EXPECT_FALSE(back.fBrushSteady);
    ASSERT_NE(back.fEffects[0], nullptr);
    ASSERT_NE(back.fEffects[1], nullptr);
    ASSERT_NE(back.fEffects[2], nullptr);
    EXPECT_EQ(back.fEffects[0]->StyleType(), 5);
    EXPECT_EQ(back.fEffects[1]->StyleType(), 6);
    EXPECT_EQ(back.fEffects[2]->StyleType(), 7);
    // The gradient's colour key at frame 24 is later than the fill key at frame 12, so it sets the
    // duration.
    EXPECT_EQ(back.AnimDuration(), 24);
    EXPECT_EQ(WriteStyle(back, 2), text);
}

TEST(StyleBlock, RoundTripsByteForByteThroughAFile)
{
    TempFolder folder("tavu_style");
    ASSERT_TRUE(folder.Ok());
    std::string first = folder.Path("first.txt");
    std::string second = folder.Path("second.txt");

    T_Style style(0);
    FillStyle(style);
    // The texture path is absolute inside the folder. The file holds only "grain.png" (found
    // below), and reading turns it back into the full path, so the path is stored relative to the
    // file's folder.
    static_cast<SS_Texture*>(style.fEffects[1])->fTexturePath = folder.Path("grain.png").c_str();
    KW_FileStream out;
    // Open returns 0 on success. The second argument is false for writing and true for reading, as
    // used below.
    ASSERT_EQ(out.Open(first.c_str(), false), 0);
    style.Write(&out);
    // Closing before the reopen makes the whole block readable from the file.
    out.Close();

    T_Style back(0);
    KW_FileStream in;
    ASSERT_EQ(in.Open(first.c_str(), true), 0);
    ASSERT_TRUE(back.Read(&in));
    in.Close();
    EXPECT_EQ(std::string(static_cast<SS_Texture*>(back.fEffects[1])->fTexturePath.Text()),
              folder.Path("grain.png"));

    KW_FileStream out2;
    ASSERT_EQ(out2.Open(second.c_str(), false), 0);
    back.Write(&out2);
    out2.Close();

    std::string a = test_support::ReadWholeFile(first);
    // Writing the style that was read back must give the same bytes as the first file.
    EXPECT_EQ(a, test_support::ReadWholeFile(second));
    EXPECT_NE(a.find("\"grain.png\" 0 \n"), std::string::npos);
    // The file holds the same text as a memory stream, apart from the path.
}

TEST(StyleBlock, ReadFailures)
{
    std::string block = kNewStyleBlock;
    const std::string effects = "\t-1\n\t-1\n\t-1\n";
    // head is the default block without its three slot lines, so each case supplies its own effect
    // section.
    std::string head = block.substr(0, block.size() - effects.size());
    // The cases: no input at all; a name without quotes (substr(3) drops the quoted empty name
    // line); the unknown type 9 in the first and in the last slot; two slot lines where three are
    // read; a type 0 entry with a single value; "yes" in place of the first flag (substr(9) drops
    // the name line and the first "true" line); and a text cut at byte 30, inside the first key
    // line of the fill channel.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"unquoted name", "Ink\n" + block.substr(3)},
        {"type 9", head + "\t9\n\t-1\n\t-1\n"},
        {"type 9 in the last slot", head + "\t-1\n\t-1\n\t9\n"},
        {"missing slot", head + "\t-1\n\t-1\n"},
        {"effect values cut short", head + "\t0\n\t\t0.5\n"},
        {"bad define flag", "\"\"\n\tyes\n" + block.substr(9)},
        {"cut inside the fill channel", block.substr(0, 30)},
    };
    // Each case starts from a fresh style, and only the false result is checked, not the state
    // left behind.
    for (const auto& c : cases) {
        T_Style style(0);
        EXPECT_FALSE(ReadStyle(style, c.text)) << c.name;
    }
}

TEST(StyleBlock, ReadReplacesEffectsAndAcceptsLineEffectsInFillSlots)
{
    std::string block = kNewStyleBlock;
    // The 12 bytes cut off are the three "\t-1\n" slot lines.
    std::string head = block.substr(0, block.size() - 12);
    T_Style style(0);
    // The two SetSoftEdge calls fill slots 0 and 1, and slot 2 is set by hand, so every slot is
    // occupied before the read.
    style.SetSoftEdge(0.1f);
    style.SetSoftEdge(0.2f);
    style.fEffects[2] = new SS_Soft();
    // Sketchy (7) and angled pen (8) read into the fill slots as they stand.
    ASSERT_TRUE(ReadStyle(style, head + "\t7\n\t\t0.5 \n\t8\n\t\t0.1 0.2 \n\t-1\n"));
    ASSERT_NE(style.fEffects[0], nullptr);
    ASSERT_NE(style.fEffects[1], nullptr);
    EXPECT_EQ(style.fEffects[0]->StyleType(), 7);
    EXPECT_EQ(style.fEffects[1]->StyleType(), 8);
    // The -1 line empties slot 2. Reading replaces what a slot held instead of keeping it.
    EXPECT_EQ(style.fEffects[2], nullptr);
}

TEST(StyleEffects, SoftEdgeAndShadingFillOnlyTheFillSlots)
{
    // Each row: which slots are used before, and the slot that receives the
    // new effect (-1 none).
    const struct {
        bool used[3];
        int expected;
    } cases[] = {
        {{false, false, false}, 0}, {{true, false, false}, 1}, {{false, true, false}, 0},
        {{true, true, false}, -1},  {{true, true, true}, -1},  {{false, false, true}, 0},
    };
    // The loop runs each case twice. In the first pass SetSoftEdge adds type 2; in the second
    // SetShading adds type 0. The table shows the new effect goes to the first empty slot of 0 and
    // 1. Slot 2 is never chosen, and when slots 0 and 1 are both taken nothing changes.
    for (int shading = 0; shading < 2; shading++) {
        for (const auto& c : cases) {
            T_Style style(0);
            T_ShapeStyle* before[3];
            for (int i = 0; i < 3; i++)
                before[i] = style.fEffects[i] = c.used[i] ? new SS_Sketchy() : nullptr;
            if (shading)
                style.SetShading(1.0f, 0.1f, 0.2f, MakeColor(0, 0, 0, 200));
            else
                style.SetSoftEdge(0.05f);
            for (int i = 0; i < 3; i++) {
                if (i == c.expected) {
                    ASSERT_NE(style.fEffects[i], nullptr);
                    EXPECT_EQ(style.fEffects[i]->StyleType(), shading ? 0 : 2);
                } else {
                    // Every slot other than the chosen one must still hold the very same object.
                    EXPECT_EQ(style.fEffects[i], before[i]);
                }
            }
            if (c.expected >= 0 && shading) {
                SS_Shaded* s = static_cast<SS_Shaded*>(style.fEffects[c.expected]);
                // The third argument of SetShading arrives as the blur, and the colour's alpha of
                // 200 is kept. The shadow-only flag starts false.
                EXPECT_FLOAT_EQ(s->fShadeBlur, 0.2f);
                EXPECT_EQ(s->fShadeColor.a, 200);
                EXPECT_FALSE(s->fShadowOnly);
            } else if (c.expected >= 0) {
                EXPECT_FLOAT_EQ(static_cast<SS_Soft*>(style.fEffects[c.expected])->fBlurRadius, 0.05f);
            }
        }
    }
}

TEST(StyleFrames, ColoursFollowTheFrameAndDurationTakesTheLatestKey)
{
    T_Style style(0);
    style.fFillCol.SetValue(10, MakeColor(0, 0, 0, 255));
    style.fLineCol.SetValue(20, MakeColor(255, 255, 255, 255));
    // AnimDuration is the latest key frame over all channels; here that is 20, from the line
    // colour.
    EXPECT_EQ(style.AnimDuration(), 20);

    // SetCurFrame evaluates each channel. At frame 10 the fill is its black key, at frame 0 it is
    // the default white, and at frame 5 it lies between the two. Past the last key, at frame 30,
    // the line colour holds its final white.
    style.SetCurFrame(10);
    EXPECT_EQ(style.fFillCol.value.r, 0);
    style.SetCurFrame(0);
    EXPECT_EQ(style.fFillCol.value.r, 255);
    EXPECT_EQ(style.fLineCol.value.r, 0);
    style.SetCurFrame(5);
    EXPECT_GT(style.fFillCol.value.r, 0);
    EXPECT_LT(style.fFillCol.value.r, 255);
    style.SetCurFrame(30);
    EXPECT_EQ(style.fLineCol.value.g, 255);

    // A style made at a later frame shows that frame's values at once.
    T_Style late(7);
    // The constructor's frame becomes every channel's current frame, so the values at frame 7 are
    // shown without a SetCurFrame call.
    EXPECT_EQ(late.fFillCol.CurFrame(), 7);
    EXPECT_EQ(late.fFillCol.value.r, 255);

    // An animated effect lengthens the style.
    SS_Gradient* gradient = new SS_Gradient();
    // A key at frame 90 in an effect's own channel lengthens the style to 90, so AnimDuration also
    // looks into the effect slots.
    gradient->fGradientAngle.SetValue(90, 0.0f);
    style.fEffects[2] = gradient;
    EXPECT_EQ(style.AnimDuration(), 90);
}

TEST(StyleCopy, AssignmentCopiesDeeply)
{
    T_Style style(0);
    FillStyle(style);
    T_Style copy(0);
    // The copy already holds a soft edge, so the assignment must replace that existing effect.
    copy.SetSoftEdge(0.3f);
    copy = style;
    EXPECT_EQ(WriteStyle(copy), WriteStyle(style));
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(copy.fEffects[i], nullptr);
        // Each effect is a distinct object in the copy, not a shared pointer.
        EXPECT_NE(copy.fEffects[i], style.fEffects[i]);
    }
    // Changing the copy leaves the original alone.
    static_cast<SS_Gradient*>(copy.fEffects[0])->fRadial = true;
    copy.fFillCol.SetValue(0, MakeColor(1, 1, 1, 1));
    EXPECT_FALSE(static_cast<SS_Gradient*>(style.fEffects[0])->fRadial);
    // The original's fill at frame 0 keeps its default value of 1.0 after the copy is changed.
    EXPECT_EQ(style.fFillCol.GetValue(0).r, 1.0f);
    // Self-assignment must keep the effects as they were, including the change made just above.
    copy = copy;
    EXPECT_TRUE(static_cast<SS_Gradient*>(copy.fEffects[0])->fRadial);
}

TEST(StyleBrush, ResolvesOnceTheNamedBrushExists)
{
    T_Style style(0);
    style.ResolveBrush(); // no name: nothing
    EXPECT_EQ(style.fBrushRenderImage, nullptr);

    style.fBrushName = "dots.png";
    style.ResolveBrush();
    // A name that matches no brush in the list leaves both image pointers null.
    EXPECT_EQ(style.fBrushRenderImage, nullptr);
    EXPECT_EQ(style.fBrushViewImage, nullptr);

    // An entry that differs only in letter case is added first, so the look-up must compare
    // exactly and not just take the first entry.
    BrushImage* other = new BrushImage();
    other->fName = "Dots.png";
    BrushImage* dots = new BrushImage();
    dots->fName = "dots.png";
    BrushList().AddItem(other);
    BrushList().AddItem(dots);
    style.ResolveBrush();
    // The style points straight at the images held by the matching BrushImage.
    EXPECT_EQ(style.fBrushRenderImage, &dots->fRenderImage);
    EXPECT_EQ(style.fBrushViewImage, &dots->fViewImage);

    // Reading the style drops the cached images; the next call finds them.
    std::string text = WriteStyle(style);
    // Reading the style clears the cached pointers, even though its brush name stays the same.
    ASSERT_TRUE(ReadStyle(style, text));
    EXPECT_EQ(style.fBrushRenderImage, nullptr);
    style.ResolveBrush();
    EXPECT_EQ(style.fBrushViewImage, &dots->fViewImage);
    // FreeBrushes empties the global list, so later tests do not see these two brushes.
    FreeBrushes();
    EXPECT_EQ(BrushList().CountItems(), 0);
}
