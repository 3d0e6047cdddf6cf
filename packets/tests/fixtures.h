#pragma once
// Test doubles for the packet detection tests: a medium whose open, close and
// port-change notices the test sends by hand (the recording log and receiver
// are shared with the other tests, in tools/testsupport).

#include <initializer_list>
#include <string>

#include "components/core/data_medium.h"
#include "components/core/sysutils.h"
#include "tools/testsupport/recording_log.h"
#include "tools/testsupport/recording_receiver.h"

class FakeMedium : public TDataMedium {
public:
    using TDataMedium::TDataMedium;
    void Open() { NotifyMedium(mekOpened); }
    void Close() { NotifyMedium(mekClosed); }
    void ChangePort() { NotifyMedium(mekPortChanged); }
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

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}
