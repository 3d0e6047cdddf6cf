#pragma once
// The data processor's timer: Interval, Enabled and OnTimer; runs the
// platform's repeating timer while all three allow it. Exceptions that leave
// OnTimer are discarded.

#include <cstdint>
#include <functional>
#include <memory>

#include "components/core/component.h"
#include "timer_host.h"

class TProcessorTimer : public TObject {
public:
    using TTimerEvent = std::function<void(TObject* sender)>;

    TProcessorTimer();
    ~TProcessorTimer() override;
    const char* ClassName() const override { return "TProcessorTimer"; }

    uint32_t Interval = 1000; // written directly; takes effect at the next UpdateTimer

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    const TTimerEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TTimerEvent handler);

    void UpdateTimer();

private:
    void Tick();

    TTimerEvent onTimer_;
    bool enabled_ = true;
    std::unique_ptr<TTimerHost> host_;
};
