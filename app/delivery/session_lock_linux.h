#pragma once
// Whether the user's session is locked, as logind tells it (the session's
// LockedHint, which the lock screens of GNOME, KDE, Xfce and light-locker
// set): while it is, a screen locker has the keyboard and keys would go
// into its password field. A process outside a logind session (a test
// under Xvfb, a container) has nothing to ask and is never locked.

#include <string>

struct sd_bus;

class TSessionLock {
public:
    TSessionLock();
    ~TSessionLock();
    TSessionLock(const TSessionLock&) = delete;
    TSessionLock& operator=(const TSessionLock&) = delete;

    bool Locked();

private:
    sd_bus* bus_ = nullptr;
    std::string path_;
};
