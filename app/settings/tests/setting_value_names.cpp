// Prints the values the program reads under a settings key, one a line.
//
//   setting_value_names          the name and its registry type
//                                ("KeyDelay REG_DWORD"), which the Group
//                                Policy templates' check
//                                (scripts/check-policy-templates.py)
//                                compares the templates with;
//   setting_value_names --rows   the name, its registry type, its default,
//                                its form and what it does, parted by tabs,
//                                from which scripts/settings-reference.py
//                                makes the settings reference.
//
// The default is what "Save current settings" and the Options window's OK
// write for settings of their own defaults; nothing for a value neither
// writes (a record).
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/settings/setting_values.h"
#include "app/settings/settings.h"

namespace {

class TDefaultsWriter : public TSettingsWriter {
public:
    std::map<std::string, std::string> Written;

    void WriteText(const std::string& name, const std::string& value) override
    {
        Written[name] = Shown(value);
    }
    void WriteNumber(const std::string& name, int32_t value) override
    {
        Written[name] = std::to_string(value);
    }
    void WriteTextList(const std::string& name, const std::vector<std::string>& value) override
    {
        std::string lines;
        for (const std::string& line : value) lines += (lines.empty() ? "" : " ") + Shown(line);
        Written[name] = value.empty() ? "(empty)" : lines;
    }

private:
    static std::string Shown(const std::string& text) { return text.empty() ? "(empty)" : "`" + text + "`"; }
};

} // namespace

int main(int argc, char** argv)
{
    const bool rows = argc > 1 && std::strcmp(argv[1], "--rows") == 0;
    TDefaultsWriter defaults;
    WriteSettings(TSettings{}, defaults);
    WriteOptions(TSettings{}, defaults);
    for (const TSettingValueInfo& info : SettingValues()) {
        if (!rows) {
            std::printf("%s %s\n", info.Name, RegistryTypeName(info.Kind));
            continue;
        }
        const auto written = defaults.Written.find(info.Name);
        std::printf("%s\t%s\t%s\t%s\t%s\n", info.Name, RegistryTypeName(info.Kind),
                    written != defaults.Written.end() ? written->second.c_str() : "",
                    info.Form ? info.Form : "", info.Does ? info.Does : "");
    }
    return 0;
}
