// The log component with its Windows platform: the user's date and time
// formats, the debugger output, and real files in the temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "components/log/log_file.h"
#include "components/log/log_file_win.h"
#include "components/core/sysutils.h"

namespace {

std::string TempFolder()
{
    char buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    // The returned length leaves out the null, and the path ends with a backslash, so callers
    // append names directly.
    return std::string(buffer, n);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the stamp with the same calls and flags as the Windows platform, so the test holds for
// any regional setting of the user.
std::string StampNow()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    char date[128], time[128];
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, sizeof time);
    return std::string("[") + date + " " + time + "] ";
}

bool IsFile(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    // A path that does not exist gives INVALID_FILE_ATTRIBUTES, which has the directory bit set
    // like all others, so it is tested by itself.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

class LogFileWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps runs that overlap in time out of each other's folder.
        folder_ = TempFolder() + "serwedge-logtest-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override
    {
        // RemoveDirectoryA removes only empty folders, so files go first, then the inner folders,
        // then the outer one. Calls for names that a test did not create simply fail, and their
        // results are ignored.
        for (const char* name : {"wedge.log", "missing\\wedge.log"}) DeleteFileA((folder_ + name).c_str());
        RemoveDirectoryA((folder_ + "missing").c_str());
        RemoveDirectoryA((folder_ + "folder").c_str());
        RemoveDirectoryA(folder_.c_str());
    }

    // Records the debugger output in debug, or with null passes an empty function, which selects
    // OutputDebugStringA. The fixture owns the log; the returned pointer is valid until the next
    // MakeLog, which replaces it.
    TLogFile* MakeLog(std::vector<std::string>* debug)
    {
        log_ = std::make_unique<TLogFile>(
            nullptr, MakeWindowsLogPlatform(debug ? [debug](const char* s) { debug->push_back(s); }
                                                  : std::function<void(const char*)>()));
        log_->SizeLimit = 20480;
        log_->DetailLevel = dlDebug;
        log_->Options = loSafeMode | loDate | loTime | loDebugOut;
        log_->VisualOutput = [this](const std::string& line) { memo_.push_back(line); };
        return log_.get();
    }

    std::string folder_;
    std::unique_ptr<TLogFile> log_;
    std::vector<std::string> memo_;
};

} // namespace

TEST_F(LogFileWinTest, LinesCarryTheUserDateAndTimeFormats)
{
    std::vector<std::string> debug;
    TLogFile* log = MakeLog(&debug);
    const std::string path = folder_ + "wedge.log";
    log->SetFileName("  " + path + " ");
    ASSERT_EQ(log->FileName(), path);

    // The clock may move to the next second around the call, so the stamp is taken before and
    // after it, and the line may match either.
    const std::string before = StampNow();
    log->LogMessage(dlDebug, "Sent: 12345{enter}");
    const std::string after = StampNow();

    ASSERT_EQ(memo_.size(), 2u);
    const std::string header = "TLogFile, " + WindowsVersionText();
    EXPECT_EQ(header.rfind("TLogFile, Windows ", 0), 0u) << header;
    const bool stampMatches =
        memo_[1] == before + "Sent: 12345{enter}" || memo_[1] == after + "Sent: 12345{enter}";
    EXPECT_TRUE(stampMatches) << memo_[1] << " vs " << before;
    // Only the end of the header line is compared, which leaves its stamp out of the check.
    EXPECT_EQ(memo_[0].substr(memo_[0].size() - header.size()), header);

    EXPECT_EQ(ReadFileBytes(path), "\r\n" + memo_[0] + "\r\n" + memo_[1]);
    // The injected debugger output got every line.
    const std::vector<std::string> expected = {"\r\n" + memo_[0], "\r\n" + memo_[1]};
    EXPECT_EQ(debug, expected);
    std::printf("header: %s\nline:   %s\n", memo_[0].c_str(), memo_[1].c_str());
}

TEST_F(LogFileWinTest, RealDebuggerOutputIsHarmless)
{
    TLogFile* log = MakeLog(nullptr);
    // With no injected function, the text goes to the real OutputDebugStringA, whether or not a
    // debugger is attached.
    EXPECT_NO_THROW(log->LogMessage(dlSimple, "to the debugger"));
    EXPECT_EQ(memo_.size(), 2u);
}

TEST_F(LogFileWinTest, UnwritablePathRaisesOnceAndIsNotTriedAgain)
{
    CreateDirectoryA((folder_ + "folder").c_str(), nullptr);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing folder", folder_ + "missing\\wedge.log"},
        {"path is a folder", folder_ + "folder"},
    };
    for (const auto& c : cases) {
        memo_.clear();
        // A new log for each case, because a log that has failed leaves its file alone from then
        // on.
        TLogFile* log = MakeLog(nullptr);
        log->SetFileName(c.path);
        try {
            log->LogMessage(dlDebug, "first");
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Error when save log file: " + c.path) << c.what;
        }
        // Now the first case's path could be written, so a missing file shows that the log did not
        // try again.
        CreateDirectoryA((folder_ + "missing").c_str(), nullptr);
        EXPECT_NO_THROW(log->LogMessage(dlDebug, "second")) << c.what;
        EXPECT_FALSE(IsFile(c.path)) << c.what << ": written after the failure";
        // The header, "first" and "second": a failed file does not stop the visual output.
        EXPECT_EQ(memo_.size(), 3u) << c.what << ": the log view goes on";
        RemoveDirectoryA((folder_ + "missing").c_str());
    }
}
