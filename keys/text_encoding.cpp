/*
 * Reads the encoding setting and resolves it to a code page. ParseTextEncoding only checks the
 * text; whether the system has the code page, and how its bytes are cut, is settled later by
 * FindCodePageEncoding through ShapeOf. The result carries a name from which NotValidText builds
 * its message.
 */
#include "keys/text_encoding.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The second text must already be in capitals, as only the first is folded. Folding covers a to z
// alone and so does not depend on the locale.
bool EqualsIgnoringCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = (text[i] >= 'a' && text[i] <= 'z') ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) return false;
    }
    return true;
}

std::optional<uint32_t> CodePageNumber(std::string_view text)
{
    // Five digits give at most 99999, so the sum below cannot overflow. Leading zeros count
    // towards the five.
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    if (number < 1 || number > 65535) return std::nullopt;
    return number;
}

// The numbers 0 to 3 stand for other code pages (the thread's ANSI, OEM
// and Macintosh ones) and are no code page of their own.
constexpr uint32_t kLastPseudoCodePage = 3;

std::optional<TCharShape> ShapeOf(TCodePages& pages, uint32_t codePage)
{
    if (codePage <= kLastPseudoCodePage) return std::nullopt;
    const uint32_t maxCharSize = pages.MaxCharSize(codePage);
    if (maxCharSize == 0) return std::nullopt; // not installed
    // Must come before the size checks: UTF-8 characters take up to four bytes, so it would
    // otherwise be refused like other code pages with more than two.
    if (codePage == kUtf8CodePage) return TCharShape::Utf8;
    if (maxCharSize == 1) return TCharShape::SingleByte;
    if (maxCharSize == 2) return TCharShape::DoubleByte;
    return std::nullopt;
}

} // namespace

std::optional<TTextEncoding> ParseTextEncoding(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty() || EqualsIgnoringCase(text, "ANSI")) return TTextEncoding{TEncodingChoice::Ansi};
    if (EqualsIgnoringCase(text, "UTF-8") || EqualsIgnoringCase(text, "UTF8"))
        return TTextEncoding{TEncodingChoice::Utf8};
    if (EqualsIgnoringCase(text, "OEM")) return TTextEncoding{TEncodingChoice::Oem};
    if (const auto number = CodePageNumber(text)) return TTextEncoding{TEncodingChoice::CodePage, *number};
    return std::nullopt;
}

std::string TCodePageEncoding::NotValidText() const
{
    // Relies on the exact name that FindCodePageEncoding gives to UTF-8.
    return Name == "UTF-8" ? "not valid UTF-8" : "not valid in " + Name;
}

std::optional<TCodePageEncoding> FindCodePageEncoding(TCodePages& pages, const TTextEncoding& encoding)
{
    switch (encoding.Choice) {
    case TEncodingChoice::Ansi: {
        const uint32_t codePage = pages.GetACP();
        const std::string name = "the ANSI code page (" + std::to_string(codePage) + ")";
        // ANSI does not fail: a code page whose shape is unknown is read byte by byte, and callers
        // such as AnsiText count on getting a value.
        return TCodePageEncoding{codePage, ShapeOf(pages, codePage).value_or(TCharShape::SingleByte), name};
    }
    case TEncodingChoice::Oem: {
        const uint32_t codePage = pages.GetOEMCP();
        const auto shape = ShapeOf(pages, codePage);
        if (!shape) return std::nullopt;
        return TCodePageEncoding{codePage, *shape, "the OEM code page (" + std::to_string(codePage) + ")"};
    }
    case TEncodingChoice::Utf8:
        if (!ShapeOf(pages, kUtf8CodePage)) return std::nullopt;
        return TCodePageEncoding{kUtf8CodePage, TCharShape::Utf8, "UTF-8"};
    case TEncodingChoice::CodePage: {
        const auto shape = ShapeOf(pages, encoding.CodePage);
        if (!shape) return std::nullopt;
        // Code page 65001 chosen by number gives the same result, name included, as choosing
        // UTF-8.
        if (*shape == TCharShape::Utf8) return TCodePageEncoding{kUtf8CodePage, TCharShape::Utf8, "UTF-8"};
        return TCodePageEncoding{encoding.CodePage, *shape, "code page " + std::to_string(encoding.CodePage)};
    }
    }
    return std::nullopt;
}
