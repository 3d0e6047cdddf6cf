#pragma once
// The typing thread's message pump, as typing uses it.
//
// A packet is typed as one unit: from the first key of a typing call to its
// last, with every pause of a key delay, the thread runs nothing of its own
// program. It handles only what keeps it a good citizen for other programs:
// - with Wait on, after each key event, the keyboard messages that the key
//   put into the thread's own queue (a window of this thread gets its keys
//   like any other window);
// - during a pause, the messages that other threads and processes send to
//   the thread's windows (their SendMessage calls would hang otherwise), and
//   painting.
// Nothing posted to the thread is taken from its queue meanwhile: timers,
// mouse messages, menu and toolbar commands, device notices, close and quit
// requests stay queued and are handled, in order, by the thread's own loop
// once the typing is done. A handler of a sent message that would run a
// command of the program puts it back into the queue instead (the program's
// main window does so for its tray icon, its close request and device
// notices).

#include <cstdint>

// A thread message as PeekMessageA hands it over (the fields of MSG).
struct TKeyMessage {
    void* Window = nullptr;
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    uint32_t Time = 0;
    int32_t PtX = 0;
    int32_t PtY = 0;
};

// The range of keyboard messages (WM_KEYFIRST to WM_KEYLAST).
inline constexpr uint32_t kKeyMessageFirst = 0x0100;
inline constexpr uint32_t kKeyMessageLast = 0x0108;

class TMessagePump {
public:
    virtual ~TMessagePump() = default;

    // PeekMessageA(msg, no window, first, last, PM_REMOVE when remove).
    virtual bool PeekMessageA(TKeyMessage& msg, uint32_t first, uint32_t last, bool remove) = 0;
    virtual bool TranslateMessage(const TKeyMessage& msg) = 0;
    virtual intptr_t DispatchMessageA(const TKeyMessage& msg) = 0;
    // Lets the given time pass, handling only sent messages and painting
    // as they come (see above). A quit request stays queued.
    virtual void Pause(uint32_t milliseconds) = 0;
};
