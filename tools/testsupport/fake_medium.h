#pragma once
// A medium whose open, close and port-change notices the test sends by
// hand; it records what is written to it, or fails the writes.

#include <cstddef>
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

    std::string Written;
    bool FailWrites = false;
};
