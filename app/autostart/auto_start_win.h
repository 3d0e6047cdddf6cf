#pragma once
// "Start with Windows" as it stands in the registry: the value "SerWedge"
// (a profile's: "SerWedge Scale") under the per-user Run key
// (HKEY_CURRENT_USER). Each call opens and closes the key; nothing is kept
// between calls. Paths are UTF-8 here and UTF-16 in the registry, so a
// folder name of any language survives.

#include <windows.h>

#include <string>

#include "app/autostart/auto_start.h"

class TAutoStartSetting {
public:
    // runKey under root (HKEY_CURRENT_USER; HKEY_LOCAL_MACHINE for the
    // value an installation writes for every user); programFile is the
    // full path of the program that is to start, in UTF-8 (see
    // AutoStartProgramFile), as profile.
    TAutoStartSetting(std::string runKey, std::string programFile, TProfile profile = {},
                      HKEY root = HKEY_CURRENT_USER);

    // Whether the value starts programFile as the profile. A missing key or value, a value
    // that is not text or one that names another program give false; this
    // never raises.
    bool StartsThisProgram() const;

    // Writes the value with programFile's quoted path and the profile's
    // switch (creating the key if needed), replacing whatever it held. Raises ERegistryException with
    // the system's reason when the key cannot be opened or written.
    void Enable() const;
    // Deletes the value; a value that is already gone is no error. Raises
    // ERegistryException when it cannot be deleted.
    void Disable() const;

private:
    std::string runKey_;
    std::string programFile_;
    TProfile profile_;
    HKEY root_;
};

// Deletes the values of runKey (under HKEY_CURRENT_USER) that "Start with
// Windows" wrote to start programFile, as any instance; values that start
// another copy, or other programs, stay. How many were deleted; never
// raises (a value that cannot be deleted stays).
int RemoveOwnAutoStartValues(const std::string& runKey, const std::string& programFile);

// The program file that "Start with Windows" names, in UTF-8. For the
// program's own file (programFile as GetModuleFileNameA gives it) the name
// comes from GetModuleFileNameW: the ANSI name has "?" for every character
// outside the code page. Any other file (a test's stand-in) is taken as
// given, from the ANSI code page.
std::string AutoStartProgramFile(const std::string& programFile);
