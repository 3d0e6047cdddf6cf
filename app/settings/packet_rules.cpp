/*
 * Parses the lines of the Rules setting, words what is wrong with them, and reads the NoRuleMatch
 * word. ParsePacketRule does the work for one line; the checks call it and keep only its message,
 * so they refuse exactly what it refuses. Blank lines have to be dropped with RuleLines first,
 * since ParsePacketRule finds no arrow in them and reports a problem.
 */
#include "app/settings/packet_rules.h"

#include <algorithm>

namespace {

// An empty line counts as blank too, since all_of holds for no characters.
bool IsBlankLine(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string UpperCased(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

std::optional<TPacketRule> ParsePacketRule(const std::string& line, std::string& problem)
{
    // "A => B => C" gives the pattern "A" and the template "B => C"; the 4 added below is the
    // length of the arrow with its blanks.
    const size_t arrow = line.find(" => ");
    if (arrow == std::string::npos) {
        problem = "PATTERN => TEMPLATE expected";
        return std::nullopt;
    }
    TPacketRule rule;
    rule.Line = line;
    TPatternError error;
    // The pattern is compiled first because the template is parsed against it.
    if (!TPattern::Compile(line.substr(0, arrow), rule.Pattern, error)) {
        problem = "pattern is not valid: " + error.Text();
        return std::nullopt;
    }
    if (!TRuleTemplate::Parse(std::string_view(line).substr(arrow + 4), rule.Pattern, rule.Template, problem))
        return std::nullopt;
    return rule;
}

std::vector<std::string> RuleLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> rules;
    for (const std::string& line : lines)
        if (!IsBlankLine(line)) rules.push_back(line);
    return rules;
}

std::vector<std::string> RuleLineProblems(const std::vector<std::string>& rules)
{
    std::vector<std::string> problems;
    for (const std::string& rule : rules) {
        std::string problem;
        ParsePacketRule(rule, problem);
        // A good rule adds its entry too, so that index i stays rule i.
        problems.push_back(problem);
    }
    return problems;
}

std::optional<std::string> RulesSettingProblem(const std::vector<std::string>& lines)
{
    const std::vector<std::string> rules = RuleLines(lines);
    for (size_t i = 0; i < rules.size(); ++i) {
        std::string problem;
        // Blank lines are not counted: when the first line is blank, the second is rule 1.
        if (!ParsePacketRule(rules[i], problem))
            return "Rules is not valid: rule " + std::to_string(i + 1) + ": " + problem;
    }
    return std::nullopt;
}

std::optional<TNoRuleMatch> NoRuleMatchFromText(const std::string& text)
{
    const std::string folded = UpperCased(text);
    if (folded.empty() || folded == "TYPE") return TNoRuleMatch::Type;
    if (folded == "IGNORE") return TNoRuleMatch::Ignore;
    return std::nullopt;
}

std::optional<std::string> NoRuleMatchProblem(const std::string& text)
{
    if (NoRuleMatchFromText(text)) return std::nullopt;
    return "NoRuleMatch must be Type or Ignore, not \"" + text + "\"";
}
