#include "app/settings/settings_store_win.h"

#include <windows.h>

#include "components/serial/registry_win.h"

namespace {

class TRegistrySettings final : public TSettingsReader, public TSettingsWriter {
public:
    explicit TRegistrySettings(TRegistry& reg) : reg_(reg) {}

    std::optional<std::string> ReadText(const std::string& name) override
    {
        if (!reg_.ValueExists(name)) return std::nullopt;
        return reg_.ReadString(name);
    }
    std::optional<int32_t> ReadNumber(const std::string& name) override
    {
        if (!reg_.ValueExists(name)) return std::nullopt;
        return reg_.ReadInteger(name);
    }
    std::optional<std::vector<std::string>> ReadTextList(const std::string& name) override
    {
        if (!reg_.ValueExists(name)) return std::nullopt;
        return reg_.ReadStringList(name);
    }
    void WriteText(const std::string& name, const std::string& value) override
    {
        reg_.WriteString(name, value);
    }
    void WriteNumber(const std::string& name, int32_t value) override { reg_.WriteInteger(name, value); }
    void WriteTextList(const std::string& name, const std::vector<std::string>& value) override
    {
        reg_.WriteStringList(name, value);
    }

private:
    TRegistry& reg_;
};

} // namespace

std::optional<TLoadedSettings> TSettingsStore::Load() const
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(key_, false)) return std::nullopt;
    TRegistrySettings values(reg);
    return ReadSettings(values);
}

void TSettingsStore::Save(const TSettings& settings) const
{
    TRegistry reg(HKEY_CURRENT_USER);
    // As the values' writes fail when the key cannot be opened, the open
    // itself is not tested.
    reg.OpenKey(key_, true);
    TRegistrySettings values(reg);
    WriteSettings(settings, values);
}

void TSettingsStore::SaveOptions(const TSettings& settings) const
{
    TRegistry reg(HKEY_CURRENT_USER);
    reg.OpenKey(key_, true);
    TRegistrySettings values(reg);
    WriteOptions(settings, values);
}
