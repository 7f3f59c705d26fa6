/*
 * Tests KW_String through its public interface: whether Length, Capacity and Text stay consistent
 * after each edit, when the buffer is reallocated and to what size, and how out-of-range indexes,
 * null pointers and overlapping sources are handled. Capacity counts the terminator, so a string
 * whose buffer exactly fits its text has capacity length + 1. Several tests compare Text()
 * pointers to tell an in-place copy from a reallocation. ExpectValid is the shared invariant check
 * run after risky edits, and Str turns the text into a std::string for gtest comparisons. Each
 * test builds its own strings, so the tests share no state.
 */
#include "foundation/kw_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// Length and text agree, and the buffer holds the terminator.
void ExpectValid(const KW_String& s)
{
    // Asserting first stops the check before strlen could read through a null pointer.
    ASSERT_NE(s.Text(), nullptr);
    // The length is held apart from the text, so it must match strlen; a stray NUL in the buffer
    // or a missed length update would show up here.
    EXPECT_EQ(static_cast<size_t>(s.Length()), std::strlen(s.Text()));
    // A released string has capacity 0 while Text still gives an empty string, so the
    // length-below-capacity rule applies only once a buffer exists.
    if (s.Capacity() > 0) {
        // Strictly less, because one byte of the capacity must remain for the terminator.
        EXPECT_LT(s.Length(), s.Capacity());
    }
}

std::string Str(const KW_String& s)
{
    // Copying into a std::string makes gtest compare contents and print both sides on failure.
    return std::string(s.Text());
}

} // namespace

TEST(KW_StringTest, DefaultStringIsEmptyWith32ByteBuffer)
{
    KW_String s;
    EXPECT_EQ(s.Length(), 0);
    EXPECT_TRUE(s.IsEmpty());
    // 32 bytes hold 31 characters plus the terminator; later tests use this number to predict
    // in-place copies versus reallocation.
    EXPECT_EQ(s.Capacity(), 32);
    ASSERT_NE(s.Text(), nullptr);
    EXPECT_STREQ(s.Text(), "");
}

TEST(KW_StringTest, ConstructorsSizeBufferExactly)
{
    KW_String a("hello");
    // Construction from text sizes the buffer exactly: five characters plus the terminator give 6.
    EXPECT_EQ(a.Capacity(), 6);
    EXPECT_STREQ(a.Text(), "hello");

    KW_String b(a);
    // The copy takes its source's exact size, not the 32-byte default.
    EXPECT_EQ(b.Capacity(), 6);
    EXPECT_STREQ(b.Text(), "hello");
    EXPECT_NE(a.Text(), b.Text()); // value semantics: own buffer

    // The cast selects the const char* overload; a null source yields an empty text, not a null
    // Text().
    KW_String c(static_cast<const char*>(nullptr));
    EXPECT_STREQ(c.Text(), "");
    EXPECT_EQ(c.Length(), 0);
    ExpectValid(c);
}

TEST(KW_StringTest, SetGrowsOnlyWhenTextDoesNotFit)
{
    // 31 characters is the most a 32-byte buffer holds; 32 is the first length that needs a larger
    // one.
    const std::string s31(31, 'x');
    const std::string s32(32, 'y');

    KW_String s;
    const char* buffer = s.Text();
    s.Set(s31.c_str());
    EXPECT_EQ(s.Capacity(), 32);
    // Pointer equality shows the text went into the existing buffer rather than a new one.
    EXPECT_EQ(s.Text(), buffer); // same buffer, copied in place
    EXPECT_EQ(Str(s), s31);

    KW_String t;
    t.Set(s32.c_str());
    // 32 characters need 33 bytes, and the buffer grows to exactly that with no spare room.
    EXPECT_EQ(t.Capacity(), 33);
    EXPECT_EQ(Str(t), s32);

    // Shrinking text keeps the larger buffer.
    t.Set("ab");
    EXPECT_EQ(t.Capacity(), 33);
    EXPECT_EQ(t.Length(), 2);

    // A longer text than the buffer makes exactly length + 1.
    t.Set(std::string(40, 'z').c_str());
    EXPECT_EQ(t.Capacity(), 41);
}

TEST(KW_StringTest, SetNullGivesEmptyAndKeepsBuffer)
{
    KW_String s("some text");
    const char* buffer = s.Text();
    s.Set(static_cast<const char*>(nullptr));
    EXPECT_STREQ(s.Text(), "");
    EXPECT_EQ(s.Length(), 0);
    // "some text" is 9 characters, so its exact buffer of 10 survives a null Set that only empties
    // the text.
    EXPECT_EQ(s.Capacity(), 10);
    EXPECT_EQ(s.Text(), buffer);
}

TEST(KW_StringTest, AppendGrowthIsExact)
{
    // Length 31, capacity 32: one more character reallocates to 33.
    KW_String full;
    full.Set(std::string(31, 'a').c_str());
    full.Append('b');
    EXPECT_EQ(full.Capacity(), 33);
    EXPECT_EQ(full.Length(), 32);

    // Length 30: the character fits in place.
    KW_String room;
    room.Set(std::string(30, 'a').c_str());
    const char* buffer = room.Text();
    room.Append('b');
    EXPECT_EQ(room.Capacity(), 32);
    EXPECT_EQ(room.Text(), buffer);

    // Appending characters one by one to a full string reallocates each time.
    KW_String grow("abc");
    // Starting from "abc" at capacity 4, each Append grows the buffer by one byte, reaching 9
    // after five characters, so there is never slack to reuse.
    for (int i = 0; i < 5; ++i) {
        grow.Append('x');
        EXPECT_EQ(grow.Capacity(), grow.Length() + 1);
    }
    EXPECT_STREQ(grow.Text(), "abcxxxxx");

    // Appending a text: exactly length + k + 1 when it does not fit.
    KW_String text;
    text.Set(std::string(20, 'a').c_str());
    text.Append(std::string(11, 'b').c_str()); // 31 < 32: in place
    EXPECT_EQ(text.Capacity(), 32);
    // 31 characters plus 2 makes 33, which needs 34 bytes; 32 is too small, so the buffer grows to
    // exactly 34.
    text.Append("cd");
    EXPECT_EQ(text.Capacity(), 34);
    EXPECT_EQ(text.Length(), 33);
    ExpectValid(text);
}

TEST(KW_StringTest, AppendOfItselfAndOfItsOwnText)
{
    KW_String s("abc");
    // s has its exact constructor capacity of 4, so appending itself reallocates; the expected
    // "abcabc" requires the source to be read correctly even though its buffer is being replaced.
    s.Append(s);
    EXPECT_STREQ(s.Text(), "abcabc");

    KW_String t;
    t.Set("abc");
    // t has the 32-byte default, so this append copies within one buffer where source and
    // destination overlap.
    t.Append(t); // in place
    EXPECT_STREQ(t.Text(), "abcabc");

    KW_String u("abcdef");
    // The source starts two bytes into the destination's own buffer; the expected "cdef" requires
    // a copy that tolerates the overlap.
    u.Set(u.Text() + 2); // overlapping source
    EXPECT_STREQ(u.Text(), "cdef");
    // The argument is the string's own tail "def", so the result is "cdef" followed by "def".
    u.Append(u.Text() + 1);
    EXPECT_STREQ(u.Text(), "cdefdef");
    ExpectValid(u);
}

TEST(KW_StringTest, AppendNullChangesNothing)
{
    KW_String s("abc");
    s.Append(static_cast<const char*>(nullptr));
    EXPECT_STREQ(s.Text(), "abc");
    // Capacity 4 is still the exact constructor size, so appending null allocates nothing.
    EXPECT_EQ(s.Capacity(), 4);
}

TEST(KW_StringTest, NumbersUseTheirFormats)
{
    KW_String s;
    // Set returns the string itself, so Text() can be read in the same expression; integers print
    // in plain decimal.
    EXPECT_STREQ(s.Set(-42).Text(), "-42");
    // Floats print with six fixed digits after the point: 1.5 becomes 1.500000.
    EXPECT_STREQ(s.Set(1.5f).Text(), "1.500000");
    EXPECT_STREQ(s.Set(-0.25f).Text(), "-0.250000");
    // 0.1f is not exact in binary, but it rounds to 0.100000 at six digits.
    EXPECT_STREQ(s.Set(0.1f).Text(), "0.100000");
    // 1234567 is below 2^24 and so is exact in a float; no rounding error appears in the integer
    // part.
    EXPECT_STREQ(s.Set(1234567.0f).Text(), "1234567.000000");
    s.Set("x=");
    // Append also returns the string, so calls chain, and each argument type uses the same format
    // as Set.
    s.Append(7).Append(',').Append(2.0f);
    EXPECT_STREQ(s.Text(), "x=7,2.000000");
}

TEST(KW_StringTest, FloatFormatIgnoresProcessLocale)
{
    // A null name only queries the current locale; the result is copied because a later setlocale
    // call may overwrite the returned buffer.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old != nullptr ? old : "C";
    // Installed locale names differ in spelling between systems, so several are tried and the
    // first one accepted is used.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    bool switched = false;
    for (const char* name : locales) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    }
    KW_String s;
    s.Set(3.25f);
    s.Append(0.5f);
    // The old locale is restored before any check, so no later test runs under the switched
    // locale, including when this test skips.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Both numbers must use a point; a locale-aware format under a decimal-comma locale would give
    // commas.
    EXPECT_STREQ(s.Text(), "3.2500000.500000");
    // Without such a locale the check still passes but proves nothing about locales, so the test
    // is reported as skipped.
    if (!switched)
        GTEST_SKIP() << "no decimal-comma locale installed";
}

TEST(KW_StringTest, SetCharAndWideText)
{
    KW_String s;
    EXPECT_STREQ(s.Set('q').Text(), "q");
    // Each 16-bit unit is narrowed to its low byte rather than converted, so three units give
    // exactly three bytes and length 3.
    const short wide[] = {'A', 0x142, 'c', 0};
    EXPECT_STREQ(s.Set(wide).Text(), "ABc"); // low byte of 0x142 is 'B'
    EXPECT_EQ(s.Length(), 3);
    EXPECT_STREQ(s.Set(static_cast<const short*>(nullptr)).Text(), "");
    ExpectValid(s);
}

TEST(KW_StringTest, AllocateReserveRelease)
{
    KW_String s("abc");
    s.Reserve(2); // n < capacity: nothing
    EXPECT_EQ(s.Capacity(), 4);
    // Reserve(10) gives 11, the requested count plus the terminator, and keeps the text.
    s.Reserve(10);
    EXPECT_EQ(s.Capacity(), 11);
    EXPECT_STREQ(s.Text(), "abc");
    EXPECT_EQ(s.Length(), 3);

    s.Allocate(5); // fits: nothing changes
    EXPECT_EQ(s.Capacity(), 11);
    EXPECT_STREQ(s.Text(), "abc");
    s.Allocate(11); // n >= capacity: new buffer of n + 1
    EXPECT_EQ(s.Capacity(), 12);
    ExpectValid(s);

    // After Release both length and capacity read 0, which is why ExpectValid skips its capacity
    // check when capacity is 0.
    s.Release();
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_STREQ(s.Text(), ""); // never a null pointer

    // A released string still works; the first text gets an exact buffer.
    s.Append("xy");
    EXPECT_STREQ(s.Text(), "xy");
    // From capacity 0, appending "xy" allocates exactly 3 bytes.
    EXPECT_EQ(s.Capacity(), 3);
    s.Release();
    s.Set("");
    // Even an empty text gets a real 1-byte buffer for its terminator.
    EXPECT_EQ(s.Capacity(), 1);
    s.Release();
    // Inserting into a released string must also allocate; index 0 is the only position in an
    // empty text.
    s.InsertChar(0, 'k');
    EXPECT_STREQ(s.Text(), "k");
    s.Release();
    // 0 is not below capacity 0, so Allocate(0) still makes a buffer of n + 1 = 1.
    s.Allocate(0);
    EXPECT_EQ(s.Capacity(), 1);
    ExpectValid(s);
}

TEST(KW_StringTest, CharAccessOutsideTextIsHarmless)
{
    KW_String s("abc");
    EXPECT_EQ(s.CharAt(0), 'a');
    EXPECT_EQ(s.CharAt(2), 'c');
    // Reads outside 0..length-1 give 0, on both the negative side and the terminator position.
    EXPECT_EQ(s.CharAt(-1), 0);
    EXPECT_EQ(s.CharAt(3), 0);
    // Writes outside the text are ignored, including index 3, which holds the terminator of "abc".
    s.SetCharAt(-1, 'x');
    s.SetCharAt(3, 'x');
    EXPECT_STREQ(s.Text(), "abc");
    s.SetCharAt(1, 'X');
    EXPECT_STREQ(s.Text(), "aXc");
    // A NUL written into the text ends it there.
    s.SetCharAt(1, '\0');
    EXPECT_STREQ(s.Text(), "a");
    // Length is recomputed from the new terminator rather than left at 3.
    EXPECT_EQ(s.Length(), 1);
}

TEST(KW_StringTest, FindChar)
{
    KW_String s("a/b/c");
    EXPECT_EQ(s.FindChar('/'), 1);
    EXPECT_EQ(s.FindLastChar('/'), 3);
    EXPECT_EQ(s.FindChar('z'), -1);
    EXPECT_EQ(s.FindLastChar('z'), -1);
    // Searching for NUL does not report the terminator's position; it gives -1, like a miss.
    EXPECT_EQ(s.FindChar('\0'), -1);
    // A default string has no characters, so every search fails.
    EXPECT_EQ(KW_String().FindChar('a'), -1);
}

TEST(KW_StringTest, RemoveCharAt)
{
    KW_String s("abcd");
    s.RemoveCharAt(1);
    EXPECT_STREQ(s.Text(), "acd");
    s.RemoveCharAt(-3); // counts as 0
    EXPECT_STREQ(s.Text(), "cd");
    s.RemoveCharAt(1);
    EXPECT_STREQ(s.Text(), "c");
    // At or past the end: nothing.
    s.RemoveCharAt(1);
    s.RemoveCharAt(100);
    EXPECT_STREQ(s.Text(), "c");
    EXPECT_EQ(s.Length(), 1);
    s.RemoveCharAt(0);
    EXPECT_EQ(s.Length(), 0);
    // Removing from an empty string does nothing at index 0 and at negative indexes alike.
    s.RemoveCharAt(0);
    s.RemoveCharAt(-1);
    EXPECT_STREQ(s.Text(), "");
    EXPECT_EQ(s.Length(), 0);
    ExpectValid(s);
}

TEST(KW_StringTest, InsertCharClampsIndex)
{
    struct Case {
        int index;
        const char* expected;
    } cases[] = {{-5, "xab"}, {0, "xab"}, {1, "axb"}, {2, "abx"}, {9, "abx"}};
    for (const Case& c : cases) {
        KW_String s("ab");
        s.InsertChar(c.index, 'x');
        EXPECT_STREQ(s.Text(), c.expected) << "index " << c.index;
        EXPECT_EQ(s.Length(), 3);
        EXPECT_EQ(s.Capacity(), 4); // full string: length + 2
    }
    KW_String roomy;
    roomy.Set("ab");
    roomy.InsertChar(1, 'x');
    // Set keeps the 32-byte default when the text fits, so the insert happens in place without
    // growing.
    EXPECT_EQ(roomy.Capacity(), 32);
    EXPECT_STREQ(roomy.Text(), "axb");
}

TEST(KW_StringTest, RemoveAllAndCase)
{
    KW_String s("a-b--c-");
    // Every occurrence is removed, including the run "--" and the trailing one: seven characters
    // become three.
    s.RemoveAll('-');
    EXPECT_STREQ(s.Text(), "abc");
    EXPECT_EQ(s.Length(), 3);
    s.RemoveAll('z');
    EXPECT_STREQ(s.Text(), "abc");

    KW_String c("Hello, World 42");
    c.ToUpper();
    EXPECT_STREQ(c.Text(), "HELLO, WORLD 42");
    c.ToLower();
    EXPECT_STREQ(c.Text(), "hello, world 42");
    c.Set("aBc1");
    // Only letters change case; the digit stays as it is.
    c.SwapCase();
    EXPECT_STREQ(c.Text(), "AbC1");
    // Bytes above 127 are left alone by the C locale's classes.
    c.Set("\xe4x");
    c.ToUpper();
    EXPECT_STREQ(c.Text(), "\xe4X");
}

TEST(KW_StringTest, Trim)
{
    struct Case {
        const char* text;
        const char* left;
        const char* right;
    } cases[] = {
        {"   ", "", ""},
        {"", "", ""},
        {" \t\n\v\f\rab c \r\n", "ab c \r\n", " \t\n\v\f\rab c"},
        {"abc", "abc", "abc"},
    };
    // Each side is trimmed on its own copy so the results are independent; the case set covers all
    // six C-locale whitespace characters.
    for (const Case& c : cases) {
        KW_String l(c.text), r(c.text);
        l.TrimLeft();
        r.TrimRight();
        EXPECT_STREQ(l.Text(), c.left) << "[" << c.text << "]";
        EXPECT_STREQ(r.Text(), c.right) << "[" << c.text << "]";
        ExpectValid(l);
        ExpectValid(r);
    }
}

TEST(KW_StringTest, LeftRightMid)
{
    KW_String s("abc");
    // Negative counts act as 0, and counts past the length take the whole text.
    EXPECT_STREQ(s.Left(-1).Text(), "");
    EXPECT_STREQ(s.Left(0).Text(), "");
    EXPECT_STREQ(s.Left(2).Text(), "ab");
    EXPECT_STREQ(s.Left(100).Text(), "abc");
    EXPECT_STREQ(s.Right(0).Text(), "");
    EXPECT_STREQ(s.Right(-2).Text(), "");
    EXPECT_STREQ(s.Right(2).Text(), "bc");
    EXPECT_STREQ(s.Right(100).Text(), "abc");
    EXPECT_STREQ(s.Text(), "abc"); // source unchanged

    // Result strings start from a default string.
    EXPECT_EQ(s.Left(2).Capacity(), 32);
    // Right(35) of 40 characters needs 36 bytes, more than the 32-byte default, so the result
    // grows to exactly that.
    EXPECT_EQ(KW_String(std::string(40, 'a').c_str()).Right(35).Capacity(), 36);

    KW_String m("hello");
    // Mid takes a start index and an end index that is not included, not a count: 1..3 gives the
    // characters at 1 and 2, and 2..2 gives nothing.
    EXPECT_STREQ(m.Mid(1, 3).Text(), "el");
    EXPECT_STREQ(m.Mid(0, 5).Text(), "hello");
    EXPECT_STREQ(m.Mid(0, 99).Text(), "hello");
    EXPECT_STREQ(m.Mid(2, 2).Text(), "");
}

TEST(KW_StringTest, MidOutsideTheTextStaysValid)
{
    // A file name whose last '.' comes before its first '_' gives an end
    // below first; such ranges give an empty or clamped string.
    KW_String m("a.b_c");
    struct Case {
        int first, end;
        const char* expected;
    } cases[] = {
        {3, 1, ""}, {5, 2, ""}, {-4, 2, "a."}, {4, 99, "c"}, {7, 9, ""}, {99, -1, ""},
    };
    // An end below the start, a start past the length and a start below 0 all stay inside the
    // text: -4 clamps to 0 and 99 clamps to the length.
    for (const Case& c : cases) {
        KW_String r = m.Mid(c.first, c.end);
        EXPECT_STREQ(r.Text(), c.expected) << c.first << ".." << c.end;
        ExpectValid(r);
    }
}

TEST(KW_StringTest, BeforeAndAfter)
{
    struct Case {
        const char* text;
        char ch;
        const char* beforeFirst;
        const char* beforeLast;
        const char* afterFirst;
        const char* afterLast;
    } cases[] = {
        {"/a", '/', "", "", "a", "a"},          {"a", '/', "", "", "", ""},
        {"a/b/c", '/', "a", "a/b", "b/c", "c"}, {"name", '.', "", "", "", ""},
        {"name.", '.', "name", "name", "", ""}, {"a.b.png", '.', "a", "a.b", "b.png", "png"},
        {".x", '.', "", "", "x", "x"},          {"", '.', "", "", "", ""},
    };
    // When the character is absent, all four give empty, not the whole text; when present, they
    // split at its first or last occurrence and leave the character out of both sides.
    for (const Case& c : cases) {
        KW_String s(c.text);
        EXPECT_STREQ(s.BeforeFirst(c.ch).Text(), c.beforeFirst) << c.text;
        EXPECT_STREQ(s.BeforeLast(c.ch).Text(), c.beforeLast) << c.text;
        EXPECT_STREQ(s.AfterFirst(c.ch).Text(), c.afterFirst) << c.text;
        EXPECT_STREQ(s.AfterLast(c.ch).Text(), c.afterLast) << c.text;
    }
}

TEST(KW_StringTest, Field)
{
    struct Case {
        const char* text;
        int n;
        const char* expected;
    } cases[] = {
        {"a|b|c", 0, "a"}, {"a|b|c", 1, "b"}, {"a|b|c", 2, "c"}, {"a|b|c", 3, ""}, {"a|b|c", -1, ""},
        {"abc", 0, "abc"}, {"abc", 1, ""},    {"|x|", 0, ""},    {"|x|", 1, "x"},  {"|x|", 2, ""},
        {"a||c", 1, ""},   {"a||c", 2, "c"},  {"", 0, ""},
    };
    // Fields are split by '|' and numbered from 0; empty fields before, between or after
    // separators count, and indexes below 0 or past the last field give empty.
    for (const Case& c : cases)
        EXPECT_STREQ(KW_String(c.text).Field(c.n).Text(), c.expected) << c.text << " field " << c.n;
}

TEST(KW_StringTest, ComparisonsAreByteWise)
{
    KW_String upper("B"), lower("a");
    // 'B' (66) sorts before 'a' (97), because comparison uses byte values with no case folding.
    EXPECT_TRUE(upper < lower);
    EXPECT_TRUE(upper < "a");
    EXPECT_TRUE("B" < lower);
    EXPECT_TRUE(lower > upper);
    EXPECT_TRUE(lower >= "a");
    EXPECT_TRUE("a" <= lower);
    EXPECT_TRUE("a" == lower);
    EXPECT_TRUE(lower == "a");
    EXPECT_TRUE(lower != "A");
    EXPECT_TRUE("A" != lower);
    EXPECT_TRUE(KW_String("abc") == KW_String("abc"));
    EXPECT_FALSE(KW_String("abc") != KW_String("abc"));
    EXPECT_TRUE(KW_String("ab") < KW_String("abc"));
    EXPECT_TRUE(KW_String("ab") <= KW_String("ab"));
    EXPECT_TRUE(KW_String("\xe4") > "z"); // unsigned byte order, as strcmp
    EXPECT_EQ(lower.Compare("a"), 0);
    EXPECT_LT(upper.Compare("a"), 0);
    EXPECT_GT(lower.Compare("B"), 0);
    // A null C string compares equal to an empty KW_String.
    EXPECT_TRUE(KW_String() == static_cast<const char*>(nullptr));
}

TEST(KW_StringTest, Concatenation)
{
    KW_String a("ab");
    KW_String b("cd");
    EXPECT_STREQ((a + "x").Text(), "abx");
    // Concatenating null leaves the left side's text unchanged.
    EXPECT_STREQ((a + static_cast<const char*>(nullptr)).Text(), "ab");
    EXPECT_STREQ((a + b).Text(), "abcd");
    EXPECT_STREQ((a + '!').Text(), "ab!");
    // Overloads with the KW_String on the right let a char or C string come first.
    EXPECT_STREQ(('<' + a).Text(), "<ab");
    EXPECT_STREQ(("pre" + a).Text(), "preab");
    EXPECT_STREQ((a + b + "e" + 'f').Text(), "abcdef");
    // The operators build new strings and leave their operands unchanged.
    EXPECT_STREQ(a.Text(), "ab");
}

TEST(KW_StringTest, AssignmentCopiesText)
{
    KW_String a("first");
    KW_String b;
    b = a;
    a.SetCharAt(0, 'F');
    EXPECT_STREQ(b.Text(), "first");
    // Assignment copies into b's existing 32-byte buffer because the text fits, unlike the copy
    // constructor, which sizes exactly.
    EXPECT_EQ(b.Capacity(), 32);
    b = "other";
    EXPECT_STREQ(b.Text(), "other");
    const KW_String& alias = b;
    // Assigning a string to itself must keep its text even though source and destination share one
    // buffer.
    b = alias; // self-assignment
    EXPECT_STREQ(b.Text(), "other");
}

TEST(KW_StringTest, PrintWritesTextAndNewline)
{
    // gtest's internal capture collects what Print writes to standard output.
    testing::internal::CaptureStdout();
    KW_String("line").Print();
    KW_String().Print();
    // An empty string still prints its newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "line\n\n");
}
