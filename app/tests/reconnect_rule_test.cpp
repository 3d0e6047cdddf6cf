// The reconnection rule's waiting time and the lost / opened-again notices.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/port_loss_notice.h"
#include "app/reconnect_rule.h"

namespace {

TEST(ReconnectWait, UntilMoreThan5000MsHaveGoneBy)
{
    const struct {
        uint32_t last;
        uint32_t now;
        uint32_t wait;
    } cases[] = {
        {1000, 1000, 5001},            // just tried
        {1000, 6000, 1},               // exactly 5000: not yet
        {1000, 6001, 0},               // more than 5000: now
        {1000, 100000, 0},             // long ago
        {0xFFFFF000u, 0x00000388u, 1}, // 5000 across the tick's wrap
        {0xFFFFF000u, 0x00000389u, 0}, // 5001 across the wrap
        {5000, 4000, 0},               // the tick went "back": a huge difference
    };
    for (const auto& c : cases) {
        const uint32_t wait = ReconnectWait(c.last, c.now);
        EXPECT_EQ(wait, c.wait) << c.last << " -> " << c.now;
        // Waiting that long always lets the check pass.
        EXPECT_GT(static_cast<uint32_t>(c.now + wait - c.last), kReconnectIntervalMs)
            << c.last << " -> " << c.now;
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
