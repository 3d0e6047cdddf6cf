#pragma once
// The settings in the registry: one key under HKEY_CURRENT_USER, opened and
// closed within each operation. The key path is given, so that each set of
// settings (the program's own key, a profile's key) is read and written the
// same way. The administrator's values (settings_policy.h) are read from
// the key's policy key under HKEY_LOCAL_MACHINE and are never written.

#include <string>

#include "app/settings/settings.h"
#include "components/serial/serial_config_record.h"

class TSettingsStore {
public:
    explicit TSettingsStore(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }

    // The settings in force: the policy's values, the user's, the
    // recommended ones, the defaults; nothing when neither the user's key
    // nor a policy key can be opened. No key is created.
    std::optional<TLoadedSettings> Load() const;
    // The names of the values that the policy sets now ("ComConfig" when it
    // holds a port record).
    std::vector<std::string> EnforcedNames() const;
    // The port's settings that the policy sets ("ComConfig", a record as
    // the serial port stores it); nothing when none or one that cannot be
    // used (Load tells about that).
    std::optional<TComConfigRecord> PolicyComConfig() const;
    // Writes what WriteSettings writes but the values the policy sets and
    // those that are as shown (the settings the user was shown before the
    // changes: settings_changes.h), creating the key when needed.
    // Raises ERegistryException "Failed to set data for '<name>'" on the
    // first value that cannot be written.
    void Save(const TSettings& settings, const TSettings& shown) const;
    // Writes what WriteOptions writes, in the same way.
    void SaveOptions(const TSettings& settings, const TSettings& shown) const;

private:
    std::string key_;
};
