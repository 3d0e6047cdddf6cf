#pragma once
// The platform side of the processor timer: something that runs a repeating
// timer and calls back on the thread that created it. On Windows this is a
// hidden window with window timer 1; native tests use a manual clock.

#include <cstdint>
#include <functional>
#include <memory>

class TTimerHost {
public:
    virtual ~TTimerHost() = default;
    // Starts (or restarts) a repeating timer of the given period.
    virtual void Start(uint32_t milliseconds) = 0;
    // Stops it; nothing happens when it is not running.
    virtual void Kill() = 0;
};

// Implemented once per platform: timer_host_win.cpp; off Windows, where
// only tests and fuzzing run, tools/testsupport/packets/timer_host_manual.cpp.
std::unique_ptr<TTimerHost> MakeTimerHost(std::function<void()> onTick);
