#pragma once
// The codes that Alt and the numeric keypad type: Alt+0233 is the
// character of byte 233 in the receiving window's ANSI code page. For
// targets that take only key presses, a character without a key goes so.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "keys/code_pages.h"

class TAltCodes {
public:
    // The single-byte characters of the code page (its bytes 1 to 255).
    TAltCodes(TCodePages& pages, uint32_t codePage);
    // "0233" for 'é' in code page 1252; nothing when no single byte of the
    // code page is that character.
    std::optional<std::string> DigitsFor(char16_t ch) const;

private:
    std::array<char16_t, 256> chars_{};
};
