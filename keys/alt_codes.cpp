#include "keys/alt_codes.h"

TAltCodes::TAltCodes(TCodePages& pages, uint32_t codePage)
{
    // A lead byte of a two-byte code page makes no character alone: the
    // conversion refuses it, and it stays 0.
    for (int byte = 1; byte < 256; ++byte) {
        std::u16string out;
        const std::string one(1, static_cast<char>(byte));
        if (!pages.IsDBCSLeadByteEx(codePage, static_cast<uint8_t>(byte)) &&
            pages.MultiByteToWideChar(codePage, one, out) && out.size() == 1)
            chars_[static_cast<size_t>(byte)] = out[0];
    }
}

std::optional<std::string> TAltCodes::DigitsFor(char16_t ch) const
{
    if (ch == 0) return std::nullopt;
    for (size_t byte = 1; byte < chars_.size(); ++byte) {
        if (chars_[byte] != ch) continue;
        std::string digits = std::to_string(byte);
        return std::string(4 - digits.size(), '0') + digits;
    }
    return std::nullopt;
}
