// Literal typing: each character by the key that the receiving window's
// layout gives it, or as a Unicode character when no plain key (with at
// most Shift and AltGr) produces it. Nothing in the text has a meaning of
// its own. Control characters other than tab, CR and LF are not typed.

#include "keys/sendkeys.h"

bool IsUntypedControlCharacter(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

namespace {

// Shift states that type a printable character without a shortcut: none,
// Shift, AltGr (Ctrl+Alt) and Shift+AltGr.
bool IsTypingShiftState(uint8_t state)
{
    return state == 0x00 || state == 0x01 || state == 0x06 || state == 0x07;
}

void TypePrintable(TKeyInjector& keys, char c)
{
    const ShiftedKey key = keys.KeyForChar(c);
    const uint8_t vk = static_cast<uint8_t>(key & 0xFF);
    const bool usable = key != kNoKey && vk != 0xFF && IsTypingShiftState(static_cast<uint8_t>(key >> 8)) &&
                        !keys.IsDeadKey(vk);
    if (usable)
        keys.TypeKeyCode(key, 1, true);
    else
        keys.TypeCharacter(keys.Keyboard().AnsiCharToUnicode(c));
}

} // namespace

size_t TypeLiteralText(const TTypingPlatform& platform, std::string_view text, bool wait, uint32_t keyDelayMs)
{
    TKeyInjector keys(platform, wait, keyDelayMs);
    size_t skipped = 0;
    keys.BeginBatch();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            keys.PressKey(kVkTab, 1, true);
        } else if (c == '\r' || c == '\n') {
            keys.PressKey(kVkReturn, 1, true);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (IsUntypedControlCharacter(static_cast<unsigned char>(c))) {
            ++skipped;
        } else {
            TypePrintable(keys, c);
        }
    }
    keys.EndBatch();
    return skipped;
}
