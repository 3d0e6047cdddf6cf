// The device's encoding in the test's own process: which encoding the
// "Encoding" value gives, the report of one that cannot be used, and what
// a packet in it types (on the recording keyboard) and logs.

#include <windows.h>

#include "components/serial/registry_win.h"
#include "app/settings/tests/encoding_value_cases.h"
#include "app/windows/tests/main_window_fixture.h"

namespace {

// The log holds a line whose text (after the time stamp) is exactly this.
bool HasLogLine(const std::string& log, const std::string& text)
{
    for (size_t pos = log.find("] " + text); pos != std::string::npos; pos = log.find("] " + text, pos + 1)) {
        const size_t end = pos + 2 + text.size();
        if (end == log.size() || log[end] == '\r' || log[end] == '\n') return true;
    }
    return false;
}

TEST_F(MainWindowTest, EncodingValuesAndTheReportOfOnesThatCannotBeUsed)
{
    // Every value is in the shared table; here, no value, one value taken
    // and one reported, against the system's code pages.
    const struct {
        const char* Stored; // nullptr: no value
        uint32_t CodePage;
        std::string Report;
    } cases[] = {
        {nullptr, GetACP(), ""},
        {"oem", GetOEMCP(), ""},
        {"UTF-16", GetACP(), NotKnownReport("UTF-16")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "(none)");
        ClearSettings();
        if (c.Stored) StoreString("Encoding", c.Stored);
        shell.balloons.clear();
        TF_Main& f = Create();
        EXPECT_EQ(f.DeviceEncoding().CodePage, c.CodePage);
        if (c.Report.empty()) {
            EXPECT_TRUE(shell.balloons.empty());
        } else {
            EXPECT_EQ(shell.BalloonTexts(), std::vector<std::string>{"SerWedge|" + c.Report});
            EXPECT_TRUE(HasLogLine(LogText(), c.Report)) << LogText();
        }
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(f.comIn->Active()); // start-up went on
        Destroy();
    }
    // A value of another type than text.
    ClearSettings();
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("Encoding", 65001);
    }
    shell.balloons.clear();
    TF_Main& f = Create();
    EXPECT_EQ(f.DeviceEncoding().CodePage, GetACP());
    EXPECT_EQ(shell.BalloonTexts(),
              std::vector<std::string>{"SerWedge|Encoding is not a text value (REG_SZ); ANSI is used"});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, Utf8PacketsAreTypedAsTheirCharactersAndInvalidBytesCounted)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    StoreString("Encoding", "UTF-8");
    TF_Main& f = Create();

    Feed(f, "Gr\xC3\xBC\xC3\x9F"
            "e \xCE\xA9\xE2\x82\xAC \xE6\x9D\xB1\xE4\xBA\xAC\xF0\x9F\x98\x80\r\n");
    EXPECT_EQ(keyboard.TypedText(), u"Grüße Ω€ 東京\U0001F600\r");
    EXPECT_TRUE(HasLogLine(LogText(), "Sent: Gr\xC3\xBC\xC3\x9F"
                                      "e \xCE\xA9\xE2\x82\xAC \xE6\x9D\xB1\xE4\xBA\xAC"
                                      "\xF0\x9F\x98\x80{enter}"))
        << LogText();

    // A byte UTF-8 never has and a character cut off at the end: the rest
    // is typed, the two are counted.
    keyboard.Clear();
    Feed(f, "\xFF"
            "ab\xE2\x82\r\n");
    EXPECT_EQ(keyboard.TypedText(), u"ab\r");
    EXPECT_TRUE(HasLogLine(LogText(), "Sent: \xFF"
                                      "ab\xE2\x82{enter} (3 bytes not valid UTF-8, not typed)"))
        << LogText();

    // Nothing valid at all: nothing typed, not even the end key.
    keyboard.Clear();
    Feed(f, "\xC0\xAF\r\n");
    EXPECT_TRUE(keyboard.Events().empty());
    EXPECT_TRUE(HasLogLine(LogText(), "Sent: \xC0\xAF (2 bytes not valid UTF-8, not typed)")) << LogText();
    EXPECT_TRUE(keyboard.KeysDown().empty());
    EXPECT_TRUE(keyboard.MessageBoxes().empty());
}

TEST_F(MainWindowTest, TheEndKeyIsTheUsersTextInTheAnsiCodePageWhateverTheDeviceSends)
{
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "\xFC{tab}"); // ü, as the window gives it
    StoreString("Encoding", "UTF-8");
    keyboard.SetOwnLayout(kFakeGermanLayout);
    TF_Main& f = Create();
    Feed(f, "\xC3\xBC\r");
    EXPECT_EQ(keyboard.TypedText(), u"üü\t");
    EXPECT_TRUE(keyboard.MessageBoxes().empty());
    EXPECT_TRUE(HasLogLine(LogText(), "Sent: \xC3\xBC\xFC{tab}")) << LogText();
}

// Shift-JIS: the second byte of "ソ" (83 5C) and "表" (95 5C) is a
// backslash. Neither ends the packet at the marker 5C nor is translated by
// the Translate line for 5C; the backslash of its own does both.
TEST_F(MainWindowTest, ShiftJisCharactersAreNeitherMarkersNorTranslated)
{
    StoreString("EOP_In", "5C");
    StoreString("EOP_Out", "{enter}");
    StoreString("Encoding", "932");
    StoreString("Translate", "5C={TAB}");
    TF_Main& f = Create();
    Feed(f, "\x83\\\x95\\12\\");
    EXPECT_EQ(keyboard.TypedText(), u"\u30BD\u886812\t\r");
    EXPECT_TRUE(HasLogLine(LogText(), "Sent: \x83\\\x95\\12{TAB}{enter}")) << LogText();
    EXPECT_TRUE(keyboard.MessageBoxes().empty());
}

TEST_F(MainWindowTest, KeyStringDevicesAreDecodedToo)
{
    StoreString("EOP_In", "0D");
    StoreString("EOP_Out", "~");
    StoreString("Encoding", "850");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("DeviceKeyStrings", 1);
    }
    keyboard.SetOwnLayout(kFakeGermanLayout);
    TF_Main& f = Create();
    // 0x81 is ü in code page 850 (and no character in 1252's reading).
    Feed(f, "+a\x16{TAB}\x81\r");
    EXPECT_EQ(keyboard.TypedText(), u"A\tü\r");
    EXPECT_TRUE(keyboard.MessageBoxes().empty());
    EXPECT_TRUE(HasLogLine(LogText(), "Sent: +a{TAB}\x81~ (1 control character not typed)")) << LogText();
}

} // namespace
