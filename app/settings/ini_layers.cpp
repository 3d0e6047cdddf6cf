/*
 * Puts up to three parsed files over each other by giving each a reader on the profile's section
 * and passing the readers, in order of rank, to the layered loading. A file that does not exist
 * has no reader; a file without the profile's section has one that finds nothing. Messages are
 * collected beside the settings: about lines and names from all three files, about refused values
 * from the user's file alone.
 */
#include "app/settings/ini_layers.h"

#include <memory>

#include "app/settings/setting_values.h"
#include "components/core/sysutils.h"

namespace {

// The reader keeps a reference to the document, so the caller's TIniFiles must outlive it.
std::unique_ptr<TIniSettingsReader> LayersReaderOf(const std::optional<TIniDocument>& document,
                                             const std::string& profile)
{
    if (!document) return nullptr;
    return std::make_unique<TIniSettingsReader>(*document, ProfileSection(*document, profile));
}

void LayersAddFileProblems(const std::optional<TIniDocument>& document, std::vector<std::string>& problems)
{
    if (!document) return;
    problems.insert(problems.end(), document->Problems.begin(), document->Problems.end());
    const std::vector<std::string> unknown = UnknownIniEntries(*document);
    problems.insert(problems.end(), unknown.begin(), unknown.end());
}

std::vector<std::string> LayersValueProblems(const std::optional<TIniDocument>& document, const std::string& profile)
{
    std::vector<std::string> problems;
    if (!document) return problems;
    TIniSettingsReader reader(*document, ProfileSection(*document, profile));
    for (const TSettingValueInfo& info : SettingValues()) {
        if (!info.Problem) continue;
        // The try is inside the loop so that a number that cannot be read, such as "fast", adds
        // its message and the remaining values are still checked.
        try {
            std::optional<TSettingValue> value;
            switch (info.Kind) {
            case TSettingValueKind::Text:
                if (auto text = reader.ReadText(info.Name)) value = *text;
                break;
            case TSettingValueKind::Number:
                if (auto number = reader.ReadNumber(info.Name)) value = *number;
                break;
            case TSettingValueKind::TextList:
                if (auto list = reader.ReadTextList(info.Name)) value = *list;
                break;
            // A record is not read from an INI file: value stays empty and the loop goes on below.
            case TSettingValueKind::Record: break;
            }
            if (!value) continue;
            if (const std::optional<std::string> problem = info.Problem(*value)) problems.push_back(*problem);
        } catch (const std::exception& e) {
            problems.push_back(ExceptionMessage(e));
        }
    }
    return problems;
}

} // namespace

TIniLoaded LoadIniSettings(const TIniFiles& files, const std::string& profile)
{
    const auto policy = LayersReaderOf(files.Policy, profile);
    const auto user = LayersReaderOf(files.User, profile);
    const auto recommended = LayersReaderOf(files.Recommended, profile);
    // layers holds bare pointers: the three readers above own the objects and must live until both
    // reads are done.
    const TSettingsLayers layers{policy.get(), user.get(), recommended.get()};

    TIniLoaded loaded;
    loaded.Settings = ReadLayeredSettings(layers);
    loaded.Port = ReadPortSettings(layers);
    LayersAddFileProblems(files.Policy, loaded.FileProblems);
    LayersAddFileProblems(files.User, loaded.FileProblems);
    LayersAddFileProblems(files.Recommended, loaded.FileProblems);
    loaded.ValueProblems = LayersValueProblems(files.User, profile);
    return loaded;
}
