#pragma once
// The rules of the named objects that instances of one user share (the
// single-instance guard, the typing lock), between an elevated instance and
// a normal one of the same user.
//
// An object that an elevated instance created carries its high integrity
// level by default, and a normal instance may not open it: creating it
// again fails with "access denied" instead of telling that it exists. So
// the objects are created with a security descriptor that gives the user
// (and the system) every right and labels them with the low integrity
// level, so that every instance of the user opens them whatever its level;
// and "access denied" at the guard still means that another instance holds
// it (an older copy may have created it without that descriptor).

#include <cstdint>
#include <string>

// Win32 error codes as CreateMutex leaves them.
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorAlreadyExists = 183;

// The guard's verdict from CreateMutex's outcome: whether another instance
// of the same user and profile is running (this one then ends).
bool AnotherInstanceRuns(uint32_t lastError);

// The security descriptor (SDDL) of the shared objects for the user whose
// SID is given as text ("S-1-5-21-..."): all access for the user and the
// system, no other entries, the low integrity label with no write up.
std::string SharedObjectSddl(const std::string& userSid);
