/*
 * Runs timers on a simulated clock. Hosts enter themselves in a shared list for as long as they
 * live, and Advance walks the shared time from one expiry to the next, calling their callbacks on
 * the caller's stack. The list and the time are plain globals without locking, so one thread has
 * to use them all.
 */
#include <algorithm>
#include <vector>

#include "tools/testsupport/packets/manual_clock.h"
#include "packets/timer_host.h"

namespace {

class ManualTimerHost;
uint64_t g_now = 0;
std::vector<ManualTimerHost*> g_hosts;

class ManualTimerHost final : public TTimerHost {
public:
    explicit ManualTimerHost(std::function<void()> onTick) : onTick_(std::move(onTick))
    {
        g_hosts.push_back(this);
    }
    ~ManualTimerHost() override
    {
        g_hosts.erase(std::remove(g_hosts.begin(), g_hosts.end(), this), g_hosts.end());
    }
    void Start(uint32_t milliseconds) override
    {
        // A period of 0 would leave the due time unchanged after a tick, and Advance would never
        // end.
        period_ = milliseconds == 0 ? 1 : milliseconds;
        due_ = g_now + period_;
        running_ = true;
    }
    void Kill() override { running_ = false; }

    bool running_ = false;
    uint64_t due_ = 0;
    uint64_t period_ = 0;
    std::function<void()> onTick_;
};

} // namespace

std::unique_ptr<TTimerHost> MakeTimerHost(std::function<void()> onTick)
{
    return std::make_unique<ManualTimerHost>(std::move(onTick));
}

namespace manual_clock {

uint64_t Now()
{
    return g_now;
}

void Advance(uint64_t milliseconds)
{
    const uint64_t end = g_now + milliseconds;
    for (;;) {
        ManualTimerHost* next = nullptr;
        // The search starts afresh for each tick, since a callback may start, kill, create or
        // destroy hosts. On equal due times the host registered first goes first.
        for (ManualTimerHost* h : g_hosts)
            if (h->running_ && h->due_ <= end && (!next || h->due_ < next->due_)) next = h;
        if (!next) break;
        // The callback sees its own due time as the present. With a period of 10, Advance(25)
        // ticks at 10 and 20 and ends at 25.
        g_now = next->due_;
        next->due_ += next->period_; // a window timer repeats until killed
        auto tick = next->onTick_;   // the callback may destroy the host
        tick();
    }
    g_now = end;
}

int RunningTimers()
{
    return static_cast<int>(
        std::count_if(g_hosts.begin(), g_hosts.end(), [](const ManualTimerHost* h) { return h->running_; }));
}

void Reset()
{
    for (ManualTimerHost* h : g_hosts)
        if (h->running_) h->due_ -= g_now;
    g_now = 0;
}

} // namespace manual_clock
