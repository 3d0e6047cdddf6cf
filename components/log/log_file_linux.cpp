/*
 * Supplies the log with Linux's clock and version text, and mirrors its lines to a stdio stream
 * with a journal priority in front. TJournalLog hooks itself into the file's VisualOutput:
 * LogMessage stores the priority, the file formats the line and hands it back to the hook, which
 * writes it.
 */
#include "components/log/log_file_linux.h"

#include <sys/utsname.h>

#include <ctime>

#include "components/log/journal_priority.h"

namespace {

std::string Formatted(const char* format, const std::tm& tm)
{
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    // A result that does not fit makes strftime return 0, which gives an empty string here.
    return std::string(buffer, n);
}

class LinuxLogPlatform final : public ILogPlatform {
public:
    void Now(std::string& date, std::string& time) override
    {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        date = Formatted("%x", tm);
        time = Formatted("%X", tm);
    }
    // Standard error carries every line already (TJournalLog).
    void DebugOutput(const std::string&) override {}
    std::string SystemVersion() override { return LinuxVersionText(); }
};

} // namespace

std::unique_ptr<ILogPlatform> MakeLinuxLogPlatform()
{
    return std::make_unique<LinuxLogPlatform>();
}

std::string LinuxVersionText()
{
    utsname name{};
    if (uname(&name) != 0) return "Linux (version unknown)";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

TJournalLog::TJournalLog(TLogFile& file, std::FILE* out) : TCustomLogFile(nullptr), file_(file), out_(out)
{
    file_.VisualOutput = [this](const std::string& line) {
        // The run's first line is the header: information.
        const int priority = headerDone_ ? priority_ : 6;
        headerDone_ = true;
        const std::string text = JournalLine(line, priority) + "\n";
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fflush(out_);
    };
}

TJournalLog::~TJournalLog()
{
    SendFreeNotifications();
    // The hook captures this, so it must go before the object does; the file has to outlive this
    // log.
    file_.VisualOutput = nullptr;
}

void TJournalLog::LogMessage(TDetailLevel level, const std::string& text)
{
    // Set before the call below, because the hook runs inside it and sees only the finished line.
    priority_ = JournalPriority(text, level);
    file_.LogMessage(level, text);
    priority_ = 6;
}
