// The main window in the test's own process: start-up, tray state,
// closing and hiding, reconnection while hidden, the actions, the log view.

#include <windows.h>

#include <cstdint>
#include <optional>

#include "app/link/tests/reconnect_wait_cases.h"
#include "app/windows/tests/main_window_fixture.h"

namespace {

TEST_F(MainWindowTest, StartWithPortThatOpensStaysHiddenAndConnected)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    TF_Main& f = Create();
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.trayComm->IconIndex(), 1);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM1");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(f.Caption(), std::string("Rivodu do zidodare v. ") + SERWEDGE_PROJECT_VERSION);
    EXPECT_TRUE(f.AutoSize());
    ASSERT_FALSE(shell.calls.empty());
    EXPECT_EQ(shell.calls.front().message, static_cast<DWORD>(NIM_ADD));
}

TEST_F(MainWindowTest, StartWithPortThatCannotOpenShowsWindowWithoutErrorBox)
{
    StorePortNumber(9); // nothing behind COM9
    TF_Main& f = Create({"COM1", "COM9"});
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.trayComm->IconIndex(), 0);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge is disconnected");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(MainWindowTest, CloseButtonHidesVisibleWindowAndCloseWhileHiddenEndsProgram)
{
    StorePortNumber(9);
    TF_Main& f = Create({"COM1", "COM9"});
    ASSERT_TRUE(f.Visible());
    f.acClose->Update();
    EXPECT_EQ(f.acClose->Caption(), "Hide window");

    SendMessageA(f.Handle(), WM_CLOSE, 0, 0); // the title-bar close button
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(terminations, 0);
    f.acClose->Update();
    EXPECT_EQ(f.acClose->Caption(), "Close SerWedge");

    // Now with an open port: the close command while hidden closes it and ends.
    f.comIn->SetPortNumber(1);
    ASSERT_TRUE(f.Connect());
    f.acClose->Execute();
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(terminations, 1);
}

TEST_F(MainWindowTest, HidingTheVisibleWindowLeavesThePortAlone)
{
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());
    f.trayCommClick(f.trayComm);
    EXPECT_TRUE(f.Visible());
    f.Close();
    EXPECT_FALSE(f.Visible());
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_EQ(terminations, 0);
}

TEST_F(MainWindowTest, DisconnectWhileHiddenIsUndoneByTheNextIdleCheck)
{
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());
    tick += 60000; // the port has been open for a while

    f.acDisconnect->Execute();
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(f.trayComm->IconIndex(), 0);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM1"); // not changed by a close

    Idle(); // more than 5000 ms since the last passed check
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_EQ(f.trayComm->IconIndex(), 1);
    EXPECT_EQ(f.LastTryTick, tick);
}

// Every case of the clock is in the shared table; here, those where the
// tick now is below the last one (across the wrap, one passes and one does
// not; a tick that went back passes).
TEST_F(MainWindowTest, IdleChecksPassOnlyMoreThan5000MsApartAndSurviveTheTickWrap)
{
    StorePortNumber(9);
    TF_Main& f = Create({"COM9"});
    f.Hide();
    int run = 0;
    for (const TReconnectWaitCase& c : ReconnectWaitCases()) {
        if (c.Last <= c.Now) continue; // only the wrap and the tick that went back
        SCOPED_TRACE(c.Label);
        ++run;
        f.LastTryTick = c.Last;
        tick = c.Now;
        Idle();
        EXPECT_EQ(f.LastTryTick, c.Wait == 0 ? c.Now : c.Last);
    }
    EXPECT_EQ(run, 3);
}

// The program waits 5000 ms of silence for a packet without its end marker
// and 5000 ms between reconnection checks; tests may set either shorter,
// and then the window counts by theirs.
TEST_F(MainWindowTest, PacketTimeoutAndReconnectionIntervalAreTheEnvironmentsAndTheProgramsAre5000Ms)
{
    const struct {
        const char* Label;
        std::optional<int32_t> PacketTimeout;
        std::optional<uint32_t> Interval;
        int32_t UsedTimeout;
        uint32_t UsedInterval;
    } cases[] = {
        {"the program's", std::nullopt, std::nullopt, 5000, 5000},
        {"a test's", 300, 400, 300, 400},
    };
    StorePortNumber(9); // nothing behind COM9: the checks open nothing
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        packetTimeoutMs = c.PacketTimeout;
        reconnectIntervalMs = c.Interval;
        TF_Main& f = Create({"COM9"});
        f.Hide();
        EXPECT_EQ(f.dpPacket->Timeout, c.UsedTimeout);
        f.LastTryTick = tick;
        EXPECT_EQ(f.tmReconnect->Wait(), c.UsedInterval + 1);
        tick += c.UsedInterval;
        Idle();
        EXPECT_NE(f.LastTryTick, tick) << "passed after exactly the interval";
        EXPECT_EQ(f.tmReconnect->Wait(), 1u);
        tick += 1;
        Idle();
        EXPECT_EQ(f.LastTryTick, tick) << "not passed after more than the interval";
        Destroy();
    }
}

TEST_F(MainWindowTest, NothingReconnectsWhileTheWindowIsVisible)
{
    StorePortNumber(9);
    TF_Main& f = Create({"COM1", "COM9"});
    ASSERT_TRUE(f.Visible());
    f.comIn->SetPortNumber(1); // a port that would open now
    tick += 10000;
    Idle();
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(f.LastTryTick, tick); // the check passed all the same
    f.Hide();
    Idle(); // not 5000 ms since that check
    EXPECT_FALSE(f.comIn->Active());
    tick += 5001;
    Idle();
    EXPECT_TRUE(f.comIn->Active());
}

TEST_F(MainWindowTest, SettingsActionsNeedThePortInTheList)
{
    const struct {
        std::vector<std::string> ports;
        bool enabled;
    } cases[] = {{{"COM1", "COM3"}, true}, {{"COM3"}, false}, {{}, false}};
    for (const auto& c : cases) {
        TF_Main& f = Create(c.ports);
        f.acConfig->Update();
        f.acSaveConfig->Update();
        EXPECT_EQ(f.acConfig->Enabled(), c.enabled) << c.ports.size();
        EXPECT_EQ(f.acSaveConfig->Enabled(), c.enabled) << c.ports.size();
        Destroy();
    }
}

TEST_F(MainWindowTest, ConnectAndDisconnectFollowThePortState)
{
    TF_Main& f = Create();
    f.popTray->UpdateItems();
    EXPECT_FALSE(f.miConnect->Enabled);
    EXPECT_TRUE(f.miDisconnect->Enabled);
    EXPECT_EQ(f.miClose->Caption, "Close SerWedge");
    f.miDisconnect->Click();
    f.popTray->UpdateItems();
    EXPECT_TRUE(f.miConnect->Enabled);
    EXPECT_FALSE(f.miDisconnect->Enabled);
    f.miConnect->Click();
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_EQ(f.trayComm->IconIndex(), 1);
}

TEST_F(MainWindowTest, ViewLogGrowsTheWindowBy158AndAttachesTheLogToThePort)
{
    TF_Main& f = Create();
    const int before = f.ClientHeight();
    f.acLog->Execute();
    EXPECT_TRUE(f.acLog->Checked());
    EXPECT_TRUE(f.tbtnLog->Down());
    EXPECT_EQ(f.ClientHeight(), before + 158);
    EXPECT_EQ(f.comIn->Log(), f.logMain);

    // The serial component's own lines appear while the view is on.
    f.comIn->SetActive(false);
    EXPECT_NE(LogText().find("Comm: The port is closed succesfully"), std::string::npos) << LogText();

    f.acLog->Execute();
    EXPECT_FALSE(f.acLog->Checked());
    EXPECT_EQ(f.ClientHeight(), before);
    EXPECT_EQ(f.comIn->Log(), nullptr);
}

TEST_F(MainWindowTest, DeviceThatDisappearsIsReconnectedWhileHiddenOnceItIsBack)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());

    ASSERT_TRUE(device->Unplug());
    ASSERT_TRUE(PumpUntil([&] { return !f.comIn->Active(); })) << "the port did not close";
    EXPECT_EQ(f.trayComm->IconIndex(), 0);

    tick += 5001;
    Idle(); // the device is still gone
    EXPECT_FALSE(f.comIn->Active());
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge is disconnected");

    ASSERT_TRUE(device->Plug());
    Idle(); // within 5000 ms of the failed try: nothing
    EXPECT_FALSE(f.comIn->Active());
    tick += 5001;
    Idle();
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_EQ(f.trayComm->IconIndex(), 1);
    EXPECT_EQ(f.trayComm->Hint(), "SerWedge connected to COM1");
}

TEST_F(MainWindowTest, LogFileIsNamedAfterTheProgramInTheTemporaryFolderAndStartsAnew)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    std::string name = module;
    name = name.substr(name.find_last_of('\\') + 1);
    name = name.substr(0, name.find_last_of('.')) + ".log";
    const std::string path = std::string(temp) + name;

    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "old run", 7, &written, nullptr);
    CloseHandle(h);

    TF_Main& f = Create();
    EXPECT_EQ(f.logMain->FileName(), path);
    f.logMain->LogMessage(dlDebug, "first line");
    h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[4096];
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    const std::string content(buffer, got);
    EXPECT_EQ(content.find("old run"), std::string::npos);
    EXPECT_NE(content.find("] first line"), std::string::npos) << content;
}

} // namespace
