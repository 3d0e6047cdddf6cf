#include <gtest/gtest.h>

#include <string>

#include "keys/code_pages.h"
#include "keys/utf8_text.h"

TEST(CodePagesLinux, WindowsCodePagesByTheirNumbers)
{
    TCodePages& pages = *DefaultCodePages();
    struct Case {
        uint32_t codePage;
        std::string bytes;
        std::u16string text; // empty: refused
    };
    const Case cases[] = {
        {1252, "caf\xE9 \x80", u"café €"},
        {850, "caf\x82", u"café"},
        {437, "\x9C", u"£"},
        {1251, "\xC0\xE1", u"Аб"},
        {65001, "caf\xC3\xA9", u"café"},
        {65001, "caf\xC3", u""},     // cut short
        {65001, "\xFF", u""},        // never in UTF-8
        {932, "\x82\xA0", u"あ"},
        {28591, "\xE9", u"é"},
        {20127, "\xE9", u""},
    };
    for (const Case& c : cases) {
        // The marker shows that decoded text is appended, and that a refused input leaves the
        // string as it was: "caf\xC3" in 65001 must not leave "caf" behind.
        std::u16string out = u"<";
        const bool ok = pages.MultiByteToWideChar(c.codePage, c.bytes, out);
        EXPECT_EQ(ok, !c.text.empty()) << c.codePage << " " << c.bytes;
        EXPECT_EQ(out, ok ? u"<" + c.text : u"<") << c.codePage << " " << c.bytes;
    }
}

TEST(CodePagesLinux, SizesAndLeadBytes)
{
    TCodePages& pages = *DefaultCodePages();
    EXPECT_EQ(pages.GetACP(), 1252u);
    EXPECT_EQ(pages.GetOEMCP(), 437u);
    EXPECT_EQ(pages.MaxCharSize(1252), 1u);
    EXPECT_EQ(pages.MaxCharSize(932), 2u);
    EXPECT_EQ(pages.MaxCharSize(65001), 4u);
    EXPECT_EQ(pages.MaxCharSize(12345), 0u);
    EXPECT_TRUE(pages.IsDBCSLeadByteEx(932, 0x82));
    EXPECT_FALSE(pages.IsDBCSLeadByteEx(932, 0x41));
    EXPECT_FALSE(pages.IsDBCSLeadByteEx(932, 0xA1)); // a half-width katakana, whole
    EXPECT_FALSE(pages.IsDBCSLeadByteEx(1252, 0x82));
}

TEST(Utf8Text, SurrogatePairsJoinedAndLoneOnesReplaced)
{
    EXPECT_EQ(Utf16ToUtf8(u"a€é"), "a\xE2\x82\xAC\xC3\xA9");
    // One character held as two units, D83D DE00, must become one four-byte sequence, not two of
    // three bytes.
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // The lone high surrogate becomes U+FFFD, and the x after it is kept.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}
