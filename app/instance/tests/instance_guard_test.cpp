// The rules of the objects that elevated and normal instances share.

#include <gtest/gtest.h>

#include "app/instance/instance_guard.h"

namespace {

TEST(InstanceGuard, ExistingOrRefusedMeansAnotherInstance)
{
    const struct {
        uint32_t error;
        bool another;
    } cases[] = {
        {0, false},                  // created: this is the first
        {kErrorAlreadyExists, true}, // opened: another of the same level
        {kErrorAccessDenied, true},  // refused: another one, elevated, made it
        {8, false},                  // out of memory: start all the same
        {123, false},                // a name the system refuses: no guard, start
    };
    for (const auto& c : cases) EXPECT_EQ(AnotherInstanceRuns(c.error), c.another) << c.error;
}

TEST(InstanceGuard, SharedObjectsBelongToTheUserAtEveryIntegrityLevel)
{
    EXPECT_EQ(SharedObjectSddl("S-1-5-21-1-2-3-1001"),
              "D:P(A;;GA;;;S-1-5-21-1-2-3-1001)(A;;GA;;;SY)S:(ML;;NW;;;LW)");
}

} // namespace
