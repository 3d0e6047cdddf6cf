// The reconnection rule's waiting time and the lost / opened-again notices.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/link/port_loss_notice.h"
#include "app/link/reconnect_rule.h"
#include "app/link/tests/reconnect_wait_cases.h"

namespace {

TEST(ReconnectWait, UntilMoreThan5000MsHaveGoneBy)
{
    for (const TReconnectWaitCase& c : ReconnectWaitCases()) {
        SCOPED_TRACE(c.Label);
        const uint32_t wait = ReconnectWait(c.Last, c.Now);
        EXPECT_EQ(wait, c.Wait);
        // Waiting that long always lets the check pass.
        EXPECT_GT(static_cast<uint32_t>(c.Now + wait - c.Last), kReconnectIntervalMs);
    }
}

// Tests of the window shorten the interval: the rule counts by the one given.
TEST(ReconnectWait, ByTheIntervalGiven)
{
    const struct {
        uint32_t Last, Now, Interval, Wait;
    } cases[] = {
        {1000, 1000, 300, 301},   {1000, 1300, 300, 1},               // exactly the interval: not yet
        {1000, 1301, 300, 0},                                         // more than it: now
        {1000, 6000, 300, 0},                                         // long past a short interval
        {1000, 1300, 5000, 4701}, {0xFFFFFF00u, 0x0000002Cu, 300, 1}, // across the tick's wrap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Last << " -> " << c.Now << " by " << c.Interval);
        EXPECT_EQ(ReconnectWait(c.Last, c.Now, c.Interval), c.Wait);
    }
}

TEST(PortLossNotice, EachLossAndItsReturnAreToldOnce)
{
    TPortLossNotice notice;
    EXPECT_EQ(notice.Opened("COM1"), ""); // a normal start is no news
    EXPECT_EQ(notice.Lost("COM1"), "Port COM1 lost");
    EXPECT_EQ(notice.LostPort(), "COM1");
    EXPECT_EQ(notice.Opened("COM1"), "Port COM1 opened again");
    EXPECT_EQ(notice.Opened("COM1"), ""); // the next open (after a Disconnect)
    EXPECT_EQ(notice.LostPort(), "");
    EXPECT_EQ(notice.Lost("COM12"), "Port COM12 lost");
    EXPECT_EQ(notice.Opened("COM12"), "Port COM12 opened again");
}

TEST(PortLossNotice, AnotherPortOpeningAfterALossForgetsIt)
{
    TPortLossNotice notice;
    notice.Lost("COM1");
    EXPECT_EQ(notice.Opened("COM3"), "");
    EXPECT_EQ(notice.LostPort(), "");
    EXPECT_EQ(notice.Opened("COM1"), ""); // COM1 is no longer awaited
}

} // namespace
