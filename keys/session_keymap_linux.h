#pragma once
// The keymap of a layout as the session reads a virtual keyboard's keys:
// compiled by libxkbcommon from its names (evdev rules, the configured
// model), with the locale's compose table for the dead keys, and the
// lookup of the keys that type each character on it.

#include <memory>
#include <string>

#include "keys/keyboard_configuration.h"
#include "keys/keymap_lookup_linux.h"

class TSessionKeymap {
public:
    // Null, with error set, when libxkbcommon cannot compile the layout
    // (an unknown layout or variant).
    static std::unique_ptr<TSessionKeymap> Compile(const TKeyboardConfiguration& names, std::string& error);
    ~TSessionKeymap();
    TSessionKeymap(const TSessionKeymap&) = delete;
    TSessionKeymap& operator=(const TSessionKeymap&) = delete;

    const TKeymapLookup& Lookup() const { return *lookup_; }
    xkb_keymap* Keymap() const { return keymap_; }
    // "fr", "us (intl)".
    const std::string& Name() const { return name_; }

private:
    TSessionKeymap() = default;

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_compose_table* compose_ = nullptr;
    std::unique_ptr<TKeymapLookup> lookup_;
    std::string name_;
};

// The layout to assume: the settings' Layout and Variant when Layout is
// set, else the system's configuration (its text, as read from
// /etc/default/keyboard; empty when there is none), else "us".
TKeyboardConfiguration AssumedLayout(const std::string& layout, const std::string& variant,
                                     const std::string& systemConfiguration);
