// The string table: defaults entered on first use, growth, and the file.
#include "ui/core/kw_strings.h"

#include "kw_settings_test_support.h"

#include <gtest/gtest.h>

#include <string>

using settings_test::TempFolder;
using settings_test::WriteFile;

namespace {

TEST(StringTable, DefaultIsEnteredOnFirstUse)
{
    // A new table is empty with room for 32 entries; the first GetString for an id stores its
    // default and returns it, so the count goes from 0 to 1.
    KW_StringTable table;
    EXPECT_EQ(0, table.CountEntries());
    EXPECT_EQ(32, table.Capacity());
    EXPECT_STREQ("OK", table.GetString(100, "OK"));
    EXPECT_EQ(1, table.CountEntries());
    // The stored text wins over a later default.
    EXPECT_STREQ("OK", table.GetString(100, "Okay"));
    EXPECT_EQ(1, table.CountEntries());
    // A null default gives the empty text, and Find returns null for an id that was never stored.
    EXPECT_STREQ("", table.GetString(7, nullptr));
    EXPECT_EQ(nullptr, table.Find(8));
}

TEST(StringTable, SetReplacesOrAppendsAndGrowsByDoubling)
{
    KW_StringTable table;
    // Seventy entries pass 32 and then 64, so the capacity doubles twice, to 128.
    for (int i = 0; i < 70; i++)
        table.SetString(1000 + i, std::to_string(i).c_str());
    EXPECT_EQ(70, table.CountEntries());
    EXPECT_EQ(128, table.Capacity());
    // Setting an id already present replaces its text in place, so the count stays 70.
    table.SetString(1005, "five");
    EXPECT_EQ(70, table.CountEntries());
    for (int i = 0; i < 70; i++) {
        // IdAt follows the order of first insertion, and the replaced entry keeps its slot at
        // index 5.
        EXPECT_EQ(1000 + i, table.IdAt(i));
        EXPECT_STREQ(i == 5 ? "five" : std::to_string(i).c_str(), table.Find(1000 + i));
    }
}

// A question built from several texts holds their pointers while later
// texts make the table grow twice: each pointer keeps its text until its
// own entry is set again.
TEST(StringTable, TextsStayValidWhileTheTableGrows)
{
    KW_StringTable table;
    const char* question = table.GetString(1, "Save changes to the document before closing?");
    const char* save = table.GetString(2, "Save");
    for (int i = 0; i < 100; i++)
        table.GetString(100 + i, std::to_string(i).c_str());
    // Two entries plus 100 more make 102, which is past 64, so the table has doubled to 128 before
    // the third text is asked for.
    ASSERT_EQ(128, table.Capacity());
    const char* dontSave = table.GetString(3, "Don't Save");
    // Equal pointers show that the stored texts were not moved when the table grew.
    EXPECT_EQ(question, table.Find(1));
    EXPECT_EQ(save, table.Find(2));
    EXPECT_STREQ("Save changes to the document before closing?", question);
    EXPECT_STREQ("Save", save);
    EXPECT_STREQ("Don't Save", dontSave);
    // Setting another entry leaves them too.
    table.SetString(150, "replaced");
    EXPECT_STREQ("Save", save);
    EXPECT_EQ(save, table.Find(2));
}

TEST(StringTable, FileLinesAndTheirFaults)
{
    TempFolder folder;
    const std::string path = folder.File("App.5.4.strings");
    WriteFile(path,
              "# a comment that \"quotes\" something\n"
              "100 \"OK\"\n"
              "101 \"Two\n"
              "lines\"\n"
              "  102\t  \"Spaced\"   103 \"Same line\"\n"
              "not a number \"skipped\"\n"
              "104 unquoted text\n"
              "105 \"\"\n"
              "100 \"Okay\"\n"
              "-3 \"Negative\"\r\n"
              "106 \"Last\"");
    KW_StringTable table;
    table.SetString(1, "dropped by the load");
    // Eight lines form id and quoted-text pairs: 100, 101, 102, 103, 105, 100 again, -3 and 106.
    // The comment, the line without a number and the unquoted text are skipped, and a text may
    // span lines.
    EXPECT_EQ(8, table.Load(path.c_str()));

    // Loading drops the entries set before it.
    EXPECT_EQ(nullptr, table.Find(1));
    EXPECT_STREQ("Okay", table.Find(100));
    EXPECT_STREQ("Two\nlines", table.Find(101));
    EXPECT_STREQ("Spaced", table.Find(102));
    EXPECT_STREQ("Same line", table.Find(103));
    EXPECT_EQ(nullptr, table.Find(104));
    EXPECT_STREQ("", table.Find(105));
    EXPECT_STREQ("Negative", table.Find(-3));
    EXPECT_STREQ("Last", table.Find(106));
    // Id 100 appears twice and the later text wins, so eight pairs leave seven entries.
    EXPECT_EQ(7, table.CountEntries());
}

TEST(StringTable, TextsUpTo1022CharactersAreRead)
{
    TempFolder folder;
    const std::string path = folder.File("long.strings");
    // A text of 1022 characters is kept; entry 2, one character longer, is not stored.
    const std::string longest(1022, 'a');
    WriteFile(path, "1 \"" + longest + "\"\n2 \"" + longest + "b\"\n3 \"after\"\n");
    KW_StringTable table;
    table.Load(path.c_str());
    EXPECT_EQ(longest, table.Find(1));
    EXPECT_EQ(nullptr, table.Find(2));
    // Reading goes on after the text that was too long.
    EXPECT_STREQ("after", table.Find(3));
}

TEST(StringTable, MissingFileLeavesTheTableEmpty)
{
    TempFolder folder;
    KW_StringTable table;
    table.SetString(1, "x");
    // A missing file returns -6 and still empties the table and resets its capacity to 32.
    EXPECT_EQ(-6, table.Load(folder.File("none.strings").c_str()));
    EXPECT_EQ(0, table.CountEntries());
    EXPECT_EQ(32, table.Capacity());
}

} // namespace
