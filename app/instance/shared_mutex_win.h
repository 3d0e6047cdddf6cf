#pragma once
// Named mutexes and events that every instance of the user can open,
// elevated or not
// (see instance_guard.h). Windows only.

#include <windows.h>

#include <string>

// CreateMutexA with the shared objects' security descriptor (the system's
// default when the descriptor cannot be built); GetLastError as CreateMutexA
// leaves it (ERROR_ALREADY_EXISTS when the mutex existed).
HANDLE CreateSharedMutex(const std::string& name, bool initialOwner);
// A manual-reset event, not set, created (or opened) in the same way.
HANDLE CreateSharedEvent(const std::string& name);
