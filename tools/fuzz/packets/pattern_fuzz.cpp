// Differential fuzz target of the pattern matcher. The input drives a
// generator of patterns of the language (literals, '.', classes with ranges
// and negation, the shorthand classes, escapes, greedy and lazy
// quantifiers, anchors, groups captured, named or not captured,
// alternation) and of short texts over a
// small alphabet that the patterns use, so that matches are frequent.
//
// What must always hold:
// - every generated pattern compiles, and the matcher finds the same match
//   and groups, position for position, as ECMAScript's definition of
//   matching (pattern_reference.h), whether it follows its ways worked out
//   in advance or as it goes;
// - std::regex (ECMAScript grammar) finds the same too, wherever it follows
//   ECMAScript: libstdc++ lets a repetition take one pass that matches
//   nothing where ECMAScript refuses it, so patterns that repeat something
//   able to match the empty text beyond its minimum are compared with the
//   definition only;
// - arbitrary pattern texts (the second kind of input) never crash the
//   parser, are refused with an error inside the text, or give a match and
//   a group inside the input.
//
// std::regex backtracks, so texts stay short; classes range only within
// one half of the bytes, since libstdc++ compares signed chars.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "tools/fuzz/packets/pattern_reference.h"
#include "tools/fuzz/packets/std_regex_search.h"
#include "packets/pattern.h"

namespace {

void Check(bool condition, const char* what, const std::string& pattern, const std::string& input)
{
    if (condition) return;
    std::fprintf(stderr, "%s\npattern: ", what);
    for (unsigned char c : pattern) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    std::fprintf(stderr, "\ninput: ");
    for (unsigned char c : input) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

const unsigned char kAlphabet[] = {'a', 'b', 'c', '0', '1', ' ', '.', '-', '\n', '\r', 0x1D, 0xE9, 0xFF};

std::string Hex(unsigned char c)
{
    const char* digits = "0123456789ABCDEF";
    return {'\\', 'x', digits[c >> 4], digits[c & 15]};
}

class TGenerator {
public:
    explicit TGenerator(FuzzedDataProvider& in) : in_(in) {}

    std::string Pattern() { return Disjunction(0); }

    std::string Text(size_t maxLength)
    {
        std::string text;
        const size_t length = in_.ConsumeIntegralInRange<size_t>(0, maxLength);
        for (size_t i = 0; i < length && in_.remaining_bytes() > 0; ++i) text += static_cast<char>(Letter());
        return text;
    }

private:
    unsigned char Letter() { return kAlphabet[in_.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 1)]; }

    std::string Disjunction(int depth)
    {
        std::string s = Alternative(depth);
        const int more = in_.ConsumeIntegralInRange<int>(0, depth < 2 ? 2 : 1);
        for (int i = 0; i < more; ++i) s += "|" + Alternative(depth);
        return s;
    }

    std::string Alternative(int depth)
    {
        std::string s;
        const int terms = in_.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < terms && budget_ > 0; ++i) {
            --budget_;
            s += Term(depth);
        }
        return s;
    }

    std::string Term(int depth)
    {
        switch (in_.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: return "^";
        case 1: return "$";
        default: return Atom(depth) + Quantifier();
        }
    }

    std::string Atom(int depth)
    {
        switch (in_.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: return ".";
        case 1: return Shorthand();
        case 2:
        case 3: return Class();
        case 4:
        case 5:
            if (depth < 3) return GroupOpening() + Disjunction(depth + 1) + ")";
            [[fallthrough]];
        default: return Literal(Letter());
        }
    }

    std::string GroupOpening()
    {
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return "(?:";
        case 1: return "(?<g" + std::to_string(++names_) + ">";
        default: return "(";
        }
    }

    std::string Shorthand()
    {
        const char* names = "dwsDWS";
        return {'\\', names[in_.ConsumeIntegralInRange<int>(0, 5)]};
    }

    std::string Literal(unsigned char c)
    {
        const bool escaped = in_.ConsumeBool();
        if (c == '.') return "\\.";
        if (c == '\n') return escaped ? "\\n" : "\n";
        if (c == '\r') return escaped ? "\\r" : "\r";
        if (c == '-' && escaped) return "\\-";
        if (c >= 0x80 || c < 0x20) return escaped ? Hex(c) : std::string(1, static_cast<char>(c));
        return std::string(1, static_cast<char>(c));
    }

    std::string ClassMember(unsigned char c)
    {
        if (c == '-' || c == ']' || c == '\\' || c == '^') return {'\\', static_cast<char>(c)};
        return Literal(c);
    }

    std::string Class()
    {
        std::string s = "[";
        if (in_.ConsumeBool()) s += "^";
        const int items = in_.ConsumeIntegralInRange<int>(1, 3);
        for (int i = 0; i < items; ++i) {
            switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: s += Shorthand(); break;
            case 1: {
                unsigned char a = Letter(), b = Letter();
                if ((a >= 0x80) != (b >= 0x80)) b = a;
                if (b < a) std::swap(a, b);
                s += Hex(a) + "-" + Hex(b);
                break;
            }
            default: s += ClassMember(Letter()); break;
            }
        }
        return s + "]";
    }

    std::string Quantifier()
    {
        std::string q;
        switch (in_.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: q = "*"; break;
        case 1: q = "+"; break;
        case 2: q = "?"; break;
        case 3: q = "{" + std::to_string(in_.ConsumeIntegralInRange<int>(0, 2)) + "}"; break;
        case 4: q = "{" + std::to_string(in_.ConsumeIntegralInRange<int>(0, 2)) + ",}"; break;
        case 5: {
            const int min = in_.ConsumeIntegralInRange<int>(0, 2);
            q = "{" + std::to_string(min) + "," +
                std::to_string(min + in_.ConsumeIntegralInRange<int>(0, 2)) + "}";
            break;
        }
        default: return "";
        }
        if (in_.ConsumeBool()) q += "?";
        return q;
    }

    FuzzedDataProvider& in_;
    int budget_ = 10;
    int names_ = 0;
};

// Whether libstdc++ follows ECMAScript on the pattern: no repetition may
// take a pass beyond its minimum over something that can match nothing.
bool StdRegexFollowsECMAScript(const TPatternNode& node)
{
    if (node.Kind == TPatternNodeKind::Repeat && node.Max != node.Min && node.Children[0]->Nullable)
        return false;
    for (const auto& child : node.Children)
        if (!StdRegexFollowsECMAScript(*child)) return false;
    return true;
}

// Whether a repetition holds a group, whose capture std::regex would keep
// from an earlier pass.
bool GroupInRepetition(const TPatternNode& node)
{
    if (node.Kind == TPatternNodeKind::Repeat && node.GroupCount > 0) return true;
    for (const auto& child : node.Children)
        if (GroupInRepetition(*child)) return true;
    return false;
}

bool SameMatch(bool foundA, const TPatternMatch& a, bool foundB, const TPatternMatch& b, bool groups = true)
{
    if (foundA != foundB) return false;
    if (!foundA) return true;
    if (a.Begin != b.Begin || a.End != b.End) return false;
    if (!groups) return true;
    if (a.Groups.size() != b.Groups.size()) return false;
    for (size_t n = 0; n < a.Groups.size(); ++n) {
        const TPatternSpan& x = a.Groups[n];
        const TPatternSpan& y = b.Groups[n];
        if (x.Matched != y.Matched || (x.Matched && (x.Begin != y.Begin || x.End != y.End))) return false;
    }
    return true;
}

// The pattern with its named groups made plain, for std::regex.
std::string WithoutNames(const std::string& pattern)
{
    std::string plain;
    for (size_t i = 0; i < pattern.size(); ++i) {
        plain += pattern[i];
        if (pattern.compare(i, 3, "(?<") == 0 && (i == 0 || pattern[i - 1] != '\\')) {
            i = pattern.find('>', i);
        }
    }
    return plain;
}

void GeneratedPattern(FuzzedDataProvider& in)
{
    TGenerator generator(in);
    const std::string pattern = generator.Pattern();
    const std::string input = generator.Text(10);

    TPatternTree tree;
    TPatternError error;
    Check(ParsePattern(pattern, tree, error), ("a pattern of the language refused: " + error.Text()).c_str(),
          pattern, input);
    TPattern compiled;
    Check(TPattern::Compile(pattern, compiled, error), "Compile refused what ParsePattern took", pattern,
          input);

    TPatternMatch ours, reference;
    const bool foundOurs = compiled.Search(input, ours);
    const std::optional<bool> foundReference = ReferenceSearch(tree, input, reference);
    Check(!foundReference || SameMatch(foundOurs, ours, *foundReference, reference),
          "differs from ECMAScript's definition", pattern, input);
    TPatternMatch asItGoes;
    Check(SameMatch(foundOurs, ours, RunPattern(CompilePattern(tree, false), input, asItGoes), asItGoes),
          "ways worked out in advance and followed as it goes differ", pattern, input);

    if (!StdRegexFollowsECMAScript(*tree.Root)) return;
    TPatternMatch theirs;
    bool foundTheirs = false;
    try {
        foundTheirs = StdRegexSearch(WithoutNames(pattern), input, static_cast<size_t>(tree.Groups), theirs);
    } catch (const std::regex_error& e) {
        Check(false, (std::string("std::regex refused the pattern: ") + e.what()).c_str(), pattern, input);
    }
    Check(SameMatch(foundOurs, ours, foundTheirs, theirs, !GroupInRepetition(*tree.Root)),
          "differs from std::regex", pattern, input);
}

// Pattern texts made of the language's characters and any bytes.
void ArbitraryPattern(FuzzedDataProvider& in)
{
    static const char kSyntax[] = "^$\\.*+?()[]{}|-,0123456789abxdwsDWS:<>=!";
    std::string pattern;
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, 40);
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const uint8_t b = in.ConsumeIntegral<uint8_t>();
        pattern += b < 192 ? kSyntax[b % (sizeof kSyntax - 1)] : static_cast<char>(b);
    }
    const std::string input = in.ConsumeRemainingBytesAsString();

    TPatternTree tree;
    TPatternError error;
    TPattern compiled;
    if (!TPattern::Compile(pattern, compiled, error)) {
        Check(!error.What.empty() && error.At >= 1 && error.At <= pattern.size() + 1,
              "error outside the pattern", pattern, input);
        Check(!ParsePattern(pattern, tree, error), "ParsePattern took what Compile refused", pattern, input);
        return;
    }
    TPatternMatch m;
    if (compiled.Search(input, m)) {
        Check(m.Begin <= m.End && m.End <= input.size(), "match outside the input", pattern, input);
        Check(m.Groups.size() == compiled.GroupCount(), "a group count other than the pattern's", pattern,
              input);
        for (const TPatternSpan& group : m.Groups)
            Check(!group.Matched ||
                      (m.Begin <= group.Begin && group.Begin <= group.End && group.End <= m.End),
                  "group outside the match", pattern, input);
    }
    Check(ParsePattern(pattern, tree, error), "ParsePattern refused what Compile took", pattern, input);
    TPatternMatch asItGoes;
    Check(SameMatch(compiled.Search(input, m), m, RunPattern(CompilePattern(tree, false), input, asItGoes),
                    asItGoes),
          "ways worked out in advance and followed as it goes differ", pattern, input);
    if (input.size() <= 8 && tree.ProgramSize <= 60) {
        TPatternMatch reference;
        const std::optional<bool> found = ReferenceSearch(tree, input, reference);
        Check(!found || SameMatch(compiled.Search(input, m), m, *found, reference),
              "differs from ECMAScript's definition", pattern, input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
        ArbitraryPattern(in);
    else
        GeneratedPattern(in);
    return 0;
}
