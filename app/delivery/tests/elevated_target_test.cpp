#include <gtest/gtest.h>

#include <cstdint>

#include "app/delivery/elevated_target.h"
#include "tools/testsupport/app/fake_integrity.h"

namespace {

void* Window(int n)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

// What the program does for a packet: asks, and tells when due.
bool ReportDue(TElevatedTargetCheck& check)
{
    void* const window = check.WindowToReport(check.WindowInFront());
    check.Reported(window);
    return window != nullptr;
}

TEST(ElevatedTargetCheck, ReportsAWindowAboveUsOncePerWindow)
{
    FakeIntegrity system;
    system.levels = {{Window(1), FakeIntegrity::kHigh},
                     {Window(2), FakeIntegrity::kMedium},
                     {Window(3), FakeIntegrity::kSystem},
                     {Window(4), FakeIntegrity::kLow},
                     {Window(5), std::nullopt}};
    TElevatedTargetCheck check(system);

    // Each step: the foreground window, and whether a report is due.
    const struct {
        void* window;
        bool due;
    } steps[] = {
        {nullptr, false},                       // no foreground window
        {Window(2), false},                     // our level
        {Window(4), false},                     // below us
        {Window(5), false},                     // level unknown: not reported
        {Window(1), true},                      // elevated: reported ...
        {Window(1), false},                     // ... once
        {Window(2), false}, {Window(1), false}, // back to it later: still once
        {Window(3), true},                      // another elevated window
        {Window(3), false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        system.foreground = steps[i].window;
        EXPECT_EQ(ReportDue(check), steps[i].due) << "step " << i;
    }
    EXPECT_EQ(system.ownQueries, 1); // our own level is read once
}

// A notice that was not shown (the typing before it failed) stays due.
TEST(ElevatedTargetCheck, AWindowIsRememberedOnlyOnceTold)
{
    FakeIntegrity system;
    system.levels = {{Window(1), FakeIntegrity::kHigh}};
    system.foreground = Window(1);
    TElevatedTargetCheck check(system);
    EXPECT_EQ(check.WindowToReport(check.WindowInFront()), Window(1));
    EXPECT_EQ(check.WindowToReport(check.WindowInFront()), Window(1));
    check.Reported(Window(1));
    EXPECT_EQ(check.WindowToReport(check.WindowInFront()), nullptr);
}

// The window that got the keys is the one asked about, whatever is in front
// by the time its level is read.
TEST(ElevatedTargetCheck, TheWindowGivenIsAskedAbout)
{
    FakeIntegrity system;
    system.levels = {{Window(1), FakeIntegrity::kHigh}, {Window(2), FakeIntegrity::kMedium}};
    TElevatedTargetCheck check(system);
    system.foreground = Window(1);
    void* const typedInto = check.WindowInFront();
    system.foreground = Window(2);
    EXPECT_EQ(check.WindowToReport(typedInto), Window(1));
    system.foreground = Window(1);
    EXPECT_EQ(check.WindowToReport(Window(2)), nullptr);
    EXPECT_EQ(check.WindowToReport(nullptr), nullptr);
}

TEST(ElevatedTargetCheck, OwnLevelUnknownReportsNothing)
{
    FakeIntegrity system;
    system.own = std::nullopt;
    system.levels = {{Window(1), FakeIntegrity::kSystem}};
    system.foreground = Window(1);
    TElevatedTargetCheck check(system);
    EXPECT_FALSE(ReportDue(check));
    EXPECT_FALSE(ReportDue(check));
}

TEST(ElevatedTargetCheck, ElevatedSelfDoesNotReportHighWindows)
{
    FakeIntegrity system;
    system.own = FakeIntegrity::kHigh;
    system.levels = {{Window(1), FakeIntegrity::kHigh}, {Window(2), FakeIntegrity::kSystem}};
    TElevatedTargetCheck check(system);
    system.foreground = Window(1);
    EXPECT_FALSE(ReportDue(check));
    system.foreground = Window(2);
    EXPECT_TRUE(ReportDue(check));
}

TEST(ElevatedTargetCheck, ForgetsTheOldestOfManyReportedWindows)
{
    FakeIntegrity system;
    const size_t n = TElevatedTargetCheck::kRememberedWindows + 1;
    for (size_t i = 0; i < n; ++i) system.levels[Window(static_cast<int>(i))] = FakeIntegrity::kHigh;
    TElevatedTargetCheck check(system);
    for (size_t i = 0; i < n; ++i) {
        system.foreground = Window(static_cast<int>(i));
        EXPECT_TRUE(ReportDue(check)) << i;
    }
    system.foreground = Window(static_cast<int>(n - 1)); // remembered
    EXPECT_FALSE(ReportDue(check));
    system.foreground = Window(0); // the oldest, forgotten: told again
    EXPECT_TRUE(ReportDue(check));
}

} // namespace
