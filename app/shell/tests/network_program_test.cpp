// SerWedge.exe under Wine against ser2net, a serial device server, serving a
// virtual serial line (run-wine-test.sh --netdev NET1): codes typed from raw
// TCP; the server gone for a while and back (lost, refused once, opened
// again, the next code typed); RFC 2217 setting the line to the profile's
// 19200 7E1 and 0xFF bytes arriving intact; a server that takes each
// connection only to refuse it, in the words of the servers in the field;
// requests over RFC 2217 (the line set first, pulses as SET-CONTROL, one
// request in flight) and to a server that stops reading. The program is the
// SerWedge.exe of the win64 archive.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/settings.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_config_record.h"
#include "program_process.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/host_path.h"
#include "tools/testsupport/test_tcp_server_win.h"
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

void StoreRequests(const std::string& request, uint32_t intervalMs, uint32_t timeoutMs,
                   const std::string& connectRequest = "")
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.WriteString("Request", request);
    reg.WriteInteger("RequestInterval", static_cast<int>(intervalMs));
    reg.WriteInteger("RequestTimeout", static_cast<int>(timeoutMs));
    reg.WriteString("ConnectRequest", connectRequest);
}

// The DTR changes of the line (tools/wine/ptyfix.c, in ser2net too): the
// length of each drop that was raised again.
std::vector<long long> DtrPulses()
{
    std::vector<long long> pulses;
    const char* path = std::getenv("SERWEDGE_LINE_LOG");
    if (!path) return pulses;
    std::istringstream in(ReadSharedFile(HostPathToWindows(path)));
    long long ms = 0;
    std::string line;
    int on = 0;
    long long since = -1;
    while (in >> ms >> line >> on) {
        if (line != "DTR") continue;
        if (on == 0)
            since = ms;
        else if (since >= 0) {
            pulses.push_back(ms - since);
            since = -1;
        }
    }
    return pulses;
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

// The request at opening goes only once ser2net has set the line (2400 7E1,
// not its own 9600 8N1) and BINARY is agreed: its lone CR arrives without a
// NUL. A request whose own wait is longer than its interval is one in
// flight at a time, and its DTR pulse reaches the line as SET-CONTROL.
TEST_F(NetworkProgramTest, Rfc2217RequestsGoOnTheSetLineOneAtATimeWithTheirPulses)
{
    StoreSettings("rfc2217://127.0.0.1:" + rfc2217Port, 2400, 7, EVENPARITY);
    StoreRequests("\\e{WAIT 500}P", 300, 0, "{DTR 100}W\\r");
    const size_t pulsesBefore = DtrPulses().size();
    ASSERT_TRUE(program.Start()) << program.StartError();
    const auto received = [&] { return device.Received().value_or(""); };
    ASSERT_TRUE(WaitFor([&] { return received().find('W') != std::string::npos; }, 15000))
        << ReadSharedFile(LogPath());
    EXPECT_EQ(device.Line(), "2400 7E1") << "the line was set before the request came";
    // The request of the opening came first, whole, its CR without a NUL.
    ASSERT_TRUE(WaitFor([&] { return received().size() >= 2; }, 5000));
    EXPECT_EQ(received().substr(0, 2), "W\r");
    EXPECT_EQ(received().find('\0'), std::string::npos);
    const std::vector<long long> pulses = DtrPulses();
    ASSERT_GT(pulses.size(), pulsesBefore) << "no DTR pulse at the line";
    EXPECT_GE(pulses.back(), 95);

    // 10 s of requests due every 300 ms, each taking 500 ms.
    const size_t start = received().size();
    Sleep(10000);
    const int requests = CountOf(received().substr(start), "\x1BP");
    EXPECT_GE(requests, 5);
    EXPECT_LE(requests, 20);
    EXPECT_GE(CountLog("Request skipped: the one before is still waiting (1 skipped)"), 1);
    EXPECT_EQ(program.Stop(), 0u);
}

// A server that stops reading (its device switched off with flow control
// on): the window keeps answering, the requests due meanwhile are skipped
// and told, and when the server reads again only the few that went are
// there, not one for every 300 ms.
TEST(NetworkStalledServerProgramTest, TheWindowAnswersAndFewStaleRequestsArrive)
{
    TestReceiver receiver;
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    DeleteFileA(LogPath().c_str());
    TestServer server(4096);
    const std::string name = "127.0.0.1:" + std::to_string(server.Port());
    StoreSettings(name, 9600, 8, NOPARITY);
    StoreRequests("SI\\r\\n", 300, 2000);
    Program program;
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_TRUE(server.Accept());
    ASSERT_EQ(program.Windows().size(), 1u);
    const HWND window = program.Windows()[0];
    // The server reads nothing for 4 s; a message to the window meanwhile
    // comes back within 200 ms.
    int late = 0;
    const DWORD since = GetTickCount();
    while (GetTickCount() - since < 4000) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 200, &result)) ++late;
        Sleep(50);
    }
    EXPECT_EQ(late, 0);
    EXPECT_GE(CountLog("Request skipped: the one before is still waiting (1 skipped)"), 1)
        << ReadSharedFile(LogPath());
    const std::string stale = server.ReceiveUntil("SI\r\n");
    EXPECT_LT(CountOf(stale, "SI\r\n"), 3) << stale;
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

// A device server whose line is in use: it takes every connection, answers
// it with the next of answers (in turn) and closes it at once.
class RefusingServer {
public:
    explicit RefusingServer(std::vector<std::string> answers) : answers_(std::move(answers))
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                if (!server_.Accept()) continue;
                const std::string& answer = answers_[taken_ % answers_.size()];
                if (!answer.empty()) server_.Send(answer);
                server_.Close();
                ++taken_;
            }
        });
    }
    ~RefusingServer()
    {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return server_.Port(); }
    int Taken() const { return taken_; }

private:
    TestServer server_;
    std::vector<std::string> answers_;
    std::atomic<bool> stop_{false};
    std::atomic<int> taken_{0};
    std::thread thread_;
};

// Every form of refusal, one per connection, as the reconnection tries
// again: told once in the server's words, nothing typed, never taken for
// an open link that is then lost.
TEST(NetworkRefusalProgramTest, ARefusalInAnyWordsIsToldOnceNeverTypedAndTriedAgain)
{
    TestReceiver receiver;
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    DeleteFileA(LogPath().c_str());
    RefusingServer server({"Port already in use\r\n", "Port already in use\n\r",
                           "Port's device already in use\r\n", "Port's device failed open\r\n", ""});
    const std::string name = "127.0.0.1:" + std::to_string(server.Port());
    StoreSettings(name, 9600, 8, NOPARITY);
    Program program;
    ASSERT_TRUE(program.Start()) << program.StartError();
    const std::string told = "Connection to " + name + " refused: Port already in use";
    ASSERT_TRUE(WaitFor([&] { return CountLog(told) == 1; }, 15000)) << ReadSharedFile(LogPath());
    ASSERT_EQ(program.Windows().size(), 1u);
    // The start failed: the window is shown. Hidden, it tries every 5 s.
    const HWND window = program.Windows()[0];
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }, 5000));
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) == FALSE; }, 5000));
    SetForegroundWindow(static_cast<HWND>(receiver.Window()));
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    // Each answer in turn, and the first again.
    ASSERT_TRUE(WaitFor([&] { return server.Taken() >= 6; }, 60000)) << server.Taken() << " connections\n"
                                                                     << ReadSharedFile(LogPath());
    ASSERT_TRUE(receiver.Sync()) << receiver.Error();

    EXPECT_EQ(receiver.Text(), L"");
    EXPECT_EQ(CountLog(told), 1) << ReadSharedFile(LogPath());
    EXPECT_EQ(CountLog(name + " refused the connection"), 0) << "told once, in the first words";
    EXPECT_EQ(CountLog("Sent: "), 0);
    EXPECT_EQ(CountLog("Connection to " + name + " lost"), 0);
    EXPECT_EQ(CountLog("The connection to " + name + " is opened"), 0);
    EXPECT_EQ(program.Stop(), 0u);
}

} // namespace
