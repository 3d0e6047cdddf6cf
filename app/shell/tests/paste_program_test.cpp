// SerWedge.exe typing by pasting: the text arrives through the clipboard
// in the receiver and in Notepad, the end key after it; the clipboard that
// the user had is back after the restore time, and a text that another
// program puts there meanwhile stays. One program start for all of it.
// A window that pastes late gets this packet, with the end key after it;
// two instances pasting one after the other leave the user's clipboard
// whole, its private format and picture included.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/settings/settings.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_port_win.h"
#include "program_process.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/virtual_device.h"

namespace {

// Long enough for the receiver to show the pasted text, and the test to put
// its own, while the restore still waits.
constexpr unsigned kRestoreMs = 3000;
// "café Ω 40063" as the device sends it (UTF-8), and as it arrives.
const std::string kPacket = "caf\xC3\xA9 \xCE\xA9 40063";
const std::wstring kArrives = L"caf\u00E9 \u03A9 40063";

// The Unicode text of the clipboard that this thread has open.
std::wstring TextOnOpenClipboard()
{
    std::wstring text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
        }
    }
    return text;
}

// The clipboard's Unicode text; "(busy)" while another program has it open.
std::wstring ClipboardText()
{
    if (!OpenClipboard(nullptr)) return L"(busy)";
    std::wstring text = TextOnOpenClipboard();
    CloseClipboard();
    return text;
}

// Puts text on the clipboard; what it held before goes to *before.
bool SetClipboardText(const std::wstring& text, std::wstring* before = nullptr)
{
    if (!OpenClipboard(nullptr)) return false;
    if (before) *before = TextOnOpenClipboard();
    EmptyClipboard();
    const size_t size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    bool ok = false;
    if (block) {
        memcpy(GlobalLock(block), text.c_str(), size);
        GlobalUnlock(block);
        ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!ok) GlobalFree(block);
    }
    CloseClipboard();
    return ok;
}

// What the user copied: text, a program's own format and a picture.
const char kPrivateFormat[] = "SerWedge Test Private Format";
const std::string kPrivateData("private\0data", 12);

std::string EnhMetaFileBits(HENHMETAFILE emf)
{
    std::string bits(GetEnhMetaFileBits(emf, 0, nullptr), '\0');
    GetEnhMetaFileBits(emf, static_cast<UINT>(bits.size()), reinterpret_cast<BYTE*>(bits.data()));
    return bits;
}

// Puts the user's content on the clipboard; its picture's bits to *picture.
bool SetUsersClipboard(std::string* picture)
{
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    const std::wstring text = L"the user's text";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    bool ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE, kPrivateData.size());
    memcpy(GlobalLock(own), kPrivateData.data(), kPrivateData.size());
    GlobalUnlock(own);
    ok = ok && SetClipboardData(RegisterClipboardFormatA(kPrivateFormat), own) != nullptr;
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(dc, 1, 2, 30, 40);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    *picture = EnhMetaFileBits(emf);
    ok = ok && SetClipboardData(CF_ENHMETAFILE, emf) != nullptr;
    CloseClipboard();
    return ok;
}

// The program's own format and the picture as the clipboard holds them now.
bool UsersFormats(std::string& own, std::string& picture)
{
    if (!OpenClipboard(nullptr)) return false;
    if (HANDLE h = GetClipboardData(RegisterClipboardFormatA(kPrivateFormat))) {
        own.assign(static_cast<const char*>(GlobalLock(h)),
                   std::min<size_t>(GlobalSize(h), kPrivateData.size()));
        GlobalUnlock(h);
    }
    if (HANDLE h = GetClipboardData(CF_ENHMETAFILE)) picture = EnhMetaFileBits(static_cast<HENHMETAFILE>(h));
    CloseClipboard();
    return true;
}

class PasteProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Available()) << device.Error();
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(StoreFreshSettings(reg));
        reg.WriteString("Encoding", "UTF-8");
        reg.WriteString("TypingMethod", "Paste");
        reg.WriteInteger("PasteRestore", kRestoreMs);
    }
    void Deliver(int times)
    {
        ASSERT_TRUE(device.Send(kPacket + "\r\n"));
        const std::string sent = "Sent (pasted): " + kPacket + "{enter}";
        ASSERT_TRUE(LogHolds(sent, times, 15000));
    }

    VirtualSerialDevice device{"COM1"};
    Program program;
};

TEST_F(PasteProgramTest, PastedTextArrivesAndTheClipboardComesBack)
{
    ASSERT_TRUE(SetClipboardText(L"the user's text"));
    TestReceiver receiver;
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    ASSERT_TRUE(program.Start()) << program.StartError();

    // Into the receiver: the text, then the end key after it.
    Deliver(1);
    ASSERT_TRUE(WaitFor([&] { return receiver.Text() == kArrives + L"\r\n"; }, 10000))
        << "received: " << std::string(receiver.Text().begin(), receiver.Text().end());
    // The user's text comes back after the restore time.
    EXPECT_TRUE(WaitFor([] { return ClipboardText() == L"the user's text"; }, kRestoreMs + 5000));

    // Another program sets its text during the wait, once the receiver has
    // read ours: it stays. Whoever holds the clipboard open meanwhile (the
    // restore looking at it) changes nothing by that.
    receiver.ClearText();
    Deliver(2);
    EXPECT_TRUE(WaitFor([&] { return receiver.Text() == kArrives + L"\r\n"; }, 10000));
    std::wstring before;
    ASSERT_TRUE(WaitFor([&] { return SetClipboardText(L"another program's text", &before); }, 2000));
    EXPECT_EQ(before, kArrives) << "the restore did not wait";
    EXPECT_FALSE(WaitFor(
        [] {
            const std::wstring now = ClipboardText();
            return now != L"(busy)" && now != L"another program's text";
        },
        kRestoreMs + 1500));
    receiver.Close();

    // Into Notepad.
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    char cmd[] = "notepad.exe";
    ASSERT_TRUE(CreateProcessA(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForInputIdle(pi.hProcess, 10000);
    HWND edit = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            HWND front = GetForegroundWindow();
            DWORD pid = 0;
            GetWindowThreadProcessId(front, &pid);
            if (pid != pi.dwProcessId) return false;
            for (HWND child : ChildrenOf(front))
                if (ClassOf(child) == "Edit") edit = child;
            return edit != nullptr;
        },
        15000));
    Deliver(3);
    std::wstring text;
    EXPECT_TRUE(WaitFor(
        [&] {
            wchar_t buffer[256] = {};
            SendMessageW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
            text = buffer;
            return text == kArrives + L"\r\n";
        },
        10000));
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(program.Stop(), 0u);
}

// A window that reads the clipboard 1.5 s after Ctrl+V gets this packet,
// and its end key after it; the user's text comes back after that.
TEST_F(PasteProgramTest, AWindowThatPastesLateGetsThisPacket)
{
    ASSERT_TRUE(SetClipboardText(L"the user's text"));
    TestReceiver receiver;
    receiver.PasteAfter(1500);
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    ASSERT_TRUE(program.Start()) << program.StartError();
    Deliver(1);
    EXPECT_TRUE(WaitFor([&] { return receiver.Text() == kArrives + L"\r\n"; }, 10000))
        << "received: " << std::string(receiver.Text().begin(), receiver.Text().end());
    EXPECT_TRUE(WaitFor([] { return ClipboardText() == L"the user's text"; }, kRestoreMs + 5000));
    receiver.Close();
    EXPECT_EQ(program.Stop(), 0u);
}

// The scanner's instance and the scale's paste within the restore time:
// the user's clipboard comes back whole, and ending both changes nothing.
TEST_F(PasteProgramTest, TwoInstancesLeaveTheUsersClipboardWhole)
{
    const std::string scaleKey = std::string(kSettingsKey) + "\\Profiles\\Scale";
    {
        TSerialPort settings;
        settings.SetPortNumber(2);
        settings.SaveToRegistry(HKEY_CURRENT_USER, scaleKey, "ComConfig");
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(scaleKey, true));
        reg.WriteString("EOP_In", "0D0A");
        reg.WriteString("EOP_Out", "{tab}");
        reg.WriteString("TypingMethod", "Paste");
        reg.WriteInteger("PasteRestore", kRestoreMs);
    }
    VirtualSerialDevice scaleDevice{"COM2"};
    ASSERT_TRUE(scaleDevice.Available()) << scaleDevice.Error();
    std::string picture;
    ASSERT_TRUE(SetUsersClipboard(&picture));
    ASSERT_FALSE(picture.empty());
    TestReceiver receiver;
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    ASSERT_TRUE(program.Start()) << program.StartError();
    Program scale;
    ASSERT_TRUE(scale.Start("/profile Scale")) << scale.StartError();

    Deliver(1);
    ASSERT_TRUE(scaleDevice.Send("12.345\r\n"));
    const std::string scaleLog = TempFolder() + "SerWedge-Scale.log";
    EXPECT_TRUE(WaitFor([&] { return CountLog(scaleLog, "Sent (pasted): 12.345{tab}") == 1; }, 15000));
    EXPECT_TRUE(WaitFor([&] { return receiver.Text() == kArrives + L"\r\n12.345\t"; }, 10000))
        << "received: " << std::string(receiver.Text().begin(), receiver.Text().end());

    EXPECT_TRUE(WaitFor([] { return ClipboardText() == L"the user's text"; }, kRestoreMs + 5000))
        << "clipboard: " << std::string(ClipboardText().begin(), ClipboardText().end());
    EXPECT_EQ(scale.Stop(), 0u);
    EXPECT_EQ(program.Stop(), 0u);
    EXPECT_EQ(ClipboardText(), L"the user's text");
    std::string own, after;
    ASSERT_TRUE(UsersFormats(own, after));
    EXPECT_EQ(own, kPrivateData);
    EXPECT_EQ(after, picture);
    receiver.Close();
    TRegistry reg(HKEY_CURRENT_USER);
    reg.DeleteKey(scaleKey);
}

// Windows Installer's Restart Manager closes the program for an upgrade
// (Wine has none: its messages are sent here as it sends them): SerWedge
// agrees, ends at once with exit code 0, and the user's clipboard, which a
// packet holds until the restore, is given back before it goes.
TEST_F(PasteProgramTest, ClosedForAnInstallationItEndsAndGivesTheClipboardBack)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteInteger("PasteRestore", 600000);
    ASSERT_TRUE(SetClipboardText(L"the user's text"));
    TestReceiver receiver;
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    ASSERT_TRUE(program.Start()) << program.StartError();
    Deliver(1);
    ASSERT_TRUE(WaitFor([&] { return receiver.Text() == kArrives + L"\r\n"; }, 10000));
    EXPECT_EQ(ClipboardText(), kArrives);

    const std::vector<HWND> windows = program.Windows();
    ASSERT_EQ(windows.size(), 1u);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(windows[0], WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                                    5000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    ASSERT_TRUE(SendMessageTimeoutA(windows[0], WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                                    5000, &answer));
    EXPECT_EQ(ClipboardText(), L"the user's text");
    ASSERT_EQ(WaitForSingleObject(program.Process(), 15000), WAIT_OBJECT_0);
    EXPECT_EQ(program.Stop(), 0u);
    EXPECT_EQ(CountLog("Ending for an installation: Windows starts SerWedge again after it"), 1);
    receiver.Close();
}

} // namespace
