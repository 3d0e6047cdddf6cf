// The Options window in the test's own process: it shows the stored values,
// OK stores them and puts them in force for the next packet, a bad pattern
// or Translate line is refused with its message beside the field, Cancel
// and Esc change nothing, and Try it tells at once what a packet becomes.
// Also the start-up report of a pattern that is not valid.

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/windows/UF_Options_win.h"
#include "app/settings/settings_policy.h"
#include "components/serial/registry_win.h"
#include "components/serial/serial_port_win.h"
#include "app/windows/tests/main_window_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Writes the lines as one multi-string value under the user's settings key, creating the key if
// needed. The ASSERT ends this helper alone: after a failure the calling test still goes on.
void StoreLines(const std::string& name, const Lines& lines)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteStringList(name, lines);
}

// Reads a user's value back as text whatever its registry type, so tests compare strings: the
// number 20 gives "20", and a list gives each line followed by a bar, as in "2C={TAB}|". A value
// that is absent gives "(none)", which keeps it apart from one stored as empty text.
std::string Stored(const std::string& name)
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kSettingsKey) || !reg.ValueExists(name)) return "(none)";
    if (reg.GetDataType(name) == REG_DWORD) return std::to_string(reg.ReadInteger(name));
    if (reg.GetDataType(name) == REG_MULTI_SZ) {
        std::string joined;
        for (const std::string& line : reg.ReadStringList(name)) joined += line + "|";
        return joined;
    }
    return reg.ReadString(name);
}

// Runs the steps, one after the other, inside the message loop of the
// Options window opened by acOptions; the last step is to close it.
class OptionsWindowTest : public DialogWindowTest {
protected:
    // The Options window runs its own message loop inside Execute, so the test cannot act on it
    // from the outside. The timer is therefore started first, and its ticks, delivered by that
    // loop, run the steps. Execute comes back when the window has closed, so what the steps
    // capture by reference is still alive while they run.
    void RunOptions(TF_Main& f, std::vector<std::function<void(TF_Options&)>> steps)
    {
        steps_ = std::move(steps);
        main_ = &f;
        waited_ = 0;
        current_ = this;
        // A timer without a window passes no pointer of ours to its callback, which is why the
        // running test is put in current_ beforehand. Its id is not kept here: NextStep receives
        // it and stops the timer.
        SetTimer(nullptr, 0, 50, &OptionsWindowTest::NextStep);
        f.acOptions->Execute();
        // From here a late tick finds no test, hence no window, and stops its own timer without
        // touching the steps or the form.
        current_ = nullptr;
        // A window that closes too early, for instance when a value expected to be refused is
        // accepted, leaves steps behind and shows up here.
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps not run";
        EXPECT_EQ(f.OptionsWindow(), nullptr);
    }

    // A key pressed in the focused control of the Options window.
    static void PressKey(WORD vk)
    {
        HWND focus = GetFocus();
        // Posted rather than sent, so the key passes through the window's message loop, where
        // Enter and Esc are turned into OK and Cancel. It is handled after the step returns, so a
        // step cannot check its effect itself. The focus must already be in the window.
        PostMessageA(focus, WM_KEYDOWN, vk, 1);
        // The last argument marks a key going up: repeat count 1, with the bits for "was down" and
        // "being released" set.
        PostMessageA(focus, WM_KEYUP, vk, 0xC0000001);
    }

private:
    // One tick runs at most one step, which gives the window about 50 ms of its own messages
    // between steps. Posted keys and refused OKs are thus dealt with before the next step looks at
    // the result.
    static void CALLBACK NextStep(HWND, UINT, UINT_PTR id, DWORD)
    {
        OptionsWindowTest* self = current_;
        TF_Options* window = self ? self->main_->OptionsWindow() : nullptr;
        // The window has closed, or RunOptions is over: there is nothing left to drive.
        if (!window) {
            KillTimer(nullptr, id);
            return;
        }
        if (self->steps_.empty()) {
            // The last step should have closed the window.
            if (++self->waited_ < 100) return;
            // After 100 ticks without steps, about 5 seconds, the test is failed and the window
            // cancelled. Without that click Execute would not return and the whole run would hang.
            // The timer goes first so that no further tick reports the same failure.
            KillTimer(nullptr, id);
            ADD_FAILURE() << "the Options window is still open";
            window->btnCancel->Click();
            return;
        }
        // Taken out of the list before it runs: if a step handles messages itself, a tick arriving
        // meanwhile finds the next step and not this one again.
        auto step = std::move(self->steps_.front());
        self->steps_.erase(self->steps_.begin());
        step(*window);
    }

    // Steps still to run, the next one at the front; empty means the window is expected to close.
    std::vector<std::function<void(TF_Options&)>> steps_;
    TF_Main* main_ = nullptr;
    // Ticks counted since the steps ran out, not the time a single step takes.
    int waited_ = 0;
    // The test whose RunOptions is in progress, otherwise null. There is one for the class, so
    // calls to RunOptions must not be nested.
    static OptionsWindowTest* current_;
};

OptionsWindowTest* OptionsWindowTest::current_ = nullptr;

// Goes the whole way round: registry to fields, edited fields back to the registry, and from there
// to the handling of the next packets. The stored values are put in place before Create so that
// the window starts with them.
TEST_F(OptionsWindowTest, ShowsTheStoredValuesAndOkStoresTheEditedOnesForTheNextPacket)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    StoreString("Prefix", "{F2}");
    StoreLines("Translate", {"1D={F8}", "1E=|"});
    StoreString("Filter", "^US,");
    StoreString("Encoding", "850");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("KeyDelay", 20);
    }
    TF_Main& f = Create();
    ASSERT_TRUE(f.acOptions->Enabled());
    EXPECT_EQ(f.miOptions->Caption, "Options...");

    RunOptions(f, {[&](TF_Options& o) {
                   EXPECT_TRUE(o.Visible());
                   EXPECT_FALSE(IsWindowEnabled(f.Handle())) << "the main window waits";
                   // An action's Enabled is worked out by Update, so it is asked for afresh while
                   // the window is open.
                   f.acOptions->Update();
                   EXPECT_FALSE(f.acOptions->Enabled()) << "not twice at once";
                   EXPECT_EQ(o.edKeyDelay->Text(), "20");
                   EXPECT_FALSE(o.cbDeviceKeyStrings->Checked());
                   EXPECT_EQ(o.edPrefix->Text(), "{F2}");
                   // The list of lines is shown as one text joined by line breaks, with none after
                   // the last.
                   EXPECT_EQ(o.edTranslate->Text(), "1D={F8}\r\n1E=|");
                   EXPECT_EQ(o.edFilter->Text(), "^US,");
                   EXPECT_EQ(o.edExtract->Text(), "");
                   EXPECT_EQ(o.cbxEncoding->Text(), "850");
                   // The first field of the first page: the box's edit.
                   EXPECT_EQ(o.pcPages->ActivePageIndex(), 0);
                   EXPECT_TRUE(IsChild(o.cbxEncoding->Handle(), GetFocus()));

                   o.edKeyDelay->SetText("0");
                   o.edPrefix->SetText("");
                   // The line break at the end adds no empty line: what is stored below is the
                   // single line "2C={TAB}|".
                   o.edTranslate->SetText("2C={TAB}\r\n");
                   o.edFilter->SetText("^ST,");
                   o.edExtract->SetText("([+-]?\\d+\\.\\d+)\\s*kg");
                   o.cbxEncoding->SetText("UTF-8");
                   o.edFilter->SetFocus();
                   // The key is posted, so OK runs after this step has returned. As this is the
                   // last step, the window has to close from it.
                   PressKey(VK_RETURN); // OK
               }});
    EXPECT_TRUE(IsWindowEnabled(f.Handle()));
    EXPECT_EQ(Stored("KeyDelay"), "0");
    // Only what was changed is written: the box left as it was stays unset.
    EXPECT_EQ(Stored("DeviceKeyStrings"), "(none)");
    // Emptied by the user, Prefix is stored as empty text and not removed; a missing value would
    // read "(none)".
    EXPECT_EQ(Stored("Prefix"), "");
    EXPECT_EQ(Stored("Translate"), "2C={TAB}|");
    EXPECT_EQ(Stored("Filter"), "^ST,");
    EXPECT_EQ(Stored("Extract"), "([+-]?\\d+\\.\\d+)\\s*kg");
    EXPECT_EQ(Stored("Encoding"), "UTF-8");
    // 65001 is the Windows code page number of UTF-8.
    EXPECT_EQ(f.DeviceEncoding().CodePage, 65001u);
    // The main window's own values are saved by their own command only.
    EXPECT_EQ(Stored("EOP_Out"), "{enter}");

    // In force for the next packet.
    Feed(f, "US,GS,+  12.351kg\r\nST,GS,+  12.345kg\r\n");
    // "^ST," drops the US line and passes the ST line. In "+  12.345kg" the sign is parted from
    // the digits by spaces, so the optional sign of Extract matches nothing and group 1 is
    // "12.345". The old prefix {F2} is gone, and the end key still comes from the main window.
    EXPECT_NE(LogText().find("Ignored: US,GS,+  12.351kg"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("Sent: 12.345{enter}"), std::string::npos) << LogText();
    EXPECT_TRUE(boxes.empty());
}

// A refused OK must store nothing at all, even for fields that are good, and each field must tell
// its own reason. The window stays open in between, which is why the test is cut into steps.
TEST_F(OptionsWindowTest, BadFieldsAreRefusedBesideThemAndCancelChangesNothing)
{
    StoreString("Extract", "(\\d+)");
    TF_Main& f = Create();
    // A copy of the settings in force, compared after each way of cancelling: the registry staying
    // the same would not show that the running program did too.
    const TSettings before = f.CurrentSettings();
    RunOptions(
        f,
        {[&](TF_Options& o) {
             // One above the largest delay allowed, 1000.
             o.edKeyDelay->SetText("1001");
             o.edPrefix->SetText("{TAB x}");
             o.edTranslate->SetText("1D={F8}\r\nXX=1");
             o.edFilter->SetText("^ST,(");
             o.edExtract->SetText("(\\d+\\.");
             o.cbxEncoding->SetText("UTF-16");
             o.btnOK->Click();
         },
         [&](TF_Options& o) {
             EXPECT_TRUE(o.Visible()) << "refused: the window stays";
             EXPECT_EQ(o.lblKeyDelayError->Caption(), "must be 0 to 1000 milliseconds");
             EXPECT_EQ(o.lblPrefixError->Caption(),
                       "Prefix is not valid: \"{TAB x}\": 'X' is not a valid integer value");
             EXPECT_EQ(o.lblTranslateError->Caption(),
                       "Translate is not valid: line 2: XX is not a hexadecimal byte (two digits, 00 to FF)");
             // Positions count from 1, and a missing parenthesis is noticed after the last
             // character: "^ST,(" has 5, so 6; the Extract pattern "(\d+\." has 6, so 7.
             EXPECT_EQ(o.lblFilterError->Caption(), "Filter pattern is not valid: missing ) at 6");
             EXPECT_EQ(o.lblExtractError->Caption(), "Extract pattern is not valid: missing ) at 7");
             EXPECT_EQ(o.lblEncodingError->Caption(),
                       "Encoding \"UTF-16\" is not known (ANSI, UTF-8, OEM or a code page number)");
             EXPECT_EQ(Stored("Extract"), "(\\d+)");
             EXPECT_EQ(Stored("KeyDelay"), "(none)");

             // Mended, a field's message goes with the next OK.
             o.edKeyDelay->SetText("5");
             // The other fields are still bad, so this OK is refused as well. It does check
             // everything again, which clears the message of the mended field while the rest keep
             // theirs.
             o.btnOK->Click();
         },
         [&](TF_Options& o) {
             EXPECT_EQ(o.lblKeyDelayError->Caption(), "");
             EXPECT_NE(o.lblExtractError->Caption(), "");
             o.edExtract->SetFocus();
             PressKey(VK_ESCAPE); // Cancel
         }});
    EXPECT_EQ(Stored("Extract"), "(\\d+)");
    EXPECT_EQ(Stored("KeyDelay"), "(none)");
    EXPECT_EQ(Stored("Filter"), "(none)");
    EXPECT_EQ(Stored("Prefix"), "(none)");
    EXPECT_EQ(f.CurrentSettings(), before);

    // The close box is a Cancel too.
    RunOptions(f, {[&](TF_Options& o) {
                   o.edExtract->SetText("x");
                   // Posted so that the window closes from its own loop, after the step has
                   // returned, and not in the middle of the step.
                   PostMessageA(o.Handle(), WM_CLOSE, 0, 0);
               }});
    EXPECT_EQ(Stored("Extract"), "(\\d+)");
    EXPECT_EQ(f.CurrentSettings(), before);
}

// The tray's "Send request", or nullptr while the menu does not offer it.
TMenuItem* SendRequestItem(TF_Main& f)
{
    // Looks the entry up by its caption, as its place depends on what the menu offers. UpdateItems
    // has to be called before, since the menu is brought up to date there.
    for (int i = 0; i < f.popTray->Count(); ++i)
        if (f.popTray->Items(i)->Caption == "Send request") return f.popTray->Items(i);
    return nullptr;
}

// Three rounds with the same form: bad values refused, good ones stored and in use without a
// restart, and the request taken away again. The tray menu and the log show what is in force.
TEST_F(OptionsWindowTest, RequestValuesAreRefusedBesideTheirFieldsOrStoredAndPutInForce)
{
    StoreString("EOP_In", "0D0A");
    TF_Main& f = Create();
    f.popTray->UpdateItems();
    EXPECT_EQ(SendRequestItem(f), nullptr) << "no Request: not offered";
    RunOptions(f, {[&](TF_Options& o) {
                       TRequestFields& r = *o.requests_;
                       EXPECT_EQ(r.edRequestTimeout->Text(), "2000");
                       EXPECT_EQ(r.edRequestInterval->Text(), "0");
                       // Each value breaks a different rule: an unknown escape, a pulse of 0 ms,
                       // an interval between 0 and the least allowed 50, a second key after the
                       // hotkey, a number above 86400000, and a unit after the digits.
                       r.edRequest->SetText("SI\\q");
                       r.edConnectRequest->SetText("{DTR 0}");
                       r.edRequestInterval->SetText("10");
                       r.edRequestHotkey->SetText("{F9}x");
                       r.edRequestTimeout->SetText("99999999");
                       r.edSkipRepeats->SetText("2s");
                       o.btnOK->Click();
                   },
                   [&](TF_Options& o) {
                       TRequestFields& r = *o.requests_;
                       EXPECT_TRUE(o.Visible()) << "refused: the window stays";
                       // Counted from 1 in the text of the field, SI\q, where the backslash is the
                       // third character.
                       EXPECT_EQ(r.lblRequestError->Caption(), "unknown escape \\q at 3");
                       EXPECT_EQ(r.lblConnectRequestError->Caption(),
                                 "{DTR ms} needs milliseconds from 1 to 5000 at 1");
                       EXPECT_EQ(r.lblRequestIntervalError->Caption(), "0, or 50 to 86400000");
                       EXPECT_EQ(r.lblRequestHotkeyError->Caption(), "a hotkey is one key: \"x\" follows it");
                       EXPECT_EQ(r.lblRequestTimeoutError->Caption(), "0 to 86400000");
                       EXPECT_EQ(r.lblSkipRepeatsError->Caption(), "milliseconds, digits only");
                       EXPECT_EQ(Stored("Request"), "(none)");

                       r.edRequest->SetText("SI\\r\\n");
                       r.edConnectRequest->SetText("");
                       r.edRequestInterval->SetText("0");
                       r.edRequestHotkey->SetText("^%{F11}");
                       // Zero is a value of its own here. It differs from the 2000 shown, so it is
                       // written, while the interval's 0 equals what was shown and stays unset.
                       r.edRequestTimeout->SetText("0");
                       r.edSkipRepeats->SetText("2000");
                       r.cbRequestAfterPacket->SetChecked(false);
                       o.btnOK->Click();
                   }});
    EXPECT_EQ(Stored("Request"), "SI\\r\\n");
    EXPECT_EQ(Stored("RequestInterval"), "(none)"); // as it was shown
    EXPECT_EQ(Stored("RequestHotkey"), "^%{F11}");
    EXPECT_EQ(Stored("RequestAfterPacket"), "(none)");
    EXPECT_EQ(Stored("RequestTimeout"), "0");
    EXPECT_EQ(Stored("SkipRepeats"), "2000");

    // The tray offers the request, after Disconnect; it goes out and is logged.
    f.popTray->UpdateItems();
    TMenuItem* item = SendRequestItem(f);
    ASSERT_NE(item, nullptr);
    // The place counts from 0, so this is the fourth entry.
    EXPECT_EQ(f.popTray->Items(3), item);
    item->Click();
    // The log writes the bytes that cannot be printed as hexadecimal: the carriage return and line
    // feed of the request appear as \0Dh and \0Ah.
    EXPECT_NE(LogText().find("Request sent: SI\\0Dh\\0Ah"), std::string::npos) << LogText();

    // SkipRepeats in force for the next packets.
    Feed(f, "5\r\n5\r\n6\r\n");
    // The three packets arrive well within the 2000 ms: the second 5 is a repeat and is dropped,
    // while 6 differs from the packet before it and is typed.
    EXPECT_NE(LogText().find("Sent: 5"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("Ignored: repeat of 5"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("Sent: 6"), std::string::npos) << LogText();

    // Without a Request the menu no longer offers it.
    RunOptions(f, {[&](TF_Options& o) {
                   o.requests_->edRequest->SetText("");
                   o.btnOK->Click();
               }});
    f.popTray->UpdateItems();
    EXPECT_EQ(SendRequestItem(f), nullptr);
}

// Bad values can reach the registry without the Options window, so the start has to cope with
// them: each is told, and the request itself keeps working.
TEST_F(MainWindowTest, RequestValuesThatCannotBeUsedAndAHotkeyHeldElsewhereAreToldOnceAtStart)
{
    // Another program holds Ctrl+Alt+F11.
    ASSERT_TRUE(RegisterHotKey(nullptr, 0x7001, MOD_CONTROL | MOD_ALT, VK_F11));
    StoreString("EOP_In", "0D0A");
    StoreString("Request", "SI\\r\\n");
    StoreString("RequestHotkey", "^%{F11}");
    StoreString("ConnectRequest", "{BEEP 1}");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        // Written straight to the registry, past the check of the Options window, which would
        // refuse 10.
        reg.WriteInteger("RequestInterval", 10);
    }
    TF_Main& f = Create();
    const std::vector<std::string> told = {
        "RequestInterval must be 0 or 50 to 86400000 milliseconds, not 10",
        "ConnectRequest is not valid: unknown item {BEEP 1} at 1",
        "The request hotkey ^%{F11} is held by another program",
    };
    std::vector<std::string> balloons;
    for (const std::string& text : told) {
        EXPECT_NE(LogText().find(text), std::string::npos) << LogText();
        balloons.push_back("SerWedge|" + text);
    }
    // Counted and not just searched for: a second balloon with the same text would be a failure.
    const std::vector<std::string> shown = shell.BalloonTexts();
    for (const std::string& balloon : balloons)
        EXPECT_EQ(std::count(shown.begin(), shown.end(), balloon), 1) << balloon;

    // The rest works: the tray's request goes out.
    f.popTray->UpdateItems();
    ASSERT_NE(SendRequestItem(f), nullptr);
    SendRequestItem(f)->Click();
    EXPECT_NE(LogText().find("Request sent: SI\\0Dh\\0Ah"), std::string::npos) << LogText();
    // Other settings put in force again: the hotkey is not told twice.
    f.ApplyOptions(f.CurrentSettings());
    // The hotkey is still held, so putting the settings in force fails for it again; the count
    // must stay at 1.
    const std::vector<std::string> later = shell.BalloonTexts();
    EXPECT_EQ(std::count(later.begin(), later.end(), balloons[2]), 1);
    // A hotkey belongs to the thread that registered it, here the test's own, and is given back so
    // that later tests in this process can register it.
    UnregisterHotKey(nullptr, 0x7001);
}

// Each case goes through both readers of the key strings: Try it, which answers as soon as a field
// changes, and Edited, which checks the fields and fills in the messages beside them.
TEST(OptionsWindow, KeyStringsThatCannotBeTypedAreRefusedBesideTheirFieldAndTryItSaysWhy)
{
    // Read as typing reads them; the end key is the main window's field,
    // Try it tells about it all the same.
    const struct {
        std::string prefix;
        std::string translate;
        std::string endKeys;
        std::string prefixError;
        std::string translateError;
        // The expected Try it text: the reason when something cannot be typed, otherwise the keys
        // that would be.
        std::string told;
    } cases[] = {
        {"{TAB -1}", "", "{enter}", "Prefix is not valid: \"{TAB -1}\": '-1' is not a count from 0 to 65535",
         "", "Not valid: Prefix \"{TAB -1}\": '-1' is not a count from 0 to 65535"},
        {"{ENTR}", "", "{enter}", "Prefix is not valid: \"{ENTR}\" names no key", "",
         "Not valid: Prefix \"{ENTR}\" names no key"},
        {"", "1D={F8}\r\n1E={TAB 65536}", "{enter}", "",
         "Translate is not valid: line 2: \"{TAB 65536}\": '65536' is not a count from 0 to 65535",
         "Not valid: Translate line 2: \"{TAB 65536}\": '65536' is not a count from 0 to 65535"},
        {"", "1D=x{TAB", "{enter}", "", "Translate is not valid: line 1: \"{TAB\" has no closing }",
         "Not valid: Translate line 1: \"{TAB\" has no closing }"},
        {"", "", "{TAB x}", "", "", "Not valid: End key \"{TAB x}\": 'X' is not a valid integer value"},
        {"{TAB 0}{F2 $FFFF}", "1D={TAB 65535}", "{enter}", "", "", "Types: {TAB 0}{F2 $FFFF}1234{enter}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix + c.translate + c.endKeys);
        TSettings s;
        // The end keys have no field in this window, so they can be given only through the
        // settings it is opened with.
        s.EndKeys = c.endKeys;
        TF_Options o(s);
        o.edPrefix->SetText(c.prefix);
        o.edTranslate->SetText(c.translate);
        o.edTryIt->SetText("1234");
        EXPECT_EQ(o.lblTryItResult->Caption(), c.told);
        // Edited gives no settings when a field of this window is bad. The bad end key "{TAB x}"
        // belongs to the main window and does not hold OK back. The labels are read after this
        // call because it sets them. The last case holds the limits that are accepted: 0, 65535
        // and $FFFF, the same number in hexadecimal.
        EXPECT_EQ(o.Edited().has_value(), c.prefixError.empty() && c.translateError.empty());
        EXPECT_EQ(o.lblPrefixError->Caption(), c.prefixError);
        EXPECT_EQ(o.lblTranslateError->Caption(), c.translateError);
    }
}

// No OK is pressed in this test: each result comes from the fields as they stand, and the changes
// build on one another from top to bottom.
TEST(OptionsWindow, TryItTellsAtOnceWhatAScaleLineAndAGs1CodeBecome)
{
    TSettings s;
    s.EndKeys = "{enter}";
    s.Filter = "^ST,";
    s.Extract = "([+-]?\\d+\\.\\d+)\\s*kg";
    TF_Options o(s);
    EXPECT_EQ(o.lblTryItResult->Caption(), "");
    // The field takes bytes that cannot be typed as \x and two digits. The line end is not part of
    // what Extract picks out, so it leaves no trace in the result.
    o.edTryIt->SetText("ST,GS,+  12.345kg\\x0D\\x0A");
    EXPECT_EQ(o.lblTryItResult->Caption(), "Types: 12.345{enter}");
    o.edTryIt->SetText("US,GS,+  12.351kg");
    EXPECT_EQ(o.lblTryItResult->Caption(), "Ignored: the Filter finds no match");

    // Each field counts at once, before OK.
    o.edFilter->SetText("");
    o.edExtract->SetText("");
    o.edPrefix->SetText("{F2}");
    o.edTranslate->SetText("1D={F8}");
    // Just two digits belong to an escape, so \x1E10ABC is the byte 1E followed by the text 10ABC.
    // Translate names 1D alone at first, so 1E is reported as not typed until its own line is
    // added below.
    o.edTryIt->SetText("]d20109501101530008\\x1D17251231\\x1E10ABC");
    EXPECT_EQ(o.lblTryItResult->Caption(),
              "Types: {F2}]d20109501101530008{F8}17251231{1E not typed}10ABC{enter}");
    o.edTranslate->SetText("1D={F8}\r\n1E=[RS]");
    EXPECT_EQ(o.lblTryItResult->Caption(), "Types: {F2}]d20109501101530008{F8}17251231[RS]10ABC{enter}");
    o.edFilter->SetText("(");
    EXPECT_EQ(o.lblTryItResult->Caption(), "Ignored: Filter pattern is not valid: missing ) at 2");

    // The device's bytes in the encoding of the field, shown in the ANSI
    // code page of the window.
    o.edFilter->SetText("");
    o.edPrefix->SetText("");
    o.cbxEncoding->SetText("UTF-8");
    o.edTryIt->SetText("Gr\\xC3\\xBC\\xC3\\x9Fe\\xFF");
    // C3 BC and C3 9F are the UTF-8 forms of two letters that code page 1252 holds as FC and DF;
    // FF cannot occur in UTF-8 and is counted as the one bad byte. The literal is split before the
    // "e", which would otherwise be read as a third digit of \xDF.
    EXPECT_EQ(o.lblTryItResult->Caption(), "Types: Gr\xFC\xDF"
                                           "e{enter} (1 byte not valid UTF-8, not typed)");
}

// The rules on the Data page: a list with each rule's problem beside it,
// the buttons that add, change, remove and move the picked rule, what
// becomes of a packet no rule matches; Try it names the rule that matched.
TEST(OptionsWindow, RulesAreEditedInTheirListAndTryItNamesTheRuleThatMatched)
{
    TSettings s;
    s.EndKeys = "{ENTER}";
    // The empty rule in the middle is dropped, so the bad one is shown as rule 2 and not 3. It
    // asks for group 3 of a pattern with two groups.
    s.Rules = {"^S D => x", "", "(a)(b) => $3"};
    s.NoRuleMatch = "ignore";
    TF_Options o(s);
    TRulesFields& r = *o.rules_;
    // The lines as the list shows them, with number and problem; r.Rules() gives the bare rules.
    const auto items = [&] {
        std::vector<std::string> lines;
        for (int i = 0; i < r.lbRules->Items().Count(); ++i) lines.push_back(r.lbRules->Items().Strings(i));
        return lines;
    };
    EXPECT_EQ(items(), (std::vector<std::string>{
                           "1  ^S D => x", "2  (a)(b) => $3    <- $3 names no group (the pattern has 2)"}));
    EXPECT_EQ(r.lblRulesError->Caption(), "Rule 2: $3 names no group (the pattern has 2)");
    EXPECT_EQ(r.cbxNoRuleMatch->Text(), "Ignore");
    // Edited refuses the settings while a rule is bad, and words the message beside the list anew,
    // as the next check shows.
    EXPECT_FALSE(o.Edited());
    EXPECT_EQ(r.lblRulesError->Caption(),
              "Rules is not valid: rule 2: $3 names no group (the pattern has 2)");

    // The bad rule picked, mended and put in its place; a rule added after
    // it; moved up; the first one removed.
    r.lbRules->SetItemIndex(1);
    r.edRule->SetText("^S S\\s+(-?[\\d.]+)\\s+(\\S+) => ${1:number 0.000}{TAB}$2");
    EXPECT_EQ(r.lblRuleError->Caption(), "");
    // Change replaces the picked rule, Add puts the new one after it and picks it, and Up moves
    // the picked one. From D, bad the list thus becomes D, S; then D, S, digits; then D, digits,
    // S, with the digits rule still picked at index 1.
    r.btnRuleChange->Click();
    r.edRule->SetText("^(\\d+)$ => ${1:pad 8 0}");
    r.btnRuleAdd->Click();
    r.btnRuleUp->Click();
    EXPECT_EQ(r.Rules(),
              (std::vector<std::string>{"^S D => x", "^(\\d+)$ => ${1:pad 8 0}",
                                        "^S S\\s+(-?[\\d.]+)\\s+(\\S+) => ${1:number 0.000}{TAB}$2"}));
    EXPECT_EQ(r.lbRules->ItemIndex(), 1);
    EXPECT_EQ(r.lblRulesError->Caption(), "");
    r.lbRules->SetItemIndex(0);
    r.btnRuleRemove->Click();
    ASSERT_EQ(r.Rules().size(), 2u);

    // The digits rule is tried first and does not match the whole line, so the second one answers:
    // group 1 is 0.125, group 2 is kg.
    o.edTryIt->SetText("S S     0.125 kg");
    EXPECT_EQ(o.lblTryItResult->Caption(), "Rule 2: 0.125{TAB}kg{ENTER}");
    o.edTryIt->SetText("42");
    EXPECT_EQ(o.lblTryItResult->Caption(), "Rule 1: 00000042{ENTER}");
    // The rule for "S D" was removed above, so this line now falls to the choice for packets
    // without a match.
    o.edTryIt->SetText("S D     0.120 kg");
    EXPECT_EQ(o.lblTryItResult->Caption(), "Ignored: no rule matches");
    r.cbxNoRuleMatch->SetText("Type");
    // The packet in Try it stays the same, so the box's change handler is called directly before
    // the result is read.
    r.cbxNoRuleMatch->OnChange(r.cbxNoRuleMatch);
    EXPECT_EQ(o.lblTryItResult->Caption(), "Types: S D     0.120 kg{ENTER}");

    // A rule being written is checked as it is typed.
    r.edRule->SetText("(x => $1");
    // The pattern ends before the arrow: "(x" has two characters, so the parenthesis is missed at
    // 3.
    EXPECT_EQ(r.lblRuleError->Caption(), "pattern is not valid: missing ) at 3");

    // The bad text still standing in the rule's edit does not hold this back: it was never added,
    // and the rules in the list are what counts.
    const std::optional<TSettings> edited = o.Edited();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Rules, r.Rules());
    EXPECT_EQ(edited->NoRuleMatch, "Type");
}

// A pattern that cannot be read must not let packets through unfiltered: nothing is typed, not
// even for "7". The user hears of it by one balloon, and the two packets add no more.
TEST_F(MainWindowTest, APatternThatIsNotValidIsToldOnceAtStartAndEveryPacketIsIgnored)
{
    StoreString("EOP_In", "0D0A");
    StoreString("Extract", "(\\d+\\.");
    TF_Main& f = Create();
    EXPECT_EQ(shell.BalloonTexts(),
              (std::vector<std::string>{"SerWedge|Extract pattern is not valid: missing ) at 7"}));
    EXPECT_TRUE(boxes.empty()) << "no box at start";
    Feed(f, "12.5\r\n7\r\n");
    const std::string log = LogText();
    EXPECT_NE(log.find("Ignored: 12.5"), std::string::npos) << log;
    EXPECT_NE(log.find("Ignored: 7"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sent:"), std::string::npos) << log;
    EXPECT_TRUE(keyboard.Events().empty());
    EXPECT_EQ(shell.balloons.size(), 1u);
}

} // namespace

// --- the administrator's values ------------------------------------------------

namespace {

// Called for each window inside the one asked about, also those nested in pages. The count is
// reached through p, which must point to an int.
BOOL CALLBACK CollectNote(HWND w, LPARAM p)
{
    char text[64] = "";
    GetWindowTextA(w, text, sizeof text);
    // Shown as such, also while the window itself is hidden.
    if (std::string(text) == kSetByAdministrator && (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE))
        ++*reinterpret_cast<int*>(p);
    // TRUE goes on to the next window; FALSE would end the count here.
    return TRUE;
}

// How many "Set by your administrator" notes a window shows.
int Notes(HWND window)
{
    int n = 0;
    EnumChildWindows(window, CollectNote, reinterpret_cast<LPARAM>(&n));
    return n;
}

} // namespace

// Policy stands over the user's values without replacing them: KeyDelay has both, EOP_Out has
// both, and Filter has the policy's alone. Each way of saving is then used to see that the user's
// own stay as they were.
TEST_F(OptionsWindowTest, PolicyValuesAreUsedShownDisabledWithANoteAndNeverWritten)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        reg.WriteInteger("KeyDelay", 20);
    }
    StorePolicyString("EOP_Out", "{tab}");
    StorePolicyNumber("KeyDelay", 0);
    StorePolicyString("Filter", "^A");
    TF_Main& f = Create();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The main window: the end key is the policy's, shown but not editable.
    EXPECT_EQ(f.cbxEOP_out->Text(), "{tab}");
    EXPECT_FALSE(IsWindowEnabled(f.cbxEOP_out->Handle()));
    EXPECT_TRUE(IsWindowEnabled(f.edEOP_in->Handle()));
    // One note, for the end key; the delay and the filter are shown in the Options window, which
    // has the other two.
    EXPECT_EQ(Notes(f.Handle()), 1);
    Feed(f, "A1\r\nB2\r\n");
    EXPECT_EQ(Typed(keyboard), "A1\t");
    EXPECT_NE(LogText().find("Sent: A1{tab}"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("Ignored: B2"), std::string::npos) << LogText();

    // "Save current settings" writes the user's marker, never the end key.
    f.edEOP_in->SetText("0D");
    f.acSaveConfig->Execute();
    EXPECT_EQ(Stored("EOP_In"), "0D");
    // The box showed {tab} while saving, yet the user's {enter} is still there, ready for when the
    // policy is lifted.
    EXPECT_EQ(Stored("EOP_Out"), "{enter}");

    RunOptions(f, {[&](TF_Options& o) {
                   EXPECT_EQ(o.edKeyDelay->Text(), "0");
                   EXPECT_FALSE(IsWindowEnabled(o.edKeyDelay->Handle()));
                   EXPECT_EQ(o.edFilter->Text(), "^A");
                   EXPECT_FALSE(IsWindowEnabled(o.edFilter->Handle()));
                   EXPECT_TRUE(IsWindowEnabled(o.edPrefix->Handle()));
                   EXPECT_TRUE(IsWindowEnabled(o.cbDeviceKeyStrings->Handle()));
                   EXPECT_EQ(Notes(o.Handle()), 2);
                   o.edPrefix->SetText("{F2}");
                   o.btnOK->Click();
               }});
    // OK writes the user's own values, not the policy's.
    EXPECT_EQ(Stored("Prefix"), "{F2}");
    EXPECT_EQ(Stored("KeyDelay"), "20");
    EXPECT_EQ(Stored("Filter"), "(none)");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The rules are spread over a list, an edit and several buttons, and a policy has to close them
// together while the rest of the window stays in use.
TEST_F(OptionsWindowTest, RulesSetByPolicyCannotBeEditedInTheList)
{
    StoreString("EOP_In", "0D0A");
    StorePolicyString("Rules", "^(\\d+)$ => N$1");
    StorePolicyString("NoRuleMatch", "Ignore");
    TF_Main& f = Create();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    Feed(f, "12\r\nAB\r\n");
    // "12" becomes N12 by the rule; "AB" matches nothing and is dropped by the policy's Ignore.
    EXPECT_EQ(Typed(keyboard), "N12");

    RunOptions(f, {[&](TF_Options& o) {
                   const TRulesFields& rules = *o.rules_;
                   ASSERT_EQ(rules.Rules().size(), 1u);
                   for (const TControl* c : {static_cast<const TControl*>(rules.lbRules),
                                             static_cast<const TControl*>(rules.edRule),
                                             static_cast<const TControl*>(rules.btnRuleAdd),
                                             static_cast<const TControl*>(rules.btnRuleRemove),
                                             static_cast<const TControl*>(rules.btnRuleUp),
                                             static_cast<const TControl*>(rules.cbxNoRuleMatch)})
                       EXPECT_FALSE(IsWindowEnabled(c->Handle()));
                   EXPECT_TRUE(IsWindowEnabled(o.edPrefix->Handle()));
                   // One note for the rules and one for NoRuleMatch, not one for each control.
                   EXPECT_EQ(Notes(o.Handle()), 2);
                   o.btnOK->Click();
               }});
    EXPECT_EQ(Stored("Rules"), "(none)");
    EXPECT_EQ(Stored("NoRuleMatch"), "(none)");
}

TEST_F(MainWindowTest, ARecommendedValueIsUsedUntilTheUserSetsTheirOwn)
{
    StoreString("EOP_In", "0D0A");
    // The last argument makes it a recommendation: a default that the user may replace, so the box
    // stays enabled and carries no note.
    StorePolicyString("EOP_Out", "{tab}", true);
    TF_Main& f = Create();
    EXPECT_EQ(f.cbxEOP_out->Text(), "{tab}");
    EXPECT_TRUE(IsWindowEnabled(f.cbxEOP_out->Handle()));
    EXPECT_EQ(Notes(f.Handle()), 0);
    Feed(f, "5\r\n");
    EXPECT_EQ(Typed(keyboard), "5\t");

    // Saved with another change: the recommendation left alone is not
    // written, so a later change of it still reaches the user.
    f.edEOP_in->SetText("0D");
    f.acSaveConfig->Execute();
    EXPECT_EQ(Stored("EOP_In"), "0D");
    EXPECT_EQ(Stored("EOP_Out"), "(none)");

    f.cbxEOP_out->SetText("{enter}");
    f.acSaveConfig->Execute();
    // The window is made anew to show that the user's choice is read from the registry and wins
    // over the recommendation. The keyboard is cleared so that Typed tells about the second window
    // alone.
    Destroy();
    keyboard.Clear();
    TF_Main& again = Create();
    EXPECT_EQ(again.cbxEOP_out->Text(), "{enter}");
    // The end marker saved above is 0D, so a carriage return alone completes this packet; the \r
    // expected below is the Enter key typed after it.
    Feed(again, "6\r");
    EXPECT_EQ(Typed(keyboard), "6\r");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Each policy value fails in its own way: a marker that is not hexadecimal, a number where text
// belongs, and a delay above 1000. The user's values take over where there are some.
TEST_F(MainWindowTest, ABadPolicyValueIsToldOnceAndTheUsersValueIsUsed)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    StorePolicyString("EOP_In", "0.");
    StorePolicyNumber("KeyDelay", 5000);
    StorePolicyNumber("EOP_Out", 9); // not text
    TF_Main& f = Create();
    // An ASSERT, because the lines below index the three boxes.
    ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find("Policy value 'EOP_In' cannot be used: '$0.' is not a valid integer value"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[1].find("Policy value 'EOP_Out' cannot be used: Invalid data type for 'EOP_Out'"),
              std::string::npos)
        << boxes[1];
    EXPECT_NE(boxes[2].find("Policy value 'KeyDelay' cannot be used: KeyDelay must be 0 to 1000"),
              std::string::npos)
        << boxes[2];
    // The user's values, editable.
    EXPECT_EQ(f.edEOP_in->Text(), "0D0A");
    EXPECT_TRUE(IsWindowEnabled(f.edEOP_in->Handle()));
    EXPECT_EQ(f.cbxEOP_out->Text(), "{enter}");
    // A policy value that was refused locks nothing and earns no note.
    EXPECT_EQ(Notes(f.Handle()), 0);
    Feed(f, "7\r\n");
    EXPECT_EQ(Typed(keyboard), "7\r");
}

// The port's record by policy: the port and its line settings are the
// site's; the port box and "COM parameters" are disabled, and "Save current
// settings" leaves the user's record as it was.
TEST_F(MainWindowTest, ThePolicysPortRecordIsUsedItsControlsDisabledAndNeverSaved)
{
    StorePortNumber(1);
    StoreString("EOP_In", "0D0A");
    {
        // A second port object serves to write the site's record in the form the program reads,
        // with a number and speed that differ from the user's.
        TSerialPort site;
        site.SetPortNumber(2);
        site.SetBaudRate(19200);
        site.SaveToRegistry(HKEY_LOCAL_MACHINE, PolicyKeyOf(kSettingsKey), "ComConfig");
    }
    TF_Main& f = Create({"COM1", "COM2"});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(f.comIn->PortNumber(), 2);
    EXPECT_EQ(f.comIn->BaudRate(), 19200u);
    EXPECT_FALSE(IsWindowEnabled(f.pbIn->Handle()));
    f.acConfig->Update();
    EXPECT_FALSE(f.acConfig->Enabled());
    EXPECT_EQ(Notes(f.Handle()), 1);

    f.acSaveConfig->Execute();
    // Read back into a fresh port object, so the check sees what is in the registry and not what
    // the window has in use.
    TSerialPort user;
    user.LoadFromRegistry(HKEY_CURRENT_USER, kSettingsKey, "ComConfig");
    EXPECT_EQ(user.PortNumber(), 1);
    EXPECT_EQ(Stored("EOP_In"), "0D0A");
}

TEST_F(MainWindowTest, APolicyPortRecordOfAnotherSizeIsToldAndTheUsersPortIsUsed)
{
    StorePortNumber(1);
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(PolicyKeyOf(kSettingsKey), true));
        // Ten bytes instead of 49. The record must be refused as a whole: the port in use below is
        // the user's.
        const uint8_t shortRecord[10] = {2};
        reg.WriteBinaryData("ComConfig", shortRecord, sizeof shortRecord);
    }
    TF_Main& f = Create({"COM1", "COM2"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Policy value 'ComConfig' cannot be used: it is not a port record of 49 bytes"),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(f.comIn->PortNumber(), 1);
    EXPECT_TRUE(IsWindowEnabled(f.pbIn->Handle()));
    EXPECT_EQ(Notes(f.Handle()), 0);
}

// Covers a window where one field is the policy's and its neighbours are the user's: the
// neighbours are checked and stored, and the policy's 900 is shown but not written.
TEST_F(OptionsWindowTest, TypingMethodFieldsAreCheckedStoredAndMarkedWhenSetByPolicy)
{
    StoreString("EOP_In", "0D0A");
    StoreString("EOP_Out", "{enter}");
    StorePolicyNumber("PasteRestore", 900);
    TF_Main& f = Create();
    RunOptions(f, {[&](TF_Options& o) {
                   TTypingMethodFields& m = *o.method_;
                   EXPECT_EQ(m.cbxTypingMethod->Text(), "Keys");
                   EXPECT_EQ(m.edPasteKeys->Text(), "^v");
                   EXPECT_EQ(m.edPasteRestore->Text(), "900");
                   EXPECT_FALSE(IsWindowEnabled(m.edPasteRestore->Handle()));
                   EXPECT_TRUE(IsWindowEnabled(m.edPasteKeys->Handle()));
                   EXPECT_EQ(Notes(o.Handle()), 1);
                   // Bad values are refused beside their fields.
                   m.cbxTypingMethod->SetText("Typed");
                   m.edPasteKeys->SetText("{INSERT}");
                   // The refusal happens within the click, so the messages can be read at once and
                   // the same step can go on to mend the fields.
                   o.btnOK->Click();
                   EXPECT_EQ(m.lblTypingMethodError->Caption(), "Keys, Paste or KeysOnly");
                   EXPECT_FALSE(m.lblPasteKeysError->Caption().empty());
                   // Try it tells how a packet would go.
                   m.cbxTypingMethod->SetText("Paste");
                   m.edPasteKeys->SetText("+{INS}");
                   o.edTryIt->SetText("12345");
                   // With Paste the packet's text goes by the clipboard, but the end key is still
                   // typed, so Try it tells the two parts separately.
                   EXPECT_EQ(o.lblTryItResult->Caption(), "Pastes: 12345, then types: {enter}");
                   o.btnOK->Click();
               }});
    EXPECT_EQ(Stored("TypingMethod"), "Paste");
    EXPECT_EQ(Stored("PasteKeys"), "+{INS}");
    EXPECT_EQ(Stored("PasteRestore"), "(none)");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}
