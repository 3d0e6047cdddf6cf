/*
 * Keeps the program's logon start in the registry: it queries, writes and deletes a profile's
 * value in the Run key, and can remove every such value that starts this copy. Paths and names are
 * held as UTF-8 and become UTF-16 for the registry calls. AutoStartProgramFile produces the UTF-8
 * path that TAutoStartSetting compares and writes. Failures leave Enable and Disable as
 * ERegistryException, while the query returns false and the bulk removal goes on to the next
 * value.
 */
#include "app/autostart/auto_start_win.h"

#include <windows.h>

#include <iterator>
#include <vector>

#include "base/program_file.h"
#include "components/core/syserror_win.h"
#include "components/serial/registry_win.h"

// The value is read and written with the registry's UTF-16 calls: a program
// folder whose name has characters outside the ANSI code page (such as
// C:\Tools\Сканер) would reach the registry with "?" in their place through
// the ANSI calls, and Windows would start nothing at logon.

namespace {

[[noreturn]] void RaiseFailure(const char* what, long errorCode)
{
    std::string message = std::string("Start with Windows could not be ") + what;
    if (errorCode != ERROR_SUCCESS) {
        const std::string reason = SysErrorMessage(errorCode);
        message += ": " + (reason.empty() ? "error " + std::to_string(errorCode) : reason);
    }
    throw ERegistryException(message);
}

std::wstring ToWide(const std::string& text, UINT codePage)
{
    // The conversion call fails on a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::wstring Utf8ToWide(const std::string& text)
{
    return ToWide(text, CP_UTF8);
}

std::string WideToUtf8(const std::wstring& wide)
{
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                            nullptr);
    return text;
}

std::wstring ModuleFileNameW()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A result equal to the buffer's size means the path was cut, so the buffer doubles from
        // 260 characters to 520, 1040 and so on until the path and its NUL fit.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return {}; // longer than any path
        path.resize(path.size() * 2);
    }
}

// The Run key, opened for one operation.
class TRunKey {
public:
    ~TRunKey()
    {
        if (key_) RegCloseKey(key_);
    }
    explicit TRunKey(HKEY root) : root_(root) {}
    LONG Open(const std::string& path, REGSAM access)
    {
        return RegOpenKeyExW(root_, Utf8ToWide(path).c_str(), 0, access, &key_);
    }
    LONG Create(const std::string& path)
    {
        // An existing key is opened and keeps its values. The handle can set values but not query
        // them, which is enough for Enable.
        return RegCreateKeyExW(root_, Utf8ToWide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_SET_VALUE, nullptr, &key_, nullptr);
    }
    HKEY Get() const { return key_; }

private:
    HKEY root_;
    // Stays null until Open or Create succeeds; an object serves one such call, since the
    // destructor closes a single handle.
    HKEY key_ = nullptr;
};

} // namespace

TAutoStartSetting::TAutoStartSetting(std::string runKey, std::string programFile, TProfile profile, HKEY root)
    : runKey_(std::move(runKey)), programFile_(std::move(programFile)), profile_(std::move(profile)),
      root_(root)
{
}

bool TAutoStartSetting::StartsThisProgram() const
{
    TRunKey key(root_);
    if (key.Open(runKey_, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
    const std::wstring name = Utf8ToWide(profile_.AutoStartValueName());
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false; // not text: it starts nothing of ours
    // Stored text need not end in a NUL, so one zeroed character is added and kept out of the size
    // offered to the read. A value of 20 bytes gives 11 characters, of which the read may fill 10.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    // A value that grew since its size was asked no longer fits; the read fails and the answer is
    // false.
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &got) != ERROR_SUCCESS)
        return false;
    // The text ends at its first NUL (the stored one, or the one added here).
    return AutoStartStartsProgram(WideToUtf8(data.data()), programFile_, profile_);
}

void TAutoStartSetting::Enable() const
{
    if (programFile_.empty()) RaiseFailure("turned on: the program's own path is unknown", 0);
    TRunKey key(root_);
    if (const LONG rc = key.Create(runKey_); rc != ERROR_SUCCESS) RaiseFailure("turned on", rc);
    const std::wstring command = Utf8ToWide(AutoStartCommand(programFile_, profile_));
    // The size is in bytes and includes the closing NUL: a command of 24 characters is stored as
    // 50 bytes.
    const LONG rc = RegSetValueExW(key.Get(), Utf8ToWide(profile_.AutoStartValueName()).c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(command.c_str()),
                                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) RaiseFailure("turned on", rc);
}

void TAutoStartSetting::Disable() const
{
    TRunKey key(root_);
    if (const LONG rc = key.Open(runKey_, KEY_SET_VALUE); rc != ERROR_SUCCESS) {
        if (rc == ERROR_FILE_NOT_FOUND) return; // no key, no value
        RaiseFailure("turned off", rc);
    }
    const LONG rc = RegDeleteValueW(key.Get(), Utf8ToWide(profile_.AutoStartValueName()).c_str());
    // A value that is already gone is the wanted result, not a failure.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) RaiseFailure("turned off", rc);
}

std::string AutoStartProgramFile(const std::string& programFile)
{
    // For the running program the path is asked again in UTF-16, because the ANSI text may have
    // lost characters. Another path can only be converted from the ANSI code page. An empty result
    // makes Enable raise and StartsThisProgram answer false.
    if (!programFile.empty() && programFile == ProgramFileName()) return WideToUtf8(ModuleFileNameW());
    return WideToUtf8(ToWide(programFile, CP_ACP));
}

int RemoveOwnAutoStartValues(const std::string& runKey, const std::string& programFile)
{
    // The names are gathered before anything is deleted, because a deletion during the enumeration
    // would shift the indexes and skip values.
    std::vector<std::string> names;
    {
        TRunKey key(HKEY_CURRENT_USER);
        if (key.Open(runKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return 0;
        // Room for the longest value name the registry allows, 16383 characters, and its NUL.
        wchar_t name[16384];
        for (DWORD i = 0;; ++i) {
            DWORD length = static_cast<DWORD>(std::size(name));
            // The call overwrites length with the name's length, so it is set to the full buffer
            // size on each round.
            if (RegEnumValueW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.push_back(WideToUtf8(std::wstring(name, length)));
        }
    }
    int removed = 0;
    for (const std::string& name : names) {
        const std::optional<TProfile> profile = AutoStartValueProfile(name);
        if (!profile) continue;
        const TAutoStartSetting setting(runKey, programFile, *profile);
        // The name alone is not enough: a value such as "SerWedge Scale" stays when its command
        // starts a copy in another folder or names another profile.
        if (!setting.StartsThisProgram()) continue;
        try {
            setting.Disable();
            ++removed;
        } catch (const ERegistryException&) {
            // It stays; the uninstall goes on.
        }
    }
    return removed;
}
