#pragma once
// "Start with Windows": Windows starts the program at logon when the
// per-user Run key holds the value "SerWedge" with the program's path in
// quotes. These routines make that command and tell whether a stored
// command starts this copy of the program, comparing paths as Windows does.

#include <string>

// Under HKEY_CURRENT_USER.
inline constexpr char kAutoStartRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kAutoStartValueName[] = "SerWedge";

// "C:\Tools\SerWedge.exe" -> "\"C:\Tools\SerWedge.exe\"": the quotes keep a
// path with blanks in one piece.
std::string AutoStartCommand(const std::string& programFile);

// True when command starts programFile: the path in quotes (blanks around
// it allowed) or the bare path, compared without regard to letter case and
// with "/" taken as "\". A command with arguments, another path or an empty
// program file gives false.
bool AutoStartStartsProgram(const std::string& command, const std::string& programFile);
