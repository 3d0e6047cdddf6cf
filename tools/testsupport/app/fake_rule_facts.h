#pragma once
// The clock and computer name of rules as a test sets them: the tick is the
// test's (the manual clock's, in the whole-way tests), the clock is Base
// plus the tick, and the local time is the clock's UTC fields moved by
// OffsetMinutes.

#include <cstdint>
#include <functional>
#include <string>

#include "app/delivery/rule_facts.h"

class FakeRuleFacts final : public TRuleFacts {
public:
    int64_t NowMs() override { return Base + static_cast<int64_t>(Tick()); }
    uint32_t TickNow() override { return Tick(); }
    TLocalTime LocalTime(int64_t ms) override { return Fields(ms + OffsetMinutes * 60000); }
    std::string ComputerName() override { return Computer; }

    // 2026-12-18 09:05:07.042 UTC.
    int64_t Base = 1797584707042;
    int64_t OffsetMinutes = 0;
    std::function<uint32_t()> Tick = [] { return 0u; };
    std::string Computer = "DESK-12";

    // The calendar's fields of a UTC time (days to civil date, proleptic
    // Gregorian).
    static TLocalTime Fields(int64_t ms)
    {
        int64_t days = ms / 86400000;
        int64_t rest = ms % 86400000;
        days += 719468;
        const int64_t era = days / 146097;
        const int64_t dayOfEra = days - era * 146097;
        const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const int64_t mp = (5 * dayOfYear + 2) / 153;
        const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
        const int64_t month = mp < 10 ? mp + 3 : mp - 9;
        const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        TLocalTime t;
        t.Year = static_cast<int>(year);
        t.Month = static_cast<int>(month);
        t.Day = static_cast<int>(day);
        t.Hour = static_cast<int>(rest / 3600000);
        rest %= 3600000;
        t.Minute = static_cast<int>(rest / 60000);
        rest %= 60000;
        t.Second = static_cast<int>(rest / 1000);
        t.Millisecond = static_cast<int>(rest % 1000);
        return t;
    }
};
