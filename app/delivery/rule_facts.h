#pragma once
// What a rule's template asks of the system (rule_template.h): the time of
// a scan in local time, and the computer's name. The time a packet's end
// arrived is a tick of the link (milliseconds, wrapping); its time of day
// is the clock now less the ticks since. Implemented once per system:
// rule_facts_win.cpp; off Windows, rule_facts_posix.cpp.

#include <cstdint>
#include <memory>
#include <string>

#include "app/settings/rule_template.h"

class TRuleFacts {
public:
    virtual ~TRuleFacts() = default;
    // The clock now, in milliseconds since 1 January 1970 (UTC).
    virtual int64_t NowMs() = 0;
    // The tick count now, the clock of the link's arrival ticks.
    virtual uint32_t TickNow() = 0;
    // A moment of the clock in the local time of the computer.
    virtual TLocalTime LocalTime(int64_t ms) = 0;
    virtual std::string ComputerName() = 0;
};

std::unique_ptr<TRuleFacts> MakeSystemRuleFacts();

// The clock's time of a tick of the past.
inline int64_t ClockTimeOfTick(TRuleFacts& facts, uint32_t tick)
{
    const uint32_t since = facts.TickNow() - tick; // wraps as the ticks do
    return facts.NowMs() - static_cast<int64_t>(since);
}
