// Literal typing against the recording fake: every class of character, the
// keys and shift states used, and that no modifier is left down.

#include <gtest/gtest.h>

#include "keys/sendkeys.h"
#include "keys/tests/key_test_support.h"

namespace {

// What the US layout types for a printable ASCII character.
Events UsKeyFor(unsigned char ch)
{
    const uint16_t key = UsVkKeyScan(ch);
    const uint8_t vk = static_cast<uint8_t>(key);
    return (key & 0x0100) ? Shifted(vk) : Stroke(vk);
}

TEST(TypeLiteralText, Classes)
{
    const struct {
        std::string Text;
        Events Expected;
        size_t Skipped = 0; // control characters not typed
    } cases[] = {
        {"aZ5", Seq({Stroke('A'), Shifted('Z'), Stroke('5')})},
        // The key string's special characters are ordinary characters.
        {"+^%~(){}", Seq({Shifted(0xBB), Shifted('6'), Shifted('5'), Shifted(0xC0), Shifted('9'),
                          Shifted('0'), Shifted(0xDB), Shifted(0xDD)})},
        {"{ENTER}", Seq({Shifted(0xDB), Shifted('E'), Shifted('N'), Shifted('T'), Shifted('E'), Shifted('R'),
                         Shifted(0xDD)})},
        {" ", Stroke(0x20)},
        {"\t", Stroke(0x09)},
        {"\r\n", Stroke(0x0D)},
        {"\r", Stroke(0x0D)},
        {"\n", Stroke(0x0D)},
        {"a\r\nb", Seq({Stroke('A'), Stroke(0x0D), Stroke('B')})},
        {"\n\r", Stroke(0x0D, 2)},
        {"\r\r\n", Stroke(0x0D, 2)},
        {"\r\n\r\n", Stroke(0x0D, 2)},
        // Other control characters and DEL are not typed at all: neither as
        // characters (which edit controls act on) nor as Ctrl combinations.
        {"\x1D", {}, 1},
        {std::string("\0", 1), {}, 1},
        {"\x1B\x08\x03\x7F", {}, 4},
        {"1\x16"
         "2\x18"
         "3\x1A\x01",
         Seq({Stroke('1'), Stroke('2'), Stroke('3')}), 4},
        {std::string("a\0\tb\x1F\r\n", 7), Seq({Stroke('A'), Stroke(0x09), Stroke('B'), Stroke(0x0D)}), 2},
        // Characters without a key on the layout.
        {"\xE9", Chars(0x00E9)},
        {"\x80", Chars(0x20AC)},
        {"\xFF", Chars(0x00FF)},
        {"", {}},
    };
    for (const auto& c : cases) {
        for (bool wait : {false, true}) {
            SCOPED_TRACE("text \"" + c.Text + "\" wait " + std::to_string(wait));
            TFakeKeyboard kb;
            EXPECT_EQ(TypeLiteralText(kb, c.Text, wait), c.Skipped);
            EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
            EXPECT_TRUE(kb.MessageBoxes().empty());
            EXPECT_TRUE(kb.KeysDown().empty());
            EXPECT_EQ(kb.Queue().empty(), wait || c.Expected.empty());
        }
    }
}

TEST(TypeLiteralText, EveryPrintableAsciiCharacterByItsKey)
{
    std::string text;
    Events expected;
    for (int c = 0x20; c < 0x7F; ++c) {
        text += static_cast<char>(c);
        const Events e = UsKeyFor(static_cast<unsigned char>(c));
        expected.insert(expected.end(), e.begin(), e.end());
    }
    TFakeKeyboard kb;
    TypeLiteralText(kb, text, true);
    EXPECT_EQ(Describe(kb.Events()), Describe(expected));
    // All of them in one SendInput call, none through keybd_event.
    EXPECT_EQ(kb.SendInputCalls(), std::vector<size_t>{expected.size()});
    EXPECT_EQ(kb.KeybdEventCalls(), 0u);
    // What the window received, through TranslateMessage: the text itself.
    std::string typed;
    for (const TKeyMessage& m : kb.Dispatched())
        if (m.Message == 0x0102) typed += static_cast<char>(m.WParam);
    EXPECT_EQ(typed, text);
    EXPECT_TRUE(kb.KeysDown().empty());
}

TEST(TypeLiteralText, ShiftStatesOfOtherLayouts)
{
    const struct {
        uint16_t Key; // what VkKeyScanA gives for the character 0xE9
        Events Expected;
    } cases[] = {
        {0x0645, Chars(0xE9)}, // AltGr: a shortcut to many programs
        {0x0745, Chars(0xE9)}, // Shift+AltGr
        {0x0032, Stroke('2')}, {0x0132, Shifted('2')},
        {0x0245, Chars(0xE9)}, // Ctrl alone would be a shortcut
        {0x0445, Chars(0xE9)}, // so would Alt
        {0x0845, Chars(0xE9)}, // a shift state we cannot press
        {0x00FF, Chars(0xE9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Key);
        TFakeKeyboard kb;
        kb.SetKeyForChar('\xE9', c.Key);
        TypeLiteralText(kb, "\xE9", true);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

TEST(TypeLiteralText, DeadKeysAreTypedAsCharacters)
{
    // On a layout where the apostrophe key is a dead key, typing it would
    // change the next character.
    TFakeKeyboard kb;
    kb.SetDeadKey(0xDE);
    TypeLiteralText(kb, "'a\"", false);
    EXPECT_EQ(Describe(kb.Events()), Describe(Seq({Chars('\''), Stroke('A'), Chars('"')})));
}

TEST(TypeLiteralText, WaitDrainsAfterTheOneCall)
{
    TFakeKeyboard kb;
    TypeLiteralText(kb, "a\xE9", true);
    const std::vector<std::string> expected = {
        "sendinput 4",    "key 41 1E 0",   "key 41 1E 2", "char 00E9 0",    "char 00E9 2",   "peek 0100",
        "translate 0100", "dispatch 0100", "peek 0102",   "translate 0102", "dispatch 0102", "peek 0101",
        "translate 0101", "dispatch 0101", "peek 0100",   "translate 0100", "dispatch 0100", "peek 0102",
        "translate 0102", "dispatch 0102", "peek 0101",   "translate 0101", "dispatch 0101", "peek none",
    };
    EXPECT_EQ(kb.Trace(), expected);
}

TEST(TypeLiteralText, KeysOfAPartlyRefusedCallAreReleased)
{
    // Windows may insert only the first inputs of a call: whatever those
    // pressed is released, nothing else is sent.
    const struct {
        size_t Inserted;
        Events Expected;
        std::vector<size_t> Calls;
    } cases[] = {
        {0, {}, {0}},
        {1, {Down(0x10), Up(0x10)}, {1, 1}},
        {2, {Down(0x10), Down('A'), Up('A'), Up(0x10)}, {2, 2}},
        {3, {Down(0x10), Down('A'), Up('A'), Up(0x10)}, {3, 1}},
        {5, Seq({Shifted('A'), {Down('B'), Up('B')}}), {5, 1}},
        {6, Seq({Shifted('A'), Stroke('B')}), {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inserted);
        TFakeKeyboard kb;
        kb.LimitNextSendInput(c.Inserted);
        TypeLiteralText(kb, "Ab", true);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_EQ(kb.SendInputCalls(), c.Calls);
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

} // namespace
