#pragma once
// What of a packet is typed: its bytes without the blanks and control
// characters (codes 32 and below) at either end, and the same again of the
// text that they decode to in the device's encoding (a byte not valid
// there, left out, may have stood between a blank and the end).

#include <cstddef>
#include <string>
#include <string_view>

std::string TrimPacketText(const std::string& data);
std::u16string TrimPacketText(std::u16string_view text);

// A device's text read as a key string: its raw control characters, those
// that literal typing does not type either (below 0x20 except tab, CR and
// LF, and DEL), are dropped and counted, so that none acts in the target;
// key string items such as ^v or {BS} keep their meaning.
std::u16string WithoutUntypedControls(std::u16string_view text, size_t& removed);
