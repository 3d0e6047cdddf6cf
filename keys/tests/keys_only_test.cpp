// Key presses only: what reaches the receiving window on the fake's
// layouts when no character may go as a Unicode character.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "keys/key_injector.h"
#include "keys/packet_typing.h"
#include "keys/tests/key_test_support.h"
#include "tools/testsupport/keys/fake_code_pages.h"

namespace {

constexpr uint8_t kVkNumLockKey = 0x90;

struct TKeysOnlyRun {
    size_t WithoutKey = 0;
    size_t NotTyped = 0;
};

TKeysOnlyRun TypeKeysOnly(TFakeKeyboard& kb, std::u16string_view text, bool keyString = false)
{
    TFakeCodePages pages;
    const TAltCodes codes(pages, 1252);
    TKeysOnlyRun run;
    run.NotTyped = TypePacketParts(kb, {{keyString, text}}, 0, &codes, &run.WithoutKey);
    return run;
}

bool AnyUnicodeEvent(const TFakeKeyboard& kb)
{
    for (const TKeyRecord& e : kb.Events())
        if (e.Kind == TKeyRecord::Unicode) return true;
    return false;
}

// AltGr characters and dead keys arrive by their keys: the window gets the
// characters themselves, and no accent is left waiting.
TEST(KeysOnly, AltGrAndDeadKeysArriveByTheirKeys)
{
    const struct {
        const char* Name;
        TKeyboardLayout Layout;
        std::u16string Text;
    } cases[] = {
        {"plain keys on US", kFakeUsLayout, u"Ab1;"},
        {"AltGr '@' and a digit on German", kFakeGermanLayout, u"@2"},
        {"dead '^' then a letter on German", kFakeGermanLayout, u"^e"},
        {"dead acute with Space on German", kFakeGermanLayout, u"\u00B4a"},
        {"umlaut by its own key on German", kFakeGermanLayout, u"\u00FC"},
        {"dead '^' on French, e acute by its key", kFakeFrenchLayout, u"^\u00E9"},
        {"AltGr '#' on French", kFakeFrenchLayout, u"#"},
        {"Shift+6 dead '^' on US-International", kFakeUsInternationalLayout, u"^'a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        const TKeysOnlyRun run = TypeKeysOnly(kb, c.Text);
        EXPECT_EQ(run.WithoutKey, 0u);
        EXPECT_FALSE(AnyUnicodeEvent(kb));
        EXPECT_EQ(kb.TypedText(), c.Text);
        EXPECT_EQ(kb.DeadKeyPending(), 0);
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

TEST(KeysOnly, AltGrIsCtrlAltAndTheKey)
{
    TFakeKeyboard kb;
    kb.SetOwnLayout(kFakeGermanLayout);
    TypeKeysOnly(kb, u"@");
    EXPECT_EQ(Describe(kb.Events()),
              Describe({Down(0x11), Down(0x12), Down('Q'), Up('Q'), Up(0x11), Up(0x12)}));
}

TEST(KeysOnly, DeadKeyCharacterIsFollowedBySpace)
{
    TFakeKeyboard kb;
    kb.SetOwnLayout(kFakeGermanLayout);
    TypeKeysOnly(kb, u"^");
    const Events& events = kb.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(Describe(Events(events.begin() + 2, events.end())), Describe(Stroke(0x20)));
    EXPECT_EQ(kb.TypedText(), u"^");
}

// What the window holds at a pause of the key delay.
struct TAtPause {
    std::u16string Typed;
    uint16_t Pending;
    bool operator==(const TAtPause&) const = default;
    friend void PrintTo(const TAtPause& p, std::ostream* os)
    {
        *os << "{typed";
        for (const char16_t ch : p.Typed) *os << " U+" << std::hex << static_cast<unsigned>(ch);
        *os << ", accent waiting U+" << std::hex << p.Pending << std::dec << "}";
    }
};

// With a key delay, a dead key and the Space that makes its accent are one
// stroke: the pause (and the look at the window after it) never falls
// between them, so at every pause the window holds whole characters and no
// accent waits; a packet called off at a pause leaves none waiting either.
TEST(KeysOnly, DeadKeyAndItsSpaceAreOneStrokeWithAKeyDelay)
{
    const struct {
        const char* Name;
        TKeyboardLayout Layout;
        std::u16string Text;
        // When the packet is called off at a pause (0: never).
        size_t StopAtPause;
        std::vector<TAtPause> Expected;
    } cases[] = {
        {"dead '^' then a letter on German", kFakeGermanLayout, u"^e", 0, {{u"^", 0}}},
        {"dead acute last on German", kFakeGermanLayout, u"a\u00B4", 0, {{u"a", 0}}},
        {"Shift+6 dead '^' on US-International",
         kFakeUsInternationalLayout,
         u"^'a",
         0,
         {{u"^", 0}, {u"^'", 0}}},
        {"called off after the dead key on German", kFakeGermanLayout, u"^e", 1, {{u"^", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        TFakeCodePages pages;
        const TAltCodes codes(pages, 1252);
        std::vector<TAtPause> atPauses;
        const auto goOn = [&] {
            atPauses.push_back({kb.TypedText(), kb.DeadKeyPending()});
            return atPauses.size() != c.StopAtPause;
        };
        size_t withoutKey = 0;
        if (c.StopAtPause == 0) {
            TypePacketParts(kb, {{false, c.Text}}, 5, &codes, &withoutKey, goOn);
            EXPECT_EQ(kb.TypedText(), c.Text);
        } else {
            try {
                TypePacketParts(kb, {{false, c.Text}}, 5, &codes, &withoutKey, goOn);
                ADD_FAILURE() << "not called off";
            } catch (const ETypingStopped& stopped) {
                // Strokes are characters: the Space is no character of its own.
                EXPECT_EQ(stopped.Typed, c.StopAtPause);
                EXPECT_EQ(stopped.Total, c.Text.size());
            }
        }
        EXPECT_EQ(atPauses, c.Expected);
        EXPECT_EQ(kb.DeadKeyPending(), 0);
        EXPECT_EQ(withoutKey, 0u);
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

// A character without a key: Alt and the keypad's digits of its ANSI code,
// with Num Lock on for them and as the user had it after.
Events AltCode(std::initializer_list<int> digits)
{
    constexpr uint8_t kKeypadScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    Events e{KeyEvent(0x12, 0x38, 0)};
    for (int d : digits) {
        const uint8_t vk = static_cast<uint8_t>(0x60 + d);
        e.push_back(KeyEvent(vk, kKeypadScan[d], 0));
        e.push_back(KeyEvent(vk, kKeypadScan[d], kKeyEventKeyUp));
    }
    e.push_back(KeyEvent(0x12, 0x38, kKeyEventKeyUp));
    return e;
}

Events NumLockTap()
{
    return {KeyEvent(kVkNumLockKey, 0x45, kKeyEventExtendedKey),
            KeyEvent(kVkNumLockKey, 0x45, kKeyEventExtendedKey | kKeyEventKeyUp)};
}

TEST(KeysOnly, AltCodesForCharactersWithoutAKey)
{
    const struct {
        const char* Name;
        TKeyboardLayout Layout;
        bool NumLockOn;
        std::u16string Text;
        Events Expected;
    } cases[] = {
        {"e acute on US, Num Lock off", kFakeUsLayout, false, u"a\u00E9",
         Seq({Stroke('A'), NumLockTap(), AltCode({0, 2, 3, 3}), NumLockTap()})},
        {"e acute on US, Num Lock on", kFakeUsLayout, true, u"\u00E9", AltCode({0, 2, 3, 3})},
        {"e acute on German", kFakeGermanLayout, true, u"\u00E9", AltCode({0, 2, 3, 3})},
        {"e circumflex on French (no key of its own)", kFakeFrenchLayout, true, u"\u00EA",
         AltCode({0, 2, 3, 4})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeKeyboard kb;
        kb.SetOwnLayout(c.Layout);
        kb.SetToggled(kVkNumLockKey, c.NumLockOn);
        const TKeysOnlyRun run = TypeKeysOnly(kb, c.Text);
        EXPECT_EQ(run.WithoutKey, 0u);
        EXPECT_EQ(Describe(kb.Events()), Describe(c.Expected));
        EXPECT_EQ(kb.Toggled(kVkNumLockKey), c.NumLockOn);
        EXPECT_TRUE(kb.KeysDown().empty());
    }
}

// A character with neither a key nor a code in the code page is left out
// and counted; what comes after it is typed.
TEST(KeysOnly, CharacterWithNeitherIsCounted)
{
    const struct {
        std::u16string Text;
        bool KeyString;
        size_t WithoutKey;
        std::u16string Typed;
    } cases[] = {
        {u"a\u03A9b", false, 1, u"ab"},
        {u"\U0001F600\u4E2D", false, 2, u""},
        // The key string's characters go by the same rules.
        {u"x\u03A9{ENTER}", true, 1, u"x\r"},
    };
    for (const auto& c : cases) {
        TFakeKeyboard kb;
        kb.SetToggled(kVkNumLockKey, true);
        const TKeysOnlyRun run = TypeKeysOnly(kb, c.Text, c.KeyString);
        EXPECT_EQ(run.WithoutKey, c.WithoutKey);
        EXPECT_EQ(run.NotTyped, 0u);
        EXPECT_FALSE(AnyUnicodeEvent(kb));
        EXPECT_EQ(kb.TypedText(), c.Typed);
        EXPECT_TRUE(kb.MessageBoxes().empty());
    }
}

} // namespace
