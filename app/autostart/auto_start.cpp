#include "app/autostart/auto_start.h"

#include <algorithm>

#include "app/instance/command_line.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string TrimBlanks(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// File names on Windows are compared without regard to case, and the
// system accepts "/" wherever "\" separates folders.
char FoldPathChar(char c)
{
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c == '/') return '\\';
    return c;
}

bool SamePath(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldPathChar(x) == FoldPathChar(y);
           });
}

// The arguments after the path start profile: none for the default
// instance, its switch for a profile.
bool ArgumentsStartProfile(const std::string& arguments, const TProfile& profile)
{
    const TCommandLine line = ParseCommandLine(arguments);
    return line.Error.empty() && ProfileNameKey(line.Profile) == ProfileNameKey(profile.Name());
}

} // namespace

std::string AutoStartCommand(const std::string& programFile, const TProfile& profile)
{
    return "\"" + programFile + "\"" + profile.AutoStartArguments();
}

bool AutoStartStartsProgram(const std::string& command, const std::string& programFile,
                            const TProfile& profile)
{
    if (programFile.empty()) return false;
    const std::string text = TrimBlanks(command);
    if (!text.empty() && text.front() == '"') {
        const size_t close = text.find('"', 1);
        if (close == std::string::npos) return false;
        const std::string rest = text.substr(close + 1);
        // The path's closing quote ends the first argument.
        if (!rest.empty() && !IsBlank(rest.front())) return false;
        return SamePath(text.substr(1, close - 1), programFile) && ArgumentsStartProfile(rest, profile);
    }
    // Without quotes the path may hold blanks itself: any blank may be the
    // one that ends it.
    if (SamePath(text, programFile)) return ArgumentsStartProfile("", profile);
    for (size_t blank = text.find_first_of(" \t"); blank != std::string::npos;
         blank = text.find_first_of(" \t", blank + 1))
        if (SamePath(text.substr(0, blank), programFile) &&
            ArgumentsStartProfile(text.substr(blank), profile))
            return true;
    return false;
}

std::optional<TProfile> AutoStartValueProfile(const std::string& valueName)
{
    const std::string prefix = std::string(kAutoStartValueName) + " ";
    if (valueName == kAutoStartValueName) return TProfile();
    if (valueName.size() <= prefix.size() || valueName.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string name = valueName.substr(prefix.size());
    if (!IsValidProfileName(name)) return std::nullopt;
    return TProfile(name);
}
