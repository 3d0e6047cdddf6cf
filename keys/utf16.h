#pragma once
// UTF-16 text as typing walks it: a character is one unit, or a surrogate
// pair (a high unit followed by a low one) for a character above U+FFFF.

#include <cstddef>
#include <string_view>

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
inline bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// The number of units of the character at pos: 2 for a surrogate pair,
// else 1 (a lone surrogate included).
inline size_t CharacterLength(std::u16string_view text, size_t pos)
{
    return IsHighSurrogate(text[pos]) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1]) ? 2 : 1;
}
