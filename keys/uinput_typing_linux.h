#pragma once
// Text typed as key events of a virtual keyboard whose keys are read with
// a known layout (the session's, compiled by libxkbcommon): each
// character by the key, modifier keys and dead key that make it there
// (keymap_lookup_linux.h). Events go to a sink (key_event_sink_linux.h),
// each key press and release a frame of its own. A virtual keyboard has
// no keycodes to spare: a character that the layout cannot type is
// skipped and reported, never replaced by another.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "keys/key_event_sink_linux.h"
#include "keys/keymap_lookup_linux.h"

struct TUinputTyped {
    // How many characters of the text were dealt with (typed or missing):
    // all of them unless the sink failed; the character at this index was
    // not typed then, and may be typed again from its first key.
    std::size_t Done = 0;
    bool SinkFailed = false;
    // The characters the layout cannot type, in their order.
    std::u32string Missing;
};

class TUinputTyping {
public:
    explicit TUinputTyping(const TKeymapLookup& lookup) : lookup_(lookup) {}

    // Types text from index from on. capsLockOn: the seat's Caps Lock is
    // on; it is turned off for the text and on again after it, so that
    // letters arrive as sent. Between two characters, between() runs when
    // set (the key delay).
    TUinputTyped Type(TKeyEventSink& sink, std::u32string_view text, bool capsLockOn, std::size_t from = 0,
                      const std::function<void()>& between = {}) const;
    // Presses and releases the key of a keysym (Return, Tab, F5); false
    // when the layout has none or the sink failed.
    bool TypeKeysym(TKeyEventSink& sink, xkb_keysym_t sym) const;
    // Whether the layout types ch.
    bool CanType(char32_t ch) const { return lookup_.ForCharacter(ch) != nullptr; }

private:
    bool Stroke(TKeyEventSink& sink, const TKeyStroke& stroke) const;

    const TKeymapLookup& lookup_;
};

// The evdev key code of a libxkbcommon keycode (the X11 and libxkbcommon
// keycodes are the kernel's plus 8).
inline constexpr xkb_keycode_t kEvdevKeycodeOffset = 8;
