/*
 * Finds the settings files from the environment and reads them into layers. An empty path stands
 * for "no such file" from the search through to the reading, where it leaves its layer unset.
 */
#include "app/settings/settings_files_linux.h"

#include <unistd.h>

#include <cstdlib>

#include "app/settings/ini_file_linux.h"

namespace {

constexpr char kFileName[] = "/serwedge/serwedge.conf";

std::string UserFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute folder counts; an unset, empty or relative one falls through to HOME, which
    // is held to the same test.
    if (config && config[0] == '/') return std::string(config) + kFileName;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config" + kFileName;
    return {};
}

std::string RecommendedFile()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs && dirs[0] ? dirs : "/etc/xdg";
    size_t at = 0;
    // The end is included so that a list ending in ':' gives one last empty entry, which is
    // skipped. For "/a:/b" (size 5) the entries start at 0 and 3, and at = 6 ends the loop.
    while (at <= list.size()) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        const std::string folder = list.substr(at, end - at);
        // Relative entries are ignored, as the base directory rules say.
        if (!folder.empty() && folder[0] == '/') {
            const std::string path = folder + kFileName;
            // The first file that exists ends the search, and later folders are not merged in.
            // Only existence is tested, so a file that cannot be read is still the one chosen.
            if (access(path.c_str(), F_OK) == 0) return path;
        }
        at = end + 1;
    }
    return {};
}

} // namespace

TSettingsFilePaths SettingsFilePaths(const std::string& configFile)
{
    TSettingsFilePaths paths;
    // A file named by the caller is taken as it stands, without the test for an absolute path.
    paths.User = configFile.empty() ? UserFile() : configFile;
    paths.Recommended = RecommendedFile();
    return paths;
}

TIniFiles ReadSettingsFiles(const TSettingsFilePaths& paths)
{
    TIniFiles files;
    if (!paths.Policy.empty()) files.Policy = ReadIniFile(paths.Policy);
    if (!paths.User.empty()) files.User = ReadIniFile(paths.User);
    if (!paths.Recommended.empty()) files.Recommended = ReadIniFile(paths.Recommended);
    return files;
}
