// Typing on the layout of the window that receives the keys: which layout a
// call uses, and a table of texts typed into a window on the US and on the
// German layout while the typing program itself keeps the US one.

#include <gtest/gtest.h>

#include "keys/sendkeys.h"
#include "keys/tests/key_test_support.h"

namespace {

void* const kEditor = reinterpret_cast<void*>(0x100);
constexpr uint32_t kEditorThread = 7;

// A keyboard whose foreground window belongs to another thread with the
// given layout; the typing thread keeps the US layout.
void PutTargetOn(TFakeKeyboard& kb, TKeyboardLayout layout)
{
    kb.SetThreadLayout(kEditorThread, layout);
    kb.SetWindowThread(kEditor, kEditorThread);
    kb.SetForeground(kEditor);
}

TEST(TargetKeyboardLayout, ForegroundWindowsThreadElseOwn)
{
    void* const gone = reinterpret_cast<void*>(0x200);
    void* const noLayout = reinterpret_cast<void*>(0x300);
    void* const own = reinterpret_cast<void*>(0x400);
    const struct {
        const char* Name;
        TKeyboardLayout OwnLayout;
        void* Foreground;
        TKeyboardLayout Expected;
    } cases[] = {
        {"German editor in front", kFakeUsLayout, kEditor, kFakeGermanLayout},
        {"no foreground window", kFakeUsLayout, nullptr, kFakeUsLayout},
        {"no foreground window, own German", kFakeGermanLayout, nullptr, kFakeGermanLayout},
        {"foreground window gone", kFakeUsLayout, gone, kFakeUsLayout},
        {"its thread has no layout", kFakeUsLayout, noLayout, kFakeUsLayout},
        {"a window of the typing thread", kFakeGermanLayout, own, kFakeGermanLayout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.OwnLayout);
        kb.SetThreadLayout(kEditorThread, kFakeGermanLayout);
        kb.SetWindowThread(kEditor, kEditorThread);
        kb.SetWindowThread(noLayout, 9);
        kb.SetWindowThread(own, kFakeOwnThread);
        kb.SetForeground(c.Foreground);
        EXPECT_EQ(TargetKeyboardLayout(kb), c.Expected);
    }
}

// Expected events with explicit scan codes: a key struck alone, with
// Shift, and with AltGr (Ctrl+Alt).
constexpr uint8_t kShiftScan = 0x2A;
constexpr uint8_t kCtrlScan = 0x1D;
constexpr uint8_t kAltScan = 0x38;

Events Plain(uint8_t vk, uint8_t scan)
{
    return {KeyEvent(vk, scan, 0), KeyEvent(vk, scan, kKeyEventKeyUp)};
}
Events Shift(uint8_t vk, uint8_t scan)
{
    return {KeyEvent(0x10, kShiftScan, 0), KeyEvent(vk, scan, 0), KeyEvent(vk, scan, kKeyEventKeyUp),
            KeyEvent(0x10, kShiftScan, kKeyEventKeyUp)};
}
Events AltGr(uint8_t vk, uint8_t scan)
{
    return {KeyEvent(0x11, kCtrlScan, 0),
            KeyEvent(0x12, kAltScan, 0),
            KeyEvent(vk, scan, 0),
            KeyEvent(vk, scan, kKeyEventKeyUp),
            KeyEvent(0x11, kCtrlScan, kKeyEventKeyUp),
            KeyEvent(0x12, kAltScan, kKeyEventKeyUp)};
}

TEST(TypeLiteralText, OnTheLayoutOfTheReceivingWindow)
{
    const struct {
        std::string Text;
        std::u16string Typed; // what the receiving window gets as characters
        Events Us;
        Events German;
    } cases[] = {
        // The virtual keys of Y and Z stay with their letters; the keys
        // (scan codes) change places.
        {"zy", u"zy", Seq({Plain('Z', 0x2C), Plain('Y', 0x15)}), Seq({Plain('Z', 0x15), Plain('Y', 0x2C)})},
        {"Zy", u"Zy", Seq({Shift('Z', 0x2C), Plain('Y', 0x15)}), Seq({Shift('Z', 0x15), Plain('Y', 0x2C)})},
        {"@", u"@", Shift('2', 0x03), AltGr('Q', 0x10)},
        {"\x80", u"\u20AC", Chars(0x20AC), AltGr('E', 0x12)},
        {"{}", u"{}", Seq({Shift(0xDB, 0x1A), Shift(0xDD, 0x1B)}), Seq({AltGr('7', 0x08), AltGr('0', 0x0B)})},
        {"#'", u"#'", Seq({Shift('3', 0x04), Plain(0xDE, 0x28)}),
         Seq({Plain(0xBF, 0x2B), Shift(0xBF, 0x2B)})},
        {"-?", u"-?", Seq({Plain(0xBD, 0x0C), Shift(0xBF, 0x35)}),
         Seq({Plain(0xBD, 0x35), Shift(0xDB, 0x0C)})},
        // Umlauts and sharp s have keys on the German layout only.
        {"\xE4\xF6\xFC\xDF", u"\u00E4\u00F6\u00FC\u00DF",
         Seq({Chars(0xE4), Chars(0xF6), Chars(0xFC), Chars(0xDF)}),
         Seq({Plain(0xDE, 0x28), Plain(0xC0, 0x27), Plain(0xBA, 0x1A), Plain(0xDB, 0x0C)})},
        {"\xC4", u"\u00C4", Chars(0xC4), Shift(0xDE, 0x28)},
        // Dead keys would combine with the next character: the circumflex,
        // the acute and the grave accent go as characters on the German
        // layout; the degree sign shares the circumflex's dead key.
        {"^a", u"^a", Seq({Shift('6', 0x07), Plain('A', 0x1E)}), Seq({Chars('^'), Plain('A', 0x1E)})},
        {"\xB4"
         "e`",
         u"\u00B4e`", Seq({Chars(0xB4), Plain('E', 0x12), Plain(0xC0, 0x29)}),
         Seq({Chars(0xB4), Plain('E', 0x12), Chars('`')})},
        {"\xB0", u"\u00B0", Chars(0xB0), Chars(0xB0)},
        // No key on either layout.
        {"\xE9\xA3", u"\u00E9\u00A3", Seq({Chars(0xE9), Chars(0xA3)}), Seq({Chars(0xE9), Chars(0xA3)})},
        // Tab and Enter are the same keys everywhere.
        {"y\tz\r\n", u"y\tz\r",
         Seq({Plain('Y', 0x15), Plain(0x09, 0x0F), Plain('Z', 0x2C), Plain(0x0D, 0x1C)}),
         Seq({Plain('Y', 0x2C), Plain(0x09, 0x0F), Plain('Z', 0x15), Plain(0x0D, 0x1C)})},
    };
    for (const auto& c : cases) {
        for (const TKeyboardLayout layout : {kFakeUsLayout, kFakeGermanLayout}) {
            SCOPED_TRACE("text \"" + c.Text + "\" on " + (layout == kFakeUsLayout ? "US" : "German"));
            TFakeKeyboard kb;
            PutTargetOn(kb, layout);
            EXPECT_EQ(TypeLiteralText(kb, Ansi(c.Text), true), 0u);
            const Events& expected = layout == kFakeUsLayout ? c.Us : c.German;
            EXPECT_EQ(Describe(kb.Events()), Describe(expected));
            EXPECT_EQ(kb.SendInputCalls(), std::vector<size_t>{expected.size()});
            EXPECT_EQ(kb.TypedText(), c.Typed);
            EXPECT_TRUE(kb.KeysDown().empty());
            EXPECT_TRUE(kb.Queue().empty());
        }
    }
}

TEST(TypeLiteralText, LayoutIsResolvedOncePerCall)
{
    // The user switches to another window half way through: the call goes
    // on with the layout it started with, the next call takes the new one.
    TFakeKeyboard kb;
    PutTargetOn(kb, kFakeGermanLayout);
    void* const other = reinterpret_cast<void*>(0x500);
    kb.SetThreadLayout(8, kFakeUsLayout);
    kb.SetWindowThread(other, 8);
    kb.DuringWait = [&](uint32_t) { kb.SetForeground(other); };
    TypeLiteralText(kb, Ansi("zz"), false, 10);
    TypeLiteralText(kb, Ansi("z"), false);
    EXPECT_EQ(Describe(kb.Events()),
              Describe(Seq({Plain('Z', 0x15), {PauseEvent(10)}, Plain('Z', 0x15), Plain('Z', 0x2C)})));
}

TEST(SendKeys, OrdinaryCharactersOnTheLayoutOfTheReceivingWindow)
{
    const struct {
        std::string Text;
        Events German;
    } cases[] = {
        {"zy", Seq({Plain('Z', 0x15), Plain('Y', 0x2C)})},
        // A one-character brace item types the capital.
        {"{z}{y 2}", Seq({Shift('Z', 0x15),
                          {KeyEvent(0x10, kShiftScan, 0)},
                          Plain('Y', 0x2C),
                          Plain('Y', 0x2C),
                          {KeyEvent(0x10, kShiftScan, kKeyEventKeyUp)}})},
        {"@", AltGr('Q', 0x10)},
        {"+z", Shift('Z', 0x15)},
        {"\xE4~", Seq({Plain(0xDE, 0x28), Plain(0x0D, 0x1C)})},
        // Named keys are the same on every layout.
        {"{TAB}{DEL}", Seq({Plain(0x09, 0x0F), {KeyEvent(0x2E, 0x53, 1), KeyEvent(0x2E, 0x53, 3)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TFakeKeyboard kb;
        PutTargetOn(kb, kFakeGermanLayout);
        EXPECT_TRUE(SendKeys(kb, Ansi(c.Text), true));
        EXPECT_EQ(Describe(kb.Events()), Describe(c.German));
        EXPECT_TRUE(kb.SendInputCalls().empty()); // event by event
        EXPECT_TRUE(kb.MessageBoxes().empty());
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

TEST(SendKeys, CharacterWithoutKeyOnTheReceivingWindowsLayout)
{
    // The section sign has a key (Shift+3) on the German layout only.
    TFakeKeyboard kb;
    PutTargetOn(kb, kFakeUsLayout);
    EXPECT_TRUE(SendKeys(kb, Ansi("a\xA7"), true));
    EXPECT_EQ(kb.MessageBoxes(), (std::vector<TMessageBoxRecord>{{"Invalid KeyName", "SendKeys"}}));
    kb.Clear();
    PutTargetOn(kb, kFakeGermanLayout);
    EXPECT_TRUE(SendKeys(kb, Ansi("a\xA7"), true));
    EXPECT_TRUE(kb.MessageBoxes().empty());
    EXPECT_EQ(kb.TypedText(), u"a\u00A7");
}

} // namespace
