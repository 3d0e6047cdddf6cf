#pragma once
// Names of serial ports: "COM" followed by the decimal port number.

#include <string>
#include <vector>

// "COM1", "COM12", ...
std::string ComPortName(int portNumber);

// The n of "COMn" (letters in either case, n >= 1, no blanks, no sign, no
// leading zero); -1 for any other text.
int ComPortNumber(const std::string& name);

// The port names in ascending port number, as "COMn"; names that are not of
// that form are left out, and each port appears once.
std::vector<std::string> SortComPortNames(const std::vector<std::string>& names);
