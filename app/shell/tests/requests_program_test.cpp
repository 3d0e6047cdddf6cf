// SerWedge.exe asking the device: a virtual scale on the device's side of
// the line answers each request with its current reading. Requests on an
// interval with the same reading typed once, a new reading once more, a
// device that stops answering and answers again; the request hotkey pressed
// in another program; the request at each opening, with line pulses that
// reach the line.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "components/serial/registry_win.h"
#include "program_process.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/host_path.h"
#include "tools/testsupport/virtual_device.h"

namespace {

struct TLineEvent {
    long long Ms;
    std::string Line; // "DTR", "RTS", "BREAK"
    int On;
};

// What the program did to the modem lines and the break (tools/wine/ptyfix.c).
std::vector<TLineEvent> LineEvents()
{
    std::vector<TLineEvent> events;
    const char* path = std::getenv("SERWEDGE_LINE_LOG");
    if (!path) return events;
    std::istringstream in(ReadSharedFile(HostPathToWindows(path)));
    TLineEvent e;
    while (in >> e.Ms >> e.Line >> e.On) events.push_back(e);
    return events;
}

// The pulses of a line: each drop followed by the raise, with its length.
std::vector<long long> Pulses(const std::vector<TLineEvent>& events, const std::string& line, int dropped)
{
    std::vector<long long> pulses;
    long long since = -1;
    for (const TLineEvent& e : events) {
        if (e.Line != line) continue;
        if (e.On == dropped)
            since = e.Ms;
        else if (since >= 0) {
            pulses.push_back(e.Ms - since);
            since = -1;
        }
    }
    return pulses;
}

void PressKey(WORD vk)
{
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = vk;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

class RequestsProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Available()) << device.Error();
        ASSERT_TRUE(device.Answer("SI\r\n", "")); // no answers left from before
        ASSERT_TRUE(receiver.Start()) << receiver.Error();
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(StoreFreshSettings(reg));
    }
    void TearDown() override { device.Answer("SI\r\n", ""); }
    void WaitForLog(const std::string& text, int times = 1, unsigned timeoutMs = 10000)
    {
        ASSERT_TRUE(LogHolds(text, times, timeoutMs));
        ASSERT_TRUE(receiver.Sync()) << receiver.Error();
    }
    static std::string Reading(const std::string& weight) { return "S S      " + weight + " g\r\n"; }

    VirtualSerialDevice device{"COM1"};
    TestReceiver receiver;
    Program program;
};

TEST_F(RequestsProgramTest, APolledScaleTypesEachNewWeightOnceAndASilenceIsToldOnce)
{
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
        reg.WriteString("Request", "SI\\r\\n");
        reg.WriteInteger("RequestInterval", 300);
        reg.WriteString("Filter", "^S S");
        reg.WriteString("Extract", "([0-9.]+) g");
        reg.WriteInteger("SkipRepeats", 2000);
        reg.WriteInteger("RequestTimeout", 1000);
    }
    ASSERT_TRUE(device.Answer("SI\r\n", Reading("12.345")));
    ASSERT_TRUE(program.Start()) << program.StartError();

    WaitForLog("Sent: 12.345{enter}");
    // Polled again and again: the same weight is not typed again.
    WaitForLog("Ignored: repeat of " + Reading("12.345").substr(0, 17), 4);
    EXPECT_EQ(CountLog("Sent: 12.345{enter}"), 1);

    // A moving weight is filtered out; the new stable one is typed once.
    ASSERT_TRUE(device.Answer("SI\r\n", "S D      12.401 g\r\n"));
    WaitForLog("Ignored: S D      12.401 g", 2);
    ASSERT_TRUE(device.Answer("SI\r\n", Reading("12.400")));
    WaitForLog("Sent: 12.400{enter}");
    WaitForLog("Ignored: repeat of " + Reading("12.400").substr(0, 17), 3);
    EXPECT_EQ(CountLog("Sent: 12.400{enter}"), 1);
    EXPECT_EQ(receiver.Text(), L"12.345\r\n12.400\r\n");

    // The scale falls silent: told once, however many requests go unanswered.
    ASSERT_TRUE(device.Answer("SI\r\n", ""));
    WaitForLog("No answer to the request");
    const auto requests = [&] { return CountOf(device.Received().value_or(""), "SI\r\n"); };
    const int before = requests();
    // One in flight at a time: each waits its RequestTimeout before the next.
    ASSERT_TRUE(WaitFor([&] { return requests() >= before + 3; }, 10000));
    EXPECT_EQ(CountLog("No answer to the request"), 1);
    // It answers again: told, and the weight, placed again after the pause,
    // is typed again.
    ASSERT_TRUE(device.Answer("SI\r\n", Reading("12.400")));
    WaitForLog("The device answers again");
    WaitForLog("Sent: 12.400{enter}", 2);
    EXPECT_EQ(receiver.Text(), L"12.345\r\n12.400\r\n12.400\r\n");
    // Requests on the interval are not logged one by one.
    EXPECT_EQ(CountLog("Request sent: SI\\0Dh\\0Ah"), 0);
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(RequestsProgramTest, TheHotkeyAndEachOpeningSendTheirRequestsWithTheLinePulses)
{
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
        reg.WriteString("Request", "SI\\r\\n");
        reg.WriteString("RequestHotkey", "{F9}");
        reg.WriteString("ConnectRequest", "{DTR 100}{BREAK 50}M1\\r\\n");
    }
    ASSERT_TRUE(device.Answer("SI\r\n", "42\r\n"));
    const size_t pulsesBefore = Pulses(LineEvents(), "DTR", 0).size();
    ASSERT_TRUE(program.Start()) << program.StartError();

    // At start: the request of the opening, logged, with its pulses first.
    WaitForLog("Request sent: {DTR 100}{BREAK 50}M1\\0Dh\\0Ah");
    const auto opened = [&] { return CountOf(device.Received().value_or(""), "M1\r\n"); };
    ASSERT_TRUE(WaitFor([&] { return opened() == 1; }, 5000));
    const std::vector<TLineEvent> events = LineEvents();
    const std::vector<long long> dtr = Pulses(events, "DTR", 0);
    const std::vector<long long> brk = Pulses(events, "BREAK", 1);
    ASSERT_GT(dtr.size(), pulsesBefore);
    EXPECT_GE(dtr.back(), 95);
    ASSERT_FALSE(brk.empty());
    EXPECT_GE(brk.back(), 45);

    // F9 pressed while another program is in front: the answer is typed there.
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    PressKey(VK_F9);
    WaitForLog("Sent: 42{enter}");
    EXPECT_EQ(CountLog("Request sent: SI\\0Dh\\0Ah"), 1);
    EXPECT_EQ(receiver.Text(), L"42\r\n");

    // Unplugged and back: the request of the opening goes again.
    ASSERT_TRUE(device.Unplug());
    WaitForLog("Port COM1 lost");
    ASSERT_TRUE(device.Plug());
    WaitForLog("Port COM1 opened again", 1, 20000);
    WaitForLog("Request sent: {DTR 100}{BREAK 50}M1\\0Dh\\0Ah", 2);
    ASSERT_TRUE(WaitFor([&] { return opened() == 2; }, 5000));
    EXPECT_EQ(program.Stop(), 0u);
}

} // namespace
