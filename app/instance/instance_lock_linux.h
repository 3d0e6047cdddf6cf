#pragma once
// The single instance of a profile on Linux: an exclusive flock(2) on a
// file of the user's runtime folder ($XDG_RUNTIME_DIR, else the state
// folder), named for the profile in lower case as the Windows mutex is
// ("serwedge.lock", "serwedge.scale.lock"). The kernel lets it go when the
// process ends, however it ends.

#include <string>

#include "app/instance/profile.h"

class TInstanceLock {
public:
    // Takes the lock of the profile in folder (made when missing).
    TInstanceLock(const std::string& folder, const TProfile& profile);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // False when another instance of the profile holds it.
    bool Held() const { return held_; }
    // Why the lock file could not be used (the lock is then not held and
    // nobody else holds it either).
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    bool held_ = false;
    std::string path_;
    std::string error_;
};

// Makes folder and its missing parents (mode 0700); false when it cannot.
bool MakeFolders(const std::string& folder);
