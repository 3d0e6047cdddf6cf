#pragma once
// Which keys type a character on a keymap compiled by libxkbcommon, whoever
// reads the keys (an X server's keymap, a layout compiled for a virtual
// keyboard): the key and the modifier keys held for it, on one layout
// (group) of the keymap, with no lock on; and a character that no single
// key makes but a dead key followed by another key composes (the locale's
// compose table: dead circumflex then e makes ê).
//
// The table is found by running libxkbcommon's own state machine: each key
// is read with each set of the modifier keys that choose a level (Shift,
// AltGr as ISO_Level3_Shift, ISO_Level5_Shift) held, fewest first, so a
// character goes by the plainest key that makes it, and never by Ctrl,
// Alt or Super (those make shortcuts, not characters). Keypad keys are
// used only for what no other key makes. Built once per keymap and layout;
// read only afterwards.

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <map>
#include <vector>

// One key pressed with modifier keys held around it.
struct TKeyStroke {
    std::vector<xkb_keycode_t> Modifiers;
    xkb_keycode_t Key = 0;

    bool operator==(const TKeyStroke&) const = default;
};

class TKeymapLookup {
public:
    // keymap is read here only; compose may be null (no dead keys then).
    TKeymapLookup(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_compose_table* compose);

    // The strokes that type ch (a dead key's first); null when none does.
    const std::vector<TKeyStroke>* ForCharacter(char32_t ch) const;
    // The stroke of a keysym (Return, F5, Shift_L, a letter); null when no
    // key has it. For Shift_L, ISO_Level3_Shift and ISO_Level5_Shift, the
    // key that the strokes hold for them.
    const TKeyStroke* ForKeysym(xkb_keysym_t sym) const;
    // The keycodes that have no symbol at all: spare, to be bound to a
    // character the layout lacks for the moment.
    const std::vector<xkb_keycode_t>& SpareKeys() const { return spare_; }
    xkb_layout_index_t Layout() const { return layout_; }

private:
    void AddDeadKeySequences(xkb_compose_table* compose);

    xkb_layout_index_t layout_;
    std::map<xkb_keysym_t, TKeyStroke> bySym_;
    // The keysyms in the order they were found (fewest modifiers first).
    std::vector<xkb_keysym_t> found_;
    std::map<char32_t, std::vector<TKeyStroke>> byChar_;
    std::vector<xkb_keycode_t> spare_;
};

// The compose table of the user's locale (LC_ALL, LC_CTYPE, LANG), else of
// en_US.UTF-8; null when neither has one. The caller unreferences it.
xkb_compose_table* LocaleComposeTable(xkb_context* context);
