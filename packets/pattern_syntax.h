#pragma once
// The syntax of the pattern language (what a user writes into "Filter" and
// "Extract") and its parser, which turns a pattern's text into a tree.
//
//   a         a byte stands for itself, except  ^ $ \ . * + ? ( ) [ { |
//   .         any byte but carriage return and line feed
//   [abc]     one of the bytes listed; [a-z] a range; [^...] any byte not
//             listed; inside, \d \w \s \D \W \S and the escapes below
//   \d \w \s  a digit 0-9; a word byte A-Z a-z 0-9 _; a blank (space, tab,
//             CR, LF, vertical tab, form feed); \D \W \S any other byte
//   \xHH      the byte with the two hexadecimal digits HH
//   \t \n \r \f \v   tab, line feed, carriage return, form feed, vertical tab
//   \. \\ \( ...     any other ASCII punctuation after \ stands for itself
//   X* X+ X?  zero or more, one or more, zero or one X, as many as possible
//   X{m} X{m,} X{m,n}   m times, m or more times, m to n times
//             (each quantifier followed by ? takes as few as possible)
//   ^ $       the start and the end of the data
//   (X)       a group, captured; groups are numbered from 1 by their (
//   (?<name>X)  a group, captured, that also has a name (A-Z a-z 0-9 _ $,
//             not starting with a digit; each name once)
//   (?:X)     a group that is not captured
//   X|Y       X, or else Y
//
// The language is a part of ECMAScript's regular expressions, and a pattern
// means what it means there. The parser checks the text completely; an
// error names what is wrong and where (1 is the first character).
//
// The parser recurses once per group; groups nest at most kMaxPatternNesting
// deep, so that no pattern can exhaust the stack.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "packets/byte_set.h"

inline constexpr int kMaxPatternNesting = 20;
// The largest m or n of a counted repetition.
inline constexpr int kMaxPatternRepeat = 1000;
// Counted repetitions are written out, so a pattern's program can grow
// quickly ((x{1000}){1000}); a pattern whose program would hold more
// instructions than this is refused. Every node that the compiler writes
// out counts, one at least, also where it writes no instruction (an empty
// group, a repetition {0}): ((){1000}){1000} would cost the compiler a
// million steps for a program of nothing. So the compiler's work stays in
// proportion to this limit, whatever the pattern.
inline constexpr size_t kMaxPatternProgram = 5000;

// What is wrong with a pattern and where: At counts the pattern's
// characters from 1; one past the last is the end of the pattern.
struct TPatternError {
    std::string What;
    size_t At = 0;
    // "missing ) at 7"
    std::string Text() const { return What + " at " + std::to_string(At); }
};

enum class TPatternNodeKind : uint8_t {
    Empty,     // matches the empty text
    Bytes,     // one byte of Set
    Start,     // ^
    End,       // $
    Concat,    // Children one after the other
    Alternate, // the first of Children that leads to a match
    Group,     // Children[0], captured as group Group (1 is the first)
    Repeat,    // Children[0] Min to Max times (Max < 0: no limit); each
               // pass forgets what the groups inside it captured before
               // (groups FirstGroup to FirstGroup + GroupCount - 1)
};

struct TPatternNode {
    TPatternNodeKind Kind = TPatternNodeKind::Empty;
    TByteSet Set;
    int Group = 0;
    int Min = 0;
    int Max = 0;
    int FirstGroup = 0;
    int GroupCount = 0;
    bool Greedy = true;
    bool Nullable = false; // whether it can match the empty text
    size_t Size = 0;       // PatternNodeProgramSize, once the node is complete
    std::vector<std::unique_ptr<TPatternNode>> Children;
};

struct TPatternTree {
    std::unique_ptr<TPatternNode> Root;
    int Groups = 0; // the number of groups
    // The name of each group (Names[n - 1] for group n), empty for a group
    // without one.
    std::vector<std::string> Names;
    size_t ProgramSize = 0; // instructions of the compiled program
};

// Parses the text; false with error filled when it is not a pattern of the
// language.
bool ParsePattern(std::string_view text, TPatternTree& tree, TPatternError& error);

// What the compiler writes out for a node: its instructions, where every
// node written out counts one at least (the parser keeps the total under
// kMaxPatternProgram). Worked out from the children's Size.
size_t PatternNodeProgramSize(const TPatternNode& node);
