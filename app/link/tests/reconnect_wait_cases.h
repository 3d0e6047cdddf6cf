#pragma once
// The reconnection check's clock: the tick of the last passed check, the
// tick now, and how long until the next check passes (0: it passes now).
// The rule's test runs every case; the main window's test runs those where
// the tick now is below the last one, for the wiring.

#include <cstdint>
#include <vector>

struct TReconnectWaitCase {
    const char* Label;
    uint32_t Last;
    uint32_t Now;
    uint32_t Wait;
};

inline const std::vector<TReconnectWaitCase>& ReconnectWaitCases()
{
    static const std::vector<TReconnectWaitCase> cases{
        {"just tried", 1000, 1000, 5001},
        {"exactly 5000: not yet", 1000, 6000, 1},
        {"more than 5000: now", 1000, 6001, 0},
        {"long ago", 1000, 100000, 0},
        {"5000 across the tick's wrap", 0xFFFFF000u, 0x00000388u, 1},
        {"5001 across the wrap", 0xFFFFF000u, 0x00000389u, 0},
        {"the tick went back: a huge difference", 5000, 4000, 0},
    };
    return cases;
}
