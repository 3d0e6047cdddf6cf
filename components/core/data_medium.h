#pragma once
// A medium is a component that carries data (the serial port). Sinks
// register with it to be told when it opens (mekOpened), closes (mekClosed)
// or changes its port number (mekPortChanged). The medium hands what it
// receives to one receiver, which the medium knows only through
// TDataReceiver: the code that makes sense of the data builds on this layer,
// never the other way round.

#include <cstdint>
#include <string>
#include <vector>

#include "component.h"

enum TMediumEventKind : int { mekClosed = 1, mekOpened = 2, mekPortChanged = 3 };

class IMediumEventSink {
public:
    virtual void MediumEvent(TObject* sender, int kind) = 0;

protected:
    ~IMediumEventSink() = default;
};

class TDataMedium;

// What a medium hands its received data to. A receiver is a component, so
// that the medium hears of its destruction, and a sink of the medium's
// notices, so that it hears when the medium opens and closes.
class TDataReceiver : public TComponent, public IMediumEventSink {
public:
    using TComponent::TComponent;

    // A received block of count bytes (count >= 1), on the thread that owns
    // the medium; handled is in and out.
    virtual void ProcessData(const uint8_t* data, int count, bool& handled) = 0;
    // The medium this receiver takes its data and notices from (nullptr:
    // none). Attaching registers with the medium's notices and detaches from
    // the previous medium.
    virtual void AttachMedium(TDataMedium* medium) = 0;
    virtual TDataMedium* Medium() const = 0;
};

class TDataMedium : public TComponent {
public:
    using TComponent::TComponent;
    ~TDataMedium() override { SendFreeNotifications(); }
    const char* ClassName() const override { return "TDataMedium"; }

    // Each sink is kept once.
    void RegisterMediumEvent(IMediumEventSink* sink);
    void UnregisterMediumEvent(IMediumEventSink* sink);

    // Outgoing data; the number of bytes written. Not used by this program.
    virtual int WriteData(const void* data, int count) = 0;

    // While a received block is handed to the receiver: the tick (ms,
    // wrapping) at which the medium received it, and how long ago that was.
    // A medium that hands its blocks over as they come knows no tick (false)
    // and no age (0). Blocks may wait in a medium's queue; time rules that
    // count from the data (silence) count from the arrival.
    virtual bool ReceivedTick(uint32_t& tick) const
    {
        (void)tick;
        return false;
    }
    virtual uint32_t ReceivedAgeMs() const { return 0; }

protected:
    // Calls every registered sink with kind, in registration order. A sink
    // may unregister itself (or others) from inside the call.
    void NotifyMedium(int kind);
    // The registered sinks, in registration order.
    const std::vector<IMediumEventSink*>& MediumEventSinks() const { return sinks_; }

private:
    std::vector<IMediumEventSink*> sinks_;
};
