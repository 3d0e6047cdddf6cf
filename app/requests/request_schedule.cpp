/*
 * Decides when requests go to the device. Send is the common way in: it puts a request off while a
 * packet is typed or waits, skips it while an earlier one is in flight, and otherwise passes it to
 * SendNow, which starts the wait for an answer. PacketArrived or AnswerTimeout ends that wait. The
 * port's opening and closing start and stop the interval, and the timers are made at first use and
 * then kept.
 */
#include "app/requests/request_schedule.h"

#include <algorithm>
#include <utility>

#include "app/settings/request_settings.h"
#include "app/settings/request_text.h"
#include "app/settings/settings.h"
#include "packets/timer_host.h"

TRequestSchedule::TRequestSchedule(TRequestLink& link, TTell tell) : link_(link), tell_(std::move(tell)) {}

TRequestSchedule::~TRequestSchedule() = default;

void TRequestSchedule::Configure(const TSettings& settings)
{
    // A text that cannot be used (for this device) is no request.
    const auto steps = [&settings](const char* name, const std::string& text) {
        // Unusable text becomes an empty list of steps, which the rest of the class takes as no
        // request.
        return RequestTextProblem(name, text, settings.NetworkPort) ? TLineSteps{}
                                                                    : ParseRequestText(text).Steps;
    };
    request_ = steps("Request", settings.Request);
    connectRequest_ = steps("ConnectRequest", settings.ConnectRequest);
    // Zero turns the interval off, and likewise the timeout below, so an unusable value disables
    // that part alone.
    intervalMs_ = RequestIntervalProblem(settings.RequestInterval) ? 0 : settings.RequestInterval;
    timeoutMs_ = RequestTimeProblem("RequestTimeout", settings.RequestTimeout) ? 0 : settings.RequestTimeout;
    afterPacket_ = settings.RequestAfterPacket;
    // Waits begun under the old settings are dropped, and an open port starts a full new interval.
    StopTimers();
    awaiting_ = awaitingManual_ = silent_ = false;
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
    // Each opening allows one new notice about a closed port.
    toldClosed_ = false;
    // Goes straight to SendNow, so the connect request is neither put off nor skipped. It also
    // comes before the interval starts.
    if (!connectRequest_.empty()) SendNow(TRequestSource::Opening, connectRequest_);
    StartInterval();
}

void TRequestSchedule::PortClosed()
{
    open_ = false;
    StopTimers();
    // Requests that fell due before the closing must not go out at the next opening.
    deferred_.clear();
    awaiting_ = awaitingManual_ = false;
}

void TRequestSchedule::SetTyping(bool typing)
{
    typing_ = typing;
    // Called for both values: SendDeferred checks the two flags itself, so requests go out only
    // when neither typing nor waiting holds them.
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
    // The list is emptied first, because Send may put a request off again into deferred_.
    due.swap(deferred_);
    // One of the user's requests is preferred as the source, so that its sending and a missing
    // answer are told. With an interval tick first and a user's request second, the second one is
    // sent.
    const bool manual = std::any_of(due.begin(), due.end(), [](TRequestSource s) { return !Automatic(s); });
    Send(manual ? *std::find_if(due.begin(), due.end(), [](TRequestSource s) { return !Automatic(s); })
                : due.front());
}

void TRequestSchedule::PacketArrived()
{
    // Any packet counts as the answer, whether or not it was asked for.
    if (answer_) answer_->Kill();
    awaiting_ = awaitingManual_ = false;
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
    // Checked before the request in flight: a request during typing is kept for later, while one
    // that meets an unanswered request is dropped and counted.
    if (typing_ || waiting_) {
        deferred_.push_back(source);
        return;
    }
    if (InFlight()) {
        Skip();
        return;
    }
    SendNow(source, request_);
}

void TRequestSchedule::Skip()
{
    ++skipped_;
    if (skipQuiet_) return;
    // The first skip is told at once with a count of 1. Three more before the timer's next tick
    // are then told together as 3, and a tick that finds none stops the timer.
    SkipNoticeTick();
    skipQuiet_ = true;
    if (!skipNotice_) skipNotice_ = MakeTimerHost([this] { SkipNoticeTick(); });
    skipNotice_->Start(kSkipNoticeMs);
}

// The skipped requests of the minute are told; a minute without any ends
// the quiet, so that the next skip is told at once.
void TRequestSchedule::SkipNoticeTick()
{
    if (skipped_ == 0) {
        skipQuiet_ = false;
        if (skipNotice_) skipNotice_->Kill();
        return;
    }
    // The count starts again from zero for the next notice.
    const uint32_t count = std::exchange(skipped_, 0);
    tell_("Request skipped: the one before is still waiting (" + std::to_string(count) + " skipped)", false);
}

void TRequestSchedule::SendNow(TRequestSource source, const TLineSteps& steps)
{
    if (!link_.IsOpen() || !link_.Send(steps)) {
        // Told once until the port opens again; otherwise each interval tick would add a line to
        // the log.
        if (!toldClosed_) tell_("Request not sent: " + link_.PortName() + " is closed", false);
        toldClosed_ = true;
        return;
    }
    if (!Automatic(source)) tell_("Request sent: " + DescribeSteps(steps), false);
    // The connect request expects no answer, and a timeout of 0 means that none is awaited.
    if (source == TRequestSource::Opening || timeoutMs_ == 0) return;
    awaiting_ = true;
    // Remembered for AnswerTimeout, which tells a missing answer to the user's request even during
    // a silent run.
    awaitingManual_ = !Automatic(source);
    if (!answer_) answer_ = MakeTimerHost([this] { AnswerTimeout(); });
    answer_->Start(timeoutMs_);
}

void TRequestSchedule::IntervalTick()
{
    Send(TRequestSource::Interval);
}

void TRequestSchedule::AnswerTimeout()
{
    // The timer repeats until killed, but each request has one timeout.
    answer_->Kill();
    // Saved before the flags are cleared, as the choice below still needs it.
    const bool manual = awaitingManual_;
    awaiting_ = awaitingManual_ = false;
    // Held back, not missing: the packet that follows ends the wait.
    if (link_.InputWaiting()) return;
    // Each of the user's is told; of the automatic ones the first of a run.
    const bool tell = manual || !silent_;
    // Only automatic requests begin a silent run. With timeouts of two automatic requests and then
    // a manual one, the first and the third are told; the next packet ends the run in
    // PacketArrived.
    if (!manual) silent_ = true;
    if (tell) tell_("No answer to the request", true);
}
