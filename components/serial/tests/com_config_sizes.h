#pragma once
// Sizes of a stored "ComConfig" value that are not the 49-byte record: the
// record's decoding and the port's loading ignore each of them; the main
// window's test stores one, for the wiring.

#include <cstddef>

inline constexpr size_t kComConfigOtherSizes[] = {0, 1, 28, 48, 50, 60};
