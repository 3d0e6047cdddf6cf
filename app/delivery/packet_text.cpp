/*
 * Trims a packet from both ends inward, so one made only of blanks comes out empty.
 */
#include "packet_text.h"

namespace {
bool IsBlankOrControl(char c)
{
    // As a signed char, bytes from 0x80 up would be negative and count as blanks.
    return static_cast<unsigned char>(c) <= 32;
}
} // namespace

std::string TrimPacketText(const std::string& data)
{
    size_t first = 0;
    size_t last = data.size();
    while (first < last && IsBlankOrControl(data[first])) ++first;
    while (last > first && IsBlankOrControl(data[last - 1])) --last;
    return data.substr(first, last - first);
}
