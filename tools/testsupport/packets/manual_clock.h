#pragma once
// A clock for tests and fuzzing off Windows: timer hosts made by
// MakeTimerHost register here, and time moves only when Advance is called.
// Expiries are delivered in time order, each at its due time, like a window
// timer whose messages are handled at once.

#include <cstdint>

namespace manual_clock {

uint64_t Now();
// Moves time forward by the given milliseconds, firing every due timer.
void Advance(uint64_t milliseconds);
// Number of timer hosts currently running a timer.
int RunningTimers();
// Puts time back to 0; running timers keep their remaining time.
void Reset();

} // namespace manual_clock
