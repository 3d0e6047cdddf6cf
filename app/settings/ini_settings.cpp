/*
 * Finds and converts the values of one profile in a parsed INI document, and names the entries and
 * sections that the program does not read. ProfileSection picks the section; the reader then
 * searches it by name at each call, and values lose their surrounding quotes on the way out.
 * Setting names in a section and profile names are compared through IniSameText, so their letter
 * case does not matter.
 */
#include "app/settings/ini_settings.h"

#include <algorithm>
#include <charconv>

#include "app/settings/setting_values.h"
#include "components/core/sysutils.h"

namespace {

// Folds a to z only, whatever the locale; letters outside ASCII stay as they are and must match
// byte for byte.
char IniUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IniSameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return IniUpper(x) == IniUpper(y); });
}

constexpr char kIniProfilePrefix[] = "profile ";

// The profile a section header names; nothing for another header.
std::optional<std::string> IniSectionProfile(const std::string& header)
{
    const std::string prefix = kIniProfilePrefix;
    // The prefix has 8 characters, its blank included: "Profile Scale" gives "Scale", while
    // "profile " alone names no profile.
    if (header.size() <= prefix.size() || !IniSameText(header.substr(0, prefix.size()), prefix)) return std::nullopt;
    return header.substr(prefix.size());
}

std::string IniWhere(const TIniDocument& document, const TIniEntry& entry)
{
    return document.Path + " line " + std::to_string(entry.Line) + ": ";
}

} // namespace

std::string IniValueText(const std::string& raw)
{
    // The size test keeps a lone quote from counting as both ends. Only one pair is removed, so
    // quotes further inside stay.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') return raw.substr(1, raw.size() - 2);
    return raw;
}

const TIniSection* ProfileSection(const TIniDocument& document, const std::string& profile)
{
    for (const TIniSection& section : document.Sections) {
        if (profile.empty()) {
            if (section.Name.empty()) return &section;
            continue;
        }
        const std::optional<std::string> name = IniSectionProfile(section.Name);
        if (name && IniSameText(*name, profile)) return &section;
    }
    return nullptr;
}

// The pointer leads into the document's own entries, so it is good only while they stay unchanged.
const TIniEntry* TIniSettingsReader::Last(const std::string& name) const
{
    if (!section_) return nullptr;
    const TIniEntry* found = nullptr;
    for (const TIniEntry& entry : section_->Entries)
        if (IniSameText(entry.Name, name)) found = &entry;
    return found;
}

std::optional<std::string> TIniSettingsReader::ReadText(const std::string& name)
{
    const TIniEntry* entry = Last(name);
    if (!entry) return std::nullopt;
    return IniValueText(entry->Value);
}

std::optional<int32_t> TIniSettingsReader::ReadNumber(const std::string& name)
{
    const TIniEntry* entry = Last(name);
    if (!entry) return std::nullopt;
    const std::string text = IniValueText(entry->Value);
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "20ms" stops at the m and raises. A leading plus sign or
    // blank raises too, as does a number beyond 32 bits.
    if (text.empty() || error != std::errc() || at != end)
        throw Exception(IniWhere(document_, *entry) + entry->Name + " is not a number: '" + text + "'");
    return value;
}

std::optional<std::vector<std::string>> TIniSettingsReader::ReadTextList(const std::string& name)
{
    // Gives nothing, not an empty list, when the name does not occur. It also covers a null
    // section_, which the loop below would follow.
    if (!Last(name)) return std::nullopt;
    std::vector<std::string> items;
    for (const TIniEntry& entry : section_->Entries)
        if (IniSameText(entry.Name, name)) items.push_back(IniValueText(entry.Value));
    return items;
}

std::vector<std::string> UnknownIniEntries(const TIniDocument& document)
{
    std::vector<std::string> problems;
    for (const TIniSection& section : document.Sections) {
        if (!section.Name.empty() && !IniSectionProfile(section.Name)) {
            // A section keeps no line number of its own, so its first entry's line is told; 0
            // means that it has no entries, and the message then names no line.
            const int line = section.Entries.empty() ? 0 : section.Entries.front().Line;
            problems.push_back(document.Path + (line ? " line " + std::to_string(line) : std::string()) +
                               ": unknown section [" + section.Name + "] (a profile is [profile NAME])");
            continue;
        }
        for (const TIniEntry& entry : section.Entries) {
            const TSettingValueInfo* info = FindSettingValue(entry.Name);
            const bool port = std::any_of(std::begin(kIniPortValueNames), std::end(kIniPortValueNames),
                                          [&](const char* n) { return IniSameText(entry.Name, n); });
            // The registry's port record has Port, Line and Flow in its place.
            if (port || (info && info->Kind != TSettingValueKind::Record)) continue;
            problems.push_back(IniWhere(document, entry) + "unknown setting '" + entry.Name + "'");
        }
    }
    return problems;
}
