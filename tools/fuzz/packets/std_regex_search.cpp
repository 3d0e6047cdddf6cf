/*
 * Runs a search with std::regex and copies its result into a TPatternMatch, turning positions and
 * lengths into begin and end offsets. Group n lands in Groups[n - 1].
 */
#include "std_regex_search.h"

#include <regex>

bool StdRegexSearch(const std::string& pattern, const std::string& input, size_t groups, TPatternMatch& match)
{
    const std::regex re(pattern, std::regex::ECMAScript);
    std::smatch m;
    if (!std::regex_search(input, m, re)) return false;
    match.Begin = static_cast<size_t>(m.position(0));
    match.End = match.Begin + static_cast<size_t>(m.length(0));
    match.Groups.assign(groups, TPatternSpan());
    for (size_t n = 1; n <= groups && n < m.size(); ++n) {
        // A group that took no part keeps the default span set by assign.
        if (!m[n].matched) continue;
        match.Groups[n - 1] = {true, static_cast<size_t>(m.position(n)),
                               static_cast<size_t>(m.position(n) + m.length(n))};
    }
    return true;
}
