#include "keys/keymap_lookup_linux.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The level-choosing modifier keys, in the order their sets are tried.
constexpr xkb_keysym_t kLevelKeysyms[] = {XKB_KEY_Shift_L, XKB_KEY_ISO_Level3_Shift, XKB_KEY_ISO_Level5_Shift};
// The keys preferred for them where several have the keysym: those of a
// real keyboard (the left Shift, the right Alt as AltGr) over the keymap's
// hidden ones.
constexpr const char* kPreferredKeys[] = {"LFSH", "RALT", ""};
// The sets of them (bits of kLevelKeysyms), fewest first.
constexpr unsigned kModifierSets[] = {0, 1, 2, 3, 4, 5, 6, 7};

bool IsKeypad(xkb_keysym_t sym)
{
    return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9;
}

bool IsDeadKey(xkb_keysym_t sym)
{
    return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek;
}

// The one character of a UTF-8 text; 0 when it is not one.
char32_t SingleCharacter(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    char32_t c;
    int more;
    if (p[0] == 0) return 0;
    if (p[0] < 0x80) c = p[0], more = 0;
    else if ((p[0] & 0xE0) == 0xC0) c = p[0] & 0x1F, more = 1;
    else if ((p[0] & 0xF0) == 0xE0) c = p[0] & 0x0F, more = 2;
    else if ((p[0] & 0xF8) == 0xF0) c = p[0] & 0x07, more = 3;
    else return 0;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    return p[more + 1] == 0 ? c : 0;
}

} // namespace

TKeymapLookup::TKeymapLookup(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_compose_table* compose)
    : layout_(layout)
{
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);

    for (xkb_keycode_t key = first; key <= last && key != 0; ++key)
        if (xkb_keymap_num_layouts_for_key(keymap, key) == 0) spare_.push_back(key);

    // The modifier keys, as the layout's plain keys give them.
    xkb_state* plain = xkb_state_new(keymap);
    if (!plain) return;
    xkb_state_update_mask(plain, 0, 0, 0, 0, 0, layout);
    xkb_keycode_t modifierKeys[3] = {};
    for (xkb_keycode_t key = first; key <= last && key != 0; ++key) {
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(plain, key);
        for (int i = 0; i < 3; ++i) {
            if (sym != kLevelKeysyms[i]) continue;
            const char* name = xkb_keymap_key_get_name(keymap, key);
            if (!modifierKeys[i] || (name && std::string(name) == kPreferredKeys[i])) modifierKeys[i] = key;
        }
    }
    xkb_state_unref(plain);
    // The modifier keys' own keysyms name the keys that the strokes hold.
    for (int i = 0; i < 3; ++i) {
        if (!modifierKeys[i]) continue;
        bySym_[kLevelKeysyms[i]] = TKeyStroke{{}, modifierKeys[i]};
        found_.push_back(kLevelKeysyms[i]);
    }

    for (const unsigned set : kModifierSets) {
        std::vector<xkb_keycode_t> held;
        bool usable = true;
        for (int i = 0; i < 3; ++i) {
            if (!(set & (1u << i))) continue;
            if (!modifierKeys[i]) usable = false;
            held.push_back(modifierKeys[i]);
        }
        if (!usable) continue;
        xkb_state* state = xkb_state_new(keymap);
        if (!state) continue;
        xkb_state_update_mask(state, 0, 0, 0, 0, 0, layout);
        for (const xkb_keycode_t m : held) xkb_state_update_key(state, m, XKB_KEY_DOWN);
        // The modifier keys must have done what they are for: a set whose
        // keys changed nothing reads the plain level again.
        for (xkb_keycode_t key = first; key <= last && key != 0; ++key) {
            const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, key);
            if (sym == XKB_KEY_NoSymbol || bySym_.count(sym)) continue;
            if (std::find(held.begin(), held.end(), key) != held.end()) continue;
            bySym_[sym] = TKeyStroke{held, key};
            found_.push_back(sym);
        }
        xkb_state_unref(state);
    }

    // Characters by the plainest key; keypad keys only for what no other
    // key makes.
    for (const bool keypad : {false, true}) {
        for (const xkb_keysym_t sym : found_) {
            if (IsKeypad(sym) != keypad || IsDeadKey(sym)) continue;
            const char32_t ch = xkb_keysym_to_utf32(sym);
            if (ch == 0 || byChar_.count(ch)) continue;
            byChar_[ch] = {bySym_[sym]};
        }
    }
    if (compose) AddDeadKeySequences(compose);
}

void TKeymapLookup::AddDeadKeySequences(xkb_compose_table* compose)
{
    xkb_compose_state* state = xkb_compose_state_new(compose, XKB_COMPOSE_STATE_NO_FLAGS);
    if (!state) return;
    for (const xkb_keysym_t dead : found_) {
        if (!IsDeadKey(dead)) continue;
        for (const xkb_keysym_t base : found_) {
            if (IsDeadKey(base) || IsKeypad(base)) continue;
            xkb_compose_state_reset(state);
            xkb_compose_state_feed(state, dead);
            xkb_compose_state_feed(state, base);
            if (xkb_compose_state_get_status(state) != XKB_COMPOSE_COMPOSED) continue;
            char text[16];
            xkb_compose_state_get_utf8(state, text, sizeof text);
            const char32_t ch = SingleCharacter(text);
            if (ch == 0 || byChar_.count(ch)) continue;
            byChar_[ch] = {bySym_[dead], bySym_[base]};
        }
    }
    xkb_compose_state_unref(state);
}

const std::vector<TKeyStroke>* TKeymapLookup::ForCharacter(char32_t ch) const
{
    const auto it = byChar_.find(ch);
    return it == byChar_.end() ? nullptr : &it->second;
}

const TKeyStroke* TKeymapLookup::ForKeysym(xkb_keysym_t sym) const
{
    const auto it = bySym_.find(sym);
    return it == bySym_.end() ? nullptr : &it->second;
}

xkb_compose_table* LocaleComposeTable(xkb_context* context)
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0]) {
            locale = value;
            break;
        }
    }
    if (!locale.empty())
        if (xkb_compose_table* table =
                xkb_compose_table_new_from_locale(context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS))
            return table;
    return xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
}
