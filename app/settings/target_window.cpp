/*
 * Turns the text of a window rule into one of three tests and applies it to a window. Parse fills
 * at most one of exe_ and caption_, and Matches relies on that when it asks in turn for empty
 * text, a program's name and a caption pattern. TargetWindowProblem runs the same Parse, so the
 * settings' check and the rule agree on what is valid.
 */
#include "app/settings/target_window.h"

namespace {

constexpr char kExePrefix[] = "exe:";
constexpr size_t kExePrefixLength = sizeof(kExePrefix) - 1;

// Folds ASCII letters and nothing else, so the locale plays no part; other bytes must be equal as
// they stand.
char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameFolded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool StartsWithExe(const std::string& text)
{
    return text.size() >= kExePrefixLength && SameFolded(text.substr(0, kExePrefixLength), kExePrefix);
}

} // namespace

std::optional<TTargetWindowRule> TTargetWindowRule::Parse(const std::string& text, std::string& problem)
{
    TTargetWindowRule rule;
    rule.text_ = text;
    if (text.empty()) return rule;
    if (StartsWithExe(text)) {
        rule.exe_ = text.substr(kExePrefixLength);
        // A program's file name has no folder: the rule names the file.
        if (rule.exe_.empty() || rule.exe_.find_first_of("\\/") != std::string::npos) {
            problem = "TargetWindow is not valid: " + text + " names no program file (exe:NAME.exe)";
            return std::nullopt;
        }
        return rule;
    }
    TPatternError error;
    if (!TPattern::Compile(text, rule.caption_, error)) {
        problem = "TargetWindow pattern is not valid: " + error.Text();
        return std::nullopt;
    }
    return rule;
}

bool TTargetWindowRule::Matches(const TWindowFacts& window) const
{
    if (Any()) return true;
    // Parse refuses "exe:" without a name, so an empty exe_ means a caption rule.
    if (!exe_.empty()) return SameFolded(window.Exe, exe_);
    return caption_.Matches(window.Caption);
}

std::optional<std::string> TargetWindowProblem(const std::string& text)
{
    std::string problem;
    if (TTargetWindowRule::Parse(text, problem)) return std::nullopt;
    return problem;
}
