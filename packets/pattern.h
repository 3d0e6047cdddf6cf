#pragma once
// A pattern of the program's pattern language (the syntax is described in
// pattern_syntax.h), compiled once and then searched for in packets.
//
// Matching is on the packet's bytes; the search finds the leftmost match
// (unless the pattern is anchored with ^) and what each group captured, as
// ECMAScript's RegExp.prototype.exec would on the same text. It takes time
// in proportion to the input's length times the pattern's size, never
// recurses on the input and uses memory in proportion to the pattern only.

#include <string>
#include <string_view>
#include <vector>

#include "packets/pattern_program.h"
#include "packets/pattern_syntax.h"
#include "packets/pattern_vm.h"

class TPattern {
public:
    // The empty pattern: it matches the empty text at the start of any
    // input.
    TPattern();

    // Compiles the text into pattern; false, with error filled and pattern
    // unchanged, when it is not a pattern of the language.
    static bool Compile(std::string_view text, TPattern& pattern, TPatternError& error);

    // Searches the input for the first match; false when there is none.
    // leadBytes: those of the input's double-byte code page, which makes
    // the search read it a character at a time (pattern_vm.h); none for one
    // byte per character.
    bool Search(std::string_view input, TPatternMatch& match, const TByteSet& leadBytes = TByteSet()) const;
    bool Matches(std::string_view input, const TByteSet& leadBytes = TByteSet()) const;

    // Whether the pattern has a group, and so whether "the first group" of a
    // match means anything.
    bool HasGroup() const { return program_.HasGroup; }
    // The number of captured groups, and their names (Names()[n - 1] for
    // group n, empty for a group without one).
    size_t GroupCount() const { return names_.size(); }
    const std::vector<std::string>& Names() const { return names_; }
    // The number of the group with that name; 0 when there is none.
    size_t GroupNumber(std::string_view name) const;
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::vector<std::string> names_;
    TPatternProgram program_;
};
