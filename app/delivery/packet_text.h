#pragma once
// What of a packet is typed: its bytes without the blanks and control
// characters (codes 32 and below) at either end.

#include <string>

std::string TrimPacketText(const std::string& data);
