/*
 * Reads the program's arguments into one result and holds the usage text. ParseProgramArguments
 * offers each argument to TakeValue for the options that carry a value, then compares it with the
 * plain switches. The first problem ends the loop, and what was read before it stays in the
 * result.
 */
#include "app/instance/program_arguments.h"

#include "app/instance/profile.h"

namespace {

// "--name=value" or "--name" followed by its value.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value,
               bool& missing)
{
    // True means that the argument is this option, even when its value is missing, so a caller
    // must look at missing before it uses value.
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            missing = true;
            return true;
        }
        // The next argument is taken as it stands: "--try --check" tries the text "--check".
        // Advancing the caller's i keeps the value from being read as an option of its own.
        value = args[++i];
        return true;
    }
    // The "=" must follow the name directly, so "--configure" is not taken for "--config".
    // "--config=" does match and gives an empty value.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

std::string MissingText(const std::string& what, const std::string& option)
{
    return "Missing " + what + " after " + option;
}

} // namespace

TProgramArguments ParseProgramArguments(const std::vector<std::string>& args)
{
    TProgramArguments result;
    bool profileSeen = false;
    for (size_t i = 0; i < args.size() && result.Error.empty(); ++i) {
        std::string value;
        bool missing = false;
        if (TakeValue(args, i, "--profile", value, missing)) {
            if (missing) {
                result.Error = MissingText("profile name", "--profile");
            } else if (!IsValidProfileName(value)) {
                // Validity comes before repetition, so a second name that is not valid is reported
                // as invalid.
                result.Error = "Invalid profile name: " + value;
            } else if (profileSeen) {
                result.Error = "More than one profile: " + result.Profile + ", " + value;
            } else {
                result.Profile = value;
                profileSeen = true;
            }
        } else if (TakeValue(args, i, "--config", value, missing)) {
            // An empty file name counts as missing, as in "--config=".
            if (missing || value.empty())
                result.Error = MissingText("settings file", "--config");
            else
                result.ConfigFile = value;
        } else if (TakeValue(args, i, "--try", value, missing)) {
            // An empty packet is accepted here, unlike an empty file name above.
            if (missing)
                result.Error = MissingText("packet", "--try");
            else
                result.Try = value;
        } else if (args[i] == "--check") {
            result.Check = true;
        } else if (args[i] == "--help" || args[i] == "-h") {
            result.Help = true;
        } else if (args[i] == "--version") {
            result.Version = true;
        } else {
            result.Error = "Unknown command line argument: " + args[i];
        }
    }
    // This waits until the loop is done because the two may come in either order, and it leaves an
    // earlier error in place.
    if (result.Error.empty() && result.Check && result.Try) result.Error = "--check and --try cannot go together";
    return result;
}

std::string ProgramUsage()
{
    return "Usage: serwedge [--profile NAME] [--config FILE] [--check | --try TEXT]\n"
           "Types what a serial scanner, scale or network device server sends into the window in front.\n"
           "\n"
           "  --profile NAME  run the profile NAME (its [profile NAME] section, log and instance)\n"
           "  --config FILE   read the settings from FILE instead of ~/.config/serwedge/serwedge.conf\n"
           "  --check         print each setting's problem; exit status 1 if there is any\n"
           "  --try TEXT      print what the packet TEXT would type (\\xHH for a byte)\n"
           "  --version       print the version\n";
}
