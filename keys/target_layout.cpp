#include "keys/keyboard_platform.h"

TKeyboardLayout TargetKeyboardLayout(TKeyboardPlatform& platform)
{
    TKeyboardLayout layout = 0;
    if (void* window = platform.GetForegroundWindow()) {
        // The window may be gone by now: its thread is then 0.
        if (const uint32_t thread = platform.GetWindowThreadProcessId(window))
            layout = platform.GetKeyboardLayout(thread);
    }
    return layout ? layout : platform.GetKeyboardLayout(0);
}
