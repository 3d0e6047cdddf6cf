// The serial port component on a driver that behaves as real drivers do:
// EV_RXCHAR comes only for bytes that arrive after the event mask was set.
// What the device sent while the port was closed must still be received as
// soon as the port opens, not when the next byte comes.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "components/serial/serial_port_win.h"
#include "fake_comm_driver_win.h"
#include "tools/testsupport/message_pump_win.h"
#include "tools/testsupport/recording_receiver.h"

namespace {

// Upper bound for waits; never a speed target. A port that does not look
// at what is queued never receives it, and the wait runs out.
constexpr DWORD kBound = 5000;

class SerialQueuedBytesTest : public ::testing::Test {
protected:
    void SetUp() override { port.SetDataProcessor(&processor); }
    void TearDown() override { port.SetActive(false); }

    bool ReceivedAll(const std::string& bytes)
    {
        return PumpUntil([&] { return processor.Received == bytes; }, kBound);
    }

    TFakeCommDriver driver; // outlives the port and its reader thread
    TRecordingReceiver processor;
    TSerialPort port{nullptr, &driver};
};

TEST_F(SerialQueuedBytesTest, BytesQueuedWhileClosedAreReceivedAsSoonAsThePortOpens)
{
    // Before the first open, and between a close and the next open.
    driver.Arrive("4006381333931\r\n");
    port.SetActive(true);
    ASSERT_TRUE(ReceivedAll("4006381333931\r\n")) << "received: " << processor.Received;
    EXPECT_EQ(driver.Queued(), 0u);

    port.SetActive(false);
    driver.Arrive("5012345678900\r\n");
    port.SetActive(true);
    ASSERT_TRUE(ReceivedAll("4006381333931\r\n5012345678900\r\n")) << "received: " << processor.Received;

    // Then the reader waits as always: what comes next is received too.
    driver.Arrive("42\r\n");
    ASSERT_TRUE(ReceivedAll("4006381333931\r\n5012345678900\r\n42\r\n"))
        << "received: " << processor.Received;
    EXPECT_EQ(processor.EmptyBlocks, 0);
    EXPECT_EQ(processor.ForeignThreadCalls, 0);
}

TEST_F(SerialQueuedBytesTest, NothingQueuedAtOpenHandsOverNothing)
{
    port.SetActive(true);
    PumpFor(200);
    EXPECT_EQ(processor.Calls, 0); // no empty block for the look at the queue

    driver.Arrive("7\r\n");
    ASSERT_TRUE(ReceivedAll("7\r\n")) << "received: " << processor.Received;
    EXPECT_EQ(processor.Blocks.size(), 1u);
}

} // namespace
