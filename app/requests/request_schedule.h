#pragma once
// When requests go to the device, and whether the device answers.
//
//   Interval     every RequestInterval ms while the port is open (one timer
//                at that period, none without an interval);
//   AfterPacket  after each packet the device sent (RequestAfterPacket);
//   Opening      the ConnectRequest, each time the port opens;
//   Hotkey, Tray asked by the user.
//
// A request that falls due while a packet is typed goes out after it. A
// request while the port is closed is not sent; that is logged once until
// the port opens again ("Request not sent: COM3 is closed"). Requests of
// the hotkey, the tray and at opening are logged ("Request sent: SI\0Dh\0Ah"
// once the log writes its control characters); the automatic ones are not.
//
// The answer: when no packet arrives within RequestTimeout ms of a request
// (0: not watched), "No answer to the request" is told; bytes that have
// come and wait to be handed over count as an answer on its way. For the automatic
// requests only the first of a run of unanswered ones is told, and "The
// device answers again" when a packet comes. The ConnectRequest, which may
// only set the device's mode, is not watched.
//
// At most one request is in flight on the link: from the moment it is sent
// while the port's writer still holds it, and while its answer is awaited
// (until a packet comes or RequestTimeout has passed). A request that falls
// due meanwhile, from whatever source, is skipped and counted, so that
// requests never pile up behind a slow line or a slow device (an interval
// shorter than the request's own waits, after-packet requests beside a
// timer): "Request skipped: the one before is still waiting (12 skipped)",
// at once for the first and then at most once a minute. After-packet
// requests thus form one chain, however it was started.
//
// Portable: the port is reached through TRequestLink, the timers through
// MakeTimerHost (packets/timer_host.h), and lines are told through a
// callback. Everything runs on one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/core/line_step.h"

struct TSettings;
class TTimerHost;

class TRequestLink {
public:
    virtual ~TRequestLink() = default;
    virtual bool IsOpen() const = 0;
    // "COM3".
    virtual std::string PortName() const = 0;
    // Hands the steps to the port's writer without waiting for them; false
    // when the port cannot take them (closed).
    virtual bool Send(const TLineSteps& steps) = 0;
    // Bytes have come from the device that wait to be handed over (while the
    // tray menu, the Options window or a box holds them back): an answer is
    // on its way.
    virtual bool InputWaiting() const = 0;
    // Steps sent before are still queued or going out.
    virtual bool Sending() const = 0;
};

enum class TRequestSource : uint8_t { Interval, AfterPacket, Opening, Hotkey, Tray };

class TRequestSchedule {
public:
    // tell(text, balloon): a line for the log, and for the tray's balloon
    // too when balloon is set.
    using TTell = std::function<void(const std::string& text, bool balloon)>;

    TRequestSchedule(TRequestLink& link, TTell tell);
    ~TRequestSchedule();

    // The requests of settings; a value that cannot be used leaves its part
    // off (request_settings.h tells about it). Takes effect at once: with
    // the port open, the interval restarts.
    void Configure(const TSettings& settings);
    // A request is set: the tray menu offers "Send request".
    bool HasRequest() const { return !request_.empty(); }

    // The port has opened: the ConnectRequest goes out, the interval runs.
    void PortOpened();
    // The port has closed: nothing runs until it opens again.
    void PortClosed();
    // A packet is typed (true) or has been (false): requests wait meanwhile.
    void SetTyping(bool typing);
    // Received data waits to be typed (true: the workstation is locked, the
    // wrong window is in front) or no longer does (false): requests wait
    // too, so that answers do not pile up meanwhile; one goes when it ends.
    void SetWaiting(bool waiting);
    // A packet arrived from the device (an answer, whatever it holds);
    // with RequestAfterPacket, the next request follows once it is done.
    void PacketArrived();
    void PacketDone();
    // The user asks for the request.
    void Send(TRequestSource source);

    // The interval timer runs.
    bool IntervalRunning() const { return intervalRunning_; }

    // The most often skipped requests are told.
    static constexpr uint32_t kSkipNoticeMs = 60000;

private:
    void SendNow(TRequestSource source, const TLineSteps& steps);
    void IntervalTick();
    void AnswerTimeout();
    bool InFlight() const { return awaiting_ || link_.Sending(); }
    void Skip();
    void SkipNoticeTick();
    void StartInterval();
    void StopTimers();
    // Typing or waiting has ended: one request for all that fell due.
    void SendDeferred();
    static bool Automatic(TRequestSource source)
    {
        return source == TRequestSource::Interval || source == TRequestSource::AfterPacket;
    }

    TRequestLink& link_;
    TTell tell_;
    TLineSteps request_;
    TLineSteps connectRequest_;
    uint32_t intervalMs_ = 0;
    uint32_t timeoutMs_ = 0;
    bool afterPacket_ = false;
    std::unique_ptr<TTimerHost> interval_;
    std::unique_ptr<TTimerHost> answer_;
    std::unique_ptr<TTimerHost> skipNotice_;
    bool intervalRunning_ = false;
    bool open_ = false;
    bool typing_ = false;
    bool waiting_ = false;
    // Requests that fell due while a packet was typed.
    std::vector<TRequestSource> deferred_;
    bool toldClosed_ = false;
    // The answer to the request in flight is awaited; whether the user
    // asked for that request.
    bool awaiting_ = false;
    bool awaitingManual_ = false;
    // Skipped requests not told yet; the skip notice's quiet minute runs.
    uint32_t skipped_ = 0;
    bool skipQuiet_ = false;
    // A run of unanswered automatic requests has been told.
    bool silent_ = false;
};
