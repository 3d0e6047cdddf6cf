/*
 * Takes a profile's lock by making the folder, opening the lock file and calling flock without
 * waiting. The descriptor stays open as long as the object lives, because closing it gives up the
 * lock.
 */
#include "app/instance/instance_lock_linux.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool MakeFolders(const std::string& folder)
{
    // Makes each parent before its child: "/run/a" makes "/run", then "/run/a". Starting at 1
    // passes over a leading slash.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also the answer for a plain file of that name, so the result must prove to be a
    // folder.
    struct stat st{};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TInstanceLock::TInstanceLock(const std::string& folder, const TProfile& profile)
{
    path_ = folder + "/" + (profile.IsDefault() ? "serwedge.lock" : "serwedge." + ProfileNameKey(profile.Name()) + ".lock");
    if (!MakeFolders(folder)) {
        error_ = "Cannot make the folder " + folder + ": " + std::strerror(errno);
        return;
    }
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and the lock
    // with it.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = "Cannot open " + path_ + ": " + std::strerror(errno);
        return;
    }
    held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
    // EWOULDBLOCK means another holder, which is no error: error_ stays empty.
    if (!held_ && errno != EWOULDBLOCK) error_ = "Cannot lock " + path_ + ": " + std::strerror(errno);
}

TInstanceLock::~TInstanceLock()
{
    if (fd_ >= 0) close(fd_);
}
