/*
 * Ties parsing, compiling and matching together: text becomes a tree, the tree a program, and
 * searches run that program without changing the pattern.
 */
#include "pattern.h"

TPattern::TPattern()
{
    TPatternTree tree;
    TPatternError error;
    ParsePattern("", tree, error);
    program_ = CompilePattern(tree);
}

bool TPattern::Compile(std::string_view text, TPattern& pattern, TPatternError& error)
{
    TPatternTree tree;
    // Parsing fills a local tree, so a failure returns before any member of pattern is touched.
    if (!ParsePattern(text, tree, error)) return false;
    pattern.text_ = std::string(text);
    pattern.names_ = tree.Names;
    pattern.program_ = CompilePattern(tree);
    return true;
}

bool TPattern::Search(std::string_view input, TPatternMatch& match, const TByteSet& leadBytes) const
{
    return RunPattern(program_, input, match, leadBytes);
}

bool TPattern::Matches(std::string_view input, const TByteSet& leadBytes) const
{
    TPatternMatch match;
    return RunPattern(program_, input, match, leadBytes);
}

size_t TPattern::GroupNumber(std::string_view name) const
{
    // Groups count from 1, so names "a", "" and "b" give 3 for "b"; of equal names the first wins.
    for (size_t n = 0; n < names_.size(); ++n)
        if (!name.empty() && names_[n] == name) return n + 1;
    return 0;
}
