// The "Encoding" setting's text, and which code page each choice gives.

#include <gtest/gtest.h>

#include "tools/testsupport/keys/fake_code_pages.h"
#include "keys/text_encoding.h"

namespace {

// Empty or blank text means ANSI, so an unset setting still gives an encoding, while text that is
// not understood gives no value and can be told apart from it. Names match in either case and
// blanks are trimmed at the ends, but not inside: "UTF 8" and "8 50" are refused.
TEST(ParseTextEncoding, Table)
{
    using C = TEncodingChoice;
    // The numeric rows mark the limits of the number rule: digits only, five at most, and a value
    // from 1 to 65535. "00437" has five digits and gives 437, "65536" has five but is too large,
    // and "123456" is too long whatever its value.
    const struct {
        const char* Text;
        std::optional<TTextEncoding> Expected;
    } cases[] = {
        {"", TTextEncoding{C::Ansi}},
        {"  ", TTextEncoding{C::Ansi}},
        {"ANSI", TTextEncoding{C::Ansi}},
        {"ansi", TTextEncoding{C::Ansi}},
        {"UTF-8", TTextEncoding{C::Utf8}},
        {" utf-8\t", TTextEncoding{C::Utf8}},
        {"Utf8", TTextEncoding{C::Utf8}},
        {"OEM", TTextEncoding{C::Oem}},
        {"oem", TTextEncoding{C::Oem}},
        {"850", TTextEncoding{C::CodePage, 850}},
        {"00437", TTextEncoding{C::CodePage, 437}},
        {"65001", TTextEncoding{C::CodePage, 65001}},
        {"1", TTextEncoding{C::CodePage, 1}},
        {"65535", TTextEncoding{C::CodePage, 65535}},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"123456", std::nullopt},
        {"-850", std::nullopt},
        {"+850", std::nullopt},
        {"850x", std::nullopt},
        {"8 50", std::nullopt},
        {"cp850", std::nullopt},
        {"UTF-16", std::nullopt},
        {"UTF 8", std::nullopt},
        {"ANSI1", std::nullopt},
        {"Latin-1", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes let the empty row and the blank one be told apart in a failure message.
        SCOPED_TRACE(std::string("\"") + c.Text + "\"");
        EXPECT_EQ(ParseTextEncoding(c.Text), c.Expected);
    }
}

// The same code page can end differently by the way it is chosen. 54936 as the system's ANSI page
// is accepted and read byte by byte, but chosen by number it is refused. 65001 as the ANSI page
// keeps the ANSI wording in its message, while chosen by number it is named as plain UTF-8.
TEST(FindCodePageEncoding, Table)
{
    using C = TEncodingChoice;
    using S = TCharShape;
    // Rows with Found false leave the later members at their defaults, as the loop goes on to the
    // next row before comparing them.
    const struct {
        const char* Name;
        TTextEncoding Choice;
        uint32_t Acp = 1252;
        uint32_t Oemcp = 850;
        bool Found = true;
        uint32_t CodePage = 0;
        S Shape = S::SingleByte;
        const char* NotValid = "";
    } cases[] = {
        {"ANSI", {C::Ansi}, 1252, 850, true, 1252, S::SingleByte, "not valid in the ANSI code page (1252)"},
        {"ANSI on a Japanese system",
         {C::Ansi},
         932,
         932,
         true,
         932,
         S::DoubleByte,
         "not valid in the ANSI code page (932)"},
        {"ANSI set to UTF-8 by the system",
         {C::Ansi},
         65001,
         850,
         true,
         65001,
         S::Utf8,
         "not valid in the ANSI code page (65001)"},
        {"ANSI of a shape not cut: byte by byte",
         {C::Ansi},
         54936,
         850,
         true,
         54936,
         S::SingleByte,
         "not valid in the ANSI code page (54936)"},
        {"OEM", {C::Oem}, 1252, 850, true, 850, S::SingleByte, "not valid in the OEM code page (850)"},
        {"OEM not installed", {C::Oem}, 1252, 437, false},
        {"UTF-8", {C::Utf8}, 1252, 850, true, 65001, S::Utf8, "not valid UTF-8"},
        {"65001 is UTF-8", {C::CodePage, 65001}, 1252, 850, true, 65001, S::Utf8, "not valid UTF-8"},
        {"850", {C::CodePage, 850}, 1252, 850, true, 850, S::SingleByte, "not valid in code page 850"},
        {"932", {C::CodePage, 932}, 1252, 850, true, 932, S::DoubleByte, "not valid in code page 932"},
        {"not installed", {C::CodePage, 1200}, 1252, 850, false},
        {"four-byte characters", {C::CodePage, 54936}, 1252, 850, false},
        {"stateful", {C::CodePage, 50220}, 1252, 850, false},
        {"the number of the OEM code page itself", {C::CodePage, 1}, 1252, 850, false},
        {"the number of the thread's ANSI code page", {C::CodePage, 3}, 1252, 850, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeCodePages pages;
        pages.SetACP(c.Acp);
        pages.SetOEMCP(c.Oemcp);
        const auto found = FindCodePageEncoding(pages, c.Choice);
        // An ASSERT, because the lines below dereference the result: a row that wrongly finds
        // nothing ends the test here.
        ASSERT_EQ(found.has_value(), c.Found);
        if (!found) continue;
        EXPECT_EQ(found->CodePage, c.CodePage);
        EXPECT_EQ(found->Shape, c.Shape);
        EXPECT_EQ(found->NotValidText(), c.NotValid);
    }
}

} // namespace
