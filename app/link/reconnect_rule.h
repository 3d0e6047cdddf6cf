#pragma once
// When the window may try to open the port again by itself: a check passes
// only when more than kReconnectIntervalMs have gone by since the last check
// that passed, counted on the 32-bit millisecond tick (whose wrap after
// about 49.7 days is harmless in unsigned arithmetic).

#include <cstdint>

inline constexpr uint32_t kReconnectIntervalMs = 5000;

// Milliseconds from now until a check passes: 0 when one passes now, at
// most interval + 1. The interval is kReconnectIntervalMs unless a test
// shortens it.
uint32_t ReconnectWait(uint32_t lastTry, uint32_t now, uint32_t interval = kReconnectIntervalMs);
