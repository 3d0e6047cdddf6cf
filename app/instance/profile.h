#pragma once
// Profiles: one running SerWedge per device. "SerWedge.exe /profile Scale"
// runs an instance with its own settings, single-instance guard, log file,
// caption, tray texts and "Start with Windows" value; without a profile the
// program is the one instance it has always been. Profile names compare
// without regard to letter case: "scale" and "Scale" are one profile.

#include <string>

// A name is 1 to kMaxProfileNameLength characters of the letters A to Z and
// a to z, the digits, blank, '-' and '_', neither starting nor ending with a
// blank. Such a name is safe in a registry key, a file name, a mutex name
// and a command line.
inline constexpr size_t kMaxProfileNameLength = 32;
bool IsValidProfileName(const std::string& name);

// The name in lower case (the names allow only ASCII letters).
std::string ProfileNameKey(const std::string& name);

class TProfile {
public:
    // The default instance.
    TProfile() = default;
    // name must be valid (IsValidProfileName); it is kept as given.
    explicit TProfile(std::string name) : name_(std::move(name)) {}

    bool IsDefault() const { return name_.empty(); }
    const std::string& Name() const { return name_; }

    // Under HKEY_CURRENT_USER: "Software\Tevrin\SerWedge", or
    // "Software\Tevrin\SerWedge\Profiles\Scale".
    std::string SettingsKey() const;
    // "TevrinSerWedge", or "TevrinSerWedge.scale": a second start of the
    // same profile in any letter case finds it.
    std::string InstanceMutexName() const;
    // For the program file name "SerWedge.exe": "SerWedge.log", or
    // "SerWedge-Scale.log".
    std::string LogFileName(const std::string& programFileName) const;
    // "", or " - Scale", behind the window's caption.
    std::string CaptionSuffix() const;
    // How the tray and its balloons name the instance: "SerWedge", or
    // "SerWedge Scale" ("SerWedge Scale connected to COM3").
    std::string DisplayName() const;
    // A port as the balloons and log lines name it: "COM3", or
    // "COM3 (Scale)".
    std::string PortLabel(const std::string& portName) const;
    // The value under the Run key: "SerWedge", or "SerWedge Scale".
    std::string AutoStartValueName() const;
    // What follows the quoted program path in the Run value: "", or
    // " /profile \"Scale\"".
    std::string AutoStartArguments() const;
    // The arguments that start the instance again after Windows Installer
    // closed it for an upgrade: "", or "/profile \"Scale\"".
    std::string RestartArguments() const;

private:
    std::string name_;
};
