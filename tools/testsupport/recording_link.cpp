/*
 * Plays a device link in memory. Fed bytes queue as blocks stamped with their arrival tick, and
 * Pump hands them to the data processor while the link is open and not held. Opening goes either
 * straight through SetActive or by BeginOpen and a later FinishOpen, and both ways end in Open.
 * Requested and lost closes share Close, which discards the waiting blocks.
 */
#include "tools/testsupport/recording_link.h"

#include <exception>
#include <utility>

#include "components/core/sysutils.h"

TRecordingLink::TRecordingLink(TComponent* owner, std::string name)
    : TDeviceLink(owner), name_(std::move(name))
{
}

TRecordingLink::~TRecordingLink()
{
    // Done in this destructor, while the members and this class's overrides still exist for
    // whoever is notified.
    SendFreeNotifications();
}

void TRecordingLink::Feed(const std::string& bytes)
{
    if (!active_ || bytes.empty()) return;
    waiting_.push_back(TBlock{bytes, Tick()});
    Pump();
}

void TRecordingLink::Pump()
{
    // Inside the hand-over (a receiver that pumps): the outer call goes on.
    if (handing_) return;
    // The conditions are checked again for each block, because the receiver may close the link or
    // take a hold while handling one.
    while (active_ && !ReceiveHeld() && !waiting_.empty()) {
        // The block is taken out of the queue before the call, since a receiver that closes the
        // link clears waiting_.
        const TBlock block = std::move(waiting_.front());
        waiting_.pop_front();
        struct Handing {
            TRecordingLink& link;
            Handing(TRecordingLink& l, uint32_t tick) : link(l)
            {
                link.handing_ = true;
                link.handingTick_ = tick;
            }
            // Also runs when the receiver throws. Were handing_ left set, Pump would return early
            // from then on.
            ~Handing() { link.handing_ = false; }
        } handing(*this, block.Tick);
        TDataReceiver* processor = DataProcessor();
        // Without a processor the block is already off the queue and is lost.
        if (!processor) continue;
        try {
            bool handled = false;
            processor->ProcessData(reinterpret_cast<const uint8_t*>(block.Bytes.data()),
                                   static_cast<int>(block.Bytes.size()), handled);
        } catch (const std::exception& e) {
            // When the exception goes on to the test, the blocks behind this one stay queued for
            // the next Pump.
            if (!ErrorBox) throw;
            ErrorBox(ExceptionMessage(e), "Application Error");
        }
    }
}

size_t TRecordingLink::Waiting() const
{
    size_t n = 0;
    for (const TBlock& block : waiting_) n += block.Bytes.size();
    return n;
}

void TRecordingLink::Lose()
{
    Close(crDeviceFailure);
}

void TRecordingLink::SetActive(bool value)
{
    if (!value) {
        // At most one of these two calls has an effect: a pending open is cancelled, or an open
        // link is closed.
        CancelOpen();
        Close(crRequested);
        return;
    }
    if (active_) return;
    if (FailOpens) {
        Journal.push_back("open failed");
        throw Exception(OpenFailure);
    }
    Open();
}

TDeviceLink::TOpenStart TRecordingLink::BeginOpen(uint32_t waitMs)
{
    (void)waitMs;
    if (active_) return TOpenStart::Opened;
    if (opening_) return TOpenStart::Pending;
    if (SlowOpens) {
        opening_ = true;
        openError_.clear();
        Journal.push_back("open pending");
        return TOpenStart::Pending;
    }
    // With FailOpens set this throws, so a failed immediate open reaches the caller as an
    // exception and not through OpenError.
    SetActive(true);
    return TOpenStart::Opened;
}

void TRecordingLink::FinishOpen()
{
    if (!opening_) return;
    // Cleared first, so that OnOpenDone finds the attempt over and may begin another.
    opening_ = false;
    if (FailOpens) {
        Journal.push_back("open failed");
        openError_ = OpenFailure;
    } else {
        Open();
    }
    if (OnOpenDone) OnOpenDone(this);
}

void TRecordingLink::CancelOpen()
{
    if (!opening_) return;
    opening_ = false;
    Journal.push_back("open cancelled");
}

void TRecordingLink::Open()
{
    // Set before the notification, so that receivers told of the opening find the link active and
    // can write to it.
    active_ = true;
    Journal.push_back("open");
    NotifyMedium(mekOpened);
}

void TRecordingLink::Close(TCloseReason reason)
{
    if (!active_) return;
    // Cleared before the announcement, so a handler that closes the link again returns at once and
    // the close is announced once.
    active_ = false;
    waiting_.clear(); // what was not handed over goes with the link
    Journal.push_back(reason == crDeviceFailure ? "lost" : "close");
    AnnounceClose(reason);
}

int TRecordingLink::WriteData(const void* data, int count)
{
    if (!active_ || !data || count <= 0) return 0;
    const std::string bytes(static_cast<const char*>(data), static_cast<size_t>(count));
    Written += bytes;
    Journal.push_back("write " + bytes);
    return count;
}

bool TRecordingLink::ReceivedTick(uint32_t& tick) const
{
    if (!handing_) return false;
    tick = handingTick_;
    return true;
}

uint32_t TRecordingLink::ReceivedAgeMs() const
{
    // Unsigned subtraction stays right when the tick wraps: arrival at 0xFFFFFFF0 and now 0x10
    // gives 32.
    return handing_ ? Tick() - handingTick_ : 0;
}
