#pragma once
// The system's text for a Win32 error code, as FormatMessageA gives it,
// without the trailing line break.

#include <string>

std::string SysErrorMessage(unsigned long errorCode);
