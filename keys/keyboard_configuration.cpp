/*
 * Reads shell-style assignments line by line: each is trimmed, split at its first equals sign and
 * its value unquoted before the name picks the field. No shell expansion happens, and a later
 * assignment replaces an earlier one.
 */
#include "keys/keyboard_configuration.h"

#include <sstream>

namespace {

std::string TrimBlanks(const std::string& s)
{
    // getline leaves the carriage return of a CRLF line end in place, so it counts as a blank
    // here.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The value of an assignment: quotes removed, a trailing comment too.
std::string AssignedValue(std::string value)
{
    value = TrimBlanks(value);
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        const auto end = value.find(value.front(), 1);
        // For "fr,us" the closing quote is at 6, giving 5 characters; without a closing quote the
        // rest is kept.
        return value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    const auto comment = value.find_first_of(" \t#");
    return value.substr(0, comment);
}

std::string FirstOfList(const std::string& list)
{
    // An empty first item stays empty: ",oss" gives the first layout no variant.
    return TrimBlanks(list.substr(0, list.find(',')));
}

} // namespace

TKeyboardConfiguration ParseKeyboardConfiguration(const std::string& text)
{
    TKeyboardConfiguration config;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = TrimBlanks(line);
        if (line.rfind("export ", 0) == 0) line = TrimBlanks(line.substr(7));
        const auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        const std::string value = AssignedValue(line.substr(equals + 1));
        if (name == "XKBMODEL")
            config.Model = value;
        else if (name == "XKBLAYOUT")
            config.Layout = FirstOfList(value);
        else if (name == "XKBVARIANT")
            config.Variant = FirstOfList(value);
        else if (name == "XKBOPTIONS")
            config.Options = value;
    }
    return config;
}
