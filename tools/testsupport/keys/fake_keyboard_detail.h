#pragma once
// What the fake keyboard's sources share: message numbers, small helpers,
// and the layout tables (fake_layouts.cpp) that the keyboard and the pump
// read. Not for tests: they use fake_keyboard.h.

#include <cstdint>
#include <cstdio>
#include <string>

#include "keys/keyboard_platform.h"

namespace fake_keyboard_detail {

inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmChar = 0x0102;
inline constexpr uint32_t kWmSysKeyDown = 0x0104;
inline constexpr uint32_t kWmSysKeyUp = 0x0105;
inline constexpr uint32_t kWmSysChar = 0x0106;
inline constexpr uint8_t kVkPacket = 0xE7;
inline constexpr uint32_t kDeadKeyBit = 0x80000000u;
inline constexpr uint8_t kVkCapital = 0x14;

// Shift, Ctrl or Alt for a key of one side; the key itself for others.
inline uint8_t GenericOf(uint8_t vk)
{
    if (vk >= 0xA0 && vk <= 0xA5) return static_cast<uint8_t>(0x10 + (vk - 0xA0) / 2);
    return vk;
}

inline bool IsLockKey(uint8_t vk)
{
    return vk == 0x14 || vk == 0x15 || vk == 0x90 || vk == 0x91;
}

inline std::string Hex(uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// One layout: what VkKeyScanExW gives for each character of Windows-1252
// (by its byte), and what
// MapVirtualKeyExA gives for each virtual key (scan code; character, with
// the dead-key bit).
struct TFakeLayoutTable {
    uint16_t KeyOfChar[256];
    uint8_t ScanOfVk[256];
    uint32_t CharOfVk[256];
    bool DeadChar[256]; // the character's key is a dead key in its shift state
    bool CapsKey[256];  // Caps Lock gives the key the other shift state
    // The lowest character that a key makes with Shift, Ctrl and Alt (bits
    // 8 to 10) as TranslateMessage finds it; -1 for none.
    int16_t CharOfKey[0x800];
};

// The table of one of the fake's layouts; nullptr for another layout.
const TFakeLayoutTable* FindLayoutTable(TKeyboardLayout layout);

// What a dead key's accent and the next character make: the accented
// letter, the accent alone after a space, else the accent followed by the
// character.
std::u16string Compose(uint16_t accent, uint16_t ch);
// Windows-1252: the character of a byte, and the byte of a character (-1
// for none).
uint16_t Cp1252ToUnicode(unsigned char c);
int Cp1252ByteOf(char16_t ch);

} // namespace fake_keyboard_detail
