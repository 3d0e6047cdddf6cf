#include "components/log/journal_priority.h"

namespace {

enum : int { kPriorityError = 3, kPriorityWarning = 4, kPriorityInfo = 6, kPriorityDebug = 7 };

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

int JournalPriority(std::string_view text, TDetailLevel level)
{
    // Typing failed, or the log file or a setting could not be used.
    static constexpr std::string_view kErrors[] = {"FATAL: ", "Error when ", "Cannot "};
    // Something the user may have to act on: a lost device, data that was
    // not typed or waits, a setting that is not used.
    static constexpr std::string_view kWarnings[] = {"Not typed", "Dropped: ", "Waiting", "Typing stopped",
                                                     "Not valid: "};
    for (const std::string_view start : kErrors)
        if (StartsWith(text, start)) return kPriorityError;
    for (const std::string_view start : kWarnings)
        if (StartsWith(text, start)) return kPriorityWarning;
    if (EndsWith(text, " lost") || text.find(" refused the connection") != std::string_view::npos ||
        text.find(" is in use") != std::string_view::npos || text.find(" cannot be ") != std::string_view::npos)
        return kPriorityWarning;
    return level >= dlDebug && !StartsWith(text, "Sent: ") ? kPriorityDebug : kPriorityInfo;
}

std::string JournalLine(std::string_view line, int priority)
{
    std::string out = "<";
    out += static_cast<char>('0' + (priority & 7));
    out += '>';
    out += line;
    return out;
}
