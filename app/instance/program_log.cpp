#include "app/instance/program_log.h"

#include "components/log/log_file.h"

void SetUpProgramLog(TLogFile& log)
{
    log.SizeLimit = kProgramLogSizeLimit;
    log.DetailLevel = dlDebug;
    log.Options = loSafeMode | loDate | loTime;
}

std::string XdgProgramFolder(const char* xdgHome, const char* home, const std::string& fallback)
{
    // The XDG base directory rules: a relative path in the variable is
    // ignored.
    if (xdgHome && xdgHome[0] == '/') return std::string(xdgHome) + "/serwedge";
    if (home && home[0] == '/') {
        std::string folder = home;
        if (folder.back() != '/') folder += '/';
        return folder + fallback + "/serwedge";
    }
    return {};
}
