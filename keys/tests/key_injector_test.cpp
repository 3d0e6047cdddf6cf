// The key table, its lookup and the event routines against the recording
// fake: exact events (virtual key, scan code, flags) and message handling.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "keys/key_injector.h"
#include "keys/tests/key_test_support.h"

namespace {

// Every name a brace item may give, with its virtual key.
constexpr struct {
    const char* Name;
    // The high byte is zero in every row: a named key brings no Shift, Ctrl or Alt of its own.
    ShiftedKey Code;
} kNamedKeys[] = {
    {"BACKSPACE", 0x08}, {"BKSP", 0x08},  {"BREAK", 0x03},  {"BS", 0x08},         {"CAPSLOCK", 0x14},
    {"CLEAR", 0x0C},     {"DEL", 0x2E},   {"DELETE", 0x2E}, {"DOWN", 0x28},       {"END", 0x23},
    {"ENTER", 0x0D},     {"ESC", 0x1B},   {"ESCAPE", 0x1B}, {"F1", 0x70},         {"F10", 0x79},
    {"F11", 0x7A},       {"F12", 0x7B},   {"F13", 0x7C},    {"F14", 0x7D},        {"F15", 0x7E},
    {"F16", 0x7F},       {"F2", 0x71},    {"F3", 0x72},     {"F4", 0x73},         {"F5", 0x74},
    {"F6", 0x75},        {"F7", 0x76},    {"F8", 0x77},     {"F9", 0x78},         {"HELP", 0x2F},
    {"HOME", 0x24},      {"INS", 0x2D},   {"LEFT", 0x25},   {"NUMLOCK", 0x90},    {"PGDN", 0x22},
    {"PGUP", 0x21},      {"PRTSC", 0x2A}, {"RIGHT", 0x27},  {"SCROLLLOCK", 0x91}, {"TAB", 0x09},
    {"UP", 0x26},
};

// Asks both the bare table lookup and the injector, which must agree. One keyboard serves all
// names, so the checks after the loop cover every lookup: finding a name neither shows a message
// nor presses anything.
TEST(NamedKeyTable, EveryNameIsFoundWithItsCodeAndNoMessage)
{
    TFakeKeyboard kb;
    TKeyInjector keys(kb, false);
    for (const auto& c : kNamedKeys) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LookupNamedKey(c.Name), c.Code);
        EXPECT_EQ(keys.FindNamedKey(c.Name), c.Code);
    }
    EXPECT_TRUE(kb.MessageBoxes().empty());
    EXPECT_TRUE(kb.Events().empty());
}

// The reverse of the test above. Together they hold the table and the list to the same names, so a
// row added to the table must be added to kNamedKeys too.
TEST(NamedKeyTable, HoldsNoOtherName)
{
    for (const TNamedKey& row : NamedKeyTable) {
        SCOPED_TRACE(std::string(row.Name));
        EXPECT_TRUE(std::any_of(std::begin(kNamedKeys), std::end(kNamedKeys),
                                [&](const auto& c) { return row.Name == c.Name; }));
    }
}

TEST(NamedKeyTable, UnknownNamesShowOneMessageEach)
{
    // Empty, past the last row, before the first, between rows, a row's name
    // with more after it, and a name not in upper case.
    for (const char* name :
         {"", "F17", "ESCAPEX", "Enter", "enter", "A", "ZZ", "BACKSPAC", "F", "G", "UPP"}) {
        SCOPED_TRACE(name);
        // A fresh keyboard for each name, so that exactly one message box can be expected every
        // time.
        TFakeKeyboard kb;
        TKeyInjector keys(kb, true);
        // A name has to match as a whole and in case: neither "BACKSPAC" nor "ESCAPEX" may find
        // the row it resembles. The caller gets kNoKey besides the message.
        EXPECT_EQ(keys.FindNamedKey(name), kNoKey);
        ASSERT_EQ(kb.MessageBoxes().size(), 1u);
        EXPECT_EQ(kb.MessageBoxes()[0], (TMessageBoxRecord{"Invalid Key Name", "SendKeys"}));
        EXPECT_TRUE(kb.Events().empty());
    }
}

TEST(ExtendedKeySet, TheNavigationKeysAreSentAsExtendedKeys)
{
    // The members, and their neighbours and other keys that are not sent as
    // extended ones.
    const struct {
        uint8_t Vk;
        // The last argument of KeyEvent holds the flags: 1 marks an extended key, 2 a key-up. An
        // extended key therefore goes down with 1 and up with 3, an ordinary one with 0 and 2.
        Events Expected;
    } cases[] = {
        {0x21, {KeyEvent(0x21, 0x49, 1), KeyEvent(0x21, 0x49, 3)}},
        {0x22, {KeyEvent(0x22, 0x51, 1), KeyEvent(0x22, 0x51, 3)}},
        {0x23, {KeyEvent(0x23, 0x4F, 1), KeyEvent(0x23, 0x4F, 3)}},
        {0x24, {KeyEvent(0x24, 0x47, 1), KeyEvent(0x24, 0x47, 3)}},
        {0x25, {KeyEvent(0x25, 0x4B, 1), KeyEvent(0x25, 0x4B, 3)}},
        {0x26, {KeyEvent(0x26, 0x48, 1), KeyEvent(0x26, 0x48, 3)}},
        {0x27, {KeyEvent(0x27, 0x4D, 1), KeyEvent(0x27, 0x4D, 3)}},
        {0x28, {KeyEvent(0x28, 0x50, 1), KeyEvent(0x28, 0x50, 3)}},
        {0x2D, {KeyEvent(0x2D, 0x52, 1), KeyEvent(0x2D, 0x52, 3)}},
        {0x2E, {KeyEvent(0x2E, 0x53, 1), KeyEvent(0x2E, 0x53, 3)}},
        {0x20, {KeyEvent(0x20, 0x39, 0), KeyEvent(0x20, 0x39, 2)}},
        {0x2C, {KeyEvent(0x2C, 0x54, 0), KeyEvent(0x2C, 0x54, 2)}},
        {0x2F, {KeyEvent(0x2F, 0x63, 0), KeyEvent(0x2F, 0x63, 2)}},
        {0x0D, {KeyEvent(0x0D, 0x1C, 0), KeyEvent(0x0D, 0x1C, 2)}},
        {0x11, {KeyEvent(0x11, 0x1D, 0), KeyEvent(0x11, 0x1D, 2)}},
        {0x91, {KeyEvent(0x91, 0x46, 0), KeyEvent(0x91, 0x46, 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << std::hex << int(c.Vk));
        TFakeKeyboard kb;
        TKeyInjector(kb, false).PressKey(c.Vk, 1, true);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
    }
}

// With KeyUp set, each repetition is a full stroke, so Delete twice gives down, up, down, up.
// Without it the downs simply repeat, as three for 0x41, and the key stays held until a
// ReleaseKey. A count of 0 sends nothing.
TEST(PressKey, Events)
{
    const struct {
        uint8_t Vk;
        uint16_t Count;
        bool KeyUp;
        Events Expected;
    } cases[] = {
        {0x2E,
         2,
         true,
         {KeyEvent(0x2E, 0x53, 1), KeyEvent(0x2E, 0x53, 3), KeyEvent(0x2E, 0x53, 1),
          KeyEvent(0x2E, 0x53, 3)}},
        {0x0D, 1, true, {KeyEvent(0x0D, 0x1C, 0), KeyEvent(0x0D, 0x1C, 2)}},
        {0x10, 1, false, {KeyEvent(0x10, 0x2A, 0)}},
        {0x24, 1, false, {KeyEvent(0x24, 0x47, 1)}},
        {0x41, 3, false, {KeyEvent(0x41, 0x1E, 0), KeyEvent(0x41, 0x1E, 0), KeyEvent(0x41, 0x1E, 0)}},
        {0x0D, 0, true, {}},
        {0x2A, 1, true, {KeyEvent(0x2A, 0x00, 0), KeyEvent(0x2A, 0x00, 2)}}, // no scan code: sent as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << int(c.Vk) << " count " << c.Count);
        TFakeKeyboard kb;
        TKeyInjector(kb, false).PressKey(c.Vk, c.Count, c.KeyUp);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
    }
}

// NumLock is changed by reading the key state, flipping its toggle and writing the state back.
TEST(PressKey, NumLockFlipsTheKeyStateOnceAndSendsNothing)
{
    for (bool wasOn : {false, true}) {
        SCOPED_TRACE(wasOn);
        TFakeKeyboard kb;
        kb.SetToggled(0x90, wasOn);
        kb.SetToggled(0x14, true); // CapsLock must be written back unchanged
        // The count of 3 must be ignored. Three flips would end in the same state as one, so it is
        // the trace, with its single read and single write, that proves the flip happened once.
        TKeyInjector(kb, true).PressKey(0x90, 3, true);
        EXPECT_EQ(kb.Toggled(0x90), !wasOn);
        EXPECT_TRUE(kb.Toggled(0x14));
        EXPECT_TRUE(kb.Events().empty());
        EXPECT_EQ(kb.Trace(), (std::vector<std::string>{"getkeyboardstate", "setkeyboardstate"}));
    }
}

// Completes a PressKey that left the key down: flag 2 alone, with the same scan code as the press.
TEST(ReleaseKey, SendsTheKeyUpWithTheScanCode)
{
    TFakeKeyboard kb;
    TKeyInjector keys(kb, false);
    keys.ReleaseKey(0x10);
    keys.ReleaseKey(0x11);
    keys.ReleaseKey(0x12);
    EXPECT_EQ(Describe(kb.Events()),
              Describe({KeyEvent(0x10, 0x2A, 2), KeyEvent(0x11, 0x1D, 2), KeyEvent(0x12, 0x38, 2)}));
}

// In the high byte 1 is Shift, 2 is Ctrl and 4 is Alt. 0x0641 has 06, so Ctrl and Alt go down
// around the A; 0x0941 has 09, of which the 8 is ignored and Shift remains. Modifiers go down in
// the order Shift, Ctrl, Alt and come up in that same order, not reversed. The count repeats only
// the key between them.
TEST(TypeKeyCode, ModifiersFromTheHighByte)
{
    const struct {
        ShiftedKey Key;
        uint16_t Count;
        Events Expected;
    } cases[] = {
        {0x0641, 1, {Down(0x11), Down(0x12), Down(0x41), Up(0x41), Up(0x11), Up(0x12)}},
        {0x0141, 3, Seq({{Down(0x10)}, Stroke(0x41, 3), {Up(0x10)}})},
        {0x0741, 1, {Down(0x10), Down(0x11), Down(0x12), Down(0x41), Up(0x41), Up(0x10), Up(0x11), Up(0x12)}},
        {0x0841, 1, Stroke(0x41)}, // bits that are not modifiers: only the key
        {0xF841, 2, Stroke(0x41, 2)},
        {0x0941, 1, Shifted(0x41)},
        {0x0228, 1, {Down(0x11), KeyEvent(0x28, 0x50, 1), KeyEvent(0x28, 0x50, 3), Up(0x11)}},
        {0x0141, 0, {Down(0x10), Up(0x10)}}, // count 0: the modifiers only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Key << " count " << c.Count);
        TFakeKeyboard kb;
        TKeyInjector(kb, false).TypeKeyCode(c.Key, c.Count, true);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        // Nothing may stay held, even when the count is 0, or the next key typed would turn into a
        // shortcut.
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

// Translating the key-down (0100) posts a character message (0102) behind it. The drain must go on
// until a peek finds nothing, so that this message is also handled before the key-up is sent.
TEST(SendKeyEvent, WaitDrainsTheKeyboardMessagesAfterEveryEvent)
{
    TFakeKeyboard kb;
    kb.QueueMessage(0x0113); // WM_TIMER: not a keyboard message, stays queued
    TKeyInjector(kb, true).PressKey(0x41, 1, true);
    const std::vector<std::string> expected = {
        "key 41 1E 0",    "peek 0100",     "translate 0100", "dispatch 0100", "peek 0102",
        "translate 0102", "dispatch 0102", "peek none",      "key 41 1E 2",   "peek 0101",
        "translate 0101", "dispatch 0101", "peek none",
    };
    EXPECT_EQ(kb.Trace(), expected);
    ASSERT_EQ(kb.Queue().size(), 1u);
    EXPECT_EQ(kb.Queue().front().Message, 0x0113u);
    // Dispatched in order: key-down, character, key-up. Index 1 is the character, lower case since
    // no Shift is held.
    ASSERT_EQ(kb.Dispatched().size(), 3u);
    EXPECT_EQ(kb.Dispatched()[1].WParam, uintptr_t('a'));
}

// Without waiting, the messages are left to whoever runs the message loop.
TEST(SendKeyEvent, WithoutWaitNoMessageIsTaken)
{
    TFakeKeyboard kb;
    TKeyInjector keys(kb, false);
    keys.TypeKeyCode(0x0141, 2, true);
    keys.SendCharEvent(0x20AC, false);
    keys.SendCharEvent(0x20AC, true);
    // Any peek, translate or dispatch line in the trace would fail here.
    for (const std::string& line : kb.Trace())
        EXPECT_TRUE(line.rfind("key ", 0) == 0 || line.rfind("char ", 0) == 0 || line == "sendinput 1")
            << line;
    // Six key messages (Shift down, A down and up twice, Shift up) and two for the Unicode
    // character. No character messages are among them, because nothing was translated.
    EXPECT_EQ(kb.Queue().size(), 8u);
    EXPECT_TRUE(kb.Dispatched().empty());
}

// The second argument of SendCharEvent selects the key-up. Each half is sent and drained by
// itself, so the character is already dispatched when its key-up goes out.
TEST(SendKeyEvent, WaitDrainsAfterUnicodeCharacters)
{
    TFakeKeyboard kb;
    TKeyInjector keys(kb, true);
    keys.SendCharEvent(0x20AC, false);
    keys.SendCharEvent(0x20AC, true);
    // A character without a key goes through SendInput, one input a call.
    const std::vector<std::string> expected = {
        "sendinput 1", "char 20AC 0",    "peek 0100",      "translate 0100", "dispatch 0100",
        "peek 0102",   "translate 0102", "dispatch 0102",  "peek none",      "sendinput 1",
        "char 20AC 2", "peek 0101",      "translate 0101", "dispatch 0101",  "peek none",
    };
    EXPECT_EQ(kb.Trace(), expected);
    // The character message carries the code unit itself, here the euro sign.
    EXPECT_EQ(kb.Dispatched()[1].WParam, 0x20ACu);
}

// The text comes first in the record and the caption second. The message is shown even by an
// injector that does not wait.
TEST(ShowKeyError, CaptionSendKeys)
{
    TFakeKeyboard kb;
    TKeyInjector(kb, false).ShowKeyError("No Close");
    EXPECT_EQ(kb.MessageBoxes(), (std::vector<TMessageBoxRecord>{{"No Close", "SendKeys"}}));
}

} // namespace
