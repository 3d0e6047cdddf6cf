/*
 * Splits the argument text into words and reads them as a profile name, the removal request or an
 * error. ParseCommandLine looks for the removal switch through the whole list before it reads
 * profiles, and returns at the first error with no profile set.
 */
#include "app/instance/command_line.h"

#include "app/instance/profile.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return ProfileNameKey(a) == ProfileNameKey(b);
}

bool IsRemoveAutoStartSwitch(const std::string& argument)
{
    // 16 is the sign plus the 15 letters of the word; the size test also makes argument[0] valid.
    return argument.size() == 16 && (argument[0] == '/' || argument[0] == '-') &&
           SameIgnoringCase(argument.substr(1), "removeautostart");
}

bool IsProfileSwitch(const std::string& argument)
{
    return argument.size() == 8 && (argument[0] == '/' || argument[0] == '-') &&
           SameIgnoringCase(argument.substr(1), "profile");
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& arguments)
{
    std::vector<std::string> result;
    size_t i = 0;
    const size_t n = arguments.size();
    for (;;) {
        while (i < n && IsBlank(arguments[i])) ++i;
        if (i >= n) break;
        std::string argument;
        bool quoted = false;
        // A blank ends the argument only outside quotes, so an unclosed quote runs to the end of
        // the text. A bare pair of quotes still gives an argument, an empty one.
        while (i < n && (quoted || !IsBlank(arguments[i]))) {
            if (arguments[i] == '\\') {
                size_t backslashes = 0;
                while (i < n && arguments[i] == '\\') ++backslashes, ++i;
                if (i < n && arguments[i] == '"') {
                    // Three backslashes before a quote give 3 / 2 = 1 backslash and, being odd, a
                    // literal quote. After an even number the quote is left in place for the next
                    // turn, which opens or closes the group with it.
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument.push_back('"');
                        ++i;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (arguments[i] == '"') {
                // Inside quotes, "" is one literal quote.
                if (quoted && i + 1 < n && arguments[i + 1] == '"') {
                    argument.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument.push_back(arguments[i++]);
            }
        }
        result.push_back(std::move(argument));
    }
    return result;
}

TCommandLine ParseCommandLine(const std::string& arguments)
{
    TCommandLine line;
    bool named = false;
    const std::vector<std::string> args = SplitCommandLine(arguments);
    for (const std::string& argument : args) {
        if (!IsRemoveAutoStartSwitch(argument)) continue;
        // The comparison serves as an index to name the other argument: 1 when the switch comes
        // first, else 0. More than one argument makes both valid.
        if (args.size() > 1)
            return {{}, false, "Nothing goes with " + argument + ": " + args[args[0] == argument]};
        line.RemoveAutoStart = true;
        return line;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        std::string name;
        if (IsProfileSwitch(argument)) {
            if (i + 1 == args.size()) return {{}, false, "Missing profile name after " + argument};
            // The next argument is the name whatever it looks like; stepping i keeps the loop from
            // reading it again as a switch.
            name = args[++i];
        } else if (argument.size() >= 9 && IsProfileSwitch(argument.substr(0, 8)) && argument[8] == ':') {
            // The switch takes characters 0 to 7 and the colon is at 8, so "/profile:Lane" gives
            // "Lane".
            name = argument.substr(9);
            if (name.empty()) return {{}, false, "Missing profile name after " + argument};
        } else {
            return {{}, false, "Unknown command line argument: " + argument};
        }
        if (!IsValidProfileName(name)) return {{}, false, "Invalid profile name: " + name};
        // Naming the same profile twice is an error too.
        if (named) return {{}, false, "More than one profile: " + line.Profile + ", " + name};
        line.Profile = name;
        named = true;
    }
    return line;
}
