/*
 * Lays the administrator's values over and under the user's. Each administered layer is first read
 * and checked on its own, so that only usable values enter its map. A layered reader then answers
 * ReadSettings name by name from the policy, the user's store or the recommended values, and the
 * names in the policy's map become the enforced ones. A guarded writer later drops writes to those
 * names, which keeps reading and saving in agreement about what is fixed.
 */
#include "app/settings/settings_policy.h"

#include <algorithm>
#include <cctype>

#include "components/core/sysutils.h"

namespace {

// Reads by the kind the table gives and wraps the result; nothing means the value is missing. An
// exception for a value of another type passes through to the caller, which turns it into a
// message.
std::optional<TSettingValue> ReadValue(TSettingsReader& reader, const TSettingValueInfo& info)
{
    switch (info.Kind) {
    case TSettingValueKind::Text:
        if (auto text = reader.ReadText(info.Name)) return TSettingValue(std::move(*text));
        return std::nullopt;
    case TSettingValueKind::Number:
        if (auto number = reader.ReadNumber(info.Name)) return TSettingValue(*number);
        return std::nullopt;
    case TSettingValueKind::TextList:
        if (auto lines = reader.ReadTextList(info.Name)) return TSettingValue(std::move(*lines));
        return std::nullopt;
    case TSettingValueKind::Record: return std::nullopt;
    }
    return std::nullopt;
}

// What ReadSettings reads: the policy's value, else the user's (also one
// that cannot be read: ReadSettings tells about it), else the recommended
// one.
class TLayeredReader final : public TSettingsReader {
public:
    TLayeredReader(const TAdministeredValues& policy, TSettingsReader* user,
                   const TAdministeredValues& recommended)
        : policy_(policy), user_(user), recommended_(recommended)
    {
    }

    std::optional<std::string> ReadText(const std::string& name) override
    {
        return Read<std::string>(name, [&] { return user_->ReadText(name); });
    }
    std::optional<int32_t> ReadNumber(const std::string& name) override
    {
        return Read<int32_t>(name, [&] { return user_->ReadNumber(name); });
    }
    std::optional<std::vector<std::string>> ReadTextList(const std::string& name) override
    {
        return Read<std::vector<std::string>>(name, [&] { return user_->ReadTextList(name); });
    }

private:
    template <class T>
    static const T* Find(const TAdministeredValues& layer, const std::string& name)
    {
        const auto it = layer.Values.find(name);
        // A value held as another type than the one asked for gives null, just like a missing one,
        // so the next layer is tried.
        return it == layer.Values.end() ? nullptr : std::get_if<T>(&it->second);
    }

    // The user's read is a callback so that it runs only when the policy has no value. A user's
    // value of the wrong type therefore raises nothing while the policy covers it. When it does
    // raise, the exception leaves before the recommended value is looked at, and that value does
    // not hide the problem.
    template <class T, class UserRead>
    std::optional<T> Read(const std::string& name, UserRead userRead)
    {
        if (const T* value = Find<T>(policy_, name)) return *value;
        // The callbacks dereference user_, so this test has to come first; null means that the
        // user has no layer.
        if (user_)
            if (std::optional<T> value = userRead()) return value;
        if (const T* value = Find<T>(recommended_, name)) return *value;
        return std::nullopt;
    }

    // Held by reference: both layers must outlive the reader.
    const TAdministeredValues& policy_;
    TSettingsReader* user_;
    const TAdministeredValues& recommended_;
};

} // namespace

std::string PolicyKeyOf(const std::string& settingsKey)
{
    static const std::string software = "Software\\";
    // The size is tested first because std::equal reads as many characters of settingsKey as
    // software has. "SOFTWARE\Tevrin\SerWedge" matches despite its case, loses its first 9
    // characters and becomes "Software\Policies\Tevrin\SerWedge".
    const bool under =
        settingsKey.size() >= software.size() &&
        std::equal(software.begin(), software.end(), settingsKey.begin(),
                   [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
    return "Software\\Policies\\" + (under ? settingsKey.substr(software.size()) : settingsKey);
}

TAdministeredValues ReadAdministeredValues(TSettingsReader& reader, const std::string& layer)
{
    TAdministeredValues layerValues;
    for (const TSettingValueInfo& info : SettingValues()) {
        if (info.Kind == TSettingValueKind::Record) continue;
        std::optional<std::string> problem;
        // The try is inside the loop so that a value that cannot be read costs only itself, and
        // the rest of the layer is still used.
        try {
            if (std::optional<TSettingValue> value = ReadValue(reader, info)) {
                // The check runs before the value is moved into the map. A value that fails it
                // stays out of the map, so lookups go on to the next layer.
                problem = info.Problem(*value);
                if (!problem) layerValues.Values.emplace(info.Name, std::move(*value));
            }
        } catch (const std::exception& e) {
            problem = ExceptionMessage(e);
        }
        if (problem)
            layerValues.Problems.push_back(layer + " value '" + info.Name + "' cannot be used: " + *problem);
    }
    return layerValues;
}

TLoadedSettings ReadLayeredSettings(const TSettingsLayers& layers)
{
    const TAdministeredValues none;
    // Not const, because the port rule below may add an entry. It uses emplace, which leaves a
    // "NetworkPort" already in the map alone, and it must run before ReadSettings looks the name
    // up.
    TAdministeredValues policy = layers.Policy ? ReadAdministeredValues(*layers.Policy, "Policy") : none;
    // The policy's COM port is the port: no network device of the user's
    // or the recommended one takes its place. A network device the policy
    // names itself is the port, and the record gives its line settings.
    if (layers.PolicySetsComPort) policy.Values.emplace("NetworkPort", std::string());
    const TAdministeredValues recommended =
        layers.Recommended ? ReadAdministeredValues(*layers.Recommended, "Recommended") : none;

    TLayeredReader reader(policy, layers.User, recommended);
    TLoadedSettings loaded = ReadSettings(reader);

    // Collected in a new list because the administrator's messages go ahead of those that
    // ReadSettings has already put in loaded.
    std::vector<std::string> problems = policy.Problems;
    problems.insert(problems.end(), recommended.Problems.begin(), recommended.Problems.end());
    problems.insert(problems.end(), loaded.Problems.begin(), loaded.Problems.end());
    loaded.Problems = std::move(problems);
    if (layers.PolicySetsComPort) loaded.Enforced.push_back("ComConfig");
    // Only usable policy values are in the map, so a name whose policy value was rejected is not
    // enforced and the user can still save it.
    for (const TSettingValueInfo& info : SettingValues())
        if (policy.Values.count(info.Name)) loaded.Enforced.push_back(info.Name);
    return loaded;
}

bool HoldsSettingName(const std::vector<std::string>& names, const std::string& name)
{
    const TSettingValueInfo* info = FindSettingValue(name);
    return std::any_of(names.begin(), names.end(), [&](const std::string& held) {
        // Two spellings match when both lead to the same table entry. The test of info keeps two
        // names unknown to the table from matching through their null results.
        return held == name || (info && FindSettingValue(held) == info);
    });
}

bool TPolicyGuardedWriter::Enforced(const std::string& name) const
{
    return HoldsSettingName(enforced_, name);
}

void TPolicyGuardedWriter::WriteText(const std::string& name, const std::string& value)
{
    // An enforced value is skipped silently: no exception is raised, and the caller's remaining
    // writes go on.
    if (!Enforced(name)) writer_.WriteText(name, value);
}

void TPolicyGuardedWriter::WriteNumber(const std::string& name, int32_t value)
{
    if (!Enforced(name)) writer_.WriteNumber(name, value);
}

void TPolicyGuardedWriter::WriteTextList(const std::string& name, const std::vector<std::string>& value)
{
    if (!Enforced(name)) writer_.WriteTextList(name, value);
}
