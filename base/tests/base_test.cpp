// The temporary folder and the file version text, on the real system calls.
// The version fixtures are DLLs built beside this program with chosen
// VERSIONINFO resources.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/file_version.h"
#include "base/temp_path.h"

namespace {

// Keeps the trailing separator, so a file name can be appended directly: "C:\\b\\t.exe" gives
// "C:\\b\\".
std::string HereDir()
{
    char path[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

std::string Fixture(const std::string& name)
{
    return HereDir() + name + ".dll";
}

struct VersionCase {
    const char* fixture;
    const char* text;
    uint16_t major, minor, release, build;
};

// Four different numbers reveal swapped words, 65535 is the top of each word, and 32768 would turn
// negative if a word were read as signed. The zero case must still count as a successful read.
const VersionCase kVersionCases[] = {
    {"fixture_v1_1_0_14", "1.1.0.14", 1, 1, 0, 14},
    {"fixture_v_order", "1.2.3.4", 1, 2, 3, 4},
    {"fixture_v_zero", "0.0.0.0", 0, 0, 0, 0},
    {"fixture_v_max", "65535.65535.65535.65535", 65535, 65535, 65535, 65535},
    {"fixture_v_high", "32768.1.65535.7", 32768, 1, 65535, 7},
};

TEST(FileVersion, NumbersAndTextOfVersionedFiles)
{
    for (const auto& c : kVersionCases) {
        SCOPED_TRACE(c.fixture);
        std::string file = Fixture(c.fixture);
        // A fixture that was not built stops the test here, instead of looking like a file with no
        // version.
        ASSERT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
        // No case expects 9, so an output left unwritten fails below.
        uint16_t major = 9, minor = 9, release = 9, build = 9;
        EXPECT_TRUE(GetFileVersionNumbers(file, major, minor, release, build));
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(release, c.release);
        EXPECT_EQ(build, c.build);
        EXPECT_EQ(GetFileVersionText(file), c.text);
    }
}

TEST(FileVersion, ProgramVersionResourceCarriesTheProjectVersion)
{
    // The expected text is a macro supplied by the build, to be compared with the resource in the
    // fixture.
    EXPECT_EQ(GetFileVersionText(Fixture("fixture_app_version")), SERWEDGE_PROJECT_VERSION);
}

TEST(FileVersion, FilesWithoutReadableVersionGiveFalseAndEmptyText)
{
    const std::string files[] = {
        Fixture("fixture_no_version"), HereDir() + "no_such_file.dll", "",
        HereDir(), // a folder
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        // Starting from 7 proves that a failed read resets the outputs to 0.
        uint16_t major = 7, minor = 7, release = 7, build = 7;
        EXPECT_FALSE(GetFileVersionNumbers(file, major, minor, release, build));
        EXPECT_EQ(major, 0);
        EXPECT_EQ(minor, 0);
        EXPECT_EQ(release, 0);
        EXPECT_EQ(build, 0);
        EXPECT_EQ(GetFileVersionText(file), "");
    }
}

// Asks the system directly, giving an expected value that does not pass through InitTempPath.
std::string SystemTempPath()
{
    char buffer[MAX_PATH * 4] = {};
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    return std::string(buffer, n);
}

// GetTempPathA looks at TMP first, so the tests steer it through that variable. The fixture saves
// TMP before each test and puts it back afterwards, since the environment belongs to the whole
// process.
class TempPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char value[MAX_PATH * 4] = {};
        DWORD n = GetEnvironmentVariableA("TMP", value, sizeof value);
        hadTmp_ = n > 0;
        savedTmp_.assign(value, n);
    }
    void TearDown() override
    {
        // Passing nullptr deletes the variable, which restores a TMP that was not set before.
        SetEnvironmentVariableA("TMP", hadTmp_ ? savedTmp_.c_str() : nullptr);
        // TempPath is global; emptying it keeps one test's folder out of the next.
        FinalizeTempPath();
    }
    bool hadTmp_ = false;
    std::string savedTmp_;
};

TEST_F(TempPathTest, HoldsWhatTheSystemReportsUntilFinalized)
{
    InitTempPath();
    ASSERT_FALSE(TempPath.empty());
    EXPECT_EQ(TempPath, SystemTempPath());
    EXPECT_EQ(TempPath.back(), '\\');
    // A zero inside the text would mean that the terminator was counted in the length.
    EXPECT_EQ(TempPath.find('\0'), std::string::npos);

    FinalizeTempPath();
    EXPECT_EQ(TempPath, "");
}

TEST_F(TempPathTest, FollowsTheUsersTemporaryFolderSetting)
{
    // Folders of different lengths, with and without a trailing separator;
    // the long one is close to the classic path limit.
    const std::string folders[] = {
        "C:\\t",
        "C:\\windows\\temp\\",
        "C:\\" + std::string(200, 'x'),
    };
    // InitTempPath runs again without a finalize in between, so each round also shows that the
    // previous folder is replaced. The folders need not exist, as GetTempPathA does not check.
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(SetEnvironmentVariableA("TMP", folder.c_str()));
        InitTempPath();
        EXPECT_EQ(TempPath, SystemTempPath());
        // The system adds a missing backslash: "C:\\t" is reported as "C:\\t\\", while
        // "C:\\windows\\temp\\" stays as it is.
        std::string expected = folder.back() == '\\' ? folder : folder + "\\";
        EXPECT_EQ(TempPath, expected);
    }
}

} // namespace
