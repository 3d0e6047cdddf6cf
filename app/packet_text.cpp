/*
 * Cuts blanks and control characters off the ends of a packet's text, and drops the untyped
 * control characters anywhere in a text while counting them.
 */
#include "packet_text.h"

#include "keys/sendkeys.h"

namespace {
bool IsBlankOrControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // trimmed as blanks.
    return static_cast<unsigned char>(c) <= 32;
}
} // namespace

std::string TrimPacketText(const std::string& data)
{
    size_t first = 0;
    size_t last = data.size();
    while (first < last && IsBlankOrControl(data[first])) ++first;
    while (last > first && IsBlankOrControl(data[last - 1])) --last;
    // Text of blanks alone leaves first equal to last, which gives an empty string.
    return data.substr(first, last - first);
}

std::string WithoutUntypedControls(const std::string& text, size_t& removed)
{
    std::string kept;
    kept.reserve(text.size());
    removed = 0;
    for (const char c : text) {
        if (IsUntypedControlCharacter(static_cast<unsigned char>(c)))
            ++removed;
        else
            kept += c;
    }
    return kept;
}
