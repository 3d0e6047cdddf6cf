#pragma once
// Test doubles for the packet detection tests: a medium whose open, close and
// port-change notices the test sends by hand, a log that records its lines,
// and a processor that records what reaches it through a chain.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "components/data_medium.h"
#include "components/log_intf.h"
#include "components/sysutils.h"
#include "packets/data_processor_base.h"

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

    std::string Written;
    bool FailWrites = false;
};

class RecordingLog : public TCustomLogFile {
public:
    using TCustomLogFile::TCustomLogFile;
    void LogMessage(TDetailLevel level, const std::string& text) override
    {
        Lines.emplace_back(level, text);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& line : Lines) texts.push_back(line.second);
        return texts;
    }

    std::vector<std::pair<TDetailLevel, std::string>> Lines;
};

// The next processor of a chain: records every block and the Handled flag it
// was given, and may set Handled.
class RecordingProcessor : public TCustomDataProcessor {
public:
    using TCustomDataProcessor::TCustomDataProcessor;
    void ProcessData(const uint8_t* data, int count, bool& handled) override
    {
        Blocks.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
        HandledSeen.push_back(handled);
        if (SetHandled) handled = true;
        TCustomDataProcessor::ProcessData(data, count, handled);
    }
    void MediumOpened() override { ++Opened; }
    void MediumClosed() override { ++Closed; }

    std::vector<std::string> Blocks;
    std::vector<bool> HandledSeen;
    bool SetHandled = false;
    int Opened = 0;
    int Closed = 0;
};

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}
