#pragma once
// The priority of a log line for the system journal, as a program that
// logs to standard error tells it (sd-daemon(3)): "<3>" error, "<4>"
// warning, "<6>" information, "<7>" debug, in front of each line. The
// program's lines carry no level of their own beyond simple and debug; the
// journal's is read from what the line says, so that a lost port or a
// failed packet stands out in `journalctl -p warning`.

#include <string>
#include <string_view>

#include "components/log/log_intf.h"

// The priority digit (0 to 7) of a line's text (without its time stamp)
// logged at level.
int JournalPriority(std::string_view text, TDetailLevel level);

// "<N>" and the line, for standard error.
std::string JournalLine(std::string_view line, int priority);
