#pragma once
// The per-user typing settings that SerWedge reads but never writes.

#include <cstdint>

// "KeyDelay": milliseconds between two typed characters, for targets that
// drop keys which come too fast (remote desktops, browsers, terminals).
inline constexpr uint32_t kDefaultKeyDelayMs = 0;
inline constexpr uint32_t kMaxKeyDelayMs = 1000;

// The delay for a stored REG_DWORD (read as a signed 32-bit integer, as the
// registry class hands it over): 0 to 1000 is taken as it is; anything else
// gives the default, as does a value of another type or none at all.
uint32_t KeyDelayFromSetting(int64_t stored);
