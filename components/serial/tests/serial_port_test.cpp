// The serial port component against the virtual device on COM1: opening,
// closing and their notifications, receiving on the main thread, the
// no-re-entry rule, failures of the device and of the processor, and
// resource use over many open/close cycles.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "components/core/exception_handler.h"
#include "components/serial/serial_port_win.h"
#include "components/core/syserror_win.h"
#include "components/core/window_messages_win.h"
#include "components/core/sysutils.h"
#include "serial_resources_win.h"
#include "tools/testsupport/journal.h"
#include "tools/testsupport/message_pump_win.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"
#include "tools/testsupport/virtual_device.h"

namespace {

constexpr DWORD kBound = 30000; // upper bound for waits; never a speed target

const char kOpened[] = "log 0: Comm: The port COM1 is opened succesfully";
const char kClosed[] = "log 0: Comm: The port is closed succesfully";

std::string RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!device.Available()) GTEST_SKIP() << "no virtual device on COM1: " << device.Error();
        device.Plug();
        port.SetLog(&log);
        port.SetDataProcessor(&processor);
        port.OnClose = [this](TObject* sender) {
            EXPECT_EQ(sender, &port);
            EXPECT_FALSE(port.Active()); // raised after the port has been closed
            journal.push_back("OnClose");
        };
        port.ErrorBox = [this](const std::string& text, const std::string& caption) {
            journal.push_back("box " + caption + ": " + text);
        };
    }
    void TearDown() override
    {
        port.OnClose = nullptr;
        if (port.Active()) port.SetActive(false);
        // A new device for the next test: what this one sent and never read
        // would otherwise wait in the driver for the next open.
        device.Unplug();
        device.Plug();
    }
    // Sends bytes from the device and waits until the processor has them all.
    bool SendAndReceive(const std::string& bytes)
    {
        const size_t want = processor.Received.size() + bytes.size();
        if (!device.Send(bytes)) return false;
        return PumpUntil([&] { return processor.Received.size() >= want; }, kBound);
    }

    VirtualSerialDevice device{"COM1"};
    TJournal journal;
    TRecordingLog log{&journal};
    TRecordingReceiver processor{&journal};
    TSerialPort port;
};

TEST_F(SerialPortTest, OpenAndCloseNotifyInOrder)
{
    port.SetActive(true);
    EXPECT_TRUE(port.Active());
    port.SetActive(true); // the current value: nothing
    port.SetActive(false);
    EXPECT_FALSE(port.Active());
    port.SetActive(false); // already closed: no OnClose, no mekClosed
    const TJournal expected = {kOpened, "mekOpened", kClosed, "OnClose", "mekClosed"};
    EXPECT_EQ(journal, expected);
}

TEST_F(SerialPortTest, OpenFailureOfAMissingPort)
{
    port.SetPortNumber(9);
    journal.clear();
    std::string message;
    try {
        port.SetActive(true);
    } catch (const Exception& e) {
        message = e.Message;
    }
    const std::string head = "Device \"COM9\" Open Error !!!\r";
    ASSERT_EQ(message.rfind(head, 0), 0u) << message;
    EXPECT_EQ(message.substr(head.size()), SysErrorMessage(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(message.substr(head.size()).empty());
    EXPECT_FALSE(port.Active());
    // No OnClose and no mekOpened or mekClosed: only the log line.
    const TJournal expected = {"log 0: Comm: Fatal Error: 2, 1, " + message};
    EXPECT_EQ(journal, expected);
}

TEST_F(SerialPortTest, NoLogLinesWithoutALog)
{
    port.SetLog(nullptr);
    port.SetActive(true);
    port.SetActive(false);
    EXPECT_TRUE(log.Lines.empty());
    EXPECT_EQ(journal, (TJournal{"mekOpened", "OnClose", "mekClosed"}));
}

TEST_F(SerialPortTest, DeviceRemovalClosesThePortOnTheMainThread)
{
    port.SetActive(true);
    ASSERT_TRUE(SendAndReceive("before"));
    journal.clear();
    ASSERT_TRUE(device.Unplug());
    ASSERT_TRUE(PumpUntil([&] { return !port.Active(); }, kBound)) << "the port stayed open";
    // Same order as a close, without the line of a requested close.
    EXPECT_EQ(journal, (TJournal{"OnClose", "mekClosed"}));

    // The device comes back: the port opens again and receives.
    ASSERT_TRUE(device.Plug());
    port.SetActive(true);
    ASSERT_TRUE(SendAndReceive("after"));
    EXPECT_EQ(processor.Received, "beforeafter");
}

TEST_F(SerialPortTest, DataSentWhileThePortWasClosedArrivesOnceItOpens)
{
    // Before the first open, and between a close and the next open: what the
    // device sent is waiting in the driver and is received, not purged.
    const std::string batches[] = {"before the first open\r\n", "while closed\r\n"};
    for (const std::string& bytes : batches) {
        ASSERT_FALSE(port.Active());
        ASSERT_TRUE(device.Send(bytes));
        ASSERT_TRUE(device.Drain());
        const size_t want = processor.Received.size() + bytes.size();
        port.SetActive(true);
        ASSERT_TRUE(PumpUntil([&] { return processor.Received.size() >= want; }, kBound))
            << "received: " << processor.Received;
        port.SetActive(false);
    }
    EXPECT_EQ(processor.Received, batches[0] + batches[1]);
}

TEST_F(SerialPortTest, CloseReasonTellsWhatClosedThePort)
{
    TSerialPort::TCloseReason seen = TSerialPort::crRequested;
    port.OnClose = [&](TObject*) { seen = port.CloseReason(); };

    port.SetActive(true);
    port.SetPortNumber(2); // COM2 has a device too
    EXPECT_EQ(seen, TSerialPort::crPortChange);
    ASSERT_TRUE(port.Active());
    port.SetActive(false);
    EXPECT_EQ(seen, TSerialPort::crRequested);

    port.SetPortNumber(1);
    port.SetActive(true);
    ASSERT_TRUE(device.Unplug());
    ASSERT_TRUE(PumpUntil([&] { return !port.Active(); }, kBound)) << "the port stayed open";
    EXPECT_EQ(seen, TSerialPort::crDeviceFailure);
}

TEST_F(SerialPortTest, MegabyteArrivesCompleteAndInOrder)
{
    int afterReceive = 0;
    port.OnAfterReceive = [&](TObject*) {
        ++afterReceive;
        // Raised after the block went to the processor.
        EXPECT_EQ(afterReceive, processor.Calls);
    };
    port.SetActive(true);
    const std::string data = RandomBytes(1 << 20, 4142);
    ASSERT_TRUE(device.Send(data));
    PumpUntil([&] { return processor.Received.size() >= data.size(); }, 180000);
    ASSERT_EQ(processor.Received.size(), data.size());
    EXPECT_TRUE(processor.Received == data) << "the bytes differ from what the device sent";
    EXPECT_EQ(processor.EmptyBlocks, 0);
    EXPECT_EQ(std::count(processor.HandledSeen.begin(), processor.HandledSeen.end(), true), 0);
    EXPECT_EQ(processor.ForeignThreadCalls, 0);
    EXPECT_EQ(processor.MaxDepth, 1);
    EXPECT_EQ(afterReceive, processor.Calls);
    EXPECT_GT(processor.Calls, 1);
}

TEST_F(SerialPortTest, DataWaitsInTheReceiveQueueWhileTheMainThreadIsBusy)
{
    // The main thread handles no messages for a while as the device sends
    // far more than the driver queue holds: nothing is lost or reordered.
    port.SetActive(true);
    const std::string data = RandomBytes(256 * 1024, 99);
    ASSERT_TRUE(device.Send(data));
    Sleep(1500);
    PumpUntil([&] { return processor.Received.size() >= data.size(); }, 120000);
    ASSERT_EQ(processor.Received.size(), data.size());
    EXPECT_TRUE(processor.Received == data);
    EXPECT_EQ(processor.MaxDepth, 1);
}

TEST_F(SerialPortTest, ReceivedDataNeverReentersTheProcessor)
{
    // The first block runs a nested message loop (as a message box does)
    // while the device sends more; nothing may arrive until it returns.
    const std::string first = "first\r\n";
    const std::string more = RandomBytes(3000, 7);
    bool nested = false;
    size_t seenInsideLoop = 0;
    processor.OnBlock = [&](const uint8_t*, int) {
        if (nested) return;
        nested = true;
        ASSERT_TRUE(device.Send(more));
        const size_t before = processor.Received.size();
        // Until the device has sent it all, and what that queued.
        ASSERT_TRUE(device.Drain());
        DispatchQueued();
        seenInsideLoop = processor.Received.size() - before;
    };
    port.SetActive(true);
    ASSERT_TRUE(device.Send(first));
    ASSERT_TRUE(PumpUntil([&] { return processor.Received.size() >= first.size() + more.size(); }, kBound));
    EXPECT_EQ(seenInsideLoop, 0u);
    EXPECT_EQ(processor.MaxDepth, 1);
    EXPECT_EQ(processor.Received, first + more);
}

TEST_F(SerialPortTest, ExceptionInProcessDataIsShownAndReceivingGoesOn)
{
    int boxes = 0;
    size_t seenDuringBox = 0;
    port.ErrorBox = [&](const std::string& text, const std::string& caption) {
        ++boxes;
        journal.push_back("box " + caption + ": " + text);
        // The box runs a message loop; more data waits meanwhile.
        const size_t before = processor.Received.size();
        ASSERT_TRUE(device.Send("second"));
        ASSERT_TRUE(device.Drain());
        DispatchQueued();
        seenDuringBox = processor.Received.size() - before;
    };
    processor.OnBlock = [&](const uint8_t* data, int) {
        if (data[0] == '!') throw Exception("EXCEPTION in DataPacket handler [Packet with END]boom");
    };
    port.SetActive(true);
    journal.clear();
    ASSERT_TRUE(device.Send("!first"));
    ASSERT_TRUE(PumpUntil([&] { return processor.Received.find("second") != std::string::npos; }, kBound));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(seenDuringBox, 0u);
    EXPECT_EQ(processor.MaxDepth, 1);
    const std::string message = "EXCEPTION in DataPacket handler [Packet with END]boom";
    const TJournal expected = {"log 0: Comm: Fatal Error: 0, 2, " + message,
                               "box Application Error: " + message};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(processor.Received, "!firstsecond");
}

TEST_F(SerialPortTest, CloseWithBytesReadAndNotHandedOver)
{
    port.SetActive(true);
    ASSERT_TRUE(device.Send("pending"));
    ASSERT_TRUE(device.Drain());
    // The reader has read the bytes into its queue and told the main thread.
    ASSERT_TRUE(WaitForQueued(port.MessageWindow(), kSerialEventMessage, kSerialEventMessage, kBound));
    journal.clear();
    port.SetActive(false); // must not wait for the main thread: we are it
    EXPECT_EQ(journal, (TJournal{kClosed, "log 1: Comm: 7 received bytes dropped with the closed port",
                                 "OnClose", "mekClosed"}));
    DispatchQueued(); // the event posted before the close is dropped
    EXPECT_EQ(processor.Calls, 0);
}

TEST_F(SerialPortTest, CloseAndReopenInsideProcessData)
{
    // The handler closes and reopens the port, then runs a nested message
    // loop while the device sends: the new reader's first event waits until
    // the handler has returned, and is then handled.
    port.SetActive(true);
    bool once = false;
    size_t seenInsideLoop = 0;
    processor.OnBlock = [&](const uint8_t*, int) {
        if (once) return;
        once = true;
        port.SetActive(false);
        port.SetActive(true);
        ASSERT_TRUE(device.Send("bcd"));
        const size_t before = processor.Received.size();
        ASSERT_TRUE(device.Drain());
        DispatchQueued();
        seenInsideLoop = processor.Received.size() - before;
    };
    ASSERT_TRUE(device.Send("a"));
    ASSERT_TRUE(PumpUntil([&] { return processor.Received.size() >= 4; }, kBound)) << processor.Received;
    ASSERT_TRUE(SendAndReceive("efg"));
    EXPECT_EQ(seenInsideLoop, 0u);
    EXPECT_EQ(processor.Received, "abcdefg");
    EXPECT_EQ(processor.MaxDepth, 1);
    EXPECT_TRUE(port.Active());
    const TJournal expected = {kOpened, "mekOpened", kClosed, "OnClose", "mekClosed", kOpened, "mekOpened"};
    EXPECT_EQ(journal, expected);
}

TEST_F(SerialPortTest, AttachingAndDetachingTheProcessorAndTheLog)
{
    TRecordingReceiver other;
    port.SetDataProcessor(&other);
    EXPECT_EQ(other.Medium(), &port);
    EXPECT_EQ(processor.Medium(), nullptr); // the previous one was detached
    port.SetDataProcessor(nullptr);
    EXPECT_EQ(other.Medium(), nullptr);

    {
        TRecordingReceiver shortLived;
        port.SetDataProcessor(&shortLived);
    }
    EXPECT_EQ(port.DataProcessor(), nullptr); // its destruction was noticed
    {
        TRecordingLog shortLog;
        port.SetLog(&shortLog);
    }
    EXPECT_EQ(port.Log(), nullptr);
    // No log, no processor: the block is read and dropped, and the port
    // goes on with the next processor.
    int blocks = 0;
    port.OnAfterReceive = [&](TObject*) { ++blocks; };
    port.SetActive(true);
    ASSERT_TRUE(device.Send("x"));
    ASSERT_TRUE(PumpUntil([&] { return blocks == 1; }, kBound));
    port.SetDataProcessor(&processor);
    ASSERT_TRUE(SendAndReceive("y"));
    EXPECT_EQ(processor.Received, "y");
    port.SetActive(false);
    port.OnAfterReceive = nullptr;

    TRecordingReceiver survivor;
    {
        TSerialPort shortPort;
        shortPort.SetDataProcessor(&survivor);
        EXPECT_EQ(survivor.Medium(), &shortPort);
    }
    EXPECT_EQ(survivor.Medium(), nullptr); // destroying the port detaches it
}

TEST_F(SerialPortTest, OutgoingDataOnlyWhileOpen)
{
    EXPECT_EQ(port.WriteData("hello", 5), 0);
    port.SetActive(true);
    EXPECT_EQ(port.WriteData("hello", 5), 5);
    EXPECT_EQ(port.WriteData("", 0), 0);
    EXPECT_EQ(port.WriteData(nullptr, 3), 0);
}

TEST_F(SerialPortTest, PortNumberChangeNotifiesPortChanged)
{
    port.SetPortNumber(1); // the current value: nothing
    port.SetPortNumber(5);
    EXPECT_EQ(port.PortName(), "COM5");
    EXPECT_EQ(journal, (TJournal{"mekPortChanged"}));
    EXPECT_THROW(port.SetPortNumber(0), Exception);
}

TEST_F(SerialPortTest, AThousandOpenCloseCyclesLeakNothing)
{
    using namespace serial_test;
    if (ProcessHandleCount() < 0) GTEST_SKIP() << "no way to count the process's handles here";
    {
        // The count sees one more handle.
        const long before = ProcessHandleCount();
        HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        EXPECT_EQ(ProcessHandleCount(), before + 1);
        CloseHandle(probe);
    }
    auto gdi = [] { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); };
    auto user = [] { return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS); };
    port.SetLog(nullptr);
    port.OnClose = nullptr;
    for (int i = 0; i < 20; ++i) { // warm-up: first-use allocations of the system
        port.SetActive(true);
        port.SetActive(false);
    }
    PumpFor(100);
    std::vector<THandleEntry> table0, table1;
    ProcessHandles(table0);
    const long h0 = ProcessHandleCount(), t0 = ProcessThreadCount();
    const long w0 = MessageWindowCount("SerWedgeSerialPort");
    const DWORD g0 = gdi(), u0 = user();
    port.SetActive(true);
    EXPECT_EQ(ProcessThreadCount(), t0 + 1); // the reader thread, and the count sees it
    port.SetActive(false);
    for (int i = 0; i < 1000; ++i) {
        port.SetActive(true);
        if (i % 100 == 0) {
            ASSERT_TRUE(SendAndReceive("c"));
        }
        port.SetActive(false);
    }
    PumpFor(100);
    ProcessHandles(table1);
    const long h1 = ProcessHandleCount(), t1 = ProcessThreadCount();
    const long w1 = MessageWindowCount("SerWedgeSerialPort");
    const DWORD g1 = gdi(), u1 = user();
    std::printf("1000 cycles: handles %ld -> %ld, threads %ld -> %ld, port windows %ld -> %ld, "
                "GDI objects %lu -> %lu, USER objects %lu -> %lu\n",
                h0, h1, t0, t1, w0, w1, static_cast<unsigned long>(g0), static_cast<unsigned long>(g1),
                static_cast<unsigned long>(u0), static_cast<unsigned long>(u1));
    EXPECT_LE(h1, h0) << "new handles (value:type): " << NewHandles(table0, table1);
    EXPECT_LE(t1, t0);
    EXPECT_EQ(w1, w0);
    EXPECT_GE(w0, 1);
    EXPECT_LE(g1, g0);
    EXPECT_LE(u1, u0);
}

} // namespace
