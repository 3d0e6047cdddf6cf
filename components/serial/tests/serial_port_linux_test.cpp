/*
 * Runs the Linux serial port against a pseudo-terminal: the test writes on the master side, and
 * the port opens the slave's path. Nothing arrives by itself, as the event loop has to be run for
 * bytes to be read and handed to the receiver; the tests therefore send, run the loop until a
 * condition holds, then compare. A fixture ties loop, device, log, receiver and port together and
 * notes the reason for each close. The cases cover order of arrival, line settings, held and
 * background reading, loss of the device, open errors and a receiver that throws.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>

#include "components/core/event_loop_linux.h"
#include "components/core/sysutils.h"
#include "components/serial/serial_port_linux.h"
#include "pty_device_linux.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"

namespace {

// Runs the loop until done() or 30 s have passed.
template <class TDone>
bool RunUntil(TEventLoop& loop, TDone done)
{
    // The time limit only keeps a failing test from hanging; the loop ends as soon as done()
    // holds. It is asked once more at the end, so a condition met in the last round still counts.
    const uint64_t until = TEventLoop::NowMs() + 30000;
    while (!done() && TEventLoop::NowMs() < until) loop.RunOnce(100);
    return done();
}

// The port uses the loop and points to the log and the receiver, so these are declared before it
// and destroyed after it.
struct TPortFixture {
    TEventLoop loop;
    TPtyDevice device;
    TRecordingLog log;
    TRecordingReceiver receiver;
    TSerialPortLinux port{nullptr, loop};
    std::vector<TDeviceLink::TCloseReason> closes;

    TPortFixture()
    {
        port.Path = device.Path();
        port.Log = &log;
        port.SetDataProcessor(&receiver);
        // Notes the reason at the moment of the close. Comparing the whole list later also shows
        // that the port closed exactly once.
        port.OnClose = [this](TObject*) { closes.push_back(port.CloseReason()); };
    }
};

} // namespace

TEST(SerialPortLinux, WhatTheDriverHeldBeforeTheOpenAndWhatComesAfterArriveInOrder)
{
    TPortFixture f;
    ASSERT_TRUE(f.device.Ok());
    // Sent while the port is closed: the bytes wait in the terminal's input queue, and opening
    // must not discard them.
    ASSERT_TRUE(f.device.Send("held\r"));
    f.port.SetActive(true);
    ASSERT_TRUE(f.port.Active());
    EXPECT_EQ(f.receiver.Opened, 1);
    ASSERT_TRUE(f.device.Send("after\r"));
    // The whole text is compared, not the blocks, since how the bytes are split between reads is
    // not fixed. The CRs must arrive as CR.
    ASSERT_TRUE(RunUntil(f.loop, [&] { return f.receiver.Received == "held\rafter\r"; })) << f.receiver.Received;
    EXPECT_EQ(f.log.Lines.front(), "Comm: The port " + f.device.Path() + " is opened succesfully");
    f.port.SetActive(false);
    EXPECT_EQ(f.closes, std::vector<TDeviceLink::TCloseReason>{TDeviceLink::crRequested});
    EXPECT_EQ(f.log.Lines.back(), "Comm: The port is closed succesfully");
}

TEST(SerialPortLinux, LineSettingsAreAppliedRaw)
{
    TPortFixture f;
    // Each value is set before the open, which is when they are applied to the device.
    f.port.Line.BaudRate = 19200;
    f.port.Line.DataSize = 7;
    f.port.Line.Parity = TComParityCode::Even;
    f.port.Line.StopSize = TComStopCode::Two;
    f.port.Line.Control = TComFlowCode::XonXoff;
    f.port.SetActive(true);
    termios tio{};
    const int fd = open(f.device.Path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // TIOCEXCL keeps other opens out, root's excepted: the test looks from
    // the master side instead when it cannot open the slave.
    ASSERT_EQ(tcgetattr(fd >= 0 ? fd : f.device.Master(), &tio), 0);
    if (fd >= 0) close(fd);
    EXPECT_EQ(cfgetispeed(&tio), B19200);
    // (A pseudo-terminal keeps 8 data bits without parity whatever it is
    // asked: the data bits and parity are not seen here.)
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_TRUE(tio.c_iflag & IXON);
    // With these on, input would wait for a line end, be echoed back, or turn a byte such as 3
    // (Ctrl+C) into a signal.
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    // ICRNL would turn each CR into LF, and IGNCR would drop it.
    EXPECT_FALSE(tio.c_iflag & (ICRNL | INLCR | IGNCR));
}

TEST(SerialPortLinux, BlocksWaitWhileAHoldStandsAndComeInOrderAfterIt)
{
    TPortFixture f;
    f.port.SetActive(true);
    {
        // Stands until the end of the inner block; leaving the block lifts it.
        const TDeviceLink::ReceiveHold hold(f.port);
        ASSERT_TRUE(f.device.Send("one\r"));
        // "one" and its CR make 4 bytes, and the second block brings the queue to 8. Waiting for
        // the count shows that the device is read although nothing is handed over.
        ASSERT_TRUE(RunUntil(f.loop, [&] { return f.port.ReceiveQueued() == 4; }));
        ASSERT_TRUE(f.device.Send("two\r"));
        ASSERT_TRUE(RunUntil(f.loop, [&] { return f.port.ReceiveQueued() == 8; }));
        EXPECT_EQ(f.receiver.Received, "");
    }
    ASSERT_TRUE(RunUntil(f.loop, [&] { return f.receiver.Received == "one\rtwo\r"; }));
}

TEST(SerialPortLinux, WhileAPacketIsTypedTheDeviceIsStillReadButNothingHandedOver)
{
    TPortFixture f;
    f.port.SetActive(true);
    ASSERT_TRUE(f.device.Send("during"));
    // The typing's pause runs only the background reads.
    for (int i = 0; i < 100 && f.port.ReceiveQueued() < 6; ++i) f.loop.RunBackground(20);
    EXPECT_EQ(f.port.ReceiveQueued(), 6u);
    EXPECT_EQ(f.receiver.Received, "");
    // An ordinary run of the loop hands over what the background reads had queued.
    ASSERT_TRUE(RunUntil(f.loop, [&] { return f.receiver.Received == "during"; }));
}

TEST(SerialPortLinux, UnplugClosesTheLinkOnceAsLostAfterWhatCameBefore)
{
    TPortFixture f;
    f.port.SetActive(true);
    ASSERT_TRUE(f.device.Send("last\r"));
    // The data is taken in before the unplug, so the test does not depend on what the terminal
    // does with unread bytes when its master closes.
    ASSERT_TRUE(RunUntil(f.loop, [&] { return f.receiver.Received == "last\r"; }));
    f.device.Unplug();
    ASSERT_TRUE(RunUntil(f.loop, [&] { return !f.port.Active(); }));
    EXPECT_EQ(f.receiver.Received, "last\r");
    EXPECT_EQ(f.closes, std::vector<TDeviceLink::TCloseReason>{TDeviceLink::crDeviceFailure});
    EXPECT_EQ(f.receiver.Closed, 1);
    // Lost, not closed by the program: no "closed succesfully" line.
    EXPECT_EQ(f.log.Lines.back(), "Comm: The port " + f.device.Path() + " is opened succesfully");
}

TEST(SerialPortLinux, BusyPortIsToldNamingItsHolder)
{
    TPtyDevice device;
    // Returns once the child has the lock, so the open below is sure to find the port busy.
    const pid_t holder = HoldPortInAnotherProcess(device.Path());
    ASSERT_GT(holder, 0);

    TPortFixture f;
    f.port.Path = device.Path();
    std::string message;
    try {
        f.port.SetActive(true);
    } catch (const std::exception& e) {
        message = e.what();
    }
    // The child is ended and reaped before the checks that follow, so it is gone whatever their
    // outcome.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(f.port.Active());
    // Compared as a beginning only: the process id is known, what follows the bracket is not fixed
    // here.
    const std::string expected = "Device \"" + device.Path() + "\" Open Error !!!\r" +
                                 "Resource temporarily unavailable (held by " + std::to_string(holder) + " (";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    EXPECT_EQ(f.port.OpenError(), message);
    // 11 is EAGAIN on Linux, the error whose text stands in the message.
    EXPECT_EQ(f.log.Lines.back(), "Comm: Fatal Error: 11, 1, " + message);
}

TEST(SerialPortLinux, OpenErrorsNameTheDevice)
{
    struct Case {
        std::string path;
        uint32_t baud;
        std::string error;
    };
    TPtyDevice device;
    // The last row uses a device that exists, so that only the baud rate can make the open fail.
    const Case cases[] = {
        {"/dev/serwedge-no-such-port", 9600, "No such file or directory"},
        {"", 9600, "No port is set"},
        {device.Path(), 12345, "the baud rate 12345 is not one a Linux serial port knows"},
    };
    for (const Case& c : cases) {
        TPortFixture f;
        f.port.Path = c.path;
        f.port.Line.BaudRate = c.baud;
        EXPECT_THROW(f.port.SetActive(true), Exception) << c.path;
        EXPECT_FALSE(f.port.Active());
        // The path stands in the message as it was given, even when empty: Device "" Open Error.
        EXPECT_EQ(f.port.OpenError(), "Device \"" + c.path + "\" Open Error !!!\r" + c.error);
    }
}

TEST(SerialPortLinux, ExceptionOfTheProcessorIsLoggedAndTheRestStillComes)
{
    TPortFixture f;
    std::vector<std::string> boxes;
    f.port.ErrorBox = [&](const std::string& text, const std::string&) { boxes.push_back(text); };
    f.receiver.OnBlock = [&](const uint8_t*, int) {
        // Only the first block fails, so the second shows whether receiving goes on.
        if (f.receiver.Calls == 1) throw Exception("bad packet");
    };
    f.port.SetActive(true);
    ASSERT_TRUE(f.device.Send("a"));
    // Waits for the first call before sending more; otherwise "a" and "b" could arrive as one
    // block.
    ASSERT_TRUE(RunUntil(f.loop, [&] { return f.receiver.Calls == 1; }));
    ASSERT_TRUE(f.device.Send("b"));
    // The "a" is there too: the receiver had stored the block before its handler threw.
    ASSERT_TRUE(RunUntil(f.loop, [&] { return f.receiver.Received == "ab"; }));
    EXPECT_EQ(boxes, std::vector<std::string>{"bad packet"});
    EXPECT_EQ(f.log.Lines.back(), "Comm: Fatal Error: 0, 2, bad packet");
}
