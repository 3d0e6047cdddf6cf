// The key delay: where the pauses fall between typed characters, how the
// events are grouped into SendInput calls, and that the typing thread's
// messages are handled during a pause.

#include <gtest/gtest.h>

#include "keys/sendkeys.h"
#include "keys/tests/key_test_support.h"

namespace {

constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmApp = 0x8000;

Events Pause(uint32_t ms)
{
    return {PauseEvent(ms)};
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
        // Inside a group the modifier is held across the pause.
        {"key string, group",
         false,
         "+(ab)c",
         7,
         Seq({{Down(0x10)}, Stroke('A'), Pause(7), Stroke('B'), {Up(0x10)}, Pause(7), Stroke('C')}),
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
                TypeLiteralText(kb, c.Text, wait, c.DelayMs);
            else
                EXPECT_TRUE(SendKeys(kb, c.Text, wait, c.DelayMs));
            EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
            EXPECT_EQ(kb.SendInputCalls(), c.SendInputCalls);
            if (!c.Literal) {
                EXPECT_EQ(kb.KeybdEventCalls(), kb.EventCount()); // event by event
            }
            EXPECT_TRUE(kb.KeysDown().empty());
            EXPECT_TRUE(kb.MessageBoxes().empty());
        }
    }
}

TEST(KeyDelay, TheThreadsMessagesAreHandledDuringThePause)
{
    for (bool literal : {true, false}) {
        SCOPED_TRACE(literal ? "literal" : "key string");
        TFakeKeyboard kb;
        kb.QueueMessage(kWmTimer);
        // A message that arrives while the thread waits is handled in the
        // same pause.
        kb.DuringWait = [&](uint32_t) { kb.QueueMessage(kWmApp, 42); };
        if (literal)
            TypeLiteralText(kb, "ab", false, 30);
        else
            SendKeys(kb, "ab", false, 30);
        const std::vector<std::string>& trace = kb.Trace();
        const auto wait = std::find(trace.begin(), trace.end(), "wait 30");
        ASSERT_NE(wait, trace.end());
        EXPECT_NE(std::find(wait, trace.end(), "dispatch 0113"), trace.end());
        EXPECT_NE(std::find(wait, trace.end(), "dispatch 8000"), trace.end());
        // The keys typed before the pause reached the window during it: the
        // 'a' arrived as a character before the 'b' was sent.
        const auto charA = std::find(wait, trace.end(), "dispatch 0102");
        const auto keyB = std::find(wait, trace.end(), "key 42 30 0");
        EXPECT_LT(charA, keyB);
        EXPECT_EQ(kb.TypedText(), u"a");
    }
}

TEST(KeyDelay, WithoutADelayTheThreadWaitsForNothing)
{
    TFakeKeyboard kb;
    kb.QueueMessage(kWmTimer);
    TypeLiteralText(kb, "ab\tc", false, 0);
    SendKeys(kb, "ab{TAB}", false, 0);
    for (const std::string& line : kb.Trace()) EXPECT_EQ(line.rfind("wait", 0), std::string::npos) << line;
    ASSERT_FALSE(kb.Queue().empty());
    EXPECT_EQ(kb.Queue().front().Message, kWmTimer); // not taken
}

} // namespace
