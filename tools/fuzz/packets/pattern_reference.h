#pragma once
// A second matcher for the fuzz target: ECMAScript's own definition of
// matching (continuation-passing backtracking, RepeatMatcher with its rule
// that a pass beyond the minimum which matches nothing fails), run over the
// parser's tree. Exponential, as backtracking is, so only for short
// inputs; it shows what the Pike VM must give where std::regex itself
// strays from ECMAScript.

#include <optional>
#include <string_view>

#include "packets/pattern_syntax.h"
#include "packets/pattern_vm.h"

// Whether the pattern matches (match filled when it does); nothing when the
// search took more than 200000 steps and was given up.
std::optional<bool> ReferenceSearch(const TPatternTree& tree, std::string_view input, TPatternMatch& match);
