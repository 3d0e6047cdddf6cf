/*
 * Reads the typing back-end from its setting and checks the layout names. The choice falls back to
 * Auto for unknown text, while the problem functions look at the text on their own and give a
 * message, or nothing when it can be used.
 */
#include "app/settings/typing_backend.h"

#include <algorithm>

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

TTypingBackend TypingBackendFromSetting(const std::string& text)
{
    const std::string name = LowerCase(text);
    if (name == "x11") return TTypingBackend::X11;
    if (name == "uinput") return TTypingBackend::Uinput;
    return TTypingBackend::Auto;
}

std::optional<std::string> TypingBackendProblem(const std::string& text)
{
    const std::string name = LowerCase(text);
    if (name.empty() || name == "auto" || name == "x11" || name == "uinput") return std::nullopt;
    return "Typing must be auto, x11 or uinput, not \"" + text + "\"";
}

std::optional<std::string> LayoutNameProblem(const char* setting, const std::string& text)
{
    const bool name = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
    // all_of is true for empty text, so a layout that is not set passes.
    if (name && text.size() <= 64) return std::nullopt;
    return std::string(setting) + " must be an XKB name such as fr or intl, not \"" + text + "\"";
}
