// Packet delivery in the test's own process: what is typed (on a recording
// keyboard), what is logged, that received data waits while a message box
// of the typing path is open, that such a box opens only after the keys
// before it, and that a log file that cannot be written is no failure of
// the packet.

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "app/delivery/pending_boxes.h"
#include "tools/testsupport/app/fake_integrity.h"
#include "base/temp_path.h"
#include "components/serial/registry_win.h"
#include "app/windows/tests/main_window_fixture.h"
#include "tools/testsupport/message_pump_win.h"

namespace {

TEST_F(MainWindowTest, PacketIsTrimmedTypedFollowedByTheEndKeyAndLogged)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    Feed(f, " \t12\t34 \r\n");
    EXPECT_EQ(Typed(keyboard), "12\t34\r");
    EXPECT_NE(LogText().find("] Sent: 12\\09h34{enter}"), std::string::npos) << LogText();
    EXPECT_TRUE(keyboard.KeysDown().empty());
}

TEST_F(MainWindowTest, EmptyPacketIsNotSent)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    Feed(f, "\r\n");
    EXPECT_TRUE(keyboard.Events().empty());
    EXPECT_NE(LogText().find("] (empty string not sent)"), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("Sent: "), std::string::npos);
}

TEST_F(MainWindowTest, DeviceTextIsTypedLiterallyUnlessDeviceKeyStringsIsOn)
{
    StoreString("EOP_In", "0D");
    TF_Main& f = Create();
    Feed(f, "+a^b%c{TAB}~\r");
    EXPECT_TRUE(keyboard.MessageBoxes().empty());
    // No Ctrl or Alt ever pressed: every character has its own key.
    for (const TKeyRecord& e : keyboard.Events()) {
        EXPECT_NE(e.Vk, 0x11);
        EXPECT_NE(e.Vk, 0x12);
    }
    EXPECT_NE(LogText().find("Sent: +a^b%c{TAB}~"), std::string::npos) << LogText();
    Destroy();

    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("DeviceKeyStrings", 1);
    }
    TFakeKeyboard fresh;
    InstallTypingPlatform(fresh);
    TF_Main& g = Create();
    Feed(g, "+a{TAB}\r");
    EXPECT_EQ(Typed(fresh), "A\t");
    InstallTypingPlatform(keyboard);
}

TEST_F(MainWindowTest, ControlCharactersAreNotTypedAndTheSentLineSaysHowMany)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    // Copy, paste, cut, undo and backspace: none reaches the target.
    Feed(f, std::string("1\x03"
                        "2\x16"
                        "3\x18"
                        "4\x1A"
                        "5\x08"
                        "6\x7F"
                        "7\r\n"));
    EXPECT_EQ(Typed(keyboard), "1234567\r");
    EXPECT_NE(LogText().find("] Sent: 1\\03h2\\16h3\\18h4\\1Ah5\\08h6\x7F"
                             "7{enter} (6 control characters not typed)"),
              std::string::npos)
        << LogText();

    Feed(f, std::string("8\x16"
                        "9\r\n"));
    EXPECT_NE(LogText().find("] Sent: 8\\16h9{enter} (1 control character not typed)"), std::string::npos)
        << LogText();
    Feed(f, "\t0\t\r\n"); // tabs are typed: nothing said
    const std::string log = LogText();
    EXPECT_EQ(log.substr(log.rfind("] ")), "] Sent: 0{enter}") << log;
    EXPECT_TRUE(keyboard.KeysDown().empty());
}

// Key string devices keep the meaning of their key strings, but a raw
// control byte acts in no target: it is skipped and counted as in literal
// typing. The end key string is the user's own and keeps its items.
TEST_F(MainWindowTest, KeyStringDevicesLoseTheirRawControlBytesOnly)
{
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("DeviceKeyStrings", 1);
        reg.WriteString("EOP_In", "0D");
        reg.WriteString("EOP_Out", "{enter}");
    }
    TF_Main& f = Create();
    Feed(f, std::string("a\x08"
                        "b^v{BS}\x16"
                        "c\r"));
    // a, b, Ctrl+V, Backspace, c, Enter: the ^v and {BS} of the key string
    // only.
    EXPECT_EQ(Typed(keyboard), "ab\x16\x08"
                               "c\r");
    int ctrlDowns = 0;
    for (const TKeyRecord& e : keyboard.Events())
        ctrlDowns += e.Kind == TKeyRecord::Key && e.Vk == 0x11 && !(e.Flags & kKeyEventKeyUp);
    EXPECT_EQ(ctrlDowns, 1);
    EXPECT_NE(LogText().find("] Sent: ab^v{BS}c{enter} (2 control characters not typed)"), std::string::npos)
        << LogText();
    EXPECT_TRUE(keyboard.KeysDown().empty());
}

// Every stored delay is in the shared table, and a value of another type
// or none is in the settings' test; here, that the window reads the stored
// one and spaces the characters with it.
TEST_F(MainWindowTest, KeyDelayIsReadFromTheRegistryAndSpacesTheCharacters)
{
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{tab}");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const DWORD stored = 25;
    RegSetValueExA(key, "KeyDelay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
    RegCloseKey(key);

    TF_Main& f = Create();
    EXPECT_EQ(f.CurrentSettings().KeyDelay, 25u);
    EXPECT_TRUE(boxes.empty());
    Feed(f, "ab\r");
    // A pause between two characters, the end key included; none after the
    // last.
    std::vector<uint32_t> pauses;
    for (const TKeyRecord& e : keyboard.Events())
        if (e.Kind == TKeyRecord::Pause) pauses.push_back(e.Milliseconds);
    EXPECT_EQ(pauses, (std::vector<uint32_t>{25, 25}));
    EXPECT_EQ(Typed(keyboard), "ab\t");
}

// An ordinary window and one of a program run as administrator.
void* const kOrdinaryWindow = reinterpret_cast<void*>(0x1111);
void* const kElevatedWindow = reinterpret_cast<void*>(0x4242);

std::shared_ptr<FakeIntegrity> OrdinaryAndElevatedWindows()
{
    auto fake = std::make_shared<FakeIntegrity>();
    fake->levels = {{kOrdinaryWindow, FakeIntegrity::kMedium}, {kElevatedWindow, FakeIntegrity::kHigh}};
    return fake;
}

TEST_F(MainWindowTest, ElevatedTargetIsTypedAndReportedOncePerWindow)
{
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{enter}");
    auto fake = OrdinaryAndElevatedWindows();
    integrity = fake;
    TF_Main& f = Create();
    const std::string notice = "The focused window runs as administrator; its program may refuse the keys";
    auto countNotices = [&] {
        int n = 0;
        for (size_t at = LogText().find(notice); at != std::string::npos; at = LogText().find(notice, at + 1))
            ++n;
        return n;
    };

    fake->foreground = kOrdinaryWindow;
    Feed(f, "1\r");
    EXPECT_EQ(countNotices(), 0);
    EXPECT_TRUE(shell.balloons.empty());

    fake->foreground = kElevatedWindow;
    Feed(f, "2\r3\r");
    EXPECT_EQ(Typed(keyboard), "1\r2\r3\r"); // typed all the same
    EXPECT_EQ(countNotices(), 1) << LogText();
    ASSERT_EQ(shell.balloons.size(), 1u);
    EXPECT_EQ(shell.BalloonTexts()[0], "SerWedge|" + notice);
    // The notice comes before the packet's Sent line.
    EXPECT_LT(LogText().find(notice), LogText().find("Sent: 2{enter}"));

    fake->foreground = kOrdinaryWindow;
    Feed(f, "4\r");
    fake->foreground = kElevatedWindow;
    Feed(f, "5\r");
    EXPECT_EQ(countNotices(), 1);
    EXPECT_EQ(shell.balloons.size(), 1u);
}

// The typing of the packet failed: the user is told about the window all
// the same, and only once.
TEST_F(MainWindowTest, ElevatedTargetIsReportedAlsoWhenTheTypingFails)
{
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{ENTER x}");
    auto fake = OrdinaryAndElevatedWindows();
    fake->foreground = kElevatedWindow;
    integrity = fake;
    TF_Main& f = Create();
    for (const char* packet : {"1\r", "2\r"}) {
        try {
            Feed(f, packet);
            ADD_FAILURE() << "no exception left ProcessData";
        } catch (const std::exception&) {
        }
    }
    EXPECT_EQ(Typed(keyboard), "12");
    // The end key itself was told at start.
    ASSERT_EQ(shell.balloons.size(), 2u);
    EXPECT_EQ(shell.BalloonTexts()[0],
              "SerWedge|End key is not valid: \"{ENTER x}\": 'X' is not a valid integer value");
    EXPECT_EQ(shell.BalloonTexts()[1],
              "SerWedge|The focused window runs as administrator; its program may refuse the keys");
}

TEST_F(MainWindowTest, FailingEndKeyIsLoggedAsFatalAndNothingIsLost)
{
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{ENTER x}");
    TF_Main& f = Create();
    try {
        Feed(f, "11\r22\r");
        ADD_FAILURE() << "no exception left ProcessData";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "EXCEPTION in DataPacket handler [Packet with END]'X' is not a valid integer value");
    }
    EXPECT_EQ(Typed(keyboard), "1122"); // both packets, once each
    EXPECT_NE(LogText().find("] FATAL: EXCEPTION in DataPacket handler [Packet with END]'X' is not a "
                             "valid integer value"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(LogText().find("Sent: "), std::string::npos);
    EXPECT_TRUE(keyboard.KeysDown().empty());
}

TEST_F(MainWindowTest, TimeoutLineAfterABurstThatWasDelivered)
{
    StoreString("EOP_In", "0D0A");
    packetTimeoutMs = 300;
    TF_Main& f = Create();
    Feed(f, "4142\r\n");
    ASSERT_TRUE(PumpUntil([&] { return LogText().find("] Timeout") != std::string::npos; }, 2000))
        << LogText();
    EXPECT_EQ(Typed(keyboard), "4142");
}

// Message boxes that stay open for a while, running a message loop as a
// real one does, recorded by the fake keyboard, counting how deeply boxes
// nest.
class SlowBoxes final : public TMessageBoxes {
public:
    explicit SlowBoxes(TFakeKeyboard& inner) : inner_(inner) {}
    int MessageBoxA(const std::string& text, const std::string& caption) override
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ++shown;
        inner_.MessageBoxA(text, caption);
        if (OnOpen) OnOpen();
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 1500) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        --depth;
        return IDOK;
    }
    std::function<void()> OnOpen; // runs while the box is open
    int depth = 0;
    int maxDepth = 0;
    int shown = 0;

private:
    TFakeKeyboard& inner_;
};

TEST_F(MainWindowTest, ReceivedDataWaitsWhileAKeyStringMessageBoxIsOpen)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{FOO}"); // every packet ends with a message box
    SlowBoxes slow(keyboard);
    // While the first box is open, two more packets arrive.
    slow.OnOpen = [&] {
        if (slow.shown == 1) device->Send("22\r33\r");
    };
    InstallTypingPlatform(TTypingPlatform(keyboard, keyboard, slow));
    packetTimeoutMs = 300;
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());

    // The first packet has no marker: it is delivered by the timeout, from
    // the detector's timer, not from inside the handling of received data.
    ASSERT_TRUE(device->Send("11"));
    ASSERT_TRUE(PumpUntil([&] { return slow.shown == 3 && slow.depth == 0; }, 20000))
        << "shown " << slow.shown << "\n"
        << LogText();
    EXPECT_EQ(slow.maxDepth, 1);
    EXPECT_EQ(Typed(keyboard), "112233");
    InstallTypingPlatform(keyboard);
}

// The tray menu's modal loop handles posted messages: received data and
// the detector's timer wait until it has closed, then the packets are typed.
TEST_F(MainWindowTest, ReceivedDataWaitsWhileTheTrayMenuIsOpen)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    StoreString("EOP_In", "0D");
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());
    Feed(f, "9"); // a burst without its marker: the detector's timer runs
    ASSERT_TRUE(f.dpPacket->Timer().Enabled());
    std::string typedWhileOpen = "-";
    bool timerRanWhileOpen = true;
    f.popTray->TrackPopup = [&](HMENU, int, int, HWND) -> UINT {
        timerRanWhileOpen = f.dpPacket->Timer().Enabled();
        // The menu's own loop handles what arrives until the device has
        // sent it all.
        EXPECT_TRUE(device->Send("44\r55\r"));
        EXPECT_TRUE(device->Drain());
        DispatchQueued();
        typedWhileOpen = Typed(keyboard);
        return 0;
    };
    f.popTray->Popup(0, 0, f.trayComm->Handle());
    EXPECT_EQ(typedWhileOpen, "");
    EXPECT_FALSE(timerRanWhileOpen);
    EXPECT_TRUE(f.dpPacket->Timer().Enabled()); // counts again
    // The menu's owner, ours, stays in front until the user goes back to
    // another program; the desktop's window stands in for that one.
    SetForegroundWindow(GetDesktopWindow());
    ASSERT_TRUE(PumpUntil([&] { return Typed(keyboard) == "94455"; }, 10000)) << Typed(keyboard);
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

TEST_F(MainWindowTest, KeyStringBoxOpensAfterThePacketWithTheDetectorStopped)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{FOO}"); // every packet ends with "Invalid Key Name"
    SlowBoxes slow(keyboard);
    InstallTypingPlatform(TTypingPlatform(keyboard, keyboard, slow));
    // Longer than the time the box waits for the keys to arrive (300 ms),
    // so that the box is open before the silence is over; well within the
    // time it stays open (1.5 s). With the two times alike, the box and the
    // silence came due together and either could come first.
    packetTimeoutMs = 800;
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());
    std::string typedAtOpen;
    bool timerRanAtOpen = true;
    slow.OnOpen = [&] {
        typedAtOpen = Typed(keyboard);
        timerRanAtOpen = f.dpPacket->Timer().Enabled();
    };

    // "22" has no marker: the detector's timer would deliver it soon after
    // the block, into the box while it is open, if the timer ran meanwhile.
    ASSERT_TRUE(device->Send("11\r22"));
    ASSERT_TRUE(PumpUntil([&] { return LogText().find("Sent: 11{FOO}") != std::string::npos; })) << LogText();
    EXPECT_EQ(slow.shown, 0) << "the box opened inside the typing";
    ASSERT_TRUE(PumpUntil([&] { return slow.shown == 1 && slow.depth == 0; }, 10000));
    EXPECT_EQ(typedAtOpen, "11");
    EXPECT_FALSE(timerRanAtOpen);
    EXPECT_TRUE(f.dpPacket->Timer().Enabled()); // running again once the box closed
    ASSERT_TRUE(PumpUntil([&] { return slow.shown == 2 && slow.depth == 0; }, 10000)) << LogText();
    EXPECT_EQ(Typed(keyboard), "1122");
    EXPECT_EQ(keyboard.MessageBoxes(), (std::vector<TMessageBoxRecord>(2, {"Invalid Key Name", "SendKeys"})));
    InstallTypingPlatform(keyboard);
}

TEST_F(MainWindowTest, KeyStringsThatCannotBeTypedAreToldOnceAtStartAndABadPrefixStopsEveryPacket)
{
    StoreString("EOP_In", "0D0A");
    StoreString("Prefix", "{TAB x}");
    StoreString("EOP_Out", "{TAB -1}");
    TF_Main& f = Create();
    const std::string endKeyProblem =
        "End key is not valid: \"{TAB -1}\": '-1' is not a count from 0 to 65535";
    EXPECT_EQ(shell.BalloonTexts(),
              (std::vector<std::string>{
                  "SerWedge|Prefix is not valid: \"{TAB x}\": 'X' is not a valid integer value",
                  "SerWedge|" + endKeyProblem}));
    EXPECT_TRUE(boxes.empty()) << "no box at start";
    // The end key field says so beside it.
    EXPECT_EQ(f.lblEOP_outError->Caption(), endKeyProblem);
    EXPECT_TRUE(f.lblEOP_outError->Visible());
    EXPECT_GE(f.Panel1->Height(), f.lblEOP_outError->Top() + f.lblEOP_outError->Height());

    Feed(f, "1234\r\n56\r\n");
    const std::string log = LogText();
    EXPECT_NE(log.find("Ignored: 1234"), std::string::npos) << log;
    EXPECT_NE(log.find("Ignored: 56"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sent:"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_TRUE(keyboard.Events().empty());
    EXPECT_EQ(shell.balloons.size(), 2u);
}

TEST_F(MainWindowTest, AnEndKeyThatCannotBeTypedFollowsThePacketWithItsErrorAndNoKey)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{TAB -1}");
    TF_Main& f = Create();
    try {
        Feed(f, "12\r\n");
        ADD_FAILURE() << "no exception left ProcessData";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "EXCEPTION in DataPacket handler [Packet with END]'-1' is not a count from 0 to 65535");
    }
    EXPECT_EQ(Typed(keyboard), "12"); // not 65535 tabs, not one
    EXPECT_TRUE(keyboard.KeysDown().empty());

    // Mended in the field, the message goes before anything is saved.
    f.cbxEOP_out->SetText("{tab}");
    f.cbxEOP_out->OnChange(f.cbxEOP_out);
    EXPECT_EQ(f.lblEOP_outError->Caption(), "");
    EXPECT_FALSE(f.lblEOP_outError->Visible());
    EXPECT_LE(f.Panel1->Height(), f.lblEOP_outError->Top());
    Feed(f, "34\r\n");
    EXPECT_EQ(Typed(keyboard), "1234\t");
}

TEST_F(MainWindowTest, APacketCutShortStopsBeforeItsEndKeyAndIsToldAsAFailure)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    keyboard.LimitNextSendInput(10); // five characters
    try {
        Feed(f, "123456789012\r\n");
        ADD_FAILURE() << "no exception left ProcessData";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "EXCEPTION in DataPacket handler [Packet with END]Typing stopped after 5 of 13 "
                     "characters: the input was blocked");
    }
    EXPECT_EQ(Typed(keyboard), "12345");
    const std::string log = LogText();
    EXPECT_NE(log.find("] Typing stopped after 5 of 13 characters: the input was blocked; not typed: "
                       "6789012{ENTER}"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Sent:"), std::string::npos) << log;
    EXPECT_TRUE(keyboard.KeysDown().empty());
}

TEST_F(MainWindowTest, FatalErrorBoxOpensAfterTheKeysAndReceivedDataWaitsWhileItIsOpen)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "{ENTER x}");
    std::vector<std::string> typedAtOpen, typedAtClose;
    serialBox = [&](const std::string& text, const std::string& caption) {
        serialBoxes.push_back(caption + "|" + text);
        typedAtOpen.push_back(Typed(keyboard));
        // The box's own message loop handles what arrives until the device
        // has sent it all.
        if (serialBoxes.size() == 1) {
            EXPECT_TRUE(device->Send("22\r"));
            EXPECT_TRUE(device->Drain());
        }
        DispatchQueued();
        typedAtClose.push_back(Typed(keyboard));
    };
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());

    ASSERT_TRUE(device->Send("11\r"));
    // The FATAL line is written when the error happens; the box comes later.
    ASSERT_TRUE(PumpUntil([&] { return LogText().find("] FATAL: ") != std::string::npos; })) << LogText();
    EXPECT_TRUE(serialBoxes.empty()) << "the box opened inside the handling of the packet";
    ASSERT_TRUE(PumpUntil([&] { return typedAtClose.size() == 2; }, 15000)) << LogText();
    Pump(4 * kBoxSettleMs);

    const std::string box = "Application Error|EXCEPTION in DataPacket handler [Packet with END]'X' is "
                            "not a valid integer value";
    EXPECT_EQ(serialBoxes, std::vector<std::string>(2, box));
    EXPECT_EQ(typedAtOpen, (std::vector<std::string>{"11", "1122"}));
    EXPECT_EQ(typedAtClose, (std::vector<std::string>{"11", "1122"}));
    EXPECT_EQ(Count(LogText(), "] FATAL: "), 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(keyboard.KeysDown().empty());
}

TEST_F(MainWindowTest, UnwritableLogIsToldOnceInTheLogViewAndABalloonNeverAsABox)
{
    ASSERT_TRUE(device->Available()) << device->Error();
    // The log file's path is a folder: the file cannot be written.
    programFile = "C:\\SerWedgeUnwritableLog.exe";
    std::string logPath = TempPath;
    if (logPath.empty() || logPath.back() != '\\') logPath += '\\';
    logPath += "SerWedgeUnwritableLog.log";
    ASSERT_TRUE(CreateDirectoryA(logPath.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder() { RemoveDirectoryA(path.c_str()); }
    } removeFolder{logPath};

    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    TF_Main& f = Create();
    ASSERT_TRUE(f.comIn->Active());
    const char* const codes[] = {"2420869473430", "5012345678900", "9780201379624"};
    std::string expected;
    for (const char* code : codes) {
        ASSERT_TRUE(device->Send(std::string(code) + "\r\n"));
        expected += std::string(code) + "\r";
    }
    ASSERT_TRUE(PumpUntil([&] { return Typed(keyboard) == expected; }, 10000)) << Typed(keyboard) << "\n"
                                                                               << LogText();
    Pump(4 * kBoxSettleMs); // a box would have opened by now

    const std::string report = "Error when save log file: " + logPath;
    EXPECT_EQ(shell.BalloonTexts(), std::vector<std::string>{"SerWedge|" + report});
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "] " + report), 1) << log;
    for (const char* code : codes)
        EXPECT_EQ(Count(log, std::string("] Sent: ") + code + "{enter}"), 1) << log;
    EXPECT_EQ(Count(log, "FATAL"), 0) << log;
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(serialBoxes.empty());
    EXPECT_TRUE(keyboard.MessageBoxes().empty());
    EXPECT_TRUE(f.comIn->Active());
    EXPECT_TRUE(f.logMain->FileFailed());
}

} // namespace
