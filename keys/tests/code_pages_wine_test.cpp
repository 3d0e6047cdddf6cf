// The decoder on the system's own code pages (kernel32 under Wine): the
// cases that the native tests run against the test tables give the same
// characters and counts here, and the system's code pages have the shapes
// the decoder expects.

#include <windows.h>

#include <gtest/gtest.h>

#include "keys/code_pages.h"
#include "keys/tests/decode_cases.h"

namespace {

TEST(SystemCodePages, DecodeLikeTheTestTables)
{
    TCodePages& pages = *DefaultCodePages();
    for (const TDecodeCase& c : SharedDecodeCases()) {
        SCOPED_TRACE(std::string(c.Name) + ": " + HexBytes(c.Bytes));
        const auto encoding = FindCodePageEncoding(pages, c.Choice);
        ASSERT_TRUE(encoding.has_value());
        const TDecodedText decoded = DecodeText(pages, *encoding, c.Bytes);
        EXPECT_EQ(HexUnits(decoded.Text), HexUnits(c.Text));
        EXPECT_EQ(decoded.InvalidBytes, c.Invalid);
    }
}

TEST(SystemCodePages, ShapesAndNames)
{
    TCodePages& pages = *DefaultCodePages();
    const auto shape = [&](TTextEncoding choice) {
        const auto found = FindCodePageEncoding(pages, choice);
        return found ? static_cast<int>(found->Shape) : -1;
    };
    using C = TEncodingChoice;
    EXPECT_EQ(shape({C::Utf8}), static_cast<int>(TCharShape::Utf8));
    EXPECT_EQ(shape({C::CodePage, 65001}), static_cast<int>(TCharShape::Utf8));
    EXPECT_EQ(shape({C::CodePage, 850}), static_cast<int>(TCharShape::SingleByte));
    EXPECT_EQ(shape({C::CodePage, 437}), static_cast<int>(TCharShape::SingleByte));
    EXPECT_EQ(shape({C::CodePage, 1251}), static_cast<int>(TCharShape::SingleByte));
    EXPECT_EQ(shape({C::CodePage, 932}), static_cast<int>(TCharShape::DoubleByte));
    EXPECT_EQ(shape({C::CodePage, 936}), static_cast<int>(TCharShape::DoubleByte));
    EXPECT_EQ(shape({C::CodePage, 65000}), -1); // UTF-7: stateful
    EXPECT_EQ(shape({C::CodePage, 1200}), -1);  // UTF-16: no bytes of ours
    EXPECT_EQ(shape({C::CodePage, 12345}), -1); // no such code page
    EXPECT_EQ(shape({C::CodePage, 1}), -1);     // stands for the OEM one

    const auto ansi = FindCodePageEncoding(pages, {C::Ansi});
    ASSERT_TRUE(ansi.has_value());
    EXPECT_EQ(ansi->CodePage, GetACP());
    const auto oem = FindCodePageEncoding(pages, {C::Oem});
    ASSERT_TRUE(oem.has_value());
    EXPECT_EQ(oem->CodePage, GetOEMCP());
    EXPECT_EQ(oem->NotValidText(), "not valid in the OEM code page (" + std::to_string(GetOEMCP()) + ")");
}

} // namespace
