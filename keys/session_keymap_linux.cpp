/*
 * Compiles a keyboard layout from its names into an xkb keymap, a compose table and a character
 * lookup built on both, and picks the names to assume when the settings give none. Compile fills
 * the object in order of dependence, so a failure part way returns null and the destructor
 * releases just what was made.
 */
#include "keys/session_keymap_linux.h"

std::unique_ptr<TSessionKeymap> TSessionKeymap::Compile(const TKeyboardConfiguration& names,
                                                        std::string& error)
{
    std::unique_ptr<TSessionKeymap> keymap(new TSessionKeymap);
    keymap->name_ = names.Layout + (names.Variant.empty() ? "" : " (" + names.Variant + ")");
    keymap->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!keymap->context_) {
        error = "libxkbcommon could not start";
        return nullptr;
    }
    const xkb_rule_names rules{"evdev", names.Model.empty() ? "pc105" : names.Model.c_str(),
                               names.Layout.c_str(), names.Variant.c_str(), names.Options.c_str()};
    keymap->keymap_ = xkb_keymap_new_from_names(keymap->context_, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap->keymap_) {
        error = "the keyboard layout " + keymap->name_ + " is not known to libxkbcommon";
        return nullptr;
    }
    keymap->compose_ = LocaleComposeTable(keymap->context_);
    keymap->lookup_ = std::make_unique<TKeymapLookup>(keymap->keymap_, 0, keymap->compose_);
    return keymap;
}

TSessionKeymap::~TSessionKeymap()
{
    // The lookup was built from the keymap and the compose table, so it goes first; left to member
    // destruction it would outlive both.
    lookup_.reset();
    if (compose_) xkb_compose_table_unref(compose_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

TKeyboardConfiguration AssumedLayout(const std::string& layout, const std::string& variant,
                                     const std::string& systemConfiguration)
{
    if (!layout.empty()) return {"", layout, variant, ""};
    TKeyboardConfiguration system = ParseKeyboardConfiguration(systemConfiguration);
    // The model and options are kept, but a variant without its layout is dropped.
    if (system.Layout.empty()) return {system.Model, "us", "", system.Options};
    return system;
}
