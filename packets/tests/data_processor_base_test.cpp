/*
 * Checks what TCustomDataProcessor does for its descendants: the timer, fatal errors, the ties to
 * medium, log and next processor, and the way out for data. Time comes from the manual clock and
 * moves only when a test calls Advance, so expiries can be compared to exact moments. A fake
 * medium and recording receivers stand in for the surroundings and keep what reached them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/core/sysutils.h"
#include "packets/data_processor_base.h"
#include "tools/testsupport/packets/manual_clock.h"
#include "packets/tests/fixtures.h"

namespace {

// Records the moments (manual clock) at which its timer expired.
class TimedProcessor : public TCustomDataProcessor {
public:
    using TCustomDataProcessor::TCustomDataProcessor;
    // The moment is recorded before the throw, so a failing expiry is still seen in Expiries.
    void TimerExpired() override
    {
        TCustomDataProcessor::TimerExpired();
        Expiries.push_back(manual_clock::Now());
        if (FailOnExpiry) throw Exception("expiry failed");
    }
    // Counts the notice and passes it on, so the base's own handling stays part of what is tested.
    void MediumOpened() override
    {
        ++Opened;
        TCustomDataProcessor::MediumOpened();
    }
    void MediumClosed() override
    {
        ++Closed;
        TCustomDataProcessor::MediumClosed();
    }
    // Clock readings, counted from the Reset in SetUp.
    std::vector<uint64_t> Expiries;
    bool FailOnExpiry = false;
    int Opened = 0;
    int Closed = 0;
};

// The clock is shared by the tests, so it is set back before each one; otherwise the expected
// moments would depend on which tests ran earlier.
class ProcessorBaseTest : public ::testing::Test {
protected:
    void SetUp() override { manual_clock::Reset(); }
};

// The second start comes at 3000, so the expiry falls at 3000 + 5000 = 8000 and not at 5000. The
// clock runs on to 23000 with no second entry: a started timer expires once.
TEST_F(ProcessorBaseTest, RestartingTheTimerCountsFromTheLastCall)
{
    TimedProcessor p;
    p.StartTimer(5000);
    manual_clock::Advance(3000);
    p.StartTimer(5000);
    manual_clock::Advance(20000);
    EXPECT_EQ(p.Expiries, std::vector<uint64_t>{8000});
}

// Zero means stop. The second stop comes 100 into a span of 200, so that expiry must not happen
// however far the clock goes on.
TEST_F(ProcessorBaseTest, StartTimerZeroStopsAndDoesNothingWhenStopped)
{
    TimedProcessor p;
    p.StartTimer(0);
    EXPECT_FALSE(p.Timer().Enabled());
    EXPECT_EQ(p.Timer().Interval, 1000u); // a zero does not reach the interval
    p.StartTimer(200);
    manual_clock::Advance(100);
    p.StartTimer(0);
    manual_clock::Advance(10000);
    EXPECT_TRUE(p.Expiries.empty());
}

// The exception ends in the timer's Tick. The single entry at 100 shows that the timer had stopped
// in spite of the failure; the new start at 1000 then expires at 1100.
TEST_F(ProcessorBaseTest, FailingExpiryIsDiscardedAndTheTimerIsUsableAgain)
{
    TimedProcessor p;
    p.FailOnExpiry = true;
    p.StartTimer(100);
    manual_clock::Advance(1000);
    p.StartTimer(100);
    manual_clock::Advance(1000);
    EXPECT_EQ(p.Expiries, (std::vector<uint64_t>{100, 1100}));
}

// Uses the timer by itself, which repeats, unlike a processor's expiry: 200 / 50 gives 4 ticks,
// the failed first one included.
TEST_F(ProcessorBaseTest, TimerRepeatsUntilKilledAndSwallowsHandlerFailures)
{
    TProcessorTimer timer;
    int ticks = 0;
    // Must come before SetOnTimer: a write to Interval starts nothing, and it is SetOnTimer that
    // starts the timer with the value found there.
    timer.Interval = 50;
    timer.SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 1) throw Exception("first tick fails");
    });
    EXPECT_TRUE(timer.Enabled());
    manual_clock::Advance(200);
    EXPECT_EQ(ticks, 4);
    timer.SetEnabled(false);
    manual_clock::Advance(200);
    EXPECT_EQ(ticks, 4);
}

struct FatalCase {
    const char* name;
    // Whether the handler sets raise to false, which should suppress the exception but not the log
    // line.
    bool clearRaise;
};

class ReportFatalErrorTable : public ::testing::TestWithParam<FatalCase> {};

// The handler runs first, while the log is still empty, and finds raise set to true. The log line
// is written in both cases; only the exception depends on what the handler left in raise.
TEST_P(ReportFatalErrorTable, HandlerThenLogLineThenTheException)
{
    TimedProcessor p;
    p.LogPrefix = "Prefix: ";
    TRecordingLog log;
    p.SetLog(&log);
    std::vector<std::string> order;
    p.OnFatalError = [&](TObject* sender, uint32_t code, uint32_t detail, const std::string& msg,
                         bool& raise) {
        EXPECT_EQ(sender, &p);
        EXPECT_TRUE(raise);
        EXPECT_TRUE(log.Lines.empty());
        order.push_back(std::to_string(code) + " " + std::to_string(detail) + " " + msg);
        if (GetParam().clearRaise) raise = false;
    };
    // The size is given so that the NUL inside survives: 4 + 1 + 3 = 8 bytes. The handler, the log
    // line and the exception must all carry the whole text.
    const std::string msg("with\0nul", 8);
    bool raised = false;
    try {
        // The code is above the largest signed 32-bit number, so a signed conversion on the way
        // would show as a negative number.
        p.ReportFatalError(4000000000u, 7, msg);
    } catch (const Exception& e) {
        raised = true;
        EXPECT_EQ(e.Message, msg);
    }
    EXPECT_EQ(raised, !GetParam().clearRaise);
    EXPECT_EQ(order, std::vector<std::string>{"4000000000 7 " + msg});
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Levels[0], dlSimple);
    // LogPrefix is set but does not appear in this line, unlike in the medium notices.
    EXPECT_EQ(log.Lines[0], "Fatal Error: 4000000000, 7, " + msg);
}

INSTANTIATE_TEST_SUITE_P(RaiseException, ReportFatalErrorTable,
                         ::testing::Values(FatalCase{"left_true", false}, FatalCase{"cleared", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessorBaseTest, ReportFatalErrorWithoutHandlerOrLogRaises)
{
    TimedProcessor p;
    EXPECT_THROW(p.ReportFatalError(1, 2, "x"), Exception);
}

// If the second attach registered again, the counts would be 2. A changed port is neither counted
// nor logged.
TEST_F(ProcessorBaseTest, MediumNoticesByKind)
{
    FakeMedium medium;
    TimedProcessor p;
    TRecordingLog log;
    p.SetLog(&log);
    p.LogPrefix = "P: ";
    p.AttachMedium(&medium);
    p.AttachMedium(&medium); // registered once
    medium.Open();
    medium.ChangePort();
    medium.Close();
    EXPECT_EQ(p.Opened, 1);
    EXPECT_EQ(p.Closed, 1);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"P: Medium Opened", "P: Medium Closed"}));
    EXPECT_EQ(log.Levels[0], dlDebug);
}

// Only the medium attached last is heard; attaching nullptr leaves that one too.
TEST_F(ProcessorBaseTest, AttachingAnotherMediumLeavesTheOld)
{
    FakeMedium first, second;
    TimedProcessor p;
    p.AttachMedium(&first);
    p.AttachMedium(&second);
    first.Open();
    EXPECT_EQ(p.Opened, 0);
    second.Open();
    EXPECT_EQ(p.Opened, 1);
    p.AttachMedium(nullptr);
    second.Close();
    EXPECT_EQ(p.Closed, 0);
    EXPECT_EQ(p.Medium(), nullptr);
}

// Medium and log die before the processor here. Its pointers to them must become null, after which
// logging does nothing and a fatal error still raises.
TEST_F(ProcessorBaseTest, DestroyedMediumAndLogAreForgotten)
{
    TimedProcessor p;
    auto medium = std::make_unique<FakeMedium>();
    auto log = std::make_unique<TRecordingLog>();
    p.AttachMedium(medium.get());
    p.SetLog(log.get());
    medium.reset();
    log.reset();
    EXPECT_EQ(p.Medium(), nullptr);
    EXPECT_EQ(p.Log(), nullptr);
    p.LogLine(dlSimple, "skipped");
    EXPECT_THROW(p.ReportFatalError(1, 1, "still raised"), Exception);
}

// Setting the next processor also attaches it to the medium already in use, so it gets the open
// notice. ProcessBlock takes no handled flag; the next one still starts from false, even after it
// set the flag for the block before.
TEST_F(ProcessorBaseTest, ChainPassesBlocksAndAttachesTheNextToTheMedium)
{
    FakeMedium medium;
    TimedProcessor p;
    p.AttachMedium(&medium);
    TRecordingReceiver next;
    p.SetDataProcessor(&next);
    EXPECT_EQ(next.Medium(), &medium);
    medium.Open();
    EXPECT_EQ(next.Opened, 1);

    next.SetHandled = true;
    const std::string block("a\0b", 3);
    bool handled = false;
    p.ProcessData(reinterpret_cast<const uint8_t*>(block.data()), 3, handled);
    EXPECT_TRUE(handled);
    p.ProcessBlock(reinterpret_cast<const uint8_t*>(block.data()), 2);
    EXPECT_EQ(next.Blocks, (std::vector<std::string>{block, block.substr(0, 2)}));
    EXPECT_EQ(next.HandledSeen, (std::vector<bool>{false, false}));
}

// A processor linked to itself would hand its blocks back to itself. The attempt is ignored and
// leaves the link that was there in place.
TEST_F(ProcessorBaseTest, OwnDataProcessorIsIgnoredAndADestroyedNextIsForgotten)
{
    TimedProcessor p;
    p.SetDataProcessor(&p);
    EXPECT_EQ(p.DataProcessor(), nullptr);
    auto next = std::make_unique<TRecordingReceiver>();
    p.SetDataProcessor(next.get());
    p.SetDataProcessor(&p);
    EXPECT_EQ(p.DataProcessor(), next.get());
    next.reset();
    EXPECT_EQ(p.DataProcessor(), nullptr);
    const uint8_t byte = 1;
    p.ProcessBlock(&byte, 1); // no one to pass it to
}

TEST_F(ProcessorBaseTest, DestroyedProcessorIsNoLongerNotified)
{
    FakeMedium medium;
    auto p = std::make_unique<TimedProcessor>();
    p->AttachMedium(&medium);
    ASSERT_EQ(medium.ListenerCount(), 1u);
    p.reset();
    EXPECT_EQ(medium.ListenerCount(), 0u);
    medium.Open(); // would reach freed memory if still registered
}

// SendBuffer and SendText share the same way out, but only SendBuffer writes a log line. Empty
// data is neither sent nor logged.
TEST_F(ProcessorBaseTest, OutgoingDataGoesToTheHookOrTheMedium)
{
    FakeMedium medium;
    TimedProcessor p;
    TRecordingLog log;
    p.SetLog(&log);
    p.AttachMedium(&medium);

    p.SendBuffer("abc", 3);
    p.SendText("de");
    p.SendBuffer("x", 0);
    p.SendText("");
    EXPECT_EQ(medium.Written, "abcde");
    EXPECT_EQ(log.Lines, std::vector<std::string>{"DoDataSend: 3 bytes"});

    std::string hooked;
    // Returning true says that the hook took the data, which then does not reach the medium.
    p.SendHook = [&](const void* data, int count) {
        hooked.append(static_cast<const char*>(data), static_cast<size_t>(count));
        return true;
    };
    // Set directly, without StartTimer, so the expiry checked below can only come from the
    // sending.
    p.Timer().Interval = 250;
    p.SendBuffer("fg", 2);
    p.SendText("h");
    EXPECT_EQ(hooked, "fgh");
    EXPECT_EQ(medium.Written, "abcde");
    manual_clock::Advance(250); // the hook's taking restarted the timer
    EXPECT_EQ(p.Expiries, std::vector<uint64_t>{250});

    p.SendHook = nullptr;
    // A failing write must not reach the caller by either method.
    medium.FailWrites = true;
    EXPECT_NO_THROW(p.SendBuffer("i", 1));
    EXPECT_NO_THROW(p.SendText("j"));
}

} // namespace
