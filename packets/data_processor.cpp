#include "data_processor.h"

#include <exception>
#include <utility>

#include "components/core/sysutils.h"

namespace {

// The whole message of an exception, bytes after a 0 included.
std::string MessageOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.Message;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

} // namespace

TDataProtocol::TDataProtocol(TComponent* owner)
    : TCustomDataProcessor(owner), dataPackets_(std::make_unique<TDataPackets>(this))
{
    LogPrefix = "DataProt: ";
    dataPackets_->OnBufferFull = [this](TDataPacket& packet, int32_t count) {
        if (fullIndex_ < 0) {
            fullIndex_ = packet.Index();
            fullCount_ = count;
        }
    };
}

TDataProtocol::~TDataProtocol()
{
    // Those that refer to the detector let go while it is still whole.
    SendFreeNotifications();
    dataPackets_.reset();
}

void TDataProtocol::ProcessData(const uint8_t* data, int count, bool& handled)
{
    if (!data || count <= 0) return; // no bytes, nothing received

    int32_t t = Timeout; // read once: handlers may change it during the block
    std::exception_ptr firstFailure;

    // The medium may hand over blocks that waited in its queue: silence
    // counts from their arrival. When this block came after a silence as
    // long as the timeout, what the previous ones left is due first.
    const TDataMedium* medium = Medium();
    uint32_t arrival = 0;
    const bool arrivalKnown = medium && medium->ReceivedTick(arrival);
    if (arrivalKnown && lastArrivalKnown_ && t > 0 && Timer().Enabled() &&
        arrival - lastArrival_ >= static_cast<uint32_t>(t)) {
        try {
            TimerExpired();
        } catch (...) {
            firstFailure = std::current_exception();
        }
    }
    lastArrivalKnown_ = arrivalKnown;
    lastArrival_ = arrival;
    const uint32_t age = medium ? medium->ReceivedAgeMs() : 0;

    if (Active() && dataPackets_->Count() > 0) {
        for (int k = 0; k < count; ++k) {
            const int index = dataPackets_->FeedByte(data[k]);
            if (fullIndex_ >= 0) {
                try {
                    DoBufferFull();
                } catch (...) {
                    if (!firstFailure) firstFailure = std::current_exception();
                }
            }
            if (index >= 0) {
                try {
                    DoDataPacket(index);
                } catch (...) {
                    // Already reported; raised once the block is done.
                    if (!firstFailure) firstFailure = std::current_exception();
                }
                StartTimer(0);
                // A handler may have changed the list.
                if (index < dataPackets_->Count()) dataPackets_->Items(index)->ResetState();
            }
            if (!Active()) {
                t = 0;
                break;
            }
        }
        // Counted from the arrival; a silence already over is due at once.
        if (t > 0)
            StartTimer(age < static_cast<uint32_t>(t) ? static_cast<uint32_t>(t) - age : 1);
        else
            StartTimer(0);
    }

    TCustomDataProcessor::ProcessData(data, count, handled);
    if (firstFailure) std::rethrow_exception(firstFailure);
}

void TDataProtocol::TimerExpired()
{
    TCustomDataProcessor::TimerExpired();
    const int index = dataPackets_->CheckTimeout();
    if (index >= 0) {
        std::exception_ptr failure;
        if (OnDataPacket) {
            try {
                DoDataPacket(index);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The reported bytes are gone from the definition even when the
        // handler failed, so a later expiry cannot report them again.
        if (index < dataPackets_->Count()) dataPackets_->Items(index)->ResetState();
        if (failure) std::rethrow_exception(failure);
    } else {
        DoTimeout();
    }
    StartTimer(0);
}

void TDataProtocol::DoDataPacket(int index)
{
    if (index < 0 || index >= dataPackets_->Count()) return;
    TDataPacket* packet = dataPackets_->Items(index);
    if (Log()) LogLine(dlDebug, "DataPacket is detected: " + packet->DisplayName());
    if (!OnDataPacket) return;
    // Taken before the call: the handler may change or free the definition.
    const std::string name = packet->DisplayName();
    const TDataPacketEvent handler = OnDataPacket; // the handler may replace itself
    std::exception_ptr failure;
    try {
        handler(this, packet);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        ReportFatalError(kHandlerFailedCode, kHandlerFailedDetail,
                         "EXCEPTION in DataPacket handler [" + name + "]" + MessageOf(failure));
}

void TDataProtocol::DoTimeout()
{
    if (!OnTimeout) return;
    const TNotifyEvent handler = OnTimeout;
    std::exception_ptr failure;
    try {
        handler(this);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        ReportFatalError(kHandlerFailedCode, kHandlerFailedDetail,
                         "EXCEPTION in OnTimout handler." + MessageOf(failure));
}

void TDataProtocol::DoBufferFull()
{
    const int index = std::exchange(fullIndex_, -1);
    if (!OnBufferFull) return;
    // The handler may change the list; a definition that a length callback
    // removed meanwhile is told as none.
    TDataPacket* packet = index < dataPackets_->Count() ? dataPackets_->Items(index) : nullptr;
    const TBufferFullEvent handler = OnBufferFull;
    std::exception_ptr failure;
    try {
        handler(this, packet, fullCount_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        ReportFatalError(kHandlerFailedCode, kHandlerFailedDetail,
                         "EXCEPTION in OnBufferFull handler." + MessageOf(failure));
}

void TDataProtocol::ResetPackets()
{
    dataPackets_->ResetAll();
}

void TDataProtocol::MediumOpened()
{
    ResetPackets();
    TCustomDataProcessor::MediumOpened();
}

void TDataProtocol::MediumClosed()
{
    TCustomDataProcessor::MediumClosed();
    ResetPackets();
}

TDataProcessor::TDataProcessor(TComponent* owner) : TDataProtocol(owner)
{
    LogPrefix = "DataProc: ";
    SetActive(true);
}
