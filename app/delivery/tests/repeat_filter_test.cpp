#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/delivery/repeat_filter.h"

namespace {

TEST(RepeatFilter, ARunOfEqualTextsTypesOnceAndAPauseEndsIt)
{
    struct Step {
        const char* Text;
        uint32_t Tick;
        bool Repeat;
    };
    TRepeatFilter filter;
    filter.SetWindow(2000);
    const std::vector<Step> steps = {
        {"12.345", 1000, false},                                // the first
        {"12.345", 1300, true},                                 // polled again: the same weight
        {"12.345", 3300, true},                                 // 2000 after the previous one: still the run
        {"12.345", 5301, false},                                // 2001: the same weight placed again
        {"12.300", 5400, false},                                // a new weight
        {"12.345", 5500, false},                                // the old one back: not the previous
        {"12.345", 0xFFFFFFF0u, false}, {"12.345", 0x10, true}, // across the tick counter's wrap
    };
    for (const Step& s : steps)
        EXPECT_EQ(filter.IsRepeat(s.Text, s.Tick), s.Repeat) << s.Text << " @" << s.Tick;

    // A new window (the settings put in force again) starts a new run.
    filter.SetWindow(2000);
    EXPECT_FALSE(filter.IsRepeat("12.345", 0x20));
}

TEST(RepeatFilter, OffMeansNothingIsARepeat)
{
    TRepeatFilter filter;
    EXPECT_FALSE(filter.IsRepeat("1", 0));
    EXPECT_FALSE(filter.IsRepeat("1", 0));
    filter.SetWindow(100);
    EXPECT_FALSE(filter.IsRepeat("1", 0));
    EXPECT_TRUE(filter.IsRepeat("1", 100));
    filter.SetWindow(0);
    EXPECT_FALSE(filter.IsRepeat("1", 100));
}

} // namespace
