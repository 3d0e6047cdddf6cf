/*
 * Checks TLogFile against a recording platform and real files in a temporary folder. Each fixture
 * test gets its log from MakeLog, sends messages through it, then compares three outputs: the
 * lines in memo_, the debugger texts in platform_, and the bytes of the file. With the platform's
 * date, time and version known beforehand, whole lines can be compared exactly. Later tests cover
 * the size limit, failed writes and buffered writing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/log/log_file.h"
#include "components/log/log_format.h"
#include "components/core/sysutils.h"
#include "recording_log_platform.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFileBytes(const fs::path& p)
{
    // Binary mode keeps CR LF as two bytes on every system, so the comparisons see what was really
    // written.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder's name, so tests of this fixture do not meet in
        // one folder. Whatever an earlier run left under the same name is removed first.
        dir_ = fs::temp_directory_path() /
               ("serwedge-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes a log that writes at once, at the highest detail level, with a full stamp. An empty
    // path leaves the file name unset, so only the memo and the debugger output are filled. Logs
    // made in one test share memo_ and platform_, which is why the tests that loop over cases
    // clear them.
    std::unique_ptr<TLogFile> MakeLog(const fs::path& file)
    {
        auto log = std::make_unique<TLogFile>(nullptr, std::make_unique<RecordingLogPlatform>(platform_));
        log->SizeLimit = 20480;
        log->DetailLevel = dlDebug;
        log->Options = loSafeMode | loDate | loTime | loDebugOut;
        log->VisualOutput = [this](const std::string& line) { memo_.push_back(line); };
        if (!file.empty()) log->SetFileName(file.string());
        return log;
    }

    fs::path dir_;
    RecordingLogPlatform::State platform_;
    std::vector<std::string> memo_;
};

// Must agree with the date, time and version that RecordingLogPlatform reports; the stamps written
// out in the tests depend on the same values.
const char kHeader[] = "[01/02/2026 13:14:15] TLogFile, Windows 10.0 build 19045";

} // namespace

TEST_F(LogFileTest, HeaderThenLinesInFileMemoAndDebugger)
{
    const fs::path file = dir_ / "wedge.log";
    auto log = MakeLog(file);
    log->LogMessage(dlDebug, "Sent: 12345{enter}");
    log->LogMessage(dlSimple, "Comm: a\rb\n");

    const std::vector<std::string> lines = {
        kHeader,
        "[01/02/2026 13:14:15] Sent: 12345{enter}",
        "[01/02/2026 13:14:15] Comm: a\\0Dhb\\0Ah",
    };
    // The memo gets bare lines, while the file and the debugger get records with CR LF in front.
    // The header comes first although no test line asked for it.
    EXPECT_EQ(memo_, lines);
    EXPECT_EQ(ReadFileBytes(file), "\r\n" + lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2]);
    const std::vector<std::string> debug = {"\r\n" + lines[0], "\r\n" + lines[1], "\r\n" + lines[2]};
    EXPECT_EQ(platform_.debug, debug);
}

TEST_F(LogFileTest, LevelAboveDetailLevelIsNotWritten)
{
    struct Case {
        TDetailLevel detail, level;
        bool written;
    };
    // All nine pairs of detail level and message level. A message passes when its level is not
    // above the detail level: dlDetail lets dlSimple and dlDetail through and stops dlDebug.
    const Case cases[] = {
        {dlSimple, dlSimple, true}, {dlSimple, dlDetail, false}, {dlSimple, dlDebug, false},
        {dlDetail, dlSimple, true}, {dlDetail, dlDetail, true},  {dlDetail, dlDebug, false},
        {dlDebug, dlSimple, true},  {dlDebug, dlDetail, true},   {dlDebug, dlDebug, true},
    };
    for (const auto& c : cases) {
        memo_.clear();
        // A new log for each case, since the header is emitted once per log and is part of the
        // expected count.
        auto log = MakeLog({});
        log->DetailLevel = c.detail;
        log->LogMessage(c.level, "x");
        // Header and line, or nothing at all.
        EXPECT_EQ(memo_.size(), c.written ? 2u : 0u) << c.detail << " " << c.level;
    }
}

TEST_F(LogFileTest, StampFollowsOptions)
{
    struct Case {
        TLogOptions options;
        std::string line;
    };
    const Case cases[] = {
        {loDate | loTime, "[01/02/2026 13:14:15] x"},
        {loDate, "[01/02/2026] x"},
        {loTime, "[13:14:15] x"},
        {0, "x"},
    };
    for (const auto& c : cases) {
        memo_.clear();
        platform_.debug.clear();
        auto log = MakeLog({});
        // Replaces all the options from MakeLog, so loDebugOut is off as well, which the last
        // check of the loop needs.
        log->Options = c.options;
        log->LogMessage(dlSimple, "x");
        // An ASSERT, because the next line reads memo_[1], which must exist.
        ASSERT_EQ(memo_.size(), 2u);
        EXPECT_EQ(memo_[1], c.line);
        EXPECT_TRUE(platform_.debug.empty()) << "no loDebugOut, no debugger output";
    }
}

TEST_F(LogFileTest, FileNameIsTrimmed)
{
    auto log = MakeLog({});
    // Only the outer spaces go; the one inside "a b.log" belongs to the name. A name of nothing
    // but spaces ends up empty.
    log->SetFileName("   " + (dir_ / "a b.log").string() + "  ");
    EXPECT_EQ(log->FileName(), (dir_ / "a b.log").string());
    log->LogMessage(dlSimple, "x");
    EXPECT_TRUE(fs::exists(dir_ / "a b.log"));
    log->SetFileName("   ");
    EXPECT_EQ(log->FileName(), "");
}

// The file keeps its newest SizeLimit bytes: after every line it is exactly
// the longest run of whole newest records that fits, so it never exceeds the
// limit, never starts mid-line, and ends with the newest line.
TEST_F(LogFileTest, FileKeepsNewestWholeRecordsWithinLimit)
{
    const fs::path file = dir_ / "wedge.log";
    auto log = MakeLog(file);
    std::vector<std::string> records;
    for (int i = 0; i < 1500; ++i) {
        // Lines of varied length, some with control characters.
        std::string text = "Sent: " + std::to_string(i) + std::string(i % 97, 'x');
        // These two characters are escaped to "\0Dh\0Ah", so the record still holds just one real
        // CR LF, the one at its start.
        if (i % 7 == 0) text += "\r\n";
        log->LogMessage(dlDebug, text);
        if (i == 0) records.push_back(LogRecord(kHeader));
        records.push_back(LogRecord("[01/02/2026 13:14:15] " + EscapeLogText(text)));

        // Works out the content without KeepNewestBytes: goes back from the newest record and
        // stops at the first that no longer fits. Stopping there, rather than skipping it, keeps
        // the run free of gaps.
        std::string expected;
        for (auto r = records.rbegin(); r != records.rend(); ++r) {
            if (expected.size() + r->size() > 20480) break;
            expected = *r + expected;
        }
        const std::string content = ReadFileBytes(file);
        ASSERT_LE(content.size(), 20480u) << "after line " << i;
        ASSERT_EQ(content, expected) << "after line " << i;
    }
    // Guards against cutting too much. The longest record here is 138 bytes: 2 for CR LF, 22 for
    // the stamp and 114 for the text. A full file therefore lacks fewer than 200 bytes to the
    // limit.
    EXPECT_GT(ReadFileBytes(file).size(), 20480u - 200u);
}

TEST_F(LogFileTest, LineLongerThanLimitKeepsItsTail)
{
    const fs::path file = dir_ / "wedge.log";
    auto log = MakeLog(file);
    log->SizeLimit = 100;
    // The text alone has 303 characters, so the last 100 bytes hold no CR LF and are kept as they
    // are: 97 times y and END.
    log->LogMessage(dlSimple, std::string(300, 'y') + "END");
    const std::string content = ReadFileBytes(file);
    EXPECT_EQ(content.size(), 100u);
    EXPECT_EQ(content, std::string(97, 'y') + "END");
    // The new record has 29 bytes. The last 100 bytes now begin within the old tail, and the first
    // CR LF there is the one before "short", so the old tail disappears completely.
    log->LogMessage(dlSimple, "short");
    EXPECT_EQ(ReadFileBytes(file), "\r\n[01/02/2026 13:14:15] short");
}

TEST_F(LogFileTest, WriteFailureRaisesOnceThenFileIsLeftAlone)
{
    struct Case {
        const char* what;
        fs::path path;
    };
    const Case cases[] = {
        {"missing folder", dir_ / "missing" / "wedge.log"},
        {"path is a folder", dir_ / "folder"},
    };
    fs::create_directories(dir_ / "folder");
    for (const auto& c : cases) {
        memo_.clear();
        auto log = MakeLog(c.path);
        // Written out instead of EXPECT_THROW, because the message of the exception is checked
        // too.
        try {
            log->LogMessage(dlDebug, "first");
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Error when save log file: " + c.path.string()) << c.what;
        }
        EXPECT_TRUE(log->FileFailed());
        // The folder appears now; the log must not try again.
        fs::create_directories(dir_ / "missing");
        EXPECT_NO_THROW(log->LogMessage(dlDebug, "second")) << c.what;
        EXPECT_FALSE(fs::is_regular_file(c.path)) << c.what << ": file written after the failure";
        // "first" is in the memo although its call threw: the visual output gets the line before
        // the file is tried.
        const std::vector<std::string> memo = {kHeader, "[01/02/2026 13:14:15] first",
                                               "[01/02/2026 13:14:15] second"};
        EXPECT_EQ(memo_, memo) << c.what;
        // Takes the folder away again, so that the next case starts from the same state.
        fs::remove_all(dir_ / "missing");
    }
}

TEST_F(LogFileTest, WriteFailureGoesToOnWriteErrorOnceInsteadOfRaising)
{
    fs::create_directories(dir_ / "folder");
    const fs::path file = dir_ / "folder"; // a folder where the file should be
    auto log = MakeLog(file);
    std::vector<std::string> reports;
    TObject* reportSender = nullptr;
    // Runs inside the LogMessage call that failed. The nested call must not report the failure
    // again, or the handler would call itself without end; the single entry in reports shows that
    // it does not.
    log->OnWriteError = [&](TObject* sender, const std::string& message) {
        reports.push_back(message);
        reportSender = sender;
        // The report itself is logged: it reaches the outputs, not the file.
        log->LogMessage(dlSimple, message);
    };

    EXPECT_NO_THROW(log->LogMessage(dlDebug, "Sent: 1{enter}"));
    EXPECT_NO_THROW(log->LogMessage(dlDebug, "Sent: 2{enter}"));
    EXPECT_NO_THROW(log->Flush());

    const std::string message = "Error when save log file: " + file.string();
    EXPECT_EQ(reports, std::vector<std::string>{message});
    EXPECT_EQ(reportSender, log.get());
    EXPECT_TRUE(log->FileFailed());
    EXPECT_TRUE(fs::is_directory(file));
    // The report stands between the two lines because it is logged while the first call is still
    // running.
    const std::vector<std::string> memo = {kHeader, "[01/02/2026 13:14:15] Sent: 1{enter}",
                                           "[01/02/2026 13:14:15] " + message,
                                           "[01/02/2026 13:14:15] Sent: 2{enter}"};
    EXPECT_EQ(memo_, memo);
    // The sizes must match before the loop below indexes debug by the memo's positions.
    ASSERT_EQ(platform_.debug.size(), memo.size());
    for (size_t i = 0; i < memo.size(); ++i) EXPECT_EQ(platform_.debug[i], "\r\n" + memo[i]);

    // A new file name is a new chance, and a new failure a new report.
    log->SetFileName((dir_ / "missing" / "b.log").string());
    log->LogMessage(dlDebug, "three");
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(LogFileTest, NewFileNameGetsHeaderAndAnotherChance)
{
    // The folder "missing" is not created, so the first write fails and the log gives up on this
    // file.
    auto log = MakeLog(dir_ / "missing" / "a.log");
    EXPECT_THROW(log->LogMessage(dlSimple, "one"), Exception);
    log->SetFileName((dir_ / "b.log").string());
    EXPECT_FALSE(log->FileFailed());
    log->LogMessage(dlSimple, "two");
    // The new file starts with the header, although the memo received it earlier, and "one" is not
    // carried over. The memo's three lines are the header, "one" and "two".
    EXPECT_EQ(ReadFileBytes(dir_ / "b.log"), std::string("\r\n") + kHeader + "\r\n[01/02/2026 13:14:15] two");
    // The header was emitted once for the run.
    EXPECT_EQ(memo_.size(), 3u);
}

TEST_F(LogFileTest, WithoutSafeModeLinesWaitForFlush)
{
    const fs::path file = dir_ / "wedge.log";
    {
        auto log = MakeLog(file);
        // Leaves out loSafeMode, so lines are held in memory until Flush or the log's destruction.
        log->Options = loDate | loTime;
        log->LogMessage(dlSimple, "a");
        EXPECT_FALSE(fs::exists(file));
        log->Flush();
        EXPECT_EQ(ReadFileBytes(file), std::string("\r\n") + kHeader + "\r\n[01/02/2026 13:14:15] a");
        log->LogMessage(dlSimple, "b");
    } // destruction writes the rest
    // Read after the inner scope has ended, since "b" reaches the file only when the log is
    // destroyed. The header is not repeated by the second write.
    EXPECT_EQ(ReadFileBytes(file),
              std::string("\r\n") + kHeader + "\r\n[01/02/2026 13:14:15] a\r\n[01/02/2026 13:14:15] b");
}

TEST_F(LogFileTest, WaitingLinesKeepOnlyWhatTheFileWouldKeep)
{
    const fs::path file = dir_ / "wedge.log";
    auto log = MakeLog(file);
    log->Options = loDate | loTime;
    log->SizeLimit = 100;
    for (int i = 0; i < 50; ++i) log->LogMessage(dlSimple, "line " + std::to_string(i));
    log->Flush();
    EXPECT_EQ(ReadFileBytes(file), "\r\n[01/02/2026 13:14:15] line 47\r\n[01/02/2026 13:14:15] line 48"
                                   "\r\n[01/02/2026 13:14:15] line 49");
}

TEST(LogFile, NeedsAPlatform)
{
    // The platform is required: the constructor throws instead of making a log that has no clock.
    EXPECT_THROW(TLogFile(nullptr, nullptr), Exception);
}
