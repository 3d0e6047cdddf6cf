#pragma once
// "Rules": one rule a line, "PATTERN => TEMPLATE", split at the first
// " => " (a pattern that needs that text writes =\>). Rules are tried in
// order on the packet; the first whose pattern finds a match gives what is
// typed, by its template (rule_template.h). Blank lines are no rules; rules
// are numbered from 1 in order.
//
// "NoRuleMatch": what becomes of a packet that no rule matches: "Type" (the
// default, also empty) types it as it is; "Ignore" does not.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/rule_template.h"
#include "packets/pattern.h"

struct TPacketRule {
    std::string Line;
    TPattern Pattern;
    TRuleTemplate Template;
};

// One rule of a line: nothing, with what is wrong in problem ("pattern is
// not valid: missing ) at 7", "$3 names no group (the pattern has 2)"),
// when it cannot be used.
std::optional<TPacketRule> ParsePacketRule(const std::string& line, std::string& problem);

// The lines that are rules (not blank), in order.
std::vector<std::string> RuleLines(const std::vector<std::string>& lines);

// What is wrong with each rule (rules as RuleLines gives them), "" for a
// good one.
std::vector<std::string> RuleLineProblems(const std::vector<std::string>& rules);

// The message for a "Rules" value with rules that cannot be used, one for
// the first of them ("Rules is not valid: rule 2: $3 names no group (the
// pattern has 2)"); nothing when every rule can be used.
std::optional<std::string> RulesSettingProblem(const std::vector<std::string>& lines);

enum class TNoRuleMatch { Type, Ignore };

// "Type" or "Ignore" in any case, empty for Type; nothing for another text.
std::optional<TNoRuleMatch> NoRuleMatchFromText(const std::string& text);
std::optional<std::string> NoRuleMatchProblem(const std::string& text);
