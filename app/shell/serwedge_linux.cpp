// The Linux program's entry: the command line, then the wedge
// (wedge_linux.h), which runs until SIGTERM or SIGINT.

#include <cstdio>
#include <string>
#include <vector>

#include "app/instance/program_arguments.h"
#include "app/shell/wedge_linux.h"

namespace {

// The command line could not be understood (as on Windows).
constexpr int kExitBadArguments = 2;

} // namespace

int main(int argc, char** argv)
{
    const TProgramArguments arguments = ParseProgramArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments.Error.empty()) {
        std::fprintf(stderr, "serwedge: %s\n%s", arguments.Error.c_str(), ProgramUsage().c_str());
        return kExitBadArguments;
    }
    if (arguments.Help) {
        std::fputs(ProgramUsage().c_str(), stdout);
        return 0;
    }
    return RunWedge(arguments);
}
