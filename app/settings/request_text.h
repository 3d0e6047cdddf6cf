#pragma once
// The text of a request ("Request", "ConnectRequest"): what is sent to the
// device, with escapes for the bytes that cannot be typed in a field and
// items in braces for the line:
//
//   \r \n \t   carriage return, line feed, tab
//   \e         ESC (1Bh)
//   \xHH       the byte of two hexadecimal digits
//   \\         a backslash
//   {BREAK ms} a break on the line for ms milliseconds
//   {DTR ms}   DTR dropped for ms milliseconds, then raised again
//   {RTS ms}   the same for RTS
//   {WAIT ms}  a pause before the next step
//
// ms is 1 to 5000; item names are read in any case. A brace always begins an
// item: a brace to be sent is written \x7B or \x7D. Every other character is
// sent as it stands.

#include <cstdint>
#include <optional>
#include <string>

#include "components/core/line_step.h"

inline constexpr uint32_t kMaxLineItemMs = 5000;

struct TRequestText {
    TLineSteps Steps;  // empty for an empty text (no request)
    std::string Error; // "unknown escape \q at 3" (1-based), empty when good
};

TRequestText ParseRequestText(const std::string& text);

// The request as the log shows it: the bytes as they go (the log writes
// control characters as \0Dh), the items as {DTR 100}.
std::string DescribeSteps(const TLineSteps& steps);
