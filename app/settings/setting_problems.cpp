/*
 * Turns the errors of the pattern, Translate and key string checks into messages that begin with
 * the setting's name. An empty optional from the three checks means the setting can be used;
 * CompilePatternSetting also hands out the compiled pattern.
 */
#include "app/settings/setting_problems.h"

#include "app/settings/translate_table.h"
#include "keys/sendkeys.h"

std::optional<TPattern> CompilePatternSetting(const std::string& setting, const std::string& text,
                                              std::string& problem)
{
    // An empty text leaves problem untouched, so the caller must pass it in empty to tell "off"
    // from "not a pattern".
    if (text.empty()) return std::nullopt;
    TPattern pattern;
    TPatternError error;
    if (!TPattern::Compile(text, pattern, error)) {
        problem = setting + " pattern is not valid: " + error.Text();
        return std::nullopt;
    }
    return pattern;
}

std::optional<std::string> PatternSettingProblem(const std::string& setting, const std::string& text)
{
    std::string problem;
    // The returned pattern is dropped, since it is missing for an empty text and a bad one alike;
    // only the message separates them.
    CompilePatternSetting(setting, text, problem);
    if (problem.empty()) return std::nullopt;
    return problem;
}

std::optional<std::string> TranslateSettingProblem(const std::vector<std::string>& lines)
{
    std::string problem;
    if (TTranslateTable::Parse(lines, problem)) return std::nullopt;
    return "Translate is not valid: " + problem;
}

std::optional<std::string> KeyStringSettingProblem(const std::string& setting, const std::string& keys)
{
    const std::optional<std::string> problem = KeyStringProblem(std::string_view(keys));
    if (!problem) return std::nullopt;
    return setting + " is not valid: " + *problem;
}
