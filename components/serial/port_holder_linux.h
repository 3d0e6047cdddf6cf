#pragma once
// Who holds a serial device: the processes that have it open, found
// through /proc/PID/fd (the processes of other users are found only by
// root), named "1234 (minicom)".

#include <string>
#include <vector>

// The holders of the device at path, except this process; empty when none
// can be found.
std::vector<std::string> PortHolders(const std::string& path);
