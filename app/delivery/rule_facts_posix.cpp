/*
 * Answers what rule templates ask about time and computer name through POSIX calls and
 * std::chrono. Time of day comes from the system clock, ticks from the steady one, so resetting
 * the clock leaves tick differences alone.
 */
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "app/delivery/rule_facts.h"

namespace {

class TPosixRuleFacts final : public TRuleFacts {
public:
    int64_t NowMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }

    uint32_t TickNow() override
    {
        using namespace std::chrono;
        // Only the low 32 bits are kept; ClockTimeOfTick's unsigned subtraction allows for the
        // wrap.
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    TLocalTime LocalTime(int64_t ms) override
    {
        const time_t seconds = static_cast<time_t>(ms / 1000);
        struct tm local {};
        localtime_r(&seconds, &local);
        // tm counts years from 1900 and months from 0.
        return {local.tm_year + 1900, local.tm_mon + 1,           local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec,         static_cast<int>(ms % 1000)};
    }

    std::string ComputerName() override
    {
        char name[256] = {};
        // The last byte stays zero even if a long name is cut.
        if (gethostname(name, sizeof name - 1) != 0) return {};
        return name;
    }
};

} // namespace

std::unique_ptr<TRuleFacts> MakeSystemRuleFacts()
{
    return std::make_unique<TPosixRuleFacts>();
}
