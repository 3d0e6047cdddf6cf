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

TTypingLock::Held TTypingLock::Hold()
{
    if (!mutex_) return Held(nullptr);
    for (;;) {
        // QS_SENDMESSAGE wakes us for sent messages only; posted ones and
        // input do not end the wait and are not taken from the queue.
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &mutex_, INFINITE, QS_SENDMESSAGE, 0);
        if (woken == WAIT_OBJECT_0) return Held(mutex_);
        if (woken == WAIT_ABANDONED_0) {
            // Ours now, as after a release.
            Held held(mutex_);
            if (OnAbandoned) OnAbandoned();
            return held;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            // Peeking delivers the sent messages that woke us; nothing
            // posted is removed.
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        // The wait itself failed: better typed unguarded than never.
        return Held(nullptr);
    }
}
