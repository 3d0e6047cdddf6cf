/*
 * Checks the request feature from text to wire: request strings are parsed into line steps, hotkey
 * strings into one key with modifiers, settings into a list of problems, and a schedule decides
 * when the steps are sent. The schedule tests run on a hand-driven clock and a fake port, so
 * nothing happens until a test advances time or calls the schedule. The fake port records each
 * accepted request with its time in milliseconds, and the callback collects the told lines. Tests
 * empty both records as they go, so an expectation covers what happened since the previous take.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/settings/request_hotkey.h"
#include "app/requests/request_schedule.h"
#include "app/settings/request_settings.h"
#include "app/settings/request_text.h"
#include "app/settings/settings.h"
#include "tools/testsupport/packets/manual_clock.h"

namespace {

using K = TLineStep::TKind;

// Builds the step for plain bytes. Its milliseconds are 0, just as the timed items in the tables
// below carry empty bytes.
TLineStep W(std::string bytes)
{
    return {K::Write, std::move(bytes), 0};
}

// --- the request text --------------------------------------------------------------

struct TextCase {
    // The text as the parser receives it: the doubled backslashes are C++ escaping, so "SI\\r\\n"
    // reaches it as SI\r\n with the escapes still unread.
    const char* Text;
    TLineSteps Steps;
};

// Neighbouring characters and escapes join into one write step, and only an item in braces splits
// them: S1{WAIT 20}1\r gives three steps. An escaped brace such as \x7B is an ordinary byte and
// opens no item. The expected string with \0 passes its length, because a plain literal would end
// at the zero byte.
TEST(RequestText, ReadsEscapesAndItemsIntoSteps)
{
    const std::vector<TextCase> cases = {
        {"", {}},
        {"SI\\r\\n", {W("SI\r\n")}},
        {"\\eP", {W("\x1BP")}},
        {"W\\r", {W("W\r")}},
        {"a\\tb\\\\c", {W("a\tb\\c")}},
        {"\\x00\\xff\\x7B\\x7d", {W(std::string("\0\xFF{}", 4))}},
        {"{DTR 100}", {{K::Dtr, "", 100}}},
        {"{break 50}", {{K::Break, "", 50}}},
        {"{RTS 1}{WAIT 5000}?\\r", {{K::Rts, "", 1}, {K::Wait, "", 5000}, W("?\r")}},
        {"S1{WAIT 20}1\\r", {W("S1"), {K::Wait, "", 20}, W("1\r")}},
        {"{DTR  7}", {{K::Dtr, "", 7}}},
        {"a b", {W("a b")}},
    };
    for (const TextCase& c : cases) {
        const TRequestText parsed = ParseRequestText(c.Text);
        EXPECT_EQ(parsed.Error, "") << c.Text;
        EXPECT_EQ(parsed.Steps, c.Steps) << c.Text;
    }
}

// Positions count from 1 and point at the start of the faulty part: in SI\q the backslash is the
// third character. The steps must be empty on any error, so that the valid beginning of a bad
// request cannot be sent by itself.
TEST(RequestText, BadTextTellsWhatAndWhere)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"SI\\q", "unknown escape \\q at 3"},
        {"SI\\", "\\ without an escape at 3"},
        {"\\x4", "\\x needs two hexadecimal digits at 1"},
        {"ab\\xG0", "\\x needs two hexadecimal digits at 3"},
        {"a{DTR 100", "missing } at 2"},
        {"a}", "} without { at 2"},
        {"{BEEP 10}", "unknown item {BEEP 10} at 1"},
        {"x{DTR}", "{DTR ms} needs milliseconds from 1 to 5000 at 2"},
        {"{DTR 0}", "{DTR ms} needs milliseconds from 1 to 5000 at 1"},
        {"{BREAK 5001}", "{BREAK ms} needs milliseconds from 1 to 5000 at 1"},
        {"{WAIT 99999999999999}", "{WAIT ms} needs milliseconds from 1 to 5000 at 1"},
        {"{RTS -5}", "{RTS ms} needs milliseconds from 1 to 5000 at 1"},
        {"{DTR 1x}", "{DTR ms} needs milliseconds from 1 to 5000 at 1"},
    };
    for (const auto& [text, error] : cases) {
        const TRequestText parsed = ParseRequestText(text);
        EXPECT_EQ(parsed.Error, error) << text;
        EXPECT_TRUE(parsed.Steps.empty()) << text;
    }
}

TEST(RequestText, TheLogShowsBytesAsTheyGoAndItemsAsWritten)
{
    EXPECT_EQ(DescribeSteps(ParseRequestText("SI\\r\\n").Steps), "SI\r\n");
    // The description is built from the steps, not from the source text, so dtr comes back in
    // capitals and \x3F as the question mark it stands for.
    EXPECT_EQ(DescribeSteps(ParseRequestText("{dtr 100}\\x3F{WAIT 5}").Steps), "{DTR 100}?{WAIT 5}");
}

// --- the hotkey ----------------------------------------------------------------------

TEST(RequestHotkey, ReadsOneKeyWithItsModifiers)
{
    struct Case {
        const char* Text;
        uint32_t Modifiers;
        uint8_t Vk;
    };
    // Letters and digits use their upper-case character as the key code, so the w in ^+w is 'W'
    // with no Shift of its own. A capital W typed alone does add Shift.
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"{F9}", 0, 0x78},
        {"{f12}", 0, 0x7B},
        {"^+w", kHotkeyControl | kHotkeyShift, 'W'},
        {"%{F2}", kHotkeyAlt, 0x71},
        {"+^%{INS}", kHotkeyShift | kHotkeyControl | kHotkeyAlt, 0x2D},
        {"^7", kHotkeyControl, '7'},
        {"W", kHotkeyShift, 'W'},
        {"~", 0, 0x0D},
        {"^{ENTER}", kHotkeyControl, 0x0D},
    };
    for (const Case& c : cases) {
        const THotkey key = ParseHotkey(c.Text);
        EXPECT_EQ(key.Error, "") << c.Text;
        EXPECT_EQ(key.Modifiers, c.Modifiers) << c.Text;
        EXPECT_EQ(key.Vk, c.Vk) << c.Text;
    }
}

TEST(RequestHotkey, AKeyTypedWithShiftCarriesShift)
{
    // As VkKeyScanA gives them on a US keyboard.
    const TCharKeyLookup us = [](char c) -> ShiftedKey {
        // The low byte is the virtual key and the high byte the shift state, where 1 means Shift:
        // 0x1BB is key 0xBB with Shift, the same key that types = without it.
        if (c == '+') return 0x1BB;
        if (c == '=') return 0xBB;
        return kNoKey;
    };
    // The braces make + the key instead of the Shift modifier. Its Shift then comes from the
    // lookup and is added to the Control written in the text.
    EXPECT_EQ(ParseHotkey("^{+}", us), (THotkey{kHotkeyControl | kHotkeyShift, 0xBB, ""}));
    EXPECT_EQ(ParseHotkey("^=", us), (THotkey{kHotkeyControl, 0xBB, ""}));
    EXPECT_EQ(ParseHotkey("^#", us).Error, "no key types #");
}

// Each text breaks the one-key rule in its own way, and the key code must stay 0 so that no part
// of a refused text is usable as a hotkey. {CAPSLOCK} differs from {NOKEY}: the name is known, but
// the key is not accepted.
TEST(RequestHotkey, AnythingButOneKeyIsRefused)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"^", "a key must follow the modifiers"},
        {"^^a", "modifier ^ given twice"},
        {"{F9}{F10}", "a hotkey is one key: \"{F10}\" follows it"},
        {"ab", "a hotkey is one key: \"b\" follows it"},
        {"{F9 2}", "{F9 2}: a hotkey is one key, without a count"},
        {"{NOKEY}", "unknown key {NOKEY}"},
        {"{F9", "missing }"},
        {"^(ab)", "a hotkey is one key, without groups"},
        {"{CAPSLOCK}", "{CAPSLOCK} cannot be a hotkey"},
    };
    for (const auto& [text, error] : cases) {
        const THotkey key = ParseHotkey(text);
        EXPECT_EQ(key.Error, error) << text;
        EXPECT_EQ(key.Vk, 0) << text;
    }
}

// --- the settings' checks ---------------------------------------------------------

TEST(RequestSettings, EachValueThatCannotBeUsedIsToldInOrder)
{
    TSettings s;
    EXPECT_TRUE(RequestSettingProblems(s).empty());
    // One fault per setting, just outside its limits where it has any: 49 is one below the
    // smallest interval, and 86400001 one above the largest timeout.
    s.Request = "SI\\q";
    s.RequestInterval = 49;
    s.RequestHotkey = "{F9}x";
    s.ConnectRequest = "{DTR 0}";
    s.RequestTimeout = 86400001;
    s.SkipRepeats = 0xFFFFFFFF;
    EXPECT_EQ(RequestSettingProblems(s),
              (std::vector<std::string>{
                  "Request is not valid: unknown escape \\q at 3",
                  "RequestInterval must be 0 or 50 to 86400000 milliseconds, not 49",
                  "RequestHotkey is not valid: a hotkey is one key: \"x\" follows it",
                  "ConnectRequest is not valid: {DTR ms} needs milliseconds from 1 to 5000 at 1",
                  "RequestTimeout must be 0 to 86400000 milliseconds, not 86400001",
                  "SkipRepeats must be 0 to 86400000 milliseconds, not 4294967295",
              }));
    // 0 turns the interval off and is valid although it lies below the minimum of 50; both ends of
    // the range are valid too.
    for (uint32_t good : {0u, 50u, 86400000u}) EXPECT_FALSE(RequestIntervalProblem(good)) << good;
    EXPECT_TRUE(RequestIntervalProblem(86400001));
}

// --- the schedule ----------------------------------------------------------------------

class FakeLink final : public TRequestLink {
public:
    bool IsOpen() const override { return open; }
    std::string PortName() const override { return "COM3"; }
    bool Send(const TLineSteps& steps) override
    {
        // Refuses when closed and records nothing, as the link's contract demands. The sending
        // flag does not block this call: holding a request back while the writer is busy is the
        // schedule's job, and a request sent regardless would show up in the record.
        if (!open) return false;
        sent.push_back(DescribeSteps(steps) + " @" + std::to_string(manual_clock::Now()));
        return true;
    }
    bool InputWaiting() const override { return waiting; }
    bool Sending() const override { return sending; }
    bool open = true;
    bool waiting = false;
    bool sending = false;
    std::vector<std::string> sent;
};

// A raw TCP device has no modem lines: a request that pulses one is refused
// when it is checked, not sent without its pulse.
TEST(RequestSettings, LinePulsesAreRefusedForARawTcpDeviceOnly)
{
    const struct {
        const char* networkPort;
        const char* request;
        std::optional<std::string> problem;
    } cases[] = {
        {"scale-1:4001", "{DTR 100}SI\\r",
         "Request is not valid: {DTR 100} cannot go over raw TCP to "
         "scale-1:4001; an rfc2217:// address carries it"},
        {"tcp://scale-1:4001", "P{BREAK 50}",
         "Request is not valid: {BREAK 50} cannot go over raw TCP to "
         "scale-1:4001; an rfc2217:// address carries it"},
        {"scale-1:4001", "SI{WAIT 500}\\r", std::nullopt},
        {"rfc2217://scale-1:4001", "{RTS 10}SI", std::nullopt},
        {"", "{DTR 100}", std::nullopt},               // a COM port
        {"not an address", "{DTR 100}", std::nullopt}, // the COM port is used
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.networkPort) + " " + c.request);
        EXPECT_EQ(RequestTextProblem("Request", c.request, c.networkPort), c.problem);
        TSettings s;
        s.NetworkPort = c.networkPort;
        s.Request = c.request;
        s.ConnectRequest = c.request;
        // The same text is set as Request and as ConnectRequest, so a refusal must be reported
        // twice, once for each setting.
        EXPECT_EQ(RequestSettingProblems(s).size(), c.problem ? 2u : 0u);
        // The schedule leaves a refused request off.
        FakeLink link;
        TRequestSchedule schedule(link, [](const std::string&, bool) {});
        schedule.Configure(s);
        EXPECT_EQ(schedule.HasRequest(), !c.problem);
    }
}

// The schedule is declared last because it keeps a reference to the link and its callback writes
// to lines. Members are destroyed in reverse order, so both outlive it.
class Schedule : public testing::Test {
protected:
    Schedule()
    {
        manual_clock::Reset();
        settings.Request = "SI\\r\\n";
    }
    // Settings come first, because opening the port sends the ConnectRequest and starts the
    // interval from what is configured by then. Changes a test makes to settings afterwards need
    // another Configure.
    void Start()
    {
        schedule.Configure(settings);
        schedule.PortOpened();
    }
    std::vector<std::string> TakeLines() { return std::exchange(lines, {}); }
    std::vector<std::string> TakeSent() { return std::exchange(link.sent, {}); }

    TSettings settings;
    FakeLink link;
    std::vector<std::string> lines;
    TRequestSchedule schedule{link, [this](const std::string& text, bool balloon) {
                                  lines.push_back((balloon ? "(balloon) " : "") + text);
                              }};
};

// The interval is set on purpose: without a request to send it must not start a timer, and even a
// hotkey press passes without a line.
TEST_F(Schedule, WithoutARequestNothingRuns)
{
    settings.Request = "";
    settings.RequestInterval = 300;
    Start();
    EXPECT_FALSE(schedule.HasRequest());
    EXPECT_FALSE(schedule.IntervalRunning());
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    schedule.Send(TRequestSource::Hotkey);
    schedule.PacketDone();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(Schedule, TheIntervalSendsWhileOpenWithoutALogLine)
{
    settings.RequestInterval = 300;
    // With no timeout there is no answer timer, so the one running timer counted below is the
    // interval's, and no request is skipped for want of an answer.
    settings.RequestTimeout = 0;
    Start();
    EXPECT_EQ(manual_clock::RunningTimers(), 1);
    manual_clock::Advance(900);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"SI\r\n @300", "SI\r\n @600", "SI\r\n @900"}));
    EXPECT_TRUE(TakeLines().empty());

    link.open = false;
    schedule.PortClosed();
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    manual_clock::Advance(1000);
    EXPECT_TRUE(TakeSent().empty());

    link.open = true;
    schedule.PortOpened();
    // The interval starts afresh at the reopening: 900 ms open and 1000 ms closed make 1900, and
    // one full period later is 2200.
    manual_clock::Advance(300);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"SI\r\n @2200"}));
}

TEST_F(Schedule, OpeningHotkeyAndTrayAreLoggedAndAClosedPortOnce)
{
    settings.ConnectRequest = "{DTR 100}\\eP";
    settings.RequestTimeout = 0;
    Start();
    schedule.Send(TRequestSource::Hotkey);
    schedule.Send(TRequestSource::Tray);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"{DTR 100}\x1BP @0", "SI\r\n @0", "SI\r\n @0"}));
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Request sent: {DTR 100}\x1BP", "Request sent: SI\r\n",
                                                     "Request sent: SI\r\n"}));

    link.open = false;
    schedule.PortClosed();
    schedule.Send(TRequestSource::Hotkey);
    schedule.Send(TRequestSource::Tray);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Request not sent: COM3 is closed"}));
    // Opening the port arms the closed-port line again, so the next press after the second closing
    // is told once more.
    link.open = true;
    schedule.PortOpened();
    link.open = false;
    schedule.PortClosed();
    schedule.Send(TRequestSource::Hotkey);
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Request sent: {DTR 100}\x1BP", "Request not sent: COM3 is closed"}));
}

TEST_F(Schedule, ARequestDueWhileAPacketIsTypedGoesAfterIt)
{
    settings.RequestInterval = 100;
    settings.RequestTimeout = 0;
    Start();
    schedule.SetTyping(true);
    // Ticks at 100 and 200 fall due while typing, then the hotkey at 250. All three become the
    // single request sent when typing ends.
    manual_clock::Advance(250);
    schedule.Send(TRequestSource::Hotkey);
    EXPECT_TRUE(TakeSent().empty());
    schedule.SetTyping(false);
    // One request for all that fell due, logged as the user's.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"SI\r\n @250"}));
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Request sent: SI\r\n"}));
}

// While received data waits (a locked workstation, the wrong window in
// front), requests wait too, also across the packets typed meanwhile.
TEST_F(Schedule, RequestsWaitWhileReceivedDataWaits)
{
    settings.RequestInterval = 100;
    settings.RequestTimeout = 0;
    Start();
    schedule.SetWaiting(true);
    manual_clock::Advance(1000);
    // The end of typing alone must not release the request, because received data is still
    // waiting; both conditions have to be over.
    schedule.SetTyping(true);
    schedule.SetTyping(false);
    EXPECT_TRUE(TakeSent().empty());
    schedule.SetWaiting(false);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"SI\r\n @1000"}));
    // The deferred request does not shift the interval: its next tick comes at 1100 as usual.
    manual_clock::Advance(100);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"SI\r\n @1100"}));
}

TEST_F(Schedule, AfterEachPacketTheNextRequestFollows)
{
    settings.RequestAfterPacket = true;
    settings.RequestTimeout = 0;
    Start();
    // After-packet requests need no timer of their own; they are driven by the packet calls alone.
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
    schedule.PacketArrived();
    schedule.PacketDone();
    schedule.PacketArrived();
    schedule.PacketDone();
    EXPECT_EQ(TakeSent().size(), 2u);
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(Schedule, ARunOfUnansweredIntervalRequestsIsToldOnce)
{
    settings.RequestInterval = 300;
    settings.RequestTimeout = 1000;
    Start();
    // Awaited for its time: the ones due meanwhile are skipped.
    manual_clock::Advance(1299);
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Request skipped: the one before is still waiting (1 skipped)"}));
    // The request sent at 300 times out at 1300. The ticks at 600, 900 and 1200 were skipped, but
    // only the first was told, since the other two fall within the quiet minute.
    manual_clock::Advance(1);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"(balloon) No answer to the request"}));
    // The run goes on: no more "No answer", one request in flight at a time
    // (sent at 300, 1500, 2700, ...), the ones due meanwhile skipped.
    manual_clock::Advance(5000);
    EXPECT_TRUE(TakeLines().empty());
    const std::vector<std::string> sent = TakeSent();
    EXPECT_EQ(sent.size(), 6u) << testing::PrintToString(sent);
    EXPECT_EQ(sent.back(), "SI\r\n @6300");

    // The packet ends the unanswered run and also the wait for the request of 6300, so the tick at
    // 6600 sends again and its timeout falls at 7600, exactly 1300 ms on.
    schedule.PacketArrived();
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"(balloon) The device answers again"}));
    schedule.PacketArrived();
    EXPECT_TRUE(TakeLines().empty());
    // A new run is told again.
    manual_clock::Advance(1300);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"(balloon) No answer to the request"}));
}

// An interval shorter than the request's own waits, or a line that does not
// take the request: the one before is still in flight, and the requests due
// meanwhile are skipped and counted, told at once and then once a minute.
TEST_F(Schedule, ARequestDueWhileTheOneBeforeIsInFlightIsSkippedAndCounted)
{
    settings.RequestInterval = 300;
    settings.RequestTimeout = 0;
    Start();
    manual_clock::Advance(300);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"SI\r\n @300"}));
    link.sending = true; // the writer still holds it
    schedule.Send(TRequestSource::Hotkey);
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Request skipped: the one before is still waiting (1 skipped)"}));
    // The ticks from 600 to 60000 are skipped, which makes 199. The hotkey's skip was told already
    // and is not counted again.
    manual_clock::Advance(59900); // 60200
    EXPECT_TRUE(TakeLines().empty()) << "at most once a minute";
    link.sending = false;
    manual_clock::Advance(100); // 60300: a minute since the first was told
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Request skipped: the one before is still waiting (199 skipped)"}));
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"SI\r\n @60300"}));
    manual_clock::Advance(60000); // a minute without a skip ends the quiet
    EXPECT_TRUE(TakeLines().empty());
    // One request per tick from 60600 to 120300, none of them skipped.
    EXPECT_EQ(TakeSent().size(), 200u);
    EXPECT_EQ(manual_clock::RunningTimers(), 1) << "only the interval";
    // As the quiet minute has run out without a skip, the next one is told at once and the count
    // starts at 1 again.
    link.sending = true;
    manual_clock::Advance(300);
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Request skipped: the one before is still waiting (1 skipped)"}));
}

// After-packet requests beside an interval: each answer brings the next
// request, and the interval's requests fall while one is awaited, so there
// is one chain, not one more per interval.
TEST_F(Schedule, AfterPacketRequestsFormOneChainBesideTheInterval)
{
    settings.RequestInterval = 100;
    settings.RequestAfterPacket = true;
    settings.RequestTimeout = 1000;
    Start();
    manual_clock::Advance(100);
    EXPECT_EQ(TakeSent().size(), 1u);
    // Requests leave at 100, 350, 600 and so on. The interval's ticks between them find an answer
    // awaited and are skipped, so only PacketDone sends.
    for (int i = 0; i < 10; ++i) {
        manual_clock::Advance(250); // the device answers each after 250 ms
        schedule.PacketArrived();
        schedule.PacketDone();
    }
    EXPECT_EQ(TakeSent().size(), 10u) << "one request per answer";
}

TEST_F(Schedule, AnsweredRequestsTellNothingAndEachUnansweredUserRequestIsTold)
{
    settings.RequestInterval = 300;
    settings.RequestTimeout = 250;
    Start();
    manual_clock::Advance(300);
    for (int i = 0; i < 5; ++i) {
        manual_clock::Advance(100);
        schedule.PacketArrived();
        manual_clock::Advance(200); // the next request
    }
    EXPECT_TRUE(TakeLines().empty());

    // The request sent at 1800 is still unanswered here. The hotkey request that follows must go
    // out and not be skipped, so Configure has to drop the old wait.
    schedule.Configure([&] {
        TSettings s = settings;
        s.RequestInterval = 0;
        return s;
    }());
    // Unlike automatic requests, each unanswered request of the user is told, even directly after
    // another.
    for (int i = 0; i < 2; ++i) {
        schedule.Send(TRequestSource::Hotkey);
        manual_clock::Advance(250);
    }
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"Request sent: SI\r\n", "(balloon) No answer to the request",
                                        "Request sent: SI\r\n", "(balloon) No answer to the request"}));
    // An answer held back (the tray menu is open) is not missing.
    schedule.Send(TRequestSource::Hotkey);
    link.waiting = true;
    manual_clock::Advance(250);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Request sent: SI\r\n"}));
    link.waiting = false;
    // No "answers again" is expected although two misses were told: unanswered user requests do
    // not count as a silent run.
    schedule.PacketArrived();
    EXPECT_TRUE(TakeLines().empty());

    // The ConnectRequest may only set a mode: it is not watched.
    settings.RequestInterval = 0;
    settings.ConnectRequest = "M1\\r";
    schedule.Configure(settings);
    // Configure sends no ConnectRequest by itself; it takes a new opening of the port, hence the
    // single line expected below.
    schedule.PortClosed();
    schedule.PortOpened();
    manual_clock::Advance(1000);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Request sent: M1\r"}));
    EXPECT_EQ(manual_clock::RunningTimers(), 0);
}

} // namespace
