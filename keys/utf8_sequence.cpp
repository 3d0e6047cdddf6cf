#include "keys/utf8_sequence.h"

#include <cstdint>

namespace {

struct TLeadRule {
    uint8_t Continuations; // bytes that follow the lead byte
    uint8_t FirstLow;      // range of the first continuation byte
    uint8_t FirstHigh;
};

// None when the byte cannot begin a character.
bool LeadRule(uint8_t lead, TLeadRule& rule)
{
    if (lead < 0x80) {
        rule = {0, 0, 0};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        rule = {1, 0x80, 0xBF};
    } else if (lead == 0xE0) {
        rule = {2, 0xA0, 0xBF}; // below A0: an overlong form
    } else if (lead == 0xED) {
        rule = {2, 0x80, 0x9F}; // above 9F: a surrogate, D800 to DFFF
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        rule = {2, 0x80, 0xBF};
    } else if (lead == 0xF0) {
        rule = {3, 0x90, 0xBF}; // below 90: an overlong form
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        rule = {3, 0x80, 0xBF};
    } else if (lead == 0xF4) {
        rule = {3, 0x80, 0x8F}; // above 8F: beyond U+10FFFF
    } else {
        return false; // a continuation byte, C0, C1 (overlong), F5 to FF
    }
    return true;
}

} // namespace

TUtf8Sequence NextUtf8Sequence(std::string_view bytes)
{
    TLeadRule rule;
    if (!LeadRule(static_cast<uint8_t>(bytes[0]), rule)) return {1, false};
    size_t length = 1;
    for (uint8_t i = 0; i < rule.Continuations; ++i, ++length) {
        if (length >= bytes.size()) return {length, false}; // cut off
        const uint8_t b = static_cast<uint8_t>(bytes[length]);
        const uint8_t low = i == 0 ? rule.FirstLow : 0x80;
        const uint8_t high = i == 0 ? rule.FirstHigh : 0xBF;
        if (b < low || b > high) return {length, false};
    }
    return {length, true};
}
