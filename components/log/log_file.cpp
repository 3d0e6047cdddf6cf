#include "log_file.h"

#include "log_file_store.h"
#include "log_format.h"
#include "components/core/sysutils.h"

namespace {

std::string TrimBlanks(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

} // namespace

TLogFile::TLogFile(TComponent* owner, std::unique_ptr<ILogPlatform> platform)
    : TCustomLogFile(owner), platform_(std::move(platform))
{
    if (!platform_) throw Exception("TLogFile needs a platform");
}

TLogFile::~TLogFile()
{
    SendFreeNotifications();
    // The owner's handler may already be gone.
    OnWriteError = nullptr;
    try {
        Flush();
    } catch (...) {
        // Nobody is left to tell.
    }
}

void TLogFile::SetFileName(const std::string& value)
{
    const std::string name = TrimBlanks(value);
    if (name == fileName_) return;
    // Lines waiting for the old file go there first.
    try {
        Flush();
    } catch (...) {
        fileName_ = name;
        fileStarted_ = false;
        fileFailed_ = false;
        throw;
    }
    fileName_ = name;
    fileStarted_ = false;
    fileFailed_ = false;
}

void TLogFile::LogMessage(TDetailLevel level, const std::string& text)
{
    if (level > DetailLevel) return;
    if (!headerDone_) {
        headerDone_ = true;
        Emit(HeaderText(), true);
    }
    Emit(text, false);
}

std::string TLogFile::HeaderText()
{
    if (systemVersion_.empty()) systemVersion_ = platform_->SystemVersion();
    return LogHeaderText(ClassName(), systemVersion_);
}

void TLogFile::Emit(const std::string& text, bool isHeader)
{
    std::string date, time;
    if (Options & (loDate | loTime)) platform_->Now(date, time);
    const std::string stamp = LogStamp((Options & loDate) != 0, date, (Options & loTime) != 0, time);
    const std::string line = FormatLogLine(stamp, text);
    const std::string record = LogRecord(line);

    if (VisualOutput) VisualOutput(line);
    if (Options & loDebugOut) platform_->DebugOutput(record);
    if (fileName_.empty() || fileFailed_) return;

    if (!fileStarted_) {
        fileStarted_ = true;
        // A file named after the run's header was written still starts
        // with a header of its own.
        if (!isHeader) pending_ += LogRecord(FormatLogLine(stamp, HeaderText()));
    }
    pending_ += record;
    // The header goes to the file together with the line that follows it.
    if ((Options & loSafeMode) && !isHeader) {
        Flush();
    } else if (SizeLimit != 0 && pending_.size() > SizeLimit) {
        // Only the newest SizeLimit bytes would stay in the file anyway.
        pending_ = KeepNewestBytes(pending_, SizeLimit);
    }
}

void TLogFile::Flush()
{
    if (pending_.empty()) return;
    std::string bytes;
    bytes.swap(pending_);
    if (fileName_.empty() || fileFailed_) return;
    WriteFile(bytes);
}

void TLogFile::WriteFile(const std::string& bytes)
{
    if (AppendLogRecord(fileName_, bytes, SizeLimit)) return;
    fileFailed_ = true;
    const std::string message = "Error when save log file: " + fileName_;
    if (!OnWriteError) throw Exception(message);
    // A copy: the handler may log, and so come back here, or replace itself.
    const TLogWriteErrorEvent report = OnWriteError;
    report(this, message);
}
