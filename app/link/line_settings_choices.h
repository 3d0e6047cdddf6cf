#pragma once
// What the line settings window offers, as the system's port settings page
// offers it: the usual rates, data bits 5 to 8, five parities, three stop
// bits and three kinds of flow control, each choice with its text, in the
// order shown.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The usual rates, lowest first, with current in its place among them when
// it is not one of them, so that a rate set elsewhere is shown and kept.
// A current rate of 0 is not a rate and adds nothing.
std::vector<uint32_t> BaudRateChoices(uint32_t current);

// The choice that shows current in choices; -1 when none does.
int BaudRateChoiceIndex(const std::vector<uint32_t>& choices, uint32_t current);

// Data bits 5, 6, 7 and 8: the choice at index i is 5 + i.
inline constexpr std::array<const char*, 4> kDataBitsChoices{"5", "6", "7", "8"};
// None, odd, even, mark and space parity.
inline constexpr std::array<const char*, 5> kParityChoices{"None", "Odd", "Even", "Mark", "Space"};
// One, one and a half and two stop bits.
inline constexpr std::array<const char*, 3> kStopBitsChoices{"1", "1.5", "2"};
// XON/XOFF, RTS/CTS handshake and none.
inline constexpr std::array<const char*, 3> kFlowControlChoices{"Xon / Xoff", "Hardware", "None"};
