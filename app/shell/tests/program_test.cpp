// SerWedge.exe as a program of its own under Wine: the single-instance
// guard, and the whole road from the serial device to the focused window of
// another program (the test receiver), with the log file it writes, the
// boxes of the typing path, and a log file that cannot be written. The
// program is the SerWedge.exe of the win64 archive, the file users download.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/windows/UF_Main_win.h"
#include "components/core/window_messages_win.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_port_win.h"
#include "app/shell/tests/program_process.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/clipboard_win.h"
#include "tools/testsupport/host_path.h"
#include "tools/testsupport/virtual_device.h"

namespace {

// No test here runs unless the program is the one the archive holds.
testing::Environment* const kShippedProgramCheck = testing::AddGlobalTestEnvironment(new ShippedProgramCheck);

std::string ReadLogFile()
{
    return ReadSharedFile(LogPath());
}

std::vector<std::string> LogLines()
{
    return LogFileLines(LogPath());
}

std::vector<std::string> LogTexts()
{
    return LogFileTexts(LogPath());
}

bool ModifierDown()
{
    return (GetAsyncKeyState(VK_SHIFT) | GetAsyncKeyState(VK_CONTROL) | GetAsyncKeyState(VK_MENU)) & 0x8000;
}

// The controls of the main window that a user types into or clicks.
struct MainWindowControls {
    HWND form = nullptr;
    HWND markerEdit = nullptr; // End-of-packet from COM (hex)
    HWND endKeyBox = nullptr;  // End-of-packet for keyboard
    HWND toolBar = nullptr;
    HWND logView = nullptr;
};

MainWindowControls FindControls(HWND form)
{
    MainWindowControls c;
    c.form = form;
    for (HWND w : ChildrenOf(form)) {
        const std::string cls = ClassOf(w);
        if (cls == "Edit" && ClassOf(GetParent(w)) != "ComboBox" &&
            !(GetWindowLongA(w, GWL_STYLE) & ES_MULTILINE))
            c.markerEdit = w; // not the log view
        if (cls == "Edit" && (GetWindowLongA(w, GWL_STYLE) & ES_MULTILINE)) c.logView = w;
        if (cls == "ComboBox" && (GetWindowLongA(w, GWL_STYLE) & 3) == CBS_DROPDOWN) c.endKeyBox = w;
        if (cls == "ToolbarWindow32") c.toolBar = w;
    }
    return c;
}

// The whole text of a window, however long.
std::string LongTextOf(HWND w)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    std::string text(length + 1, '\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                        5000, &got);
    text.resize(got);
    return text;
}

void StoreSettings(const std::string& eopIn, const std::string& eopOut)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(StoreFreshSettings(reg, eopIn, eopOut));
}

// What the device sends (one write after the other, a second apart), the
// log lines that follow in this order ("Timeout" lines aside), and the text
// the focused window receives.
struct Delivery {
    std::vector<std::string> writes;
    std::vector<std::string> logLines;
    std::wstring typed;
};

std::vector<std::string> WithoutTimeouts(std::vector<std::string> texts)
{
    texts.erase(std::remove(texts.begin(), texts.end(), "Timeout"), texts.end());
    return texts;
}

// The log file's place holds a folder while it exists: the file cannot be
// written.
struct LogFolder {
    LogFolder()
    {
        DeleteFileA(LogPath().c_str());
        made = CreateDirectoryA(LogPath().c_str(), nullptr) != FALSE;
    }
    ~LogFolder() { RemoveDirectoryA(LogPath().c_str()); }
    bool made = false;
};

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Available()) << device.Error();
        ASSERT_TRUE(receiver.Start()) << receiver.Error();
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    }
    // Waits until the log holds the line n times, then until the receiver
    // has handled everything typed before.
    void WaitForLog(const std::string& text, int times = 1, unsigned timeoutMs = 10000)
    {
        ASSERT_TRUE(LogHolds(text, times, timeoutMs));
        ASSERT_TRUE(receiver.Sync()) << receiver.Error();
    }
    // Sends d.writes, waits for the last of d.logLines, then checks the new
    // log lines and what was typed.
    void ExpectDelivery(const Delivery& d)
    {
        SCOPED_TRACE("sent: " + ::testing::PrintToString(d.writes));
        receiver.ClearText();
        const size_t before = LogTexts().size();
        const int awaited = CountLog(d.logLines.back()) + 1;
        for (size_t i = 0; i < d.writes.size(); ++i) {
            if (i > 0) Sleep(1000);
            ASSERT_TRUE(device.Send(d.writes[i]));
        }
        WaitForLog(d.logLines.back(), awaited);
        const std::vector<std::string> texts = LogTexts();
        ASSERT_GE(texts.size(), before);
        EXPECT_EQ(WithoutTimeouts({texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()}),
                  d.logLines);
        EXPECT_EQ(receiver.Text(), d.typed);
    }
    VirtualSerialDevice device{"COM1"};
    TestReceiver receiver;
    Program program;
};

TEST_F(ProgramTest, SecondInstanceEndsAtOnceWithoutAWindow)
{
    StoreSettings("0D0A", "{enter}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    EXPECT_FALSE(IsWindowVisible(program.Windows()[0])); // the port opened: hidden

    Program second;
    ASSERT_TRUE(second.Start());
    ASSERT_EQ(WaitForSingleObject(second.Process(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(second.Stop(), 0u);
    // The first instance is untouched and still delivers.
    ASSERT_TRUE(device.Send("7\r\n"));
    WaitForLog("Sent: 7{enter}");
    EXPECT_EQ(receiver.Text(), L"7\r\n");
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(ProgramTest, PacketsWithMarkerAreTypedWithTheEndKey)
{
    StoreSettings("0D0A", "{enter}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    const Delivery deliveries[] = {
        {{"12345\r\n"}, {"Sent: 12345{enter}"}, L"12345\r\n"},
        {{"111\r\n222\r\n"}, {"Sent: 111{enter}", "Sent: 222{enter}"}, L"111\r\n222\r\n"}, // one write
        {{"33", "3\r\n"}, {"Sent: 333{enter}"}, L"333\r\n"},         // two writes a second apart
        {{"\r\n"}, {"(empty string not sent)"}, L""},                // nothing but the marker
        {{" \t4\t5 \t\r\n"}, {"Sent: 4\\09h5{enter}"}, L"4\t5\r\n"}, // blanks and tabs at the ends
        // No "Encoding": the ANSI code page, byte by byte, as ever.
        {{"\xFC\xDF\r\n"}, {"Sent: \xFC\xDF{enter}"}, L"\u00FC\u00DF\r\n"},
    };
    for (const Delivery& d : deliveries) ExpectDelivery(d);

    // The last packet ended with the marker: one "Timeout" about 5 s later.
    const int before = CountLog("Timeout");
    WaitForLog("Timeout", before + 1, 9000);
    Sleep(6000);
    EXPECT_EQ(CountLog("Timeout"), before + 1);

    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(ProgramTest, WithoutMarkerTheBurstIsTypedAfterFiveSecondsOfSilence)
{
    StoreSettings("", "");
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_TRUE(device.Send("abc"));
    Sleep(1000);
    ASSERT_TRUE(device.Send("def"));
    const DWORD lastByte = GetTickCount();
    Sleep(3000);
    EXPECT_EQ(CountLog("Sent: abcdef"), 0) << "typed before the silence";
    WaitForLog("Sent: abcdef", 1, 8000);
    EXPECT_GE(GetTickCount() - lastByte, 4500u);
    EXPECT_EQ(receiver.Text(), L"abcdef");
    Sleep(6000); // that expiry delivered the burst: no "Timeout" follows
    EXPECT_EQ(CountLog("Timeout"), 0);
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(ProgramTest, PrintableMarkerAndKeyStringCharactersAreTypedAsTheyAre)
{
    StoreSettings("23", "{enter}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    const Delivery deliveries[] = {
        {{"4142#"}, {"Sent: 4142#{enter}"}, L"4142#\r\n"},
        {{"a+b^c%d~e(f)g{h}i{TAB}#"},
         {"Sent: a+b^c%d~e(f)g{h}i{TAB}#{enter}"},
         L"a+b^c%d~e(f)g{h}i{TAB}#\r\n"},
    };
    for (const Delivery& d : deliveries) ExpectDelivery(d);
    EXPECT_FALSE(ModifierDown());
    for (const std::string& line : receiver.Log()) {
        EXPECT_EQ(line.find("vk=11"), std::string::npos) << "Ctrl pressed: " << line;
        EXPECT_EQ(line.find("vk=12"), std::string::npos) << "Alt pressed: " << line;
    }
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(ProgramTest, DeviceUnpluggedWhileHiddenIsTypedFromAgainOnceItIsBack)
{
    StoreSettings("0D0A", "{enter}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_TRUE(device.Send("1\r\n"));
    WaitForLog("Sent: 1{enter}");

    // Nobody touches the program: no message reaches it from outside.
    ASSERT_TRUE(device.Unplug());
    WaitForLog("Port COM1 lost");
    Sleep(7000); // away for longer than the time between two attempts
    ASSERT_TRUE(device.Plug());
    // Scanned at once: the code reaches the driver before or after the
    // program has opened the port again, and is typed either way.
    ASSERT_TRUE(device.Send("2468\r\n"));
    WaitForLog("Sent: 2468{enter}", 1, 10000);
    EXPECT_EQ(receiver.Text(), L"1\r\n2468\r\n");

    const std::vector<std::string> texts = LogTexts();
    EXPECT_EQ(CountLog("Port COM1 lost"), 1);
    EXPECT_EQ(CountLog("Port COM1 opened again"), 1);
    const auto lost = std::find(texts.begin(), texts.end(), "Port COM1 lost");
    const auto back = std::find(texts.begin(), texts.end(), "Port COM1 opened again");
    const auto typed = std::find(texts.begin(), texts.end(), "Sent: 2468{enter}");
    EXPECT_TRUE(lost < back && back < typed);
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(ProgramTest, ControlBytesInAPacketNeitherPasteNorCut)
{
    StoreSettings("0D0A", "{enter}");
    ASSERT_TRUE(SetClipboardText(L"PASTED"));
    ASSERT_TRUE(program.Start()) << program.StartError();

    ASSERT_TRUE(device.Send("ab\x16"
                            "cd\x18"
                            "ef\x03"
                            "gh\r\n"));
    WaitForLog("Sent: ab\\16hcd\\18hef\\03hgh{enter} (3 control characters not typed)");
    EXPECT_EQ(receiver.Text(), L"abcdefgh\r\n");
    EXPECT_EQ(ClipboardText(), L"PASTED");
    EXPECT_FALSE(ModifierDown());
    for (const std::string& line : receiver.Log()) {
        EXPECT_EQ(line.find("WM_CHAR 0016"), std::string::npos) << line;
        EXPECT_EQ(line.find("WM_CHAR 0018"), std::string::npos) << line;
    }
    EXPECT_EQ(program.Stop(), 0u);

    // The receiver would have pasted: the character alone does it.
    SendMessageW(static_cast<HWND>(receiver.Edit()), WM_CHAR, 0x16, 0);
    EXPECT_EQ(receiver.Text(), L"abcdefgh\r\nPASTED");
}

TEST_F(ProgramTest, KeyDelaySpacesTheCharactersAndTheWindowStaysResponsive)
{
    constexpr DWORD kDelay = 150;
    StoreSettings("0D0A", "{enter}");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("KeyDelay", kDelay);
    }
    receiver.Close();
    receiver.RecordTimes(true);
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    const HWND window = program.Windows()[0];

    const std::string code = "12345678901234567890";
    ASSERT_TRUE(device.Send(code + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !receiver.Text().empty(); }, 10000)) << ReadLogFile();
    // While the packet is being typed, the window answers.
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result));
    EXPECT_LT(receiver.Text().size(), code.size()) << "the packet was typed before the window was asked";

    WaitForLog("Sent: " + code + "{enter}", 1, 30000);
    EXPECT_EQ(receiver.Text(), std::wstring(code.begin(), code.end()) + L"\r\n");

    // The receiver's clock: the characters, Enter included, came about the
    // delay apart (loosely: the receiver may handle two at once now and
    // then).
    std::vector<long long> times;
    for (const std::string& line : receiver.Log())
        if (line.rfind("WM_CHAR ", 0) == 0) times.push_back(TestReceiver::TimeOf(line));
    ASSERT_EQ(times.size(), code.size() + 1);
    std::vector<long long> gaps;
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], static_cast<long long>(kDelay * 2 / 3));
    EXPECT_GE(times.back() - times.front(), static_cast<long long>(code.size() * kDelay * 4 / 5));
    // Wine runs everything at one integrity level: nothing to report.
    EXPECT_EQ(CountLog("The focused window runs as administrator; its program may refuse the keys"), 0);
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(ProgramTest, SaveCurrentSettingsSurvivesARestart)
{
    {
        TRegistry reg(HKEY_CURRENT_USER);
        reg.DeleteKey(kSettingsKey);
    }
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    MainWindowControls c = FindControls(program.Windows()[0]);
    ASSERT_TRUE(c.markerEdit && c.endKeyBox && c.toolBar);

    // What a user types into the two fields, then the second toolbar button.
    SendMessageA(c.markerEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0D0A"));
    SendMessageA(c.endKeyBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("{enter}"));
    PostMessageA(c.form, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(c.toolBar));

    std::vector<uint8_t> record;
    ASSERT_TRUE(WaitFor(
        [&] {
            TRegistry reg(HKEY_CURRENT_USER);
            if (!reg.OpenKeyReadOnly(kSettingsKey) || !reg.ValueExists("EOP_Out")) return false;
            record = reg.ReadBinaryData("ComConfig");
            return true;
        },
        10000))
        << "nothing saved";
    ASSERT_EQ(record.size(), 49u);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1] | record[2] << 8 | record[3] << 16 | record[4] << 24, 28);   // DCBlength
    EXPECT_EQ(record[5] | record[6] << 8 | record[7] << 16 | record[8] << 24, 9600); // BaudRate
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKeyReadOnly(kSettingsKey));
        EXPECT_EQ(reg.GetDataType("EOP_In"), static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(reg.ReadString("EOP_In"), "0D0A");
        EXPECT_EQ(reg.ReadString("EOP_Out"), "{enter}");
    }
    EXPECT_EQ(program.Stop(), 0u);

    // A new start restores the field, the end key and the marker.
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    c = FindControls(program.Windows()[0]);
    EXPECT_EQ(TextOf(c.markerEdit), "0D0A");
    EXPECT_EQ(TextOf(c.endKeyBox), "{enter}");
    ASSERT_TRUE(device.Send("12\r\n"));
    WaitForLog("Sent: 12{enter}");
    EXPECT_EQ(receiver.Text(), L"12\r\n");
    EXPECT_EQ(program.Stop(), 0u);
}

TEST_F(ProgramTest, LogFileIsRenewedAtStartStampedAndKeptSmall)
{
    // A previous run's file.
    const HANDLE h = CreateFileA(LogPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "previous run", 12, &written, nullptr);
    CloseHandle(h);

    StoreSettings("0D", "");
    ASSERT_TRUE(program.Start()) << program.StartError();
    // Many log lines for little typing: empty packets are logged, not typed.
    ASSERT_TRUE(device.Send(std::string(600, '\r') + "last\r"));
    WaitForLog("Sent: last", 1, 60000);

    const std::string content = ReadLogFile();
    EXPECT_EQ(content.find("previous run"), std::string::npos);
    EXPECT_LE(content.size(), 20480u);
    EXPECT_GT(content.size(), 15000u);
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    const std::regex stamped(R"(\[[^\]\r\n]+ [^\]\r\n]+\] .*)");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    EXPECT_EQ(LogTexts().back(), "Sent: last");
    EXPECT_EQ(LogTexts().end()[-2], "(empty string not sent)");
    EXPECT_EQ(program.Stop(), 0u);
}

// The packet's keys go out first; the box of a failing end key string opens
// only once they have all reached the receiver, so none lands in the box.
// sentLine: the log line of the code, there when the box is (none: "").
// While the box is open, received data waits in the program's own queue:
// with whileOpen set, the device sends that many bytes of codes (no flow
// control), and after OK every code is typed whole and in order.
void ExpectBoxAfterTheWholeCode(Program& program, VirtualSerialDevice& device, TestReceiver& receiver,
                                const std::string& endKey, const std::string& caption,
                                const std::string& message, const std::string& sentLine, size_t whileOpen = 0)
{
    StoreSettings("0D0A", endKey);
    if (whileOpen > 0) {
        // A scanner in its default setting: it ignores CTS.
        TSerialPort settings;
        settings.SetHandshake(spNone);
        settings.SaveToRegistry(HKEY_CURRENT_USER, kSettingsKey, "ComConfig");
    }
    ASSERT_TRUE(program.Start()) << program.StartError();
    const std::string code = "2420869473430";
    const size_t logBefore = receiver.Log().size();
    ASSERT_TRUE(device.Send(code + "\r\n"));

    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = BoxesOf(program.ProcessId())).empty(); }, 15000)) << "no box";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(TextOf(boxes[0]), caption);
    EXPECT_EQ(BoxMessage(boxes[0]), message);

    // The box took the focus from the receiver: every character of the code
    // came before that.
    std::vector<std::string> log;
    ASSERT_TRUE(WaitFor(
        [&] {
            log = receiver.Log();
            return std::find(log.begin() + static_cast<long>(logBefore), log.end(), "KILLFOCUS") != log.end();
        },
        10000))
        << "the box did not take the focus";
    std::string typedBeforeBox;
    for (size_t i = logBefore; i < log.size() && log[i] != "KILLFOCUS"; ++i)
        if (log[i].rfind("WM_CHAR ", 0) == 0)
            typedBeforeBox += static_cast<char>(std::stoul(log[i].substr(8), nullptr, 16));
    EXPECT_EQ(typedBeforeBox, code);
    EXPECT_EQ(receiver.Text(), std::wstring(code.begin(), code.end()));
    if (!sentLine.empty()) {
        EXPECT_EQ(CountLog(sentLine), 1);
    }

    std::wstring expected = receiver.Text();
    if (whileOpen > 0) {
        // Codes of 18 digits, each with its marker, numbered so that a lost,
        // doubled or swapped one shows.
        ASSERT_EQ(program.Windows().size(), 1u);
        const HWND endKeyBox = FindControls(program.Windows()[0]).endKeyBox;
        ASSERT_TRUE(endKeyBox);
        SendMessageA(endKeyBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("{enter}"));
        std::string codes;
        for (unsigned i = 0; codes.size() < whileOpen; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "%06u%012u\r\n", i, i * 7919u % 1000000u);
            codes += line;
            expected += std::wstring(line, line + 18) + L"\r\n";
        }
        ASSERT_TRUE(device.Send(codes));
        ASSERT_TRUE(device.Drain()); // all of it is on the line, the box still open
        EXPECT_EQ(BoxesOf(program.ProcessId()).size(), 1u);
        EXPECT_EQ(receiver.Text(), std::wstring(code.begin(), code.end())) << "typed into the open box";
    }

    if (whileOpen > 0) {
        // The codes are typed as soon as the box closes: the receiver has
        // the focus again before that.
        SetForegroundWindow(static_cast<HWND>(receiver.Window()));
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    }
    // Closed, the box lets the program go on.
    PostMessageA(boxes[0], WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return BoxesOf(program.ProcessId()).empty(); }, 10000));
    if (whileOpen > 0) {
        ASSERT_TRUE(WaitFor([&] { return receiver.Text().size() >= expected.size(); }, 300000))
            << "typed " << receiver.Text().size() << " of " << expected.size() << " characters:\n"
            << ReadLogFile();
        ASSERT_TRUE(receiver.Sync()) << receiver.Error();
        EXPECT_TRUE(receiver.Text() == expected) << "the codes arrived changed";
        EXPECT_EQ(CountLog("Receive queue full"), 0);
    }
    EXPECT_EQ(WaitForSingleObject(program.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(ModifierDown());
    EXPECT_EQ(program.Stop(), 0u);
}

// An end key with a count that is no count: told at start; each packet is
// typed, no tab follows (not 65535 of them), and the failure's box comes
// after the packet.
TEST_F(ProgramTest, FatalErrorBoxOpensOnlyAfterThePacketReachedTheWindow)
{
    ExpectBoxAfterTheWholeCode(program, device, receiver, "{TAB -1}", "Application Error",
                               "EXCEPTION in DataPacket handler [Packet with END]'-1' is not a count from 0 "
                               "to 65535",
                               "");
    EXPECT_EQ(CountLog("End key is not valid: \"{TAB -1}\": '-1' is not a count from 0 to 65535"), 1);
    EXPECT_EQ(CountLog("FATAL: EXCEPTION in DataPacket handler [Packet with END]'-1' is not a count from 0 "
                       "to 65535"),
              1);
}

TEST_F(ProgramTest, KeyStringBoxOpensOnlyAfterThePacketReachedTheWindow)
{
    ExpectBoxAfterTheWholeCode(program, device, receiver, "{FOO}", "SendKeys", "Invalid Key Name",
                               "Sent: 2420869473430{FOO}", 20000);
}

// That the report is told once however many packets come, and never as a
// box, is the main window's test; here, the shipped program with one code.
TEST_F(ProgramTest, LogFileThatCannotBeWrittenIsToldAndTheCodeIsTypedWhole)
{
    const LogFolder folder;
    ASSERT_TRUE(folder.made);
    StoreSettings("0D0A", "{enter}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    const MainWindowControls c = FindControls(program.Windows()[0]);
    ASSERT_TRUE(c.logView);

    const char* const codes[] = {"2420869473430"};
    std::wstring expected;
    for (const char* code : codes) {
        ASSERT_TRUE(device.Send(std::string(code) + "\r\n"));
        expected += std::wstring(code, code + strlen(code)) + L"\r\n";
        ASSERT_TRUE(WaitFor([&] { return receiver.Text() == expected; }, 10000))
            << "typed so far: " << std::string(receiver.Text().begin(), receiver.Text().end());
    }
    ASSERT_TRUE(receiver.Sync()) << receiver.Error();
    EXPECT_EQ(receiver.Text(), expected);

    // The log view has every line and the report once; no box ever opens.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string text = LongTextOf(c.logView);
            for (const char* code : codes)
                if (CountOf(text, std::string("] Sent: ") + code + "{enter}") == 0) return false;
            return true;
        },
        10000))
        << LongTextOf(c.logView);
    const std::string view = LongTextOf(c.logView);
    EXPECT_EQ(CountOf(view, "] Error when save log file: " + LogPath()), 1) << view;
    for (const char* code : codes)
        EXPECT_EQ(CountOf(view, std::string("] Sent: ") + code + "{enter}"), 1) << view;
    EXPECT_EQ(CountOf(view, "FATAL"), 0) << view;
    EXPECT_TRUE(BoxesOf(program.ProcessId()).empty());
    EXPECT_EQ(WaitForSingleObject(program.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(program.Stop(), 0u);
}

// One packet at a time, with a key delay, in one run of the program: a
// key string device's raw control bytes act in no target; no modifier is
// down during a pause; a tray click during a packet is acted on after it;
// a box of the end key string opens only after the whole end key string.
TEST_F(ProgramTest, APacketIsTypedAsOneUnitWithAKeyDelay)
{
    constexpr DWORD kDelay = 300;
    StoreSettings("0D0A", "{enter}");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("KeyDelay", kDelay);
        reg.WriteInteger("DeviceKeyStrings", 1);
    }
    ASSERT_TRUE(SetClipboardText(L"PASTED"));
    receiver.Close();
    receiver.RecordTimes(true);
    ASSERT_TRUE(receiver.Start()) << receiver.Error();
    ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    const HWND form = program.Windows()[0];
    const MainWindowControls c = FindControls(form);
    ASSERT_TRUE(c.endKeyBox);
    const std::vector<HWND> tray = WindowsOfClass(program.ProcessId(), "SerWedgeTrayIconOwner", false);
    ASSERT_EQ(tray.size(), 1u);
    auto setEndKeys = [&](const char* keys) {
        SendMessageA(c.endKeyBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(keys));
    };
    // What the shell does when the icon is clicked: it sends the icon's
    // message without waiting for it.
    auto clickTray = [&](UINT button) { SendNotifyMessageA(tray[0], kTrayIconMessage, 1, button); };

    {
        SCOPED_TRACE("key string device with raw control bytes");
        ASSERT_TRUE(device.Send("ab\x08"
                                "cd\x16"
                                "ef\r\n"));
        // The Sent line shows what was typed, the raw bytes counted.
        WaitForLog("Sent: abcdef{enter} (2 control characters not typed)", 1, 20000);
        EXPECT_EQ(receiver.Text(), L"abcdef\r\n");
        EXPECT_EQ(ClipboardText(), L"PASTED");
    }
    {
        SCOPED_TRACE("no modifier down during a pause");
        setEndKeys("x+y");
        receiver.ClearText();
        const size_t logBefore = receiver.Log().size();
        ASSERT_TRUE(device.Send("Q\r\n"));
        // Between the x and the Y: a pause, with Shift up.
        ASSERT_TRUE(WaitFor([&] { return receiver.Text() == L"Qx"; }, 10000)) << ReadLogFile();
        EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000) << "Shift is down in the pause after the x";
        WaitForLog("Sent: Qx+y", 1, 10000);
        EXPECT_EQ(receiver.Text(), L"QxY");
        // In the receiver's key log, each Shift goes up again at once, never
        // a pause later.
        const std::vector<std::string> log = receiver.Log();
        long long shiftDownAt = -1;
        int shiftPresses = 0;
        for (size_t i = logBefore; i < log.size(); ++i) {
            if (log[i].find(" vk=10 ") == std::string::npos) continue;
            if (log[i].rfind("WM_KEYDOWN ", 0) == 0 && shiftDownAt < 0) {
                shiftDownAt = TestReceiver::TimeOf(log[i]);
                ++shiftPresses;
            } else if (log[i].rfind("WM_KEYUP ", 0) == 0 && shiftDownAt >= 0) {
                EXPECT_LT(TestReceiver::TimeOf(log[i]) - shiftDownAt, static_cast<long long>(kDelay / 2))
                    << "Shift held across a pause";
                shiftDownAt = -1;
            }
        }
        EXPECT_EQ(shiftPresses, 2); // the Q's and the y's
        EXPECT_LT(shiftDownAt, 0);
        setEndKeys("{enter}");
    }
    {
        SCOPED_TRACE("tray right click during a packet");
        receiver.ClearText();
        const std::string code = "4006381333931";
        ASSERT_TRUE(device.Send(code + "\r\n"));
        ASSERT_TRUE(WaitFor([&] { return !receiver.Text().empty(); }, 10000)) << ReadLogFile();
        clickTray(WM_RBUTTONUP);
        std::vector<HWND> menus;
        ASSERT_TRUE(
            WaitFor([&] { return !(menus = WindowsOfClass(program.ProcessId(), "#32768")).empty(); }, 20000))
            << "no menu";
        // The menu came after the whole packet.
        EXPECT_EQ(receiver.Text(), std::wstring(code.begin(), code.end()) + L"\r\n");
        EXPECT_EQ(CountLog("Sent: " + code + "{enter}"), 1);
        PostMessageA(menus[0], WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(WaitFor([&] { return WindowsOfClass(program.ProcessId(), "#32768").empty(); }, 10000));
        SetForegroundWindow(static_cast<HWND>(receiver.Window()));
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    }
    {
        SCOPED_TRACE("end key string box with a key delay");
        setEndKeys("{FOO}123456");
        receiver.ClearText();
        ASSERT_TRUE(device.Send("AB\r\n"));
        std::vector<HWND> boxes;
        ASSERT_TRUE(WaitFor([&] { return !(boxes = BoxesOf(program.ProcessId())).empty(); }, 20000))
            << "no box";
        EXPECT_EQ(BoxMessage(boxes[0]), "Invalid Key Name");
        // The whole packet, end key string and all, was there before the
        // box.
        EXPECT_EQ(receiver.Text(), L"AB123456");
        PostMessageA(boxes[0], WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitFor([&] { return BoxesOf(program.ProcessId()).empty(); }, 10000));
        SetForegroundWindow(static_cast<HWND>(receiver.Window()));
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
        setEndKeys("{enter}");
    }
    {
        SCOPED_TRACE("tray left click during a packet");
        receiver.ClearText();
        const std::string code = "9780201379624";
        ASSERT_TRUE(device.Send(code + "\r\n"));
        ASSERT_TRUE(WaitFor([&] { return !receiver.Text().empty(); }, 10000)) << ReadLogFile();
        clickTray(WM_LBUTTONUP);
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form) != FALSE; }, 20000))
            << "the window never came";
        // The window came after the whole packet.
        EXPECT_EQ(receiver.Text(), std::wstring(code.begin(), code.end()) + L"\r\n");
        EXPECT_EQ(CountLog("Sent: " + code + "{enter}"), 1);
    }
    EXPECT_FALSE(ModifierDown());
    EXPECT_TRUE(BoxesOf(program.ProcessId()).empty());
    PostMessageA(form, WM_CLOSE, 0, 0); // hides the window: the next close ends the program
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form) == FALSE; }, 10000));
    EXPECT_EQ(program.Stop(), 0u);
}

// The close command while a packet is typed: that packet is finished with
// its pauses, the next one of the same block is not typed, the program ends.
TEST_F(ProgramTest, CloseDuringAPacketFinishesItAndTypesNothingMore)
{
    StoreSettings("0D0A", "{enter}");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("KeyDelay", 150);
    }
    ASSERT_TRUE(program.Start()) << program.StartError();
    ASSERT_EQ(program.Windows().size(), 1u);
    ASSERT_TRUE(device.Send("11111\r\n22222\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !receiver.Text().empty(); }, 10000)) << ReadLogFile();
    PostMessageA(program.Windows()[0], WM_CLOSE, 0, 0); // the window is hidden: "Close SerWedge"
    ASSERT_EQ(WaitForSingleObject(program.Process(), 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(program.Stop(), 0u);
    ASSERT_TRUE(receiver.Sync()) << receiver.Error();
    EXPECT_EQ(receiver.Text(), L"11111\r\n");
    EXPECT_EQ(CountLog("Sent: 11111{enter}"), 1);
    EXPECT_EQ(CountLog("Sent: 22222{enter}"), 0);
    EXPECT_FALSE(ModifierDown());
}

// The X keyboard layout that the run gave the display (run-wine-test.sh
// --xkb-layout): empty when the run kept an existing display.
std::string DisplayLayout()
{
    char layout[16] = "";
    const DWORD n = GetEnvironmentVariableA("SERWEDGE_XKB_LAYOUT", layout, sizeof layout);
    return n < sizeof layout ? std::string(layout, n) : std::string();
}

// Whether Wine's keyboard is the one of that layout, told by keys that
// differ between the four.
bool KeyboardIs(const std::string& layout)
{
    const auto scan = [](char vk) { return MapVirtualKeyA(static_cast<UINT>(vk), 0) & 0xFF; };
    const auto key = [](char ch) { return static_cast<uint16_t>(VkKeyScanA(ch)); };
    if (layout == "fr") return scan('A') == 0x10 && scan('Q') == 0x1E; // AZERTY
    if (layout == "de") return scan('Z') == 0x15 && scan('Y') == 0x2C; // QWERTZ
    if (layout == "gb") return scan('Z') == 0x2C && key('"') == 0x0132;
    if (layout == "us") return scan('Z') == 0x2C && scan('A') == 0x1E && key('"') == 0x01DE;
    return false;
}

// A key as the user's hand presses it (one SendInput of this process).
bool InjectKey(WORD vk, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &input, sizeof input) == 1;
}

bool CapsLockOn()
{
    return GetKeyState(VK_CAPITAL) & 1;
}

// Caps Lock pressed and let go until it is on (or off).
bool PressCapsLock(bool on)
{
    if (CapsLockOn() == on) return true;
    if (!InjectKey(VK_CAPITAL, false) || !InjectKey(VK_CAPITAL, true)) return false;
    return WaitFor([on] { return CapsLockOn() == on; }, 5000);
}

// A code with the characters that differ most between keyboards (those
// behind AltGr in France and Germany, and the dead keys there), typed by
// the program on the display's layout: it arrives as it was sent, no
// modifier is pressed or left down, and no accent waits in the window for
// the next code, whose first letter would take it.
class ProgramOnLayout : public ProgramTest {};

TEST_F(ProgramOnLayout, EveryCharacterOfACodeArrives)
{
    const std::string layout = DisplayLayout();
    if (layout.empty()) GTEST_SKIP() << "the run kept an existing display and its layout";
    ASSERT_TRUE(KeyboardIs(layout)) << "the keyboard is not \"" << layout << "\": '\"' is " << std::hex
                                    << VkKeyScanA('"') << ", Z " << MapVirtualKeyA('Z', 0);
    StoreSettings("0D0A", "{enter}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    const std::string code = "HA112-@#\\[]|~^`{}\"x$*0123456789";
    const std::wstring typed(code.begin(), code.end());
    ExpectDelivery({{code + "\r\n"}, {"Sent: " + code + "{enter}"}, typed + L"\r\n"});
    EXPECT_FALSE(ModifierDown());
    ExpectDelivery({{"eau42\r\n"}, {"Sent: eau42{enter}"}, L"eau42\r\n"});
    EXPECT_FALSE(ModifierDown());
    for (const std::string& line : receiver.Log()) {
        EXPECT_EQ(line.find("vk=11"), std::string::npos) << "Ctrl pressed: " << line;
        EXPECT_EQ(line.find("vk=12"), std::string::npos) << "Alt pressed: " << line;
    }

    // Caps Lock on (on AZERTY it gives the digits): the code arrives as it
    // was sent, and Caps Lock is still on after it.
    ASSERT_TRUE(PressCapsLock(true));
    ExpectDelivery({{"AB12cd\r\n"}, {"Sent: AB12cd{enter}"}, L"AB12cd\r\n"});
    EXPECT_TRUE(CapsLockOn());
    ASSERT_TRUE(PressCapsLock(false));

    // Shift held by the user: the code arrives as sent, and the user's
    // Shift is down after it, until the user lets it go.
    ASSERT_TRUE(InjectKey(VK_LSHIFT, false));
    ASSERT_TRUE(WaitFor([] { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }, 5000));
    ExpectDelivery({{"ab12\r\n"}, {"Sent: ab12{enter}"}, L"ab12\r\n"});
    EXPECT_TRUE(GetAsyncKeyState(VK_LSHIFT) & 0x8000) << "the user's Shift was left released";
    ASSERT_TRUE(InjectKey(VK_LSHIFT, true));
    ASSERT_TRUE(WaitFor([] { return !ModifierDown(); }, 5000));
    EXPECT_EQ(program.Stop(), 0u);
}

// The shaping's values, as a user writes them into the registry by hand.
void StoreShaping(const std::string& filter, const std::string& extract, const std::string& prefix = "",
                  const std::vector<std::string>& translate = {})
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("Filter", filter);
    reg.WriteString("Extract", extract);
    reg.WriteString("Prefix", prefix);
    reg.WriteStringList("Translate", translate);
}

// A scale's stable readings ("ST,") give their number; the rest is logged as
// ignored. Neither a pattern that takes a backtracking matcher exponential
// time nor a packet of 16,000 bytes holds up the packet after it; 17,000
// bytes without an end overflow the packet, which is told, and what
// follows the byte that did not fit is the next packet.
TEST_F(ProgramTest, FilterAndExtractTypeTheNumberOfStableReadingsOnly)
{
    StoreSettings("0D0A", "{enter}");
    StoreShaping("^ST,|^(a|a)*$", "([+-]?\\d+\\.\\d+)\\s*kg");
    ASSERT_TRUE(program.Start()) << program.StartError();
    const std::string sixtyAs(60, 'a');
    const std::string big(16000, 'x');
    const Delivery deliveries[] = {
        {{"ST,GS,+  12.345kg\r\n"}, {"Sent: 12.345{enter}"}, L"12.345\r\n"},
        {{"US,GS,+  12.351kg\r\nST,GS,+  12.350kg\r\n"},
         {"Ignored: US,GS,+  12.351kg", "Sent: 12.350{enter}"},
         L"12.350\r\n"},
        {{sixtyAs + "b\r\nST,GS,+  0.500kg\r\n"},
         {"Ignored: " + sixtyAs + "b", "Sent: 0.500{enter}"},
         L"0.500\r\n"},
        {{big + "\r\nST,GS,+  1.000kg\r\n"}, {"Ignored: " + big, "Sent: 1.000{enter}"}, L"1.000\r\n"},
        {{std::string(16385, 'y') + std::string(615, 'z') + "\r\nST,GS,+  2.000kg\r\n"},
         {"Dropped: 16384 bytes without an end of packet", "Ignored: " + std::string(615, 'z'),
          "Sent: 2.000{enter}"},
         L"2.000\r\n"},
    };
    for (const Delivery& d : deliveries) ExpectDelivery(d);
    EXPECT_EQ(program.Stop(), 0u);
}

// A GS1 DataMatrix code: its group and record separators are typed as the
// Translate lines say, after the Prefix.
TEST_F(ProgramTest, TranslatedBytesAndThePrefixAreTypedAsKeyStrings)
{
    StoreSettings("0D0A", "{enter}");
    StoreShaping("", "", "MED{TAB}", {"1D=[GS]", "1e=|"});
    ASSERT_TRUE(program.Start()) << program.StartError();
    ExpectDelivery({{"]d2"
                     "0109501101530008"
                     "\x1D"
                     "17251231"
                     "\x1E"
                     "10ABC\r\n"},
                    {"Sent: MED{TAB}]d20109501101530008[GS]17251231|10ABC{enter}"},
                    L"MED\t]d20109501101530008[GS]17251231|10ABC\r\n"});
    EXPECT_FALSE(ModifierDown());
    EXPECT_EQ(program.Stop(), 0u);
}

// A pattern and a Prefix written badly by hand: told once at start, and no
// packet is typed while they stand; each is logged, so that nothing is lost.
TEST_F(ProgramTest, AnExtractAndAPrefixThatAreNotValidAreToldAndNothingIsTyped)
{
    StoreSettings("0D0A", "{enter}");
    StoreShaping("", "(\\d+\\.", "{TAB x}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    const std::string prefixProblem = "Prefix is not valid: \"{TAB x}\": 'X' is not a valid integer value";
    WaitForLog(prefixProblem);
    WaitForLog("Extract pattern is not valid: missing ) at 7");
    ExpectDelivery({{"ST,GS,+  12.345kg\r\n7\r\n"}, {"Ignored: ST,GS,+  12.345kg", "Ignored: 7"}, L""});
    EXPECT_EQ(CountLog(prefixProblem), 1);
    EXPECT_EQ(CountLog("Extract pattern is not valid: missing ) at 7"), 1);
    EXPECT_EQ(CountLog("FATAL"), 0);
    EXPECT_EQ(program.Stop(), 0u);

    // Repetitions of an empty group a thousand times over: a program of
    // nothing, but 10^12 steps to write it out. Refused at start; the
    // program answers and logs each packet.
    StoreShaping("", "()((((){1000}){1000}){1000}){1000}");
    ASSERT_TRUE(program.Start()) << program.StartError();
    WaitForLog("Extract pattern is not valid: repetitions too large at 3");
    ExpectDelivery({{"ST,GS,+  12.345kg\r\n"}, {"Ignored: ST,GS,+  12.345kg"}, L""});
    EXPECT_EQ(program.Stop(), 0u);
}

// The device's own encoding: UTF-8 arrives as its characters, those
// without a key by the Unicode path, bytes not valid in UTF-8 are left out
// and counted while the rest of the packet is typed; then, after a restart,
// code page 850.
TEST_F(ProgramTest, TextInTheDevicesEncodingArrivesAsItsCharacters)
{
    StoreSettings("0D0A", "{enter}");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteString("Encoding", "UTF-8");
    }
    ASSERT_TRUE(program.Start()) << program.StartError();
    const std::string greeting = "Gr\xC3\xBC\xC3\x9F"
                                 "e \xC3\xA9 \xCE\xA9\xE2\x82\xAC \xE6\x9D\xB1\xE4\xBA\xAC";
    const Delivery deliveries[] = {
        {{greeting + "\r\n"},
         {"Sent: " + greeting + "{enter}"},
         L"Gr\u00FC\u00DFe \u00E9 \u03A9\u20AC \u6771\u4EAC\r\n"},
        // Above U+FFFF: the two units of its surrogate pair.
        {{"x\xF0\x9F\x98\x80y\r\n"}, {"Sent: x\xF0\x9F\x98\x80y{enter}"}, L"x\U0001F600y\r\n"},
        // A byte that UTF-8 never has, and a character cut off at the end.
        {{"\xFF"
          "4006381333931\xE2\x82\r\n"},
         {"Sent: \xFF"
          "4006381333931\xE2\x82{enter} (3 bytes not valid UTF-8, not typed)"},
         L"4006381333931\r\n"},
    };
    for (const Delivery& d : deliveries) ExpectDelivery(d);
    EXPECT_FALSE(ModifierDown());
    EXPECT_EQ(program.Stop(), 0u);

    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteString("Encoding", "850");
    }
    ASSERT_TRUE(program.Start()) << program.StartError();
    ExpectDelivery({{"Gr\x81\xE1"
                     "e\r\n"},
                    {"Sent: Gr\x81\xE1"
                     "e{enter}"},
                    L"Gr\u00FC\u00DFe\r\n"});
    EXPECT_EQ(program.Stop(), 0u);
}

} // namespace
