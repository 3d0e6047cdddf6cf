// Decoding a device's bytes: a table of UTF-8, single-byte and double-byte
// cases with the characters that come out and the bytes skipped, what the
// system is asked about, and the UTF-8 rules checked against a plain
// decoder over every code point and every short byte sequence.

#include <gtest/gtest.h>

#include <cstdio>

#include "tools/testsupport/keys/fake_code_pages.h"
#include "keys/tests/decode_cases.h"
#include "keys/text_decoder.h"
#include "keys/utf8_sequence.h"
#include "tools/testsupport/utf8.h"

namespace {

TCodePageEncoding Encoding(TCodePages& pages, TTextEncoding choice)
{
    const auto encoding = FindCodePageEncoding(pages, choice);
    if (!encoding) throw std::runtime_error("no such code page");
    return *encoding;
}

const TTextEncoding kUtf8{TEncodingChoice::Utf8};
const TTextEncoding kAnsi{TEncodingChoice::Ansi};
const TTextEncoding kCp932{TEncodingChoice::CodePage, 932};

void ExpectDecoded(TFakeCodePages& pages, const TDecodeCase& c)
{
    SCOPED_TRACE(std::string(c.Name) + ": " + HexBytes(c.Bytes));
    const TDecodedText decoded = DecodeText(pages, Encoding(pages, c.Choice), c.Bytes);
    EXPECT_EQ(HexUnits(decoded.Text), HexUnits(c.Text));
    EXPECT_EQ(decoded.InvalidBytes, c.Invalid);
}

TEST(DecodeText, SharedTable)
{
    for (const TDecodeCase& c : SharedDecodeCases()) {
        TFakeCodePages pages;
        ExpectDecoded(pages, c);
    }
}

// Cases of the fake's own tables: its ANSI code page (1252), and what its
// part of 932 lacks.
TEST(DecodeText, FakeTable)
{
    const TDecodeCase cases[] = {
        {"ANSI umlauts", kAnsi, "\xFC\xDF", u"üß", 0},
        {"ANSI: bytes without a character of their own", kAnsi, "\x81\x9D", u"\u0081\u009D", 0},
        {"932 lead byte before a letter: taken as a pair", kCp932,
         "\x93"
         "a",
         u"", 2},
        {"932 unassigned single byte", kCp932,
         "\xFD"
         "a",
         u"a", 1},
    };
    for (const TDecodeCase& c : cases) {
        TFakeCodePages pages;
        ExpectDecoded(pages, c);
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
    // Past the first continuation byte only "continuation or not" counts;
    // the first one is tried with every value.
    const uint8_t tails[] = {0x41, 0x80, 0xBF, 0xC0};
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
                        ASSERT_TRUE(accepts(all.substr(0, sequence.Length))) << HexBytes(all);
                    } else {
                        ASSERT_FALSE(anyAccepted) << HexBytes(all);
                    }
                }
}

} // namespace
