#pragma once
// The administrator's settings over the user's. A site pushes values (by
// Group Policy or a device manager) under HKEY_LOCAL_MACHINE:
//
//   Software\Policies\Tevrin\SerWedge              used instead of the user's
//   Software\Policies\Tevrin\SerWedge\Recommended  used where the user has none
//
// (a profile's under ...\SerWedge\Profiles\NAME, with its own Recommended).
// A setting is read from the first layer that has a usable value: the
// policy, the user's own, the recommended one, then the default. The port
// is one setting in two values: a policy that sets the COM port (its
// "ComConfig" record) rules out the user's and the recommended network
// device ("NetworkPort"), as a policy's network device rules out the
// user's COM port. A value
// of the administrator's that cannot be used is told once and the next
// layer's is used; a bad value of the user's is told as ever. Values set
// by policy are never written: the fields that show them are disabled,
// with kSetByAdministrator beside them.

#include <map>
#include <string>
#include <vector>

#include "app/settings/setting_values.h"
#include "app/settings/settings.h"

inline constexpr char kSetByAdministrator[] = "Set by your administrator";
inline constexpr char kRecommendedKey[] = "Recommended";

// The policy key (under HKEY_LOCAL_MACHINE) of a settings key (under
// HKEY_CURRENT_USER): "Software\Tevrin\SerWedge\Profiles\Scale" ->
// "Software\Policies\Tevrin\SerWedge\Profiles\Scale". A key outside
// "Software\" gets "Software\Policies\" before it whole.
std::string PolicyKeyOf(const std::string& settingsKey);

// One of the administrator's layers, read and checked: the usable values
// by name, and one message per value that is present but cannot be used.
struct TAdministeredValues {
    std::map<std::string, TSettingValue> Values;
    std::vector<std::string> Problems;
};

// Reads every value of SettingValues() but records from reader; layer
// names the layer in the messages ("Policy", "Recommended"):
// "Policy value 'KeyDelay' cannot be used: KeyDelay must be 0 to 1000
// milliseconds, not 5000".
TAdministeredValues ReadAdministeredValues(TSettingsReader& reader, const std::string& layer);

// Any layer may be missing (its key does not exist).
struct TSettingsLayers {
    TSettingsReader* Policy = nullptr;
    TSettingsReader* User = nullptr;
    TSettingsReader* Recommended = nullptr;
    // The policy holds a usable port record ("ComConfig", read by the
    // serial port).
    bool PolicySetsComPort = false;
};

// ReadSettings over the layers. The administrator's problems come first
// in Problems (policy, then recommended), then the user's; Enforced names
// the values that the policy sets: "ComConfig" first when it sets the COM
// port, then in the order of SettingValues() ("NetworkPort" among them, as
// the empty text, when the policy's COM port rules it out).
TLoadedSettings ReadLayeredSettings(const TSettingsLayers& layers);

// A writer that passes every write on but those of the names in enforced.
class TPolicyGuardedWriter final : public TSettingsWriter {
public:
    TPolicyGuardedWriter(TSettingsWriter& writer, std::vector<std::string> enforced)
        : writer_(writer), enforced_(std::move(enforced))
    {
    }
    void WriteText(const std::string& name, const std::string& value) override;
    void WriteNumber(const std::string& name, int32_t value) override;
    void WriteTextList(const std::string& name, const std::vector<std::string>& value) override;

private:
    bool Enforced(const std::string& name) const;

    TSettingsWriter& writer_;
    std::vector<std::string> enforced_;
};

// Whether names holds name (the registry's names: without regard to case).
bool HoldsSettingName(const std::vector<std::string>& names, const std::string& name);
