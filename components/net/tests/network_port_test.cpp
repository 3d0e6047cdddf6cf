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

// A device server that serves one client takes a connection while its line
// is in use, may say so, and closes it at once: a refusal in every form,
// its words told and never handed over as device data. Words that stay
// open are the device's.
TEST_F(NetworkPortTest, AServerThatClosesAtOnceRefusedWhateverItSaid)
{
    const std::string refused = "The server refused the connection";
    // Longer than the program's moment: the test server's thread may be
    // slow to close under load, and what is tested is what a close means.
    port.FirstMomentMs = 2000;
    const struct {
        const char* what;
        std::string answer;
        bool close;
        std::string error; // after "Open Error !!!\r"; empty: opened
    } cases[] = {
        {"ser2net busy", "Port already in use\r\n", true, refused + ": Port already in use"},
        {"LF CR", "Port already in use\n\r", true, refused + ": Port already in use"},
        {"the device busy", "Port's device already in use\r\n", true,
         refused + ": Port's device already in use"},
        {"the device failed", "Port's device failed open\r\n", true, refused + ": Port's device failed open"},
        {"nothing said", "", true, refused + " (busy or closed)"},
        {"part of it, then the close", "Port already", true, refused + ": Port already"},
        {"anything, then the close", "8237059736947\r\n", true, refused + ": 8237059736947"},
        {"words that stay open", "Port 1 ready\r\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        processor.Received.clear();
        processor.Opened = 0;
        journal.clear();
        std::thread serverSide([&] {
            if (!server.Accept()) return;
            if (!c.answer.empty()) server.Send(c.answer);
            if (c.close) server.Close();
        });
        port.SetAddress(server.Address());
        std::string error;
        try {
            port.SetActive(true);
        } catch (const Exception& e) {
            error = e.Message;
        }
        serverSide.join();
        const std::string device = "Device \"" + port.DisplayName() + "\" Open Error !!!\r";
        EXPECT_EQ(error, c.error.empty() ? "" : device + c.error);
        EXPECT_EQ(port.OpenRefused(), !c.error.empty());
        if (c.error.empty()) {
            EXPECT_TRUE(Receives(c.answer)) << "device data";
            port.SetActive(false);
            server.Close();
        } else {
            DispatchQueued();
            EXPECT_EQ(processor.Opened, 0);
            EXPECT_EQ(processor.Received, "") << "a refusal's words are not device data";
            EXPECT_FALSE(port.Active());
        }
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

// The link opens for the program (and a ConnectRequest goes) only once the
// server has set the line and BINARY is settled; a server that never
// answers is given 2 s, and that is told.
TEST_F(NetworkPortTest, Rfc2217OpensOnlyOnceTheLineIsSet)
{
    int done = 0;
    port.OnOpenDone = [&](TObject*) { ++done; };
    port.SetAddress(server.Address(TNetLinkKind::Rfc2217));
    ASSERT_EQ(port.BeginOpen(0), TDeviceLink::TOpenStart::Pending);
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Receive(15).size(), 15u); // the opening
    ASSERT_TRUE(server.Send(S({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPortOption})));
    EXPECT_EQ(server.Receive(38).size(), 38u); // the line settings
    DispatchQueued();
    EXPECT_FALSE(port.Active()) << "open before the server set the line";
    ASSERT_TRUE(server.Send(S({kIac, kSb, 44,   101,  0,    0,    0x4B, 0,   kIac, kSe,  kIac, kSb,  44,
                               102,  7,   kIac, kSe,  kIac, kSb,  44,   103, 3,    kIac, kSe,  kIac, kSb,
                               44,   104, 1,    kIac, kSe,  kIac, kSb,  44,  105,  1,    kIac, kSe})));
    ASSERT_TRUE(PumpUntil([&] { return port.Active(); }, kBound));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(
        log.Has("Comm: " + port.DisplayName() + " did not answer the line settings within 2 seconds"));
    // A lone CR goes as it is: BINARY is agreed.
    EXPECT_EQ(port.WriteData("\r", 1), 1);
    EXPECT_EQ(server.Receive(1), "\r");
    port.SetActive(false);
    server.Close();

    // A server that never answers: open after 2 s, told.
    std::vector<std::string> notices;
    port.OnNotice = [&](TObject*, const std::string& text) { notices.push_back(text); };
    port.SetActive(true);
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(notices, std::vector<std::string>{port.DisplayName() +
                                                " did not answer the line settings within 2 seconds"});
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

// A server that stops reading (its device switched off, holding the line
// with flow control): requests go out on the writer thread, so the caller
// never waits; one is in flight at a time; the one the server does not take
// is dropped and told once, never kept to arrive later.
TEST(NetworkWriterTest, ARequestTheServerDoesNotTakeIsDroppedAndToldNotKept)
{
    TJournal journal;
    TRecordingLog log{&journal};
    TNetworkPort port;
    port.SetLog(&log);
    std::vector<std::string> notices;
    port.OnNotice = [&](TObject*, const std::string& text) { notices.push_back(text); };
    TestServer server(4096);
    port.SetAddress(server.Address());
    port.SetActive(true);
    ASSERT_TRUE(server.Accept());

    // More than the buffers of both sides hold.
    const std::string filler(8 << 20, 'f');
    ASSERT_TRUE(port.SendSteps({{TLineStep::TKind::Write, filler, 0}}));
    EXPECT_FALSE(port.StepsDone()) << "going out on the writer thread";
    EXPECT_FALSE(port.SendSteps({{TLineStep::TKind::Write, "A", 0}})) << "one request in flight";
    const std::string told = "Request not sent: " + port.DisplayName() + " does not take data";
    ASSERT_TRUE(PumpUntil([&] { return !notices.empty() && port.StepsDone(); }, kBound));
    EXPECT_EQ(notices, std::vector<std::string>{told});

    // Still full: dropped, not told again.
    ASSERT_TRUE(port.SendSteps({{TLineStep::TKind::Write, "B", 0}}));
    ASSERT_TRUE(PumpUntil([&] { return port.StepsDone(); }, kBound));
    DispatchQueued();
    EXPECT_EQ(notices.size(), 1u);

    // The server reads again: what it gets is the part of the filler that
    // went, and then the next request that it took; nothing of the dropped.
    std::string got;
    std::thread reader([&] { got = server.ReceiveUntil("C"); });
    const std::string again = "Comm: " + port.DisplayName() + " takes data again";
    for (int i = 0; i < 20 && !log.Has(again); ++i) {
        ASSERT_TRUE(port.SendSteps({{TLineStep::TKind::Write, "C", 0}}));
        ASSERT_TRUE(PumpUntil([&] { return port.StepsDone(); }, kBound));
        DispatchQueued();
    }
    reader.join();
    EXPECT_TRUE(log.Has(again));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), 'C');
    EXPECT_EQ(got.find_first_not_of('f'), got.size() - 1) << "A and B never arrive";
    EXPECT_LT(got.size(), filler.size() + 1) << "the filler was cut, not kept";
    port.SetActive(false);
}

// Over RFC 2217 a request's line pulses go to the server as SET-CONTROL:
// DTR off, the time, DTR on, then the bytes.
TEST_F(NetworkPortTest, Rfc2217LinePulsesGoAsSetControl)
{
    port.SetAddress(server.Address(TNetLinkKind::Rfc2217));
    port.SetActive(true);
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(server.Receive(15).size(), 15u); // the opening
    ASSERT_TRUE(server.Send(S({kIac, kDo, kComPortOption})));
    EXPECT_EQ(server.Receive(38).size(), 38u); // the line settings
    ASSERT_TRUE(
        PumpUntil([&] { return port.ComPortState() == TNetworkPort::TComPortState::Accepted; }, kBound));
    ASSERT_TRUE(port.SendSteps({{TLineStep::TKind::Dtr, "", 100},
                                {TLineStep::TKind::Break, "", 10},
                                {TLineStep::TKind::Write, "P", 0}}));
    const std::string expected =
        TTelnetCodec::SetControl(kControlDtrOff) + TTelnetCodec::SetControl(kControlDtrOn) +
        TTelnetCodec::SetControl(kControlBreakOn) + TTelnetCodec::SetControl(kControlBreakOff) + "P";
    EXPECT_EQ(server.Receive(expected.size()), expected);
    EXPECT_EQ(expected.substr(0, 6), S({kIac, kSb, kComPortOption, kSetControl, 9, kIac}));
}

} // namespace
