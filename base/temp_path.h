#pragma once
// The user's temporary folder, read once when the program starts.
//
// TempPath holds the folder exactly as the system reports it (as a rule with
// a trailing backslash), or the empty text when it cannot be determined. The
// program entry calls InitTempPath() during its initialization, before any
// window exists, and FinalizeTempPath() during its finalization; in between
// TempPath is read-only.

#include <string>

extern const std::string& TempPath;

// Fills TempPath from the system. Calling it again reads the folder anew.
void InitTempPath();

// Releases TempPath, leaving the empty text.
void FinalizeTempPath();
