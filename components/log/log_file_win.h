#pragma once
// The log component's Windows side: the user's short date (GetDateFormatA
// with DATE_SHORTDATE) and long time (GetTimeFormatA with no flags) of the
// local time, OutputDebugStringA, and the system's version as the kernel
// reports it (RtlGetVersion, not subject to compatibility shims).
//
//   auto* logMain = new TLogFile(this, MakeWindowsLogPlatform());

#include <functional>
#include <memory>
#include <string>

#include "log_file.h"

// debugOutput replaces OutputDebugStringA (tests record with it).
std::unique_ptr<ILogPlatform>
MakeWindowsLogPlatform(std::function<void(const char* text)> debugOutput = nullptr);

// The version text used in the log header, e.g. "Windows 10.0 build 19045"
// or "Windows 6.1 build 7601 Service Pack 1".
std::string WindowsVersionText();
