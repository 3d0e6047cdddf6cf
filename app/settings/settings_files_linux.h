#pragma once
// Where the Linux program's settings files are: the user's
// $XDG_CONFIG_HOME/serwedge/serwedge.conf (by default ~/.config/...) or the
// file given with --config; the recommended values in the first folder of
// $XDG_CONFIG_DIRS (by default /etc/xdg) that has serwedge/serwedge.conf;
// the administrator's fixed values in /etc/serwedge/policy.conf, which no
// variable of the user's moves.

#include <string>

#include "app/settings/ini_layers.h"

inline constexpr char kPolicyFile[] = "/etc/serwedge/policy.conf";

struct TSettingsFilePaths {
    std::string Policy = kPolicyFile;
    std::string User;
    std::string Recommended;
};

// The paths from the environment; configFile (--config) when given is the
// user's.
TSettingsFilePaths SettingsFilePaths(const std::string& configFile);

// Each file read (inih); a missing one is no layer.
TIniFiles ReadSettingsFiles(const TSettingsFilePaths& paths);
