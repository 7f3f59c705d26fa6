#include "foundation/kw_filereplace.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace {

using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

using test_support::TempFolder;

bool Replace(const std::string& path, const std::string& text, KW_FileReplacement::Step* failed = nullptr)
{
    KW_FileReplacement file(path.c_str());
    const bool ok = file.Begin() && file.Write(text.data(), text.size()) && file.Commit();
    if (failed != nullptr)
        *failed = file.FailedStep();
    return ok;
}

TEST(FileReplacement, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string path = folder.Path("movie.swf");
    ASSERT_TRUE(Replace(path, "first"));
    EXPECT_EQ(ReadWholeFile(path), "first");

    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(Replace(path, "second, longer"));
    EXPECT_EQ(ReadWholeFile(path), "second, longer");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"movie.swf"});
}

TEST(FileReplacement, FailuresLeaveTheOldFileAndNoTemporaryFile)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string path = folder.Path("settings");
    WriteWholeFile(path, "old");

    // Given up before Commit: nothing changes.
    {
        KW_FileReplacement file(path.c_str());
        ASSERT_TRUE(file.Begin());
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(folder.Files().size(), 2u);
    }
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"settings"});

    // A failure the caller met while writing by its own means.
    {
        KW_FileReplacement file(path.c_str());
        ASSERT_TRUE(file.Begin());
        file.Fail(EIO);
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.FailedStep(), KW_FileReplacement::kWrite);
        EXPECT_EQ(file.Error(), EIO);
    }
    EXPECT_EQ(ReadWholeFile(path), "old");

    // Writes past 64 bytes fail, as on a full disk.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    KW_FileReplacement::Step step = KW_FileReplacement::kNoFailure;
    const bool written = Replace(path, std::string(200, 'x'), &step);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(step, KW_FileReplacement::kWrite);
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"settings"});
}

TEST(FileReplacement, TellsWhichStepFailed)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    KW_FileReplacement::Step step = KW_FileReplacement::kNoFailure;
    // No such folder: the temporary file cannot be made.
    EXPECT_FALSE(Replace(folder.Path("missing/a.tavu"), "x", &step));
    EXPECT_EQ(step, KW_FileReplacement::kCreate);
    // A non-empty folder of the target's name cannot be replaced.
    ASSERT_EQ(mkdir(folder.Path("taken").c_str(), 0755), 0);
    WriteWholeFile(folder.Path("taken/inside"), "kept");
    EXPECT_FALSE(Replace(folder.Path("taken"), "x", &step));
    EXPECT_EQ(step, KW_FileReplacement::kRename);
    EXPECT_EQ(ReadWholeFile(folder.Path("taken/inside")), "kept");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"taken"});
}

} // namespace
