// A replacement's temporary file in a folder that someone else can write
// into: names prepared there beforehand (links to a file elsewhere, under
// every name a name made of the process id, the time and a counter would
// take) neither stop the save nor lead it into another file.
#include "foundation/kw_filereplace.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support/files.h"
#include "tests/test_support/temp_folder.h"

namespace {

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

std::string LinkTarget(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, (size_t)n);
}

TEST(HostileFileReplacement, LinksPlacedUnderForeseeableNamesAreLeftAlone)
{
    TempFolder out;
    TempFolder elsewhere;
    ASSERT_TRUE(out.Ok() && elsewhere.Ok());
    const std::string victim = elsewhere.Path("victim");
    WriteWholeFile(victim, "precious");

    // Every name of the form ".tavusave-<8 hex digits>" that this process
    // could derive from its id, the seconds around now and a call counter.
    const unsigned pid = (unsigned)getpid();
    const unsigned now = (unsigned)time(nullptr);
    std::vector<std::string> links;
    for (unsigned second = now - 2; second != now + 30; second++) {
        for (unsigned counter = 0; counter < 200; counter++) {
            char leaf[32];
            std::snprintf(leaf, sizeof leaf, ".tavusave-%08x",
                          pid * 2654435761u ^ second ^ (counter * 40503u));
            const std::string link = out.Path(leaf);
            if (symlink(victim.c_str(), link.c_str()) == 0)
                links.push_back(link);
        }
    }
    ASSERT_GT(links.size(), 6000u);

    const std::string target = out.Path("scene.tavu");
    for (int save = 0; save < 3; save++) {
        SCOPED_TRACE(save);
        KW_FileReplacement file(target.c_str());
        ASSERT_TRUE(file.Begin()) << "error " << file.Error();
        const std::string text = "saved " + std::to_string(save);
        ASSERT_TRUE(file.Write(text.data(), text.size()));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ReadWholeFile(target), text);
    }

    EXPECT_EQ(ReadWholeFile(victim), "precious");
    for (const std::string& link : links) {
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0) << link;
        ASSERT_TRUE(S_ISLNK(st.st_mode)) << link;
        ASSERT_EQ(LinkTarget(link), victim) << link;
    }
    // Nothing but the links and the saved file: no temporary file stayed.
    EXPECT_EQ(out.Files().size(), links.size() + 1);
}

} // namespace
