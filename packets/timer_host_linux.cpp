// Timer host on Linux: a repeating timer of the event loop of the thread
// that made it (components/core/event_loop_linux.h), run by that loop
// between other work, as WM_TIMER is on Windows.

#include "components/core/event_loop_linux.h"
#include "components/core/sysutils.h"
#include "timer_host.h"

namespace {

class LinuxTimerHost final : public TTimerHost {
public:
    explicit LinuxTimerHost(std::function<void()> onTick) : onTick_(std::move(onTick)), loop_(TEventLoop::Current())
    {
        // Without a loop the timer would never expire: say so now.
        if (!loop_) throw Exception("Cannot make the processor timer: the thread runs no event loop");
    }
    LinuxTimerHost(const LinuxTimerHost&) = delete;
    LinuxTimerHost& operator=(const LinuxTimerHost&) = delete;
    ~LinuxTimerHost() override { Kill(); }
    void Start(uint32_t milliseconds) override
    {
        Kill();
        timer_ = loop_->AddTimer(milliseconds, true, [this] {
            // Called from a copy: the callback may free this host.
            const std::function<void()> tick = onTick_;
            try {
                tick();
            } catch (...) {
                // As on Windows, exceptions never leave the timer.
            }
        });
    }
    void Kill() override
    {
        if (timer_) loop_->KillTimer(timer_);
        timer_ = 0;
    }

private:
    std::function<void()> onTick_;
    TEventLoop* loop_;
    int timer_ = 0;
};

} // namespace

std::unique_ptr<TTimerHost> MakeTimerHost(std::function<void()> onTick)
{
    return std::make_unique<LinuxTimerHost>(std::move(onTick));
}
