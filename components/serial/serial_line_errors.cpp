/*
 * Turns a mask of line error bits into readable words, with the bits that have no word gathered
 * into one hexadecimal number at the end.
 */
#include "components/serial/serial_line_errors.h"

#include <charconv>

std::string LineErrorText(uint32_t errors)
{
    // The words come out in table order, not bit order: 0x0006 reads "parity, overrun".
    static const struct {
        uint32_t bit;
        const char* word;
    } kWords[] = {
        {kLineErrorParity, "parity"},
        {kLineErrorFraming, "framing"},
        {kLineErrorBreak, "break"},
        {kLineErrorOverrun, "overrun"},
        {kLineErrorQueueOverflow, "input queue overflow"},
    };
    std::string text;
    // Each bit is struck off once its word is found: 0x0104 gives "parity", leaves 0x0100 and ends
    // as "parity, 0x0100".
    uint32_t rest = errors;
    for (const auto& w : kWords) {
        if (!(errors & w.bit)) continue;
        rest &= ~w.bit;
        if (!text.empty()) text += ", ";
        text += w.word;
    }
    if (rest) {
        // Hexadecimal, upper case, at least four digits. (No printf here: its
        // MinGW implementation alone would add some 20 KB to the program.)
        char digits[8];
        // to_chars writes no terminator, so the string is built from the end pointer; eight digits
        // hold any 32-bit value.
        const auto end = std::to_chars(digits, digits + sizeof digits, rest, 16).ptr;
        std::string hex(digits, end);
        for (char& c : hex) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
        if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
        if (!text.empty()) text += ", ";
        text += "0x" + hex;
    }
    return text;
}

std::string LineErrorLine(const std::string& portName, uint32_t errors)
{
    return "Line error on " + portName + ": " + LineErrorText(errors);
}
