// The port settings dialog: OK keeps what was chosen, Cancel changes
// nothing. The dialog is driven from a timer that runs in its modal loop.
// Also the five line settings set together, as a window of the program's
// own sets them.

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "components/core/sysutils.h"
#include "components/serial/serial_port_win.h"

namespace {

// A timer callback gets no pointer of the caller's, so the test's action and the window found for
// it travel through these two globals. A test must set g_onDialog before it starts its timer.
std::function<void(HWND)> g_onDialog;
HWND g_dialog = nullptr;

// "#32770" is the system's window class for dialog boxes. Hidden windows are passed over, so a
// dialog still being built does not count; returning FALSE ends the enumeration at the first
// match.
BOOL CALLBACK FindDialog(HWND wnd, LPARAM)
{
    char cls[32] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0 && IsWindowVisible(wnd)) {
        g_dialog = wnd;
        return FALSE;
    }
    return TRUE;
}

// The timer belongs to no window, so the dialog's own modal loop dispatches it, on the thread that
// called ConfigDialog. That is why searching the current thread's windows is enough to find the
// dialog.
void CALLBACK DriveDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    g_dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, 0);
    if (!g_dialog) return; // not up yet: try at the next tick
    // Stopped before the action runs, so a tick that comes later cannot drive the same dialog a
    // second time.
    KillTimer(nullptr, id);
    g_onDialog(g_dialog);
}

// Carries the question into EnumChildWindows and the answer back. A combo that is still null
// afterwards means that no box offered the item.
struct ComboSearch {
    std::string item;
    bool partial = false; // item is a part of the entry, in any case
    HWND combo = nullptr;
    int index = -1;
};

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives the index of the first entry that contains part, letter case ignored, or -1 if there is
// none.
int FindPartial(HWND combo, const std::string& part)
{
    const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is asked first. It does not count the
        // ending zero: 127 characters still fit, an entry of 128 is skipped.
        if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >=
            static_cast<LRESULT>(sizeof text))
            continue;
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (Lower(text).find(Lower(part)) != std::string::npos) return i;
    }
    return -1;
}

BOOL CALLBACK FindComboWithItem(HWND wnd, LPARAM lp)
{
    auto* search = reinterpret_cast<ComboSearch*>(lp);
    char cls[32] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (std::strcmp(cls, "ComboBox") != 0) return TRUE;
    // The exact search compares whole entries, so "2" does not stop at "1200"; -1 makes it start
    // at the top of the list. Its failure value CB_ERR is -1 too, so one test below serves both
    // searches.
    const int index = search->partial
                          ? FindPartial(wnd, search->item)
                          : static_cast<int>(SendMessageA(wnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                          reinterpret_cast<LPARAM>(search->item.c_str())));
    if (index < 0) return TRUE;
    search->combo = wnd;
    search->index = index;
    return FALSE;
}

// Selects item in whichever combo box of the dialog offers it.
bool Pick(HWND dialog, const std::string& item, bool partial = false)
{
    ComboSearch search{item, partial};
    EnumChildWindows(dialog, FindComboWithItem, reinterpret_cast<LPARAM>(&search));
    if (!search.combo) return false;
    SendMessageA(search.combo, CB_SETCURSEL, static_cast<WPARAM>(search.index), 0);
    // CB_SETCURSEL does not notify the parent. The dialog is told by hand, as it would be after a
    // user's pick, or it could miss the change.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(search.combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(search.combo));
    return true;
}

// The whole structure as bytes, so that one comparison covers every field, also those the tests do
// not name.
std::string DcbBytes(const TSerialPort& port)
{
    return std::string(reinterpret_cast<const char*>(&port.Dcb()), sizeof(DCB));
}

TEST(SerialConfigDialog, CancelChangesNothing)
{
    TSerialPort port;
    const std::string before = DcbBytes(port);
    bool shown = false;
    g_onDialog = [&](HWND dialog) {
        shown = true;
        // Changes a setting first, so that Cancel has something to discard.
        Pick(dialog, "19200");
        // Posted, not sent: the dialog handles it in its modal loop after this callback has
        // returned.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    // Must come before ConfigDialog, which does not return until the dialog is closed.
    SetTimer(nullptr, 0, 50, DriveDialog);
    EXPECT_FALSE(port.ConfigDialog());
    if (!shown) GTEST_SKIP() << "the system shows no port settings dialog here";
    EXPECT_EQ(DcbBytes(port), before);
}

TEST(SerialConfigDialog, OkKeepsTheChosenSettings)
{
    TSerialPort port;
    bool shown = false;
    std::vector<std::string> missing;
    g_onDialog = [&](HWND dialog) {
        // Entries not found are collected, not asserted here: an early return would skip the
        // posted IDOK and leave the modal dialog open.
        shown = true;
        // Baud rate, data bits, parity, stop bits, flow control.
        for (const char* item : {"19200", "7", "Even", "2"})
            if (!Pick(dialog, item)) missing.push_back(item);
        // Matched by a part in any case, so "Xon / Xoff" and "XON/XOFF" both do.
        if (!Pick(dialog, "xon", true)) missing.push_back("(an XON/XOFF entry)");
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    SetTimer(nullptr, 0, 50, DriveDialog);
    const bool ok = port.ConfigDialog();
    if (!shown) GTEST_SKIP() << "the system shows no port settings dialog here";
    ASSERT_TRUE(missing.empty()) << "not offered by the dialog: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(ok);
    EXPECT_EQ(port.BaudRate(), 19200u);
    EXPECT_EQ(port.ByteSize(), 7);
    EXPECT_EQ(port.Parity(), paEven);
    EXPECT_EQ(port.StopBits(), sbTwo);
    EXPECT_EQ(port.Handshake(), spXonXoff);
    EXPECT_EQ(port.Dcb().fOutX, 1u);
    EXPECT_EQ(port.Dcb().fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
}

TEST(SerialLineSettings, AllFiveAreSetTogetherAndAValueOutOfRangeChangesNothing)
{
    // Each row pairs settings with the DCB fields they must produce. Only hardware flow control
    // turns on CTS and the RTS handshake, and the parity check is on in the rows that have a
    // parity.
    const struct {
        TSerialLineSettings settings;
        DWORD ctsFlow, rtsControl, xonXoff, parityCheck;
    } cases[] = {
        {{19200, 7, paEven, sbOne, spNone}, 0, RTS_CONTROL_ENABLE, 0, 1},
        {{110, 5, paMark, sbOneAndHalf, spXonXoff}, 0, RTS_CONTROL_ENABLE, 1, 1},
        {{921600, 8, paNone, sbTwo, spHardware}, 1, RTS_CONTROL_HANDSHAKE, 0, 0},
    };
    TSerialPort port;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.BaudRate);
        port.SetLineSettings(c.settings);
        EXPECT_EQ(port.LineSettings(), c.settings);
        EXPECT_EQ(port.Dcb().fOutxCtsFlow, c.ctsFlow);
        EXPECT_EQ(port.Dcb().fRtsControl, c.rtsControl);
        EXPECT_EQ(port.Dcb().fOutX, c.xonXoff);
        EXPECT_EQ(port.Dcb().fInX, c.xonXoff);
        EXPECT_EQ(port.Dcb().fParity, c.parityCheck);
    }

    // The last good row, 921600 baud with two stop bits and hardware flow control, is what must
    // survive.
    const TSerialLineSettings good = port.LineSettings();
    const std::string dcb = DcbBytes(port);
    // One value is wrong in each row: sizes 4 and 9 lie on either side of the accepted 5 to 8. The
    // other values differ from the good settings, so a setter that stored some of them before
    // refusing would be noticed.
    const TSerialLineSettings bad[] = {
        {0, 8, paNone, sbOne, spNone},
        {9600, 4, paNone, sbOne, spNone},
        {9600, 9, paNone, sbOne, spNone},
        {9600, 8, static_cast<TParity>(5), sbOne, spNone},
        {9600, 8, paNone, static_cast<TStopBits>(3), spNone},
        {9600, 8, paNone, sbOne, static_cast<TSerialHandshake>(3)},
    };
    for (const auto& settings : bad) {
        EXPECT_THROW(port.SetLineSettings(settings), Exception);
        EXPECT_EQ(port.LineSettings(), good);
        EXPECT_EQ(DcbBytes(port), dcb);
    }
}

} // namespace
