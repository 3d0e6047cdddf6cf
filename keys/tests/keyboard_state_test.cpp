// A packet arrives as the device sent it whatever state the keyboard is
// in: Caps Lock on, keys that the user holds, dead keys in a shift state;
// a packet goes to the system whole, or the caller learns how far it got.

#include <gtest/gtest.h>

#include "keys/key_injector.h"
#include "keys/packet_typing.h"
#include "keys/sendkeys.h"
#include "keys/tests/key_test_support.h"

namespace {

// Events with their scan codes written out.
TKeyRecord D(uint8_t vk, uint8_t scan, uint32_t flags = 0)
{
    return KeyEvent(vk, scan, flags);
}
TKeyRecord U(uint8_t vk, uint8_t scan, uint32_t flags = 0)
{
    return KeyEvent(vk, scan, flags | kKeyEventKeyUp);
}
Events Tap(uint8_t vk, uint8_t scan)
{
    return {D(vk, scan), U(vk, scan)};
}
Events WithShift(uint8_t vk, uint8_t scan)
{
    return {D(0x10, 0x2A), D(vk, scan), U(vk, scan), U(0x10, 0x2A)};
}
const Events kCapsTap = Tap(0x14, 0x3A);
// Each character as a Unicode character.
Events CharsOf(std::u16string_view text)
{
    Events e;
    for (const char16_t c : text) {
        const Events one = Chars(c);
        e.insert(e.end(), one.begin(), one.end());
    }
    return e;
}

size_t TypeText(TFakeKeyboard& kb, std::u16string_view text, uint32_t delay = 0)
{
    return TypePacketParts(kb, {{false, text}}, delay);
}

TEST(KeyboardState, CapsLockChangesNothingThatArrives)
{
    // AB12cd on three layouts, with Caps Lock off and on: on, it is
    // switched off before the keys and on again after them, in the same
    // call; the keys are those of Caps Lock off.
    const Events usKeys = Seq({WithShift('A', 0x1E), WithShift('B', 0x30), Tap('1', 0x02), Tap('2', 0x03),
                               Tap('C', 0x2E), Tap('D', 0x20)});
    // AZERTY: A sits where QWERTY has Q, and the digits need Shift.
    const Events frenchKeys = Seq({WithShift('A', 0x10), WithShift('B', 0x30), WithShift('1', 0x02),
                                   WithShift('2', 0x03), Tap('C', 0x2E), Tap('D', 0x20)});
    const struct {
        const char* Name;
        TKeyboardLayout Layout;
        bool CapsLock;
        Events Expected;
    } cases[] = {
        {"US off", kFakeUsLayout, false, usKeys},
        {"US on", kFakeUsLayout, true, Seq({kCapsTap, usKeys, kCapsTap})},
        {"German off", kFakeGermanLayout, false, usKeys},
        {"German on", kFakeGermanLayout, true, Seq({kCapsTap, usKeys, kCapsTap})},
        {"French off", kFakeFrenchLayout, false, frenchKeys},
        {"French on", kFakeFrenchLayout, true, Seq({kCapsTap, frenchKeys, kCapsTap})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        kb.SetToggled(0x14, c.CapsLock);
        TypeText(kb, u"AB12cd");
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_EQ(kb.SendInputCalls().size(), 1u);
        EXPECT_TRUE(kb.TypedText() == u"AB12cd");
        EXPECT_EQ(kb.Toggled(0x14), c.CapsLock);
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

TEST(KeyboardState, TheFakesCapsLockIsWhatTheTestAboveRelies)
{
    // Without our care, Caps Lock on turns the text around: the fault the
    // test above guards against is there to be caught.
    const struct {
        TKeyboardLayout Layout;
        std::u16string Typed;
    } cases[] = {
        {kFakeUsLayout, u"ab12CD"},
        {kFakeFrenchLayout, u"ab&\u00E9CD"}, // with Shift, the digit row gives back its own
    };
    for (const auto& c : cases) {
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        kb.SetToggled(0x14, true);
        TKeyInjector keys(kb, true);
        for (const char16_t ch : std::u16string_view(u"AB12cd"))
            keys.TypeKeyCode(keys.KeyForChar(ch), 1, true);
        EXPECT_TRUE(kb.TypedText() == c.Typed) << Describe(kb.Events());
    }
}

TEST(KeyboardState, LocksThatShiftOrKanaTurnOff)
{
    // With "press Shift to turn off Caps Lock", a second Caps Lock does
    // nothing: Shift turns it off, Caps Lock on again. Kana counts on a
    // Japanese layout only (the fake has none of its keys: Unicode).
    {
        TFakeKeyboard kb;
        kb.SetCapsLockOffByShift(true);
        kb.SetToggled(0x14, true);
        TypeText(kb, u"aB");
        EXPECT_EQ(Describe(kb.Events()),
                  Describe(Seq({Tap(0xA0, 0x2A), Tap('A', 0x1E), WithShift('B', 0x30), kCapsTap})));
        EXPECT_TRUE(kb.TypedText() == u"aB");
        EXPECT_TRUE(kb.Toggled(0x14));
    }
    const struct {
        TKeyboardLayout Layout;
        Events Expected;
    } cases[] = {
        {0x04110411, Seq({Tap(0x15, 0), Chars('a'), Tap(0x15, 0)})},
        {kFakeUsLayout, Tap('A', 0x1E)},
    };
    for (const auto& c : cases) {
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        kb.SetToggled(0x15, true);
        TypeText(kb, u"a");
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_TRUE(kb.Toggled(0x15));
    }
}

// A Japanese, Chinese or Korean input method open in a composing mode
// would take letters typed as keys into its composition (full-width, kana)
// and Enter would only commit it. While it composes, the packet's
// characters go as Unicode characters, which pass it as they are, and the
// end key keeps its key: the target gets what the device sent, then Enter
// or Tab. A shortcut of a key string keeps its keys (the input method lets
// Ctrl combinations through).
TEST(KeyboardState, AnInputMethodThatComposesChangesNothingThatArrives)
{
    const std::u16string kData = u"AB-12 cd";
    const struct {
        const char* Name;
        bool Composes;
        const char16_t* EndKey;
        std::u16string Arrives;
        Events Last; // the events of the end key
    } cases[] = {
        {"closed or direct input: keys", false, u"{enter}", kData + u"\r", Tap(0x0D, 0x1C)},
        {"composing: characters, then Enter", true, u"{enter}", kData + u"\r", Tap(0x0D, 0x1C)},
        {"composing: characters, then Tab", true, u"{tab}", kData + u"\t", Tap(0x09, 0x0F)},
        {"composing: a shortcut keeps its keys", true, u"^a", kData + u"\x01",
         Seq({{D(0x11, 0x1D)}, Tap('A', 0x1E), {U(0x11, 0x1D)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetInputMethodComposes(c.Composes);
        TypePacketParts(kb, {{false, kData}, {true, c.EndKey}}, 0);
        EXPECT_TRUE(kb.TypedText() == c.Arrives);
        const Events all = kb.Events();
        ASSERT_GE(all.size(), c.Last.size());
        EXPECT_EQ(Describe(Events(all.end() - static_cast<ptrdiff_t>(c.Last.size()), all.end())),
                  Describe(c.Last));
        // Composing, no character of the data went as a key.
        if (c.Composes) {
            EXPECT_EQ(Describe(Events(all.begin(), all.end() - static_cast<ptrdiff_t>(c.Last.size()))),
                      Describe(CharsOf(kData)));
        }
    }
}

// What the fake's input method does with keys, which the test above relies
// on: letters typed as keys become its composition, Enter commits it.
TEST(KeyboardState, TheFakesInputMethodComposesKeys)
{
    TFakeKeyboard kb;
    kb.SetInputMethodComposes(true);
    TKeyInjector keys(kb, true);
    keys.TypeKeyCode(keys.KeyForChar(u'a'), 1, true);
    keys.TypeKeyCode(keys.KeyForChar(u'1'), 1, true);
    keys.PressKey(0x0D, 1, true);
    EXPECT_TRUE(kb.TypedText() == u"\uFF41\uFF11");
}

TEST(KeyboardState, ModifiersTheUserHoldsAreLetGoForThePacketAndPressedAgain)
{
    const Events ab12 = Seq({Tap('A', 0x1E), Tap('B', 0x30), Tap('1', 0x02), Tap('2', 0x03)});
    // Alt and Win let go alone would open a menu: a key nobody uses comes
    // between.
    const Events mask = Tap(0xE8, 0);
    const struct {
        const char* Name;
        std::vector<uint8_t> Held;
        Events Expected;
    } cases[] = {
        {"left Shift", {0xA0}, Seq({{U(0xA0, 0x2A)}, ab12, {D(0xA0, 0x2A)}})},
        {"right Shift", {0xA1}, Seq({{U(0xA1, 0x36)}, ab12, {D(0xA1, 0x36)}})},
        {"right Ctrl", {0xA3}, Seq({{U(0xA3, 0x1D, 1)}, ab12, {D(0xA3, 0x1D, 1)}})},
        {"left Alt", {0xA4}, Seq({mask, {U(0xA4, 0x38)}, ab12, {D(0xA4, 0x38)}})},
        {"left Win", {0x5B}, Seq({mask, {U(0x5B, 0x5B, 1)}, ab12, {D(0x5B, 0x5B, 1)}})},
        {"Ctrl and Shift",
         {0xA2, 0xA0},
         Seq({{U(0xA0, 0x2A), U(0xA2, 0x1D)}, ab12, {D(0xA2, 0x1D), D(0xA0, 0x2A)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        for (const uint8_t vk : c.Held) kb.PressByUser(vk, true);
        TypeText(kb, u"ab12");
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_EQ(kb.SendInputCalls().size(), 1u);
        EXPECT_TRUE(kb.TypedText() == u"ab12");
        for (const uint8_t vk : c.Held) EXPECT_TRUE(kb.IsDown(vk)) << int(vk);
    }
}

TEST(KeyboardState, WithAKeyDelayTheUserHasTheModifierDuringEachPause)
{
    // Given back before each pause; let go by the user meanwhile, it is
    // not pressed again.
    TFakeKeyboard kb;
    kb.PressByUser(0xA0, true);
    int pauses = 0;
    kb.DuringWait = [&](uint32_t) {
        if (++pauses == 2) kb.PressByUser(0xA0, false);
    };
    TypeText(kb, u"abc", 20);
    const Events expected = Seq({{U(0xA0, 0x2A)},
                                 Tap('A', 0x1E),
                                 {D(0xA0, 0x2A), PauseEvent(20), U(0xA0, 0x2A)},
                                 Tap('B', 0x30),
                                 {D(0xA0, 0x2A), PauseEvent(20)},
                                 Tap('C', 0x2E)});
    EXPECT_EQ(Describe(kb.Events()), Describe(expected));
    EXPECT_TRUE(kb.TypedText() == u"abc");
    EXPECT_FALSE(kb.IsDown(0xA0));
}

TEST(KeyboardState, ShiftedDeadKeysAreTypedAsTheirCharacters)
{
    // A character whose key is dead in the shift state it needs would wait
    // for the next one and combine with it ('^' then 'E' makes 'Ê').
    const struct {
        const char* Name;
        TKeyboardLayout Layout;
        std::u16string Text;
        Events Expected;
    } cases[] = {
        {"US-International ^ (Shift+6)", kFakeUsInternationalLayout, u"A^E1",
         Seq({WithShift('A', 0x1E), Chars('^'), WithShift('E', 0x12), Tap('1', 0x02)})},
        {"US-International \" and ~", kFakeUsInternationalLayout, u"\"a~o",
         Seq({Chars('"'), Tap('A', 0x1E), Chars('~'), Tap('O', 0x18)})},
        {"US-International: Shift+7 is no accent", kFakeUsInternationalLayout, u"&e",
         Seq({WithShift('7', 0x08), Tap('E', 0x12)})},
        {"Brazilian \u00A8 (Shift+6)", kFakeBrazilianLayout, u"\u00A8u", Seq({Chars(0xA8), Tap('U', 0x16)})},
        {"Brazilian: the quote is no accent", kFakeBrazilianLayout, u"\"a",
         Seq({WithShift(0xC0, 0x29), Tap('A', 0x1E)})},
        {"US: ^ is Shift+6", kFakeUsLayout, u"^e", Seq({WithShift('6', 0x07), Tap('E', 0x12)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        TypeText(kb, c.Text);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_TRUE(kb.TypedText() == c.Text);
        EXPECT_EQ(kb.DeadKeyPending(), 0);
    }
}

TEST(KeyboardState, APacketGoesToTheSystemInOneCall)
{
    // Prefix, data, a translated byte's keys and the end key: one call.
    TFakeKeyboard kb;
    TypePacketParts(
        kb, {{true, u"{TAB}"}, {false, u"ab"}, {true, u"{F2}"}, {false, u"c"}, {true, u"{ENTER}"}}, 0);
    EXPECT_EQ(kb.SendInputCalls(), std::vector<size_t>{12});
    EXPECT_EQ(kb.KeybdEventCalls(), 0u);
    EXPECT_EQ(Describe(kb.Events()), Describe(Seq({Tap(0x09, 0x0F), Tap('A', 0x1E), Tap('B', 0x30),
                                                   Tap(0x71, 0x3C), Tap('C', 0x2E), Tap(0x0D, 0x1C)})));
}

TEST(KeyboardState, APacketCutShortStopsBeforeItsEndKey)
{
    // The system takes 10 of the inputs: 5 of the 13 characters; no Enter
    // follows, and the caller learns what was not typed.
    TFakeKeyboard kb;
    kb.LimitNextSendInput(10);
    try {
        TypePacketParts(kb, {{false, u"123456789012"}, {true, u"{ENTER}"}}, 0);
        ADD_FAILURE() << "not stopped";
    } catch (const ETypingStopped& e) {
        EXPECT_EQ(e.Message, "Typing stopped after 5 of 13 characters: the input was blocked");
        EXPECT_TRUE(e.NotTyped == u"6789012{ENTER}");
    }
    EXPECT_EQ(Describe(kb.Events()), Describe(Seq({Tap('1', 0x02), Tap('2', 0x03), Tap('3', 0x04),
                                                   Tap('4', 0x05), Tap('5', 0x06)})));
    EXPECT_EQ(kb.SendInputCalls(), std::vector<size_t>{10});
    EXPECT_TRUE(kb.TypedText() == u"12345");
}

TEST(KeyboardState, ACutShortPacketGivesBackWhatItTook)
{
    // Our Shift is let go, the user's Shift and Caps Lock are given back.
    const struct {
        size_t Inserted;
        Events Expected;
    } cases[] = {
        {1, {U(0xA0, 0x2A), D(0xA0, 0x2A)}},
        {4, Seq({{U(0xA0, 0x2A)}, kCapsTap, {D(0x10, 0x2A)}, {U(0x10, 0x2A)}, kCapsTap, {D(0xA0, 0x2A)}})},
        {6, Seq({{U(0xA0, 0x2A)},
                 kCapsTap,
                 {D(0x10, 0x2A), D('A', 0x1E), U('A', 0x1E), U(0x10, 0x2A)},
                 kCapsTap,
                 {D(0xA0, 0x2A)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Inserted);
        TFakeKeyboard kb;
        kb.PressByUser(0xA0, true);
        kb.SetToggled(0x14, true);
        kb.LimitNextSendInput(c.Inserted);
        EXPECT_THROW(TypeText(kb, u"Ab"), ETypingStopped);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_TRUE(kb.IsDown(0xA0));
        EXPECT_FALSE(kb.IsDown(0x10) && !kb.IsDown(0xA0));
        EXPECT_TRUE(kb.Toggled(0x14));
    }
}

TEST(KeyboardState, KeyStringsOfADeviceTypeLineBreaksAsEnterAndAnyCharacter)
{
    // A line feed's key is Ctrl+Enter; a character without a key gets no
    // box but goes as itself.
    TFakeKeyboard kb;
    TypePacketParts(kb, {{true, u"a\nb\r\nc\rd\u0100"}}, 0);
    EXPECT_EQ(Describe(kb.Events()),
              Describe(Seq({Tap('A', 0x1E), Tap(0x0D, 0x1C), Tap('B', 0x30), Tap(0x0D, 0x1C), Tap('C', 0x2E),
                            Tap(0x0D, 0x1C), Tap('D', 0x20), Chars(0x100)})));
    EXPECT_TRUE(kb.MessageBoxes().empty());
}

TEST(KeyboardState, InvisibleCharactersAreNeverTyped)
{
    // C1 controls and the byte-order mark join the C0 controls.
    TFakeKeyboard kb;
    EXPECT_EQ(TypeText(kb, u"\uFEFFa\u0080b\u009Fc\u0085"), 4u);
    EXPECT_TRUE(kb.TypedText() == u"abc");
    for (const char16_t c : {u'\u00A0', u'\u00FF', u'\u20AC'})
        EXPECT_FALSE(IsNeverTypedCharacter(c)) << int(c);
}

TEST(KeyStringProblem, EachItemIsReadAsTypingReadsIt)
{
    const struct {
        std::u16string Text;
        std::string Problem; // "" for none
    } cases[] = {
        {u"{TAB}{enter}~+(ab)^c%d", ""},
        {u"{TAB 0}{TAB 65535}{TAB $FFFF}{a 3}{{}{}}", ""},
        {u"{\u00E9}", ""}, // a character: whether it has a key, the layout says when typing
        {u"{TAB -1}", "\"{TAB -1}\": '-1' is not a count from 0 to 65535"},
        {u"{TAB 65536}", "\"{TAB 65536}\": '65536' is not a count from 0 to 65535"},
        {u"ab{TAB x}", "\"{TAB x}\": 'X' is not a valid integer value"},
        {u"{ENTR}", "\"{ENTR}\" names no key"},
        {u"{}", "\"{}\" names no key"},
        {u"x{TAB", "\"{TAB\" has no closing }"},
        {u"{TAB}{ENTER 2}{FOO}{TAB -1}", "\"{FOO}\" names no key"}, // the first one
        {std::u16string(u"{enter}\0{FOO}", 13), ""},                // a key string ends at zero
    };
    for (const auto& c : cases) {
        const std::optional<std::string> problem = KeyStringProblem(c.Text);
        EXPECT_EQ(problem.value_or(""), c.Problem);
    }
}

} // namespace
