/*
 * Answers what rule templates ask about time and computer name through the Windows API. NowMs
 * turns the system's 100-nanosecond count into milliseconds since 1970, and LocalTime turns such a
 * value back before converting it to the computer's zone.
 */
#include <windows.h>

#include "app/delivery/rule_facts.h"

namespace {

// 100-nanosecond intervals from 1601 to 1970.
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;

class TWindowsRuleFacts final : public TRuleFacts {
public:
    int64_t NowMs() override
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const int64_t ticks =
            static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
        return (ticks - kFileTimeOf1970) / 10000;
    }

    // Wraps after about 49.7 days, which ClockTimeOfTick's unsigned subtraction allows for.
    uint32_t TickNow() override { return GetTickCount(); }

    TLocalTime LocalTime(int64_t ms) override
    {
        // The reverse of NowMs: 1500 ms is 15,000,000 intervals past 1970.
        const auto ticks = static_cast<uint64_t>(ms * 10000 + kFileTimeOf1970);
        FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
        // If either conversion fails, local is filled with the present time, so it is never
        // returned unset.
        SYSTEMTIME universal, local;
        // The zone's rules of that day (summer time included), not today's.
        if (!FileTimeToSystemTime(&utc, &universal) ||
            !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
            GetLocalTime(&local);
        return {local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                local.wMinute, local.wSecond, local.wMilliseconds};
    }

    std::string ComputerName() override
    {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD size = sizeof name;
        if (!GetComputerNameA(name, &size)) return {};
        // On success size no longer counts the closing zero, so it is the name's length.
        return std::string(name, size);
    }
};

} // namespace

std::unique_ptr<TRuleFacts> MakeSystemRuleFacts()
{
    return std::make_unique<TWindowsRuleFacts>();
}
