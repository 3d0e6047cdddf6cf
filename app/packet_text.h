#pragma once
// What of a packet is typed: its bytes without the blanks and control
// characters (codes 32 and below) at either end.

#include <cstddef>
#include <string>

std::string TrimPacketText(const std::string& data);

// A device's text read as a key string: its raw control bytes, those that
// literal typing does not type either (below 0x20 except tab, CR and LF,
// and DEL), are dropped and counted, so that none acts in the target; key
// string items such as ^v or {BS} keep their meaning.
std::string WithoutUntypedControls(const std::string& text, size_t& removed);
