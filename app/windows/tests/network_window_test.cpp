// The main window with a network device: the stored address is the link the
// window connects, types from, shows and loses as it does the COM port;
// choosing a COM port in the box takes its place again; the address window
// refuses an address that cannot be read with the reason beside the field.

#include <windows.h>

#include <string>
#include <vector>

#include "app/windows/network_address_window_win.h"
#include "main_window_fixture.h"
#include "tools/testsupport/test_tcp_server_win.h"

namespace {

// After the ports, the entry that asks for an address (code page 1252's
// ellipsis).
const std::string kNetworkItem = "Network device\x85";

TEST_F(MainWindowTest, AStoredNetworkDeviceIsConnectedTypedFromAndLostAsAPort)
{
    TestServer server;
    const std::string name = "127.0.0.1:" + std::to_string(server.Port());
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    StoreString("NetworkPort", name);
    TF_Main& f = Create({"COM1"});
    ASSERT_TRUE(PumpUntil([&] { return f.netIn->Active(); }));
    EXPECT_EQ(&f.Link(), static_cast<TDeviceLink*>(f.netIn));
    EXPECT_FALSE(f.comIn->Active()) << "the COM port stays closed";
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(shell.LastTip(), "SerWedge connected to " + name);
    EXPECT_EQ(f.pbIn->Items(), (std::vector<std::string>{"COM1", name, kNetworkItem}));
    EXPECT_EQ(f.pbIn->ItemIndex(), 1);
    EXPECT_EQ(f.CurrentSettings().NetworkPort, name);

    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send("42\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return LogText().find("Sent: 42{enter}") != std::string::npos; }));

    server.Close();
    ASSERT_TRUE(PumpUntil([&] { return !f.netIn->Active(); }));
    EXPECT_NE(LogText().find("Connection to " + name + " lost"), std::string::npos) << LogText();
    EXPECT_EQ(shell.LastTip(), "SerWedge is disconnected");

    // A COM port chosen in the box takes the network device's place.
    f.pbIn->Choose(0);
    EXPECT_EQ(&f.Link(), static_cast<TDeviceLink*>(f.comIn));
    EXPECT_EQ(f.pbIn->Items(), (std::vector<std::string>{"COM1", kNetworkItem}));
    EXPECT_EQ(f.pbIn->ItemIndex(), 0);
    EXPECT_EQ(f.CurrentSettings().NetworkPort, "");
}

TEST_F(MainWindowTest, AStoredAddressThatCannotBeReadIsToldAndTheComPortIsUsed)
{
    StoreString("NetworkPort", "scale-1");
    TF_Main& f = Create({"COM1"});
    EXPECT_EQ(&f.Link(), static_cast<TDeviceLink*>(f.comIn));
    EXPECT_TRUE(f.comIn->Active());
    const std::string told =
        "NetworkPort \"scale-1\" is not a network address (no port: write scale-1:port, for "
        "example scale-1:4001); the COM port is used";
    EXPECT_NE(LogText().find(told), std::string::npos) << LogText();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, ARefusedNetworkDeviceIsToldOnceWhileTheTriesGoOn)
{
    reconnectIntervalMs = 200;
    realTicks = true;
    const uint16_t closed = [] {
        TestServer gone;
        return gone.Port();
    }();
    const std::string name = "127.0.0.1:" + std::to_string(closed);
    StoreString("NetworkPort", name);
    TF_Main& f = Create({"COM1"});
    ASSERT_TRUE(PumpUntil([&] { return f.Visible() && !f.netIn->Opening(); }));
    f.Close(); // hidden: the reconnection tries
    Pump(1500);
    const std::string told = name + " refused the connection (busy or closed)";
    size_t count = 0;
    for (size_t at = LogText().find(told); at != std::string::npos; at = LogText().find(told, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << LogText();
    EXPECT_EQ(shell.BalloonTexts(), (std::vector<std::string>{"SerWedge|" + told}));
}

TEST(NetworkAddressWindow, RefusesAnAddressThatCannotBeReadBesideTheField)
{
    const struct {
        const char* text;
        const char* error; // empty: accepted
    } cases[] = {
        {"scale-1:4001", ""},
        {"rfc2217://[fe80::1]:4001", ""},
        {"scale-1", "no port: write scale-1:port, for example scale-1:4001"},
        {"telnet://scale-1:23", "unknown kind \"telnet://\": use tcp:// or rfc2217://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TF_NetworkAddress window("");
        window.Show();
        window.edAddress->SetText(c.text);
        window.btnOKClick(window.btnOK);
        EXPECT_EQ(window.lblAddressError->Caption(), c.error);
        EXPECT_EQ(window.Visible(), *c.error != 0) << "stays open only for a bad address";
        // Typing again takes the reason away.
        window.edAddress->SetText(std::string(c.text) + " ");
        EXPECT_EQ(window.lblAddressError->Caption(), "");
    }
}

} // namespace
