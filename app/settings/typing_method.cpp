/*
 * Reads the typing method and checks the paste restore time. FindMethod holds the one list of
 * names; its empty result becomes Keys for the caller who needs a method and a message for the one
 * who checks, so both agree on which names are known.
 */
#include "app/settings/typing_method.h"

#include <algorithm>

namespace {

bool SameText(const std::string& a, const char* b)
{
    const std::string_view other(b);
    // The sizes go first: std::equal walks the length of a and would read past a shorter b.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               const auto fold = [](char c) {
                   // In ASCII a small letter lies 32 above its capital: 'p' is 112, 'P' is 80.
                   return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
               };
               return fold(x) == fold(y);
           });
}

std::optional<TTypingMethod> FindMethod(const std::string& text)
{
    if (text.empty() || SameText(text, "Keys")) return TTypingMethod::Keys;
    if (SameText(text, "Paste")) return TTypingMethod::Paste;
    if (SameText(text, "KeysOnly")) return TTypingMethod::KeysOnly;
    return std::nullopt;
}

} // namespace

TTypingMethod TypingMethodFromSetting(const std::string& text)
{
    return FindMethod(text).value_or(TTypingMethod::Keys);
}

std::optional<std::string> TypingMethodProblem(const std::string& text)
{
    if (FindMethod(text)) return std::nullopt;
    return "TypingMethod must be Keys, Paste or KeysOnly, not \"" + text + "\"";
}

std::optional<std::string> PasteRestoreTimeProblem(int64_t ms)
{
    if (ms >= 0 && ms <= kMaxPasteRestoreMs) return std::nullopt;
    return "PasteRestore must be 0 to " + std::to_string(kMaxPasteRestoreMs) + " milliseconds, not " +
           std::to_string(ms);
}
