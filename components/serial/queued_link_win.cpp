/*
 * Turns the reading thread's window messages into ordered hand-overs of queued blocks to the data
 * processor. HandleReceiveEvent drops events of another generation and sets aside those that come
 * during a hold or a running hand-over; DeliverQueued then pops and passes the blocks. Both run
 * foreign code that may close, reopen or destroy the link, so active_, generation_ and a local
 * copy of alive_ are tested again after such calls.
 */
#include "components/serial/queued_link_win.h"

#include <exception>

#include "components/core/sysutils.h"

TQueuedLink::TQueuedLink(TComponent* owner, UINT eventMessage)
    : TDeviceLink(owner), eventMessage_(eventMessage)
{
}

void TQueuedLink::PostReceiveEvent(uint64_t generation)
{
    PostMessageA(window_.Handle(), eventMessage_, static_cast<WPARAM>(generation), 0);
}

// Handed over from the message loop, not from inside the holder.
void TQueuedLink::ReceiveReleased()
{
    // One flag stands for however many events came during the hold: a single message starts the
    // draining, and DeliverQueued posts again for what is left.
    if (!heldEvent_) return;
    heldEvent_ = false;
    PostMessageA(window_.Handle(), eventMessage_, heldGeneration_, 0);
}

void TQueuedLink::HandleReceiveEvent(WPARAM generation)
{
    // Both sides are compared as WPARAM because that type may be narrower than the 64-bit counter;
    // without the cast a large generation would never match.
    if (!active_ || generation != static_cast<WPARAM>(generation_)) return;
    // Comes before any Pop, so that a block pushed while the queue is being emptied brings a new
    // message and is not left waiting unnoticed.
    ReceiveMessageTaken();
    TellNotices();
    // Telling the notices can close or reopen the link, so the first test no longer holds here.
    if (!active_ || generation != static_cast<WPARAM>(generation_)) return;
    if (ReceiveHeld()) {
        // The bytes wait in the queue; the last hold to go brings them.
        heldEvent_ = true;
        heldGeneration_ = generation;
        return;
    }
    if (receiving_) {
        // Inside the hand-over (a nested message loop of the processor):
        // handled once that is done, so that nothing re-enters the
        // processor and nothing overtakes the block it holds.
        deferred_ = true;
        deferredGeneration_ = generation;
        return;
    }
    // The copy keeps the flag itself readable after the link that owns the other reference is
    // gone.
    const std::shared_ptr<bool> alive = alive_;
    receiving_ = true;
    try {
        // Runs again only if an event of the generation now open was deferred meanwhile. If the
        // processor reopened the link, that is the new generation, which is why generation_ is
        // passed and not the parameter.
        for (;;) {
            deferred_ = false;
            DeliverQueued(generation_);
            if (!*alive) return;
            if (!(deferred_ && active_ && deferredGeneration_ == static_cast<WPARAM>(generation_))) break;
        }
    } catch (...) {
        // Left set, the flag would make every later event deferred, with no outer loop to handle
        // it.
        if (*alive) receiving_ = false;
        throw;
    }
    receiving_ = false;
}

void TQueuedLink::DeliverQueued(uint64_t generation)
{
    const std::shared_ptr<bool> alive = alive_;
    // Holds the queue for the whole call, even if the processor closes the link and queue_ is
    // replaced.
    const std::shared_ptr<TReceiveQueue> queue = queue_;
    if (!queue) return;
    // With 40 blocks waiting and none added, three messages carry 16, 16 and 8.
    for (int block = 0; block < kMaxBlocksPerMessage; ++block) {
        if (!active_ || generation != generation_) return;
        // A hold may have begun while the previous block was processed. Testing before Pop leaves
        // the next block in the queue, in its place.
        if (ReceiveHeld()) {
            heldEvent_ = true;
            heldGeneration_ = static_cast<WPARAM>(generation);
            return;
        }
        std::optional<TReceivedBlock> received = queue->Pop();
        if (!received) return;
        ReceiveRoomFreed();
        // Marks the block as being handed over until the end of the pass, on returns and
        // exceptions alike, so its tick can still be read while a failure is reported. The
        // destructor writes to the link only if it still exists.
        struct Handing {
            TQueuedLink& link;
            const std::shared_ptr<bool>& alive;
            Handing(TQueuedLink& l, const std::shared_ptr<bool>& a, uint32_t tick) : link(l), alive(a)
            {
                link.handing_ = true;
                link.handingTick_ = tick;
            }
            ~Handing()
            {
                if (*alive) link.handing_ = false;
            }
        } handing(*this, alive, received->ArrivalTick);
        try {
            bool handled = false;
            if (TDataReceiver* processor = DataProcessor())
                processor->ProcessData(received->Bytes.data(), static_cast<int>(received->Bytes.size()),
                                       handled);
            if (!*alive) return;
            BlockHandedOver();
            if (!*alive) return;
        } catch (const std::exception& e) {
            if (!*alive) return;
            ReportReceiveFailure(ExceptionMessage(e));
        } catch (...) {
            if (!*alive) return;
            ReportReceiveFailure("Unknown exception");
        }
    }
    // More may wait: it comes back through the message loop.
    if (active_ && generation == generation_ && queue->Size() > 0) PostReceiveEvent(generation);
}

bool TQueuedLink::ReceivedTick(uint32_t& tick) const
{
    if (!handing_) return false;
    tick = handingTick_;
    return true;
}

uint32_t TQueuedLink::ReceivedAgeMs() const
{
    if (!handing_) return 0;
    // Unsigned subtraction stays right when the tick counter wraps: arrival 0xFFFFFFF0 and now
    // 0x10 give 32 ms.
    return Now() - handingTick_;
}

uint32_t TQueuedLink::Now() const
{
    return TickCount ? TickCount() : static_cast<uint32_t>(GetTickCount());
}

void TQueuedLink::ReportReceiveFailure(const std::string& message)
{
    LogLine(dlSimple, FatalLine(0, kFatalReceive, message));
    if (!ErrorBox) return;
    try {
        ErrorBox(message, "Application Error");
    } catch (...) {
        // The box itself failed; the receive handling goes on regardless.
    }
}

std::string TQueuedLink::FatalLine(DWORD code, uint32_t detail, const std::string& message)
{
    return "Fatal Error: " + std::to_string(static_cast<unsigned long>(code)) + ", " +
           std::to_string(detail) + ", " + message;
}

// --- the log -----------------------------------------------------------------------

void TQueuedLink::SetLog(TCustomLogFile* value)
{
    log_ = value;
    // The log is not owned; the notification lets Notification clear log_ before the pointer
    // dangles.
    if (value) value->FreeNotification(this);
}

void TQueuedLink::Notification(TComponent* component, TOperation operation)
{
    TDeviceLink::Notification(component, operation);
    if (operation == TOperation::opRemove && component == log_) log_ = nullptr;
}

void TQueuedLink::LogLine(TDetailLevel level, const std::string& text)
{
    if (log_) log_->LogMessage(level, "Comm: " + text);
}
