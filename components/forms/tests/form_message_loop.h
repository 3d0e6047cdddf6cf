#pragma once
// The tests' stand-in for the application's loop: handles what is waiting,
// dialog keys included, as the program's own loop does.

#include <windows.h>

#include "components/forms/form_win.h"

inline void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        if (IsFormDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
