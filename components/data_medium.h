#pragma once
// A medium is a component that carries data (the serial port). Processors
// register with it to be told when it opens (Kind 2), closes (Kind 1) or
// rebuilds its port list / changes its port number (Kind 3).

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

protected:
    // Calls every registered sink with Kind, in registration order. A sink
    // may unregister itself (or others) from inside the call.
    void NotifyMedium(int kind);

private:
    std::vector<IMediumEventSink*> sinks_;
};
