/*
 * Builds the log line by string joining alone: SentLogLine puts what shaped or pasted the packet
 * in front of the text and appends the result of NotTypedNotes as it comes.
 */
#include "app/delivery/sent_log_line.h"

std::string NotTypedNotes(size_t controlsNotTyped, size_t invalidBytes, const std::string& notValid,
                          size_t withoutKey)
{
    std::string notes;
    if (controlsNotTyped > 0) {
        notes = std::to_string(controlsNotTyped) +
                (controlsNotTyped == 1 ? " control character not typed" : " control characters not typed");
    }
    if (invalidBytes > 0) {
        // The separator goes in only when an earlier note is there, so each note can come first.
        if (!notes.empty()) notes += "; ";
        notes += std::to_string(invalidBytes) + (invalidBytes == 1 ? " byte " : " bytes ") + notValid +
                 ", not typed";
    }
    if (withoutKey > 0) {
        if (!notes.empty()) notes += "; ";
        notes += std::to_string(withoutKey) + (withoutKey == 1 ? " character without a key, not typed"
                                                               : " characters without a key, not typed");
    }
    // Blank and parentheses are part of the result, so a caller appends it untested: counts 1, 2
    // and 0 give " (1 control character not typed; 2 bytes not valid UTF-8, not typed)".
    return notes.empty() ? "" : " (" + notes + ")";
}

std::string SentLogLine(const std::string& text, size_t controlsNotTyped, size_t invalidBytes,
                        const std::string& notValid, size_t withoutKey, bool pasted, size_t rule)
{
    std::string how;
    if (rule > 0) how = "rule " + std::to_string(rule);
    if (pasted) how += how.empty() ? "pasted" : ", pasted";
    return (how.empty() ? "Sent: " : "Sent (" + how + "): ") + text +
           NotTypedNotes(controlsNotTyped, invalidBytes, notValid, withoutKey);
}
