/*
 * Turns a stored key delay into a usable one and builds the log line for sent text.
 */
#include "typing_settings.h"

uint32_t KeyDelayFromSetting(int64_t stored)
{
    // Checked in 64 bits before the cast, so a huge stored value cannot wrap into a small delay;
    // the maximum itself is accepted.
    if (stored < 0 || stored > static_cast<int64_t>(kMaxKeyDelayMs)) return kDefaultKeyDelayMs;
    return static_cast<uint32_t>(stored);
}

std::string SentLogLine(const std::string& text, size_t controlsNotTyped)
{
    std::string line = "Sent: " + text;
    if (controlsNotTyped == 1) {
        line += " (1 control character not typed)";
    } else if (controlsNotTyped > 1) {
        line += " (" + std::to_string(controlsNotTyped) + " control characters not typed)";
    }
    return line;
}
