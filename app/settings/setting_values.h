#pragma once
// Every value the program keeps under a settings key, by name and type:
// the one list from which the administrator's layers are read, the Group
// Policy templates are checked and the settings reference is made (their
// tests print it with tests/setting_value_names). ReadSettings reads each
// of these but "ComConfig", which the serial port reads itself.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

enum class TSettingValueKind {
    Text,     // REG_SZ
    Number,   // REG_DWORD
    TextList, // REG_MULTI_SZ
    Record,   // REG_BINARY, a record the program reads whole
};

using TSettingValue = std::variant<std::string, int32_t, std::vector<std::string>>;

struct TSettingValueInfo {
    const char* Name;
    TSettingValueKind Kind;
    // Why value cannot be used as this setting; nothing when it can. Null
    // for a record, whose reader checks it.
    std::optional<std::string> (*Problem)(const TSettingValue& value);
    // For the settings reference (docs/settings-reference.md, made from
    // this list by scripts/settings-reference.py): the values it takes, its
    // range or form; and what it does, in one sentence.
    const char* Form = nullptr;
    const char* Does = nullptr;
};

// In the order the settings are read.
std::span<const TSettingValueInfo> SettingValues();

// The entry named name (compared without regard to letter case, as the
// registry does); null for a name the program does not read.
const TSettingValueInfo* FindSettingValue(const std::string& name);

// "REG_SZ", "REG_DWORD", "REG_MULTI_SZ", "REG_BINARY".
const char* RegistryTypeName(TSettingValueKind kind);
