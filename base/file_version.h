#pragma once
// The version numbers of a file, from the fixed part of its version resource,
// and the dotted text the main window shows in its caption.

#include <cstdint>
#include <string>

// Major = high word of dwFileVersionMS, Minor = its low word, Release = high
// word of dwFileVersionLS, Build = its low word. All four are set to 0 first;
// true when the fixed version info of the file could be read. Never throws.
bool GetFileVersionNumbers(const std::string& FileName, uint16_t& Major, uint16_t& Minor,
                           uint16_t& Release, uint16_t& Build);

// "Major.Minor.Release.Build" in unsigned decimal (0 to 65535 each), or the
// empty text when the numbers cannot be read.
std::string GetFileVersionText(const std::string& FileName);
