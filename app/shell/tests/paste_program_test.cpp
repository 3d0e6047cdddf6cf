// SerWedge.exe typing by pasting: the text arrives through the clipboard
// in the receiver and in Notepad, the end key after it; the clipboard that
// the user had is back after the restore time, and a text that another
// program puts there meanwhile stays. One program start for all of it.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/settings/settings.h"
#include "components/serial/registry_win.h"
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

} // namespace
