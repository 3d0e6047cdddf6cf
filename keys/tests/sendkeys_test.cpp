// The key string language against the recording fake: every case pins the
// exact events, the message boxes and the result, and shows that no key is
// left down afterwards.

#include <gtest/gtest.h>

#include "components/core/sysutils.h"
#include "keys/sendkeys.h"
#include "keys/tests/key_test_support.h"

namespace {

using Boxes = std::vector<std::string>;

struct TCase {
    std::string Text;
    bool Result;
    Events Expected;
    Boxes Messages = {};
};

const Events kShiftDown = {Down(0x10)};
const Events kShiftUp = {Up(0x10)};
const Events kLeftBrace = Shifted(0xDB);
const Events kRightBrace = Shifted(0xDD);

void Check(const TCase& c, bool wait)
{
    SCOPED_TRACE("text \"" + c.Text + "\" wait " + std::to_string(wait));
    TFakeKeyboard kb;
    EXPECT_EQ(SendKeys(kb, Ansi(c.Text), wait), c.Result);
    EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
    Boxes shown;
    for (const TMessageBoxRecord& b : kb.MessageBoxes()) {
        EXPECT_EQ(b.Caption, "SendKeys");
        shown.push_back(b.Text);
    }
    EXPECT_EQ(shown, c.Messages);
    EXPECT_TRUE(kb.KeysDown().empty()) << "keys left down";
    if (wait)
        EXPECT_TRUE(kb.Queue().empty());
    else
        EXPECT_EQ(kb.Queue().size(), kb.Events().size());
}

TEST(SendKeys, CharactersPrefixesAndGroups)
{
    const TCase cases[] = {
        {"", false, {}},
        {"(", true, {}},
        {")", true, {}},
        {"ab1", true, Seq({Stroke('A'), Stroke('B'), Stroke('1')})},
        {"A", true, Shifted('A')},
        {"+a", true, Shifted('A')},
        {"^a", true, {Down(0x11), Down('A'), Up('A'), Up(0x11)}},
        {"%a", true, {Down(0x12), Down('A'), Up('A'), Up(0x12)}},
        {"+^%a",
         true,
         {Down(0x10), Down(0x11), Down(0x12), Down('A'), Up('A'), Up(0x10), Up(0x11), Up(0x12)}},
        {"%^+a",
         true,
         {Down(0x12), Down(0x11), Down(0x10), Down('A'), Up('A'), Up(0x10), Up(0x11), Up(0x12)}},
        {"++a", true, {Down(0x10), Down(0x10), Down('A'), Up('A'), Up(0x10)}},
        {"+ab", true, Seq({Shifted('A'), Stroke('B')})},
        {"+(ab)c", true, Seq({kShiftDown, Stroke('A'), Stroke('B'), kShiftUp, Stroke('C')})},
        // Groups do not nest: the first ')' closes the group and releases Ctrl.
        {"^((a)b)", true, Seq({{Down(0x11)}, Stroke('A'), {Up(0x11)}, Stroke('B')})},
        {"+", true, {Down(0x10), Up(0x10)}},
        // A prefix before a ')' without a group is released there.
        {"+)a", true, Seq({{Down(0x10), Up(0x10)}, Stroke('A')})},
        // A Shift that the character needs is pressed inside the prefix's.
        {"+A", true, {Down(0x10), Down(0x10), Down('A'), Up('A'), Up(0x10), Up(0x10)}},
        // The text ends at its first zero byte.
        {std::string("a\0b", 3), true, Stroke('A')},
        {std::string("\0a", 2), false, {}},
    };
    for (const TCase& c : cases) {
        Check(c, false);
        Check(c, true);
    }
}

TEST(SendKeys, EnterAndNamedKeys)
{
    const TCase cases[] = {
        {"~", true, Stroke(0x0D)},
        {"{ENTER}", true, Stroke(0x0D)},
        {"{enter}", true, Stroke(0x0D)},
        {"{Enter}", true, Stroke(0x0D)},
        {"+~", true, Seq({kShiftDown, Stroke(0x0D), kShiftUp})},
        {"{TAB}", true, Stroke(0x09)},
        {"{BACKSPACE}{UP}", true, Seq({Stroke(0x08), {KeyEvent(0x26, 0x48, 1), KeyEvent(0x26, 0x48, 3)}})},
        {"{DEL 2}",
         true,
         {KeyEvent(0x2E, 0x53, 1), KeyEvent(0x2E, 0x53, 3), KeyEvent(0x2E, 0x53, 1),
          KeyEvent(0x2E, 0x53, 3)}},
        {"{pgdn}{PGUP}{END}{HOME}{LEFT}{RIGHT}{DOWN}{INS}", true,
         Seq({Stroke(0x22), Stroke(0x21), Stroke(0x23), Stroke(0x24), Stroke(0x25), Stroke(0x27),
              Stroke(0x28), Stroke(0x2D)})},
        {"{F1}{F10}{F16}{F2}", true, Seq({Stroke(0x70), Stroke(0x79), Stroke(0x7F), Stroke(0x71)})},
        {"{BREAK}{PRTSC}{ESC}", true,
         Seq({{KeyEvent(0x03, 0x46, 0), KeyEvent(0x03, 0x46, 2)},
              {KeyEvent(0x2A, 0, 0), KeyEvent(0x2A, 0, 2)},
              Stroke(0x1B)})},
        {"^{END}", true, Seq({{Down(0x11)}, Stroke(0x23), {Up(0x11)}})},
        {"{ENTER 3}", true, Stroke(0x0D, 3)},
        {"{ENTER $A}", true, Stroke(0x0D, 10)},
        {"{ENTER 0x3}", true, Stroke(0x0D, 3)},
        {"{ENTER  +2}", true, Stroke(0x0D, 2)},
        {"{ENTER 0}", true, {}},
        {"{enter x2}{ENTER 0X1}", true, Stroke(0x0D, 3)},
        {"+{ENTER 0}a", true, Seq({kShiftDown, kShiftUp, Stroke('A')})},
        // A one-character name is that character, upper-cased.
        {"{a}", true, Shifted('A')},
        {"{a 3}", true, Seq({kShiftDown, Stroke('A', 3), kShiftUp})},
        {"{1 2}", true, Stroke('1', 2)},
        {"{+}", true, Shifted(0xBB)},
        {"{^}{%}{~}", true, Seq({Shifted('6'), Shifted('5'), Shifted(0xC0)})},
        {"{(}{)}", true, Seq({Shifted('9'), Shifted('0')})},
        {"{{}", true, kLeftBrace},
        {"{}}", true, kRightBrace},
        {"{{}{}}", true, Seq({kLeftBrace, kRightBrace})},
        {"{{x", true, kLeftBrace},
        {"{{xa", true, Seq({kLeftBrace, Stroke('A')})},
        {"{{", true, kLeftBrace},
        {"^{{}", true, Seq({{Down(0x11)}, kLeftBrace, {Up(0x11)}})},
        // A '}' after a named item is an ordinary character.
        {"{TAB}}", true, Seq({Stroke(0x09), kRightBrace})},
        {"{TAB}}}", true, Seq({Stroke(0x09), kRightBrace, kRightBrace})},
        // The name keeps its first 20 characters, count included.
        {"{ENTER 00000000000002xyz}", true, Stroke(0x0D, 2)},
        {"{SCROLLLOCKSCROLLLOCK}", true, {}, {"Invalid Key Name"}},
        {"{BACKSPACEBACKSPACEXY 3}", true, {}, {"Invalid Key Name"}}, // the count lies past 20
    };
    for (const TCase& c : cases) {
        Check(c, false);
        Check(c, true);
    }
}

TEST(SendKeys, ErrorsShownWithAMessage)
{
    const TCase cases[] = {
        {"abc{ENTER", false, Seq({Stroke('A'), Stroke('B'), Stroke('C')}), {"No Close"}},
        {"{", false, {}, {"No Close"}},
        {"a{}", true, Stroke('A'), {"Invalid Key Name"}},
        {"{FOO}b", true, Stroke('B'), {"Invalid Key Name"}},
        {"{F17}{ENTERX}", true, {}, {"Invalid Key Name", "Invalid Key Name"}},
        // No key on the layout: a message outside braces, nothing inside.
        {"x\xE9y", true, Seq({Stroke('X'), Stroke('Y')}), {"Invalid KeyName"}},
        {"{\xE9}a", true, Stroke('A')},
        // Held modifiers carry over a skipped item.
        {"+\xE9"
         "a",
         true,
         Shifted('A'),
         {"Invalid KeyName"}},
        {"^{FOO}a", true, Seq({{Down(0x11)}, Stroke('A'), {Up(0x11)}}), {"Invalid Key Name"}},
        {"%{\xE9}a", true, Seq({{Down(0x12)}, Stroke('A'), {Up(0x12)}})},
    };
    for (const TCase& c : cases) {
        Check(c, false);
        Check(c, true);
    }
}

TEST(SendKeys, BracesAreTypedOnALayoutWithoutAKeyForThem)
{
    // The braces are written on purpose: where the layout has no key for
    // one, it goes as a character rather than not at all.
    TFakeKeyboard kb;
    kb.SetKeyForChar('{', kNoKey);
    kb.SetKeyForChar('}', kNoKey);
    EXPECT_TRUE(SendKeys(kb, Ansi("{{}a{}}^{}}"), true));
    EXPECT_EQ(Describe(kb.Events()),
              Describe(Seq({Chars('{'), Stroke('A'), Chars('}'), {Down(0x11)}, Chars('}'), {Up(0x11)}})));
    EXPECT_EQ(kb.TypedText(), u"{a}}");
    EXPECT_TRUE(kb.MessageBoxes().empty());
    EXPECT_TRUE(kb.KeysDown().empty());
}

// The modifiers a prefix pressed are released on every way out, in the
// order Shift, Ctrl, Alt, and nothing else changes.
TEST(SendKeys, NoKeyIsLeftDown)
{
    const TCase cases[] = {
        {"+(a", true, Seq({kShiftDown, Stroke('A'), kShiftUp})},
        {"%^(+ab", true,
         Seq({{Down(0x12), Down(0x11), Down(0x10)},
              Stroke('A'),
              Stroke('B'),
              {Up(0x10), Up(0x11), Up(0x12)}})},
        {"(^", true, {Down(0x11), Up(0x11)}},
        {"+{ENTER", false, {Down(0x10), Up(0x10)}, {"No Close"}},
        {"^(a{TAB", false, Seq({{Down(0x11)}, Stroke('A'), {Up(0x11)}}), {"No Close"}},
    };
    for (const TCase& c : cases) {
        Check(c, false);
        Check(c, true);
    }
}

TEST(SendKeys, RepeatCountThatIsNotANumberRaisesAfterReleasing)
{
    const struct {
        std::string Text;
        std::string Message;
        Events Expected;
    } cases[] = {
        {"{ENTER five}", "'FIVE' is not a valid integer value", {}},
        {"{ENTER }", "'' is not a valid integer value", {}},
        {"ab{ENTER x}c", "'X' is not a valid integer value", Seq({Stroke('A'), Stroke('B')})},
        {"{ENTER 3 }", "'3 ' is not a valid integer value", {}},
        {"{ENTER 2147483648}", "'2147483648' is not a valid integer value", {}},
        {"{ENTER $123456789}", "'$123456789' is not a valid integer value", {}},
        {"{ENTER 4294967298}", "'4294967298' is not a valid integer value", {}},
        {"{ENTER $}", "'$' is not a valid integer value", {}},
        {"{ENTER 0x}", "'0X' is not a valid integer value", {}},
        {"{ENTER 2a}", "'2A' is not a valid integer value", {}},
        {"{ENTER $G}", "'$G' is not a valid integer value", {}},
        // Cut to 20 characters before the count is read.
        {"{ENTER 1234567890123456}", "'12345678901234' is not a valid integer value", {}},
        {"{FOO x}", "'X' is not a valid integer value", {}}, // the count is read before the name
        // A count is 0 to 65535, never wrapped into another number.
        {"{ENTER -1}", "'-1' is not a count from 0 to 65535", {}},
        {"a{TAB 65536}", "'65536' is not a count from 0 to 65535", Stroke('A')},
        {"{ENTER $10000}", "'$10000' is not a count from 0 to 65535", {}},
        {"{ENTER 65538}", "'65538' is not a count from 0 to 65535", {}},
        {"{ENTER -$FFFE}", "'-$FFFE' is not a count from 0 to 65535", {}},
        {"{ENTER $FFFE0002}", "'$FFFE0002' is not a count from 0 to 65535", {}},
        {"{ENTER -2147483648}", "'-2147483648' is not a count from 0 to 65535", {}},
        {"^+(a{ENTER -}", "'-' is not a valid integer value",
         Seq({{Down(0x11), Down(0x10)}, Stroke('A'), {Up(0x10), Up(0x11)}})},
    };
    for (const auto& c : cases) {
        for (bool wait : {false, true}) {
            SCOPED_TRACE(c.Text);
            TFakeKeyboard kb;
            try {
                SendKeys(kb, Ansi(c.Text), wait);
                ADD_FAILURE() << "no exception";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message, c.Message);
            }
            EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
            EXPECT_TRUE(kb.MessageBoxes().empty());
            EXPECT_TRUE(kb.KeysDown().empty());
        }
    }
}

// Key strings in UTF-16, as the device's text in its encoding decodes to:
// a character is looked up on the layout by itself; one without a key (on
// this layout, or above U+FFFF) shows "Invalid KeyName" once and is
// skipped; names and counts beyond ASCII match nothing.
TEST(SendKeys, CharactersBeyondTheAnsiCodePage)
{
    const Events germanU = {KeyEvent(0xBA, 0x1A, 0), KeyEvent(0xBA, 0x1A, kKeyEventKeyUp)};
    const struct {
        const char* Name;
        std::u16string Text;
        TKeyboardLayout Layout;
        Events Expected;
        Boxes Messages;
    } cases[] = {
        {"umlaut with a key",
         u"+ü~",
         kFakeGermanLayout,
         Seq({{Down(0x10)}, germanU, {Up(0x10)}, Stroke(0x0D)}),
         {}},
        // Only ASCII letters are upper-cased in braces, as always.
        {"umlaut in braces", u"{ü}", kFakeGermanLayout, germanU, {}},
        {"umlaut without a key", u"aüb", kFakeUsLayout, Seq({Stroke('A'), Stroke('B')}), {"Invalid KeyName"}},
        {"Greek", u"Ω", kFakeUsLayout, {}, {"Invalid KeyName"}},
        {"above U+FFFF: one box for the pair",
         u"a\U0001F600b",
         kFakeUsLayout,
         Seq({Stroke('A'), Stroke('B')}),
         {"Invalid KeyName"}},
        {"a name beyond ASCII", u"{ÉNTER}", kFakeUsLayout, {}, {"Invalid Key Name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        EXPECT_TRUE(SendKeys(kb, c.Text, true));
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        Boxes shown;
        for (const TMessageBoxRecord& b : kb.MessageBoxes()) shown.push_back(b.Text);
        EXPECT_EQ(shown, c.Messages);
        EXPECT_TRUE(kb.KeysDown().empty());
    }
    // A count beyond ASCII: the message shows Latin-1 as it is, anything
    // else as '?'.
    for (const auto& [text, message] :
         {std::pair<std::u16string, std::string>{u"{ENTER é}", "'\xE9' is not a valid integer value"},
          {u"{ENTER Ω}", "'?' is not a valid integer value"}}) {
        TFakeKeyboard kb;
        try {
            SendKeys(kb, text, true);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, message);
        }
    }
}

TEST(SendKeys, TheLargestCountIs65535Presses)
{
    TFakeKeyboard kb;
    EXPECT_TRUE(SendKeys(kb, Ansi("+{ENTER $FFFF}"), true));
    const Events expected = Seq({kShiftDown, Stroke(0x0D, 65535), kShiftUp});
    EXPECT_EQ(kb.Events().size(), expected.size());
    EXPECT_TRUE(kb.Events() == expected);
    EXPECT_TRUE(kb.Queue().empty());
}

TEST(SendKeys, NumLockIsToggledNotSent)
{
    TFakeKeyboard kb;
    EXPECT_TRUE(SendKeys(kb, Ansi("{NUMLOCK 3}a{numlock}{NUMLOCK}"), false));
    EXPECT_EQ(Describe(kb.Events()), Describe(Stroke('A')));
    EXPECT_TRUE(kb.Toggled(0x90)); // three flips from off
    EXPECT_TRUE(SendKeys(kb, Ansi("+{NUMLOCK}"), false));
    EXPECT_FALSE(kb.Toggled(0x90));
    EXPECT_EQ(Describe(kb.Events()), Describe(Seq({Stroke('A'), kShiftDown, kShiftUp})));
}

TEST(SendKeys, WaitHandlesMessagesAfterEveryEvent)
{
    TFakeKeyboard kb;
    EXPECT_TRUE(SendKeys(kb, Ansi("+a"), true));
    const std::vector<std::string> expected = {
        "key 10 2A 0",    "peek 0100",     "translate 0100", "dispatch 0100", "peek none",
        "key 41 1E 0",    "peek 0100",     "translate 0100", "dispatch 0100", "peek 0102",
        "translate 0102", "dispatch 0102", "peek none",      "key 41 1E 2",   "peek 0101",
        "translate 0101", "dispatch 0101", "peek none",      "key 10 2A 2",   "peek 0101",
        "translate 0101", "dispatch 0101", "peek none",
    };
    EXPECT_EQ(kb.Trace(), expected);
    EXPECT_EQ(kb.Dispatched()[2].WParam, uintptr_t('A')); // the WM_CHAR of Shift+A
}

TEST(SendKeys, InstalledPlatform)
{
    TFakeKeyboard kb;
    const std::optional<TTypingPlatform> previous = InstallTypingPlatform(kb);
    EXPECT_TRUE(SendKeys(u"x{ENTER}", false));
    TypeLiteralText(u"{", false);
    InstallTypingPlatform(previous);
    EXPECT_EQ(Describe(kb.Events()), Describe(Seq({Stroke('X'), Stroke(0x0D), kLeftBrace})));
}

TEST(SendKeys, WithoutAPlatformRaises)
{
    if (DefaultTypingPlatform()) GTEST_SKIP() << "this build has a keyboard platform";
    EXPECT_THROW(SendKeys(u"a", false), Exception);
}

} // namespace
