#pragma once
// The program's log as both programs keep it: every line (debug ones
// included), stamped with date and time, the file never above 20480 bytes
// and a new one at every start; and where the Linux program keeps it,
// $XDG_STATE_HOME/serwedge (by default ~/.local/state/serwedge).

#include <cstddef>
#include <string>

class TLogFile;

inline constexpr size_t kProgramLogSizeLimit = 20480;

// The size rule, the level and the stamps of the program's log.
void SetUpProgramLog(TLogFile& log);

// The folder of the Linux program's files of one kind after the XDG base
// directory rules: xdgHome (the value of $XDG_STATE_HOME, $XDG_CONFIG_HOME,
// ...) when it is an absolute path, else home + fallback (".local/state",
// ".config"); then "/serwedge". Empty when neither gives an absolute path.
std::string XdgProgramFolder(const char* xdgHome, const char* home, const std::string& fallback);
