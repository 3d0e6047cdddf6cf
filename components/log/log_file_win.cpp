/*
 * Supplies the log with the Windows clock in the user's formats, a debugger output and the
 * system's version text. Now reads the local time once and formats date and time from that one
 * reading, so both belong to the same moment. An injected function takes the place of the system's
 * debugger output.
 */
#include <windows.h>

#include "log_file_win.h"

namespace {

std::string LocaleDate(const SYSTEMTIME& st)
{
    char buffer[128];
    const int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, sizeof buffer);
    // The count includes the terminating null, hence n - 1; a failed call returns 0 and gives an
    // empty date.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : std::string();
}

std::string LocaleTime(const SYSTEMTIME& st)
{
    char buffer[128];
    const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : std::string();
}

class WindowsLogPlatform final : public ILogPlatform {
public:
    explicit WindowsLogPlatform(std::function<void(const char*)> debugOutput)
        : debugOutput_(std::move(debugOutput))
    {
    }
    void Now(std::string& date, std::string& time) override
    {
        SYSTEMTIME st;
        GetLocalTime(&st);
        date = LocaleDate(st);
        time = LocaleTime(st);
    }
    void DebugOutput(const std::string& text) override
    {
        // An empty function, the default, selects the system call.
        if (debugOutput_)
            debugOutput_(text.c_str());
        else
            OutputDebugStringA(text.c_str());
    }
    std::string SystemVersion() override { return WindowsVersionText(); }

private:
    std::function<void(const char*)> debugOutput_;
};

} // namespace

std::unique_ptr<ILogPlatform> MakeWindowsLogPlatform(std::function<void(const char*)> debugOutput)
{
    return std::make_unique<WindowsLogPlatform>(std::move(debugOutput));
}

std::string WindowsVersionText()
{
    // Layout of RTL_OSVERSIONINFOW; RtlGetVersion tells the truth where
    // GetVersionExA answers by the program's manifest.
    struct OsVersionInfoW {
        ULONG size, major, minor, build, platform;
        WCHAR csd[128];
    } info{};
    // The caller must fill in the structure's size before RtlGetVersion is called.
    info.size = sizeof info;
    using RtlGetVersionFn = LONG(WINAPI*)(OsVersionInfoW*);
    bool ok = false;
    // GetModuleHandleA adds no reference to the module, so there is nothing to release.
    if (HMODULE ntdll = GetModuleHandleA("ntdll.dll")) {
        auto fn = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
        ok = fn && fn(&info) == 0;
    }
    if (!ok) return "Windows (version unknown)";
    std::string text = "Windows " + std::to_string(info.major) + "." + std::to_string(info.minor) +
                       " build " + std::to_string(info.build);
    char csd[256];
    const int n = WideCharToMultiByte(CP_ACP, 0, info.csd, -1, csd, sizeof csd, nullptr, nullptr);
    // The count includes the null, so 1 means no service pack text and no trailing space is added.
    if (n > 1) text += std::string(" ") + csd;
    return text;
}
