/*
 * Hands the profile's restart arguments to Windows, which starts the closed program again with
 * them as its command line.
 */
#include "app/instance/restart_registration_win.h"

#include <windows.h>

#include <string>

void RegisterForRestart(const TProfile& profile)
{
    // The profile's name is ASCII (IsValidProfileName).
    const std::string arguments = profile.RestartArguments();
    const std::wstring wide(arguments.begin(), arguments.end());
    RegisterApplicationRestart(wide.c_str(), RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT);
}
