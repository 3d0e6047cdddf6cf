#include "app/settings.h"

#include "app/end_marker.h"
#include "components/core/sysutils.h"

std::vector<std::string> SettingsProblems(const TSettings& settings)
{
    std::vector<std::string> problems;
    try {
        EndMarkerFromHex(settings.EndMarker);
    } catch (const std::exception& e) {
        problems.push_back(ExceptionMessage(e));
    }
    if (settings.KeyDelay > kMaxKeyDelayMs)
        problems.push_back("KeyDelay must be 0 to " + std::to_string(kMaxKeyDelayMs) + " milliseconds, not " +
                           std::to_string(settings.KeyDelay));
    return problems;
}

// Each value is read on its own: one that cannot be read keeps its default
// and is that value's one problem, and the others are read all the same.
TLoadedSettings ReadSettings(TSettingsReader& reader)
{
    TLoadedSettings loaded;
    TSettings& s = loaded.Settings;
    try {
        s.EndMarker = reader.ReadText("EOP_In").value_or("");
        EndMarkerFromHex(s.EndMarker); // a text that does not convert is kept
    } catch (const std::exception& e) {
        loaded.Problems.push_back(ExceptionMessage(e));
    }
    try {
        s.EndKeys = reader.ReadText("EOP_Out").value_or("");
    } catch (const std::exception& e) {
        loaded.Problems.push_back(ExceptionMessage(e));
    }
    // Set by hand: a value that cannot be used is the same as none.
    try {
        s.DeviceKeyStrings = reader.ReadNumber("DeviceKeyStrings").value_or(0) == 1;
    } catch (const std::exception&) {
    }
    try {
        s.KeyDelay = KeyDelayFromSetting(reader.ReadNumber("KeyDelay").value_or(kDefaultKeyDelayMs));
    } catch (const std::exception&) {
    }
    return loaded;
}

void WriteSettings(const TSettings& settings, TSettingsWriter& writer)
{
    writer.WriteText("EOP_In", settings.EndMarker);
    writer.WriteText("EOP_Out", settings.EndKeys);
}
