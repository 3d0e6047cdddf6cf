#pragma once
// The program's command line. The argument it knows is the profile switch:
// "/profile NAME", also written "-profile NAME", "/profile:NAME" or
// "-profile:NAME", the switch in any letter case, the name in double quotes
// when it holds blanks ("/profile "Lane 2""). The uninstall of the
// Windows Installer package runs the program once more with
// "/removeautostart" alone (also "-removeautostart", any case): it removes
// the user's "Start with Windows" values of this program file and ends.

#include <string>
#include <vector>

// The arguments of a command line, split as the C run time of Windows does:
// blanks and tabs separate them, double quotes group (and are removed),
// 2n backslashes before a quote give n backslashes and a grouping quote,
// 2n+1 give n backslashes and a literal quote; other backslashes are kept.
std::vector<std::string> SplitCommandLine(const std::string& arguments);

struct TCommandLine {
    // The profile named, as given; empty for none.
    std::string Profile;
    // "/removeautostart": nothing runs but the removal.
    bool RemoveAutoStart = false;
    // What is wrong with the command line; empty when nothing is:
    //   "Unknown command line argument: <argument>"
    //   "Invalid profile name: <name>"
    //   "Missing profile name after <switch>"
    //   "More than one profile: <first>, <second>"
    //   "Nothing goes with /removeautostart: <argument>"
    std::string Error;
};

// arguments: the command line without the program's own path (as WinMain
// gets it).
TCommandLine ParseCommandLine(const std::string& arguments);
