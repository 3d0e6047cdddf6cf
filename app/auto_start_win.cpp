/*
 * Switches the program's per-user logon start on and off and tells whether it is on, through one
 * registry value whose name comes from the profile. Each operation opens the key afresh, so a
 * change made elsewhere is seen at the next call. Enabling and disabling report failure as
 * ERegistryException, while the query answers false.
 */
#include "auto_start_win.h"

#include <windows.h>

#include "components/serial/registry_win.h"
#include "components/core/syserror_win.h"

namespace {

[[noreturn]] void RaiseFailure(const char* what, long errorCode)
{
    std::string message = std::string("Start with Windows could not be ") + what;
    // ERROR_SUCCESS means there is no system reason to append, as when the program's path is
    // unknown.
    if (errorCode != ERROR_SUCCESS) {
        const std::string reason = SysErrorMessage(errorCode);
        message += ": " + (reason.empty() ? "error " + std::to_string(errorCode) : reason);
    }
    throw ERegistryException(message);
}

} // namespace

TAutoStartSetting::TAutoStartSetting(std::string runKey, std::string programFile, TProfile profile)
    : runKey_(std::move(runKey)), programFile_(std::move(programFile)), profile_(std::move(profile))
{
}

bool TAutoStartSetting::StartsThisProgram() const
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(runKey_)) return false;
    try {
        return AutoStartStartsProgram(reg.ReadString(profile_.AutoStartValueName()), programFile_, profile_);
    } catch (const ERegistryException&) {
        return false; // not text: it starts nothing of ours
    }
}

void TAutoStartSetting::Enable() const
{
    if (programFile_.empty()) RaiseFailure("turned on: the program's own path is unknown", 0);
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(runKey_, true)) RaiseFailure("turned on", reg.LastError());
    try {
        reg.WriteString(profile_.AutoStartValueName(), AutoStartCommand(programFile_, profile_));
    } catch (const ERegistryException&) {
        // The registry error is replaced by one that names the failed action and gives the
        // system's reason.
        RaiseFailure("turned on", reg.LastError());
    }
}

void TAutoStartSetting::Disable() const
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(runKey_, false)) {
        if (reg.LastError() == ERROR_FILE_NOT_FOUND) return; // no key, no value
        RaiseFailure("turned off", reg.LastError());
    }
    // A value that is already absent counts as turned off, so a repeated call succeeds.
    if (!reg.DeleteValue(profile_.AutoStartValueName()) && reg.LastError() != ERROR_FILE_NOT_FOUND)
        RaiseFailure("turned off", reg.LastError());
}
