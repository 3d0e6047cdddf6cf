// Several SerWedge.exe at once under Wine, one per device: the default
// instance on COM1 and the profile "Scale" on COM2 type into one receiving
// window. Their packets never mix, each instance logs only its own, a
// second start of a profile ends at once, an instance that dies while
// typing does not block the other, and a bad command line is told in a box
// and ends the program with exit code 2 before anything is written. Keys
// never go into the other instance's window, and a packet that stands
// still holds nobody up nor lets another go astray.

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "components/core/window_messages_win.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_port_win.h"
#include "app/shell/tests/program_process.h"
#include "tools/receiver/receiver_client.h"
#include "tools/testsupport/virtual_device.h"

namespace {

const std::string kScaleKey = std::string(kSettingsKey) + "\\Profiles\\Scale";

std::string DefaultLog()
{
    return LogPath();
}

std::string ScaleLog()
{
    return TempFolder() + "SerWedge-Scale.log";
}

std::vector<std::string> SentLines(const std::string& log)
{
    std::vector<std::string> sent;
    for (const std::string& text : LogFileTexts(log))
        if (text.rfind("Sent: ", 0) == 0) sent.push_back(text);
    return sent;
}

// An instance's settings: its port, the marker carriage return and line
// feed, its end key and its KeyDelay.
void StoreInstance(const std::string& key, int port, const std::string& endKey, int keyDelay)
{
    TSerialPort settings;
    settings.SetPortNumber(port);
    settings.SaveToRegistry(HKEY_CURRENT_USER, key, "ComConfig");
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("EOP_In", "0D0A");
    reg.WriteString("EOP_Out", endKey);
    reg.WriteInteger("KeyDelay", keyDelay);
}

bool BringToFront(TestReceiver& receiver)
{
    SetForegroundWindow(static_cast<HWND>(receiver.Window()));
    return receiver.WaitForFocus();
}

void DeleteSettings()
{
    TRegistry reg(HKEY_CURRENT_USER);
    reg.DeleteKey(kSettingsKey);
}

// Started, connected and so hidden.
void ExpectRunningHidden(const Program& program, const char* what)
{
    const std::vector<HWND> windows = program.Windows();
    ASSERT_EQ(windows.size(), 1u) << what;
    EXPECT_FALSE(IsWindowVisible(windows[0])) << what << ": its port did not open";
}

// What the receiver got, cut after each end key: the code and its end key
// ('\n' for Enter, '\t' for Tab). Text after the last end key stays in rest.
struct Piece {
    std::string code;
    char end;
    bool operator==(const Piece&) const = default;
    friend void PrintTo(const Piece& piece, std::ostream* os)
    {
        *os << '"' << piece.code << (piece.end == '\n' ? "{enter}" : "{tab}") << '"';
    }
};

// 'a' for the scanner's codes, 'b' for the scale's, 0 for anything else.
char SourceOf(const Piece& piece)
{
    return piece.code.empty() ? 0 : piece.code[0];
}

std::vector<Piece> Pieces(const std::wstring& text, std::string& rest)
{
    std::vector<Piece> pieces;
    rest.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            pieces.push_back({rest, '\n'});
            rest.clear();
            ++i;
        } else if (c == L'\t') {
            pieces.push_back({rest, '\t'});
            rest.clear();
        } else {
            rest += static_cast<char>(c);
        }
    }
    return pieces;
}

class ProfilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scanner.Available()) << scanner.Error();
        ASSERT_TRUE(scale.Available()) << scale.Error();
        DeleteSettings();
        DeleteFileA(DefaultLog().c_str());
        DeleteFileA(ScaleLog().c_str());
    }
    void TearDown() override { DeleteSettings(); }

    void StartReceiver()
    {
        ASSERT_TRUE(receiver.Start()) << receiver.Error();
        ASSERT_TRUE(receiver.WaitForFocus()) << receiver.Error();
    }
    // The default instance and the profile "Scale", each running hidden.
    static void StartBoth(Program& scannerWedge, Program& scaleWedge)
    {
        ASSERT_TRUE(scannerWedge.Start()) << scannerWedge.StartError();
        ASSERT_TRUE(scaleWedge.Start("/profile Scale")) << scaleWedge.StartError();
        ExpectRunningHidden(scannerWedge, "default instance");
        ExpectRunningHidden(scaleWedge, "profile Scale");
    }

    VirtualSerialDevice scanner{"COM1"};
    VirtualSerialDevice scale{"COM2"};
    TestReceiver receiver;
};

TEST_F(ProfilesTest, TwoDevicesTypingAtOnceNeverMixTheirPackets)
{
    // A pause between keys long enough for the other instance's packets to
    // arrive while one is typed.
    constexpr int kDelay = 20;
    StoreInstance(kSettingsKey, 1, "{enter}", kDelay);
    StoreInstance(kScaleKey, 2, "{tab}", kDelay);
    StartReceiver();

    Program scannerWedge;
    Program scaleWedge;
    ASSERT_NO_FATAL_FAILURE(StartBoth(scannerWedge, scaleWedge));
    const std::string caption = TextOf(scaleWedge.Windows()[0]);
    EXPECT_EQ(caption.substr(caption.size() - 8), " - Scale") << caption;

    // The same profile again, in other letters: ends at once, as the
    // default instance's second start does.
    {
        Program again;
        ASSERT_TRUE(again.Start("/profile scale")) << again.StartError();
        ASSERT_EQ(WaitForSingleObject(again.Process(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(again.Stop(), 0u);
    }

    std::vector<std::string> scannerCodes;
    std::vector<std::string> scaleCodes;
    std::string scannerBurst;
    std::string scaleBurst;
    for (int i = 1; i <= 5; ++i) {
        scannerCodes.push_back("a" + std::to_string(1000000000 + i));
        scaleCodes.push_back("b" + std::to_string(2000000000 + i));
        if (i > 1) scannerBurst += scannerCodes.back() + "\r\n";
        scaleBurst += scaleCodes.back() + "\r\n";
    }
    // The scanner's first packet is on its way into the window when the
    // rest of both bursts arrives: the scale's packets wait for it.
    ASSERT_TRUE(scanner.Send(scannerCodes.front() + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !receiver.Text().empty(); }, 10000)) << receiver.Error();
    ASSERT_TRUE(scale.Send(scaleBurst));
    ASSERT_TRUE(scanner.Send(scannerBurst));
    ASSERT_TRUE(WaitFor(
        [] { return SentLines(DefaultLog()).size() == 5 && SentLines(ScaleLog()).size() == 5; }, 60000))
        << "default log:\n"
        << ReadSharedFile(DefaultLog()) << "\nScale log:\n"
        << ReadSharedFile(ScaleLog());
    ASSERT_TRUE(receiver.Sync()) << receiver.Error();

    // Every code whole, followed by its own end key, in its device's order.
    std::string rest;
    const std::vector<Piece> pieces = Pieces(receiver.Text(), rest);
    EXPECT_EQ(rest, "");
    std::vector<Piece> fromScanner;
    std::vector<Piece> fromScale;
    std::vector<Piece> expectedScanner;
    std::vector<Piece> expectedScale;
    for (const Piece& p : pieces) (SourceOf(p) == 'a' ? fromScanner : fromScale).push_back(p);
    for (const std::string& code : scannerCodes) expectedScanner.push_back({code, '\n'});
    for (const std::string& code : scaleCodes) expectedScale.push_back({code, '\t'});
    EXPECT_EQ(fromScanner, expectedScanner);
    EXPECT_EQ(fromScale, expectedScale);
    // The two met: packets of one instance came between those of the other.
    int turns = 0;
    for (size_t i = 1; i < pieces.size(); ++i) turns += SourceOf(pieces[i]) != SourceOf(pieces[i - 1]);
    EXPECT_GE(turns, 2) << "the instances never typed while the other had packets waiting";

    // Each log holds exactly its own device's packets.
    std::vector<std::string> scannerSent;
    std::vector<std::string> scaleSent;
    for (const std::string& code : scannerCodes) scannerSent.push_back("Sent: " + code + "{enter}");
    for (const std::string& code : scaleCodes) scaleSent.push_back("Sent: " + code + "{tab}");
    EXPECT_EQ(SentLines(DefaultLog()), scannerSent);
    EXPECT_EQ(SentLines(ScaleLog()), scaleSent);

    EXPECT_EQ(scannerWedge.Stop(), 0u);
    EXPECT_EQ(scaleWedge.Stop(), 0u);
}

TEST_F(ProfilesTest, InstanceKilledWhileTypingDoesNotBlockTheOther)
{
    StoreInstance(kSettingsKey, 1, "{enter}", 100); // a slow typist: killed in the middle
    StoreInstance(kScaleKey, 2, "{tab}", 0);
    StartReceiver();

    Program scannerWedge;
    Program scaleWedge;
    ASSERT_NO_FATAL_FAILURE(StartBoth(scannerWedge, scaleWedge));

    ASSERT_TRUE(scanner.Send(std::string(40, '7') + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !receiver.Text().empty(); }, 15000))
        << "the scanner's code was not typed";
    scannerWedge.Kill(); // it holds the typing lock: 40 keys 100 ms apart
    const size_t typedByTheDead = receiver.Text().size();
    EXPECT_LT(typedByTheDead, 40u);

    ASSERT_TRUE(scale.Send("b123\r\n"));
    ASSERT_TRUE(WaitFor([&] { return CountLog(ScaleLog(), "Sent: b123{tab}") == 1; }, 15000))
        << ReadSharedFile(ScaleLog());
    ASSERT_TRUE(receiver.Sync()) << receiver.Error();
    const std::wstring text = receiver.Text();
    EXPECT_EQ(text.substr(text.size() - 5), L"b123\t");
    EXPECT_EQ(CountLog(ScaleLog(), "Typing lock taken over from an instance that ended while typing"), 1)
        << ReadSharedFile(ScaleLog());
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(scaleWedge.Stop(), 0u);
}

// The scale's main window, shown from its tray icon, is in front when the
// scanner's code comes: the scanner waits, the scale's fields and settings
// stay as they were, and the code goes whole into the receiver once it is
// back in front.
TEST_F(ProfilesTest, AScanNeverGoesIntoAnotherInstancesWindow)
{
    StoreInstance(kSettingsKey, 1, "{enter}", 0);
    StoreInstance(kScaleKey, 2, "{tab}", 0);
    StartReceiver();
    Program scannerWedge;
    Program scaleWedge;
    ASSERT_NO_FATAL_FAILURE(StartBoth(scannerWedge, scaleWedge));

    const HWND scaleForm = scaleWedge.Windows()[0];
    const std::vector<HWND> tray = WindowsOfClass(scaleWedge.ProcessId(), "SerWedgeTrayIconOwner", false);
    ASSERT_EQ(tray.size(), 1u);
    SendNotifyMessageA(tray[0], kTrayIconMessage, 1, WM_LBUTTONUP);
    ASSERT_TRUE(
        WaitFor([&] { return IsWindowVisible(scaleForm) && GetForegroundWindow() == scaleForm; }, 20000))
        << "the scale's window never came to the front";
    const std::vector<std::string> fields = FieldTexts(scaleForm);

    ASSERT_TRUE(scanner.Send("4006381333931\r\n"));
    ASSERT_TRUE(
        WaitFor([] { return CountLog(DefaultLog(), "Waiting: a SerWedge window is in front") == 1; }, 20000))
        << ReadSharedFile(DefaultLog());
    EXPECT_EQ(FieldTexts(scaleForm), fields);
    EXPECT_EQ(CountLog(DefaultLog(), "Sent: 4006381333931{enter}"), 0);

    ASSERT_TRUE(BringToFront(receiver)) << receiver.Error();
    ASSERT_TRUE(WaitFor([&] { return receiver.Text() == L"4006381333931\r\n"; }, 20000))
        << ReadSharedFile(DefaultLog());
    EXPECT_EQ(FieldTexts(scaleForm), fields);
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kScaleKey, false));
    EXPECT_EQ(reg.ReadString("EOP_In"), "0D0A");
    EXPECT_EQ(reg.ReadString("EOP_Out"), "{tab}");
    PostMessageA(scaleForm, WM_CLOSE, 0, 0); // hides it
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(scaleForm); }, 10000));
    EXPECT_EQ(scannerWedge.Stop(), 0u);
    EXPECT_EQ(scaleWedge.Stop(), 0u);
}

// The scanner types slowly into one window and stands still when the
// scale's target comes in front: the scale's weight goes at once into its
// target (the scanner let the typing lock go), never into the scanner's
// window, whose code ends whole once it is back in front.
TEST_F(ProfilesTest, AStandingPacketHoldsNobodyUpAndNothingGoesAstray)
{
    StoreInstance(kSettingsKey, 1, "{enter}", 200);
    StoreInstance(kScaleKey, 2, "{tab}", 0);
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kScaleKey, false));
        reg.WriteString("TargetWindow", "^Receiver$");
    }
    TestReceiver other;
    receiver.SetTitle(L"Receiver");
    other.SetTitle(L"Other window");
    StartReceiver();
    ASSERT_TRUE(other.Start()) << other.Error();
    ASSERT_TRUE(other.WaitForFocus()) << other.Error();
    Program scannerWedge;
    Program scaleWedge;
    ASSERT_NO_FATAL_FAILURE(StartBoth(scannerWedge, scaleWedge));

    const std::wstring code = L"4006381333931\r\n";
    ASSERT_TRUE(BringToFront(other)) << other.Error();
    ASSERT_TRUE(scanner.Send("4006381333931\r\n"));
    ASSERT_TRUE(WaitFor([&] { return other.Text().size() >= 2; }, 20000)) << ReadSharedFile(DefaultLog());
    ASSERT_TRUE(BringToFront(receiver)) << receiver.Error();
    ASSERT_TRUE(WaitFor(
        [] { return CountLog(DefaultLog(), "Waiting for the window of the packet being typed") == 1; },
        20000))
        << ReadSharedFile(DefaultLog());

    ASSERT_TRUE(scale.Send("b123\r\n"));
    EXPECT_TRUE(WaitFor([&] { return receiver.Text() == L"b123\t"; }, 20000))
        << "the scale's packet waited for the standing one\n"
        << ReadSharedFile(ScaleLog());
    EXPECT_LT(other.Text().size(), code.size());

    ASSERT_TRUE(BringToFront(other)) << other.Error();
    ASSERT_TRUE(WaitFor([&] { return other.Text() == code; }, 20000)) << ReadSharedFile(DefaultLog());
    ASSERT_TRUE(WaitFor([] { return CountLog(ScaleLog(), "Sent: b123{tab}") == 1; }, 20000))
        << ReadSharedFile(ScaleLog());
    EXPECT_EQ(receiver.Text(), L"b123\t");
    EXPECT_EQ(other.Text(), code);
    EXPECT_EQ(scannerWedge.Stop(), 0u);
    EXPECT_EQ(scaleWedge.Stop(), 0u);
}

TEST_F(ProfilesTest, BadCommandLineIsToldInTheErrorBoxAndEndsWithCode2WritingNothing)
{
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"/profile \"Bad/Name\"", "Invalid profile name: Bad/Name."},
        {"/profile Scale /min", "Unknown command line argument: /min."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Program program;
        ASSERT_TRUE(program.Start(c.arguments)) << program.StartError();
        std::vector<HWND> boxes;
        ASSERT_TRUE(WaitFor([&] { return !(boxes = BoxesOf(program.ProcessId())).empty(); }, 15000))
            << "no box";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(TextOf(boxes[0]), "Rivodu do zidodare converter");
        EXPECT_EQ(BoxMessage(boxes[0]), c.message);
        for (HWND w : program.Windows()) // the box's caption starts as the main window's does
            EXPECT_EQ(w, boxes[0]) << "a window of class " << ClassOf(w) << ": " << TextOf(w);
        PostMessageA(boxes[0], WM_COMMAND, IDOK, 0);
        ASSERT_EQ(WaitForSingleObject(program.Process(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(program.Stop(), 2u);

        TRegistry reg(HKEY_CURRENT_USER);
        EXPECT_FALSE(reg.KeyExists(kSettingsKey));
        EXPECT_EQ(GetFileAttributesA(DefaultLog().c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA(ScaleLog().c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

} // namespace
