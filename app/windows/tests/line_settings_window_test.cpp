// "COM parameters" with a network device: the program's own line settings
// window opens (the system's dialog needs the COM port to exist), seeded
// from the COM port's settings; OK puts the chosen ones on the COM port and
// on the network link and reconnects, and "Save current settings" stores
// them; Cancel, Esc and the close box change nothing. With a COM port the
// system's dialog stays. The window is driven from a timer that runs in its
// modal loop, through its controls as the user reaches them.

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "components/net/com_line_settings.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_port_win.h"
#include "main_window_fixture.h"
#include "tools/testsupport/test_tcp_server_win.h"

namespace {

std::string ClassOf(HWND wnd)
{
    char name[64] = {};
    GetClassNameA(wnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND wnd)
{
    char text[256] = {};
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

struct TDialogSearch {
    HWND main;
    std::string ours;
    HWND found = nullptr;
};

// A named function: a lambda converts to a pointer of the default calling
// convention, which on i686 is not that of the system's callbacks.
BOOL CALLBACK TakeDialog(HWND wnd, LPARAM lp)
{
    auto* s = reinterpret_cast<TDialogSearch*>(lp);
    const std::string cls = ClassOf(wnd);
    if (wnd == s->main || !IsWindowVisible(wnd) || (cls != "#32770" && cls != s->ours)) return TRUE;
    s->found = wnd;
    return FALSE;
}

// A dialog window that "COM parameters" may open: a visible top-level
// window of this thread, other than main, of the system's dialog class or
// of the class of the program's own windows (that of main).
HWND FindDialog(HWND main)
{
    TDialogSearch search{main, ClassOf(main)};
    EnumThreadWindows(GetCurrentThreadId(), TakeDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ChildWithText(HWND window, const std::string& cls, const std::string& text)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == cls && TextOf(child) == text) return child;
    return nullptr;
}

// The list beside the label captioned label.
HWND Field(HWND window, const std::string& label)
{
    HWND caption = ChildWithText(window, "Static", label);
    HWND box = caption ? GetWindow(caption, GW_HWNDNEXT) : nullptr;
    return box && ClassOf(box) == "ComboBox" ? box : nullptr;
}

// The entry a field shows.
std::string Shown(HWND window, const std::string& label)
{
    HWND box = Field(window, label);
    if (!box) return "(no field " + label + ")";
    const LRESULT index = SendMessageA(box, CB_GETCURSEL, 0, 0);
    if (index < 0) return "(none)";
    char text[64] = {};
    SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Picks the entry of exactly text in a field, as the user does.
void Pick(HWND window, const std::string& label, const std::string& text)
{
    HWND box = Field(window, label);
    ASSERT_NE(box, nullptr) << label;
    const LRESULT index = SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GE(index, 0) << label << " offers no " << text;
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
}

void Press(HWND window, const std::string& button)
{
    HWND wnd = ChildWithText(window, "Button", button);
    ASSERT_NE(wnd, nullptr) << button;
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(wnd), BN_CLICKED),
                 reinterpret_cast<LPARAM>(wnd));
}

struct TFields {
    std::string rate, dataBits, parity, stopBits, flow;
};

TFields ShownFields(HWND window)
{
    return {Shown(window, "Bits per second:"), Shown(window, "Data bits:"), Shown(window, "Parity:"),
            Shown(window, "Stop bits:"), Shown(window, "Flow control:")};
}

void PickFields(HWND window, const TFields& fields)
{
    Pick(window, "Bits per second:", fields.rate);
    Pick(window, "Data bits:", fields.dataBits);
    Pick(window, "Parity:", fields.parity);
    Pick(window, "Stop bits:", fields.stopBits);
    Pick(window, "Flow control:", fields.flow);
}

void ExpectShown(HWND window, const TFields& expected)
{
    const TFields shown = ShownFields(window);
    EXPECT_EQ(shown.rate, expected.rate);
    EXPECT_EQ(shown.dataBits, expected.dataBits);
    EXPECT_EQ(shown.parity, expected.parity);
    EXPECT_EQ(shown.stopBits, expected.stopBits);
    EXPECT_EQ(shown.flow, expected.flow);
}

class LineSettingsWindowTest : public DialogWindowTest {
protected:
    enum class TShown { Nothing, Ours, System };

    // Runs "COM parameters". step runs in the window of our own once it is
    // up, and is to close it; the system's dialog is cancelled at once.
    TShown RunConfig(TF_Main& f, std::function<void(HWND)> step)
    {
        step_ = std::move(step);
        main_ = f.Handle();
        shown_ = TShown::Nothing;
        current_ = this;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &LineSettingsWindowTest::Drive);
        f.acConfig->Execute();
        KillTimer(nullptr, timer);
        current_ = nullptr;
        return shown_;
    }

    static void StoreComConfig(const TSerialLineSettings& settings)
    {
        TSerialPort port;
        port.SetPortNumber(1);
        port.SetLineSettings(settings);
        port.SaveToRegistry(HKEY_CURRENT_USER, kSettingsKey, "ComConfig");
    }

    static TComLineSettings StoredLineSettings()
    {
        TSerialPort port;
        port.LoadFromRegistry(HKEY_CURRENT_USER, kSettingsKey, "ComConfig");
        return ComLineSettingsFromRecord(port.ConfigRecord());
    }

private:
    static void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD)
    {
        LineSettingsWindowTest* self = current_;
        HWND window = self ? FindDialog(self->main_) : nullptr;
        if (!window || self->shown_ != TShown::Nothing) return;
        KillTimer(nullptr, id);
        if (ClassOf(window) == "#32770") {
            self->shown_ = TShown::System;
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        self->shown_ = TShown::Ours;
        self->step_(window);
    }

    std::function<void(HWND)> step_;
    HWND main_ = nullptr;
    TShown shown_ = TShown::Nothing;
    static LineSettingsWindowTest* current_;
};

LineSettingsWindowTest* LineSettingsWindowTest::current_ = nullptr;

TEST_F(LineSettingsWindowTest, OkPutsTheChosenSettingsOnTheComPortAndTheNetworkLink)
{
    TestServer server;
    const std::string name = "127.0.0.1:" + std::to_string(server.Port());
    StoreString("NetworkPort", "rfc2217://" + name);
    TF_Main& f = Create({"COM1"});
    ASSERT_TRUE(PumpUntil([&] { return f.netIn->Active(); }));
    ASSERT_TRUE(f.acConfig->Enabled());

    const struct {
        TFields fields;
        TSerialLineSettings port;
        TComLineSettings link;
    } cases[] = {
        {{"19200", "7", "Even", "1", "None"},
         {19200, 7, paEven, sbOne, spNone},
         {19200, 7, TComParityCode::Even, TComStopCode::One, TComFlowCode::None}},
        {{"110", "5", "Mark", "1.5", "Xon / Xoff"},
         {110, 5, paMark, sbOneAndHalf, spXonXoff},
         {110, 5, TComParityCode::Mark, TComStopCode::OneAndHalf, TComFlowCode::XonXoff}},
        {{"921600", "6", "Odd", "2", "Hardware"},
         {921600, 6, paOdd, sbTwo, spHardware},
         {921600, 6, TComParityCode::Odd, TComStopCode::Two, TComFlowCode::Hardware}},
    };
    // The window shows what the COM port holds: first its defaults, then
    // what the case before chose.
    TFields before{"9600", "8", "None", "1", "Hardware"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.rate);
        const TShown shown = RunConfig(f, [&](HWND window) {
            EXPECT_EQ(TextOf(window), name + " Properties");
            EXPECT_FALSE(IsWindowEnabled(f.Handle())) << "the main window waits";
            ExpectShown(window, before);
            PickFields(window, c.fields);
            Press(window, "OK");
        });
        ASSERT_EQ(shown, TShown::Ours) << "the program's own window";
        EXPECT_TRUE(IsWindowEnabled(f.Handle()));
        EXPECT_EQ(f.comIn->LineSettings(), c.port);
        EXPECT_EQ(f.netIn->LineSettings, c.link);
        EXPECT_EQ(&f.Link(), static_cast<TDeviceLink*>(f.netIn));
        EXPECT_TRUE(PumpUntil([&] { return f.netIn->Active(); })) << "connected again";
        before = c.fields;
    }

    // "Save current settings" stores them for the next start.
    f.acSaveConfig->Execute();
    EXPECT_EQ(StoredLineSettings(), cases[2].link);
}

TEST_F(LineSettingsWindowTest, CancelEscAndTheCloseBoxChangeNothingAndAnUnusualRateIsKept)
{
    const TSerialLineSettings stored{250000, 8, paSpace, sbTwo, spXonXoff};
    StoreComConfig(stored);
    StoreString("NetworkPort", "127.0.0.1:4001");
    TF_Main& f = Create({"COM1"});
    ASSERT_EQ(f.comIn->LineSettings(), stored);
    const TComLineSettings link = f.netIn->LineSettings;
    ASSERT_EQ(link,
              (TComLineSettings{250000, 8, TComParityCode::Space, TComStopCode::Two, TComFlowCode::XonXoff}));

    const TFields shown{"250000", "8", "Space", "2", "Xon / Xoff"};
    const std::function<void(HWND)> closes[] = {
        [](HWND window) { Press(window, "Cancel"); },
        [](HWND) {
            HWND focus = GetFocus();
            PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
        },
        [](HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); },
    };
    for (size_t i = 0; i < std::size(closes); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(RunConfig(f,
                            [&](HWND window) {
                                ExpectShown(window, shown);
                                PickFields(window, {"19200", "7", "Even", "1", "None"});
                                closes[i](window);
                            }),
                  TShown::Ours);
        EXPECT_EQ(f.comIn->LineSettings(), stored);
        EXPECT_EQ(f.netIn->LineSettings, link);
    }

    // OK with nothing changed keeps the unusual rate.
    ASSERT_EQ(RunConfig(f,
                        [&](HWND window) {
                            ExpectShown(window, shown);
                            Press(window, "OK");
                        }),
              TShown::Ours);
    EXPECT_EQ(f.comIn->LineSettings(), stored);
    EXPECT_EQ(f.netIn->LineSettings, link);
}

TEST_F(LineSettingsWindowTest, AComPortKeepsTheSystemsDialog)
{
    TF_Main& f = Create({"COM1"});
    ASSERT_EQ(&f.Link(), static_cast<TDeviceLink*>(f.comIn));
    const TSerialLineSettings before = f.comIn->LineSettings();
    EXPECT_EQ(RunConfig(f, [](HWND window) { Press(window, "Cancel"); }), TShown::System);
    EXPECT_EQ(f.comIn->LineSettings(), before);
}

} // namespace
