#include "foundation/kw_filereplace.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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

struct stat StatOf(const std::string& path)
{
    struct stat st;
    memset(&st, 0, sizeof st);
    lstat(path.c_str(), &st);
    return st;
}

std::string LinkText(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, (size_t)n);
}

// The user and groups a save runs as: as root, the unprivileged "nobody"
// (65534) with kSaverGroup as its one extra group, so that refusals and
// groups hold as they do for an ordinary user; otherwise the user running
// the tests, whose first extra group (if any) stands for kSaverGroup.
const gid_t kSaverGroup = 4242;
const uid_t kNobody = 65534;

bool IsRoot()
{
    return geteuid() == 0;
}

// A group the saver belongs to besides its own, or (gid_t)-1 when the user
// running the tests has none.
gid_t SaverExtraGroup()
{
    if (IsRoot())
        return kSaverGroup;
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; i++) {
        if (groups[i] != getegid())
            return groups[i];
    }
    return (gid_t)-1;
}

// Runs body as the saver in a child process; its answer (0..255), or -1
// when the child did not end normally.
int AsSaver(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (IsRoot()) {
            const gid_t groups[] = {kSaverGroup};
            if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(99);
        }
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Hands a path (in a test folder) to the saver, so that an unprivileged
// saver may write it as its owner would.
void GiveToSaver(const std::string& path, gid_t group = (gid_t)-1)
{
    if (IsRoot()) {
        ASSERT_EQ(0, lchown(path.c_str(), kNobody, group == (gid_t)-1 ? kNobody : group)) << path;
    } else if (group != (gid_t)-1) {
        ASSERT_EQ(0, lchown(path.c_str(), (uid_t)-1, group)) << path;
    }
}

// Targets of every kind through the one writer: what is replaced, what
// stays, and the marks the new file carries. Each save runs as the saver
// (an ordinary user also when the tests run as root).
TEST(FileReplacement, TargetsOfEveryKind)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    ASSERT_EQ(0, chmod(folder.Path().c_str(), 0755));
    GiveToSaver(folder.Path());
    const gid_t extraGroup = SaverExtraGroup();
    const mode_t savedMask = umask(027);

    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> prepare; // makes "target" (and more) in dir
        bool saved;                                          // whether the save succeeds
        const char* written; // the file that holds "new" afterwards (relative to dir)
        mode_t mode;         // its permissions
        bool group;          // whether it carries the extra group
        int error;           // the refusal's errno
    };
    const std::string old = "old content";
    const Case cases[] = {
        {"a new file gets the umask's permissions", [](const std::string&) {}, true, "target", 0640, false,
         0},
        {"an owner-only file stays owner-only",
         [&](const std::string& dir) {
             WriteWholeFile(dir + "/target", old);
             chmod((dir + "/target").c_str(), 0600);
         },
         true, "target", 0600, false, 0},
        {"a link is followed and stays a link",
         [&](const std::string& dir) {
             mkdir((dir + "/elsewhere").c_str(), 0755);
             WriteWholeFile(dir + "/elsewhere/real", old);
             chmod((dir + "/elsewhere/real").c_str(), 0604);
             symlink("elsewhere/real", (dir + "/target").c_str());
         },
         true, "elsewhere/real", 0604, false, 0},
        {"a link to a link (absolute, then relative) leads to the file",
         [&](const std::string& dir) {
             mkdir((dir + "/a").c_str(), 0755);
             mkdir((dir + "/b").c_str(), 0755);
             WriteWholeFile(dir + "/b/real", old);
             chmod((dir + "/b/real").c_str(), 0644);
             symlink("../b/real", (dir + "/a/hop").c_str());
             symlink((dir + "/a/hop").c_str(), (dir + "/target").c_str());
         },
         true, "b/real", 0644, false, 0},
        {"a dangling link makes the file it names",
         [&](const std::string& dir) { symlink("made", (dir + "/target").c_str()); }, true, "made", 0640,
         false, 0},
        {"links in a loop are refused",
         [&](const std::string& dir) {
             symlink("other", (dir + "/target").c_str());
             symlink("target", (dir + "/other").c_str());
         },
         false, nullptr, 0, false, ELOOP},
        {"a read-only file is refused",
         [&](const std::string& dir) {
             WriteWholeFile(dir + "/target", old);
             chmod((dir + "/target").c_str(), 0444);
         },
         false, nullptr, 0, false, EACCES},
        {"a read-only file behind a link is refused",
         [&](const std::string& dir) {
             WriteWholeFile(dir + "/real", old);
             chmod((dir + "/real").c_str(), 0444);
             symlink("real", (dir + "/target").c_str());
         },
         false, nullptr, 0, false, EACCES},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder.Path("case" + std::to_string(round++));
        ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
        c.prepare(dir);
        // Everything in the case's folder belongs to the saver.
        for (const std::string& entry : test_support::FolderEntries(dir)) {
            GiveToSaver(dir + "/" + entry);
            for (const std::string& inner : test_support::FolderEntries(dir + "/" + entry))
                GiveToSaver(dir + "/" + entry + "/" + inner);
        }
        GiveToSaver(dir);
        const std::string target = dir + "/target";
        const bool linked = S_ISLNK(StatOf(target).st_mode);
        const std::string linkText = LinkText(target);

        // The child answers 0 when saved, else 100 + the refusal's errno
        // (step kRefused) or 1.
        const int answer = AsSaver([&] {
            KW_FileReplacement file(target.c_str());
            if (!file.Begin())
                return file.FailedStep() == KW_FileReplacement::kRefused ? 100 + file.Error() : 1;
            // While it is written the temporary file is the owner's alone.
            if ((StatOf(file.TemporaryPath()).st_mode & 07777) != 0600)
                return 2;
            return file.Write("new", 3) && file.Commit() ? 0 : 3;
        });
        if (!c.saved) {
            EXPECT_EQ(100 + c.error, answer);
            continue;
        }
        ASSERT_EQ(0, answer);
        const std::string written = dir + "/" + c.written;
        EXPECT_EQ("new", ReadWholeFile(written));
        const struct stat st = StatOf(written);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(c.mode, st.st_mode & 07777);
        EXPECT_EQ(IsRoot() ? kNobody : geteuid(), st.st_uid);
        if (linked) {
            EXPECT_TRUE(S_ISLNK(StatOf(target).st_mode));
            EXPECT_EQ(linkText, LinkText(target));
        }
        // No temporary file stays anywhere in the case's folder.
        for (const std::string& entry : test_support::FolderEntries(dir))
            EXPECT_NE(0u, entry.rfind(".tavusave-", 0)) << entry;
    }

    // A group the saver belongs to stays the file's group; one it does not
    // belong to cannot be kept, and then no one of the saver's own group
    // may read the new file.
    if (extraGroup == (gid_t)-1) {
        umask(savedMask);
        GTEST_SKIP() << "the user running the tests belongs to no second group";
    }
    const std::string shared = folder.Path("shared");
    WriteWholeFile(shared, old);
    GiveToSaver(shared, extraGroup);
    ASSERT_EQ(0, chmod(shared.c_str(), 0640));
    EXPECT_EQ(0, AsSaver([&] { return Replace(shared, "new") ? 0 : 1; }));
    EXPECT_EQ("new", ReadWholeFile(shared));
    EXPECT_EQ(extraGroup, StatOf(shared).st_gid);
    EXPECT_EQ(0640u, StatOf(shared).st_mode & 07777);
    if (IsRoot()) {
        const std::string foreign = folder.Path("foreign");
        WriteWholeFile(foreign, old);
        ASSERT_EQ(0, chown(foreign.c_str(), kNobody, kSaverGroup + 1));
        ASSERT_EQ(0, chmod(foreign.c_str(), 0640));
        EXPECT_EQ(0, AsSaver([&] { return Replace(foreign, "new") ? 0 : 1; }));
        EXPECT_EQ("new", ReadWholeFile(foreign));
        EXPECT_EQ(0600u, StatOf(foreign).st_mode & 07777);
        // Root itself gives the new file the old owner and group.
        const std::string others = folder.Path("others");
        WriteWholeFile(others, old);
        ASSERT_EQ(0, chown(others.c_str(), kNobody, kSaverGroup));
        ASSERT_EQ(0, chmod(others.c_str(), 0640));
        ASSERT_TRUE(Replace(others, "new"));
        EXPECT_EQ(kNobody, StatOf(others).st_uid);
        EXPECT_EQ(kSaverGroup, StatOf(others).st_gid);
        EXPECT_EQ(0640u, StatOf(others).st_mode & 07777);
    }
    umask(savedMask);
}

// Devices are written in place, never replaced.
TEST(FileReplacement, ADeviceIsWrittenInPlace)
{
    KW_FileReplacement file("/dev/null");
    ASSERT_TRUE(file.Begin());
    EXPECT_TRUE(file.InPlace());
    EXPECT_TRUE(file.Write("x", 1));
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
}

// Stopped by a signal, a process removes the temporary files of its live
// replacements and ends with status 1; files already in place stay.
TEST(FileReplacement, StopSignalsRemoveTheTemporaryFiles)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempFolder folder;
        ASSERT_TRUE(folder.Ok());
        const std::string done = folder.Path("done.png");
        const std::string busy = folder.Path("busy.png");
        const pid_t pid = fork();
        if (pid == 0) {
            KW_StopSignalCleanup cleanup;
            if (!cleanup.Active() || !Replace(done, "complete"))
                _exit(2);
            KW_FileReplacement file(busy.c_str());
            if (!file.Begin() || !file.Write("part", 4))
                _exit(3);
            raise(sig);
            // The watcher ends the process; it does not come back here.
            pause();
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(1, WEXITSTATUS(status));
        EXPECT_EQ(std::vector<std::string>{"done.png"}, folder.Files());
        EXPECT_EQ("complete", ReadWholeFile(done));
    }
}

} // namespace
