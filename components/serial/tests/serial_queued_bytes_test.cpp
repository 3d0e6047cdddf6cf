// The serial port component on a driver that behaves as real drivers do:
// EV_RXCHAR comes only for bytes that arrive after the event mask was set.
// What the device sent while the port was closed must still be received as
// soon as the port opens, not when the next byte comes.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "components/core/hidden_window_win.h"
#include "components/core/syserror_win.h"
#include "components/core/sysutils.h"
#include "components/serial/receive_queue.h"
#include "components/serial/serial_port_win.h"
#include "fake_comm_driver_win.h"
#include "tools/testsupport/message_pump_win.h"
#include "tools/testsupport/recording_receiver.h"

namespace {

// Upper bound for waits; never a speed target. A port that does not look
// at what is queued never receives it, and the wait runs out.
constexpr DWORD kQueueWaitMs = 5000;

class SerialQueuedBytesTest : public ::testing::Test {
protected:
    void SetUp() override { port.SetDataProcessor(&processor); }
    void TearDown() override { port.SetActive(false); }

    bool ReceivedAll(const std::string& bytes)
    {
        return PumpUntil([&] { return processor.Received == bytes; }, kQueueWaitMs);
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

// --- the program's receive queue and line errors ------------------------------

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

class SerialReceiveQueueTest : public SerialQueuedBytesTest {
protected:
    void SetUp() override
    {
        SerialQueuedBytesTest::SetUp();
        port.TickCount = [this] { return tick.load(); };
        port.OnNotice = [this](TObject*, const std::string& text) { notices.push_back(text); };
    }
    std::atomic<uint32_t> tick{100000};
    std::vector<std::string> notices;
};

TEST_F(SerialReceiveQueueTest, BytesQueuedBehindALineErrorAreReadAndTheErrorToldOncePerBurst)
{
    port.SetActive(true);
    // One transfer of a USB adapter: a short scan with a parity error.
    driver.ArriveWithError("123\r\n", CE_RXPARITY);
    ASSERT_TRUE(ReceivedAll("123\r\n")) << "received: " << processor.Received;
    EXPECT_EQ(driver.Queued(), 0u);
    // More errors before any clean read: the same burst, not told again.
    driver.ArriveWithError("4", CE_FRAME);
    ASSERT_TRUE(ReceivedAll("123\r\n4"));
    driver.ArriveWithError("5", CE_RXPARITY | CE_BREAK);
    ASSERT_TRUE(ReceivedAll("123\r\n45"));
    EXPECT_EQ(notices, (std::vector<std::string>{"Line error on COM1: parity"}));
    // A clean read ends the burst; the next error is told.
    driver.Arrive("6");
    ASSERT_TRUE(ReceivedAll("123\r\n456"));
    driver.ArriveWithError("7", CE_FRAME | CE_OVERRUN);
    ASSERT_TRUE(ReceivedAll("123\r\n4567"));
    EXPECT_EQ(notices, (std::vector<std::string>{"Line error on COM1: parity",
                                                 "Line error on COM1: framing, overrun"}));
    EXPECT_TRUE(port.Active());
}

TEST_F(SerialReceiveQueueTest, AFailingReadClosesThePortAsALostDevice)
{
    std::vector<TSerialPort::TCloseReason> closes;
    port.OnClose = [&](TObject*) { closes.push_back(port.CloseReason()); };
    port.SetActive(true);
    driver.FailReads(ERROR_GEN_FAILURE);
    driver.Arrive("lost");
    ASSERT_TRUE(PumpUntil([&] { return !port.Active(); }, kQueueWaitMs));
    EXPECT_EQ(closes, (std::vector<TSerialPort::TCloseReason>{TSerialPort::crDeviceFailure}));
    EXPECT_EQ(processor.Calls, 0);
    port.OnClose = nullptr;
}

TEST_F(SerialReceiveQueueTest, AWaitWhoseEventComesBeforeItsResultIsNoLostDevice)
{
    std::vector<TSerialPort::TCloseReason> closes;
    port.OnClose = [&](TObject*) { closes.push_back(port.CloseReason()); };
    port.SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return driver.Waiting(); }, kQueueWaitMs));
    // The wait ends with the bytes, but its result still reads "pending".
    driver.HideNextWaitResult();
    driver.Arrive("abc");
    ASSERT_TRUE(ReceivedAll("abc")) << "received: " << processor.Received;
    driver.Arrive("def");
    ASSERT_TRUE(ReceivedAll("abcdef")) << "received: " << processor.Received;
    EXPECT_TRUE(port.Active());
    EXPECT_TRUE(closes.empty());
    port.OnClose = nullptr;
}

TEST_F(SerialReceiveQueueTest, WhileHeldTheDriverIsEmptiedIntoTheQueueAndNothingIsLostOrReordered)
{
    port.SetActive(true);
    const std::string data = Pattern(20000);
    {
        TSerialPort::ReceiveHold hold(port);
        // As a device without flow control sends, in pieces.
        for (size_t at = 0; at < data.size(); at += 700) {
            driver.Arrive(data.substr(at, 700));
            ASSERT_TRUE(PumpUntil([&] { return driver.Queued() == 0; }, kQueueWaitMs))
                << "the reader left " << driver.Queued() << " bytes in the driver";
        }
        ASSERT_TRUE(PumpUntil([&] { return port.ReceiveQueued() == data.size(); }, kQueueWaitMs));
        PumpFor(100);
        EXPECT_EQ(processor.Calls, 0) << "data handed over during the hold";
    }
    ASSERT_TRUE(ReceivedAll(data)) << "received " << processor.Received.size() << " bytes";
    EXPECT_EQ(processor.MaxDepth, 1);
    EXPECT_EQ(processor.ForeignThreadCalls, 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(SerialReceiveQueueTest, AgeOfAHeldBlockCountsFromItsArrival)
{
    std::vector<uint32_t> ages, ticks;
    processor.OnBlock = [&](const uint8_t*, int) {
        uint32_t t = 0;
        EXPECT_TRUE(port.ReceivedTick(t));
        ticks.push_back(t);
        ages.push_back(port.ReceivedAgeMs());
    };
    port.SetActive(true);
    {
        TSerialPort::ReceiveHold hold(port);
        driver.Arrive("first");
        ASSERT_TRUE(PumpUntil([&] { return port.ReceiveQueued() == 5; }, kQueueWaitMs));
        tick += 3000;
        driver.Arrive("second");
        ASSERT_TRUE(PumpUntil([&] { return port.ReceiveQueued() == 11; }, kQueueWaitMs));
        tick += 1500;
    }
    ASSERT_TRUE(ReceivedAll("firstsecond"));
    EXPECT_EQ(ticks, (std::vector<uint32_t>{100000, 103000}));
    EXPECT_EQ(ages, (std::vector<uint32_t>{4500, 1500}));
    // Outside the hand-over nothing is being handed.
    uint32_t t = 0;
    EXPECT_FALSE(port.ReceivedTick(t));
    EXPECT_EQ(port.ReceivedAgeMs(), 0u);
}

TEST_F(SerialReceiveQueueTest, AFullQueueStopsTheReadingUntilBytesAreTakenAndIsToldOnce)
{
    port.ReceiveQueueCapacity = 4096;
    port.SetActive(true);
    const std::string data = Pattern(10000);
    {
        TSerialPort::ReceiveHold hold(port);
        driver.Arrive(data);
        ASSERT_TRUE(PumpUntil([&] { return port.ReceiveQueued() == 4096; }, kQueueWaitMs));
        PumpFor(100);
        // The rest stays in the driver, for its flow control to hold the device.
        EXPECT_EQ(driver.Queued(), data.size() - 4096);
        driver.Arrive("more");
        PumpFor(100);
        EXPECT_EQ(port.ReceiveQueued(), 4096u);
    }
    ASSERT_TRUE(ReceivedAll(data + "more")) << "received " << processor.Received.size() << " bytes";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Receive queue full (4 KB): reading from COM1 waits until the program catches up");
}

TEST_F(SerialReceiveQueueTest, QueuedBytesGoWithTheClosedPort)
{
    port.SetActive(true);
    {
        TSerialPort::ReceiveHold hold(port);
        driver.Arrive("stale");
        ASSERT_TRUE(PumpUntil([&] { return port.ReceiveQueued() == 5; }, kQueueWaitMs));
        port.SetActive(false);
    }
    port.SetActive(true);
    driver.Arrive("fresh");
    ASSERT_TRUE(ReceivedAll("fresh")) << "received: " << processor.Received;
}

// --- opening off the main thread ------------------------------------------------

class SerialSlowOpenTest : public SerialQueuedBytesTest {
protected:
    void SetUp() override
    {
        SerialQueuedBytesTest::SetUp();
        port.OnOpenDone = [this](TObject*) { ++openDone; };
    }
    void TearDown() override
    {
        driver.HoldOpens(false);
        SerialQueuedBytesTest::TearDown();
    }
    int openDone = 0;
};

// A window that notes that a WM_APP reached it.
LRESULT CALLBACK ProbeProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_APP && WindowOwner<bool>(w)) *WindowOwner<bool>(w) = true;
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(SerialSlowOpenTest, ASlowOpenLeavesTheMessageLoopRunningAndFinishesThroughIt)
{
    driver.HoldOpens(true);
    EXPECT_EQ(port.BeginOpen(50), TSerialPort::TOpenStart::Pending);
    EXPECT_TRUE(port.Opening());
    EXPECT_FALSE(port.Active());
    // Another begin while it is pending starts no second open.
    EXPECT_EQ(port.BeginOpen(0), TSerialPort::TOpenStart::Pending);
    ASSERT_TRUE(PumpUntil([&] { return driver.OpensBegun() == 1; }, kQueueWaitMs));

    // The loop keeps handling what comes, a posted message among it.
    bool handled = false;
    THiddenWindow probe("SerWedgeTestProbe", ProbeProc, &handled);
    PostMessageA(probe.Handle(), WM_APP, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return handled; }, kQueueWaitMs));
    EXPECT_EQ(openDone, 0);

    driver.HoldOpens(false);
    ASSERT_TRUE(PumpUntil([&] { return openDone == 1; }, kQueueWaitMs));
    EXPECT_TRUE(port.Active());
    EXPECT_FALSE(port.Opening());
    EXPECT_EQ(processor.Opened, 1);
    EXPECT_EQ(driver.OpensBegun(), 1);
    driver.Arrive("ok\r\n");
    EXPECT_TRUE(ReceivedAll("ok\r\n"));
}

TEST_F(SerialSlowOpenTest, CancelDuringASlowOpenClosesThePortWhenItComes)
{
    const struct {
        const char* what;
        std::function<void()> cancel;
    } cases[] = {
        {"CancelOpen", [&] { port.CancelOpen(); }},
        {"SetActive(false)", [&] { port.SetActive(false); }},
        {"a port number change", [&] { port.SetPortNumber(port.PortNumber() == 1 ? 2 : 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.HoldOpens(true);
        const int begun = driver.OpensBegun();
        const int done = driver.OpensDone();
        ASSERT_EQ(port.BeginOpen(0), TSerialPort::TOpenStart::Pending);
        ASSERT_TRUE(PumpUntil([&] { return driver.OpensBegun() == begun + 1; }, kQueueWaitMs)); // inside Open
        c.cancel();
        EXPECT_FALSE(port.Opening());
        driver.HoldOpens(false);
        // The opener finishes and closes what it got.
        ASSERT_TRUE(PumpUntil(
            [&] {
                DWORD flags = 0;
                return driver.OpensDone() == done + 1 && !GetHandleInformation(driver.LastPort(), &flags);
            },
            kQueueWaitMs))
            << "the port of the cancelled open stays open";
        PumpFor(100);
        EXPECT_FALSE(port.Active());
        EXPECT_EQ(openDone, 0);
        EXPECT_EQ(processor.Opened, 0);
    }
    // And the next open works.
    EXPECT_EQ(port.BeginOpen(kQueueWaitMs), TSerialPort::TOpenStart::Opened);
    EXPECT_TRUE(port.Active());
}

TEST_F(SerialSlowOpenTest, AnOpenThatFailsLateIsToldThroughOnOpenDone)
{
    driver.FailOpens(ERROR_SEM_TIMEOUT);
    driver.HoldOpens(true);
    ASSERT_EQ(port.BeginOpen(0), TSerialPort::TOpenStart::Pending);
    driver.HoldOpens(false);
    ASSERT_TRUE(PumpUntil([&] { return openDone == 1; }, kQueueWaitMs));
    EXPECT_FALSE(port.Active());
    EXPECT_FALSE(port.Opening());
    EXPECT_EQ(port.OpenError().rfind("Device \"COM1\" Open Error !!!\r", 0), 0u) << port.OpenError();

    // Failing within the wait: raised as by SetActive(true).
    EXPECT_THROW(port.BeginOpen(kQueueWaitMs), Exception);
    EXPECT_EQ(openDone, 1);
    driver.FailOpens(0);
    EXPECT_EQ(port.BeginOpen(kQueueWaitMs), TSerialPort::TOpenStart::Opened);
    EXPECT_EQ(openDone, 1); // only a pending open is told afterwards
}

// --- closing off the main thread ------------------------------------------------

class SerialSlowCloseTest : public SerialSlowOpenTest {
protected:
    void SetUp() override
    {
        SerialSlowOpenTest::SetUp();
        port.OnClose = [this](TObject*) { ++closed; };
    }
    void TearDown() override
    {
        driver.HoldReads(false);
        driver.HoldCloses(false);
        SerialSlowOpenTest::TearDown();
    }
    // The reader has taken bytes out of the driver and is still inside the
    // read: a close now finds it busy, and it pushes them after the close.
    void ReaderInsideARead(const std::string& bytes)
    {
        driver.HoldReads(true);
        driver.Arrive(bytes);
        ASSERT_TRUE(PumpUntil([&] { return driver.ReadsHeld() == 1; }, kQueueWaitMs));
    }
    int closed = 0;
};

TEST_F(SerialSlowCloseTest, ACloseReturnsAtOnceWhileTheReaderStopsAndTheLoopKeepsRunning)
{
    port.SetActive(true);
    ReaderInsideARead("1234");
    port.SetActive(false);
    // Closed for the program although the reader has not ended.
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(processor.Closed, 1);
    EXPECT_EQ(driver.ReadsHeld(), 1);
    EXPECT_EQ(port.ClosesPending(), 1u);
    EXPECT_EQ(driver.Closes(), 0);

    bool handled = false;
    THiddenWindow probe("SerWedgeTestProbe", ProbeProc, &handled);
    PostMessageA(probe.Handle(), WM_APP, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return handled; }, kQueueWaitMs));

    driver.HoldReads(false);
    ASSERT_TRUE(PumpUntil([&] { return port.ClosesPending() == 0; }, kQueueWaitMs));
    EXPECT_EQ(driver.Closes(), 1);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(driver.LastPort(), &flags)) << "the port handle stays open";
    // Nothing of the closed port reached the processor.
    PumpFor(100);
    EXPECT_EQ(processor.Calls, 0);
}

// The bytes the stopping reader read after the close were the driver's when
// the port closed: the next open of the port receives them first, once, and
// then what came after, whichever way it opens.
TEST_F(SerialSlowCloseTest, AReopenRightAfterACloseWaitsForItAndGetsEveryByteOnceInOrder)
{
    const struct {
        const char* how;
        bool onThisThread;
    } cases[] = {{"BeginOpen", false}, {"SetActive(true)", true}};
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        port.SetActive(true);
        ReaderInsideARead("late-");
        const int opensBefore = driver.OpensBegun();
        port.SetActive(false);
        driver.Arrive("after-");
        if (c.onThisThread) {
            // Waits for the close (the program's own opens do not: BeginOpen).
            std::thread release([&] {
                Sleep(100);
                driver.HoldReads(false);
            });
            port.SetActive(true);
            release.join();
            EXPECT_TRUE(port.Active());
        } else {
            ASSERT_EQ(port.BeginOpen(0), TSerialPort::TOpenStart::Pending);
            PumpFor(100);
            EXPECT_EQ(driver.OpensBegun(), opensBefore) << "opened while the close was still going on";
            driver.HoldReads(false);
            ASSERT_TRUE(PumpUntil([&] { return port.Active(); }, kQueueWaitMs));
        }
        expected += "late-after-";
        ASSERT_TRUE(ReceivedAll(expected)) << "received: " << processor.Received;
        driver.Arrive("next-");
        expected += "next-";
        ASSERT_TRUE(ReceivedAll(expected)) << "received: " << processor.Received;
        port.SetActive(false);
        ASSERT_TRUE(PumpUntil([&] { return port.ClosesPending() == 0; }, kQueueWaitMs));
    }
    EXPECT_EQ(processor.MaxDepth, 1);
    EXPECT_EQ(processor.ForeignThreadCalls, 0);
}

// A close that never ends (a driver stuck after a surprise removal) holds
// an open of the same port only for CloseWaitMs: the open fails, is told,
// and the next one (the reconnection's) opens once the close has ended.
TEST_F(SerialSlowCloseTest, AnOpenWaitsForAStuckCloseOnlySoLong)
{
    port.CloseWaitMs = 300;
    port.SetActive(true);
    ReaderInsideARead("late-");
    port.SetActive(false);
    const int opensBefore = driver.OpensBegun();
    ASSERT_EQ(port.BeginOpen(0), TSerialPort::TOpenStart::Pending);
    ASSERT_TRUE(PumpUntil([&] { return openDone == 1; }, kQueueWaitMs)) << "the open waited without end";
    EXPECT_FALSE(port.Active());
    EXPECT_FALSE(port.Opening());
    EXPECT_EQ(driver.OpensBegun(), opensBefore) << "opened while the close was still going on";
    EXPECT_EQ(port.OpenError(), "Device \"COM1\" Open Error !!!\r" + SysErrorMessage(ERROR_BUSY));

    driver.HoldReads(false);
    ASSERT_TRUE(PumpUntil([&] { return port.ClosesPending() == 0; }, kQueueWaitMs));
    EXPECT_EQ(port.BeginOpen(kQueueWaitMs), TSerialPort::TOpenStart::Opened);
    ASSERT_TRUE(ReceivedAll("late-")) << "received: " << processor.Received;
}

TEST_F(SerialSlowCloseTest, LateBytesOfAPortStayWithItWhenAnotherPortOpens)
{
    port.SetActive(true);
    ReaderInsideARead("COM1 bytes");
    port.SetPortNumber(2); // closes COM1, opens COM2 at once: no wait for COM1
    EXPECT_TRUE(port.Active());
    driver.HoldReads(false);
    ASSERT_TRUE(PumpUntil([&] { return port.ClosesPending() == 0; }, kQueueWaitMs));
    // COM2 closes and opens again after COM1's close has ended.
    port.SetActive(false);
    port.SetActive(true);
    PumpFor(100);
    EXPECT_EQ(processor.Received, "");
    port.SetPortNumber(1);
    ASSERT_TRUE(ReceivedAll("COM1 bytes")) << "received: " << processor.Received;
}

TEST(SerialPortEnd, DestroyingThePortWaitsUntilItsCloseHasEnded)
{
    TFakeCommDriver driver;
    auto port = std::make_unique<TSerialPort>(nullptr, &driver);
    port->SetActive(true);
    const HANDLE handle = driver.LastPort();
    driver.HoldCloses(true);
    port->SetActive(false);
    EXPECT_EQ(port->ClosesPending(), 1u);
    std::atomic<bool> released{false};
    std::thread release([&] {
        Sleep(200);
        released = true;
        driver.HoldCloses(false);
    });
    port.reset();
    EXPECT_TRUE(released) << "the port went before its close had ended";
    EXPECT_EQ(driver.Closes(), 1);
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(handle, &flags));
    release.join();
}

} // namespace
