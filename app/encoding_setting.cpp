/*
 * Turns the setting's text into a usable encoding, falling back to ANSI with a report that names
 * the bad value.
 */
#include "app/encoding_setting.h"

std::optional<std::string> EncodingTextProblem(const std::string& text)
{
    if (ParseTextEncoding(text)) return std::nullopt;
    return "Encoding \"" + text + "\" is not known (ANSI, UTF-8, OEM or a code page number)";
}

TEncodingSetting EncodingFromSetting(TCodePages& pages, const std::string& text)
{
    const TCodePageEncoding ansi = *FindCodePageEncoding(pages, TTextEncoding{TEncodingChoice::Ansi});
    const auto choice = ParseTextEncoding(text);
    // The same parse has just failed, so EncodingTextProblem has a text to give.
    if (!choice) return {ansi, *EncodingTextProblem(text) + "; ANSI is used"};
    // A well-formed number can still name a code page that cannot be used here.
    const auto encoding = FindCodePageEncoding(pages, *choice);
    if (!encoding) {
        return {ansi, "Encoding \"" + text +
                          "\" is not a code page of this system that SerWedge can read; ANSI is used"};
    }
    return {*encoding, ""};
}
