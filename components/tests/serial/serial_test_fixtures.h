#pragma once
// Fixtures of the serial tests: a journal of what happened in which order, a
// recording data processor, a recording log, and a message pump.

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "components/log_intf.h"
#include "packets/data_processor_base.h"
#include "tools/testsupport/message_pump_win.h"

// Entries in the order they happened, shared by the fixtures of one test.
using TJournal = std::vector<std::string>;

class TRecordingLog : public TCustomLogFile {
public:
    explicit TRecordingLog(TJournal* journal = nullptr) : journal_(journal) {}
    void LogMessage(TDetailLevel level, const std::string& text) override
    {
        Lines.push_back(text);
        Levels.push_back(level);
        if (journal_) journal_->push_back("log " + std::to_string(level) + ": " + text);
    }
    bool Has(const std::string& line) const
    {
        return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
    }
    // Lines[i] and Levels[i] belong to the same message.
    std::vector<std::string> Lines;
    std::vector<TDetailLevel> Levels;

private:
    TJournal* journal_;
};

class TRecordingProcessor : public TCustomDataProcessor {
public:
    explicit TRecordingProcessor(TJournal* journal = nullptr) : journal_(journal) {}

    void ProcessData(const uint8_t* data, int count, bool& handled) override
    {
        // Counts nested calls: a block delivered from inside OnBlock raises depth_ to 2, and
        // MaxDepth keeps that. The destructor lowers depth_ again even when OnBlock or the base
        // class throws.
        struct Depth {
            int& d;
            explicit Depth(int& v) : d(v) { ++d; }
            ~Depth() { --d; }
        } depth(depth_);
        MaxDepth = std::max(MaxDepth, depth_);
        ++Calls;
        if (count < 1) ++EmptyBlocks;
        if (handled) ++HandledOnEntry;
        if (GetCurrentThreadId() != mainThread_) ++ForeignThreadCalls;
        Received.append(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
        // Runs after the counters and Received are updated, so the callback sees its own block
        // included.
        if (OnBlock) OnBlock(data, count);
        TCustomDataProcessor::ProcessData(data, count, handled);
    }

    void MediumEvent(TObject* sender, int kind) override
    {
        if (journal_) journal_->push_back("Kind " + std::to_string(kind));
        TCustomDataProcessor::MediumEvent(sender, kind);
    }

    std::function<void(const uint8_t*, int)> OnBlock;
    std::string Received;
    int Calls = 0;
    int MaxDepth = 0;
    int EmptyBlocks = 0;
    int HandledOnEntry = 0;
    int ForeignThreadCalls = 0;

private:
    TJournal* journal_;
    int depth_ = 0;
    // The thread that constructs the processor is the reference for ForeignThreadCalls.
    DWORD mainThread_ = GetCurrentThreadId();
};

