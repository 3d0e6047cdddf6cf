#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "packets/pattern.h"
#include "packets/tests/shift_jis.h"

namespace {

constexpr const char* kNoMatch = "<no match>";
constexpr const char* kNoGroup = "<no group>";

struct PatternCase {
    std::string pattern;
    std::string input;
    std::string match; // the matched text, or kNoMatch
    std::string group; // the first group's text, or kNoGroup when it took no part
    size_t at = 0;     // where the match begins
};

// Each expectation is what ECMAScript's RegExp exec gives for the same
// pattern and text, read as one character per byte; except that \s is
// ASCII's blanks only: 0xA0 (a no-break space in Latin-1) is also a piece
// of UTF-8 characters, which \S+ must not cut.
const std::vector<PatternCase> kCases = {
    // Literals, '.', searching anywhere.
    {"abc", "xxabcxx", "abc", kNoGroup, 2},
    {"abc", "ab", kNoMatch, kNoGroup},
    {"a.c", "a\tc", "a\tc", kNoGroup},
    {"a.c", "a\nc a\rc", kNoMatch, kNoGroup},
    {".", "\xE9", "\xE9", kNoGroup},
    {"", "abc", "", kNoGroup},
    {"x*", "yx", "", kNoGroup},
    {"]}", "a]}", "]}", kNoGroup, 1},
    // Classes, ranges, negation, shorthands.
    {"[a-c]+", "xxbcad", "bca", kNoGroup, 2},
    {"[^0-9]+", "12ab3", "ab", kNoGroup, 2},
    {"[-a]+", "b-a-", "-a-", kNoGroup, 1},
    {"[a-]+", "b-a-", "-a-", kNoGroup, 1},
    {"[a-c-e]+", "d-e", "-e", kNoGroup, 1},
    {"[\\]\\\\]+", "a]\\]", "]\\]", kNoGroup, 1},
    {"[\\d.]+", "v1.25x", "1.25", kNoGroup, 1},
    {"[^\\s]+", "  ab c", "ab", kNoGroup, 2},
    {"[\\x80-\\xFF]+", "ab\xE9\xFFz", "\xE9\xFF", kNoGroup, 2},
    {"[^a]", "a\n", "\n", kNoGroup, 1},
    {"\\d+", "ab123c", "123", kNoGroup, 2},
    {"\\D+", "12ab3", "ab", kNoGroup, 2},
    {"\\w+", "  a_Z9-", "a_Z9", kNoGroup, 2},
    {"\\W+", "ab, c", ", ", kNoGroup, 2},
    {"\\s+", "a \t\r\n\v\fb", " \t\r\n\v\f", kNoGroup, 1},
    {"\\S+", " \xA0x ", "\xA0x", kNoGroup, 1},
    {"\\S+", "\xC3\xA0 ", "\xC3\xA0", kNoGroup},
    {"\\w", "\xE9", kNoMatch, kNoGroup},
    // Escapes.
    {"\\x1D(\\d+)",
     "01\x1D"
     "17250",
     "\x1D"
     "17250",
     "17250", 2},
    {"\\x1d", "\x1D", "\x1D", kNoGroup},
    {"\\.\\*\\+\\?\\(\\)\\[\\]\\{\\}\\|\\^\\$\\\\", "x.*+?()[]{}|^$\\", ".*+?()[]{}|^$\\", kNoGroup, 1},
    {"\\t\\n\\r\\f\\v", "\t\n\r\f\v", "\t\n\r\f\v", kNoGroup},
    {"a\\,b\\-c\\ d", "a,b-c d", "a,b-c d", kNoGroup},
    // Quantifiers, greedy and lazy.
    {"a{3}", "aaaa", "aaa", kNoGroup},
    {"a{2,}", "aaaa", "aaaa", kNoGroup},
    {"a{1,2}", "aaaa", "aa", kNoGroup},
    {"a{0}", "aaa", "", kNoGroup},
    {"a{2,3}?", "aaaa", "aa", kNoGroup},
    {"<.*>", "<a><b>", "<a><b>", kNoGroup},
    {"<.*?>", "<a><b>", "<a>", kNoGroup},
    {"(a|b)*?c", "abc", "abc", "b"},
    {"(a?)??b", "ab", "ab", "a"},
    // Anchors.
    {"^ab", "abab", "ab", kNoGroup},
    {"^ab", "xab", kNoMatch, kNoGroup},
    {"ab$", "abab", "ab", kNoGroup, 2},
    {"^$", "", "", kNoGroup},
    {"$", "ab", "", kNoGroup, 2},
    {"()$", "bc", "", "", 2},
    {"^$", "a", kNoMatch, kNoGroup},
    {"a^b", "ab", kNoMatch, kNoGroup},
    {"(^a|b)*", "aab", "a", "a"},
    {"($|a)*", "aa", "aa", "a"},
    // Groups and alternation: the first alternative that leads to a match
    // wins, not the longest.
    {"(a|ab)(c|bcd)(d*)", "abcd", "abcd", "a"},
    {"(ab|a)bc", "abc", "abc", "a"},
    {"a|(b)", "a", "a", kNoGroup},
    {"a|(b)", "b", "b", "b"},
    {"((a)|b)*", "ab", "ab", "b"},
    {"(a)|b", "cb", "b", kNoGroup, 1},
    {"()", "x", "", ""},
    // A pass of a repetition beyond its minimum that matches nothing does
    // not count.
    {"(|a)?", "a", "a", "a"},
    {"(a*)*", "b", "", kNoGroup},
    {"(a*)*", "aa", "aa", "aa"},
    {"(a*)+", "b", "", ""},
    {"(a|)*", "a", "a", "a"},
    {"(|a)*", "aa", "aa", "a"},
    {"(|a)+", "aa", "aa", "a"},
    {"(a?)*", "aa", "aa", "a"},
    {"(a?){3}", "aa", "aa", ""},
    {"(a*?)*", "aa", "aa", "a"},
    {"()*", "ab", "", kNoGroup},
    {"(\\d{0,2})*x", "123x", "123x", "3"},
    {"([ab]*?)*c", "abc", "abc", "b"},
    {"(a{0,2}?){2,3}", "aaaa", "a", "a"},
    {"((a*)*b)*", "aabab", "aabab", "ab"},
    // Patterns that make backtracking matchers take exponential time.
    {"^(a|a)*$", std::string(60, 'a') + "b", kNoMatch, kNoGroup},
    {"^(a|a)*$", std::string(60, 'a'), std::string(60, 'a'), "a"},
    {"(a*)*b", std::string(40, 'a'), kNoMatch, kNoGroup},
    {"^(\\w+\\s?)*$", "an overly long sentence with words!", kNoMatch, kNoGroup},
    // What the program's users write.
    {"^ST,", "ST,GS,+  12.345kg", "ST,", kNoGroup},
    {"^ST,", "US,GS,+  12.345kg", kNoMatch, kNoGroup},
    {"([+-]?\\d+\\.\\d+)\\s*kg", "ST,GS,+  12.345kg", "12.345kg", "12.345", 9},
    {"^ST,\\w+,([+-]?\\s*\\d+\\.\\d+)kg", "ST,GS,+  12.345kg", "ST,GS,+  12.345kg", "+  12.345"},
    {"\\x1D?(01)(\\d{14})",
     "]d2"
     "0109501101530008",
     "0109501101530008", "01", 3},
};

class PatternTable : public ::testing::TestWithParam<PatternCase> {};

std::string Visible(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            const char* digits = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Group n's text, or kNoGroup when it took no part.
std::string GroupText(const std::string& input, const TPatternMatch& m, size_t n)
{
    const TPatternSpan group = m.Group(n);
    return group.Matched ? input.substr(group.Begin, group.End - group.Begin) : std::string(kNoGroup);
}

TEST_P(PatternTable, FindsTheMatchAndTheFirstGroupOfECMAScript)
{
    const PatternCase& c = GetParam();
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile(c.pattern, pattern, error)) << error.Text();
    TPatternMatch m;
    const bool found = pattern.Search(c.input, m);
    SCOPED_TRACE("pattern " + Visible(c.pattern) + " on " + Visible(c.input));
    if (c.match == kNoMatch) {
        EXPECT_FALSE(found) << "matched " << Visible(c.input.substr(m.Begin, m.End - m.Begin));
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(Visible(c.input.substr(m.Begin, m.End - m.Begin)), Visible(c.match));
    EXPECT_EQ(m.Begin, c.at);
    EXPECT_EQ(Visible(GroupText(c.input, m, 1)), Visible(c.group));
}

// The same when the matcher follows the ways as it goes, as it does for
// patterns whose ways are too many to work out in advance.
TEST_P(PatternTable, FindsTheSameWithoutWaysWorkedOutInAdvance)
{
    const PatternCase& c = GetParam();
    TPatternTree tree;
    TPatternError error;
    ASSERT_TRUE(ParsePattern(c.pattern, tree, error));
    const TPatternProgram precomputed = CompilePattern(tree);
    const TPatternProgram asItGoes = CompilePattern(tree, false);
    ASSERT_TRUE(asItGoes.Closures.empty());
    ASSERT_FALSE(precomputed.Closures.empty());
    TPatternMatch a, b;
    const bool foundA = RunPattern(precomputed, c.input, a);
    ASSERT_EQ(RunPattern(asItGoes, c.input, b), foundA);
    if (!foundA) return;
    EXPECT_EQ(a.Begin, b.Begin);
    EXPECT_EQ(a.End, b.End);
    ASSERT_EQ(a.Groups.size(), b.Groups.size());
    for (size_t n = 1; n <= a.Groups.size(); ++n)
        EXPECT_EQ(GroupText(c.input, a, n), GroupText(c.input, b, n)) << "group " << n;
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternTable, ::testing::ValuesIn(kCases));

// Every group is captured. What a group inside a repetition captured is
// forgotten when the next pass begins, so a group that took no part in
// the last pass has no text, as in ECMAScript (checked against node's
// RegExp exec).
struct GroupsCase {
    std::string pattern;
    std::string input;
    std::vector<std::string> groups; // group 1, 2, ...: its text, or kNoGroup
    std::string match = "";
};

void PrintTo(const GroupsCase& c, std::ostream* os)
{
    *os << c.pattern << " on " << c.input;
}

const std::vector<GroupsCase> kGroupCases = {
    {"(\\d+)-(\\d+)-(\\d+)", "2026-12-18", {"2026", "12", "18"}},
    {"(a)|(b)", "b", {kNoGroup, "b"}},
    {"(?:(a)|b)+", "ab", {kNoGroup}},
    {"(?:(a)|(b))+", "ab", {kNoGroup, "b"}},
    {"((a)|b)+", "ab", {"b", kNoGroup}},
    {"(?:(a)|b){2}", "ab", {kNoGroup}},
    {"(?:(a)|b)*?c", "abc", {kNoGroup}},
    {"(a)?(b)", "b", {kNoGroup, "b"}},
    {"(a*)*(b)", "aab", {"aa", "b"}},
    {"(?:x(\\d)?)+", "x1x", {kNoGroup}},
    {"(?:(x)|(y))*z", "xyz", {kNoGroup, "y"}},
    {"(?<w>\\d+)\\s*(?<unit>\\w+)", "S S 0.125 kg", {"125", "kg"}, "125 kg"},
    {"^(?:S\\s+)(\\S)\\s+(-?[\\d.]+)\\s+(\\S+)$", "S S     0.125 kg", {"S", "0.125", "kg"}},
    {"^(?:)$", "", {}},
    {"(?<a>(?<b>x)y)z", "xyz", {"xy", "x"}},
    {"(a)(?:b)(c)", "abc", {"a", "c"}},
    {"((((((((((a))))))))))", "a", std::vector<std::string>(10, "a")},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)",
     "abcdefghijk",
     {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},
    {"(|a)+b", "aab", {"a"}},
    {"(a|)+?b", "ab", {"a"}},
};

class PatternGroups : public ::testing::TestWithParam<GroupsCase> {};

TEST_P(PatternGroups, CaptureEveryGroupAsECMAScriptDoes)
{
    const GroupsCase& c = GetParam();
    TPatternTree tree;
    TPatternError error;
    ASSERT_TRUE(ParsePattern(c.pattern, tree, error)) << error.Text();
    ASSERT_EQ(static_cast<size_t>(tree.Groups), c.groups.size());
    // Both ways of following the program give the same.
    for (const bool precompute : {true, false}) {
        SCOPED_TRACE(precompute ? "ways worked out in advance" : "ways followed as it goes");
        TPatternMatch m;
        ASSERT_TRUE(RunPattern(CompilePattern(tree, precompute), c.input, m));
        if (!c.match.empty()) {
            EXPECT_EQ(c.input.substr(m.Begin, m.End - m.Begin), c.match);
        }
        ASSERT_EQ(m.Groups.size(), c.groups.size());
        for (size_t n = 1; n <= c.groups.size(); ++n)
            EXPECT_EQ(Visible(GroupText(c.input, m, n)), Visible(c.groups[n - 1])) << "group " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternGroups, ::testing::ValuesIn(kGroupCases));

TEST(Pattern, NamesItsGroups)
{
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile("(?<weight>[\\d.]+)(?:\\s+)(\\w+)(?<$unit_2>!)?", pattern, error));
    EXPECT_EQ(pattern.GroupCount(), 3u);
    EXPECT_EQ(pattern.Names(), (std::vector<std::string>{"weight", "", "$unit_2"}));
    EXPECT_EQ(pattern.GroupNumber("weight"), 1u);
    EXPECT_EQ(pattern.GroupNumber("$unit_2"), 3u);
    EXPECT_EQ(pattern.GroupNumber("unit"), 0u);
    EXPECT_EQ(pattern.GroupNumber(""), 0u);
}

// The compiler's output, pinned: every group saved, none for (?:X), a pass
// of a repetition over groups clearing them first, the guard around a
// pass that could match nothing.
struct ProgramCase {
    std::string pattern;
    std::string program;
};

void PrintTo(const ProgramCase& c, std::ostream* os)
{
    *os << c.pattern;
}

const std::vector<ProgramCase> kPrograms = {
    {"a", "  0  save 0\n  1  byte 'a'\n  2  save 1\n  3  match\n"},
    {"(a)(?:b)",
     "  0  save 0\n  1  save 2\n  2  byte 'a'\n  3  save 3\n  4  byte 'b'\n  5  save 1\n  6  match\n"},
    {"a?", "  0  save 0\n  1  split 2, 3\n  2  byte 'a'\n  3  save 1\n  4  match\n"},
    {"a??", "  0  save 0\n  1  split 3, 2\n  2  byte 'a'\n  3  save 1\n  4  match\n"},
    {"(?:(a)|b)*",
     "  0  save 0\n  1  split 2, 10\n  2  clear 2-3\n  3  split 4, 8\n  4  save 2\n  5  byte 'a'\n"
     "  6  save 3\n  7  jump 9\n  8  byte 'b'\n  9  jump 1\n 10  save 1\n 11  match\n"},
    {"(a*)+",
     "  0  save 0\n  1  clear 2-3\n  2  save 2\n  3  split 4, 6\n  4  byte 'a'\n  5  jump 3\n"
     "  6  save 3\n  7  split 8, 17\n  8  enter 1\n  9  clear 2-3\n 10  save 2\n 11  split 12, 14\n"
     " 12  byte 'a'\n 13  jump 11\n 14  save 3\n 15  check 1\n 16  jump 7\n 17  save 1\n 18  match\n"},
    {"^[\\d.]{2}$", "  0  save 0\n  1  start\n  2  class [.0-9]\n  3  class [.0-9]\n  4  end\n  5  save 1\n"
                    "  6  match\n"},
};

class PatternPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(PatternPrograms, AreCompiledSo)
{
    const ProgramCase& c = GetParam();
    TPatternTree tree;
    TPatternError error;
    ASSERT_TRUE(ParsePattern(c.pattern, tree, error)) << error.Text();
    EXPECT_EQ(DumpPatternProgram(CompilePattern(tree)), c.program);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternPrograms, ::testing::ValuesIn(kPrograms));

struct ErrorCase {
    std::string pattern;
    std::string error;
};

const std::vector<ErrorCase> kErrors = {
    {"(\\d+\\.", "missing ) at 7"},
    {"((a)", "missing ) at 5"},
    {"a)", "unmatched ) at 2"},
    {"[abc", "missing ] at 5"},
    {"[]a]", "empty class at 1"},
    {"[^]", "empty class at 1"},
    {"[z-a]", "range out of order at 2"},
    {"[\\d-z]", "range of a class escape at 2"},
    {"[a-\\w]", "range of a class escape at 2"},
    {"*a", "nothing to repeat at 1"},
    {"a|+", "nothing to repeat at 3"},
    {"(?=a)", "unsupported group (?= at 1"},
    {"x(?!a)", "unsupported group (?! at 2"},
    {"(?<=a)b", "unsupported group (?<= at 1"},
    {"(?<!a)b", "unsupported group (?<! at 1"},
    {"(?i)a", "unsupported group (?i at 1"},
    {"(?", "unsupported group (? at 1"},
    {"(?<1a>x)", "invalid group name at 4"},
    {"(?<>x)", "invalid group name at 4"},
    {"(?<a-b>x)", "invalid group name at 4"},
    {"(?<ab", "invalid group name at 4"},
    {"(?<w>a)(?<w>b)", "duplicate group name w at 11"},
    {"(?:a", "missing ) at 5"},
    {"a**", "nothing to repeat at 3"},
    {"a{2}{3}", "nothing to repeat at 5"},
    {"^*", "nothing to repeat at 2"},
    {"{2}", "nothing to repeat at 1"},
    {"a{", "repeat count expected at 3"},
    {"a{x}", "repeat count expected at 3"},
    {"a{,2}", "repeat count expected at 3"},
    {"a{2", "missing } at 4"},
    {"a{2,3", "missing } at 6"},
    {"a{3,2}", "repeat range out of order at 2"},
    {"a{1001}", "repeat count above 1000 at 3"},
    {"a\\", "\\ at end of pattern at 2"},
    {"\\q", "unknown escape \\q at 1"},
    {"\\1", "unknown escape \\1 at 1"},
    {"\\b", "unknown escape \\b at 1"},
    {"[\\b]", "unknown escape \\b at 2"},
    {"\\\xE9", "unknown escape \\xE9 at 1"},
    {"\\x1", "\\x needs two hexadecimal digits at 1"},
    {"\\xG0", "\\x needs two hexadecimal digits at 1"},
    {"(((((((((((((((((((((a)))))))))))))))))))))", "groups nested more than 20 deep at 21"},
    {"((a{1000}){1000})", "repetitions too large at 2"},
    {"a{1000}b{1000}c{1000}d{1000}e{1000}f{1000}", "pattern too large at 36"},
};

class PatternErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PatternErrors, NameWhatIsWrongAndWhere)
{
    const ErrorCase& c = GetParam();
    TPattern pattern;
    TPatternError error;
    EXPECT_FALSE(TPattern::Compile(c.pattern, pattern, error));
    EXPECT_EQ(error.Text(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternErrors, ::testing::ValuesIn(kErrors));

// Repetitions written out multiply: every node that they write out counts
// against the limit, also one that holds no instruction (an empty group, a
// repetition {0}), or the compiler would loop a million times and more for a
// program of nothing. The error names the outermost repetition that passes
// the limit; a sum of repetitions that passes it, the term where it does.
struct MultiplyCase {
    std::string pattern;
    std::string error; // empty: accepted
    std::string input = "";
    std::string match = ""; // what an accepted pattern matches in input
};

const std::vector<MultiplyCase> kMultiplying = {
    {"(?:)(?:(?:(?:(?:){1000}){1000}){1000}){1000}", "repetitions too large at 5"},
    {"(?:(?:){1000}){1000}", "repetitions too large at 1"},
    {"x(?:(?:){1000}){6}", "repetitions too large at 2"},
    {"(?:(?:(?:a){0}){1000}){1000}", "repetitions too large at 1"},
    {"(|){1000}", "repetitions too large at 1"},
    {"(?:a(?:){1000}){5}", "repetitions too large at 1"},
    {"(?:a|(?:(?:){100}){100})b", "repetitions too large at 6"},
    {"(?:(?:){100}){100}|(?:){1000}", "repetitions too large at 1"},
    {"(?:){1000}(?:){1000}(?:){1000}(?:){1000}(?:){1000}(?:){1000}", "pattern too large at 51"},
    {"(?:(?:){1000}){1000}(", "missing ) at 22"},
    // Groups cost their saves, and a pass over groups its clear.
    {"(a){1000}(b){1000}", "pattern too large at 10"},
    {"(()){1000}", "repetitions too large at 1"},
    {"(?:|){1000}", "", "a", ""},
    // At the limit and below it: compiled, and they match as before.
    {"(?:){1000}", "", "ab", ""},
    {"(){1000}", "", "ab", ""},
    {"(?:a(?:){1000}){4}", "", "aaaaa", "aaaa"},
    {"(?:)(?:(?:(?:(?:){10}){10}){10}){4}b", "", "ab", "b"},
    {"(?:(?:a){0}){1000}b", "", "ab", "b"},
    {"(?:(?:)*|a){1,300}b", "", "aab", "aab"},
    {"(?:a{0,2}|(?:)){499}", "", "aaa", "aaa"},
};

void PrintTo(const MultiplyCase& c, std::ostream* os)
{
    *os << c.pattern;
}

class MultiplyingPatterns : public ::testing::TestWithParam<MultiplyCase> {};

TEST_P(MultiplyingPatterns, AreRefusedWhenTheirExpansionPassesTheLimit)
{
    const MultiplyCase& c = GetParam();
    TPattern pattern;
    TPatternError error;
    const bool compiled = TPattern::Compile(c.pattern, pattern, error);
    if (!c.error.empty()) {
        EXPECT_FALSE(compiled);
        EXPECT_EQ(error.Text(), c.error);
        return;
    }
    ASSERT_TRUE(compiled) << error.Text();
    TPatternMatch m;
    ASSERT_TRUE(pattern.Search(c.input, m));
    EXPECT_EQ(c.input.substr(m.Begin, m.End - m.Begin), c.match);
}

INSTANTIATE_TEST_SUITE_P(Patterns, MultiplyingPatterns, ::testing::ValuesIn(kMultiplying));

// In a double-byte code page the second byte of a character may equal an
// ASCII byte: Shift-JIS "ソ" is 83 5C, 5C being a backslash, "ア" is 83 41.
// Given the lead bytes, the search reads characters: a pattern byte is
// tested only where a character begins, and a two-byte character is
// consumed whole.

struct CharacterCase {
    std::string pattern;
    std::string input;
    std::string match;
    std::string group = kNoGroup;
    size_t at = 0;
};

const std::vector<CharacterCase> kCharacterCases = {
    {"\\\\", "\x83\\ab\\c", "\\", kNoGroup, 4},
    {"\\x5C", "\x83\\ab\\c", "\\", kNoGroup, 4},
    {"[\\\\A]",
     "\x83\\\x83"
     "AA",
     "A", kNoGroup, 4},
    {"(.+)", "\x83\\", "\x83\\", "\x83\\"},
    {"([^\\\\]+)\\\\", "\x83\\\x95\\x\\y", "\x83\\\x95\\x\\", "\x83\\\x95\\x"},
    {"^\\x83", "\x83\\", "\x83\\"},
    {"\\w+",
     "\x83"
     "ab",
     "b", kNoGroup, 2},
    {"A$",
     "x\x83"
     "A",
     kNoMatch},
    {"\\\\", "\x83\r\\", "\\", kNoGroup, 2},
    {".$", "ab\x83", "\x83", kNoGroup, 2},
    {"^(\\S+)\\\\(\\d+)$", "\x83\\\x83\\\\12", "\x83\\\x83\\\\12", "\x83\\\x83\\"},
};

class PatternCharacters : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(PatternCharacters, MatchWholeCharactersOfADoubleByteCodePage)
{
    const CharacterCase& c = GetParam();
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile(c.pattern, pattern, error)) << error.Text();
    TPatternMatch m;
    const bool found = pattern.Search(c.input, m, ShiftJisLeadBytes());
    if (c.match == kNoMatch) {
        EXPECT_FALSE(found) << Visible(c.input.substr(m.Begin, m.End - m.Begin));
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(Visible(c.input.substr(m.Begin, m.End - m.Begin)), Visible(c.match));
    EXPECT_EQ(m.Begin, c.at);
    EXPECT_EQ(Visible(GroupText(c.input, m, 1)), Visible(c.group));
}

INSTANTIATE_TEST_SUITE_P(ShiftJis, PatternCharacters, ::testing::ValuesIn(kCharacterCases));

TEST(Pattern, WithoutLeadBytesEveryByteIsTestedOnItsOwn)
{
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile("\\\\", pattern, error));
    TPatternMatch m;
    ASSERT_TRUE(pattern.Search("\x83\\", m));
    EXPECT_EQ(m.Begin, 1u);
}

TEST(Pattern, AFailedCompileLeavesThePatternAsItWas)
{
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile("a(b)", pattern, error));
    EXPECT_FALSE(TPattern::Compile("a(b", pattern, error));
    EXPECT_EQ(pattern.Text(), "a(b)");
    EXPECT_TRUE(pattern.HasGroup());
    EXPECT_TRUE(pattern.Matches("xab"));
}

TEST(Pattern, ZeroBytesArePartOfTheData)
{
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile("a\\x00+(b)", pattern, error));
    TPatternMatch m;
    ASSERT_TRUE(pattern.Search(std::string("\0a\0\0b", 5), m));
    EXPECT_EQ(m.Begin, 1u);
    EXPECT_EQ(m.Group(1).Begin, 4u);
}

TEST(Pattern, TheLargestAcceptedPatternsWork)
{
    // Deep nesting and a long written-out repetition, at the limits.
    std::string nested =
        std::string(kMaxPatternNesting, '(') + "a*" + std::string(kMaxPatternNesting, ')') + "*b";
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile(nested, pattern, error)) << error.Text();
    TPatternMatch m;
    ASSERT_TRUE(pattern.Search(std::string(5000, 'a') + "b", m));
    EXPECT_EQ(m.End - m.Begin, 5001u);

    ASSERT_TRUE(TPattern::Compile("\\d{1,1000}", pattern, error)) << error.Text();
    // (too many ways to work out in advance: they are followed as it goes)
    ASSERT_TRUE(pattern.Search("x" + std::string(1200, '7'), m));
    EXPECT_EQ(m.End - m.Begin, 1000u);
}

TEST(Pattern, ALongPacketIsSearchedWithoutRecursion)
{
    // 1 MiB: a matcher that recursed per byte would overflow the stack.
    const std::string data = std::string(1 << 20, 'a') + "b";
    TPattern pattern;
    TPatternError error;
    ASSERT_TRUE(TPattern::Compile("^(a|a)*b$", pattern, error));
    TPatternMatch m;
    ASSERT_TRUE(pattern.Search(data, m));
    EXPECT_EQ(m.Group(1).Begin, data.size() - 2);
}

} // namespace
