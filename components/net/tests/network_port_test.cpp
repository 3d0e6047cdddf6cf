// The network link against a TCP server of the test's own on 127.0.0.1:
// connecting (at once and off the main thread), receiving in order on the
// main thread, holding, writing, a connection the server closes or resets,
// a refused connection, and Telnet with the COM port option (taken and
// refused).

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "components/core/sysutils.h"
#include "components/net/network_port_win.h"
#include "components/net/telnet_codec.h"
#include "tools/testsupport/journal.h"
#include "tools/testsupport/message_pump_win.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"
#include "tools/testsupport/test_tcp_server_win.h"

namespace {

using namespace telnet;

constexpr DWORD kBound = 10000; // upper bound for waits; never a speed target

std::string S(std::initializer_list<uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class NetworkPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port.SetLog(&log);
        port.SetDataProcessor(&processor);
        port.OnClose = [this](TObject*) {
            EXPECT_FALSE(port.Active());
            journal.push_back("OnClose " + std::to_string(port.CloseReason()));
        };
        port.OnComPortRefused = [this](TObject*) { journal.push_back("OnComPortRefused"); };
    }
    bool Receives(const std::string& bytes)
    {
        return PumpUntil([&] { return processor.Received == bytes; }, kBound);
    }
    TJournal journal;
    TRecordingLog log{&journal};
    TRecordingReceiver processor{&journal};
    TNetworkPort port;
    TestServer server;
};

TEST_F(NetworkPortTest, RawBytesArriveInOrderOnTheMainThreadAndWritesGoOutAsTheyAre)
{
    port.SetAddress(server.Address());
    EXPECT_EQ(port.DisplayName(), "127.0.0.1:" + std::to_string(server.Port()));
    port.SetActive(true);
    ASSERT_TRUE(port.Active());
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(processor.Opened, 1);

    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    all += std::string(300000, '\xFF'); // more than one read, 0xFF as it is
    ASSERT_TRUE(server.Send(all));
    ASSERT_TRUE(Receives(all)) << processor.Received.size() << " bytes of " << all.size();
    EXPECT_EQ(processor.ForeignThreadCalls, 0);
    EXPECT_EQ(processor.MaxDepth, 1);

    const std::string request = S({'R', 0xFF, '\r', 0});
    EXPECT_EQ(port.WriteData(request.data(), static_cast<int>(request.size())), 4);
    EXPECT_EQ(server.Receive(4), request);

    port.SetActive(false);
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.WriteData("x", 1), 0);
    EXPECT_TRUE(log.Has("Comm: The connection to " + port.DisplayName() + " is closed"));
    EXPECT_EQ(journal.back(), "mekClosed");
}

TEST_F(NetworkPortTest, AnOpenOffTheMainThreadEndsWithOnOpenDone)
{
    int done = 0;
    port.OnOpenDone = [&](TObject*) { ++done; };
    port.SetAddress(server.Address());
    // No wait at all: the attempt goes on by itself.
    const bool pending = port.BeginOpen(0) == TDeviceLink::TOpenStart::Pending;
    if (pending) {
        EXPECT_TRUE(port.Opening());
        EXPECT_FALSE(port.Active());
        EXPECT_EQ(port.BeginOpen(0), TDeviceLink::TOpenStart::Pending) << "no second attempt";
        ASSERT_TRUE(PumpUntil([&] { return done > 0; }, kBound));
    }
    EXPECT_EQ(done, pending ? 1 : 0);
    EXPECT_TRUE(port.Active());
    EXPECT_FALSE(port.Opening());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send("late"));
    EXPECT_TRUE(Receives("late"));
    DispatchQueued();
    EXPECT_EQ(done, pending ? 1 : 0) << "told once";
}

TEST_F(NetworkPortTest, ALostConnectionHandsOverWhatCameFirstThenClosesAsADeviceFailure)
{
    const struct {
        const char* what;
        bool reset;
        const char* why;
    } cases[] = {
        {"closed by the server", false, "closed by the server"},
        // Wine tells a reset after data as the server's close, Windows as a reset.
        {"reset by the server", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        processor.Received.clear();
        port.SetAddress(server.Address());
        port.SetActive(true);
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(server.Send("last words\r\n"));
        if (!c.reset) {
            ASSERT_TRUE(Receives("last words\r\n"));
        }
        server.Close(c.reset);
        ASSERT_TRUE(PumpUntil([&] { return !port.Active(); }, kBound));
        EXPECT_EQ(port.CloseReason(), TDeviceLink::crDeviceFailure);
        if (!c.reset) {
            EXPECT_EQ(processor.Received, "last words\r\n");
        }
        const std::string lost = "Comm: Connection to " + port.DisplayName() + " lost: ";
        if (c.why)
            EXPECT_TRUE(log.Has(lost + c.why)) << ::testing::PrintToString(log.Lines);
        else
            EXPECT_TRUE(log.Has(lost + "reset by the server") || log.Has(lost + "closed by the server"))
                << ::testing::PrintToString(log.Lines);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "OnClose 2"), 1);
        EXPECT_EQ(journal.back(), "mekClosed");
    }
}

TEST_F(NetworkPortTest, DataWaitsWhileHeldAndComesAfterTheLastHold)
{
    port.SetAddress(server.Address());
    port.SetActive(true);
    ASSERT_TRUE(server.Accept());
    {
        TNetworkPort::ReceiveHold outer(port);
        {
            TNetworkPort::ReceiveHold inner(port);
            ASSERT_TRUE(server.Send("held"));
            ASSERT_TRUE(PumpUntil([&] { return port.ReceiveQueued() == 4; }, kBound));
        }
        DispatchQueued();
        EXPECT_EQ(processor.Received, "");
    }
    EXPECT_EQ(processor.Received, "") << "handed over from the message loop, not from the hold's end";
    EXPECT_TRUE(Receives("held"));
}

TEST_F(NetworkPortTest, AnExceptionOutOfTheProcessorIsToldAndReceivingGoesOn)
{
    const struct {
        const char* what;
        std::function<void()> fail;
        const char* message;
    } cases[] = {
        {"the program's exception", [] { throw Exception("boom"); }, "boom"},
        {"any other", [] { throw 42; }, "Unknown exception"},
    };
    std::vector<std::string> boxes;
    port.ErrorBox = [&](const std::string& text, const std::string& caption) {
        boxes.push_back(caption + ": " + text);
    };
    port.SetAddress(server.Address());
    port.SetActive(true);
    ASSERT_TRUE(server.Accept());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        processor.Received.clear();
        processor.OnBlock = [&](const uint8_t* data, int) {
            if (data[0] == '!') c.fail();
        };
        ASSERT_TRUE(server.Send("!bad"));
        ASSERT_TRUE(Receives("!bad"));
        ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, kBound));
        EXPECT_EQ(boxes, std::vector<std::string>{std::string("Application Error: ") + c.message});
        EXPECT_TRUE(log.Has(std::string("Comm: Fatal Error: 0, 2, ") + c.message))
            << ::testing::PrintToString(log.Lines);
        uint32_t tick = 0;
        EXPECT_FALSE(port.ReceivedTick(tick)) << "no block is with the processor any more";
        ASSERT_TRUE(server.Send("good"));
        EXPECT_TRUE(Receives("!badgood"));
        EXPECT_TRUE(port.Active());
    }
}

TEST_F(NetworkPortTest, ARefusedConnectionSaysSo)
{
    const uint16_t closed = [] {
        TestServer gone;
        return gone.Port();
    }(); // nothing listens there any more
    port.SetAddress({TNetLinkKind::Raw, "127.0.0.1", closed});
    try {
        port.SetActive(true);
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Device \"127.0.0.1:" + std::to_string(closed) +
                                 "\" Open Error !!!\rThe server refused the connection (busy or closed)");
    }
    EXPECT_TRUE(port.OpenRefused());
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(processor.Opened, 0);
    // Not news for OnClose: it was never open.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "OnClose 2"), 0);
}

// ser2net takes a connection while its line is in use, says so and closes
// it: busy, as a refusal; not a connection whose words would be typed.
TEST_F(NetworkPortTest, ABusyAnswerIsARefusalAndAnyOtherEarlyCloseALoss)
{
    const struct {
        const char* what;
        std::string answer;
        bool refused;
    } cases[] = {
        {"ser2net busy", "Port already in use\r\n", true},
        {"part of it, then the close", "Port already", false},
        {"the device's own words", "Port already in use, sir\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        processor.Received.clear();
        journal.clear();
        std::thread serverSide([&] {
            if (!server.Accept()) return;
            server.Send(c.answer);
            server.Close();
        });
        port.SetAddress(server.Address());
        bool refused = false;
        try {
            port.SetActive(true);
        } catch (const Exception& e) {
            refused = true;
            EXPECT_NE(e.Message.find("The server refused the connection (busy or closed)"),
                      std::string::npos);
        }
        serverSide.join();
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(port.OpenRefused(), c.refused);
        if (!c.refused) {
            ASSERT_TRUE(PumpUntil([&] { return !port.Active(); }, kBound));
            EXPECT_EQ(processor.Received, c.answer) << "device data, handed over before the loss";
            EXPECT_EQ(port.CloseReason(), TDeviceLink::crDeviceFailure);
        } else {
            EXPECT_EQ(processor.Opened, 0);
            EXPECT_EQ(processor.Received, "");
        }
        processor.Opened = 0;
    }
}

TEST_F(NetworkPortTest, AServerThatDoesNotAnswerIsGivenUpAtTheTimeLimit)
{
    // A listener whose queue is full and that never accepts: the system
    // drops further connection requests, and a connect waits.
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 0);
    int size = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    std::vector<SOCKET> fillers;
    for (int i = 0; i < 4; ++i) {
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(s);
    }
    Sleep(200);

    int done = 0;
    port.OnOpenDone = [&](TObject*) { ++done; };
    port.ConnectTimeoutMs = 2000;
    port.SetAddress({TNetLinkKind::Raw, "127.0.0.1", ntohs(a.sin_port)});
    EXPECT_EQ(port.BeginOpen(0), TDeviceLink::TOpenStart::Pending);
    EXPECT_TRUE(PumpUntil([&] { return done > 0; }, kBound));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(port.Active());
    EXPECT_FALSE(port.Opening());
    EXPECT_FALSE(port.OpenRefused());
    EXPECT_EQ(port.OpenError(),
              "Device \"" + port.DisplayName() + "\" Open Error !!!\rNo answer within 2 seconds");
    for (const SOCKET s : fillers) closesocket(s);
    closesocket(listener);
}

TEST_F(NetworkPortTest, Rfc2217AsksForTheLineSettingsAndKeepsIacBytesIntact)
{
    port.LineSettings = {19200, 7, TComParityCode::Even, TComStopCode::One, TComFlowCode::None};
    port.SetAddress(server.Address(TNetLinkKind::Rfc2217));
    port.SetActive(true);
    ASSERT_TRUE(server.Accept());
    const std::string opening = S({kIac, kWill, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kWill,
                                   kComPortOption, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead});
    EXPECT_EQ(server.Receive(opening.size()), opening);
    ASSERT_TRUE(server.Send(S({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPortOption})));
    const std::string settings = S({kIac, kSb, 44,   1,    0,    0,    0x4B, 0,  kIac, kSe,  kIac, kSb,  44,
                                    2,    7,   kIac, kSe,  kIac, kSb,  44,   3,  3,    kIac, kSe,  kIac, kSb,
                                    44,   4,   1,    kIac, kSe,  kIac, kSb,  44, 5,    1,    kIac, kSe});
    EXPECT_EQ(server.Receive(settings.size()), settings);
    ASSERT_TRUE(server.Send(S({kIac, kSb, 44,   101,  0,    0,    0x4B, 0,   kIac, kSe,  kIac, kSb,  44,
                               102,  7,   kIac, kSe,  kIac, kSb,  44,   103, 3,    kIac, kSe,  kIac, kSb,
                               44,   104, 1,    kIac, kSe,  kIac, kSb,  44,  105,  1,    kIac, kSe})));
    ASSERT_TRUE(server.Send(S({'a', kIac, kIac, 'b', kIac, kIac, '\r', '\n'})));
    ASSERT_TRUE(Receives(S({'a', 0xFF, 'b', 0xFF, '\r', '\n'})));
    EXPECT_EQ(port.ComPortState(), TNetworkPort::TComPortState::Accepted);
    EXPECT_TRUE(log.Has("Comm: The line of " + port.DisplayName() + " is set to 19200 7E1 no flow control"));

    const std::string request = S({0xFF, 'x'});
    EXPECT_EQ(port.WriteData(request.data(), 2), 2);
    EXPECT_EQ(server.Receive(3), S({0xFF, 0xFF, 'x'}));
}

TEST_F(NetworkPortTest, AServerThatRefusesTheComPortOptionIsUsedAsItIsAndToldOnce)
{
    port.SetAddress(server.Address(TNetLinkKind::Rfc2217));
    port.SetActive(true);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send(S({kIac, kDont, kComPortOption, kIac, kDo, kEcho}) + "12"));
    ASSERT_TRUE(server.Send(S({kIac, kDont, kComPortOption}) + "34"));
    ASSERT_TRUE(Receives("1234"));
    EXPECT_EQ(port.ComPortState(), TNetworkPort::TComPortState::Refused);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "OnComPortRefused"), 1);
    EXPECT_TRUE(log.Has("Comm: " + port.DisplayName() + " does not take line settings (RFC 2217 refused)"));
    // Our opening, then the polite refusal of ECHO.
    EXPECT_EQ(server.Receive(18).substr(15), S({kIac, kWont, kEcho}));
}

} // namespace
