/*
 * Computes how many milliseconds the next reconnection try must still wait.
 */
#include "app/reconnect_rule.h"

uint32_t ReconnectWait(uint32_t lastTry, uint32_t now)
{
    // Unsigned subtraction stays right across the tick's wrap: from 0xFFFFF000 to 0x388 is 5000.
    const uint32_t elapsed = now - lastTry;
    return elapsed > kReconnectIntervalMs ? 0 : kReconnectIntervalMs + 1 - elapsed;
}
