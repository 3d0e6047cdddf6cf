// The key delay: where the pauses fall between typed characters, that no
// modifier is down during one, how the events are grouped into SendInput
// calls, and which of the typing thread's messages a pause handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keys/sendkeys.h"
#include "keys/tests/key_test_support.h"

namespace {

constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmApp = 0x8000;

Events Pause(uint32_t ms)
{
    return {PauseEvent(ms)};
}

// The modifiers that are down at some pause, one line per pause.
std::vector<std::string> ModifiersDownAtPauses(const Events& events)
{
    std::vector<std::string> found;
    bool down[256] = {};
    for (const TKeyRecord& e : events) {
        if (e.Kind == TKeyRecord::Key) down[e.Vk] = !(e.Flags & kKeyEventKeyUp);
        if (e.Kind != TKeyRecord::Pause) continue;
        for (uint8_t vk : {0x10, 0x11, 0x12})
            if (down[vk]) found.push_back("modifier " + std::to_string(vk) + " down at a pause");
    }
    return found;
}

TEST(KeyDelay, PausesBetweenTypedCharacters)
{
    const struct {
        const char* Name;
        bool Literal;
        std::string Text;
        uint32_t DelayMs;
        Events Expected;
        std::vector<size_t> SendInputCalls;
    } cases[] = {
        {"literal, no delay: one call", true, "ab", 0, Seq({Stroke('A'), Stroke('B')}), {4}},
        {"literal", true, "ab", 25, Seq({Stroke('A'), Pause(25), Stroke('B')}), {2, 2}},
        // The pause comes before Shift goes down, never while it is held.
        {"literal, shifted",
         true,
         "aB\t",
         5,
         Seq({Stroke('A'), Pause(5), Shifted('B'), Pause(5), Stroke(0x09)}),
         {2, 4, 2}},
        {"literal, character without a key",
         true,
         "\xE9z",
         5,
         Seq({Chars(0xE9), Pause(5), Stroke('Z')}),
         {2, 2}},
        {"literal, one Enter for CR LF",
         true,
         "a\r\nb",
         5,
         Seq({Stroke('A'), Pause(5), Stroke(0x0D), Pause(5), Stroke('B')}),
         {2, 2, 2}},
        // A control character that is not typed leaves no pause of its own.
        {"literal, control character",
         true,
         "a\x16\x18"
         "b",
         5,
         Seq({Stroke('A'), Pause(5), Stroke('B')}),
         {2, 2}},
        {"literal, one character", true, "a", 1000, Stroke('A'), {2}},
        {"literal, nothing typed", true, "\x03", 1000, {}, {}},
        {"key string, no delay", false, "ab", 0, Seq({Stroke('A'), Stroke('B')}), {}},
        {"key string",
         false,
         "ab{TAB 2}~",
         7,
         Seq({Stroke('A'), Pause(7), Stroke('B'), Pause(7), Stroke(0x09), Pause(7), Stroke(0x09), Pause(7),
              Stroke(0x0D)}),
         {}},
        {"key string, Ctrl+key then a key",
         false,
         "^s{F5}",
         3,
         Seq({{Down(0x11)}, Stroke('S'), {Up(0x11)}, Pause(3), Stroke(0x74)}),
         {}},
        // NumLock is a state change, not a typed key.
        {"key string, NumLock", false, "{NUMLOCK}a", 3, Stroke('A'), {}},
    };
    for (const auto& c : cases) {
        for (bool wait : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + " wait " + std::to_string(wait));
            TFakeKeyboard kb;
            if (c.Literal)
                TypeLiteralText(kb, Ansi(c.Text), wait, c.DelayMs);
            else
                EXPECT_TRUE(SendKeys(kb, Ansi(c.Text), wait, c.DelayMs));
            EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
            EXPECT_EQ(kb.SendInputCalls(), c.SendInputCalls);
            if (!c.Literal) {
                EXPECT_EQ(kb.KeybdEventCalls(), kb.EventCount()); // event by event
            }
            EXPECT_TRUE(kb.KeysDown().empty());
            EXPECT_TRUE(kb.MessageBoxes().empty());
            EXPECT_EQ(ModifiersDownAtPauses(kb.Events()), std::vector<std::string>{});
        }
    }
}

// Modifiers of prefixes, of groups and of the key itself: the pause comes
// before they go down; those held across strokes go up before it and down
// again after it. Without a delay the same strings send no such extra
// events.
TEST(KeyDelay, NoModifierIsDownDuringAPause)
{
    const struct {
        const char* Text;
        Events WithDelay;
        Events WithoutDelay;
    } cases[] = {
        // A prefix goes down after the pause before its key.
        {"x+y", Seq({Stroke('X'), Pause(9), {Down(0x10)}, Stroke('Y'), {Up(0x10)}}),
         Seq({Stroke('X'), {Down(0x10)}, Stroke('Y'), {Up(0x10)}})},
        {"a+^b", Seq({Stroke('A'), Pause(9), {Down(0x10), Down(0x11)}, Stroke('B'), {Up(0x10), Up(0x11)}}),
         Seq({Stroke('A'), {Down(0x10), Down(0x11)}, Stroke('B'), {Up(0x10), Up(0x11)}})},
        // A group's modifiers are released before each pause and pressed
        // again after it.
        {"+(ab)c",
         Seq({{Down(0x10)},
              Stroke('A'),
              {Up(0x10)},
              Pause(9),
              {Down(0x10)},
              Stroke('B'),
              {Up(0x10)},
              Pause(9),
              Stroke('C')}),
         Seq({{Down(0x10)}, Stroke('A'), Stroke('B'), {Up(0x10)}, Stroke('C')})},
        {"+(a{TAB 2})",
         Seq({{Down(0x10)},
              Stroke('A'),
              {Up(0x10)},
              Pause(9),
              {Down(0x10)},
              Stroke(0x09),
              {Up(0x10)},
              Pause(9),
              {Down(0x10)},
              Stroke(0x09),
              {Up(0x10)}}),
         Seq({{Down(0x10)}, Stroke('A'), Stroke(0x09, 2), {Up(0x10)}})},
        {"^(Qa)",
         Seq({{Down(0x11), Down(0x10)},
              Stroke('Q'),
              {Up(0x10), Up(0x11)},
              Pause(9),
              {Down(0x11)},
              Stroke('A'),
              {Up(0x11)}}),
         Seq({{Down(0x11), Down(0x10)}, Stroke('Q'), {Up(0x10)}, Stroke('A'), {Up(0x11)}})},
        // The key's own modifiers.
        {"aQ", Seq({Stroke('A'), Pause(9), Shifted('Q')}), Seq({Stroke('A'), Shifted('Q')})},
        {"a%{F4}", Seq({Stroke('A'), Pause(9), {Down(0x12)}, Stroke(0x73), {Up(0x12)}}),
         Seq({Stroke('A'), {Down(0x12)}, Stroke(0x73), {Up(0x12)}})},
        {"{Q 3}", Seq({Shifted('Q'), Pause(9), Shifted('Q'), Pause(9), Shifted('Q')}),
         Seq({{Down(0x10)}, Stroke('Q', 3), {Up(0x10)}})},
        // A prefix before an item that types nothing stays down, and the
        // next stroke follows without a pause.
        {"a+{FOO}b", Seq({Stroke('A'), Pause(9), {Down(0x10)}, Stroke('B'), {Up(0x10)}}),
         Seq({Stroke('A'), {Down(0x10)}, Stroke('B'), {Up(0x10)}})},
    };
    for (const auto& c : cases) {
        for (bool wait : {false, true}) {
            SCOPED_TRACE(std::string(c.Text) + " wait " + std::to_string(wait));
            TFakeKeyboard delayed;
            EXPECT_TRUE(SendKeys(delayed, Ansi(c.Text), wait, 9));
            EXPECT_EQ(Describe(delayed.Events()), Describe(c.WithDelay));
            EXPECT_EQ(ModifiersDownAtPauses(delayed.Events()), std::vector<std::string>{});
            EXPECT_TRUE(delayed.KeysDown().empty());

            TFakeKeyboard direct;
            EXPECT_TRUE(SendKeys(direct, Ansi(c.Text), wait, 0));
            EXPECT_EQ(Describe(direct.Events()), Describe(c.WithoutDelay));
        }
    }
}

// A pause lets other programs' SendMessage calls through and nothing else:
// what was posted to the thread, before or during the pause, stays queued in
// its order; with Wait off even the keys' own messages wait.
TEST(KeyDelay, APauseHandlesOnlyTheMessagesSentFromElsewhere)
{
    constexpr uint32_t kWmCopyData = 0x004A;
    for (bool literal : {true, false}) {
        for (bool wait : {false, true}) {
            SCOPED_TRACE(std::string(literal ? "literal" : "key string") + " wait " + std::to_string(wait));
            TFakeKeyboard kb;
            kb.QueueMessage(kWmTimer);
            kb.DuringWait = [&](uint32_t) {
                kb.QueueMessage(kWmApp, 42);
                kb.SendFromElsewhere(kWmCopyData);
            };
            if (literal)
                TypeLiteralText(kb, Ansi("ab"), wait, 30);
            else
                SendKeys(kb, Ansi("ab"), wait, 30);

            const std::vector<std::string>& trace = kb.Trace();
            const auto pause = std::find(trace.begin(), trace.end(), "wait 30");
            const auto sent = std::find(trace.begin(), trace.end(), "sent 004A");
            const auto keyB = std::find(trace.begin(), trace.end(), "key 42 30 0");
            ASSERT_NE(keyB, trace.end());
            EXPECT_TRUE(pause < sent && sent < keyB) << "the sent message waited for the typing";
            for (const TKeyMessage& m : kb.Dispatched())
                EXPECT_TRUE(m.Message == kWmCopyData || (m.Message >= 0x0100 && m.Message <= 0x0108))
                    << "dispatched " << m.Message;
            std::vector<uint32_t> left;
            for (const TKeyMessage& m : kb.Queue()) left.push_back(m.Message);
            if (wait) {
                EXPECT_EQ(left, (std::vector<uint32_t>{kWmTimer, kWmApp}));
                EXPECT_EQ(kb.TypedText(), u"ab");
            } else {
                ASSERT_GE(left.size(), 2u);
                EXPECT_EQ(std::vector<uint32_t>(left.begin(), left.begin() + 2),
                          (std::vector<uint32_t>{kWmTimer, kWmApp}));
                EXPECT_EQ(left.size(), 6u); // and the four key messages
                EXPECT_EQ(kb.TypedText(), u"");
            }
        }
    }
}

TEST(KeyDelay, WithoutADelayTheThreadWaitsForNothing)
{
    TFakeKeyboard kb;
    kb.QueueMessage(kWmTimer);
    TypeLiteralText(kb, Ansi("ab\tc"), false, 0);
    SendKeys(kb, Ansi("ab{TAB}"), false, 0);
    for (const std::string& line : kb.Trace()) EXPECT_EQ(line.rfind("wait", 0), std::string::npos) << line;
    ASSERT_FALSE(kb.Queue().empty());
    EXPECT_EQ(kb.Queue().front().Message, kWmTimer); // not taken
}

} // namespace
