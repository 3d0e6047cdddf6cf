#include "app/delivery/typing_lock_win.h"

#include "app/instance/shared_mutex_win.h"

// Elevated and normal instances of the user open the same lock.
TTypingLock::TTypingLock(const char* name, const char* wantedName)
    : mutex_(CreateSharedMutex(name, false)), wanted_(CreateSharedEvent(wantedName))
{
}

TTypingLock::~TTypingLock()
{
    if (wanted_) CloseHandle(wanted_);
    if (mutex_) CloseHandle(mutex_);
}

TTypingLock::Held::~Held()
{
    if (owned_) ReleaseMutex(owned_);
    if (lock_) lock_->justReleased_ = true;
}

std::optional<TTypingLock::Held> TTypingLock::TryHold()
{
    if (!mutex_) return Held(nullptr, this);
    // Another instance waits for its turn: this one had its own, and waits
    // for one try (an instance that said so and then died holds nobody up
    // for longer).
    if (std::exchange(justReleased_, false) && wanted_ && WaitForSingleObject(wanted_, 0) == WAIT_OBJECT_0)
        return std::nullopt;
    switch (WaitForSingleObject(mutex_, 0)) {
    case WAIT_OBJECT_0:
        if (wanted_) ResetEvent(wanted_);
        return Held(mutex_, this);
    case WAIT_ABANDONED: {
        // Ours now, as after a release.
        if (wanted_) ResetEvent(wanted_);
        Held held(mutex_, this);
        if (OnAbandoned) OnAbandoned();
        return held;
    }
    case WAIT_TIMEOUT:
        if (wanted_) SetEvent(wanted_);
        return std::nullopt;
    default:
        // The look itself failed: better typed unguarded than never.
        return Held(nullptr, this);
    }
}
