#pragma once
// The version numbers of a file, from the fixed part of its version resource,
// and the dotted text the main window shows in its caption.

#include <cstdint>
#include <string>

// major = high word of dwFileVersionMS, minor = its low word, release = high
// word of dwFileVersionLS, build = its low word. All four are set to 0 first;
// true when the fixed version info of the file could be read. Never throws.
bool GetFileVersionNumbers(const std::string& fileName, uint16_t& major, uint16_t& minor, uint16_t& release,
                           uint16_t& build);

// "Major.Minor.Release.Build" in unsigned decimal (0 to 65535 each), or the
// empty text when the numbers cannot be read.
std::string GetFileVersionText(const std::string& fileName);
