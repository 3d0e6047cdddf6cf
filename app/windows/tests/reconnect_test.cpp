// The main window in the test's own process, left alone as a hidden tray
// program is: its reconnection timer, the device-change broadcasts, the
// removal notice of the open port, the lost / opened-again notices, the
// tray after a loss and after a port switch. Nothing
// here posts a message to the window to make it reconnect; messages are
// only dispatched, as the message loop would.

#include <windows.h>

#include <dbt.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "components/serial/tests/fake_comm_driver_win.h"
#include "app/windows/tests/main_window_fixture.h"
#include "tools/testsupport/message_pump_win.h"
#include "tools/testsupport/recording_link.h"

namespace {

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size()))
        ++n;
    return n;
}

// A device notice naming a port (DEV_BROADCAST_PORT), in the ANSI or the
// UTF-16 form, with room for the name.
class PortNotice {
public:
    PortNotice(const std::string& name, bool wide) : wide_(wide)
    {
        constexpr size_t kNameOffset = offsetof(DEV_BROADCAST_PORT_A, dbcp_name);
        const size_t nameBytes = (name.size() + 1) * (wide ? sizeof(wchar_t) : 1);
        bytes_.assign(kNameOffset + nameBytes, 0);
        auto* header = reinterpret_cast<DEV_BROADCAST_HDR*>(bytes_.data());
        header->dbch_size = static_cast<DWORD>(bytes_.size());
        header->dbch_devicetype = DBT_DEVTYP_PORT;
        for (size_t i = 0; i < name.size(); ++i) {
            if (wide)
                reinterpret_cast<wchar_t*>(bytes_.data() + kNameOffset)[i] = static_cast<wchar_t>(name[i]);
            else
                bytes_[kNameOffset + i] = static_cast<unsigned char>(name[i]);
        }
    }
    LPARAM Get() { return reinterpret_cast<LPARAM>(bytes_.data()); }
    // As the system broadcasts it to every top-level window.
    void Broadcast(WPARAM event)
    {
        DWORD_PTR result = 0;
        if (wide_)
            SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, event, Get(), SMTO_ABORTIFHUNG, 5000,
                                &result);
        else
            SendMessageTimeoutA(HWND_BROADCAST, WM_DEVICECHANGE, event, Get(), SMTO_ABORTIFHUNG, 5000,
                                &result);
    }

private:
    bool wide_;
    std::vector<unsigned char> bytes_;
};

// Counts the reconnection timer's expiries on the window, as the message
// loop takes them from the queue.
class TimerWakeUps {
public:
    explicit TimerWakeUps(HWND window)
    {
        window_ = window;
        count_ = 0;
        hook_ = SetWindowsHookExA(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
    }
    ~TimerWakeUps()
    {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    bool Installed() const { return hook_ != nullptr; }
    int Count() const { return count_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp)
    {
        const auto* msg = reinterpret_cast<const MSG*>(lp);
        if (code == HC_ACTION && wp == PM_REMOVE && msg->message == WM_TIMER && msg->hwnd == window_ &&
            msg->wParam == TReconnectTimer::kTimerId)
            ++count_;
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static inline HWND window_ = nullptr;
    static inline int count_ = 0;
    HHOOK hook_ = nullptr;
};

TEST_F(MainWindowTest, ReconnectTimerRunsOnlyWhileHiddenAndClosed)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    reconnectIntervalMs = 300;
    // Longer than any wait the timer is armed with (the interval and its
    // margin for the coarse tick).
    const unsigned longerThanAnyWait = 2 * *reconnectIntervalMs + TReconnectTimer::kTickMarginMs;
    TF_Main& f = Create();
    TimerWakeUps wakeUps(f.Handle());
    ASSERT_TRUE(wakeUps.Installed());
    ASSERT_TRUE(f.comIn->Active());
    EXPECT_FALSE(f.tmReconnect->Running()); // open

    f.acDisconnect->Execute();
    EXPECT_TRUE(f.tmReconnect->Running()); // hidden and closed
    f.trayCommClick(f.trayComm);
    EXPECT_FALSE(f.tmReconnect->Running()); // visible
    Pump(longerThanAnyWait);
    EXPECT_EQ(wakeUps.Count(), 0) << "a timer ran while the window was visible";

    f.Close(); // hides it
    EXPECT_TRUE(f.tmReconnect->Running());
    ASSERT_TRUE(f.Connect());
    EXPECT_FALSE(f.tmReconnect->Running()); // open again
    Pump(longerThanAnyWait);
    EXPECT_EQ(wakeUps.Count(), 0) << "a timer ran while the port was open";
    EXPECT_TRUE(f.comIn->Active());
}

TEST_F(MainWindowTest, UnpluggedWhileHiddenTheTimerReopensThePortWithoutAnyOtherMessage)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    realTicks = true;
    reconnectIntervalMs = 500;
    const uint32_t interval = *reconnectIntervalMs;
    TF_Main& f = Create();
    TimerWakeUps wakeUps(f.Handle());
    ASSERT_TRUE(wakeUps.Installed());
    ASSERT_TRUE(f.comIn->Active());
    EXPECT_TRUE(shell.balloons.empty()); // a normal start is no news

    ASSERT_TRUE(device->Unplug());
    ASSERT_TRUE(PumpUntil([&] { return !f.comIn->Active(); }, 10000)) << "the port did not close";
    EXPECT_EQ(shell.BalloonTexts(), (std::vector<std::string>{"SerWedge|Port COM1 lost"}));
    EXPECT_EQ(f.trayComm->IconIndex(), 0);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge is disconnected"); // as the balloon says
    EXPECT_EQ(CountOf(LogText(), "] Port COM1 lost"), 1) << LogText();
    EXPECT_TRUE(f.tmReconnect->Running());

    // The device stays away: one open attempt about every interval, no more.
    uint32_t lastTry = f.LastTryTick;
    int attempts = 0;
    const DWORD watch = interval * 11 / 5;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < watch) {
        PumpUntil([&] { return f.LastTryTick != lastTry; }, watch - (GetTickCount() - start));
        if (f.LastTryTick != lastTry) {
            ++attempts;
            lastTry = f.LastTryTick;
        }
    }
    std::printf("%lu ms with the device away: %d open attempts, %d timer wake-ups\n",
                static_cast<unsigned long>(watch), attempts, wakeUps.Count());
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 3);
    EXPECT_LE(wakeUps.Count(), attempts + 2);
    EXPECT_FALSE(f.comIn->Active());

    // Back: the next timer reopens it, well within 10 s.
    ASSERT_TRUE(device->Plug());
    ASSERT_TRUE(PumpUntil([&] { return f.comIn->Active(); }, 10000)) << "not reopened";
    EXPECT_FALSE(f.tmReconnect->Running());
    EXPECT_EQ(f.trayComm->IconIndex(), 1);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM1");
    EXPECT_EQ(shell.BalloonTexts(),
              (std::vector<std::string>{"SerWedge|Port COM1 lost", "SerWedge|Port COM1 opened again"}));
    EXPECT_EQ(CountOf(LogText(), "] Port COM1 opened again"), 1) << LogText();

    // And it receives.
    f.edEOP_in->SetText("0D0A");
    ASSERT_TRUE(device->Send("42\r\n"));
    EXPECT_TRUE(PumpUntil([&] { return LogText().find("] Sent: 42") != std::string::npos; }, 10000))
        << LogText();

    // A disconnect and connect by the user are no news.
    f.acDisconnect->Execute();
    ASSERT_TRUE(f.Connect());
    EXPECT_EQ(shell.balloons.size(), 2u);
    EXPECT_EQ(CountOf(LogText(), "] Port COM1 lost"), 1) << LogText();
}

TEST_F(MainWindowTest, DeviceChangeBroadcastRetriesAtOnceWhileHiddenAndClosed)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    TF_Main& f = Create();
    f.acDisconnect->Execute();
    f.LastTryTick = tick; // just tried: the five-second rule says no

    // As the system broadcasts it to every top-level window.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, SMTO_ABORTIFHUNG, 5000,
                        &result);
    Pump(100);
    EXPECT_TRUE(f.comIn->Active()) << "the broadcast did not reach the main window";
    EXPECT_EQ(f.trayComm->IconIndex(), 1);

    PortNotice port("COM1", false);
    const struct {
        WPARAM event;
        bool visible;
        bool opens;
    } cases[] = {
        {DBT_DEVICEARRIVAL, false, true},
        {DBT_DEVNODES_CHANGED, false, true},
        {DBT_DEVICEREMOVECOMPLETE, false, false},
        {DBT_DEVICEARRIVAL, true, false}, // nothing reconnects while visible
    };
    for (const auto& c : cases) {
        f.acDisconnect->Execute();
        if (c.visible) f.trayCommClick(f.trayComm);
        f.LastTryTick = tick;
        SendMessageA(f.Handle(), WM_DEVICECHANGE, c.event, c.event == DBT_DEVNODES_CHANGED ? 0 : port.Get());
        EXPECT_EQ(f.comIn->Active(), c.opens) << c.event << (c.visible ? " visible" : " hidden");
        if (c.visible) f.Close();
        ASSERT_TRUE(f.Connect());
    }
}

// Some USB serial drivers never fail the port's pending wait when the device
// is pulled: the system's removal notice is all there is. The virtual device
// stays here, so only the notice can tell of the loss.
TEST_F(MainWindowTest, RemovalNoticeOfTheOpenPortIsALossShownOrHidden)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    TF_Main& f = Create({"COM1", "COM2"});
    ASSERT_TRUE(f.comIn->Active());
    const HICON closedIcon = f.ilTrayIcon->Icons(0);
    const HICON openIcon = f.ilTrayIcon->Icons(1);
    auto expectTray = [&](bool connected) {
        EXPECT_EQ(f.trayComm->IconIndex(), connected ? 1 : 0);
        const std::string tip = connected ? "SerWedge connected to COM1" : "SerWedge is disconnected";
        EXPECT_EQ(f.trayComm->Hint(), tip);
        EXPECT_EQ(shell.LastTip(), tip);
        EXPECT_EQ(shell.LastIcon(), connected ? openIcon : closedIcon);
    };

    // Shown. Another port's notice, or another event for this port, is no loss.
    f.trayCommClick(f.trayComm);
    PortNotice("COM2", false).Broadcast(DBT_DEVICEREMOVECOMPLETE);
    PortNotice("COM2", true).Broadcast(DBT_DEVICEREMOVECOMPLETE);
    PortNotice("COM1", false).Broadcast(DBT_DEVICEQUERYREMOVE);
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_TRUE(shell.balloons.empty());

    // The notice for COM1, here in its UTF-16 form and in other letter case.
    PortNotice("com1", true).Broadcast(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(shell.BalloonTexts(), (std::vector<std::string>{"SerWedge|Port COM1 lost"}));
    EXPECT_EQ(CountOf(LogText(), "] Port COM1 lost"), 1) << LogText();
    expectTray(false);
    // Told once; and while the window is shown nothing reconnects.
    PortNotice("COM1", false).Broadcast(DBT_DEVICEREMOVECOMPLETE);
    tick += 6000;
    Idle();
    Pump(100);
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(shell.balloons.size(), 1u);
    expectTray(false);

    // Hidden: retried as after any loss (the next check is due at once);
    // the reopen restores the tray.
    tick += 6000;
    f.Close();
    ASSERT_TRUE(PumpUntil([&] { return f.comIn->Active(); }, 10000)) << "not reopened";
    expectTray(true);
    EXPECT_EQ(shell.BalloonTexts(),
              (std::vector<std::string>{"SerWedge|Port COM1 lost", "SerWedge|Port COM1 opened again"}));

    // Hidden, in the ANSI form: the same once more.
    tick += 6000;
    PortNotice("COM1", false).Broadcast(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_FALSE(f.comIn->Active());
    expectTray(false);
    EXPECT_EQ(shell.balloons.size(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return f.comIn->Active(); }, 10000)) << "not reopened";
    expectTray(true);
    EXPECT_EQ(CountOf(LogText(), "] Port COM1 lost"), 2) << LogText();
    EXPECT_EQ(CountOf(LogText(), "] Port COM1 opened again"), 2) << LogText();

    // And it receives.
    f.edEOP_in->SetText("0D0A");
    ASSERT_TRUE(device->Send("42\r\n"));
    EXPECT_TRUE(PumpUntil([&] { return LogText().find("] Sent: 42") != std::string::npos; }, 10000))
        << LogText();
}

TEST_F(MainWindowTest, PortSwitchWhileConnectedTrayFollowsThePortActuallyOpen)
{
    // COM2 has a device behind it, COM9 has none.
    TF_Main& f = Create({"COM1", "COM2", "COM9"});
    ASSERT_TRUE(f.comIn->Active());
    HICON closedIcon = f.ilTrayIcon->Icons(0);
    HICON openIcon = f.ilTrayIcon->Icons(1);
    auto choose = [&](int index) {
        // What the user's choice in the drop-down list sends.
        SendMessageA(f.pbIn->Handle(), CB_SETCURSEL, index, 0);
        SendMessageA(f.Panel1->Handle(), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(f.pbIn->Handle()), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(f.pbIn->Handle()));
    };

    choose(1);
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_EQ(f.comIn->PortName(), "COM2");
    EXPECT_EQ(f.trayComm->IconIndex(), 1);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM2");
    EXPECT_EQ(shell.LastTip(), "SerWedge connected to COM2");
    EXPECT_EQ(shell.LastIcon(), openIcon);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    choose(2);
    EXPECT_FALSE(f.comIn->Active());
    ASSERT_EQ(boxes.size(), 1u); // the open error, as before
    EXPECT_NE(boxes[0].find("Device \"COM9\" Open Error !!!"), std::string::npos) << boxes[0];
    EXPECT_EQ(f.trayComm->IconIndex(), 0);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge is disconnected");
    EXPECT_EQ(shell.LastTip(), "SerWedge is disconnected");
    EXPECT_EQ(shell.LastIcon(), closedIcon);

    EXPECT_TRUE(shell.balloons.empty()); // a switch is not a loss
}

// A USB adapter plugged in after start: the port box lists it as it comes,
// selects the saved port, and the actions that need it follow.
TEST_F(MainWindowTest, PortBoxFollowsThePortsThatComeAndGo)
{
    // After the ports, the entry that asks for a network device's address
    // (the ellipsis of code page 1252).
    const std::string kNetworkItem = "Network device\x85";
    ASSERT_TRUE(device->Available()) << device->Error();
    ASSERT_TRUE(device->Unplug());
    TF_Main& f = Create({"COM2"}); // the saved COM1 is missing at start
    ASSERT_FALSE(f.comIn->Active());
    f.Close(); // hidden: reconnection takes over
    const auto actionsEnabled = [&] {
        f.acConfig->Update();
        f.acSaveConfig->Update();
        EXPECT_EQ(f.acConfig->Enabled(), f.acSaveConfig->Enabled());
        return f.acConfig->Enabled();
    };
    EXPECT_EQ(f.pbIn->Items(), (std::vector<std::string>{"COM2", kNetworkItem}));
    EXPECT_EQ(f.pbIn->ItemIndex(), -1);
    EXPECT_FALSE(actionsEnabled());

    // The device is plugged in: its port arrives and opens.
    ASSERT_TRUE(device->Plug());
    systemPorts = {"COM2", "COM1"};
    PortNotice("COM1", false).Broadcast(DBT_DEVICEARRIVAL);
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_EQ(f.pbIn->Items(), (std::vector<std::string>{"COM1", "COM2", kNetworkItem}));
    EXPECT_EQ(f.pbIn->ItemIndex(), 0);
    EXPECT_TRUE(actionsEnabled());

    // Another port leaves (the device tree changed); the open one stays.
    systemPorts = {"COM1"};
    PortNotice("COM2", true).Broadcast(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(f.pbIn->Items(), (std::vector<std::string>{"COM1", kNetworkItem}));
    EXPECT_EQ(f.pbIn->ItemIndex(), 0);
    EXPECT_TRUE(f.comIn->Active());

    // A port that came without a notice shows when the list drops down.
    systemPorts = {"COM1", "COM4"};
    SendMessageA(f.Panel1->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(f.pbIn->Handle()), CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(f.pbIn->Handle()));
    EXPECT_EQ(f.pbIn->Items(), (std::vector<std::string>{"COM1", "COM4", kNetworkItem}));
    EXPECT_EQ(f.pbIn->ItemIndex(), 0);
}

// The system sends its removal notice, so it may come in the middle of a
// packet (here at the key delay's pause): the port is closed after the
// packet, as any other notice is handled.
TEST_F(MainWindowTest, RemovalNoticeInsideAPacketIsHandledAfterIt)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tevrin\\SerWedge", 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD delay = 5;
    RegSetValueExA(key, "KeyDelay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&delay), sizeof delay);
    RegCloseKey(key);
    StoreString("EOP_In", "0D");
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());

    PortNotice removal("COM1", false);
    int pauses = 0;
    bool activeAfterNotice = false;
    keyboard.DuringWait = [&](uint32_t) {
        if (++pauses == 2) {
            // What the system's broadcast does: a message sent to the window.
            SendMessageA(f.Handle(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, removal.Get());
            activeAfterNotice = f.comIn->Active();
        }
    };
    ASSERT_TRUE(device->Send("12345\r"));
    ASSERT_TRUE(PumpUntil([&] { return !f.comIn->Active(); }, 10000)) << LogText();
    keyboard.DuringWait = nullptr;
    EXPECT_GE(pauses, 2);
    EXPECT_TRUE(activeAfterNotice) << "the port closed in the middle of the packet";
    const std::string log = LogText();
    const size_t sent = log.find("] Sent: 12345");
    const size_t lost = log.find("] Port COM1 lost");
    ASSERT_NE(sent, std::string::npos) << log;
    ASSERT_NE(lost, std::string::npos) << log;
    EXPECT_LT(sent, lost) << log;
}

// A port that takes long to open (a Bluetooth port whose device is out of
// range): the window is created and answers while it opens, the tray and
// the log say that it is connecting, reconnection begins no second open,
// and Disconnect or Close give it up.
TEST_F(MainWindowTest, ASlowPortIsToldAsConnectingAndNeverHoldsTheWindow)
{
    static TFakeCommDriver driver; // outlives every window and opener thread
    driver.FailOpens(0);
    driver.HoldOpens(true);
    commDriver = &driver;
    const auto connecting = [&](TF_Main& f) {
        return f.trayComm->Hint().rfind("Connecting to COM1", 0) == 0;
    };

    TF_Main& f = Create({"COM1", "COM2"}); // returns: the open goes on
    EXPECT_TRUE(f.comIn->Opening());
    EXPECT_FALSE(f.Visible()) << "shown before the open failed";
    EXPECT_TRUE(connecting(f)) << f.trayComm->Hint();
    EXPECT_NE(LogText().find("] Connecting to COM1"), std::string::npos) << LogText();
    f.acConnect->Update();
    f.acDisconnect->Update();
    EXPECT_FALSE(f.acConnect->Enabled());
    EXPECT_TRUE(f.acDisconnect->Enabled());
    // Reconnection chances while it opens begin nothing new.
    tick += 6000;
    Idle();
    f.tmReconnectTimer(f.tmReconnect);
    Pump(100);
    EXPECT_EQ(driver.OpensBegun(), 1);
    f.tmReconnect->Update();
    EXPECT_FALSE(f.tmReconnect->Running()) << "nothing polls while the open is pending";

    // Disconnect gives it up; the port that comes later is closed again.
    f.acDisconnect->Execute();
    EXPECT_FALSE(f.comIn->Opening());
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge is disconnected");
    driver.HoldOpens(false);
    ASSERT_TRUE(PumpUntil([&] { return driver.OpensDone() == 1; }));
    Pump(100);
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.trayComm->IconIndex(), 0);

    // The next chance opens it, slowly: the tray follows when it is open.
    driver.HoldOpens(true);
    tick += 6000;
    Idle();
    ASSERT_TRUE(f.comIn->Opening());
    EXPECT_TRUE(connecting(f));
    driver.HoldOpens(false);
    ASSERT_TRUE(PumpUntil([&] { return f.comIn->Active(); })) << LogText();
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM1");
    EXPECT_EQ(f.trayComm->IconIndex(), 1);

    // A port chosen in the box that takes long: the same; a failure of it
    // comes to the error box, as when it fails at once.
    driver.HoldOpens(true);
    f.pbIn->Choose(1);
    EXPECT_TRUE(f.comIn->Opening());
    EXPECT_EQ(f.trayComm->Hint().rfind("Connecting to COM2", 0), 0u) << f.trayComm->Hint();
    driver.HoldOpens(false);
    ASSERT_TRUE(PumpUntil([&] { return f.comIn->Active(); })) << LogText();
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM2");
    driver.HoldOpens(true);
    driver.FailOpens(ERROR_SEM_TIMEOUT);
    f.pbIn->Choose(0);
    EXPECT_TRUE(f.comIn->Opening());
    EXPECT_TRUE(boxes.empty());
    driver.HoldOpens(false);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); })) << LogText();
    EXPECT_NE(boxes[0].find("Device \"COM1\" Open Error"), std::string::npos) << boxes[0];
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge is disconnected");
    EXPECT_TRUE(f.tmReconnect->Running()) << "the next try is due once the pending open failed";
    driver.FailOpens(0);
    ASSERT_TRUE(f.Connect());

    // Close during a slow open ends the program without waiting for it.
    f.acDisconnect->Execute();
    driver.HoldOpens(true);
    tick += 6000;
    Idle();
    ASSERT_TRUE(f.comIn->Opening());
    f.acClose->Execute(); // hidden: "Close SerWedge"
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(f.comIn->Opening());
    driver.HoldOpens(false);
    Destroy();
}

TEST_F(MainWindowTest, ASlowPortThatFailsAtStartShowsTheWindowThen)
{
    static TFakeCommDriver driver;
    driver.HoldOpens(true);
    driver.FailOpens(ERROR_SEM_TIMEOUT);
    commDriver = &driver;
    TF_Main& f = Create();
    EXPECT_FALSE(f.Visible());
    driver.HoldOpens(false);
    ASSERT_TRUE(PumpUntil([&] { return f.Visible(); }));
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge is disconnected");
    EXPECT_TRUE(boxes.empty());
    Destroy();
    driver.FailOpens(0);
}

// Closing the port never waits for its reader or its driver: Disconnect
// while the reader is slow to stop leaves the window answering, a Connect
// right after waits for the close off the main thread (told as connecting),
// and what the stopping reader still read is typed once, after the reopen.
// Close SerWedge during such a close ends the program, whose end waits for it.
TEST_F(MainWindowTest, ASlowCloseNeverHoldsTheWindowAndAReopenWaitsForIt)
{
    static TFakeCommDriver driver; // outlives every window and thread
    commDriver = &driver;
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());

    driver.HoldReads(true);
    driver.Arrive("4006381333931\r");
    ASSERT_TRUE(PumpUntil([&] { return driver.ReadsHeld() == 1; }));
    f.acDisconnect->Execute();
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(f.trayComm->IconIndex(), 0);
    EXPECT_EQ(f.comIn->ClosesPending(), 1u);

    const int opensBefore = driver.OpensBegun();
    f.acConnect->Execute();
    EXPECT_TRUE(f.comIn->Opening());
    EXPECT_EQ(f.trayComm->Hint().rfind("Connecting to COM1", 0), 0u) << f.trayComm->Hint();
    Pump(100);
    EXPECT_EQ(driver.OpensBegun(), opensBefore) << "opened before the close had ended";
    driver.HoldReads(false);
    ASSERT_TRUE(PumpUntil([&] { return f.comIn->Active(); })) << LogText();
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM1");
    ASSERT_TRUE(PumpUntil([&] { return Typed(keyboard) == "4006381333931\r"; })) << Typed(keyboard);
    Feed(f, "42\r");
    EXPECT_EQ(Typed(keyboard), "4006381333931\r42\r");

    // The program's end while the port's driver is slow to let go.
    driver.HoldCloses(true);
    const int closesBefore = driver.Closes();
    f.acClose->Execute(); // hidden: "Close SerWedge"
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(driver.Closes(), closesBefore);
    std::thread release([] {
        Sleep(200);
        driver.HoldCloses(false);
    });
    Destroy();
    EXPECT_EQ(driver.Closes(), closesBefore + 1) << "the program ended before its port was closed";
    release.join();
}

// The reconnection knows the link only through its interface: on a link of
// another kind, a removal notice closes it only when it names the link's
// device, and notices that come while a packet is typed wait and are
// handled afterwards in the order they came.
TEST(ReconnectTimerOnALink, RemovalNoticesCloseOnlyTheLinksDeviceAndWaitInOrderWhileBusy)
{
    const HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(window);
    TRecordingLink link(nullptr, "COM7");
    std::vector<bool> openAtChange;
    bool busy = false;
    {
        TReconnectTimer timer(nullptr, window, &link);
        timer.OnDevicesChanged = [&](TObject*) { openAtChange.push_back(link.Active()); };
        timer.Busy = [&] { return busy; };
        timer.Wait = [] { return 0u; };
        link.SetActive(true);
        EXPECT_FALSE(timer.Running()); // open: no timer

        PortNotice other("COM3", false), mine("COM7", true);
        SendMessageA(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, other.Get());
        EXPECT_TRUE(link.Active());
        busy = true;
        SendMessageA(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, other.Get());
        SendMessageA(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, mine.Get());
        // (The typing's pump handles no posted message: nothing is pumped here.)
        EXPECT_TRUE(link.Active()) << "closed while busy";
        EXPECT_EQ(openAtChange, (std::vector<bool>{true}));
        busy = false;
        ASSERT_TRUE(PumpUntil([&] { return openAtChange.size() == 3; }, 5000));
        EXPECT_EQ(openAtChange, (std::vector<bool>{true, true, false}));
        EXPECT_EQ(link.CloseReason(), TDeviceLink::crDeviceFailure);
        EXPECT_EQ(link.Journal, (std::vector<std::string>{"open", "lost"}));
        // Hidden and closed: the reconnection's chances come.
        EXPECT_TRUE(timer.Running());
    }
    DestroyWindow(window);
}

} // namespace
