#include "app/delivery/typing_outcome.h"

#include "keys/key_injector.h"

std::string TypingStoppedLogLine(const ETypingStopped& stopped)
{
    std::string notTyped;
    for (const char16_t c : stopped.NotTyped) notTyped += c <= 0xFF ? static_cast<char>(c) : '?';
    return stopped.Message + (notTyped.empty() ? "" : "; not typed: " + notTyped);
}
