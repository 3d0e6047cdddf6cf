// Which window in front a "TargetWindow" rule lets packets go to, and the
// rules that cannot be used.

#include <gtest/gtest.h>

#include "app/settings/target_window.h"

namespace {

// One rule, the window it is tried on (caption, then program file) and whether packets may go
// there.
struct RuleCase {
    const char* Rule;
    TWindowFacts Window;
    bool Matches;
};

TEST(TargetWindowRule, MatchesTheWindowInFront)
{
    // Without the exe: prefix a rule is a pattern searched for anywhere in the caption, so ^ and $
    // are needed to tie it to an end. With the prefix, which may be in either case, the whole
    // program file name is compared regardless of case and the caption plays no part.
    const RuleCase cases[] = {
        {"", {"anything", "any.exe"}, true},
        {"^Receiver$", {"Receiver", "receiver.exe"}, true},
        {"^Receiver$", {"Receiver - copy", "receiver.exe"}, false},
        {"^Lab results", {"Lab results - sample 12", "lab.exe"}, true},
        {"^Lab results", {"Open: Lab results", "lab.exe"}, false},
        {"Notepad$", {"notes.txt - Notepad", "notepad.exe"}, true},
        {"[0-9]{4}", {"Order 2026", ""}, true},
        {"Order", {"order", ""}, false}, // captions are matched as written
        {"exe:erp.exe", {"Order entry", "erp.exe"}, true},
        {"exe:erp.exe", {"Order entry", "ERP.EXE"}, true},
        {"EXE:Erp.Exe", {"Order entry", "erp.exe"}, true},
        {"exe:erp.exe", {"erp.exe", "notepad.exe"}, false}, // the caption is not the program
        {"exe:erp.exe", {"Order entry", "erp.exe.bak"}, false},
        {"exe:erp.exe", {"Order entry", ""}, false},    // the owner is unknown
        {"exe:erp", {"Order entry", "erp.exe"}, false}, // the whole file name
    };
    for (const RuleCase& c : cases) {
        std::string problem;
        const auto rule = TTargetWindowRule::Parse(c.Rule, problem);
        // This must be an ASSERT, as the lines below dereference the rule.
        ASSERT_TRUE(rule) << c.Rule << ": " << problem;
        EXPECT_EQ(rule->Matches(c.Window), c.Matches)
            << c.Rule << " on " << c.Window.Caption << " / " << c.Window.Exe;
        // Only the empty rule may answer true here, even where another rule matches the window.
        EXPECT_EQ(rule->Any(), std::string(c.Rule).empty());
    }
}

TEST(TargetWindowRule, RulesThatCannotBeUsedAreTold)
{
    // The pattern has 13 characters, so "at 14" is the place just after its end, counted from 1. A
    // rule with a path is refused, as exe: takes a bare file name.
    const struct {
        const char* Rule;
        const char* Problem;
    } cases[] = {
        {"^Lab (results", "TargetWindow pattern is not valid: missing ) at 14"},
        {"exe:", "TargetWindow is not valid: exe: names no program file (exe:NAME.exe)"},
        {"exe:C:\\erp\\erp.exe",
         "TargetWindow is not valid: exe:C:\\erp\\erp.exe names no program file (exe:NAME.exe)"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(TTargetWindowRule::Parse(c.Rule, problem)) << c.Rule;
        EXPECT_EQ(problem, c.Problem);
        // The settings check has to give the very text that Parse puts in problem.
        EXPECT_EQ(TargetWindowProblem(c.Rule), c.Problem);
    }
    EXPECT_EQ(TargetWindowProblem("exe:erp.exe"), std::nullopt);
    EXPECT_EQ(TargetWindowProblem(""), std::nullopt);
}

} // namespace
