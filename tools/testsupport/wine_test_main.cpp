// The main of the Windows test programs. The test harness
// (tools/wine/run-wine-test.sh, run by scripts/test.sh) provides the X
// display, its keyboard layout and the virtual serial devices that the tests
// ask for, and marks its runs strict (SERWEDGE_STRICT_TESTS=1): there, a test
// that skips for want of one of them fails the program, since the harness
// broke. Run by hand on a machine without them, a skip stays a skip and its
// message says what was missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool StrictRun()
{
    const char* value = std::getenv("SERWEDGE_STRICT_TESTS");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    const int skipped = testing::UnitTest::GetInstance()->skipped_test_count();
    if (skipped > 0 && StrictRun()) {
        std::printf(
            "[  FAILED  ] %d test%s skipped in a strict run (SERWEDGE_STRICT_TESTS=1): the test harness "
            "should have provided what %s\n",
            skipped, skipped == 1 ? "" : "s", skipped == 1 ? "it needs" : "they need");
        std::fflush(stdout);
        return 1;
    }
    return rc;
}
