#pragma once
// The fake keyboard's layouts (fake_keyboard.h), by their handles, and the
// US tables for expected values in tests.

#include <cstdint>

#include "keys/keyboard_platform.h"

// The fake's layouts: US English and German (QWERTZ: Y and Z swapped, '@'
// on AltGr+Q, '^' and the accents as dead keys, keys for the umlauts and
// 'ß', none for characters such as 'é'); US-International (the US keys,
// with ' " ` ~ and Shift+6's '^' as dead keys); French (AZERTY: the digits
// with Shift, Caps Lock turning the digit row into digits, '^' and '¨' as
// dead keys); Portuguese of Brazil (ABNT2: Shift+6 a dead '¨', 'ç' on a key
// of its own, the accents dead). Caps Lock turns the letters into their
// other case on every layout, and the umlauts on German, the digit row and
// 'ù' on French.
inline constexpr TKeyboardLayout kFakeUsLayout = 0x04090409;
inline constexpr TKeyboardLayout kFakeGermanLayout = 0x04070407;
inline constexpr TKeyboardLayout kFakeUsInternationalLayout = 0xF0010409;
inline constexpr TKeyboardLayout kFakeFrenchLayout = 0x040C040C;
inline constexpr TKeyboardLayout kFakeBrazilianLayout = 0x04160416;
// The thread that types (GetKeyboardLayout(0) is its layout).
inline constexpr uint32_t kFakeOwnThread = 1;

// US layout tables, also for expected values in tests.
uint8_t UsScanCode(uint8_t vk);
uint16_t UsVkKeyScan(unsigned char ch);
