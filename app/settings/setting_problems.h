#pragma once
// What is wrong with a shaping or key string setting, in the words that the
// start-up notice, the Options window and the settings' own check use.

#include <optional>
#include <string>
#include <vector>

#include "packets/pattern.h"

// The message for a pattern setting that cannot be used ("Filter",
// "Extract"), or nothing when the text is a pattern (or empty: off).
std::optional<std::string> PatternSettingProblem(const std::string& setting, const std::string& text);
// The same for the Translate lines.
std::optional<std::string> TranslateSettingProblem(const std::vector<std::string>& lines);
// The same for a key string setting ("Prefix", "End key"): read as typing
// reads it; "Prefix is not valid: \"{TAB -1}\": '-1' is not a count from 0
// to 65535".
std::optional<std::string> KeyStringSettingProblem(const std::string& setting, const std::string& keys);

// The pattern of a pattern setting; nothing for an empty text (off) and for
// one that is not a pattern, whose message then goes into problem.
std::optional<TPattern> CompilePatternSetting(const std::string& setting, const std::string& text,
                                              std::string& problem);
