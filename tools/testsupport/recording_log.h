#pragma once
// A log that keeps its lines and their levels, and writes each line to a
// journal as "log <level>: <text>" when it has one.

#include <algorithm>
#include <string>
#include <vector>

#include "components/log/log_intf.h"
#include "tools/testsupport/journal.h"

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
    void Clear()
    {
        Lines.clear();
        Levels.clear();
    }

    std::vector<std::string> Lines;
    std::vector<TDetailLevel> Levels; // Levels[i] is the level of Lines[i]

private:
    TJournal* journal_;
};
