// SerWedge.exe types only where keys belong, with two receivers that never
// take the focus back themselves: not into its own main window shown from
// the tray, a packet's rest only into the window of its first key, and only
// into the window that TargetWindow names. Each case waits for what the
// program writes to its log and for the receivers' texts.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "app/shell/tests/program_process.h"
#include "components/core/window_messages_win.h"
#include "components/serial/registry_win.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/virtual_device.h"

namespace {

const std::string kCode = "4006381333931";
const std::wstring kTyped = L"4006381333931\r\n";

std::string StoredText(const char* name)
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(kSettingsKey, false)) return "(no key)";
    return reg.ValueExists(name) ? reg.ReadString(name) : "(none)";
}

bool BringToFront(TestReceiver& receiver)
{
    SetForegroundWindow(static_cast<HWND>(receiver.Window()));
    return receiver.WaitForFocus();
}

class TargetProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Available()) << device.Error();
        DeleteFileA(LogPath().c_str());
        first.SetTitle(L"Receiver");
        other.SetTitle(L"Other window");
        ASSERT_TRUE(first.Start()) << first.Error();
        ASSERT_TRUE(first.WaitForFocus()) << first.Error();
        ASSERT_TRUE(other.Start()) << other.Error();
        ASSERT_TRUE(other.WaitForFocus()) << other.Error();
        ASSERT_TRUE(BringToFront(first)) << first.Error();
    }
    void StoreSettings(uint32_t keyDelay, const std::string& target)
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(StoreFreshSettings(reg));
        reg.WriteInteger("KeyDelay", static_cast<int>(keyDelay));
        if (!target.empty()) reg.WriteString("TargetWindow", target);
    }
    void WaitForLog(const std::string& text, int times = 1, unsigned timeoutMs = 20000)
    {
        ASSERT_TRUE(LogHolds(text, times, timeoutMs));
    }
    bool WaitForText(TestReceiver& receiver, const std::wstring& text, unsigned timeoutMs = 20000)
    {
        return WaitFor([&] { return receiver.Text() == text; }, timeoutMs);
    }

    VirtualSerialDevice device{"COM1"};
    TestReceiver first;
    TestReceiver other;
    Program program;
};

// One program start, a key delay of 250 ms: the main window in front, then
// another window in front in the middle of a packet.
TEST_F(TargetProgramTest, KeysWaitForTheRightWindowAndNeverGoIntoOurOwn)
{
    StoreSettings(250, "");
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    const HWND form = program.Windows()[0];
    {
        SCOPED_TRACE("the main window shown from the tray and in front");
        const std::vector<HWND> tray = WindowsOfClass(program.ProcessId(), "SerWedgeTrayIconOwner", false);
        ASSERT_EQ(tray.size(), 1u);
        SendNotifyMessageA(tray[0], kTrayIconMessage, 1, WM_LBUTTONUP);
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form) && GetForegroundWindow() == form; }, 20000))
            << "the window never came to the front";
        const std::vector<std::string> fields = FieldTexts(form);
        const std::string marker = StoredText("EOP_In");
        const std::string endKeys = StoredText("EOP_Out");

        ASSERT_TRUE(device.Send(kCode + "\r\n"));
        WaitForLog("Waiting: a SerWedge window is in front");
        EXPECT_EQ(FieldTexts(form), fields);
        EXPECT_EQ(first.Text(), L"");
        EXPECT_EQ(CountLog("Sent: " + kCode + "{enter}"), 0);

        ASSERT_TRUE(BringToFront(first)) << first.Error();
        ASSERT_TRUE(WaitForText(first, kTyped)) << ReadSharedFile(LogPath());
        WaitForLog("Sent: " + kCode + "{enter}");
        EXPECT_EQ(FieldTexts(form), fields);
        EXPECT_EQ(StoredText("EOP_In"), marker);
        EXPECT_EQ(StoredText("EOP_Out"), endKeys);
        EXPECT_EQ(other.Text(), L"");
        PostMessageA(form, WM_CLOSE, 0, 0); // hides it
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(form); }, 10000));
        ASSERT_TRUE(BringToFront(first)) << first.Error();
    }
    {
        SCOPED_TRACE("another window in front in the middle of a packet");
        first.ClearText();
        ASSERT_TRUE(device.Send(kCode + "\r\n"));
        // About 1.3 s into the packet.
        ASSERT_TRUE(WaitFor([&] { return first.Text().size() >= 5; }, 20000)) << ReadSharedFile(LogPath());
        ASSERT_TRUE(BringToFront(other)) << other.Error();
        WaitForLog("Waiting for the window of the packet being typed");
        const std::wstring before = first.Text();
        EXPECT_LT(before.size(), kTyped.size());
        EXPECT_EQ(other.Text(), L"");

        ASSERT_TRUE(BringToFront(first)) << first.Error();
        ASSERT_TRUE(WaitForText(first, kTyped)) << ReadSharedFile(LogPath());
        WaitForLog("Sent: " + kCode + "{enter}", 2);
        EXPECT_EQ(other.Text(), L"");
    }
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(TargetProgramTest, WithATargetWindowNothingIsTypedUntilItIsInFront)
{
    StoreSettings(0, "^Receiver$");
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_TRUE(BringToFront(other)) << other.Error();
    ASSERT_TRUE(device.Send(kCode + "\r\n"));
    WaitForLog("Waiting for ^Receiver$");
    EXPECT_EQ(other.Text(), L"");
    EXPECT_EQ(first.Text(), L"");

    ASSERT_TRUE(BringToFront(first)) << first.Error();
    ASSERT_TRUE(WaitForText(first, kTyped)) << ReadSharedFile(LogPath());
    WaitForLog("Sent: " + kCode + "{enter}");
    EXPECT_EQ(other.Text(), L"");
    EXPECT_EQ(program.Stop(), 0u);
}

// The time of day of a typed "HH:mm:ss.fff", in milliseconds.
int64_t MsOfDay(const std::wstring& text)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    if (swscanf(text.c_str(), L"%d:%d:%d.%d", &h, &m, &sec, &ms) != 4) return -1;
    return ((h * 60 + m) * 60 + sec) * 1000LL + ms;
}

int64_t LocalMsOfDay()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000LL + now.wMilliseconds;
}

// A Mettler balance (MT-SICS) through rules: only stable weights are typed,
// their number and unit; a packet that waits for its window is typed with
// the time it arrived, not the time it was typed.
TEST_F(TargetProgramTest, RulesTypeStableWeightsAndTheTimeAPacketArrived)
{
    StoreSettings(0, "^Receiver$");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteStringList("Rules", {"^S S\\s+(-?[\\d.]+)\\s+(\\S+)$ => ${1:number 0.000}{TAB}$2",
                                      "^T (\\w+)$ => $1 ${time HH:mm:ss.fff}"});
        reg.WriteString("NoRuleMatch", "Ignore");
    }
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_TRUE(device.Send("S D     0.120 g\r\nS S     0.125 g\r\n"));
    ASSERT_TRUE(WaitForText(first, L"0.125\tg\r\n")) << ReadSharedFile(LogPath());
    WaitForLog("Sent (rule 1): S S     0.125 g{enter}");
    EXPECT_EQ(CountLog("Ignored: no rule matches: S D     0.120 g"), 1);

    // The packet arrives while another window is in front, and waits.
    first.ClearText();
    ASSERT_TRUE(BringToFront(other)) << other.Error();
    const int64_t sent = LocalMsOfDay();
    ASSERT_TRUE(device.Send("T scan\r\n"));
    WaitForLog("Waiting for ^Receiver$");
    const int64_t waiting = LocalMsOfDay();
    // Typed at least two seconds after it arrived.
    ASSERT_TRUE(WaitFor([&] { return LocalMsOfDay() >= waiting + 2000; }, 10000));
    ASSERT_TRUE(BringToFront(first)) << first.Error();
    ASSERT_TRUE(WaitFor([&] { return first.Text().size() == 19; }, 20000)) << ReadSharedFile(LogPath());
    const std::wstring typed = first.Text();
    EXPECT_EQ(typed.substr(0, 5), L"scan ");
    EXPECT_EQ(typed.substr(17), L"\r\n");
    const int64_t scanned = MsOfDay(typed.substr(5, 12));
    // Between the send and the log line that says it waits (the system's
    // clock counts in steps of up to 16 ms).
    EXPECT_GE(scanned, sent - 20) << "typed " << std::string(typed.begin(), typed.end());
    EXPECT_LE(scanned, waiting + 20) << "typed " << std::string(typed.begin(), typed.end());
    WaitForLog("Sent (rule 2): T scan{enter}");
    EXPECT_EQ(other.Text(), L"");
    EXPECT_EQ(program.Stop(), 0u);
}

} // namespace
