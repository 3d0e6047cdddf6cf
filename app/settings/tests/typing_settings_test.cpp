/*
 * Runs KeyDelayFromSetting over a shared table of stored values and the delays expected for them.
 */
#include <gtest/gtest.h>

#include "app/settings/typing_settings.h"
#include "app/settings/tests/key_delay_cases.h"

namespace {

TEST(KeyDelaySetting, RangeIsTakenAnythingElseGivesTheDefault)
{
    for (const TKeyDelayCase& c : KeyDelayCases())
        EXPECT_EQ(KeyDelayFromSetting(c.Stored), c.Delay) << c.Stored;
}

} // namespace
