// Decoding a device's bytes: a table of UTF-8, single-byte and double-byte
// cases with the characters that come out and the bytes skipped, what the
// system is asked about, and the UTF-8 rules checked against a plain
// decoder over every code point and every short byte sequence.

#include <gtest/gtest.h>

#include <cstdio>

#include "keys/fake_code_pages.h"
#include "keys/text_decoder.h"
#include "keys/utf8_sequence.h"

namespace {

std::string Hex(std::string_view bytes)
{
    std::string s;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    return s;
}

std::string Units(const std::u16string& text)
{
    std::string s;
    char buf[6];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        s += buf;
    }
    return s;
}

TCodePageEncoding Encoding(TCodePages& pages, TTextEncoding choice)
{
    const auto encoding = FindCodePageEncoding(pages, choice);
    if (!encoding) throw std::runtime_error("no such code page");
    return *encoding;
}

const TTextEncoding kUtf8{TEncodingChoice::Utf8};
const TTextEncoding kAnsi{TEncodingChoice::Ansi};
const TTextEncoding kCp850{TEncodingChoice::CodePage, 850};
const TTextEncoding kCp932{TEncodingChoice::CodePage, 932};

TEST(DecodeText, Table)
{
    const struct {
        const char* Name;
        TTextEncoding Choice;
        std::string Bytes;
        std::u16string Text;
        size_t Invalid;
    } cases[] = {
        // UTF-8: characters of one to four bytes.
        {"ASCII", kUtf8, "abc 123", u"abc 123", 0},
        {"two bytes", kUtf8,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xC3\xA9",
         u"Grüße é", 0},
        {"three bytes", kUtf8, "\xE2\x82\xAC \xE6\x9D\xB1\xE4\xBA\xAC", u"€ 東京", 0},
        {"Greek", kUtf8, "\xCE\xA9", u"Ω", 0},
        {"four bytes: a surrogate pair", kUtf8, "\xF0\x9F\x98\x80", u"\U0001F600", 0},
        {"the bounds of each length", kUtf8,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF"
         "\xBF",
         u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF", 0},
        {"a zero byte is a character", kUtf8, std::string("a\0b", 3), std::u16string(u"a\0b", 3), 0},
        // Overlong forms.
        {"overlong slash, two bytes", kUtf8, "\xC0\xAF", u"", 2},
        {"overlong, C1", kUtf8, "\xC1\xBF", u"", 2},
        {"overlong zero between letters", kUtf8,
         "a\xC0\x80"
         "b",
         u"ab", 2},
        {"overlong, three bytes", kUtf8, "\xE0\x80\xAF", u"", 3},
        {"overlong, four bytes", kUtf8, "\xF0\x80\x80\xAF", u"", 4},
        {"overlong U+FFFF in four bytes", kUtf8,
         "\xF0\x8F\xBF\xBF"
         "x",
         u"x", 4},
        // Surrogates encoded on their own (CESU-8 style).
        {"high surrogate", kUtf8, "\xED\xA0\x80", u"", 3},
        {"low surrogate", kUtf8,
         "\xED\xBF\xBF"
         "z",
         u"z", 3},
        {"a surrogate pair in six bytes", kUtf8, "\xED\xA0\xBD\xED\xB8\x80", u"", 6},
        // Beyond U+10FFFF.
        {"U+110000", kUtf8, "\xF4\x90\x80\x80", u"", 4},
        {"F5 lead byte", kUtf8, "\xF5\x80\x80\x80", u"", 4},
        {"five-byte form", kUtf8, "\xF8\x88\x80\x80\x80", u"", 5},
        // Bytes that never stand in UTF-8, and stray continuation bytes.
        {"lone FF", kUtf8, "\xFF", u"", 1},
        {"FE FF between letters", kUtf8,
         "a\xFE\xFF"
         "b",
         u"ab", 2},
        {"lone continuation bytes", kUtf8, "\x80x\xBF\xBF", u"x", 3},
        // Cut-off sequences: at the end, and before a byte that cannot
        // continue them (which is read afresh and kept).
        {"cut off at the end, two of three", kUtf8, "ab\xE6\x9D", u"ab", 2},
        {"cut off at the end, three of four", kUtf8, "\xF0\x9F\x98", u"", 3},
        {"cut off at the end, one of two", kUtf8, "ok\xC3", u"ok", 1},
        {"cut off before a letter", kUtf8, "\xE6\x9Dx", u"x", 2},
        {"cut off before a blank", kUtf8, "\xC3 \xC3\xA9", u" é", 1},
        {"cut off by a lead byte", kUtf8, "\xE2\x82\xC3\xA9", u"é", 2},
        {"FF, a valid part and a cut-off end", kUtf8,
         "\xFF"
         "ok\xE2\x82",
         u"ok", 3},
        {"empty", kUtf8, "", u"", 0},
        // The ANSI code page (1252 here): every byte is a character.
        {"ANSI umlauts", kAnsi, "\xFC\xDF", u"üß", 0},
        {"ANSI euro and the bytes without a character of their own", kAnsi, "\x80\x81\x9D", u"€\u0081\u009D",
         0},
        {"ANSI: UTF-8 bytes are characters of their own", kAnsi, "\xC3\xBC", u"Ã¼", 0},
        // OEM code page 850.
        {"850", kCp850,
         "Gr\x81\xE1"
         "e",
         u"Grüße", 0},
        {"850 box drawing", kCp850, "\xC9\xCD\xBB", u"╔═╗", 0},
        // Shift-JIS (932): two-byte characters, single bytes, lead bytes
        // without a partner.
        {"932 two-byte", kCp932, "\x93\x8C\x8B\x9E", u"東京", 0},
        {"932 ASCII and half-width katakana", kCp932, "A\xB1", u"Aｱ", 0},
        {"932 lead byte at the end", kCp932, "ab\x93", u"ab", 1},
        {"932 lead byte before CR", kCp932, "\x93\r", u"\r", 1},
        {"932 lead byte before a blank", kCp932, "\x93 x", u" x", 1},
        {"932 unassigned pair: both bytes", kCp932,
         "\x85\x40"
         "x",
         u"x", 2},
        {"932 lead byte before a letter: taken as a pair", kCp932,
         "\x93"
         "a",
         u"", 2},
        {"932 unassigned single byte", kCp932,
         "\xFD"
         "a",
         u"a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ": " + Hex(c.Bytes));
        TFakeCodePages pages;
        const TDecodedText decoded = DecodeText(pages, Encoding(pages, c.Choice), c.Bytes);
        EXPECT_EQ(Units(decoded.Text), Units(c.Text));
        EXPECT_EQ(decoded.InvalidBytes, c.Invalid);
    }
}

TEST(DecodeText, AsksTheSystemAboutEachValidSequenceOnly)
{
    TFakeCodePages pages;
    const auto utf8 = Encoding(pages, kUtf8);
    DecodeText(pages, utf8, "a\xC3\xA9\xFF\xED\xA0\x80\xF0\x9F\x98\x80\xE2\x82");
    const std::vector<std::string> expected{"a", "\xC3\xA9", "\xF0\x9F\x98\x80"};
    EXPECT_EQ(pages.Conversions(), expected);
}

TEST(DecodeText, WhatTheSystemRefusesIsSkippedAndCounted)
{
    TFakeCodePages pages;
    pages.Refuse("\xF0\x9F\x98\x80");
    pages.Refuse("\xE9");
    const TDecodedText utf8 = DecodeText(pages, Encoding(pages, kUtf8),
                                         "a\xF0\x9F\x98\x80"
                                         "b");
    EXPECT_EQ(utf8.Text, u"ab");
    EXPECT_EQ(utf8.InvalidBytes, 4u);
    const TDecodedText ansi = DecodeText(pages, Encoding(pages, kAnsi), "caf\xE9!");
    EXPECT_EQ(ansi.Text, u"caf!");
    EXPECT_EQ(ansi.InvalidBytes, 1u);
}

TEST(DecodeText, AnsiTypesEveryByteAsOneCharacter)
{
    TFakeCodePages pages;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const TDecodedText decoded = DecodeText(pages, Encoding(pages, kAnsi), all);
    EXPECT_EQ(decoded.Text.size(), 256u);
    EXPECT_EQ(decoded.InvalidBytes, 0u);
    EXPECT_EQ(decoded.Text[0x41], u'A');
    EXPECT_EQ(decoded.Text[0xFC], u'ü');
}

// A plain UTF-8 encoder, for the round trip.
std::string EncodeUtf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(Utf8Sequence, EveryCodePointIsOneValidSequence)
{
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string bytes = EncodeUtf8(cp) + "\xFF";
        const TUtf8Sequence sequence = NextUtf8Sequence(bytes);
        ASSERT_TRUE(sequence.Valid) << std::hex << cp;
        ASSERT_EQ(sequence.Length, bytes.size() - 1) << std::hex << cp;
    }
}

// Any bytes: a sequence is valid exactly when the plain decoder (the fake's
// "system"), which checks shortest form, surrogates and the upper bound
// after decoding, accepts its bytes; when it is not, no character at all
// begins there.
TEST(Utf8Sequence, AgreesWithAPlainDecoderOnShortSequences)
{
    TFakeCodePages reference;
    reference.SetRecording(false);
    const auto accepts = [&](std::string_view bytes) {
        std::u16string out;
        return reference.MultiByteToWideChar(kUtf8CodePage, bytes, out);
    };
    const uint8_t tails[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC3, 0xFF};
    for (int b0 = 0; b0 < 256; ++b0)
        for (int b1 = 0; b1 < 256; ++b1)
            for (uint8_t b2 : tails)
                for (uint8_t b3 : tails) {
                    const char bytes[4] = {static_cast<char>(b0), static_cast<char>(b1),
                                           static_cast<char>(b2), static_cast<char>(b3)};
                    const std::string_view all(bytes, 4);
                    const TUtf8Sequence sequence = NextUtf8Sequence(all);
                    ASSERT_GE(sequence.Length, 1u);
                    bool anyAccepted = false;
                    for (size_t n = 1; n <= 4; ++n) anyAccepted = anyAccepted || accepts(all.substr(0, n));
                    if (sequence.Valid) {
                        ASSERT_TRUE(accepts(all.substr(0, sequence.Length))) << Hex(all);
                    } else {
                        ASSERT_FALSE(anyAccepted) << Hex(all);
                    }
                }
}

} // namespace
