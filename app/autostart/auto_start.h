#pragma once
// "Start with Windows": Windows starts the program at logon when the
// per-user Run key holds the value "SerWedge" with the program's path in
// quotes; a profile has its own value, "SerWedge Scale", whose command names
// the profile. These routines make that command and tell whether a stored
// command starts this copy of the program as this profile, comparing paths
// as Windows does.

#include <optional>
#include <string>

#include "app/instance/profile.h"

// The tray menu's item; the second when the installation starts the
// program for every user (the value under HKEY_LOCAL_MACHINE).
inline constexpr char kAutoStartCaption[] = "Start with Windows";
inline constexpr char kMachineAutoStartCaption[] = "Start with Windows (set for every user)";

// Under HKEY_CURRENT_USER (and HKEY_LOCAL_MACHINE for every user).
inline constexpr char kAutoStartRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The default instance's value; a profile's is TProfile::AutoStartValueName.
inline constexpr char kAutoStartValueName[] = "SerWedge";

// "C:\Tools\SerWedge.exe" -> "\"C:\Tools\SerWedge.exe\"": the quotes keep a
// path with blanks in one piece. For a profile the switch follows:
// "\"C:\Tools\SerWedge.exe\" /profile \"Scale\"".
std::string AutoStartCommand(const std::string& programFile, const TProfile& profile = {});

// True when command starts programFile as profile: the path in quotes
// (blanks around it allowed) or the bare path, compared without regard to
// letter case and with "/" taken as "\", followed by nothing for the default
// instance and by a profile switch naming profile (in any letter case and
// any of the switch's forms) for a profile. Other arguments, another path,
// another profile or an empty program file give false.
bool AutoStartStartsProgram(const std::string& command, const std::string& programFile,
                            const TProfile& profile = {});

// The instance whose "Start with Windows" value has this name: the default
// instance for "SerWedge", the profile NAME for "SerWedge NAME" (a valid
// profile name, in any letter case of the value's); nothing for any other
// name.
std::optional<TProfile> AutoStartValueProfile(const std::string& valueName);
