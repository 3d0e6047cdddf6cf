#include "auto_start.h"

#include <algorithm>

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

} // namespace

std::string AutoStartCommand(const std::string& programFile)
{
    return "\"" + programFile + "\"";
}

bool AutoStartStartsProgram(const std::string& command, const std::string& programFile)
{
    if (programFile.empty()) return false;
    const std::string text = TrimBlanks(command);
    std::string path = text;
    if (!text.empty() && text.front() == '"') {
        // Nothing may follow the closing quote: the command is the path alone.
        if (text.size() < 2 || text.back() != '"') return false;
        path = text.substr(1, text.size() - 2);
        if (path.find('"') != std::string::npos) return false;
    }
    return SamePath(path, programFile);
}
