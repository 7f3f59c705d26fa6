// The text format on top of both concrete streams: exact written bytes,
// round trips, reader limits, errors and paths.
#include "kw_stream_test_util.h"

#include "foundation/kw_color.h"
#include "foundation/kw_geometry.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// Every TEST_P below runs once for the file stream and once for the memory stream; fStreams
// supplies the writer, the readers and the written text for the kind named by the parameter.
class TextFormatTest : public ::testing::TestWithParam<StreamKind> {
protected:
    TextFormatTest() : fStreams(GetParam()) {}
    StreamUnderTest fStreams;
};

// Names each instance after its stream kind, so a failure shows which stream broke.
INSTANTIATE_TEST_SUITE_P(Streams, TextFormatTest, ::testing::Values(StreamKind::File, StreamKind::Memory),
                         [](const ::testing::TestParamInfo<StreamKind>& info) {
                             return std::string(KindName(info.param));
                         });

// ---------------------------------------------------------------------------
// Written bytes

TEST_P(TextFormatTest, FloatForm)
{
    // Floats are written with at most six decimals, dropping trailing zeros and the point. Values
    // that round to zero, negative zero included, become "0". Values that round outside the 32-bit
    // integer range keep a trailing '.': 2147483648 gives "2147483648." while -2147483648 gives no
    // point.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {2.0f, "2"},
        {0.5f, "0.5"},
        {-0.0000004f, "0"},
        {1.0000015f, "1.000002"},
        {-1.5f, "-1.5"},
        {3.9999996f, "4"},
        {-1.25f, "-1.25"},
        {1.0f / 3.0f, "0.333333"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {-2.0f, "-2"},
        {-0.4f, "-0.4"},
        {0.0000015f, "0.000002"},
        {1.0000009f, "1"}, // within 1e-6 of 1
        {100.25f, "100.25"},
        {-2147483648.0f, "-2147483648"},
        {2147483648.0f, "2147483648."}, // rounds outside the 32-bit range
        {3.0e9f, "3000000000."},
    };
    for (const Case& c : cases) {
        // Writer() is called again for each case, and the check expects only this case's text, so
        // every call must hand back an empty stream.
        KW_IoStream& s = fStreams.Writer();
        s.WriteFloat(c.value);
        EXPECT_EQ(fStreams.Written(), c.text) << "value " << c.value;
    }
}

TEST_P(TextFormatTest, EveryWriteOperationWritesExactBytes)
{
    // WriteText(nullptr) writes nothing, and WriteBool writes no separator, so true and false run
    // together. Colours are written as four integers and colour vectors as four floats. The tiny
    // -1e-7 becomes "0". WriteQuoted writes tab and newline unescaped, and writes a null text as
    // an empty pair of quotes.
    KW_IoStream& s = fStreams.Writer();
    s.WriteChar('x');
    s.WriteText("abc");
    s.WriteText(nullptr);
    s.WriteSpace();
    s.WriteTab();
    s.WriteComma();
    s.WriteNewline();
    s.WriteInt(-42);
    s.WriteSpace();
    s.WriteInt(INT32_MIN);
    s.WriteSpace();
    s.WriteBool(true);
    s.WriteBool(false);
    s.WriteSpace();
    s.WriteColor(MakeColor(1, 22, 255, 0));
    s.WriteSpace();
    s.WriteColorVector(KW_ColorVector(1.0f, 0.5f, 0.0f, 0.25f));
    s.WriteSpace();
    s.WriteVector2(KW_Vector2(-3.5f, 2.0f));
    s.WriteSpace();
    s.WriteVector3(KW_Vector3(0.1f, 7.0f, -0.0000001f));
    s.WriteSpace();
    s.WriteQuoted("two words\tand\nbreak");
    s.WriteQuoted(nullptr);
    EXPECT_EQ(fStreams.Written(),
              "xabc \t,\n-42 -2147483648 truefalse 1 22 255 0 1 0.5 0 0.25 -3.5 2 0.1 7 0 "
              "\"two words\tand\nbreak\"\"\"");
}

TEST_P(TextFormatTest, OverloadedWriteMatchesNamedOperations)
{
    rgb_color color = MakeColor(10, 20, 30, 40);
    KW_IoStream& s = fStreams.Writer();
    s.Write('c');
    s.Write(" text ");
    s.Write(7);
    s.Write(' ');
    s.Write(0.75f);
    s.Write(' ');
    s.Write(true);
    s.Write(' ');
    s.Write(color);
    s.Write(' ');
    // A colour vector built from three values is written with a fourth value of 1, as the expected
    // "0.5 0.5 0.5 1" shows.
    s.Write(KW_ColorVector(0.5f, 0.5f, 0.5f));
    s.Write(' ');
    s.Write(KW_Vector2(1.0f, 2.0f));
    s.Write(' ');
    s.Write(KW_Vector3(1.0f, 2.0f, 3.5f));
    EXPECT_EQ(fStreams.Written(), "c text 7 0.75 true 10 20 30 40 0.5 0.5 0.5 1 1 2 1 2 3.5");
}

TEST_P(TextFormatTest, IndentedBlockLayout)
{
    // A block at depth 1 with two key lines one level deeper still.
    KW_IoStream& s = fStreams.Writer();
    // WriteIndent writes one tab for each level of depth; Indent and Unindent only change that
    // depth.
    s.Indent();
    s.WriteIndent();
    s.WriteText("[");
    s.WriteNewline();
    s.Indent();
    s.WriteIndent();
    s.WriteText("keys ");
    s.WriteInt(2);
    s.WriteNewline();
    s.Indent();
    struct Key {
        int frame;
        int kind;
        bool value;
    } keys[] = {{0, 1, true}, {12, 0, false}};
    for (const Key& k : keys) {
        s.WriteIndent();
        s.WriteInt(k.frame);
        s.WriteSpace();
        s.WriteInt(k.kind);
        s.WriteSpace();
        s.WriteFloat(0.1f);
        s.WriteSpace();
        s.WriteFloat(0.5f);
        s.WriteSpace();
        s.WriteBool(k.value);
        s.WriteNewline();
    }
    s.Unindent();
    s.Unindent();
    s.WriteIndent();
    s.WriteText("]");
    s.WriteNewline();
    EXPECT_EQ(fStreams.Written(), "\t[\n\t\tkeys 2\n\t\t\t0 1 0.1 0.5 true\n\t\t\t12 0 0.1 0.5 false\n\t]\n");
}

// Unindent at depth 0 stays at 0. So the first '|' has no tab, three Indent calls give three tabs,
// four Unindent calls bring 3 back to 0, and one more Indent gives the final single tab.
TEST_P(TextFormatTest, IndentDepthNeverGoesBelowZero)
{
    KW_IoStream& s = fStreams.Writer();
    s.Unindent();
    s.WriteIndent();
    s.WriteChar('|');
    s.Indent();
    s.Indent();
    s.Indent();
    s.WriteIndent();
    s.WriteChar('|');
    s.Unindent();
    s.Unindent();
    s.Unindent();
    s.Unindent();
    s.Indent();
    s.WriteIndent();
    EXPECT_EQ(fStreams.Written(), "|\t\t\t|\t");
}

TEST_P(TextFormatTest, ReadingStreamWritesNothing)
{
    const std::string text = "12 0.5 true \"q\"\n";
    KW_IoStream& s = fStreams.ReaderOf(text);
    s.Indent();
    s.WriteChar('x');
    s.WriteText("abc");
    s.WriteSpace();
    s.WriteTab();
    s.WriteNewline();
    s.WriteComma();
    s.WriteIndent();
    s.WriteInt(5);
    s.WriteFloat(1.5f);
    s.WriteBool(true);
    s.WriteColor(MakeColor(1, 2, 3, 4));
    s.WriteColorVector(KW_ColorVector());
    s.WriteVector2(KW_Vector2(1, 2));
    s.WriteVector3(KW_Vector3(1, 2, 3));
    s.WriteQuoted("q");
    s.WritePath("/a/b");
    s.Write(3);
    EXPECT_EQ(s.WriteBytes("zz", 2), 0);
    EXPECT_EQ(s.Size(), (int32_t)text.size());
    // Still reads the original text from the start.
    int32_t i = 0;
    EXPECT_TRUE(s.ReadInt(i));
    EXPECT_EQ(i, 12);
    if (GetParam() == StreamKind::File) {
        s.Close();
        EXPECT_EQ(ReadWholeFile(fStreams.FilePath()), text);
    }
}

// ---------------------------------------------------------------------------
// Round trips

TEST_P(TextFormatTest, EveryValueKindRoundTrips)
{
    // Each value kind written by the writer must read back through the matching reader, including
    // both ends of the int32 range and a quoted text of kMaxTokenLength characters.
    const int32_t ints[] = {0, 1, -1, 123456, INT32_MAX, INT32_MIN};
    const float floats[] = {0.0f, 2.0f, -0.5f, 0.333333f, 1234.5f, -99999.125f, 0.000002f};
    const std::string longText(KW_IoStream::kMaxTokenLength, 'q');
    const char* quoted[] = {
        "", "plain", "two words", "tab\there", "line\nbreak", "C:\\back\\slash", longText.c_str()};
    rgb_color color = MakeColor(0, 128, 255, 17);
    KW_ColorVector colorVector(0.25f, -0.5f, 1.5f, 0.75f);
    KW_Vector2 v2(-1.5f, 1e6f);
    KW_Vector3 v3(0.125f, -7.0f, 3.0f);

    KW_IoStream& w = fStreams.Writer();
    for (int32_t v : ints) {
        w.WriteInt(v);
        w.WriteNewline();
    }
    for (float v : floats) {
        w.WriteFloat(v);
        w.WriteSpace();
    }
    w.WriteBool(true);
    w.WriteTab();
    w.WriteBool(false);
    w.WriteNewline();
    w.WriteColor(color);
    w.WriteSpace();
    w.WriteColorVector(colorVector);
    w.WriteSpace();
    w.WriteVector2(v2);
    w.WriteSpace();
    w.WriteVector3(v3);
    w.WriteNewline();
    w.WriteText("keyword [ ]");
    w.WriteNewline();
    for (const char* q : quoted) {
        w.WriteQuoted(q);
        w.WriteSpace();
    }
    w.WriteChar('!');

    KW_IoStream& r = fStreams.Reader();
    for (int32_t v : ints) {
        int32_t got = 7;
        ASSERT_TRUE(r.ReadInt(got));
        EXPECT_EQ(got, v);
    }
    for (float v : floats) {
        float got = 7;
        ASSERT_TRUE(r.ReadFloat(got));
        // The tolerance allows for the six decimals that WriteFloat keeps, scaled by the size of
        // the value.
        EXPECT_NEAR(got, v, 5e-7f * (1.0f + std::fabs(v))) << v;
    }
    bool b1 = false, b2 = true;
    ASSERT_TRUE(r.ReadBool(b1));
    ASSERT_TRUE(r.ReadBool(b2));
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);

    rgb_color c = MakeColor(9, 9, 9, 9);
    ASSERT_TRUE(r.ReadColor(c));
    EXPECT_EQ(memcmp(&c, &color, sizeof c), 0);
    KW_ColorVector cv(0, 0, 0, 0);
    ASSERT_TRUE(r.ReadColorVector(cv));
    EXPECT_FLOAT_EQ(cv.r, 0.25f);
    EXPECT_FLOAT_EQ(cv.g, -0.5f);
    EXPECT_FLOAT_EQ(cv.b, 1.5f);
    EXPECT_FLOAT_EQ(cv.a, 0.75f);
    KW_Vector2 rv2;
    ASSERT_TRUE(r.Read(rv2));
    EXPECT_FLOAT_EQ(rv2.x, -1.5f);
    EXPECT_FLOAT_EQ(rv2.y, 1e6f);
    KW_Vector3 rv3;
    ASSERT_TRUE(r.Read(rv3));
    EXPECT_FLOAT_EQ(rv3.x, 0.125f);
    EXPECT_FLOAT_EQ(rv3.y, -7.0f);
    EXPECT_FLOAT_EQ(rv3.z, 3.0f);

    KW_String token;
    ASSERT_TRUE(r.ReadToken(token));
    EXPECT_STREQ(token.Text(), "keyword");
    // The argument-free ReadToken returns a pointer to the token, or null when no token is left.
    const char* bracket = r.ReadToken();
    ASSERT_NE(bracket, nullptr);
    EXPECT_STREQ(bracket, "[");
    char small[8];
    // The buffer form copies the token into the caller's array of the given size.
    ASSERT_TRUE(r.ReadToken(sizeof small, small));
    EXPECT_STREQ(small, "]");

    for (const char* q : quoted) {
        KW_String got("old");
        ASSERT_TRUE(r.ReadQuoted(got)) << q;
        EXPECT_STREQ(got.Text(), q);
    }
    char ch = 0;
    // ReadQuoted stops right after the closing quote, and ReadChar returns the next raw character
    // without skipping blanks, so the separating space comes back first.
    ASSERT_TRUE(r.ReadChar(ch)); // the blank after the last quoted string
    EXPECT_EQ(ch, ' ');
    ASSERT_TRUE(r.ReadChar(ch));
    EXPECT_EQ(ch, '!');
    EXPECT_FALSE(r.ReadChar(ch));
    EXPECT_EQ(r.ReadToken(), nullptr);
    EXPECT_FALSE(r.ReadToken(token));
    // A failed ReadToken leaves the last token in the string.
    EXPECT_STREQ(token.Text(), "keyword");
}

TEST_P(TextFormatTest, AfterWritingRewindReadsBack)
{
    // The scan operations do not look at the mode.
    KW_IoStream& s = fStreams.Writer();
    s.WriteText("12 0.5 true");
    s.Rewind();
    int32_t i = 0;
    float f = 0;
    bool b = false;
    EXPECT_TRUE(s.ReadInt(i));
    EXPECT_TRUE(s.ReadFloat(f));
    EXPECT_TRUE(s.ReadBool(b));
    EXPECT_EQ(i, 12);
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(b);
}

// ---------------------------------------------------------------------------
// Reading

TEST_P(TextFormatTest, BooleanTokens)
{
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {
        {"true", true, true},   {"1", true, true},     {" \n\tfalse", true, false}, {"0", true, false},
        {"TRUE", false, false}, {"yes", false, false}, {"", false, false},          {"-1", false, false},
    };
    for (const Case& c : cases) {
        KW_IoStream& s = fStreams.ReaderOf(c.text);
        bool value = !c.value;
        EXPECT_EQ(s.ReadBool(value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : !c.value) << "'" << c.text << "'";
    }
}

TEST_P(TextFormatTest, NumberTokensBothStreamsAgreeOn)
{
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    } ints[] = {
        {"42", true, 42},
        {"\n\n  -17", true, -17},
        {"007", true, 7},
        {"12-3", true, 12},
        {"-", false, 0},
        {"x1", false, 0},
        {"", false, 0},
        {"99999999999", true, INT32_MAX},
        {"-99999999999", true, INT32_MIN},
    };
    for (const IntCase& c : ints) {
        KW_IoStream& s = fStreams.ReaderOf(c.text);
        int32_t value = 555;
        EXPECT_EQ(s.ReadInt(value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : 555) << "'" << c.text << "'";
    }
    struct FloatCase {
        const char* text;
        bool ok;
        float value;
    } floats[] = {
        {"0.5", true, 0.5f},  {"-1.25", true, -1.25f}, {" 3", true, 3.0f},    {".5", true, 0.5f},
        {"-.5", true, -0.5f}, {"2.", true, 2.0f},      {"1.5.7", true, 1.5f}, {".", false, 0},
        {"abc", false, 0},    {"", false, 0},
    };
    for (const FloatCase& c : floats) {
        KW_IoStream& s = fStreams.ReaderOf(c.text);
        float value = 555;
        EXPECT_EQ(s.ReadFloat(value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : 555.0f) << "'" << c.text << "'";
    }
}

// Input the writers never produce is read differently by the two streams. The file stream accepts
// a leading '+' and exponents and rejects booleans followed by more characters. The memory stream
// rejects '+', stops before an exponent ("1e3" gives 1) and accepts a boolean prefix ("truex",
// "10", "0.0").
TEST(TextFormatStreamsDiffer, WhereOurWritersNeverGo)
{
    // input, what the file stream gives, what the memory stream gives
    struct IntCase {
        const char* text;
        bool fileOk;
        int32_t fileValue;
        bool memOk;
        int32_t memValue;
    } ints[] = {
        {"+5", true, 5, false, 0},
    };
    struct FloatCase {
        const char* text;
        bool fileOk;
        float fileValue;
        bool memOk;
        float memValue;
    } floats[] = {
        {"1e3", true, 1000.0f, true, 1.0f}, // the memory stream stops early
        {"+2.5", true, 2.5f, false, 0.0f},
        {"2.5E-1", true, 0.25f, true, 2.5f},
    };
    struct BoolCase {
        const char* text;
        bool fileOk;
        bool memOk;
        bool memValue;
    } bools[] = {
        {"truex", false, true, true},
        {"10", false, true, true},
        {"falsehood", false, true, false},
        {"0.0", false, true, false},
    };
    for (StreamKind kind : {StreamKind::File, StreamKind::Memory}) {
        bool file = kind == StreamKind::File;
        for (const IntCase& c : ints) {
            StreamUnderTest st(kind);
            int32_t v = 0;
            EXPECT_EQ(st.ReaderOf(c.text).ReadInt(v), file ? c.fileOk : c.memOk) << c.text;
            EXPECT_EQ(v, file ? c.fileValue : c.memValue) << c.text;
        }
        for (const FloatCase& c : floats) {
            StreamUnderTest st(kind);
            float v = 0;
            EXPECT_EQ(st.ReaderOf(c.text).ReadFloat(v), file ? c.fileOk : c.memOk) << c.text;
            EXPECT_EQ(v, file ? c.fileValue : c.memValue) << c.text;
        }
        for (const BoolCase& c : bools) {
            StreamUnderTest st(kind);
            bool v = false;
            EXPECT_EQ(st.ReaderOf(c.text).ReadBool(v), file ? c.fileOk : c.memOk) << c.text;
            // The file stream's stored value is not checked for booleans, only whether the read
            // succeeded.
            if (!file && c.memOk) {
                EXPECT_EQ(v, c.memValue) << c.text;
            }
        }
    }

    // A token longer than 254 characters: pieces of 254 from a file, a
    // failure from memory.
    std::string longToken = std::string(254, 'a') + "bcd";
    {
        // From a file, a token longer than 254 characters comes back in pieces of at most 254, and
        // the remaining "bcd" is read as the next token.
        StreamUnderTest st(StreamKind::File);
        KW_IoStream& s = st.ReaderOf(longToken + " next");
        KW_String t;
        ASSERT_TRUE(s.ReadToken(t));
        EXPECT_EQ(std::string(t.Text()), std::string(254, 'a'));
        ASSERT_TRUE(s.ReadToken(t));
        EXPECT_STREQ(t.Text(), "bcd");
        ASSERT_TRUE(s.ReadToken(t));
        EXPECT_STREQ(t.Text(), "next");
    }
    {
        // From memory the same token fails as a whole and leaves the string unchanged.
        StreamUnderTest st(StreamKind::Memory);
        KW_IoStream& s = st.ReaderOf(longToken + " next");
        KW_String t("old");
        EXPECT_FALSE(s.ReadToken(t));
        EXPECT_STREQ(t.Text(), "old");
    }
}

TEST_P(TextFormatTest, TokenOfExactly254CharactersAndCutToBuffer)
{
    // 254 characters is the longest token read whole. A 4-byte buffer then receives the first 3
    // characters of "abcdef" and a terminator, and the read still succeeds.
    std::string token(254, 'k');
    KW_IoStream& s = fStreams.ReaderOf(token + "\nabcdef");
    KW_String t;
    ASSERT_TRUE(s.ReadToken(t));
    EXPECT_EQ(t.Length(), 254);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(s.ReadToken(sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "abc");
}

TEST_P(TextFormatTest, ColourReadIsClamped)
{
    // Colour components are clamped to 0 to 255: 300 becomes 255 and -5 becomes 0.
    KW_IoStream& s = fStreams.ReaderOf("300 -5 128 255");
    rgb_color c = MakeColor(1, 1, 1, 1);
    ASSERT_TRUE(s.Read(c));
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 128);
    EXPECT_EQ(c.a, 255);
}

TEST_P(TextFormatTest, CompoundReadStoresNothingUnlessComplete)
{
    {
        // Compound reads store nothing unless every part was read: a colour missing its fourth
        // number, a colour vector missing alpha, a vector with a non-number in it.
        KW_IoStream& s = fStreams.ReaderOf("1 2 3 ]");
        rgb_color c = MakeColor(9, 8, 7, 6);
        EXPECT_FALSE(s.ReadColor(c));
        EXPECT_EQ(c.r, 9);
        EXPECT_EQ(c.g, 8);
        EXPECT_EQ(c.b, 7);
        EXPECT_EQ(c.a, 6);
    }
    {
        KW_IoStream& s = fStreams.ReaderOf("0.5 0.5 0.5");
        KW_ColorVector c(0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_FALSE(s.ReadColorVector(c));
        EXPECT_EQ(c.r, 0.1f);
        EXPECT_EQ(c.a, 0.4f);
    }
    {
        KW_IoStream& s = fStreams.ReaderOf("4");
        KW_Vector2 v(7, 8);
        EXPECT_FALSE(s.ReadVector2(v));
        EXPECT_EQ(v.x, 7.0f);
        EXPECT_EQ(v.y, 8.0f);
    }
    {
        KW_IoStream& s = fStreams.ReaderOf("4 5 x");
        KW_Vector3 v(7, 8, 9);
        EXPECT_FALSE(s.ReadVector3(v));
        EXPECT_EQ(v.x, 7.0f);
        EXPECT_EQ(v.y, 8.0f);
        EXPECT_EQ(v.z, 9.0f);
    }
}

TEST_P(TextFormatTest, QuotedStringLimits)
{
    // Quoted texts have no length limit: 255 characters and more, which
    // earlier versions refused, read whole.
    std::string s254(254, 'a');
    std::string s255(255, 'b');
    std::string s5000(5000, 'c');
    struct Case {
        std::string text;
        bool ok;
        std::string value;
    } cases[] = {
        {"\"" + s254 + "\"", true, s254},
        {"\"" + s255 + "\"", true, s255},
        {"\"" + s5000 + "\" tail", true, s5000},
        {"\"" + s5000, false, ""},
        {std::string("\"nul\0ends\"", 10), true, "nul"},
        {"  \n\t\"spaced\"", true, "spaced"},
        {"\"\"", true, ""},
        {"\"runs to the end", false, ""},
        {"'single'", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // On each failure the string keeps its earlier value "old".
        KW_IoStream& s = fStreams.ReaderOf(c.text);
        KW_String got("old");
        EXPECT_EQ(s.ReadQuoted(got), c.ok) << c.text.substr(0, 20);
        EXPECT_STREQ(got.Text(), c.ok ? c.value.c_str() : "old");
    }
}

TEST_P(TextFormatTest, QuotedOpeningCharacterIsConsumedEvenWhenWrong)
{
    // ReadQuoted consumes the first non-blank character even when it is not a quote, so the
    // following ReadInt starts at "12".
    KW_IoStream& s = fStreams.ReaderOf("x12");
    KW_String got;
    EXPECT_FALSE(s.ReadQuoted(got));
    int32_t v = 0;
    ASSERT_TRUE(s.ReadInt(v));
    EXPECT_EQ(v, 12);
}

TEST_P(TextFormatTest, ScanQuotedIntoSmallBuffer)
{
    // A buffer of size s holds at most s - 2 characters.
    KW_IoStream& s = fStreams.ReaderOf("\"abc\" \"abcd\"");
    // With a 5-byte buffer "abc" (3 = 5 - 2 characters) fits, while "abcd" is one too many and
    // fails.
    char buffer[5];
    EXPECT_TRUE(s.ScanQuoted(sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(s.ScanQuoted(sizeof buffer, buffer));
}

TEST_P(TextFormatTest, Lines)
{
    {
        // "\r" and "\n" each end a line, so "\r\n" yields "ab" followed by an empty line. A call
        // with no further line fails and leaves the buffer alone.
        KW_IoStream& s = fStreams.ReaderOf("ab\r\ncd\n");
        char line[256];
        ASSERT_TRUE(s.ScanLine(sizeof line, line));
        EXPECT_STREQ(line, "ab");
        ASSERT_TRUE(s.ScanLine(sizeof line, line));
        EXPECT_STREQ(line, "");
        ASSERT_TRUE(s.ScanLine(sizeof line, line));
        EXPECT_STREQ(line, "cd");
        strcpy(line, "old");
        EXPECT_FALSE(s.ScanLine(sizeof line, line));
        EXPECT_STREQ(line, "old");
    }
    {
        // A 256-byte buffer takes a 254-character line; the 255-character line fails.
        std::string text = std::string(254, 'l') + "\n" + std::string(255, 'm') + "\n";
        KW_IoStream& s = fStreams.ReaderOf(text);
        char line[256];
        ASSERT_TRUE(s.ScanLine(sizeof line, line));
        EXPECT_EQ(strlen(line), 254u);
        EXPECT_FALSE(s.ScanLine(sizeof line, line));
    }
    {
        // A last line without a line end does not count as a line.
        KW_IoStream& s = fStreams.ReaderOf("no end");
        char line[256];
        EXPECT_FALSE(s.ScanLine(sizeof line, line));
    }
    {
        // A line longer than the buffer is cut to fit, size - 1 characters, and the read still
        // succeeds.
        KW_IoStream& s = fStreams.ReaderOf("abcdef\n");
        char line[4];
        ASSERT_TRUE(s.ScanLine(sizeof line, line));
        EXPECT_STREQ(line, "abc");
    }
}

TEST_P(TextFormatTest, SkipLineSkipPastAndChars)
{
    // SkipLine also accepts a lone '\r' as a line end. SkipPast consumes the delimiter itself, so
    // the next character is 't'. Both fail once the end is reached without a match.
    KW_IoStream& s = fStreams.ReaderOf("first line\rsecond;third");
    EXPECT_TRUE(s.SkipLine());
    char ch = 0;
    ASSERT_TRUE(s.ScanChar(&ch));
    EXPECT_EQ(ch, 's');
    EXPECT_TRUE(s.SkipPast(';'));
    ASSERT_TRUE(s.ScanChar(&ch));
    EXPECT_EQ(ch, 't');
    EXPECT_FALSE(s.SkipPast(';'));
    EXPECT_FALSE(s.SkipLine());
    EXPECT_FALSE(s.ScanChar(&ch));
}

// ---------------------------------------------------------------------------
// Writers never produce text their reader rejects

TEST_P(TextFormatTest, QuotedTextIsWrittenReadablyAndWhole)
{
    // A '"' inside the text would end it early, so it is written as '\''.
    // Long texts are written whole (earlier versions cut them to 254 bytes,
    // losing the end of long notes and names on saving).
    std::string s300(300, 'x');
    // Two-byte UTF-8 sequences, 256 bytes in all, must pass through unchanged.
    std::string umlauts;
    for (int i = 0; i < 128; i++)
        umlauts += "\xC3\xA4";
    std::string note;
    for (int i = 0; i < 5000; i++)
        note += (char)('a' + i % 26);
    struct Case {
        std::string text;
        std::string readBack;
    } cases[] = {
        {"say \"hi\"", "say 'hi'"},
        {"\"", "'"},
        {s300, s300},
        {umlauts, umlauts},
        {note, note},
        {std::string(250, 'y') + "\"\"\"\"\"", std::string(250, 'y') + "'''''"},
    };
    KW_IoStream& w = fStreams.Writer();
    for (const Case& c : cases) {
        w.WriteQuoted(c.text.c_str());
        w.WriteNewline();
    }
    // A number written after the quoted texts shows that every quoted text ended where it should.
    w.WriteInt(77);

    KW_IoStream& r = fStreams.Reader();
    for (const Case& c : cases) {
        KW_String got;
        ASSERT_TRUE(r.ReadQuoted(got)) << c.text.substr(0, 20);
        EXPECT_EQ(std::string(got.Text()), c.readBack);
    }
    int32_t tail = 0;
    ASSERT_TRUE(r.ReadInt(tail)); // everything after still reads
    EXPECT_EQ(tail, 77);
}

TEST_P(TextFormatTest, ReadableQuotedTextIsWrittenUnchanged)
{
    std::string s254(254, 'w');
    // Text with no '"' in it, single quotes, backslashes and UTF-8 included, is written byte for
    // byte between the quotes.
    const char* texts[] = {"", "a 'b' c", "back\\slash", "tab\t\nnewline", s254.c_str(), "\xC3\xA4\xC3\xB6"};
    for (const char* t : texts) {
        KW_IoStream& w = fStreams.Writer();
        w.WriteQuoted(t);
        EXPECT_EQ(fStreams.Written(), "\"" + std::string(t) + "\"");
    }
}

// ---------------------------------------------------------------------------
// Errors and line numbers

TEST_P(TextFormatTest, LineNumber)
{
    // Counting starts at 1. Reading "one", "two", "two" crosses one line end, giving 2, and
    // reading "three" crosses the next, giving 3.
    KW_IoStream& s = fStreams.ReaderOf("one\ntwo two\nthree four\n");
    EXPECT_EQ(s.LineNumber(), 1);
    KW_String t;
    ASSERT_TRUE(s.ReadToken(t));
    ASSERT_TRUE(s.ReadToken(t));
    ASSERT_TRUE(s.ReadToken(t));
    EXPECT_EQ(s.LineNumber(), 2);
    ASSERT_TRUE(s.ReadToken(t));
    EXPECT_STREQ(t.Text(), "three");
    EXPECT_EQ(s.LineNumber(), 3);
    // The position is unchanged by counting.
    ASSERT_TRUE(s.ReadToken(t));
    EXPECT_STREQ(t.Text(), "four");
}

TEST_P(TextFormatTest, ErrorTexts)
{
    KW_IoStream& s = fStreams.ReaderOf("a\nb\nbogus 1\n");
    EXPECT_STREQ(s.Error().Text(), "");
    KW_String t;
    ASSERT_TRUE(s.ReadToken(t));
    ASSERT_TRUE(s.ReadToken(t));
    ASSERT_TRUE(s.ReadToken(t));
    // SetUnknownKeyword builds its text from the keyword and the current line number.
    s.SetUnknownKeyword(t.Text());
    EXPECT_STREQ(s.Error().Text(), "Unknown keyword: bogus at line 3");
    // Only the first error stays, general texts after it included.
    s.SetReadError("kw_channel.cpp", 12);
    s.SetError("later");
    EXPECT_STREQ(s.Error().Text(), "Unknown keyword: bogus at line 3");

    // Only ClearError lets a new error in; SetReadError then names the stream's line and the given
    // code file and line.
    s.ClearError();
    s.SetReadError("kw_channel.cpp", 12);
    EXPECT_STREQ(s.Error().Text(), "Read error at line 3. In code file kw_channel.cpp, line 12.");
    s.ClearError();
    s.SetError("first");
    s.SetError("second");
    EXPECT_STREQ(s.Error().Text(), "first");
    s.ClearError();
    s.SetError("new");
    EXPECT_STREQ(s.Error().Text(), "new");
    // A successful read does not clear it.
    int32_t v;
    ASSERT_TRUE(s.ReadInt(v));
    EXPECT_STREQ(s.Error().Text(), "new");
}

// ---------------------------------------------------------------------------
// Paths

TEST(TextFormatPaths, WritePathRelativeToTheFileFolder)
{
    // WritePath writes a path below the document's folder relative to that folder. Everything else
    // is written unchanged: "film2" is not taken for a subfolder of "film" just because it shares
    // the prefix, the folder itself is not shortened, and relative and empty paths pass through.
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_EQ(mkdir(dir.File("film").c_str(), 0700), 0);
    const std::string doc = dir.File("film/a.tavu");
    const std::string film = dir.File("film");
    struct Case {
        std::string path;
        std::string written;
    } cases[] = {
        {film + "/img/a.png", "img/a.png"},
        {film + "/a.png", "a.png"},
        {film + "/x/y/z.png", "x/y/z.png"},
        {dir.File("film2/a.png"), dir.File("film2/a.png")}, // film2 is not below film
        {film, film},                                       // the folder itself
        {"/tmp/a.png", "/tmp/a.png"},
        {"rel/a.png", "rel/a.png"},
        {"", ""},
    };
    for (const Case& c : cases) {
        KW_FileStream s;
        ASSERT_EQ(s.Open(doc.c_str(), false), 0);
        s.WritePath(c.path.c_str());
        s.Close();
        EXPECT_EQ(ReadWholeFile(doc), "\"" + c.written + "\"") << c.path;
    }
    // A memory stream writes the path unchanged.
    KW_MemStream m;
    ASSERT_EQ(m.OpenWrite(0), 0);
    std::string p = film + "/img/a.png";
    m.WritePath(p.c_str());
    EXPECT_EQ(std::string(m.Data(), (size_t)m.Size()), "\"" + p + "\"");
}

TEST(TextFormatPaths, WritePathNextToAFileWithoutFolder)
{
    // A document in the root folder, or given by a bare name, has no folder:
    // paths are written unchanged.
    TempFolder dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // Changes the working folder so the bare name "doc.tavu" opens inside the temporary folder;
    // the old one is restored at the end.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    KW_FileStream s;
    ASSERT_EQ(s.Open("doc.tavu", false), 0);
    s.WritePath("img/a.png");
    s.WritePath((dir.Path() + "/b.png").c_str());
    s.Close();
    EXPECT_EQ(ReadWholeFile(dir.File("doc.tavu")), "\"img/a.png\"\"" + dir.Path() + "/b.png\"");
    ASSERT_EQ(chdir(old), 0);
}

TEST(TextFormatPaths, ReadPathResolvesAgainstTheFileFolder)
{
    // ReadPath joins a relative path to the document's folder with '/'. Absolute paths, "C:x" and
    // the empty path are returned as read.
    TempFolder dir;
    ASSERT_EQ(mkdir(dir.File("film").c_str(), 0700), 0);
    const std::string doc = dir.File("film/a.tavu");
    const std::string film = dir.File("film");
    struct Case {
        const char* quoted;
        std::string resolved;
    } cases[] = {
        {"img/a.png", film + "/img/a.png"},
        {"a.png", film + "/a.png"},
        {"/tmp/a.png", "/tmp/a.png"},
        {"C:x", "C:x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        WriteWholeFile(doc, std::string(" \"") + c.quoted + "\"");
        KW_FileStream s;
        ASSERT_EQ(s.Open(doc.c_str(), true), 0);
        KW_String got("old");
        ASSERT_TRUE(s.ReadPath(got)) << c.quoted;
        EXPECT_EQ(std::string(got.Text()), c.resolved);
    }
    // A memory stream keeps relative paths as read.
    const char text[] = "\"img/a.png\"";
    // A memory stream returns relative paths unchanged.
    KW_MemStream m;
    ASSERT_EQ(m.OpenRead(text, (int32_t)strlen(text)), 0);
    KW_String got;
    ASSERT_TRUE(m.ReadPath(got));
    EXPECT_STREQ(got.Text(), "img/a.png");
    // It fails as a quoted string does.
    const char bad[] = "img/a.png";
    // Text without quotes makes ReadPath fail and leaves the string as it was.
    ASSERT_EQ(m.OpenRead(bad, (int32_t)strlen(bad)), 0);
    got.Set("old");
    EXPECT_FALSE(m.ReadPath(got));
    EXPECT_STREQ(got.Text(), "old");
}

TEST(TextFormatPaths, PathsRoundTripThroughADocument)
{
    TempFolder dir;
    ASSERT_EQ(mkdir(dir.File("film").c_str(), 0700), 0);
    const std::string doc = dir.File("film/a.tavu");
    // Paths below the document's folder are written relative and come back absolute. The space in
    // "b c.png" survives because paths are quoted; paths outside the folder round-trip unchanged.
    const std::string paths[] = {dir.File("film/img/a.png"), dir.File("film/b c.png"),
                                 dir.File("other/c.png"), "/usr/share/x.png"};
    KW_FileStream w;
    ASSERT_EQ(w.Open(doc.c_str(), false), 0);
    for (const std::string& p : paths) {
        w.WritePath(p.c_str());
        w.WriteNewline();
    }
    w.Close();
    KW_FileStream r;
    ASSERT_EQ(r.Open(doc.c_str(), true), 0);
    for (const std::string& p : paths) {
        KW_String got;
        ASSERT_TRUE(r.ReadPath(got));
        EXPECT_EQ(std::string(got.Text()), p);
    }
}

// ---------------------------------------------------------------------------
// Numbers under a process locale with a decimal comma

namespace {

// Switches the process to an installed locale whose decimal point is ','
// and back again.
class CommaLocale {
public:
    CommaLocale()
    {
        // Keeps a copy of the current locale name, since the string setlocale returns may be
        // overwritten by the next setlocale call.
        const char* current = setlocale(LC_ALL, nullptr);
        fOld = current ? current : "C";
        const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE",       "fr_FR.UTF-8", "fr_FR.utf8",
                               "fi_FI.UTF-8", "fi_FI.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"};
        for (const char* n : names) {
            // A locale can load yet not use ',' as its decimal point, so localeconv is checked as
            // well. The first name that passes both tests stays in force; if none does, the old
            // locale is restored.
            if (setlocale(LC_ALL, n) != nullptr && strcmp(localeconv()->decimal_point, ",") == 0) {
                fActive = n;
                return;
            }
        }
        setlocale(LC_ALL, fOld.c_str());
    }
    // Restores the locale that was in force before, whether or not a comma locale was found.
    ~CommaLocale() { setlocale(LC_ALL, fOld.c_str()); }
    bool Active() const { return !fActive.empty(); }

private:
    std::string fOld;
    std::string fActive;
};

} // namespace

TEST_P(TextFormatTest, NumbersIgnoreADecimalCommaLocale)
{
    // The test is skipped when no comma locale loads; the snprintf check then confirms that the
    // process locale really is in force.
    CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed (e.g. de_DE.UTF-8)";
    char check[16];
    snprintf(check, sizeof check, "%.1f", 0.5);
    ASSERT_STREQ(check, "0,5"); // the process locale really is in force

    // Writing must still use '.' as the decimal point, and reading must accept it, whatever the
    // process locale says.
    KW_IoStream& w = fStreams.Writer();
    w.WriteFloat(0.5f);
    w.WriteSpace();
    w.WriteFloat(-1234.25f);
    w.WriteSpace();
    w.WriteColorVector(KW_ColorVector(0.25f, 0.5f, 0.75f, 1.0f));
    w.WriteSpace();
    w.WriteVector3(KW_Vector3(1.5f, 2.0f, 1e-6f * 3));
    w.WriteSpace();
    w.WriteInt(-1234567);
    EXPECT_EQ(fStreams.Written(), "0.5 -1234.25 0.25 0.5 0.75 1 1.5 2 0.000003 -1234567");

    KW_IoStream& r = fStreams.Reader();
    float f = 0;
    ASSERT_TRUE(r.ReadFloat(f));
    EXPECT_EQ(f, 0.5f);
    ASSERT_TRUE(r.ReadFloat(f));
    EXPECT_EQ(f, -1234.25f);
    KW_ColorVector cv;
    ASSERT_TRUE(r.ReadColorVector(cv));
    EXPECT_EQ(cv.r, 0.25f);
    EXPECT_EQ(cv.b, 0.75f);
    KW_Vector3 v;
    ASSERT_TRUE(r.ReadVector3(v));
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.z, 3e-6f);
    int32_t i = 0;
    ASSERT_TRUE(r.ReadInt(i));
    EXPECT_EQ(i, -1234567);
    // A decimal comma is not a decimal point in the file format.
    KW_IoStream& c = fStreams.ReaderOf("2,5");
    ASSERT_TRUE(c.ReadFloat(f));
    EXPECT_EQ(f, 2.0f);
}
