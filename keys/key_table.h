#pragma once
// The constant tables of the key string interpreter: the key names that a
// brace item may give, and the keys that are sent as extended keys.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// A key code as VkKeyScanA gives it: the low byte is the virtual key, the
// high byte the shift state (0x01 Shift, 0x02 Ctrl, 0x04 Alt; other bits are
// carried and ignored).
using ShiftedKey = uint16_t;
inline constexpr ShiftedKey kNoKey = 0xFFFF;

struct TNamedKey {
    std::string_view Name;
    uint8_t Code;
};

// In ascending byte order of the names (a name that begins another sorts
// first), as the binary search of FindNamedKey needs. Each source keeps its
// own copy: the products' link-time optimiser warns of the shared section of
// an inline one.
constexpr std::array<TNamedKey, 41> NamedKeyTable{{
    {"BACKSPACE", 0x08}, {"BKSP", 0x08},       {"BREAK", 0x03}, // VK_CANCEL
    {"BS", 0x08},        {"CAPSLOCK", 0x14},   {"CLEAR", 0x0C}, {"DEL", 0x2E}, {"DELETE", 0x2E},
    {"DOWN", 0x28},      {"END", 0x23},        {"ENTER", 0x0D}, {"ESC", 0x1B}, {"ESCAPE", 0x1B},
    {"F1", 0x70},        {"F10", 0x79},        {"F11", 0x7A},   {"F12", 0x7B}, {"F13", 0x7C},
    {"F14", 0x7D},       {"F15", 0x7E},        {"F16", 0x7F},   {"F2", 0x71},  {"F3", 0x72},
    {"F4", 0x73},        {"F5", 0x74},         {"F6", 0x75},    {"F7", 0x76},  {"F8", 0x77},
    {"F9", 0x78},        {"HELP", 0x2F},       {"HOME", 0x24},  {"INS", 0x2D}, {"LEFT", 0x25},
    {"NUMLOCK", 0x90},                                          // toggled in the key-state array, never sent
    {"PGDN", 0x22},      {"PGUP", 0x21},       {"PRTSC", 0x2A}, // VK_PRINT
    {"RIGHT", 0x27},     {"SCROLLLOCK", 0x91}, {"TAB", 0x09},   {"UP", 0x26},
}};

// A constant set of virtual-key codes.
class TKeySet {
public:
    constexpr TKeySet(std::initializer_list<uint8_t> members)
    {
        for (uint8_t vk : members) bits_[vk >> 6] |= uint64_t(1) << (vk & 63);
    }
    constexpr bool Contains(uint8_t vk) const { return (bits_[vk >> 6] >> (vk & 63)) & 1; }

private:
    std::array<uint64_t, 4> bits_{};
};

// Page Up, Page Down, End, Home, the four arrows, Insert and Delete.
inline constexpr TKeySet ExtendedKeySet{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E};

// The row's code (high byte 0) for a name given exactly, upper case and
// byte for byte; kNoKey when no row has that name. Shows nothing.
ShiftedKey LookupNamedKey(std::string_view name);
