/*
 * Reduces a save to the values that differ from what the user was shown. The constructor runs the
 * write function on the shown settings into a recorder, which leaves a map of values by name. When
 * the same function later writes the new settings through this writer, each value is compared with
 * that map, and only a different one reaches the wrapped writer.
 */
#include "app/settings/settings_changes.h"

namespace {

// Keeps what a save would write, by name.
class TValueRecorder final : public TSettingsWriter {
public:
    explicit TValueRecorder(std::map<std::string, TSettingValue>& values) : values_(values) {}
    void WriteText(const std::string& name, const std::string& value) override { values_[name] = value; }
    void WriteNumber(const std::string& name, int32_t value) override { values_[name] = value; }
    void WriteTextList(const std::string& name, const std::vector<std::string>& value) override
    {
        values_[name] = value;
    }

private:
    std::map<std::string, TSettingValue>& values_;
};

} // namespace

TChangesWriter::TChangesWriter(TSettingsWriter& writer, const TSettings& shown, TSettingsWrite write)
    : writer_(writer)
{
    TValueRecorder recorder(shown_);
    write(shown, recorder);
}

bool TChangesWriter::Changed(const std::string& name, const TSettingValue& value) const
{
    const auto it = shown_.find(name);
    // A name that the recording did not produce counts as changed. With "KeyDelay" shown as 10, a
    // write of 10 stops here and a write of 20 goes on.
    return it == shown_.end() || it->second != value;
}

void TChangesWriter::WriteText(const std::string& name, const std::string& value)
{
    if (Changed(name, value)) writer_.WriteText(name, value);
}

void TChangesWriter::WriteNumber(const std::string& name, int32_t value)
{
    if (Changed(name, value)) writer_.WriteNumber(name, value);
}

void TChangesWriter::WriteTextList(const std::string& name, const std::vector<std::string>& value)
{
    if (Changed(name, value)) writer_.WriteTextList(name, value);
}
