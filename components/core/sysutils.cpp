/*
 * Converts text to 32-bit integers and bytes to hexadecimal, and words the errors. TryStrToInt
 * does all the parsing; StrToInt turns its false into an exception and StrToIntDef into a default.
 */
#include "sysutils.h"

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string HexByte(uint8_t b)
{
    const char* digits = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

// Writes value only on success.
bool TryStrToInt(const std::string& text, int32_t& value)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix without digits ends here, as do empty and blank texts.
    if (i >= n) return false;

    if (hex) {
        uint32_t pattern = 0;
        size_t digits = 0;
        for (; i < n; ++i, ++digits) {
            const int d = HexDigit(text[i]);
            // A ninth digit is refused, leading zeros included, before the shift could push out
            // the top bits.
            if (d < 0 || digits == 8) return false;
            pattern = (pattern << 4) | static_cast<uint32_t>(d);
        }
        // For "-$A" the pattern 10 becomes FFFFFFF6, which reads as -10.
        if (negative) pattern = 0u - pattern;
        value = static_cast<int32_t>(pattern);
        return true;
    }

    // Decimal: the magnitude may reach 2^31 only for a negative number.
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checking after each digit keeps the magnitude far from overflowing, however long the
        // text is.
        if (magnitude > 2147483648ull) return false;
    }
    if (!negative && magnitude > 2147483647ull) return false;
    // Negating as unsigned lets 2147483648 become INT32_MIN, which a signed negation could not
    // reach without overflow.
    value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}

std::string InvalidIntegerMessage(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}

int32_t StrToInt(const std::string& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError(InvalidIntegerMessage(text));
    return value;
}

int32_t StrToIntDef(const std::string& text, int32_t def)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : def;
}

std::string ExceptionMessage(const std::exception& e)
{
    return e.what();
}
