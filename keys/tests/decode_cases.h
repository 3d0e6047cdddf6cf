#pragma once
// Decoding cases that hold for the test tables and for the system's own
// alike: UTF-8 of every length and every way of being invalid, and the code
// pages 1252, 850 and 932 by number. The native tests run them against the
// fake code pages, the Windows tests against kernel32.

#include <cstdio>
#include <string>
#include <vector>

#include "keys/text_decoder.h"

struct TDecodeCase {
    const char* Name;
    TTextEncoding Choice;
    std::string Bytes;
    std::u16string Text;
    size_t Invalid;
};

inline const std::vector<TDecodeCase>& SharedDecodeCases()
{
    const TTextEncoding utf8{TEncodingChoice::Utf8};
    const TTextEncoding cp1252{TEncodingChoice::CodePage, 1252};
    const TTextEncoding cp850{TEncodingChoice::CodePage, 850};
    const TTextEncoding cp932{TEncodingChoice::CodePage, 932};
    static const std::vector<TDecodeCase> cases{
        // UTF-8: characters of one to four bytes.
        {"ASCII", utf8, "abc 123", u"abc 123", 0},
        {"two bytes", utf8,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xC3\xA9",
         u"Grüße é", 0},
        {"three bytes", utf8, "\xE2\x82\xAC \xE6\x9D\xB1\xE4\xBA\xAC", u"€ 東京", 0},
        {"Greek", utf8, "\xCE\xA9", u"Ω", 0},
        {"four bytes: a surrogate pair", utf8, "\xF0\x9F\x98\x80", u"\U0001F600", 0},
        {"the bounds of each length", utf8,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF"
         "\xBF",
         u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF", 0},
        {"a zero byte is a character", utf8, std::string("a\0b", 3), std::u16string(u"a\0b", 3), 0},
        // Overlong forms.
        {"overlong slash, two bytes", utf8, "\xC0\xAF", u"", 2},
        {"overlong, C1", utf8, "\xC1\xBF", u"", 2},
        {"overlong zero between letters", utf8,
         "a\xC0\x80"
         "b",
         u"ab", 2},
        {"overlong, three bytes", utf8, "\xE0\x80\xAF", u"", 3},
        {"overlong, four bytes", utf8, "\xF0\x80\x80\xAF", u"", 4},
        {"overlong U+FFFF in four bytes", utf8,
         "\xF0\x8F\xBF\xBF"
         "x",
         u"x", 4},
        // Surrogates encoded on their own (CESU-8 style).
        {"high surrogate", utf8, "\xED\xA0\x80", u"", 3},
        {"low surrogate", utf8,
         "\xED\xBF\xBF"
         "z",
         u"z", 3},
        {"a surrogate pair in six bytes", utf8, "\xED\xA0\xBD\xED\xB8\x80", u"", 6},
        // Beyond U+10FFFF.
        {"U+110000", utf8, "\xF4\x90\x80\x80", u"", 4},
        {"F5 lead byte", utf8, "\xF5\x80\x80\x80", u"", 4},
        {"five-byte form", utf8, "\xF8\x88\x80\x80\x80", u"", 5},
        // Bytes that never stand in UTF-8, and stray continuation bytes.
        {"lone FF", utf8, "\xFF", u"", 1},
        {"FE FF between letters", utf8,
         "a\xFE\xFF"
         "b",
         u"ab", 2},
        {"lone continuation bytes", utf8, "\x80x\xBF\xBF", u"x", 3},
        // Cut-off sequences: at the end, and before a byte that cannot
        // continue them (which is read afresh and kept).
        {"cut off at the end, two of three", utf8, "ab\xE6\x9D", u"ab", 2},
        {"cut off at the end, three of four", utf8, "\xF0\x9F\x98", u"", 3},
        {"cut off at the end, one of two", utf8, "ok\xC3", u"ok", 1},
        {"cut off before a letter", utf8, "\xE6\x9Dx", u"x", 2},
        {"cut off before a blank", utf8, "\xC3 \xC3\xA9", u" é", 1},
        {"cut off by a lead byte", utf8, "\xE2\x82\xC3\xA9", u"é", 2},
        {"FF, a valid part and a cut-off end", utf8,
         "\xFF"
         "ok\xE2\x82",
         u"ok", 3},
        {"empty", utf8, "", u"", 0},
        // Single-byte code pages: every byte is a character.
        {"1252 umlauts", cp1252, "\xFC\xDF", u"üß", 0},
        {"1252 euro", cp1252, "\x80 \x9C", u"€ œ", 0},
        {"1252 bytes without a character of their own", cp1252, "\x81\x8D\x8F\x90\x9D",
         u"\u0081\u008D\u008F\u0090\u009D", 0},
        {"1252: UTF-8 bytes are characters of their own", cp1252, "\xC3\xBC", u"Ã¼", 0},
        {"850", cp850,
         "Gr\x81\xE1"
         "e",
         u"Grüße", 0},
        {"850 box drawing", cp850, "\xC9\xCD\xBB", u"╔═╗", 0},
        // Shift-JIS (932): two-byte characters, single bytes, lead bytes
        // without a partner.
        {"932 two-byte", cp932, "\x93\x8C\x8B\x9E", u"東京", 0},
        {"932 ASCII and half-width katakana", cp932, "A\xB1", u"Aｱ", 0},
        {"932 lead byte at the end", cp932, "ab\x93", u"ab", 1},
        {"932 lead byte before CR", cp932, "\x93\r", u"\r", 1},
        {"932 lead byte before a blank", cp932, "\x93 x", u" x", 1},
        {"932 unassigned pair: both bytes", cp932,
         "\x85\x40"
         "x",
         u"x", 2},
    };
    return cases;
}

inline std::string HexBytes(std::string_view bytes)
{
    std::string s;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

inline std::string HexUnits(const std::u16string& text)
{
    std::string s;
    char buf[6];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        s += buf;
    }
    return s;
}
