#pragma once
// The detector set-up of the program: a packet ends at the end marker
// ("Packet with END"), or, when the marker never comes, after the timeout of
// silence ("Packet END by Timout"). Each definition starts the other over
// when it completes. Benchmarks, tests and fuzzing use the same set-up.

#include <cstdint>
#include <string>

#include "data_processor.h"

inline constexpr int32_t kMarkerAndTimeoutTimeout = 5000;

// Adds the two definitions (index 0: end marker, index 1: timeout) and sets
// Timeout. The definitions are idle until the detector resets them.
void ConfigureMarkerAndTimeout(TDataProtocol& detector, const std::string& endMarker,
                               int32_t timeout = kMarkerAndTimeoutTimeout);
