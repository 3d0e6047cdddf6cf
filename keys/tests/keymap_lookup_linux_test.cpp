/*
 * Checks the keymap lookup against libxkbcommon itself, on keymaps compiled from layout names. A
 * character or keysym is looked up to get strokes, each a key with the modifiers held for it, and
 * those strokes are then either compared with known keys or replayed through a fresh xkb state and
 * compose state to see which text comes out. The replay shares only the keymap and compose table
 * with the lookup, so a wrong stroke shows up as different text, a leftover modifier or an
 * unfinished accent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "keys/keymap_lookup_linux.h"

namespace {

// The code of the Windows layout test (the characters that differ most
// between keyboards) and the accented ones of European desks.
const std::u32string kCode = U"HA112-@#\\[]|~^`{}\"x$*0123456789";
// Not every layout has to make these. A layout's required ones stand in its case's mustHave; any
// other may be missing, but if strokes are found they must still read back correctly.
const std::u32string kAccented = U"€£éèàçüöäßµ§";

// Owns one reference to each of the three objects and drops them in the destructor, so pass it by
// reference: a copy would release the same pointers twice.
struct TKeymap {
    xkb_context* Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* Keymap = nullptr;
    xkb_compose_table* Compose = nullptr;

    // The layout may be a comma-separated list: "us,de" makes one keymap with us at index 0 and de
    // at index 1. A layout that fails to compile leaves Keymap null.
    explicit TKeymap(const char* layout, const char* variant = "")
    {
        const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
        Keymap = xkb_keymap_new_from_names(Context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        Compose = xkb_compose_table_new_from_locale(Context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    }
    ~TKeymap()
    {
        xkb_compose_table_unref(Compose);
        xkb_keymap_unref(Keymap);
        xkb_context_unref(Context);
    }
};

// What the keys make when libxkbcommon's own state machine and compose
// state read them on the layout: the independent reading of the strokes.
std::u32string Read(const TKeymap& keymap, xkb_layout_index_t layout, const std::vector<TKeyStroke>& strokes)
{
    xkb_state* state = xkb_state_new(keymap.Keymap);
    // The last argument is the locked layout, so the chosen index holds for all the strokes.
    xkb_state_update_mask(state, 0, 0, 0, 0, 0, layout);
    xkb_compose_state* compose = xkb_compose_state_new(keymap.Compose, XKB_COMPOSE_STATE_NO_FLAGS);
    std::u32string text;
    for (const TKeyStroke& stroke : strokes) {
        for (const xkb_keycode_t m : stroke.Modifiers) xkb_state_update_key(state, m, XKB_KEY_DOWN);
        // The symbol is taken after the modifiers go down, because they select the level: on the
        // German layout the same key gives q alone and @ with AltGr.
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, stroke.Key);
        xkb_state_update_key(state, stroke.Key, XKB_KEY_DOWN);
        xkb_state_update_key(state, stroke.Key, XKB_KEY_UP);
        for (auto m = stroke.Modifiers.rbegin(); m != stroke.Modifiers.rend(); ++m)
            xkb_state_update_key(state, *m, XKB_KEY_UP);
        // Only the main key's symbol is fed, once per stroke. A dead circumflex leaves the status
        // at composing and adds no text; a following e then completes it as a single ê.
        xkb_compose_state_feed(compose, sym);
        switch (xkb_compose_state_get_status(compose)) {
        case XKB_COMPOSE_COMPOSED: {
            const xkb_keysym_t composed = xkb_compose_state_get_one_sym(compose);
            text += static_cast<char32_t>(xkb_keysym_to_utf32(composed));
            // Without the reset the status would stay at composed after a final accented
            // character, and the check for a waiting accent below would fail.
            xkb_compose_state_reset(compose);
            break;
        }
        case XKB_COMPOSE_NOTHING:
            if (const uint32_t c = xkb_keysym_to_utf32(sym)) text += static_cast<char32_t>(c);
            break;
        default: break;
        }
    }
    // No modifier is left on, no accent waits.
    EXPECT_EQ(xkb_state_serialize_mods(state, XKB_STATE_MODS_EFFECTIVE), 0u);
    EXPECT_EQ(xkb_compose_state_get_status(compose), XKB_COMPOSE_NOTHING);
    xkb_compose_state_unref(compose);
    xkb_state_unref(state);
    return text;
}

// Used only to name a character in failure messages.
std::string Utf8(char32_t c)
{
    char out[8] = {};
    xkb_keysym_to_utf8(xkb_utf32_to_keysym(c), out, sizeof out);
    return out;
}

} // namespace

TEST(KeymapLookupLinux, EveryCharacterFoundIsWhatTheLayoutReadsAndTheCodeIsOnEveryLayout)
{
    struct Case {
        const char* layout;
        const char* variant;
        std::u32string mustHave; // besides the code
    };
    const Case cases[] = {
        {"us", "", U""},
        {"fr", "", U"€£éèàçüöäµ§"},
        {"de", "", U"€éèàüöäßµ§"},
        {"gb", "", U"£€éèàçüöä"},
        {"us", "intl", U"€éèàçüöäßµ"},
    };
    for (const Case& c : cases) {
        const TKeymap keymap(c.layout, c.variant);
        ASSERT_NE(keymap.Keymap, nullptr) << c.layout;
        ASSERT_NE(keymap.Compose, nullptr);
        const TKeymapLookup lookup(keymap.Keymap, 0, keymap.Compose);
        for (const char32_t ch : kCode + kAccented) {
            const std::vector<TKeyStroke>* strokes = lookup.ForCharacter(ch);
            const bool required = kCode.find(ch) != std::u32string::npos || c.mustHave.find(ch) != std::u32string::npos;
            // Null means the lookup has no strokes for the character, which fails only for a
            // required one.
            if (!strokes) {
                EXPECT_FALSE(required) << c.layout << c.variant << ": no key for " << Utf8(ch);
                continue;
            }
            EXPECT_EQ(Read(keymap, 0, *strokes), std::u32string(1, ch)) << c.layout << c.variant << ": " << Utf8(ch);
        }
    }
}

TEST(KeymapLookupLinux, PlainestKeyFirstAndNeverCtrlOrAlt)
{
    const TKeymap keymap("de");
    const TKeymapLookup lookup(keymap.Keymap, 0, keymap.Compose);
    // z and y are swapped on the German desk; @ is AltGr+q.
    const xkb_keycode_t q = xkb_keymap_key_by_name(keymap.Keymap, "AD01");
    // These names stand for positions on the board, not for letters: AD06 is the key that types y
    // on a US layout and z on a German one.
    const xkb_keycode_t y = xkb_keymap_key_by_name(keymap.Keymap, "AD06");
    const xkb_keycode_t altGr = xkb_keymap_key_by_name(keymap.Keymap, "RALT");
    ASSERT_TRUE(lookup.ForCharacter(U'z'));
    EXPECT_EQ(*lookup.ForCharacter(U'z'), (std::vector<TKeyStroke>{{{}, y}}));
    ASSERT_TRUE(lookup.ForCharacter(U'@'));
    EXPECT_EQ(*lookup.ForCharacter(U'@'), (std::vector<TKeyStroke>{{{altGr}, q}}));
    // '1' by the number row, not the keypad.
    const xkb_keycode_t one = xkb_keymap_key_by_name(keymap.Keymap, "AE01");
    EXPECT_EQ(*lookup.ForCharacter(U'1'), (std::vector<TKeyStroke>{{{}, one}}));
    const TKeyStroke* ret = lookup.ForKeysym(XKB_KEY_Return);
    ASSERT_TRUE(ret);
    EXPECT_TRUE(ret->Modifiers.empty());
}

TEST(KeymapLookupLinux, SecondLayoutOfTheKeymapIsItsOwn)
{
    const TKeymap keymap("us,de");
    const TKeymapLookup us(keymap.Keymap, 0, keymap.Compose);
    const TKeymapLookup de(keymap.Keymap, 1, keymap.Compose);
    ASSERT_TRUE(us.ForCharacter(U'y') && de.ForCharacter(U'y'));
    EXPECT_NE(*us.ForCharacter(U'y'), *de.ForCharacter(U'y'));
    // The index given to Read must be the one the lookup was built with, here 1 for de.
    EXPECT_EQ(Read(keymap, 1, *de.ForCharacter(U'ß')), U"ß");
    // The keymap does contain ß, but only in its second layout, so the lookup for index 0 must not
    // find it.
    EXPECT_EQ(us.ForCharacter(U'ß'), nullptr);
}

TEST(KeymapLookupLinux, WhatNoKeyMakesIsNotFoundAndSpareKeysHaveNoSymbol)
{
    const TKeymap keymap("us");
    const TKeymapLookup lookup(keymap.Keymap, 0, keymap.Compose);
    EXPECT_EQ(lookup.ForCharacter(U'Ж'), nullptr);
    EXPECT_EQ(lookup.ForCharacter(U'\U0001F600'), nullptr);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(lookup.SpareKeys().empty());
    for (const xkb_keycode_t key : lookup.SpareKeys())
        EXPECT_EQ(xkb_keymap_num_layouts_for_key(keymap.Keymap, key), 0u) << key;
}
