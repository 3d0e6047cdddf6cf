/*
 * Connects the settings to the registry. Loading opens the user's, the policy's and the
 * recommended key, wraps each in an adapter and hands those that exist to the layered read; the
 * port record is binary and is examined separately. Saving asks the policy key again for the
 * enforced names, then sends the write function through a chain of writers that ends at the user's
 * key. The policy and recommended keys are only read.
 */
#include "app/settings/settings_store_win.h"

#include <windows.h>

#include "app/settings/settings_changes.h"
#include "app/settings/settings_policy.h"
#include "components/serial/registry_win.h"

namespace {

class TRegistrySettings final : public TSettingsReader, public TSettingsWriter {
public:
    explicit TRegistrySettings(TRegistry& reg) : reg_(reg) {}

    std::optional<std::string> ReadText(const std::string& name) override
    {
        // Existence is tested first so that a missing value gives nothing, while one of another
        // type is left to the read call to report.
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
    // Not owned: the registry object must outlive the adapter.
    TRegistry& reg_;
};

} // namespace

namespace {

// The port's record under the policy key: nothing when there is none or it
// cannot be used.
std::optional<TComConfigRecord> PolicyRecord(TRegistry& policy)
{
    // Type and size are checked before the read, so the fixed buffer below fits the record
    // exactly. A record of the right size can still be refused by the decoding.
    if (policy.GetDataType("ComConfig") != REG_BINARY ||
        policy.GetDataSize("ComConfig") != static_cast<int>(kComConfigSize))
        return std::nullopt;
    uint8_t bytes[kComConfigSize];
    const int got = policy.ReadBinaryData("ComConfig", bytes, sizeof bytes);
    return DecodeComConfig(bytes, static_cast<size_t>(got));
}

} // namespace

// One key, opened read-only for the life of the object when it exists.
// The machine's keys are read in the system's own view: Group Policy writes
// there, also for the 32-bit program on 64-bit Windows.
struct TOpenedKey {
    // Must stay declared before Open: members are initialised in this order, and Open's
    // initialiser already uses Reg.
    TRegistry Reg;
    bool Open;
    TOpenedKey(HKEY root, const std::string& key) : Reg(root), Open(OpenIn(Reg, root, key)) {}

    static bool OpenIn(TRegistry& reg, HKEY root, const std::string& key)
    {
        if (root != HKEY_LOCAL_MACHINE) return reg.OpenKeyReadOnly(key);
        reg.Access = KEY_READ | KEY_WOW64_64KEY;
        return reg.OpenKey(key, false);
    }
};

std::optional<TLoadedSettings> TSettingsStore::Load() const
{
    TOpenedKey user(HKEY_CURRENT_USER, key_);
    TOpenedKey policy(HKEY_LOCAL_MACHINE, PolicyKeyOf(key_));
    TOpenedKey recommended(HKEY_LOCAL_MACHINE, PolicyKeyOf(key_) + "\\" + kRecommendedKey);
    // One existing key is enough. A user who has never saved anything still gets settings when the
    // administrator has set a policy or recommended values.
    if (!user.Open && !policy.Open && !recommended.Open) return std::nullopt;
    TRegistrySettings userValues(user.Reg), policyValues(policy.Reg), recommendedValues(recommended.Reg);
    const bool policyPort = policy.Open && PolicyRecord(policy.Reg);
    // A key that did not open is passed as null, which the layered read takes as a missing layer;
    // its adapter exists but is never used.
    TLoadedSettings loaded =
        ReadLayeredSettings({policy.Open ? &policyValues : nullptr, user.Open ? &userValues : nullptr,
                             recommended.Open ? &recommendedValues : nullptr, policyPort});
    // The layered read skips records, so a port record that is present but unusable is told here.
    // The message goes to the front, ahead of the problems already collected.
    if (policy.Open && policy.Reg.ValueExists("ComConfig") && !policyPort)
        loaded.Problems.insert(loaded.Problems.begin(),
                               "Policy value 'ComConfig' cannot be used: it is not a port record of " +
                                   std::to_string(kComConfigSize) + " bytes");
    return loaded;
}

// Runs the same layered read with the policy alone, so the names follow the same rules as in Load,
// including the "NetworkPort" that a policy's COM port rules out. The key is opened on each call,
// so a save obeys the policy as it is then, not as it was at loading.
std::vector<std::string> TSettingsStore::EnforcedNames() const
{
    TOpenedKey policy(HKEY_LOCAL_MACHINE, PolicyKeyOf(key_));
    if (!policy.Open) return {};
    TRegistrySettings policyValues(policy.Reg);
    return ReadLayeredSettings({&policyValues, nullptr, nullptr, PolicyRecord(policy.Reg).has_value()})
        .Enforced;
}

std::optional<TComConfigRecord> TSettingsStore::PolicyComConfig() const
{
    TOpenedKey policy(HKEY_LOCAL_MACHINE, PolicyKeyOf(key_));
    if (!policy.Open) return std::nullopt;
    return PolicyRecord(policy.Reg);
}

namespace {

// What write writes of settings and not of shown, but the values the policy
// sets.
void SaveChanges(const std::string& key, const std::vector<std::string>& enforced, const TSettings& settings,
                 const TSettings& shown, TSettingsWrite write)
{
    TRegistry reg(HKEY_CURRENT_USER);
    // As the values' writes fail when the key cannot be opened, the open
    // itself is not tested.
    reg.OpenKey(key, true);
    TRegistrySettings values(reg);
    // Writes pass through changes, then guarded, then values. If "KeyDelay" was shown as 10 and is
    // now 20, changes lets it through, but guarded still drops it when the policy sets it.
    TPolicyGuardedWriter guarded(values, enforced);
    // This constructor already runs write once on shown, but into its own record, so nothing
    // reaches the registry before the next line.
    TChangesWriter changes(guarded, shown, write);
    write(settings, changes);
}

} // namespace

void TSettingsStore::Save(const TSettings& settings, const TSettings& shown) const
{
    // shown must be the settings the user had in view before editing: a value equal to its shown
    // one is not written, whatever the registry holds by now.
    SaveChanges(key_, EnforcedNames(), settings, shown, WriteSettings);
}

void TSettingsStore::SaveOptions(const TSettings& settings, const TSettings& shown) const
{
    SaveChanges(key_, EnforcedNames(), settings, shown, WriteOptions);
}
