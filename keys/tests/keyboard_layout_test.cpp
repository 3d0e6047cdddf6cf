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
        // Characters behind AltGr go as characters on the German layout.
        {"@", u"@", Shift('2', 0x03), Chars('@')},
        {"\x80", u"\u20AC", Chars(0x20AC), Chars(0x20AC)},
        {"{}", u"{}", Seq({Shift(0xDB, 0x1A), Shift(0xDD, 0x1B)}), Seq({Chars('{'), Chars('}')})},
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
        {"@", Chars('@')},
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
        for (const size_t n : kb.SendInputCalls()) EXPECT_EQ(n, 1u); // event by event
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

// The German layout has @ \ [ ] { } | ~ behind AltGr and ^ ´ ` on dead keys.
// Those go as Unicode characters; every other character keeps its keys, and
// so do shortcuts: a character that a prefix gives Ctrl or Alt.
TEST(SendKeys, CharactersBehindAltGrOrADeadKeyGoAsCharacters)
{
    const Events ctrlDown = {KeyEvent(0x11, kCtrlScan, 0)};
    const Events ctrlUp = {KeyEvent(0x11, kCtrlScan, kKeyEventKeyUp)};
    const Events shiftDown = {KeyEvent(0x10, kShiftScan, 0)};
    const Events shiftUp = {KeyEvent(0x10, kShiftScan, kKeyEventKeyUp)};
    const Events altDown = {KeyEvent(0x12, kAltScan, 0)};
    const Events altUp = {KeyEvent(0x12, kAltScan, kKeyEventKeyUp)};
    const struct {
        std::string Text;
        std::u16string Typed; // what the receiving window gets on the German layout
        Events German;
    } cases[] = {
        {"a@b", u"a@b", Seq({Plain('A', 0x1E), Chars('@'), Plain('B', 0x30)})},
        {"\\[]|{~}", u"\\[]|~", Seq({Chars('\\'), Chars('['), Chars(']'), Chars('|'), Chars('~')})},
        // The braces are looked up like any character: the fixed US keys
        // would be '?' and a dead grave accent here.
        {"{{}x{}}", u"{x}", Seq({Chars('{'), Plain('X', 0x2D), Chars('}')})},
        {"{@ 2}{\\ 0}", u"@@", Seq({Chars('@'), Chars('@')})},
        // By their dead keys these would make "\u00EA\u00E8\u00E9".
        {"{^}e`e{\xB4}e", u"^e`e\u00B4e",
         Seq({Chars('^'), Plain('E', 0x12), Chars('`'), Plain('E', 0x12), Chars(0xB4), Plain('E', 0x12)})},
        // A plain or shifted key is kept.
        {"#{q}-", u"#Q-", Seq({Plain(0xBF, 0x2B), Shift('Q', 0x10), Plain(0xBD, 0x35)})},
        // Shortcuts are unchanged.
        {"^c", u"\x03", Seq({ctrlDown, Plain('C', 0x2E), ctrlUp})},
        {"%{F4}",
         u"",
         {KeyEvent(0x12, kAltScan, 0), KeyEvent(0x73, 0x3E, 0), KeyEvent(0x73, 0x3E, kKeyEventKeyUp),
          KeyEvent(0x12, kAltScan, kKeyEventKeyUp)}},
        {"^%{DEL}",
         u"",
         {KeyEvent(0x11, kCtrlScan, 0), KeyEvent(0x12, kAltScan, 0), KeyEvent(0x2E, 0x53, 1),
          KeyEvent(0x2E, 0x53, 3), KeyEvent(0x11, kCtrlScan, kKeyEventKeyUp),
          KeyEvent(0x12, kAltScan, kKeyEventKeyUp)}},
        // Ctrl or Alt from a prefix is a shortcut asked for with the
        // character's keys: a Unicode character would lose it.
        {"^@", u"@", Seq({ctrlDown, AltGr('Q', 0x10), ctrlUp})},
        {"%{\xB4}", u"", Seq({altDown, Plain(0xDD, 0x0D), altUp})},
        // In a group, the AltGr of '@' released the prefix's Ctrl: the
        // accent after it is no shortcut and must not wait in the target.
        {"^(@{\xB4})e", u"@\u00B4e", Seq({ctrlDown, AltGr('Q', 0x10), Chars(0xB4), ctrlUp, Plain('E', 0x12)})},
        // Shift is not: with AltGr or the acute accent's dead key it would
        // make other characters (Shift+acute is a dead grave accent).
        {"+({\\}{\xB4})e", u"\\\u00B4e",
         Seq({shiftDown, Chars('\\'), Chars(0xB4), shiftUp, Plain('E', 0x12)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TFakeKeyboard kb;
        PutTargetOn(kb, kFakeGermanLayout);
        EXPECT_TRUE(SendKeys(kb, Ansi(c.Text), true));
        EXPECT_EQ(Describe(kb.Events()), Describe(c.German));
        EXPECT_EQ(kb.TypedText(), c.Typed);
        EXPECT_TRUE(kb.MessageBoxes().empty());
        EXPECT_TRUE(kb.KeysDown().empty());
        EXPECT_EQ(kb.DeadKeyPending(), 0);

        // On the US layout all of them have plain or shifted keys.
        TFakeKeyboard us;
        PutTargetOn(us, kFakeUsLayout);
        EXPECT_TRUE(SendKeys(us, Ansi(c.Text), true));
        for (const TKeyRecord& e : us.Events()) EXPECT_EQ(e.Kind, TKeyRecord::Key) << Describe(e);
        EXPECT_TRUE(us.MessageBoxes().empty());
        EXPECT_TRUE(us.KeysDown().empty());
    }
}

TEST(TypeLiteralText, EveryCharacterOfAScannersCodeArrives)
{
    // Shifted digits, punctuation on keys that differ between the layouts,
    // AltGr characters and dead keys; then a code whose first letter would
    // take a waiting accent.
    const std::string text = "HA112-@#\\[]|~^`{}\"x$*0123456789";
    const struct {
        TKeyboardLayout Layout;
        std::u16string ByUnicode; // the characters that went as characters
    } cases[] = {{kFakeUsLayout, u""}, {kFakeGermanLayout, u"@\\[]|~^`{}"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout == kFakeUsLayout ? "US" : "German");
        TFakeKeyboard kb;
        PutTargetOn(kb, c.Layout);
        EXPECT_EQ(TypeLiteralText(kb, Ansi(text), true), 0u);
        EXPECT_EQ(TypeLiteralText(kb, Ansi("eau"), true), 0u);
        EXPECT_EQ(kb.TypedText(), u"HA112-@#\\[]|~^`{}\"x$*0123456789eau");
        std::u16string byUnicode;
        for (const TKeyRecord& e : kb.Events()) {
            if (e.Kind == TKeyRecord::Unicode && !(e.Flags & kKeyEventKeyUp))
                byUnicode += static_cast<char16_t>(e.Char);
            if (e.Kind == TKeyRecord::Key) {
                EXPECT_TRUE(e.Vk != 0x11 && e.Vk != 0x12) << Describe(e);
            }
        }
        EXPECT_EQ(byUnicode, c.ByUnicode);
        EXPECT_TRUE(kb.KeysDown().empty());
        EXPECT_EQ(kb.DeadKeyPending(), 0);
    }
}

} // namespace
