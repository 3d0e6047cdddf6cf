/*
 * Turns a key string into one key code with modifier bits, or into an error text. ParseHotkey
 * reads from left to right: prefixes, then one key, then the check that nothing follows. The key
 * travels as a ShiftedKey, whose low byte is the key and whose bits 0x100, 0x200 and 0x400 are
 * folded into Modifiers at the end. Each refusal returns a fresh THotkey from Fail, so an error
 * never comes with a half-read key.
 */
#include "app/settings/request_hotkey.h"

#include <cctype>

namespace {

// Serves when there is no lookup: 'w' gives the code of 'W' alone, 'W' gives the same with 0x100
// for Shift.
ShiftedKey LettersAndDigits(char c)
{
    if (c >= 'a' && c <= 'z') return static_cast<ShiftedKey>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<ShiftedKey>(0x100 | c);
    if (c >= '0' && c <= '9') return static_cast<ShiftedKey>(c);
    return kNoKey;
}

THotkey Fail(const std::string& error)
{
    THotkey key;
    key.Error = error;
    return key;
}

} // namespace

THotkey ParseHotkey(const std::string& text, const TCharKeyLookup& lookup)
{
    THotkey key;
    if (text.empty()) return key;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        uint32_t bit = 0;
        switch (text[i]) {
        case '+': bit = kHotkeyShift; break;
        case '^': bit = kHotkeyControl; break;
        case '%': bit = kHotkeyAlt; break;
        default: break;
        }
        if (bit == 0) break;
        if (key.Modifiers & bit) return Fail(std::string("modifier ") + text[i] + " given twice");
        key.Modifiers |= bit;
    }
    if (i == text.size()) return Fail("a key must follow the modifiers");

    ShiftedKey code = kNoKey;
    size_t end = i + 1;
    if (text[i] == '{') {
        // "{+}" and "{}}" name the character itself.
        size_t close = text.find('}', i + 2);
        // The search began at i + 2, so name has at least one character, and "{}" alone ends here
        // as a missing }.
        if (close == std::string::npos) return Fail("missing }");
        const std::string name = text.substr(i + 1, close - i - 1);
        if (name.find(' ') != std::string::npos)
            return Fail("{" + name + "}: a hotkey is one key, without a count");
        if (name.size() == 1) {
            code = lookup ? lookup(name[0]) : LettersAndDigits(name[0]);
        } else {
            std::string upper = name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            code = LookupNamedKey(upper);
            if (code == 0x90 || code == 0x91 || code == 0x14)
                return Fail("{" + name + "} cannot be a hotkey");
        }
        if (code == kNoKey) return Fail("unknown key {" + name + "}");
        end = close + 1;
    } else if (text[i] == '~') {
        code = 0x0D;
    } else if (text[i] == '(' || text[i] == ')') {
        return Fail("a hotkey is one key, without groups");
    } else {
        code = lookup ? lookup(text[i]) : LettersAndDigits(text[i]);
        if (code == kNoKey) return Fail(std::string("no key types ") + text[i]);
    }
    if (end != text.size()) return Fail("a hotkey is one key: \"" + text.substr(end) + "\" follows it");
    key.Vk = static_cast<uint8_t>(code & 0xFF);
    // Added with OR and without the check for duplicates: "+W" is the same hotkey as "W", with
    // Shift from both the prefix and the capital.
    if (code & 0x100) key.Modifiers |= kHotkeyShift;
    if (code & 0x200) key.Modifiers |= kHotkeyControl;
    if (code & 0x400) key.Modifiers |= kHotkeyAlt;
    return key;
}
