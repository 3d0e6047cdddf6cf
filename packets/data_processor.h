#pragma once
// The packet detector: a data processor that feeds every received byte, in
// order, to its packet definitions, raises OnDataPacket for each packet that
// a definition completes and, after Timeout milliseconds without data,
// reports a packet that ends by timeout or raises OnTimeout.
//
// Everything runs on the thread that created the detector (the one whose
// message loop drives its timer); there are no locks. Event handlers run
// inside the byte loop and may change Active, Timeout or the definitions.
//
// A failing OnDataPacket handler is reported through ReportFatalError when it
// fails, but the block is still processed to its end (the completed
// definition starts over, the remaining bytes are examined, the timer is
// restarted and the block is passed on) before the first such exception
// leaves ProcessData, so no received byte is lost or reported twice.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data_packet.h"
#include "data_processor_base.h"

using TDataPacketEvent = std::function<void(TObject* sender, TDataPacket* packet)>;
// A definition's buffer was full: the count bytes it had collected without
// completing a packet are dropped, and it collects again from the start of
// its buffer.
using TBufferFullEvent = std::function<void(TObject* sender, TDataPacket* packet, int32_t count)>;

class TDataProtocol : public TCustomDataProcessor {
public:
    explicit TDataProtocol(TComponent* owner = nullptr);
    ~TDataProtocol() override;
    const char* ClassName() const override { return "TDataProtocol"; }

    // The code and detail of the fatal-error report for an exception that
    // left OnDataPacket or OnTimeout.
    static constexpr uint32_t kHandlerFailedCode = 15;
    static constexpr uint32_t kHandlerFailedDetail = 1;

    // The owned definitions. Writing copies the given list (see
    // TDataPackets::Assign); the new definitions are idle until reset.
    TDataPackets& DataPackets() { return *dataPackets_; }
    const TDataPackets& DataPackets() const { return *dataPackets_; }
    void SetDataPackets(const TDataPackets& value) { dataPackets_->Assign(value); }

    TDataPacketEvent OnDataPacket;
    // Silence in milliseconds after which the timeout is handled; 0 (or less)
    // means no timer.
    int32_t Timeout = 0;
    TNotifyEvent OnTimeout;
    // Raised once for a byte that found one definition's buffer full or
    // more (those of a list cut the same stream, and often fill at the
    // same byte): for the first of them in list order, before any packet
    // completed by that byte. A failing handler is reported as for
    // OnDataPacket.
    TBufferFullEvent OnBufferFull;

    // The lead bytes of the device's double-byte code page (none for one
    // of one byte per character): markers begin only where characters do.
    void SetLeadBytes(const TByteSet& leadBytes) { dataPackets_->SetLeadBytes(leadBytes); }

    void ProcessData(const uint8_t* data, int count, bool& handled) override;
    void TimerExpired() override;

    virtual void DoDataPacket(int index);
    virtual void DoTimeout();
    virtual void ResetPackets();

protected:
    void MediumClosed() override;
    void MediumOpened() override;

private:
    void DoBufferFull();

    std::unique_ptr<TDataPackets> dataPackets_;
    // The definition whose buffer the current byte found full, and its
    // count; -1: none.
    int fullIndex_ = -1;
    int32_t fullCount_ = 0;
    // The arrival tick of the last block, when the medium told it.
    bool lastArrivalKnown_ = false;
    uint32_t lastArrival_ = 0;
};

// The detector as the main window uses it: active from creation, log lines
// prefixed "DataProc: ".
class TDataProcessor : public TDataProtocol {
public:
    explicit TDataProcessor(TComponent* owner = nullptr);
    const char* ClassName() const override { return "TDataProcessor"; }
};
