/*
 * Finds the processes that have a serial device open. PortHolders takes the device number from the
 * path, walks the numeric entries of /proc and checks each process's descriptors for that number.
 */
#include "components/serial/port_holder_linux.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

std::string CommandName(const std::string& pid)
{
    // If the process has ended meanwhile, the name stays empty and the entry reads "1234 ()".
    std::ifstream in("/proc/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool HasDeviceOpen(const std::string& pid, dev_t device)
{
    const std::string folder = "/proc/" + pid + "/fd";
    DIR* dir = opendir(folder.c_str());
    // A process that has ended, or whose folder may not be read, counts as not holding the device.
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st{};
        // stat follows the descriptor's link, and comparing device numbers also finds a holder
        // that opened the device under another path.
        if (stat((folder + "/" + entry->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::vector<std::string> PortHolders(const std::string& path)
{
    std::vector<std::string> holders;
    struct stat device{};
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return holders;
    DIR* proc = opendir("/proc");
    if (!proc) return holders;
    const std::string self = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        if (HasDeviceOpen(pid, device.st_rdev)) holders.push_back(pid + " (" + CommandName(pid) + ")");
    }
    closedir(proc);
    return holders;
}
