/*
 * Takes a stored key delay within its range, else the default.
 */
#include "app/settings/typing_settings.h"

uint32_t KeyDelayFromSetting(int64_t stored)
{
    if (stored < 0 || stored > static_cast<int64_t>(kMaxKeyDelayMs)) return kDefaultKeyDelayMs;
    return static_cast<uint32_t>(stored);
}
