#pragma once
// The log component's Linux side: the local date and time in the user's
// locale (strftime's %x and %X), and the system's name and release as
// uname(2) reports them; and the program's log as Linux programs keep it:
// each line on standard error with its journal priority in front
// (journal_priority.h), and in the log file as on Windows.
//
//   TLogFile file(nullptr, MakeLinuxLogPlatform());
//   TJournalLog log(file, stderr);

#include <cstdio>
#include <memory>
#include <string>

#include "components/log/log_file.h"

std::unique_ptr<ILogPlatform> MakeLinuxLogPlatform();

// "Linux 6.1.0-18-amd64 x86_64".
std::string LinuxVersionText();

// Writes each line of the file's log, stamped as in the file, to out with
// its journal priority; the file gets it as before. The file's
// VisualOutput is this log's.
class TJournalLog final : public TCustomLogFile {
public:
    TJournalLog(TLogFile& file, std::FILE* out);
    ~TJournalLog() override;
    const char* ClassName() const override { return "TJournalLog"; }

    void LogMessage(TDetailLevel level, const std::string& text) override;
    TLogFile& File() const { return file_; }

private:
    TLogFile& file_;
    std::FILE* out_;
    int priority_ = 6;
    bool headerDone_ = false;
};
