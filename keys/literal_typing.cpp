// Literal typing: each character by the key that the current layout gives
// it, or as a Unicode character when no plain key (with at most Shift and
// AltGr) produces it. Nothing in the text has a meaning of its own.

#include "keys/sendkeys.h"

namespace {

constexpr uint32_t MapVkToChar = 2;
constexpr uint32_t DeadKeyBit = 0x80000000u;

bool IsControlCharacter(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// Shift states that type a printable character without a shortcut: none,
// Shift, AltGr (Ctrl+Alt) and Shift+AltGr.
bool IsTypingShiftState(uint8_t state)
{
    return state == 0x00 || state == 0x01 || state == 0x06 || state == 0x07;
}

void TypeAsUnicode(TKeyInjector& keys, char c)
{
    const uint16_t ch = keys.Platform().AnsiCharToUnicode(c);
    keys.SendCharEvent(ch, false);
    keys.SendCharEvent(ch, true);
}

void TypePrintable(TKeyInjector& keys, char c)
{
    TKeyboardPlatform& platform = keys.Platform();
    const ShiftedKey key = static_cast<ShiftedKey>(platform.VkKeyScanA(c));
    const uint8_t vk = static_cast<uint8_t>(key & 0xFF);
    const bool usable = key != NoKey && vk != 0xFF && IsTypingShiftState(static_cast<uint8_t>(key >> 8)) &&
                        !(platform.MapVirtualKeyA(vk, MapVkToChar) & DeadKeyBit);
    if (usable)
        keys.TypeKeyCode(key, 1, true);
    else
        TypeAsUnicode(keys, c);
}

} // namespace

void TypeLiteralText(TKeyboardPlatform& platform, std::string_view text, bool wait)
{
    TKeyInjector keys(platform, wait);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            keys.PressKey(VkTab, 1, true);
        } else if (c == '\r' || c == '\n') {
            keys.PressKey(VkReturn, 1, true);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (IsControlCharacter(static_cast<unsigned char>(c))) {
            TypeAsUnicode(keys, c);
        } else {
            TypePrintable(keys, c);
        }
    }
}
