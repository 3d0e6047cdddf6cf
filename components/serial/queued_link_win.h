#pragma once
// TQueuedLink: what a device link (device_link.h) that reads on a thread of
// its own does with the received data on the main thread. The thread pushes
// what it reads into the link's receive queue (receive_queue.h) and posts
// the link's event message, with the generation of the open it reads for, to
// the link's hidden window; the window procedure of the link passes that
// message to HandleReceiveEvent. From there the queued blocks go, in order,
// to the data processor: at most kMaxBlocksPerMessage blocks a message (the
// rest comes back through the message loop), never while a ReceiveHold
// stands (the last hold to go brings them), and never into a processor that
// is still handling a block (an event that comes meanwhile is handled once
// the outer hand-over is done).
//
// The generation changes at every open and close of the derived link, so
// that a message of an earlier open is dropped. An exception that leaves the
// processor is logged ("Comm: Fatal Error: 0, 2, <message>") and shown in
// ErrorBox, and the hand-over goes on. The link may be destroyed from inside
// the processor: nothing of it is touched after that.
//
// The serial port and the network link derive from it; they open and close
// (active_, generation_, queue_) and tell their reading thread what the main
// thread did (ReceiveMessageTaken, ReceiveRoomFreed). Main thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/core/device_link.h"
#include "components/core/hidden_window_win.h"
#include "components/log/log_intf.h"
#include "components/serial/receive_queue.h"

class TQueuedLink : public TDeviceLink {
public:
    // The "detail" of the fatal error log line of a failed hand-over.
    enum : uint32_t { kFatalReceive = 2 };
    // Blocks handed over for one message: the window, the tray and the
    // timers are served in between.
    static constexpr int kMaxBlocksPerMessage = 16;

    // eventMessage: the message the reading thread posts to the window.
    TQueuedLink(TComponent* owner, UINT eventMessage);
    const char* ClassName() const override { return "TQueuedLink"; }

    bool Active() const override { return active_; }

    TCustomLogFile* Log() const { return log_; }
    void SetLog(TCustomLogFile* value);

    // The clock of the arrival ticks (GetTickCount when empty); called on
    // the reading thread. Set before opening.
    std::function<uint32_t()> TickCount;
    // The bound of the receive queue, from the next open on.
    size_t ReceiveQueueCapacity = TReceiveQueue::kDefaultCapacity;
    // Bytes received and not yet handed over.
    size_t ReceiveQueued() const override { return queue_ ? queue_->Size() : 0; }

    // While a block is handed to the processor: when it arrived.
    bool ReceivedTick(uint32_t& tick) const override;
    uint32_t ReceivedAgeMs() const override;

    // The hidden window that receives the reading thread's messages.
    HWND MessageWindow() const { return window_.Handle(); }

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void ReceiveReleased() override;

    // The event message of the reading thread of generation.
    void HandleReceiveEvent(WPARAM generation);
    // Hands queued blocks of generation over (see above); what is left is
    // posted again.
    void DeliverQueued(uint64_t generation);

    // Told of each event message taken: pushes from now on bring one of
    // their own.
    virtual void ReceiveMessageTaken() = 0;
    // Told of each block taken out of the queue: there is room again.
    virtual void ReceiveRoomFreed() = 0;
    // The link's news for the log and OnNotice (a full queue, a line error),
    // before the blocks of an event are handed over.
    virtual void TellNotices() = 0;
    // A block went to the processor without an exception.
    virtual void BlockHandedOver() {}

    // The log line "Comm: " + text.
    void LogLine(TDetailLevel level, const std::string& text);
    // "Fatal Error: code, detail, message", the log line of a failure.
    static std::string FatalLine(DWORD code, uint32_t detail, const std::string& message);
    // Now on the clock of the arrival ticks.
    uint32_t Now() const;
    // Posts the event message of generation (data waits in the queue).
    void PostReceiveEvent(uint64_t generation);

    THiddenWindow window_;
    bool active_ = false;
    uint64_t generation_ = 0;              // changes at every open and close
    std::shared_ptr<TReceiveQueue> queue_; // the open link's
    bool receiving_ = false;               // inside the hand-over
    // False once the link is being destroyed (the derived destructor says
    // so first).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    void ReportReceiveFailure(const std::string& message);

    UINT eventMessage_;
    TCustomLogFile* log_ = nullptr;
    bool heldEvent_ = false; // an event arrived during a hold
    WPARAM heldGeneration_ = 0;
    bool deferred_ = false; // an event arrived during the hand-over
    WPARAM deferredGeneration_ = 0;
    bool handing_ = false;     // a queued block is with the processor
    uint32_t handingTick_ = 0; // its arrival tick
};
