#pragma once
// "RequestHotkey": one key with its modifiers, written as a key string
// writes it: "{F9}", "^+w" (Ctrl+Shift+W), "%{F2}" (Alt+F2), "+{INS}". The
// prefixes are '+' Shift, '^' Ctrl and '%' Alt, each at most once; then
// exactly one key: a letter, a digit, a named key in braces, or a
// character in braces ("{+}"). A capital letter, or a character typed with
// Shift on the keyboard, carries Shift as the key string would type it.

#include <cstdint>
#include <functional>
#include <string>

#include "keys/key_table.h"

// The modifier bits as RegisterHotKey takes them.
inline constexpr uint32_t kHotkeyAlt = 0x0001;
inline constexpr uint32_t kHotkeyControl = 0x0002;
inline constexpr uint32_t kHotkeyShift = 0x0004;

struct THotkey {
    uint32_t Modifiers = 0; // kHotkey* bits
    uint8_t Vk = 0;         // 0: no hotkey
    std::string Error;      // why the text is not a hotkey; empty when good

    bool operator==(const THotkey&) const = default;
};

// The key of a character on the keyboard in front (VkKeyScanA); kNoKey for
// one it cannot type. Without one, letters and digits only.
using TCharKeyLookup = std::function<ShiftedKey(char)>;

// An empty text is no hotkey (Vk 0, no error).
THotkey ParseHotkey(const std::string& text, const TCharKeyLookup& lookup = {});
