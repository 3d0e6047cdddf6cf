/*
 * Checks the text of the encoding setting in two stages, first whether it can be parsed, then
 * whether this system has a usable code page for it, and turns it into an encoding, or into ANSI
 * with a message.
 */
#include "app/settings/encoding_setting.h"

std::optional<std::string> EncodingTextProblem(const std::string& text)
{
    if (ParseTextEncoding(text)) return std::nullopt;
    return "Encoding \"" + text + "\" is not known (ANSI, UTF-8, OEM or a code page number)";
}

std::optional<std::string> EncodingProblem(TCodePages& pages, const std::string& text)
{
    const auto choice = ParseTextEncoding(text);
    if (!choice) return EncodingTextProblem(text);
    if (!FindCodePageEncoding(pages, *choice))
        return "Encoding \"" + text + "\" is not a code page of this system that SerWedge can read";
    return std::nullopt;
}

TByteSet DeviceLeadBytes(TCodePages& pages, const TCodePageEncoding& encoding)
{
    TByteSet lead;
    if (encoding.Shape != TCharShape::DoubleByte) return lead;
    // The counter is wider than a byte because a uint8_t would wrap at 255 and never end the loop.
    for (unsigned b = 0; b < 256; ++b)
        if (pages.IsDBCSLeadByteEx(encoding.CodePage, static_cast<uint8_t>(b)))
            lead.Add(static_cast<uint8_t>(b));
    return lead;
}

TEncodingSetting EncodingFromSetting(TCodePages& pages, const std::string& text)
{
    const TCodePageEncoding ansi = *FindCodePageEncoding(pages, TTextEncoding{TEncodingChoice::Ansi});
    if (const auto problem = EncodingProblem(pages, text)) return {ansi, *problem + "; ANSI is used"};
    // No problem means both lookups have just succeeded, so neither result is empty here.
    return {*FindCodePageEncoding(pages, *ParseTextEncoding(text)), ""};
}
