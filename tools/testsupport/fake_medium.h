#pragma once
// A medium whose open, close and port-change notices the test sends by
// hand; it records what is written to it, or fails the writes, and tells the
// arrival tick of the block being handed over when the test sets one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/core/data_medium.h"
#include "components/core/sysutils.h"

class FakeMedium : public TDataMedium {
public:
    using TDataMedium::TDataMedium;
    void Open() { NotifyMedium(mekOpened); }
    void Close() { NotifyMedium(mekClosed); }
    void ChangePort() { NotifyMedium(mekPortChanged); }
    void Notify(int kind) { NotifyMedium(kind); }
    // The sinks told of the notices above.
    size_t ListenerCount() const { return MediumEventSinks().size(); }

    int WriteData(const void* data, int count) override
    {
        if (FailWrites) throw Exception("write failed");
        Written.append(static_cast<const char*>(data), static_cast<size_t>(count));
        return count;
    }

    // As a medium with a receive queue tells it; none by default. The age is
    // counted on Now (the test's clock).
    bool ReceivedTick(uint32_t& tick) const override
    {
        if (!Arrival) return false;
        tick = *Arrival;
        return true;
    }
    uint32_t ReceivedAgeMs() const override { return Arrival ? Now() - *Arrival : 0; }

    std::string Written;
    bool FailWrites = false;
    std::optional<uint32_t> Arrival;
    std::function<uint32_t()> Now = [] { return 0u; };
};
