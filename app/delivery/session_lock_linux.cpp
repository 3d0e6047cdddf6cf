/*
 * Finds the session's logind object once, in the constructor, and asks for its lock state over the
 * system bus at each call of Locked(). A null bus_ marks every failed setup.
 */
#include "app/delivery/session_lock_linux.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-login.h>

#include <cstdlib>

TSessionLock::TSessionLock()
{
    char* session = nullptr;
    // The session of the desktop, else the one of this process.
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && id[0]) session = strdup(id);
    // Process 0 means the calling one.
    if (!session && sd_pid_get_session(0, &session) < 0) return;
    char* path = nullptr;
    // Encoding escapes characters that an object path may not hold.
    if (sd_bus_path_encode("/org/freedesktop/login1/session", session, &path) >= 0 && path) {
        path_ = path;
        free(path);
    }
    free(session);
    if (path_.empty() || sd_bus_open_system(&bus_) < 0) {
        bus_ = nullptr;
        path_.clear();
    }
}

TSessionLock::~TSessionLock()
{
    if (bus_) sd_bus_unref(bus_);
}

bool TSessionLock::Locked()
{
    if (!bus_) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int locked = 0;
    const int r = sd_bus_get_property_trivial(bus_, "org.freedesktop.login1", path_.c_str(),
                                              "org.freedesktop.login1.Session", "LockedHint", &error, 'b', &locked);
    sd_bus_error_free(&error);
    // A query that fails counts as not locked.
    return r >= 0 && locked;
}
