#pragma once
// The Linux program's command line, as its argv gives it:
//
//   serwedge [--profile NAME] [--config FILE] [--check | --try TEXT]
//
// "--profile NAME" runs the profile's instance (its own [profile NAME]
// section, log and instance guard); "--config FILE" reads the settings from
// FILE instead of the user's file; "--check" tells each setting's problem
// and ends; "--try TEXT" tells what a packet TEXT would type and ends. Each
// option may also be written "--option=VALUE".

#include <optional>
#include <string>
#include <vector>

struct TProgramArguments {
    std::string Profile;
    std::string ConfigFile;
    bool Check = false;
    std::optional<std::string> Try;
    bool Help = false;
    bool Version = false;
    // What is wrong; empty when nothing is (the Windows program's texts):
    //   "Unknown command line argument: <argument>"
    //   "Invalid profile name: <name>"
    //   "Missing profile name after --profile" (and the like for the others)
    //   "More than one profile: <first>, <second>"
    std::string Error;
};

// args: argv without the program's own name.
TProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// The usage text for --help.
std::string ProgramUsage();
