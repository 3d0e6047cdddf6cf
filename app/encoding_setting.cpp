#include "app/encoding_setting.h"

TEncodingSetting EncodingFromSetting(TCodePages& pages, const std::optional<std::string>& stored)
{
    const TCodePageEncoding ansi = *FindCodePageEncoding(pages, TTextEncoding{TEncodingChoice::Ansi});
    if (!stored) return {ansi, "Encoding is not a text value (REG_SZ); ANSI is used"};
    const auto choice = ParseTextEncoding(*stored);
    if (!choice) {
        return {ansi, "Encoding \"" + *stored +
                          "\" is not known (ANSI, UTF-8, OEM or a code page number); ANSI is used"};
    }
    const auto encoding = FindCodePageEncoding(pages, *choice);
    if (!encoding) {
        return {ansi, "Encoding \"" + *stored +
                          "\" is not a code page of this system that SerWedge can read; ANSI is used"};
    }
    return {*encoding, ""};
}
