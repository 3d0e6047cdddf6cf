#pragma once
// The Linux program's settings files over each other, as the registry's
// layers are on Windows (settings_policy.h):
//
//   /etc/serwedge/policy.conf            the administrator's: used instead
//                                        of the user's ("set by your
//                                        administrator")
//   ~/.config/serwedge/serwedge.conf     the user's (or the --config file)
//   /etc/xdg/serwedge/serwedge.conf      the administrator's recommended
//                                        values: used where the user has
//                                        none
//
// A profile reads its own section ([profile NAME]) of each file.

#include <optional>
#include <string>
#include <vector>

#include "app/settings/ini_settings.h"
#include "app/settings/port_settings.h"
#include "app/settings/settings.h"

struct TIniFiles {
    std::optional<TIniDocument> Policy;
    std::optional<TIniDocument> User;
    std::optional<TIniDocument> Recommended;
};

struct TIniLoaded {
    TLoadedSettings Settings;
    TLoadedPortSettings Port;
    // What is wrong with the files themselves (lines that could not be
    // read, names the program does not know), the policy's first.
    std::vector<std::string> FileProblems;
    // Each value of the user's file that the check of its setting refuses
    // (the one list of values, setting_values.h), also where the program
    // quietly uses the default instead (a KeyDelay out of range).
    std::vector<std::string> ValueProblems;
};

TIniLoaded LoadIniSettings(const TIniFiles& files, const std::string& profile);
