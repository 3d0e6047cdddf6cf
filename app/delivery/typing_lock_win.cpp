#include "app/delivery/typing_lock_win.h"

#include "app/instance/shared_mutex_win.h"

// Elevated and normal instances of the user open the same lock.
TTypingLock::TTypingLock(const char* name) : mutex_(CreateSharedMutex(name, false)) {}

TTypingLock::~TTypingLock()
{
    if (mutex_) CloseHandle(mutex_);
}

TTypingLock::Held::~Held()
{
    if (owned_) ReleaseMutex(owned_);
}

std::optional<TTypingLock::Held> TTypingLock::TryHold()
{
    if (!mutex_) return Held(nullptr);
    switch (WaitForSingleObject(mutex_, 0)) {
    case WAIT_OBJECT_0: return Held(mutex_);
    case WAIT_ABANDONED: {
        // Ours now, as after a release.
        Held held(mutex_);
        if (OnAbandoned) OnAbandoned();
        return held;
    }
    case WAIT_TIMEOUT: return std::nullopt;
    default:
        // The look itself failed: better typed unguarded than never.
        return Held(nullptr);
    }
}
