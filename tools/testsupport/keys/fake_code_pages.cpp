/*
 * Converts bytes to UTF-16 from fixed tables and arithmetic, so that results don't depend on the
 * code pages installed on the machine. The conversion method notes the bytes when recording, turns
 * down those the test has marked as refused, and passes the rest to the decoder of the code page.
 * Each decoder takes exactly one whole character per call, appends it to the output and returns
 * true, or returns false and leaves the output as it was. The size and lead-byte queries answer
 * from the code page number and keep no state.
 */
#include "tools/testsupport/keys/fake_code_pages.h"

#include <map>

namespace {

// Bytes 0x80 to 0xFF.
constexpr char16_t kCp1252High[128] = {
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character of their own; the
    // system maps them to the control characters of the same number.
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Indexed by the byte minus 0x80, as the table above: byte 0x80 gives U+00C7 and byte 0x9F, at
// index 31, gives U+0192.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// The two-byte characters of the fake 932.
const std::map<std::string, char16_t>& Cp932Pairs()
{
    // The key is the lead byte followed by the second byte. A pair that isn't listed fails to
    // convert, even when its lead byte is valid.
    static const std::map<std::string, char16_t> pairs{
        {"\x93\x8C", u'\u6771'}, // 東
        {"\x8B\x9E", u'\u4EAC'}, // 京
        {"\x82\xA0", u'\u3042'}, // あ
        {"\x81\x40", u'\u3000'}, // ideographic space
        {"\x83\x41", u'\u30A2'}, // ア
        {"\x83\x5C", u'\u30BD'}, // ソ (its second byte is a backslash)
        {"\x95\x5C", u'\u8868'}, // 表
    };
    return pairs;
}

bool IsCp932LeadByte(uint8_t b)
{
    // The gap between the ranges holds 0xA1 to 0xDF, which DecodeCp932 reads as characters of one
    // byte.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Bytes below 0x80 stand for themselves and the others index the table: 0x80 on page 1252 reads
// high[0], U+20AC.
bool DecodeSingleByte(const char16_t (&high)[128], std::string_view bytes, std::u16string& out)
{
    if (bytes.size() != 1) return false; // the fake converts one character at a time
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    out += b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
    return true;
}

bool DecodeCp932(std::string_view bytes, std::u16string& out)
{
    // The length alone decides how the bytes are read, so 0x83 0x5C is looked up as one pair and
    // its 0x5C never becomes a backslash.
    if (bytes.size() == 2) {
        const auto pair = Cp932Pairs().find(std::string(bytes));
        if (pair == Cp932Pairs().end()) return false;
        out += pair->second;
        return true;
    }
    if (bytes.size() != 1) return false;
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    if (b < 0x80) {
        out += static_cast<char16_t>(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
        // For example 0xB1 is 0x10 past 0xA1 and gives U+FF71.
        out += static_cast<char16_t>(0xFF61 + (b - 0xA1)); // half-width katakana
    } else {
        return false; // a lead byte alone, or an unassigned byte
    }
    return true;
}

// Any well-formed sequence; a malformed one is refused, as the system does
// (the decoder is not meant to ask about one).
bool DecodeUtf8(std::string_view bytes, std::u16string& out)
{
    // The cast matters where char is signed: a byte such as 0xE2 would be negative and pass the
    // test for below 0x80.
    const auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const auto isContinuation = [&](size_t i) { return (b(i) & 0xC0) == 0x80; };
    if (bytes.empty()) return false;
    uint32_t cp;
    size_t length;
    // The first byte sets the length and gives the top bits. A continuation byte in first place,
    // or 0xF8 and above, matches no branch and is refused.
    if (b(0) < 0x80) {
        cp = b(0), length = 1;
    } else if ((b(0) & 0xE0) == 0xC0) {
        cp = b(0) & 0x1F, length = 2;
    } else if ((b(0) & 0xF0) == 0xE0) {
        cp = b(0) & 0x0F, length = 3;
    } else if ((b(0) & 0xF8) == 0xF0) {
        cp = b(0) & 0x07, length = 4;
    } else {
        return false;
    }
    // Refuses a cut-off sequence as well as a second character behind the first, and keeps the
    // loop's index within the bytes.
    if (bytes.size() != length) return false;
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(i)) return false;
        // E2 82 AC goes from 0x02 to 0x82 to 0x20AC, six bits at a time.
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, and so is refused as overlong.
    static constexpr uint32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper ten bits give
    // D83D and lower ten DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
    return true;
}

} // namespace

// 54936 and 50220 have a size here but no decoder, so converting from them fails. 0 marks a page
// the fake doesn't know.
uint32_t TFakeCodePages::MaxCharSize(uint32_t codePage)
{
    switch (codePage) {
    case 1252:
    case 850: return 1;
    case 932: return 2;
    case kUtf8CodePage:
    case 54936: return 4;
    case 50220: return 5;
    default: return 0;
    }
}

bool TFakeCodePages::IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte)
{
    return codePage == 932 && IsCp932LeadByte(byte);
}

bool TFakeCodePages::MultiByteToWideChar(uint32_t codePage, std::string_view bytes, std::u16string& out)
{
    // Noted before any refusal, so the record also holds the conversions that fail. Refused bytes
    // are matched as a whole string, whatever the code page.
    if (recording_) conversions_.emplace_back(bytes);
    if (refused_.count(std::string(bytes))) return false;
    switch (codePage) {
    case 1252: return DecodeSingleByte(kCp1252High, bytes, out);
    case 850: return DecodeSingleByte(kCp850High, bytes, out);
    case 932: return DecodeCp932(bytes, out);
    case kUtf8CodePage: return DecodeUtf8(bytes, out);
    default: return false;
    }
}
