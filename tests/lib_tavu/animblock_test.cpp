// The channel block: exact text written by every channel kind, reading it
// back with actions, and the texts of read errors.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "anim_test_support.h"
#include "lib_tavu/animbool.h"
#include "lib_tavu/animcolor.h"
#include "lib_tavu/animstring.h"
#include "lib_tavu/animval.h"
#include "lib_tavu/animvec2.h"
#include "lib_tavu/animvec3.h"

namespace {

using ChannelBlock = AnimTest;

// One row per channel kind, so each block test runs the same template through every reader and
// tags any failure with the code file the reader names.
struct Kind {
    int type;
    const char* file;  // code file named in read errors
    int offset;        // added to the check numbers
    const char* zero;  // the value of a new key as written
    const char* value; // a valid value token sequence for hand-made blocks
};

// The value column differs per kind in token count and form (one number, two or three numbers,
// four color floats, a bool word or a quoted text), so one template exercises each reader's own
// value parsing.
const Kind kKinds[] = {
    {CHANNEL_VAL, "lib_tavu/animval", 0, "0", "2.5"},
    {CHANNEL_VEC2, "lib_tavu/animvec2", 0, "0 0", "1 -2"},
    {CHANNEL_COLOR, "lib_tavu/animcolor", 1, "0 0 0 1", "1 0.5 0.25 1"},
    {CHANNEL_BOOL, "lib_tavu/animbool", 0, "false", "true"},
    {CHANNEL_STRING, "lib_tavu/animstring", 0, "\"\"", "\"s\""},
    {CHANNEL_VEC3, "lib_tavu/animvec3", 0, "0 0 0", "1 2 3"},
};

// Wraps NewChannel so a channel made inside a loop iteration is freed at its end.
std::unique_ptr<AnimChannel> New(int type)
{
    return std::unique_ptr<AnimChannel>(AnimChannel::NewChannel(type));
}

std::string ReadError(const std::string& file, int check, int line = 1)
{
    return "Read error at line " + std::to_string(line) + ". In code file " + file + ", line " +
           std::to_string(check) + ".";
}

TEST_F(ChannelBlock, NewChannelsWriteOneDefaultKey)
{
    for (const Kind& k : kKinds) {
        auto ch = New(k.type);
        std::string key = std::string("0 1 0.1 0.5 ") + k.zero;
        EXPECT_EQ("[\n\tkeys 1\n\t\t" + key + "\n]\n", WriteBlock(*ch, true)) << k.file;
        // At depth 2 every line, both brackets included, gets two more leading tabs, and the keys
        // line and key lines stay one and two levels below the bracket.
        EXPECT_EQ("\t\t[\n\t\t\tkeys 1\n\t\t\t\t" + key + "\n\t\t]\n", WriteBlock(*ch, true, 2)) << k.file;
    }
    // An AnimVal built directly writes the same text as one made through NewChannel.
    AnimVal v;
    EXPECT_EQ("[\n\tkeys 1\n\t\t0 1 0.1 0.5 0\n]\n", WriteBlock(v, true));
}

TEST_F(ChannelBlock, KeyLinesHoldFrameKindParametersAndValue)
{
    AnimVal v;
    v.SetValue(10, 2.5f);
    v.SetValue(-3, -1.0f);
    // SetKeyInterp replaces the kind and both parameters of the key at -3, so its line reads "-3 5
    // 4 -1 -1"; it is written first because key lines follow frame order, not the order of
    // setting.
    v.SetKeyInterp(-3, INTERP_CYCLE, 4.0f, -1.0f);
    EXPECT_EQ("[\n\tkeys 3\n\t\t-3 5 4 -1 -1\n\t\t0 1 0.1 0.5 0\n\t\t10 1 0.1 0.5 2.5\n]\n",
              WriteBlock(v, true));

    AnimColor c;
    // MakeColor takes 0..255 channels and they are written as floats, so 255 becomes 1;
    // KW_ColorVector values appear as given.
    c.SetValue(0, MakeColor(255, 0, 0, 255));
    c.SetValue(4, KW_ColorVector(0.25f, 0.5f, 0.75f, 0.125f));
    c.SetKeyInterp(4, INTERP_NOISY, 0.05f, 2.0f);
    EXPECT_EQ("[\n\tkeys 2\n\t\t0 1 0.1 0.5 1 0 0 1\n\t\t4 4 0.05 2 0.25 0.5 0.75 0.125\n]\n",
              WriteBlock(c, true));

    AnimBool b;
    // Bools are written as the words true and false, though reading also takes 1 and 0.
    b.SetValue(7, true);
    EXPECT_EQ("[\n\tkeys 2\n\t\t0 1 0.1 0.5 false\n\t\t7 1 0.1 0.5 true\n]\n", WriteBlock(b, true));

    AnimString s;
    // Texts are written in double quotes with inner spaces kept.
    s.SetValue(0, "left arm");
    EXPECT_EQ("[\n\tkeys 1\n\t\t0 1 0.1 0.5 \"left arm\"\n]\n", WriteBlock(s, true));

    AnimVec3 v3;
    v3.SetValue(0, KW_Vector3(1, -2.5f, 0.1f));
    EXPECT_EQ("[\n\tkeys 1\n\t\t0 1 0.1 0.5 1 -2.5 0.1\n]\n", WriteBlock(v3, true));
}

TEST_F(ChannelBlock, ActionsAreWrittenOnlyWhenOneHasKeysAfterFrameZero)
{
    AnimVal v;
    v.ActivateAction("idle"); // only its frame-0 key
    v.ActivateAction(nullptr);
    const std::string plain = "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0\n]\n";
    // An action whose only key sits at frame 0 adds no actions section, so reading this text back
    // gives no actions and "idle" is lost.
    EXPECT_EQ(plain, WriteBlock(v, true));
    AnimVal back;
    ASSERT_TRUE(ReadBlock(back, plain));
    EXPECT_EQ(0, back.CountActions());

    AnimVal w;
    w.ActivateAction("a");
    // The key at 5 puts "a" past frame 0, which makes the section appear; "b", with only its
    // frame-0 key, is then written as well.
    w.SetValue(5, 3);
    w.ActivateAction("b");
    w.ActivateAction(nullptr);
    // Actions follow in creation order, each a quoted name and then its own block one level
    // deeper.
    const std::string expected =
        "[\n"
        "\tkeys 1\n"
        "\t\t0 1 0.1 0.5 0\n"
        "\tactions 2\n"
        "\t\t\"a\"\n"
        "\t\t[\n"
        "\t\t\tkeys 2\n"
        "\t\t\t\t0 1 0.1 0.5 0\n"
        "\t\t\t\t5 1 0.1 0.5 3\n"
        "\t\t]\n"
        "\t\t\"b\"\n"
        "\t\t[\n"
        "\t\t\tkeys 1\n"
        "\t\t\t\t0 1 0.1 0.5 0\n"
        "\t\t]\n"
        "]\n";
    EXPECT_EQ(expected, WriteBlock(w, true));
    // Without actions only the main keys are written, giving the same text as a channel that never
    // had any.
    EXPECT_EQ(plain, WriteBlock(w, false));

    AnimVal r;
    ASSERT_TRUE(ReadBlock(r, expected));
    ASSERT_EQ(2, r.CountActions());
    EXPECT_STREQ("a", r.ActionName(0));
    EXPECT_STREQ("b", r.ActionName(1));
    EXPECT_EQ(2, r.Action(0)->CountKeys());
    // Writing the read channel again gives identical text, so this block survives a full round
    // trip.
    EXPECT_EQ(expected, WriteBlock(r, true));
}

TEST_F(ChannelBlock, EveryKindRoundTripsWithActions)
{
    for (const Kind& k : kKinds) {
        auto ch = New(k.type);
        // The keys use kinds 0, 3 and 6 and parameters other than the defaults, so the round trip
        // shows kind and parameters are kept as written instead of being replaced.
        std::string block = std::string("[\n\tkeys 2\n\t\t0 0 0.1 0.5 ") + k.zero + "\n\t\t8 3 1 2 " +
                            k.value +
                            "\n\tactions 1\n\t\t\"walk\"\n\t\t[\n\t\t\tkeys 2\n\t\t\t\t0 1 0.1 0.5 " +
                            k.zero + "\n\t\t\t\t4 6 0 -1 " + k.value + "\n\t\t]\n]\n";
        std::string error;
        ASSERT_TRUE(ReadBlock(*ch, block, &error)) << k.file << ": " << error;
        EXPECT_EQ("", error);
        EXPECT_EQ(2, ch->CountKeys());
        // The key at 8 was written with kind 3, which reads back as INTERP_STEP.
        EXPECT_EQ(INTERP_STEP, ch->GetKeyInterpType(8));
        ASSERT_EQ(1, ch->CountActions()) << k.file;
        EXPECT_EQ(4, ch->Action(0)->GetKeyWhen(1));
        EXPECT_EQ(block, WriteBlock(*ch, true)) << k.file;

        // Duplicate copies the actions and key records too, since its text equals the block.
        std::unique_ptr<AnimChannel> copy(AnimChannel::Duplicate(ch.get()));
        EXPECT_EQ(block, WriteBlock(*copy, true)) << k.file;
    }
}

TEST_F(ChannelBlock, ReadingReplacesKeysAndValues)
{
    AnimVal v;
    // The current frame is set before reading so the check below shows that reading keeps it.
    v.SetCurFrame(5);
    v.SetValue(30, 9);
    v.ActivateAction("old");
    v.SetValue(3, 1);
    // Reading replaces the main keys, drops every action and returns to the main timeline even
    // though "old" was active.
    ASSERT_TRUE(ReadBlock(v, "[ keys 2 0 1 0.1 0.5 0 10 0 0.1 0.5 3 ]"));
    EXPECT_EQ(nullptr, v.CurrentAction());
    EXPECT_EQ(0, v.CountActions());
    ASSERT_EQ(2, v.CountKeys());
    EXPECT_EQ(INTERP_SMOOTH, v.GetKeyInterpType(0));
    EXPECT_EQ(INTERP_LINEAR, v.GetKeyInterpType(10));
    EXPECT_FLOAT_EQ(3.0f, v.GetValue(10));
    EXPECT_EQ(5, v.CurFrame());
    // The value is evaluated again at the kept frame 5: the smooth key at 0 runs to 3 at frame 10,
    // and half way gives 1.5.
    EXPECT_FLOAT_EQ(1.5f, v.value); // smooth from 0 to 3, half way

    // No keys at all: the zero value of the type.
    ASSERT_TRUE(ReadBlock(v, "[ keys 0 ]"));
    EXPECT_EQ(0, v.CountKeys());
    EXPECT_FLOAT_EQ(0.0f, v.GetValue(10));
    AnimColor c;
    c.SetValue(0, MakeColor(9, 9, 9, 9));
    ASSERT_TRUE(ReadBlock(c, "[\n\tkeys 0\n]\n"));
    EXPECT_EQ(0, c.CountKeys());
    // For a color the zero is opaque black, alpha 255 and red 0, not the 9s set before.
    EXPECT_EQ(255, c.value.a);
    EXPECT_EQ(0, c.value.r);

    // A block without a keys line keeps only the first key.
    AnimVal w;
    w.SetValue(0, 4);
    w.SetValue(10, 1);
    // "[ ]" has no keys line; the key at 0 stays and the one at 10 goes, so 4 holds at every
    // frame.
    ASSERT_TRUE(ReadBlock(w, "[ ]"));
    ASSERT_EQ(1, w.CountKeys());
    EXPECT_FLOAT_EQ(4.0f, w.GetValue(20));

    // Reading gives every action the main channel's first value.
    AnimVal s;
    // The action's own frame-0 value 99 is replaced by the main first value 7 while reading.
    ASSERT_TRUE(
        ReadBlock(s, "[ keys 1 0 1 0.1 0.5 7 actions 1 \"a\" [ keys 2 0 1 0.1 0.5 99 5 1 0.1 0.5 1 ] ]"));
    EXPECT_FLOAT_EQ(7.0f, static_cast<AnimVal*>(s.Action(0))->GetValue(0));
    EXPECT_FLOAT_EQ(7.0f, s.value);
}

TEST_F(ChannelBlock, BooleanAndStringValues)
{
    struct Case {
        const char* token;
        bool ok;
        bool value;
    };
    // Only true, false, 1 and 0 are taken; any other token, a closing bracket included, fails
    // check 67 of the bool reader.
    const Case cases[] = {
        {"true", true, true}, {"false", true, false}, {"1", true, true},
        {"0", true, false},   {"yes", false, false},  {"]", false, false},
    };
    for (const Case& c : cases) {
        AnimBool b;
        std::string error;
        bool ok = ReadBlock(b, std::string("[ keys 1 0 1 0.1 0.5 ") + c.token + " ]", &error);
        EXPECT_EQ(c.ok, ok) << c.token;
        if (ok)
            EXPECT_EQ(c.value, b.GetValue(0)) << c.token;
        else
            EXPECT_EQ(ReadError("lib_tavu/animbool", 67), error) << c.token;
    }

    // Quoted texts of any length read whole; an unterminated one fails.
    const std::string longText(5000, 'x');
    AnimString s;
    std::string error;
    // Without a closing quote the text runs to the end of input; as a key value this fails check
    // 67, as an action name check 79.
    EXPECT_FALSE(ReadBlock(s, "[ keys 1 0 1 0.1 0.5 \"" + longText, &error));
    EXPECT_EQ(ReadError("lib_tavu/animstring", 67), error);
    EXPECT_FALSE(ReadBlock(s, "[ keys 1 0 1 0.1 0.5 \"a\" actions 1 \"" + longText, &error));
    EXPECT_EQ(ReadError("lib_tavu/animstring", 79), error);
    // A closed 5000-character text reads back unchanged.
    ASSERT_TRUE(ReadBlock(s, "[ keys 1 0 1 0.1 0.5 \"" + longText + "\" ]", &error)) << error;
    EXPECT_EQ(longText, s.GetValue(0));
}

TEST_F(ChannelBlock, ReadErrorsNameTheFailedCheck)
{
    struct Case {
        std::string block;
        int check;
    };
    for (const Kind& k : kKinds) {
        const std::string v = k.value;
        // Each case breaks one place: a bad frame fails 63, kind 64, p1 65, p2 66, a missing value
        // 67, a bad keys count 50, a bad actions count 74, an unquoted or missing action name 79,
        // and missing text or an unclosed block 42.
        const Case cases[] = {
            {"[ keys 1 0 1 0.1 0.5 " + v, 42},
            {"", 42},
            {"[ keys x ]", 50},
            {"[ keys 1 x 1 0.1 0.5 " + v + " ]", 63},
            {"[ keys 1 0 x 0.1 0.5 " + v + " ]", 64},
            {"[ keys 1 0 1 x 0.5 " + v + " ]", 65},
            {"[ keys 1 0 1 0.1 x " + v + " ]", 66},
            {"[ keys 1 0 1 0.1 0.5 ]", 67},
            {"[ keys 2 0 1 0.1 0.5 " + v + " ]", 63},
            {"[ keys 1 0 1 0.1 0.5 " + v + " actions x ]", 74},
            {"[ keys 1 0 1 0.1 0.5 " + v + " actions 1 walk ]", 79},
            {"[ keys 1 0 1 0.1 0.5 " + v + " actions 2 \"a\" [ ] ]", 79},
            // A failing action block keeps its own message.
            {"[ keys 1 0 1 0.1 0.5 " + v + " actions 1 \"a\" [ keys x ] ]", 50},
            {"[ keys 1 0 1 0.1 0.5 " + v + " actions 1 \"a\" [ keys 1 0 1 0.1 0.5 ] ]", 67},
        };
        for (const Case& c : cases) {
            auto ch = New(k.type);
            // An active action and an extra key at 3 are set first, so the checks below show that
            // a failed read discards both.
            ch->ActivateAction("gone");
            ch->AddKey(3);
            std::string error;
            EXPECT_FALSE(ReadBlock(*ch, c.block, &error)) << k.file << ": " << c.block;
            // The color reader's checks are each one higher, which offset adds.
            EXPECT_EQ(ReadError(k.file, c.check + k.offset), error) << c.block;
            // After a failure: one key, no actions, main timeline.
            EXPECT_EQ(1, ch->CountKeys()) << c.block;
            EXPECT_EQ(0, ch->CountActions()) << c.block;
            EXPECT_EQ(nullptr, ch->CurrentAction()) << c.block;
        }
    }
}

TEST_F(ChannelBlock, ErrorsGiveTheLineNumber)
{
    AnimVal v;
    std::string error;
    EXPECT_FALSE(ReadBlock(v, "[\n\tkeys 1\n\t\t0 1 0.1 0.5\n]\n", &error));
    EXPECT_EQ(ReadError("lib_tavu/animval", 67, 4), error);

    AnimColor c;
    EXPECT_FALSE(ReadBlock(c, "[\n\tkeys 1\n\t\t0 1 0.1 q 0 0 0 1\n]\n", &error));
    EXPECT_EQ(ReadError("lib_tavu/animcolor", 67, 3), error);
}

TEST_F(ChannelBlock, UnknownKeywords)
{
    for (const Kind& k : kKinds) {
        auto ch = New(k.type);
        // The stray keyword "color" precedes the keys line.
        std::string block = std::string("[\n\tcolor\n\tkeys 1 0 1 0.1 0.5 ") + k.value + " ]";
        std::string error;
        bool ok = ReadBlock(*ch, block, &error);
        // The three-vector reader reads past the keyword and takes the key; every other reader
        // refuses it with a text that names the keyword and its line but no code file, and keeps
        // one key.
        if (k.type == CHANNEL_VEC3) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ("", error);
            EXPECT_FLOAT_EQ(3.0f, static_cast<AnimVec3*>(ch.get())->GetValue(0).z);
        } else {
            EXPECT_FALSE(ok) << k.file;
            EXPECT_EQ("Unknown keyword: color at line 2", error) << k.file;
            EXPECT_EQ(1, ch->CountKeys());
        }
    }
}

// Two channels read from one stream: the second read also fails, and the stream keeps the error of
// the first failure.
TEST_F(ChannelBlock, OnlyTheFirstErrorOfAStreamIsKept)
{
    KW_MemStream stream;
    const std::string text = "[ keys x ]";
    stream.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    AnimVal a, b;
    EXPECT_FALSE(a.Read(&stream, false));
    EXPECT_FALSE(b.Read(&stream, false));
    EXPECT_EQ(ReadError("lib_tavu/animval", 50), std::string(stream.Error().Text()));
}

// Blocks that the writer never produces and that would break evaluation are
// refused instead of being taken as they stand.
TEST_F(ChannelBlock, MalformedBlocksAreRefusedSafely)
{
    std::string error;
    AnimVal v;
    // Two keys on frame 5 are refused at the frame check 63, as are frames that go back from 9 to
    // 4.
    EXPECT_FALSE(ReadBlock(v, "[ keys 2 5 1 0.1 0.5 0 5 1 0.1 0.5 1 ]", &error));
    EXPECT_EQ(ReadError("lib_tavu/animval", 63), error);
    EXPECT_FALSE(ReadBlock(v, "[ keys 3 0 1 0.1 0.5 0 9 1 0.1 0.5 1 4 5 0 0 2 ]", &error));
    EXPECT_EQ(ReadError("lib_tavu/animval", 63), error);

    // Actions hold no actions of their own.
    EXPECT_FALSE(
        ReadBlock(v, "[ keys 1 0 1 0.1 0.5 0 actions 1 \"a\" [ keys 1 0 1 0.1 0.5 0 actions 0 ] ]", &error));
    EXPECT_EQ(ReadError("lib_tavu/animval", 74), error);

    // A huge announced count fails at the first missing key without
    // reserving room for all of it.
    auto start = std::chrono::steady_clock::now();
    // Only one of 2000000000 announced keys is present, so the second frame fails check 63 and the
    // channel is left with one key.
    EXPECT_FALSE(ReadBlock(v, "[ keys 2000000000 0 1 0.1 0.5 0 ]", &error));
    EXPECT_EQ(ReadError("lib_tavu/animval", 63), error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(1, v.CountKeys());

    // Many keys still read in full.
    std::string block = "[ keys 5000";
    // Frames 0, 2, ..., 9998 with values 0 to 4999, all of kind 0.
    for (int i = 0; i < 5000; i++)
        block += " " + std::to_string(i * 2) + " 0 0.1 0.5 " + std::to_string(i);
    block += " ]";
    ASSERT_TRUE(ReadBlock(v, block, &error)) << error;
    ASSERT_EQ(5000, v.CountKeys());
    EXPECT_FLOAT_EQ(4999.0f, v.GetValue(9998));
    // Frame 4001 lies half way between 4000 (value 2000) and 4002 (value 2001), and the linear
    // kind gives 2000.5.
    EXPECT_FLOAT_EQ(2000.5f, v.GetValue(4001));
    // After a long read a further key is still added.
    v.SetValue(20000, 1);
    EXPECT_EQ(5001, v.CountKeys());
}

TEST_F(ChannelBlock, WritersQuoteTextsSoTheyReadBack)
{
    AnimString s;
    s.SetValue(0, "say \"hi\"");
    // Quotes appear in a value and in an action name, and the check below applies to both.
    s.ActivateAction("a \"b\"");
    s.SetValue(3, "x");
    s.ActivateAction(nullptr);
    AnimString back;
    std::string error;
    const std::string text = WriteBlock(s, true);
    ASSERT_TRUE(ReadBlock(back, text, &error)) << error;
    // A '"' inside a text is written as '\''; nothing else changes.
    EXPECT_EQ(text.find("hi\""), std::string::npos) << text;
    EXPECT_STREQ("say 'hi'", back.GetValue(0));
    ASSERT_EQ(1, back.CountActions());
    AnimString* action = static_cast<AnimString*>(back.Action(0));
    EXPECT_STREQ("a 'b'", back.ActionName(0));
    ASSERT_EQ(2, action->CountKeys());
    EXPECT_STREQ("x", action->GetValue(3));
    // The action's frame-0 value is the main one, with its quotes replaced as well.
    EXPECT_STREQ("say 'hi'", action->GetValue(0));
}

} // namespace
