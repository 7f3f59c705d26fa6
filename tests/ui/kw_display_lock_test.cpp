// The display lock of the window tests: a test that needs the display holds
// it for as long as it runs, also when its fixture asked for it in SetUp.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/ui/kw_ui_test_support.h"

using namespace kwtest;

namespace {

class DisplayAskedForInSetUp : public ::testing::Test {
protected:
    void SetUp() override { KW_REQUIRE_DISPLAY(); }
};

TEST_F(DisplayAskedForInSetUp, TheDisplayStaysHeldSharedInTheTestsBody)
{
    // Another holder of the lock file, as another test process would be.
    const int other = open(DisplayLock::Path().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB)) << "a test that types could start beside this one";
    EXPECT_EQ(0, flock(other, LOCK_SH | LOCK_NB))
        << "tests that only show windows could not run side by side";
    close(other);
}

} // namespace
