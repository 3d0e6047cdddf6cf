#pragma once
// Message loops for Windows tests: dispatch this thread's messages until a
// condition holds or for a while, as a modal loop would.

#include <windows.h>

#include <functional>

// Dispatches messages until done() or timeoutMs have passed; true when
// done() became true. The bound only keeps a broken build from hanging the
// suite.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done()) return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        const DWORD left = timeoutMs - elapsed;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 10 ? left : 10, QS_ALLINPUT);
    }
}

// Dispatches the messages queued now (and those that handling them queues),
// without waiting for more.
inline void DispatchQueued()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Waits, without handling anything, until a message in [first, last] is
// queued for window; false after timeoutMs.
inline bool WaitForQueued(HWND window, UINT first, UINT last, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    MSG msg;
    while (!PeekMessageA(&msg, window, first, last, PM_NOREMOVE)) {
        if (GetTickCount() - start >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Dispatches messages for about ms milliseconds.
inline void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}
