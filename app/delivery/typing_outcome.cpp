#include "app/delivery/typing_outcome.h"

#include "keys/key_injector.h"

std::string TypingStoppedLogLine(const ETypingStopped& stopped)
{
    std::string notTyped;
    for (const char16_t c : stopped.NotTyped) notTyped += c <= 0xFF ? static_cast<char>(c) : '?';
    return stopped.Message + (notTyped.empty() ? "" : "; not typed: " + notTyped);
}

std::string NotTypedLine(const std::string& why, const ETypingStopped& stopped)
{
    // Key names as the user writes them in key strings.
    std::string notTyped;
    bool inName = false;
    for (const char16_t c : stopped.NotTyped) {
        char b = c <= 0xFF ? static_cast<char>(c) : '?';
        if (b == '{') inName = true;
        if (b == '}') inName = false;
        if (inName && b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        notTyped += b;
    }
    return "Not typed: " + why + " after " + std::to_string(stopped.Typed) + " of " +
           std::to_string(stopped.Total) + " characters: " + notTyped;
}
