// SerWedge.exe under Wine against ser2net, a serial device server, serving a
// virtual serial line (run-wine-test.sh --netdev NET1): codes typed from raw
// TCP; the server gone for a while and back (lost, refused once, opened
// again, the next code typed); RFC 2217 setting the line to the profile's
// 19200 7E1 and 0xFF bytes arriving intact. The program is the SerWedge.exe
// of the win64 archive.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_config_record.h"
#include "program_process.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/virtual_device.h"

namespace {

// No test here runs unless the program is the one the archive holds.
testing::Environment* const kShippedProgramCheck = testing::AddGlobalTestEnvironment(new ShippedProgramCheck);

// The profile's settings: the marker, the end key, the network device, and
// the line settings of "ComConfig" (what "COM parameters" edits).
void StoreSettings(const std::string& networkPort, uint32_t baud, uint8_t byteSize, uint8_t parity)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(StoreFreshSettings(reg));
    reg.WriteString("NetworkPort", networkPort);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = baud;
    dcb.fBinary = 1;
    dcb.ByteSize = byteSize;
    dcb.Parity = parity;
    dcb.StopBits = ONESTOPBIT;
    TComConfigRecord record;
    SetComConfigPortNumber(record, 1);
    std::memcpy(record.Dcb.data(), &dcb, sizeof dcb);
    const auto bytes = EncodeComConfig(record);
    reg.WriteBinaryData("ComConfig", bytes.data(), static_cast<int>(bytes.size()));
}

class NetworkProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Available()) << device.Error();
        ASSERT_TRUE(device.ServerStart());
        ASSERT_TRUE(device.ResetLine());
        rawPort = std::to_string(VirtualSerialDevice::ServerPort("NET1", false));
        rfc2217Port = std::to_string(VirtualSerialDevice::ServerPort("NET1", true));
        ASSERT_NE(rawPort, "0");
        ASSERT_TRUE(receiver.Start()) << receiver.Error();
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
        DeleteFileA(LogPath().c_str());
    }
    void WaitForLog(const std::string& text, int times = 1, unsigned timeoutMs = 15000)
    {
        ASSERT_TRUE(LogHolds(text, times, timeoutMs));
        ASSERT_TRUE(receiver.Sync()) << receiver.Error();
    }
    VirtualSerialDevice device{"NET1"};
    TestReceiver receiver;
    Program program;
    std::string rawPort;
    std::string rfc2217Port;
};

TEST_F(NetworkProgramTest, RawTcpTypesCodesAndCountsAServerGoneForAWhileAsALostPort)
{
    // A host name: the name look-up is part of the connection.
    const std::string name = "localhost:" + rawPort;
    StoreSettings(name, 9600, 8, NOPARITY);
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_TRUE(WaitFor([&] { return device.Line() != "-"; }, 15000)) << "no connection to ser2net\n"
                                                                      << ReadSharedFile(LogPath());
    ASSERT_EQ(program.Windows().size(), 1u);
    EXPECT_FALSE(IsWindowVisible(program.Windows()[0])) << "connected at start: hidden";

    ASSERT_TRUE(device.Send("8237059736947\r\n"));
    WaitForLog("Sent: 8237059736947{enter}");

    // The server goes away for 8 s: the connection is lost, the tries meanwhile
    // are refused (told once), and it opens again once the server is back.
    ASSERT_TRUE(device.ServerStop());
    const DWORD stopped = GetTickCount();
    WaitForLog("Connection to " + name + " lost");
    WaitForLog(name + " refused the connection (busy or closed)", 1, 10000);
    const DWORD away = GetTickCount() - stopped;
    if (away < 8000) Sleep(8000 - away); // the rest of the 8 s: more tries, all refused
    ASSERT_TRUE(device.ServerStart());
    WaitForLog("Connection to " + name + " opened again");
    ASSERT_TRUE(device.Send("4006381333931\r\n"));
    WaitForLog("Sent: 4006381333931{enter}");

    EXPECT_EQ(receiver.Text(), L"8237059736947\r\n4006381333931\r\n");
    EXPECT_EQ(CountLog("Connection to " + name + " lost"), 1);
    EXPECT_EQ(CountLog(name + " refused the connection (busy or closed)"), 1)
        << "told once, not at every try";
    EXPECT_EQ(CountLog("Connection to " + name + " opened again"), 1);
    const std::vector<std::string> texts = LogFileTexts(LogPath());
    const auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t); };
    EXPECT_TRUE(at("Connection to " + name + " lost") <
                at(name + " refused the connection (busy or closed)"));
    EXPECT_TRUE(at(name + " refused the connection (busy or closed)") <
                at("Connection to " + name + " opened again"));
    EXPECT_TRUE(at("Connection to " + name + " opened again") < at("Sent: 4006381333931{enter}"));
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(NetworkProgramTest, Rfc2217SetsTheLineToTheProfilesSettingsAndKeepsFfBytes)
{
    StoreSettings("rfc2217://127.0.0.1:" + rfc2217Port, 19200, 7, EVENPARITY);
    ASSERT_TRUE(program.Start()) << program.StartError();
    // ser2net opens the line as configured (9600 8N1), then takes ours.
    ASSERT_TRUE(WaitFor([&] { return device.Line() == "19200 7E1"; }, 15000)) << device.Line() << "\n"
                                                                              << ReadSharedFile(LogPath());

    ASSERT_TRUE(device.Send("A\xFF\xFF"
                            "B\xFF\r\n"));
    WaitForLog("Sent: A\xFF\xFF"
               "B\xFF{enter}");
    EXPECT_EQ(receiver.Text(), L"A\u00FF\u00FFB\u00FF\r\n");
    EXPECT_EQ(CountLog("127.0.0.1:" + rfc2217Port + " does not take line settings (RFC 2217 refused)"), 0);
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(NetworkProgramTest, AServerDownAtStartIsToldOnceWhileTheTriesGoOn)
{
    ASSERT_TRUE(device.ServerStop());
    const std::string name = "127.0.0.1:" + rawPort;
    StoreSettings(name, 9600, 8, NOPARITY);
    ASSERT_TRUE(program.Start()) << program.StartError();
    // Not WaitForLog: the window that shows has the focus, not the receiver.
    ASSERT_TRUE(
        WaitFor([&] { return CountLog(name + " refused the connection (busy or closed)") == 1; }, 15000))
        << ReadSharedFile(LogPath());
    ASSERT_EQ(program.Windows().size(), 1u);
    // The start failed: the window is shown. Hidden, it tries every 5 s.
    const HWND window = program.Windows()[0];
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }, 5000));
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) == FALSE; }, 5000));
    // The window had the focus: the receiver takes it back for the code.
    SetForegroundWindow(static_cast<HWND>(receiver.Window()));
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    Sleep(11000); // two tries or more, each refused
    EXPECT_EQ(CountLog(name + " refused the connection (busy or closed)"), 1);

    ASSERT_TRUE(device.ServerStart());
    ASSERT_TRUE(WaitFor([&] { return device.Line() != "-"; }, 15000)) << "no connection to ser2net\n"
                                                                      << ReadSharedFile(LogPath());
    ASSERT_TRUE(device.Send("123\r\n"));
    WaitForLog("Sent: 123{enter}");
    EXPECT_EQ(receiver.Text(), L"123\r\n");
    EXPECT_EQ(program.Stop(), 0u);
}

} // namespace
