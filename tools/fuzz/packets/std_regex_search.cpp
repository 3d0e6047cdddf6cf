#include "std_regex_search.h"

#include <regex>

bool StdRegexSearch(const std::string& pattern, const std::string& input, bool hasGroup, TPatternMatch& match)
{
    const std::regex re(pattern, std::regex::ECMAScript);
    std::smatch m;
    if (!std::regex_search(input, m, re)) return false;
    match.Begin = static_cast<size_t>(m.position(0));
    match.End = match.Begin + static_cast<size_t>(m.length(0));
    match.GroupMatched = hasGroup && m[1].matched;
    match.GroupBegin = match.GroupMatched ? static_cast<size_t>(m.position(1)) : 0;
    match.GroupEnd = match.GroupMatched ? match.GroupBegin + static_cast<size_t>(m.length(1)) : 0;
    return true;
}
