#include "processor_timer.h"

TProcessorTimer::TProcessorTimer() : host_(MakeTimerHost([this] { Tick(); })) {}

TProcessorTimer::~TProcessorTimer()
{
    enabled_ = false;
    UpdateTimer();
}

void TProcessorTimer::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TProcessorTimer::SetOnTimer(TTimerEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TProcessorTimer::UpdateTimer()
{
    host_->Kill();
    if (Interval != 0 && enabled_ && onTimer_) host_->Start(Interval);
}

void TProcessorTimer::Tick()
{
    if (!enabled_ || !onTimer_) return;
    // Called from a copy: the handler may replace OnTimer while it runs.
    const TTimerEvent handler = onTimer_;
    try {
        handler(this);
    } catch (...) {
        // A failed expiry ends here; the timer goes on as it was left.
    }
}
