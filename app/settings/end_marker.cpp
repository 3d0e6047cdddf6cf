/*
 * Turns the end marker's hexadecimal text into bytes in two steps, with a decimal list between
 * them: "D0A" is padded to "0D0A", becomes "13,10" and then the two bytes 0D 0A.
 */
#include "end_marker.h"

#include <cstdint>

#include "components/core/sysutils.h"

std::string HexToDecList(const std::string& hex)
{
    std::string digits;
    if (hex.size() % 2 != 0) digits.push_back('0');
    digits.append(hex);
    std::string list;
    for (size_t i = 0; i < digits.size(); i += 2) {
        std::string pair(1, '$');
        pair.append(digits, i, 2);
        const int32_t value = StrToInt(pair);
        if (!list.empty()) list += ',';
        list += std::to_string(value);
    }
    return list;
}

// An item follows every comma, even an empty one: "13," gives two characters, the second 0. An
// item of 300 becomes 44, its low 8 bits.
std::string DecListToChars(const std::string& list)
{
    std::string chars;
    if (list.empty()) return chars;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        chars += static_cast<char>(static_cast<uint8_t>(StrToIntDef(item, 0) & 0xFF));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return chars;
}

std::string EndMarkerFromHex(const std::string& hex)
{
    return DecListToChars(HexToDecList(hex));
}

void FilterEndMarkerKey(char& key)
{
    // Upper case comes first: the test below knows only A to F, so a typed 'a' would otherwise be
    // discarded.
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    const bool hexDigit = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F');
    if (hexDigit || key == '\b') return;
    key = 0;
}
