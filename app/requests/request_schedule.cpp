#include "app/requests/request_schedule.h"

#include <algorithm>

#include "app/settings/request_settings.h"
#include "app/settings/request_text.h"
#include "app/settings/settings.h"
#include "packets/timer_host.h"

TRequestSchedule::TRequestSchedule(TRequestLink& link, TTell tell) : link_(link), tell_(std::move(tell)) {}

TRequestSchedule::~TRequestSchedule() = default;

void TRequestSchedule::Configure(const TSettings& settings)
{
    request_ = ParseRequestText(settings.Request).Steps;
    connectRequest_ = ParseRequestText(settings.ConnectRequest).Steps;
    intervalMs_ = RequestIntervalProblem(settings.RequestInterval) ? 0 : settings.RequestInterval;
    timeoutMs_ = RequestTimeProblem("RequestTimeout", settings.RequestTimeout) ? 0 : settings.RequestTimeout;
    afterPacket_ = settings.RequestAfterPacket;
    StopTimers();
    watching_ = manualWaiting_ = automaticWaiting_ = silent_ = false;
    if (open_) StartInterval();
}

void TRequestSchedule::StartInterval()
{
    if (request_.empty() || intervalMs_ == 0) return;
    if (!interval_) interval_ = MakeTimerHost([this] { IntervalTick(); });
    interval_->Start(intervalMs_);
    intervalRunning_ = true;
}

void TRequestSchedule::StopTimers()
{
    if (interval_) interval_->Kill();
    if (answer_) answer_->Kill();
    intervalRunning_ = false;
}

void TRequestSchedule::PortOpened()
{
    open_ = true;
    toldClosed_ = false;
    if (!connectRequest_.empty()) SendNow(TRequestSource::Opening, connectRequest_);
    StartInterval();
}

void TRequestSchedule::PortClosed()
{
    open_ = false;
    StopTimers();
    deferred_.clear();
    watching_ = manualWaiting_ = automaticWaiting_ = false;
}

void TRequestSchedule::SetTyping(bool typing)
{
    typing_ = typing;
    SendDeferred();
}

void TRequestSchedule::SetWaiting(bool waiting)
{
    waiting_ = waiting;
    SendDeferred();
}

void TRequestSchedule::SendDeferred()
{
    if (typing_ || waiting_ || deferred_.empty()) return;
    // One request for all that fell due: the device answers each once.
    std::vector<TRequestSource> due;
    due.swap(deferred_);
    const bool manual = std::any_of(due.begin(), due.end(), [](TRequestSource s) { return !Automatic(s); });
    Send(manual ? *std::find_if(due.begin(), due.end(), [](TRequestSource s) { return !Automatic(s); })
                : due.front());
}

void TRequestSchedule::PacketArrived()
{
    if (answer_) answer_->Kill();
    watching_ = manualWaiting_ = automaticWaiting_ = false;
    if (silent_) {
        silent_ = false;
        tell_("The device answers again", true);
    }
}

void TRequestSchedule::PacketDone()
{
    if (afterPacket_ && open_) Send(TRequestSource::AfterPacket);
}

void TRequestSchedule::Send(TRequestSource source)
{
    if (request_.empty()) return;
    if (typing_ || waiting_) {
        deferred_.push_back(source);
        return;
    }
    SendNow(source, request_);
}

void TRequestSchedule::SendNow(TRequestSource source, const TLineSteps& steps)
{
    if (!link_.IsOpen() || !link_.Send(steps)) {
        if (!toldClosed_) tell_("Request not sent: " + link_.PortName() + " is closed", false);
        toldClosed_ = true;
        return;
    }
    if (!Automatic(source)) tell_("Request sent: " + DescribeSteps(steps), false);
    if (source == TRequestSource::Opening || timeoutMs_ == 0) return;
    // While a run of unanswered automatic requests stands, only a packet
    // ends it: nothing is watched for them.
    if (Automatic(source) && silent_) return;
    (Automatic(source) ? automaticWaiting_ : manualWaiting_) = true;
    if (watching_) return; // the oldest unanswered request's time runs
    watching_ = true;
    if (!answer_) answer_ = MakeTimerHost([this] { AnswerTimeout(); });
    answer_->Start(timeoutMs_);
}

void TRequestSchedule::IntervalTick()
{
    Send(TRequestSource::Interval);
}

void TRequestSchedule::AnswerTimeout()
{
    answer_->Kill();
    // Held back, not missing: the packet that follows ends the wait.
    if (link_.InputWaiting()) {
        watching_ = manualWaiting_ = automaticWaiting_ = false;
        return;
    }
    const bool manual = manualWaiting_;
    const bool automatic = automaticWaiting_;
    watching_ = manualWaiting_ = automaticWaiting_ = false;
    const bool tellAutomatic = automatic && !silent_;
    if (automatic) silent_ = true;
    if (manual || tellAutomatic) tell_("No answer to the request", true);
}
