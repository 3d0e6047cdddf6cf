/*
 * Converts UTF-16 to UTF-8 one character at a time: Utf16ToUtf8 joins the units into a code point,
 * and Utf8TextAppend writes it as one to four bytes.
 */
#include "keys/utf8_text.h"

#include <cstdint>

#include "keys/utf16.h"

namespace {

void Utf8TextAppend(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // The three bytes carry 4, 6 and 6 bits: U+20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (CharacterLength(text, i) == 2) {
            // In hexadecimal, D83D DE00 gives 10000 + F400 + 200 = 1F600. The low unit is then
            // skipped, or it would come out again as U+FFFD.
            Utf8TextAppend(out, 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else {
            Utf8TextAppend(out, IsSurrogate(c) ? 0xFFFD : c);
        }
    }
    return out;
}
