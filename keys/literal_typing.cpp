// Literal typing: each character by the key that the receiving window's
// layout gives it, or as a Unicode character when no plain key (with at
// most Shift) produces it: no key at all, a key that needs AltGr, a dead
// key, or a shift state with Ctrl or Alt alone (a shortcut). Nothing in the
// text has a meaning of its own. Control characters other than tab, CR and
// LF, C1 controls and the byte-order mark are not typed.

#include "keys/sendkeys.h"
#include "keys/utf16.h"

bool IsUntypedControlCharacter(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F;
}

bool IsNeverTypedCharacter(char16_t c)
{
    return IsUntypedControlCharacter(c) || (c >= 0x80 && c <= 0x9F) || c == 0xFEFF;
}

namespace {

// Shift states that make a character rather than a shortcut: none, Shift,
// and AltGr (Ctrl+Alt) with or without Shift, which GoesByUnicode sends on
// as a Unicode character. Ctrl or Alt alone would be a shortcut, and other
// bits are states that cannot be pressed.
bool IsTypingShiftState(uint8_t state)
{
    return state == 0x00 || state == 0x01 || state == 0x06 || state == 0x07;
}

void TypePrintable(TKeyInjector& keys, char16_t c)
{
    const ShiftedKey key = keys.KeyForChar(c);
    const uint8_t vk = static_cast<uint8_t>(key & 0xFF);
    const bool usable = key != kNoKey && vk != 0xFF && IsTypingShiftState(static_cast<uint8_t>(key >> 8)) &&
                        !keys.GoesByUnicode(key);
    if (usable)
        keys.TypeKeyCode(key, 1, true, std::u16string_view(&c, 1));
    else
        keys.TypeCharacter(c);
}

} // namespace

size_t TypeLiteralText(const TTypingPlatform& platform, std::u16string_view text, bool wait,
                       uint32_t keyDelayMs)
{
    TKeyInjector keys(platform, wait, keyDelayMs);
    keys.BeginBatch();
    const size_t skipped = TypeLiteralWith(keys, text);
    keys.EndBatch();
    return skipped;
}

size_t TypeLiteralWith(TKeyInjector& keys, std::u16string_view text)
{
    size_t skipped = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\t') {
            keys.PressKey(kVkTab, 1, true);
        } else if (c == u'\r' || c == u'\n') {
            keys.PressKey(kVkReturn, 1, true);
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (IsNeverTypedCharacter(c)) {
            ++skipped;
        } else if (CharacterLength(text, i) == 2) {
            // No layout has a key for a character above U+FFFF.
            keys.TypeCharacter(text.substr(i, 2));
            ++i;
        } else if (IsSurrogate(c)) {
            ++skipped; // half a character: nothing it could stand for
        } else {
            TypePrintable(keys, c);
        }
    }
    return skipped;
}
