// Files named by documents: only ordinary files of a bounded size are
// opened, and nothing blocks or reads without end on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "foundation/kw_namedfile.h"
#include "foundation/kw_services.h"
#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace {

// Keeps each error line passed to ConsolePrintError; once installed with KW_SetServices it
// captures what KW_ReportRefusedFile prints.
class Recording : public KW_Services {
public:
    std::vector<std::string> lines;
    void ConsolePrintError(const char* text) override { lines.push_back(text); }
};

TEST(HostileNamedFile, OnlyOrdinaryFilesWithinTheCapAreOpened)
{
    test_support::TempFolder folder("tavu_named");
    ASSERT_TRUE(folder.Ok());
    test_support::WriteWholeFile(folder.Path("ten.txt"), "0123456789");
    // A FIFO with no writer: opening it for reading could block, which the one-second check below
    // would catch.
    ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0600), 0);
    // A symbolic link to the regular file: the cases expect it to be followed and opened.
    ASSERT_EQ(symlink(folder.Path("ten.txt").c_str(), folder.Path("link").c_str()), 0);

    const struct {
        std::string path;
        int64_t cap;
        KW_NamedFileStatus status;
    } cases[] = {
        {folder.Path("ten.txt"), 10, KW_NamedFileStatus::kOpened},
        {folder.Path("link"), 10, KW_NamedFileStatus::kOpened},
        {folder.Path("ten.txt"), 9, KW_NamedFileStatus::kTooLarge},
        {folder.Path("absent"), 10, KW_NamedFileStatus::kMissing},
        {"", 10, KW_NamedFileStatus::kMissing},
        {folder.Path(), 1 << 20, KW_NamedFileStatus::kNotRegular},
        {folder.Path("pipe"), 1 << 20, KW_NamedFileStatus::kNotRegular}, // no writer: must not wait
        {"/dev/zero", 1 << 20, KW_NamedFileStatus::kNotRegular},
        {"/dev/null", 1 << 20, KW_NamedFileStatus::kNotRegular},
        {"/dev/stdin", 1 << 20, KW_NamedFileStatus::kNotRegular},
    };
    // For each path, the open, check and read entry points must all give the same status, and a
    // file handle must exist only when the status is kOpened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        KW_NamedFile named = KW_OpenNamedFile(c.path.c_str(), c.cap);
        EXPECT_EQ(named.status, c.status);
        EXPECT_EQ(named.file != nullptr, c.status == KW_NamedFileStatus::kOpened);
        EXPECT_EQ(KW_CheckNamedFile(c.path.c_str(), c.cap), c.status);
        // The text starts as "old" so the check below shows that a refused read leaves it empty
        // instead of keeping the earlier value.
        std::string text = "old";
        EXPECT_EQ(KW_ReadNamedFile(c.path.c_str(), c.cap, &text), c.status);
        EXPECT_EQ(text, c.status == KW_NamedFileStatus::kOpened ? "0123456789" : "");
        // One second bounds each case, so waiting on the pipe or on stdin, or reading /dev/zero
        // without end, fails the test.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    EXPECT_EQ(KW_OpenNamedFile(nullptr, 10).status, KW_NamedFileStatus::kMissing);
}

TEST(HostileNamedFile, ARefusalIsReportedInOneLineAndAMissingFileIsNot)
{
    Recording rec;
    KW_Services* old = KW_SetServices(&rec);
    KW_ReportRefusedFile("Soundtrack", "/dev/zero", KW_NamedFileStatus::kNotRegular);
    KW_ReportRefusedFile("Image", "big.png", KW_NamedFileStatus::kTooLarge);
    KW_ReportRefusedFile("Image", "absent.png", KW_NamedFileStatus::kMissing);
    // Only kNotRegular and kTooLarge produce a line; kMissing and kOpened print nothing.
    KW_ReportRefusedFile("Image", "fine.png", KW_NamedFileStatus::kOpened);
    // Restores the previous services before rec goes out of scope, so later output does not go to
    // a destroyed object.
    KW_SetServices(old);
    const std::vector<std::string> expected = {"Soundtrack \"/dev/zero\" not read: not a regular file.",
                                               "Image \"big.png\" not read: too large."};
    EXPECT_EQ(rec.lines, expected);
}

} // namespace
