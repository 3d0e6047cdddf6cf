/*
 * Checks profile names and derives from one name the texts that tell instances apart. An empty
 * name is the default instance and adds nothing to them. The mutex name uses the lower-case key,
 * while the settings key, log file and display texts keep the name as given.
 */
#include "app/instance/profile.h"

#include "app/settings/settings.h"

namespace {

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_';
}

} // namespace

bool IsValidProfileName(const std::string& name)
{
    // The empty name must go first, since front() and back() need a character.
    if (name.empty() || name.size() > kMaxProfileNameLength) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name)
        if (!IsNameChar(c)) return false;
    return true;
}

std::string ProfileNameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string TProfile::SettingsKey() const
{
    if (IsDefault()) return kSettingsKey;
    return std::string(kSettingsKey) + "\\Profiles\\" + name_;
}

std::string TProfile::InstanceMutexName() const
{
    if (IsDefault()) return "TevrinSerWedge";
    return "TevrinSerWedge." + ProfileNameKey(name_);
}

std::string TProfile::LogFileName(const std::string& programFileName) const
{
    // Only the last extension is cut, so "a.b.exe" gives the stem "a.b"; a name without a dot is
    // used whole.
    const size_t dot = programFileName.find_last_of('.');
    const std::string stem = dot == std::string::npos ? programFileName : programFileName.substr(0, dot);
    return IsDefault() ? stem + ".log" : stem + "-" + name_ + ".log";
}

std::string TProfile::CaptionSuffix() const
{
    return IsDefault() ? std::string() : " - " + name_;
}

std::string TProfile::DisplayName() const
{
    return IsDefault() ? std::string("SerWedge") : "SerWedge " + name_;
}

std::string TProfile::PortLabel(const std::string& portName) const
{
    return IsDefault() ? portName : portName + " (" + name_ + ")";
}

std::string TProfile::AutoStartValueName() const
{
    return DisplayName();
}

std::string TProfile::AutoStartArguments() const
{
    // The leading blank parts this from the program path, and the quotes keep a name such as "Lane
    // 2" one argument. A valid name holds no quote or backslash, so nothing needs escaping.
    return IsDefault() ? std::string() : " /profile \"" + name_ + "\"";
}

std::string TProfile::RestartArguments() const
{
    const std::string arguments = AutoStartArguments();
    // Drops the leading blank, which substr(1) could not do on the empty text of the default
    // instance without losing its meaning.
    return arguments.empty() ? arguments : arguments.substr(1);
}
