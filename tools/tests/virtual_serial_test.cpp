// Proves the Wine harness: a COM port of the test prefix mapped to the
// virtual device reports character-received events and delivers the bytes.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tools/testsupport/virtual_device.h"

namespace {

// Closes its handle when the test body ends, also when a failed ASSERT returns early. CreateEvent
// reports failure with null and CreateFile with INVALID_HANDLE_VALUE, so both count as nothing to
// close.
struct Handle {
    HANDLE h;
    ~Handle()
    {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

TEST(VirtualSerialDevice, CharacterReceivedEventAndBytesArrive)
{
    VirtualSerialDevice dev("COM1");
    ASSERT_TRUE(dev.Available()) << dev.Error();

    Handle port{CreateFileA("\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr)};
    ASSERT_NE(port.h, INVALID_HANDLE_VALUE) << "open COM1 failed, error " << GetLastError();

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(port.h, &dcb));
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port.h, &dcb));
    // An interval of MAXDWORD with both read totals zero makes a read return at once with whatever
    // has arrived, even nothing. Writes get 100 ms.
    COMMTIMEOUTS to{MAXDWORD, 0, 0, 0, 100};
    ASSERT_TRUE(SetCommTimeouts(port.h, &to));
    ASSERT_TRUE(SetCommMask(port.h, EV_RXCHAR));

    Handle event{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED ov{};
    ov.hEvent = event.h;
    DWORD mask = 0;
    // The wait starts before anything is sent, so the event has to come from the bytes sent below.
    BOOL done = WaitCommEvent(port.h, &mask, &ov);
    if (!done) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    }

    // Nothing has been sent yet, so the wait must still be pending.
    if (!done) {
        EXPECT_EQ(WaitForSingleObject(event.h, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    }

    // The explicit length 9 (five digits, CR, LF, NUL, 0xFF) keeps the NUL from ending the string
    // early.
    const std::string sent = std::string("12345\r\n\0\xff", 9);
    ASSERT_TRUE(dev.Send(sent));
    if (!done) {
        ASSERT_EQ(WaitForSingleObject(event.h, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
        DWORD n = 0;
        ASSERT_TRUE(GetOverlappedResult(port.h, &ov, &n, FALSE));
    }
    EXPECT_TRUE(mask & EV_RXCHAR) << "mask " << mask;

    std::string received;
    // The bytes may come in several pieces and a read may be empty. With 20 ms after each empty
    // one, 50 rounds give them about a second.
    for (int i = 0; i < 50 && received.size() < sent.size(); ++i) {
        char buf[64];
        OVERLAPPED rov{};
        rov.hEvent = event.h;
        ResetEvent(event.h);
        DWORD n = 0;
        if (!ReadFile(port.h, buf, sizeof buf, &n, &rov)) {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
            ASSERT_TRUE(GetOverlappedResult(port.h, &rov, &n, TRUE));
        }
        received.append(buf, n);
        if (n == 0) Sleep(20);
    }
    EXPECT_EQ(received, sent);
}

} // namespace
