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
    // Each packet that is not a repeat is typed whole here.
    const std::vector<Step> steps = {
        {"12.345", 1000, false},                                // the first
        {"12.345", 1300, true},                                 // polled again: the same weight
        {"12.345", 3300, true},                                 // 2000 after the previous one: still the run
        {"12.345", 5301, false},                                // 2001: the same weight placed again
        {"12.300", 5400, false},                                // a new weight
        {"12.345", 5500, false},                                // the old one back: not the previous
        {"12.345", 0xFFFFFFF0u, false}, {"12.345", 0x10, true}, // across the tick counter's wrap
    };
    for (const Step& s : steps) {
        const bool repeat = filter.IsRepeat(s.Text, s.Tick);
        EXPECT_EQ(repeat, s.Repeat) << s.Text << " @" << s.Tick;
        if (!repeat) filter.Typed(s.Text, s.Tick);
    }

    // A new window (the settings put in force again) starts a new run.
    filter.SetWindow(2000);
    EXPECT_FALSE(filter.IsRepeat("12.345", 0x20));
}

// A packet cut short (its window closed, the input blocked) was never
// typed whole: the same reading after it is typed, however soon it comes.
TEST(RepeatFilter, OnlyAPacketTypedWholeIsRepeated)
{
    TRepeatFilter filter;
    filter.SetWindow(2000);
    EXPECT_FALSE(filter.IsRepeat("12.345", 1000));
    filter.NotTyped(); // cut short
    EXPECT_FALSE(filter.IsRepeat("12.345", 1300)) << "the first was not typed";
    filter.Typed("12.345", 1300);
    EXPECT_TRUE(filter.IsRepeat("12.345", 1600));
    // A different reading that was not typed whole ends the run too.
    EXPECT_FALSE(filter.IsRepeat("12.300", 1700));
    filter.NotTyped();
    EXPECT_FALSE(filter.IsRepeat("12.345", 1800));
}

TEST(RepeatFilter, OffMeansNothingIsARepeat)
{
    TRepeatFilter filter;
    EXPECT_FALSE(filter.IsRepeat("1", 0));
    filter.Typed("1", 0);
    EXPECT_FALSE(filter.IsRepeat("1", 0));
    filter.SetWindow(100);
    EXPECT_FALSE(filter.IsRepeat("1", 0));
    filter.Typed("1", 0);
    EXPECT_TRUE(filter.IsRepeat("1", 100));
    filter.SetWindow(0);
    EXPECT_FALSE(filter.IsRepeat("1", 100));
}

} // namespace
