#pragma once
// std::regex (ECMAScript grammar) as the fuzz target's second opinion.

#include <string>

#include "packets/pattern_vm.h"

// Searches the input with std::regex; raises std::regex_error when it
// refuses the pattern.
bool StdRegexSearch(const std::string& pattern, const std::string& input, size_t groups,
                    TPatternMatch& match);
