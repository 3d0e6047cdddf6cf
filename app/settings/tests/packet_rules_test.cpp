/*
 * Checks packet rules from their text to the pieces that are typed. ParsePacketRule splits and
 * compiles a rule, Pattern.Search finds the match in the packet, and Template.Render turns the
 * match into pieces, with a fixed context in place of the clock and the port. Shown folds the
 * pieces into one string, so a table row can state a whole result. A second table holds rules that
 * must be refused with an exact message, and the plain tests at the end cover the split, the lists
 * of rules and NoRuleMatch.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/settings/packet_rules.h"
#include "app/settings/rule_number.h"
#include "app/settings/rule_template.h"

namespace {

// The scan of every case: 18 December 2026, 09:05:07.042 local time.
TRuleContext Context()
{
    TRuleContext context;
    // Year, month from 1, day, hour, minute, second, millisecond. The small numbers show that the
    // pictures fill up with zeros: 9, 5, 7 and 42 must come out as 09:05:07.042.
    context.ScanTime = {2026, 12, 18, 9, 5, 7, 42};
    context.Seq = 7;
    context.Profile = "Scale";
    context.Port = "COM3";
    context.Computer = "DESK-12";
    return context;
}

// Pieces as one line: key strings as written, the device's text in < >,
// the program's own text in [ ].
std::string Shown(const std::vector<TTemplatePiece>& pieces)
{
    // The marks make the kind part of the comparison: a device's "{TAB}" taken for a key would
    // show without its < >. Neighbouring key strings run together, so the number of such pieces is
    // not checked.
    std::string shown;
    for (const TTemplatePiece& piece : pieces) {
        switch (piece.Kind) {
        case TTemplatePiece::TKind::Keys: shown += piece.Text; break;
        case TTemplatePiece::TKind::DeviceText: shown += "<" + piece.Text + ">"; break;
        case TTemplatePiece::TKind::Text: shown += "[" + piece.Text + "]"; break;
        }
    }
    return shown;
}

struct RenderCase {
    std::string rule;
    std::string packet;
    std::string typed; // Shown(pieces), or the error after "error: "
};

// GoogleTest finds PrintTo by the argument's type and uses it to name the case in a failure, in
// place of the object's bytes.
void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.rule << " on " << c.packet;
}

// Each $ item as ECMAScript's String.prototype.replace gives it
// ("x-2026-12-18-y".replace(/(\d+)-(\d+)/, "...") in node), the formats,
// the pictures of the time and the program's items.
const std::vector<RenderCase> kRenderCases = {
    // The $ items of ECMAScript.
    {"(\\d+)-(\\d+) => $2.$1", "x-12-34-y", "<34>.<12>"},
    {"(\\d+)-(\\d+) => $&", "x-12-34-y", "<12-34>"},
    {"(\\d+)-(\\d+) => $`|$'", "x-12-34-y", "<x->|<-y>"},
    {"(\\d+) => $$1 US$ $", "a5", "[$]1 US$ $"},
    {"(\\d+) => $10", "a5", "<5>0"},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j) => $10|$11|$01", "abcdefghij", "<j>|<a>1|<a>"},
    {"(a)|(b) => [$1][$2]", "b", "[][<b>]"},
    {"(?<w>[\\d.]+) (?<u>\\w+) => $<u>:$<w>", "S S 0.125 kg", "<kg>:<0.125>"},
    {"x => $x US$", "x", "$x US$"},
    {"x => {TAB}$&{ENTER}", "x", "{TAB}<x>{ENTER}"},
    // Formats.
    {"=(.*); => ${1:trim}", "=  ab c\t;", "<ab c>"},
    {"(\\S+) => ${1:nozeros}", "000123", "<123>"},
    {"(\\S+) => ${1:nozeros}", "000.50", "<0.50>"},
    {"(\\S+) => ${1:nozeros}", "-0012,5", "<-12,5>"},
    {"(\\S+) => ${1:nozeros}", "0000", "<0>"},
    {"(\\S+) => ${1:pad 8 0}", "1234", "<00001234>"},
    {"(\\S+) => ${1:pad 6}|${1:pad 2 *}", "1234", "<  1234>|<1234>"},
    {"(\\S+) => ${1:pad 6 *}", "1234", "<**1234>"},
    {"(\\S+) => ${&:pad 5 0}", "12", "<00012>"},
    {"(?<n>\\S+) => ${n:pad 4 0}", "12", "<0012>"},
    // Numbers: rounding half away from zero, decimal marks, factors.
    {"(.+) => ${1:number 0.00}", "2.345", "<2.35>"},
    {"(.+) => ${1:number 0.00}", "-2.345", "<-2.35>"},
    {"(.+) => ${1:number 0.00}", "2.344", "<2.34>"},
    {"(.+) => ${1:number 0.00}", "1.005", "<1.01>"},
    {"(.+) => ${1:number 0.00}", "-0.004", "<0.00>"},
    {"(.+) => ${1:number 0.00}", "9.999", "<10.00>"},
    {"(.+) => ${1:number 0,00}", "12.5", "<12,50>"},
    {"(.+) => ${1:number 0.0}", "12,25", "<12.3>"},
    {"(.+) => ${1:number 0}", "+  00012.5", "<13>"},
    {"(.+) => ${1:number 000.0}", "5", "<005.0>"},
    {"(.+) => ${1:number 0.000 /1000}", "125", "<0.125>"},
    {"(.+) => ${1:number 0.0 *2.5}", "-3.1", "<-7.8>"},
    {"(.+) => ${1:number 0.00 /3}", "1", "<0.33>"},
    {"(.+) => ${1:number 0.00 /0.5}", "1.2", "<2.40>"},
    {"(.+) => ${1:number 0}", "123456789012345678901234567890.5", "<123456789012345678901234567891>"},
    {"(.+) => ${1:number 0.00}", "12a", "error: \"12a\" is not a number"},
    {"(.+) => ${1:number 0.00}", "1.2.3", "error: \"1.2.3\" is not a number"},
    {"(.+) => ${1:number 0.00}", "-", "error: \"-\" is not a number"},
    {"a(b)?c => ${1:number 0.00}", "ac", "error: \"\" is not a number"},
    // The scan's time and the program's items.
    {"x => ${date yyyy-MM-dd} ${time HH:mm:ss.fff}", "x", "[2026-12-18] [09:05:07.042]"},
    {"x => ${date}T${time}|${date dd.MM.yy}", "x", "[2026-12-18]T[09:05:07]|[18.12.26]"},
    {"x => ${seq};${profile};${port};${computer}", "x", "[7];[Scale];[COM3];[DESK-12]"},
    // The worked rules of the guide.
    {"^S S\\s+(-?[\\d.]+)\\s+(\\S+) => ${1:number 0.000}{TAB}$2", "S S     0.125 kg", "<0.125>{TAB}<kg>"},
    {"^ST,([+-][\\d.]+)\\s*(\\S+) => ${1:number 0.00}{TAB}$2", "ST,+00012.34  g", "<12.34>{TAB}<g>"},
    {"^(?:\\]d2)?01(\\d{14})17(\\d{6})10([^\\x1D]+)\\x1D?(?:21(.+))?$ => $1{TAB}$2{TAB}$3{TAB}$4",
     "]d2010950110153000817251231102024A\x1D"
     "21SN789",
     "<09501101530008>{TAB}<251231>{TAB}<2024A>{TAB}<SN789>"},
    {"^(?:\\]d2)?01(\\d{14})17(\\d{6})10([^\\x1D]+)\\x1D?(?:21(.+))?$ => $1{TAB}$2{TAB}$3{TAB}$4",
     "0109501101530008172512311012AB", "<09501101530008>{TAB}<251231>{TAB}<12AB>{TAB}"},
    {"^.+$ => ${date dd.MM.yyyy} ${time HH:mm}{TAB}$&", "4006381333931",
     "[18.12.2026] [09:05]{TAB}<4006381333931>"},
};

// A number after $ takes two digits when the pattern has that many groups: with ten groups $10 is
// the tenth, with one group it is $1 and a "0", shown as "<5>0". A group that took no part in the
// match adds no piece, so "(a)|(b)" on "b" shows nothing for $1, not "<>". A $ that starts no item
// is typed as it stands.
class RuleRendering : public ::testing::TestWithParam<RenderCase> {};

// Numbers are rounded as decimals, half away from zero: 1.005 gives 1.01, although the nearest
// double lies below 1.005. A factor is applied first: -3.1 times 2.5 is -7.75, typed as -7.8. A
// result that rounds to zero loses its minus, so -0.004 gives 0.00. Padding does not cut: "1234"
// at width 2 stays whole.
TEST_P(RuleRendering, TypesWhatTheTemplateAsks)
{
    const RenderCase& c = GetParam();
    std::string problem;
    const std::optional<TPacketRule> rule = ParsePacketRule(c.rule, problem);
    ASSERT_TRUE(rule) << problem;
    TPatternMatch match;
    // A case whose packet does not match ends here, since Render needs the groups of a match.
    ASSERT_TRUE(rule->Pattern.Search(c.packet, match));
    std::vector<TTemplatePiece> pieces;
    std::string error;
    // A rule that parsed well can still fail on a packet: the number format refuses "12a", and
    // also the empty text of a group that did not match. A case that expects pieces fails here
    // too, because its text does not begin with "error: ".
    if (!rule->Template.Render(c.packet, match, Context(), pieces, error)) {
        EXPECT_EQ("error: " + error, c.typed);
        return;
    }
    EXPECT_EQ(Shown(pieces), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleRendering, ::testing::ValuesIn(kRenderCases));

struct ProblemCase {
    std::string rule;
    std::string problem;
};

void PrintTo(const ProblemCase& c, std::ostream* os)
{
    *os << c.rule;
}

// Group numbers, names, formats, pictures, factors and key names are all checked while the rule is
// parsed. The arrow needs its blanks, so "(\d+)=>$1" is refused. Positions in a pattern count from
// 1: "(\d+" has four characters and its missing bracket is told at 5. An item that does not fit,
// such as $3 with two groups, is a problem and is not typed as text.
const std::vector<ProblemCase> kProblems = {
    {"(\\d+)", "PATTERN => TEMPLATE expected"},
    {"(\\d+)=>$1", "PATTERN => TEMPLATE expected"},
    {"(\\d+ => $1", "pattern is not valid: missing ) at 5"},
    {"(a)(b) => $3", "$3 names no group (the pattern has 2)"},
    {"abc => $1", "$1 names no group (the pattern has 0)"},
    {"(a) => $0", "$0 names no group (the whole match is $&)"},
    {"(a) => $<w>", "$<w> names no group"},
    {"(a) => $<w", "$< without its >"},
    {"(a) => ${1", "${ without its }"},
    {"(a) => ${weight}", "unknown item ${weight}"},
    {"(a) => ${2:trim}", "${2} names no group (the pattern has 1)"},
    {"(a) => ${1:upper}", "unknown format \"upper\" in ${1:upper}"},
    {"(a) => ${1:pad x}", "unknown format \"pad x\" in ${1:pad x} (pad WIDTH CHARACTER, WIDTH up to 1000)"},
    {"(a) => ${1:pad 8 00}",
     "unknown format \"pad 8 00\" in ${1:pad 8 00} (pad WIDTH CHARACTER, WIDTH up to 1000)"},
    {"(a) => ${1:pad 1001 0}",
     "unknown format \"pad 1001 0\" in ${1:pad 1001 0} (pad WIDTH CHARACTER, WIDTH up to 1000)"},
    {"(a) => ${1:number #.##}", "unknown number picture \"#.##\" (0, 0.00 or 0,00) in ${1:number #.##}"},
    {"(a) => ${1:number 0.}", "unknown number picture \"0.\" (0, 0.00 or 0,00) in ${1:number 0.}"},
    {"(a) => ${1:number 0.00 x1000}",
     "unknown number picture \"0.00 x1000\" (a factor is /N or *N) in ${1:number 0.00 x1000}"},
    {"(a) => ${1:number 0.00 /0}", "a factor of 0 in ${1:number 0.00 /0}"},
    {"(a) => ${1:number 0.00 /1e3}",
     "\"1e3\" is not a factor (digits, one . at most) in ${1:number 0.00 /1e3}"},
    {"(a) => ${date YYYY-MM-dd}", "unknown picture \"YYYY\" in ${date YYYY-MM-dd}"},
    {"(a) => ${time HH:nn}", "unknown picture \"nn\" in ${time HH:nn}"},
    {"(a) => $1{TAB x}", "\"{TAB x}\": 'X' is not a valid integer value"},
    {"(a) => $1{ENTR}", "\"{ENTR}\" names no key"},
};

class RuleProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(RuleProblems, SayWhatIsWrong)
{
    const ProblemCase& c = GetParam();
    std::string problem;
    // Parsing alone must refuse the rule, so these mistakes show before a packet arrives.
    EXPECT_FALSE(ParsePacketRule(c.rule, problem));
    EXPECT_EQ(problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleProblems, ::testing::ValuesIn(kProblems));

TEST(Rules, SplitAtTheFirstArrowWithBlanks)
{
    std::string problem;
    // "=\>" in the pattern stands for the text " => " there.
    const std::optional<TPacketRule> rule = ParsePacketRule("a =\\> b => $& => x", problem);
    ASSERT_TRUE(rule) << problem;
    // The pattern keeps its backslash: written as " => " it would itself be the first arrow and
    // leave "a" as the pattern. The second plain arrow belongs to the template and is typed.
    EXPECT_EQ(rule->Pattern.Text(), "a =\\> b");
    TPatternMatch match;
    const std::string packet = "a => b";
    ASSERT_TRUE(rule->Pattern.Search(packet, match));
    std::vector<TTemplatePiece> pieces;
    std::string error;
    ASSERT_TRUE(rule->Template.Render(packet, match, Context(), pieces, error));
    EXPECT_EQ(Shown(pieces), "<a => b> => x");
}

TEST(Rules, TheSettingNamesItsFirstBadRuleByNumberAmongTheRules)
{
    EXPECT_EQ(RulesSettingProblem({"a => x", "", "  ", "b => y"}), std::nullopt);
    // Blank lines are not counted, so the third line is rule 2. "c" is bad as well, but the
    // message stops at the first bad rule.
    EXPECT_EQ(RulesSettingProblem({"a => x", "", "(b) => $2", "c"}),
              "Rules is not valid: rule 2: $2 names no group (the pattern has 1)");
    // Lines that are empty or hold just blanks or tabs are dropped, and the rest keep their order.
    EXPECT_EQ(RuleLines({"a => x", "", "\t", "b => y"}), (std::vector<std::string>{"a => x", "b => y"}));
    // The answer has one text for each of the three lines, empty for a good rule, so a problem can
    // be matched to its line by index.
    EXPECT_EQ(RuleLineProblems({"a => x", "(b) => $2", "c"}),
              (std::vector<std::string>{"", "$2 names no group (the pattern has 1)", "PATTERN => TEMPLATE expected"}));
}

TEST(Rules, NoRuleMatchIsTypeOrIgnore)
{
    // An empty value means Type. Case does not matter for the names, and an unknown word gives
    // nullopt, not a default, so the caller must choose what to do then.
    EXPECT_EQ(NoRuleMatchFromText(""), TNoRuleMatch::Type);
    EXPECT_EQ(NoRuleMatchFromText("Type"), TNoRuleMatch::Type);
    EXPECT_EQ(NoRuleMatchFromText("ignore"), TNoRuleMatch::Ignore);
    EXPECT_EQ(NoRuleMatchFromText("Drop"), std::nullopt);
    EXPECT_EQ(NoRuleMatchProblem("Drop"), "NoRuleMatch must be Type or Ignore, not \"Drop\"");
    EXPECT_EQ(NoRuleMatchProblem("IGNORE"), std::nullopt);
}

} // namespace
