/*
 * Works out the remaining wait from two ticks.
 */
#include "app/link/reconnect_rule.h"

uint32_t ReconnectWait(uint32_t lastTry, uint32_t now, uint32_t interval)
{
    const uint32_t elapsed = now - lastTry;
    // With 5000, elapsed 5000 gives 1 and 5001 gives 0.
    return elapsed > interval ? 0 : interval + 1 - elapsed;
}
