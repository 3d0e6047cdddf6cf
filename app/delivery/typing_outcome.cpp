/*
 * Builds the log lines for packets that were stopped, given up or not pasted from the reason,
 * counts and untyped rest in ETypingStopped, and picks the line for a refused clipboard.
 */
#include "app/delivery/typing_outcome.h"

#include "app/delivery/paste_typing.h"
#include "keys/key_injector.h"

namespace {

// Key names as the user writes them in key strings; characters beyond
// Latin-1 as '?'.
std::string AsWritten(const std::u16string& text)
{
    std::string out;
    bool inName = false;
    for (const char16_t c : text) {
        char b = c <= 0xFF ? static_cast<char>(c) : '?';
        // Only letters between braces are lowered, as data must keep its case: "AB{ENTER}" becomes
        // "AB{enter}".
        if (b == '{') inName = true;
        if (b == '}') inName = false;
        if (inName && b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        out += b;
    }
    return out;
}

} // namespace

std::string TypingStoppedLogLine(const ETypingStopped& stopped)
{
    std::string notTyped;
    // Unlike AsWritten, this keeps key names in the case they have in NotTyped.
    for (const char16_t c : stopped.NotTyped) notTyped += c <= 0xFF ? static_cast<char>(c) : '?';
    return stopped.Message + (notTyped.empty() ? "" : "; not typed: " + notTyped);
}

std::string NotTypedLine(const std::string& why, const ETypingStopped& stopped)
{
    return "Not typed: " + why + " after " + std::to_string(stopped.Typed) + " of " +
           std::to_string(stopped.Total) + " characters: " + AsWritten(stopped.NotTyped);
}

std::string NotPastedLine(const ETypingStopped& stopped)
{
    return "Not typed: " + stopped.Why + ": " + AsWritten(stopped.NotTyped);
}

std::string PasteRefusalLine(TPasteRefusal refusal)
{
    switch (refusal) {
    case TPasteRefusal::SlowOwner: return kClipboardSlowLine;
    case TPasteRefusal::OtherInstance: return kClipboardOtherInstanceLine;
    // Takes each remaining value, so that every refusal gets a line.
    default: return kClipboardBusyLine;
    }
}
