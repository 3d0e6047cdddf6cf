#pragma once
// Only what the user changed is written. A save (the main window's "Save
// current settings", the Options window's OK) writes a value only when it
// differs from the value the user was shown; the others stay as they are
// stored. So a value the user never set stays unset, and a later change of
// the administrator's recommendation (settings_policy.h), or of a default,
// still reaches that user.

#include <map>
#include <string>
#include <vector>

#include "app/settings/setting_values.h"
#include "app/settings/settings.h"

// What a save writes of a settings value (WriteSettings, WriteOptions).
using TSettingsWrite = void (*)(const TSettings& settings, TSettingsWriter& writer);

// A writer that passes on only the writes whose value differs from what
// write writes of shown.
class TChangesWriter final : public TSettingsWriter {
public:
    TChangesWriter(TSettingsWriter& writer, const TSettings& shown, TSettingsWrite write);
    void WriteText(const std::string& name, const std::string& value) override;
    void WriteNumber(const std::string& name, int32_t value) override;
    void WriteTextList(const std::string& name, const std::vector<std::string>& value) override;

private:
    bool Changed(const std::string& name, const TSettingValue& value) const;

    TSettingsWriter& writer_;
    std::map<std::string, TSettingValue> shown_;
};
