// Literal typing against the recording fake: every class of character, the
// keys and shift states used, and that no modifier is left down.

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/testsupport/keys/fake_code_pages.h"
#include "keys/sendkeys.h"
#include "keys/text_decoder.h"
#include "keys/tests/key_test_support.h"

namespace {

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
            EXPECT_EQ(TypeLiteralText(kb, Ansi(c.Text), wait), c.Skipped);
            EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
            EXPECT_TRUE(kb.MessageBoxes().empty());
            EXPECT_TRUE(kb.KeysDown().empty());
            EXPECT_EQ(kb.Queue().empty(), wait || c.Expected.empty());
        }
    }
}

TEST(TypeLiteralText, EveryPrintableAsciiCharacterByItsKey)
{
    // Each printable ASCII character and the key that types it on the US
    // layout, with or without Shift.
    const struct {
        std::string Chars;
        std::string Keys;
        bool Shift;
    } rows[] = {
        {" 0123456789", " 0123456789", false},
        {")!@#$%^&*(", "0123456789", true},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
        {";=,-./`[\\]'", "\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xDB\xDC\xDD\xDE", false},
        {":+<_>?~{|}\"", "\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xDB\xDC\xDD\xDE", true},
    };
    std::string text;
    Events expected;
    for (const auto& row : rows) {
        ASSERT_EQ(row.Chars.size(), row.Keys.size()) << row.Chars;
        text += row.Chars;
        for (char key : row.Keys) {
            const uint8_t vk = static_cast<uint8_t>(key);
            const Events e = row.Shift ? Shifted(vk) : Stroke(vk);
            expected.insert(expected.end(), e.begin(), e.end());
        }
    }
    std::string sorted = text; // every printable character once
    std::sort(sorted.begin(), sorted.end());
    std::string printable;
    for (int c = 0x20; c < 0x7F; ++c) printable += static_cast<char>(c);
    ASSERT_EQ(sorted, printable);

    TFakeKeyboard kb;
    TypeLiteralText(kb, Ansi(text), true);
    EXPECT_EQ(Describe(kb.Events()), Describe(expected));
    // All of them in one SendInput call, none through keybd_event.
    EXPECT_EQ(kb.SendInputCalls(), std::vector<size_t>{expected.size()});
    EXPECT_EQ(kb.KeybdEventCalls(), 0u);
    // What the window received, through TranslateMessage: the text itself.
    EXPECT_EQ(kb.TypedText(), std::u16string(text.begin(), text.end()));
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
        TypeLiteralText(kb, Ansi("\xE9"), true);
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
    TypeLiteralText(kb, Ansi("'a\""), false);
    EXPECT_EQ(Describe(kb.Events()), Describe(Seq({Chars('\''), Stroke('A'), Chars('"')})));
}

TEST(TypeLiteralText, WaitDrainsAfterTheOneCall)
{
    TFakeKeyboard kb;
    TypeLiteralText(kb, Ansi("a\xE9"), true);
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
    // pressed is released, nothing else is sent, and the caller is told
    // how far the typing got.
    const struct {
        size_t Inserted;
        Events Expected;
        std::vector<size_t> Calls;
        std::string Stopped; // "" when all went in
        std::u16string NotTyped;
    } cases[] = {
        {0, {}, {0}, "after 0 of 2", u"Ab"},
        {1, {Down(0x10), Up(0x10)}, {1, 1}, "after 0 of 2", u"Ab"},
        {2, {Down(0x10), Down('A'), Up('A'), Up(0x10)}, {2, 2}, "after 0 of 2", u"Ab"},
        {3, {Down(0x10), Down('A'), Up('A'), Up(0x10)}, {3, 1}, "after 1 of 2", u"b"},
        {5, Seq({Shifted('A'), {Down('B'), Up('B')}}), {5, 1}, "after 1 of 2", u"b"},
        {6, Seq({Shifted('A'), Stroke('B')}), {6}, "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inserted);
        TFakeKeyboard kb;
        kb.LimitNextSendInput(c.Inserted);
        std::string stopped;
        std::u16string notTyped;
        try {
            TypeLiteralText(kb, Ansi("Ab"), true);
        } catch (const ETypingStopped& e) {
            stopped = e.Message;
            notTyped = e.NotTyped;
        }
        EXPECT_EQ(stopped, c.Stopped.empty()
                               ? ""
                               : "Typing stopped " + c.Stopped + " characters: the input was blocked");
        EXPECT_TRUE(notTyped == c.NotTyped);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_EQ(kb.SendInputCalls(), c.Calls);
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

} // namespace

// Text beyond the ANSI code page, as a device's UTF-8 or another code page
// decodes to it: each character by its key where the layout has one, by
// the Unicode path where it has none, a character above U+FFFF as its
// surrogate pair.
TEST(TypeLiteralText, CharactersBeyondTheAnsiCodePage)
{
    constexpr uint8_t kVkOem1 = 0xBA; // where the German layout has ü
    const Events germanU = {KeyEvent(kVkOem1, 0x1A, 0), KeyEvent(kVkOem1, 0x1A, kKeyEventKeyUp)};
    const Events pair = {CharEvent(0xD83D, 0), CharEvent(0xD83D, kKeyEventKeyUp), CharEvent(0xDE00, 0),
                         CharEvent(0xDE00, kKeyEventKeyUp)};
    const struct {
        const char* Name;
        std::u16string Text;
        TKeyboardLayout Layout;
        Events Expected;
        size_t Skipped = 0;
    } cases[] = {
        {"Greek", u"Ω", kFakeUsLayout, Chars(0x03A9)},
        {"Japanese", u"東京", kFakeUsLayout, Seq({Chars(0x6771), Chars(0x4EAC)})},
        {"euro, by the Unicode path on US", u"€", kFakeUsLayout, Chars(0x20AC)},
        {"u umlaut, no key on US", u"ü", kFakeUsLayout, Chars(0x00FC)},
        {"u umlaut, its own key on German", u"ü", kFakeGermanLayout, germanU},
        {"capital U umlaut with Shift on German", u"Ü", kFakeGermanLayout,
         Seq({{Down(0x10)}, germanU, {Up(0x10)}})},
        {"a character above U+FFFF", u"\U0001F600", kFakeUsLayout, pair},
        {"between letters", u"a\U0001F600b", kFakeUsLayout, Seq({Stroke('A'), pair, Stroke('B')})},
        {"a high surrogate alone",
         std::u16string(u"a\xD83D"
                        u"b"),
         kFakeUsLayout, Seq({Stroke('A'), Stroke('B')}), 1},
        {"a low surrogate alone, at the end", std::u16string(u"a\xDE00"), kFakeUsLayout, Stroke('A'), 1},
        {"the units of a pair the wrong way round", std::u16string(u"\xDE00\xD83D"), kFakeUsLayout, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        EXPECT_EQ(TypeLiteralText(kb, c.Text, true), c.Skipped);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

// A four-byte UTF-8 character from the device reaches the window as the
// two units of its surrogate pair, each down and up, with no pause between
// them even with a key delay.
TEST(TypeLiteralText, FourByteUtf8CharacterAsASurrogatePair)
{
    TFakeCodePages pages;
    const auto utf8 = FindCodePageEncoding(pages, TTextEncoding{TEncodingChoice::Utf8});
    ASSERT_TRUE(utf8.has_value());
    const TDecodedText decoded = DecodeText(pages, *utf8, "x\xF0\x9F\x98\x80y");
    ASSERT_EQ(decoded.InvalidBytes, 0u);
    for (uint32_t delay : {0u, 20u}) {
        SCOPED_TRACE(delay);
        TFakeKeyboard kb;
        TypeLiteralText(kb, decoded.Text, true, delay);
        Events expected = Seq({Stroke('X'),
                               {CharEvent(0xD83D, 0), CharEvent(0xD83D, kKeyEventKeyUp), CharEvent(0xDE00, 0),
                                CharEvent(0xDE00, kKeyEventKeyUp)},
                               Stroke('Y')});
        if (delay) {
            expected.insert(expected.begin() + 6, PauseEvent(delay));
            expected.insert(expected.begin() + 2, PauseEvent(delay));
        }
        EXPECT_EQ(Describe(kb.Events()), Describe(expected));
        EXPECT_EQ(kb.TypedText(), u"x\U0001F600y");
    }
}
