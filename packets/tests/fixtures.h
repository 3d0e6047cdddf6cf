#pragma once
// Test doubles for the packet detection tests: a medium whose open, close and
// port-change notices the test sends by hand (the recording log and receiver
// are shared with the other tests, in tools/testsupport).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "components/core/data_medium.h"
#include "components/core/sysutils.h"
#include "packets/manual_clock.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"

class FakeMedium : public TDataMedium {
public:
    using TDataMedium::TDataMedium;
    void Open() { NotifyMedium(mekOpened); }
    void Close() { NotifyMedium(mekClosed); }
    void ChangePort() { NotifyMedium(mekPortChanged); }

    int WriteData(const void* data, int count) override
    {
        if (FailWrites) throw Exception("write failed");
        Written.append(static_cast<const char*>(data), static_cast<size_t>(count));
        return count;
    }

    // The arrival tick of the block being handed over, as a medium with a
    // receive queue tells it; none by default. The age is counted on the
    // manual clock.
    bool ReceivedTick(uint32_t& tick) const override
    {
        if (!Arrival) return false;
        tick = *Arrival;
        return true;
    }
    uint32_t ReceivedAgeMs() const override
    {
        return Arrival ? static_cast<uint32_t>(manual_clock::Now()) - *Arrival : 0;
    }

    std::string Written;
    bool FailWrites = false;
    std::optional<uint32_t> Arrival;
};

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}
