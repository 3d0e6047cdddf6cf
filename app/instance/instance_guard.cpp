/*
 * Judges a mutex-creation error code and writes the security descriptor text for one user.
 */
#include "app/instance/instance_guard.h"

bool AnotherInstanceRuns(uint32_t lastError)
{
    return lastError == kErrorAlreadyExists || lastError == kErrorAccessDenied;
}

std::string SharedObjectSddl(const std::string& userSid)
{
    // P keeps inherited entries out of the access list.
    return "D:P(A;;GA;;;" + userSid + ")(A;;GA;;;SY)S:(ML;;NW;;;LW)";
}
