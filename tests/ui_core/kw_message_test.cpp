// KW_Message: pairs, typed values, the text form and the settings files.
#include "ui/core/kw_message.h"

#include "foundation/kw_color.h"
#include "foundation/kw_filestream.h"
#include "foundation/kw_geometry.h"
#include "foundation/kw_memstream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include "tests/test_support/temp_folder.h"

namespace {

// Returns the exact bytes of the text form; withWhat adds the "what" line before the pairs.
std::string WrittenText(const KW_Message& m, bool withWhat)
{
    KW_MemStream s;
    s.OpenWrite(0);
    m.WriteTo(&s, withWhat);
    return std::string(s.Data(), static_cast<size_t>(s.Size()));
}

// Reads a message from text without keeping what could not be read.
KW_Message ReadText(const std::string& text)
{
    KW_Message m;
    KW_MemStream s;
    s.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    m.ReadFrom(&s);
    return m;
}

// A missing pair gives "<absent>", so it can be told apart from a stored empty string.
std::string Value(const KW_Message& m, const char* name)
{
    const char* v = nullptr;
    return m.FindString(name, &v) ? std::string(v) : std::string("<absent>");
}

std::string FileText(const std::string& path)
{
    // Binary mode keeps every byte, so "\r\n" in a file is compared as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void PutFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

using test_support::TempFolder;

// Switches LC_NUMERIC to a decimal-comma locale while it lives, if one exists.
class CommaLocale {
public:
    CommaLocale()
    {
        // The current name is copied into a string, because the text setlocale returns may be
        // overwritten by the next call.
        fOld = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                fActive = true;
                break;
            }
        }
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, fOld.c_str()); }
    bool Active() const { return fActive; }

private:
    std::string fOld;
    bool fActive = false;
};

} // namespace

TEST(KWMessage, NewMessageHasCodeAndRoomForTwo)
{
    KW_Message a;
    KW_Message b(-1007);
    EXPECT_EQ(a.fWhat, 0);
    EXPECT_EQ(b.fWhat, -1007);
    EXPECT_EQ(a.CountFields(), 0);
    // A new message has room for two pairs before it grows.
    EXPECT_EQ(a.Capacity(), 2);
}

TEST(KWMessage, PairsKeepFirstAddedOrderAndTakeNewValues)
{
    KW_Message m;
    m.AddString("a", "1");
    m.AddString("b", "2");
    m.AddString("a", "3");
    EXPECT_EQ(m.CountFields(), 2);
    // Adding an existing name replaces its value in place: "a" keeps its first position with the
    // new value "3".
    EXPECT_EQ(WrittenText(m, false), "\"a\"\t\"3\"\n\"b\"\t\"2\"\n");
    // Names are compared byte for byte, case included.
    m.AddString("A", "4");
    EXPECT_EQ(m.CountFields(), 3);
    EXPECT_EQ(Value(m, "a"), "3");
    EXPECT_EQ(Value(m, "A"), "4");
}

TEST(KWMessage, CapacityDoublesWhenAPairIsAddedToFullArrays)
{
    KW_Message m;
    // Capacity after each added pair: the third pair doubles 2 to 4, the fifth 4 to 8 and the
    // ninth 8 to 16.
    const int expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; i++) {
        std::string name = "k" + std::to_string(i);
        m.AddInt(name.c_str(), i);
        EXPECT_EQ(m.Capacity(), expected[i]) << "after pair " << i + 1;
        EXPECT_EQ(m.CountFields(), i + 1);
    }
    for (int i = 0; i < 9; i++) {
        int v = -1;
        std::string name = "k" + std::to_string(i);
        EXPECT_TRUE(m.FindInt(name.c_str(), &v));
        EXPECT_EQ(v, i);
    }

    // A full message grows even when the name is already there.
    KW_Message full;
    full.AddString("a", "1");
    full.AddString("b", "2");
    full.AddString("a", "3");
    // Two pairs fill capacity 2, so the third add doubles it to 4 even though it only replaces "a"
    // and the count stays at 2.
    EXPECT_EQ(full.Capacity(), 4);
    EXPECT_EQ(full.CountFields(), 2);
}

TEST(KWMessage, TypedSettersStoreTheirTextForm)
{
    KW_Message m;
    m.AddBool("t", true);
    m.AddBool("f", false);
    m.AddInt("i", -5);
    m.AddLong("l", 2147483647L);
    m.AddFloat("x", 1.5f);
    m.AddFloat("y", -0.25f);
    m.AddColor("c", MakeColor(255, 0, 12, 128));
    m.AddPoint("p", KW_Point(-3, 7));
    m.AddRect("r", KW_Rect(1, -2, 30, 40));
    struct Case {
        const char* name;
        const char* text;
    };
    // Floats get six decimals, colours are r g b a, points are x y and rectangles are left top
    // right bottom, all separated by single spaces.
    const Case cases[] = {
        {"t", "TRUE"},      {"f", "FALSE"},        {"i", "-5"},   {"l", "2147483647"}, {"x", "1.500000"},
        {"y", "-0.250000"}, {"c", "255 0 12 128"}, {"p", "-3 7"}, {"r", "1 -2 30 40"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(m, c.name), c.text) << c.name;
}

TEST(KWMessage, FloatsUseTheCNumericLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no decimal-comma locale installed";
    KW_Message m;
    m.AddFloat("x", 2.75f);
    // Under a decimal-comma locale the text still uses a point, and a point is still read back.
    EXPECT_EQ(Value(m, "x"), "2.750000");
    float v = 0.0f;
    m.AddString("y", "0.125");
    EXPECT_TRUE(m.FindFloat("y", &v));
    EXPECT_EQ(v, 0.125f);
}

TEST(KWMessage, FindStringLeavesTheOutPointerAloneWhenAbsent)
{
    KW_Message m;
    m.AddString("k", "v");
    const char* sentinel = "untouched";
    const char* p = sentinel;
    // The lookup is case-sensitive, and a miss leaves the out pointer as it was.
    EXPECT_FALSE(m.FindString("K", &p));
    EXPECT_EQ(p, sentinel);
    EXPECT_TRUE(m.FindString("k", &p));
    EXPECT_STREQ(p, "v");
}

TEST(KWMessage, FindBoolAcceptsTrueInAnyCaseOrOne)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // True only for "true" in any case or exactly "1"; a trailing blank or "10" reads false, but
    // the lookup still succeeds.
    const Case cases[] = {
        {"TRUE", true}, {"true", true}, {"True", true},   {"1", true},      {"yes", false},
        {"0", false},   {"", false},    {"FALSE", false}, {"true ", false}, {"10", false},
    };
    for (const Case& c : cases) {
        KW_Message m;
        m.AddString("b", c.text);
        // Starting from the opposite value shows the getter really wrote its result.
        bool v = !c.expected;
        EXPECT_TRUE(m.FindBool("b", &v)) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }
    KW_Message empty;
    bool v = true;
    EXPECT_FALSE(empty.FindBool("b", &v));
    EXPECT_TRUE(v);
}

TEST(KWMessage, NumberGettersKeepTheDefaultWhenTheTextDoesNotParse)
{
    KW_Message m;
    m.AddString("none", "abc");
    m.AddString("lead", "  12abc");
    m.AddString("two", "3 4");
    m.AddString("neg", "-8");
    m.AddString("big", "99999999999");
    m.AddString("f", "2.5");
    m.AddString("fexp", "1e3");

    long l = 77;
    // Lookups succeed whenever the name exists, even if nothing parses; then the old value stays
    // (77). Leading blanks are skipped and parsing stops at the first non-digit: "  12abc" gives
    // 12 and "3 4" gives 3.
    EXPECT_TRUE(m.FindLong("none", &l));
    EXPECT_EQ(l, 77);
    EXPECT_TRUE(m.FindLong("lead", &l));
    EXPECT_EQ(l, 12);
    EXPECT_TRUE(m.FindLong("two", &l));
    EXPECT_EQ(l, 3);
    EXPECT_FALSE(m.FindLong("missing", &l));
    EXPECT_EQ(l, 3);

    int i = 5;
    EXPECT_TRUE(m.FindInt("none", &i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(m.FindInt("neg", &i));
    EXPECT_EQ(i, -8);
    // 99999999999 exceeds int, and FindInt stores INT_MAX, 2147483647.
    EXPECT_TRUE(m.FindInt("big", &i)); // out of int range: clamped
    EXPECT_EQ(i, 2147483647);

    float f = 9.0f;
    EXPECT_TRUE(m.FindFloat("none", &f));
    EXPECT_EQ(f, 9.0f);
    EXPECT_TRUE(m.FindFloat("f", &f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(m.FindFloat("fexp", &f));
    EXPECT_EQ(f, 1000.0f);
    EXPECT_TRUE(m.FindFloat("neg", &f));
    EXPECT_EQ(f, -8.0f);
}

TEST(KWMessage, CompoundGettersClampColoursAndKeepMissingComponents)
{
    KW_Message m;
    m.AddString("c", "300 -5 12 255");
    m.AddString("c2", "10 20");
    m.AddString("p", "5 -6");
    m.AddString("p1", "9");
    m.AddString("r", "1 2 3 4");
    m.AddString("bad", "x");

    rgb_color c = MakeColor(1, 2, 3, 4);
    // Each colour component is clamped to 0..255: 300 becomes 255 and -5 becomes 0.
    EXPECT_TRUE(m.FindColor("c", &c));
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 12);
    EXPECT_EQ(c.a, 255);
    c = MakeColor(1, 2, 3, 4);
    // "10 20" sets only red and green; blue 3 and alpha 4 keep their earlier values.
    EXPECT_TRUE(m.FindColor("c2", &c));
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 3);
    EXPECT_EQ(c.a, 4);
    EXPECT_FALSE(m.FindColor("missing", &c));

    KW_Point p(1, 1);
    EXPECT_TRUE(m.FindPoint("p", &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, -6);
    // Only x is given, so y keeps -6; "bad" changes neither.
    EXPECT_TRUE(m.FindPoint("p1", &p));
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, -6);
    EXPECT_TRUE(m.FindPoint("bad", &p));
    EXPECT_EQ(p.x, 9);

    KW_Rect r(0, 0, 0, 0);
    EXPECT_TRUE(m.FindRect("r", &r));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_FALSE(m.FindRect("missing", &r));
    EXPECT_EQ(r.left, 1);
}

TEST(KWMessage, TypedValuesReadBackThroughTheirGetters)
{
    KW_Message m;
    m.AddBool("b", true);
    m.AddInt("i", -123456);
    m.AddLong("l", -7L);
    m.AddFloat("f", 0.333333f);
    m.AddColor("c", MakeColor(9, 8, 7, 6));
    m.AddPoint("p", KW_Point(11, -12));
    m.AddRect("r", KW_Rect(-1, -2, 3, 4));

    bool b = false;
    int i = 0;
    long l = 0;
    float f = 0;
    rgb_color c = MakeColor(0, 0, 0, 0);
    KW_Point p;
    KW_Rect r;
    EXPECT_TRUE(m.FindBool("b", &b) && b);
    EXPECT_TRUE(m.FindInt("i", &i));
    EXPECT_EQ(i, -123456);
    EXPECT_TRUE(m.FindLong("l", &l));
    EXPECT_EQ(l, -7);
    EXPECT_TRUE(m.FindFloat("f", &f));
    EXPECT_NEAR(f, 0.333333f, 1e-6);
    EXPECT_TRUE(m.FindColor("c", &c));
    // Packing the four components into one number checks all of them with one comparison.
    EXPECT_EQ(c.r + c.g * 256 + c.b * 65536 + c.a * 16777216, 9 + 8 * 256 + 7 * 65536 + 6 * 16777216);
    EXPECT_TRUE(m.FindPoint("p", &p));
    EXPECT_TRUE(p.x == 11 && p.y == -12);
    EXPECT_TRUE(m.FindRect("r", &r));
    EXPECT_TRUE(r.left == -1 && r.top == -2 && r.right == 3 && r.bottom == 4);
}

TEST(KWMessage, WriteToGivesTheExactTextForm)
{
    KW_Message m(5);
    m.AddString("x", "1 2");
    // Each pair is a quoted name, a tab, a quoted value and a newline; the "what" line has the
    // same form, with the code as its value.
    EXPECT_EQ(WrittenText(m, true), "\"what\"\t\"5\"\n\"x\"\t\"1 2\"\n");
    EXPECT_EQ(WrittenText(m, false), "\"x\"\t\"1 2\"\n");
    KW_Message neg(-1004);
    EXPECT_EQ(WrittenText(neg, true), "\"what\"\t\"-1004\"\n");
    // Without the what line and without pairs nothing at all is written.
    EXPECT_EQ(WrittenText(neg, false), "");
}

// Every pair that can be read is taken; where none can, the rest of that
// line is passed over (and handed back) and reading goes on.
TEST(KWMessage, ReadFromSkipsTheLinesWithoutAPair)
{
    struct Case {
        const char* text;
        int32_t what;
        const char* pairs; // the pairs written back without the what line
        std::vector<std::string> unread;
    };
    // Layout between quoted tokens does not matter, even none ("b""2"). A bad "what" value leaves
    // the code at 0, and an empty value is still a pair. In "junk\r\n" only the newline ends the
    // line, so "\r" stays in the unread text.
    const Case cases[] = {
        {"\"what\" \"7\" \"k\" \"v\"", 7, "\"k\"\t\"v\"\n", {}},
        {"\"what\"\t\"7\"\n\"k\"\t\"v\"\n\"tail\"", 7, "\"k\"\t\"v\"\n", {"\"tail\""}},    // a name alone
        {"\n\n  \"a\"\r\n\r\n\"1\"\v\f\"b\"\"2\"", 0, "\"a\"\t\"1\"\n\"b\"\t\"2\"\n", {}}, // layout ignored
        {"\"a\" \"1\" b \"2\" \"c\" \"3\"",
         0,
         "\"a\"\t\"1\"\n",
         {"b \"2\" \"c\" \"3\""}}, // the rest of the line
        {"\"a\" \"1\" \"b\" \"unterminated", 0, "\"a\"\t\"1\"\n", {"\"b\" \"unterminated"}},
        {"\"what\" \"x\" \"a\" \"\"", 0, "\"a\"\t\"\"\n", {}}, // bad code, empty value
        {"", 0, "", {}},
        // A hand-edited colour without quotes: the lines after it still read.
        {"\"Dir\"\t\"/a\"\n\"BackCol\"\t255 0 0 255\n\"Large\"\t\"TRUE\"\n\"Win\"\t\"1 2 3 4\"\n",
         0,
         "\"Dir\"\t\"/a\"\n\"Large\"\t\"TRUE\"\n\"Win\"\t\"1 2 3 4\"\n",
         {"\"BackCol\"\t255 0 0 255"}},
        {"junk\r\n\"k\"\t\"v\"\r\n", 0, "\"k\"\t\"v\"\n", {"junk\r"}},
        // A value over two lines is one value.
        {"\"k\"\t\"one\ntwo\"\n\"n\" \"1\"", 0, "\"k\"\t\"one\ntwo\"\n\"n\"\t\"1\"\n", {}},
    };
    for (const Case& c : cases) {
        KW_Message m;
        KW_MemStream s;
        s.OpenRead(c.text, static_cast<int32_t>(std::strlen(c.text)));
        // ReadFrom replaces the list rather than appending, so this earlier entry must be gone
        // afterwards.
        std::vector<std::string> unread = {"left from before"};
        m.ReadFrom(&s, &unread);
        EXPECT_EQ(m.fWhat, c.what) << c.text;
        EXPECT_EQ(WrittenText(m, false), c.pairs) << c.text;
        EXPECT_EQ(unread, c.unread) << c.text;
        // Reading without a list of unread lines gives the same pairs.
        EXPECT_EQ(WrittenText(ReadText(c.text), false), c.pairs) << c.text;
    }
}

TEST(KWMessage, ReadFromEmptiesThePairsButKeepsTheCapacity)
{
    KW_Message m(3);
    for (int i = 0; i < 5; i++)
        m.AddInt(("k" + std::to_string(i)).c_str(), i);
    // Five pairs grow the capacity from 2 to 4 and then to 8.
    ASSERT_EQ(m.Capacity(), 8);
    std::string text = "\"z\" \"1\"";
    KW_MemStream s;
    s.OpenRead(text.data(), static_cast<int32_t>(text.size()));
    m.ReadFrom(&s);
    EXPECT_EQ(m.CountFields(), 1);
    EXPECT_EQ(m.Capacity(), 8);
    // Reading drops every earlier pair but keeps the grown capacity and, without a what line, the
    // old code.
    EXPECT_EQ(m.fWhat, 3); // no what line: the code stays
    EXPECT_EQ(Value(m, "k0"), "<absent>");
}

TEST(KWMessage, TextFormRoundTripsByteForByte)
{
    KW_Message m(-1006);
    m.AddString("empty", "");
    m.AddString("blanks", " lead and trail \t");
    m.AddString("lines", "one\ntwo\r\nthree");
    m.AddString("utf8", "k\xC3\xA4ytt\xC3\xA4j\xC3\xA4 \xE2\x82\xAC");
    m.AddString("path", "/home/u/film/a b/c.tavu");
    m.AddString("s254", std::string(254, 'x').c_str());
    m.AddString("s255", std::string(255, 'y').c_str());
    // A 300-byte name with a 5000-byte value; the pair after it must still read back, so long text
    // is not cut short.
    m.AddString(std::string(300, 'n').c_str(), std::string(5000, 'v').c_str());
    m.AddString("after", "still here");
    m.AddBool("b", false);
    m.AddFloat("f", -1.75f);
    m.AddColor("c", MakeColor(1, 2, 3, 4));

    const std::string first = WrittenText(m, true);
    KW_Message back = ReadText(first);
    EXPECT_EQ(back.fWhat, -1006);
    EXPECT_EQ(back.CountFields(), m.CountFields());
    EXPECT_EQ(WrittenText(back, true), first);
    EXPECT_EQ(Value(back, "after"), "still here");
    EXPECT_EQ(Value(back, "s255").size(), 255u);

    // The same through a settings file.
    TempFolder dir;
    std::string path = dir.File("user.settings");
    m.SaveToFile(path.c_str());
    // The file holds the text form without the what line.
    EXPECT_EQ(FileText(path), WrittenText(m, false));
    KW_Message loaded;
    loaded.LoadFromFile(path.c_str());
    EXPECT_EQ(WrittenText(loaded, false), WrittenText(m, false));
}

TEST(KWMessage, DoubleQuotesAreWrittenSoThatTheRestOfTheFileStillReads)
{
    KW_Message m;
    m.AddString("say \"hi\"", "a \"quoted\" word");
    m.AddString("next", "kept");
    const std::string text = WrittenText(m, false);
    // Double quotes inside names and values are written as single quotes, so the quoted tokens
    // stay balanced and the next pair still reads.
    EXPECT_EQ(text, "\"say 'hi'\"\t\"a 'quoted' word\"\n\"next\"\t\"kept\"\n");
    KW_Message back = ReadText(text);
    EXPECT_EQ(back.CountFields(), 2);
    EXPECT_EQ(Value(back, "say 'hi'"), "a 'quoted' word");
    EXPECT_EQ(Value(back, "next"), "kept");
    // In memory the value is untouched.
    EXPECT_EQ(Value(m, "say \"hi\""), "a \"quoted\" word");
}

TEST(KWMessage, EmptyMessageNeverWritesItsFile)
{
    TempFolder dir;
    std::string existing = dir.File("existing.settings");
    PutFile(existing, "\"keep\"\t\"me\"\n");
    KW_Message empty;
    // A message with no pairs neither changes an existing file nor creates a missing one.
    empty.SaveToFile(existing.c_str());
    EXPECT_EQ(FileText(existing), "\"keep\"\t\"me\"\n");

    std::string absent = dir.File("absent.settings");
    empty.SaveToFile(absent.c_str());
    EXPECT_NE(access(absent.c_str(), F_OK), 0);

    // A message emptied by reading nothing does not write either.
    KW_Message m;
    m.AddString("a", "1");
    // Reading from no stream empties the pairs, so the save that follows writes nothing either.
    m.ReadFrom(nullptr);
    m.SaveToFile(existing.c_str());
    EXPECT_EQ(FileText(existing), "\"keep\"\t\"me\"\n");
}

TEST(KWMessage, SaveReplacesTheFileAndUnopenableFilesAreSkipped)
{
    TempFolder dir;
    std::string path = dir.File("app.settings");
    PutFile(path, std::string(4000, '#'));
    KW_Message m(9);
    m.AddInt("n", 1);
    m.SaveToFile(path.c_str());
    // The longer old file is truncated, and code 9 is not written.
    EXPECT_EQ(FileText(path), "\"n\"\t\"1\"\n"); // truncated, no what line

    // A path that cannot be opened, no path and an empty path: the test only requires that these
    // calls return.
    m.SaveToFile("/nonexistent-folder/x/app.settings");
    m.SaveToFile(nullptr);
    m.SaveToFile("");
}

TEST(KWMessage, LoadFromAMissingFileLeavesTheMessageAsItWas)
{
    KW_Message m(4);
    m.AddString("a", "1");
    // A missing file or no path leaves both the code and the pairs unchanged.
    m.LoadFromFile("/nonexistent-folder/none.settings");
    m.LoadFromFile(nullptr);
    EXPECT_EQ(m.fWhat, 4);
    EXPECT_EQ(WrittenText(m, false), "\"a\"\t\"1\"\n");

    TempFolder dir;
    std::string path = dir.File("hand.settings");
    PutFile(path, "\"what\"\t\"12\"\r\n\"x\"\t\"y\"\r\n");
    // A readable file replaces both: code 12 from its what line, "x" as the only pair, with CRLF
    // line ends accepted.
    m.LoadFromFile(path.c_str());
    EXPECT_EQ(m.fWhat, 12);
    EXPECT_EQ(WrittenText(m, false), "\"x\"\t\"y\"\n");
}

TEST(KWMessage, PrintToWritesTheTextFormWithTheWhatLine)
{
    KW_Message m(21);
    m.AddString("name", "value with spaces");
    m.AddInt("n", -3);
    // PrintTo writes to a temporary file, which is read back from the start and compared with the
    // text form including the what line.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    m.PrintTo(f);
    std::rewind(f);
    std::string printed;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        printed.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(printed, WrittenText(m, true));
}

TEST(KWMessage, CopiesAreIndependent)
{
    KW_Message a(1);
    a.AddString("k", "v");
    a.AddString("l", "w");
    a.AddString("m", "x");
    // Copy construction and assignment both give separate pairs: changing one message leaves the
    // others as they were, and the code is copied (1).
    KW_Message b(a);
    b.AddString("k", "changed");
    KW_Message c;
    c = a;
    c.AddString("new", "1");
    a.AddString("l", "orig");
    EXPECT_EQ(Value(a, "k"), "v");
    EXPECT_EQ(Value(b, "k"), "changed");
    EXPECT_EQ(Value(b, "l"), "w");
    EXPECT_EQ(c.CountFields(), 4);
    EXPECT_EQ(c.fWhat, 1);
    EXPECT_EQ(Value(a, "new"), "<absent>");
}
