// SerWedge.exe types only where keys belong, with two receivers that never
// take the focus back themselves: not into its own main window shown from
// the tray, a packet's rest only into the window of its first key, and only
// into the window that TargetWindow names. Each case waits for what the
// program writes to its log and for the receivers' texts.

#include <windows.h>

#include <gtest/gtest.h>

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

// The texts of the main window's edit fields and combo boxes.
std::vector<std::string> FieldTexts(HWND form)
{
    std::vector<std::string> texts;
    for (HWND w : ChildrenOf(form)) {
        const std::string cls = ClassOf(w);
        if ((cls == "Edit" && !(GetWindowLongA(w, GWL_STYLE) & ES_MULTILINE)) || cls == "ComboBox")
            texts.push_back(cls + ":" + TextOf(w));
    }
    return texts;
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

} // namespace
