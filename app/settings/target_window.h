#pragma once
// "TargetWindow": where a profile's packets may go. Empty: any window. A
// rule "exe:NAME.exe" names the program that owns the window in front (its
// file name, any case); any other text is a pattern of the pattern
// language (packets/pattern_syntax.h) searched for in the caption of the
// window in front ("^Lab results", "Notepad$").

#include <optional>
#include <string>

#include "packets/pattern.h"

// The window in front as a rule sees it.
struct TWindowFacts {
    std::string Caption;
    // The file name of the program that owns it ("erp.exe"), without its
    // folder; empty when it could not be found out.
    std::string Exe;
};

class TTargetWindowRule {
public:
    // No rule: every window matches.
    TTargetWindowRule() = default;

    // The rule of the text; nullopt with problem filled when the text is
    // not a rule (a pattern that does not compile, "exe:" without a name).
    static std::optional<TTargetWindowRule> Parse(const std::string& text, std::string& problem);

    bool Any() const { return text_.empty(); }
    bool Matches(const TWindowFacts& window) const;
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::string exe_; // set for an exe: rule
    TPattern caption_;
};

// The problem of a "TargetWindow" value, for the settings' checks.
std::optional<std::string> TargetWindowProblem(const std::string& text);
