#pragma once
// The settings in the registry: one key under HKEY_CURRENT_USER, opened and
// closed within each operation. The key path is given, so that each set of
// settings (the program's own key, a profile's key) is read and written the
// same way.

#include <string>

#include "app/settings/settings.h"

class TSettingsStore {
public:
    explicit TSettingsStore(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }

    // The stored settings, or nothing when the key cannot be opened. The
    // key is not created.
    std::optional<TLoadedSettings> Load() const;
    // Writes what WriteSettings writes, creating the key when needed.
    // Raises ERegistryException "Failed to set data for '<name>'" on the
    // first value that cannot be written.
    void Save(const TSettings& settings) const;
    // Writes what WriteOptions writes, in the same way.
    void SaveOptions(const TSettings& settings) const;

private:
    std::string key_;
};
