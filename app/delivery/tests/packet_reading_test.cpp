// The shaped packet read as text: the device's bytes in its encoding, the
// user's own text (Prefix, translations, end key) in the ANSI code page,
// with the bytes not valid in the device's encoding counted.

#include <gtest/gtest.h>

#include <ostream>

#include "app/delivery/packet_reading.h"
#include "app/settings/settings.h"
#include "tools/testsupport/keys/fake_code_pages.h"

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TReadPart and not move into the unnamed one below.
void PrintTo(const TReadPart& part, std::ostream* os)
{
    *os << (part.IsKeyString ? "Keys(" : "Literal(");
    for (char16_t c : part.Text) {
        if (c < 0x80)
            *os << static_cast<char>(c);
        else
            *os << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
    }
    *os << ")";
}

namespace {

// True marks a part whose braces and signs are read as keys; Literal below makes the kind that is
// typed character by character.
TReadPart Keys(std::u16string text)
{
    return {true, std::move(text)};
}
TReadPart Literal(std::u16string text)
{
    return {false, std::move(text)};
}

TSettings Shaping(std::string prefix, std::vector<std::string> translate, bool deviceKeyStrings = false)
{
    // What is not set here, such as Filter and Extract, keeps its default.
    TSettings s;
    s.Prefix = std::move(prefix);
    s.Translate = std::move(translate);
    s.DeviceKeyStrings = deviceKeyStrings;
    return s;
}

// The same byte can read differently by where it comes from: with a UTF-8 device, E9 in the Prefix
// is é in the ANSI code page, while the device must send C3 A9 for it.
TEST(ReadShapedPacket, DeviceBytesInTheirEncodingTheUsersTextInTheAnsiCodePage)
{
    const TTextEncoding utf8{TEncodingChoice::Utf8};
    const struct {
        const char* Name;
        TTextEncoding Encoding;
        TSettings Settings;
        std::string Packet;
        std::string EndKeys;
        std::vector<TReadPart> Parts;
        // Counts bytes, not broken sequences: FF and the cut-off E2 82 make 3.
        size_t Invalid;
        // True when the device's text came to nothing, even though the end key part is still in
        // the list.
        bool NothingValid = false;
    } cases[] = {
        {"UTF-8 and the end key",
         utf8,
         {},
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "{enter}",
         {Literal(u"Grüße"), Keys(u"{enter}")},
         0},
        {"bytes not valid are left out and counted",
         utf8,
         {},
         "\xFF"
         "ab\xE2\x82",
         "{enter}",
         {Literal(u"ab"), Keys(u"{enter}")},
         3},
        {"nothing valid", utf8, {}, "\xC0\xAF", "{enter}", {Literal(u""), Keys(u"{enter}")}, 2, true},
        {"the end key and the Prefix are the user's ANSI text",
         utf8,
         Shaping("\xE9", {}),
         "\xC3\xA9",
         "\xFC{tab}",
         {Keys(u"é"), Literal(u"é"), Keys(u"ü{tab}")},
         0},
        {"a translated byte between UTF-8 characters",
         utf8,
         Shaping("", {"1D={F8}\xB0"}),
         "a\xC3\xA9\x1D\xE2\x82\xAC",
         "",
         {Literal(u"aé"), Keys(u"{F8}°"), Literal(u"€")},
         0},
        {"a key string device: its bytes and the translations in one key string",
         utf8,
         Shaping("", {"1D=\xE9"}, true),
         "+\xC3\xA9\x1D"
         "x\xFF",
         "~",
         {Keys(u"+ééx~")},
         1},
        {"code page 850",
         {TEncodingChoice::CodePage, 850},
         {},
         "Gr\x81\xE1"
         "e",
         "\xFC",
         {Literal(u"Grüße"), Keys(u"ü")},
         0},
        {"ANSI: every byte a character, as always",
         {TEncodingChoice::Ansi},
         {},
         "\xFC\xDF\xC3\xBC",
         "",
         {Literal(u"üßÃ¼")},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeCodePages pages;
        const auto encoding = FindCodePageEncoding(pages, c.Encoding);
        // Checked with ASSERT because the encoding is dereferenced further down.
        ASSERT_TRUE(encoding.has_value());
        const TShapedPacket shaped = TPacketShaping(c.Settings).Shape(c.Packet, c.EndKeys);
        ASSERT_EQ(shaped.Outcome, TPacketOutcome::Typed);
        // Reading comes after shaping, so Translate has worked on raw bytes: 1D between C3 A9 and
        // E2 82 AC splits the text into é, the key string and the euro sign.
        const TReadPacket read = ReadShapedPacket(shaped, pages, *encoding);
        EXPECT_EQ(read.Parts, c.Parts);
        EXPECT_EQ(read.InvalidBytes, c.Invalid);
        EXPECT_EQ(read.NothingValid(), c.NothingValid);
    }
}

} // namespace
